// The params extension as a host uses it: the list of 520, their ids, ranges and texts, values
// set by flush and by automation inside process, and the refusals of bad ids and values.

#include "ClapFixture.h"
#include "ClapRender.h"

#include <cmath>
#include <set>
#include <string>

using namespace duskmoor::clap_host;

namespace
{
// One row of the list as a host should see it. The index is a position for get_info, not the
// parameter id. An empty module means the parameter belongs to no group, and the two bools are
// compared with the stepped and enum flags.
struct ExpectedParam
{
    uint32_t index;
    const char* name;
    const char* module;
    bool stepped;
    bool isEnum;
};

// Table positions the VST3 build reports too, so the two formats list the same parameters.
const ExpectedParam expectedParams[] = {
    { 0, "Osc A On", "Osc A", true, false },
    { 3, "Osc A Position", "Osc A", false, false },
    { 123, "Filter 1 Type", "Filter 1", true, true },
    { 124, "Filter 1 Cutoff", "Filter 1", false, false },
    { 248, "Macro 1", "", false, false },
    { 263, "Master Volume", "", false, false },
    { 440, "Mod 1 Source", "Mod 1", true, true },
    { 519, "Mod 16 Curve", "Mod 16", false, false },
};

// A failed lookup is reported with EXPECT, as ASSERT cannot be used in a function that returns a
// value. The caller then gets the zero-filled struct and carries on with it.
clap_param_info_t infoAt (const Instance& instance, uint32_t index)
{
    clap_param_info_t info{};
    EXPECT_TRUE (instance.params->get_info (instance.plugin, index, &info)) << index;
    return info;
}

// Gives a refusal its own marker text, so callers can tell it apart from a conversion that
// succeeded but produced an empty string.
std::string textOf (const Instance& instance, clap_id id, double value)
{
    char text[256]{};
    if (!instance.params->value_to_text (instance.plugin, id, value, text, sizeof (text)))
        return "<refused>";
    return text;
}
} // namespace

using ClapParams = ClapInstanceTest;

// Checks the list's length and its end, a sample of rows with their flags, and then the exact
// ranges of a switch and of the cutoff.
TEST_F (ClapParams, ListsTheTableInOrderWithGroupsAsModules)
{
    ASSERT_EQ (instance->params->count (plugin), 520u);
    clap_param_info_t info{};
    // Valid positions run from 0 to 519, so 520 is the first that must be refused.
    EXPECT_FALSE (instance->params->get_info (plugin, 520, &info));

    for (const auto& e : expectedParams)
    {
        const auto p = infoAt (*instance, e.index);
        EXPECT_STREQ (p.name, e.name) << e.index;
        EXPECT_STREQ (p.module, e.module) << e.name;
        EXPECT_EQ ((p.flags & CLAP_PARAM_IS_STEPPED) != 0, e.stepped) << e.name;
        EXPECT_EQ ((p.flags & CLAP_PARAM_IS_ENUM) != 0, e.isEnum) << e.name;
        EXPECT_TRUE ((p.flags & CLAP_PARAM_IS_AUTOMATABLE) != 0) << e.name;
        // The three flags are masked together, so any one of them being set makes the result
        // non-zero and fails the check.
        EXPECT_EQ (p.flags & (CLAP_PARAM_IS_HIDDEN | CLAP_PARAM_IS_READONLY | CLAP_PARAM_IS_BYPASS), 0u) << e.name;
    }

    const auto on = infoAt (*instance, 0);
    EXPECT_EQ (on.min_value, 0.0);
    EXPECT_EQ (on.max_value, 1.0);
    EXPECT_EQ (on.default_value, 1.0);

    const auto cutoff = infoAt (*instance, 124);
    // Compared as floats, which allows for a few units of rounding. The switch above has limits of
    // 0 and 1 that are represented exactly, so it is compared exactly.
    EXPECT_FLOAT_EQ ((float) cutoff.min_value, 20.0f);
    EXPECT_FLOAT_EQ ((float) cutoff.max_value, 20000.0f);
    EXPECT_FLOAT_EQ ((float) cutoff.default_value, 2500.0f);
}

