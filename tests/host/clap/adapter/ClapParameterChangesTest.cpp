// The way back to the host: changes the plug-in makes itself reach the host as parameter events
// inside their gestures, while the host's own changes are never echoed.

#include "ClapParameterChanges.h"
#include "AdapterTestProcessor.h"
#include "ClapParameters.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

using namespace duskmoor::clap_adapter;

namespace
{
// Changes parameters of an AdapterTestProcessor, lets ParameterChanges hear of them as a processor
// listener, then calls emit and examines the events that reach a Sink, which plays the host's
// output queue. The fixture also counts flush requests, the sign that the plug-in wants the host
// to collect changes. A change stays pending until emit delivers it or it is taken as known. The
// last test uses Parameters alone, for ids, value conversion and text.
struct Received
{
    uint16_t type;
    clap_id id;
    double value;
};

// The list's context is the address of this object, so a copied Sink would still push into the
// original. Use each one where it was made.
struct Sink
{
    std::vector<Received> events;
    // Number of pushes to turn down before accepting; with 1, the first push returns false and is
    // not recorded.
    int refuseFirst = 0;
    clap_output_events_t list{ this,
                               [] (const clap_output_events_t* l, const clap_event_header_t* e) -> bool
                               {
                                   auto& self = *static_cast<Sink*> (l->ctx);
                                   if (self.refuseFirst > 0)
                                   {
                                       --self.refuseFirst;
                                       return false;
                                   }
                                   Received r{ e->type, CLAP_INVALID_ID, 0.0 };
                                   // Only value events carry a number. Everything else is read as
                                   // a gesture event, so this sink suits output made of values and
                                   // gestures only.
                                   if (e->type == CLAP_EVENT_PARAM_VALUE)
                                   {
                                       r.id = reinterpret_cast<const clap_event_param_value_t*> (e)->param_id;
                                       r.value = reinterpret_cast<const clap_event_param_value_t*> (e)->value;
                                   }
                                   else
                                       r.id = reinterpret_cast<const clap_event_param_gesture_t*> (e)->param_id;
                                   self.events.push_back (r);
                                   return true;
                               } };
};

class ParameterChangesTest : public ::testing::Test
{
protected:
    // The parameters are built before ParameterChanges receives them, and the listener is added
    // last, once the flush callback is in place.
    ParameterChangesTest()
    {
        parameters.build (processor);
        changes = std::make_unique<ag::clap::ParameterChanges> (parameters);
        changes->onFlushWanted = [this] { ++flushRequests; };
        processor.addListener (changes.get());
    }

    // Members are destroyed in reverse order, changes before processor, so without this the
    // processor would be left with a pointer to a dead listener.
    ~ParameterChangesTest() override { processor.removeListener (changes.get()); }

    // What a host's automation does through the adapter.
    void hostSets (int index, float normalised)
    {
        // hostSet goes first: the notification in the last step reaches the listener, and by then
        // the value must be on record as the host's.
        auto& p = parameters.parameterAt (index);
        changes->hostSet (index, normalised);
        p.setValue (normalised);
        p.sendValueChangedMessageToListeners (normalised);
    }

    AdapterTestProcessor processor;
    ag::clap::Parameters parameters;
    std::unique_ptr<ag::clap::ParameterChanges> changes;
    int flushRequests = 0;
};
} // namespace

TEST_F (ParameterChangesTest, PluginChangesReachTheHostOnce)
{
    processor.cutoff->setValueNotifyingHost (processor.cutoff->convertTo0to1 (5000.0f));
    processor.steps->setValueNotifyingHost (processor.steps->convertTo0to1 (7.0f));
    EXPECT_EQ (flushRequests, 1) << "one request until the host flushes";

    Sink sink;
    changes->emit (sink.list);
    ASSERT_EQ (sink.events.size(), 2u);
    EXPECT_EQ (sink.events[0].type, CLAP_EVENT_PARAM_VALUE);
    EXPECT_EQ (sink.events[0].id, parameters.idAt (0));
    EXPECT_NEAR (sink.events[0].value, 5000.0, 0.5) << "plain units";
    EXPECT_EQ (sink.events[1].id, parameters.idAt (1));
    EXPECT_EQ (sink.events[1].value, 7.0);

    sink.events.clear();
    changes->emit (sink.list);
    EXPECT_TRUE (sink.events.empty());

    // emit has rearmed the request, so the count goes from 1 to 2.
    processor.on->setValueNotifyingHost (0.0f);
    EXPECT_EQ (flushRequests, 2) << "a new change after a flush asks again";
}

TEST_F (ParameterChangesTest, HostChangesAreNotEchoed)
{
    // Both values differ from the defaults: Cutoff 1000 is about 0.05 normalised, and Mode moves
    // from Soft to Fold. An echo would therefore show as an event.
    hostSets (0, 0.25f);
    hostSets (2, 1.0f);
    EXPECT_EQ (flushRequests, 0);
    Sink sink;
    changes->emit (sink.list);
    EXPECT_TRUE (sink.events.empty());

    // The plug-in moving the value back is news to the host again.
    processor.mode->setValueNotifyingHost (0.0f);
    // Mode is back at its default of 0, but the host last set 2, so the comparison has to be with
    // what the host knows and not with the default.
    changes->emit (sink.list);
    ASSERT_EQ (sink.events.size(), 1u);
    EXPECT_EQ (sink.events[0].value, 0.0);
}

