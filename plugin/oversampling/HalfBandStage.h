#pragma once

#include "dsp/TwoLaneSimd.h"

#include <vector>

/** One doubling of the sample rate, up and back down, for two channels side by side in
    one register: a linear-phase half-band lowpass on each side.

    Polyphase: the upsampler computes each output from the input frames alone, and the
    downsampler only the outputs it keeps, so the zero taps of a half-band filter and the
    zeros a plain upsampler would stuff in cost nothing. Each history is written twice
    over, so every window is one contiguous run. Plain C++; no heap memory after
    construction. */
class HalfBandStage
{
public:
    using Frame = lanes::Stereo;

    /** `up` and `down`: the impulse responses of the two lowpass filters at the raised
        rate, odd in length and symmetric about their centre, with unity gain at DC. */
    HalfBandStage (const std::vector<double>& up, const std::vector<double>& down);

    /** How far up and down together delay the signal, in samples at the raised rate. */
    int delayAtRaisedRate() const noexcept { return upCentre + downCentre; }

    void reset() noexcept;

    /** `n` frames in, `2n` frames out. */
    void up (const Frame* in, Frame* out, int n) noexcept;

    /** `2n` frames in, `n` frames out. */
    void down (const Frame* in, Frame* out, int n) noexcept;

private:
    /** One phase of a filter: frame i - firstDelay - t weighted by gains[t], over the
        run from its first nonzero tap to its last. A linear-phase filter's taps come in
        pairs of equal gain, which share a multiply. */
    struct Phase
    {
        int firstDelay = 0;
        std::vector<Frame> gains;
        int longestDelay() const noexcept { return firstDelay + (int) gains.size() - 1; }
    };

    /** The last `length` frames, each kept at two places so that the frames from the
        newest back are contiguous. */
    class History
    {
    public:
        explicit History (int length);
        void push (Frame) noexcept;
        const Frame* newest() const noexcept { return frames.data() + write + length; }
        void clear() noexcept;

    private:
        std::vector<Frame> frames;
        int length, write = 0;
    };

    static Frame convolve (const Phase&, const Frame* newest) noexcept;

    int upCentre, downCentre;
    Phase upEven, upOdd, downEven, downOdd;
    History upHistory, evenHistory, oddHistory;
};
