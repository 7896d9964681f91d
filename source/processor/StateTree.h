#pragma once

// The one tree that carries a whole patch: the parameter tree's state (type PARAMS, one PARAM
// child per parameter with its plain value) followed by one Extra child with everything that is
// not a parameter. Hosts store it as the framework's binary XML block, preset files as XML text.
//
// Everything read here comes from outside (host projects, preset files made elsewhere), so the
// readers never trust it: non-finite values, out-of-domain pattern cells, odd categories and
// paths that cannot name a file on this machine are mended or dropped on the way in.
//
// The functions are pure (no processor, no message thread); any thread may call them. Only the
// path checks of ExtraState::read touch the file system.

#include <juce_audio_processors/juce_audio_processors.h>

#include "../engine/PatternData.h"

#include <optional>
#include <vector>

namespace ag
{

struct ParameterTable;

constexpr int kGridCells = kNumLfos * kGridSteps;       // 640
constexpr int kClipCells = kNumClips * kClipSteps * 6;  // 1536

// The non-parameter part of a patch as plain values, the way the Extra child carries it.
struct ExtraState
{
    juce::String preset { "Init" };
    int category = -1;
    juce::String macroNames[8];
    bool macroLocks[8] {};

    // Per oscillator: "factory:" + index, the absolute path of an existing file, or empty (the
    // slot is emptied).
    juce::String slots[3];

    // Per rack: the absolute path of an existing file, or empty (the rack keeps its impulse).
    juce::String impulses[3];

    // Grid cells LFO by LFO, clip cells clip by clip, step by step, in ClipStep field order.
    // Missing when the text did not hold exactly the right count; a NaN cell keeps the value the
    // pattern data has.
    std::optional<std::vector<float>> grid;
    std::optional<std::vector<float>> seq;

    // Reads and mends an Extra tree; missing properties take the restore defaults.
    static ExtraState read (const juce::ValueTree& extra);

    // Writes the properties in their fixed order. Pattern cells that are missing or NaN are
    // taken from `pattern`, so the tree always holds the full 640 and 1536 numbers.
    juce::ValueTree toTree (const PatternData& pattern) const;

    // Stores the cells that were read (atomic stores); missing parts and NaN cells stay.
    void storePattern (PatternData& pattern) const;

    // The built-in sample index of a "factory:" slot text, or -1 when it is not one.
    static int factoryIndex (const juce::String& slotText);
};

struct StateTree
{
    static const juce::Identifier type;      // PARAMS
    static const juce::Identifier extraType; // Extra

    // The pattern data as the "grid" and "seq" texts: three decimals, joined by ",".
    static juce::String writeGrids (const PatternData& pattern);
    static juce::String writeClips (const PatternData& pattern);

    // Cells of a "grid" or "seq" text, clamped to what the editors can make; nullopt unless the
    // text holds exactly `kGridCells` or `kClipCells` numbers. Non-finite cells come back NaN.
    static std::optional<std::vector<float>> readGrids (const juce::String& text);
    static std::optional<std::vector<float>> readClips (const juce::String& text);

    // `parameterState` with any Extra child replaced by `extra`, appended last.
    static juce::ValueTree withExtra (juce::ValueTree parameterState, const juce::ValueTree& extra);

    // Removes the first Extra child from `tree` and returns it (invalid when there is none).
    static juce::ValueTree takeExtra (juce::ValueTree& tree);

    // Replaces every stored parameter value that is not a finite float with that parameter's
    // default, so the framework never sees NaN or infinity, and clamps every other one into the
    // parameter's range, so what is saved next is what plays.
    static void mendParameters (juce::ValueTree& tree, const ParameterTable& table);

    // Parses XML text from outside. Refuses text nested deeper than any patch needs, because the
    // framework's parser recurses once per level and a hostile block could exhaust the stack, and
    // text the parser mishandles (XmlTextChecks.h: it would never return, or read past the end).
    static std::unique_ptr<juce::XmlElement> parseXml (const juce::String& text);

    // The tree of parsed XML from outside. The framework's conversion keeps every attribute that
    // the text repeats under one name: reading the tree sees the first, while writing it keeps
    // the last, so a restored patch saved itself as a different one. Each element here keeps
    // the first of each name, the one that was read.
    // Invalid when an element carries more than 256 attributes: no patch comes near, and the
    // framework writes a tree back in time quadratic in an element's properties, so a crafted
    // element of 80,000 made every later save of the project take half a minute.
    static juce::ValueTree fromXml (const juce::XmlElement& xml);

    // The host state block: magic "VC2!", the text length, the XML on one line, a zero byte.
    static void writeBlock (const juce::ValueTree& tree, juce::MemoryBlock& destData);

    // The tree of a host state block; invalid when the block is broken, its text does not parse
    // or its root is not PARAMS.
    static juce::ValueTree readBlock (const void* data, int sizeInBytes);
};

} // namespace ag
