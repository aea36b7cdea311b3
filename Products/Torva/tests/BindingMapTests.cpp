/*
 * Drives the map that ties host parameters and MIDI controllers to message targets, through
 * adding, moving, editing, looking up, removing and storing bindings. Bindings sit in two slot
 * tables, while a graph list and an interpolation list point into them; all four have to change
 * together. One helper walks them after changes and compares them with the snapshot the map gives
 * to readers. Removed bindings are expected at a hand-back object instead of being dropped on the
 * spot. The last tests write a map to a file, load it into another, and restore from a node tree
 * with damaged entries.
 */
#include "BindingMap.h"

#include "BindingTestSupport.h"
#include "MessageType.h"
#include "SerializationNode.h"
#include "ToolRunner.h"
#include "VValue.h"
#include "VXMLFile.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

using namespace MessageType;
using TorvaTest::MakeBinding;
using VFoundation::SerializationNode;
using VFoundation::SString;
using VFoundation::VObjectRef;
using VFoundation::VValue;
using VMessaging::Message;
using BindingRef = BindingMap::BindingRef;

namespace {

// Adds the invariant walk and short builders to the shared fixture, which supplies the map and the
// hand-back recorder.
class BindingMapTests : public TorvaTest::BindingMapTest
{
protected:
    // Walks both tables and both lists and checks every rule they keep.
    void ExpectInvariants()
    {
        // Filled in table order, MIDI slots by channel and controller first, then the host slots.
        // The comparison with the snapshot goes index by index and relies on this order.
        std::vector<const Binding*> all;
        size_t graphBindings = 0;
        for (unsigned c = 0; c < 16; ++c)
            for (unsigned k = 0; k < 128; ++k)
            {
                const auto& slot = m_map->GetMIDICCBindings(c, k);
                // Eight is the most a slot may hold, in this table and in the host table alike.
                EXPECT_LE(slot.size(), 8u);
                for (const BindingRef& b : slot)
                {
                    ASSERT_TRUE(b);
                    EXPECT_TRUE(b->IsMIDI());
                    EXPECT_EQ(b->GetMajorIndex(), static_cast<int32_t>(c));
                    EXPECT_EQ(b->GetMinorIndex(), static_cast<int32_t>(k));
                    if (b->GetMessagePrototype()->GetMessageType() == e_setInstoMIDIGraphValue) ++graphBindings;
                    all.push_back(b.get());
                }
            }
        for (unsigned i = 0; i < 128; ++i)
        {
            const auto& slot = m_map->GetHostBindings(i);
            EXPECT_LE(slot.size(), 8u);
            for (const BindingRef& b : slot)
            {
                ASSERT_TRUE(b);
                EXPECT_FALSE(b->IsMIDI());
                EXPECT_EQ(b->GetMajorIndex(), static_cast<int32_t>(i));
                // A host binding uses the major index for its slot and has -1 as minor index,
                // where a MIDI binding has its controller.
                EXPECT_EQ(b->GetMinorIndex(), -1);
                all.push_back(b.get());
            }
        }
        // Equality has to be unique across both tables, not just within a slot, because updating
        // and removing find their target by it.
        for (size_t i = 0; i < all.size(); ++i)
            for (size_t j = i + 1; j < all.size(); ++j) EXPECT_FALSE(*all[i] == *all[j]) << "two equal bindings";
        EXPECT_EQ(m_map->GetOutputCCList().size(), graphBindings);
        for (const BindingMap::SOutputCCBinding& entry : m_map->GetOutputCCList())
        {
            const auto& slot = m_map->GetMIDICCBindings(entry.channel, entry.controller);
            // The list holds plain pointers. An entry left behind after a removal or a move would
            // point to a binding that its slot no longer holds, so each is looked up in the very
            // slot it names.
            EXPECT_TRUE(std::any_of(slot.begin(), slot.end(), [&](const BindingRef& b) { return b.get() == entry.binding; }));
        }
        for (const Binding* running : m_map->GetInterpolationList())
            EXPECT_NE(std::find(all.begin(), all.end(), running), all.end());
        // The readers' snapshot holds the same bindings, in table order.
        BindingMap::BindingVector copies;
        m_map->CopyBindings(copies);
        // A hard stop, because the loop below indexes both vectors with the same number.
        ASSERT_EQ(copies.size(), all.size());
        for (size_t i = 0; i < all.size(); ++i)
        {
            EXPECT_TRUE(*copies[i] == *all[i]);
            // Equal content but a different prototype object: the copy goes deep, so readers share
            // no message with the live table.
            EXPECT_NE(copies[i]->GetMessagePrototype(), all[i]->GetMessagePrototype());
            EXPECT_EQ(copies[i]->GetMajorIndex(), all[i]->GetMajorIndex());
            EXPECT_EQ(copies[i]->GetMin(), all[i]->GetMin());
            EXPECT_EQ(copies[i]->GetBindingType(), all[i]->GetBindingType());
        }
    }

