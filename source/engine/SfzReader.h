#pragma once

// Reads an SFZ instrument into one multisample slot. The reader understands a small, fixed part
// of the format: the headers <control>, <global>, <group> and <region>, line comments, and the
// opcodes sample, default_path, key, lokey, hikey, pitch_keycenter, lovel, hivel, transpose,
// tune, volume, loop_mode, offset, loopstart/loop_start and loopend/loop_end. Everything else is
// ignored without a message.
//
// SFZ text and the samples it names come from anywhere, so: a text over 16 MB is refused, only
// regular files are read, every number is clamped to its opcode's range after parsing (a
// non-finite value falls back to the opcode's default), regions whose sample has fewer than two
// frames are dropped, each sample file is read once per load (failures included), and the
// decoded audio of one instrument is capped at 512 MB. Sample paths may be relative, climb with
// "../" or be absolute; a path whose letter case differs from the file on disk still finds it.
// The text is UTF-8 (a byte-order mark is skipped) or UTF-16 with a byte-order mark. An opcode
// whose name or value is not text (malformed UTF-8, or a zero byte) is ignored like an unknown
// one, so such a sample path never opens a file; a header that is not text is no known header.
// Broken bytes in comments do no harm.
//
// Threads: the message thread (it reads files and allocates); the slot it returns is shared
// read-only like any other.

#include "SampleSlot.h"

#include <map>
#include <memory>

namespace ag
{

using SfzOpcodes = std::map<juce::String, juce::String>;

namespace sfz
{
constexpr juce::int64 maxTextBytes = 16 * 1024 * 1024;
constexpr juce::int64 maxInstrumentSamples = 128 * 1024 * 1024; // floats: 512 MB of decoded audio
} // namespace sfz

// The instrument, or null with error set: the message of the last sample that failed, or
// "No playable regions found in " + file name.
std::shared_ptr<SampleSlot> loadSfz (const juce::File& sfzFile, juce::AudioFormatManager& formats,
                                     juce::String& error);

// The same with another cap on the instrument's decoded audio, in samples (frames x channels).
std::shared_ptr<SampleSlot> loadSfz (const juce::File& sfzFile, juce::AudioFormatManager& formats,
                                     juce::String& error, juce::int64 audioBudget);

// A MIDI note from a number ("61") or a note name ("c4" is 60, "a#3" 58, "eb3" 51, "c-1" 0);
// 60 for a text that is neither.
int parseSfzNote (const juce::String& text);

// The map's value for name when present, else fallback.
juce::String getSfzOpcode (const SfzOpcodes& opcodes, const juce::String& name, const juce::String& fallback);

} // namespace ag