TEST_F (ClapParams, IdsAreUniqueAndStableAcrossVersions)
{
    std::set<clap_id> ids;
    for (uint32_t i = 0; i < 520; ++i)
    {
        // insert reports false in .second when the id is already in the set, so a clash is caught
        // at the later of the two positions.
        const auto id = infoAt (*instance, i).id;
        EXPECT_NE (id, CLAP_INVALID_ID);
        EXPECT_TRUE (ids.insert (id).second) << "duplicate id at " << i;
    }

    // The ids are the hash of the parameter id string: hosts store automation under them, so
    // these numbers must never change.
    EXPECT_EQ (infoAt (*instance, 0).id, 986401551u);    // oA_on
    EXPECT_EQ (infoAt (*instance, 123).id, 1093136109u); // f1_type
    EXPECT_EQ (infoAt (*instance, 124).id, 443350720u);  // f1_cutoff
    EXPECT_EQ (infoAt (*instance, 248).id, 338587627u);  // m1
    EXPECT_EQ (infoAt (*instance, 263).id, 1250803507u); // master
}

// Walks the whole table, so a parameter added with an odd range, a default outside it or a text
// that cannot be read back is caught without a test of its own.
TEST_F (ClapParams, EveryParameterHasARangeADefaultAndTextsThatRoundTrip)
{
    for (uint32_t i = 0; i < 520; ++i)
    {
        const auto p = infoAt (*instance, i);
        SCOPED_TRACE (p.name);
        EXPECT_STRNE (p.name, "");
        // Strictly less: a range without width would also make the tolerance of the round trip
        // below zero. As an ASSERT it ends the test at the first such parameter.
        ASSERT_LT (p.min_value, p.max_value);
        EXPECT_GE (p.default_value, p.min_value);
        EXPECT_LE (p.default_value, p.max_value);
        if (p.module[0] != 0)
        {
            // rfind with position 0 can match only at the start, so this is a prefix test: "Osc A
            // On" must begin with "Osc A ". Parameters without a module are skipped.
            EXPECT_EQ (std::string (p.name).rfind (std::string (p.module) + " ", 0), 0u) << p.module;
        }

        // A fresh instance holds the init patch, inside every range.
        const double value = instance->value (p.id);
        EXPECT_GE (value, p.min_value);
        EXPECT_LE (value, p.max_value);

        // Stepped parameters must have whole numbers as limits and as current value; a value equal
        // to its own rounding is whole.
        if ((p.flags & CLAP_PARAM_IS_STEPPED) != 0)
        {
            EXPECT_EQ (p.min_value, std::round (p.min_value));
            EXPECT_EQ (p.max_value, std::round (p.max_value));
            EXPECT_EQ (value, std::round (value));
        }

        for (double v : { p.min_value, p.default_value, p.max_value })
        {
            const auto text = textOf (*instance, p.id, v);
            ASSERT_NE (text, "<refused>") << v;
            ASSERT_FALSE (text.empty()) << v;
            // Starts as NaN so that a text_to_value that returned true without writing a result
            // would fail the comparison below.
            double back = NAN;
            ASSERT_TRUE (instance->params->text_to_value (plugin, p.id, text.c_str(), &back)) << text;
            // The text may lose 0.1 percent of the range: 19.98 for a cutoff of 20 to 20000. For a
            // switch from 0 to 1 that is only 0.001, so its text has to lead back to the same
            // step.
            EXPECT_NEAR (back, v, 1e-3 * (p.max_value - p.min_value)) << text;
        }
    }
}