    // Builds a graph binding that GetGraphBinding can find by engine, pattern, track and graph.
    // The track is stored at indices 1 and 4, the pattern at 3, and the graph number is not an
    // index at all but message value 1.
    static BindingRef Graph(const char* name, int engine, int pattern, int track, int graph)
    {
        BindingRef b = MakeBinding("Engine | Pattern | Track", name, e_setInstoMIDIGraphValue,
                                   {engine, track, -1, pattern, track});
        b->GetMessagePrototype()->SetMessageValue(1, VValue(graph));
        return b;
    }

    size_t Total()
    {
        BindingMap::BindingVector copies;
        m_map->CopyBindings(copies);
        return copies.size();
    }

    // The buffer is filled with 'x' first, so a name written without its terminator is noticed
    // instead of being hidden by zero bytes already there.
    std::string HostName(unsigned index)
    {
        char text[8];
        std::memset(text, 'x', sizeof text);
        m_map->GetHostParameterName(index, text);
        EXPECT_NE(std::memchr(text, '\0', sizeof text), nullptr) << "within the host's 8 bytes";
        return text;
    }
};

} // namespace

// One map goes through the whole sequence, and each step builds on the state the last one left.
// The invariants are walked after each change, so a failure points to the step that broke them.
TEST_F(BindingMapTests, AddMoveReplaceRemoveAndRemoveAllKeepTheInvariants)
{
    BindingRef a = Graph("Decay", 0, 1, 2, 7);
    m_map->AddMIDICCBinding(0, 20, a);
    ExpectInvariants();
    ASSERT_EQ(m_map->GetOutputCCList().size(), 1u);

    // The same target learned again on another controller moves there.
    BindingRef again = Graph("Decay", 0, 1, 2, 7);
    // A different object that equals the first one. Adding it has to take the old one out of
    // channel 0, controller 20, since two equal bindings may not exist at once, and the graph list
    // must then point to the new object.
    m_map->AddMIDICCBinding(2, 30, again);
    ExpectInvariants();
    EXPECT_TRUE(m_map->GetMIDICCBindings(0, 20).empty());
    ASSERT_EQ(m_map->GetMIDICCBindings(2, 30).size(), 1u);
    EXPECT_EQ(m_map->GetOutputCCList()[0].binding, again.get());
    ASSERT_EQ(m_handBack.returned.size(), 1u) << "the old one goes to the editor thread";
    EXPECT_EQ(m_handBack.returned[0].get(), static_cast<VFoundation::VObject*>(a.get()));

    // A ninth binding on one slot is not held.
    std::vector<BindingRef> nine;
    // The names differ so that the nine are unequal; equal ones would replace each other and the
    // slot would not fill up. The ninth is refused, and the eighth stays last.
    for (int i = 0; i < 9; ++i)
    {
        char name[32];
        std::snprintf(name, sizeof name, "Param%d", i);
        nine.push_back(MakeBinding("Engine 1", name, e_setEngineParameter, {0}));
        m_map->AddHostBinding(3, nine.back());
    }
    ExpectInvariants();
    ASSERT_EQ(m_map->GetHostBindings(3).size(), 8u);
    EXPECT_EQ(m_map->GetHostBindings(3)[7].get(), nine[7].get());
    // A count of one shows that the refused binding was not kept anywhere else in the map, for
    // instance in one of the side lists.
    EXPECT_EQ(nine[8]->RetainCount(), 1) << "only the test holds the ninth";

    // Replacing: an edited copy overwrites the equal one in place.
    Binding edited(*nine[2]);
    // Minimum, maximum and type do not take part in equality, so the edited copy still matches the
    // one in the slot. The minimum lies above the maximum, and the minimum is expected back as it
    // was given.
    edited.SetMin(1.0f);
    edited.SetMax(0.0f);
    edited.SetBindingType(Binding::kGated);
    m_map->UpdateMatchingBinding(edited);
    ExpectInvariants();
    // The object in the slot is the same as before and has taken over the new values, so pointers
    // to it remain valid after an edit.
    EXPECT_EQ(m_map->GetHostBindings(3)[2].get(), nine[2].get());
    EXPECT_EQ(nine[2]->GetMin(), 1.0f);
    EXPECT_EQ(nine[2]->GetBindingType(), Binding::kGated);
    Binding stranger(*nine[8]);
    m_map->UpdateMatchingBinding(stranger); // not in the map: nothing
    ExpectInvariants();

    // Counted here, after the move and the edits, so that the checks below measure just what the
    // removals hand back.
    const size_t returnedBefore = m_handBack.returned.size();
    m_map->RemoveBinding(nine[0]);
    ExpectInvariants();
    EXPECT_EQ(m_map->GetHostBindings(3).size(), 7u);
    EXPECT_EQ(m_map->GetHostBindings(3)[0].get(), nine[1].get()) << "later bindings move up";
    EXPECT_EQ(m_handBack.returned.size(), returnedBefore + 1);
    // Removing a binding that is not in the map changes nothing and hands nothing back, so a
    // repeated removal does no harm.
    m_map->RemoveBinding(nine[0]); // gone already
    EXPECT_EQ(m_handBack.returned.size(), returnedBefore + 1);

    unsigned channel = 99, controller = 99;
    EXPECT_TRUE(m_map->GetGraphBinding(0, 1, 2, 7, channel, controller));
    m_map->RemoveAllBindings();
    ExpectInvariants();
    EXPECT_EQ(Total(), 0u);
    EXPECT_FALSE(m_map->GetGraphBinding(0, 1, 2, 7, channel, controller));
    EXPECT_TRUE(m_map->GetInterpolationList().empty());
    // One came from the single removal. The other eight are the seven still in host slot 3 and the
    // graph binding on channel 2, controller 30.
    EXPECT_EQ(m_handBack.returned.size(), returnedBefore + 1 + 8) << "every binding handed back";
}

