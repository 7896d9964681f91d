#pragma once

// The numbering of the 37 modulation sources shared by the engine, the modulation slots' menus,
// the recipes and the editor. Slot fields `src` and `aux` hold these numbers.

namespace ag
{

struct ModSources
{
    enum : int
    {
        none = 0,
        env1 = 1, // the amplitude envelope; env1 + e for envelope e (0..3)
        lfo1 = 5, // lfo1 + k for LFO k (0..9)
        macro1 = 15, // macro1 + m for macro m (0..7)
        velocity = 23,
        note = 24,
        modWheel = 25,
        aftertouch = 26,
        pitchBend = 27,
        random = 28,
        oscA = 29, // oscA + k for oscillator k (0..2)
        filter1 = 32, // filter1 + k for filter k (0..1)
        seqModA = 34,
        seqModB = 35,
        seqVelocity = 36,
        count = 37
    };

    // LFOs, Note, Pitch Bend, oscillators and filters swing both ways; the rest run 0..1.
    static constexpr bool isBipolar (int source) noexcept
    {
        return (source >= lfo1 && source < lfo1 + 10) || source == note || source == pitchBend
               || (source >= oscA && source <= filter1 + 1);
    }
};

} // namespace ag
