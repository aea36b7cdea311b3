// The editors by effect type on the real instrument: the factory over every
// type, the curve displays with their private effect and lazy curves, the
// Vari-EQ's mode-dependent gain, the frequency grid as drawn, the dynamics
// meters, their layout at every editor size and their pictures.

#include "EffectEditorBench.h"

#include "CtrlEvent.h"
#include "CtrlMeter.h"
#include "CtrlPanel.h"
#include "CtrlPolyPlot.h"
#include "CtrlPopupButton.h"
#include "EditorEffectDynamics.h"
#include "EditorEffectVariEQ.h"
#include "EffectDisplayPanel.h"
#include "EffectEQPlot.h"
#include "EffectProbeNode.h"
#include "RecordingGraphicsContext.h"
#include "SkinLint.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <optional>
#include <tuple>
#include <set>
#include <string>
#include <vector>

namespace TorvaTest {
namespace {

using VFoundation::SString;
using VFoundation::VObjectRef;

// The curve and layout tests put their effect in the layer chain; the dynamics tests use the
// master chain. Both use the slot index kSlot.
constexpr SlotIdentity kLayerChain{Defines::kLayerEffectChain, 0, 0, 0};
constexpr SlotIdentity kMasterChain{Defines::kMasterEffectChain, -3, -1, -1};
constexpr unsigned kSlot = 1;

// The Parametric EQ's parameters.
constexpr int kLowFreq = 1;
constexpr int kLowGain = 2;
constexpr int kHighFreq = 4;
constexpr int kHighGain = 5;
// The Vari-EQ's.
constexpr int kMode = 0;
constexpr int kGain = 3;

// Where the Part puts a frequency on a plot `width` wide.
int GridX(double frequency, int width)
{
    // The plot spans three decades, 20 Hz to 20 kHz, on a log scale, so 200 Hz lies at log(10) /
    // log(1000), a third across: about column 100 of 300. Because of the floor, a quotient a hair
    // under a whole number lands one column lower, so callers compare with a tolerance instead of
    // for equality.
    return static_cast<int>(std::floor(width * std::log(frequency / 20.0) / std::log(1000.0)));
}

class EffectTypeEditorTest : public EffectEditorBench
{
protected:
    // Reads m_panel afresh on each call, so after SetSlot it gives the new editor. The result is
    // null when the slot's editor is of another kind.
    EffectDisplayPanel* Display() const { return dynamic_cast<EffectDisplayPanel*>(m_panel.get()); }
    EditorEffectDynamics* Dynamics() const { return dynamic_cast<EditorEffectDynamics*>(m_panel.get()); }
    // The base value through the handler, as an edit from elsewhere would.
    void SetBase(unsigned parameter, float value) { ModulateSlot(Defines::ActualParameter, parameter, value); }
    // A parameter's value in its own units (hertz for a frequency).
    double Units(int parameter) const
    {
        SString text;
        GetSlotEffect()->GetStringParameter(parameter, text, GetSlotEffect()->GetParameter(parameter, Defines::ActualParameter));
        // atof reads the leading number and stops at the unit, so a text of "1.5 kHz" gives 1.5
        // here and 1500 after the next line. Text without a leading number gives 0. The result is
        // only as exact as the displayed text.
        double value = std::atof(text.CString());
        if (text.StdString().find("kHz") != std::string::npos) value *= 1000.0;
        return value;
    }
    // The column of the curve's highest point (smallest y).
    int HighestColumn(unsigned curve) const
    {
        // Needs a tick since the last edit of size or slot: before it there are no curves and at()
        // throws.
        const std::vector<VCtrl::GraphicsPoint>& points = Display()->GetPointCurves().at(curve);
        // The last two points are the corners that close the shape along the bottom, not columns
        // of the response, so the search stops before them. On a flat top min_element returns the
        // first, which is the leftmost column.
        const auto top = std::min_element(points.begin(), points.end() - 2,
                                          [](const auto& a, const auto& b) { return a.y < b.y; });
        return static_cast<int>(top->x);
    }
};

// --- the factory ------------------------------------------------------------------

TEST_F(EffectTypeEditorTest, TheFactoryGivesEveryTypeItsEditorWithItsSkinCurvesAndClass)
{
    // One expected result of the factory. The curve count is compared only for editors that are an
    // EffectDisplayPanel; for the others the 0 is a filler.
    struct Row
    {
        unsigned type;
        const char* className; // nullptr: no editor
        const char* skin;      // the skin name the table gives
        unsigned curves;
    };
    // Types 31 and 36 share one skin but must keep their own type. Type 0 must give no editor,
    // while 48 and 1000, which have no skin name, must still give a plain parameter panel. An
    // empty name on a custom editor, such as type 5, does not mean it has no skin: the plot check
    // below needs one.
    const Row rows[] = {
        {0, nullptr, "", 0},
        {1, "EffectParameterPanel", "Gain.skin", 0},
        {3, "EffectDisplayPanel", "ParaEQ.skin", 2},
        {4, "EffectDisplayPanel", "DJEQ.skin", 3},
        {5, "EditorEffectVariEQ", "", 1},
        {6, "EffectDisplayPanel", "HILO.skin", 2},
        {8, "EditorEffectChannelComp", "", 0},
        {9, "EditorEffectBusComp", "", 0},
        {10, "EditorEffectVCAComp", "VCAComp.skin", 0},
        {14, "EditorEffectLimiter", "", 0},
        {15, "EffectParameterPanel", "Delay.skin", 0},
        {28, "EffectDisplayPanel", "Filter.skin", 2},
        {31, "EffectParameterPanel", "ModelFilter.skin", 0},
        {36, "EffectParameterPanel", "ModelFilter.skin", 0},
        {47, "EffectParameterPanel", "AnalogRingMod.skin", 0},
        {48, "EffectParameterPanel", "", 0},
        {1000, "EffectParameterPanel", "", 0},
    };
    const std::vector<VCtrl::SColour>& colours = EffectPanel::GetDisplayColours();
    ASSERT_EQ(colours.size(), 4u);
    // Compares the six pairs of the four colours, since two equal ones would make their bands'
    // curves impossible to tell apart.
    for (size_t a = 0; a < colours.size(); ++a)
        for (size_t b = a + 1; b < colours.size(); ++b) EXPECT_FALSE(colours[a] == colours[b]) << "band " << a << " and " << b;
    EXPECT_EQ(colours[0], Styles::GetNamedColour(SString("EQBand1Colour")));
    EXPECT_EQ(colours[3], Styles::GetNamedColour(SString("EQBand4Colour")));
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.type);
        EXPECT_EQ(EffectPanel::GetSkinName(row.type).StdString(), row.skin);
        VObjectRef<EffectParameterPanel> editor = EffectPanel::GetEffectPanel(row.type);
        // The null case is settled first, because everything after the ASSERT_TRUE dereferences
        // the editor.
        if (!row.className)
        {
            EXPECT_FALSE(editor);
            continue;
        }
        ASSERT_TRUE(editor);
        EXPECT_STREQ(editor->ClassName(), row.className);
        EXPECT_EQ(editor->GetEffectType(), row.type) << "its own type, even where a skin is shared";
        // The cast also succeeds for EditorEffectVariEQ, whose parent is EffectDisplayPanel, so
        // its single curve is checked here too.
        if (auto* display = dynamic_cast<EffectDisplayPanel*>(editor.get()))
        {
            EXPECT_EQ(display->GetCurveCount(), row.curves);
            EXPECT_TRUE(display->GetFill());
            // A panel may carry more colours than it has curves, but not fewer, as a curve takes
            // its colour by its own index.
            ASSERT_GE(display->GetCurveColours().size(), row.curves);
            EXPECT_EQ(display->GetCurveColours()[0], colours[0]);
            EXPECT_NE(display->GetPlot(), nullptr) << "its skin has a Display";
        }
        // The range is tested before the cast to the enum, so 0 and 1000 never reach the parameter
        // count. An effect with more than 12 parameters still binds only 12 controls.
        if (row.type >= 1 && row.type < Effect::kNumberOfEffectTypes)
            EXPECT_EQ(editor->GetBoundControlCount(),
                      std::min(12, Effect::GetNumberOfParametersForEffect(static_cast<Effect::EEffectType>(row.type))));
        else
            EXPECT_EQ(editor->GetBoundControlCount(), 0);
    }
    // Class records and their parents, as skins and the slot editor find them.
    const std::pair<const char*, const char*> records[] = {
        {"EffectDisplayPanel", "EffectParameterPanel"},      {"EditorEffectVariEQ", "EffectDisplayPanel"},
        {"EditorEffectChannelComp", "EffectParameterPanel"}, {"EditorEffectBusComp", "EffectParameterPanel"},
        {"EditorEffectVCAComp", "EffectParameterPanel"},     {"EditorEffectLimiter", "EffectParameterPanel"},
        {"EffectEQPlot", "CtrlPolyPlot"},
    };
    // Looks each class up by its name at run time, so a record with a wrong parent fails here even
    // though the C++ inheritance compiles.
    for (const auto& [name, parent] : records)
    {
        SCOPED_TRACE(name);
        VFoundation::VClass* cls = VFoundation::VClass::ClassForClassName(name);
        ASSERT_NE(cls, nullptr);
        ASSERT_NE(cls->Parent(), nullptr);
        EXPECT_STREQ(cls->Parent()->Name(), parent);
    }
    EXPECT_FALSE(VFoundation::VClass::ClassForClassName("EffectDisplayPanel")->NewInstance()) << "made by the factory only";
    EXPECT_TRUE(VFoundation::VClass::ClassForClassName("EditorEffectLimiter")->NewInstance());
    EXPECT_TRUE(VFoundation::VClass::ClassForClassName("EffectEQPlot")->NewInstance());
}

