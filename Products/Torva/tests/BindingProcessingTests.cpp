// Controller and host values through bindings into messages on a real port.
#include "BindingMap.h"

#include "BindingTestSupport.h"
#include "MessageType.h"
#include "ScopedRealtimeCheck.h"
#include "VValue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

using namespace MessageType;
using TorvaTest::MakeBinding;
using VFoundation::VObjectRef;
using VFoundation::VValue;
using VMessaging::Message;
using BindingRef = BindingMap::BindingRef;

namespace {

// Plain copy of a message's fields, so a test can still inspect them once the message itself has
// gone back to the pool.
struct Posted
{
    uint32_t type;
    std::vector<int32_t> indices;
    float value; // value 0
    bool automation;
};

// Fixture for the tests below. They feed values in through m_map and read the result from the
// queues of m_port, so a test checks what was really posted rather than the map's inner state.
class BindingProcessingTests : public TorvaTest::BindingMapTest
{
protected:
    // Takes every message the map posted to one side, back into its pool.
    std::vector<Posted> Drain(bool editor = false)
    {
        // Draining empties the queue, so a second call returns only what was posted since the
        // first. The two sides have separate queues: Drain() leaves editor messages where they
        // are.
        std::vector<Posted> out;
        VMessaging::MessageRing& queue = editor ? m_port->EditorQueue() : m_port->SynthQueue();
        VObjectRef<Message> message;
        while (queue.PopObject(message))
        {
            Posted p{message->GetMessageType(), {}, message->GetMessageValue(0).ValueAsFloat(),
                     message->IsAutomationMessage()};
            // The index count comes from the message, since it varies by type: engine parameter
            // messages carry six here, effect messages four.
            for (unsigned long i = 0; i < message->GetNumberOfMessageIndicies(); ++i)
                p.indices.push_back(message->GetMessageIndex(i));
            EXPECT_TRUE(p.automation) << "every posted value is marked as automation";
            out.push_back(p);
            // Fields must be copied before this call, because the pool may hand the message out
            // again afterwards. The reset then drops the local reference before the next pop.
            m_port->DisposeOfMessage(message);
            message.reset();
        }
        return out;
    }
    // Shorthand for tests that care only about value 0. It drains the queue just as Drain does, so
    // calling both for the same event leaves the second with nothing.
    std::vector<float> Values(bool editor = false)
    {
        std::vector<float> out;
        for (const Posted& p : Drain(editor)) out.push_back(p.value);
        return out;
    }
    // One controller event followed by the next smoothing step.
    void Event(unsigned controller, float value)
    {
        // The controller call may post at once or leave the value to the smoother, so the update
        // after it is needed to see the first smoothed value. Tests that must tell the two stages
        // apart make the calls separately.
        m_map->ProcessMIDICC(0, controller, value);
        m_map->UpdateInterpolatedParameters();
    }
    BindingRef Bind(unsigned controller, Binding::BindingType law, const char* name = "Target")
    {
        // Only two indices are given; the other four of the message stay at -1.
        BindingRef b = MakeBinding("Engine 1", name, e_setEngineParameter, {0, 1}, law);
        m_map->AddMIDICCBinding(0, controller, b);
        return b;
    }
};

} // namespace

