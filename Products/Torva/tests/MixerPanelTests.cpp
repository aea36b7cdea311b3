// The engine mixer page on the real instrument: its thirteen strips, the
// tall and short layouts, the modes by button and by message, the learned
// mode buttons, the wheel gesture, engine selection with aux and master
// picks, the popup, and which strips hear which notices.

#include "MixerBench.h"

#include "Binding.h"
#include "BindingMap.h"
#include "CtrlAutoStackBox.h"
#include "CtrlButtonGroup.h"
#include "CtrlMultiLineLabel.h"
#include "CtrlScrollBar.h"
#include "CtrlScrollContainer.h"
#include "CtrlSlider.h"
#include "CtrlKnob.h"
#include "CtrlMultiChannelDBMeter.h"
#include "Defines.h"
#include "EditorMixerAuxChannel.h"
#include "EditorMixerEngineChannel.h"
#include "EditorMixerMasterChannel.h"
#include "EffectChainPanel.h"
#include "GlobalAux.h"
#include "GoldenImage.h"
#include "GuiCallback.h"
#include "MasterChannel.h"
#include "MixerPanel.h"
#include "MixerPanelBase.h"
#include "RootControl.h"
#include "SkinLint.h"
#include "VObjectWrapper.h"

#include <cairo.h>
#include <filesystem>

namespace TorvaTest {
namespace {

using VCtrl::Ctrl;
using VCtrl::CtrlEvent;
using VFoundation::SString;
using VFoundation::SValue;
using VFoundation::VObjectRef;
namespace MT = MessageType;
using SelectionWrapper = VFoundation::VObjectWrapper<std::pair<int, unsigned long>>;

// Fake time in nanoseconds: the wheel test's pump adds ms * 1'000'000 to it, so 300 ms is
// 300'000'000. It is global because the clock is handed over as a plain function pointer, which
// can carry no state.
int64_t g_wheelClock = 0;
int64_t WheelClock() { return g_wheelClock; }

// With the instrument's classes registered (the bench's start-up).
void LintPageSkin()
{
    // Pairs a control name with the class the page expects under that name. A control renamed or
    // retyped in the skin, or looked up anew by the page, has to be changed here as well.
    const std::vector<SkinLint::Connection> connections = {{"ChannelScroller", "CtrlScrollContainer"},
                                                           {"EffectPanel", "EffectChainPanel"},
                                                           {"EffectViewGroup", "CtrlPopupButton"},
                                                           {"ModeGroup", "CtrlButtonGroup"}};
    // Each problem becomes a failure of its own that does not stop the loop, so one run lists
    // everything wrong with the skin.
    for (const std::string& problem :
         SkinLint::CheckEntry(SkinLint::Entry{"Products/Torva/Resources/Mixer/Mixer.skin", connections}, TORVA_SOURCE_ROOT))
        ADD_FAILURE() << problem;
}

// Holds at most one page per test, laid over the bench's root, and gives the tests compact strings
// to compare selection marks with. Tests that look at the shell's own page leave m_page empty.
class MixerPageTest : public MixerBench
{
protected:
    // The order matters: the page leaves the root and is released while the bench's root and
    // instrument still exist, and only then does the bench take those down.
    void TearDown() override
    {
        // Done for every test, not just the wheel test, so the fake clock cannot outlive a test
        // that stopped early at an ASSERT.
        VCtrl::GuiCallback::SetClock(nullptr);
        if (m_page)
        {
            // The root holds the page as a child too, so resetting m_page alone would leave it in
            // the tree.
            if (m_page->GetParent()) m_page->GetParent()->RemoveChild(m_page.get());
            m_page.reset();
        }
        MixerBench::TearDown();
    }

