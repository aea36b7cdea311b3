// The modulation page and the source-button row in the real editor on the
// real instrument: slots filled through the type menu, the answers that
// rebuild the list (kept panels, names, scroll position), the removal
// procedure by every behaviour and answer, the source buttons' clicks,
// hover, menus and renames, the macro knobs, highlights and trigger flashes.

#include "EditorPageBench.h"

#include "Binding.h"
#include "CtrlAutoStackBox.h"
#include "CtrlButton.h"
#include "CtrlEvent.h"
#include "CtrlKnob.h"
#include "CtrlLabel.h"
#include "CtrlPopupEditBox.h"
#include "CtrlQuellixKnob.h"
#include "CToolTipProviderRequest.h"
#include "FixedWidthTextMeasure.h"
#include "CtrlRoot.h"
#include "CtrlScrollContainer.h"
#include "CtrlStyle.h"
#include "Editor.h"
#include "FieldDriver.h"
#include "GoldenImage.h"
#include "ICtrlListener.h"
#include "MessageType.h"
#include "Modulator.h"
#include "Options.h"
#include "PanelPicture.h"
#include "QuellixButtonPanel.h"
#include "QuellixChildPanel.h"
#include "QuellixPanel.h"
#include "QuellixSequencerPanel.h"
#include "QuellixSourcePanels.h"
#include "RecordingGraphicsContext.h"
#include "ScriptedDialogs.h"
#include "SkinLint.h"
#include "Torva2_EditBox.h"
#include "VFixedString.h"

#include <X11/keysym.h>

#include <algorithm>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

namespace TorvaTest {
namespace {

namespace MT = MessageType;
using VCtrl::CtrlEvent;
using VCtrl::FileDialog;
using VCtrl::ScriptedDialogs;
using VCtrl::TPoint;
using VFoundation::SString;
using VFoundation::SValue;

// Counts eValueChanged events and ignores other kinds. The macro knob test sets this count against
// the messages posted, so a change that posts twice or not at all shows up as a difference.
class ValueCounter : public VCtrl::ICtrlListener
{
public:
    void HandleControlEvent(const CtrlEvent& event) override
    {
        if (event.GetEventID() == CtrlEvent::eValueChanged) ++changes;
    }
    int changes = 0;
};

// The tests rest on one numbering: slot s is source s + 5 and macro m is source m + 21, both
// counted from zero. Slot 3 is therefore source 8 and its label reads "Slot 4", while macro 1 is
// source 22 and reads "M 2". Messages about a slot's contents carry the slot number; messages
// about selection, hover and depths carry the source number.
class QuellixPageTest : public EditorPageBench
{
protected:
    void Opened() override
    {
        EditorPageBench::Opened();
        // Both options are written here because tests below change them: the removal test goes
        // through the behaviours and the knob test turns DoubleClickResets off. Without this a
        // test would start from whatever was stored before it.
        Options::WriteString(SString(QuellixPanel::kRemoveBehaviourKey), SString("Prompt"));
        Options::WriteBoolean(SString("DoubleClickResets"), true);
    }
    void TearDown() override
    {
        // The scripted dialogs go before the bench is taken down, the reverse of the order in
        // which the two came into being.
        m_dialogs.reset();
        EditorPageBench::TearDown();
    }

    // Reads through m_editor at each call, so after a close and reopen it reaches the new page as
    // soon as m_editor is set again. An editor has to be open, since nothing here tests for null.
    QuellixPanel& Page() const { return *m_editor->GetControls().quellixPanel; }
    QuellixButtonPanel& Row() const
    {
        // The row is looked up by name at each call and not kept, so no pointer to it outlives the
        // window. The result is dereferenced unchecked: a renamed panel in the skin would crash
        // the tests here instead of failing an expectation.
        return *dynamic_cast<QuellixButtonPanel*>(Root().GetChildWithName(SString("QuellixSelectPanel"), true));
    }
    void ShowPage()
    {
        Drive().Click(At("QuellixTab"));
        Settle();
    }
    // Through the instrument's handlers, as a loaded kit would fill it.
    void Put(int slot, Modulator::ModulatorType type)
    {
        // The local reference keeps the modulator alive while its raw pointer travels in the
        // message, up to the end of Settle. An ASSERT that fails in this helper leaves the helper
        // alone and not the calling test, as is usual in GoogleTest, which is why tests check
        // EditorOf for null before using it.
        VFoundation::VObjectRef<Modulator> modulator = Modulator::AllocateModulator(type);
        ASSERT_TRUE(modulator);
        modulator->SetSampleRate(44100.0f, 44100.0f, 1);
        // The slot travels as value 0 and the modulator as value 1; the six indices stay at -1.
        // Unlike a choice in the type menu, this path is not expected to make the slot the
        // selected source.
        ASSERT_TRUE(m_torva->SendMessageToSynth(MT::e_setModulationSource, -1, -1, -1, -1, -1, -1, SValue(slot),
                                                SValue(modulator.get()), {}));
        Settle();
    }
    void Name(int slot, const char* name)
    {
        // The name is held in a 64-byte fixed string, referenced here until the message has been
        // settled. The long-name test below expects at most 63 bytes to survive on the modulator.
        auto text = VFoundation::MakeRef<VFoundation::VFixedString<64>>(name);
        ASSERT_TRUE(m_torva->SendMessageToSynth(MT::e_setModulationSourceName, -1, -1, -1, -1, -1, -1, SValue(slot),
                                                SValue(static_cast<VFoundation::VObject*>(text.get())), {}));
        Settle();
    }
    void Clear(int slot)
    {
        ASSERT_TRUE(m_torva->SendMessageToSynth(MT::e_clearModulationSource, -1, -1, -1, -1, -1, -1, SValue(slot), {},
                                                {}));
        Settle();
    }
    void Notice(uint32_t type, int value)
    {
        // Goes straight to the editor and past the synth, so a test can check how the page and the
        // row react to a notice without any change on the audio side.
        ASSERT_TRUE(m_port->PostGlobalMessageToEditor(type, {SValue(value)}));
        Settle();
    }
    void Forget()
    {
        // Empties both records: what the synth side drained and what reached the editor. Tests
        // call it after their setup, so exact comparisons such as "one message with value 6" count
        // just the step under test.
        m_recorder.seen.clear();
        m_notices.notices.Clear();
    }
    // Gives null for an empty slot, because the panel standing there is not a QuellixChildPanel.
    // Tests use that as the sign that the list shows the slot as empty.
    QuellixChildPanel* EditorOf(int slot) const { return dynamic_cast<QuellixChildPanel*>(Page().GetSlotPanel(slot)); }
    std::string SlotLabel(int slot) const
    {
        VCtrl::Ctrl* panel = Page().GetSlotPanel(slot);
        auto* label = panel ? dynamic_cast<VCtrl::CtrlLabel*>(panel->GetChildWithName(SString("SlotID"), true)) : nullptr;
        // A missing panel or label gives an empty string, so the caller's comparison fails with a
        // readable message instead of crashing.
        return label ? label->StringValue().StdString() : std::string();
    }
    std::string Text(int source) const { return Row().GetSourceButton(source)->GetText().StdString(); }
    // The messages of the two removal types the audio side drained, in order, as (type, value).
    std::vector<std::pair<uint32_t, int>> Removals() const
    {
        // Both types are gathered in one pass so that their order relative to each other is kept.
        // Two separate calls of SynthValues would lose it, and the removal test has to see the
        // depths go before the slot.
        std::vector<std::pair<uint32_t, int>> found;
        for (const PostedMessage& p : m_recorder.seen)
            if (p.type == MT::e_removeModulationSourceDestinations || p.type == MT::e_clearModulationSource)
                found.emplace_back(p.type, p.values.at(0).ValueAsInt());
        return found;
    }
    std::vector<int> SynthValues(uint32_t type) const
    {
        // Takes value 0 of each drained message of one type. Paired with NoticeValues for the same
        // type it shows whether a click told both sides, and comparing whole vectors also catches
        // a message sent twice.
        std::vector<int> values;
        for (const PostedMessage& p : m_recorder.Of(type)) values.push_back(p.values.at(0).ValueAsInt());
        return values;
    }
    std::vector<int> NoticeValues(uint32_t type) const
    {
        // The editor-side counterpart of SynthValues, reading the notice recorder. The recorder is
        // not cleared here, so repeated calls give the same answer until Forget.
        std::vector<int> values;
        for (int i = 0; i < m_notices.notices.Count(); ++i)
            if (m_notices.notices.At(i).type == type) values.push_back(static_cast<int>(m_notices.notices.At(i).value[0]));
        return values;
    }
    int OnButtons() const
    {
        // Sums the lit buttons. GetSelectedSource alone would not reveal a second button left on,
        // so tests expect a count of 1 next to the selected number.
        int on = 0;
        for (int i = 0; i < QuellixButtonPanel::kSourceCount; ++i) on += Row().GetSourceButton(i)->BoolValue() ? 1 : 0;
        return on;
    }
    // Taken before an edit opens: every fetch of the box drops its listeners.
    void TakeField() { m_box = Root().GetFieldEditor(); }
    // Valid after TakeField has set m_box; before that the pointer is null. The cast is unchecked
    // and relies on the box's platform field being a Torva2_TextField.
    VCtrl::Torva2_TextField& Field() const { return *static_cast<VCtrl::Torva2_TextField*>(m_box->GetPlatformField()); }
    void TypeIntoField(const std::string& text)
    {
        VCtrl::TestSupport::FieldDriver keys(Field());
        // One BackSpace has to leave the field empty. When "" is typed over "Wobble", any letter
        // left behind would be committed as the name and the default would not come back. Return
        // then commits the edit.
        keys.Tap(XK_BackSpace);
        if (!text.empty()) keys.Type(text);
        keys.Tap(XK_Return, 0, "\r");
        Settle();
    }
    ScriptedDialogs& Dialogs()
    {
        // Made at first use, so a test that touches no dialogs has none installed. The removal
        // test calls this even for cases without a question, so a question asked by mistake is
        // recorded and counted.
        if (!m_dialogs) m_dialogs.emplace();
        return *m_dialogs;
    }

