// The state tree's formats and readers: the host block layout, the pattern texts, and what the
// readers make of broken or hostile input.

#include "processor/StateTree.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

using ag::ExtraState;
using ag::StateTree;

namespace
{
// Saves the processor's state into a fresh block. Comparing two such blocks byte for byte is how
// the tests below show that a refused input changed nothing.
juce::MemoryBlock stateOf (AmbergroveProcessor& processor)
{
    juce::MemoryBlock block;
    processor.getStateInformation (block);
    return block;
}

// A block is four bytes of magic, a four-byte length, the text and one zero byte, so the text
// starts at offset 8 and is 9 bytes shorter than the block. The block must hold at least those 9
// bytes.
juce::String blockText (const juce::MemoryBlock& block)
{
    return juce::String::fromUTF8 (static_cast<const char*> (block.getData()) + 8, (int) block.getSize() - 9);
}

juce::uint32 readLength (const juce::MemoryBlock& block)
{
    return juce::ByteOrder::littleEndianInt (static_cast<const char*> (block.getData()) + 4);
}

// Changes the length field alone. The text and the block's real size stay, so a test can make the
// two disagree.
void writeLength (juce::MemoryBlock& block, juce::uint32 length)
{
    // The field is little-endian on every machine, so a big-endian host swaps first. This mirrors
    // readLength.
    const auto le = juce::ByteOrder::swapIfBigEndian (length);
    std::memcpy (static_cast<char*> (block.getData()) + 4, &le, 4);
}

// Passes the text on unparsed, so a case can hold text that no XML writer would produce.
juce::MemoryBlock blockOfText (const juce::String& text)
{
    return ag::test::frameworkStateBlock (text.toRawUTF8());
}
} // namespace