TEST_F (ClapParams, RefusesBadIdsValuesAndTexts)
{
    const auto* params = instance->params;
    const auto cutoff = infoAt (*instance, 124);
    double value = 0.0;
    char text[64]{};

    // The last id is one above a real one. Ids are hashes, not consecutive numbers, so being close
    // to a known id must not count as a match.
    for (clap_id bad : { CLAP_INVALID_ID, 0u, cutoff.id + 1 })
    {
        EXPECT_FALSE (params->get_value (plugin, bad, &value)) << bad;
        EXPECT_FALSE (params->value_to_text (plugin, bad, 100.0, text, sizeof (text))) << bad;
        EXPECT_FALSE (params->text_to_value (plugin, bad, "100", &value)) << bad;
    }
    EXPECT_FALSE (params->get_value (plugin, cutoff.id, nullptr));

    // The cutoff runs from 20 to 20000, so 19 and 20001 lie just outside. Asking for a text
    // refuses such values, whereas flush clamps them, as the flush test shows.
    for (double bad : { (double) NAN, (double) INFINITY, -(double) INFINITY, 19.0, 20001.0, 1e30 })
        EXPECT_FALSE (params->value_to_text (plugin, cutoff.id, bad, text, sizeof (text))) << bad;
    EXPECT_FALSE (params->value_to_text (plugin, cutoff.id, 100.0, nullptr, 64));
    EXPECT_FALSE (params->value_to_text (plugin, cutoff.id, 100.0, text, 0));

    // A tiny buffer gets a cut, terminated text.
    char tiny[4] = { 'x', 'x', 'x', 'x' };
    // The buffer holds no terminator beforehand, so the plug-in must write one itself within the
    // four bytes, leaving at most three characters of text.
    ASSERT_TRUE (params->value_to_text (plugin, cutoff.id, 12345.0, tiny, sizeof (tiny)));
    EXPECT_LT (std::strlen (tiny), sizeof (tiny));

    for (const char* bad : { "", "   ", "garbage", "Cutoff" })
        EXPECT_FALSE (params->text_to_value (plugin, cutoff.id, bad, &value)) << "'" << bad << "'";
    EXPECT_FALSE (params->text_to_value (plugin, cutoff.id, nullptr, &value));
    EXPECT_FALSE (params->text_to_value (plugin, cutoff.id, "100", nullptr));

    const auto type = infoAt (*instance, 123);
    EXPECT_FALSE (params->text_to_value (plugin, type.id, "No Such Filter", &value));
    // Takes the enum's own text for value 2 and feeds it back. The result is compared exactly,
    // because an enum choice must not drift.
    const auto secondType = textOf (*instance, type.id, 2.0);
    ASSERT_TRUE (params->text_to_value (plugin, type.id, secondType.c_str(), &value)) << secondType;
    EXPECT_EQ (value, 2.0);
}

TEST_F (ClapParams, FlushWhileInactiveSetsValuesAndEchoesNothing)
{
    const auto cutoff = infoAt (*instance, 124);
    const auto type = infoAt (*instance, 123);
    const auto on = infoAt (*instance, 0);

    InputEvents in;
    in.paramValue (0, cutoff.id, 1000.0);
    in.paramValue (0, type.id, 2.4); // stepped: snaps to 2
    // The switch defaults to 1, so 0 is a real change and not a value it already had.
    in.paramValue (0, on.id, 0.0);
    in.paramValue (0, CLAP_INVALID_ID, 0.5); // unknown: ignored
    OutputEvents out;
    instance->params->flush (plugin, in.list(), out.list());

    EXPECT_NEAR (instance->value (cutoff.id), 1000.0, 0.5);
    EXPECT_EQ (instance->value (type.id), 2.0);
    EXPECT_EQ (instance->value (on.id), 0.0);
    EXPECT_TRUE (out.received.empty()) << "the host's own values are not sent back";

    // Values outside the range are clamped; values that are not numbers are dropped.
    in.clear();
    in.paramValue (0, cutoff.id, 1e9);
    // The type was left at 2 by the first flush, so the check for 2 below shows that NaN neither
    // replaced the value nor reset it.
    in.paramValue (0, type.id, NAN);
    instance->params->flush (plugin, in.list(), out.list());
    EXPECT_FLOAT_EQ ((float) instance->value (cutoff.id), 20000.0f);
    EXPECT_EQ (instance->value (type.id), 2.0);

    // Gives the plug-in's timers a chance to run first; a request raised later from a timer would
    // otherwise go unnoticed.
    host.pump (plugin, 200);
    EXPECT_EQ (host.flushRequests.load(), 0) << "a host change needs no flush";
    EXPECT_TRUE (out.received.empty());
}