TEST_F(BindingMapTests, HostParameterNames)
{
    EXPECT_EQ(HostName(0), "Host 1");
    EXPECT_EQ(HostName(98), "Host 99");
    // "Host 100" would take eight characters and leave no room for the terminator, so the space
    // goes from 100 upwards. "Host 99" just fits with seven.
    EXPECT_EQ(HostName(99), "Host100");
    EXPECT_EQ(HostName(127), "Host128");
    EXPECT_EQ(HostName(128), "");
    BindingRef one = MakeBinding("Engine 1", "Filter Cutoff", e_setEngineParameter, {0});
    m_map->AddHostBinding(0, one);
    // A bound slot shows its binding's name, cut to seven characters: "Filter Cutoff" ends after
    // the space. With a second binding in the slot no single name fits, and "Multi" is shown.
    EXPECT_EQ(HostName(0), "Filter ");
    BindingRef two = MakeBinding("Engine 1", "Resonance", e_setEngineParameter, {0});
    m_map->AddHostBinding(0, two);
    EXPECT_EQ(HostName(0), "Multi");
    m_map->SetVSTParameter(5, 0.25f);
    EXPECT_EQ(m_map->GetVSTParameter(5), 0.25f);
    // Index 128 is one past the last parameter: the write is ignored and the read gives 0 instead
    // of the 0.5.
    m_map->SetVSTParameter(128, 0.5f);
    EXPECT_EQ(m_map->GetVSTParameter(128), 0.0f);
}

