// The automation lane's strip and the header column on the real instrument:
// the skin and its layout, the shape pictures, the graph, add and options
// menus read row by row, doubling and halving against a reference, a shape
// landing in a real lane, the three reshaping knobs over a gesture, the
// variance knob's undo, redo and double click, learn mode and its binding,
// the column's separators and pad strips, and the pictures.
#include "ColourContrast.h"
#include "PatternEditorTrackControlsBench.h"

#include "Binding.h"
#include "Effect.h"
#include "GoldenImage.h"
#include "IPatternEditorTrackControlsDelegate.h"
#include "MessageType.h"
#include "Options.h"
#include "PatternEditorGraph.h"
#include "PatternEditorGraphControls.h"
#include "RecordingGraphicsContext.h"
#include "SkinLint.h"
#include "TrackControlsRenderer.h"
#include "VImage.h"
#include "ConversionFunctions.h"
#include "Convertor.h"
#include "FieldDriver.h"
#include "Torva2_EditBox.h"

#include <X11/keysym.h>

#include <cmath>

namespace TorvaTest {
namespace {

using MT = MessageType::EMessageType;
using VCtrl::CtrlEvent;
using VCtrl::CtrlOptionMenu;
using VFoundation::SString;
using VFoundation::SValue;
using VFoundation::VObjectRef;
using Strip = PatternEditorGraphControls;

// One recorded call from a strip to its owner. The defaulted comparison covers all four fields, so
// a test compares a whole list of calls at once and catches a missing, extra or misordered call as
// well as a wrong argument.
struct OwnerCall
{
    std::string what;
    // Compared by address, never followed. It is null for a choice made with the option key, which
    // tells the owner that no strip is named as the sender.
    VCtrl::Ctrl* sender;
    unsigned track;
    unsigned item;
    bool operator==(const OwnerCall&) const = default;
};

// Stands in for the strip's owner and only writes the calls down in order. No lane is added,
// changed or removed when a menu entry is chosen, so a test can open menus and choose again on the
// same strip.
class RecordingOwner : public IPatternEditorTrackControlsDelegate
{
public:
    void DoChangeVisibleTrackAutomation(VCtrl::Ctrl* sender, unsigned track, unsigned item) override
    {
        calls.push_back({"change", sender, track, item});
    }
    void DoAddTrack(VCtrl::Ctrl* sender, unsigned track, unsigned item) override
    {
        calls.push_back({"add", sender, track, item});
    }
    void DoRemoveTrack(VCtrl::Ctrl* sender, unsigned track, unsigned item) override
    {
        calls.push_back({"remove", sender, track, item});
    }
    std::vector<OwnerCall> calls;
};

// Fixture around one column of track headers and strips. LayOut builds the column inside the
// pattern page, S gives the strips in the order listed, OpenFrom opens a button's menu, and the
// bench below it supplies the running instrument, the steps, the undo list and the message
// recorder.
class LaneStrip : public TrackHeaderBench
{
protected:
    // The column as its parent draws it: through its renderer, over the page.
    VObjectRef<VCtrl::VImage> DrawColumn(float scale)
    {
        const int height = m_page->Height();
        VCtrl::OffscreenGraphicsContext offscreen;
        // The picture is 160 units wide whatever the page measures, which is the default width in
        // LayOut. A column laid out wider would be cut off at the right.
        EXPECT_TRUE(offscreen.StartDrawing(160, static_cast<unsigned>(height), scale, 0, 0));
        VCtrl::GraphicsContext& g = *offscreen.GetGraphicsContext();
        g.SetAbsoluteUpdateRect({0, 0, 160, height});
        g.SetLocalUpdateRect({0, 0, 160, height});
        // The renderer is called directly here, so the ground is laid down first, in the same
        // colour the page carries as its fill.
        g.DrawRectSolid(0, 0, 160, height, Named("PanelDarkest"));
        m_page->GetRenderer()->Draw(g, m_page.get());
        EXPECT_TRUE(offscreen.StopDrawing());
        return offscreen.GetImage();
    }
    // One row of the column. The list is read from top to bottom, and a header owns the strips
    // that follow it up to the next header.
    struct Part
    {
        unsigned track;
        int item; // -1: the track's header
        int height = 75;
    };

    void SetUp() override
    {
        TrackHeaderBench::SetUp();
        // A fatal assertion in the base SetUp leaves only that function, so it has to be asked for
        // here before the column is built on an instrument that may be missing.
        if (HasFatalFailure()) return;
        // Randomising draws its seed from this source, so a fixed number makes the results
        // repeatable from run to run.
        Strip::SetSeedSource([] { return 1234u; });
        // The default column is a header 22 high with a Pan strip of 75 below it, both on track 3.
        // S() in a test that does not call LayOut itself is that Pan strip.
        LayOut({{3, -1, 22}, {3, Step::Pan}});
    }
    void TearDown() override
    {
        // The source is static and would otherwise carry over into whichever test runs next in the
        // process.
        Strip::SetSeedSource({});
        // The page leaves its parent before the references are dropped, and both happen before the
        // base class takes the instrument down, so no control of this column is still attached by
        // then.
        if (m_page && m_page->GetParent()) m_page->GetParent()->RemoveChild(m_page.get());
        m_strips.clear();
        m_columnHeaders.clear();
        m_lane = nullptr;
        m_page = nullptr;
        TrackHeaderBench::TearDown();
    }

    // Returns a strip that is not yet in any page. It has two outlets: edits to step values go
    // through the instrument as delegate, while requests to add, change or remove a lane go to
    // m_owner and are only recorded.
    VObjectRef<Strip> MakeStrip(unsigned track, int item)
    {
        auto strip = VFoundation::MakeRef<Strip>(track, &m_owner);
        strip->SetDelegate(m_torva);
        strip->SetGraphIndex(item);
        return strip;
    }

    // A column at the page's left as the step editor stacks it: each
    // track's strips before its header, drawn by the one renderer.
    void LayOut(const std::vector<Part>& parts, int width = 160)
    {
        // A test may lay out several columns in turn, so the previous page is detached first. A
        // reference taken from S() before the call must not be used after it, because the fixture
        // gives up its hold on the old strips here.
        if (m_page && m_page->GetParent()) m_page->GetParent()->RemoveChild(m_page.get());
        m_strips.clear();
        m_columnHeaders.clear();
        std::vector<VObjectRef<VCtrl::Ctrl>> pages;
        Root().GetChildrenWithClass(PatternPanel::TheClass(), pages, true);
        // A failed assertion ends LayOut but not its caller, which then finds no strips and gets
        // an exception from S().
        ASSERT_FALSE(pages.empty());
        m_page = VCtrl::CtrlPanel::NewTyped();
        m_page->SetName(SString("LaneColumn"));
        m_page->SetStyleAttribute(VCtrl::CtrlStyle::colFill, Named("PanelDarkest"));
        m_page->SetStyleAttribute(VCtrl::CtrlStyle::optDrawBorder, false);
        int height = 0;
        for (const Part& p : parts) height += p.height;
        m_page->Init(0, VCtrl::TRect<int>(0, 0, width, height), pages.front().get());
        m_page->SetRenderer(VFoundation::MakeRef<TrackControlsRenderer>());
        // On screen a header stands above its strips; among the children
        // the strips come first, as the step editor adds them.
        std::vector<VCtrl::TRect<int>> rects;
        // The positions follow the list, before any thought of child order. Heights 22, 75 and 75
        // give tops at 0, 22 and 97, and rects[i] always belongs to parts[i].
        int y = 0;
        for (const Part& p : parts)
        {
            rects.emplace_back(0, y, width, p.height);
            y += p.height;
        }
        // Works out the order in which the parts become children, one header group at a time. A
        // list of header, strip, strip, header has the indices 0 to 3 and gives the order 1, 2, 0,
        // 3.
        std::vector<size_t> order;
        for (size_t i = 0; i < parts.size();)
        {
            size_t end = i + 1;
            while (end < parts.size() && parts[end].item >= 0) ++end;
            // When the group begins with a header, the strips start one further on. When the list
            // begins with a strip, that strip itself is included, so a column of one strip without
            // a header works too.
            for (size_t j = i + (parts[i].item < 0 ? 1 : 0); j < end; ++j) order.push_back(j);
            if (parts[i].item < 0) order.push_back(i);
            i = end;
        }
        // Sized like the list so that a control can be created in child order and still be stored
        // at its place in the list. The entry for the other kind stays null.
        std::vector<VObjectRef<PatternEditorTrackControls>> headers(parts.size());
        std::vector<VObjectRef<Strip>> strips(parts.size());
        for (size_t i : order)
        {
            const Part& p = parts[i];
            if (p.item < 0)
            {
                headers[i] = MakeHeader(p.track, SkinNode());
                headers[i]->Init(static_cast<int>(p.track), rects[i], m_page.get());
            }
            else
            {
                strips[i] = MakeStrip(p.track, p.item);
                strips[i]->Init(static_cast<int>(i), rects[i], m_page.get());
            }
        }
        // Collects by list position, not by creation order, so S(0) is the topmost strip on screen
        // even though its header was added after it.
        for (size_t i = 0; i < parts.size(); ++i)
        {
            if (headers[i]) m_columnHeaders.push_back(headers[i]);
            if (strips[i]) m_strips.push_back(strips[i]);
        }
    }
    // Uses at() so that an index with no strip throws instead of reading past the end.
    Strip& S(size_t i = 0) const { return *m_strips.at(i); }