TEST_F (ParameterChangesTest, GesturesFrameTheirValues)
{
    processor.cutoff->beginChangeGesture();
    // Two moves inside one gesture give a single value event with the latest value: 20 + 0.2 x
    // 19980 = 4016.
    processor.cutoff->setValueNotifyingHost (0.1f);
    processor.cutoff->setValueNotifyingHost (0.2f);
    processor.cutoff->endChangeGesture();

    Sink sink;
    changes->emit (sink.list);
    ASSERT_EQ (sink.events.size(), 3u);
    EXPECT_EQ (sink.events[0].type, CLAP_EVENT_PARAM_GESTURE_BEGIN);
    EXPECT_EQ (sink.events[1].type, CLAP_EVENT_PARAM_VALUE);
    EXPECT_NEAR (sink.events[1].value, processor.cutoff->convertFrom0to1 (0.2f), 0.01);
    EXPECT_EQ (sink.events[2].type, CLAP_EVENT_PARAM_GESTURE_END);
    for (const auto& e : sink.events)
        EXPECT_EQ (e.id, parameters.idAt (0));
}

TEST_F (ParameterChangesTest, RefusedEventsStayPending)
{
    processor.cutoff->setValueNotifyingHost (0.3f);
    processor.steps->setValueNotifyingHost (0.75f);

    Sink full;
    // The first push fails and the second succeeds, so emit must go on past a refusal and keep
    // just the refused change for later.
    full.refuseFirst = 1;
    changes->emit (full.list);
    ASSERT_EQ (full.events.size(), 1u);

    Sink next;
    changes->emit (next.list);
    ASSERT_EQ (next.events.size(), 1u) << "the refused one goes out next time";
    EXPECT_NE (next.events[0].id, full.events[0].id);
}

TEST_F (ParameterChangesTest, ChangesOnTheAudioThreadWaitForProcessWithoutAFlushRequest)
{
    std::thread audio (
        [&]
        {
            // This marks the new thread, not the test's own, as the audio thread. The join below
            // ends it before the count is read.
            changes->setAudioThread();
            processor.cutoff->setValueNotifyingHost (0.7f);
        });
    audio.join();
    EXPECT_EQ (flushRequests, 0);

    Sink sink;
    changes->emit (sink.list);
    EXPECT_EQ (sink.events.size(), 1u);
}

TEST_F (ParameterChangesTest, AWholesaleChangeIsTakenAsKnown)
{
    processor.cutoff->setValueNotifyingHost (0.9f);
    processor.on->setValueNotifyingHost (0.0f);
    // Both changes are pending at this point; taking the current values as known discards them
    // without an event.
    changes->takeCurrentAsKnown();
    Sink sink;
    changes->emit (sink.list);
    EXPECT_TRUE (sink.events.empty());
}

TEST (ClapParametersMapping, IdsLookUpAndValuesConvert)
{
    AdapterTestProcessor processor;
    ag::clap::Parameters parameters;
    parameters.build (processor);
    ASSERT_EQ (parameters.count(), 4);

    for (int i = 0; i < 4; ++i)
        EXPECT_EQ (parameters.indexOf (parameters.idAt (i)), i);
    EXPECT_EQ (parameters.indexOf (CLAP_INVALID_ID), -1);
    // The id is a hash of the parameter's string id, so it does not depend on the position in the
    // list.
    EXPECT_EQ (parameters.idAt (0), ag::clap::Parameters::hashId ("cut"));

    float n = -1.0f;
    // Steps runs from 0 to 8: 3.4 snaps to 3, which is 0.375 normalised. The third argument allows
    // clamping, so 9 is refused without it and becomes 1.0 with it, while NaN is refused either
    // way.
    EXPECT_TRUE (parameters.toNormalised (1, 3.4, false, n));
    EXPECT_FLOAT_EQ ((float) parameters.toPlain (1, n), 3.0f) << "int values snap";
    EXPECT_FALSE (parameters.toNormalised (1, 9.0, false, n));
    EXPECT_TRUE (parameters.toNormalised (1, 9.0, true, n));
    EXPECT_FLOAT_EQ (n, 1.0f);
    EXPECT_FALSE (parameters.toNormalised (0, NAN, true, n));

    clap_param_info_t info{};
    ASSERT_TRUE (parameters.fillInfo (2, info));
    EXPECT_EQ (info.flags & (CLAP_PARAM_IS_STEPPED | CLAP_PARAM_IS_ENUM),
               (uint32_t) (CLAP_PARAM_IS_STEPPED | CLAP_PARAM_IS_ENUM));
    // Three choices are numbered 0 to 2, so "Fold" converts to 2 below.
    EXPECT_EQ (info.max_value, 2.0);
    EXPECT_STREQ (info.module, "") << "not in the instrument's table";

    double plain = 0.0;
    EXPECT_TRUE (parameters.textToValue (2, "Fold", plain));
    EXPECT_EQ (plain, 2.0);
    EXPECT_TRUE (parameters.textToValue (3, "Off", plain));
    EXPECT_EQ (plain, 0.0);
}