TEST_F(BindingMapTests, FreeControllersSkipZeroVolumeAndPan)
{
    EXPECT_EQ(m_map->GetFreeCCIndex(4), 1u);
    std::vector<BindingRef> held;
    // The name carries the controller number, so the bindings of one channel are unequal. Without
    // that each new one would move the previous binding and free its slot again.
    auto bind = [&](unsigned channel, unsigned controller) {
        char name[32];
        std::snprintf(name, sizeof name, "N%u", controller);
        held.push_back(MakeBinding("P", name, e_setEngineParameter, {static_cast<int>(channel)}));
        m_map->AddMIDICCBinding(channel, controller, held.back());
    };
    // With 1 to 6 taken, 7 is the next number, but it is passed over and 8 comes out.
    for (unsigned k = 1; k <= 6; ++k) bind(4, k);
    EXPECT_EQ(m_map->GetFreeCCIndex(4), 8u);
    // Now 0, 7 and 10 are the ones left unbound on this channel, and none of them may be offered,
    // so the search reports that nothing is free.
    for (unsigned k = 8; k < 128; ++k)
        if (k != 10) bind(4, k);
    EXPECT_EQ(m_map->GetFreeCCIndex(4), BindingMap::kNoFreeController);
    EXPECT_EQ(m_map->GetFreeCCIndex(5), 1u);
    // Channels run from 0 to 15, so 16 gets the same answer as a full channel.
    EXPECT_EQ(m_map->GetFreeCCIndex(16), BindingMap::kNoFreeController);
}