    std::optional<ScriptedDialogs> m_dialogs;
    // Not owned. TakeField sets it before an edit opens and Field reads through it afterwards,
    // without fetching the box again.
    VCtrl::CtrlPopupEditBox* m_box = nullptr;
};

// --- the slot list

TEST_F(QuellixPageTest, ANewInstrumentShowsSixteenEmptySlotsLabelledFromOneOnTheRealPage)
{
    // The class must be found by its name in the registry and be the very same object that
    // TheClass returns.
    EXPECT_EQ(VFoundation::VClass::ClassForClassName("QuellixPanel"), QuellixPanel::TheClass());
    EXPECT_EQ(Page().GetName().StdString(), "QUELLIX");
    // Empty slots have panels of their own, so the stack holds sixteen children while GetEditors,
    // which lists filled slots, is empty.
    EXPECT_EQ(Page().GetStack()->ChildCtrlCount(), 16u);
    EXPECT_TRUE(Page().GetEditors().empty());
    for (int s = 0; s < 16; ++s) EXPECT_EQ(SlotLabel(s), "Slot " + std::to_string(s + 1));
    // The ends of the two ranges pin the numbering: sources 5 to 20 are the slots, and the macros
    // begin right after them at 21.
    EXPECT_EQ(Text(5), "S 1");
    EXPECT_EQ(Text(20), "S 16");
    EXPECT_EQ(Text(21), "M 1");
    // Source 0 is selected from the start, and its button has to be the single one lit.
    EXPECT_EQ(Row().GetSelectedSource(), 0);
    EXPECT_EQ(OnButtons(), 1);
    EXPECT_TRUE(Row().GetSourceButton(0)->BoolValue());
}

// Each type chosen in the menu of the empty slot labelled Slot 4: the three
// messages, then that type's editor at its height, named by the rule.
TEST_F(QuellixPageTest, EachTypeChosenInAnEmptySlotsMenuPostsItsMessagesAndShowsItsEditor)
{
    // The type buttons are clicked through the real window, so the page's tab has to be in front
    // first.
    ShowPage();
    const struct
    {
        Modulator::ModulatorType type;
        const char* title;
        // A plain function pointer, filled by lambdas that capture nothing. The cast inside each
        // gives them one common return type, so eight different classes fit in one table.
        const VFoundation::VClass* (*cls)();
        int height;
    } cases[] = {
        {Modulator::kLFO, "LFO", [] { return static_cast<const VFoundation::VClass*>(QuellixLFOPanel::TheClass()); }, 135},
        {Modulator::kMorphingLFO, "Morphing LFO", [] { return static_cast<const VFoundation::VClass*>(QuellixMorphLFOPanel::TheClass()); }, 135},
        {Modulator::kSampleAndHold, "Sample And Hold", [] { return static_cast<const VFoundation::VClass*>(QuellixSampleAndHoldPanel::TheClass()); }, 135},
        {Modulator::kADEnvelope, "AD Envelope", [] { return static_cast<const VFoundation::VClass*>(QuellixEnvPanel::TheClass()); }, 135},
        {Modulator::kMiniSequencer, "Mini Sequencer", [] { return static_cast<const VFoundation::VClass*>(QuellixSequencerPanel::TheClass()); }, 150},
        {Modulator::kMaths, "Maths", [] { return static_cast<const VFoundation::VClass*>(QuellixMathPanel::TheClass()); }, 135},
        {Modulator::kConstant, "Constant", [] { return static_cast<const VFoundation::VClass*>(QuellixConstantPanel::TheClass()); }, 80},
        {Modulator::kBouncingBall, "Bouncing Ball", [] { return static_cast<const VFoundation::VClass*>(QuellixBouncingBallPanel::TheClass()); }, 135},
    };
    // Each round begins and ends with slot 3 empty, because the type button is looked up on the
    // empty slot's panel. The Clear at the end of a round provides that for the next, and Forget
    // at the start drops the messages that Clear caused.
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.title);
        Forget();
        // Fetched again in each round, since choosing a type and clearing the slot both put
        // another panel in this place.
        VCtrl::Ctrl* empty = Page().GetSlotPanel(3);
        ASSERT_NE(empty, nullptr);
        VCtrl::Ctrl* typeButton = empty->GetChildWithName(SString("TypePopup"), true);
        ASSERT_NE(typeButton, nullptr);
        Drive().ClickOn(*typeButton);
        const VFoundation::VObjectRef<VCtrl::CtrlOptionMenu> menu = OpenMenu();
        ASSERT_TRUE(menu);
        EXPECT_EQ(Titles(*menu), (std::vector<std::string>{"LFO", "Morphing LFO", "Sample And Hold", "AD Envelope",
                                                          "Mini Sequencer", "Maths", "Constant", "Bouncing Ball"}));
        ChooseByText(c.title);
        Settle();
        // To the synth: the modulator for slot 3, then slot 3's source (8); to the editor: 8.
        ASSERT_GE(m_recorder.seen.size(), 2u);
        // The modulator has to arrive before the change of source, so the first two drained
        // messages are checked by position. More messages may follow them, but the comparison
        // below allows just one e_quellixSourceChanged.
        EXPECT_EQ(m_recorder.seen[0].type, MT::e_setModulationSource);
        EXPECT_EQ(m_recorder.seen[0].values.at(0).ValueAsInt(), 3);
        EXPECT_EQ(m_recorder.seen[1].type, MT::e_quellixSourceChanged);
        EXPECT_EQ(SynthValues(MT::e_quellixSourceChanged), std::vector<int>{8});
        EXPECT_EQ(NoticeValues(MT::e_quellixSourceChanged), std::vector<int>{8});
        ASSERT_TRUE(m_torva->GetModulator(3));
        EXPECT_EQ(m_torva->GetModulator(3)->GetModulationType(), c.type);
        QuellixChildPanel* editor = EditorOf(3);
        ASSERT_NE(editor, nullptr);
        EXPECT_EQ(editor->Class(), c.cls());
        EXPECT_EQ(editor->Height(), c.height);
        EXPECT_EQ(Page().GetEditors().size(), 1u);
        // The title is the long name in capitals plus the slot counted from one, for example
        // "CONSTANT ( Slot 4 )". The source button is checked below against the short name, which
        // comes from a different function.
        const std::string expected = Modulator::GetLongNameForModulator(c.type, true).StdString() + " ( Slot 4 )";
        EXPECT_EQ(editor->GetDisplayName().StdString(), expected);
        EXPECT_EQ(Row().GetSelectedSource(), 8);
        EXPECT_EQ(Text(8), Modulator::GetShortNameForModulator(c.type));
        // Clearing through the synth must also bring the empty panel back with its label, which
        // shows that the list follows the audio side and not just the menu.
        Clear(3);
        EXPECT_EQ(SlotLabel(3), "Slot 4");
    }
    // The Part's own examples, a user-named one among them.
    Put(3, Modulator::kConstant);
    EXPECT_EQ(EditorOf(3)->GetDisplayName().StdString(), "CONSTANT ( Slot 4 )");
    // Placed over the constant without clearing first, so a filled slot accepts another type
    // directly. The name given next goes inside the brackets, before the slot: "( Drops - Slot 4
    // )".
    Put(3, Modulator::kBouncingBall);
    Name(3, "Drops");
    EXPECT_EQ(EditorOf(3)->GetDisplayName().StdString(), "BOUNCING BALL ( Drops - Slot 4 )");
    EXPECT_EQ(Text(8), "Drops");
}

