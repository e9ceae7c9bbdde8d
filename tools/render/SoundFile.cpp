/*
 * Reads and writes audio through libsndfile in chunks of fileChunkFrames frames, whatever block
 * size the callers use. SoundFileReader opens and checks the input, which must be mono or stereo.
 * Its read method pulls interleaved chunks on demand, refuses any non-finite sample and spreads
 * the frames into the caller's channels. OutputFormat::forFile picks the container and sample type
 * from the extension and bit depth. SoundFileWriter interleaves blocks into a pending chunk,
 * quantising through IntegerQuantiser for integer output, and writes each chunk once it is full.
 * Its close method flushes the rest and, for float WAV, rewrites the format chunk into the plain
 * 18-byte form.
 */
#include "SoundFile.h"

#include "RenderError.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{
// Both lookups use SFC_GET_FORMAT_INFO; the command argument only picks the mask.
// SFC_GET_FORMAT_INFO keeps the container bits, and any other value keeps the sample-encoding
// bits. A code that libsndfile does not know gives "an unknown format".
juce::String formatName (int format, int command)
{
    SF_FORMAT_INFO formatInfo {};
    formatInfo.format = format & (command == SFC_GET_FORMAT_INFO ? SF_FORMAT_TYPEMASK : SF_FORMAT_SUBMASK);
    if (sf_command (nullptr, SFC_GET_FORMAT_INFO, &formatInfo, sizeof (formatInfo)) != 0 || formatInfo.name == nullptr)
        return "an unknown format";
    return formatInfo.name;
}

juce::String describe (const SF_INFO& info)
{
    // Container name, sample encoding in lower case, rate, and channel count, with "channel" in
    // the singular only for mono.
    return formatName (info.format, SFC_GET_FORMAT_INFO) + ", " + formatName (info.format, 0).toLowerCase() + ", "
           + juce::String (info.samplerate) + " Hz, " + juce::String (info.channels)
           + (info.channels == 1 ? " channel" : " channels");
}
// One RIFF chunk before the data chunk: its four-character id and its payload, without the 8-byte
// header or any pad byte.
struct Chunk
{
    std::string id;
    std::vector<char> payload;
};

std::uint32_t readLE32 (const char* p)
{
    // Each byte goes through uint8_t first, so a char above 127 is not sign-extended into the
    // upper bits.
    return (std::uint32_t) (std::uint8_t) p[0] | (std::uint32_t) (std::uint8_t) p[1] << 8
         | (std::uint32_t) (std::uint8_t) p[2] << 16 | (std::uint32_t) (std::uint8_t) p[3] << 24;
}

void appendLE (std::vector<char>& out, std::uint32_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out.push_back ((char) ((value >> (8 * i)) & 0xff));
}

/** libsndfile describes float WAV samples with a 16-byte or an extensible format chunk,
    which sox reads with a warning; the plain 18-byte form is what sox itself writes. The
    header is rewritten in place, the size difference taken from a padding or peak chunk,
    so the samples stay where they are. Files of another layout are left as they are. */
