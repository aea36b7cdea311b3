// The undo allocator on the real instrument: which entry each value edit
// records for the selection it finds, with its description counted from 1;
// the values the entries hold; the snapshot steps' failures; and the inverse
// each kind builds from the present model.
#include "Effect.h"
#include "EffectChain.h"
#include "Modulator.h"
#include "StepPattern.h"
#include "UndoTestSupport.h"

#include <bit>
#include <functional>
#include <string>
#include <vector>

namespace {

using namespace TorvaTest;
using MT = MessageType::EMessageType;
using Source = Defines::QuellixSources;
using VFoundation::SString;
using VFoundation::VObjectRef;

// The source with value 0, written as a plain 0 at the end of the parameter and send messages that
// the tests apply.
constexpr Source kBase = Source(0);

class UndoAllocatorTest : public UndoRoadTest
{
protected:
    // Takes bit masks and makes the lowest set bit the main item: engines 2 and 5 become index 2
    // with mask 36. A mask must not be empty, as countr_zero would then give 64. Pads are set on
    // engine 0 and layers on its pad 4, whatever the engine mask says.
    void Select(uint64_t engines, uint64_t pads = 1u << 4, uint64_t layers = 1u << 1)
    {
        m_torva->SetEngineSelections({std::countr_zero(engines), engines});
        m_torva->SetPadSelections(0, {std::countr_zero(pads), pads});
        m_torva->SetLayerSelections(0, 4, {std::countr_zero(layers), layers});
    }
};

// What a value edit records, by the selection it finds.
struct ValueRow
{
    const char* name;
    uint64_t engines, pads, layers;
    // Run only after the row's selection is in place, because the entry depends on the selection
    // found at the time of the call.
    std::function<bool(UndoAllocator&)> create;
    bool recorded;
    // A plain pointer, so a string built at run time must outlive the table. It is not read when
    // nothing is to be recorded.
    const char* description;
    uint32_t messageType;                // the value entry's message; 0 for a snapshot
    VFoundation::VClass* (*snapshot)();  // the snapshot's class, or null
};

TEST_F(UndoAllocatorTest, EachValueEditRecordsItsEntryByTheSelection)
{
    // The layer setting rows need a layer in slot 1: the same call on empty slot 5 is expected to
    // record nothing.
    KitTest::AddLayer(*m_torva->GetPadPtr(0, 4), 1, false);
    // Fills slot 0 for the modulation row. The row that expects no entry asks for slot 9 instead.
    m_torva->SetModulator(0, Modulator::AllocateModulator(Modulator::kLFO));
    // Built from the modulator's own names, so renaming a parameter does not break the row. Slot 0
    // is described as Slot 1. The string must live as long as the rows, which keep its c_str
    // pointer.
    const std::string lfoRate = std::string("Changed ") + Modulator::GetParameterName(Modulator::kLFO, 2) + " on " +
                                Modulator::ToString(Modulator::kLFO) + " (Slot 1)";
    // The rows show how the selection widens an entry. One item gives a message holding the old
    // value; several layers give a snapshot of their pad, and several pads one of their engine.
    // Several engines give a group of messages for a parameter, but nothing for a mute or a send.
    // Layer actions take a snapshot even for a single layer.
    const ValueRow rows[] = {
        {"engine parameter, one engine", 1u << 2, 1u << 4, 1u << 1,
         [](UndoAllocator& a) { return a.CreateEngineParameterUndo(2, Engine::Pitch, kBase); }, true,
         "Changed Pitch on E 3", MT::e_setEngineParameter, nullptr},
        {"engine parameter, engines 2 and 5", (1u << 2) | (1u << 5), 1u << 4, 1u << 1,
         [](UndoAllocator& a) { return a.CreateEngineParameterUndo(2, Engine::Pitch, kBase); }, true,
         "Changed Pitch on multiple engines", 0, &MultiMessageUndoObject::TheClass},
        {"engine mute, two engines", 3, 1u << 4, 1u << 1,
         [](UndoAllocator& a) { return a.CreateEngineSettingUndo(0, MT::e_muteEngine); }, false, "", 0, nullptr},
        {"engine send, two engines", 3, 1u << 4, 1u << 1,
         [](UndoAllocator& a) { return a.CreateEngineSendUndo(0, 1, kBase); }, false, "", 0, nullptr},
        {"engine tempo numerator", 1, 1u << 4, 1u << 1,
         [](UndoAllocator& a) { return a.CreateEngineSettingUndo(0, MT::e_setEngineTempoNum); }, true,
         "Changed Numerator on E 1", MT::e_setEngineTempoNum, nullptr},
        {"engine send", 1, 1u << 4, 1u << 1, [](UndoAllocator& a) { return a.CreateEngineSendUndo(0, 1, kBase); },
         true, "Changed send 2 on E 1", MT::e_setEngineSendLevel, nullptr},
        {"pad parameter, one pad", 1, 1u << 4, 1u << 1,
         [](UndoAllocator& a) { return a.CreatePadParameterUndo(0, 4, Pad::Pitch, kBase); }, true,
         "Changed Pitch on E 1 P 5", MT::e_setPadParameter, nullptr},
        {"pad layer mode, pads 4 and 7", 1, (1u << 4) | (1u << 7), 1u << 1,
         [](UndoAllocator& a) { return a.CreatePadSettingUndo(0, 4, MT::e_setPadLayerMode); }, true,
         "Changed Layer mode on multiple pads on E 1", 0, &Engine::TheClass},
        {"pad send, pads 4 and 7", 1, (1u << 4) | (1u << 7), 1u << 1,
         [](UndoAllocator& a) { return a.CreatePadSendUndo(0, 4, 0, kBase); }, true,
         "Changed send 1 on multiple pads on E 1", 0, &Engine::TheClass},
        {"pad lock", 1, 1u << 4, 1u << 1, [](UndoAllocator& a) { return a.CreatePadSettingUndo(0, 4, MT::e_lockPad); },
         true, "Changed Lock on E 1 P 5", MT::e_lockPad, nullptr},
        {"layer cut mode, pads 4 and 7", 1, (1u << 4) | (1u << 7), 1u << 1,
         [](UndoAllocator& a) { return a.CreateLayerSettingUndo(0, 4, 1, MT::e_setLayerCutMode); }, true,
         "Changed Cut mode on multiple pads on E 1", 0, &Engine::TheClass},
        {"layer cut mode, layers 1 and 2", 1, 1u << 4, 0b110,
         [](UndoAllocator& a) { return a.CreateLayerSettingUndo(0, 4, 1, MT::e_setLayerCutMode); }, true,
         "Changed Cut mode on multiple layers on P 5 E 1", 0, &Pad::TheClass},
        {"layer cut mode", 1, 1u << 4, 1u << 1,
         [](UndoAllocator& a) { return a.CreateLayerSettingUndo(0, 4, 1, MT::e_setLayerCutMode); }, true,
         "Changed Cut mode on E 1 P 5 L 2", MT::e_setLayerCutMode, nullptr},
        {"layer phase", 1, 1u << 4, 1u << 1,
         [](UndoAllocator& a) { return a.CreateLayerSettingUndo(0, 4, 1, MT::e_setLayerPhasePosition); }, true,
         "Changed Phase on E 1 P 5 L 2", MT::e_setLayerPhasePosition, nullptr},
        {"layer setting of an empty slot", 1, 1u << 4, 1u << 1,
         [](UndoAllocator& a) { return a.CreateLayerSettingUndo(0, 4, 5, MT::e_setLayerMute); }, false, "", 0,
         nullptr},
        {"layer send", 1, 1u << 4, 1u << 1, [](UndoAllocator& a) { return a.CreateLayerSendUndo(0, 4, 1, 3, kBase); },
         true, "Changed send 4 on E 1 P 5 L 2", MT::e_setLayerSendDepth, nullptr},
        {"layer send, layers 1 and 2", 1, 1u << 4, 0b110,
         [](UndoAllocator& a) { return a.CreateLayerSendUndo(0, 4, 1, 3, kBase); }, true,
         "Changed send 4 on multiple layers on P 5 E 1", 0, &Pad::TheClass},
        {"layer action", 1, 1u << 4, 1u << 1,
         [](UndoAllocator& a) { return a.CreateLayerActionUndo(SString("Reset"), 0, 4, 1); }, true,
         "Reset E 1 P 5 L 2", 0, &Layer::TheClass},
        {"layer action, layers 1 and 2", 1, 1u << 4, 0b110,
         [](UndoAllocator& a) { return a.CreateLayerActionUndo(SString("Cut"), 0, 4, 1); }, true,
         "Cut multiple layers on E 1 P 5", 0, &Pad::TheClass},
        {"layer action, pads 4 and 7", 1, (1u << 4) | (1u << 7), 1u << 1,
         [](UndoAllocator& a) { return a.CreateLayerActionUndo(SString("Paste"), 0, 4, 1); }, true,
         "Paste multiple pads on E 1", 0, &Engine::TheClass},
        {"modulation parameter", 1, 1u << 4, 1u << 1,
         [](UndoAllocator& a) { return a.CreateModulationParameterUndo(0, 2, kBase); }, true, lfoRate.c_str(),
         MT::e_setModulationSourceParameter, nullptr},
        {"modulation parameter of an empty slot", 1, 1u << 4, 1u << 1,
         [](UndoAllocator& a) { return a.CreateModulationParameterUndo(9, 2, kBase); }, false, "", 0, nullptr},
        {"effect parameter without an effect", 1, 1u << 4, 1u << 1,
         [](UndoAllocator& a) { return a.CreateEffectParameterUndo(SString("fx"), 0, -1, -1, 5, 0, kBase); }, false,
         "", 0, nullptr},
        {"pattern that does not exist", 1, 1u << 4, 1u << 1,
         [](UndoAllocator& a) { return a.CreatePatternUndo(SString("p"), 0, 99); }, false, "", 0, nullptr},
    };
    for (const ValueRow& row : rows)
    {
        SCOPED_TRACE(row.name);
        // Each row starts with an empty history, so the step count below can only be 0 or 1 and
        // Top is this row's entry.
        Manager().DoClear();
        Select(row.engines, row.pads, row.layers);
        // The return value must agree with what the manager holds, so both are checked. A mismatch
        // here ends the whole test, not just the row.
        ASSERT_EQ(row.create(Allocator()), row.recorded);
        EXPECT_EQ(Manager().GetNumUndoSteps(), row.recorded ? 1 : 0);
        // Without an entry there is nothing on top to inspect.
        if (!row.recorded) continue;
        VObjectRef<UndoObject> entry = Top();
        EXPECT_STREQ(entry->GetDescription().CString(), row.description);
        // The allocator names itself as the provider; its GetRedoObject is what builds the
        // inverses tested further down.
        EXPECT_EQ(entry->GetRedoProvider(), &Allocator());
        if (row.messageType)
        {
            ASSERT_TRUE(entry->GetMessage());
            EXPECT_EQ(entry->GetMessage()->GetMessageType(), row.messageType);
        }
        if (row.snapshot)
        {
            const auto* snapshot = dynamic_cast<const AllocationUndoObject*>(entry.get());
            // A snapshot entry is judged by the object it holds. A group of messages is not an
            // AllocationUndoObject, so the cast gives null and the entry itself is checked against
            // the class.
            const VFoundation::VObject* held = snapshot ? snapshot->GetObject().get() : entry.get();
            ASSERT_NE(held, nullptr);
            EXPECT_TRUE(held->IsKindOfClass(row.snapshot()));
        }
    }
}

TEST_F(UndoAllocatorTest, ValueEntriesHoldTheValueBeforeTheEditInTheEditsOwnLayout)
{
    Select(1);
    // Sets a value before recording, so that the entry can be told from one holding a default.
    // 0.625 is exact in binary.
    Apply(MT::e_setEngineParameter, {0}, 0.625f, static_cast<int>(Engine::Pan), 0);
    ASSERT_TRUE(Allocator().CreateEngineParameterUndo(0, Engine::Pan, kBase));
    // This reference keeps nothing alive by itself, so the entry has to stay in the manager while
    // the message is read.
    const VMessaging::Message& engine = *Top()->GetMessage();
    EXPECT_EQ(engine.GetMessageIndex(0), 0);
    // Only the engine index is used; the places for deeper levels stay at -1.
    for (unsigned long i = 1; i < 6; ++i) EXPECT_EQ(engine.GetMessageIndex(i), -1);
    // The engine layout is value, parameter, source: here 0.625, Pan, 0.
    EXPECT_FLOAT_EQ(engine.GetMessageValue(0).ValueAsFloat(), 0.625f);
    EXPECT_EQ(engine.GetMessageValue(1).ValueAsInt(), static_cast<int>(Engine::Pan));
    EXPECT_EQ(engine.GetMessageValue(2).ValueAsInt(), 0);

    // A layer parameter puts the parameter first; an empty slot records 0.
    ASSERT_TRUE(Allocator().CreateLayerParameterUndo(0, 4, 6, Layer::LayerParameters(3), Source(2)));
    // Slot 6 has no layer. Unlike a layer setting, which is refused on an empty slot, a layer
    // parameter is still recorded.
    const VMessaging::Message& layer = *Top()->GetMessage();
    EXPECT_STREQ(Top()->GetDescription().CString(),
                 ("Changed " + std::string(UndoAllocator::ParameterName(Layer::ToString(Layer::LayerParameters(3))).CString()) +
                  " on E 1 P 5 L 7")
                     .c_str());
    EXPECT_EQ(layer.GetMessageType(), MT::e_setLayerParameter);
    EXPECT_EQ(layer.GetMessageIndex(2), 6);
    // The layer layout is parameter, value, source: here 3, 0, 2. Reading it in the engine's order
    // would take the parameter number for the value.
    EXPECT_EQ(layer.GetMessageValue(0).ValueAsInt(), 3);
    EXPECT_FLOAT_EQ(layer.GetMessageValue(1).ValueAsFloat(), 0.0f);
    EXPECT_EQ(layer.GetMessageValue(2).ValueAsInt(), 2);

    // The selected engines' messages each set their own engine, none spreading.
    Select((1u << 1) | (1u << 6));
    ASSERT_TRUE(Allocator().CreateEngineParameterUndo(1, Engine::Gain, kBase));
    // The cast fails if only one plain message was recorded, which is what a single selected
    // engine would give.
    const auto* multi = dynamic_cast<const MultiMessageUndoObject*>(Top().get());
    ASSERT_NE(multi, nullptr);
    ASSERT_EQ(multi->GetNumberOfMessages(), 2);
    // Messages come in ascending engine order, whichever engine the edit was made on.
    EXPECT_EQ(multi->GetMessage(0)->GetMessageIndex(0), 1);
    EXPECT_EQ(multi->GetMessage(1)->GetMessageIndex(0), 6);
    // The automation flag is what the test takes as the sign that a message stays with its own
    // engine instead of following the selection.
    EXPECT_TRUE(multi->GetMessage(1)->IsAutomationMessage());
}

TEST_F(UndoAllocatorTest, UndoThenRedoOfAParameterRestoresTheValueBeforeTheUndo)
{
    Select(1);
    // The entry is made before the edit, since it takes the value the model holds at that moment.
    ASSERT_TRUE(Allocator().CreatePadParameterUndo(0, 4, Pad::Gain, kBase));
    Apply(MT::e_setPadParameter, {0, 4}, 0.2f, static_cast<int>(Pad::Gain), 0);
    // Read back from the pad rather than assumed to be 0.2, so the test compares what the model
    // really held.
    const float edited = m_torva->GetPadPtr(0, 4)->GetParameter(Pad::Gain, kBase);
    Undo();
    // Shows that the undo did something; without this check, an undo and a redo that both did
    // nothing would pass.
    EXPECT_NE(m_torva->GetPadPtr(0, 4)->GetParameter(Pad::Gain, kBase), edited);
    Redo();
    EXPECT_FLOAT_EQ(m_torva->GetPadPtr(0, 4)->GetParameter(Pad::Gain, kBase), edited);
}

// Each setting, send and chain entry puts back what stood before the edit
// when undone through the audio side, and the edit again when redone.
TEST_F(UndoAllocatorTest, SettingSendAndChainEntriesUndoAndRedoTheirEdit)
{
    KitTest::AddLayer(*m_torva->GetPadPtr(0, 4), 1, false);
    Select(1);
    Torva& torva = *m_torva;
    // These look the object up at each read, so no row holds a pointer across an undo or a redo
    // that may put another object in its place.
    auto engine = [&torva] { return torva.GetEngine(0); };
    auto pad = [&torva] { return torva.GetPadPtr(0, 4); };
    auto layer = [&torva] { return torva.GetLayerPtr(0, 4, 1); };
    struct Row
    {
        const char* name;
        std::function<bool(UndoAllocator&)> create;
        std::function<void()> edit;
        // Flags, modes, locations and levels are all read as double. These conversions are exact,
        // so before and after can be compared with plain equality.
        std::function<double()> read;
        const char* description;
    };
    // Each edit goes to the same place as its entry: engine 0, pad 4, layer 1. For the pad chain
    // the layer index is -1, in the entry and in the message alike. Send messages carry the send
    // index, the level and the source, so send 1 is described as send 2.
    const Row rows[] = {
        {"engine output", [](UndoAllocator& a) { return a.CreateEngineSettingUndo(0, MT::e_setEngineOutput); },
         [this] { Apply(MT::e_setEngineOutput, {0}, 3); },
         [&] { return double(engine()->GetOutputLocation()); }, "Changed Output on E 1"},
        {"engine solo", [](UndoAllocator& a) { return a.CreateEngineSettingUndo(0, MT::e_soloEngine); },
         [this] { Apply(MT::e_soloEngine, {0}, true); }, [&] { return double(engine()->IsSoloed()); },
         "Changed Solo on E 1"},
        {"pad output", [](UndoAllocator& a) { return a.CreatePadSettingUndo(0, 4, MT::e_setPadOutput); },
         [this] { Apply(MT::e_setPadOutput, {0, 4}, 2); }, [&] { return double(pad()->GetOutputLocation()); },
         "Changed Output on E 1 P 5"},
        {"pad solo", [](UndoAllocator& a) { return a.CreatePadSettingUndo(0, 4, MT::e_soloPad); },
         [this] { Apply(MT::e_soloPad, {0, 4}, true); }, [&] { return double(pad()->IsSoloed()); },
         "Changed Solo on E 1 P 5"},
        {"pad send", [](UndoAllocator& a) { return a.CreatePadSendUndo(0, 4, 1, kBase); },
         [this] { Apply(MT::e_setPadSendLevel, {0, 4}, 1, 0.7f, 0); },
         [&] { return double(pad()->GetAuxSend(1, kBase)); }, "Changed send 2 on E 1 P 5"},
        {"engine send", [](UndoAllocator& a) { return a.CreateEngineSendUndo(0, 2, kBase); },
         [this] { Apply(MT::e_setEngineSendLevel, {0}, 2, 0.4f, 0); },
         [&] { return double(engine()->GetAuxSend(2, kBase)); }, "Changed send 3 on E 1"},
        {"layer play mode", [](UndoAllocator& a) { return a.CreateLayerSettingUndo(0, 4, 1, MT::e_setLayerPlayMode); },
         [this] { Apply(MT::e_setLayerPlayMode, {0, 4, 1}, static_cast<int>(Layer::Looping)); },
         [&] { return double(layer()->GetLayerPlaybackMode()); }, "Changed Play mode on E 1 P 5 L 2"},
        {"layer solo", [](UndoAllocator& a) { return a.CreateLayerSettingUndo(0, 4, 1, MT::e_setLayerSolo); },
         [this] { Apply(MT::e_setLayerSolo, {0, 4, 1}, true); }, [&] { return double(layer()->IsSoloed()); },
         "Changed Solo on E 1 P 5 L 2"},
        {"pad chain", [](UndoAllocator& a) { return a.CreateEffectChainUndo(SString("Chain mix"), 0, 4, -1); },
         [this] { Apply(MT::e_setFXChainMix, {0, 4, -1}, 0.3f); },
         [&] { return double(torva.GetEffectChain(0, 4, -1)->GetChainMix()); }, "Chain mix"},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        // This clears the history only. The model is put back by the extra undo at the end of the
        // row.
        Manager().DoClear();
        // Read before the entry is made, so it is the value the undo has to bring back.
        const double before = row.read();
        ASSERT_TRUE(row.create(Allocator()));
        EXPECT_STREQ(Top()->GetDescription().CString(), row.description);
        row.edit();
        const double after = row.read();
        // If the edit left the value as it was, the undo and redo checks below would prove
        // nothing.
        ASSERT_NE(after, before) << "the edit must change something to undo";
        Undo();
        EXPECT_EQ(row.read(), before);
        Redo();
        // The redo must bring back the edited value itself, not merely something other than the
        // old one.
        EXPECT_EQ(row.read(), after);
        // Leave the next row a plain instrument.
        Undo();
    }
}

// The inverse of each kind is of the same kind at the same place, built from
// the model as it stands, with the entry's description.
TEST_F(UndoAllocatorTest, EachInverseIsTheSameKindTakenFromThePresentModel)
{
    Select(1);
    // Used only at the end of the test, where the inverse of a modulator entry must find an LFO in
    // slot 3.
    m_torva->SetModulator(3, Modulator::AllocateModulator(Modulator::kLFO));
    struct Row
    {
        const char* name;
        std::function<bool(UndoAllocator&)> create;
        VFoundation::VClass* (*kind)();
        // Engine, pad, layer, and last the pattern or effect number, with -1 where a level does
        // not apply. Effect 4 on pad 8 of engine 1 is {1, 8, -1, 4}.
        std::vector<int32_t> indices;
    } rows[] = {
        {"engine", [](UndoAllocator& a) { return a.CreateEngineUndo(SString("d"), 6); }, &Engine::TheClass,
         {6, -1, -1, -1}},
        {"pad", [](UndoAllocator& a) { return a.CreatePadUndo(SString("d"), 2, 17); }, &Pad::TheClass,
         {2, 17, -1, -1}},
        {"layer", [](UndoAllocator& a) { return a.CreateLayerUndo(SString("d"), 2, 17, 5); }, &Layer::TheClass,
         {2, 17, 5, -1}},
        {"pattern", [](UndoAllocator& a) { return a.CreatePatternUndo(SString("d"), 1, 0); }, &StepPattern::TheClass,
         {1, -1, -1, 0}},
        {"pad chain", [](UndoAllocator& a) { return a.CreateEffectChainUndo(SString("d"), 1, 8, -1); },
         &EffectChain::TheClass, {1, 8, -1, -1}},
        {"effect", [](UndoAllocator& a) { return a.CreateEffectUndo(SString("d"), 1, 8, -1, 4); }, &Effect::TheClass,
         {1, 8, -1, 4}},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        ASSERT_TRUE(row.create(Allocator()));
        // Asks for the inverse directly, without undoing, so the model is still as it was when the
        // entry was made. Entries from earlier rows stay in the manager, but Top returns the
        // newest.
        VObjectRef<UndoObject> inverse = Allocator().GetRedoObject(*Top());
        const auto* snapshot = dynamic_cast<const AllocationUndoObject*>(inverse.get());
        ASSERT_NE(snapshot, nullptr);
        ASSERT_TRUE(snapshot->GetObject());
        EXPECT_TRUE(snapshot->GetObject()->IsKindOfClass(row.kind()));
        // The inverse must hold an object of its own. Sharing the entry's object would make both
        // stand for the same state.
        EXPECT_NE(snapshot->GetObject().get(), dynamic_cast<AllocationUndoObject&>(*Top()).GetObject().get());
        for (int i = 0; i < 4; ++i) EXPECT_EQ(snapshot->GetIndex(i), row.indices[static_cast<size_t>(i)]) << i;
        EXPECT_STREQ(inverse->GetDescription().CString(), "d");
    }

    // A value entry's inverse reads the value as it is now.
    ASSERT_TRUE(Allocator().CreateEngineParameterUndo(0, Engine::Gain, kBase));
    // The edit comes after the entry, so the two values differ: the entry holds the old gain, and
    // its inverse must hold 0.3.
    Apply(MT::e_setEngineParameter, {0}, 0.3f, static_cast<int>(Engine::Gain), 0);
    VObjectRef<UndoObject> inverse = Allocator().GetRedoObject(*Top());
    ASSERT_TRUE(inverse && inverse->GetMessage());
    EXPECT_FLOAT_EQ(inverse->GetMessage()->GetMessageValue(0).ValueAsFloat(), 0.3f);
    // The text is carried over unchanged, so an edit has the same name in both directions.
    EXPECT_STREQ(inverse->GetDescription().CString(), "Changed Gain on E 1");

    // A setting entry's inverse, by its indices: here a pad's.
    ASSERT_TRUE(Allocator().CreatePadSettingUndo(0, 9, MT::e_mutePad));
    // Mutes the pad after the entry was taken, so an inverse that merely copied the entry would
    // hold false.
    Apply(MT::e_mutePad, {0, 9}, true);
    inverse = Allocator().GetRedoObject(*Top());
    ASSERT_TRUE(inverse && inverse->GetMessage());
    EXPECT_EQ(inverse->GetMessage()->GetMessageType(), MT::e_mutePad);
    // Index 1 is the pad. Were it lost, the inverse would act on another pad.
    EXPECT_EQ(inverse->GetMessage()->GetMessageIndex(1), 9);
    EXPECT_TRUE(inverse->GetMessage()->GetMessageValue(0).ValueAsBool());

    // A modulator's inverse copies the slot's source; an entry with nothing gives none.
    VObjectRef<UndoObject> modulation;
    // Fills the reference it is given instead of leaving an entry in the manager to be found with
    // Top, so the inverse is asked of that object.
    Allocator().GetModulationUndo(modulation, SString("m"), 3);
    inverse = Allocator().GetRedoObject(*modulation);
    ASSERT_TRUE(inverse);
    // The reference cast throws if the inverse is not a snapshot, which fails the test before the
    // modulator is touched.
    EXPECT_EQ(static_cast<Modulator&>(*dynamic_cast<AllocationUndoObject&>(*inverse).GetObject()).GetModulationType(),
              Modulator::kLFO);
    // An entry with no object and a group with no messages both give an empty reference, so
    // callers must check the result before using it.
    EXPECT_FALSE(Allocator().GetRedoObject(*AllocationUndoObject::NewTyped()));
    EXPECT_FALSE(Allocator().GetRedoObject(*MultiMessageUndoObject::NewTyped()));
}

TEST(UndoAllocatorAlone, WithoutManagerOrInstrumentNothingIsRecorded)
{
    // Given neither a manager nor an instrument. The indices below are all 0, so it is the missing
    // partners that make each call return false, not a place out of range.
    UndoAllocator alone;
    EXPECT_FALSE(alone.CreateEngineUndo(SString("x"), 0));
    EXPECT_FALSE(alone.CreatePadUndo(SString("x"), 0, 0));
    EXPECT_FALSE(alone.CreateLayerUndo(SString("x"), 0, 0, 0));
    EXPECT_FALSE(alone.CreatePatternUndo(SString("x"), 0, 0));
    EXPECT_FALSE(alone.CreatePatternBankUndo(SString("x"), 0));
    // The value path is refused in the same way as the snapshots above.
    EXPECT_FALSE(alone.CreateEngineParameterUndo(0, Engine::Gain, kBase));
}

} // namespace
