#include "AmbergroveProcessor.h"

#include "../editor/AmbergroveEditor.h"
#include "../presets/FactoryPresets.h"
#include "DesktopWarmUp.h"

namespace
{
bool isMessageThread()
{
    return juce::MessageManager::existsAndIsCurrentThread();
}
} // namespace

AmbergroveProcessor::AmbergroveProcessor()
    : juce::AudioProcessor (BusesProperties().withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      parameters (*this, nullptr, "PARAMS", ag::createParameterLayout (ag::getParameterTable())),
      history (*this),
      link ("Duskmoor"),
      presetName ("Init"),
      hostPrograms (*this, (int) ag::factoryPresets().size())
{
    patternData.clear();
    patternData.setDefaults();

    formatManager.registerBasicFormats();

    engine = std::make_unique<ag::Engine>();
    // The engine reads the block's own copy of the pattern data (see takeBlockPatch).
    engine->patternData = &blockPatch->patterns[0];

    binding.bind (ag::getParameterTable(), parameters);

    for (int i = 1; i <= 8; ++i)
        macroNames.add ("Macro " + juce::String (i));

    recorderThread.startThread (juce::Thread::Priority::normal);

    for (auto& rack : engine->racks)
        rack.loadBuiltInHall();

    startTimer (500);

    initPatch();

    auto rangedParameter = [this] (const char* id) {
        return dynamic_cast<juce::RangedAudioParameter*> (parameters.getParameter (id));
    };
    link.bind (rangedParameter ("key_root"), rangedParameter ("key_scale"), rangedParameter ("key_link"));

    // The first block then starts from the init patch even if it cannot take its own values.
    takeBlockPatch();
}

AmbergroveProcessor::~AmbergroveProcessor()
{
    stopTimer();
    stopRecorderForShutdown();
    recorderThread.stopThread (2000);
    masterReference.clear();
}

void AmbergroveProcessor::stopRecorderForShutdown()
{
    {
        const juce::ScopedLock lock (writerLock);
        activeWriter.store (nullptr);
    }
    // Deleting the threaded writer flushes what is queued and closes the file.
    recorder.reset();
}

//==============================================================================
juce::AudioProcessorEditor* AmbergroveProcessor::createEditor()
{
    return new AmbergroveEditor (*this);
}

bool AmbergroveProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto main = layouts.getMainOutputChannelSet();
    return main == juce::AudioChannelSet::mono() || main == juce::AudioChannelSet::stereo();
}

void AmbergroveProcessor::prepareToPlay (double sampleRate, int samplesPerBlock)
{
    engine->prepare (sampleRate, juce::jmax (samplesPerBlock, 512));
}

ag::Transport AmbergroveProcessor::readTransport()
{
    ag::Transport transport;

    if (auto* head = getPlayHead())
    {
        if (const auto position = head->getPosition())
        {
            transport.bpm = position->getBpm().orFallback (128.0);
            transport.isPlaying = position->getIsPlaying();
            transport.ppqPosition = position->getPpqPosition().orFallback (0.0);
        }
    }

    if (! std::isfinite (transport.bpm))
        transport.bpm = 128.0;
    if (! std::isfinite (transport.ppqPosition))
        transport.ppqPosition = 0.0;

    transport.bpm = juce::jlimit (20.0, 999.0, transport.bpm);
    currentBpm.store (transport.bpm);
    return transport;
}

void AmbergroveProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    juce::ScopedNoDenormals noDenormals;

    keyboardState.processNextMidiBuffer (midi, 0, buffer.getNumSamples(), true);

    // The parameter values, the pattern data and any new sample slots, taken together (or the
    // last block's kept, while a whole patch is being written).
    takeBlockPatch();

    const auto transport = readTransport();

    engine->render (buffer, midi, snapshot.values.data(), transport);

    pushToScope (buffer);
    pushToRecorder (buffer);
}

void AmbergroveProcessor::processBlockBypassed (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    // The engine keeps hearing the MIDI while bypassed, so a key released during bypass does not
    // hang once the host switches bypass off again.
    processBlock (buffer, midi);
    buffer.clear();
}