TEST_F(BindingMapTests, LookupsByPrototypeGraphAndController)
{
    // Host bindings of one effect parameter's slot: value 0 the parameter.
    BindingRef param3 = MakeBinding("FX", "Param 3", e_setFXParameter, {0, 1, 2, 4}, Binding::kContinuous, true);
    // Value 0 names the parameter, and the incoming controller value goes to value 1. For a
    // binding of this kind value 0 is part of the target and has to match in look-ups.
    param3->GetMessagePrototype()->SetMessageValue(0, VValue(3));
    param3->SetStuffer(&Binding::StuffToValue1);
    BindingRef anyValue = MakeBinding("Engine", "Volume", e_setEngineParameter, {1});
    m_map->AddHostBinding(10, param3);
    m_map->AddHostBinding(11, anyValue);

    EXPECT_EQ(m_map->GetIndexOfHostBindingWithMatchingPrototype(Binding(*param3)), 10u);
    Binding renamed(*param3);
    // With a binding as the key the name counts too: the same message under another name is not
    // found. The look-up by message has no name to compare.
    renamed.SetName("Param 4");
    EXPECT_EQ(m_map->GetIndexOfHostBindingWithMatchingPrototype(renamed), BindingMap::kNotFound);

    struct Case
    {
        uint32_t type;
        std::vector<int32_t> indices;
        int value0;
        unsigned expected;
        bool effect;
    };
    // The first row agrees in type, indices and value 0 and finds slot 10. Parameter 5 or a last
    // index of 3 misses it. The engine row finds slot 11 whatever its value is, because value 0 is
    // where that binding writes.
    const Case cases[] = {
        {e_setFXParameter, {0, 1, 2, 4}, 3, 10u, true},
        {e_setFXParameter, {0, 1, 2, 4}, 5, BindingMap::kNotFound, true}, // another parameter of the slot
        {e_setFXParameter, {0, 1, 2, 3}, 3, BindingMap::kNotFound, true},
        {e_setEngineParameter, {1}, 77, 11u, false}, // StuffToValue0: no value compared
        {e_setEngineParameter, {2}, 0, BindingMap::kNotFound, false},
    };
    for (const Case& c : cases)
    {
        // The two message forms have different room for indices and values: the effect form
        // carries a fourth index for the slot, and the other form is used for the engine rows.
        VObjectRef<Message> message =
            c.effect ? VFoundation::VObjectRefCast<Message>(VMessaging::TMessage<4, 4>::NewTyped())
                     : VFoundation::VObjectRefCast<Message>(VMessaging::TMessage<6, 3>::NewTyped());
        message->SetMessageType(c.type);
        for (size_t i = 0; i < c.indices.size(); ++i) message->SetMessageIndex(i, c.indices[i]);
        message->SetMessageValue(0, VValue(c.value0));
        Binding found;
        EXPECT_EQ(m_map->GetIndexOfHostBindingWithMatchingPrototype(message.get(), found), c.expected)
            << c.type << " value " << c.value0;
        if (c.expected != BindingMap::kNotFound)
        {
            EXPECT_EQ(found.GetMajorIndex(), static_cast<int32_t>(c.expected));
            // The result shares the prototype with the live binding. That differs from the
            // snapshot copies, so changing the message through it would change the map's binding
            // as well.
            EXPECT_EQ(found.GetMessagePrototype(), m_map->GetHostBindings(c.expected)[0]->GetMessagePrototype());
        }
    }
    // The lookup reads only slots known to hold a binding: what it knows
    // follows removals, a clear and an add into a slot that was empty.
    {
        // The same message is looked up again and again while the table changes under it. It moves
        // from slot 11 to nothing, then to 90, a slot that was empty until then, and back to
        // nothing.
        VObjectRef<Message> volume = VFoundation::VObjectRefCast<Message>(VMessaging::TMessage<6, 3>::NewTyped());
        volume->SetMessageType(e_setEngineParameter);
        volume->SetMessageIndex(0, 1);
        Binding found;
        m_map->RemoveBinding(param3);
        EXPECT_EQ(m_map->GetIndexOfHostBindingWithMatchingPrototype(volume.get(), found), 11u);
        m_map->RemoveAllBindings();
        EXPECT_EQ(m_map->GetIndexOfHostBindingWithMatchingPrototype(volume.get(), found), BindingMap::kNotFound);
        BindingRef again = MakeBinding("Engine", "Volume", e_setEngineParameter, {1});
        m_map->AddHostBinding(90, again);
        EXPECT_EQ(m_map->GetIndexOfHostBindingWithMatchingPrototype(volume.get(), found), 90u);
        m_map->RemoveBinding(again);
        EXPECT_EQ(m_map->GetIndexOfHostBindingWithMatchingPrototype(volume.get(), found), BindingMap::kNotFound);
    }

    // Graph bindings: the first added wins when two name the same graph.
    BindingRef first = Graph("Tune", 1, 2, 3, 9);
    // The two name the same graph, but their names differ, so they are unequal and may both stay
    // in the map.
    BindingRef second = Graph("Tune again", 1, 2, 3, 9);
    BindingRef other = Graph("Level", 1, 2, 3, 10);
    m_map->AddMIDICCBinding(5, 40, second);
    m_map->AddMIDICCBinding(3, 50, first);
    // Removing and adding again puts this one behind the other in order of adding, so the look-up
    // must now answer channel 3, controller 50 and not 5 and 40.
    m_map->RemoveBinding(second);
    m_map->AddMIDICCBinding(5, 40, second); // now added after the first
    m_map->AddMIDICCBinding(0, 60, other);
    unsigned channel = 0, controller = 0;
    ASSERT_TRUE(m_map->GetGraphBinding(1, 2, 3, 9, channel, controller));
    EXPECT_EQ(channel, 3u);
    EXPECT_EQ(controller, 50u);
    ASSERT_TRUE(m_map->GetGraphBinding(1, 2, 3, 10, channel, controller));
    EXPECT_EQ(controller, 60u);
    // Track 4 differs in a single part from a bound graph, and that is enough to find nothing.
    EXPECT_FALSE(m_map->GetGraphBinding(1, 2, 4, 9, channel, controller));

    // Puts a second, ordinary binding beside the graph one, so that the query by message type has
    // something to leave out: it returns one, the query for all returns two.
    BindingRef notGraph = MakeBinding("Engine", "Pitch", e_setEngineParameter, {1});
    m_map->AddMIDICCBinding(5, 40, notGraph);
    const auto graphs = m_map->GetCCBindingsWithMessageType(e_setInstoMIDIGraphValue, 5, 40);
    ASSERT_EQ(graphs.size(), 1u);
    EXPECT_TRUE(*graphs[0] == *second);
    EXPECT_EQ(graphs[0]->GetMessagePrototype()->GetMessageValue(1).ValueAsInt(), 9);
    // The query returns copies, equal to the live binding but separate objects.
    EXPECT_NE(graphs[0].get(), second.get());
    EXPECT_EQ(m_map->GetAllCCBindingsFor(5, 40).size(), 2u);
    // Channel 16 and controller 128 lie just past the table, and both queries answer with an empty
    // list.
    EXPECT_TRUE(m_map->GetAllCCBindingsFor(16, 0).empty());
    EXPECT_TRUE(m_map->GetCCBindingsWithMessageType(e_setInstoMIDIGraphValue, 0, 128).empty());
}