// Runs each row on a fresh binding and compares everything sent over the whole row, so events that
// must send nothing are checked too.
TEST_F(BindingProcessingTests, EachLawOverButtonPressesAndReleases)
{
    struct Case
    {
        Binding::BindingType law;
        std::vector<float> events;
        std::vector<float> sent;
    };
    // Rows pair incoming values with outgoing ones. Latching flips on a press and ignores
    // releases, so 1, 0, 1, 0 sends just 1, 0. Trigger sends 1 on a press and needs a release
    // before the next: 0.7, 0.7, 0.2, 0.7 sends two. Gated drops repeats. Without a law, 0.4
    // becomes 0 and 0.6 becomes 1.
    const std::vector<Case> cases = {
        {Binding::kMomentary, {1, 0, 1, 0}, {1, 0, 1, 0}},
        {Binding::kMomentary, {1, 1}, {1, 0}},
        {Binding::kLatching, {1, 0, 1, 0}, {1, 0}},
        {Binding::kLatching, {0.9f, 0.4f, 0.9f}, {1, 0}},
        {Binding::kTrigger, {1, 0, 1, 0}, {1, 1}},
        {Binding::kTrigger, {0.7f, 0.7f, 0.2f, 0.7f}, {1, 1}},
        {Binding::kGated, {1, 0}, {1, 0}},
        {Binding::kGated, {1, 1, 0, 0}, {1, 0}},
        {Binding::kFlipFlop, {1, 0, 1, 0}, {1, 0, 1, 0}},
        {Binding::kNoBindingType, {0.4f, 0.6f}, {0, 1}},
    };
    unsigned controller = 1;
    for (const Case& c : cases)
    {
        SCOPED_TRACE("law " + std::to_string(c.law) + " case on controller " + std::to_string(controller));
        Bind(controller, c.law);
        std::vector<float> sent;
        for (float event : c.events)
        {
            Event(controller, event);
            for (float v : Values()) sent.push_back(v);
        }
        EXPECT_EQ(sent, c.sent);
        // A new controller for each row keeps the state left by one law from reaching the next
        // row's binding.
        ++controller;
    }
}

TEST_F(BindingProcessingTests, AContinuousRangeMapsAtOnceWithoutSmoothing)
{
    BindingRef b = Bind(20, Binding::kContinuous);
    b->SetMin(0.2f);
    b->SetMax(0.8f);
    b->SetNeedsIterp(false);
    b->InitialiseInterpolator();
    // Output is min + in * (max - min): 0.5 gives 0.2 + 0.5 * 0.6 = 0.5, and the ends give 0.2 and
    // 0.8.
    for (auto [in, out] : {std::pair{0.5f, 0.5f}, {0.0f, 0.2f}, {1.0f, 0.8f}})
    {
        Event(20, in);
        const std::vector<Posted> posted = Drain();
        ASSERT_EQ(posted.size(), 1u) << in;
        EXPECT_FLOAT_EQ(posted[0].value, out);
        EXPECT_TRUE(posted[0].automation);
        EXPECT_EQ(posted[0].type, e_setEngineParameter);
        EXPECT_EQ(posted[0].indices, (std::vector<int32_t>{0, 1, -1, -1, -1, -1}));
        // LastValue holds the incoming value, not the mapped one: after an input of 0 it is 0
        // although 0.2 was sent.
        EXPECT_FLOAT_EQ(b->GetLastValue(), in);
    }
}

