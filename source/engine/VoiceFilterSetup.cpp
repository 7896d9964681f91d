// A voice's filters for the next sub-block: the Wind noise's band-pass and the coefficients of
// its two voice filters, from the modulated values, the gliding pitch plus bend and envelope 2.

#include "ChoiceTypes.h"
#include "Engine.h"
#include "Pi.h"

#include <algorithm>
#include <cmath>

namespace ag
{

void Engine::setupVoiceFilters (Voice& voice, float bend) noexcept
{
    using namespace slot;
    const double rate = sampleRate;
    const float* params = voice.params;
    const float* noise = params + noiseBase;

    if ((int) noise[noiseType] == noiseWind)
    {
        // The wind breathes at the speed of the first global LFO.
        const double sweep = std::sin (6.28 * lfos[0].phase);
        double fc = (0.5 * sweep + 1.0) * 200.0 * std::pow (30.0, (double) noise[noiseTone]);
        fc = fc < 10.0 ? 10.0 : std::min (fc, 0.49 * rate);
        const double g = std::tan (pi * fc / rate);
        voice.wind.setWarped (g, 0.614);
        if (!std::isfinite (voice.wind.ic1eq) || !std::isfinite (voice.wind.ic2eq))
            voice.wind.clear();
    }

    const float filterPitch = (float) voice.pitch + bend;
    const float env2 = voice.envelopes[1].level;
    for (int f = 0; f < 2; ++f)
        voice.filters[f].setup (params + filterBase (f), filterPitch, env2, (float) rate);
}

} // namespace ag
