// The effect slot editor on the real instrument, hosted by the slot bench's
// chain host (EffectSlotEditorBench.h).

#include "EffectSlotEditorBench.h"

#include "Binding.h"
#include "BindingMap.h"
#include "CToolTipProviderRequest.h"
#include "CtrlButton.h"
#include "CtrlOptionMenu.h"
#include "CtrlQuellixKnob.h"
#include "EffectPanel.h"
#include "GoldenImage.h"
#include "ILearningController.h"
#include "Options.h"
#include "SkinLint.h"
#include "Torva2_EditBox.h"
#include "VFixedString.h"

#include <cmath>
#include <set>

namespace TorvaTest {
namespace {

using VCtrl::CtrlEvent;
using VCtrl::CtrlQuellixKnob;
using VCtrl::QuellixBase;
using VFoundation::SString;
using VFoundation::SValue;
using VCtrl::TPoint;

// Gives gtest a type it can compare by content and print.
std::string Text(const SString& s)
{
    return s.StdString();
}

// --- the type menu and the type change ------------------------------------------------

TEST_F(EffectSlotEditorTest, TheTypeMenuHoldsRemoveAndTheSixCategoriesInTheirOrder)
{
    ShowSlot(kKinds[0].identity, Effect::kDelay);
    // The exact title list below holds for an empty preset list, so this is checked first.
    ASSERT_TRUE(Effect::GetPresetsForEffectType(Effect::kDelay).empty()) << "no Delay presets on this bench";
    Drive().Click(RootDriver::CentreOf(*Slot().GetTypeButton()));
    VFoundation::VObjectRef<VCtrl::CtrlOptionMenu> menu = OpenMenu();
    ASSERT_TRUE(menu) << "a click on the type button opens the menu";
    EXPECT_EQ(Titles(*menu), (std::vector<std::string>{"Save preset", "Save as default", "Revert to default", "",
                                                       "Remove effect", "Distortion", "Dynamics", "EQ", "Filters", "FX",
                                                       "Reverbs"}));
    // A std::map iterates by key, not in menu order. The order of the categories is checked by the
    // title list above; this map checks what each submenu holds and in which order.
    const std::map<std::string, std::vector<std::string>> expected{
        {"Distortion",
         {"Distortion", "Shaped Distortion", "Driver", "Maul", "Bit Crusher", "Ring Mod", "Dirty DAC", "Analog Ring Mod"}},
        {"Dynamics",
         {"Gain", "Stereo Width", "Channel Compressor", "Bus Compressor", "VCA Compressor", "Noise Gate",
          "Envelope Shaper", "Drum Dynamics", "Limiter"}},
        {"EQ", {"Parametric EQ", "DJ EQ", "Vari-EQ", "Hi-Lo Balance", "Enhancer"}},
        {"Filters",
         {"Filter", "Modulated Filter", "Comb Filter", "Three Oh! Three Filter", "Hoover Filter", "Grandad Filter",
          "Little Fatty Filter", "Child Genius Filter", "Japan Filter", "Classic Vexo Filter"}},
        {"FX",
         {"Delay", "Flanger", "Chorus", "Phaser", "Frequency Shifter", "Ostra Chorus", "PhaseMod Array", "Audio Freezer",
          "Bloom"}},
        {"Reverbs",
         {"Daviruz Hall", "Daviruz Plate", "Daviruz Room", "Daviruz Inverse", "Tin Can Verb", "Vendrasil Reverb"}},
    };
    // Sums the submenu sizes: 8 + 9 + 5 + 10 + 9 + 6 = 47.
    size_t count = 0;
    for (const auto& [title, items] : expected)
    {
        VCtrl::CtrlOptionMenu* sub = SubmenuNamed(*menu, title);
        ASSERT_NE(sub, nullptr) << title;
        EXPECT_EQ(Titles(*sub), items) << title;
        for (const MenuRow& row : Rows(*sub)) EXPECT_TRUE(row.enabled) << row.title;
        count += items.size();
    }
    EXPECT_EQ(count, 47u) << "every type once";
    // Below the button, in the slot editor's coordinates.
    const VCtrl::TRect<int> button = Slot().GetTypeButton()->AbsRect();
    EXPECT_EQ(menu->AbsRect().y, button.Bottom() - 1);
    EXPECT_EQ(menu->AbsRect().x, button.x);
}

// Follows a type change all the way for each kind of chain: the menu choice records an undo entry
// and posts e_setEffect, settling delivers the answer, and the bench rebuilds the slot editor.
// Mix, output, trim and the active state must carry over, while the parameters take the new type's
// default.
TEST_F(EffectSlotEditorTest, ChoosingATypeKeepsTheSlotsSettingsLandsItsDefaultPresetAndUndoes)
{
    for (const SlotKind& kind : kKinds)
    {
        SCOPED_TRACE(kind.name);
        ShowSlot(kind.identity, Effect::kDelay);
        const auto source = static_cast<Defines::QuellixSources>(8); // Slot4 reaches every chain
        SetRow(MessageType::e_setFXMix, 0.3f, Defines::ActualParameter);
        // A second write to the mix row, now for a source, so the test covers a modulation depth
        // as well as the base value.
        SetRow(MessageType::e_setFXMix, 0.25f, source);
        SetRow(MessageType::e_setFXLevel, 0.7f, Defines::ActualParameter);
        SetRow(MessageType::e_setFXTrim, 0.6f, Defines::ActualParameter);
        // The active state is no float row, so it goes out as its own message. It is switched off
        // because a new effect that is merely active by default could not then be taken for a kept
        // setting.
        ASSERT_TRUE(m_torva->SendMessageToSynth(MessageType::e_setFXActive, m_identity.engine, m_identity.pad,
                                                m_identity.layer, -1, -1, -1, SValue(static_cast<int>(kSlot)),
                                                SValue(false), SValue(0)));
        SettleSlot();
        const std::string before = [&] {
            VFoundation::SerializationNode node(SString("Effect"), SString(), 1);
            GetSlotEffect()->Serialize(node, VFoundation::ISerializable::kSerializeStore);
            return node.GetAttributeAsString(SString("EffectType")).StdString();
        }();
        // Both the undo count and the cleared recorder come after the preparation, so what follows
        // counts only the menu's choice.
        const int undos = UndoCount();
        m_recorder.seen.clear();

        Drive().Click(RootDriver::CentreOf(*Slot().GetTypeButton()));
        VFoundation::VObjectRef<VCtrl::CtrlOptionMenu> menu = OpenMenu();
        ASSERT_TRUE(menu);
        Choose(ItemNamed(*SubmenuNamed(*menu, "FX"), "Chorus"));
        // Checked before settling: the entry exists as soon as the item is chosen, ahead of the
        // audio side's answer.
        EXPECT_EQ(UndoCount(), undos + 1);
        EXPECT_EQ(UndoTop(), "Changed effect type");
        const int builds = m_builds;
        SettleSlot();
        ASSERT_EQ(Posts(MessageType::e_setEffect).size(), 1u);
        EXPECT_EQ(Posts(MessageType::e_setEffect)[0].indices.at(0), m_identity.engine);
        // Value 0 carries the slot number; the indices name only the chain.
        EXPECT_EQ(Posts(MessageType::e_setEffect)[0].values.at(0).ValueAsInt(), static_cast<int>(kSlot));
        EXPECT_GT(m_builds, builds) << "the chain's answer rebuilt the slot editor";

        Effect* now = GetSlotEffect();
        ASSERT_NE(now, nullptr);
        EXPECT_EQ(now->GetEffectType(), Effect::kChorus);
        EXPECT_FLOAT_EQ(now->GetMix(Defines::ActualParameter), 0.3f);
        EXPECT_FLOAT_EQ(now->GetMix(source), 0.25f);
        EXPECT_FLOAT_EQ(now->GetOutputLevel(Defines::ActualParameter), 0.7f);
        EXPECT_FLOAT_EQ(now->GetInputTrim(Defines::ActualParameter), 0.6f);
        EXPECT_FALSE(now->IsActive());
        // The Delay's own parameter values must not leak into the new type: each one sits at the
        // default the Chorus reports.
        for (int p = 0; p < now->GetNumberOfParameters(); ++p)
            EXPECT_FLOAT_EQ(now->GetParameter(static_cast<unsigned>(p), Defines::ActualParameter), now->GetDefaultValue(p))
                << "the type's default preset, parameter " << p;
        EXPECT_EQ(Slot().GetDisplayName().StdString(), "CHORUS");
        ASSERT_NE(Slot().GetTypeEditor(), nullptr);
        EXPECT_EQ(Slot().GetTypeEditor()->GetEffectType(), static_cast<unsigned>(Effect::kChorus));
        // The rebuilt editor must show the kept settings too, not just the model.
        EXPECT_FLOAT_EQ(Slot().GetMixKnob()->FloatValue(), 0.3f);
        EXPECT_FLOAT_EQ(Slot().GetOutputKnob()->FloatValue(), 0.7f);
        EXPECT_FALSE(Slot().GetActiveButton()->BoolValue());

        Undo();
        SettleSlot();
        // The effect is fetched from the slot again instead of through the pointer taken before
        // the undo.
        ASSERT_NE(GetSlotEffect(), nullptr);
        EXPECT_EQ(GetSlotEffect()->GetEffectType(), Effect::kDelay) << "undo restores the old effect";
        EXPECT_FLOAT_EQ(GetSlotEffect()->GetMix(Defines::ActualParameter), 0.3f);
        (void)before;

        // "Remove effect" empties the slot, after its own entry.
        m_recorder.seen.clear();
        // A new editor for the second menu, built after the recorder is cleared, so the single
        // e_setEffect counted below is the removal.
        BuildSlot();
        Drive().Click(RootDriver::CentreOf(*Slot().GetTypeButton()));
        menu = OpenMenu();
        ASSERT_TRUE(menu);
        Choose(ItemNamed(*menu, "Remove effect"));
        EXPECT_EQ(UndoTop(), "Changed effect type");
        SettleSlot();
        ASSERT_EQ(Posts(MessageType::e_setEffect).size(), 1u);
        Effect* removed = GetSlotEffect();
        // An empty slot may be a null effect or one of type kNoEffect; either passes.
        EXPECT_TRUE(!removed || removed->GetEffectType() == Effect::kNoEffect) << "the slot is empty";
        // With no slot editor the bench's message handler returns early, so messages from
        // preparing the next chain neither reach the old editor nor ask for a rebuild.
        DropSlot();
    }
}

// An undo entry is only right if the change was really sent. With no message to be had, the call
// must leave the undo list, the effect and the knobs' learnable state as they were.
TEST_F(EffectSlotEditorTest, WithoutAPooledMessageATypeChangeChangesNothingAndRecordsNothing)
{
    ShowSlot(kKinds[2].identity, Effect::kDelay);
    const int undos = UndoCount();
    // Holds the messages with 6 indices and 3 values, the shape the type change needs, until
    // ReleasePools.
    HoldPool(VMessaging::TMessage<6, 3>::TheClass());
    Slot().DoSendEffectChangeMessage(Effect::kChorus);
    EXPECT_EQ(UndoCount(), undos) << "no entry for a change that never happened";
    // The pools are released before settling, so the rest of the test runs with messages available
    // again.
    ReleasePools();
    SettleSlot();
    EXPECT_EQ(GetSlotEffect()->GetEffectType(), Effect::kDelay);
    EXPECT_TRUE(Root().IsLearnable(Slot().GetMixKnob())) << "the knobs stay learnable";
}

// --- the title ----------------------------------------------------------------------------

TEST_F(EffectSlotEditorTest, TheTitleNamesTheTypeAndThePresetCutToFifteenCharacters)
{
    // The bare name "Default" gives the type alone, while a path that ends in Default.fxpreset
    // gives "(Default)". The cut counts characters, not bytes: "Warm Tape Echo" has 14 and stays
    // whole, "Écho très loint" is 15 characters in 17 bytes, and the Japanese title is 15
    // characters in 45 bytes.
    const struct
    {
        const char* preset;
        const char* title;
    } rows[] = {
        {"Default", "Delay"},
        {"/presets/Delay/Default.fxpreset", "Delay (Default)"},
        {"/presets/Delay/Warm Tape Echo.fxpreset", "Delay (Warm Tape Echo)"},
        {"/presets/Delay/A Very Long Preset Name.fxpreset", "Delay (A Very Long Pre)"},
        {"/presets/Delay/Écho très lointain sur bande.fxpreset", "Delay (Écho très loint)"},
        {"/presets/Delay/日本語のプリセット名前がとても長いです.fxpreset", "Delay (日本語のプリセット名前がとても)"},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.preset);
        // The effect is built by hand because ShowSlot takes only a type and could not carry a
        // preset name. The calls after it repeat ShowSlot's steps: fill the slot, drop the panel,
        // build the editor.
        VFoundation::VObjectRef<Effect> effect = VFoundation::MakeRef<Effect>(m_torva->GetSongInfo());
        effect->SetEffect(Effect::kDelay, m_torva->GetSongInfo(), true);
        Effect::PresetNameRef name = VFoundation::MakeRef<VFoundation::VFixedString<260>>(row.preset), old;
        effect->SetNameOfCurrentPreset(name, old);
        SetSlotEffect(kKinds[0].identity, kSlot, effect);
        DropPanel();
        BuildSlot();
        EXPECT_EQ(Text(Slot().GetTypeButton()->GetDisplayName()), row.title);
        EXPECT_EQ(Text(Slot().GetTypeButton()->GetText()), row.title) << "and the button shows it";
        EXPECT_EQ(Text(Slot().GetDisplayName()), "DELAY") << "the caption in capitals";
    }
    // Calls the cut directly on a name with no folder or extension: "ab", one two-byte character
    // and twelve more letters make 15. The literal is split after the escape because the following
    // "c" would otherwise be read as another hex digit.
    EXPECT_EQ(Text(EffectPanel::PresetTitlePart(SString("ab\xC3\xA9" "cdefghijklmnopq"))), "ab\xC3\xA9" "cdefghijklmn");
}

// --- refresh ----------------------------------------------------------------------------

// Which controls a refresh touched: every value is moved off the model
// first, so a control that was refreshed shows the model again.
struct Touched
{
    bool mix, output, trim, active, parameter;
    // Lets one EXPECT_EQ compare all five flags, so a control refreshed without need fails just as
    // a missed one does.
    bool operator==(const Touched&) const = default;
};

// Sends updates straight to the slot editor and sees which controls return to the model. The first
// half varies what the message names, the second whose slot it is for.
TEST_F(EffectSlotEditorTest, AnUpdateRefreshesOnlyWhatItNamesAndOnlyForItsOwnSlot)
{
    constexpr int kFeedback = 1;
    for (const SlotKind& kind : kKinds)
    {
        SCOPED_TRACE(kind.name);
        ShowSlot(kind.identity, Effect::kDelay);
        // The model's values lie far from the decoys set below (0.99, 0.01 and 0.02), so a
        // refreshed control cannot be mistaken for an untouched one.
        SetRow(MessageType::e_setFXMix, 0.3f, Defines::ActualParameter);
        SetRow(MessageType::e_setFXLevel, 0.7f, Defines::ActualParameter);
        SetRow(MessageType::e_setFXTrim, 0.6f, Defines::ActualParameter);
        const auto touched = [&](const VFoundation::VObjectRef<VMessaging::Message>& message) {
            CtrlQuellixKnob* feedback = dynamic_cast<CtrlQuellixKnob*>(Slot().GetTypeEditor()->GetBoundControl(kFeedback));
            Slot().GetMixKnob()->SetValue(0.99f);
            Slot().GetOutputKnob()->SetValue(0.01f);
            Slot().GetTrimKnob()->SetValue(0.02f);
            Slot().GetActiveButton()->SetValue(false);
            feedback->SetValue(0.999f);
            Slot().HandleMessage(message.get());
            // A control counts as touched when its decoy is gone. The active button's decoy is
            // false and the model is true, so its value serves as the flag.
            return Touched{Slot().GetMixKnob()->FloatValue() != 0.99f, Slot().GetOutputKnob()->FloatValue() != 0.01f,
                           Slot().GetTrimKnob()->FloatValue() != 0.02f, Slot().GetActiveButton()->BoolValue(),
                           feedback->FloatValue() != 0.999f};
        };
        const std::vector<int32_t> own = SlotIndices();
        const struct
        {
            // Value 0 of the message picks the row: -1 mix, -2 output, -3 trim, -4 the active
            // state, 0 and up a parameter, and 5000 refreshes everything. The active button is
            // refreshed in every case.
            int which;
            Touched expected;
        } values[] = {
            {-1, {true, false, false, true, false}},  {-2, {false, true, false, true, false}},
            {-3, {false, false, true, true, false}},  {-4, {false, false, false, true, false}},
            {kFeedback, {false, false, false, true, true}}, {5000, {true, true, true, true, true}},
        };
        for (const auto& v : values)
            EXPECT_EQ(touched(Update(MessageType::e_updateEffectParameter, own, v.which)), v.expected) << v.which;

        // Messages for other chains and slots.
        const Touched none{false, false, false, false, false};
        const Touched all{true, true, true, true, true};
        // Aux and master chains compare only the engine index, so they also hear messages for
        // another slot, pad or layer.
        const bool loose = kind.identity.kind == Defines::kAuxBusEffectChain ||
                           kind.identity.kind == Defines::kMasterEffectChain;
        std::vector<std::pair<std::vector<int32_t>, bool>> others;
        others.push_back({{own[0], own[1], own[2], own[3] + 1}, loose}); // another slot
        // Picks an engine index that surely differs: the engine chain sits at 2 and gets 3, the
        // others get 2. No kind of chain may hear it.
        others.push_back({{own[0] == 2 ? 3 : 2, own[1], own[2], own[3]}, false}); // another engine
        // Another pad: a layer or pad chain is deaf to it, an engine chain hears its engine.
        others.push_back({{own[0], own[1] + 1, own[2], own[3]},
                          kind.identity.kind == Defines::kEngineEffectChain || loose});
        // Another layer: only a layer chain tells it apart.
        others.push_back({{own[0], own[1], own[2] + 1, own[3]}, kind.identity.kind != Defines::kLayerEffectChain});
        for (const auto& [indices, heard] : others)
        {
            SCOPED_TRACE(::testing::PrintToString(indices));
            // ShouldUpdate gives the decision and touched shows its effect; both are checked, so
            // the handler cannot go its own way.
            EXPECT_EQ(Slot().ShouldUpdate(Update(MessageType::e_updateEffectParameter, indices, 5000).get()), heard);
            const Touched t = touched(Update(MessageType::e_updateEffectParameter, indices, 5000));
            EXPECT_EQ(t, heard ? all : none);
        }
        EXPECT_TRUE(Slot().ShouldUpdate(Update(MessageType::e_updateEffect, own, 0).get()));

        // A knob under the user's drag is left alone.
        Drive().Press(RootDriver::CentreOf(*Slot().GetMixKnob()));
        // The knob is modal while the button is held; without that the next check would not test a
        // drag at all.
        ASSERT_TRUE(Slot().GetMixKnob()->IsModal());
        Slot().GetMixKnob()->SetValue(0.99f);
        // This would normally bring back the model's 0.3, but the value under the hand must stay.
        Slot().HandleMessage(Update(MessageType::e_updateEffectParameter, own, -1).get());
        EXPECT_FLOAT_EQ(Slot().GetMixKnob()->FloatValue(), 0.99f);
        // Ends the drag before the editor is dropped, so the knob is not removed while it is
        // modal.
        Drive().Release(RootDriver::CentreOf(*Slot().GetMixKnob()));
        DropSlot();
    }
}

// Covers both ways the header's switches change: the active button goes through the audio side and
// back, while folding enables and disables controls at once in the editor.
TEST_F(EffectSlotEditorTest, TheActiveButtonPostsWithoutUndoAndFoldingDisablesTheHeader)
{
    ShowSlot(kKinds[1].identity, Effect::kDelay);
    ASSERT_TRUE(Slot().GetActiveButton()->BoolValue());
    const int undos = UndoCount();
    Drive().Click(RootDriver::CentreOf(*Slot().GetActiveButton()));
    SettleSlot();
    const std::vector<PostedMessage> posts = Posts(MessageType::e_setFXActive);
    ASSERT_EQ(posts.size(), 1u);
    // A pad chain names engine 1 and pad 3 and has no layer. The slot travels in value 0 here,
    // while the knobs' messages carry it as the fourth index.
    EXPECT_EQ(posts[0].indices, (std::vector<int32_t>{1, 3, -1, -1, -1, -1}));
    EXPECT_EQ(posts[0].values.at(0).ValueAsInt(), static_cast<int>(kSlot));
    EXPECT_FALSE(posts[0].values.at(1).ValueAsBool());
    EXPECT_EQ(UndoCount(), undos) << "the switch records no undo entry";
    EXPECT_FALSE(GetSlotEffect()->IsActive());
    EXPECT_FALSE(Slot().GetActiveButton()->BoolValue()) << "the answer (-4) refreshed it";

    VCtrl::Ctrl* group = Slot().GetOutputKnob()->GetParent();
    // The group must be a container inside the slot editor; if it were the editor itself, the
    // checks below would say nothing about the header.
    ASSERT_NE(group, &Slot());
    EXPECT_TRUE(group->IsEnabled());
    Slot().SetIconicState(true);
    EXPECT_FALSE(Slot().GetActiveButton()->IsEnabled());
    EXPECT_FALSE(Slot().GetNextPresetButton()->IsEnabled());
    EXPECT_FALSE(Slot().GetPreviousPresetButton()->IsEnabled());
    EXPECT_FALSE(group->IsEnabled());
    Slot().SetIconicState(false);
    EXPECT_TRUE(Slot().GetActiveButton()->IsEnabled());
    EXPECT_TRUE(group->IsEnabled());
    // Unfolding does not simply enable everything: the preset buttons also need a list to step
    // through.
    EXPECT_FALSE(Slot().GetNextPresetButton()->IsEnabled()) << "no preset list yet";
}

// --- the knobs ----------------------------------------------------------------------------

TEST_F(EffectSlotEditorTest, KnobsSendByTheirPartAndTheCurrentSource)
{
    ShowSlot(kKinds[0].identity, Effect::kDelay);
    const auto slot4 = static_cast<Defines::QuellixSources>(8);
    const struct
    {
        int part;
        Defines::QuellixSources source;
        std::vector<std::pair<float, int>> sent; // value, source
    } rows[] = {
        {666, Defines::ActualParameter, {{0.4f, 0}}},
        {667, slot4, {{0.2f, 8}}},
        {668, Defines::ActualParameter, {{0.4f, 0}}},
        {668, slot4, {{0.4f, 0}, {0.2f, 8}}},
        {0, Defines::ActualParameter, {{0.4f, 0}}},
        {0, slot4, {{0.4f, 0}, {0.2f, 8}}},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(::testing::Message() << row.part << " source " << row.source);
        // Set before the knobs are touched, since the selected source decides where the depth is
        // sent.
        Slot().SetQuellixSource(row.source);
        for (CtrlQuellixKnob* knob : {Slot().GetMixKnob(), Slot().GetOutputKnob(), Slot().GetTrimKnob()})
        {
            m_recorder.seen.clear();
            // The two parts get different values, 0.4 and 0.2, so a message that took the wrong
            // one shows up.
            knob->SetValue(0.4f, QuellixBase::ePartPrimary);
            knob->SetValue(0.2f, QuellixBase::ePartDepth);
            // Raises the change by hand with the part as its value, which reaches parts a mouse
            // drag would not pick one by one.
            knob->NotifyListeners(CtrlEvent::eValueChanged, SValue(row.part), 0);
            Settle();
            // A knob's ID is also the type of the message it posts: 92, 93 and 94 for mix, output
            // and trim.
            const std::vector<PostedMessage> posts = Posts(static_cast<uint32_t>(knob->ID()));
            ASSERT_EQ(posts.size(), row.sent.size());
            for (size_t i = 0; i < posts.size(); ++i)
            {
                EXPECT_EQ(posts[i].indices, SlotIndices());
                // Value 1 carries the number and value 2 the source; where two messages are
                // expected, the base comes first.
                EXPECT_FLOAT_EQ(posts[i].values.at(1).ValueAsFloat(), row.sent[i].first);
                EXPECT_EQ(posts[i].values.at(2).ValueAsInt(), row.sent[i].second);
            }
        }
    }
}

TEST_F(EffectSlotEditorTest, APressRecordsTheKnobsUndoPerChainKindAndUndoingRestoresIt)
{
    // The texts count from one while the identities count from zero: engine 0, pad 2, layer 1
    // reads "Engine 1 Pad 3 Layer 2". An aux chain is numbered by its pad index, so 1 reads "Aux
    // 2".
    const char* expected[] = {"Engine 1 Pad 3 Layer 2 Delay Mix", "Engine 2 Pad 4 Delay Mix", "Engine 3 Delay Mix",
                              "Aux 2 Delay Mix", "Master Delay Mix"};
    for (size_t k = 0; k < std::size(kKinds); ++k)
    {
        SCOPED_TRACE(kKinds[k].name);
        ShowSlot(kKinds[k].identity, Effect::kDelay);
        SetRow(MessageType::e_setFXMix, 0.3f, Defines::ActualParameter);
        // Brings the knobs to the model first, so the drag starts from 0.3 and the comparison
        // after it means something.
        Slot().UpdateEffectParameters(true, 5000);
        const int undos = UndoCount();
        const TPoint<int> centre = RootDriver::CentreOf(*Slot().GetMixKnob());
        // Dragging up raises the value. However many moves the drag makes, the press records one
        // entry.
        Drive().Drag(centre, {centre.x, centre.y - 30});
        SettleSlot();
        EXPECT_EQ(UndoCount(), undos + 1) << "one entry per press";
        EXPECT_EQ(UndoTop(), expected[k]);
        EXPECT_GT(GetSlotEffect()->GetMix(Defines::ActualParameter), 0.3f);
        Undo();
        SettleSlot();
        EXPECT_FLOAT_EQ(GetSlotEffect()->GetMix(Defines::ActualParameter), 0.3f);
        DropSlot();
    }
    // The output and trim knobs name themselves.
    ShowSlot(kKinds[3].identity, Effect::kDelay);
    // Called directly, as only the entry's text is of interest for these two knobs.
    Slot().StartUndo(Slot().GetTrimKnob());
    EXPECT_EQ(UndoTop(), "Aux 2 Delay Trim");
    Slot().StartUndo(Slot().GetOutputKnob());
    EXPECT_EQ(UndoTop(), "Aux 2 Delay Output");
}

// Goes through the knobs' mouse extras one after another on a single engine slot. The recorder is
// cleared between the parts, so each one sees only its own messages.
TEST_F(EffectSlotEditorTest, DoubleClickTheMenuHighlightsAndTooltips)
{
    ShowSlot(kKinds[2].identity, Effect::kDelay);
    const auto sent = [&](uint32_t type) { return Posts(type); };
    ASSERT_TRUE(Options::WriteBoolean(SString("DoubleClickResets"), true));
    // Both rows are moved away from their reset values, 1.0 for output and 0.5 for mix, so a reset
    // must post a real change.
    SetRow(MessageType::e_setFXLevel, 0.2f, Defines::ActualParameter);
    SetRow(MessageType::e_setFXMix, 0.9f, Defines::ActualParameter);
    m_recorder.seen.clear();
    Drive().DoubleClick(RootDriver::CentreOf(*Slot().GetOutputKnob()));
    Drive().DoubleClick(RootDriver::CentreOf(*Slot().GetMixKnob()));
    Settle();
    ASSERT_FALSE(sent(MessageType::e_setFXLevel).empty());
    // Looks at the last message because the clicks of a double click may post others before the
    // reset.
    EXPECT_FLOAT_EQ(sent(MessageType::e_setFXLevel).back().values.at(1).ValueAsFloat(), 1.0f);
    ASSERT_FALSE(sent(MessageType::e_setFXMix).empty());
    EXPECT_FLOAT_EQ(sent(MessageType::e_setFXMix).back().values.at(1).ValueAsFloat(), 0.5f);

    // The menu: Reset to the effect's reset value, Edit, and 28 removals.
    SetRow(MessageType::e_setFXTrim, 0.1f, Defines::ActualParameter);
    m_recorder.seen.clear();
    const int undos = UndoCount();
    Drive().RightClick(RootDriver::CentreOf(*Slot().GetTrimKnob()));
    VFoundation::VObjectRef<VCtrl::CtrlOptionMenu> menu = OpenMenu();
    ASSERT_TRUE(menu);
    EXPECT_EQ(Titles(*menu), (std::vector<std::string>{"Reset", "Edit", "", "Remove all modulation from this control"}));
    Choose(ItemNamed(*menu, "Reset"));
    Settle();
    ASSERT_EQ(sent(MessageType::e_setFXTrim).size(), 1u);
    // The expected value is read from the effect, so the check follows the type's default preset
    // rather than a fixed number.
    EXPECT_FLOAT_EQ(sent(MessageType::e_setFXTrim)[0].values.at(1).ValueAsFloat(),
                    GetSlotEffect()->GetDefaultValue(Effect::kInputTrimIndex));
    m_recorder.seen.clear();
    Drive().RightClick(RootDriver::CentreOf(*Slot().GetTrimKnob()));
    menu = OpenMenu();
    ASSERT_TRUE(menu);
    Choose(ItemNamed(*menu, "Remove all modulation from this control"));
    Settle();
    const std::vector<PostedMessage> removals = sent(MessageType::e_setFXTrim);
    // One message for each source from 1 to 28, each with depth 0. Source 0 is the base value and
    // is left out, so removing modulation does not move the knob itself.
    ASSERT_EQ(removals.size(), 28u);
    for (size_t i = 0; i < removals.size(); ++i)
    {
        EXPECT_EQ(removals[i].values.at(2).ValueAsInt(), static_cast<int>(i + 1));
        EXPECT_FLOAT_EQ(removals[i].values.at(1).ValueAsFloat(), 0.0f);
    }
    EXPECT_EQ(UndoCount(), undos) << "the menu's actions record no undo (a right press is no drag)";

    // Highlights: the mix row's sources on entering, 0 on leaving.
    const auto slot2 = static_cast<Defines::QuellixSources>(6);
    SetRow(MessageType::e_setFXMix, 0.3f, slot2);
    m_highlights.clear();
    Slot().GetMixKnob()->NotifyListeners(CtrlEvent::eMouseEntered);
    Slot().GetMixKnob()->NotifyListeners(CtrlEvent::eMouseExited);
    Settle();
    // The highlight is a bit mask with one bit per source: source 6 alone gives 1 << 6 = 64.
    // Source 0 sets no bit although the base value is not zero.
    EXPECT_EQ(m_highlights, (std::vector<int>{1 << 6, 0}));

    // Tooltips: the description and value; with a source and depth the end value.
    const auto tip = [&](VCtrl::Ctrl* control) {
        // The request is made by hand for one control, so the text is read without moving the
        // mouse or waiting for a tip to open.
        VCtrl::CToolTipProviderRequest request(VFoundation::VObjectRef<VCtrl::Ctrl>(control), {}, 0, 0);
        VFoundation::VString text;
        VCtrl::TRect<int> rect;
        Slot().GetToolTipText(request, text, rect);
        return text.StdString();
    };
    // Starts with no source selected, where the tip holds only the name and value and no arrow.
    Slot().SetQuellixSource(Defines::ActualParameter);
    SetRow(MessageType::e_setFXMix, 0.5f, Defines::ActualParameter);
    Slot().UpdateEffectParameters(true, 5000);
    EXPECT_EQ(tip(Slot().GetMixKnob()).rfind("Mix: ", 0), 0u) << tip(Slot().GetMixKnob());
    EXPECT_EQ(tip(Slot().GetMixKnob()).find("->"), std::string::npos);
    Slot().SetQuellixSource(slot2);
    const std::string modulated = tip(Slot().GetMixKnob());
    const std::string name = m_torva->GetQuellixSourceDisplayName(6, false, false).StdString();
    EXPECT_EQ(modulated.rfind(name + " -> Mix:\n", 0), 0u) << modulated;
    // The heading is the name plus the nine characters of " -> Mix:" and its line break. Searching
    // from name.size() + 8 starts at the break, past the heading's own arrow, so only one in the
    // value line counts.
    EXPECT_NE(modulated.find(" -> ", name.size() + 8), std::string::npos) << "the end value follows: " << modulated;
    EXPECT_EQ(tip(Slot().GetActiveButton()).rfind("Active: ", 0), 0u) << tip(Slot().GetActiveButton());

    // With the setting off a double click opens the typed entry instead.
    ASSERT_TRUE(Options::WriteBoolean(SString("DoubleClickResets"), false));
    m_recorder.seen.clear();
    Drive().DoubleClick(RootDriver::CentreOf(*Slot().GetOutputKnob()));
    Settle();
    // Messages may still be posted, but none may carry the reset value 1.0.
    for (const PostedMessage& p : sent(MessageType::e_setFXLevel))
        EXPECT_NE(p.values.at(1).ValueAsFloat(), 1.0f) << "no reset";
    // The field editor can exist while its field is hidden, so both are checked.
    EXPECT_TRUE(Root().GetFieldEditor() && !static_cast<VCtrl::Torva2_TextField*>(Root().GetFieldEditor()->GetPlatformField())->IsHidden())
        << "the field opened";
    // Puts the option back to the value the test began with.
    ASSERT_TRUE(Options::WriteBoolean(SString("DoubleClickResets"), true));
}

// A learned controller replays the binding's message, so the prototype must have the form the
// controls themselves post: the same type, the slot's four indices, the number in value 1 and the
// source in value 2.
TEST_F(EffectSlotEditorTest, LearnBindingsNameTheSlotPerChainKind)
{
    // Every number shown is the index plus one, the effect's too: kSlot is 2, so each path ends in
    // "Effect 3".
    const char* paths[] = {"Engine 1 | Pad 3 | Layer 2 | Effect 3", "Engine 2 | Pad 4 | Effect 3", "Engine 3 | Effect 3",
                           "Aux Buss 2 | Effect 3", "Master | Effect 3"};
    for (size_t k = 0; k < std::size(kKinds); ++k)
    {
        SCOPED_TRACE(kKinds[k].name);
        ShowSlot(kKinds[k].identity, Effect::kDelay);
        const std::pair<VCtrl::Ctrl*, std::pair<unsigned, const char*>> controls[] = {
            {Slot().GetMixKnob(), {92u, "Wet dry mix"}},
            {Slot().GetOutputKnob(), {93u, "Output level"}},
            {Slot().GetTrimKnob(), {94u, "Input trim"}},
            {Slot().GetActiveButton(), {91u, "Active"}},
        };
        for (const auto& [control, expected] : controls)
        {
            EXPECT_TRUE(Root().IsLearnable(control));
            VFoundation::VObjectRef<Binding> binding;
            Slot().GetBindingForControl(control, binding);
            ASSERT_TRUE(binding);
            EXPECT_EQ(std::string(binding->GetPath().CString()), paths[k]);
            EXPECT_EQ(std::string(binding->GetName().CString()), expected.second);
            // The pair must agree on value 1: the stuffer writes the controller's value where the
            // getter reads it back, and where the knobs put theirs.
            EXPECT_EQ(binding->GetStuffer(), &Binding::StuffToValue1);
            EXPECT_EQ(binding->GetGetter(), &Binding::GetValueFromValue1);
            const VFoundation::VObjectRef<VMessaging::Message>& prototype = binding->GetMessagePrototypeRef();
            ASSERT_TRUE(prototype);
            EXPECT_EQ(prototype->GetMessageType(), expected.first);
            EXPECT_EQ(prototype->GetNumberOfMessageIndicies(), 4u);
            for (unsigned i = 0; i < 4; ++i) EXPECT_EQ(prototype->GetMessageIndex(i), SlotIndices()[i]);
            EXPECT_EQ(prototype->GetMessageValue(2).ValueAsInt(), 0) << "source 0, the base value";
        }
        DropSlot();
    }
}

// Runs learning end to end: pick the knob, move a controller to bind it, leave learn mode, then
// move the same controller and follow its value into the effect.
TEST_F(EffectSlotEditorTest, LearningTheMixKnobThenAControllerMoveSetsTheMix)
{
    ShowSlot(kKinds[0].identity, Effect::kDelay);
    // Starts from an empty map, so the size check after the first move counts only the binding
    // made here.
    m_torva->GetBindingMap()->RemoveAllBindings();
    Root().SetMIDILearnState(true);
    // The root's flag alone does not tell the slot editor; the message does, and it disables the
    // type button.
    Slot().HandleMessage(Update(MessageType::e_updateMIDILearnStateChanged, {}, 1).get());
    EXPECT_FALSE(Slot().GetTypeButton()->IsEnabled()) << "no type change while learning";
    Drive().Click(RootDriver::CentreOf(*Slot().GetMixKnob()));
    EXPECT_EQ(Root().GetLearnTarget(), Slot().GetMixKnob());
    Settle();
    const auto move = [this](unsigned char value) {
        m_host.ClearEvents();
        // Status 0xB2 is a control change on the third MIDI channel, which counts as channel 2
        // from zero, with controller 21. The map is asked for the same pair below.
        m_host.AddMidiEvent(0, 0xB2, 21, value);
        m_host.SendEvents();
        Settle();
    };
    move(10);
    ASSERT_EQ(m_torva->GetBindingMap()->GetAllCCBindingsFor(2, 21).size(), 1u);
    // Learning ends before the second move, so that move plays the binding instead of making one.
    Root().SetMIDILearnState(false);
    Slot().HandleMessage(Update(MessageType::e_updateMIDILearnStateChanged, {}, 0).get());
    EXPECT_TRUE(Slot().GetTypeButton()->IsEnabled());
    m_recorder.seen.clear();
    move(100);
    // Settles up to 20 more times until the mix reaches 100 / 127, about 0.787. The limit lets a
    // value that never arrives fail the check below instead of hanging the test.
    for (int i = 0; i < 20 && std::fabs(GetSlotEffect()->GetMix(Defines::ActualParameter) - 100.0f / 127.0f) > 1e-3f; ++i)
        Settle();
    ASSERT_FALSE(Posts(MessageType::e_setFXMix).empty()) << "the map posted the prototype";
    EXPECT_EQ(Posts(MessageType::e_setFXMix)[0].indices, SlotIndices());
    EXPECT_NEAR(GetSlotEffect()->GetMix(Defines::ActualParameter), 100.0f / 127.0f, 1e-3f);
}

// --- modulation ---------------------------------------------------------------------------

TEST_F(EffectSlotEditorTest, RingsShowWhereTheSourceReachesTheChain)
{
    for (const SlotKind& kind : kKinds)
    {
        SCOPED_TRACE(kind.name);
        ShowSlot(kind.identity, Effect::kDelay);
        for (int s = 0; s < Defines::kNumberOfQuellixSources; ++s)
        {
            const auto source = static_cast<Defines::QuellixSources>(s);
            Slot().HandleMessage(Update(MessageType::e_quellixSourceChanged, {}, s).get());
            // Source 0 is the base value and draws no ring anywhere, yet
            // CanInteractWithQuellixSource accepts it on a layer chain; hence the two conditions
            // differ by the s != 0 test.
            const bool rings = s != 0 && (s > 4 || kind.identity.kind == Defines::kLayerEffectChain);
            EXPECT_EQ(EffectPanel::CanInteractWithQuellixSource(source, kind.identity.kind),
                      s > 4 || kind.identity.kind == Defines::kLayerEffectChain);
            for (CtrlQuellixKnob* knob : {Slot().GetMixKnob(), Slot().GetOutputKnob(), Slot().GetTrimKnob()})
                EXPECT_EQ(knob->IsDrawingSecondary(), rings) << "source " << s;
            // The inner editor must follow the selection even when the source cannot reach this
            // chain.
            EXPECT_EQ(Slot().GetTypeEditor()->GetQuellixSource(), source);
        }
        DropSlot();
    }
}

TEST_F(EffectSlotEditorTest, EnteringASourceMarksTheKnobsItModulates)
{
    ShowSlot(kKinds[2].identity, Effect::kDelay);
    const auto slot1 = static_cast<Defines::QuellixSources>(5);
    // A negative depth, so the mark must depend on there being modulation and not on its sign.
    SetRow(MessageType::e_setFXLevel, -0.4f, slot1);
    Slot().HandleMessage(Update(MessageType::e_quellixSourceEntered, {}, 5).get());
    EXPECT_FALSE(Slot().GetMixKnob()->IsModulated());
    EXPECT_TRUE(Slot().GetOutputKnob()->IsModulated());
    EXPECT_FALSE(Slot().GetTrimKnob()->IsModulated());
    // Leaving the source clears the mark, although the depth is still set in the model.
    Slot().HandleMessage(Update(MessageType::e_quellixSourceExited, {}, 0).get());
    EXPECT_FALSE(Slot().GetOutputKnob()->IsModulated());
}

// With audio running, a tick copies the chain's live row values to the knobs' modulation
// positions.
TEST_F(EffectSlotEditorTest, TheTickShowsTheLiveMixOutputAndTrimWhileBlocksRun)
{
    ShowSlot(kKinds[4].identity, Effect::kDelay);
    const auto macro1 = static_cast<Defines::QuellixSources>(Defines::kNumberOfQuellixSources - 8);
    (void)macro1;
    SetRow(MessageType::e_setFXMix, 0.2f, Defines::ActualParameter);
    StartAudio();
    // Settles several times so that blocks have run before the live values are read.
    for (int i = 0; i < 5; ++i) Settle();
    VFoundation::VObjectRef<EffectChain> chain = GetSlotChain();
    ASSERT_TRUE(chain);
    Slot().ATC_Tick();
    // The row number is counted up along the knobs, so mix, output and trim must be neighbouring
    // rows in this order, starting at kMixIndex.
    int row = Effect::kMixIndex;
    for (CtrlQuellixKnob* knob : {Slot().GetMixKnob(), Slot().GetOutputKnob(), Slot().GetTrimKnob()})
    {
        const float live = chain->GetQuellixValue(static_cast<int>(kSlot), row++);
        // A negative live value means there is none to show, and the knob's own value stands in
        // for it.
        EXPECT_FLOAT_EQ(knob->GetModulationPosition(), live >= 0.0f ? live : knob->FloatValue());
    }
    // Nothing modulates the mix here, so its live value is the base 0.2.
    EXPECT_NEAR(Slot().GetMixKnob()->GetModulationPosition(), 0.2f, 1e-4f);
    StopAudio();
}

// --- drag start ---------------------------------------------------------------------------

TEST_F(EffectSlotEditorTest, DraggingTheStripElevenPixelsStartsASlotDrag)
{
    ShowSlot(kKinds[0].identity, Effect::kDelay);
    std::vector<std::pair<TPoint<int>, int>> raised;
    Slot().SetListener(EffectPanel::kDragStartEvent,
                       [&](const CtrlEvent& e) { raised.push_back({e.GetPoint(), e.GetModifiers()}); });
    const VCtrl::TRect<int> slot = Slot().AbsRect();
    const TPoint<int> press{slot.x + 100, slot.y + 10}; // the strip, clear of the switch
    Drive().Press(press);
    Drive().Move({press.x + 10, press.y});
    EXPECT_TRUE(raised.empty()) << "10 pixels start nothing";
    // Shift is held before the deciding move, because the event reports the modifiers of that
    // moment.
    Hold(CtrlEvent::kShift);
    Drive().Move({press.x + 11, press.y + 3});
    ASSERT_EQ(raised.size(), 1u);
    // The press was at (100, 10) inside the editor and the pointer moved by (11, 3), which gives
    // (111, 13): the event holds the current point, not the pressed one.
    EXPECT_EQ(raised[0].first, TPoint<int>(111, 13)) << "in the slot editor's coordinates";
    EXPECT_NE(raised[0].second & CtrlEvent::kShift, 0);
    Drive().Release({press.x + 11, press.y + 3});
    // Lets go of Shift so the second gesture runs without modifiers.
    Hold(0);

    raised.clear();
    const TPoint<int> body{slot.x + 400, slot.y + 250}; // below the strip
    Drive().Press(body);
    Drive().Move({body.x + 40, body.y});
    Drive().Release({body.x + 40, body.y});
    EXPECT_TRUE(raised.empty()) << "a press outside the collapse area never starts one";
}

// --- skin and pictures --------------------------------------------------------------------

TEST_F(EffectSlotEditorTest, TheSkinHoldsEveryControlTheSlotEditorConnects)
{
    SkinLint::Entry entry{"Products/Torva/Resources/Effects/EffectPanel.skin",
                          {{"MixKnob", "CtrlQuellixKnob"},
                           {"OutputKnob", "CtrlQuellixKnob"},
                           {"TrimKnob", "CtrlQuellixKnob"},
                           {"EffectTypeCombo", "CtrlButton"},
                           {"ActiveButton", "CtrlButton"},
                           {"LastPresetButton", "CtrlButton"},
                           {"NextPresetButton", "CtrlButton"},
                           {"EffectPanel", "CtrlPanel"}}};
    // Each problem becomes its own failure, so one run lists them all.
    for (const std::string& problem : SkinLint::CheckEntry(entry, TORVA_SOURCE_ROOT)) ADD_FAILURE() << problem;
    ShowSlot(kKinds[0].identity, Effect::kDelay);
    EXPECT_NE(Slot().GetEditorContainer(), nullptr);
    EXPECT_EQ(Slot().GetTypeEditor()->GetParent(), Slot().GetEditorContainer());
    EXPECT_EQ(Slot().GetTypeEditor()->ID(), EffectPanel::kEditorID);
    // These IDs double as message types for the knobs, so a change in the skin would send their
    // values to another row.
    EXPECT_EQ(Slot().GetMixKnob()->ID(), 92);
    EXPECT_EQ(Slot().GetOutputKnob()->ID(), 93);
    EXPECT_EQ(Slot().GetTrimKnob()->ID(), 94);
    EXPECT_TRUE(Slot().GetTrimKnob()->IsEnabled()) << "a Delay has an input trim";
    // The same slot with another type: the trim knob follows what the type offers, while the mix
    // knob stays enabled.
    ShowSlot(kKinds[0].identity, Effect::kGain);
    EXPECT_FALSE(Slot().GetTrimKnob()->IsEnabled()) << "a Gain has none";
    EXPECT_TRUE(Slot().GetMixKnob()->IsEnabled());
}

// Draws four states at each scale (open, folded, modulated and empty) and joins them in one strip
// for a single comparison.
TEST_F(EffectSlotEditorTest, GoldenEffectSlot)
{
    for (float scale : {1.0f, 2.0f})
    {
        SCOPED_TRACE(scale);
        std::vector<VFoundation::VObjectRef<VCtrl::VImage>> pictures;
        ShowSlot(kKinds[0].identity, Effect::kDelay);
        pictures.push_back(DrawPanel(Slot(), scale));
        Slot().SetIconicState(true);
        pictures.push_back(DrawPanel(Slot(), scale));
        // Unfolds again before the modulated state, which would otherwise be drawn folded.
        Slot().SetIconicState(false);
        ModulateSlot(static_cast<Defines::QuellixSources>(5), 1, 0.3f);
        SetRow(MessageType::e_setFXMix, 0.25f, static_cast<Defines::QuellixSources>(5));
        // Selects the source that was just given a depth on a parameter and on the mix, so the
        // picture shows both as modulated.
        Slot().SetQuellixSource(static_cast<Defines::QuellixSources>(5));
        pictures.push_back(DrawPanel(Slot(), scale));
        Slot().DoSendEffectChangeMessage(Effect::kNoEffect);
        // Settling delivers the removal and rebuilds the editor on the chain's answer, so Slot()
        // is asked for again when the empty state is drawn.
        SettleSlot();
        pictures.push_back(DrawPanel(Slot(), scale));
        // Side by side, in pixels, whatever the scale they were drawn at.
        const unsigned gap = static_cast<unsigned>(8 * scale);
        // Starts with one gap and adds a picture and a gap each time, so four pictures have five
        // gaps, one at each end.
        unsigned width = gap;
        unsigned height = 0;
        for (const auto& picture : pictures)
        {
            ASSERT_TRUE(picture);
            width += picture->GetWidth() + gap;
            height = std::max(height, picture->GetHeight());
        }
        VCtrl::OffscreenGraphicsContext all;
        // The strip is drawn at scale 1 because its size is already in pixels; the larger scale
        // would double it again.
        ASSERT_TRUE(all.StartDrawing(width, height + 2 * gap, 1.0f, 0, 0));
        VCtrl::GraphicsContext& g = *all.GetGraphicsContext();
        g.DrawRectSolid(VCtrl::TRect<int>(0, 0, static_cast<int>(width), static_cast<int>(height + 2 * gap)),
                        Styles::GetNamedColour(SString("PanelDarkest")));
        int x = static_cast<int>(gap);
        for (const auto& picture : pictures)
        {
            // Sizes on the strip are in pixels, but the source rect below is in points: a picture
            // 400 pixels wide drawn at 2x has a source width of 200. At 1x the two are equal.
            const int w = static_cast<int>(picture->GetWidth());
            const int h = static_cast<int>(picture->GetHeight());
            // The source rect is in the picture's points.
            g.DrawImage(*picture, x, static_cast<int>(gap), w, h, 0, 0, static_cast<int>(std::lround(w / scale)),
                        static_cast<int>(std::lround(h / scale)));
            x += w + static_cast<int>(gap);
        }
        ASSERT_TRUE(all.StopDrawing());
        ASSERT_TRUE(all.GetImage());
        EXPECT_TRUE(VCtrl::TestSupport::MatchesGolden(*all.GetImage(), TORVA_GOLDEN_DIR,
                                                      scale == 1.0f ? "effect-slot.png" : "effect-slot@2x.png"));
        // The next pass starts with no editor, so nothing of this scale's last state is carried
        // into its pictures.
        DropSlot();
    }
}

} // namespace
} // namespace TorvaTest