    VObjectRef<CtrlOptionMenu> OpenFrom(VCtrl::Ctrl& button)
    {
        // A menu left open by an earlier step is dismissed first. Otherwise the click could land
        // on it, and the menu returned might be the old one.
        if (auto open = OpenMenu()) open->Disappear();
        Drive().ClickOn(button);
        // Null when the click opened nothing, which is why callers assert on the result before
        // reading rows.
        return OpenMenu();
    }
    static std::vector<std::string> RowTitles(const CtrlOptionMenu& menu) { return Titles(menu); }

    // Values of one item over the track's first n steps.
    std::vector<float> Values(unsigned track, Step::StepGraphItems item, int n) const
    {
        std::vector<float> out;
        for (int i = 0; i < n; ++i) out.push_back(StepOf(track, i).GetGraphStatus(item));
        return out;
    }
    // Writes straight to the steps and sends no e_setStepGraphState message. Steps beyond the
    // given values keep what they had: four values on a pattern of sixteen set steps 0 to 3.
    void SetValues(unsigned track, Step::StepGraphItems item, const std::vector<float>& values) const
    {
        for (size_t i = 0; i < values.size(); ++i) StepOf(track, static_cast<int>(i)).SetGraphStatus(item, values[i]);
    }
    // Puts an effect into a pad's chain by message, as the instrument is driven in use. Slots
    // count from 0 while the item names and menu titles count from 1, so slot 2 is reached as Fx3
    // and "Pad FX 3".
    Effect* PutEffect(unsigned pad, int slot, Effect::EEffectType type)
    {
        VObjectRef<Effect> effect = VFoundation::MakeRef<Effect>(m_torva->GetSongInfo());
        effect->SetEffect(type, m_torva->GetSongInfo(), true);
        EXPECT_TRUE(m_torva->SendMessageToSynth(MT::e_setEffect, EngineIndex(), static_cast<int>(pad), -1, -1, -1, -1,
                                                SValue(slot), SValue(effect.get()), {}));
        // The message has to be worked off before the chain is read. The pointer returned is the
        // one found in the chain, not the effect built above.
        Settle();
        return PadOf(pad).GetEffectChain().GetEffect(slot);
    }
    // Finds an effect by its number of parameters, so the tests do not depend on a particular one.
    // True asks for seven or more, false for one to five, and an effect with exactly six is passed
    // over both times. The first match wins, so repeated calls agree.
    static Effect::EEffectType TypeWithParameters(bool moreThanSix)
    {
        for (int t = 1; t < Effect::kNumberOfEffectTypes; ++t)
        {
            const int n = Effect::GetNumberOfParametersForEffect(static_cast<Effect::EEffectType>(t));
            if (moreThanSix ? n > 6 : (n >= 1 && n < 6)) return static_cast<Effect::EEffectType>(t);
        }
        // Nothing suitable was found. Tests that need the type compare against this value before
        // going on.
        return Effect::kNoEffect;
    }
    // The knob's gesture as its listeners see it: press, value changes, release.
    void Gesture(VCtrl::CtrlKnob& knob, std::initializer_list<float> values)
    {
        // The press matters as well as the values: the reshaping knobs work from a snapshot
        // belonging to the gesture, and the whole gesture is one undo entry.
        knob.NotifyListeners(CtrlEvent::eMouseLButtonDown, RootDriver::CentreOf(knob), 0);
        for (float v : values)
        {
            // The new value is set first and announced by hand afterwards, so the listener already
            // reads it when the event arrives.
            knob.SetValue(v);
            knob.NotifyListeners(CtrlEvent::eValueChanged);
        }
        knob.NotifyListeners(CtrlEvent::eMouseLButtonUp, RootDriver::CentreOf(knob), 0);
        Settle();
    }
    // The recorder keeps collecting until its list is cleared, so tests clear it just before the
    // action whose messages they count.
    std::vector<PostedMessage> Posted(uint32_t type) const { return m_recorder.Of(type); }