TEST_F(QuellixPageTest, APressOnAnEditorMakesItsSlotTheSourceOnBothSidesAndTheRowFollows)
{
    ShowPage();
    Put(0, Modulator::kLFO);
    Put(1, Modulator::kConstant);
    // Filling the slots sends messages too. They are dropped here so that the press alone accounts
    // for the two vectors below.
    Forget();
    QuellixChildPanel* editor = EditorOf(1);
    ASSERT_NE(editor, nullptr);
    // The editor's own ground, left of its first control.
    const VCtrl::TRect<int> r = editor->AbsRect();
    // The point lies 4 pixels in from the left edge and 6 above the bottom. It has to miss the
    // controls, as a press on one of them would test that control and not the editor's background.
    Drive().Click({r.x + 4, r.y + r.height - 6});
    Settle();
    EXPECT_EQ(SynthValues(MT::e_quellixSourceChanged), std::vector<int>{6});
    EXPECT_EQ(NoticeValues(MT::e_quellixSourceChanged), std::vector<int>{6});
    EXPECT_EQ(Row().GetSelectedSource(), 6);
    EXPECT_TRUE(Row().GetSourceButton(6)->BoolValue());
    EXPECT_EQ(OnButtons(), 1);
    // Every editor now shows and edits that column.
    EXPECT_EQ(EditorOf(0)->GetQuellixSource(), Defines::Slot2);
    EXPECT_EQ(Page().GetQuellixSource(), Defines::Slot2);
}

TEST_F(QuellixPageTest, ReplacingByTheSameTypeKeepsThePanelAndNamesItAgainAnotherTypeReplacesIt)
{
    ShowPage();
    Put(2, Modulator::kLFO);
    Name(2, "Wobble");
    QuellixChildPanel* first = EditorOf(2);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->GetDisplayName().StdString(), "LFO ( Wobble - Slot 3 )");
    first->SetIconicState(true); // the fold survives with the panel

    // Called on the page itself and not through the synth as Put does. The panel pointer and the
    // fold must survive while "Wobble" disappears from the title, so a kept panel still has to
    // take its name from the new modulator.
    Page().InsertModulator(Modulator::kLFO, 2);
    Settle();
    EXPECT_EQ(EditorOf(2), first) << "an LFO over an LFO keeps the panel";
    EXPECT_TRUE(first->IsIconic());
    EXPECT_EQ(first->GetDisplayName().StdString(), "LFO ( Slot 3 )") << "the fresh LFO's default name";

    Page().InsertModulator(Modulator::kMorphingLFO, 2);
    Settle();
    QuellixChildPanel* second = EditorOf(2);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(second, first);
    // A morphing LFO needs an editor of another class, so the panel cannot be kept here. The count
    // below shows that the old editor left the list.
    EXPECT_EQ(second->Class(), QuellixMorphLFOPanel::TheClass());
    EXPECT_EQ(Page().GetEditors().size(), 1u);
}

// "Remove modulator" in the editor's Options menu, by every behaviour, with
// every answer and with and without the option key: exactly the Part's
// messages, depths before the slot, none on Cancel.
TEST_F(QuellixPageTest, RemovingAModulatorPostsExactlyWhatTheBehaviourAndTheAnswerSay)
{
    ShowPage();
    constexpr int kSlot = 0;
    // The two messages number things differently: the depths are removed by source, here 5, and
    // the slot is cleared by slot, here 0. Swapping them would touch another source or slot.
    constexpr int kSource = kSlot + 5;
    using Posts = std::vector<std::pair<uint32_t, int>>;
    const Posts both{{MT::e_removeModulationSourceDestinations, kSource}, {MT::e_clearModulationSource, kSlot}};
    const Posts slotOnly{{MT::e_clearModulationSource, kSlot}};
    const struct
    {
        const char* behaviour;
        int answer; // -1: no question
        int modifiers;
        // An empty list means that the modulator stays. The lists that aren't empty all end with
        // the clearing of the slot, which is why the last checks of each round can use
        // expected.empty() to mean "still there".
        Posts expected;
    } cases[] = {
        {"Prompt", FileDialog::kYes, 0, both},
        {"Prompt", FileDialog::kNo, 0, slotOnly},
        {"Prompt", FileDialog::kCancel, 0, {}},
        {"AlwaysClear", -1, 0, both},
        {"NeverClear", -1, CtrlEvent::kOption, slotOnly},
        {"ClearOnModifier", -1, 0, slotOnly},
        {"ClearOnModifier", -1, CtrlEvent::kOption, both},
        {"prompt", -1, 0, slotOnly}, // not a name: acts as NeverClear
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::string(c.behaviour) + " answer " + std::to_string(c.answer) + " keys " +
                     std::to_string(c.modifiers));
        // Refills the slot after rounds that emptied it. After the Cancel round the modulator is
        // still there and is used again, so that round also shows that a cancelled removal leaves
        // a working editor behind.
        if (!m_torva->GetModulator(kSlot)) Put(kSlot, Modulator::kLFO);
        Options::WriteString(SString(QuellixPanel::kRemoveBehaviourKey), SString(c.behaviour));
        Dialogs().ClearCalls();
        // An answer is queued just for the rounds that expect a question. In the others the count
        // of questions must be zero.
        if (c.answer >= 0) Dialogs().QueueAnswer(c.answer);
        // Comes after the possible Put and before the menu opens, so the setup doesn't count as
        // part of the removal.
        Forget();
        QuellixChildPanel* editor = EditorOf(kSlot);
        ASSERT_NE(editor, nullptr);
        Drive().ClickOn(*editor->GetOptionsButton());
        // The keys go down once the menu is open and come up before Settle, so the choice itself
        // is made with them held. Held earlier, they would also be part of the click on the
        // Options button.
        Hold(c.modifiers);
        ChooseByText("Remove modulator");
        Hold(0);
        Settle();
        EXPECT_EQ(Removals(), c.expected);
        const auto questions = Dialogs().Calls(ScriptedDialogs::Kind::Question);
        // An ASSERT because questions[0] is read next: with a question expected but none asked,
        // that read would go past the end.
        ASSERT_EQ(questions.size(), c.answer >= 0 ? 1u : 0u);
        if (c.answer >= 0)
        {
            EXPECT_EQ(questions[0].text, QuellixPanel::kRemoveQuestion);
            EXPECT_EQ(questions[0].buttons, (std::vector<std::string>{"Yes", "No", "Cancel"}));
        }
        EXPECT_EQ(static_cast<bool>(m_torva->GetModulator(kSlot)), c.expected.empty());
        EXPECT_EQ(EditorOf(kSlot) != nullptr, c.expected.empty()) << "the list follows the answer";
    }
}

