// Stand-in: one voice's share of the buses. Until the voice sources and filters are built, each
// voice plays a plain sine at oscillator A's pitch through the amplitude envelope and velocity
// into the main pair, so notes are audible and their pitch, level and release can be measured.
// Env 1, the velocity gain and the freeing of a finished voice already follow the real rules.

#include "Engine.h"

#include <cmath>

namespace ag
{

void Engine::setupVoiceSources (Voice&, int) noexcept {}

void Engine::renderVoice (Voice& voice, int startSample, int numSamples) noexcept
{
    const float* envParams = voice.params + slot::envBase (0);
    const auto curve = EnvelopeCurve::fromCurve (envParams[slot::envCurve]);
    const float dt = (float) (1.0 / sampleRate);
    const float velocityGain = 1.0f - (1.0f - voice.velocity) * voice.params[slot::velo];

    auto& osc = voice.oscillators[0];
    const double increment = 440.0 * std::exp2 (((double) osc.pitch - 69.0) / 12.0) / sampleRate;
    double& phase = osc.phases[0];

    float* left = buses[0].data() + startSample;
    float* right = buses[1].data() + startSample;
    for (int t = 0; t < numSamples; ++t)
    {
        const float amp = voice.envelopes[0].tick (envParams, dt, curve) * velocityGain;
        phase += increment;
        phase -= std::floor (phase);
        const auto s = (float) std::sin (6.283185307179586 * phase);
        osc.lastOutput = s;
        left[t] += s * amp;
        right[t] += s * amp;
    }

    if (voice.envelopes[0].isIdle())
    {
        voice.held = false;
        voice.active = false;
    }
}

} // namespace ag
