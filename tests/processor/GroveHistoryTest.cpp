#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <thread>

namespace
{
// A processor whose history starts empty, driven tick by tick instead of by the message loop.
class GroveHistoryTest : public ::testing::Test
{
protected:
    AmbergroveProcessor processor;
    ag::GroveHistory& history = processor.history;

    void SetUp() override { history.reset(); }

    juce::RangedAudioParameter& parameter (const char* id) { return *processor.parameters.getParameter (id); }

    void tick (int count = 1)
    {
        for (int i = 0; i < count; ++i)
            history.timerCallback();
    }

    // A finished user edit: set on the message thread, then left alone until it is committed.
    void edit (const char* id, float normalised)
    {
        parameter (id).setValueNotifyingHost (normalised);
        tick (ag::GroveHistory::quietTicksToCommit);
    }

    float value (const char* id) { return parameter (id).getValue(); }

    // Sets a parameter from a thread that is not the message thread, as host automation does.
    void automate (const char* id, float normalised)
    {
        auto& p = parameter (id);
        std::thread ([&p, normalised] { p.setValueNotifyingHost (normalised); }).join();
    }
};

// Scripts of message-thread events: b/e begin/end a gesture, v moves the knob to a new value,
// r returns it to where it started, t is one 100 ms tick. `steps` is the undo depth after each tick.
struct TimingCase
{
    const char* name;
    std::string script;
    std::string steps;
};

// `head`, then `middle` `count` times, then `tail`.
std::string script (const char* head, const char* middle, int count, const char* tail)
{
    std::string result (head);
    for (int i = 0; i < count; ++i)
        result.append (middle);
    result.append (tail);
    return result;
}
} // namespace

TEST_F (GroveHistoryTest, EditsBecomeStepsAfterThreeQuietTicks)
{
    const TimingCase cases[] = {
        { "one change commits on the third tick", "vttt", "001" },
        { "a five-second drag is one step, after release", script ("b", "vt", 50, "ettt"), script ("", "0", 50, "001") },
        { "quick changes merge: the count restarts", "vtvttt", "0001" },
        { "a gesture event restarts the count", "vttbettt", "00001" },
        { "turned away and back leaves no step", "vtrttt", "0000" },
        { "a gesture without a change leaves no step", "bttettt", "00000" },
        { "separate edits are separate steps", "vtttvttt", "001112" },
        { "unmatched gesture ends do not block commits", "eevttt", "001" },
    };

    float next = 0.1f; // every move goes to a value not used before
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        history.reset();
        const float start = value ("oA_pos");
        std::string steps;

        for (char event : c.script)
        {
            switch (event)
            {
                case 'b': parameter ("oA_pos").beginChangeGesture(); break;
                case 'e': parameter ("oA_pos").endChangeGesture(); break;
                case 'v': parameter ("oA_pos").setValueNotifyingHost (next += 0.01f); break;
                case 'r': parameter ("oA_pos").setValueNotifyingHost (start); break;
                case 't':
                    tick();
                    steps += std::to_string (history.undoStack.size());
                    break;
                default: FAIL() << "unknown event " << event;
            }
        }
        EXPECT_EQ (steps, c.steps);
        EXPECT_EQ (history.openGestures, 0);
    }
}

TEST_F (GroveHistoryTest, KeepsOnlyTheLatestHundredSteps)
{
    std::vector<float> values;
    for (int i = 1; i <= 150; ++i)
    {
        values.push_back (value ("oA_pos"));
        edit ("oA_pos", (float) i / 200.0f);
    }
    ASSERT_EQ (history.undoStack.size(), 100u);

    for (int i = 0; i < 100; ++i)
        history.undo();

    // The oldest step kept is the one before edit 51.
    EXPECT_FLOAT_EQ (value ("oA_pos"), values[50]);
    EXPECT_TRUE (history.undoStack.empty());
    EXPECT_EQ (history.redoStack.size(), 100u);

    history.undo();
    EXPECT_FLOAT_EQ (value ("oA_pos"), values[50]);
    EXPECT_EQ (history.redoStack.size(), 100u);
}

TEST_F (GroveHistoryTest, UndoAndRedoAreSymmetric)
{
    const float posBefore = value ("oA_pos");
    const float modeBefore = value ("oA_mode");
    edit ("oA_pos", 0.3f);
    edit ("oA_mode", parameter ("oA_mode").convertTo0to1 (2.0f));
    const auto edited = history.captureSnapshot();

    history.undo();
    EXPECT_FLOAT_EQ (value ("oA_mode"), modeBefore);
    EXPECT_FLOAT_EQ (value ("oA_pos"), 0.3f);
    EXPECT_EQ (history.undoStack.size(), 1u);
    EXPECT_EQ (history.redoStack.size(), 1u);

    history.redo();
    EXPECT_EQ (history.captureSnapshot(), edited);
    EXPECT_EQ (history.undoStack.size(), 2u);
    EXPECT_TRUE (history.redoStack.empty());

    history.undo();
    history.undo();
    EXPECT_FLOAT_EQ (value ("oA_pos"), posBefore);
    EXPECT_EQ (history.redoStack.size(), 2u);

    // Values the history sets itself are not edits: nothing waits to be committed.
    tick (5);
    EXPECT_FALSE (history.pending);
    EXPECT_EQ (history.redoStack.size(), 2u);

    edit ("oA_level", 0.2f);
    EXPECT_TRUE (history.redoStack.empty());
    EXPECT_EQ (history.undoStack.size(), 1u);
}