TEST_F(QuellixPageTest, ARebuildKeepsTheScrollPosition)
{
    ShowPage();
    // Eight editors of 135 pixels make 1080 before the empty slots are added, which gives the list
    // a long way to scroll.
    for (int s = 0; s < 8; ++s) Put(s, Modulator::kLFO);
    VCtrl::CtrlScrollContainer* scroller = Page().GetScroller();
    ASSERT_NE(scroller, nullptr);
    // The stack must be more than 300 pixels taller than the scroller. With less room a scroll to
    // 300 could be held back, and the test would compare the wrong position.
    ASSERT_GT(Page().GetStack()->Height(), scroller->Height() + 300);
    scroller->ScrollTo(-1, 300);
    ASSERT_EQ(Page().GetStack()->Y(), -300);
    // The count guards the test against passing for nothing: a position that stays put proves
    // little unless a rebuild really took place in between.
    const int before = Page().GetRebuildCount();
    Put(12, Modulator::kConstant); // an answer that rebuilds
    EXPECT_GT(Page().GetRebuildCount(), before);
    EXPECT_EQ(Page().GetStack()->Y(), -300);
}

TEST_F(QuellixPageTest, ANameNoticeRenamesTheSlotsOwnEditorWhenEarlierSlotsAreEmpty)
{
    // With slots 1 and 5 filled there are two editors in the list, so an editor's place in that
    // list differs from its slot number. Finding the editor by position instead of by slot would
    // rename the wrong one or none.
    Put(1, Modulator::kConstant);
    Put(5, Modulator::kLFO);
    Name(5, "Late");
    EXPECT_EQ(EditorOf(5)->GetDisplayName().StdString(), "LFO ( Late - Slot 6 )");
    EXPECT_EQ(EditorOf(1)->GetDisplayName().StdString(), "CONSTANT ( Slot 2 )");
    EXPECT_EQ(Text(10), "Late");
    // A notice for an empty slot changes nothing.
    Notice(MT::e_updateModulationSourceNameChanged, 7);
    EXPECT_EQ(EditorOf(5)->GetDisplayName().StdString(), "LFO ( Late - Slot 6 )");
}

// --- the source buttons

TEST_F(QuellixPageTest, ASourceClickPostsToBothSidesAndLeavesExactlyOneButtonOnEvenWhenClickedAgain)
{
    // The second round clicks a button that is already on. A plain toggle would turn it off and
    // leave no source selected; here it must stay on and post its messages again.
    for (int round = 0; round < 2; ++round)
    {
        SCOPED_TRACE(round);
        Forget();
        Drive().ClickOn(*Row().GetSourceButton(7));
        Settle();
        EXPECT_EQ(SynthValues(MT::e_quellixSourceChanged), std::vector<int>{7});
        EXPECT_EQ(NoticeValues(MT::e_quellixSourceChanged), std::vector<int>{7});
        EXPECT_EQ(Row().GetSelectedSource(), 7);
        EXPECT_TRUE(Row().GetSourceButton(7)->BoolValue());
        EXPECT_EQ(OnButtons(), 1);
    }
    // Source 7 is slot 2 counted from zero, which Defines calls Slot3. The page has to follow the
    // row's click as well.
    EXPECT_EQ(Page().GetQuellixSource(), Defines::Slot3);
}

TEST_F(QuellixPageTest, HoveringASourceButtonPostsEnteredAndExitedToTheEditorOnly)
{
    // Moving from button 3 to button 25 enters both but leaves just the first. The pointer still
    // rests on 25 at the end, so no exit is expected for it.
    Drive().MoveTo(*Row().GetSourceButton(3));
    Drive().MoveTo(*Row().GetSourceButton(25));
    Settle();
    EXPECT_EQ(NoticeValues(MT::e_quellixSourceEntered), (std::vector<int>{3, 25}));
    EXPECT_EQ(NoticeValues(MT::e_quellixSourceExited), std::vector<int>{3});
    EXPECT_TRUE(m_recorder.Of(MT::e_quellixSourceEntered).empty());
    // Display names are separate from the button texts: source 5 has the display name "Slot1", its
    // button reads "S 1" and its panel in the list reads "Slot 1".
    EXPECT_EQ(Row().GetSourceButton(3)->GetDisplayName().StdString(), "Velocity");
    EXPECT_EQ(QuellixButtonPanel::DisplayNameOf(1), "Amp Envelope");
    EXPECT_EQ(QuellixButtonPanel::DisplayNameOf(27), "Channel Press");
    EXPECT_EQ(QuellixButtonPanel::DisplayNameOf(5), "Slot1");
}

TEST_F(QuellixPageTest, TheSourceMenuTurnsPolarityAndRemovesModulationAfterItsQuestions)
{
    // An empty slot's menu: no Rename.
    Drive().RightClickOn(*Row().GetSourceButton(5));
    VFoundation::VObjectRef<VCtrl::CtrlOptionMenu> menu = OpenMenu();
    ASSERT_TRUE(menu);
    EXPECT_EQ(Titles(*menu), (std::vector<std::string>{"Unipolar", "Remove all modulation from this source",
                                                      "Remove all modulation from Torva"}));
    // The polarity is read and not assumed, so the test holds whichever way the source starts. The
    // menu's tick, the posted value and the instrument are then each compared with it or its
    // opposite.
    const bool unipolar = m_torva->GetModulationPolarity(5);
    EXPECT_EQ(Rows(*menu)[0].checked, unipolar);
    ChooseByText("Unipolar");
    Settle();
    ASSERT_EQ(m_recorder.Of(MT::e_setModulationSourcePolarMode).size(), 1u);
    EXPECT_EQ(m_recorder.Of(MT::e_setModulationSourcePolarMode)[0].values.at(0).ValueAsInt(), 5);
    // Value 0 names the source and value 1 carries the new state itself, not a request to toggle.
    EXPECT_EQ(m_recorder.Of(MT::e_setModulationSourcePolarMode)[0].values.at(1).ValueAsBool(), !unipolar);
    EXPECT_EQ(m_torva->GetModulationPolarity(5), !unipolar);
    // The menu is opened again because the tick belongs to the menu just built. The second choice
    // turns the polarity back to where it began.
    Drive().RightClickOn(*Row().GetSourceButton(5));
    ASSERT_TRUE(OpenMenu());
    EXPECT_EQ(Rows(*OpenMenu())[0].checked, !unipolar);
    ChooseByText("Unipolar");
    Settle();
    EXPECT_EQ(m_torva->GetModulationPolarity(5), unipolar);

    // One source, then every source; No sends nothing.
    for (int answer : {FileDialog::kNo, FileDialog::kYes})
    {
        SCOPED_TRACE(answer);
        Forget();
        Dialogs().ClearCalls();
        // Two answers are queued because each round asks two questions, one for the single source
        // and one for the whole instrument.
        Dialogs().QueueAnswer(answer);
        Dialogs().QueueAnswer(answer);
        Drive().RightClickOn(*Row().GetSourceButton(1));
        ChooseByText("Remove all modulation from this source");
        Drive().RightClickOn(*Row().GetSourceButton(0));
        ChooseByText("Remove all modulation from Torva");
        Settle();
        const auto questions = Dialogs().Calls(ScriptedDialogs::Kind::Question);
        ASSERT_EQ(questions.size(), 2u);
        // This question uses the name without a space, "AmpEnvelope", while the button's display
        // name is "Amp Envelope".
        EXPECT_EQ(questions[0].text, "Are you sure you want to remove all modulation for AmpEnvelope? We cannot undo this action");
        EXPECT_EQ(questions[1].text, QuellixButtonPanel::kRemoveAllQuestion);
        std::vector<int> expected;
        if (answer == FileDialog::kYes)
        {
            // With Yes the first menu sends source 1 and the second sends 1 to 28, so source 1
            // appears twice and 29 messages arrive in all. Source 0 is not among them, although
            // the second menu was opened on its button. With No the list stays empty.
            expected.push_back(1);
            for (int s = 1; s <= 28; ++s) expected.push_back(s);
        }
        EXPECT_EQ(SynthValues(MT::e_removeModulationSourceDestinations), expected);
    }
}