TEST (StateTree, HostBlockIsTheFrameworksBinaryXml)
{
    AmbergroveProcessor processor;
    const auto block = stateOf (processor);
    const auto* bytes = static_cast<const char*> (block.getData());

    // Has to stop the test: blockText and the look at the last byte both rely on this size.
    ASSERT_GT (block.getSize(), 9u);
    EXPECT_EQ (std::memcmp (bytes, "VC2!", 4), 0);
    // The length counts the text without the header or the closing zero: a block of 1009 bytes
    // stores 1000.
    EXPECT_EQ (readLength (block), block.getSize() - 9);
    EXPECT_EQ (bytes[block.getSize() - 1], 0);

    const auto text = blockText (block);
    EXPECT_TRUE (text.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?> <PARAMS>")) << text.substring (0, 80);
    EXPECT_FALSE (text.containsAnyOf ("\r\n")) << "one line";

    const auto tree = juce::ValueTree::fromXml (text);
    ASSERT_TRUE (tree.hasType ("PARAMS"));
    // 520 parameters and one Extra child. A change in the number of parameters moves this count,
    // the loop's end and the index 520 together.
    ASSERT_EQ (tree.getNumChildren(), 521);
    for (int i = 0; i < 520; ++i)
        EXPECT_TRUE (tree.getChild (i).hasType ("PARAM")) << i;

    const auto extra = tree.getChild (520);
    ASSERT_TRUE (extra.hasType ("Extra")) << "the Extra child comes last";

    // Builds the 26 names in the order they must be written: preset and category, eight macros,
    // eight locks, three slots, three irs, then grid and seq.
    juce::StringArray expectedOrder { "preset", "category" };
    for (auto prefix : { "macro", "lock" })
        for (int i = 0; i < 8; ++i)
            expectedOrder.add (prefix + juce::String (i));
    for (auto prefix : { "slot", "ir" })
        for (int i = 0; i < 3; ++i)
            expectedOrder.add (prefix + juce::String (i));
    expectedOrder.addArray ({ "grid", "seq" });

    // Checked before the loop, since a missing property would shift or overrun the comparison by
    // index.
    ASSERT_EQ (extra.getNumProperties(), expectedOrder.size());
    for (int i = 0; i < expectedOrder.size(); ++i)
        EXPECT_EQ (extra.getPropertyName (i).toString(), expectedOrder[i]);

    EXPECT_EQ (extra["preset"].toString(), "Init");
    EXPECT_EQ (extra["category"].toString(), "-1");
    EXPECT_EQ (extra["lock0"].toString(), "0");
    EXPECT_EQ (extra["macro0"].toString(), "Bright");
    EXPECT_TRUE (extra["grid"].toString().startsWith ("1.000,0.000,0.500,0.000,1.000,"));
    // Two steps of six values each. The second step's third value, 0.700, is the velocity that
    // RejectedCellsKeepThePatternsValue expects at clips[0][1].
    EXPECT_TRUE (extra["seq"].toString().startsWith ("1.000,0.000,1.000,0.500,0.000,0.000,"
                                                     "1.000,0.000,0.700,0.500,0.143,0.000,"));
    EXPECT_EQ (juce::StringArray::fromTokens (extra["grid"].toString(), ",", "").size(), 640);
    // 1536 is 256 steps of six values.
    EXPECT_EQ (juce::StringArray::fromTokens (extra["seq"].toString(), ",", "").size(), 1536);
}

TEST (StateTree, BrokenBlocksChangeNothing)
{
    AmbergroveProcessor source;
    source.setParameterValue ("f1_cutoff", 440.0f);
    // Differs from the target's "Init", so a damaged copy that was applied all the same would show
    // in the name.
    source.presetName = "Source";
    const auto good = stateOf (source);

    auto withMagic = good;
    static_cast<char*> (withMagic.getData())[0] = 'X';
    auto zeroLength = good;
    writeLength (zeroLength, 0);
    auto negativeLength = good;
    // Read as a signed 32-bit number this is -2147483632, so a reader that does signed arithmetic
    // on it must still refuse the block.
    writeLength (negativeLength, 0x80000010u);
    // The header alone: magic and length are intact, but no text follows.
    const juce::MemoryBlock eightBytes (good.getData(), 8);
    // Keeps the old length, which now points past the end. That alone is no reason to refuse a
    // block, as LengthBeyondTheBlockReadsToItsEnd shows; here the XML itself is cut off.
    const juce::MemoryBlock truncated (good.getData(), good.getSize() / 2);

    const struct
    {
        const char* what;
        juce::MemoryBlock block;
    } cases[] = {
        { "8 bytes", eightBytes },
        { "wrong magic", withMagic },
        { "length 0", zeroLength },
        { "length with the top bit set", negativeLength },
        { "truncated", truncated },
        { "not XML", blockOfText ("this is not xml") },
        { "root not PARAMS", blockOfText ("<OTHER><PARAM id=\"f1_cutoff\" value=\"440\"/></OTHER>") },
        { "nested far too deep", blockOfText ("<PARAMS>" + juce::String::repeatedString ("<a>", 200000)) },
        { "an element of 1000 attributes", blockOfText ("<PARAMS><PARAM id=\"f1_cutoff\" value=\"440\"" + ag::test::manyXmlAttributes (1000)
                                                        + "/></PARAMS>") },
    };

    AmbergroveProcessor target;
    // One target serves all cases and is never reset, so after a failure the later cases can fail
    // too. The first name reported is the one to look at.
    const auto before = stateOf (target);
    for (const auto& c : cases)
    {
        target.setStateInformation (c.block.getData(), (int) c.block.getSize());
        EXPECT_EQ (stateOf (target), before) << c.what;
        EXPECT_EQ (target.presetName, "Init") << c.what;
    }
    // A host may hand over no data at all, and this too must leave the patch as it was.
    target.setStateInformation (nullptr, 0);
    EXPECT_EQ (stateOf (target), before);
}

TEST (StateTree, LengthBeyondTheBlockReadsToItsEnd)
{
    AmbergroveProcessor source;
    source.setParameterValue ("f1_cutoff", 440.0f);
    auto block = stateOf (source);
    // A block of 1000 bytes now claims 4000 bytes of text. The reader has to stop at the size it
    // was given, and since the text itself is whole, the patch still loads.
    writeLength (block, (juce::uint32) block.getSize() * 4);

    AmbergroveProcessor target;
    target.setStateInformation (block.getData(), (int) block.getSize());
    EXPECT_NEAR (ag::test::plainValue (target, "f1_cutoff"), 440.0f, 0.01f);
}

TEST (StateTree, PatternTextsNeedTheExactCount)
{
    // Gives count values with count - 1 commas between them and none at the end.
    const auto numbers = [] (int count) {
        juce::StringArray tokens;
        for (int i = 0; i < count; ++i)
            tokens.add ("0.25");
        return tokens.joinIntoString (",");
    };

    EXPECT_FALSE (StateTree::readGrids (numbers (639)));
    EXPECT_FALSE (StateTree::readGrids (numbers (641)));
    EXPECT_FALSE (StateTree::readGrids (""));
    // Even 640 good values are refused when a comma follows the last one.
    EXPECT_FALSE (StateTree::readGrids (numbers (640) + ","));
    // Stops the test on an empty result, which the next line would dereference.
    ASSERT_TRUE (StateTree::readGrids (numbers (640)));
    EXPECT_FLOAT_EQ ((*StateTree::readGrids (numbers (640)))[639], 0.25f);

    EXPECT_FALSE (StateTree::readClips (numbers (1535)));
    ASSERT_TRUE (StateTree::readClips (numbers (1536)));
}

// Grid cells are held to 0..1. Clip field 0 snaps to 0 or 1 (0.7 gives 1, 0.3 gives 0), field 1 is
// held to -24..24, and the cases for fields 2 to 5 stop at 0 or 1. Text that is no number reads as
// 0. A value that is not finite as a float is rejected, not clamped: 1e300 fits a double but
// overflows a float.
TEST (StateTree, PatternCellsAreClampedToWhatTheEditorsDraw)
{
    // Position 0 is a grid cell; clip cells are tested at their field (step 1 of clip A).
    const struct
    {
        int field; // -1 grid, else ClipStep field 0..5
        const char* text;
        float expected; // NaN: rejected, the cell keeps its value
    } cases[] = {
        { -1, "0.375", 0.375f }, { -1, "2.5", 1.0f },  { -1, "-1", 0.0f },  { -1, "nan", NAN },
        { -1, "inf", NAN },      { -1, "1e300", NAN }, { -1, "junk", 0.0f }, { -1, " 0.5", 0.5f },
        { 0, "0.7", 1.0f },      { 0, "0.3", 0.0f },   { 0, "5", 1.0f },
        { 1, "7.5", 7.5f },      { 1, "30", 24.0f },   { 1, "-30", -24.0f }, { 1, "-inf", NAN },
        { 2, "1.5", 1.0f },      { 3, "3", 1.0f },     { 3, "-0.2", 0.0f },
        { 4, "-1", 0.0f },       { 5, "2", 1.0f },
    };

    for (const auto& c : cases)
    {
        juce::StringArray tokens;
        const int count = c.field < 0 ? ag::kGridCells : ag::kClipCells;
        // Step 0 takes positions 0 to 5, so step 1 starts at 6 and its field 4 is position 10.
        const int position = c.field < 0 ? 0 : 6 + c.field;
        for (int i = 0; i < count; ++i)
            tokens.add (i == position ? juce::String (c.text) : "0");

        const auto cells = c.field < 0 ? StateTree::readGrids (tokens.joinIntoString (","))
                                       : StateTree::readClips (tokens.joinIntoString (","));
        // A bad cell never refuses the whole text. Only a wrong count does that.
        ASSERT_TRUE (cells) << c.text;
        const float got = (*cells)[(size_t) position];
        // NaN is the mark of a rejected cell. It equals nothing, itself included, so it needs its
        // own check.
        if (std::isnan (c.expected))
            EXPECT_TRUE (std::isnan (got)) << c.field << " " << c.text;
        else
            EXPECT_FLOAT_EQ (got, c.expected) << c.field << " " << c.text;
    }
}

TEST (StateTree, RejectedCellsKeepThePatternsValue)
{
    // The defaults give each cell a known value, so a kept cell can be told from a stored one.
    ag::PatternData pattern;
    pattern.setDefaults();

    juce::ValueTree extra ("Extra");
    juce::StringArray grid;
    // Only cell 0 is bad. 0.125 is exact in binary and in three decimals, so it survives the way
    // out as text.
    for (int i = 0; i < ag::kGridCells; ++i)
        grid.add (i == 0 ? "nan" : "0.125");
    extra.setProperty ("grid", grid.joinIntoString (","), nullptr);

    const auto state = ExtraState::read (extra);
    EXPECT_FALSE (state.seq) << "no seq text: the clips stay";
    // Stores the good cells only: the NaN in cell 0 is passed over, and the absent seq leaves the
    // clips alone.
    state.storePattern (pattern);
    EXPECT_FLOAT_EQ (pattern.grids[0][0].load(), 1.0f) << "default kept";
    EXPECT_FLOAT_EQ (pattern.grids[0][1].load(), 0.125f);
    EXPECT_FLOAT_EQ (pattern.clips[0][1].velocity.load(), 0.7f);

    // Written back out, the tree carries the pattern's own value in place of the rejected cell.
    const auto written = state.toTree (pattern)["grid"].toString();
    EXPECT_TRUE (written.startsWith ("1.000,0.125,")) << written.substring (0, 20);
}

TEST (StateTree, ExtraPropertiesAreMendedOnTheWayIn)
{
    const auto home = juce::File::getSpecialLocation (juce::File::userHomeDirectory);
    const auto existing = home.getChildFile ("extra-test.wav");
    // The file has to be on disk, because a stored path is kept only if it names an existing file.
    ASSERT_TRUE (existing.replaceWithText ("x"));
    const auto missing = home.getChildFile ("gone.wav").getFullPathName();

    // A category outside -1..7 becomes -1, and a fraction is cut off. A factory number is read up
    // to the first character that is no digit, is 0 without digits and stops at the largest int. A
    // path must be absolute and name an existing file; otherwise the field ends up empty.
    const struct
    {
        const char* property;
        juce::String stored;
        juce::String expected; // of the mended field, as text
    } cases[] = {
        { "category", "7", "7" },
        { "category", "8", "-1" },
        { "category", "-2", "-1" },
        { "category", "3.9", "3" },
        { "slot1", "factory:3", "factory:3" },
        { "slot1", "factory:", "factory:0" },
        { "slot1", "factory:12abc", "factory:12" },
        { "slot1", "factory:99999999999", "factory:2147483647" },
        { "slot1", existing.getFullPathName(), existing.getFullPathName() },
        { "slot1", missing, "" },
        { "slot1", "C:\\Samples\\kick.wav", "" },
        { "slot1", "Samples/kick.wav", "" },
        { "slot1", "~/extra-test.wav", "" },
        { "slot1", home.getFullPathName(), "" }, // a folder
        { "ir2", existing.getFullPathName(), existing.getFullPathName() },
        { "ir2", "D:\\Impulses\\hall.wav", "" },
        { "ir2", missing, "" },
    };

    for (const auto& c : cases)
    {
        juce::ValueTree extra ("Extra");
        extra.setProperty (c.property, c.stored, nullptr);
        const auto state = ExtraState::read (extra);
        // Any property other than category and slot1 is looked up in impulses[2], so a case for a
        // further property needs its own branch here.
        const juce::String got = juce::String (c.property) == "category" ? juce::String (state.category)
                                 : juce::String (c.property) == "slot1"  ? state.slots[1]
                                                                          : state.impulses[2];
        EXPECT_EQ (got, c.expected) << c.property << " = " << c.stored;
    }

    // Missing properties take the restore defaults.
    juce::ValueTree sparse ("Extra");
    // The only property set, so each other field read below has to come from its default.
    sparse.setProperty ("lock4", "1", nullptr);
    const auto state = ExtraState::read (sparse);
    EXPECT_EQ (state.preset, "Init");
    EXPECT_EQ (state.category, -1);
    EXPECT_TRUE (state.macroLocks[4]);
    EXPECT_FALSE (state.macroLocks[3]);
    // The default name counts from 1, so index 7 gives 8. It is not the name a fresh processor
    // has: there macro0 is "Bright".
    EXPECT_EQ (state.macroNames[7], "Macro 8");
    EXPECT_EQ (state.slots[0], "");
    EXPECT_FALSE (state.grid);
}

TEST (StateTree, NonFiniteParameterValuesBecomeDefaults)
{
    const auto& table = ag::getParameterTable();
    // Taken from the table, so the test holds when the default changes.
    const auto cutoffDefault = table.entries[(size_t) table.indexOf ("f1_cutoff")].defaultValue;

    const struct
    {
        const char* stored;
        float expected;
    } cases[] = { { "nan", cutoffDefault }, { "inf", cutoffDefault }, { "-inf", cutoffDefault },
                  { "1e300", cutoffDefault }, { "440", 440.0f } };

    for (const auto& c : cases)
    {
        juce::ValueTree tree ("PARAMS");
        juce::ValueTree param ("PARAM");
        param.setProperty ("id", "f1_cutoff", nullptr);
        // Stored as text, the form in which values arrive from XML.
        param.setProperty ("value", c.stored, nullptr);
        tree.appendChild (param, nullptr);

        // Works on the tree in place. A finite value such as 440 passes unchanged.
        StateTree::mendParameters (tree, table);
        EXPECT_FLOAT_EQ ((float) tree.getChild (0)["value"], c.expected) << c.stored;
    }
}

TEST (StateTree, RefusesXmlNestedDeeperThanAPatch)
{
    EXPECT_NE (StateTree::parseXml ("<PARAMS><PARAM id=\"a\" value=\"1\"/><Extra grid=\"\"/></PARAMS>"), nullptr);
    // A declaration and a comment ahead of the root are accepted, although the tags inside the
    // comment are never closed.
    EXPECT_NE (StateTree::parseXml ("<?xml version=\"1.0\"?><!-- <a><a><a> --><PARAMS/>"), nullptr);

    // Closes every level it opens, two levels giving <a><a></a></a>, so the text is well formed
    // and depth is the only reason to refuse it.
    const auto deep = [] (const juce::String& open, int levels) {
        return juce::String::repeatedString (open, levels) + juce::String::repeatedString ("</a>", levels);
    };
    // The limit lies somewhere between these two depths: 40 levels must still be read.
    EXPECT_NE (StateTree::parseXml (deep ("<a>", 40)), nullptr);
    EXPECT_EQ (StateTree::parseXml (deep ("<a>", 100000)), nullptr);
    // Quoted markup inside attribute values does not hide the real depth.
    EXPECT_EQ (StateTree::parseXml (deep ("<a q=\"/>\">", 100000)), nullptr);
}