TEST_F(BindingMapTests, EffectMovesReTargetOneChainInBothMessageForms)
{
    // The effect of slot 1 moves to slot 4: the chain's slots now hold the
    // effects of the old slots 0, 2, 3, 4, 1, 5.
    const int layout[6] = {0, 2, 3, 4, 1, 5};
    // The layout reads from new slot to old one, so an old slot's new place is the position where
    // its number stands: 1 stands at position 4, 2 at position 1, and 0 stays at 0. The expected
    // column holds those positions.
    struct Case
    {
        uint32_t type;
        bool effectMessage;
        std::vector<int32_t> indices;
        int slot;
        int expected;
    };
    // The first three indices pick the chain. The row with 1 as third index belongs to another
    // chain and stays put. The last two rows match the chain, but their message types are not
    // re-targeted, so the same number in value 0 is left alone.
    const Case cases[] = {
        {e_setFXParameter, true, {2, 5, 0, 1}, 1, 4},  {e_setFXMix, false, {2, 5, 0}, 1, 4},
        {e_setFXActive, true, {2, 5, 0, 2}, 2, 1},     {e_setFXLevel, false, {2, 5, 0}, 2, 1},
        {e_setFXTrim, false, {2, 5, 0}, 0, 0},         {e_setFXParameter, true, {2, 5, 1, 1}, 1, 1}, // other chain
        {e_setAllFXParameters, false, {2, 5, 0}, 1, 1}, {e_setEngineParameter, false, {2, 5, 0}, 1, 1},
    };
    std::vector<BindingRef> bindings;
    for (size_t i = 0; i < std::size(cases); ++i)
    {
        const Case& c = cases[i];
        char name[32];
        std::snprintf(name, sizeof name, "Effect %zu", i);
        BindingRef b = MakeBinding("FX", name, c.type, {}, Binding::kContinuous, c.effectMessage);
        for (size_t k = 0; k < c.indices.size(); ++k) b->GetMessagePrototype()->SetMessageIndex(k, c.indices[k]);
        // The slot lives in index 3 in the effect form and in value 0 in the other. The check at
        // the end has to read it from the same place.
        if (c.effectMessage)
            b->GetMessagePrototype()->SetMessageIndex(3, c.slot);
        else
            b->GetMessagePrototype()->SetMessageValue(0, VValue(c.slot));
        bindings.push_back(b);
        // Odd rows go to the host table and even rows to the MIDI table, so an update that walked
        // just one of them would fail.
        if (i % 2)
            m_map->AddHostBinding(static_cast<unsigned>(i), bindings.back());
        else
            m_map->AddMIDICCBinding(1, static_cast<unsigned>(i), bindings.back());
    }
    // A null layout must change nothing. Were it to move slots, the real update after it would
    // start from wrong numbers and miss the expected ones.
    m_map->UpdateEffectMessages(nullptr, 2, 5, 0);
    m_map->UpdateEffectMessages(layout, 2, 5, 0);
    for (size_t i = 0; i < std::size(cases); ++i)
    {
        const Message* p = bindings[i]->GetMessagePrototype();
        const int slot = cases[i].effectMessage ? p->GetMessageIndex(3) : p->GetMessageValue(0).ValueAsInt();
        EXPECT_EQ(slot, cases[i].expected) << "case " << i;
    }
    ExpectInvariants();
}

namespace {

// Writes the map as a child of a plain root, with default attributes taken out before saving. A
// failing assertion in here ends this helper and not the test that called it.
void SaveBindingFile(BindingMap& map, const std::string& path)
{
    SerializationNode root(SString("root"), SString(""), 1);
    root.AddChildNode(SString("BindingMap"), map);
    root.RemoveDefaultAttributes(true);
    ASSERT_TRUE(VFoundation::VXMLFile::Save(SString(path.c_str()), root));
}

// False means either that the file could not be read or that the map's child could not be
// restored, so callers should assert on the result before looking at the map.
bool LoadBindingFile(BindingMap& map, const std::string& path)
{
    SerializationNode root(SString("root"), SString(""), 1);
    if (!VFoundation::VXMLFile::Load(SString(path.c_str()), root)) return false;
    return root.RestoreChildNode(SString("BindingMap"), map);
}

} // namespace