void AmbergroveProcessor::pushToScope (const juce::AudioBuffer<float>& buffer) noexcept
{
    const int numSamples = buffer.getNumSamples();
    if (buffer.getNumChannels() == 0)
        return;

    const float* left = buffer.getReadPointer (0);
    const float* right = buffer.getNumChannels() > 1 ? buffer.getReadPointer (1) : nullptr;

    // Samples that are all +0 write +0 points; once the whole ring holds them, writing more
    // changes nothing but the position.
    const auto isPositiveZero = [] (const float* samples, int n) noexcept
    {
        uint32_t bits = 0;
        for (int i = 0; i < n; ++i)
        {
            uint32_t b;
            std::memcpy (&b, samples + i, sizeof b);
            bits |= b;
        }
        return bits == 0;
    };
    const int numPoints = (numSamples + 1) / 2;
    const bool zeros = isPositiveZero (left, numSamples) && (right == nullptr || isPositiveZero (right, numSamples));

    int w = scopeWritePos.load();
    if (zeros && scopeZeroPoints >= scopeSize)
    {
        scopeWritePos.store ((w + numPoints) & (scopeSize - 1));
        return;
    }

    for (int i = 0; i < numSamples; i += 2)
    {
        const float v = right != nullptr ? (left[i] + right[i]) * 0.5f : left[i];
        scopeBuffer[w].store (v, std::memory_order_relaxed);
        w = (w + 1) & (scopeSize - 1);
    }
    scopeWritePos.store (w);
    scopeZeroPoints = zeros ? std::min (scopeZeroPoints + numPoints, scopeSize) : 0;
}

void AmbergroveProcessor::pushToRecorder (const juce::AudioBuffer<float>& buffer) noexcept
{
    if (! writerLock.tryEnter())
        return;

    if (auto* writer = activeWriter.load(); writer != nullptr && buffer.getNumSamples() > 0)
    {
        // A mono output feeds both channels of the stereo recording from the one channel it has.
        const float* channels[2] = { buffer.getReadPointer (0),
                                     buffer.getReadPointer (buffer.getNumChannels() > 1 ? 1 : 0) };
        writer->write (channels, buffer.getNumSamples());
    }

    writerLock.exit();
}

//==============================================================================
int AmbergroveProcessor::getNumPrograms()
{
    return hostPrograms.count();
}

void AmbergroveProcessor::setCurrentProgram (int index)
{
    if (index < 0 || index >= getNumPrograms())
        return;

    if (isMessageThread())
    {
        applyHostProgram (index);
        return;
    }

    // Slots, labels and names belong to the message thread; the host sees the new program number
    // at once and the patch follows on the message thread, in one step once it is built.
    if (!hostPrograms.wait (index))
        return; // the change already posted applies this one instead
    runOnMessageThread ([] (AmbergroveProcessor& p)
                        { p.hostPrograms.applyWaiting ([&p] (int program) { p.applyHostProgram (program); }); });
}

void AmbergroveProcessor::applyHostProgram (int index)
{
    // The host's change is not the user's edit: it leaves no undo step, so an undo never jumps
    // back over it.
    history.moveBaseline (
        [this, index]
        {
            if (hostPrograms.isFactory (index))
                applyFactoryPreset (index);
            else if (index == hostPrograms.init())
                initPatch();
        });
}

const juce::String AmbergroveProcessor::getProgramName (int index)
{
    const auto& presets = ag::factoryPresets();
    if (hostPrograms.isFactory (index))
        return presets[(size_t) index].name;
    if (index == hostPrograms.init())
        return "Init";
    if (index == hostPrograms.custom())
        return "Custom";
    return {};
}

void AmbergroveProcessor::runOnMessageThread (std::function<void (AmbergroveProcessor&)> fn)
{
    if (isMessageThread())
    {
        fn (*this);
        return;
    }

    juce::WeakReference<AmbergroveProcessor> weak (this);
    juce::MessageManager::callAsync ([weak, fn = std::move (fn)] {
        if (auto* processor = weak.get())
            fn (*processor);
    });
}

//==============================================================================
void AmbergroveProcessor::timerCallback()
{
    retiredSlots.erase (std::remove_if (retiredSlots.begin(), retiredSlots.end(),
                                        [] (const auto& slot) { return slot.use_count() <= 1; }),
                        retiredSlots.end());
}

void AmbergroveProcessor::installSampleSlot (int oscillator, std::shared_ptr<ag::SampleSlot> slot)
{
    jassert (oscillator >= 0 && oscillator < 3);
    const juce::ScopedLock infoLock (patchInfoLock);
    const juce::SpinLock::ScopedLockType lock (pendingLock);
    if (sampleSlots[oscillator] != nullptr)
        retiredSlots.push_back (sampleSlots[oscillator]);
    sampleSlots[oscillator] = slot;
    pendingSlots[oscillator] = std::move (slot);
    pendingFlags[oscillator] = true;
}

void AmbergroveProcessor::setParameterValue (const juce::String& id, float plainValue)
{
    if (auto* parameter = parameters.getParameter (id))
    {
        const auto& range = parameter->getNormalisableRange();
        parameter->setValueNotifyingHost (range.convertTo0to1 (range.snapToLegalValue (plainValue)));
    }
}

//==============================================================================
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    ag::makeDesktopEarly();
    return new AmbergroveProcessor();
}
