#include "EffectsRack.h"

#include "BuiltInHall.h"
#include "ParameterSnapshot.h"

namespace ag
{

// Indexed by ModuleType, so the entries must stay in that enum's order.
const EffectsRack::ModuleFunction EffectsRack::moduleFunctions[numModuleTypes] = {
    &EffectsRack::processDistortion, &EffectsRack::processShifter,    &EffectsRack::processChorus,
    &EffectsRack::processPhaser,     &EffectsRack::processDelay,      &EffectsRack::processReverb,
    &EffectsRack::processEq,         &EffectsRack::processCompressor, &EffectsRack::processUtility,
};

EffectsRack::EffectsRack() : impulseName (builtInHallName)
{
    crossovers[0].setType (juce::dsp::LinkwitzRileyFilterType::lowpass);
    crossovers[1].setType (juce::dsp::LinkwitzRileyFilterType::highpass);
    crossovers[2].setType (juce::dsp::LinkwitzRileyFilterType::lowpass);
    crossovers[3].setType (juce::dsp::LinkwitzRileyFilterType::highpass);
    monoBassLow.setType (juce::dsp::LinkwitzRileyFilterType::lowpass);
    monoBassHigh.setType (juce::dsp::LinkwitzRileyFilterType::highpass);
}

EffectsRack::~EffectsRack() = default;

juce::dsp::ProcessSpec EffectsRack::currentSpec() const noexcept
{
    return { sampleRate, (juce::uint32) maxBlockSize, 2 };
}

void EffectsRack::prepare (double newSampleRate, int newMaxBlockSize)
{
    sampleRate = newSampleRate;
    maxBlockSize = juce::jmax (1, newMaxBlockSize);
    const auto spec = currentSpec();

    chorusUnit.prepare (spec);
    phaserUnit.prepare (spec);
    restoreChorusAndPhaserDefaults();

    const auto lineLength = (size_t) (8.0 * sampleRate) + 4;
    delayLineLeft.assign (lineLength, 0.0f);
    delayLineRight.assign (lineLength, 0.0f);
    delayWrite = 0;

    algorithmicReverb.setSampleRate (sampleRate);

    wetBuffer.setSize (2, maxBlockSize);
    wetBuffer.clear();
    flushBuffer.setSize (2, maxBlockSize);
    flushBuffer.clear();
    prepareConvolutions();

    // Second-order coefficients from the start: a filter whose order changes reallocates its
    // state, and the audio thread only ever assigns new values in place.
    for (auto& filter : eqFilters)
    {
        *filter.coefficients = std::array<float, 6> { 1.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f };
        filter.prepare (spec);
    }

    const float crossoverFrequencies[4] = { 120.0f, 120.0f, 2500.0f, 2500.0f };
    for (size_t i = 0; i < crossovers.size(); ++i)
    {
        crossovers[i].prepare (spec);
        crossovers[i].setCutoffFrequency (crossoverFrequencies[i]);
    }
    monoBassLow.prepare (spec);
    monoBassHigh.prepare (spec);

    eqCache.fill (-99.0f);
    monoBassCache = -1.0f;

    prepared.store (true);
    // With prepared set and this flag clear, loadBuiltInHall installs its impulse directly instead
    // of leaving it for the next processed block.
    processedSincePrepare.store (false);
    reset();
}

void EffectsRack::prepareConvolutions()
{
    // A convolution's prepare runs the queued loads on this thread and installs the result, so an
    // impulse handed over before prepare plays from the first sample.
    adoptPendingImpulse();
    const auto spec = currentSpec();
    liveConvolution->prepare (spec);
    spareConvolution->prepare (spec);
    liveConvolution->reset();
    spareConvolution->reset();
    convolutionUsed = false;
    liveProcessed = 0;
    spareFlushRemaining = 0;
    liveHeard = false;
    liveRunSinceLoad = settledRun;
}

void EffectsRack::restoreChorusAndPhaserDefaults() noexcept
{
    // The framework's defaults plus the rack's fixed settings.
    chorusUnit.setRate (1.0f);
    chorusUnit.setDepth (0.25f);
    chorusUnit.setCentreDelay (7.0f);
    chorusUnit.setFeedback (0.0f);
    chorusUnit.setMix (1.0f);

    phaserUnit.setRate (1.0f);
    phaserUnit.setDepth (0.5f);
    phaserUnit.setCentreFrequency (900.0f);
    phaserUnit.setFeedback (0.0f);
    phaserUnit.setMix (1.0f);
}

void EffectsRack::reset() noexcept
{
    distortionTone.fill (0.0f);
    crushHeld.fill (0.0f);
    crushCounter = 0;
    rectifyMean.fill (rectifySilence);

    hilbertLeft.reset();
    hilbertRight.reset();
    shifterPhase = 0.0;

    // The settings stay as they are; the first block after this starts at them (see below).
    chorusUnit.reset();
    phaserUnit.reset();
    chorusStartsAtSettings = phaserStartsAtSettings = reverbStartsAtSettings = true;

    delayFilled = 0;
    delayWrite = 0;
    delayLength = -1.0f;
    delayTone.fill (0.0f);
    tapeWowPhase = 0.0;

    // Same sizes as prepared, so this only clears the buffers.
    algorithmicReverb.setSampleRate (sampleRate);

    if (convolutionUsed)
    {
        if (spareFlushRemaining <= 0)
        {
            std::swap (liveConvolution, spareConvolution);
            spareFlushRemaining =
                liveHeard ? samplesToClean (liveProcessed) : samplesToSettle (liveProcessed, liveRunSinceLoad);
            // The spare has run at least samplesToClean (0) since its last impulse.
            liveRunSinceLoad = settledRun;
        }
        else
        {
            liveConvolution->reset();
        }
        liveProcessed = 0;
        liveHeard = false;
        convolutionUsed = false;
    }

    for (auto& filter : eqFilters)
        filter.reset();

    for (auto& filter : crossovers)
        filter.reset();
    bandEnvelopes.fill (0.0f);

    monoBassLow.reset();
    monoBassHigh.reset();
    for (auto& filter : utilityFilters)
        filter.clear();
}

void EffectsRack::process (float* left, float* right, int numSamples, const float* busParams, double bpm) noexcept
{
    // Each slot is one nibble, lowest first: the default 0x876543210 gives slot 0 type 0 and slot
    // 8 type 8. With 0x876543201 the frequency shifter runs before the distortion.
    for (int k = 0; k < numSlots; ++k)
        processModule ((int) ((slotOrder >> (4 * k)) & 15), left, right, numSamples, busParams, bpm);
}

bool EffectsRack::restsOnSilence (const float* busParams) const noexcept
{
    if (spareFlushRemaining > 0 || mailState.load (std::memory_order_relaxed) == mailFull)
        return false;

    // The switch of each module type, by ModuleType; a module that is on holds or makes something.
    static constexpr int onSwitches[numModuleTypes] = { slot::distOn, slot::shiftOn, slot::chorOn,
                                                        slot::phasOn, slot::dlyOn,   slot::revOn,
                                                        slot::eqOn,   slot::compOn,  slot::utilOn };
    for (int k = 0; k < numSlots; ++k)
    {
        const int type = (int) ((slotOrder >> (4 * k)) & 15);
        if (type < numModuleTypes && busParams[onSwitches[type]] > 0.5f)
            return false;
    }
    return true;
}

void EffectsRack::passSilence (int numSamples) noexcept
{
    if (numSamples <= 0 || ! prepared.load (std::memory_order_relaxed))
        return;

    for (int k = 0; k < numSlots; ++k)
    {
        const int type = (int) ((slotOrder >> (4 * k)) & 15);
        if (type >= numModuleTypes)
            continue;
        processedSincePrepare.store (true, std::memory_order_relaxed);
        // What the switched-off modules set on every block they see.
        if (type == distortion)
            rectifyMean.fill (rectifySilence);
        else if (type == delay)
            delayLength = -1.0f;
    }
}

void EffectsRack::processModule (int type, float* left, float* right, int numSamples, const float* busParams,
                                 double bpm) noexcept
{
    // Before prepare the modules have no buffers to work in.
    if (type < 0 || type >= numModuleTypes || numSamples <= 0 || ! prepared.load (std::memory_order_relaxed))
        return;

    processedSincePrepare.store (true, std::memory_order_relaxed);
    // A cheap relaxed look; adoptPendingImpulse repeats the test with an acquiring exchange, which
    // makes the mail's contents visible to this thread. If the loader reclaims the mailbox in
    // between, the exchange fails and a later call tries again.
    if (mailState.load (std::memory_order_relaxed) == mailFull)
        adoptPendingImpulse();

    const ModuleFunction function = moduleFunctions[type];
    (this->*function) (left, right, numSamples, busParams, bpm);
}

} // namespace ag