void writePlainFloatFormatChunk (const juce::File& file)
{
    juce::MemoryBlock head;
    if (const auto in = file.createInputStream(); in == nullptr || in->readIntoMemoryBlock (head, 4096) < 12)
        return;

    const auto* bytes = static_cast<const char*> (head.getData());
    if (std::memcmp (bytes, "RIFF", 4) != 0 || std::memcmp (bytes + 8, "WAVE", 4) != 0)
        return;

    std::vector<Chunk> chunks;
    size_t pos = 12;
    // Walks the chunks in the first 4096 bytes until the data chunk. Each header is 8 bytes, and a
    // payload of odd size is followed by one pad byte (size & 1). A chunk that runs past the bytes
    // read, or a missing data header, leaves the file unchanged. After the loop, pos is the offset
    // of the data chunk's header.
    while (pos + 8 <= head.getSize() && std::memcmp (bytes + pos, "data", 4) != 0)
    {
        const auto size = readLE32 (bytes + pos + 4);
        if (pos + 8 + size > head.getSize())
            return;
        chunks.push_back ({ std::string (bytes + pos, 4), std::vector<char> (bytes + pos + 8, bytes + pos + 8 + size) });
        pos += 8 + size + (size & 1);
    }
    if (pos + 8 > head.getSize())
        return;

    auto format = std::find_if (chunks.begin(), chunks.end(), [] (const Chunk& c) { return c.id == "fmt "; });
    if (format == chunks.end() || format->payload.size() < 16)
        return;

    const auto tag = (std::uint8_t) format->payload[0] | (std::uint8_t) format->payload[1] << 8;
    // Tag 3 marks float samples. In the extensible form (0xfffe), the subformat's first byte sits
    // at payload offset 24. A chunk that is already 18 bytes needs nothing.
    const bool floatSamples = tag == 3 || (tag == 0xfffe && format->payload.size() >= 26 && format->payload[24] == 3);
    if (! floatSamples || format->payload.size() == 18)
        return;

    // Keeps the first 16 bytes (channels, rate, byte rate, block align, bits), forces the tag to 3
    // and appends a zero extension size, giving 18 bytes. A 16-byte chunk gives a growth of +2,
    // and a 40-byte extensible chunk gives -22.
    std::vector<char> plain (format->payload.begin(), format->payload.begin() + 16);
    plain[0] = 3;
    plain[1] = 0;
    appendLE (plain, 0, 2); // no extension
    const auto growth = (long) plain.size() - (long) format->payload.size();

    // Looks for a JUNK or PEAK chunk that can absorb the growth; a negative growth matches any
    // such chunk. That chunk becomes JUNK filled with zeros, shorter by the growth, so the header
    // keeps its length. For example, a 28-byte JUNK shrinks to 26 when the format chunk grows by
    // 2.
    auto padding = std::find_if (chunks.begin(), chunks.end(), [growth] (const Chunk& c)
                                 { return (c.id == "JUNK" || c.id == "PEAK") && (long) c.payload.size() >= growth; });
    if (padding == chunks.end())
        return;

    format->payload = plain;
    padding->id = "JUNK";
    padding->payload.assign ((size_t) ((long) padding->payload.size() - growth), 0);

    std::vector<char> header (bytes, bytes + 12);
    for (const auto& chunk : chunks)
    {
        header.insert (header.end(), chunk.id.begin(), chunk.id.end());
        appendLE (header, (std::uint32_t) chunk.payload.size(), 4);
        header.insert (header.end(), chunk.payload.begin(), chunk.payload.end());
    }
    // The rebuilt header must end exactly where the data chunk's header began, or the samples
    // would move. The rebuild writes no pad bytes, so any mismatch leaves the file untouched.
    if (header.size() != pos)
        return;

    juce::FileOutputStream out (file);
    // JUCE's FileOutputStream keeps an existing file's contents and starts at its end. Seeking to
    // 0 lets only the header bytes be overwritten.
    if (out.openedOk() && out.setPosition (0))
        out.write (header.data(), header.size());
}
} // namespace

//==============================================================================
SoundFileReader::SoundFileReader (const juce::File& f) : file (f)
{
    // The folder check comes first because existsAsFile is false for a folder, which would
    // otherwise be reported as not found.
    if (file.isDirectory())
        failAt (file, "is a folder, not an audio file");
    if (! file.existsAsFile())
        failAt (file, "input file not found");

    // On success sf_open fills info with the format, rate, channel count and frame count. With a
    // null handle, sf_strerror reports why the open failed.
    handle = sf_open (file.getFullPathName().toRawUTF8(), SFM_READ, &info);
    if (handle == nullptr)
        failAt (file, juce::String ("cannot read it as audio (WAV, AIFF, FLAC and the other formats of libsndfile): ")
                        + sf_strerror (nullptr));

    // The handle is closed here because failAt throws out of the constructor, so the destructor
    // never runs. The description is taken before closing.
    if (info.channels != 1 && info.channels != 2)
    {
        const auto what = description();
        sf_close (handle);
        failAt (file, what + ": only mono and stereo files are supported");
    }
}

SoundFileReader::~SoundFileReader()
{
    if (handle != nullptr)
        sf_close (handle);
}

juce::String SoundFileReader::description() const
{
    return describe (info);
}

