#pragma once

#include <algorithm>
#include <array>

/** What the unit sends out while it is switched off or bypassed by the host: its input,
    delayed by as many samples as the processed signal is late, so that switching never
    moves the audio in time; and the short crossfade that makes a delayed switch click-free.

    The caller remembers every block of input here, processed or not, so that the delayed
    input is ready whenever the unit goes off. Plain C++ with no heap memory: real-time
    safe from construction. */
class DryPath
{
public:
    /** The longest delay, and the most frames handed over at once while delaying or mixing. */
    static constexpr int kMaxDelay = 256;
    static constexpr int kMaxChunk = 256;

    /** Sets how many samples a crossfade takes (at least one). */
    void setFadeLength (int numSamples) noexcept { fadeStep = 1.0 / std::max (1, numSamples); }

    /** Heads for the processed signal (`wet`) or the delayed input; with `fade` it gets
        there over the fade length, otherwise at once. */
    void head (bool wet, bool fade) noexcept
    {
        target = wet ? 1.0 : 0.0;
        if (! fade)
            wetGain = target;
    }

    bool isWetOnly() const noexcept { return wetGain == 1.0 && target == 1.0; }
    bool isDryOnly() const noexcept { return wetGain == 0.0 && target == 0.0; }

    /** Forgets the input and stops at `wet` or dry. */
    void clear (bool wet) noexcept
    {
        for (auto& line : lines)
            line.fill (0.0);
        head (wet, false);
    }

    /** Keeps the newest input of one or two channels; blocks of any length. */
    template <typename Sample>
    void remember (const Sample* const* channels, int numChannels, int numSamples) noexcept
    {
        const int skipped = std::max (0, numSamples - kCapacity);
        for (int ch = 0; ch < std::min (numChannels, 2); ++ch)
            for (int i = skipped; i < numSamples; ++i)
                lines[(size_t) ch][(write + (unsigned) i) & kMask] = (double) channels[ch][i];
        write += (unsigned) numSamples;
    }

    /** Replaces the last `numSamples` (up to kMaxChunk) remembered frames, in `channels`,
        with the input `delay` samples before them. */
    template <typename Sample>
    void replaceWithDelayed (Sample* const* channels, int numChannels, int numSamples, int delay) const noexcept
    {
        for (int ch = 0; ch < std::min (numChannels, 2); ++ch)
            for (int i = 0; i < numSamples; ++i)
                channels[ch][i] = (Sample) delayed (ch, numSamples, i, delay);
    }

    /** Crossfades the processed signal in `channels` (the last `numSamples`, up to
        kMaxChunk, remembered frames) with the input `delay` samples before it, one fade
        step per frame. */
    template <typename Sample>
    void mix (Sample* const* channels, int numChannels, int numSamples, int delay) noexcept
    {
        for (int i = 0; i < numSamples; ++i)
        {
            wetGain = target > wetGain ? std::min (target, wetGain + fadeStep) : std::max (target, wetGain - fadeStep);

            for (int ch = 0; ch < std::min (numChannels, 2); ++ch)
            {
                const double dry = delayed (ch, numSamples, i, delay);
                channels[ch][i] = (Sample) (dry + wetGain * ((double) channels[ch][i] - dry));
            }
        }
    }

private:
    // Room for a whole chunk behind the longest delay.
    static constexpr int kCapacity = 512;
    static constexpr unsigned kMask = kCapacity - 1;
    static_assert ((kCapacity & (kCapacity - 1)) == 0 && kCapacity >= kMaxDelay + kMaxChunk);

    double delayed (int ch, int numSamples, int i, int delay) const noexcept
    {
        return lines[(size_t) ch][(write - (unsigned) numSamples + (unsigned) i - (unsigned) std::clamp (delay, 0, kMaxDelay)) & kMask];
    }

    std::array<std::array<double, kCapacity>, 2> lines {};
    unsigned write = 0;
    double wetGain = 1.0, target = 1.0;
    double fadeStep = 1.0 / 240.0;
};