TEST_F (ClapParams, AutomationInsideProcessTakesEffect)
{
    const auto cutoff = infoAt (*instance, 124);
    const auto master = infoAt (*instance, 263);

    // Activation and deactivation stay on the main thread, while start_processing, process and
    // stop_processing run on the audio thread. The join comes before deactivate, so the two never
    // overlap.
    ASSERT_TRUE (plugin->activate (plugin, 48000.0, 1, 512));
    std::thread audio (
        [&]
        {
            host.becomeAudioThread();
            // Inside the lambda a failed ASSERT returns from the lambda only, so the thread ends
            // normally and the join below is still reached.
            ASSERT_TRUE (plugin->start_processing (plugin));

            std::vector<float> left (512), right (512);
            float* channels[] = { left.data(), right.data() };
            clap_audio_buffer_t output{};
            output.data32 = channels;
            output.channel_count = 2;

            InputEvents in;
            // Events are added in time order, with offsets counted in frames from the start of the
            // block. The valid offsets are 0 to 511, so the master change falls on the very last
            // frame.
            in.paramValue (0, cutoff.id, 400.0);
            in.noteOn (10, 60, 0.9);
            in.paramValue (100, cutoff.id, 800.0); // mid-block: a new sub-block from here
            in.paramValue (101, cutoff.id, 900.0); // closer than a sub-block: applied with it
            in.paramValue (511, master.id, -12.0);
            OutputEvents out;

            clap_process_t process{};
            process.frames_count = 512;
            process.audio_outputs = &output;
            process.audio_outputs_count = 1;
            process.in_events = in.list();
            process.out_events = out.list();
            EXPECT_EQ (plugin->process (plugin, &process), CLAP_PROCESS_CONTINUE);
            EXPECT_TRUE (out.received.empty());

            // An empty block carries changes too.
            in.clear();
            in.paramValue (0, cutoff.id, 1500.0);
            // in_events is not set again: it still points to the list of the same object, which
            // now holds only the 1500 change. With no frames to render, the change itself must
            // still be applied.
            process.frames_count = 0;
            EXPECT_EQ (plugin->process (plugin, &process), CLAP_PROCESS_CONTINUE);

            plugin->stop_processing (plugin);
        });
    audio.join();
    host.audioThread = {};

    // The cutoff went through 400, 800, 900 and 1500, so the value left shows that the empty block
    // was read. The master value shows that the event on the last frame was not lost.
    EXPECT_NEAR (instance->value (cutoff.id), 1500.0, 0.5);
    EXPECT_NEAR (instance->value (master.id), -12.0, 1e-3);
    plugin->deactivate (plugin);
}

TEST (ClapParamsLinked, AChangeThePluginMakesItselfReachesItsHostInsideAGesture)
{
    // Two linked instances share the key: the host sets it on one, and the other adopts it on its
    // own (a change no host made). That one must ask its host for a flush and report the new value
    // framed by a gesture; the first must not echo its host's own change.
    Library library (pluginPath());
    ASSERT_TRUE (library.isLoaded()) << library.error;
    // One host per instance keeps the flush requests and violations apart, so it is clear which
    // instance asked for what.
    Host hostA, hostB;
    Instance a (library, hostA), b (library, hostB);
    ASSERT_TRUE (a.init());
    ASSERT_TRUE (b.init());

    const auto key = infoAt (a, 284);
    ASSERT_STREQ (key.name, "Key Key");
    ASSERT_EQ (infoAt (b, 284).id, key.id) << "ids do not depend on the instance";
    // Picks a value that differs from the current one: 7 if the key is at 4, otherwise 4. Setting
    // the value it already has would give the other instance nothing to adopt.
    const double newKey = b.value (key.id) == 4.0 ? 7.0 : 4.0;

    InputEvents in;
    in.paramValue (0, key.id, newKey);
    a.params->flush (a.plugin, in.list(), nullptr);

    // The change travels while both instances are pumped in turn, and how long that takes is not
    // fixed. The loop ends at the first request and gives up after 200 rounds, so a missing
    // request fails the test instead of hanging it.
    for (int i = 0; i < 200 && hostB.flushRequests.load() == 0; ++i)
    {
        hostA.pump (a.plugin, 25);
        hostB.pump (b.plugin, 25);
    }
    ASSERT_GT (hostB.flushRequests.load(), 0) << "the adopting instance never asked for a flush";
    EXPECT_EQ (b.value (key.id), newKey);

    OutputEvents out;
    // No input list is passed: this flush sets nothing and only collects what the instance has to
    // report.
    b.params->flush (b.plugin, nullptr, out.list());
    std::vector<uint16_t> keyEvents;
    // Other parameters may be reported in the same flush, so only the key's events are kept. Their
    // order matters: begin, one value, end.
    for (const auto& e : out.received)
        if (e.paramId == key.id)
        {
            keyEvents.push_back (e.type);
            if (e.type == CLAP_EVENT_PARAM_VALUE)
            {
                EXPECT_EQ (e.value, newKey);
            }
        }
    EXPECT_EQ (keyEvents, (std::vector<uint16_t>{ CLAP_EVENT_PARAM_GESTURE_BEGIN, CLAP_EVENT_PARAM_VALUE,
                                                  CLAP_EVENT_PARAM_GESTURE_END }));

    OutputEvents fromA;
    a.params->flush (a.plugin, nullptr, fromA.list());
    for (const auto& e : fromA.received)
        EXPECT_NE (e.paramId, key.id) << "the host's own change came back";
    // Both counters only count upwards from zero, so a sum of 0 means that neither host saw a
    // violation.
    EXPECT_EQ (hostA.mainThreadViolations.load() + hostB.mainThreadViolations.load(), 0);
}