TEST_F (GroveHistoryTest, UndoRightAfterAnEditUndoesThatEdit)
{
    const float before = value ("oA_pos");
    parameter ("oA_pos").setValueNotifyingHost (0.7f);
    tick();

    history.undo();
    EXPECT_FLOAT_EQ (value ("oA_pos"), before);
    EXPECT_EQ (history.redoStack.size(), 1u);

    // While a gesture is open the drag is not committed under the user's hand.
    parameter ("oA_level").beginChangeGesture();
    parameter ("oA_level").setValueNotifyingHost (0.1f);
    history.undo();
    EXPECT_TRUE (history.pending);
    EXPECT_FLOAT_EQ (value ("oA_level"), 0.1f);
    parameter ("oA_level").endChangeGesture();
}

TEST_F (GroveHistoryTest, ChangesFromOtherThreadsOnlyMoveTheBaseline)
{
    const float before = value ("oA_pos");
    edit ("oA_pos", 0.3f);
    ASSERT_EQ (history.undoStack.size(), 1u);

    automate ("oA_pos", 0.8f);
    automate ("oA_level", 0.1f);
    EXPECT_FALSE (history.pending);
    tick (5);

    EXPECT_EQ (history.undoStack.size(), 1u);
    EXPECT_TRUE (history.redoStack.empty());
    EXPECT_EQ (history.current, history.captureSnapshot());

    // The undo goes back over the user's edit, not to a value the automation wrote.
    history.undo();
    EXPECT_FLOAT_EQ (value ("oA_pos"), before);
    EXPECT_TRUE (history.undoStack.empty());

    // The redo brings back what was heard, automation included.
    history.redo();
    EXPECT_FLOAT_EQ (value ("oA_pos"), 0.8f);
    EXPECT_FLOAT_EQ (value ("oA_level"), 0.1f);
}

TEST_F (GroveHistoryTest, CompareSlotsSwitchAndCopy)
{
    int changes = 0;
    history.onChange = [&changes] { ++changes; };
    EXPECT_EQ (history.copyLabel(), "A>B");
    const float soundA = value ("oA_pos");

    // The first visit to B keeps the sound and makes no step.
    history.selectSlot (1);
    EXPECT_EQ (history.currentSlot, 1);
    EXPECT_EQ (history.copyLabel(), "B>A");
    EXPECT_FLOAT_EQ (value ("oA_pos"), soundA);
    EXPECT_TRUE (history.undoStack.empty());
    EXPECT_EQ (history.compareSlots[0], history.captureSnapshot());

    edit ("oA_pos", 0.9f);
    ASSERT_EQ (history.undoStack.size(), 1u);

    // Back to A restores A's values as one undoable step.
    history.selectSlot (0);
    EXPECT_FLOAT_EQ (value ("oA_pos"), soundA);
    EXPECT_EQ (history.undoStack.size(), 2u);
    history.undo();
    EXPECT_FLOAT_EQ (value ("oA_pos"), 0.9f);
    history.redo();

    // Copy while in A fills B with what is heard; going to B then changes nothing.
    edit ("oA_level", 0.25f);
    const auto heard = history.captureSnapshot();
    const auto depth = history.undoStack.size();
    history.copyToOtherSlot();
    EXPECT_EQ (history.currentSlot, 0);
    EXPECT_EQ (history.compareSlots[1], heard);
    history.selectSlot (1);
    EXPECT_EQ (history.captureSnapshot(), heard);
    EXPECT_EQ (history.undoStack.size(), depth);

    // Slot numbers are clamped; selecting the active slot does nothing.
    const int before = changes;
    history.selectSlot (7);
    EXPECT_EQ (changes, before);
    history.selectSlot (-3);
    EXPECT_EQ (history.currentSlot, 0);
    EXPECT_GT (changes, before);
}

TEST_F (GroveHistoryTest, SwitchingSlotsCommitsAPendingEditFirst)
{
    const float before = value ("oA_pos");
    parameter ("oA_pos").setValueNotifyingHost (0.6f);
    history.selectSlot (1);

    EXPECT_FALSE (history.pending);
    ASSERT_EQ (history.undoStack.size(), 1u);
    history.undo();
    EXPECT_FLOAT_EQ (value ("oA_pos"), before);
}