// The stored form is checked first, then the reload, so an error made the same way in writing and
// reading is still noticed.
TEST_F(BindingMapTests, ABindingFileLoadsBackEqual)
{
    BindingRef host = MakeBinding("Engine 1", "Volume", e_setEngineParameter, {0}, Binding::kLatching);
    host->SetMin(0.1f);
    BindingRef cc1 = Graph("Decay", 0, 1, 2, 7);
    BindingRef cc2 = MakeBinding("FX", "Mix", e_setFXMix, {0, 1, 2, 3}, Binding::kContinuous, true);
    cc2->SetStuffer(&Binding::StuffToValue2);
    m_map->AddHostBinding(5, host);
    m_map->AddMIDICCBinding(2, 74, cc1);
    m_map->AddMIDICCBinding(2, 74, cc2);
    const std::string path = TestTools::TempPath("Mine.torvabinding");
    SaveBindingFile(*m_map, path);

    SerializationNode root;
    ASSERT_TRUE(VFoundation::VXMLFile::Load(SString(path.c_str()), root));
    SerializationNode* stored = root.GetChildWithClassAndInstanceName(SString("BindingMap"), SString("BindingMap"));
    ASSERT_NE(stored, nullptr);
    EXPECT_EQ(stored->GetVersion(), 2u);
    EXPECT_EQ(stored->GetAttributeAsString(SString("HostBindingCount5")), "1");
    EXPECT_EQ(stored->GetAttributeAsString(SString("MIDI2CC74BindingCount")), "2");
    // One count for each of the two filled slots. The empty ones leave no attribute in the file.
    EXPECT_EQ(stored->GetAttributes().size(), 2u);
    for (const char* child : {"Auto5Binding0", "MIDI2CC74Binding0", "MIDI2CC74Binding1"})
        EXPECT_NE(stored->GetChildWithClassAndInstanceName(SString("Binding"), SString(child)), nullptr) << child;
    EXPECT_EQ(stored->GetChildCount(), 3u);

    BindingMap loaded(m_port.get(), 128, &m_selection, &m_handBack);
    // A binding that the file does not contain, placed in a slot the file does not mention, shows
    // that loading clears the map first and does not merge.
    BindingRef stale = MakeBinding("Old", "Old", e_setEngineParameter, {9});
    loaded.AddMIDICCBinding(0, 1, stale);
    ASSERT_TRUE(LoadBindingFile(loaded, path));
    EXPECT_TRUE(loaded.GetMIDICCBindings(0, 1).empty()) << "a load replaces every binding";
    ASSERT_EQ(loaded.GetHostBindings(5).size(), 1u);
    EXPECT_TRUE(*loaded.GetHostBindings(5)[0] == *host);
    EXPECT_EQ(loaded.GetHostBindings(5)[0]->GetBindingType(), Binding::kLatching);
    EXPECT_FLOAT_EQ(loaded.GetHostBindings(5)[0]->GetMin(), 0.1f);
    ASSERT_EQ(loaded.GetMIDICCBindings(2, 74).size(), 2u);
    EXPECT_TRUE(*loaded.GetMIDICCBindings(2, 74)[0] == *cc1);
    EXPECT_TRUE(*loaded.GetMIDICCBindings(2, 74)[1] == *cc2);
    EXPECT_EQ(loaded.GetMIDICCBindings(2, 74)[1]->GetStuffer(), &Binding::StuffToValue2);
    // The side list is not in the file; it has to be built up again as the bindings are added, and
    // the graph look-up below depends on it.
    EXPECT_EQ(loaded.GetOutputCCList().size(), 1u);
    unsigned channel = 0, controller = 0;
    EXPECT_TRUE(loaded.GetGraphBinding(0, 1, 2, 7, channel, controller));
    EXPECT_EQ(controller, 74u);
}

