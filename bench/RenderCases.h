#pragma once

// The notes and parameter settings the render benchmarks play, shared with the render program
// (bench/render) so that a comparison of two trees renders exactly what the benchmarks measure.

#include "processor/AmbergroveProcessor.h"

#include <string>
#include <utility>
#include <vector>

namespace ag::bench
{

using Settings = std::vector<std::pair<std::string, float>>;

// Sets each parameter by id to its plain value, in order.
void applySettings (AmbergroveProcessor& processor, const Settings& settings);

// Waits (bounded) until the wavetables the three oscillators name are built, so the bank thread's
// work is neither mixed into a render figure nor raced by a rendered sound. Message thread.
void waitForWavetables (AmbergroveProcessor& processor);

// Spread chords: an 8-note chord for the presets, and n notes for the voice-count runs.
std::vector<int> eightNoteChord();
std::vector<int> spreadNotes (int count);

// Sixteen voices, polyphonic.
Settings sixteenVoices();

// The heaviest settings there are, set through the parameters on top of the init patch.
struct WorstCase
{
    const char* name;
    Settings settings;
    int granularSamples; // factory samples to load into the three oscillators, or 0
    int notes;
};

const std::vector<WorstCase>& worstCases();

// Loads the case's samples and sets its parameters.
void applyWorstCase (AmbergroveProcessor& processor, const WorstCase& c);

// The notes a worst case holds: the preset chord for eight, spread notes otherwise.
std::vector<int> notesOf (const WorstCase& c);

} // namespace ag::bench
