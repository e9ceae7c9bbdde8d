#include "HalfBandStage.h"

#include <algorithm>
#include <cstddef>
#include <stdexcept>

namespace
{
/** The taps k of `response` with k % 2 == parity, each weighted by `gain` and delayed
    by (k + shift) / 2 frames of the lower rate, from the first nonzero one to the last. */
template <typename Phase>
Phase phaseOf (const std::vector<double>& response, int parity, int shift, double gain)
{
    std::vector<int> nonzero;
    for (int k = parity; k < (int) response.size(); k += 2)
        if (response[(size_t) k] != 0.0)
            nonzero.push_back (k);

    Phase phase;
    if (nonzero.empty())
        return phase;

    phase.firstDelay = (nonzero.front() + shift) / 2;
    for (int k = nonzero.front(); k <= nonzero.back(); k += 2)
        phase.gains.push_back (lanes::splat<lanes::Stereo> (gain * response[(size_t) k]));

    const auto taps = phase.gains.size();
    for (size_t t = 0; t < taps; ++t)
        if (lanes::at (phase.gains[t], 0) != lanes::at (phase.gains[taps - 1 - t], 0))
            throw std::invalid_argument ("a half-band filter's taps are symmetric about its centre");
    return phase;
}

int centreOf (const std::vector<double>& response)
{
    if (response.size() % 2 == 0)
        throw std::invalid_argument ("a half-band filter has an odd number of taps");
    return (int) response.size() / 2;
}
} // namespace

HalfBandStage::HalfBandStage (const std::vector<double>& up, const std::vector<double>& down)
    : upCentre (centreOf (up)), downCentre (centreOf (down)),
      // Output 2i + p of the upsampler sums taps k of parity p over input frame i - (k - p) / 2;
      // the stuffed zeros in between would lose half the level, hence the gain of 2.
      upEven (phaseOf<Phase> (up, 0, 0, 2.0)), upOdd (phaseOf<Phase> (up, 1, -1, 2.0)),
      // Output i of the downsampler weighs raised-rate frame 2i - k with tap k: even taps
      // meet the even frames, odd taps the odd frames, one frame further back.
      downEven (phaseOf<Phase> (down, 0, 0, 1.0)), downOdd (phaseOf<Phase> (down, 1, 1, 1.0)),
      upHistory (std::max (upEven.longestDelay(), upOdd.longestDelay()) + 1),
      evenHistory (downEven.longestDelay() + 1),
      oddHistory (downOdd.longestDelay() + 1)
{
}

HalfBandStage::History::History (int historyLength)
    : frames ((size_t) (2 * historyLength), Frame {}), length (historyLength)
{
}

void HalfBandStage::History::push (Frame frame) noexcept
{
    write = write + 1 == length ? 0 : write + 1;
    frames[(size_t) write] = frame;
    frames[(size_t) (write + length)] = frame;
}

void HalfBandStage::History::clear() noexcept
{
    std::fill (frames.begin(), frames.end(), Frame {});
}

void HalfBandStage::reset() noexcept
{
    upHistory.clear();
    evenHistory.clear();
    oddHistory.clear();
}

HalfBandStage::Frame HalfBandStage::convolve (const Phase& phase, const Frame* newest) noexcept
{
    const Frame* x = newest - phase.firstDelay; // x[-t] meets gains[t]
    const Frame* gains = phase.gains.data();
    const size_t taps = phase.gains.size();

    // Four running sums, so that each add need not wait for the one before.
    Frame sums[4] {};
    const auto last = (std::ptrdiff_t) taps - 1;
    const size_t pairs = taps / 2;
    size_t t = 0;
    for (; t + 4 <= pairs; t += 4)
        for (size_t j = 0; j < 4; ++j)
        {
            const auto k = (std::ptrdiff_t) (t + j);
            sums[j] += gains[t + j] * (x[-k] + x[k - last]);
        }
    for (; t < pairs; ++t)
        sums[0] += gains[t] * (x[-(std::ptrdiff_t) t] + x[(std::ptrdiff_t) t - last]);
    if (taps % 2 != 0)
        sums[1] += gains[pairs] * x[-(std::ptrdiff_t) pairs];

    return (sums[0] + sums[1]) + (sums[2] + sums[3]);
}

void HalfBandStage::up (const Frame* in, Frame* out, int n) noexcept
{
    for (int i = 0; i < n; ++i)
    {
        upHistory.push (in[i]);
        out[2 * i] = convolve (upEven, upHistory.newest());
        out[2 * i + 1] = convolve (upOdd, upHistory.newest());
    }
}

void HalfBandStage::down (const Frame* in, Frame* out, int n) noexcept
{
    for (int i = 0; i < n; ++i)
    {
        evenHistory.push (in[2 * i]);
        oddHistory.push (in[2 * i + 1]);
        out[i] = convolve (downEven, evenHistory.newest()) + convolve (downOdd, oddHistory.newest());
    }
}