TEST_F(BindingProcessingTests, SmoothedRisesFollowTheRecurrenceAndFallsArriveAtOnce)
{
    BindingRef b = Bind(30, Binding::kContinuous);
    // LastValue 0.5 and an idle smoother at 0.5.
    b->SetLastValue(0.5f);
    b->GetInterpolator().Reset(0.5f);
    b->GetInterpolator().Process();
    m_map->ProcessMIDICC(0, 30, 0.9f);
    EXPECT_TRUE(Drain().empty()) << "a rise waits for the steps";
    std::vector<float> sent;
    // The list runs empty once the value lands. The limit of 400 lies well above the 262 steps
    // needed and only stops the loop if the binding never leaves the list.
    for (int step = 0; step < 400 && !m_map->GetInterpolationList().empty(); ++step)
    {
        m_map->UpdateInterpolatedParameters();
        for (float v : Values()) sent.push_back(v);
    }
    std::vector<float> reference;
    for (float r = 0.5f;;)
    {
        // Each step covers 1/32 of the remaining distance, so the first goes from 0.5 to 0.5 + 0.4
        // / 32 = 0.5125. The float operations have to match the smoother's, as the two lists are
        // compared exactly.
        r = r + (0.9f - r) * 0.03125f;
        // Within about 0.0001 the exact target is sent instead. The gap of 0.4 shrinks by 31/32 a
        // step and gets that small at step 262.
        if (std::fabs(r - 0.9f) <= 9.99999975e-05f)
        {
            reference.push_back(0.9f);
            break;
        }
        reference.push_back(r);
    }
    // Must stop the test on failure, since sent[0] and sent.back() below need a non-empty list.
    ASSERT_EQ(sent.size(), 262u);
    EXPECT_EQ(sent, reference);
    EXPECT_NEAR(sent[0], 0.5125f, 1e-6f);
    EXPECT_EQ(sent.back(), 0.9f);
    EXPECT_TRUE(m_map->GetInterpolationList().empty()) << "it left the list in the step it landed";

    // A fall of more than 0.2 is delivered in one piece at the next step.
    m_map->ProcessMIDICC(0, 30, 0.5f);
    m_map->UpdateInterpolatedParameters();
    EXPECT_EQ(Values(), std::vector<float>{0.5f});
    // A further step sends nothing, so the fall left no smoothing behind.
    m_map->UpdateInterpolatedParameters();
    EXPECT_TRUE(Values().empty());
    // A value within 1e-6 of the smoother's: processed inside the call.
    m_map->ProcessMIDICC(0, 30, 0.5000005f);
    // No update call comes before this: the difference of 0.0000005 is under the limit, so the
    // message is already in the queue.
    EXPECT_EQ(Values().size(), 1u);
}

TEST_F(BindingProcessingTests, EditorOnlyBindingsPostToTheEditorUnsmoothed)
{
    BindingRef b = MakeBinding("Header", "Tempo", e_setEngineParameter, {0});
    b->SetEditorOnly(true);
    m_map->AddHostBinding(2, b);
    m_map->ProcessHostAutomation(2, 0.75f);
    m_map->UpdateInterpolatedParameters();
    // Each side is drained on its own to show that the value reached the editor and nothing went
    // to the synth.
    EXPECT_TRUE(Drain(false).empty());
    const std::vector<Posted> posted = Drain(true);
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_EQ(posted[0].value, 0.75f);
    EXPECT_TRUE(posted[0].automation);
    EXPECT_TRUE(m_map->GetInterpolationList().empty());
}

TEST_F(BindingProcessingTests, TargetModeTakesTheCurrentSelection)
{
    BindingRef b = MakeBinding("Engine 1 | Pad 6", "Tune", e_setEngineParameter, {0, 5, 0, 0, 5, 9});
    b->SetTargetMode(true);
    b->SetNeedsIterp(false);
    m_map->AddMIDICCBinding(0, 40, b);
    // The selection is filled in after the binding was added, so the indices expected below can
    // only come from reading it when the event is processed.
    m_selection = {};
    m_selection.engine = 3;
    m_selection.pad = 7;
    m_selection.layer = 2;
    m_selection.pattern = 11;
    Event(40, 0.5f);
    std::vector<Posted> posted = Drain();
    ASSERT_EQ(posted.size(), 1u);
    // Engine, pad, layer and pattern replace the first four indices. The fifth, which held pad 5,
    // follows to pad 7, while the last keeps its 9.
    EXPECT_EQ(posted[0].indices, (std::vector<int32_t>{3, 7, 2, 11, 7, 9}));
    // Without EnterTargetMode, and for an effect message of four indices.
    b->SetEnterTargetMode(false);
    Event(40, 0.1f);
    posted = Drain();
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_EQ(posted[0].indices, (std::vector<int32_t>{0, 5, 0, 0, 5, 9}));
    BindingRef effect = MakeBinding("FX", "Mix", e_setFXMix, {1, 1, 1, 4}, Binding::kContinuous, true);
    effect->SetTargetMode(true);
    effect->SetNeedsIterp(false);
    m_map->AddMIDICCBinding(0, 41, effect);
    Event(41, 0.5f);
    posted = Drain();
    ASSERT_EQ(posted.size(), 1u);
    // With four indices the selection replaces them all, and there is no fifth one to follow the
    // pad.
    EXPECT_EQ(posted[0].indices, (std::vector<int32_t>{3, 7, 2, 11}));
}

