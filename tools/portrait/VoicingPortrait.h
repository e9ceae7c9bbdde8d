#pragma once

#include <string>
#include <vector>

/** Measured figures of the six voicings, every one taken from the real processor as an
    engineer takes them from a unit on the bench. */
namespace portrait
{
struct Curve
{
    std::vector<double> x, y;
};

/** Small-signal gain (dB) against frequency (Hz) at one sample rate and oversampling factor. */
struct Response
{
    double sampleRate = 44100.0;
    int factor = 1;
    Curve gainDb;
};

struct VoicingPortrait
{
    std::string name;

    std::vector<Response> responses;   // 44.1 and 96 kHz, at 1x and 4x
    double gainAt1kDb = 0.0;           // 44.1 kHz, 1x
    double lowCornerHz = 0.0;          // -3 dB against the gain at 1 kHz
    double highCornerHz = 0.0;
    double highCornerHz96k = 0.0;

    std::vector<double> harmonicsDbcAtMinus18, harmonicsDbcAtMinus6; // H2..H10 of a 1 kHz sine, dBc
    double thdPercentAtMinus18 = 0.0, thdPercentAtMinus6 = 0.0;
    Curve thdAtDrive0, thdAtDrive12;   // input level (dBFS) -> THD (%)
    Curve transfer;                    // input -> output over one cycle of a 50 Hz sine at -6 dBFS
    Curve spectrum1x, spectrum4x;      // bright harmonic series: level (dB re fundamental) per band
    double dcOffsetDbfs = 0.0;         // of a 1 kHz sine at -6 dBFS
    double driveWhereGainStopsDb = 0.0; // where more drive adds under 0.1 dB of small-signal gain per dB
};

/** Measures one voicing (0..5). Takes a few seconds. */
VoicingPortrait measureVoicing (int voicing);
} // namespace portrait