    // A page of the size over the root's top left, delegate the instrument.
    MixerPanel* MakePage(int width, int height)
    {
        m_page = MixerPanel::NewTyped();
        m_page->SetDelegate(m_torva);
        Root().AddChild(m_page.get());
        // The high order puts the page above the shell's controls. It takes effect through the
        // sort that follows, and without that clicks could land on what lies below.
        m_page->SetZOrder(30000);
        Root().SortChildrenByZOrder(false);
        m_page->SetRect(0, 0, width, height);
        // Lets the messages caused by creating and sizing the page run out, so that a test starts
        // from a quiet state. The returned pointer is good while m_page holds the page.
        Settle();
        return m_page.get();
    }
    // index0 goes into the first of the six message indices and the rest stay -1. For the mode
    // switches that first index is the page number. An ASSERT here leaves only this helper; the
    // calling test runs on.
    void PostToEditor(uint32_t type, int index0 = -1)
    {
        ASSERT_TRUE(m_port->PostMessageToEditor(type, {index0, -1, -1, -1, -1, -1}, {}));
        Settle();
    }
    // Bit e of the mask stands for engine e counted from 0, so 0x0D selects engines 0, 2 and 3.
    // The request takes the same message a click posts, so the recorder counts it too: clear the
    // recorder afterwards if only later posts should count.
    void SelectEngines(int anchor, uint64_t mask)
    {
        auto wrapper = SelectionWrapper::NewTyped();
        wrapper->value = {anchor, static_cast<unsigned long>(mask)};
        ASSERT_TRUE(m_port->PostMessageToSynth(MT::e_setEngineSelections, {-1, -1, -1, -1, -1, -1},
                                               {VFoundation::VValue(wrapper.get())}));
        Settle();
        // Guards the starting state: a test built on a selection that was not taken over would
        // fail later in a confusing place.
        ASSERT_EQ(m_torva->GetEngineSelections().items, mask);
    }
    // A press on the strip's own surface (its top left corner, outside its controls).
    void ClickStrip(Ctrl& strip, int modifiers = 0)
    {
        const VCtrl::TRect<int> r = strip.AbsRect();
        const VCtrl::TPoint<int> p{r.x + 1, r.y + 1};
        // Proves that the corner belongs to the strip itself. Were a child control or another
        // strip there, the click would test something else.
        ASSERT_EQ(Drive().Under(p), &strip);
        // The modifiers must be held before the press and released after it, or the next click
        // would carry them along.
        Hold(modifiers);
        Drive().Click(p);
        Hold(0);
    }
    // 'P' primary, 's' sub-selected, '-' not, per engine strip.
    std::string EngineMarks() const
    {
        // Reads the marks from the name label's style, which is what the user sees, not from the
        // page's own idea of the selection. Any style other than the two named ones counts as not
        // marked.
        std::string marks;
        for (int e = 0; e < 8; ++e)
        {
            const auto style = m_page->GetEngineStrip(e)->GetNameLabel()->GetStyle();
            marks += style == VCtrl::CtrlStyle::FindStyleWithName(SString("MixerChannelEditTitleSelectedStyle")) ? 'P'
                     : style == VCtrl::CtrlStyle::FindStyleWithName(SString("MixerChannelEditTitleSubSelStyle")) ? 's'
                                                                                                            : '-';
        }
        return marks;
    }
    std::string OtherMarks() const
    {
        // Four aux places followed by the master: "-A---" is the second aux strip, "----M" the
        // master.
        std::string marks;
        for (int k = 0; k < 4; ++k) marks += m_page->GetAuxStrip(k)->IsSelected() ? 'A' : '-';
        marks += m_page->GetMasterStrip()->IsSelected() ? 'M' : '-';
        return marks;
    }
    std::string ChainShown() const
    {
        const EffectChainPanel* chain = m_page->GetEffectChainPanel();
        const VCtrl::CtrlMultiLineLabel* label = chain->GetIdentifierLabel();
        std::string text;
        // Joins the label's lines with a newline between them; with no label the text stays empty.
        for (size_t i = 0; label && i < label->GetItemCount(); ++i)
            text += (i ? "\n" : "") + label->GetStringAtIndex(static_cast<unsigned>(i)).StdString();
        return text;
    }
    // A control counts as shown only if it is both visible and enabled, and a null pointer counts
    // as not shown.
    static bool Shown(const Ctrl* c) { return c && c->IsVisible() && c->IsEnabled(); }
    // Asks the knob's parent, the box around the sends, because the mode shows and hides the group
    // and not the single knob. ShowsGain does the same for the gain slider.
    static bool ShowsSends(EditorMixerEngineChannel* strip) { return Shown(strip->GetSendKnob(0)->GetParent()); }
    static bool ShowsGain(EditorMixerEngineChannel* strip) { return Shown(strip->GetGainSlider()->GetParent()); }
    // Counts since m_recorder.seen was last cleared, which is why tests clear it just before the
    // action they measure.
    size_t PostedSelections() const { return m_recorder.Of(MT::e_setEngineSelections).size(); }