    // Declared before the strips because they hold its address: members are destroyed in reverse
    // order, so the owner outlasts them.
    RecordingOwner m_owner;
    std::vector<VObjectRef<Strip>> m_strips;
    // Counted apart from the strips. With header, strip, strip, header the second header is
    // m_columnHeaders[1], although it is the fourth part.
    std::vector<VObjectRef<PatternEditorTrackControls>> m_columnHeaders;
    VObjectRef<VCtrl::CtrlPanel> m_page;
    // Set only by the test that sends a shape into a lane, and kept here so that the lane lives
    // until TearDown.
    VObjectRef<PatternEditorGraph> m_lane;
};

// Goes from the skin file, through a strip made by class name, to the laid-out controls at three
// window sizes, four strip widths and three heights, 36 layouts in all.
TEST_F(LaneStrip, TheSkinHasEveryControlAndLaysOutAtEverySize)
{
    // The pairs are the control name and the class expected under that name. A control renamed in
    // the skin has to be renamed here too.
    const SkinLint::Entry entry{"Products/Torva/Resources/Patterns/AutomationControls.skin",
                                {{"RemoveButton", "CtrlButton"},
                                 {"AddButton", "CtrlButton"},
                                 {"Learn", "CtrlButton"},
                                 {"OptionsButton", "CtrlButton"},
                                 {"GraphCombo", "CtrlButton"},
                                 {"HighlightPanel", "CtrlPanel"},
                                 {"ScaleKnob", "CtrlKnob"},
                                 {"CompKnob", "CtrlKnob"},
                                 {"RandKnob", "CtrlKnob"},
                                 {"VarianceKnob", "CtrlKnob"}}};
    // Reported one by one without stopping, so a single run lists each problem in the skin.
    for (const std::string& problem : SkinLint::CheckEntry(entry, TORVA_SOURCE_ROOT)) ADD_FAILURE() << problem;
    // Made by name, as a skin makes the single-graph view's strip.
    VFoundation::VClass* cls = VFoundation::VClass::ClassForClassName("PatternEditorGraphControls");
    ASSERT_NE(cls, nullptr);
    VObjectRef<VFoundation::VObject> byName = cls->NewInstance();
    ASSERT_TRUE(byName);
    auto* made = dynamic_cast<Strip*>(byName.get());
    ASSERT_NE(made, nullptr);
    // A strip made this way has been told neither a track nor an item, so these are its defaults:
    // track 0, Velocity, and no learn button showing.
    EXPECT_EQ(made->GetTrackIndex(), 0u);
    EXPECT_EQ(made->GetGraphCombo()->GetText().StdString(), "Velocity");
    EXPECT_FALSE(made->GetLearnButton()->IsVisible());

    for (auto [w, h] : {std::pair{1150, 650}, {1400, 850}, {2800, 1700}})
    {
        m_torva->sizeWindow(w, h);
        Settle();
        for (int width : {140, 160, 200, 320})
            for (int height : {75, 90, 140})
            {
                SCOPED_TRACE(testing::Message() << w << " x " << h << ", strip " << width << " x " << height);
                // Built again for each size, after the window has settled, so the strip goes into
                // the page as it stands at that window size. There is no header here, and the
                // strip starts at the page's top.
                LayOut({{1, Step::Volume, height}}, width);
                Strip& s = S();
                EXPECT_EQ(s.GetHighlightPanel()->GetRect(), VCtrl::TRect<int>(0, 0, width, height));
                const std::vector<VCtrl::Ctrl*> top = {s.GetGraphCombo(), s.GetOptionsButton(), s.GetAddButton(),
                                                       s.GetRemoveButton()};
                const std::vector<VCtrl::Ctrl*> knobs = {s.GetScaleKnob(), s.GetCompressKnob(), s.GetRandomKnob(),
                                                         s.GetVarianceKnob()};
                for (const auto* row : {&top, &knobs})
                    for (size_t i = 0; i < row->size(); ++i)
                    {
                        const VCtrl::TRect<int> r = (*row)[i]->GetRect();
                        // The pad's bar is drawn 4 wide from x = 1 and so ends at 5. A control
                        // starting at 6 or later does not touch it.
                        EXPECT_GE(r.x, 6) << "clear of the pad strip";
                        EXPECT_LE(r.Right(), width);
                        EXPECT_LE(r.Bottom(), height);
                        EXPECT_GE(r.width, 14);
                        // This also fixes the order from left to right, since each control must
                        // begin at or after the end of the one listed before it.
                        if (i > 0) { EXPECT_LE((*row)[i - 1]->GetRect().Right(), r.x) << "no overlap"; }
                    }
                EXPECT_LE(s.GetGraphCombo()->GetRect().Bottom(), s.GetScaleKnob()->Y());
                // The other three buttons and the margins may take at most 70 together: at a width
                // of 160 the item button is at least 90 wide, at 140 at least 70.
                EXPECT_GE(s.GetGraphCombo()->Width(), width - 70);
            }
    }
    // The last pass leaves the window at 2800 by 1700, so it is brought back to the middle size.
    m_torva->sizeWindow(1400, 850);
    Settle();
}

// The pictures are checked by sampling a few pixels where the shapes differ, which tolerates small
// changes in edge smoothing that a full comparison would not.
TEST_F(LaneStrip, ShapePicturesAreFifteenRenderedOnceInShapeOrder)
{
    Strip& s = S();
    // Nothing is drawn when a strip is made or laid out. The list is empty until RenderImages is
    // called.
    EXPECT_TRUE(s.GetShapeImages().empty());
    s.RenderImages();
    ASSERT_EQ(s.GetShapeImages().size(), 15u);
    const VCtrl::VImage* first = s.GetShapeImages()[0].get();
    s.RenderImages();
    EXPECT_EQ(s.GetShapeImages()[0].get(), first) << "kept, not drawn again";
    // The top byte of a pixel is its alpha. More than half opaque counts as drawn, so a faint
    // smoothed edge counts as empty.
    const auto lit = [&](int shape, unsigned x, unsigned y) {
        return (s.GetShapeImages()[static_cast<size_t>(shape)]->GetPixel(x, y) >> 24) > 0x80;
    };
    for (const auto& image : s.GetShapeImages())
    {
        EXPECT_EQ(image->GetWidth(), 30u);
        EXPECT_EQ(image->GetHeight(), 20u);
    }
    // The bars of EvenOn and EvenOff, two points apart.
    for (unsigned x = 0; x < 28; ++x)
    {
        SCOPED_TRACE(x);
        // Bars two wide repeat every five points, so columns 0, 1, 5, 6, 10 and 11 are drawn and 2
        // to 4 are not.
        EXPECT_EQ(lit(PatternEditorGraph::EvenOn, x, 5), x % 5 < 2);
        // Reads two columns to the right, so EvenOff is drawn at 2, 3, 7 and 8. That is why the
        // loop stops at 28: x + 2 then reaches 29, the last column of a picture 30 wide.
        EXPECT_EQ(lit(PatternEditorGraph::EvenOff, x + 2, 5), lit(PatternEditorGraph::EvenOn, x, 5));
    }
    // Ramps and squares by their halves; the curves inside their bounds.
    EXPECT_TRUE(lit(PatternEditorGraph::RampUp, 27, 3));
    EXPECT_FALSE(lit(PatternEditorGraph::RampUp, 3, 3));
    EXPECT_TRUE(lit(PatternEditorGraph::RampDown, 3, 3));
    EXPECT_TRUE(lit(PatternEditorGraph::SquareUp, 5, 2));
    EXPECT_FALSE(lit(PatternEditorGraph::SquareUp, 25, 2));
    EXPECT_TRUE(lit(PatternEditorGraph::SquareDown, 25, 2));
    EXPECT_TRUE(lit(PatternEditorGraph::Triangle, 15, 3));
    EXPECT_FALSE(lit(PatternEditorGraph::Triangle, 2, 3));
    EXPECT_TRUE(lit(PatternEditorGraph::Cosine, 1, 1)) << "the cosine starts at the top";
    EXPECT_FALSE(lit(PatternEditorGraph::Sine, 1, 1));
    EXPECT_TRUE(lit(PatternEditorGraph::Sine, 7, 2)) << "the sine's crest in its first half";
    for (int shape : {PatternEditorGraph::LogCurve, PatternEditorGraph::ExpCurve, PatternEditorGraph::Pow2,
                      PatternEditorGraph::Pow3})
    {
        SCOPED_TRACE(shape);
        // Filled below the curve, which falls from the top left to the bottom right.
        EXPECT_TRUE(lit(shape, 1, 18));
        EXPECT_FALSE(lit(shape, 28, 1));
    }
    // Randomise with a fixed seed: the same picture in another strip.
    auto other = MakeStrip(1, Step::Volume);
    // This strip has another track and another item, so the match also shows that the picture
    // depends on neither.
    other->RenderImages();
    for (unsigned x = 0; x < 30; ++x)
        for (unsigned y = 0; y < 20; ++y)
            ASSERT_EQ(other->GetShapeImages()[14]->GetPixel(x, y), s.GetShapeImages()[14]->GetPixel(x, y));
}

// Walks one strip through several items with SetGraphIndex and checks what follows each time: the
// label, the centred scale knob and whether variance can be used.
TEST_F(LaneStrip, ShowingAnItemNamesEffectParametersAndSetsTheKnobs)
{
    // An effect with fewer than six parameters leaves at least one parameter item of its slot
    // unused, which the case with the empty label needs.
    const Effect::EEffectType small = TypeWithParameters(false);
    ASSERT_NE(small, Effect::kNoEffect);
    const int count = Effect::GetNumberOfParametersForEffect(small);
    ASSERT_NE(PutEffect(3, 1, small), nullptr);
    // Sets the variance of Pan on track 3 before the strip shows Pan again, so the last check
    // reads an amount that differs from the 0.5 a reset gives.
    ASSERT_TRUE(m_torva->SendMessageToSynth(MT::e_setGraphRandomisation, EngineIndex(), -1, -1, SlotIndex(), 3, -1,
                                            SValue(0.8f), SValue(static_cast<int>(Step::Pan)), {}));
    Settle();
    struct Case
    {
        int item;
        std::string label;
        bool variance;
    };
    // Covers a plain item, items without variance, a named effect parameter, the first parameter
    // the effect lacks, and a slot with no effect. With an effect of three parameters, Fx2Param1 +
    // count is the fourth. Both nameless items show an empty label but keep the variance knob
    // enabled.
    const Case cases[] = {
        {Step::Volume, "Velocity", true},
        {Step::Shift, "Shift", false},
        {Step::Fx2Param1, Effect::GetParameterNameForEffect(small, 0), true},
        {Step::Fx2Param1 + count, "", true},
        {Step::Fx3Param2, "", true},
        {Step::Fx2Active, "FX2 Active", false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.item);
        // Moved away from the centre first, or the check for 0.5 below would pass without
        // SetGraphIndex doing anything.
        S().GetScaleKnob()->SetValue(0.9f);
        S().SetGraphIndex(c.item);
        EXPECT_EQ(S().GetGraphIndex(), c.item);
        EXPECT_EQ(S().GetGraphCombo()->GetText().StdString(), c.label);
        EXPECT_FLOAT_EQ(S().GetScaleKnob()->FloatValue(), 0.5f);
        EXPECT_EQ(S().GetVarianceKnob()->IsEnabled(), c.variance);
    }
    S().SetGraphIndex(Step::Pan);
    EXPECT_NEAR(S().GetVarianceKnob()->FloatValue(), 0.8f, 1e-6f) << "the track's amount for the item";
}

TEST_F(LaneStrip, GraphMenuGroupsEnablingTicksAndBlockImages)
{
    // Two values on track 3 give their rows a picture: Reverse directly, and Filter Cutoff both in
    // its own row and on the "Filter..." group that contains it.
    StepOf(3, 2).SetGraphStatus(Step::FilterCutoff, 0.1f);
    StepOf(3, 1).SetGraphStatus(Step::Reverse, 1.0f);
    // Pad 5 is made current while the strip stays on track 3, so the two can disagree about
    // whether Repeats is available.
    MakeDurationPad(5);
    ASSERT_TRUE(m_torva->SendMessageToSynth(MT::e_selectPad, EngineIndex(), 5, -1, -1, -1, -1, {}, {}, {}));
    Settle();
    const auto menu = OpenFrom(*S().GetGraphCombo());
    ASSERT_TRUE(menu);
    const std::vector<MenuRow> root = Rows(*menu);
    ASSERT_GE(root.size(), 8u + 5u + 1u + 6u);
    // The four flags after the title are enabled, ticked, picture and submenu. Pan is ticked
    // because the strip shows it, and Repeats is disabled because of the current pad.
    const std::vector<MenuRow> expected = {
        {"Velocity", true, false, false, false},   {"Pan", true, true, false, false},
        {"Repeats", false, false, false, false},   {"Shift", true, false, false, false},
        {"Reverse", true, false, true, false},     {"Octave", true, false, false, false},
        {"Coarse Pitch", true, false, false, false}, {"Fine Pitch", true, false, false, false},
        {"Filter...", true, false, true, true},    {"Playback...", true, false, false, true},
        {"Sends...", true, false, false, true},    {"Amp Envelope...", true, false, false, true},
        {"Free Envelope...", true, false, false, true}};
    // Compares the thirteen fixed rows and leaves the later ones, which depend on the effects, to
    // the other menu tests.
    for (size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(root[i], expected[i]) << i;
    EXPECT_EQ(Titles(*SubmenuNamed(*menu, "Filter...")),
              (std::vector<std::string>{"Filter Cutoff", "Filter Resonance", "Filter Type", "Filter Drive"}));
    EXPECT_TRUE(Rows(*SubmenuNamed(*menu, "Filter..."))[0].image);
    EXPECT_EQ(Titles(*SubmenuNamed(*menu, "Playback...")),
              (std::vector<std::string>{"Start Point", "Force Layer", "Probability", "Loop Start", "Loop End"}));
    EXPECT_EQ(Titles(*SubmenuNamed(*menu, "Amp Envelope...")).size(), 8u);
    for (const std::string& title : Titles(*menu))
        EXPECT_TRUE(title != "Duration" && title != "Link") << title;

    // The pad of the lane is one-shot, the current pad is not: Repeats follows the current pad.
    ASSERT_TRUE(PadOf(3).IsOneShotPad());
    ASSERT_TRUE(m_torva->SendMessageToSynth(MT::e_selectPad, EngineIndex(), 3, -1, -1, -1, -1, {}, {}, {}));
    Settle();
    const auto again = OpenFrom(*S().GetGraphCombo());
    ASSERT_TRUE(again);
    EXPECT_TRUE(Rows(*again)[2].enabled);

    // Choosing passes this strip, or none while the option key is held.
    m_owner.calls.clear();
    Choose(ItemNamed(*again, "Octave"));
    auto third = OpenFrom(*S().GetGraphCombo());
    ASSERT_TRUE(third);
    // Chosen with a click while the key is held.
    third->SetTargetItem(ItemNamed(*third, "Sends..."));
    ASSERT_NE(third->GetOpenSubMenu(), nullptr);
    // Pressed after the menu has been opened. The null sender below therefore shows that these
    // entries read the key when they are chosen.
    Hold(CtrlEvent::kOption);
    Drive().Click(RootDriver::CentreOf(*ItemNamed(*third->GetOpenSubMenu(), "Send 2")));
    // Let go again before the result is checked, so the key does not colour later clicks.
    Hold(0);
    EXPECT_EQ(m_owner.calls, (std::vector<OwnerCall>{{"change", &S(), 3, Step::Octave}, {"change", nullptr, 3, Step::Send2}}));
}

TEST_F(LaneStrip, EffectSubmenusListSixParametersAndReadTheOptionKeyWhenBuilt)
{
    // More than six parameters are needed to see the list being cut off at six.
    const Effect::EEffectType big = TypeWithParameters(true);
    ASSERT_NE(big, Effect::kNoEffect);
    ASSERT_NE(PutEffect(3, 0, big), nullptr);
    // Parameter 2 is row 4 of the submenu: Active, Mix and Level take rows 0 to 2 and the
    // parameters start at 3. Fx1Mix, shown by the strip, is row 1 and so the ticked one.
    StepOf(3, 4).SetGraphStatus(Step::Fx1Param2, 0.9f);
    S().SetGraphIndex(Step::Fx1Mix);
    const auto menu = OpenFrom(*S().GetGraphCombo());
    ASSERT_TRUE(menu);
    const std::string title = std::string("Pad FX 1 (") + Effect::EffectTypeToString(big) + ")";
    CtrlOptionMenu* fx = SubmenuNamed(*menu, title);
    ASSERT_NE(fx, nullptr) << testing::PrintToString(Titles(*menu));
    const std::vector<std::string> titles = Titles(*menu);
    // Gives titles.size() when the title is absent, so the result has to be checked before it is
    // used as a row index.
    const auto indexOf = [&](const std::string& t) {
        return static_cast<size_t>(std::find(titles.begin(), titles.end(), t) - titles.begin());
    };
    ASSERT_LT(indexOf("Pad FX 4 (No Effect)"), titles.size()) << testing::PrintToString(titles);
    EXPECT_TRUE(Rows(*menu)[indexOf(title)].image);
    std::vector<std::string> expected = {"Active", "Mix", "Level"};
    for (int p = 0; p < 6; ++p) expected.push_back(Effect::GetParameterNameForEffect(big, p));
    EXPECT_EQ(Titles(*fx), expected);
    EXPECT_TRUE(Rows(*fx)[1].checked);
    EXPECT_TRUE(Rows(*fx)[4].image);
    const MenuRow empty = Rows(*menu)[indexOf("Pad FX 4 (No Effect)")];
    // An empty slot keeps its row and its submenu mark but cannot be opened.
    EXPECT_EQ(empty, (MenuRow{"Pad FX 4 (No Effect)", false, false, false, true}));

    // Effect entries take the option key as the menu is built.
    m_owner.calls.clear();
    Choose(fx->GetItem(0));
    // Held only while the menu opens and released before the choice. The sender is still null, so
    // for effect entries the key counts at the time of opening, unlike the plain items.
    Hold(CtrlEvent::kOption);
    const auto held = OpenFrom(*S().GetGraphCombo());
    Hold(0);
    ASSERT_TRUE(held);
    Choose(SubmenuNamed(*held, title)->GetItem(2));
    EXPECT_EQ(m_owner.calls, (std::vector<OwnerCall>{{"change", &S(), 3, Step::Fx1Active},
                                                     {"change", nullptr, 3, Step::Fx1OutputLevel}}));
}

TEST_F(LaneStrip, AddMenuDisablesShownItemsAndLeavesOutEmptySlots)
{
    const Effect::EEffectType big = TypeWithParameters(true);
    ASSERT_NE(PutEffect(3, 2, big), nullptr);
    // Names the lanes already shown for this pad. Pan is the strip's own item, Send1 sits inside a
    // group and Fx3Mix inside an effect, so the disabling is checked at each of these levels.
    m_torva->SetEditorAutomationIndex(EngineIndex(), 3, {Step::Pan, Step::Send1, Step::Fx3Mix});
    StepOf(3, 0).SetGraphStatus(Step::Octave, 0.9f);
    const auto menu = OpenFrom(*S().GetAddButton());
    ASSERT_TRUE(menu);
    const std::vector<MenuRow> rows = Rows(*menu);
    EXPECT_EQ(rows[1], (MenuRow{"Pan", false, true, false, false})) << "own item: ticked, disabled";
    EXPECT_EQ(rows[5], (MenuRow{"Octave", true, false, true, false}));
    EXPECT_FALSE(rows[8].image) << "group titles carry no image";
    EXPECT_FALSE(Rows(*SubmenuNamed(*menu, "Sends..."))[0].enabled) << "shown already";
    EXPECT_TRUE(Rows(*SubmenuNamed(*menu, "Sends..."))[1].enabled);
    const std::vector<std::string> titles = Titles(*menu);
    const std::string fx = std::string("Pad FX 3 (") + Effect::EffectTypeToString(big) + ")";
    // Eight items, five groups, the divider and one effect make 15 rows. The graph menu keeps rows
    // for empty slots, while this one drops them.
    ASSERT_EQ(titles.size(), 8u + 5u + 2u) << "one divider and the one slot with an effect";
    EXPECT_EQ(titles.back(), fx);
    // Active, Mix and Level plus six parameters, the same limit as in the graph menu.
    EXPECT_EQ(Titles(*SubmenuNamed(*menu, fx)).size(), 9u);
    EXPECT_FALSE(Rows(*SubmenuNamed(*menu, fx))[1].enabled);
    m_owner.calls.clear();
    // Row 3 is the first parameter, after Active, Mix and Level.
    Choose(SubmenuNamed(*menu, fx)->GetItem(3));
    EXPECT_EQ(m_owner.calls, (std::vector<OwnerCall>{{"add", &S(), 3, Step::Fx3Param1}}));
    Drive().ClickOn(*S().GetRemoveButton());
    // Removing needs no menu: one click names the item the strip is showing.
    EXPECT_EQ(m_owner.calls.back(), (OwnerCall{"remove", &S(), 3, Step::Pan}));
}

// "x 2" and "/ 2" through the real audio side, against the rule written out.
TEST_F(LaneStrip, DoublingAndHalvingMatchAReference)
{
    // Odd and even lengths take different paths at the end of the pattern, where doubling wraps
    // round and halving runs out of a right-hand neighbour.
    for (unsigned length : {5u, 4u, 7u, 8u})
    {
        SCOPED_TRACE(length);
        FreshPattern(length);
        // The new pattern replaces the one the old column was built on, so the strip is made again
        // before it is used.
        LayOut({{3, -1, 22}, {3, Step::Pan}});
        std::vector<float> old;
        // Rising values that are all different, 0.1, 0.2 and so on, so a value taken from the
        // wrong step shows up.
        for (unsigned i = 0; i < length; ++i) old.push_back(0.1f * static_cast<float>(i + 1));
        for (const char* choice : {"x 2", "/ 2"})
        {
            // Written again for each choice, because the first one has already changed the steps.
            SetValues(3, Step::Pan, old);
            std::vector<float> want(length);
            if (std::string(choice) == "x 2")
                for (unsigned c = 0, j = 0; c < length; ++c, j = j + 2 >= length ? 0 : j + 2) want[c] = old[j];
            else
            {
                // The even steps come first because the odd ones are worked out from them. Five
                // steps of 0.1 to 0.5 put 0.1, 0.2 and 0.3 on steps 0, 2 and 4.
                for (unsigned c = 0; c < length; c += 2) want[c] = old[c / 2];
                for (unsigned d = 1; d < length; d += 2)
                    want[d] = d + 2 >= length ? want[d - 1] : (want[d - 1] + want[d + 1]) / 2.0f;
            }
            const int before = UndoCount();
            const auto menu = OpenFrom(*S().GetOptionsButton());
            ASSERT_TRUE(menu);
            Choose(ItemNamed(*menu, choice));
            Settle();
            const std::vector<float> got = Values(3, Step::Pan, static_cast<int>(length));
            for (unsigned i = 0; i < length; ++i) EXPECT_NEAR(got[i], want[i], 1e-5f) << choice << " step " << i;
            EXPECT_EQ(UndoCount(), before + 1);
            EXPECT_EQ(UndoTop(), std::string(choice) == "x 2" ? "Duplicated automation" : "Divided automation");
        }
    }
    // The example of five steps a..e and four steps a..d.
    FreshPattern(16);
}

// Joins a real strip to a real lane and follows a chosen shape from the menu row to the sixteen
// step values.
TEST_F(LaneStrip, AShapeFromTheOptionsMenuLandsInTheLaneFromStepZero)
{
    m_lane = VFoundation::MakeRef<PatternEditorGraph>(3u);
    m_lane->SetDelegate(m_torva);
    m_lane->SetTrackIndex(3);
    m_lane->SetGraphItem(Step::Pan);
    m_lane->UpdatePatternAndTrackRefs();
    m_lane->Init(99, VCtrl::TRect<int>(200, 0, 320, 75), m_page.get());
    auto areas = std::make_shared<std::vector<VCtrl::GraphicsRect>>();
    // Sixteen areas of 20 fill the lane's width of 320 exactly.
    for (int i = 0; i < 16; ++i) areas->emplace_back(static_cast<float>(i) * 20.0f, 0.0f, 20.0f, 75.0f);
    m_lane->SetStepAreas(areas);
    // The choice reaches the lane as a custom event, so the lane has to be listening before the
    // menu entry is chosen.
    S().AddListener(m_lane.get(), CtrlEvent::eCustom);
    const auto menu = OpenFrom(*S().GetOptionsButton());
    ASSERT_TRUE(menu);
    const std::vector<MenuRow> rows = Rows(*menu);
    // Two commands, a divider and fifteen shapes. Shape n is therefore at row 3 + n.
    ASSERT_EQ(rows.size(), 18u);
    EXPECT_EQ(rows[0].title, "x 2");
    EXPECT_EQ(rows[1].title, "/ 2");
    for (int shape = 0; shape < 15; ++shape)
    {
        EXPECT_EQ(rows[static_cast<size_t>(3 + shape)].title,
                  PatternEditorGraph::ToString(static_cast<PatternEditorGraph::InsertablePattern>(shape)));
        EXPECT_TRUE(rows[static_cast<size_t>(3 + shape)].image);
    }
    Choose(ItemNamed(*menu, PatternEditorGraph::ToString(PatternEditorGraph::RampDown)));
    Settle();
    // The expected values come from the same function the lane class offers, so this test covers
    // the delivery to the steps and not the form of the curve.
    const auto want = PatternEditorGraph::ComputeShape(PatternEditorGraph::RampDown, 16, 0);
    ASSERT_EQ(want.size(), 16u);
    for (const auto& [step, value] : want) EXPECT_NEAR(StepOf(3, static_cast<int>(step)).GetGraphStatus(Step::Pan), value, 1e-5f);
    // The strip was handed a plain pointer to the lane, so the link is cut before TearDown lets go
    // of either.
    S().RemoveListener(m_lane.get());
}

// Drives the events one at a time instead of through Gesture, because it has to look at the steps
// and the messages between them.
TEST_F(LaneStrip, ScaleComesBackWithinAGestureAndSendsClampedValues)
{
    const std::vector<float> start = {0.2f, 0.7f, 0.5f, 0.95f};
    SetValues(3, Step::Pan, start);
    const int before = UndoCount();
    m_recorder.seen.clear();
    VCtrl::CtrlKnob& knob = *S().GetScaleKnob();
    knob.NotifyListeners(CtrlEvent::eMouseLButtonDown, RootDriver::CentreOf(knob), 0);
    knob.SetValue(1.0f);
    knob.NotifyListeners(CtrlEvent::eValueChanged);
    Settle();
    const auto out = Posted(MT::e_setStepGraphState);
    // Only four steps were given values, but with nothing selected the whole pattern of sixteen is
    // sent.
    ASSERT_EQ(out.size(), 16u) << "every step of the pattern";
    EXPECT_FLOAT_EQ(out[0].values[1].ValueAsFloat(), 1.0f) << "0.2 + 1, clamped";
    // The indices are engine, 3, -1, pattern slot, 3 and step. The values are the item, the new
    // amount and a flag that is false here.
    EXPECT_EQ(out[3].indices, (std::vector<int32_t>{EngineIndex(), 3, -1, SlotIndex(), 3, 3}));
    EXPECT_EQ(out[3].values[0].ValueAsInt(), Step::Pan);
    EXPECT_FALSE(out[3].values[2].ValueAsBool());
    // The message carries 1.0 but the snapshot holds 1.2. Had the sum been cut to 1.0, moving the
    // knob back could not give 0.2 again, and the checks at the end of the gesture would fail.
    EXPECT_NEAR(S().GetSnapshotValue(0), 1.2f, 1e-6f) << "the snapshot keeps the sum";
    knob.SetValue(0.0f);
    knob.NotifyListeners(CtrlEvent::eValueChanged);
    Settle();
    EXPECT_FLOAT_EQ(StepOf(3, 1).GetGraphStatus(Step::Pan), 0.0f);
    // Back at the centre, after both ends of the range were reached and the values clamped on the
    // way.
    knob.SetValue(0.5f);
    knob.NotifyListeners(CtrlEvent::eValueChanged);
    Settle();
    // Cleared while the button is still down, so whatever is found afterwards was posted by the
    // release.
    m_recorder.seen.clear();
    knob.NotifyListeners(CtrlEvent::eMouseLButtonUp, RootDriver::CentreOf(knob), 0);
    Settle();
    EXPECT_TRUE(Posted(MT::e_setStepGraphState).empty()) << "the release posts nothing";
    EXPECT_FLOAT_EQ(knob.FloatValue(), 0.5f);
    for (size_t i = 0; i < start.size(); ++i)
        EXPECT_NEAR(StepOf(3, static_cast<int>(i)).GetGraphStatus(Step::Pan), start[i], 1e-6f) << i;
    EXPECT_EQ(UndoCount(), before + 1) << "one entry per gesture";
    EXPECT_EQ(UndoTop(), "Scaled automation");
    Undo();
    EXPECT_NEAR(StepOf(3, 1).GetGraphStatus(Step::Pan), 0.7f, 1e-6f);
}

TEST_F(LaneStrip, CompressAndRandomiseStartFromTheSnapshotAndKeepToSelectedSteps)
{
    const std::vector<float> start = {0.2f, 0.7f, 0.5f, 0.95f};
    SetValues(3, Step::Pan, start);
    // At 0.5 both knobs leave the values as they are, yet still send the whole pattern.
    for (VCtrl::CtrlKnob* knob : {S().GetCompressKnob(), S().GetRandomKnob()})
    {
        m_recorder.seen.clear();
        Gesture(*knob, {0.5f});
        const auto out = Posted(MT::e_setStepGraphState);
        ASSERT_EQ(out.size(), 16u);
        for (size_t i = 0; i < start.size(); ++i) EXPECT_NEAR(out[i].values[1].ValueAsFloat(), start[i], 1e-6f);
    }
    EXPECT_EQ(UndoTop(), "Randomised automation");
    // Compress twice in a gesture: the second starts from the snapshot again.
    Gesture(*S().GetCompressKnob(), {1.0f, 0.75f});
    const float target = Step::GetCompressionTarget(Step::Pan);
    for (size_t i = 0; i < start.size(); ++i)
        EXPECT_NEAR(StepOf(3, static_cast<int>(i)).GetGraphStatus(Step::Pan),
                    std::clamp(Convertor::ConvertNormalisedGraphValueToCompressedVariant(start[i], 0.75f, target), 0.0f, 1.0f),
                    1e-5f);

    // Two selected steps: only those change, with every reshaper.
    SetValues(3, Step::Pan, start);
    StepOf(3, 1).SetEditorSelected(true);
    StepOf(3, 3).SetEditorSelected(true);
    for (VCtrl::CtrlKnob* knob : {S().GetScaleKnob(), S().GetCompressKnob(), S().GetRandomKnob()})
    {
        m_recorder.seen.clear();
        // Well away from the centre, so an unselected step that was wrongly included would be
        // likely to move.
        Gesture(*knob, {0.1f});
        const auto out = Posted(MT::e_setStepGraphState);
        ASSERT_EQ(out.size(), 2u);
        // Index 5 is the step number, so these are exactly the two selected steps, in order.
        EXPECT_EQ(out[0].indices[5], 1);
        EXPECT_EQ(out[1].indices[5], 3);
        EXPECT_NEAR(StepOf(3, 0).GetGraphStatus(Step::Pan), 0.2f, 1e-6f);
        EXPECT_NEAR(StepOf(3, 2).GetGraphStatus(Step::Pan), 0.5f, 1e-6f);
        // Puts the values back so that the next knob starts from the same steps.
        SetValues(3, Step::Pan, start);
    }
}

TEST_F(LaneStrip, AKnobDraggedWithTheMouseIsOneUndoEntry)
{
    const int before = UndoCount();
    VCtrl::CtrlKnob& knob = *S().GetScaleKnob();
    const VCtrl::TPoint<int> c = RootDriver::CentreOf(knob);
    m_recorder.seen.clear();
    // Six moves over 40 points upwards give a series of value changes through the real mouse path,
    // and the count below must still rise by just one.
    Drive().Drag(c, {c.x, c.y - 40}, 6);
    Settle();
    EXPECT_EQ(UndoCount(), before + 1);
    EXPECT_FALSE(Posted(MT::e_setStepGraphState).empty());
    EXPECT_FLOAT_EQ(knob.FloatValue(), 0.5f) << "sprung back";
}

TEST_F(LaneStrip, VarianceUndoRedoAndTheDoubleClick)
{
    VCtrl::CtrlKnob& knob = *S().GetVarianceKnob();
    // The original amount is read instead of assumed, since undo has to return to exactly this.
    const float before = TrackOf(3).GetRandomisationAmount(Step::Pan);
    const int undos = UndoCount();
    knob.NotifyListeners(CtrlEvent::eMouseLButtonDown, RootDriver::CentreOf(knob), 0);
    knob.SetValue(0.9f);
    knob.NotifyListeners(CtrlEvent::eValueChanged);
    Settle();
    EXPECT_NEAR(TrackOf(3).GetRandomisationAmount(Step::Pan), 0.9f, 1e-6f);
    EXPECT_EQ(UndoCount(), undos + 1);
    EXPECT_EQ(UndoTop(), "Set track Pan variance");
    const auto posted = Posted(MT::e_setGraphRandomisation);
    ASSERT_FALSE(posted.empty());
    // The amount belongs to a track of a pattern and not to a step, so the step index at the end
    // is -1. The pattern slot and track 3 are the two indices before it.
    EXPECT_EQ(posted.back().indices, (std::vector<int32_t>{EngineIndex(), -1, -1, SlotIndex(), 3, -1}));
    Undo();
    EXPECT_NEAR(TrackOf(3).GetRandomisationAmount(Step::Pan), before, 1e-6f);
    Redo();
    EXPECT_NEAR(TrackOf(3).GetRandomisationAmount(Step::Pan), 0.9f, 1e-6f) << "redo from the amount undo found";

    // The double click resets, or opens the text entry.
    const bool saved = Options::ReadBoolean(SString("DoubleClickResets"), true);
    Options::WriteBoolean(SString("DoubleClickResets"), true);
    Drive().DoubleClickOn(knob);
    Settle();
    EXPECT_NEAR(TrackOf(3).GetRandomisationAmount(Step::Pan), 0.5f, 1e-6f);
    Options::WriteBoolean(SString("DoubleClickResets"), false);
    // Moved away from 0.5, so that a reset by mistake would be visible in the check after the
    // double click.
    knob.SetValue(0.7f);
    knob.NotifyListeners(CtrlEvent::eValueChanged);
    Settle();
    Drive().DoubleClickOn(knob);
    Settle();
    EXPECT_NEAR(TrackOf(3).GetRandomisationAmount(Step::Pan), 0.7f, 1e-6f) << "not reset";
    auto& field = *static_cast<VCtrl::Torva2_TextField*>(Root().GetFieldEditor()->GetPlatformField());
    ASSERT_FALSE(field.IsHidden()) << "the text entry opened";
    VCtrl::TestSupport::FieldDriver keys(field);
    // Selects the whole text first, so that the typed number replaces the old one instead of being
    // added to it.
    keys.Tap(XK_a, CtrlEvent::kCommand, "a");
    keys.Type("40");
    keys.Tap(XK_Return, 0, "\r");
    Settle();
    // The expected amount is worked out with the conversion for variance texts, so the test does
    // not fix its own idea of what "40" means as a knob value.
    const float typed = ConversionFunctions::DepthConversion(SString("Variance")).ConvertTextToValue(SString("40"));
    EXPECT_NEAR(TrackOf(3).GetRandomisationAmount(Step::Pan), typed, 1e-4f);
    Options::WriteBoolean(SString("DoubleClickResets"), saved);

    // The right press: Reset records no undo entry.
    const int count = UndoCount();
    // Only the press is sent, and that alone opens the menu.
    knob.NotifyListeners(CtrlEvent::eMouseRButtonDown, RootDriver::CentreOf(knob), 0);
    const auto menu = OpenMenu();
    ASSERT_TRUE(menu);
    EXPECT_EQ(Titles(*menu), (std::vector<std::string>{"Reset", "Edit"}));
    Choose(ItemNamed(*menu, "Reset"));
    Settle();
    EXPECT_NEAR(TrackOf(3).GetRandomisationAmount(Step::Pan), 0.5f, 1e-6f);
    EXPECT_EQ(UndoCount(), count);
}

TEST_F(LaneStrip, LearnModeDisablesTheKnobsAndBindsTheLane)
{
    // Track index 5 is chosen so that the difference between indices from 0 and the shown numbers
    // from 1 is visible: the binding's path must read "Track 6".
    LayOut({{5, -1, 22}, {5, Step::FilterCutoff}});
    Strip& s = S();
    auto& root = static_cast<RootControl&>(Root());
    // Other controls may have registered groups already, so the test counts from here and not from
    // zero.
    const size_t groups = root.GetLearnGroups().size();
    s.UpdateMidiState(true);
    // These controls change values or reshape the lane. The item and add buttons stay usable, so
    // lanes can still be picked while learning.
    for (VCtrl::Ctrl* c : std::initializer_list<VCtrl::Ctrl*>{s.GetOptionsButton(), s.GetScaleKnob(), s.GetCompressKnob(),
                                                              s.GetRandomKnob(), s.GetVarianceKnob()})
        EXPECT_FALSE(c->IsEnabled());
    EXPECT_TRUE(s.GetLearnButton()->IsVisible() && s.GetLearnButton()->IsEnabled());
    EXPECT_TRUE(s.GetGraphCombo()->IsEnabled() && s.GetAddButton()->IsEnabled());
    ASSERT_EQ(root.GetLearnGroups().size(), groups + 1);
    const RootControl::LearnGroup* group = root.FindGroup(s.GetLearnButton());
    ASSERT_NE(group, nullptr);
    ASSERT_TRUE(group->binding);
    const Binding& b = *group->binding;
    EXPECT_EQ(std::string(b.GetPath().CString()), SString::WithFormat<64>("Engine %d | Pattern %d | Track 6", EngineIndex() + 1,
                                                               SlotIndex() + 1).StdString());
    EXPECT_EQ(std::string(b.GetName().CString()), "Filter Cutoff");
    EXPECT_EQ(b.GetBindingType(), Binding::kContinuous);
    EXPECT_FALSE(b.IsEnterTargetMode());
    EXPECT_FLOAT_EQ(b.GetMin(), 0.0f);
    EXPECT_FLOAT_EQ(b.GetMax(), 1.0f);
    ASSERT_TRUE(b.GetMessagePrototype());
    const VMessaging::Message& proto = *b.GetMessagePrototype();
    EXPECT_EQ(proto.GetMessageType(), static_cast<uint32_t>(MT::e_setInstoMIDIGraphValue));
    // Indices 1 and 4 both hold 5 for this lane, and value 1 names the item. Together they tell
    // the engine where an incoming controller value goes.
    EXPECT_EQ(proto.GetMessageIndex(1), 5);
    EXPECT_EQ(proto.GetMessageIndex(4), 5);
    EXPECT_EQ(proto.GetMessageValue(1).ValueAsInt(), Step::FilterCutoff);

    s.UpdateMidiState(false);
    EXPECT_TRUE(s.GetOptionsButton()->IsEnabled() && s.GetScaleKnob()->IsEnabled());
    EXPECT_FALSE(s.GetLearnButton()->IsVisible());
    EXPECT_EQ(root.GetLearnGroups().size(), groups + 1) << "kept until the strip leaves the root";
    s.UpdateMidiState(true);
    EXPECT_EQ(root.GetLearnGroups().size(), groups + 1) << "registered once";
    // Leaving the page drops the group. The strip itself stays alive through m_strips, so asking
    // it for its learn button afterwards is valid.
    m_page->RemoveChild(&s);
    EXPECT_EQ(root.FindGroup(s.GetLearnButton()), nullptr);

    // Attached to a root in learn mode, a strip enters it.
    root.SetMIDILearnState(true);
    auto fresh = MakeStrip(2, Step::Volume);
    fresh->Init(7, VCtrl::TRect<int>(0, 0, 160, 75), m_page.get());
    EXPECT_TRUE(fresh->GetLearnButton()->IsVisible());
    EXPECT_FALSE(fresh->GetScaleKnob()->IsEnabled());
    m_page->RemoveChild(fresh.get());
    // Switched off again, as the state belongs to the root and not to the strip that was removed.
    root.SetMIDILearnState(false);
}

TEST_F(LaneStrip, TheColumnDrawsSeparatorsAndPadStrips)
{
    // Four different colours let the recorded calls be sorted by pad. The alphas differ too:
    // opaque, partly see-through and, for pad 4, fully transparent.
    PadOf(1).SetPadColour(VCtrl::SColour(200, 40, 40, 255));
    PadOf(2).SetPadColour(VCtrl::SColour(40, 200, 40, 200));
    PadOf(4).SetPadColour(VCtrl::SColour(40, 40, 200, 0));
    PadOf(6).SetPadColour(VCtrl::SColour(10, 10, 10, 255));
    // Track 1 open with two strips, track 2 closed, 6 invisible, 4 transparent.
    LayOut({{1, -1, 22}, {1, Step::Pan}, {1, Step::Octave}, {2, -1, 30}, {6, -1, 22}, {4, -1, 22}});
    m_columnHeaders[0]->SetAutomationOpen(true);
    // Header 2 in the list is track 6, the one with the near-black pad colour.
    m_columnHeaders[2]->SetVisible(false);
    VCtrl::TestSupport::RecordingGraphicsContext g;
    g.SetAbsoluteUpdateRect({0, 0, 160, 300});
    g.SetLocalUpdateRect({0, 0, 160, 300});
    m_page->GetRenderer()->Draw(g, m_page.get());
    const auto colourIs = [](const VCtrl::SColour& a, int r, int gg, int b) {
        // Alpha is left out on purpose, so the partly see-through green bar is still found.
        return a.iRed() == r && a.iGreen() == gg && a.iBlue() == b;
    };
    std::vector<std::vector<float>> red, green, blue, black;
    for (const auto& call : VCtrl::TestSupport::CallsNamed(g, "DrawRectSolid"))
    {
        const VCtrl::SColour& c = call.colours.at(0);
        std::vector<float> at;
        // Rounded down, so half-point offsets in the drawing do not matter to the comparison.
        for (float a : call.args) at.push_back(std::floor(a));
        if (colourIs(c, 200, 40, 40)) red.push_back(at);
        if (colourIs(c, 40, 200, 40)) green.push_back(at);
        if (colourIs(c, 40, 40, 200)) blue.push_back(at);
        if (colourIs(c, 10, 10, 10)) black.push_back(at);
    }
    // The header at 0, its strips down to 97 and 172: each bar from the header's top.
    EXPECT_EQ(red, (std::vector<std::vector<float>>{{1, 2, 4, 93}, {1, 2, 4, 168}}));
    // The header stands at 172 and is 30 high: 172 + 2 is 174, and 30 - 4 is 26.
    EXPECT_EQ(green, (std::vector<std::vector<float>>{{1, 174, 4, 26}})) << "a closed header: its own strip";
    EXPECT_TRUE(blue.empty()) << "transparent pad colour";
    EXPECT_TRUE(black.empty()) << "invisible header";
    const VCtrl::SColour alt = VCtrl::CtrlStyle::GetColour(
        m_columnHeaders[0]->GetHighlightPanel(), VCtrl::CtrlStyle::colAltBorder, VCtrl::SColour(255, 0, 255, 255));
    std::vector<float> lines;
    for (const auto& call : VCtrl::TestSupport::CallsNamed(g, "DrawLine"))
    {
        const VCtrl::SColour& c = call.colours.at(0);
        // The separator uses the style's border colour at about 30 percent of its alpha, with one
        // unit of slack for rounding.
        if (colourIs(c, alt.iRed(), alt.iGreen(), alt.iBlue()) && std::abs(c.iAlpha() - alt.iAlpha() * 0.3) <= 1.0)
            lines.push_back(std::floor(call.args.at(1)));
    }
    // Each line lies just above its header, so tops of 0, 172 and 224 round down to -1, 171 and
    // 223. The invisible header at 202 would have given 201.
    EXPECT_EQ(lines, (std::vector<float>{-1, 171, 223})) << "one line above each visible header";
}

TEST_F(LaneStrip, GoldenLaneStrips)
{
    PadOf(3).SetPadColour(VCtrl::SColour(230, 150, 40, 255));
    PadOf(4).SetPadColour(VCtrl::SColour(80, 160, 230, 255));
    LayOut({{3, -1, 22}, {3, Step::Pan}, {3, Step::FilterCutoff, 90}, {4, -1, 22}, {4, Step::Volume}});
    m_columnHeaders[0]->SetAutomationOpen(true);
    m_columnHeaders[1]->SetAutomationOpen(true);
    // Puts several states into one picture: the first strip without its add button, the second
    // unchanged and the third in learn mode.
    S(0).RemoveAddButton();
    S(2).UpdateMidiState(true);
    // The double scale is drawn afresh and has its own reference picture, so it is not an
    // enlargement of the first.
    for (float scale : {1.0f, 2.0f})
        EXPECT_TRUE(VCtrl::TestSupport::MatchesGolden(*DrawColumn(scale), TORVA_GOLDEN_DIR "/pattern-editor",
                                                      scale == 1.0f ? "lane-strips.png" : "lane-strips@2x.png"));
}

TEST_F(LaneStrip, GoldenHeaderColumn)
{
    const char* names[] = {"Kick", "Snare", "Closed Hat", "Open Hat"};
    // The last colour is fully transparent, so the fourth header is pictured without a bar.
    const VCtrl::SColour colours[] = {{220, 70, 60, 255}, {240, 190, 60, 255}, {80, 200, 120, 255}, {0, 0, 0, 0}};
    for (unsigned t = 0; t < 4; ++t)
    {
        PadOf(t).SetName(names[t]);
        PadOf(t).SetPadColour(colours[t]);
    }
    // Mixes a lower header of 17 with the usual 22, and one open track among closed ones.
    LayOut({{0, -1, 22}, {1, -1, 22}, {1, Step::Volume}, {2, -1, 17}, {3, -1, 22}});
    m_columnHeaders[1]->SetAutomationOpen(true);
    EXPECT_TRUE(VCtrl::TestSupport::MatchesGolden(*DrawColumn(1.0f), TORVA_GOLDEN_DIR "/pattern-editor",
                                                  "header-column.png"));
}

TEST_F(LaneStrip, GoldenLaneOptionsMenu)
{
    const auto menu = OpenFrom(*S().GetOptionsButton());
    ASSERT_TRUE(menu);
    EXPECT_TRUE(Snapshot("lane-options-menu.png", "pattern-editor"));
}

TEST_F(LaneStrip, GoldenGraphMenu)
{
    ASSERT_NE(PutEffect(3, 0, TypeWithParameters(true)), nullptr);
    // Both values are there for the pictures they add to the menu, one in a plain group and one in
    // the effect's submenu.
    StepOf(3, 2).SetGraphStatus(Step::FilterCutoff, 0.1f);
    StepOf(3, 2).SetGraphStatus(Step::Fx1Param1, 0.9f);
    const auto menu = OpenFrom(*S().GetGraphCombo());
    ASSERT_TRUE(menu);
    const std::string fx = std::string("Pad FX 1 (") + Effect::EffectTypeToString(TypeWithParameters(true)) + ")";
    // Opens the effect's submenu so that the snapshot shows both levels.
    menu->SetTargetItem(ItemNamed(*menu, fx));
    ASSERT_NE(menu->GetOpenSubMenu(), nullptr);
    EXPECT_TRUE(Snapshot("graph-menu.png", "pattern-editor"));
}

} // namespace
} // namespace TorvaTest

namespace TorvaTest {
namespace {

using VCtrl::Contrast;

// The captions on the strip's ground, the buttons' text at rest, lit and
// held, and the learn button: 4.5:1 or better.
TEST_F(LaneStrip, TextStaysLegibleInEveryState)
{
    const auto colour = [](const VCtrl::Ctrl& c, unsigned attribute) {
        // The last argument is a loud magenta, used when the style does not supply the attribute.
        return VCtrl::CtrlStyle::GetColour(&c, attribute, VCtrl::SColour(255, 0, 255, 255));
    };
    const VCtrl::Ctrl* caption = S().GetChildWithName(SString("ScaleCaption"), true);
    ASSERT_NE(caption, nullptr);
    // A strip can stand on either ground, so the caption has to be readable on both.
    for (const char* ground : {"TrackSelectedStyle", "TrackNotSelectedStyle"})
    {
        const auto style = VCtrl::CtrlStyle::FindStyleWithName(SString(ground));
        ASSERT_TRUE(style) << ground;
        EXPECT_GE(Contrast(colour(*caption, VCtrl::CtrlStyle::colText), style->GetColourAttribute(VCtrl::CtrlStyle::colFill)),
                  4.5)
            << ground;
    }
    for (const VCtrl::CtrlButton* b : {S().GetGraphCombo(), S().GetOptionsButton(), S().GetAddButton()})
    {
        SCOPED_TRACE(b->GetName().StdString());
        // The three pairs are text on the normal fill, the same text on the highlighted fill, and
        // the alternative text on the alternative fill. Changing one colour in the skin can
        // therefore fail more than one of them.
        EXPECT_GE(Contrast(colour(*b, VCtrl::CtrlStyle::colText), colour(*b, VCtrl::CtrlStyle::colFill)), 4.5);
        EXPECT_GE(Contrast(colour(*b, VCtrl::CtrlStyle::colText), colour(*b, VCtrl::CtrlStyle::colFillHighlight)), 4.5);
        EXPECT_GE(Contrast(colour(*b, VCtrl::CtrlStyle::colAltText), colour(*b, VCtrl::CtrlStyle::colAltFill)), 4.5);
    }
    const VCtrl::CtrlButton& learn = *S().GetLearnButton();
    EXPECT_GE(Contrast(colour(learn, VCtrl::CtrlStyle::colText), colour(learn, VCtrl::CtrlStyle::colFill)), 4.5);
}

} // namespace
} // namespace TorvaTest