TEST_F(EffectTypeEditorTest, TheDisplayAndMeterSkinsHaveTheirPlotsMetersAndControls)
{
    // A set, because several types can name the same file: ModelFilter.skin serves both 31 and 36
    // and must count once in the total below.
    std::set<std::string> files;
    for (int t = 1; t < Effect::kNumberOfEffectTypes; ++t)
    {
        const EffectSkinTable::Entry& entry = EffectSkinTable::Get(t);
        // Plain parameter panels only add their file to the count here; the connections are
        // checked for the skins with a plot or a meter.
        if (entry.kind == EffectSkinTable::EditorKind::kParameterPanel)
        {
            files.insert(entry.skin);
            continue;
        }
        // A curve display takes its skin from the table's shared column, a custom editor from
        // ownSkin.
        const std::string file = entry.kind == EffectSkinTable::EditorKind::kCurveDisplay ? entry.skin : entry.ownSkin;
        SCOPED_TRACE(file);
        files.insert(file);
        const auto type = static_cast<Effect::EEffectType>(t);
        // A real effect is loaded because the class expected for a control is worked out from the
        // effect and the parameter's index.
        Effect effect(m_torva->GetSongInfo());
        effect.SetEffect(type, m_torva->GetSongInfo(), false);
        std::vector<std::string> names;
        const int count = std::min(12, Effect::GetNumberOfParametersForEffect(type));
        // The list of names is completed before the next loop takes c_str() from its strings.
        // Growing the vector in that loop could move the strings and leave earlier pointers
        // dangling.
        for (int i = 0; i < count; ++i) names.push_back("Control" + std::to_string(i + 1));
        const std::string relative = "Effects/FX/" + file;
        SkinLint::Entry lint{relative.c_str(), {}};
        for (int i = 0; i < count; ++i)
            lint.connections.push_back({names[static_cast<size_t>(i)].c_str(), EffectSkinTable::ControlClass(effect, i)});
        // The Vari-EQ is a custom editor and not of the curve display kind, so its curve count is
        // what marks it as needing a plot. Entries with neither must have a meter instead.
        const bool display = entry.kind == EffectSkinTable::EditorKind::kCurveDisplay || entry.curves > 0;
        lint.connections.push_back(display ? SkinLint::Connection{"Display", "EffectEQPlot"}
                                           : SkinLint::Connection{"VUMeter", "CtrlMeter"});
        if (type == Effect::kVariEQ) lint.connections.push_back({"VarLab", "CtrlLabel"});
        for (const std::string& problem : SkinLint::CheckEntry(lint, TORVA_PACK_FOLDER)) ADD_FAILURE() << problem;
    }
    EXPECT_EQ(files.size(), 42u) << "the 37 of the type table and the custom editors' own";
    size_t written = 0;
    // Counts what lies directly in the folder, whatever it is, so a skin that no type names raises
    // this number above the set's and fails the test.
    for ([[maybe_unused]] const auto& file : std::filesystem::directory_iterator(TORVA_FX_SKIN_FOLDER)) ++written;
    EXPECT_EQ(written, 42u);
}

