#pragma once

// The play head a CLAP instance hands its processor: the host's clap_event_transport of the
// current block (or of the latest transport event inside it), advanced to the start of each
// sub-block the adapter renders, so tempo-synced parts follow the host's beat position.
// Audio thread only; allocation-free.

#include "ClapAbi.h"

#include <juce_audio_basics/juce_audio_basics.h>

namespace ag::clap
{

class PlayHead final : public juce::AudioPlayHead
{
public:
    void setSampleRate (double rate) noexcept { sampleRate = rate > 0.0 ? rate : 48000.0; }

    // A null transport means the host is free-running: no tempo, no play state.
    void setTransport (const clap_event_transport_t* transport, uint32_t atSample) noexcept;

    // Moves the reported position to this sample of the current block.
    void seek (uint32_t sampleInBlock) noexcept;

    juce::Optional<PositionInfo> getPosition() const override { return position; }

private:
    double sampleRate = 48000.0;
    bool hasTransport = false;
    clap_event_transport_t transport{};
    uint32_t originSample = 0;
    PositionInfo position;
};

} // namespace ag::clap