TEST_F(BindingMapTests, RestoreQuirksAndBadBindingsSkipOnlyThemselves)
{
    SerializationNode node(SString("BindingMap"), SString("BindingMap"), 2);
    // Stores a sound binding under the given name and returns its node, so that a test row can
    // damage a single part of it afterwards.
    auto add = [&](const char* name, BindingRef binding) {
        SerializationNode* child = node.AddChildNode(SString(name), *binding);
        return child;
    };
    auto prototypeOf = [](SerializationNode* child) {
        return child->GetChildWithInstanceName(SString("MessagePrototype"));
    };
    // MIDI: read up to the count, skipping missing children.
    node.SetAttribute(SString("MIDI0CC1BindingCount"), 3);
    // The first argument differs from slot to slot. It keeps the bindings called "0" unequal;
    // otherwise a later slot would take them away from an earlier one.
    add("MIDI0CC1Binding0", MakeBinding("A", "0", e_setEngineParameter, {0}));
    add("MIDI0CC1Binding2", MakeBinding("A", "2", e_setEngineParameter, {0}));
    // A count far past the children there are.
    node.SetAttribute(SString("MIDI0CC2BindingCount"), 2147483647);
    // There is one child for a count of 2147483647, and just that child is expected. The loop over
    // the count has to cope with all the names that do not exist.
    add("MIDI0CC2Binding0", MakeBinding("B", "0", e_setEngineParameter, {0}));
    node.SetAttribute(SString("MIDI0CC3BindingCount"), -5);
    add("MIDI0CC3Binding0", MakeBinding("C", "0", e_setEngineParameter, {0}));
    // Bad bindings among good ones.
    node.SetAttribute(SString("MIDI1CC1BindingCount"), 6);
    // The count of 6 covers all entries from 0 to 5. Of these just 1 and 4 should arrive: the
    // others have a prototype of another class, a value of type object, a message type that is
    // refused, or are not bindings themselves.
    SerializationNode* otherClass = node.AddChildNode(SString("Binding"), SString("MIDI1CC1Binding0"));
    otherClass->AddChildNode(SString("VString"), SString("MessagePrototype"));
    add("MIDI1CC1Binding1", MakeBinding("D", "good", e_setEngineParameter, {0}));
    SerializationNode* objectValue = add("MIDI1CC1Binding2", MakeBinding("D", "object", e_setEngineParameter, {0}));
    prototypeOf(objectValue)->GetChildWithInstanceName(SString("MessageValue0"))->SetAttribute(SString("type"), "object");
    SerializationNode* refused = add("MIDI1CC1Binding3", MakeBinding("D", "lock", e_setEngineParameter, {0}));
    prototypeOf(refused)->GetChildWithInstanceName(SString("Type"))->SetAttribute(SString("string"), "e_lockSynthThread");
    SerializationNode* nan = add("MIDI1CC1Binding4", MakeBinding("D", "nan", e_setEngineParameter, {0}));
    // Not a reason to reject the binding: it is kept, and the limits come back as 0 and 1. A NaN
    // that got through would fail each later comparison.
    nan->SetAttribute(SString("Min"), "nan");
    nan->SetAttribute(SString("Max"), "nan");
    node.AddChildNode(SString("Layer"), SString("MIDI1CC1Binding5"));
    // Host: read until a child is missing or fails; the count is not used.
    node.SetAttribute(SString("HostBindingCount4"), 1);
    // The count says 1, yet two are read, since reading goes on while children exist. Number 2 is
    // missing, so number 3 is not reached, unlike in a MIDI slot, where a gap is stepped over.
    add("Auto4Binding0", MakeBinding("E", "0", e_setEngineParameter, {0}));
    add("Auto4Binding1", MakeBinding("E", "1", e_setEngineParameter, {0}));
    add("Auto4Binding3", MakeBinding("E", "3", e_setEngineParameter, {0}));
    // This slot has a child but no count attribute, and it is expected to stay empty.
    add("Auto9Binding0", MakeBinding("F", "no count", e_setEngineParameter, {0}));


    m_map->SerializeFromData(node);
    ExpectInvariants();
    // Compares slots by name, which shows in one step which entries survived and in what order.
    auto names = [](const BindingMap::BindingVector& slot) {
        std::vector<std::string> out;
        for (const BindingRef& b : slot) out.push_back(b->GetName().CString());
        return out;
    };
    EXPECT_EQ(names(m_map->GetMIDICCBindings(0, 1)), (std::vector<std::string>{"0", "2"}));
    EXPECT_EQ(names(m_map->GetMIDICCBindings(0, 2)), (std::vector<std::string>{"0"}));
    EXPECT_TRUE(m_map->GetMIDICCBindings(0, 3).empty()) << "a negative count reads nothing";
    EXPECT_EQ(names(m_map->GetMIDICCBindings(1, 1)), (std::vector<std::string>{"good", "nan"}));
    const BindingRef& nanBinding = m_map->GetMIDICCBindings(1, 1)[1];
    EXPECT_EQ(nanBinding->GetMin(), 0.0f);
    EXPECT_EQ(nanBinding->GetMax(), 1.0f);
    EXPECT_EQ(names(m_map->GetHostBindings(4)), (std::vector<std::string>{"0", "1"}));
    EXPECT_TRUE(m_map->GetHostBindings(9).empty());
}
