/*
 * Builds the table that ties each ranged parameter to a CLAP id, flags and module, and converts
 * its values and texts between plain and normalised units. build fills entries and the sorted
 * byId; indexOf then turns an id into a position in entries, which the other methods take. Apart
 * from fillInfo they don't check that position, so callers must pass a valid one. The entries
 * point at parameters the processor owns, so the processor has to outlive their use.
 */
#include "ClapParameters.h"

#include "processor/ParameterTable.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <set>

namespace ag::clap
{
namespace
{
// Capacity counts the terminator, and the result is terminated whenever capacity is not zero.
void copyText (const juce::String& text, char* buffer, size_t capacity)
{
    if (capacity == 0)
        return;
    // Cut on a character boundary so the host never sees half a UTF-8 sequence.
    const auto utf8 = text.toUTF8();
    size_t length = std::strlen (utf8);
    if (length >= capacity)
    {
        // The byte at the cut is examined, and a continuation byte moves the cut back. With "aé"
        // (61 c3 a9) and capacity 3, length starts at 2, a9 moves it to 1, and "a" is written.
        length = capacity - 1;
        while (length > 0 && (((unsigned char) utf8[length]) & 0xc0) == 0x80)
            --length;
    }
    std::memcpy (buffer, utf8, length);
    buffer[length] = 0;
}

// The group of the table entry for this parameter id; parameters outside any group (the macros,
// the global settings) sit at the top of the host's tree.
juce::String moduleFor (const juce::String& parameterId)
{
    const auto& table = ag::getParameterTable();
    const int index = table.indexOf (parameterId);
    return index >= 0 ? table.entries[(size_t) index].group : juce::String();
}

juce::String parameterIdOf (juce::AudioProcessorParameter& parameter, int index)
{
    if (auto* withId = dynamic_cast<juce::AudioProcessorParameterWithID*> (&parameter))
        return withId->getParameterID();
    return juce::String (index);
}
} // namespace

// Hashes the UTF-8 bytes; "a" gives e40c292c, and 640c292c once the top bit is cleared. The mask
// also keeps the result apart from CLAP_INVALID_ID, which has all bits set.
clap_id Parameters::hashId (const juce::String& parameterId) noexcept
{
    uint32_t hash = 2166136261u;
    for (auto* p = parameterId.toRawUTF8(); *p != 0; ++p)
    {
        hash ^= (uint8_t) *p;
        hash *= 16777619u;
    }
    return hash & 0x7fffffffu;
}

void Parameters::build (juce::AudioProcessor& processor)
{
    entries.clear();
    byId.clear();

    std::set<clap_id> taken;
    const auto& all = processor.getParameters();
    for (int i = 0; i < all.size(); ++i)
    {
        // A parameter without a normalisable range has no plain units to report, so it gets no
        // entry.
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (all[i]);
        if (ranged == nullptr)
            continue;

        const auto parameterId = parameterIdOf (*ranged, i);
        clap_id id = hashId (parameterId);
        // If two strings hash to 5, the earlier parameter keeps 5 and the later one gets 6; the
        // mask wraps past the largest id to 0.
        while (taken.count (id) > 0)
            id = (id + 1) & 0x7fffffffu;
        taken.insert (id);

        uint32_t flags = CLAP_PARAM_IS_AUTOMATABLE;
        // An interval of zero means a continuous range. Choices and switches are marked stepped by
        // their type as well.
        if (ranged->getNormalisableRange().interval > 0.0f)
            flags |= CLAP_PARAM_IS_STEPPED;
        if (dynamic_cast<juce::AudioParameterChoice*> (ranged) != nullptr)
            flags |= CLAP_PARAM_IS_STEPPED | CLAP_PARAM_IS_ENUM;
        if (dynamic_cast<juce::AudioParameterBool*> (ranged) != nullptr)
            flags |= CLAP_PARAM_IS_STEPPED;

        byId.emplace_back (id, (int) entries.size());
        entries.push_back ({ id, ranged, moduleFor (parameterId), flags });
    }

    // indexOf searches by halves and depends on this order. Ids are unique, so the position never
    // decides it.
    std::sort (byId.begin(), byId.end());
}

int Parameters::indexOf (clap_id id) const noexcept
{
    // The -1 sorts before any real position, so the search lands on the entry with this id if
    // there is one. With (5, 1) and (9, 0), id 9 returns 0, while id 7 also lands on 9 and returns
    // -1.
    const auto found = std::lower_bound (byId.begin(), byId.end(), std::make_pair (id, -1));
    return found != byId.end() && found->first == id ? found->second : -1;
}

bool Parameters::fillInfo (int index, clap_param_info_t& info) const
{
    if (index < 0 || index >= count())
        return false;

    const auto& e = entries[(size_t) index];
    const auto& range = e.parameter->getNormalisableRange();

    info = {};
    info.id = e.id;
    info.flags = e.flags;
    info.cookie = nullptr;
    // getName limits characters, whereas the field limits bytes, so copyText still has to cut
    // names with multi-byte characters.
    copyText (e.parameter->getName (CLAP_NAME_SIZE - 1), info.name, sizeof (info.name));
    copyText (e.module, info.module, sizeof (info.module));
    info.min_value = range.start;
    info.max_value = range.end;
    info.default_value = toPlain (index, e.parameter->getDefaultValue());
    return true;
}

double Parameters::toPlain (int index, float normalised) const noexcept
{
    return (double) entries[(size_t) index].parameter->convertFrom0to1 (juce::jlimit (0.0f, 1.0f, normalised));
}

double Parameters::plainValue (int index) const noexcept
{
    return toPlain (index, entries[(size_t) index].parameter->getValue());
}

bool Parameters::toNormalised (int index, double plain, bool clamp, float& normalised) const noexcept
{
    // NaN compares false with both limits and would pass the range test below.
    if (!std::isfinite (plain))
        return false;

    const auto& range = entries[(size_t) index].parameter->getNormalisableRange();
    // Hosts round-trip plain values through text and doubles; a hair outside the range is still in.
    const double tolerance = 1.0e-6 * std::max (1.0, (double) (range.end - range.start));
    // The tolerance grows with the range: for 0 to 20000 it is 0.02, so 20000.01 is accepted and
    // becomes 20000, while 20000.05 is refused unless clamp is set.
    if (!clamp && (plain < range.start - tolerance || plain > range.end + tolerance))
        return false;

    // Limits first, then snaps to the parameter's steps: on a linear range of 0 to 10 with
    // interval 1, 3.4 becomes 3 and then 0.3.
    const auto snapped =
        range.snapToLegalValue ((float) juce::jlimit ((double) range.start, (double) range.end, plain));
    normalised = juce::jlimit (0.0f, 1.0f, range.convertTo0to1 (snapped));
    return true;
}

bool Parameters::valueToText (int index, double plain, char* buffer, uint32_t capacity) const
{
    float normalised = 0.0f;
    // Without clamp, a value outside the range fails instead of getting the text of the nearest
    // limit.
    if (buffer == nullptr || capacity == 0 || !toNormalised (index, plain, false, normalised))
        return false;

    copyText (entries[(size_t) index].parameter->getText (normalised, (int) capacity - 1), buffer, capacity);
    return true;
}

bool Parameters::textToValue (int index, const char* text, double& plain) const
{
    if (text == nullptr)
        return false;

    const auto& parameter = *entries[(size_t) index].parameter;
    const auto typed = juce::String::fromUTF8 (text).trim();
    if (typed.isEmpty())
        return false;

    // The framework's parsers turn anything into some value, so only accept a text that is one of
    // the parameter's own texts or starts with a number.
    const float normalised = juce::jlimit (0.0f, 1.0f, parameter.getValueForText (typed));
    // Converting the value back to text exposes a guess: an unknown word comes back as a different
    // text.
    const bool isOwnText = parameter.getText (normalised, 1024).trim().equalsIgnoreCase (typed);

    char* end = nullptr;
    // Just the end pointer matters: "12 dB" moves it and a plain word does not. The value itself
    // comes from the parameter's own parser.
    std::strtod (typed.toRawUTF8(), &end);
    const bool startsWithNumber = end != typed.toRawUTF8();

    if (!isOwnText && !startsWithNumber)
        return false;

    plain = toPlain (index, normalised);
    return true;
}

} // namespace ag::clap