// --- curve displays -------------------------------------------------------------

TEST_F(EffectTypeEditorTest, CurvesAreBuiltOnTheFirstTickAndRecomputedOnlyOnARefresh)
{
    for (Effect::EEffectType type : {Effect::kParametricEQ, Effect::kFilter})
    {
        SCOPED_TRACE(Effect::EffectTypeToString(type));
        SetSlot(kLayerChain, kSlot, type);
        EffectDisplayPanel* display = Display();
        ASSERT_NE(display, nullptr);
        ASSERT_NE(display->GetPlot(), nullptr);
        ASSERT_NE(display->GetPrivateEffect(), nullptr);
        EXPECT_EQ(display->GetPrivateEffect()->GetEffectType(), type);
        // The display computes its curves on an effect of its own. A shared effect or shared node
        // would tie that work to the slot's live effect, so both pointers must differ.
        EXPECT_NE(display->GetPrivateEffect(), GetSlotEffect());
        EXPECT_NE(display->GetPrivateEffect()->GetNode(0).get(), GetSlotEffect()->GetNode(0).get())
            << "the private effect has nodes of its own";
        EXPECT_TRUE(display->GetValueCurves().empty()) << "nothing before the first tick";

        display->ATC_Tick();
        const int w = display->GetPlot()->Width();
        const int h = display->GetPlot()->Height();
        ASSERT_GT(w, 0);
        ASSERT_EQ(display->GetPointCurves().size(), 2u);
        ASSERT_EQ(display->GetPlot()->GetLines().size(), 2u);
        for (const auto& points : display->GetPointCurves())
        {
            // One point per column plus two corners that close the shape for filling. For a plot
            // 300 wide that is 302 points, with index 300 at x = 301 on the bottom edge and index
            // 301 at x = 0.
            ASSERT_EQ(points.size(), static_cast<size_t>(w) + 2);
            EXPECT_EQ(points[static_cast<size_t>(w)].x, static_cast<float>(w + 1));
            EXPECT_EQ(points[static_cast<size_t>(w)].y, static_cast<float>(h));
            EXPECT_EQ(points.back().x, 0.0f);
            EXPECT_EQ(points.back().y, static_cast<float>(h));
        }
        for (size_t c = 0; c < 2; ++c)
        {
            const VCtrl::CtrlPolyPlot::PolyData& line = display->GetPlot()->GetLines()[c];
            EXPECT_TRUE(line.filled);
            EXPECT_EQ(line.lineWidth, 2.0f);
            EXPECT_EQ(line.lineColour, display->GetCurveColours()[c]);
            // The fill is the stroke's colour at an alpha of 0.2, so a curve and its area always
            // share a hue.
            EXPECT_EQ(line.fillTop, display->GetCurveColours()[c].GetAlphaCopy(0.2f));
            // The plot holds what the panel computed.
            EXPECT_EQ(line.points[static_cast<size_t>(w) / 2].y, display->GetPointCurves()[c][static_cast<size_t>(w) / 2].y);
            // y = h - value * h, point by point.
            const float value = display->GetValueCurves()[c][static_cast<size_t>(w) / 3];
            // Values run from 0 at the bottom to 1 at the top, while y grows downwards: with h =
            // 120, a value of 0.75 gives y = 30.
            EXPECT_FLOAT_EQ(display->GetPointCurves()[c][static_cast<size_t>(w) / 3].y, h - value * h);
        }
        // One response covers both curves, so the count is 1 after the first tick and not 2.
        const int first = display->GetResponseCount();
        EXPECT_EQ(first, 1);
        for (int i = 0; i < 5; ++i) display->ATC_Tick();
        EXPECT_EQ(display->GetResponseCount(), first) << "no edit, no recompute";

        // An edit through the root, then the audio side's answer, then an undo: once each.
        const int parameter = type == Effect::kFilter ? 1 : kLowGain;
        const VCtrl::TPoint<int> centre = KnobCentre(parameter);
        // Drags the knob 20 pixels up. The two ticks that follow this and each later step must add
        // one response between them: the first recomputes, the second finds nothing new.
        Drive().Drag(centre, {centre.x, centre.y - 20});
        display->ATC_Tick();
        display->ATC_Tick();
        EXPECT_EQ(display->GetResponseCount(), first + 1) << "the edit";
        Settle();
        // Without an answer from the audio side the next count would not test what it claims, so
        // its arrival is asserted first.
        ASSERT_GT(m_answers, 0);
        display->ATC_Tick();
        display->ATC_Tick();
        EXPECT_EQ(display->GetResponseCount(), first + 2) << "the answer";
        // No tick falls between the undo and Settle, so whatever refreshes the two cause are
        // served by one recompute. The edit and its answer above had ticks between them and
        // therefore counted separately.
        Undo();
        Settle();
        display->ATC_Tick();
        display->ATC_Tick();
        EXPECT_EQ(display->GetResponseCount(), first + 3) << "the undo";
    }
}