TEST_F(QuellixPageTest, SlotsAndMacrosAreRenamedWithTextAndAnEmptyTextRestoresTheirDefaults)
{
    Put(0, Modulator::kLFO);
    // A slot, from its button's menu.
    const std::string lfo = Modulator::GetShortNameForModulator(Modulator::kLFO);
    // The order matters: the empty text comes second, so there is a user's name for it to remove.
    // After it the modulator's own name, and not just the button's text, has to be the short
    // default.
    for (const auto& [typed, shown] : {std::pair<std::string, std::string>{"Wobble", "Wobble"}, {"", lfo}})
    {
        SCOPED_TRACE(typed);
        // Needed in each pass before the menu opens. Fetching the box after the edit has begun
        // would drop its listeners, and the typed name would reach nobody.
        TakeField();
        Drive().RightClickOn(*Row().GetSourceButton(5));
        ASSERT_TRUE(OpenMenu());
        EXPECT_EQ(Titles(*OpenMenu()).back(), "Rename");
        ChooseByText("Rename");
        ASSERT_FALSE(Field().IsHidden());
        // The box is 150 by 20, so 75 and 10 are its halves. A button at x 10 and 30 wide has its
        // centre at 25; 25 - 75 gives -50, which is raised to 0 at the window's left edge.
        const VCtrl::TRect<int> b = Row().GetSourceButton(5)->AbsRect();
        // Centred on the button, kept inside the window.
        EXPECT_EQ(m_box->GetEditBoxRect(),
                  VCtrl::TRect<int>(std::max(0, b.x + b.width / 2 - 75), b.y + b.height / 2 - 10, 150, 20));
        TypeIntoField(typed);
        Settle();
        EXPECT_TRUE(Field().IsHidden());
        EXPECT_EQ(m_torva->GetModulator(0)->GetName().StdString(), shown);
        EXPECT_EQ(Text(5), shown) << "the button follows the audio side's answer";
    }
    // The second macro, from its knob's menu and from its button's menu.
    for (bool fromButton : {false, true})
        for (const auto& [typed, button, name] :
             {std::tuple<std::string, std::string, std::string>{"Filter", "Filter", "Filter"}, {"", "M 2", "Macro 2"}})
        {
            SCOPED_TRACE((fromButton ? "button " : "knob ") + typed);
            // Both branches are cast to the common base, since a conditional expression needs one
            // type and a button and a knob have different ones.
            VCtrl::Ctrl& on = fromButton ? static_cast<VCtrl::Ctrl&>(*Row().GetSourceButton(22))
                                         : static_cast<VCtrl::Ctrl&>(*Row().GetMacroKnob(1));
            TakeField();
            Drive().RightClickOn(on);
            ASSERT_TRUE(OpenMenu());
            if (!fromButton)
            {
                EXPECT_EQ(Titles(*OpenMenu()), (std::vector<std::string>{"Reset", "Edit", "Rename"}));
            }
            ChooseByText("Rename");
            ASSERT_FALSE(Field().IsHidden());
            TypeIntoField(typed);
            // An empty text gives two different defaults: the button goes back to "M 2", while the
            // knob and the instrument go back to "Macro 2".
            EXPECT_EQ(Text(22), button);
            EXPECT_EQ(Row().GetMacroKnob(1)->GetDisplayName().StdString(), name);
            EXPECT_EQ(m_torva->GetMacroName(1).StdString(), name);
        }
    EXPECT_TRUE(m_recorder.Of(MT::e_setMacroValue).empty()) << "a name is no value";
}

TEST_F(QuellixPageTest, MacroKnobsPostEachChangeResetEditAndFollowTheAudioSideExceptWhileDragged)
{
    VCtrl::CtrlKnob& knob = *Row().GetMacroKnob(2);
    ValueCounter counter;
    // The listener watches the knob beside the code under test, giving a count of changes that
    // does not depend on the messages themselves.
    knob.AddListener(&counter, CtrlEvent::eValueChanged);
    const TPoint<int> centre = VCtrl::TestSupport::RootDriver::CentreOf(knob);
    Drive().Drag(centre, {centre.x, centre.y - 30}, 6);
    Settle();
    const std::vector<PostedMessage> posts = m_recorder.Of(MT::e_setMacroValue);
    // Rules out an agreement of zero with zero, and with the next check makes sure that
    // posts.back() has something to return.
    ASSERT_GT(counter.changes, 0);
    ASSERT_EQ(static_cast<int>(posts.size()), counter.changes) << "one post per change";
    // Macro messages carry the macro in index 0 and the amount in value 0, unlike the slot
    // messages, which put the slot in value 0.
    EXPECT_EQ(posts.back().indices.at(0), 2);
    EXPECT_FLOAT_EQ(posts.back().values.at(0).ValueAsFloat(), knob.FloatValue());
    EXPECT_FLOAT_EQ(m_torva->GetMacroValue(2), knob.FloatValue());
    ASSERT_GT(knob.FloatValue(), 0.0f);

    // An answer while the knob is held leaves it alone; after the release it follows.
    Drive().Press(centre);
    // Read after the press, so whatever the press itself may do is already included. The 0.9 sent
    // next has to leave this value alone, or the knob would jump under the user's hand.
    const float held = knob.FloatValue();
    ASSERT_TRUE(m_torva->SendMessageToSynth(MT::e_setMacroValue, 2, -1, -1, -1, -1, -1, SValue(0.9f), {}, {}));
    Settle();
    EXPECT_FLOAT_EQ(knob.FloatValue(), held);
    Drive().Release(centre);
    // A different value from the 0.9 sent during the press, so the knob is seen to follow this
    // message and not a late effect of the earlier one.
    ASSERT_TRUE(m_torva->SendMessageToSynth(MT::e_setMacroValue, 2, -1, -1, -1, -1, -1, SValue(0.25f), {}, {}));
    Settle();
    EXPECT_FLOAT_EQ(knob.FloatValue(), 0.25f);

    // A double click resets by the setting, else opens the value entry.
    Forget();
    Drive().DoubleClickOn(knob);
    Settle();
    EXPECT_FLOAT_EQ(knob.FloatValue(), 0.0f);
    ASSERT_FALSE(m_recorder.Of(MT::e_setMacroValue).empty());
    EXPECT_FLOAT_EQ(m_recorder.Of(MT::e_setMacroValue).back().values.at(0).ValueAsFloat(), 0.0f);
    Options::WriteBoolean(SString("DoubleClickResets"), false);
    // The box is taken before the double click opens it, for the same reason as in the rename
    // test.
    TakeField();
    Drive().DoubleClickOn(knob);
    ASSERT_FALSE(Field().IsHidden()) << "the value entry opened";
    // The entry takes percent: 40 typed becomes 0.4 in the knob's range of 0 to 1. A small
    // tolerance is allowed because the value has passed through text.
    TypeIntoField("40");
    EXPECT_NEAR(knob.FloatValue(), 0.4f, 1e-4f);
    EXPECT_NEAR(m_torva->GetMacroValue(2), 0.4f, 1e-4f);
    // Reset from the menu.
    Drive().RightClickOn(knob);
    ChooseByText("Reset");
    Settle();
    EXPECT_FLOAT_EQ(m_torva->GetMacroValue(2), 0.0f);
    // The counter lives on the stack of this test while the knob belongs to the editor, which is
    // closed later. Left registered, the knob would hold a pointer to a dead object.
    knob.RemoveListener(&counter);
}

