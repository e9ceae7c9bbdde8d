#pragma once

#include "ParameterTable.h"

#include <juce_core/juce_core.h>

/** A model parameter's value as the window, hosts and the render tool show it.

    The parameter holds a float, and a skewed one comes back from the host's 0..1 with noise
    in its last bits (a = 90 reads back as 89.9999924), so the text shows only the digits the
    parameter means, taken from its row of the table:
    - with an interval, that interval's decimals: drive -3.9, R1 0.500, N1 500;
    - continuous, three significant digits: Ms 750000, a 90.0, Lsig 0.000900. Below a
      thousandth of the range's top no further decimals are added (the knob hardly reaches
      there and the value box stays narrow), and a value that rounds to nothing reads 0.

    Typed text is read back as a plain number, which the parameter then snaps and clamps. */
juce::String valueText (const ModelParameter&, float value);