TEST_F(EffectTypeEditorTest, RaisingABandsGainLiftsItsCurveAtThatBandsFrequency)
{
    SetSlot(kLayerChain, kSlot, Effect::kParametricEQ);
    // Ties a curve to the two parameters that shape it; "at" is the frequency parameter's position
    // from 0 to 1, not hertz.
    struct Band
    {
        unsigned curve;
        int frequency;
        int gain;
        float at;
    };
    for (const Band& band : {Band{0, kLowFreq, kLowGain, 0.3f}, Band{1, kHighFreq, kHighGain, 0.7f}})
    {
        SCOPED_TRACE(band.curve);
        SetBase(static_cast<unsigned>(band.frequency), band.at);
        SetBase(static_cast<unsigned>(band.gain), 1.0f);
        // SetBase only changes the effect; the points read below are still the old ones until this
        // tick recomputes them.
        Display()->ATC_Tick();
        const int w = Display()->GetPlot()->Width();
        const double hertz = Units(band.frequency);
        // Also guards GridX: if the text held no number, hertz would be 0 and the logarithm minus
        // infinity, which cannot be converted to an int.
        ASSERT_GT(hertz, 20.0);
        // The two columns of slack take up the floor in GridX and the rounding of the frequency in
        // its displayed text.
        EXPECT_LE(std::abs(HighestColumn(band.curve) - GridX(hertz, w)), 2)
            << hertz << " Hz at column " << HighestColumn(band.curve) << " of " << w;
        // Because y grows downwards, a peak above the middle has a y smaller than half the height.
        EXPECT_LT(Display()->GetPointCurves()[band.curve][static_cast<size_t>(HighestColumn(band.curve))].y,
                  Display()->GetPlot()->Height() * 0.5f)
            << "a boost lies above the middle";
    }
}

TEST_F(EffectTypeEditorTest, AResizedPlotRebuildsOnTheNextTickAndMovesItsGridAtOnce)
{
    SetSlot(kLayerChain, kSlot, Effect::kParametricEQ);
    Display()->ATC_Tick();
    auto* plot = dynamic_cast<EffectEQPlot*>(Display()->GetPlot());
    ASSERT_NE(plot, nullptr);
    const int before = plot->Width();
    const int responses = Display()->GetResponseCount();
    m_panel->SetRect(20, 120, 800, 300);
    const int after = plot->Width();
    // If the plot kept its width, the size checks below would pass without proving that anything
    // was rebuilt.
    ASSERT_NE(after, before);
    EXPECT_TRUE(Display()->GetValueCurves().empty()) << "dropped with the old size";
    EXPECT_TRUE(plot->GetLines().empty());
    ASSERT_EQ(plot->GetGrid().size(), 25u);
    // Entry 8 is 200 Hz, since 30 to 100 Hz take entries 0 to 7. No tick has run yet, so the grid
    // must follow the resize itself, unlike the curves.
    EXPECT_LE(std::abs(plot->GetGrid()[8] - GridX(200, after)), 1) << "the grid at once";
    Display()->ATC_Tick();
    ASSERT_EQ(Display()->GetPointCurves().size(), 2u);
    EXPECT_EQ(Display()->GetPointCurves()[0].size(), static_cast<size_t>(after) + 2);
    EXPECT_EQ(Display()->GetResponseCount(), responses + 1);
}

