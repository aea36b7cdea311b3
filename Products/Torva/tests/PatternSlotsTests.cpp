// The pattern slot strip on the real instrument: the lights, the presses in
// each sync mode with their exact messages, the notices it follows, the
// tooltip, the highlight pulse, the skin and the strip's picture.

#include "PatternSlotsTestBench.h"

#include "GoldenImage.h"
#include "MIDIMap.h"
#include "MessageType.h"
#include "OffscreenGraphicsContext.h"
#include "SkinLint.h"
#include "VMidiFile.h"

#include <gtest/gtest.h>

namespace TorvaTest {
namespace {

namespace MT = MessageType;
using VFoundation::SString;
using VFoundation::VObjectRef;
using State = PatternSelector::ESelectorState;

// Fixture for the strip tests. Its readers work on the strip exactly as it stands: they refresh
// nothing and post nothing, so a test that has changed a mark or a pattern calls UpdateStyles or
// delivers a notice first.
class PatternSlots : public PatternSlotsTestBench
{
protected:
    // Element i of the result is the state of slot i, so a test can compare the whole strip with
    // one expected vector and a wrong neighbour fails along with a wrong target.
    std::vector<State> States() const
    {
        std::vector<State> states;
        for (unsigned i = 0; i < PatternSelectors::kNumberOfSlots; ++i) states.push_back(Slot(i).GetSelectorState());
        return states;
    }
    // Draws the strip on its own, without the page behind it. The size is given in unscaled units
    // and the scale goes to StartDrawing separately, so the same drawing code serves both the 1x
    // and the 2x golden. The result is null when drawing cannot start or stop, so callers assert
    // it before they dereference it.
    VObjectRef<VCtrl::VImage> PictureOfStrip(float scale) const
    {
        VCtrl::OffscreenGraphicsContext offscreen;
        const int w = Strip().Width(), h = Strip().Height();
        if (!offscreen.StartDrawing(static_cast<unsigned>(w), static_cast<unsigned>(h), scale, 0, 0)) return {};
        VCtrl::GraphicsContext& g = *offscreen.GetGraphicsContext();
        g.SetAbsoluteUpdateRect({0, 0, w, h});
        g.SetLocalUpdateRect({0, 0, w, h});
        // The ground goes down before the strip, so pixels that the strip leaves translucent or
        // unpainted have a fixed colour in the golden.
        g.DrawRectSolid(0, 0, w, h, Named("PanelDark"));
        Strip().Draw(g);
        return offscreen.StopDrawing() ? offscreen.GetImage() : VObjectRef<VCtrl::VImage>();
    }
};

TEST_F(PatternSlots, BothSkinsHoldTheControlsTheirPanelsConnect)
{
    SkinLint::Entry strip{"Products/Torva/Resources/Patterns/PatternSelectors.skin", {}};
    // The key strings are finished before the first c_str() is taken. A later push_back could move
    // the strings and leave earlier pointers dangling, and the vector lives until the lint has
    // run.
    std::vector<std::string> keys;
    for (unsigned i = 0; i < PatternSelectors::kNumberOfSlots; ++i) keys.push_back("Key" + std::to_string(i));
    for (const std::string& key : keys) strip.connections.push_back({key.c_str(), "PatternSelector"});
    const SkinLint::Entry convertor{"Products/Torva/Resources/Patterns/PatternConvertor.skin",
                                    {{"CancelButton", "CtrlButton"},
                                     {"ApplyButton", "CtrlButton"},
                                     {"ApplyToAll", "CtrlButton"},
                                     {"RezCombo", "CtrlPopupButton"},
                                     {"NumStepsBox", "CtrlValueStepper"}}};
    // The cast gives both list elements one type: strip is not const and convertor is, and an
    // initializer list cannot be deduced from two pointer types. Problems are added as non-fatal
    // failures, so one run reports them for both skins.
    for (const SkinLint::Entry* entry : {static_cast<const SkinLint::Entry*>(&strip), &convertor})
        for (const std::string& problem : SkinLint::CheckEntry(*entry, TORVA_SOURCE_ROOT)) ADD_FAILURE() << problem;
}

TEST_F(PatternSlots, TheSkinBindsTwentyFourSlotsWhoseIDsAreTheirSlots)
{
    for (unsigned i = 0; i < PatternSelectors::kNumberOfSlots; ++i)
    {
        // Must be fatal, because Slot(i) in the following lines dereferences the same pointer
        // without a check.
        ASSERT_NE(Strip().GetSelector(i), nullptr) << i;
        EXPECT_EQ(Slot(i).ID(), static_cast<int>(i));
        EXPECT_TRUE(Slot(i).GetSendOnMouseDown());
        EXPECT_EQ(Slot(i).GetToolTipProvider(), &Slot(i));
        // Slot 0 has no left neighbour. For the others the comparison is strict, so slots whose
        // edges merely touch fail too.
        if (i) {
            EXPECT_GT(Slot(i).GetRect().x, Slot(i - 1).GetRect().Right()) << "apart";
        }
    }
    EXPECT_EQ(VFoundation::VClass::ClassForClassName("PatternSelectors"), PatternSelectors::TheClass());
}

// Rule order: marked, then current or on, then no delegate, then filled.
TEST_F(PatternSlots, TheStateOfEverySlotFollowsTheRuleOrder)
{
    const int current = SlotIndex();
    ASSERT_EQ(current, 0);
    // One step on is enough to count as filled. Slot 4 has sixteen steps with none on, and slot 6
    // has no pattern at all; both are expected to read empty.
    PutPattern(2, 16, "x...");
    PutPattern(4, 16, "....");
    RemovePattern(6);
    // Slot 5 holds a step and is also marked just below, so it would read filled if the mark did
    // not win.
    PutPattern(5, 16, "..x.");
    Strip().SetMarkedSlot(5);
    Strip().UpdateStyles();
    std::vector<State> expected(24, PatternSelector::kSelectorEmpty);
    expected[0] = PatternSelector::kSelectorCurrent;
    expected[2] = PatternSelector::kSelectorFilled;
    expected[5] = PatternSelector::kSelectorMarked;
    EXPECT_EQ(States(), expected);
    for (unsigned i = 0; i < 24; ++i) EXPECT_EQ(Slot(i).BoolValue(), i == 0) << "on exactly when current: " << i;

    // The current slot marked shows marked, and is off while it is.
    Strip().SetMarkedSlot(0);
    Strip().UpdateStyles();
    EXPECT_EQ(Slot(0).GetSelectorState(), PatternSelector::kSelectorMarked);
    EXPECT_FALSE(Slot(0).BoolValue());
    // Minus one takes the mark away, and slot 0 falls back to the next rule that applies, which is
    // current.
    Strip().SetMarkedSlot(-1);
    Strip().UpdateStyles();
    EXPECT_EQ(Slot(0).GetSelectorState(), PatternSelector::kSelectorCurrent);

    // Without a delegate: the slot switched on at load, the marked one, the rest empty.
    const VObjectRef<PatternSelectors> lone = PatternSelectors::NewTyped();
    lone->SetMarkedSlot(7);
    lone->UpdateStyles();
    for (unsigned i = 0; i < 24; ++i)
        EXPECT_EQ(lone->GetSelector(i)->GetSelectorState(),
                  i == 0 ? PatternSelector::kSelectorCurrent
                         : i == 7 ? PatternSelector::kSelectorMarked : PatternSelector::kSelectorEmpty)
            << i;
}

// Runs press and release as two separate halves, so the messages of each are seen apart and the
// held state can be checked in between. Slot 3 must hold a pattern, since its sync mode is set
// through the pointer.
TEST_F(PatternSlots, APressPostsTheSelectionAndGateAndShotPatternsPlayWhileHeld)
{
    const struct
    {
        // Sync and Trigger expect the selection alone. Gate and Shot expect a start right after
        // the selection and a stop on release.
        StepPattern::SyncMode mode;
        bool startStop;
    } rows[] = {{StepPattern::Sync, false}, {StepPattern::Trigger, false}, {StepPattern::Gate, true},
                {StepPattern::Shot, true}};
    const int engine = EngineIndex();
    for (const auto& row : rows)
    {
        SCOPED_TRACE(StepPattern::ToString(row.mode));
        PatternIn(3)->SetSyncMode(row.mode);
        m_recorder.seen.clear();
        Drive().Press(CentreOfSlot(3));
        Settle();
        std::vector<uint32_t> pressed{MT::e_selectPattern};
        if (row.startStop) pressed.push_back(MT::e_startPattern);
        // Fatal because the lines below index seen[0] and, for Gate and Shot, seen[1]. Comparing
        // the whole list also fixes the order: selection first, then start.
        ASSERT_EQ(PostedTypes(), pressed);
        EXPECT_EQ(m_recorder.seen[0].indices, SlotIndices(engine, 3));
        EXPECT_FALSE(m_recorder.seen[0].values[0].ValueAsBool());
        if (row.startStop)
        {
            EXPECT_EQ(m_recorder.seen[1].indices, SlotIndices(engine, 3));
            EXPECT_FALSE(m_recorder.seen[1].values[0].ValueAsBool());
            EXPECT_EQ(m_recorder.seen[1].values[1].ValueAsDouble(), -999.0) << "no phase resync";
        }
        EXPECT_EQ(SlotIndex(), 3) << "the audio side selected it";
        EXPECT_TRUE(Slot(3).IsMouseDown());

        m_recorder.seen.clear();
        Drive().Release(CentreOfSlot(3));
        Settle();
        if (row.startStop)
        {
            ASSERT_EQ(PostedTypes(), std::vector<uint32_t>{MT::e_stopPattern});
            EXPECT_EQ(m_recorder.seen[0].indices, SlotIndices(engine, 3));
        }
        else
            EXPECT_TRUE(m_recorder.seen.empty());
        EXPECT_TRUE(Slot(3).BoolValue()) << "the release does not toggle";
        EXPECT_EQ(Slot(3).GetSelectorState(), PatternSelector::kSelectorCurrent);
        EXPECT_FALSE(Slot(3).IsMouseDown());
        for (unsigned i = 0; i < 24; ++i)
            if (i != 3) {
                EXPECT_FALSE(Slot(i).BoolValue()) << i;
            }
        // Back to slot 0 for the next row.
        Drive().Click(CentreOfSlot(0));
        Settle();
    }
    // A slot without a pattern selects and posts nothing more.
    RemovePattern(9);
    m_recorder.seen.clear();
    Drive().Click(CentreOfSlot(9));
    Settle();
    EXPECT_EQ(PostedTypes(), std::vector<uint32_t>{MT::e_selectPattern});
}

// The rows run in sequence on one strip without a reset, so each starts from what the row before
// left. Slot 5 becomes current in the first row, survives the states and name notices, and is
// given up at e_updateAll. Reordering the rows changes what they expect.
TEST_F(PatternSlots, TheStripFollowsTheNoticesOfTheEditorSide)
{
    PutPattern(4, 16, "x");
    const struct
    {
        uint32_t type;
        int slot; // index 3 of the notice
        // The slot the strip itself treats as current after the notice. It can differ from the
        // engine's selection, because these notices go straight to the editor and the audio side
        // never selects slot 5.
        int currentAfter;
        State state4;
    } rows[] = {
        {MT::e_updateSelectedPatternChanged, 5, 5, PatternSelector::kSelectorFilled},
        {MT::e_updatePatternStates, -1, 5, PatternSelector::kSelectorFilled},
        {MT::e_updatePatternName, -1, 5, PatternSelector::kSelectorFilled},
        {MT::e_updateAll, -1, 0, PatternSelector::kSelectorFilled},
        {MT::e_updatePresetLoaded, -1, 0, PatternSelector::kSelectorFilled},
        {MT::e_updateEngineSelectionChanged, -1, 0, PatternSelector::kSelectorFilled},
        {MT::e_updatePattern, 5, 0, PatternSelector::kSelectorFilled}, // not followed
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.type);
        // Posting only queues the notice; the editor tick on the next line delivers it, so the
        // checks must come after both.
        m_port->PostMessageToEditor(row.type, {EngineIndex(), -1, -1, row.slot}, {});
        m_torva->RunEditorTick();
        // The slot the delegate reports as selected (0) is current too.
        for (unsigned i = 0; i < 24; ++i)
            EXPECT_EQ(Slot(i).BoolValue(), static_cast<int>(i) == row.currentAfter || static_cast<int>(i) == SlotIndex())
                << i;
        EXPECT_EQ(Slot(4).GetSelectorState(), row.state4);
    }
    // The delegate still reports slot 0 as selected: it shows current beside slot 5.
    m_port->PostMessageToEditor(MT::e_updateSelectedPatternChanged, {EngineIndex(), -1, -1, 5}, {});
    m_torva->RunEditorTick();
    EXPECT_EQ(Slot(5).GetSelectorState(), PatternSelector::kSelectorCurrent);
    EXPECT_EQ(Slot(0).GetSelectorState(), PatternSelector::kSelectorCurrent);
    // A pattern filled on the audio side lights on the states notice.
    PutPattern(8, 16, "");
    StepOf(0, 0); // the current pattern's rows are untouched
    // The step is written on track 1 while track 0 stays empty, so the slot reads filled only if
    // more than the first track is looked at.
    PatternIn(8)->GetTrackPtr(1)->GetStep(3)->SetStepOn();
    m_port->PostMessageToEditor(MT::e_updatePatternStates, {}, {});
    m_torva->RunEditorTick();
    EXPECT_EQ(Slot(8).GetSelectorState(), PatternSelector::kSelectorFilled);
}

TEST_F(PatternSlots, TheTooltipNamesThePatternItsStepsResolutionAndMIDINote)
{
    // Builds the expected note text from the instrument's own map and key names. That alone would
    // accept a shifted map, so the test also compares the number for slot 3 with kFirstPatternNote
    // + 3.
    const auto key = [this](int slot) {
        const unsigned note = m_torva->GetMIDIMap().GetMIDINoteForPatternAndEngine(
            static_cast<unsigned>(EngineIndex()), static_cast<unsigned>(slot));
        char name[32] = {};
        VMusic::VMIDIConvert::IntToKeyName(static_cast<int>(note), name, sizeof name);
        return std::string(name) + " (Note: " + std::to_string(note) + ")";
    };
    // With no pattern the text falls back to the slot number counted from one, so slot 3 reads
    // "Pattern 4", with 16 steps at 1/16.
    RemovePattern(3);
    EXPECT_EQ(Slot(3).ToolTipText().StdString(), "Pattern 4 | Steps: 16 | Res: 1/16 | MIDI: " + key(3));
    // PutPattern returns the pattern now living in the slot, so setting the resolution through
    // this reference changes what the tooltip reads.
    StepPattern& named = PutPattern(3, 12, "x", "Fill B");
    named.SetResolution(StepPattern::EighthTriplet);
    EXPECT_EQ(Slot(3).ToolTipText().StdString(), "Fill B | Steps: 12 | Res: 1/8T | MIDI: " + key(3));
    EXPECT_EQ(m_torva->GetMIDIMap().GetMIDINoteForPatternAndEngine(static_cast<unsigned>(EngineIndex()), 3),
              MIDIMap::kFirstPatternNote + 3);
    // The provider's answer is the same text.
    VFoundation::VString text;
    VCtrl::TRect<int> rect;
    VCtrl::CToolTipProviderRequest request(VObjectRef<VCtrl::Ctrl>(&Slot(3)), {1, 1}, 0, 0);
    Slot(3).GetToolTipText(request, text, rect);
    EXPECT_EQ(SString(text).StdString(), Slot(3).ToolTipText().StdString());
}

// Each pump adds 25 to the alpha while the flag is set, and after 100 the value wraps to 0.
// Clearing the flag freezes it: it stops at 50, two more pumps leave it there, and the next
// highlight goes on to 75 rather than starting from 25.
TEST_F(PatternSlots, TheHighlightPulsesOverPumpedTicksAndKeepsItsAlphaWhenItStops)
{
    PatternSelector& slot = Slot(2);
    EXPECT_EQ(slot.GetHighlightAlpha(), 0);
    Drive().Pump(3);
    EXPECT_EQ(slot.GetHighlightAlpha(), 0) << "no pulse without the flag";
    slot.SetHighlight(true);
    std::vector<int> alphas;
    for (int i = 0; i < 7; ++i)
    {
        Drive().Pump(1);
        alphas.push_back(slot.GetHighlightAlpha());
    }
    EXPECT_EQ(alphas, (std::vector<int>{25, 50, 75, 100, 0, 25, 50}));
    slot.SetHighlight(false);
    Drive().Pump(2);
    EXPECT_EQ(slot.GetHighlightAlpha(), 50);
    slot.SetHighlight(true);
    Drive().Pump(1);
    EXPECT_EQ(slot.GetHighlightAlpha(), 75) << "the next highlight continues";
    slot.SetHighlight(false);
}

TEST_F(PatternSlots, TheLightIsCachedPerStateAndALockAndTheHighlightAreDrawnEveryTime)
{
    PatternSelector& slot = Slot(1);
    const VCtrl::Ctrl::LayerStateInfo layers = slot.GetLayerStateInfo();
    ASSERT_EQ(layers.size(), 4u) << "the button's one key, then the light, the lock and the highlight";
    const std::string prefix = slot.GetDefaultLayerStateInfoDescription().StdString();
    EXPECT_EQ(layers[1].first.StdString(), prefix + "na");
    // An empty key stands for a layer that is drawn every time, whereas the light's key changes
    // with the state so that each state has its own cached picture.
    EXPECT_TRUE(layers[2].first.IsEmpty());
    EXPECT_TRUE(layers[3].first.IsEmpty());
    const struct
    {
        State state;
        const char* suffix;
    } rows[] = {{PatternSelector::kSelectorEmpty, "na"},
                {PatternSelector::kSelectorFilled, "pa"},
                {PatternSelector::kSelectorCurrent, "pe"},
                {PatternSelector::kSelectorMarked, "ps"}};
    for (const auto& row : rows)
    {
        // Sets the state directly, past the strip's rules, to read each suffix from one button.
        // The strip's UpdateStyles afterwards puts the real state back.
        slot.SetSelectorState(row.state);
        EXPECT_EQ(slot.GetLayerStateInfo()[1].first.StdString(), prefix + row.suffix);
    }
    // A state change redraws the buttons whose state changed, and only those.
    Strip().UpdateStyles();
    Settle();
    Tick();
    // Takes and discards the rectangles from the changes above. Without this, the redraw of slot 1
    // would be counted against slot 6 below.
    TakeRootRects();
    PutPattern(6, 16, "x");
    Strip().UpdateStyles();
    Tick();
    const std::vector<VCtrl::TRect<int>> rects = TakeRootRects();
    ASSERT_FALSE(rects.empty());
    for (const VCtrl::TRect<int>& r : rects)
    {
        const VCtrl::TRect<int> six = Slot(6).AbsRect();
        // A margin of 4 on each side allows for a redraw slightly larger than the button, while a
        // rectangle covering the strip still fails.
        EXPECT_TRUE(r.x >= six.x - 4 && r.y >= six.y - 4 && r.Right() <= six.Right() + 4 && r.Bottom() <= six.Bottom() + 4)
            << "only slot 6 redraws";
    }
}

TEST_F(PatternSlots, GoldenStripWithEmptyFilledCurrentMarkedLockedAndHighlightedSlots)
{
    // Slots 8 and 9 get the same notes, and only 9 is locked afterwards, so the pixel comparison
    // at the end sees the lock as their one difference in content.
    for (int i : {1, 2, 3, 5, 8, 9, 13}) PutPattern(i, 16, "x.x.");
    PatternIn(9)->InvertLockState();
    PatternIn(13)->InvertLockState();
    RemovePattern(20);
    Strip().SetMarkedSlot(5);
    Strip().UpdateStyles();
    Slot(16).SetHighlight(true);
    Drive().Pump(3); // alpha 75
    const VObjectRef<VCtrl::VImage> picture = PictureOfStrip(1.0f);
    ASSERT_TRUE(picture);
    EXPECT_TRUE(VCtrl::TestSupport::MatchesGolden(*picture, TORVA_GOLDEN_DIR, "slot-strip.png"));
    const VObjectRef<VCtrl::VImage> twice = PictureOfStrip(2.0f);
    ASSERT_TRUE(twice);
    EXPECT_TRUE(VCtrl::TestSupport::MatchesGolden(*twice, TORVA_GOLDEN_DIR, "slot-strip@2x.png"));
    // The lock glyph: the locked slot differs from a filled one beside it.
    const VCtrl::TRect<int> a = Slot(8).GetRect(), b = Slot(9).GetRect();
    // Walks both slots by the size of slot 8, which relies on the two having equal sizes. The
    // count must exceed 20, so a few stray edge pixels do not pass for a lock glyph.
    int differing = 0;
    for (int y = 0; y < a.height; ++y)
        for (int x = 0; x < a.width; ++x)
            if (picture->GetPixel(static_cast<unsigned>(a.x + x), static_cast<unsigned>(a.y + y)) !=
                picture->GetPixel(static_cast<unsigned>(b.x + x), static_cast<unsigned>(b.y + y)))
                ++differing;
    EXPECT_GT(differing, 20);
    Slot(16).SetHighlight(false);
}

// The strip keeps its size and stays whole inside the page at every editor size.
TEST_F(PatternSlots, TheStripStaysWholeOnThePageAtEveryEditorSize)
{
    // The first size comes again at the end, so the strip is also checked after shrinking back
    // from the largest window.
    const std::pair<int, int> sizes[] = {{1150, 650}, {1400, 850}, {1777, 1001}, {2800, 1700}, {1150, 650}};
    const VCtrl::TRect<int> rest = Strip().GetRect();
    for (const auto& [w, h] : sizes)
    {
        SCOPED_TRACE(::testing::Message() << w << " x " << h);
        m_torva->sizeWindow(w, h);
        Settle();
        EXPECT_EQ(Strip().GetRect(), rest);
        // Read again after each resize, because the page changes with the window. Page and slots
        // are both compared in absolute coordinates, whereas the strip's own rectangle above is
        // relative to its parent.
        const VCtrl::TRect<int> page = Page()->AbsRect();
        for (unsigned i = 0; i < 24; ++i)
        {
            const VCtrl::TRect<int> r = Slot(i).AbsRect();
            EXPECT_TRUE(r.x >= page.x && r.Right() <= page.Right() && r.y >= page.y && r.Bottom() <= page.Bottom())
                << i;
        }
    }
}

} // namespace
} // namespace TorvaTest
