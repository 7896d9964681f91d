// The rack's impulse responses: the generated default, files decoded and checked before they reach
// the convolution, and the hand-over to the audio thread.

#include "EffectsRack.h"

#include "AudioFileReader.h"
#include "BuiltInHall.h"

#include <cmath>
#include <thread>

namespace ag
{

namespace
{
juce::String cantRead (const juce::File& file)
{
    return cantReadImpulseMessage (file);
}

// The smallest header a WAV (RIFF + fmt + data) or AIFF file can have around its samples.
constexpr juce::int64 minimumUncompressedHeader = 44;

bool allFinite (const juce::AudioBuffer<float>& buffer)
{
    for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
    {
        const auto* samples = buffer.getReadPointer (channel);
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            if (! std::isfinite (samples[i]))
                return false;
    }
    return true;
}
} // namespace

juce::String EffectsRack::decodeImpulseFile (const juce::File& file, juce::AudioBuffer<float>& impulse,
                                             double& impulseSampleRate)
{
    if (file.getFullPathName().isEmpty() || ! file.existsAsFile())
        return "File not found.";

    juce::AudioFormatManager formats;
    registerImpulseFormats (formats);
    // By content, not by extension: every format is tried, as the framework's own loader does.
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (std::make_unique<juce::FileInputStream> (file)));

    if (reader == nullptr)
        return cantRead (file);

    const double rate = reader->sampleRate;
    const auto numChannels = (int) reader->numChannels;
    const auto claimedLength = reader->lengthInSamples;

    if (numChannels < 1 || ! std::isfinite (rate) || rate < 1000.0 || rate > 768000.0 || claimedLength <= 0
        || ! hasDecodableSampleSize (*reader))
        return cantRead (file);

    // A WAV or AIFF header that claims more samples than the file holds is truncated or lying;
    // the framework's reader would fill the missing part with silence.
    if (isPcmFormat (*reader))
    {
        const auto bytesPerFrame = (juce::int64) numChannels * (juce::int64) juce::jmax (1, (int) reader->bitsPerSample / 8);
        if (claimedLength > (file.getSize() - minimumUncompressedHeader) / bytesPerFrame)
            return cantRead (file);
    }

    const auto maxLength = (juce::int64) (maxImpulseSeconds * rate);
    const auto length = (int) juce::jmin (claimedLength, maxLength);
    const int channelsToRead = juce::jmin (2, numChannels);

    juce::AudioBuffer<float> decoded (channelsToRead, length);
    decoded.clear();
    if (! reader->read (decoded.getArrayOfWritePointers(), channelsToRead, 0, length) || ! allFinite (decoded))
        return cantRead (file);

    impulse = std::move (decoded);
    impulseSampleRate = rate;
    return {};
}

juce::String EffectsRack::loadImpulseResponse (const juce::File& file)
{
    juce::AudioBuffer<float> decoded;
    double decodedRate = 0.0;
    const auto error = decodeImpulseFile (file, decoded, decodedRate);
    if (error.isNotEmpty())
        return error;

    loadImpulse (std::move (decoded), decodedRate, file.getFileNameWithoutExtension());
    return {};
}

void EffectsRack::loadImpulse (juce::AudioBuffer<float>&& impulse, double impulseSampleRate, const juce::String& name)
{
    jassert (impulse.getNumChannels() > 0 && impulse.getNumSamples() > 0 && impulseSampleRate > 0.0);
    if (impulse.getNumChannels() < 1 || impulse.getNumSamples() < 1 || ! (impulseSampleRate > 0.0))
        return;

    postImpulse (std::move (impulse), impulseSampleRate, true);
    impulseName = name;
}

void EffectsRack::loadBuiltInHall()
{
    postImpulse (makeBuiltInHall (sampleRate), sampleRate, false);
    impulseName = builtInHallName;

    if (prepared.load() && ! processedSincePrepare.load())
    {
        // Nothing processes this rack yet, so the convolutions can build the impulse right here.
        prepareConvolutions();
    }
}

void EffectsRack::postImpulse (juce::AudioBuffer<float>&& impulse, double impulseSampleRate, bool trim)
{
    // Claim the mailbox whether it is empty or still holds an impulse the audio thread has not
    // taken (that one is replaced and freed here). The audio thread holds it only for the moment
    // it takes the buffer over, so the wait is short.
    for (;;)
    {
        int expected = mailEmpty;
        if (mailState.compare_exchange_weak (expected, mailWriting, std::memory_order_acquire))
            break;
        expected = mailFull;
        if (mailState.compare_exchange_weak (expected, mailWriting, std::memory_order_acquire))
            break;
        std::this_thread::yield();
    }

    mail.copyForSpare = impulse;
    mail.buffer = std::move (impulse);
    mail.sampleRate = impulseSampleRate;
    mail.trim = trim;
    mailState.store (mailFull, std::memory_order_release);
}

void EffectsRack::adoptPendingImpulse() noexcept
{
    int expected = mailFull;
    if (! mailState.compare_exchange_strong (expected, mailTaking, std::memory_order_acquire))
        return;

    longestImpulseSeconds = juce::jmax (longestImpulseSeconds, mail.buffer.getNumSamples() / mail.sampleRate);

    // Moving the buffers into the convolutions' commands allocates nothing; the loader thread
    // builds the new engines and frees the old ones.
    const auto trim = mail.trim ? juce::dsp::Convolution::Trim::yes : juce::dsp::Convolution::Trim::no;
    liveConvolution->loadImpulseResponse (std::move (mail.buffer), mail.sampleRate, juce::dsp::Convolution::Stereo::yes,
                                          trim, juce::dsp::Convolution::Normalise::yes);
    spareConvolution->loadImpulseResponse (std::move (mail.copyForSpare), mail.sampleRate,
                                           juce::dsp::Convolution::Stereo::yes, trim,
                                           juce::dsp::Convolution::Normalise::yes);

    // The spare only takes its new engine (and finishes the cross-fade to it) while it runs, so
    // it runs on silence for a while; a reset then swaps in the new impulse, not the old one.
    spareFlushRemaining += samplesToClean (0);
    liveRunSinceLoad = 0;
    mailState.store (mailEmpty, std::memory_order_release);
}

} // namespace ag