TEST_F(EffectTypeEditorTest, EachVariEQModePostsAndShowsTheGainOnlyWhereItActs)
{
    SetSlot(kLayerChain, kSlot, Effect::kVariEQ);
    auto* editor = dynamic_cast<EditorEffectVariEQ*>(m_panel.get());
    ASSERT_NE(editor, nullptr);
    auto* mode = dynamic_cast<VCtrl::CtrlPopupButton*>(Control(kMode));
    ASSERT_NE(mode, nullptr);
    ASSERT_EQ(mode->GetItemCount(), 9u);
    ASSERT_NE(Control(kGain), nullptr);
    ASSERT_NE(m_panel->GetChildWithName(SString("VarLab"), true), nullptr);
    EXPECT_TRUE(Control(kGain)->IsVisible()) << "Bell, after the skin loaded";
    editor->ATC_Tick();
    // The slot opens in mode 0, so starting with 3 makes each step a real change of mode. The list
    // visits the nine modes and ends by going from 8 back to 0, which must bring the gain control
    // back.
    for (int m : {3, 0, 1, 2, 4, 5, 6, 7, 8, 0})
    {
        SCOPED_TRACE(m);
        // Clears the record so that the single post expected below can only come from this step.
        m_recorder.seen.clear();
        // A refresh still pending from the step before would make the NeedsRefresh check pass on
        // its own, so the flag is cleared before the mode changes.
        editor->ClearRefresh();
        mode->SetValue(m);
        // SetValue and an explicit value-changed event together stand in for a choice made in the
        // popup.
        mode->NotifyListeners(VCtrl::CtrlEvent::eValueChanged, VFoundation::SValue(0), 0);
        EXPECT_TRUE(editor->NeedsRefresh());
        const bool gain = m < EditorEffectVariEQ::kFirstModeWithoutGain;
        EXPECT_EQ(Control(kGain)->IsVisible(), gain);
        EXPECT_EQ(Control(kGain)->IsEnabled(), gain);
        Settle();
        const std::vector<PostedMessage> posts = EffectPosts();
        // The editor's own handler must take the place of the inherited one. If both ran, the mode
        // would be posted twice.
        ASSERT_EQ(posts.size(), 1u) << "one post, the base handler replaced";
        EXPECT_EQ(Parameter(posts[0]), kMode);
        EXPECT_EQ(Column(posts[0]), 0);
        EXPECT_EQ(GetSlotEffect()->GetEnumParameter(kMode), m);
        EXPECT_EQ(Control(kGain)->IsVisible(), gain) << "the answer keeps it";
        // The private effect takes over the slot's values on a tick, so its mode can be compared
        // only after this one.
        editor->ATC_Tick();
        EXPECT_EQ(editor->GetPrivateEffect()->GetEnumParameter(kMode), m) << "the private nodes follow";
    }
}

// --- the frequency grid as drawn ------------------------------------------------

TEST_F(EffectTypeEditorTest, ThePlotDrawsItsGridThenEachCurvesFillThenItsStroke)
{
    const VCtrl::SColour red(255, 0, 0, 255);
    const VCtrl::SColour blue(0, 0, 255, 128);
    // Only 300 divides evenly by three. At 250 and 601 the decade lines fall between pixels, which
    // exercises the rounding.
    for (int width : {250, 300, 601})
    {
        SCOPED_TRACE(width);
        EffectEQPlot plot;
        const VCtrl::SColour text(10, 200, 30, 255);
        plot.SetStyleAttribute(VCtrl::CtrlStyle::colText, text);
        plot.SetRect(0, 0, width, 120);
        // A closed shape like the ones the display builds, with its peak at half the width; that x
        // is looked for in the recorded ramp call at the end.
        const std::vector<VCtrl::GraphicsPoint> points{{0, 60}, {static_cast<float>(width) / 2, 10},
                                                       {static_cast<float>(width + 1), 120}, {0, 120}};
        plot.AddLine(points, red, blue, 2.0f); // solid: one fill colour
        plot.AddLine(points, red, 1.0f);       // no fill
        plot.AddLine(points, blue, red, 3.0f); // solid again
        plot.AddLine(points, red, blue, 2.0f); // a ramp, below
        VCtrl::CtrlPolyPlot::PolyData& ramp = const_cast<VCtrl::CtrlPolyPlot::PolyData&>(plot.GetLines()[3]);
        // AddLine gives a line a single fill colour. Changing the bottom one makes the two ends
        // differ, and that difference is what should select the gradient call. GetLines is
        // read-only, hence the cast on this local plot.
        ramp.fillBottom = VCtrl::SColour(0, 0, 0, 0);
        VCtrl::TestSupport::RecordingGraphicsContext context;
        plot.Draw(context);
        const auto lines = VCtrl::TestSupport::CallsNamed(context, "DrawLine");
        // Eight lines from 30 to 100 Hz, nine from 200 to 1000 and eight from 2000 to 9000 make
        // 25. The ends of the range, 20 Hz and 20 kHz, get none, and neither does 10 kHz.
        ASSERT_EQ(lines.size(), 25u);
        const int hertz[] = {30, 40, 50, 60, 70, 80, 90, 100, 200, 300, 400, 500, 600, 700, 800, 900,
                             1000, 2000, 3000, 4000, 5000, 6000, 7000, 8000, 9000};
        for (size_t i = 0; i < lines.size(); ++i)
        {
            SCOPED_TRACE(hertz[i]);
            ASSERT_GE(lines[i].args.size(), 4u);
            // Whole-pixel lines are drawn through pixel centres (+0.5).
            EXPECT_LE(std::abs(std::floor(lines[i].args[0]) - GridX(hertz[i], width)), 1.0f);
            EXPECT_EQ(lines[i].args[0], lines[i].args[2]) << "vertical";
            EXPECT_EQ(std::floor(lines[i].args[1]), 0.0f) << "from the top";
            EXPECT_EQ(std::floor(lines[i].args[3]), 120.0f) << "to the bottom";
            ASSERT_FALSE(lines[i].colours.empty());
            EXPECT_EQ(lines[i].colours[0], text);
        }
        // Each decade takes a third of the width: at 250, 200 Hz belongs near column 83 and 2 kHz,
        // entry 17, near 166.
        EXPECT_LE(std::abs(plot.GetGrid()[8] - width / 3), 1) << "200 Hz a third across";
        EXPECT_LE(std::abs(plot.GetGrid()[17] - 2 * width / 3), 1) << "2 kHz two thirds across";
        // After the grid: solid fill + stroke, stroke, solid fill + stroke, ramp + stroke.
        std::vector<std::string> order;
        bool gridDone = false;
        int gridSeen = 0;
        for (const auto& call : context.GetCalls())
        {
            if (call.name == "DrawLine")
            {
                ++gridSeen;
                EXPECT_FALSE(gridDone) << "the grid lies behind every curve";
                continue;
            }
            // The grid counts as finished at the first call of another kind after the 25th line.
            // Other calls between grid lines do not end it, but a DrawLine after this point fails
            // above.
            if (gridSeen == 25) gridDone = true;
            // The prefix test catches the plain, solid and gradient variants alike and leaves
            // other drawing calls out of the order.
            if (gridDone && call.name.rfind("DrawPolyLine", 0) == 0) order.push_back(call.name);
        }
        EXPECT_EQ(order, (std::vector<std::string>{"DrawPolyLineSolid", "DrawPolyLine", "DrawPolyLine",
                                                   "DrawPolyLineSolid", "DrawPolyLine", "DrawPolyLineLinearFill",
                                                   "DrawPolyLine"}));
        const auto ramps = VCtrl::TestSupport::CallsNamed(context, "DrawPolyLineLinearFill");
        ASSERT_EQ(ramps.size(), 1u);
        // Shows that the gradient call received the curve's own points, by their middle x. For 601
        // the integer half is 300, which is still the beginning of 300.5.
        EXPECT_NE(ramps[0].ToString().find(std::to_string(width / 2)), std::string::npos) << ramps[0].ToString();
    }
}

