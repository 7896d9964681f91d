// A voice's pitches for the next sub-block: glide towards the note, pitch bend (and the MPE
// channel's bend) and each oscillator's slow random drift, after the matrix has modulated them.

#include "Engine.h"

#include "Xorshift.h"

#include <algorithm>
#include <cmath>

namespace ag
{

void Engine::updateVoicePitch (Voice& voice, float dt) noexcept
{
    // Glide and drift are destinations, so their modulated values apply.
    const float glide = voice.params[slot::glide];
    if (glide <= 0.001f)
        voice.pitch = voice.targetPitch;
    else
        voice.pitch += (1.0 - voiceSetupCalls[&voice - voices.get()].glide (-(double) dt / ((double) glide * 0.3))) *
                       (voice.targetPitch - voice.pitch);

    float bend = pitchBend * raw[slot::bend];
    if (mpeAppliesTo (voice))
        bend += mpeBend[voice.channel] * 48.0f;

    const float drift = voice.params[slot::drift];
    for (int k = 0; k < 3; ++k)
    {
        auto& osc = voice.oscillators[k];
        // A new random target about three times a second, followed with a half-second lag.
        if (xorshiftUnit (voice.randomState) < 3.0f * dt)
            osc.driftTarget = xorshiftBipolar (voice.randomState);
        osc.driftValue += (osc.driftTarget - osc.driftValue) * std::min (2.0f * dt, 1.0f);

        const int base = slot::oscBase (k);
        const float offset = voice.params[base + slot::oscOct] * 12.0f + voice.params[base + slot::oscSemi] +
                             voice.params[base + slot::oscFine] / 100.0f + osc.driftValue * drift * 0.3f;
        osc.pitch = offset + (float) voice.pitch + bend;
    }
}

} // namespace ag