TEST_F(BindingProcessingTests, AnEmptyPoolDropsTheValueAndKeepsLastValue)
{
    BindingRef b = Bind(50, Binding::kFlipFlop);
    // Takes messages until the pool returns an empty reference. Holding them in the vector keeps
    // the pool empty during the next event.
    std::vector<VObjectRef<Message>> taken;
    while (VObjectRef<Message> m = m_port->GetMessage(VMessaging::TMessage<6, 3>::TheClass())) taken.push_back(m);
    Event(50, 1.0f);
    EXPECT_TRUE(Drain().empty());
    EXPECT_EQ(b->GetLastValue(), 0.0f);
    for (VObjectRef<Message>& m : taken) m_port->DisposeOfMessage(m);
    taken.clear();
    Event(50, 0.0f);
    // Flip-flop inverts LastValue whatever comes in. As the dropped event left it at 0, an input
    // of 0 sends 1; had the drop been recorded, this would send 0.
    EXPECT_EQ(Values(), std::vector<float>{1.0f}) << "the next value goes through";
}

// Everything that allocates, such as the bindings, the probe and the copies, is prepared before
// the checked scope. Inside it only map calls and the expectation run.
TEST_F(BindingProcessingTests, TheAudioThreadsEntriesNeitherAllocateNorLockOnAFullMap)
{
    // Thousands of bindings: 8 on each of 256 controllers and on 32 host parameters.
    std::vector<BindingRef> held;
    char name[32];
    for (unsigned slot = 0; slot < 256 + 32; ++slot)
        for (unsigned j = 0; j < 8; ++j)
        {
            std::snprintf(name, sizeof name, "Target %u.%u", slot, j);
            // Every fifth slot holds effect bindings, so that UpdateEffectMessages has prototypes
            // to work through among the engine ones.
            BindingRef b = slot % 5 == 0 ? MakeBinding("FX", name, e_setFXParameter, {0, 0, 0, static_cast<int>(j % 6)},
                                                       Binding::kContinuous, true)
                                         : MakeBinding("Engine", name, e_setEngineParameter, {static_cast<int>(j)});
            // Slots below 256 spread over channels 0 and 1 with 128 controllers each, so slot 200
            // is channel 1, controller 72. Slots from 256 become host parameters 0 to 31.
            if (slot < 256)
                m_map->AddMIDICCBinding(slot / 128, slot % 128, b);
            else
                m_map->AddHostBinding(slot - 256, b);
            held.push_back(b);
        }
    BindingRef newcomer = MakeBinding("Engine", "Newcomer", e_setEngineParameter, {1});
    Binding edited(*held[9]);
    edited.SetMax(0.5f);
    const int layout[6] = {5, 4, 3, 2, 1, 0};
    VObjectRef<Message> probe = VFoundation::VObjectRefCast<Message>(VMessaging::TMessage<6, 3>::NewTyped());
    probe->CopyFrom(*m_map->GetHostBindings(1)[0]->GetMessagePrototype());
    Binding found(*m_map->GetHostBindings(1)[0]);
    // Cleared here so that the final count covers only what the checked calls hand back.
    m_handBack.returned.clear();
    {
        TorvaTest::ScopedRealtimeCheck check("binding map on the audio thread");
        m_map->AddMIDICCBinding(3, 3, newcomer);
        m_map->UpdateMatchingBinding(edited);
        m_map->RemoveBinding(held[20]);
        m_map->HuntDownAndKillPreviousBindings(held[30]);
        m_map->UpdateEffectMessages(layout, 0, 0, 0);
        for (int i = 0; i < 4; ++i)
        {
            m_map->ProcessMIDICC(0, 1, 0.1f * i);
            m_map->ProcessHostAutomation(1, 0.2f * i);
            m_map->UpdateInterpolatedParameters();
            EXPECT_EQ(m_map->GetIndexOfHostBindingWithMatchingPrototype(probe.get(), found), 0u); // parameter 0 holds the same prototypes
        }
        m_map->RemoveAllBindings();
    }
    // Drained outside the scope, because collecting the messages in vectors allocates.
    Drain();
    Drain(true);
    // The 288 * 8 = 2304 bindings plus the newcomer make 2305. Those removed singly and those
    // cleared by RemoveAllBindings each count once.
    EXPECT_EQ(m_handBack.returned.size(), held.size() + 1) << "all went back, the newcomer too; none was freed here";
}