// --- the dynamics meters ----------------------------------------------------------

class DynamicsEditorTest : public EffectTypeEditorTest
{
protected:
    // A limiter slot whose node is the probe, so the test writes its meter.
    void SetProbeSlot(Effect::EEffectType type)
    {
        // The probe is held by the fixture so that the test can go on writing its meter after the
        // slot is set. Calling this again replaces the previous probe.
        m_probe.emplace(type, m_torva->GetSongInfo(), 1.0f, true);
        SetSlotEffect(kMasterChain, kSlot, m_probe->effect);
        ASSERT_NE(Dynamics(), nullptr);
        ASSERT_TRUE(m_probe->first->SetMeter(0.0f)) << "the probe has a voice";
    }
    // Valid only after the editor's first tick, since GetMeter is null until then.
    float Needle() const { return Dynamics()->GetMeter()->GetNeedlePosition(); }
    std::optional<ProbeSlot> m_probe;
};

TEST_F(DynamicsEditorTest, AChangingOutputShowsAtOnceAndAStillOneRisesToOne)
{
    for (Effect::EEffectType type : {Effect::kChannelCompressor, Effect::kBusCompressor, Effect::kVCACompressor, Effect::kLimiter})
    {
        SCOPED_TRACE(Effect::EffectTypeToString(type));
        SetProbeSlot(type);
        EditorEffectDynamics* editor = Dynamics();
        EXPECT_EQ(editor->GetMeter(), nullptr) << "looked up on the first tick";
        EXPECT_EQ(editor->GetShownValue(), -50.0f);
        EXPECT_EQ(editor->GetLastValue(), 0.0f) << "the host's refresh reset it";
        // The last value is 0 at this point, so 0.4 counts as a changed output and the needle
        // takes it directly, without a climb.
        m_probe->first->SetMeter(0.4f);
        editor->ATC_Tick();
        ASSERT_NE(editor->GetMeter(), nullptr);
        EXPECT_FLOAT_EQ(Needle(), 0.4f);
        for (int tick = 1; tick <= 5; ++tick)
        {
            editor->ATC_Tick();
            // While the output stays the same, each tick adds 0.01: five ticks take the needle
            // from 0.40 to 0.45. The repeated float additions need the tolerance.
            EXPECT_NEAR(Needle(), 0.4f + 0.01f * tick, 1e-5f) << tick;
        }
        // Eighty more steps take the stored value from 0.45 to about 1.25. The needle stops at 1,
        // while the stored value keeps going, as the next two checks tell apart.
        for (int tick = 0; tick < 80; ++tick) editor->ATC_Tick();
        EXPECT_FLOAT_EQ(Needle(), 1.0f) << "held at 1";
        EXPECT_GT(editor->GetShownValue(), 1.0f) << "the stored value is not capped";
        m_probe->first->SetMeter(0.25f);
        editor->ATC_Tick();
        EXPECT_FLOAT_EQ(Needle(), 0.25f) << "a new output at once";
        m_probe->first->SetMeter(0.6f);
        editor->ATC_Tick();
        EXPECT_FLOAT_EQ(Needle(), 0.6f) << "rising as well";

        // A refresh from the model loads the unchanged output again.
        editor->ATC_Tick();
        EXPECT_NEAR(Needle(), 0.61f, 1e-5f);
        // The refresh sets the last value back to 0, so the unchanged 0.6 looks new again. Without
        // that reset the next tick would give 0.62.
        editor->UpdateToMatchEffect(GetSlotEffectRef(), true, -1);
        editor->ATC_Tick();
        EXPECT_FLOAT_EQ(Needle(), 0.6f);

        // Hidden (a collapsed slot): the meter is not touched.
        m_panel->SetVisible(false);
        m_probe->first->SetMeter(0.1f);
        // Taken before the hidden ticks. Had they run as usual, the first would have loaded 0.1
        // and the later ones would have climbed from there.
        const float shown = editor->GetShownValue();
        for (int tick = 0; tick < 3; ++tick) editor->ATC_Tick();
        EXPECT_FLOAT_EQ(Needle(), 0.6f);
        EXPECT_EQ(editor->GetShownValue(), shown);
        m_panel->SetVisible(true);
        // The 0.1 written while hidden was not consumed, so the first visible tick still sees it
        // as a change and shows it at once.
        editor->ATC_Tick();
        EXPECT_FLOAT_EQ(Needle(), 0.1f);
    }
}

