#pragma once

// The drawable data that is not a parameter: ten LFO grids and four sequencer clips. Every cell
// is an atomic float, so the audio thread, the message thread and the recipes share it without a
// lock; readers may see a mix of old and new cells while an edit is under way, never a torn value.
// Every writer calls touch() once its cells are stored, so a reader that keeps its own copy can
// tell from the edit count alone whether there is anything new to copy.

#include <atomic>

namespace ag
{

constexpr int kNumLfos = 10;
constexpr int kGridSteps = 64;
constexpr int kNumClips = 4;
constexpr int kClipSteps = 64;

struct ClipStep
{
    std::atomic<float> on { 0.0f };
    std::atomic<float> pitch { 0.0f };    // semitones from the held key
    std::atomic<float> velocity { 0.0f }; // 0..1
    std::atomic<float> length { 0.0f };   // fraction of a step
    std::atomic<float> modA { 0.0f };     // value of the source Seq Mod A
    std::atomic<float> modB { 0.0f };     // value of the source Seq Mod B
};

// Whether the sequencer plays a step with this `on` value. A restore snaps `on` with the same
// test, so what played before a save plays after it.
constexpr bool clipStepPlays (float on) noexcept
{
    return on > 0.5f;
}

struct PatternData
{
    std::atomic<float> grids[kNumLfos][kGridSteps];
    ClipStep clips[kNumClips][kClipSteps];

    PatternData() noexcept { clear(); }

    // Bumped after every write; read with acquire before copying the cells.
    std::atomic<unsigned> edits{ 0 };

    void touch() noexcept { edits.fetch_add (1, std::memory_order_release); }

    void clear() noexcept;
    void setDefaults() noexcept;
};

} // namespace ag