void SoundFileReader::readChunk()
{
    // Asks for the smaller of a full chunk and the frames left. Once the file is used up, wanted
    // is 0 and this throws, so reading past lengthInSamples is an error, not silence. A short read
    // from libsndfile throws too.
    const auto wanted = (int) std::min<juce::int64> (fileChunkFrames, lengthInSamples() - framesFromFile);
    chunk.resize ((size_t) fileChunkFrames * (size_t) info.channels);

    if (wanted <= 0 || sf_readf_float (handle, chunk.data(), wanted) != wanted)
        failAt (file, "cannot read it to the end: " + juce::String (sf_strerror (handle)));

    // Only the frames just read are checked. framesFromFile is advanced afterwards, so the check
    // counts frame positions from this chunk's start.
    refuseNonFiniteSamples (wanted);
    framesFromFile += wanted;
    chunkFrames = wanted;
    chunkPosition = 0;
}

void SoundFileReader::refuseNonFiniteSamples (int frames) const
{
    // Float files can hold Inf and NaN, which are no signal at all: levels, loudness and any
    // output made from them would mean nothing, so the file is refused rather than repaired.
    const auto end = chunk.begin() + (std::ptrdiff_t) frames * info.channels;
    const auto bad = std::find_if (chunk.begin(), end, [] (float x) { return ! std::isfinite (x); });
    if (bad == end)
        return;

    const auto index = bad - chunk.begin();
    // The index counts interleaved samples. In a stereo chunk that starts at frame 65536, index 7
    // is frame 65539 on channel 2.
    const auto frame = framesFromFile + index / info.channels;
    failAt (file, "holds a non-finite sample (" + juce::String (std::isnan (*bad) ? "NaN" : "infinity") + ") at "
                      + juce::String ((double) frame / sampleRate(), 3) + " s (frame " + juce::String (frame)
                      + ", channel " + juce::String (index % info.channels + 1) + "): not a valid audio signal");
}

void SoundFileReader::read (juce::AudioBuffer<float>& buffer, int numSamples)
{
    const auto channels = info.channels;

    for (int done = 0; done < numSamples;)
    {
        // Both counters start at 0, so the first call loads a chunk before copying.
        if (chunkPosition == chunkFrames)
            readChunk();

        // Copies at most what is left of the current chunk, so a block that straddles two chunks
        // is filled in two passes. The buffer needs at least the file's channel count and room for
        // numSamples.
        const int n = std::min (numSamples - done, chunkFrames - chunkPosition);
        for (int ch = 0; ch < channels; ++ch)
        {
            // Samples of one channel lie `channels` apart in the interleaved chunk.
            const float* from = chunk.data() + (size_t) chunkPosition * (size_t) channels + (size_t) ch;
            auto* out = buffer.getWritePointer (ch, done);
            for (int i = 0; i < n; ++i)
                out[i] = from[(size_t) i * (size_t) channels];
        }
        done += n;
        chunkPosition += n;
    }
}

//==============================================================================
OutputFormat OutputFormat::forFile (const juce::File& target, int bits)
{
    // The extension is lowered first, so ".WAV" and ".Flac" are accepted.
    const auto extension = target.getFileExtension().toLowerCase();

    if (extension == ".flac")
    {
        // FLAC is always written as 24-bit integers, for bits 0 and 24 alike; only 32 is refused.
        if (bits == 32)
            failAt (target, "FLAC holds integer samples only: use --bits 24");
        return { SF_FORMAT_FLAC | SF_FORMAT_PCM_24, true };
    }

    int container = 0;
    // A name without an extension is written as WAV.
    if (extension == ".wav" || extension.isEmpty())
        container = SF_FORMAT_RF64; // written as plain WAV unless it grows past 4 GiB
    else if (extension == ".aif" || extension == ".aiff")
        container = SF_FORMAT_AIFF;
    else
        failAt (target, "unknown output format " + extension.quoted() + " (choose .wav, .aiff or .flac)");

    // For WAV and AIFF only 24 gives integer samples; 0, 32 and any other value give float.
    const bool integerSamples = bits == 24;
    return { container | (integerSamples ? SF_FORMAT_PCM_24 : SF_FORMAT_FLOAT), integerSamples };
}

IntegerQuantiser::IntegerQuantiser (bool ditherToUse) : dither (ditherToUse) {}