TEST_F(DynamicsEditorTest, TheRealLimitersMeterMovesUnderALoudInput)
{
    SetSlot(kMasterChain, kSlot, Effect::kLimiter);
    SetBase(1, 1.0f); // Pre-Gain at its top: 18 dB into the limiter
    ASSERT_NE(Dynamics(), nullptr);
    Dynamics()->ATC_Tick();
    ASSERT_NE(Dynamics()->GetMeter(), nullptr);
    // The needle's position before any audio, kept so that the last check can prove that it moved.
    const float resting = Needle();
    // The slot's own effect, run on this thread as the audio side would with
    // a loud input (the bench's audio side is this thread until it starts).
    constexpr int kFrames = 512;
    std::vector<float> left(kFrames), right(kFrames), outL(kFrames), outR(kFrames), s1(kFrames), s2(kFrames);
    // A square wave of 32 frames, 16 at 0.9 and 16 at -0.9. With 18 dB of gain, about a factor of
    // 7.9, it reaches roughly 7.1, far over full scale.
    for (int i = 0; i < kFrames; ++i) left[static_cast<size_t>(i)] = right[static_cast<size_t>(i)] = (i % 32 < 16) ? 0.9f : -0.9f;
    const float* in[2] = {left.data(), right.data()};
    float* out[2] = {outL.data(), outR.data()};
    float* scratch[2] = {s1.data(), s2.data()};
    // Eight blocks make 4096 frames of steady overload, so that the limiter is at work when its
    // output is read.
    for (int block = 0; block < 8; ++block)
        GetSlotEffect()->Process(in, out, scratch, kFrames, false, m_torva->GetSongInfo());
    const float reduction = GetSlotEffect()->GetOutputParameter(0);
    EXPECT_LT(reduction, 0.99f) << "the limiter reports its gain reduction";
    // The output differs from the last one seen, so a single tick must bring the needle exactly to
    // it.
    Dynamics()->ATC_Tick();
    EXPECT_FLOAT_EQ(Needle(), reduction);
    EXPECT_NE(Needle(), resting);
}

// --- layout at every editor size --------------------------------------------------

TEST_F(EffectTypeEditorTest, DisplaysAndMeterEditorsFillTheirSlotAtEveryEditorSize)
{
    // The sizes mix even and odd numbers to provoke rounding in the layout. The last one follows
    // the largest, so shrinking is tested as well as growing.
    const VCtrl::TSize<int> sizes[] = {{1150, 650}, {1400, 850}, {1777, 1001}, {2800, 1700}, {1151, 651}};
    for (Effect::EEffectType type : {Effect::kParametricEQ, Effect::kDJEQ, Effect::kVariEQ, Effect::kFilter,
                                     Effect::kChannelCompressor, Effect::kLimiter})
    {
        SCOPED_TRACE(Effect::EffectTypeToString(type));
        SetSlot(kLayerChain, kSlot, type);
        // Has to follow SetSlot, because it takes the panel that SetSlot has just made.
        FollowTheWindow(*m_panel);
        const bool meter = Dynamics() != nullptr;
        for (const VCtrl::TSize<int>& size : sizes)
        {
            SCOPED_TRACE(std::to_string(size.width) + " x " + std::to_string(size.height));
            m_torva->sizeWindow(size.width, size.height);
            const VCtrl::TRect<int> slot = m_panel->AbsRect();
            ExpectFillsItsSlot(*m_panel, meter ? 96 : 0);
            VCtrl::Ctrl* extra = meter ? m_panel->GetChildWithName(SString("VUMeter"), true)
                                       : m_panel->GetChildWithName(SString("Display"), true);
            ASSERT_NE(extra, nullptr);
            const VCtrl::TRect<int> r = extra->AbsRect();
            EXPECT_TRUE(Inside(r, slot)) << Describe(r) << " in " << Describe(slot);
            // A control may touch the plot or the meter but not overlap it.
            for (int i = 0; i < m_panel->GetBoundControlCount(); ++i)
                EXPECT_TRUE(r.Intersection(m_panel->GetBoundControl(i)->AbsRect()).IsEmpty()) << "Control" << i + 1;
            if (meter)
            {
                // Allows a margin of 4 pixels and one more for rounding: with the slot's right
                // edge at 600, the meter must reach at least 595.
                EXPECT_GE(r.Right(), slot.Right() - 4 - 1) << "the meter at the right edge";
                // The margin counts at the top and the bottom here, again with one pixel for
                // rounding: a slot 148 high needs a meter of at least 139.
                EXPECT_GE(r.height, slot.height - 8 - 1);
            }
            else
            {
                EXPECT_GE(r.width, slot.width - 8 - 1) << "the plot across the panel";
                // Integer division: in a slot 272 high the plot must be taller than 90.
                EXPECT_GT(r.height, slot.height / 3) << "the plot takes what the rows leave";
            }
        }
    }
    m_torva->sizeWindow(1400, 850);
}