    VObjectRef<MixerPanel> m_page;
};

// --- construction

TEST_F(MixerPageTest, ThePageSkinHoldsTheControlsThePagesLookUp)
{
    LintPageSkin();
}

TEST_F(MixerPageTest, ThirteenStripsInRowOrderWithIdsStylesAndPopupItems)
{
    // The base class cannot be created by itself: its New gives an empty reference, while the
    // derived class's New gives a real MixerPanel.
    EXPECT_FALSE(MixerPanelBase::New());
    EXPECT_STREQ(MixerPanelBase::TheClass()->Parent()->Name(), "CtrlPanel");
    EXPECT_STREQ(MixerPanel::TheClass()->Parent()->Name(), "MixerPanelBase");
    EXPECT_NE(dynamic_cast<MixerPanel*>(MixerPanel::New().get()), nullptr);
    // The shell's page is the real one, given the instrument.
    MixerPanel* shellPage = m_editor->GetControls().mixerPanel.get();
    ASSERT_NE(shellPage, nullptr);
    EXPECT_EQ(shellPage->GetDelegate(), m_torva);

    MixerPanel* page = MakePage(1024, 680);
    std::vector<Ctrl*> row;
    // Collected in child order, which the loop below compares with the strips the page hands out.
    // The check on X then proves that child order is also the order from left to right.
    for (const auto& c : page->GetChannelStack()->Children()) row.push_back(c.get());
    ASSERT_EQ(row.size(), 13u);
    const MixerPanelBase::StyleList styles = MixerPanelBase::GetChannelColours();
    ASSERT_TRUE(styles[0] && styles[1]);
    const char* items[] = {"E1", "E2", "E3", "E4", "E5", "E6", "E7", "E8", "A1", "A2", "A3", "A4", "M"};
    ASSERT_EQ(page->GetEffectViewPopup()->GetItemCount(), 13u);
    for (int p = 0; p < 13; ++p)
    {
        SCOPED_TRACE(p);
        // Maps a row position to its strip: 0 to 7 are engines, 8 to 11 aux, 12 the master.
        // Position 9 is aux strip 1, with ID 1, the second colour style and the popup item "A2".
        Ctrl* expected = p < 8    ? static_cast<Ctrl*>(page->GetEngineStrip(p))
                         : p < 12 ? static_cast<Ctrl*>(page->GetAuxStrip(p - 8))
                                  : static_cast<Ctrl*>(page->GetMasterStrip());
        EXPECT_EQ(row[static_cast<size_t>(p)], expected);
        // IDs start again at 0 for each kind of strip, so an ID alone does not identify a strip in
        // the row.
        EXPECT_EQ(expected->ID(), p < 8 ? p : p < 12 ? p - 8 : 0);
        EXPECT_EQ(expected->GetStyle(), styles[static_cast<size_t>(p % 2)]);
        EXPECT_EQ(expected->GetParent(), page->GetChannelStack());
        EXPECT_EQ(page->GetEffectViewPopup()->GetItemTitle(static_cast<size_t>(p)).StdString(), items[p]);
        if (p > 0)
        {
            EXPECT_GT(row[static_cast<size_t>(p)]->X(), row[static_cast<size_t>(p - 1)]->X());
        }
    }
    EXPECT_EQ(page->GetEffectChainPanel()->GetMinDimension(), 200);
    EXPECT_EQ(page->GetEngineStrip(0)->GetDelegate(), m_torva);
}

// --- layout

TEST_F(MixerPageTest, TallAndShortLayoutsOverHeightsAroundTheThresholdAndModes)
{
    MixerPanel* page = MakePage(1024, 500);
    VCtrl::CtrlButtonGroup* group = page->GetModeGroup();
    int notified = 0;
    // Wraps the page's own listener to count calls. The old listener is fetched while the
    // arguments are evaluated, before the new one replaces it, and it must still be called or the
    // page would no longer react to mode changes.
    group->SetListener(CtrlEvent::eValueChanged, [&notified, own = group->GetListenerForEvent(CtrlEvent::eValueChanged)](
                                                     const CtrlEvent& e) {
        ++notified;
        own(e);
    });
    struct Row
    {
        int height;
        int mode;
        bool tall;
        int modeAfter;
        bool strips;
        bool chain;
        bool popup;
    };
    // 385 is the lowest tall height and 384 the highest short one. At 385 mode 2 falls back to 0,
    // because the tall page shows strips and chain together; at 384 mode 2 stays and swaps the
    // strips for the chain and the popup.
    const Row rows[] = {
        {385, 0, true, 0, true, true, false},   {385, 1, true, 1, true, true, false},
        {385, 2, true, 0, true, true, false},   {384, 0, false, 0, true, false, false},
        {384, 1, false, 1, true, false, false}, {384, 2, false, 2, false, true, true},
        {300, 2, false, 2, false, true, true},  {680, 2, true, 0, true, true, false},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(testing::Message() << row.height << " mode " << row.mode);
        page->SetRect(0, 0, 1024, 300); // short first: every mode may be set
        group->SetValue(row.mode);
        // SetValue alone does not run the page's listener, so the event is sent by hand, as a
        // click would do.
        group->NotifyListeners(CtrlEvent::eValueChanged);
        // The line above has just counted one call. Starting again from zero leaves only what the
        // resize itself causes.
        notified = 0;
        page->SetRect(0, 0, 1024, row.height);
        EXPECT_EQ(notified, 0) << "a forced Mix tells no listener";
        EXPECT_EQ(group->IntValue(), row.modeAfter);
        EXPECT_EQ(page->GetModeButton(2)->IsEnabled(), !row.tall);
        EXPECT_TRUE(Shown(group));
        EXPECT_EQ(Shown(page->GetChannelScroller()), row.strips);
        EXPECT_EQ(Shown(page->GetEffectChainPanel()), row.chain);
        EXPECT_EQ(Shown(page->GetEffectViewPopup()), row.popup);
        const VCtrl::TRect<int> e = page->GetEffectChainPanel()->GetRect();
        const VCtrl::TRect<int> a = page->GetChannelArea()->GetRect();
        if (row.tall)
        {
            EXPECT_EQ(e, VCtrl::TRect<int>(0, 0, 1024, 200));
            // The chain ends at 200 and the strips begin at 202, two pixels lower. At height 385
            // the strip area is therefore 183 high.
            EXPECT_EQ(a.y, 202);
            EXPECT_EQ(a.Bottom(), row.height) << "the area ends with the page";
        }
        else
        {
            EXPECT_EQ(a.y, 0);
            EXPECT_EQ(a.Bottom(), row.height);
            if (row.chain)
            {
                // In the short layout the chain starts at the scroller's left edge and runs to the
                // right end of the page at full height, so it takes the place of the strips.
                const int left = page->GetChannelScroller()->X();
                EXPECT_EQ(e, VCtrl::TRect<int>(left, 0, 1024 - left, row.height));
            }
        }
        // Every engine strip shows what the (possibly forced) mode says.
        EXPECT_EQ(ShowsGain(page->GetEngineStrip(3)), row.modeAfter == 0);
        EXPECT_EQ(ShowsSends(page->GetEngineStrip(3)), row.modeAfter == 1);
    }
}

TEST_F(MixerPageTest, TheStackLeavesRoomForTheScrollBarOnlyWhenTheStripsOverflow)
{
    MixerPanel* page = MakePage(1024, 500);
    VCtrl::CtrlScrollContainer* scroller = page->GetChannelScroller();
    VCtrl::CtrlAutoStackBox* stack = page->GetChannelStack();
    const int bar = scroller->GetScrollbarMajorDimension();
    // Makes sure that the strips really overflow at this width; otherwise the check on the bar's
    // room would prove nothing.
    ASSERT_GT(stack->Width(), scroller->Width());
    EXPECT_EQ(stack->Height(), scroller->Height() - bar);
    EXPECT_TRUE(scroller->GetHorizontalScrollBar()->IsVisible());
    // 2300 wide, enough for the whole row, so the stack gets back the height it had given up for
    // the bar.
    page->SetRect(0, 0, 1400 + 900, 500);
    ASSERT_LE(stack->Width(), scroller->Width());
    EXPECT_EQ(stack->Height(), scroller->Height());
    for (const auto& strip : stack->Children()) EXPECT_EQ(strip->Height(), stack->Height());
}

// --- modes

TEST_F(MixerPageTest, ModesByButtonAndByMessageForThisPageOnly)
{
    // Height 300 gives the short layout, the only one in which the Effects button can be pressed.
    MixerPanel* page = MakePage(1024, 300);
    EditorMixerEngineChannel* strip = page->GetEngineStrip(5);
    Drive().ClickOn(*page->GetModeButton(1));
    EXPECT_EQ(page->GetDisplayMode(), 1);
    EXPECT_TRUE(ShowsSends(strip));
    Drive().ClickOn(*page->GetModeButton(2));
    EXPECT_EQ(page->GetDisplayMode(), 2);
    EXPECT_FALSE(Shown(page->GetChannelScroller()));
    Drive().ClickOn(*page->GetModeButton(0));
    EXPECT_TRUE(ShowsGain(strip));

    struct Row
    {
        uint32_t type;
        int pageNumber;
        int height;
        int modeAfter;
    };
    // The rows build on each other: a message for page 1 must leave the mode of the row before.
    // The second row therefore expects 1, left by the first, and the fifth expects 0, left by the
    // fourth. Reordering the rows changes the expected values.
    const Row rows[] = {
        {MT::e_switchToSendsPanel, 0, 300, 1},  {MT::e_switchToMixPanel, 1, 300, 1},
        {MT::e_switchToEffectPanel, 0, 300, 2}, {MT::e_switchToMixPanel, 0, 300, 0},
        {MT::e_switchToEffectPanel, 1, 300, 0}, {MT::e_switchToEffectPanel, 0, 500, 0},
        {MT::e_switchToSendsPanel, 0, 500, 1},  {MT::e_switchToMixPanel, 1, 500, 1},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(testing::Message() << row.type << " page " << row.pageNumber);
        // The height is set before the message because it decides the outcome: the Effects message
        // for page 0 gives mode 2 at 300 but leaves mode 0 at 500.
        page->SetRect(0, 0, 1024, row.height);
        PostToEditor(row.type, row.pageNumber);
        EXPECT_EQ(page->GetDisplayMode(), row.modeAfter);
        EXPECT_EQ(ShowsSends(strip), row.modeAfter == 1);
        EXPECT_EQ(Shown(page->GetChannelScroller()), row.modeAfter != 2);
    }
}

TEST_F(MixerPageTest, TheModeButtonsLearnSaveAndReadBackTheirBindings)
{
    MixerPanel* page = MakePage(1024, 300);
    BindingMap* map = m_torva->GetBindingMap();
    // Starts from an empty map, so that the size checks below count only what this test has
    // learned.
    map->RemoveAllBindings();
    const char* names[] = {"Mix", "Sends", "Effects"};
    const uint32_t types[] = {MT::e_switchToMixPanel, MT::e_switchToSendsPanel, MT::e_switchToEffectPanel};
    for (int i = 0; i < 3; ++i)
    {
        SCOPED_TRACE(names[i]);
        VCtrl::CtrlButton* button = page->GetModeButton(i);
        ASSERT_TRUE(Root().IsLearnable(button));
        // One full learn round per button: learning on, click to choose the target, wait until the
        // binding is pending, send a controller, learning off. The click must come while learning
        // is on, or it would just switch the mode.
        Root().SetMIDILearnState(true);
        Drive().ClickOn(*button);
        ASSERT_EQ(Root().GetLearnTarget(), button);
        Settle();
        ASSERT_TRUE(m_torva->HasPendingLearnBinding());
        m_host.ClearEvents();
        // 0xB0 is a Control Change on the first MIDI channel. Each button gets its own controller
        // number, 40, 41 and 42, so the three bindings can be told apart after reading back.
        m_host.AddMidiEvent(0, 0xB0, static_cast<unsigned char>(40 + i), 1);
        m_host.SendEvents();
        Settle();
        Root().SetMIDILearnState(false);
        ASSERT_EQ(map->GetAllCCBindingsFor(0, 40 + i).size(), 1u);
    }
    const std::string file = (std::filesystem::path(std::getenv("HOME")) / "mixer.torvabinding").string();
    // With false the map is written to the file, with true it is read from it.
    ASSERT_TRUE(m_torva->SerializeBindingMap(SString(file.c_str()), false));
    // Emptied between writing and reading, so whatever is found below can only have come from the
    // file.
    map->RemoveAllBindings();
    ASSERT_TRUE(m_torva->SerializeBindingMap(SString(file.c_str()), true));
    for (int i = 0; i < 3; ++i)
    {
        SCOPED_TRACE(names[i]);
        const BindingMap::BindingVector found = map->GetAllCCBindingsFor(0, 40 + i);
        ASSERT_EQ(found.size(), 1u);
        const Binding& b = *found[0];
        EXPECT_STREQ(b.GetPath().CString(), "Global Mixer");
        EXPECT_STREQ(b.GetName().CString(), names[i]);
        EXPECT_EQ(b.GetBindingType(), Binding::kTrigger);
        EXPECT_FLOAT_EQ(b.GetMin(), 0.0f);
        EXPECT_FLOAT_EQ(b.GetMax(), 1.0f);
        EXPECT_TRUE(b.IsEditorOnly());
        EXPECT_FALSE(b.IsEnterTargetMode());
        EXPECT_FALSE(b.GetNeedsIterp());
        // Compares function pointers: the file cannot hold an address, so reading back has to
        // arrive at the same function again.
        EXPECT_EQ(b.GetStuffer(), &Binding::StuffToValue0);
        ASSERT_NE(b.GetMessagePrototype(), nullptr);
        EXPECT_EQ(b.GetMessagePrototype()->GetMessageType(), types[i]);
        // Index 0 is the page number, so a learned button switches page 0, the one this page
        // answers to.
        EXPECT_EQ(b.GetMessagePrototype()->GetMessageIndex(0), 0);
    }
    // Any other control is asked for the Effects binding.
    VObjectRef<Binding> other;
    page->GetBindingForControl(page->GetEffectViewPopup(), other);
    EXPECT_STREQ(other->GetName().CString(), "Effects");
    map->RemoveAllBindings();
}

// --- the wheel

TEST_F(MixerPageTest, AWheelGestureScrollsTheRowAndHoldsEverySliderUntilItEnds)
{
    g_wheelClock = 1'000'000'000;
    VCtrl::GuiCallback::SetClock(&WheelClock);
    MixerPanel* page = MakePage(1024, 500);
    std::vector<VObjectRef<Ctrl>> sliders;
    // Two slider classes are in use, and both calls collect into the one list.
    page->GetChildrenWithClass(VCtrl::CtrlSlider::TheClass(), sliders, true);
    page->GetChildrenWithClass(VCtrl::CtrlQuellixSlider::TheClass(), sliders, true);
    ASSERT_GE(sliders.size(), 13u);
    // Counts the sliders that would take the wheel. Later the count is compared with the size of
    // the list, which only works while each control matches exactly one of the two casts.
    auto wheelFlags = [&sliders] {
        int on = 0;
        for (const auto& c : sliders)
        {
            if (auto* s = dynamic_cast<VCtrl::CtrlSlider*>(c.get())) on += s->m_wheelEnabled;
            if (auto* q = dynamic_cast<VCtrl::CtrlQuellixSlider*>(c.get())) on += q->m_wheelEnabled;
        }
        return on;
    };
    // One slider already on before the gesture: it ends on like every other.
    dynamic_cast<VCtrl::CtrlQuellixSlider*>(page->GetEngineStrip(0)->GetGainSlider())->m_wheelEnabled = true;
    // Moves the clock first and pumps afterwards, so timers that have come due run within this
    // call and no real time has to pass.
    auto pump = [&](int64_t ms) {
        g_wheelClock += ms * 1'000'000;
        Drive().Pump();
    };
    VCtrl::CtrlAutoStackBox* stack = page->GetChannelStack();
    const int x0 = stack->X();
    // Taken once as a fixed point on the screen. The row moves under it during the test, so later
    // events may meet a different strip.
    const VCtrl::TPoint<int> over = RootDriver::CentreOf(*page->GetEngineStrip(1)->GetGainSlider());
    Drive().Wheel(over, -1.0f);
    EXPECT_LT(stack->X(), x0) << "the row scrolled";
    EXPECT_EQ(wheelFlags(), 0);
    // The slider's value is kept to show that the wheel moved the row and did not change a gain.
    const float before = page->GetEngineStrip(1)->GetGainSlider()->FloatValue(VCtrl::QuellixBase::ePartPrimary);
    // Events 0.3 s apart: each comes before the timer's first run and
    // starts the interval anew; no slider takes the wheel meanwhile.
    for (int i = 0; i < 6; ++i)
    {
        // The six steps add up to 1800 ms, far more than one interval, yet the gesture is not on:
        // each event has put off the first run.
        pump(300);
        Drive().Wheel(over, -1.0f);
        EXPECT_EQ(wheelFlags(), 0) << i;
        EXPECT_FALSE(page->IsWheelGestureActive());
    }
    EXPECT_FLOAT_EQ(page->GetEngineStrip(1)->GetGainSlider()->FloatValue(VCtrl::QuellixBase::ePartPrimary), before);
    // The first run after the last event finds it seen: the gesture is on.
    pump(510);
    EXPECT_TRUE(page->IsWheelGestureActive());
    EXPECT_EQ(wheelFlags(), 0);
    // An event inside the next interval keeps it on without a restart.
    pump(200);
    Drive().Wheel(over, -1.0f);
    // 200 + 310 make 510 ms since the last run, so the timer runs once more here, finds the event
    // sent after the first 200 ms and keeps the gesture on.
    pump(310);
    EXPECT_TRUE(page->IsWheelGestureActive());
    const int scrolled = stack->X();
    EXPECT_LT(scrolled, x0);
    // A whole interval without events ends it: every slider takes the wheel.
    pump(510);
    EXPECT_FALSE(page->IsWheelGestureActive());
    // The count includes the slider that was switched on before the gesture. Its earlier state is
    // not restored separately: all sliders end up on.
    EXPECT_EQ(wheelFlags(), static_cast<int>(sliders.size()));
    // After a pause longer than the interval a new gesture starts.
    pump(2000);
    // The same place of the scroller, over whichever strip lies there now.
    Drive().Wheel(over, 1.0f);
    EXPECT_GT(stack->X(), scrolled) << "back the other way";
    EXPECT_EQ(wheelFlags(), 0);
}

// --- selection

TEST_F(MixerPageTest, EngineClicksPostTheSelectionAndTheMarksFollowTheEcho)
{
    // Wide enough for the whole row, so every strip can be clicked without scrolling.
    MixerPanel* page = MakePage(2400, 500);
    struct Row
    {
        int anchor;
        uint64_t mask;
        int clicked;
        int modifiers;
        int anchorAfter;
        uint64_t maskAfter;
        const char* marks;
    };
    // Shift selects the range between anchor and click in either direction: anchor 5 and click 2
    // give bits 2 to 5, 0x3C. Command toggles one bit: 0x02 becomes 0x42 with engine 6, and 0x46
    // becomes 0x42 without engine 2. With both held Command wins, so 0x01 becomes 0x81 and not a
    // range.
    const Row rows[] = {
        {0, 0x01, 3, 0, 3, 0x08, "---P----"},
        {2, 0x04, 2, 0, 2, 0x04, "--P-----"},                       // the anchor: unchanged, still posted
        {2, 0x05, 2, CtrlEvent::kShift, 2, 0x05, "s-P-----"},      // so also with a modifier
        {1, 0x02, 4, CtrlEvent::kShift, 1, 0x1E, "-Psss---"},
        {5, 0x20, 2, CtrlEvent::kShift, 5, 0x3C, "--sssP--"},
        {1, 0x02, 6, CtrlEvent::kCommand, 1, 0x42, "-P----s-"},
        {1, 0x46, 2, CtrlEvent::kCommand, 1, 0x42, "-P----s-"},    // removes a selected one
        {0, 0x01, 7, CtrlEvent::kCommand | CtrlEvent::kShift, 0, 0x81, "P------s"},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(testing::Message() << "anchor " << row.anchor << " click " << row.clicked << " mods " << row.modifiers);
        SelectEngines(row.anchor, row.mask);
        // Drops the post made by SelectEngines, leaving only the one from the click.
        m_recorder.seen.clear();
        ClickStrip(*page->GetEngineStrip(row.clicked), row.modifiers);
        Settle();
        ASSERT_EQ(PostedSelections(), 1u);
        // The index names the engine that was current before the click. In the first row it is 0,
        // although the anchor moves to 3.
        EXPECT_EQ(m_recorder.Of(MT::e_setEngineSelections)[0].indices[0], row.anchor) << "the current engine's index";
        EXPECT_EQ(m_torva->GetEngineSelections().anchor, row.anchorAfter);
        EXPECT_EQ(m_torva->GetEngineSelections().items, row.maskAfter);
        EXPECT_EQ(EngineMarks(), row.marks);
        EXPECT_EQ(OtherMarks(), "-----");
        // Chain and popup follow the anchor, not the clicked strip: in the fourth row engine 4 is
        // clicked but both stay with engine 1.
        EXPECT_EQ(ChainShown(), EffectChainPanel::IdentityText(Defines::kEngineEffectChain, row.anchorAfter, -1, -1).StdString());
        EXPECT_EQ(page->GetEffectViewPopup()->IntValue(), row.anchorAfter);
    }
}

TEST_F(MixerPageTest, TheMarksChangeOnlyWhenTheAnswerArrives)
{
    MixerPanel* page = MakePage(2400, 500);
    SelectEngines(0, 0x01);
    // No Settle follows on purpose, so the next check sees the state between the click's post and
    // its answer.
    ClickStrip(*page->GetEngineStrip(4));
    EXPECT_EQ(EngineMarks(), "P-------") << "before the audio side answered";
    Settle();
    EXPECT_EQ(EngineMarks(), "----P---");
}

TEST_F(MixerPageTest, AuxAndMasterPicksMarkAtOnceAndKeepTheirMarksThroughTheEcho)
{
    MixerPanel* page = MakePage(2400, 500);
    // Anchor 2 with engines 0, 2 and 3. Several selected engines are needed here to make the
    // collapse to 0x04 visible.
    SelectEngines(2, 0x0D);
    m_recorder.seen.clear();
    ClickStrip(*page->GetAuxStrip(1));
    EXPECT_EQ(OtherMarks(), "-A---");
    EXPECT_EQ(EngineMarks(), "--------");
    // The pick itself posts a selection, whose answer would normally mark an engine again. This
    // flag makes the page pass over that one answer.
    EXPECT_TRUE(page->IsSelectionEchoPending());
    // The popup counts along the whole row: eight engines and then aux 1 give 9, and the master
    // gives 12.
    EXPECT_EQ(page->GetEffectViewPopup()->IntValue(), 9);
    EXPECT_EQ(page->GetEffectChainPanel()->GetKind(), static_cast<unsigned>(Defines::kAuxBusEffectChain));
    EXPECT_EQ(ChainShown(), "A 2");
    Settle();
    EXPECT_EQ(PostedSelections(), 1u);
    EXPECT_EQ(m_torva->GetEngineSelections().items, 0x04u) << "collapsed to the current engine";
    EXPECT_FALSE(page->IsSelectionEchoPending());
    EXPECT_EQ(OtherMarks(), "-A---") << "the echo moved nothing back";
    EXPECT_EQ(ChainShown(), "A 2");

    // A second answer (a selection from elsewhere) brings the engines back.
    SelectEngines(6, 0x40);
    // The flag was used up by the first answer, so this one counts as a real selection and takes
    // the marks off the aux strip.
    EXPECT_EQ(EngineMarks(), "------P-");
    EXPECT_EQ(OtherMarks(), "-----");
    EXPECT_EQ(ChainShown(), "E 7");

    ClickStrip(*page->GetMasterStrip());
    EXPECT_EQ(OtherMarks(), "----M");
    EXPECT_EQ(page->GetEffectViewPopup()->IntValue(), 12);
    EXPECT_EQ(page->GetEffectChainPanel()->GetKind(), static_cast<unsigned>(Defines::kMasterEffectChain));
    Settle();
    EXPECT_EQ(OtherMarks(), "----M");
    // An engine click clears a pending echo and the picks' marks.
    ClickStrip(*page->GetAuxStrip(3));
    EXPECT_TRUE(page->IsSelectionEchoPending());
    // Clicked without a Settle in between, so the aux pick's answer is still under way when the
    // engine click is posted.
    ClickStrip(*page->GetEngineStrip(1));
    EXPECT_FALSE(page->IsSelectionEchoPending());
    EXPECT_EQ(OtherMarks(), "-----");
    Settle();
    Settle();
    // Whatever order the two answers are handled in, the engine clicked last must be the one left
    // marked.
    EXPECT_EQ(EngineMarks(), "-P------");
}

TEST_F(MixerPageTest, ThePopupShowsAnAuxOrTheMasterChainAndSelectsAnEngineAlone)
{
    MixerPanel* page = MakePage(1024, 300);
    // Two engines are selected, so that choosing "E3" later shows that the popup selects one
    // engine alone and does not add to the selection.
    SelectEngines(0, 0x03);
    PostToEditor(MT::e_switchToEffectPanel, 0);
    ASSERT_TRUE(Shown(page->GetEffectViewPopup()));
    m_recorder.seen.clear();
    // As a user picks: the popup's value, then its event.
    auto choose = [&](const char* title) {
        ASSERT_TRUE(page->GetEffectViewPopup()->SetSelectionToItemWithTitle(SString(title)));
        page->GetEffectViewPopup()->NotifyListeners(CtrlEvent::eValueChanged);
    };
    choose("A2");
    EXPECT_EQ(ChainShown(), "A 2");
    EXPECT_EQ(OtherMarks(), "-----") << "no mark for a popup choice";
    Settle();
    // Aux and master choices only change the chain on show. The engine selection is left alone,
    // unlike with a click on an aux or master strip.
    EXPECT_EQ(PostedSelections(), 0u);
    choose("M");
    EXPECT_EQ(ChainShown(), "Mst");
    choose("E3");
    Settle();
    EXPECT_EQ(PostedSelections(), 1u);
    EXPECT_EQ(m_torva->GetEngineSelections().anchor, 2);
    // "E3" is engine 2 counted from 0, hence the mask 0x04. The earlier engines 0 and 1 are gone.
    EXPECT_EQ(m_torva->GetEngineSelections().items, 0x04u);
    EXPECT_EQ(ChainShown(), "E 3");
    EXPECT_EQ(EngineMarks(), "--P-----");
    // Set from the page, the popup runs no listener: no further post.
    m_recorder.seen.clear();
    SelectEngines(5, 0x20);
    EXPECT_EQ(page->GetEffectViewPopup()->IntValue(), 5);
    EXPECT_EQ(PostedSelections(), 1u) << "only the test's own";
}

// --- messages and ticks

TEST_F(MixerPageTest, NoticesReachTheStripsTheTableNames)
{
    MixerPanel* page = MakePage(2400, 500);
    // These are functions and not stored values, so every check reads the control as it stands at
    // that moment.
    auto engineGain = [&] { return page->GetEngineStrip(2)->GetGainSlider()->FloatValue(VCtrl::QuellixBase::ePartPrimary); };
    auto auxGain = [&] { return page->GetAuxStrip(1)->GetGainSlider()->FloatValue(); };
    auto masterGain = [&] { return page->GetMasterStrip()->GetGainSlider()->FloatValue(); };
    auto masterPitch = [&] { return page->GetMasterStrip()->GetPitchKnob()->FloatValue(); };
    // Each model change reaches its strip through the notice the audio side answers with.
    ASSERT_TRUE(m_torva->SendMessageToSynth(MT::e_setEngineParameter, 2, -1, -1, -1, -1, -1, SValue(0.3f),
                                            SValue(static_cast<int>(Engine::Gain)), SValue(0)));
    Settle();
    EXPECT_NEAR(engineGain(), 0.3f, 1e-4f);
    ASSERT_TRUE(m_torva->SendMessageToSynth(MT::e_setGlobalAuxGain, 1, -1, -1, -1, -1, -1, SValue(0.4f), {}, {}));
    Settle();
    EXPECT_NEAR(auxGain(), 0.4f, 1e-4f);
    ASSERT_TRUE(m_port->PostGlobalMessageToSynth(MT::e_setMasterChannelGain, {SValue(0.65f)}));
    Settle();
    EXPECT_NEAR(masterGain(), 0.65f, 1e-4f);
    ASSERT_TRUE(m_port->PostGlobalMessageToSynth(MT::e_setMasterChannelTune, {SValue(0.625f)}));
    Settle();
    EXPECT_NEAR(masterPitch(), 0.625f, 1e-4f);

    // e_updateAll brings every kind of strip back to the model, the master's gain and pitch too.
    dynamic_cast<VCtrl::QuellixBase*>(page->GetEngineStrip(2)->GetGainSlider())->SetValue(0.9f, VCtrl::QuellixBase::ePartPrimary);
    // Sets only the control and leaves the model as it was. That is why the update can bring back
    // 0.4 here.
    page->GetAuxStrip(1)->GetGainSlider()->SetValue(0.9f);
    page->GetMasterStrip()->GetGainSlider()->SetValue(0.9f);
    page->GetMasterStrip()->GetPitchKnob()->SetValue(0.9f);
    PostToEditor(MT::e_updateAll);
    EXPECT_NEAR(engineGain(), 0.3f, 1e-4f);
    EXPECT_NEAR(auxGain(), 0.4f, 1e-4f);
    EXPECT_NEAR(masterGain(), 0.65f, 1e-4f);
    EXPECT_NEAR(masterPitch(), 0.625f, 1e-4f);

    // A master notice goes to the master only: the engine strip keeps a stale value.
    dynamic_cast<VCtrl::QuellixBase*>(page->GetEngineStrip(2)->GetGainSlider())->SetValue(0.9f, VCtrl::QuellixBase::ePartPrimary);
    page->GetAuxStrip(1)->GetGainSlider()->SetValue(0.9f);
    ASSERT_TRUE(m_port->PostGlobalMessageToSynth(MT::e_setMasterChannelGain, {SValue(0.5f)}));
    Settle();
    EXPECT_NEAR(masterGain(), 0.5f, 1e-4f);
    // Had the notice reached this strip, it would have read the model again and shown 0.3. The 0.9
    // proves that it was left out.
    EXPECT_NEAR(engineGain(), 0.9f, 1e-4f);
    EXPECT_NEAR(auxGain(), 0.9f, 1e-4f);
    // An engine notice reaches neither the aux strips nor the master.
    page->GetMasterStrip()->GetGainSlider()->SetValue(0.9f);
    ASSERT_TRUE(m_torva->SendMessageToSynth(MT::e_setEngineParameter, 2, -1, -1, -1, -1, -1, SValue(0.35f),
                                            SValue(static_cast<int>(Engine::Gain)), SValue(0)));
    Settle();
    EXPECT_NEAR(engineGain(), 0.35f, 1e-4f);
    EXPECT_NEAR(auxGain(), 0.9f, 1e-4f);
    EXPECT_NEAR(masterGain(), 0.9f, 1e-4f);
}


// --- pictures

TEST_F(MixerPageTest, GoldenEngineMixerTallSendsAndShortEffects)
{
    // Gives every engine different values, so a swapped strip shows in the picture. Gains run from
    // 0.45 to 0.80, and each engine sets one of the four sends: engine 5 sets send 1 to 0.7.
    for (int e = 0; e < 8; ++e)
    {
        ASSERT_TRUE(m_torva->SendMessageToSynth(MT::e_setEngineParameter, e, -1, -1, -1, -1, -1, SValue(0.45f + 0.05f * e),
                                                SValue(static_cast<int>(Engine::Gain)), SValue(0)));
        ASSERT_TRUE(m_torva->SendMessageToSynth(MT::e_setEngineSendLevel, e, -1, -1, -1, -1, -1, SValue(e % 4),
                                                SValue(0.2f + 0.1f * e), SValue(0)));
    }
    Settle();
    // 0x0A is engines 1 and 3 with 1 as the anchor, so the picture holds both a primary and a
    // sub-selected mark.
    SelectEngines(1, 0x0A);
    MixerPanel* page = MakePage(1024, 500);
    // Feeds fixed levels in place of live sound, the same ones four times over, so that the meters
    // look alike in every run. Engine 7 gets 0.79 and 0.67.
    auto feedMeters = [&] {
        for (int tick = 0; tick < 4; ++tick)
        {
            for (int e = 0; e < 8; ++e)
                page->GetEngineStrip(e)->GetMeter()->Update({0.3f + 0.07f * e, 0.25f + 0.06f * e});
            for (int k = 0; k < 4; ++k) page->GetAuxStrip(k)->GetMeter()->Update({0.2f + 0.1f * k, 0.15f + 0.1f * k});
            page->GetMasterStrip()->GetMeter()->Update({0.7f, 0.65f});
        }
    };
    struct Shot
    {
        int height;
        uint32_t mode;
        const char* name;
    };
    const Shot shots[] = {{500, MT::e_switchToMixPanel, "engine-mixer-tall"},
                          {500, MT::e_switchToSendsPanel, "engine-mixer-sends"},
                          {300, MT::e_switchToEffectPanel, "engine-mixer-short-effects"}};
    for (const Shot& shot : shots)
    {
        SCOPED_TRACE(shot.name);
        // Height before mode: the last shot needs the short layout, since a tall page does not
        // take the Effects mode.
        page->SetRect(0, 0, 1024, shot.height);
        PostToEditor(shot.mode, 0);
        feedMeters();
        // Each shot is drawn at both scales from the same state, with the larger one compared
        // against the "@2x" picture.
        for (float scale : {1.0f, 2.0f})
        {
            VObjectRef<VCtrl::VImage> picture = DrawStrips(*page, scale);
            ASSERT_TRUE(picture);
            EXPECT_TRUE(VCtrl::TestSupport::MatchesGolden(
                *picture, TORVA_GOLDEN_DIR, std::string(shot.name) + (scale == 1.0f ? ".png" : "@2x.png")));
        }
    }
}


// The shell's own page as the editor window shows it after a click on
// engine 4; the X test compares its screenshot with this picture.
TEST_F(MixerPageTest, GoldenEngineMixerPageInTheEditorWindow)
{
    // This page belongs to the editor, so it is not put into m_page and TearDown does not remove
    // it.
    MixerPanel* shellPage = m_editor->GetControls().mixerPanel.get();
    ASSERT_NE(shellPage, nullptr);
    ASSERT_TRUE(m_port->PostGlobalMessageToEditor(MT::e_switchToMixerPanel, {}));
    Settle();
    ASSERT_EQ(VisibleEditorPage(), shellPage);
    // Pins the size the picture was taken at. A height of 371 is below the limit of 385, so this
    // is the short layout.
    ASSERT_EQ(shellPage->GetRect(), VCtrl::TRect<int>(0, 0, 1040, 371));
    SelectEngines(3, 1u << 3);
    Tick(3);
    VObjectRef<VCtrl::VImage> picture = DrawStrips(*shellPage, 1.0f);
    ASSERT_TRUE(picture);
    // In the window the root's size grip covers the far corner: the X test blacks it out, so does this one.
    cairo_surface_t* surface = picture->GetPlatformHandle();
    cairo_t* cr = cairo_create(surface);
    cairo_set_source_rgb(cr, 0, 0, 0);
    // The square covers x from 1020 to 1040 and y from 351 to 371, the last 20 pixels each way.
    cairo_rectangle(cr, 1040 - 20, 371 - 20, 20, 20);
    cairo_fill(cr);
    // Releases only the drawing context. The surface belongs to the picture, which is still needed
    // for the comparison.
    cairo_destroy(cr);
    // Finishes pending drawing, so that reading the pixels directly finds the black square.
    cairo_surface_flush(surface);
    EXPECT_TRUE(VCtrl::TestSupport::MatchesGolden(*picture, TORVA_GOLDEN_DIR, "engine-mixer-window.png"));
}

} // namespace
} // namespace TorvaTest
