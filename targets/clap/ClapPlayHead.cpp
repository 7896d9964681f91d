/*
 * Works out the position the processor sees at a given sample of the block from the host's last
 * transport. setTransport keeps a copy of the event and the sample it applies to, and seek
 * rebuilds the whole position from those two, so repeated seeks add up no rounding error. Fields
 * whose flag the host did not set stay empty.
 */
#include "ClapPlayHead.h"

#include <cmath>

namespace ag::clap
{

void PlayHead::setTransport (const clap_event_transport_t* t, uint32_t atSample) noexcept
{
    hasTransport = t != nullptr;
    if (hasTransport)
        transport = *t;
    originSample = atSample;
    // Makes the new transport visible at once, without a separate seek.
    seek (atSample);
}

void PlayHead::seek (uint32_t sampleInBlock) noexcept
{
    position = {};
    if (!hasTransport)
        return;

    const auto flags = transport.flags;
    const bool playing = (flags & CLAP_TRANSPORT_IS_PLAYING) != 0;
    // A sample before the origin counts as no time elapsed, since the unsigned subtraction would
    // wrap. At 48000 Hz, 4800 samples are 0.1 s, or 0.2 beats at 120 bpm.
    const double elapsed = sampleInBlock > originSample ? (double) (sampleInBlock - originSample) / sampleRate : 0.0;

    double bpm = 0.0;
    // Without a usable tempo bpm stays 0, so the beat position holds at what the host sent.
    if ((flags & CLAP_TRANSPORT_HAS_TEMPO) != 0 && std::isfinite (transport.tempo) && transport.tempo > 0.0)
    {
        bpm = transport.tempo;
        position.setBpm (bpm);
    }

    position.setIsPlaying (playing);
    position.setIsRecording ((flags & CLAP_TRANSPORT_IS_RECORDING) != 0);
    position.setIsLooping ((flags & CLAP_TRANSPORT_IS_LOOP_ACTIVE) != 0);

    // The position only moves while the host plays; a stopped host reports where it stands.
    const double beatsElapsed = playing ? elapsed * bpm / 60.0 : 0.0;
    const double secondsElapsed = playing ? elapsed : 0.0;

    if ((flags & CLAP_TRANSPORT_HAS_BEATS_TIMELINE) != 0)
    {
        // CLAP sends beats as fixed-point integers; dividing by the factor gives quarter notes.
        const auto beats = [] (clap_beattime t) { return (double) t / (double) CLAP_BEATTIME_FACTOR; };
        position.setPpqPosition (beats (transport.song_pos_beats) + beatsElapsed);
        position.setPpqPositionOfLastBarStart (beats (transport.bar_start));
        position.setBarCount (transport.bar_number);
        if ((flags & CLAP_TRANSPORT_IS_LOOP_ACTIVE) != 0)
            position.setLoopPoints (juce::AudioPlayHead::LoopPoints{ beats (transport.loop_start_beats),
                                                                     beats (transport.loop_end_beats) });
    }

    if ((flags & CLAP_TRANSPORT_HAS_SECONDS_TIMELINE) != 0)
    {
        const double seconds = (double) transport.song_pos_seconds / (double) CLAP_SECTIME_FACTOR + secondsElapsed;
        position.setTimeInSeconds (seconds);
        // Derived from song time, so it counts samples on the host's timeline and not within the
        // block.
        position.setTimeInSamples ((int64_t) std::llround (seconds * sampleRate));
    }

    if ((flags & CLAP_TRANSPORT_HAS_TIME_SIGNATURE) != 0 && transport.tsig_num > 0 && transport.tsig_denom > 0)
        position.setTimeSignature (juce::AudioPlayHead::TimeSignature{ transport.tsig_num, transport.tsig_denom });
}

} // namespace ag::clap
