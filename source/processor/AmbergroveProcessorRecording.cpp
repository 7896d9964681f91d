#include "AmbergroveProcessor.h"

bool AmbergroveProcessor::startRecording()
{
    stopRecording();

    const double rate = getSampleRate() > 0.0 ? getSampleRate() : 48000.0;

    // A take started in the same second as the previous one gets a numbered name: a writer never
    // appends to an older file.
    const auto file = getExportsFolder().getNonexistentChildFile (
        "Recording_" + juce::Time::getCurrentTime().formatted ("%Y%m%d_%H%M%S"), ".wav", false);

    auto stream = std::make_unique<juce::FileOutputStream> (file, 32768);
    if (!stream->openedOk())
        return false;
    // Should something have taken the name since, its bytes are dropped, not appended to.
    stream->setPosition (0);
    stream->truncate();

    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (
        wav.createWriterFor (stream.get(), rate, 2, 24, juce::StringPairArray(), 0));
    if (writer == nullptr)
    {
        stream.reset();
        file.deleteFile();
        return false;
    }
    stream.release(); // the writer owns it now

    auto threaded = std::make_unique<juce::AudioFormatWriter::ThreadedWriter> (writer.release(), recorderThread, 32768);
    // The header is rewritten about once a second, so a crash leaves a readable file.
    threaded->setFlushInterval ((int) rate);
    recorder = std::move (threaded);
    recordingFile = file;

    const juce::ScopedLock lock (writerLock);
    activeWriter.store (recorder.get());
    return true;
}

juce::File AmbergroveProcessor::stopRecording()
{
    stopRecorderForShutdown();
    return recordingFile;
}

bool AmbergroveProcessor::isRecording() const noexcept
{
    return activeWriter.load() != nullptr;
}