TEST_F(QuellixPageTest, AMacroKnobLearnsAsTheGlobalMacroBinding)
{
    VFoundation::VObjectRef<Binding> binding;
    Row().GetBindingForControl(Row().GetMacroKnob(1), binding);
    ASSERT_TRUE(binding);
    EXPECT_STREQ(binding->GetPath().CString(), "Global");
    // The name counts from one and the message index from zero, so knob 1 gives "Macro 2" here and
    // index 1 below.
    EXPECT_STREQ(binding->GetName().CString(), "Macro 2");
    EXPECT_EQ(binding->GetBindingType(), Binding::kContinuous);
    EXPECT_FLOAT_EQ(binding->GetMin(), 0.0f);
    EXPECT_FLOAT_EQ(binding->GetMax(), 1.0f);
    EXPECT_FALSE(binding->IsEnterTargetMode());
    ASSERT_NE(binding->GetMessagePrototype(), nullptr);
    EXPECT_EQ(binding->GetMessagePrototype()->GetMessageType(), MT::e_setMacroValue);
    EXPECT_EQ(binding->GetMessagePrototype()->GetMessageIndex(0), 1);
    // Compares function addresses. The stuffer writes a controller's value into value 0 of a
    // message and the getter reads it from there, which matches where e_setMacroValue carries its
    // amount.
    EXPECT_EQ(binding->GetStuffer(), &Binding::StuffToValue0);
    EXPECT_EQ(binding->GetGetter(), &Binding::GetValueFromValue0);
    // A controller's value posted through the prototype reaches the macro.
    VFoundation::VObjectRef<VMessaging::Message> message = m_port->GetAllocatableMessage(Message::TheClass());
    ASSERT_TRUE(message);
    message->SetMessageType(binding->GetMessagePrototype()->GetMessageType());
    message->SetMessageIndicies({1, -1, -1, -1, -1, -1});
    // Value 0 has to exist before the stuffer runs. The 0.0 is a placeholder that the stuffer
    // overwrites with 0.75 on the next line.
    message->SetMessageValues({SValue(0.0f)});
    binding->GetStuffer()(0.75f, message.get());
    ASSERT_TRUE(m_port->PostMessageToSynth(message));
    Settle();
    // The value has made the full trip: through the synth into the macro and back to the knob as
    // the audio side's answer.
    EXPECT_FLOAT_EQ(m_torva->GetMacroValue(1), 0.75f);
    EXPECT_FLOAT_EQ(Row().GetMacroKnob(1)->FloatValue(), 0.75f);
    // Anything else has no binding here.
    Row().GetBindingForControl(Row().GetSourceButton(3), binding);
    EXPECT_FALSE(binding);
}

TEST_F(QuellixPageTest, HighlightMasksRestyleOnlyButtonsOneTo28)
{
    // The cache UID is watched as well as the style: if a restyled button kept its old UID, a
    // picture cached under that UID could be drawn for it.
    const auto uid = [this](int i) { return Row().GetSourceButton(i)->GetDrawingCacheUID().StdString(); };
    const auto style = [this](int i) {
        return Row().GetSourceButton(i)->GetStyle().get() ==
               VCtrl::CtrlStyle::FindStyleWithName(SString("QuellixButtonStyleHighlight")).get();
    };
    const std::string zeroUID = uid(0);
    // Bit i stands for source i. This mask has bits 0 to 28 set, so source 0 is asked for too and
    // has to be left out by the row.
    Notice(MT::e_highlightQuellixSource, 0x1FFFFFFF);
    for (int i = 1; i < 29; ++i) EXPECT_EQ(uid(i), "qlixbuthlight") << i;
    EXPECT_TRUE(style(7));
    EXPECT_EQ(uid(0), zeroUID) << "the base value's button is never restyled";
    EXPECT_FALSE(style(0));
    Notice(MT::e_highlightQuellixSource, 0);
    for (int i = 1; i < 29; ++i) EXPECT_EQ(uid(i), "qlixbut") << i;
    // Bit 0 alone must change nothing at all, neither on button 0 nor on the others.
    Notice(MT::e_highlightQuellixSource, 1);
    for (int i = 1; i < 29; ++i) EXPECT_EQ(uid(i), "qlixbut") << i;
    EXPECT_EQ(uid(0), zeroUID);
    // Starts from no highlight and expects exactly buttons 7 and 22, which shows that a mask
    // describes the whole row and that bits do not spill onto neighbours.
    Notice(MT::e_highlightQuellixSource, (1 << 7) | (1 << 22));
    for (int i = 1; i < 29; ++i) EXPECT_EQ(uid(i), i == 7 || i == 22 ? "qlixbuthlight" : "qlixbut") << i;
}

TEST_F(QuellixPageTest, ATriggerNoticeFlashesItsSourcesButtonAndFadesItIn500Milliseconds)
{
    Tick(); // the root's animations on the driver's clock from here on
    for (int i = 1; i < 29; ++i) ASSERT_FLOAT_EQ(Row().GetFlashButton(i)->GetAlpha(), 0.0f);
    Notice(MT::e_updateModulationSourceTriggered, 7);
    VCtrl::CtrlButton& flash = *Row().GetFlashButton(7);
    // Read before any further tick, so the flash should still be near full strength. The lower
    // bound leaves room for a little of the fade to have passed.
    EXPECT_GT(flash.GetAlpha(), 0.8f);
    for (int i = 1; i < 29; ++i)
    {
        if (i == 7) continue;
        EXPECT_FLOAT_EQ(Row().GetFlashButton(i)->GetAlpha(), 0.0f) << i;
    }
    // Half way through the fade on the test clock, then past its end.
    double elapsed = 0.0;
    // Ticks are a thirtieth of a second, about 33.3 ms. Seven make 233 and eight make 267, so the
    // loop stops after eight; a straight fade over 500 ms would then stand near 0.47, well between
    // the bounds below.
    while (elapsed < 250.0)
    {
        Tick();
        elapsed += 1000.0 / 30.0;
    }
    EXPECT_GT(flash.GetAlpha(), 0.2f);
    EXPECT_LT(flash.GetAlpha(), 0.8f);
    // Carries on with the same elapsed time up to about 600 ms, some 100 ms past the end of the
    // fade, so rounding in the sum of ticks doesn't matter.
    while (elapsed < 600.0)
    {
        Tick();
        elapsed += 1000.0 / 30.0;
    }
    EXPECT_FLOAT_EQ(flash.GetAlpha(), 0.0f);
    // Sources without a flash button are ignored.
    Notice(MT::e_updateModulationSourceTriggered, 0);
    // Flash buttons exist for sources 1 to 28, so 0 and 29 are the nearest numbers outside on
    // either side. Neither may reach past the ends of the row or light a neighbour.
    Notice(MT::e_updateModulationSourceTriggered, 29);
    for (int i = 1; i < 29; ++i) EXPECT_FLOAT_EQ(Row().GetFlashButton(i)->GetAlpha(), 0.0f) << i;
}

// The page and the row hold their places among the editor-side handlers as
// handles: closing and opening the window ten times leaves none behind.
TEST_F(QuellixPageTest, TenCloseAndReopenCyclesLeaveNoRegistrationBehind)
{
    const auto handlers = [this] {
        // Counts the handlers registered for Message on the editor side. A list that does not
        // exist counts as zero.
        const auto* list = m_port->EditorHandlers().Find(Message::TheClass());
        return list ? list->size() : 0u;
    };
    // The baseline is taken with the window open, and the count at the end is too. A single
    // handler left behind per cycle would make the two differ by ten.
    const size_t open = handlers();
    for (int cycle = 0; cycle < 10; ++cycle)
    {
        m_host.Dispatch(effEditClose);
        Settle();
        m_host.Dispatch(effEditOpen, 0, 0, &m_window);
        // The pointer has to be fetched again, since Page and the other helpers read through it
        // and would otherwise use the editor that was just closed.
        m_editor = m_torva->GetEditor();
        // Attaches the root to the test window when opening has not given it a host view. A root
        // that already has one is left as it is.
        if (RootControl* root = m_editor ? m_editor->GetRoot() : nullptr; root && !root->GetHostView())
            root->InitializeWithNSView(&m_window, VCtrl::TRect<int>(0, 0, root->Width(), root->Height()));
        Settle();
    }
    EXPECT_EQ(handlers(), open);
    // And the page still answers.
    Put(4, Modulator::kLFO);
    EXPECT_NE(EditorOf(4), nullptr);
    EXPECT_EQ(Text(9), Modulator::GetShortNameForModulator(Modulator::kLFO));
}

