#pragma once

#include <cstdint>

/** A transformer as the user describes it: its windings, their losses, its load and its
    core. The factory voicings, the processor's snapshot and the models all hold these
    fields, under these names, through this one type. */
struct TransformerDescription
{
    double N1 = 500.0;      // primary turns
    double N2 = 500.0;      // secondary turns
    double R1 = 0.5;        // primary winding resistance (ohm)
    double R2 = 0.5;        // secondary winding resistance (ohm)
    double Lsig1 = 0.001;   // primary leakage inductance (H)
    double Lsig2 = 0.001;   // secondary leakage inductance (H)
    double RL = 600.0;      // load (ohm)
    double Ac = 0.00025;    // core cross-section (m^2)
    double lc = 0.15;       // magnetic path length (m)
    double Ms = 800000.0;   // saturation magnetisation (A/m)
    double a_ja = 150.0;    // width of the anhysteretic curve (A/m)
    double k_ja = 100.0;    // domain-wall pinning (A/m)
    double c_rev = 0.2;     // reversible fraction of the magnetisation
    double alpha = 0.0001;  // inter-domain coupling
};

/** The description with the unit's three controls, in the units the models read them:
    everything that reaches a model from outside except the sample rate. */
struct TransformerSettings : TransformerDescription
{
    double drive = 10.0;    // linear: 10 x 10^(dB / 20), so 10 means 0 dB
    double trimDb = 0.0;
    std::int32_t substeps = 1;
};
