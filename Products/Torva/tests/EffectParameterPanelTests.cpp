// The effect parameter panel on the real instrument: its generated skins,
// the gestures of its knobs, menus and switches through the root, the
// audio side's answers, undo, learn, tooltips and the live positions.

#include "EffectEditorBench.h"

#include "Binding.h"
#include "BindingMap.h"
#include "CToolTipProviderRequest.h"
#include "CtrlButton.h"
#include "CtrlPopupButton.h"
#include "CtrlQuellixKnob.h"
#include "FieldDriver.h"
#include "Torva2_EditBox.h"
#include "Options.h"
#include "GoldenImage.h"
#include "OffscreenGraphicsContext.h"
#include "SkinLint.h"
#include "Styles.h"

#include <chrono>
#include <cmath>
#include <filesystem>
#include <set>
#include <thread>

#include <X11/keysym.h>

namespace TorvaTest {
namespace {

using VCtrl::CtrlQuellixKnob;
using VCtrl::QuellixBase;
using VCtrl::TPoint;

// The fields are chain kind, engine, pad and layer, counted from 0; a level the chain does not
// have is -1. This one reads as "Engine 1 Pad 1 Layer 1" in names, and the engine chain below as
// "Engine 2".
constexpr SlotIdentity kLayerChain{Defines::kLayerEffectChain, 0, 0, 0};
constexpr SlotIdentity kEngineChain{Defines::kEngineEffectChain, 1, -1, -1};
// Counted from 0, so this slot appears as "FX 3" in undo texts, paths and identifiers.
constexpr unsigned kSlot = 2;
constexpr int kFeedback = 1; // the Delay's second parameter
constexpr int kSync = 5;     // its two-state switch

// A negative dy moves the pointer up, which raises a knob's value.
TPoint<int> Shifted(const TPoint<int>& p, int dy)
{
    return {p.x, p.y + dy};
}

class EffectParameterPanelTest : public EffectEditorBench
{
protected:
    float Base(int parameter) const
    {
        // NaN compares unequal to everything, so without an effect in the slot a test fails on its
        // comparison instead of reading through a null pointer.
        if (!GetSlotEffect()) return NAN;
        return GetSlotEffect()->GetParameter(static_cast<unsigned>(parameter), Defines::ActualParameter);
    }
    // Reads the same parameter as Base does, but in the column of a modulation source, where the
    // value is a depth.
    float Depth(int parameter, Defines::QuellixSources source) const
    {
        if (!GetSlotEffect()) return NAN;
        return GetSlotEffect()->GetParameter(static_cast<unsigned>(parameter), source);
    }
    // The Feedback's base changed on the audio side with its answer still
    // waiting in the editor queue.
    void ModulateSlotQuietly(float value)
    {
        IEditorDelegate::Port* port = m_torva->GetMessagePort();
        VFoundation::VObjectRef<VMessaging::Message> message = port->GetAllocatableMessage(EffectMessage::TheClass());
        message->SetMessageType(MessageType::e_setFXParameter);
        // The indices say which slot, in the order engine, pad, layer, slot. The values say what
        // to set: parameter, column (0 is the base) and the new value.
        message->SetMessageIndicies({m_identity.engine, m_identity.pad, m_identity.layer, static_cast<int32_t>(m_slot)});
        message->SetMessageValues({VFoundation::VValue(kFeedback), VFoundation::VValue(0), VFoundation::VValue(value)});
        // A failed assertion here returns from this helper only; the calling test goes on.
        ASSERT_TRUE(port->PostMessageToSynth(message));
        Block();
    }
    std::string ToolTip(VCtrl::Ctrl* control)
    {
        VFoundation::VString text;
        VCtrl::TRect<int> rect;
        // Asks the panel directly instead of hovering, so no pointer position or delay is
        // involved.
        m_panel->GetToolTipText(VCtrl::CToolTipProviderRequest(VFoundation::VObjectRef<VCtrl::Ctrl>(control), {}, 0, 0),
                                text, rect);
        return text.StdString();
    }
};

// --- generated skins ------------------------------------------------------------

TEST_F(EffectParameterPanelTest, EveryGeneratedSkinBindsTheCataloguesControlsOfTheirClasses)
{
    std::set<std::string> files;
    for (int t = 1; t < Effect::kNumberOfEffectTypes; ++t)
    {
        const EffectSkinTable::Entry& entry = EffectSkinTable::Get(t);
        // Types with an editor of another kind have no generated panel to check.
        if (entry.kind != EffectSkinTable::EditorKind::kParameterPanel) continue;
        const auto type = static_cast<Effect::EEffectType>(t);
        SCOPED_TRACE(Effect::EffectTypeToString(type));
        files.insert(entry.skin);
        // Needed only to ask which control class each parameter should have; the panel below is
        // built from the skin name and the type alone.
        Effect effect(m_torva->GetSongInfo());
        effect.SetEffect(type, m_torva->GetSongInfo(), false);
        EffectParameterPanel panel{VFoundation::SString(entry.skin), static_cast<unsigned>(t)};
        // A panel binds at most twelve controls, however many parameters the type has.
        const int expected = std::min(12, Effect::GetNumberOfParametersForEffect(type));
        EXPECT_EQ(panel.GetBoundControlCount(), expected);
        SkinLint::Entry lint{entry.skin, {}};
        std::vector<std::string> names;
        for (int i = 0; i < expected; ++i)
        {
            VCtrl::Ctrl* control = panel.GetBoundControl(i);
            ASSERT_NE(control, nullptr) << "Control" << i + 1;
            // Names count from 1 and IDs from 0: Control1 has ID 0, which is the parameter it
            // edits.
            EXPECT_EQ(control->ID(), i);
            EXPECT_STREQ(control->ClassName(), EffectSkinTable::ControlClass(effect, i)) << "Control" << i + 1;
            names.push_back("Control" + std::to_string(i + 1));
        }
        // A second loop, run once names has stopped growing. Growth moves the strings, and a
        // c_str() taken earlier could then point to freed memory.
        for (size_t i = 0; i < names.size(); ++i)
            lint.connections.push_back({names[i].c_str(), EffectSkinTable::ControlClass(effect, static_cast<int>(i))});
        // Kept in a named variable because lint.skinFile takes its pointer, which must stay valid
        // through CheckEntry.
        const std::string relative = std::string("Effects/FX/") + entry.skin;
        lint.skinFile = relative.c_str();
        for (const std::string& problem : SkinLint::CheckEntry(lint, TORVA_PACK_FOLDER)) ADD_FAILURE() << problem;
    }
    EXPECT_EQ(files.size(), 33u) << "one file per entry, the six modelled filters sharing one";
    size_t written = 0;
    // Counts every entry of the folder, so a stray file fails the test as much as an absent one:
    // 33 parameter panels leave nine other skins.
    for ([[maybe_unused]] const auto& file : std::filesystem::directory_iterator(TORVA_FX_SKIN_FOLDER)) ++written;
    EXPECT_EQ(written, 42u) << "with the displays' and the custom editors' skins";
}

TEST_F(EffectParameterPanelTest, ControlKindsFollowTheCatalogueAndASkinWithoutAControlLeavesItUnbound)
{
    SetSlot(kLayerChain, kSlot, Effect::kDelay);
    EXPECT_NE(dynamic_cast<VCtrl::CtrlButton*>(Control(kSync)), nullptr) << "Sync steps on and off";
    EXPECT_NE(Knob(kFeedback), nullptr);
    // The Enhancer's mode is its option; the three-parameter type binds three.
    SetSlot(kLayerChain, kSlot, Effect::kEnhancer);
    auto* popup = dynamic_cast<VCtrl::CtrlPopupButton*>(Control(1));
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(popup->GetItemCount(), 4u);
    EXPECT_EQ(m_panel->GetBoundControlCount(), 3);
    // A skin that is not there binds nothing, and every operation skips.
    EffectParameterPanel missing{VFoundation::SString("NoSuchSkin.skin"), Effect::kDelay};
    missing.SetDelegate(m_torva);
    EXPECT_EQ(missing.GetBoundControlCount(), 0);
    missing.UpdateToMatchEffect(GetSlotEffectRef(), true, -1);
    missing.SetQuellixSource(Defines::Slot3);
    missing.ATC_Tick();
}

// --- gestures -------------------------------------------------------------------

TEST_F(EffectParameterPanelTest, ABaseDragPostsColumnZeroRecordsItsUndoAtThePressAndUndoRestoresIt)
{
    // The same gesture on two chain kinds, to show that the posted indices and the undo text
    // follow the slot's identity.
    for (const SlotIdentity& identity : {kLayerChain, kEngineChain})
    {
        SCOPED_TRACE(identity.kind);
        SetSlot(identity, kSlot, Effect::kDelay);
        const float before = Base(kFeedback);
        const int undos = UndoCount();
        // Hit-tested first: if something else lay over the knob, every later check would fail
        // without saying why.
        VCtrl::Ctrl* under = Drive().Under(KnobCentre(kFeedback));
        ASSERT_EQ(under, Control(kFeedback)) << "the knob is where the pointer goes, not "
                                             << (under ? under->ClassName() : "nothing") << " "
                                             << (under ? under->GetName().StdString() : "") << " at "
                                             << KnobCentre(kFeedback).x << "," << KnobCentre(kFeedback).y
                                             << " parent " << (under && under->GetParent() ? under->GetParent()->ClassName() : "");
        Drive().Press(KnobCentre(kFeedback));
        EXPECT_EQ(UndoCount(), undos + 1) << "recorded at the press, before anything moved";
        Drive().Move(Shifted(KnobCentre(kFeedback), -10));
        Drive().Move(Shifted(KnobCentre(kFeedback), -20));
        Drive().Release(Shifted(KnobCentre(kFeedback), -20));
        // Taken before Settle, which is what lets the answers come back to the panel.
        const int answers = m_answers;
        Settle();
        const std::vector<PostedMessage> posts = EffectPosts();
        ASSERT_FALSE(posts.empty());
        for (const PostedMessage& p : posts)
        {
            EXPECT_EQ(p.indices, (std::vector<int32_t>{identity.engine, identity.pad, identity.layer, int32_t(kSlot)}));
            EXPECT_EQ(Parameter(p), kFeedback);
            EXPECT_EQ(Column(p), 0);
        }
        EXPECT_GT(Value(posts.back()), before);
        // The model must hold the last value posted, not merely some value above the old one.
        EXPECT_FLOAT_EQ(Base(kFeedback), Value(posts.back()));
        EXPECT_GT(m_answers, answers) << "the answers reached the panel";
        EXPECT_FLOAT_EQ(Knob(kFeedback)->FloatValue(), Base(kFeedback));
        // Each number is the index plus one, and the engine chain leaves out the pad and layer it
        // does not have. The parameter's name follows after the line break.
        const std::string prefix = identity.kind == Defines::kLayerEffectChain ? "Engine 1 Pad 1 Layer 1 Delay FX 3\n"
                                                                                 : "Engine 2 Delay FX 3\n";
        EXPECT_EQ(UndoTop(), prefix + " Feedback");
        Undo();
        EXPECT_FLOAT_EQ(Base(kFeedback), before);
        // Without this the engine chain's loop would also see the layer chain's posts, whose
        // indices differ.
        m_recorder.seen.clear();
    }
}

TEST_F(EffectParameterPanelTest, WithASlotSourceTheRingDragsTheDepthAndTheDiscDragsBoth)
{
    SetSlot(kEngineChain, kSlot, Effect::kDelay);
    SelectSource(Defines::Slot3);
    ASSERT_TRUE(Knob(kFeedback)->IsDrawingSecondary());
    const float base = Base(kFeedback);
    ASSERT_EQ(Drive().Under(RingPoint(kFeedback)), Control(kFeedback));
    // GetDragMode takes a point relative to the knob, so the knob's absolute origin is subtracted
    // from the root position.
    ASSERT_EQ(Knob(kFeedback)->GetDragMode(TPoint<int>(RingPoint(kFeedback).x - Knob(kFeedback)->AbsRect().x, RingPoint(kFeedback).y - Knob(kFeedback)->AbsRect().y), 0),
              QuellixBase::eDragSecondary)
        << RingPoint(kFeedback).x << " normal " << Knob(kFeedback)->GetNormalRect().x << ","
        << Knob(kFeedback)->GetNormalRect().width << " abs " << Knob(kFeedback)->AbsRect().x;

    Drive().Drag(RingPoint(kFeedback), Shifted(RingPoint(kFeedback), -40));
    Settle();
    std::vector<PostedMessage> posts = EffectPosts();
    ASSERT_FALSE(posts.empty());
    // A source's enum value is also its column, so the ring's posts carry Slot3 and none may carry
    // 0.
    for (const PostedMessage& p : posts) EXPECT_EQ(Column(p), Defines::Slot3) << "the depth only";
    EXPECT_GT(Depth(kFeedback, Defines::Slot3), 0.0f);
    EXPECT_FLOAT_EQ(Base(kFeedback), base);
    EXPECT_NE(UndoTop().find("Feedback"), std::string::npos);
    Undo();
    EXPECT_FLOAT_EQ(Depth(kFeedback, Defines::Slot3), 0.0f) << "undone in the source's column";

    m_recorder.seen.clear();
    AdvanceClock(1000.0); // a new gesture, no double click
    Drive().Drag(KnobCentre(kFeedback), Shifted(KnobCentre(kFeedback), -15));
    Settle();
    posts = EffectPosts();
    // Guards the two indexed reads below; a drag of the disc posts at least one pair.
    ASSERT_GE(posts.size(), 2u);
    EXPECT_EQ(Column(posts[0]), 0);
    EXPECT_EQ(Column(posts[1]), Defines::Slot3) << "both parts: the base, then the depth";
}

TEST_F(EffectParameterPanelTest, MenuResetEditAndRemoveAllModulation)
{
    SetSlot(kLayerChain, kSlot, Effect::kDelay);
    // Read from the effect instead of written as a number, so the test holds if the Delay's
    // default changes.
    const float reset = GetSlotEffect()->GetDefaultValue(kFeedback);
    ModulateSlot(Defines::Slot1, kFeedback, 0.25f);
    // Moves the base to 0.9 first, so that Reset has something to change.
    ModulateSlot(Defines::ActualParameter, kFeedback, 0.9f);
    m_panel->UpdateToMatchEffect(GetSlotEffectRef(), true, -1);

    Drive().RightClick(KnobCentre(kFeedback));
    VFoundation::VObjectRef<VCtrl::CtrlOptionMenu> menu = OpenMenu();
    ASSERT_TRUE(menu);
    EXPECT_EQ(Titles(*menu), (std::vector<std::string>{"Reset", "Edit", "", "Remove all modulation from this control"}));
    const int undos = UndoCount();
    Choose(ItemNamed(*menu, "Reset"));
    Settle();
    ASSERT_EQ(EffectPosts().size(), 1u);
    EXPECT_EQ(Column(EffectPosts()[0]), 0);
    EXPECT_FLOAT_EQ(Base(kFeedback), reset);
    EXPECT_EQ(UndoCount(), undos) << "menu actions record no undo";

    m_recorder.seen.clear();
    Drive().RightClick(KnobCentre(kFeedback));
    menu = OpenMenu();
    ASSERT_TRUE(menu);
    Choose(ItemNamed(*menu, "Remove all modulation from this control"));
    Settle();
    const std::vector<PostedMessage> posts = EffectPosts();
    // One post for each modulation source, columns 1 to 28 in order, whether or not the source had
    // a depth. Column 0 is the base and must not be among them. A change in the number of sources
    // changes this count.
    ASSERT_EQ(posts.size(), 28u);
    for (size_t i = 0; i < posts.size(); ++i)
    {
        EXPECT_EQ(Column(posts[i]), static_cast<int>(i) + 1);
        EXPECT_FLOAT_EQ(Value(posts[i]), 0.0f);
    }
    EXPECT_FLOAT_EQ(Depth(kFeedback, Defines::Slot1), 0.0f);
    EXPECT_FLOAT_EQ(Base(kFeedback), reset) << "the base stays";
}

TEST_F(EffectParameterPanelTest, DoubleClickResetsByTheSettingOrOpensTypedEntry)
{
    SetSlot(kLayerChain, kSlot, Effect::kDelay);
    ModulateSlot(Defines::ActualParameter, kFeedback, 0.9f);
    const float reset = GetSlotEffect()->GetDefaultValue(kFeedback);
    // The option decides what a double click does. It is set explicitly for each half of the test
    // and is left true at the end.
    ASSERT_TRUE(Options::WriteBoolean(VFoundation::SString("DoubleClickResets"), true));
    Drive().DoubleClick(KnobCentre(kFeedback));
    Settle();
    EXPECT_FLOAT_EQ(Base(kFeedback), reset);

    ModulateSlot(Defines::ActualParameter, kFeedback, 0.9f);
    m_panel->UpdateToMatchEffect(GetSlotEffectRef(), true, -1);
    ASSERT_TRUE(Options::WriteBoolean(VFoundation::SString("DoubleClickResets"), false));
    // Taken before the edit: taking the root's box drops an edit's listeners.
    auto& field = *static_cast<VCtrl::Torva2_TextField*>(Root().GetFieldEditor()->GetPlatformField());
    const int undos = UndoCount();
    Drive().DoubleClick(KnobCentre(kFeedback));
    // Put back before the next assertion, which would leave the test on failure with the option
    // still false.
    ASSERT_TRUE(Options::WriteBoolean(VFoundation::SString("DoubleClickResets"), true));
    ASSERT_FALSE(field.IsHidden()) << "typed entry opened instead of a reset";
    Settle();
    EXPECT_FLOAT_EQ(Base(kFeedback), 0.9f) << "no reset";
    m_recorder.seen.clear();

    // The effect's own text of a value comes back as that value.
    VFoundation::SString typed;
    // The text may be rounded, so the expected value is what the text parses back to, not 0.4
    // itself.
    GetSlotEffect()->GetStringParameter(kFeedback, typed, 0.4f);
    const float expected = GetSlotEffect()->StringToValue01(kFeedback, typed.CString());
    VCtrl::TestSupport::FieldDriver keys(field);
    // Command-A selects the whole old text so that typing replaces it, and Return commits the
    // entry.
    keys.Tap(XK_a, VCtrl::CtrlEvent::kCommand, "a");
    keys.Type(typed.StdString());
    keys.Tap(XK_Return, 0, "\r");
    EXPECT_TRUE(field.IsHidden());
    Settle();
    const std::vector<PostedMessage> posts = EffectPosts();
    ASSERT_FALSE(posts.empty()) << typed.CString();
    EXPECT_EQ(Column(posts.back()), 0);
    EXPECT_NEAR(Value(posts.back()), expected, 1e-4f);
    EXPECT_NEAR(Base(kFeedback), expected, 1e-4f);
    // A double click is two presses and each may record one undo, so the typed entry itself must
    // add none.
    EXPECT_LE(UndoCount(), undos + 2) << "only the presses of the double click record";
    ASSERT_TRUE(Options::WriteBoolean(VFoundation::SString("DoubleClickResets"), true));
}

TEST_F(EffectParameterPanelTest, TheSwitchPostsOneOrZero)
{
    SetSlot(kLayerChain, kSlot, Effect::kDelay);
    auto* sync = dynamic_cast<VCtrl::CtrlButton*>(Control(kSync));
    ASSERT_NE(sync, nullptr);
    // The state before the click decides the expected value, so the test works from either
    // setting.
    const bool was = sync->BoolValue();
    Drive().Click(RootDriver::CentreOf(*sync));
    Settle();
    ASSERT_EQ(EffectPosts().size(), 1u);
    EXPECT_EQ(Parameter(EffectPosts()[0]), kSync);
    EXPECT_FLOAT_EQ(Value(EffectPosts()[0]), was ? 0.0f : 1.0f);
    EXPECT_EQ(sync->BoolValue(), !was);
    EXPECT_EQ(ToolTip(sync), std::string("Sync: ") + (was ? "Off" : "On"));
}

TEST_F(EffectParameterPanelTest, EnteringAndLeavingAKnobPostsItsHighlightMaskThenZero)
{
    SetSlot(kLayerChain, kSlot, Effect::kDelay);
    ModulateSlot(Defines::Slot2, kFeedback, 0.3f);
    ModulateSlot(Defines::Macro1, kFeedback, -0.3f);
    // Drops highlights posted while the slot was set up, so that exactly two remain: one for
    // entering and one for leaving.
    m_highlights.clear();
    Drive().Move(KnobCentre(kFeedback));
    Drive().Move(TPoint<int>(5, 5));
    Settle();
    ASSERT_EQ(m_highlights.size(), 2u);
    // One bit per source with a depth on this knob, at the source's enum value. A negative depth
    // sets its bit as well, as Macro1 shows.
    EXPECT_EQ(m_highlights[0], (1 << Defines::Slot2) | (1 << Defines::Macro1));
    EXPECT_EQ(m_highlights[1], 0);

    // The opposite direction: hovering over a source marks the knobs it modulates. Parameter 0 has
    // no depth and must stay unmarked.
    m_panel->QuellixSourceEntered(Defines::Slot2);
    EXPECT_TRUE(Knob(kFeedback)->IsModulated());
    EXPECT_FALSE(Knob(0)->IsModulated());
    m_panel->QuellixSourceExited();
    EXPECT_FALSE(Knob(kFeedback)->IsModulated());
}

TEST_F(EffectParameterPanelTest, ARefreshMidDragLeavesTheKnobAloneUnlessItComesFromTheAudioSide)
{
    SetSlot(kLayerChain, kSlot, Effect::kDelay);
    Drive().Press(KnobCentre(kFeedback));
    Drive().Move(Shifted(KnobCentre(kFeedback), -20));
    const float dragged = Knob(kFeedback)->FloatValue();
    // The answer has to stay queued: if it were delivered here, it could refresh the knob before
    // the two explicit calls below are compared.
    ModulateSlotQuietly(0.05f);
    // With false the refresh counts as the editor's own, and the knob under the pointer keeps its
    // dragged value although the model now holds 0.05. With true and the parameter's index, the
    // model's value wins even in mid-drag.
    m_panel->UpdateToMatchEffect(GetSlotEffectRef(), false, -1);
    EXPECT_FLOAT_EQ(Knob(kFeedback)->FloatValue(), dragged);
    m_panel->UpdateToMatchEffect(GetSlotEffectRef(), true, kFeedback);
    EXPECT_FLOAT_EQ(Knob(kFeedback)->FloatValue(), Base(kFeedback));
    Drive().Release(Shifted(KnobCentre(kFeedback), -20));
}

TEST_F(EffectParameterPanelTest, PerVoiceSourcesShowARingOnLayerChainsOnly)
{
    SetSlot(kLayerChain, kSlot, Effect::kDelay);
    SelectSource(Defines::Velocity);
    EXPECT_TRUE(Knob(kFeedback)->IsDrawingSecondary());
    // No source is selected again after the chain changes, so the ring must go away through
    // SetSlot alone.
    SetSlot(kEngineChain, kSlot, Effect::kDelay);
    EXPECT_FALSE(Knob(kFeedback)->IsDrawingSecondary());
    SelectSource(Defines::Slot1);
    EXPECT_TRUE(Knob(kFeedback)->IsDrawingSecondary());
    // The base is no modulation source, so selecting it leaves no depth to draw.
    SelectSource(Defines::ActualParameter);
    EXPECT_FALSE(Knob(kFeedback)->IsDrawingSecondary());
}

TEST_F(EffectParameterPanelTest, TooltipsNameTheSourceAndTheEndValue)
{
    SetSlot(kLayerChain, kSlot, Effect::kDelay);
    VCtrl::Ctrl* knob = Control(kFeedback);
    VFoundation::SString valueText;
    // Formatted from the value the knob shows, so the tooltip is compared with the effect's own
    // text.
    GetSlotEffect()->GetStringParameter(kFeedback, valueText, knob->FloatValue());
    // rfind with position 0 finds a match only at the start, which makes this a test of the
    // prefix.
    EXPECT_EQ(ToolTip(knob).rfind("Feedback: ", 0), 0u) << ToolTip(knob);
    EXPECT_NE(ToolTip(knob).find(valueText.StdString()), std::string::npos);
    EXPECT_EQ(ToolTip(knob).find(" -> "), std::string::npos);

    ModulateSlot(Defines::Slot1, kFeedback, 0.2f);
    SelectSource(Defines::Slot1);
    const std::string text = ToolTip(knob);
    // Taken from the host, so the test does not depend on how a source is named.
    const std::string source = m_torva->GetTorvaAsQuellixHost()->GetQuellixSourceDisplayName(Defines::Slot1, false, false).StdString();
    EXPECT_EQ(text.rfind(source + " -> Feedback:\n", 0), 0u) << text;
    VFoundation::SString end;
    // The end value is the base plus the depth, held within 0 to 1: a base of 0.9 with 0.2 ends at
    // 1, not 1.1.
    GetSlotEffect()->GetStringParameter(kFeedback, end, std::clamp(Base(kFeedback) + 0.2f, 0.0f, 1.0f));
    EXPECT_NE(text.find(" -> " + end.StdString()), std::string::npos) << text;
    // The switch keeps its plain text even while Slot1 is the selected source.
    EXPECT_EQ(ToolTip(Control(kSync)).rfind("Sync: ", 0), 0u);
}

TEST_F(EffectParameterPanelTest, EachControlLearnsABindingThatPostsItsPrototypeWithTheValueInValueTwo)
{
    SetSlot(kLayerChain, kSlot, Effect::kDelay);
    VFoundation::VObjectRef<Binding> binding;
    m_panel->GetBindingForControl(Control(kFeedback), binding);
    ASSERT_TRUE(binding);
    EXPECT_EQ(std::string(binding->GetPath().CString()), "Engine 1 | Pad 1 | Layer 1 | Delay | FX 3");
    EXPECT_EQ(std::string(binding->GetName().CString()), "Feedback");
    EXPECT_EQ(binding->GetBindingType(), Binding::kContinuous);
    EXPECT_FLOAT_EQ(binding->GetMin(), 0.0f);
    EXPECT_FLOAT_EQ(binding->GetMax(), 1.0f);
    VMessaging::Message* prototype = binding->GetMessagePrototype();
    ASSERT_NE(prototype, nullptr);
    // The prototype needs room for four indices and at least three values, because the stuffer
    // writes the controller's value into value 2, after the parameter and the column.
    EXPECT_TRUE(prototype->IsKindOfClass(VMessaging::TMessage<4, 4>::TheClass()));
    EXPECT_EQ(prototype->GetMessageType(), static_cast<uint32_t>(MessageType::e_setFXParameter));
    EXPECT_EQ(prototype->GetMessageIndex(3), static_cast<int32_t>(kSlot));
    EXPECT_EQ(prototype->GetMessageValue(0).ValueAsInt(), kFeedback);
    EXPECT_EQ(prototype->GetMessageValue(1).ValueAsInt(), 0);

    // A controller move: the map's copy with the value stuffed in.
    VFoundation::VObjectRef<VMessaging::Message> moved =
        m_torva->GetMessagePort()->GetAllocatableMessage(VMessaging::TMessage<4, 4>::TheClass());
    // The value goes into a copy, so the prototype stays unchanged for the next move.
    moved->CopyFrom(*prototype);
    binding->GetStuffer()(0.625f, moved.get());
    // The getter must read the place the stuffer wrote. 0.625 is 5/8, which a float holds exactly.
    EXPECT_FLOAT_EQ(binding->GetGetter()(moved.get()), 0.625f);
    ASSERT_TRUE(m_torva->GetMessagePort()->PostMessageToSynth(moved));
    Settle();
    EXPECT_FLOAT_EQ(Base(kFeedback), 0.625f);
    EXPECT_FLOAT_EQ(Knob(kFeedback)->FloatValue(), 0.625f) << "the answer refreshed the knob";
}

TEST_F(EffectParameterPanelTest, TheTickShowsTheLivePositionTheAudioSideComputed)
{
    SetSlot(kLayerChain, kSlot, Effect::kDelay);
    StartAudio();
    ModulateSlot(Defines::ActualParameter, kFeedback, 0.7f);
    WaitForAudioSide();
    const float live = GetSlotChain()->GetQuellixValue(static_cast<int>(kSlot), kFeedback);
    m_panel->ATC_Tick();
    // A negative result means there is no live position, and the ring then rests on the knob's own
    // value. Both outcomes are accepted, as nothing here modulates the parameter.
    if (live >= 0.0f)
        EXPECT_FLOAT_EQ(Knob(kFeedback)->GetModulationPosition(), live);
    else
        EXPECT_FLOAT_EQ(Knob(kFeedback)->GetModulationPosition(), Knob(kFeedback)->FloatValue());
    StopAudio();
}

// A macro is a real source the audio thread sums into the master chain's
// slot every block: the ring's position is the value it computed, at every
// tick, while the blocks run on the host's thread (and TSan watches both).
TEST_F(EffectParameterPanelTest, TheTickFollowsAMacroDrivingTheParameterWhileBlocksRun)
{
    constexpr SlotIdentity kMaster{Defines::kMasterEffectChain, -3, -1, -1};
    SetSlot(kMaster, kSlot, Effect::kDelay);
    ModulateSlot(Defines::ActualParameter, kFeedback, 0.2f);
    ModulateSlot(Defines::Macro1, kFeedback, 0.5f);
    IEditorDelegate::Port* port = m_torva->GetMessagePort();
    StartAudio();
    for (float macro : {0.6f, 0.2f, 1.0f})
    {
        SCOPED_TRACE(macro);
        ASSERT_TRUE(port->PostMessageToSynth(MessageType::e_setMacroValue, {0}, {macro}));
        WaitForAudioSide();
        // Base plus depth times macro: 0.6 gives 0.5, 0.2 gives 0.3 and 1.0 gives 0.7. All lie
        // below 1, so no limit hides a wrong sum, and each differs from the one before, so a stale
        // value is noticed.
        const float expected = 0.2f + 0.5f * macro;
        // The loop ends as soon as the value matches. Five seconds is just the limit, and running
        // into it fails at the check after the loop.
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        float live = -1.0f;
        // Ticks as the editor runs them while the audio thread moves on.
        while (std::chrono::steady_clock::now() < until)
        {
            live = GetSlotChain()->GetQuellixValue(static_cast<int>(kSlot), kFeedback);
            m_panel->ATC_Tick();
            if (std::fabs(live - expected) < 1e-4f) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        EXPECT_NEAR(live, expected, 1e-4f) << "the block summed the macro's depth";
        // The value was read before the tick inside the loop. One more tick makes sure that the
        // ring is drawn from the settled value.
        m_panel->ATC_Tick();
        EXPECT_NEAR(Knob(kFeedback)->GetModulationPosition(), expected, 1e-4f) << "within one tick";
        EXPECT_FLOAT_EQ(Knob(kFeedback)->FloatValue(), 0.2f) << "the base stays";
    }
    StopAudio();
}

// The audio thread flips a source between unipolar and bipolar while the
// editor shows that source: the panel reads the atomic flag, never the gain
// row the handler rewrites (TSan sees both threads).
TEST_F(EffectParameterPanelTest, TheRingsPolarityFollowsTheSourceWhileTheAudioThreadChangesIt)
{
    SetSlot(kLayerChain, kSlot, Effect::kDelay);
    IEditorDelegate::Port* port = m_torva->GetMessagePort();
    StartAudio();
    for (int round = 0; round < 30; ++round)
    {
        // The mode alternates, starting with bipolar, so each round expects the opposite of the
        // round before and a stale flag fails.
        const bool unipolar = round % 2 == 1;
        ASSERT_TRUE(port->PostMessageToSynth(MessageType::e_setModulationSourcePolarMode, {0},
                                             {static_cast<int>(Defines::Slot1), unipolar}));
        // Shown again and again while the audio thread handles the change.
        for (int k = 0; k < 50; ++k) m_panel->SetQuellixSource(Defines::Slot1);
        WaitForAudioSide();
        // The wait guarantees that the change is done, and showing the source again makes the knob
        // take the new polarity.
        m_panel->SetQuellixSource(Defines::Slot1);
        EXPECT_EQ(Knob(kFeedback)->IsPolar(), !unipolar) << "round " << round;
    }
    StopAudio();
}

// Through the real learning controller: learn mode on, the knob clicked,
// a controller moved on channel 3; the binding map learns it, and the next
// move posts the panel's prototype with the value, which sets the model.
TEST_F(EffectParameterPanelTest, LearningAKnobThroughTheRootThenAControllerMoveSetsTheParameter)
{
    SetSlot(kLayerChain, kSlot, Effect::kDelay);
    // Starts from an empty map, so the count of one below can only be the binding learned here.
    m_torva->GetBindingMap()->RemoveAllBindings();
    ASSERT_TRUE(Root().IsLearnable(Knob(kFeedback))) << "the panel registered its controls";
    ASSERT_TRUE(Root().IsLearnable(Control(kSync)));
    const float before = Base(kFeedback);
    const int undos = UndoCount();
    Root().SetMIDILearnState(true);
    // In learn mode a click picks the knob as the target instead of editing it.
    Drive().Click(KnobCentre(kFeedback));
    EXPECT_EQ(Root().GetLearnTarget(), Knob(kFeedback));
    Settle();
    ASSERT_TRUE(m_torva->HasPendingLearnBinding()) << "the learn request reached the audio side";
    const auto move = [this](unsigned char value) {
        m_host.ClearEvents();
        // 0xB2 is a control change on the third MIDI channel, which is index 2 in the map's
        // lookup; 21 is the controller number.
        m_host.AddMidiEvent(0, 0xB2, 21, value);
        m_host.SendEvents();
        Settle();
    };
    // The first move only completes the binding; the parameter is checked after the second.
    move(10);
    EXPECT_FALSE(m_torva->HasPendingLearnBinding());
    ASSERT_EQ(m_torva->GetBindingMap()->GetAllCCBindingsFor(2, 21).size(), 1u) << "bound to channel 3, CC 21";
    Root().SetMIDILearnState(false);
    EXPECT_EQ(UndoCount(), undos) << "a learn click is no edit";
    m_recorder.seen.clear();

    move(100);
    // A smoothed binding may take a few blocks to arrive.
    for (int i = 0; i < 20 && std::fabs(Base(kFeedback) - 100.0f / 127.0f) > 1e-3f; ++i) Settle();
    const std::vector<PostedMessage> posts = EffectPosts();
    ASSERT_FALSE(posts.empty()) << "the map posted the prototype";
    // Smoothing may post several steps on the way, so every post must address the same slot and
    // parameter, but only the final value is checked.
    for (const PostedMessage& post : posts)
    {
        EXPECT_EQ(post.indices, (std::vector<int32_t>{0, 0, 0, static_cast<int32_t>(kSlot)}));
        EXPECT_EQ(Parameter(post), kFeedback);
        EXPECT_EQ(Column(post), 0);
    }
    EXPECT_NE(Base(kFeedback), before);
    EXPECT_NEAR(Base(kFeedback), 100.0f / 127.0f, 1e-3f);
    EXPECT_NEAR(Knob(kFeedback)->FloatValue(), 100.0f / 127.0f, 1e-3f) << "the answer refreshed the knob";
}

// "Edit" opens the field on the knob; the effect's own text of a value,
// typed and entered, posts that value in the base column and records no
// undo (only a press of the knob does).
TEST_F(EffectParameterPanelTest, TheEditItemTakesATypedValueAndRecordsNoUndo)
{
    SetSlot(kLayerChain, kSlot, Effect::kDelay);
    constexpr int kTime = 0;
    // Fetched before the menu opens the field, since taking it during an edit would drop that
    // edit's listeners.
    auto& field = *static_cast<VCtrl::Torva2_TextField*>(Root().GetFieldEditor()->GetPlatformField());
    const int undos = UndoCount();
    Drive().RightClick(KnobCentre(kTime));
    VFoundation::VObjectRef<VCtrl::CtrlOptionMenu> menu = OpenMenu();
    ASSERT_TRUE(menu);
    Choose(ItemNamed(*menu, "Edit"));
    ASSERT_FALSE(field.IsHidden()) << "the field opened";
    VFoundation::SString typed;
    GetSlotEffect()->GetStringParameter(kTime, typed, 0.3f);
    // Compared with what the text parses back to, because formatting 0.3 may round it.
    const float expected = GetSlotEffect()->StringToValue01(kTime, typed.CString());
    VCtrl::TestSupport::FieldDriver keys(field);
    keys.Tap(XK_a, VCtrl::CtrlEvent::kCommand, "a");
    keys.Type(typed.StdString());
    keys.Tap(XK_Return, 0, "\r");
    EXPECT_TRUE(field.IsHidden());
    Settle();
    const std::vector<PostedMessage> posts = EffectPosts();
    // Exactly one post: opening the field and typing send nothing, only Return does.
    ASSERT_EQ(posts.size(), 1u) << typed.CString();
    EXPECT_EQ(Parameter(posts[0]), kTime);
    EXPECT_EQ(Column(posts[0]), 0);
    EXPECT_NEAR(Value(posts[0]), expected, 1e-4f);
    EXPECT_NEAR(Base(kTime), expected, 1e-4f);
    EXPECT_NEAR(Knob(kTime)->FloatValue(), expected, 1e-4f);
    EXPECT_EQ(UndoCount(), undos);
}

TEST_F(EffectParameterPanelTest, AnEditWithoutAPooledMessageIsDroppedAndTheNextRefreshShowsTheModel)
{
    SetSlot(kLayerChain, kSlot, Effect::kDelay);
    const float before = Base(kFeedback);
    // Takes the free messages of the class that parameter edits use. A count above zero shows that
    // the pool had some, so the drag below really runs without one.
    ASSERT_GT(HoldPool(VMessaging::TMessage<4, 4>::TheClass()), 0u);
    Drive().Drag(KnobCentre(kFeedback), Shifted(KnobCentre(kFeedback), -20));
    // The knob follows the pointer although nothing could be posted, so for now it disagrees with
    // the model.
    EXPECT_NE(Knob(kFeedback)->FloatValue(), before);
    // Messages are available again before Settle, and still nothing arrives: the edit was dropped,
    // not kept for a later try.
    ReleasePools();
    Settle();
    EXPECT_TRUE(EffectPosts().empty());
    EXPECT_FLOAT_EQ(Base(kFeedback), before);
    // Without a drag in progress even a refresh that is not from the audio side sets the knob.
    m_panel->UpdateToMatchEffect(GetSlotEffectRef(), false, -1);
    EXPECT_FLOAT_EQ(Knob(kFeedback)->FloatValue(), before);
}

// --- layout at every editor size -----------------------------------------------

TEST_F(EffectParameterPanelTest, EveryPanelFillsItsSlotAtEveryEditorSize)
{
    // The sizes with odd numbers, 1777 by 1001 and 1151 by 651, do not divide evenly among the
    // cells, so gaps from rounding would show.
    const VCtrl::TSize<int> sizes[] = {{1150, 650}, {1400, 850}, {1777, 1001}, {2800, 1700}, {1151, 651}};
    // Two rows, one full row with a switch, a short row with an option, one control.
    for (Effect::EEffectType type : {Effect::kMaul, Effect::kDelay, Effect::kEnhancer, Effect::kGain})
    {
        SCOPED_TRACE(Effect::EffectTypeToString(type));
        SetSlot(kLayerChain, kSlot, type);
        // Built (skin loaded) before it had a rect: the boxes lay out from the first one.
        FollowTheWindow(*m_panel);
        for (const VCtrl::TSize<int>& size : sizes)
        {
            SCOPED_TRACE(std::to_string(size.width) + " x " + std::to_string(size.height));
            m_torva->sizeWindow(size.width, size.height);
            // The panel starts at 380, 420 and keeps 20 points free to the right and below: a
            // window of 1150 by 650 gives it 750 by 210.
            ASSERT_EQ(m_panel->GetRect(), VCtrl::TRect<int>(380, 420, size.width - 400, size.height - 440));
            ExpectFillsItsSlot(*m_panel);
        }
    }
    // Another type's skin loaded into the placed panel fills it at once.
    m_torva->sizeWindow(2800, 1700);
    // No rect is set after this call, so loading the skin must itself lay out the new controls in
    // the space already given.
    m_panel->LoadSkin(VFoundation::SString(EffectSkinTable::Get(Effect::kDelay).skin),
                      static_cast<unsigned>(Effect::GetNumberOfParametersForEffect(Effect::kDelay)), Effect::kDelay);
    ExpectFillsItsSlot(*m_panel);
    m_torva->sizeWindow(1400, 850);
}

TEST_F(EffectParameterPanelTest, IdentifiersByChainKind)
{
    struct Row
    {
        SlotIdentity identity;
        const char* plain;
        const char* separated;
    };
    // Which fields count depends on the kind: the aux chain takes its number from the pad field,
    // so 2 reads as "Aux 3", and the master chain shows no number at all.
    const Row rows[] = {
        {{Defines::kLayerEffectChain, 1, 6, 2}, "Engine 2 Pad 7 Layer 3 Delay FX 3", "Engine 2 | Pad 7 | Layer 3 | Delay | FX 3"},
        {{Defines::kPadEffectChain, 1, 6, -1}, "Engine 2 Pad 7 Delay FX 3", "Engine 2 | Pad 7 | Delay | FX 3"},
        {{Defines::kEngineEffectChain, 1, -1, -1}, "Engine 2 Delay FX 3", "Engine 2 | Delay | FX 3"},
        {{Defines::kAuxBusEffectChain, -4, 2, -1}, "Aux 3 Delay FX 3", "Aux 3 | Delay | FX 3"},
        {{Defines::kMasterEffectChain, -3, -1, -1}, "Master Delay FX 3", "Master | Delay | FX 3"},
    };
    // No effect is attached; the word "Delay" in the identifiers comes from the type given here.
    EffectParameterPanel panel{VFoundation::SString("Delay.skin"), Effect::kDelay};
    for (const Row& row : rows)
    {
        panel.SetIdentity(row.identity.kind, row.identity.engine, row.identity.pad, row.identity.layer, kSlot);
        // The first flag puts bars between the parts and before the slot; the second adds a line
        // break at the end.
        EXPECT_EQ(panel.GetStringIdentifier(false, false).StdString(), row.plain);
        EXPECT_EQ(panel.GetStringIdentifier(true, false).StdString(), row.separated);
        EXPECT_EQ(panel.GetStringIdentifier(false, true).StdString(), std::string(row.plain) + "\n");
    }
}

} // namespace
} // namespace TorvaTest

namespace TorvaTest {
namespace {

TEST_F(EffectParameterPanelTest, GoldenPanelsAtRestModulatedAndWithAnOption)
{
    SetSlot(kLayerChain, kSlot, Effect::kDelay);
    // A fixed rect makes the picture's size independent of the window: 504 by 76 pixels at scale 1
    // and 1008 by 152 at scale 2.
    m_panel->SetRect(0, 0, 504, 76);
    for (float scale : {1.0f, 2.0f})
    {
        VFoundation::VObjectRef<VCtrl::VImage> picture = DrawPanel(*m_panel, scale);
        ASSERT_TRUE(picture);
        // Scale times the points, no more: the @2x picture once came out at 4x.
        EXPECT_EQ(picture->GetWidth(), static_cast<unsigned>(504 * scale));
        EXPECT_EQ(picture->GetHeight(), static_cast<unsigned>(76 * scale));
        EXPECT_TRUE(VCtrl::TestSupport::MatchesGolden(
            *picture, TORVA_GOLDEN_DIR, scale == 1.0f ? "effect-parameter-panel.png" : "effect-parameter-panel@2x.png"));
    }
    // One positive and one negative depth, so the picture shows the ring running both ways from
    // the base.
    ModulateSlot(Defines::Slot1, kFeedback, 0.3f);
    ModulateSlot(Defines::Slot1, 3, -0.25f);
    SelectSource(Defines::Slot1);
    // Ticked before drawing so the live positions are current; the hovered source then adds its
    // marks to the same picture.
    m_panel->ATC_Tick();
    m_panel->QuellixSourceEntered(Defines::Slot1);
    VFoundation::VObjectRef<VCtrl::VImage> modulated = DrawPanel(*m_panel, 1.0f);
    ASSERT_TRUE(modulated);
    EXPECT_TRUE(VCtrl::TestSupport::MatchesGolden(*modulated, TORVA_GOLDEN_DIR, "effect-parameter-panel-modulated.png"));

    SetSlot(kLayerChain, kSlot, Effect::kEnhancer);
    m_panel->SetRect(0, 0, 504, 76);
    VFoundation::VObjectRef<VCtrl::VImage> option = DrawPanel(*m_panel, 1.0f);
    ASSERT_TRUE(option);
    EXPECT_TRUE(VCtrl::TestSupport::MatchesGolden(*option, TORVA_GOLDEN_DIR, "effect-parameter-panel-option.png"));

    // Two rows in a wide, tall slot: the cells spread, the knobs keep their size.
    SetSlot(kLayerChain, kSlot, Effect::kMaul);
    // The slot is far larger than in the pictures above, so a layout that stretched the controls
    // would differ from the stored image.
    m_panel->SetRect(0, 0, 1000, 210);
    VFoundation::VObjectRef<VCtrl::VImage> wide = DrawPanel(*m_panel, 1.0f);
    ASSERT_TRUE(wide);
    EXPECT_TRUE(VCtrl::TestSupport::MatchesGolden(*wide, TORVA_GOLDEN_DIR, "effect-parameter-panel-wide.png"));
}

} // namespace
} // namespace TorvaTest