// --- pictures ---------------------------------------------------------------------

TEST_F(EffectTypeEditorTest, GoldenEQDisplayVariEQAndDynamics)
{
    SetSlot(kLayerChain, kSlot, Effect::kParametricEQ);
    SetBase(kLowFreq, 0.25f);
    SetBase(kLowGain, 0.85f);
    SetBase(kHighFreq, 0.7f);
    SetBase(kHighGain, 0.2f);
    for (const auto& [width, name, scale] : {std::tuple{504, "eq-display.png", 1.0f}, std::tuple{504, "eq-display@2x.png", 2.0f},
                                             std::tuple{800, "eq-display-wide.png", 1.0f}})
    {
        m_panel->SetRect(0, 0, width, 272);
        // A new size drops the curves, so without a tick after SetRect the picture would show the
        // grid alone.
        Display()->ATC_Tick();
        VObjectRef<VCtrl::VImage> picture = DrawPanel(*m_panel, scale);
        ASSERT_TRUE(picture);
        EXPECT_TRUE(VCtrl::TestSupport::MatchesGolden(*picture, TORVA_GOLDEN_DIR, name));
    }

    SetSlot(kLayerChain, kSlot, Effect::kVariEQ);
    auto* mode = dynamic_cast<VCtrl::CtrlPopupButton*>(Control(kMode));
    ASSERT_NE(mode, nullptr);
    SetBase(1, 0.5f);
    SetBase(2, 0.6f);
    SetBase(kGain, 0.8f);
    for (const auto& [m, name] : {std::pair{0, "vari-eq.png"}, std::pair{3, "vari-eq-lpf.png"}})
    {
        mode->SetValue(m);
        mode->NotifyListeners(VCtrl::CtrlEvent::eValueChanged, VFoundation::SValue(0), 0);
        // The mode's post is answered before the tick, so the curve is drawn from the settled
        // state and the picture does not depend on timing.
        Settle();
        m_panel->SetRect(0, 0, 504, 200);
        Display()->ATC_Tick();
        for (float scale : {1.0f, 2.0f})
        {
            VObjectRef<VCtrl::VImage> picture = DrawPanel(*m_panel, scale);
            ASSERT_TRUE(picture);
            std::string file = name;
            if (scale == 2.0f) file.insert(file.size() - 4, "@2x");
            EXPECT_TRUE(VCtrl::TestSupport::MatchesGolden(*picture, TORVA_GOLDEN_DIR, file));
        }
    }

    // The four meter editors one above the other, their meters at different values.
    VObjectRef<VCtrl::CtrlPanel> sheet = VFoundation::MakeRef<VCtrl::CtrlPanel>();
    // Without a border and with a transparent fill the sheet adds nothing of its own to the
    // picture.
    sheet->SetStyleAttribute(VCtrl::CtrlStyle::optDrawBorder, false);
    sheet->SetStyleAttribute(VCtrl::CtrlStyle::colFill, VCtrl::SColour(0, 0, 0, 0));
    sheet->SetRect(0, 0, 600, 4 * 148);
    // Keeps a reference to each editor after its loop pass ends, so that they are still there for
    // drawing and for the removal at the end.
    std::vector<VObjectRef<EffectParameterPanel>> editors;
    const Effect::EEffectType types[] = {Effect::kChannelCompressor, Effect::kBusCompressor, Effect::kVCACompressor,
                                         Effect::kLimiter};
    for (int i = 0; i < 4; ++i)
    {
        VObjectRef<EffectParameterPanel> editor = EffectPanel::GetEffectPanel(static_cast<unsigned>(types[i]));
        ASSERT_TRUE(editor);
        editor->SetRect(0, i * 148, 600, 148);
        sheet->AddChild(editor.get());
        editor->ATC_Tick(); // no delegate: finds its meter, leaves it
        auto* meter = dynamic_cast<VCtrl::CtrlMeter*>(editor->GetChildWithName(SString("VUMeter"), true));
        ASSERT_NE(meter, nullptr);
        // Gives the four needles 0.2, 0.45, 0.7 and 0.95, so that meters swapped between editors
        // would show in the picture. It comes after the tick, which is what looks the meter up.
        meter->SetNeedlePosition(0.2f + 0.25f * static_cast<float>(i));
        editors.push_back(editor);
    }
    for (float scale : {1.0f, 2.0f})
    {
        VObjectRef<VCtrl::VImage> picture = DrawPanel(*sheet, scale);
        ASSERT_TRUE(picture);
        EXPECT_TRUE(VCtrl::TestSupport::MatchesGolden(*picture, TORVA_GOLDEN_DIR, scale == 1.0f ? "dynamics.png" : "dynamics@2x.png"));
    }
    // The vector is declared after the sheet and so is destroyed before it. Taking the children
    // off first means that the sheet no longer refers to the editors when their references go.
    for (auto& editor : editors) sheet->RemoveChild(editor.get());
}

} // namespace
} // namespace TorvaTest
