#include "StateTree.h"

#include "ParameterTable.h"
#include "XmlTextChecks.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <set>
#include <utility>
#include <vector>

namespace ag
{

const juce::Identifier StateTree::type { "PARAMS" };
const juce::Identifier StateTree::extraType { "Extra" };

namespace
{
constexpr float kMissingCell = std::numeric_limits<float>::quiet_NaN();

// A patch tree is two levels deep; anything far deeper is not ours.
constexpr int kMaxXmlDepth = 64;

// The Extra element, the widest a patch has, carries 26 properties.
constexpr int kMaxPropertiesPerElement = 256;

// Depth is bounded by the parser's nesting check.
bool hasTooManyProperties (const juce::ValueTree& tree)
{
    if (tree.getNumProperties() > kMaxPropertiesPerElement)
        return true;
    for (const auto& child : tree)
        if (hasTooManyProperties (child))
            return true;
    return false;
}

// Identifiers are pooled: one name, one address. Sorting the addresses finds a repeat in
// n log n, since a hostile element may carry any number of attributes.
bool hasRepeatedPropertyName (const juce::ValueTree& tree)
{
    const int count = tree.getNumProperties();
    if (count < 2)
        return false;

    std::vector<const void*> names;
    names.reserve ((size_t) count);
    for (int i = 0; i < count; ++i)
        names.push_back (tree.getPropertyName (i).getCharPointer().getAddress());
    std::sort (names.begin(), names.end());
    return std::adjacent_find (names.begin(), names.end()) != names.end();
}

// Depth is bounded by the parser's nesting check.
void keepFirstOfEachProperty (juce::ValueTree& tree)
{
    if (hasRepeatedPropertyName (tree))
    {
        std::vector<std::pair<juce::Identifier, juce::var>> kept;
        std::set<const void*> seen;
        for (int i = 0; i < tree.getNumProperties(); ++i)
        {
            const auto name = tree.getPropertyName (i);
            if (seen.insert (name.getCharPointer().getAddress()).second)
                kept.emplace_back (name, tree.getProperty (name)); // the first of its name
        }

        tree.removeAllProperties (nullptr);
        for (const auto& [name, value] : kept)
            tree.setProperty (name, value, nullptr);
    }

    for (auto child : tree)
        keepFirstOfEachProperty (child);
}

// The domains the editors can draw, per ClipStep field: on, pitch, velocity, length, modA, modB.
float clampClipCell (int field, float v) noexcept
{
    switch (field)
    {
        case 0: return clipStepPlays (v) ? 1.0f : 0.0f;
        case 1: return juce::jlimit (-24.0f, 24.0f, v);
        default: return juce::jlimit (0.0f, 1.0f, v);
    }
}

juce::String joinCells (const std::vector<float>& cells)
{
    juce::MemoryOutputStream out;
    for (size_t i = 0; i < cells.size(); ++i)
    {
        if (i > 0)
            out << ",";
        out << juce::String ((double) cells[i], 3);
    }
    return out.toString();
}

std::vector<float> gridCells (const PatternData& pattern)
{
    std::vector<float> cells;
    cells.reserve (kGridCells);
    for (const auto& grid : pattern.grids)
        for (const auto& cell : grid)
            cells.push_back (cell.load());
    return cells;
}

std::vector<float> clipCells (const PatternData& pattern)
{
    std::vector<float> cells;
    cells.reserve (kClipCells);
    for (const auto& clip : pattern.clips)
        for (const auto& step : clip)
            for (const auto* cell : { &step.on, &step.pitch, &step.velocity, &step.length, &step.modA, &step.modB })
                cells.push_back (cell->load());
    return cells;
}

// Tokens of a cell text, each read as a number the way the framework reads them; nullopt unless
// there are exactly `count`. Non-finite values become NaN, the rest go through `clamp`.
template <typename Clamp>
std::optional<std::vector<float>> readCells (const juce::String& text, int count, Clamp clamp)
{
    juce::StringArray tokens;
    tokens.addTokens (text, ",", "");
    if (tokens.size() != count)
        return std::nullopt;

    std::vector<float> cells ((size_t) count);
    for (int i = 0; i < count; ++i)
    {
        const auto v = (float) tokens[i].getDoubleValue();
        cells[(size_t) i] = std::isfinite (v) ? clamp (i, v) : kMissingCell;
    }
    return cells;
}

// Paths from another machine (a Windows drive path, a relative path) cannot name a file here;
// the framework would also assert on them. "~" paths are refused too: a saved path is always
// written out in full.
bool isUsablePath (const juce::String& path)
{
    return path.isNotEmpty() && juce::File::isAbsolutePath (path) && ! path.startsWithChar ('~');
}

juce::String existingFileOrEmpty (const juce::String& path)
{
    return isUsablePath (path) && juce::File (path).existsAsFile() ? path : juce::String();
}

// Moves `p` past the first occurrence of `end`; false when the text ends first.
bool skipPast (const char*& p, const char* end)
{
    const char* found = std::strstr (p, end);
    if (found == nullptr)
        return false;
    p = found + std::strlen (end);
    return true;
}

// The deepest element nesting of an XML text, counting only markup (quoted attribute values,
// comments, CDATA and declarations are skipped). Markup is ASCII, so the UTF-8 bytes are scanned
// directly. Stops once `limit` is passed.
int nestingDepth (const char* p, int limit)
{
    int depth = 0, deepest = 0;

    while (*p != 0)
    {
        if (*p != '<')
        {
            ++p;
            continue;
        }

        if (p[1] == '?' || p[1] == '!')
        {
            const char* end = p[1] == '?' ? "?>" : (p[2] == '-' ? "-->" : (p[2] == '[' ? "]]>" : ">"));
            if (! skipPast (p, end))
                break;
            continue;
        }

        const bool closing = p[1] == '/';
        bool selfClosing = false;
        char quote = 0, previous = 0;

        for (++p; *p != 0; ++p)
        {
            const char c = *p;
            if (quote != 0)
            {
                if (c == quote)
                    quote = 0;
            }
            else if (c == '"' || c == '\'')
            {
                quote = c;
            }
            else if (c == '>')
            {
                selfClosing = previous == '/';
                ++p;
                break;
            }
            previous = c;
        }

        if (closing)
            --depth;
        else if (! selfClosing)
            deepest = juce::jmax (deepest, ++depth);

        if (deepest > limit)
            break;
    }

    return deepest;
}
} // namespace

//==============================================================================
int ExtraState::factoryIndex (const juce::String& slotText)
{
    if (! slotText.startsWith ("factory:"))
        return -1;

    const auto digits = slotText.fromFirstOccurrenceOf (":", false, false).initialSectionContainingOnly ("0123456789");
    if (digits.isEmpty())
        return 0;
    if (digits.length() > 9)
        return std::numeric_limits<int>::max();
    return digits.getIntValue();
}

ExtraState ExtraState::read (const juce::ValueTree& extra)
{
    ExtraState state;

    state.preset = extra.getProperty ("preset", "Init").toString();

    state.category = extra.hasProperty ("category") ? (int) extra.getProperty ("category") : -1;
    if (state.category < -1 || state.category > 7)
        state.category = -1;

    for (int i = 0; i < 8; ++i)
    {
        state.macroNames[i] = extra.getProperty ("macro" + juce::String (i), "Macro " + juce::String (i + 1)).toString();
        state.macroLocks[i] = (bool) extra.getProperty ("lock" + juce::String (i), false);
    }

    for (int j = 0; j < 3; ++j)
    {
        const auto slot = extra.getProperty ("slot" + juce::String (j)).toString();
        const int factory = factoryIndex (slot);
        state.slots[j] = factory >= 0 ? "factory:" + juce::String (factory) : existingFileOrEmpty (slot);
        state.impulses[j] = existingFileOrEmpty (extra.getProperty ("ir" + juce::String (j)).toString());
    }

    state.grid = StateTree::readGrids (extra.getProperty ("grid").toString());
    state.seq = StateTree::readClips (extra.getProperty ("seq").toString());
    return state;
}

juce::ValueTree ExtraState::toTree (const PatternData& pattern) const
{
    juce::ValueTree extra (StateTree::extraType);
    extra.setProperty ("preset", preset, nullptr);
    extra.setProperty ("category", category, nullptr);
    for (int i = 0; i < 8; ++i)
        extra.setProperty ("macro" + juce::String (i), macroNames[i], nullptr);
    for (int i = 0; i < 8; ++i)
        extra.setProperty ("lock" + juce::String (i), macroLocks[i], nullptr);
    for (int j = 0; j < 3; ++j)
        extra.setProperty ("slot" + juce::String (j), slots[j], nullptr);
    for (int j = 0; j < 3; ++j)
        extra.setProperty ("ir" + juce::String (j), impulses[j], nullptr);

    auto merged = [] (const std::optional<std::vector<float>>& read, std::vector<float> current) {
        if (read)
            for (size_t i = 0; i < current.size() && i < read->size(); ++i)
                if (! std::isnan ((*read)[i]))
                    current[i] = (*read)[i];
        return current;
    };
    extra.setProperty ("grid", joinCells (merged (grid, gridCells (pattern))), nullptr);
    extra.setProperty ("seq", joinCells (merged (seq, clipCells (pattern))), nullptr);
    return extra;
}

void ExtraState::storePattern (PatternData& pattern) const
{
    auto store = [] (std::atomic<float>& cell, float v) {
        if (! std::isnan (v))
            cell.store (v);
    };

    if (grid && grid->size() == (size_t) kGridCells)
    {
        size_t i = 0;
        for (auto& g : pattern.grids)
            for (auto& cell : g)
                store (cell, (*grid)[i++]);
    }

    if (seq && seq->size() == (size_t) kClipCells)
    {
        size_t i = 0;
        for (auto& clip : pattern.clips)
            for (auto& step : clip)
                for (auto* cell : { &step.on, &step.pitch, &step.velocity, &step.length, &step.modA, &step.modB })
                    store (*cell, (*seq)[i++]);
    }
    pattern.touch();
}

//==============================================================================
juce::String StateTree::writeGrids (const PatternData& pattern)
{
    return joinCells (gridCells (pattern));
}

juce::String StateTree::writeClips (const PatternData& pattern)
{
    return joinCells (clipCells (pattern));
}

std::optional<std::vector<float>> StateTree::readGrids (const juce::String& text)
{
    return readCells (text, kGridCells, [] (int, float v) { return juce::jlimit (0.0f, 1.0f, v); });
}

std::optional<std::vector<float>> StateTree::readClips (const juce::String& text)
{
    return readCells (text, kClipCells, [] (int i, float v) { return clampClipCell (i % 6, v); });
}

juce::ValueTree StateTree::withExtra (juce::ValueTree parameterState, const juce::ValueTree& extra)
{
    for (int i = parameterState.getNumChildren(); --i >= 0;)
        if (parameterState.getChild (i).hasType (extraType))
            parameterState.removeChild (i, nullptr);

    parameterState.appendChild (extra, nullptr);
    return parameterState;
}

juce::ValueTree StateTree::takeExtra (juce::ValueTree& tree)
{
    auto extra = tree.getChildWithName (extraType);
    if (extra.isValid())
        tree.removeChild (extra, nullptr);
    return extra;
}

void StateTree::mendParameters (juce::ValueTree& tree, const ParameterTable& table)
{
    static const juce::Identifier idProperty { "id" }, valueProperty { "value" };

    for (auto child : tree)
    {
        const int index = table.indexOf (child.getProperty (idProperty).toString());
        if (index < 0 || ! child.hasProperty (valueProperty))
            continue;

        // The framework reads the value as a float, so a finite double beyond float range would
        // arrive as infinity too.
        const auto& entry = table.entries[(size_t) index];
        const auto value = (float) (double) child.getProperty (valueProperty);
        if (! std::isfinite (value))
        {
            child.setProperty (valueProperty, entry.defaultValue, nullptr);
        }
        else if (value < entry.range.start || value > entry.range.end)
        {
            // The parameter plays the clamped value; the framework would keep the stored text
            // (and save it again) whenever that value was already playing.
            child.setProperty (valueProperty, juce::jlimit (entry.range.start, entry.range.end, value), nullptr);
        }
    }
}

std::unique_ptr<juce::XmlElement> StateTree::parseXml (const juce::String& text)
{
    const char* utf8 = text.toRawUTF8();
    if (! isSafeForXmlParser (utf8) || nestingDepth (utf8, kMaxXmlDepth) > kMaxXmlDepth)
        return nullptr;
    return juce::parseXML (text);
}

juce::ValueTree StateTree::fromXml (const juce::XmlElement& xml)
{
    auto tree = juce::ValueTree::fromXml (xml);
    if (hasTooManyProperties (tree))
        return {};
    keepFirstOfEachProperty (tree);
    return tree;
}

void StateTree::writeBlock (const juce::ValueTree& tree, juce::MemoryBlock& destData)
{
    destData.reset();
    if (auto xml = tree.createXml())
        juce::AudioProcessor::copyXmlToBinary (*xml, destData);
}

juce::ValueTree StateTree::readBlock (const void* data, int sizeInBytes)
{
    // The framework's block: magic, a signed length that must be positive, then that much text
    // (or what the block has of it).
    constexpr juce::uint32 magic = 0x21324356;
    if (data == nullptr || sizeInBytes <= 8 || juce::ByteOrder::littleEndianInt (data) != magic)
        return {};

    const auto length = (int) juce::ByteOrder::littleEndianInt (juce::addBytesToPointer (data, 4));
    if (length <= 0)
        return {};

    // The framework's own reader trusts the bytes; a string holding broken UTF-8 reads past its
    // end when walked, so such a block is no patch.
    const auto* bytes = static_cast<const char*> (data) + 8;
    const int numBytes = juce::jmin (sizeInBytes - 8, length);
    if (! juce::CharPointer_UTF8::isValidString (bytes, numBytes))
        return {};
    const auto text = juce::String::fromUTF8 (bytes, numBytes);
    auto xml = parseXml (text);
    if (xml == nullptr)
        return {};

    auto tree = fromXml (*xml);
    return tree.hasType (type) ? tree : juce::ValueTree();
}

} // namespace ag
