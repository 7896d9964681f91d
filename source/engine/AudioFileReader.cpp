/*
 * Decodes an audio file into a float buffer of one or two channels, treating the length in its
 * header as a claim to be checked. The cheap checks come first: file type, sample rate, channel
 * count, sample size, then the frame limits and the caller's budget. Memory for the samples is
 * allocated only after all of them. The caller's buffer and rate are written last, so any other
 * result leaves them as they were.
 */
#include "AudioFileReader.h"

#include <cmath>
#include <filesystem>
#include <new>

namespace ag
{

juce::String cantReadAudioMessage (const juce::File& file)
{
    return "Can't read " + file.getFileName() + " (use WAV, AIFF, FLAC, OGG or MP3).";
}

void registerImpulseFormats (juce::AudioFormatManager& formats)
{
    // The manager takes ownership of each format object. The flag marks WAV as the default format.
    formats.registerFormat (new juce::WavAudioFormat(), true);
    formats.registerFormat (new juce::AiffAudioFormat(), false);
    formats.registerFormat (new juce::FlacAudioFormat(), false);
}

// The formats named here are the ones registerImpulseFormats registers; change the two together.
juce::String cantReadImpulseMessage (const juce::File& file)
{
    return "Can't read " + file.getFileName() + " (use WAV, AIFF or FLAC).";
}

bool isRegularFile (const juce::File& file)
{
    if (file.getFullPathName().isEmpty())
        return false;
    // With an error code, a missing or inaccessible path yields false instead of an exception.
    // Directories are refused too.
    std::error_code ec;
    return std::filesystem::is_regular_file (std::filesystem::path (file.getFullPathName().toStdString()), ec);
}

namespace
{
// The most frames the file can really hold. Uncompressed data is bounded by its size over the
// frame size; a header that claims more (a truncated file, or a forged length) is cut to that.
// Compressed data is bounded by a ratio no real recording reaches, so a small forged file cannot
// make the reader allocate gigabytes of silence.
juce::int64 framesTheFileCanHold (const juce::AudioFormatReader& reader, juce::int64 fileSize)
{
    if (isPcmFormat (reader))
    {
        // Rounds up to whole bytes: 16-bit stereo takes 4, so a 4000-byte file holds at most 1000
        // frames. The minimum of 1 prevents a division by zero when the header gives no channels
        // or bits.
        const auto bytesPerFrame = juce::jmax ((juce::int64) 1,
                                               ((juce::int64) reader.numChannels * reader.bitsPerSample + 7) / 8);
        return fileSize / bytesPerFrame;
    }
    return fileSize * audiofile::maxFramesPerCompressedByte;
}

void replaceNonFinite (juce::AudioBuffer<float>& buffer) noexcept
{
    for (int c = 0; c < buffer.getNumChannels(); ++c)
    {
        // Float files can carry NaN or infinity, which would spread through any sum or feedback
        // that reads them.
        float* x = buffer.getWritePointer (c);
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            if (! std::isfinite (x[i]))
                x[i] = 0.0f;
    }
}
} // namespace

bool isPcmFormat (const juce::AudioFormatReader& reader)
{
    // These strings must equal the names JUCE's WAV and AIFF readers report; any other name is
    // treated as compressed.
    const auto format = reader.getFormatName();
    return format == "WAV file" || format == "AIFF file";
}

bool hasDecodableSampleSize (const juce::AudioFormatReader& reader)
{
    if (! isPcmFormat (reader))
        return true;
    const auto bits = reader.bitsPerSample;
    return bits == 8 || bits == 16 || bits == 24 || bits == 32;
}

AudioReadResult readAudioFile (const juce::File& file, juce::AudioFormatManager& formats,
                               juce::AudioBuffer<float>& out, double& sampleRate, juce::String& error,
                               juce::int64 sampleBudget)
{
    const auto fail = [&] {
        error = cantReadAudioMessage (file);
        return AudioReadResult::unreadable;
    };

    if (! isRegularFile (file))
        return fail();

    try
    {
        const std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));
        if (reader == nullptr)
            return fail();

        const double rate = reader->sampleRate;
        // Written as a negated range so that a NaN rate, which fails both comparisons, is refused
        // as well.
        if (! (rate >= audiofile::minSampleRate && rate <= audiofile::maxSampleRate))
            return fail();
        if (reader->numChannels > (unsigned int) audiofile::maxFileChannels)
            return fail();
        if (! hasDecodableSampleSize (*reader))
            return fail();

        const int channels = juce::jlimit (1, 2, (int) reader->numChannels);

        // Each limit can only shorten the length, so an overlong claim is cut and not refused. The
        // count stays in 64 bits until the limits have been applied.
        juce::int64 frames = reader->lengthInSamples;
        frames = juce::jmin (frames, (juce::int64) (rate * audiofile::maxSeconds));
        frames = juce::jmin (frames, audiofile::maxFrames);
        frames = juce::jmin (frames, framesTheFileCanHold (*reader, file.getSize()));
        if (frames <= 0)
            return fail();

        // The budget counts samples over both channels: 1000 stereo frames need 2000. A negative
        // budget means no limit, and this result leaves the error text unset.
        if (sampleBudget >= 0 && frames * channels > sampleBudget)
            return AudioReadResult::overBudget;

        juce::AudioBuffer<float> decoded (channels, (int) frames);
        if (! reader->read (&decoded, 0, (int) frames, 0, true, true))
            return fail();

        replaceNonFinite (decoded);

        out = std::move (decoded);
        sampleRate = rate;
        return AudioReadResult::ok;
    }
    catch (const std::bad_alloc&)
    {
        // A failed allocation is reported like an unreadable file instead of reaching the caller
        // as an exception.
        return fail();
    }
}

bool readAudioFile (const juce::File& file, juce::AudioFormatManager& formats, juce::AudioBuffer<float>& out,
                    double& sampleRate, juce::String& error)
{
    // A budget of -1 rules out overBudget, so false here means that the error text has been set.
    return readAudioFile (file, formats, out, sampleRate, error, -1) == AudioReadResult::ok;
}

} // namespace ag