// The utility column with the page showing an LFO with its curve, a mini
// sequencer, a constant and empty slots under the source row with one
// source selected, one highlighted, a flash half faded and two named macros.
TEST_F(QuellixPageTest, GoldenModulationPageAndSourceRow)
{
    ShowPage();
    Put(0, Modulator::kLFO);
    Put(1, Modulator::kMiniSequencer);
    Put(2, Modulator::kConstant);
    // Blocks and passes: the LFO's plot fills with its curve.
    for (int i = 0; i < 40; ++i)
    {
        Settle();
        Drive().Pump(1);
    }
    Drive().ClickOn(*Row().GetSourceButton(Defines::Slot1));
    // The names are set directly on the instrument, which sends the row no message; the notice
    // below is what makes it read them.
    m_torva->SetMacroName(0, SString("Cutoff"));
    m_torva->SetMacroName(1, SString("Drive"));
    Notice(MT::e_updateModulationSourceChanged, 0); // the row reads the names again
    Notice(MT::e_highlightQuellixSource, 1 << Defines::Velocity);
    Notice(MT::e_updateModulationSourceTriggered, Defines::Slot3);
    // The fade is stepped on the driver's clock and not in real time, so the half-faded flash has
    // the same strength in each run and can be compared with a stored picture.
    double elapsed = 0.0;
    while (elapsed < 250.0)
    {
        Tick();
        elapsed += 1000.0 / 30.0;
    }
    VCtrl::Ctrl* column = Root().GetChildWithName(SString("UtilityPanel"), true);
    ASSERT_NE(column, nullptr);
    // Each scale has its own stored picture: the double one is drawn at that scale and not
    // enlarged from the first.
    for (float scale : {1.0f, 2.0f})
    {
        SCOPED_TRACE(scale);
        const VFoundation::VObjectRef<VCtrl::VImage> picture = DrawOnGround(*column, scale, "PanelDark");
        ASSERT_TRUE(picture);
        EXPECT_TRUE(VCtrl::TestSupport::MatchesGolden(*picture, TORVA_GOLDEN_DIR,
                                                      scale == 1.0f ? "modulation-page.png" : "modulation-page@2x.png"));
    }
}

// --- the editors in the utility column

bool Inside(const VCtrl::TRect<int>& inner, const VCtrl::TRect<int>& outer)
{
    // Shared edges count as inside, so a control that fills its parent exactly passes. Both
    // rectangles must be in the same coordinates.
    return inner.x >= outer.x && inner.y >= outer.y && inner.Right() <= outer.Right() &&
           inner.Bottom() <= outer.Bottom();
}

bool Overlap(const VCtrl::TRect<int>& a, const VCtrl::TRect<int>& b)
{
    // The comparisons are strict, so rectangles that merely touch do not overlap: one from 0 to 10
    // and another starting at 10 stand clear of each other.
    return a.x < b.Right() && b.x < a.Right() && a.y < b.Bottom() && b.y < a.Bottom();
}

std::string Describe(const VCtrl::Ctrl& control)
{
    const VCtrl::TRect<int> r = control.AbsRect();
    return std::string(control.GetName().CString()) + " at " + std::to_string(r.x) + "," + std::to_string(r.y) + " " +
           std::to_string(r.width) + "x" + std::to_string(r.height);
}

// Every visible control below `control` is whole inside its parent and not empty.
void ExpectWholeInsideParents(const VCtrl::Ctrl& control, std::vector<std::string>& faults)
{
    // A child's rectangle is in its parent's coordinates, so it is compared with a frame starting
    // at 0,0. A hidden child is skipped with everything below it. Faults are collected instead of
    // asserted, so one run names all the controls that are cut off.
    for (const auto& child : control.Children())
    {
        if (!child || !child->IsVisible()) continue;
        if (!Inside(child->GetRect(), VCtrl::TRect<int>(0, 0, control.Width(), control.Height())) ||
            child->Width() <= 0 || child->Height() <= 0)
            faults.push_back(Describe(*child) + " in " + Describe(control));
        ExpectWholeInsideParents(*child, faults);
    }
}

// The text the drawing gave a control, shortened as it was drawn.
std::vector<std::string> DrawnTexts(VCtrl::Ctrl& control)
{
    VCtrl::TestSupport::RecordingGraphicsContext context(VCtrl::TestSupport::FixedWidthTextMeasure(6, 12));
    control.Draw(context);
    std::vector<std::string> texts;
    for (const VCtrl::TestSupport::RecordedCall& call : VCtrl::TestSupport::CallsNamed(context, "DrawText"))
        texts.push_back(call.text);
    return texts;
}