// One thread keeps adding and removing bindings while another copies and checks them; a mix of two
// bindings would show up as numbers that disagree.
TEST_F(BindingProcessingTests, ReadersOfTheSnapshotNeverSeeATornBinding)
{
    // Every binding carries its number three times: path, name and range.
    std::vector<BindingRef> bindings;
    for (int n = 0; n < 64; ++n)
    {
        char path[32], name[32];
        std::snprintf(path, sizeof path, "Path %d", n);
        std::snprintf(name, sizeof name, "Name %d", n);
        BindingRef b = MakeBinding(path, name, e_setEngineParameter, {n});
        b->SetMin(static_cast<float>(n));
        b->SetMax(static_cast<float>(-n));
        bindings.push_back(b);
    }
    std::atomic<bool> done{false};
    std::atomic<long> seen{0};
    std::atomic<int> torn{0};
    std::thread reader([&] {
        while (!done.load())
        {
            BindingMap::BindingVector copies;
            m_map->CopyBindings(copies);
            for (const BindingRef& b : copies)
            {
                // Different start values make a failed parse count as torn, even if both fail.
                int p = -1, q = -2;
                std::sscanf(b->GetPath().CString(), "Path %d", &p);
                std::sscanf(b->GetName().CString(), "Name %d", &q);
                if (p != q || b->GetMin() != static_cast<float>(p) || b->GetMax() != static_cast<float>(-p) ||
                    b->GetMessagePrototype()->GetMessageIndex(0) != p)
                    torn.fetch_add(1);
            }
            char text[8];
            // The results of these three reads are not used; they are here to run against the
            // changing map.
            m_map->GetHostParameterName(3, text);
            unsigned channel, controller;
            m_map->GetGraphBinding(0, 0, 0, 0, channel, controller);
            m_map->GetFreeCCIndex(0);
            seen.fetch_add(static_cast<long>(copies.size()));
        }
    });
    std::thread audio([&] {
        for (int round = 0; round < 300; ++round)
            for (int n = 0; n < 64; ++n)
            {
                // Even rounds add all 64 and odd rounds remove them, odd numbers going to
                // controllers and even ones to host parameters. All changes come from this one
                // thread.
                if (round % 2 == 0)
                {
                    if (n % 2)
                        m_map->AddMIDICCBinding(0, static_cast<unsigned>(n % 16), bindings[n]);
                    else
                        m_map->AddHostBinding(static_cast<unsigned>(n % 8), bindings[n]);
                }
                else
                    m_map->RemoveBinding(bindings[n]);
            }
        // Set after the last round, so the reader keeps going for as long as the map changes and
        // then leaves its loop; without it the join below would never return.
        done.store(true);
    });
    audio.join();
    reader.join();
    EXPECT_EQ(torn.load(), 0);
    // Guards against an empty pass: zero torn bindings means nothing if the reader never saw one.
    EXPECT_GT(seen.load(), 0);
}