TEST_F (GroveHistoryTest, ResetRequestedFromAnotherThreadClearsOnTheNextTick)
{
    edit ("oA_pos", 0.3f);
    edit ("oA_pos", 0.4f);
    history.undo();
    history.selectSlot (1);
    history.copyToOtherSlot();
    parameter ("oA_level").setValueNotifyingHost (0.05f);
    ASSERT_TRUE (history.pending);

    std::thread ([this] { history.resetRequested.store (true); }).join();
    tick();

    EXPECT_FALSE (history.resetRequested.load());
    EXPECT_TRUE (history.undoStack.empty());
    EXPECT_TRUE (history.redoStack.empty());
    ASSERT_EQ (history.compareSlots.size(), 2u);
    EXPECT_TRUE (history.compareSlots[0].empty());
    EXPECT_TRUE (history.compareSlots[1].empty());
    EXPECT_EQ (history.currentSlot, 1);
    EXPECT_FALSE (history.pending);
    EXPECT_EQ (history.current, history.captureSnapshot());

    // The change that was pending at the reset belongs to the loaded state, not to a step.
    tick (5);
    EXPECT_TRUE (history.undoStack.empty());
}

TEST (GroveHistory, InitPatchIsTheFirstStepOnlyWhenBuiltOnTheMessageThread)
{
    {
        AmbergroveProcessor processor;
        EXPECT_TRUE (processor.history.pending);
        for (int i = 0; i < ag::GroveHistory::quietTicksToCommit; ++i)
            processor.history.timerCallback();
        EXPECT_EQ (processor.history.undoStack.size(), 1u);
    }
    {
        std::unique_ptr<AmbergroveProcessor> processor;
        std::thread ([&processor] { processor = std::make_unique<AmbergroveProcessor>(); }).join();
        EXPECT_FALSE (processor->history.pending);
        for (int i = 0; i < ag::GroveHistory::quietTicksToCommit; ++i)
            processor->history.timerCallback();
        EXPECT_TRUE (processor->history.undoStack.empty());
        EXPECT_EQ (processor->history.current, processor->history.captureSnapshot());
    }
}

TEST (GroveHistory, MessageLoopCommitsAnEditWithinAFewTicks)
{
    AmbergroveProcessor processor;
    auto& history = processor.history;
    history.reset();

    processor.parameters.getParameter ("oA_pos")->setValueNotifyingHost (0.42f);
    ag::test::pumpMessages (600);

    EXPECT_FALSE (history.pending);
    EXPECT_EQ (history.undoStack.size(), 1u);
}

TEST (GroveHistory, HostProgramChangesMoveTheBaselineWithTheMessageLoopRunning)
{
    // A host picks programs on its own thread; the change is posted to the message thread and
    // applied there while the history's timer runs, yet it never becomes an undo step.
    AmbergroveProcessor processor;
    auto& history = processor.history;
    history.reset();

    auto* position = processor.parameters.getParameter ("oA_pos");
    const float before = position->getValue();
    position->setValueNotifyingHost (0.42f); // the user's own edit
    ag::test::pumpMessages (600);
    ASSERT_EQ (history.undoStack.size(), 1u);

    struct Choice
    {
        const char* what;
        int program;
        const char* name;
    };
    const Choice choices[] = { { "a factory program", 7, "Choir Cloud" },
                               { "another", 24, "Chord Gate 128" },
                               { "Init", 48, "Init" },
                               { "Custom, which keeps the patch", 49, "Init" } };
    for (const auto& c : choices)
    {
        std::thread ([&processor, &c] { processor.setCurrentProgram (c.program); }).join();
        ag::test::pumpMessages (600);

        EXPECT_EQ (processor.presetName, c.name) << c.what;
        EXPECT_FALSE (history.pending) << c.what;
        EXPECT_EQ (history.undoStack.size(), 1u) << c.what << ": only the user's edit is a step";
        EXPECT_EQ (history.current, history.captureSnapshot()) << c.what << ": the baseline moved";
    }

    // The undo takes back the user's edit, and the redo brings back what was heard.
    const auto heard = history.captureSnapshot();
    history.undo();
    EXPECT_FLOAT_EQ (position->getValue(), before);
    history.redo();
    EXPECT_EQ (history.captureSnapshot(), heard);
}

TEST (GroveHistory, AHostProgramChangeOnTheMessageThreadKeepsAWaitingEditAsItsOwnStep)
{
    AmbergroveProcessor processor;
    auto& history = processor.history;
    history.reset();

    auto* cutoff = processor.parameters.getParameter ("f1_cutoff");
    const float before = cutoff->getValue();
    cutoff->setValueNotifyingHost (0.3f);
    ASSERT_TRUE (history.pending);
    processor.setCurrentProgram (3);
    for (int i = 0; i < 2 * ag::GroveHistory::quietTicksToCommit; ++i)
        history.timerCallback();

    EXPECT_EQ (history.undoStack.size(), 1u) << "the edit, committed before the program came";
    EXPECT_EQ (history.current, history.captureSnapshot());

    processor.setCurrentProgram (8);
    for (int i = 0; i < 2 * ag::GroveHistory::quietTicksToCommit; ++i)
        history.timerCallback();
    EXPECT_EQ (history.undoStack.size(), 1u) << "a program change with no edit waiting adds nothing";
    history.undo();
    EXPECT_FLOAT_EQ (cutoff->getValue(), before) << "the undo takes back the edit made before the host's change";
}