int CodePoints(const std::string& text)
{
    // Counts the bytes that are not UTF-8 continuation bytes, those of the form 10xxxxxx. "Größe"
    // has seven bytes but counts as 5, and so measures 30 pixels in the test font.
    return static_cast<int>(std::count_if(text.begin(), text.end(),
                                          [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

bool IsWholeUTF8(const std::string& text)
{
    for (size_t i = 0; i < text.size();)
    {
        const auto lead = static_cast<unsigned char>(text[i]);
        // The top bits of the first byte give the length: the "ö" starts with 0xC3, and 0xC3 >> 5
        // is 6, so two bytes are expected. A continuation byte in the lead position gives 0, which
        // the next line rejects along with a character cut off by the end of the text.
        const size_t length = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3 : (lead >> 3) == 0x1E ? 4 : 0;
        if (length == 0 || i + length > text.size()) return false;
        for (size_t k = 1; k < length; ++k)
            if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) return false;
        i += length;
    }
    return true;
}

// The eight editors in the column of the real window at every editor size:
// each control whole inside its parent and its editor, the title clear of
// the Trigger and Options buttons and drawn no wider than its place, the
// controls clear of one another, of the plot and of the steps, every name
// as wide as its text, and knobs large enough to take.
TEST_F(QuellixPageTest, EveryEditorLaysOutInTheColumnAtEveryEditorSize)
{
    ShowPage();
    // Uses the type's number as the slot, so each type gets one editor and all eight are laid out
    // together.
    for (int type = 0; type < Modulator::kNumberOfModulatorTypes; ++type)
        Put(type, static_cast<Modulator::ModulatorType>(type));
    // A title longer than its place.
    Name(7, "Raindrops on a tin roof in the late afternoon");
    ASSERT_EQ(Page().GetEditors().size(), 8u);
    // 1400 x 850 comes twice, the second time straight after the largest size, so the layout is
    // checked when the window shrinks as well as when it grows. The odd sizes bring out rounding
    // that could push a control a pixel over an edge.
    const VCtrl::TSize<int> sizes[] = {{1150, 650}, {1400, 850}, {1151, 651}, {1777, 1001}, {2800, 1700}, {1400, 850}};
    for (const VCtrl::TSize<int>& size : sizes)
    {
        SCOPED_TRACE(std::to_string(size.width) + " x " + std::to_string(size.height));
        m_torva->sizeWindow(size.width, size.height);
        Settle();
        // Without this a size that the window refused would let the checks below pass on the
        // previous layout.
        ASSERT_EQ(Root().GetSize(), size);
        for (QuellixChildPanel* editor : Page().GetEditors())
        {
            SCOPED_TRACE(editor->ClassName());
            ASSERT_FALSE(editor->IsIconic());
            // The height depends on the modulator's type and not on the window, so it has to be
            // the same in each round.
            EXPECT_EQ(editor->Height(), QuellixPanel::InitialHeightFor(static_cast<Modulator::ModulatorType>(
                                            editor->GetModulator()->GetModulationType())));
            EXPECT_TRUE(Inside(editor->AbsRect(), Page().GetStack()->AbsRect())) << Describe(*editor);
            std::vector<std::string> faults;
            ExpectWholeInsideParents(*editor, faults);
            EXPECT_TRUE(faults.empty()) << "cut off: " << ::testing::PrintToString(faults);

            // The header: the title left of the two buttons, all three in the strip.
            VCtrl::Ctrl* title = editor->GetTitleLabel();
            ASSERT_NE(title, nullptr);
            ASSERT_NE(editor->GetTriggerButton(), nullptr);
            ASSERT_NE(editor->GetOptionsButton(), nullptr);
            // The header is in the editor's own coordinates, like the rectangles of the three
            // controls compared with it. Further down the editor's absolute y is added before it
            // is compared with absolute positions.
            const VCtrl::TRect<int> header = editor->GetHeaderRect();
            const VCtrl::Ctrl* heading[] = {title, editor->GetTriggerButton(), editor->GetOptionsButton()};
            for (const VCtrl::Ctrl* c : heading) EXPECT_TRUE(Inside(c->GetRect(), header)) << Describe(*c);
            EXPECT_LE(title->GetRect().Right(), editor->GetTriggerButton()->X()) << Describe(*title);
            EXPECT_LE(editor->GetTriggerButton()->GetRect().Right(), editor->GetOptionsButton()->X());
            const std::vector<std::string> drawn = DrawnTexts(*title);
            ASSERT_EQ(drawn.size(), 1u);
            // Measured on the text as drawn and not on the label's value. The long name in slot 7
            // has to be shortened to meet this; a title 120 pixels wide has room for 20
            // characters.
            EXPECT_LE(CodePoints(drawn[0]) * 6, title->Width()) << drawn[0];

            // Below it every control, the plot and the steps keep apart.
            std::vector<VCtrl::Ctrl*> parts;
            for (int i = 0; i < editor->GetControlCount(); ++i) parts.push_back(editor->GetControl(i));
            // These parts exist in some editors and not in others, so a missing one is passed over
            // without a fault.
            for (const char* name : {"DisplayPanel", "SeqGridRect", "OptionMenu"})
                if (VCtrl::Ctrl* part = editor->GetChildWithName(SString(name), true)) parts.push_back(part);
            for (size_t i = 0; i < parts.size(); ++i)
            {
                EXPECT_FALSE(Overlap(parts[i]->AbsRect(), title->AbsRect())) << Describe(*parts[i]);
                EXPECT_GE(parts[i]->AbsRect().y, editor->AbsRect().y + header.Bottom()) << Describe(*parts[i]);
                if (dynamic_cast<VCtrl::CtrlQuellixKnob*>(parts[i]))
                {
                    EXPECT_GE(parts[i]->Width(), 24) << Describe(*parts[i]);
                }
                // Starting at i + 1 takes each pair once and keeps a control from being compared
                // with itself.
                for (size_t j = i + 1; j < parts.size(); ++j)
                    EXPECT_FALSE(Overlap(parts[i]->AbsRect(), parts[j]->AbsRect()))
                        << Describe(*parts[i]) << " and " << Describe(*parts[j]);
            }
            const EffectParameterLayout& layout = editor->GetLayout();
            ASSERT_GT(layout.GetRowCount(), 0);
            // The parent of the first control is taken as the cell that holds a control with its
            // name. The check on the row count above makes sure there is a first control to ask.
            const int cellWidth = editor->GetControl(0)->GetParent()->Width();
            EXPECT_GE(cellWidth, layout.GetNameWidth()) << "every name can be read";
        }
    }
}

// A long name of several-byte characters: the slot's button and a macro's
// draw it shortened in the middle, within the button, between whole
// characters; the tooltip has it whole, and a name longer than the slot
// keeps ends on a character.
TEST_F(QuellixPageTest, LongMultiByteNamesAreShortenedOnTheirButtonsAndWholeInTheTooltip)
{
    Put(2, Modulator::kBouncingBall);
    const std::string typed = "Größere Tropfen über dem Blechdach, spät am Nachmittag – ÄÖÜ";
    // The name has to be longer than the 63 bytes a slot keeps, or nothing would be cut and the
    // checks on the cut would pass without testing it.
    ASSERT_GT(typed.size(), 63u);
    TakeField();
    Drive().RightClickOn(*Row().GetSourceButton(Defines::Slot3));
    ChooseByText("Rename");
    ASSERT_FALSE(Field().IsHidden());
    TypeIntoField(typed);
    Settle();
    const std::string stored = m_torva->GetModulator(2)->GetName().StdString();
    EXPECT_LE(stored.size(), 63u);
    // A cut at a fixed byte count could split a two- or three-byte character. The stored name has
    // to end on a whole character, even if that leaves it shorter than 63 bytes.
    EXPECT_TRUE(IsWholeUTF8(stored)) << stored;
    EXPECT_EQ(typed.compare(0, stored.size(), stored), 0) << "the name's start is kept: " << stored;

    // Set on the instrument directly and not typed. The macro is expected to keep the full text,
    // so the two cases cover a name cut when stored and one that is not.
    m_torva->SetMacroName(1, SString(typed));
    Notice(MT::e_updateModulationSourceChanged, 0);
    const struct
    {
        int source;
        std::string name;
        std::string tooltip;
    } cases[] = {
        {Defines::Slot3, stored, "Slot3: " + stored},
        {Defines::Macro2, typed, "Macro2: " + typed},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.source);
        VCtrl::CtrlButton& button = *Row().GetSourceButton(c.source);
        // Shortening belongs to the drawing. The button's text stays complete, and the tooltip is
        // expected to show it in full.
        EXPECT_EQ(button.GetText().StdString(), c.name) << "the button keeps the whole name";
        const std::vector<std::string> drawn = DrawnTexts(button);
        ASSERT_EQ(drawn.size(), 1u);
        const std::string& shown = drawn[0];
        EXPECT_NE(shown.find("..."), std::string::npos) << shown;
        EXPECT_TRUE(IsWholeUTF8(shown)) << shown;
        EXPECT_LE(CodePoints(shown) * 6, button.Width()) << shown;
        // The part before the dots has to match the start of the name byte for byte. A drawn
        // "Grö...ÄÖÜ" would be checked on "Grö".
        EXPECT_EQ(c.name.compare(0, shown.find("..."), shown, 0, shown.find("...")), 0) << shown;
        VFoundation::VString tip;
        VCtrl::TRect<int> rect;
        ASSERT_NE(button.GetToolTipProvider(), nullptr);
        button.GetToolTipProvider()->GetToolTipText(
            VCtrl::CToolTipProviderRequest(VFoundation::VObjectRef<VCtrl::Ctrl>(&button), {}, 0, 0), tip, rect);
        EXPECT_EQ(SString(tip).StdString(), c.tooltip);
    }
    // A source that shows no name of its own keeps its display name alone.
    for (int source : {0, static_cast<int>(Defines::Slot1), static_cast<int>(Defines::Macro1),
                       static_cast<int>(Defines::ChannelPress)})
    {
        // These have nothing to add: slot 0 is empty, macro 0 has its default name and the other
        // two cannot be renamed here. The tooltip must then be the display name without a colon or
        // a repeated default.
        VFoundation::VString tip;
        VCtrl::TRect<int> rect;
        VCtrl::CtrlButton& button = *Row().GetSourceButton(source);
        button.GetToolTipProvider()->GetToolTipText(
            VCtrl::CToolTipProviderRequest(VFoundation::VObjectRef<VCtrl::Ctrl>(&button), {}, 0, 0), tip, rect);
        EXPECT_EQ(SString(tip).StdString(), QuellixButtonPanel::DisplayNameOf(source).StdString()) << source;
    }
}

TEST_F(QuellixPageTest, SkinLintFindsEveryNamedChild)
{
    // The names outlive the entries that point at them.
    std::vector<std::string> names;
    for (int k = 0; k < 4; ++k) names.push_back("Macro" + std::to_string(k));
    for (int i = 0; i < 29; ++i)
    {
        // Source 0 has a button but no flash, so the row has 29 source buttons, 28 flashes and 4
        // knobs, 61 names in all.
        if (i > 0) names.push_back("FlashSrc" + std::to_string(i));
        names.push_back("Src" + std::to_string(i));
    }
    // Filled after the list of names is complete. The entries keep raw pointers into those
    // strings, and adding another name could move them and leave the pointers hanging.
    std::vector<SkinLint::Connection> row;
    // The first letter decides the expected class: of the three kinds of name, just the macros
    // begin with M, and they are knobs.
    for (const std::string& name : names) row.push_back({name.c_str(), name[0] == 'M' ? "CtrlKnob" : "CtrlButton"});
    const SkinLint::Entry entries[] = {
        {"Products/Torva/Resources/Quellix/QuellixPanel.skin", {{"ScrollView", "CtrlScrollContainer"}}},
        {"Products/Torva/Resources/Quellix/EmptySlot.skin", {{"SlotID", "CtrlLabel"}, {"TypePopup", "CtrlButton"}}},
        {"Products/Torva/Resources/Quellix/QuellixButtonPanel.skin", row},
    };
    // Problems are added as failures without stopping, so one run lists all the missing or wrongly
    // typed children in the three skins.
    for (const SkinLint::Entry& entry : entries)
        for (const std::string& problem : SkinLint::CheckEntry(entry, TORVA_SOURCE_ROOT)) ADD_FAILURE() << problem;
}

} // namespace
} // namespace TorvaTest