int IntegerQuantiser::toSample (float x)
{
    // Scaling by 2^23 maps ±1.0 to ±8388608. The dither, the difference of two uniform values in
    // [0, 1), has a triangular distribution over -1..1 step. After rounding, the value is clamped
    // to the 24-bit range, so +1.0 becomes 8388607. Multiplying by 256 moves it into the top three
    // bytes: 0.5 gives 4194304, then 1073741824.
    constexpr double steps = 8388608.0; // 2^23
    double scaled = (double) x * steps;
    if (dither)
        scaled += (double) random.nextFloat() - (double) random.nextFloat();

    const auto rounded = std::lround (scaled);
    return (int) juce::jlimit (-8388608L, 8388607L, rounded) * 256;
}

SoundFileWriter::SoundFileWriter (const juce::File& p, const juce::File& t, OutputFormat format, int channels, double sampleRate)
    : path (p), target (t),
      floatWav ((format.sndfileFormat & SF_FORMAT_TYPEMASK) == SF_FORMAT_RF64 && ! format.integerSamples),
      numChannels (channels)
{
    if (format.integerSamples)
        quantiser.emplace (format.dither);

    SF_INFO info {};
    info.samplerate = (int) sampleRate;
    info.channels = numChannels;
    info.format = format.sndfileFormat;

    // Rejects a combination that libsndfile cannot write before any file is created.
    if (! sf_format_check (&info))
        failAt (target, "cannot write " + describe (info));

    // Opens `path`, while messages name `target`, the file the user asked for.
    handle = sf_open (path.getFullPathName().toRawUTF8(), SFM_WRITE, &info);
    if (handle == nullptr)
        failAt (target, juce::String ("cannot write it: ") + sf_strerror (nullptr));

    // libsndfile writes plain WAV unless the file grows past what WAV can hold.
    if ((format.sndfileFormat & SF_FORMAT_TYPEMASK) == SF_FORMAT_RF64)
        sf_command (handle, SFC_RF64_AUTO_DOWNGRADE, nullptr, SF_TRUE);

    // Integer samples beyond full scale are clipped, never wrapped round.
    sf_command (handle, SFC_SET_CLIPPING, nullptr, SF_TRUE);

    // Only the buffer matching the sample type is sized to one chunk; the other stays empty.
    const auto chunkSamples = (size_t) fileChunkFrames * (size_t) numChannels;
    if (quantiser)
        pendingIntegers.resize (chunkSamples);
    else
        pendingFloats.resize (chunkSamples);
}

SoundFileWriter::~SoundFileWriter()
{
    if (handle != nullptr)
        sf_close (handle);
}

void SoundFileWriter::write (const juce::AudioBuffer<float>& buffer, int numSamples)
{
    for (int done = 0; done < numSamples;)
    {
        // Takes no more frames than the pending chunk has room for. A full chunk is written and
        // pendingFrames drops back to 0.
        const int n = std::min (numSamples - done, fileChunkFrames - pendingFrames);

        // Interleaved frame by frame, so that dither follows the file's sample order.
        for (int i = 0; i < n; ++i)
            for (int ch = 0; ch < numChannels; ++ch)
            {
                const auto at = (size_t) (pendingFrames + i) * (size_t) numChannels + (size_t) ch;
                const float x = buffer.getSample (ch, done + i);
                if (quantiser)
                    pendingIntegers[at] = quantiser->toSample (x);
                else
                    pendingFloats[at] = x;
            }

        done += n;
        pendingFrames += n;
        if (pendingFrames == fileChunkFrames)
            writePending();
    }
}

void SoundFileWriter::writePending()
{
    // Both calls count frames, not samples. With nothing pending they write nothing, and the check
    // still passes.
    const auto written = quantiser ? sf_writef_int (handle, pendingIntegers.data(), pendingFrames)
                                   : sf_writef_float (handle, pendingFloats.data(), pendingFrames);
    if (written != pendingFrames)
        failAt (target, "cannot write it: " + juce::String (sf_strerror (handle)));
    pendingFrames = 0;
}

void SoundFileWriter::close()
{
    writePending();

    // Clearing the handle before closing keeps the destructor from closing it again, even if
    // failAt throws here.
    const int result = sf_close (std::exchange (handle, nullptr));
    if (result != 0)
        failAt (target, "cannot finish it: " + juce::String (sf_error_number (result)));

    // The format chunk is rewritten only after sf_close, when libsndfile has finished the header.
    if (floatWav)
        writePlainFloatFormatChunk (path);
}
