// The state extension: the processor's own state block through the host's streams, whatever
// sizes the streams move at a time, and refusals of streams that fail or hold no valid state.

#include "ClapFixture.h"

#include <cmath>

using namespace duskmoor::clap_host;

namespace
{
struct Change
{
    // Position in the plug-in's parameter list, not the clap_id; idAt translates it.
    uint32_t index;
    double value;
};

// A float, a choice, a bool and an int-like stepped parameter, away from their defaults.
const Change changes[] = { { 124, 777.0 }, { 123, 3.0 }, { 0, 0.0 }, { 263, -20.0 } };

clap_id idAt (const Instance& instance, uint32_t index)
{
    clap_param_info_t info{};
    instance.params->get_info (instance.plugin, index, &info);
    return info.id;
}

// Sends the half-open range as one batch of parameter events through flush, so it works on an
// instance that is not processing.
void apply (Instance& instance, const Change* begin, const Change* end)
{
    InputEvents in;
    for (auto* c = begin; c != end; ++c)
        in.paramValue (0, idAt (instance, c->index), c->value);
    instance.params->flush (instance.plugin, in.list(), nullptr);
}

void expectChanged (const Instance& instance)
{
    for (const auto& c : changes)
        EXPECT_NEAR (instance.value (idAt (instance, c.index)), c.value, 1e-3) << "index " << c.index;
}

// Run on a fresh instance before a load, this shows that the changed values seen afterwards came
// from the stream and not from state shared between instances of one library.
void expectDefaults (const Instance& instance)
{
    for (const auto& c : changes)
    {
        clap_param_info_t info{};
        instance.params->get_info (instance.plugin, c.index, &info);
        EXPECT_NEAR (instance.value (info.id), info.default_value, 1e-3) << info.name;
    }
}
} // namespace

using ClapState = ClapInstanceTest;

TEST_F (ClapState, RoundTripsThroughStreamsOfAnyChunkSize)
{
    apply (*instance, std::begin (changes), std::end (changes));

    // The first size, 1048576 bytes, leaves room for large transfers, while 7 and 1 force the
    // plug-in to carry on after short writes.
    for (size_t chunk : { (size_t) 1 << 20, (size_t) 7, (size_t) 1 })
    {
        SCOPED_TRACE (chunk);
        OutputStream out (chunk);
        ASSERT_TRUE (instance->state->save (plugin, out.stream()));
        ASSERT_GT (out.data.size(), 8u);
        // The framework's binary XML block, the same one the VST3 build stores.
        EXPECT_EQ (std::string (out.data.begin(), out.data.begin() + 4), "VC2!");

        Instance other (library, host);
        ASSERT_TRUE (other.init());
        expectDefaults (other);

        // The read side uses 3 where the write side used 1, so the two directions are not tied to
        // one chunk size.
        InputStream in (out.data, chunk == 1 ? 3 : chunk);
        // The host is shared by the instances here and its log keeps growing, so only entries
        // after this count belong to the load.
        const auto rescansBefore = host.rescans.size();
        ASSERT_TRUE (other.state->load (other.plugin, in.stream()));
        EXPECT_EQ (in.position, out.data.size()) << "read to the end";
        expectChanged (other);

        // The host rereads every value instead of taking hundreds of events.
        ASSERT_GT (host.rescans.size(), rescansBefore);
        EXPECT_TRUE ((host.rescans.back() & CLAP_PARAM_RESCAN_VALUES) != 0);
        // Either flag would tell the host that parameter definitions changed, while a load changes
        // values only.
        EXPECT_EQ ((host.rescans.back() & (CLAP_PARAM_RESCAN_INFO | CLAP_PARAM_RESCAN_ALL)), 0u);
        host.pump (other.plugin, 100);
    }
    EXPECT_EQ (host.mainThreadViolations.load(), 0);
}

// other holds the same non-default values as the saved patch, so a refused load that reset one of
// them shows up in expectChanged. One instance goes through the whole table, so damage left by an
// earlier case would show as well.
TEST_F (ClapState, InvalidStreamsAreRefusedAndThePatchStays)
{
    apply (*instance, std::begin (changes), std::end (changes));
    const auto good = instance->save();
    ASSERT_FALSE (good.empty());

    Instance other (library, host);
    ASSERT_TRUE (other.init());
    apply (other, std::begin (changes), std::end (changes));

    struct Case
    {
        const char* what;
        std::vector<uint8_t> bytes;
        bool failing;
    };
    // A fixed pattern keeps runs repeatable. It starts 11, 48, 85 and so differs from the magic at
    // the first byte.
    std::vector<uint8_t> garbage (good.size());
    for (size_t i = 0; i < garbage.size(); ++i)
        garbage[i] = (uint8_t) (i * 37 + 11);
    std::vector<uint8_t> wrongMagic = good;
    wrongMagic[0] = 'X';
    // The four bytes after the magic hold the payload size; all 0xff claims 4294967295 bytes.
    std::vector<uint8_t> corruptSize = good;
    for (size_t i = 4; i < 8 && i < corruptSize.size(); ++i)
        corruptSize[i] = 0xff;

    // A well-formed block of the framework's format whose root is not ours (another plug-in's).
    std::vector<uint8_t> foreignRoot;
    {
        const std::string xml = "<OTHERSYNTH volume=\"1\"/>";
        // The size counts the terminating zero: 24 characters give 25, stored low byte first as
        // 25, 0, 0, 0.
        const uint32_t size = (uint32_t) xml.size() + 1;
        foreignRoot = { 'V', 'C', '2', '!' };
        for (int i = 0; i < 4; ++i)
            foreignRoot.push_back ((uint8_t) (size >> (8 * i)));
        foreignRoot.insert (foreignRoot.end(), xml.begin(), xml.end());
        foreignRoot.push_back (0);
    }

    // The failing stream carries the good bytes, so only its read error can cause that refusal.
    const Case cases[] = {
        { "another plug-in's state", foreignRoot, false },
        { "empty", {}, false },
        { "garbage", garbage, false },
        { "truncated", std::vector<uint8_t> (good.begin(), good.begin() + (long) good.size() / 2), false },
        { "only the magic", std::vector<uint8_t> (good.begin(), good.begin() + 4), false },
        { "wrong magic", wrongMagic, false },
        { "size field past the end", corruptSize, false },
        { "failing stream", good, true },
    };
    for (const auto& c : cases)
    {
        InputStream in (c.bytes, 64, c.failing);
        EXPECT_FALSE (other.state->load (other.plugin, in.stream())) << c.what;
        expectChanged (other);
    }

    OutputStream failing (64, true);
    EXPECT_FALSE (other.state->save (other.plugin, failing.stream()));
}

// No process call runs between load and check, so the values must be readable as soon as load
// returns.
TEST_F (ClapState, LoadsWhileActive)
{
    apply (*instance, std::begin (changes), std::end (changes));
    const auto saved = instance->save();

    Instance other (library, host);
    ASSERT_TRUE (other.init());
    ASSERT_TRUE (other.plugin->activate (other.plugin, 48000.0, 1, 512));
    InputStream in (saved, 100);
    EXPECT_TRUE (other.state->load (other.plugin, in.stream()));
    expectChanged (other);
    other.plugin->deactivate (other.plugin);
}
