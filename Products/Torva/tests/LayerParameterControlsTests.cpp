// The layer panel's parameter column on the real instrument: every control
// by the layer's parameter name, class and id; the value texts of all forty
// parameters against their formulas; base and depth drags with one undo
// entry each; buttons and the filter menus; the right-click menu, double
// click, hover highlights, tooltips and the enable rules.

#include "LayerPanelBench.h"

#include "Convertor.h"
#include "CtrlAutoStackBox.h"
#include "CtrlButton.h"
#include "CtrlCollapsePanel.h"
#include "CtrlOptionMenu.h"
#include "CtrlPopupButton.h"
#include "CtrlQuellixKnob.h"
#include "CtrlQuellixSlider.h"
#include "CtrlScrollContainer.h"
#include "CToolTipProviderRequest.h"
#include "FieldDriver.h"
#include "GoldenImage.h"
#include "IQuellixHost.h"
#include "Options.h"
#include "PanelPicture.h"
#include "SkinLint.h"
#include "Torva2_EditBox.h"

#include <cmath>
#include <cstdio>

#include <X11/keysym.h>

namespace TorvaTest {
namespace {

namespace MT = MessageType;
using VCtrl::TPoint;
using VFoundation::SString;
using VFoundation::SValue;
using VFoundation::VObjectRef;

using LayerParameterControls = LayerPanelBench;

// Gives the class name a parameter's control must report through ClassName(). The results are
// string literals, so the pointers stay valid after the call and can be stored in the lint entry.
// A parameter that matches no case and no range is expected to be a knob.
const char* ClassNameOf(int p)
{
    switch (p)
    {
    case Layer::FilterType:
    case Layer::FilterAlgorithm: return "CtrlPopupButton";
    case Layer::FilterActive:
    case Layer::LoopInRelease:
    case Layer::AltLoopMode:
    case Layer::TimestretchActive:
    case Layer::TimestretchTracksBPM:
    case Layer::TimestretchMode: return "CtrlButton";
    default: break;
    }
    // The sliders are picked by position in the enum, from Attack to Release of each envelope.
    // This depends on the declaration order: a parameter inserted between those two would be
    // expected to be a slider as well.
    if ((p >= Layer::AmpEnvAttack && p <= Layer::AmpEnvRelease) || (p >= Layer::FreeEnvAttack && p <= Layer::FreeEnvRelease))
        return "CtrlQuellixSlider";
    return "CtrlQuellixKnob";
}

// Formats one double. It is kept apart from the int variant because a printf conversion must match
// the type of its argument: a double passed to %d is undefined behaviour.
std::string Printed(const char* format, double value)
{
    // snprintf cuts the text at 63 characters plus the terminator instead of writing past the
    // buffer; the formats used here stay far below that.
    char text[64];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

// The int twin of Printed, for the formulas that floor to a whole number before printing.
std::string PrintedInt(const char* format, int value)
{
    char text[64];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

// The Part's value text of parameter p at v (value, a space, the unit).
std::string ExpectedText(int p, float v)
{
    // Takes a pointer to one of ConversionFunctions' static makers, builds the converter with an
    // empty string and asks it for the text at v. Parameters that go through it are checked for
    // having the right stock converter, while the other cases spell out their formula
    // independently.
    const auto factory = [v](ConversionFunctions (*make)(const SString&)) {
        return make(SString()).GetString(v, false).StdString();
    };
    // The envelope times grow with the fourth power of v, so at v = 0.5 the factor is 0.0625: a
    // hold reads 60 * 0.0625 = 3.75 secs and a release 15 * 0.0625 = 0.94 secs.
    const float v4 = v * v * v * v;
    switch (p)
    {
    case Layer::VoiceGain: return factory(&ConversionFunctions::DecibelsConversion);
    case Layer::VoicePan: return factory(&ConversionFunctions::PanConversion);
    // floor rounds towards minus infinity, which matters below the middle: v = 0.1 gives -3.2 and
    // reads "-4 octaves", where a plain cast would give -3. v = 0.62 gives 0.96 and reads "+0
    // octaves".
    case Layer::Octave: return PrintedInt("%+d", static_cast<int>(std::floor(8.0f * v - 4.0f))) + " octaves";
    case Layer::CoarseTune: return factory(&ConversionFunctions::SemitonesConversion);
    case Layer::FineTune:
        // The precision pads to three digits after the sign: v = 0.25 gives -50 and reads "-050
        // cents", v = 0.5 reads "+000 cents" and v = 1 reads "+100 cents".
        return PrintedInt("%+.3d", static_cast<int>(std::floor(100.0f * (2.0f * v - 1.0f)))) + " cents";
    case Layer::PreDelay:
    {
        // The same parameter has two texts, chosen by a global flag that is read at each call, so
        // the caller must set the flag before comparing. The time is cubic: v = 0.5 gives 1000 *
        // 0.125, hence "+125 msec".
        if (Convertor::kConvertorPreDelayIsInMsec)
            return PrintedInt("%+.3d", static_cast<int>(std::floor(1000.0f * v * v * v))) + " msec";
        // The order of the table is the order of the knob's steps. Swapping entries changes the
        // expected text at the matching values of v.
        static const char* notes[16] = {"Off",  "1/128d", "1/128", "1/128t", "1/64d", "1/64", "1/64t", "1/32d",
                                        "1/32", "1/32t",  "1/16d", "1/16",   "1/16t", "1/8d", "1/8",   "1/8t"};
        // v is scaled by 15 and not 16, so the last entry is reached at v = 1, and min keeps the
        // index inside the table. v = 0.5 gives 7.5, index 7, "1/32d". The trailing space is the
        // separator before an empty unit.
        return std::string(notes[std::min(15, static_cast<int>(std::floor(15.0f * v)))]) + " ";
    }
    case Layer::FilterCutoff:
    {
        // Twelve octaves centred on 440 Hz: v = 0.25 gives 440 / 8 = 55 Hz, v = 0.5 gives 440 Hz
        // and v = 0.75 gives 440 * 8 = 3520, printed as "3.52 KHz". Below 1000 the value is
        // floored to whole hertz, so v = 0 reads "6 Hz" from 6.875.
        const double f = 440.0 * std::exp2(12.0 * v - 6.0);
        if (f < 1000.0) return PrintedInt("%d", static_cast<int>(std::floor(f))) + " Hz";
        return Printed("%0.02f", f / 1000.0) + " KHz";
    }
    case Layer::AmpEnvAttack:
    case Layer::AmpEnvDecay:
    case Layer::FreeEnvAttack:
    case Layer::FreeEnvDecay: return Printed("%0.2f", 10.0 * v4) + " secs";
    case Layer::AmpEnvHold:
    case Layer::FreeEnvHold: return Printed("%0.2f", 60.0 * v4) + " secs";
    case Layer::AmpEnvRelease:
    case Layer::FreeEnvRelease: return Printed("%0.2f", 15.0 * v4) + " secs";
    case Layer::AmpEnvAttackCurve:
    case Layer::AmpEnvDecayCurve:
    case Layer::AmpEnvReleaseCurve:
    case Layer::FreeEnvAttackCurve:
    case Layer::FreeEnvDecayCurve:
    case Layer::FreeEnvReleaseCurve:
    case Layer::XFadeLoopCurve: return factory(&ConversionFunctions::DepthConversion);
    case Layer::FilterActive:
    case Layer::LoopInRelease:
    case Layer::AltLoopMode:
    case Layer::TimestretchActive:
    case Layer::TimestretchTracksBPM:
    case Layer::TimestretchMode: return factory(&ConversionFunctions::OnOffConversion);
    case Layer::TimestretchAmount:
        // Two straight lines that meet at v = 0.5, where both give 100 %. The lower half runs from
        // 0 to 100 and the upper half from 100 to 800, so v = 0.25 reads 50 % and v = 0.73 reads
        // 422 %.
        return Printed("%03.02f", 100.0 * (v < 0.5f ? 2.0 * v : 14.0 * v - 6.0)) + " %";
    default: return factory(&ConversionFunctions::PercentConversion);
    }
}

// Checks the control table against the enum, then builds a lint entry from the same names and
// classes so that the skin file is held to the identical list. The group names are reused to check
// the order of the collapse panels.
TEST_F(LayerParameterControls, EveryParameterHasItsControlByNameClassAndIdInItsGroups)
{
    const auto& controls = m_panel->GetParameterControls();
    // This must stop the test on failure, because the loops below index the table directly by
    // parameter number. The first two slots belong to Gain and Pan and stay empty.
    ASSERT_EQ(controls.size(), 42u);
    EXPECT_FALSE(controls[Layer::Gain]) << "LayerGain has no control here";
    EXPECT_FALSE(controls[Layer::Pan]);
    SkinLint::Entry entry{"Products/Torva/Resources/Pad Editor/LayerParams.skin", {}};
    static std::vector<std::string> names;
    // The list is filled completely before a c_str() pointer is taken from it. Growing the vector
    // later could move the strings and leave the pointers already handed to the lint entry
    // dangling. It is static, so it has to be emptied before it is filled.
    names.clear();
    for (int p = Layer::VoiceGain; p < Layer::kNumberOfLayerParameters; ++p)
        names.push_back(Layer::ToString(static_cast<Layer::LayerParameters>(p)));
    for (int p = Layer::VoiceGain; p < Layer::kNumberOfLayerParameters; ++p)
    {
        // The names start at VoiceGain, which is parameter 2, so the name of parameter p sits at p
        // - 2 while its control sits at p.
        SCOPED_TRACE(names[static_cast<size_t>(p - 2)]);
        VCtrl::Ctrl* control = controls[static_cast<size_t>(p)].get();
        ASSERT_NE(control, nullptr);
        EXPECT_EQ(control->GetName().StdString(), names[static_cast<size_t>(p - 2)]);
        EXPECT_STREQ(control->ClassName(), ClassNameOf(p));
        // The id equals the parameter number, so a control and its parameter can be matched
        // without a lookup table.
        EXPECT_EQ(control->ID(), p);
        entry.connections.push_back({names[static_cast<size_t>(p - 2)].c_str(), ClassNameOf(p)});
    }
    // Two names that differ from their enum constants, pinned as literals. The loop above takes
    // both sides from Layer::ToString and would not notice a rename there.
    EXPECT_EQ(names[Layer::FilterCutoff - 2], "Cutoff");
    EXPECT_EQ(names[Layer::PreDelay - 2], "PreDelayTime");
    static const char* groups[] = {"MixPanel",     "TuningPanel", "FilterPanel", "DSPAPanel", "DSPBPanel", "PositionPanel",
                                   "LoopPanel", "StretchPanel", "ModesPanel", "AEPanel", "FEPanel"};
    for (const char* group : groups) entry.connections.push_back({group, "CtrlCollapsePanel"});
    entry.connections.push_back({"TuningLines", "LayerDrawPanel"});
    entry.connections.push_back({"FilterLines", "LayerDrawPanel"});
    // Each problem the lint returns becomes its own non-fatal failure, so one run lists all of
    // them.
    for (const std::string& problem : SkinLint::CheckEntry(entry, TORVA_SOURCE_ROOT)) ADD_FAILURE() << problem;

    // The order is part of the check:
    // EnableRulesFollowTheFilterSwitchPlayModeLocksEmptyLayersAndLearn takes the filter group by
    // its index, 2.
    ASSERT_EQ(m_panel->GetCollapsePanels().size(), 11u);
    for (size_t i = 0; i < 11; ++i) EXPECT_EQ(m_panel->GetCollapsePanels()[i]->GetName().StdString(), groups[i]);
    std::vector<std::string> filters;
    // An empty slot becomes an empty string, so a missing control shows up as a difference between
    // the lists and not as a crash.
    for (const auto& c : m_panel->GetFilterControls()) filters.push_back(c ? c->GetName().StdString() : "");
    EXPECT_EQ(filters, (std::vector<std::string>{"Cutoff", "Resonance", "FilterDrive", "FilterAlgorithm", "FilterType"}));
    ASSERT_NE(m_panel->GetLayerParams(), nullptr);
    EXPECT_STREQ(m_panel->GetLayerParams()->ClassName(), "CtrlAutoStackBox");
    EXPECT_EQ(m_panel->GetParamScroller()->GetScrollingControl(), m_panel->GetLayerParams());
    auto* algorithm = dynamic_cast<VCtrl::CtrlPopupButton*>(controls[Layer::FilterAlgorithm].get());
    ASSERT_EQ(algorithm->GetItemCount(), 4u);
    EXPECT_EQ(algorithm->GetTitleOfItemAtIndex(0).StdString(), "Japan");
    EXPECT_EQ(algorithm->GetTitleOfItemAtIndex(3).StdString(), "Comb");
}

// Compares the converter the panel attached to each control with ExpectedText at eight sample
// values, once per pre-delay mode. The samples include both ends of the range and values on both
// sides of the points where a formula changes.
TEST_F(LayerParameterControls, ValueTextsFollowTheFormulasForEveryParameterInBothPreDelayModes)
{
    // The flag is global to the process and outlives this test, so it is put back on the last
    // line.
    const bool saved = Convertor::kConvertorPreDelayIsInMsec;
    for (bool msec : {false, true})
    {
        // Set before the converter is fetched and before ExpectedText runs, so that both sides of
        // the comparison see the same mode.
        Convertor::kConvertorPreDelayIsInMsec = msec;
        for (int p = Layer::VoiceGain; p < Layer::kNumberOfLayerParameters; ++p)
        {
            const ConversionFunctions* conversion = m_panel->GetConversion(m_panel->GetParameterControl(p));
            if (p == Layer::FilterType || p == Layer::FilterAlgorithm) continue; // their items are the text
            ASSERT_NE(conversion, nullptr) << p;
            // 0.5 lies on the joint of the stretch formula and still reads "440 Hz" for the
            // cutoff, while 0.62 gives about 1194 Hz and already switches to "1.19 KHz".
            for (float v : {0.0f, 0.1f, 0.25f, 0.5f, 0.62f, 0.73f, 0.9f, 1.0f})
                EXPECT_EQ(conversion->GetString(v, false).StdString(), ExpectedText(p, v))
                    << Layer::ToString(static_cast<Layer::LayerParameters>(p)) << " at " << v << (msec ? " msec" : "");
        }
    }
    // Both modes are repeated against literal texts, so an error shared by the panel and
    // ExpectedText would still be caught.
    Convertor::kConvertorPreDelayIsInMsec = false;
    EXPECT_EQ(m_panel->GetConversion(m_panel->GetParameterControl(Layer::PreDelay))->GetString(0.5f, false).StdString(),
              "1/32d ");
    Convertor::kConvertorPreDelayIsInMsec = true;
    EXPECT_EQ(m_panel->GetConversion(m_panel->GetParameterControl(Layer::PreDelay))->GetString(0.5f, false).StdString(),
              "+125 msec");
    Convertor::kConvertorPreDelayIsInMsec = saved;
}

// Base drags without a source, depth and both with one: the messages'
// columns, the layer's row after the audio side, one entry per drag in the
// edited column, undo restoring it.
TEST_F(LayerParameterControls, BaseAndDepthDragsPostTheirColumnsAndUndoInOneStep)
{
    auto* knob = static_cast<VCtrl::CtrlQuellixKnob*>(m_panel->GetParameterControl(Layer::CoarseTune));
    const TPoint<int> centre = VCtrl::TestSupport::RootDriver::CentreOf(*knob);
    const TPoint<int> rim(knob->AbsoluteOffset().x + 1, centre.y);
    const float base = LayerAt(0)->GetLayerParameter(Layer::CoarseTune, Defines::ActualParameter);
    // One drag per row. The source is the modulation column selected beforehand, with 0 meaning
    // none, and the last two flags say which kinds of message the drag must send.
    struct Row
    {
        const char* name;
        int source;
        TPoint<int> grab;
        int modifiers;
        bool base, depth;
    };
    // The last two rows make the same drag with the same source. Holding the option modifier is
    // what leaves the depth untouched.
    const Row rows[] = {
        {"base, no source", 0, centre, 0, true, false},
        {"both, source 4", 4, centre, 0, true, true},
        {"base alone, source 4", 4, centre, VCtrl::CtrlEvent::kOption, true, false},
    };
    static_cast<void>(rim);
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        // The source is selected and settled before the snapshot, the undo count and the recorder
        // reset, so that nothing it triggers is counted as part of the drag.
        m_port->PostGlobalMessageToEditor(MT::e_quellixSourceChanged, {SValue(row.source)});
        Settle();
        const std::string before = LayerForm(0, 0, 0);
        const int undos = UndoCount();
        m_recorder.seen.clear();
        Hold(row.modifiers);
        Drive().Press(row.grab);
        // Three moves inside one press must still give a single undo entry, which is what the
        // count below proves.
        for (int dy : {-10, -20, -30}) Drive().Move(TPoint<int>(row.grab.x, row.grab.y + dy));
        Drive().Release(TPoint<int>(row.grab.x, row.grab.y - 30));
        // The modifier is let go before the next round; otherwise it would also apply to later
        // gestures.
        Hold(0);
        Settle();
        EXPECT_EQ(UndoCount(), undos + 1) << "one entry per drag";
        // In these messages values[0] is the parameter, values[1] the value, values[2] the column
        // and indices[2] the layer. Column 0 is the base and any other column is the depth of that
        // source.
        const auto sent = m_recorder.Of(MT::e_setLayerParameter);
        ASSERT_FALSE(sent.empty());
        int baseSent = 0, depthSent = 0;
        for (const PostedMessage& m : sent)
        {
            EXPECT_EQ(m.values[0].ValueAsInt(), Layer::CoarseTune);
            EXPECT_EQ(m.indices[2], 0);
            if (m.values[2].ValueAsInt() == 0)
            {
                ++baseSent;
                continue;
            }
            ++depthSent;
            EXPECT_EQ(m.values[2].ValueAsInt(), row.source);
        }
        EXPECT_EQ(baseSent > 0, row.base);
        EXPECT_EQ(depthSent > 0, row.depth);
        // The stored value is compared with the knob after settling, so this covers the path from
        // the message through the layer and not just what was sent.
        const Layer& layer = *LayerAt(0);
        if (row.base)
        {
            EXPECT_FLOAT_EQ(layer.GetLayerParameter(Layer::CoarseTune, Defines::ActualParameter),
                            knob->FloatValue(VCtrl::QuellixBase::ePartPrimary));
        }
        if (row.depth)
        {
            EXPECT_FLOAT_EQ(layer.GetLayerParameter(Layer::CoarseTune, static_cast<Defines::QuellixSources>(row.source)),
                            knob->FloatValue(VCtrl::QuellixBase::ePartDepth));
        }
        Undo();
        // A whole-layer entry comes back through the loader's tick.
        WaitFor([&] { return LayerForm(0, 0, 0) == before; });
        EXPECT_EQ(LayerForm(0, 0, 0), before) << "undo restores the edited columns";
    }
    // Every row was undone, so the base must be back where it stood before the first drag.
    EXPECT_FLOAT_EQ(LayerAt(0)->GetLayerParameter(Layer::CoarseTune, Defines::ActualParameter), base);

    // What each part of a modulatable control sends, with no source and
    // with source 4: (column, value) pairs in order.
    struct Part
    {
        int userValue, source;
        std::vector<int> columns;
    };
    // User value 666 sends the base, 667 the depth, and 668 and 1 both. With source 4 the depth
    // goes to column 4. With no source, 668 sends the base alone, 667 sends its value to column 0
    // and 1 sends twice to column 0.
    const Part parts[] = {{666, 0, {0}},    {667, 0, {0}},    {668, 0, {0}},    {1, 0, {0, 0}},
                          {666, 4, {0}},    {667, 4, {4}},    {668, 4, {0, 4}}, {1, 4, {0, 4}}};
    knob->SetValue(0.3f, VCtrl::QuellixBase::ePartPrimary);
    knob->SetValue(0.2f, VCtrl::QuellixBase::ePartDepth);
    for (const Part& part : parts)
    {
        SCOPED_TRACE(std::to_string(part.userValue) + " with source " + std::to_string(part.source));
        m_port->PostGlobalMessageToEditor(MT::e_quellixSourceChanged, {SValue(part.source)});
        Settle();
        // Set again in each round, after the source change has settled, so that the knob holds
        // exactly the two numbers expected below when it notifies. The recorder is emptied
        // afterwards so that only the notification's messages count.
        knob->SetValue(0.3f, VCtrl::QuellixBase::ePartPrimary);
        knob->SetValue(0.2f, VCtrl::QuellixBase::ePartDepth);
        m_recorder.seen.clear();
        knob->NotifyListeners(VCtrl::CtrlEvent::eValueChanged, SValue(part.userValue), 0);
        Settle();
        std::vector<int> columns;
        std::vector<float> values;
        for (const PostedMessage& m : m_recorder.Of(MT::e_setLayerParameter))
        {
            columns.push_back(m.values[2].ValueAsInt());
            values.push_back(m.values[1].ValueAsFloat());
        }
        EXPECT_EQ(columns, part.columns);
        // The base first, the depth second; 667 alone is the depth.
        std::vector<float> want;
        if (part.userValue != 667) want.push_back(0.3f);
        // For 1 with no source the columns are {0, 0} and the values {0.3, 0.2}. For 668 with no
        // source there is one column, so 0.2 is not expected.
        if (part.columns.size() == 2 || part.userValue == 667) want.push_back(0.2f);
        ASSERT_EQ(values.size(), want.size());
        for (size_t i = 0; i < want.size(); ++i) EXPECT_NEAR(values[i], want[i], 1e-6f);
    }
}

// One undo entry per click; every algorithm's item list, the selection
// from the stored type, and the scaled values sent.
TEST_F(LayerParameterControls, ButtonsAndFilterMenusRecordOneEntryPerClickAndSendTheirScaledValues)
{
    int undos = UndoCount();
    // The filter has to be on first: its menus are disabled while it is off, and the rest of the
    // test clicks them.
    Drive().Click(In("FilterActive"));
    Settle();
    EXPECT_EQ(UndoCount(), undos + 1);
    EXPECT_FLOAT_EQ(LayerAt(0)->GetLayerParameter(Layer::FilterActive, Defines::ActualParameter), 1.0f);
    for (const auto& filter : m_panel->GetFilterControls()) EXPECT_TRUE(filter->IsEnabled()) << filter->GetName().StdString();

    struct Algorithm
    {
        const char* name;
        size_t items;
        const char* first;
        const char* last;
        float scale; // the type's value per item
    };
    // Each scale is 1 / (items - 1), so the items spread evenly over 0 to 1: 22 items give 1/21
    // and 10 items give 1/9. Adding an item to a menu changes the scale and with it the value
    // stored for the items already there.
    const Algorithm algorithms[] = {{"Japan", 22, "LPF 2 pole", "2N + 2N (-8ve)", 0.04761905f},
                                    {"SVF", 10, "LPF 2 pole", "Peak 4 pole", 0.11111111f},
                                    {"MS20", 4, "Low pass", "Notch", 0.33333334f},
                                    {"Comb", 2, "Positive", "Negative", 1.0f}};
    auto* type = static_cast<VCtrl::CtrlPopupButton*>(m_panel->GetParameterControl(Layer::FilterType));
    for (int a = 0; a < 4; ++a)
    {
        const Algorithm& alg = algorithms[a];
        SCOPED_TRACE(alg.name);
        undos = UndoCount();
        Drive().Click(In("FilterAlgorithm"));
        ChooseByText(alg.name);
        Settle();
        EXPECT_EQ(UndoCount(), undos + 1) << "one entry per choice";
        // The four algorithms are themselves spread over 0 to 1 in thirds, so SVF stores 0.333 and
        // Comb stores 1.
        EXPECT_FLOAT_EQ(LayerAt(0)->GetLayerParameter(Layer::FilterAlgorithm, Defines::ActualParameter),
                        static_cast<float>(a) * 0.33333334f);
        // Choosing an algorithm refills the type menu. The count is asserted first because the
        // next lines read the first and last item by index.
        ASSERT_EQ(type->GetItemCount(), alg.items);
        EXPECT_EQ(type->GetTitleOfItemAtIndex(0).StdString(), alg.first);
        EXPECT_EQ(type->GetTitleOfItemAtIndex(static_cast<int>(alg.items) - 1).StdString(), alg.last);
        // The last item: its value sent; the menu selects it from the layer.
        undos = UndoCount();
        Drive().Click(In("FilterType"));
        ChooseByText(alg.last);
        Settle();
        EXPECT_EQ(UndoCount(), undos + 1);
        // The last item always lands on the top of the range, for example 21 * 0.04761905. The
        // rounded scale can push the product a hair above 1, so the expected value is capped.
        const float sent = static_cast<float>(alg.items - 1) * alg.scale;
        EXPECT_NEAR(LayerAt(0)->GetLayerParameter(Layer::FilterType, Defines::ActualParameter), std::min(sent, 1.0f), 1e-6f);
        m_panel->DoUpdateFilterTypeCombo();
        EXPECT_EQ(type->IntValue(), static_cast<int>(alg.items) - 1) << "the nearest item to the stored type";
    }
    // The nearest integer, halves away from zero: 0.5 of 21 under Japan.
    Drive().Click(In("FilterAlgorithm"));
    ChooseByText("Japan");
    Parameter(Layer::FilterType, 0.5f);
    m_panel->DoUpdateFilterTypeCombo();
    EXPECT_EQ(type->IntValue(), 11);
    // MS20 at a third: item 1.
    Drive().Click(In("FilterAlgorithm"));
    ChooseByText("MS20");
    // With four items 0.34 * 3 = 1.02, so a value that is slightly off an item's exact step still
    // finds it.
    Parameter(Layer::FilterType, 0.34f);
    m_panel->DoUpdateFilterTypeCombo();
    EXPECT_EQ(type->IntValue(), 1);
}

// Walks through the menu items one after the other on the same layer. Each step takes its own
// snapshot, undo count or recorder reset, since the steps before it have already changed the
// layer.
TEST_F(LayerParameterControls, TheMenuResetsEditsTunesFlipsThePreDelayAndRemovesModulation)
{
    // The titles expected below are those of a looping layer, so the play mode is set before the
    // menu is opened.
    Send(MT::e_setLayerPlayMode, 0, SValue(static_cast<int>(Layer::Looping)));
    VCtrl::Ctrl* coarse = m_panel->GetParameterControl(Layer::CoarseTune);
    Parameter(Layer::CoarseTune, 0.8f);
    Drive().RightClick(VCtrl::TestSupport::RootDriver::CentreOf(*coarse));
    VObjectRef<VCtrl::CtrlOptionMenu> menu = OpenMenu();
    ASSERT_TRUE(menu);
    std::vector<std::string> titles;
    // Rows without a title are dropped, so the comparison covers the named items and their order.
    for (const std::string& t : Titles(*menu))
        if (!t.empty()) titles.push_back(t);
    EXPECT_EQ(titles, (std::vector<std::string>{"Reset", "Edit", "Tune loop to tempo",
                                                "Remove all modulation from this control"}));
    ChooseByText("Reset");
    Settle();
    // Compared with the layer's own default and not a number, so the test holds if the default is
    // changed.
    EXPECT_FLOAT_EQ(LayerAt(0)->GetLayerParameter(Layer::CoarseTune, Defines::ActualParameter),
                    Layer::GetDefaultLayerParameter(Layer::CoarseTune, Defines::ActualParameter));

    // Edit: typed through the converter, sent as the base.
    auto& field = *static_cast<VCtrl::Torva2_TextField*>(Root().GetFieldEditor()->GetPlatformField());
    Drive().RightClick(VCtrl::TestSupport::RootDriver::CentreOf(*coarse));
    ChooseByText("Edit");
    ASSERT_FALSE(field.IsHidden());
    {
        VCtrl::TestSupport::FieldDriver keys(field);
        // Everything in the field is selected first, so that the typed text replaces the current
        // value instead of being added to it.
        keys.Tap(XK_a, VCtrl::CtrlEvent::kCommand, "a");
        keys.Type("+7");
        keys.Tap(XK_Return, 0, "\r");
    }
    Settle();
    // The expected value comes from the same converter the menu entry is meant to use. The check
    // is therefore that the text is converted and stored as the base, not that the conversion
    // itself is right.
    const float typed = ConversionFunctions::SemitonesConversion(SString()).ConvertTextToValue(SString("+7"));
    EXPECT_NEAR(LayerAt(0)->GetLayerParameter(Layer::CoarseTune, Defines::ActualParameter), typed, 1e-5f);

    // Tune loop to tempo: its action entry, then the audio side retunes.
    const int undos = UndoCount();
    const std::string tunedFrom = LayerForm(0, 0, 0);
    m_recorder.seen.clear();
    Drive().RightClick(VCtrl::TestSupport::RootDriver::CentreOf(*coarse));
    ChooseByText("Tune loop to tempo");
    Settle();
    EXPECT_EQ(UndoCount(), undos + 1);
    EXPECT_NE(UndoTop().find("Tuning"), std::string::npos) << UndoTop();
    const auto tunes = m_recorder.Of(MT::e_tuneLayer);
    ASSERT_EQ(tunes.size(), 1u);
    EXPECT_EQ(tunes[0].indices[2], 0);
    Undo();
    EXPECT_EQ(LayerForm(0, 0, 0), tunedFrom);

    // The pre-delay's check item flips the flag, the option and the texts.
    const bool saved = Convertor::kConvertorPreDelayIsInMsec;
    // Forced off so that the item starts unchecked and choosing it has a known direction, whatever
    // the saved option was.
    Convertor::kConvertorPreDelayIsInMsec = false;
    VCtrl::Ctrl* delay = m_panel->GetParameterControl(Layer::PreDelay);
    // Scrolled out of the page at this size: the right press as the root hands it on.
    delay->NotifyListeners(VCtrl::CtrlEvent::eMouseRButtonDown, TPoint<int>(4, 4), 0);
    menu = OpenMenu();
    ASSERT_TRUE(menu);
    const auto rows = Rows(*menu);
    const auto item = std::find_if(rows.begin(), rows.end(), [](const MenuRow& r) { return r.title == "Set pre delay in msec"; });
    ASSERT_NE(item, rows.end());
    EXPECT_FALSE(item->checked);
    ChooseByText("Set pre delay in msec");
    EXPECT_TRUE(Convertor::kConvertorPreDelayIsInMsec);
    EXPECT_TRUE(Options::ReadBoolean(SString("PreDelayInMsec"), false)) << Options::ReadString(SString("PreDelayInMsec"), SString("none")).StdString();
    EXPECT_EQ(m_panel->GetConversion(delay)->GetString(0.5f, false).StdString(), "+125 msec");
    // Choosing the item changed both the flag in memory and the stored option. Both are put back,
    // or later tests and later runs would start in the other mode.
    Convertor::kConvertorPreDelayIsInMsec = saved;
    Options::WriteBoolean(SString("PreDelayInMsec"), saved);

    // Remove all modulation: one message per source column 1 .. 28.
    for (int source : {1, 7, 28}) Parameter(Layer::CoarseTune, 0.5f, source);
    m_recorder.seen.clear();
    Drive().RightClick(VCtrl::TestSupport::RootDriver::CentreOf(*coarse));
    ChooseByText("Remove all modulation from this control");
    Settle();
    const auto resets = m_recorder.Of(MT::e_resetParameterModulation);
    ASSERT_EQ(resets.size(), 28u);
    for (size_t i = 0; i < resets.size(); ++i)
    {
        EXPECT_EQ(resets[i].values[0].ValueAsInt(), Layer::CoarseTune);
        // The columns are cleared in ascending order, so the message at index 0 names source 1 and
        // the one at index 27 names source 28.
        EXPECT_EQ(resets[i].values[1].ValueAsInt(), static_cast<int>(i) + 1);
    }
    for (int source = 1; source < Defines::kNumberOfQuellixSources; ++source)
        EXPECT_EQ(LayerAt(0)->GetLayerParameter(Layer::CoarseTune, static_cast<Defines::QuellixSources>(source)), 0.0f);
}

// The same double click takes one of three paths: reset to the default, open the value entry, or,
// for the hold in the length-bound mode, ask for a recomputed hold time. The first two are chosen
// by the DoubleClickResets option.
TEST_F(LayerParameterControls, DoubleClickResetsOrEditsAndResetsTheHoldInTheLengthBoundMode)
{
    auto& field = *static_cast<VCtrl::Torva2_TextField*>(Root().GetFieldEditor()->GetPlatformField());
    VCtrl::Ctrl* attack = m_panel->GetParameterControl(Layer::AmpEnvAttack);
    Parameter(Layer::AmpEnvAttack, 0.6f);
    ASSERT_TRUE(Options::WriteBoolean(SString("DoubleClickResets"), true));
    attack->NotifyListeners(VCtrl::CtrlEvent::eMouseLButtonDblClick);
    Settle();
    EXPECT_FLOAT_EQ(LayerAt(0)->GetLayerParameter(Layer::AmpEnvAttack, Defines::ActualParameter),
                    Layer::GetDefaultLayerParameter(Layer::AmpEnvAttack, Defines::ActualParameter));
    // A reset must not open the text entry as well.
    EXPECT_TRUE(field.IsHidden());

    Parameter(Layer::AmpEnvAttack, 0.6f);
    ASSERT_TRUE(Options::WriteBoolean(SString("DoubleClickResets"), false));
    attack->NotifyListeners(VCtrl::CtrlEvent::eMouseLButtonDblClick);
    Settle();
    EXPECT_FALSE(field.IsHidden()) << "the value entry opens instead";
    {
        VCtrl::TestSupport::FieldDriver keys(field);
        // Escape closes the entry, so that no open editor carries over into the hold step.
        keys.Tap(XK_Escape, 0, "\x1b");
    }
    // Back to resetting, which the hold step below needs: with the option off a double click opens
    // the value entry.
    ASSERT_TRUE(Options::WriteBoolean(SString("DoubleClickResets"), true));

    // The hold in the length-bound mode: the audio side recomputes it.
    Send(MT::e_setLayerPlayMode, 0, SValue(static_cast<int>(Layer::OneShotLengthBound)));
    Parameter(Layer::AmpEnvHold, 0.2f);
    // Proves that 0.2 was really stored in this mode, so the 1.0 at the end can only come from the
    // double click.
    ASSERT_FLOAT_EQ(LayerAt(0)->GetLayerParameter(Layer::AmpEnvHold, Defines::ActualParameter), 0.2f);
    m_recorder.seen.clear();
    VCtrl::Ctrl* hold = m_panel->GetParameterControl(Layer::AmpEnvHold);
    // Enabled by hand, so the outcome does not hang on what the enable rules decide for the hold
    // in this mode.
    hold->SetEnabled(true);
    hold->NotifyListeners(VCtrl::CtrlEvent::eMouseLButtonDblClick);
    Settle();
    EXPECT_EQ(m_recorder.Of(MT::e_resetLayerHoldTime).size(), 1u);
    // The hold's own message replaces the ordinary parameter reset. If both were sent, the default
    // could overwrite the recomputed time.
    EXPECT_TRUE(m_recorder.Of(MT::e_resetLayerParameter).empty());
    EXPECT_FLOAT_EQ(LayerAt(0)->GetLayerParameter(Layer::AmpEnvHold, Defines::ActualParameter), 1.0f)
        << "length bound: the hold spans the region";
}

TEST_F(LayerParameterControls, HoverHighlightsTheModulatingSourcesAndTooltipsShowTheDepth)
{
    VCtrl::Ctrl* cutoff = m_panel->GetParameterControl(Layer::FilterCutoff);
    Parameter(Layer::FilterCutoff, 0.25f, 3);
    Parameter(Layer::FilterCutoff, -0.5f, 9);
    m_notices.notices.Clear();
    cutoff->NotifyListeners(VCtrl::CtrlEvent::eMouseEntered);
    cutoff->NotifyListeners(VCtrl::CtrlEvent::eMouseExited);
    Settle();
    std::vector<int> highlights;
    for (int i = 0; i < m_notices.notices.Count(); ++i)
        if (m_notices.notices.At(i).type == MT::e_highlightQuellixSource)
            highlights.push_back(static_cast<int>(m_notices.notices.At(i).value[0]));
    // Entering sends a mask with one bit per source that has a depth: 8 for source 3 plus 512 for
    // source 9, so 520. The negative depth counts like the positive one. Leaving sends 0, which
    // clears the highlight.
    EXPECT_EQ(highlights, (std::vector<int>{(1 << 3) | (1 << 9), 0}));
    m_notices.notices.Clear();
    m_panel->GetParameterControl(Layer::FilterResonance)->NotifyListeners(VCtrl::CtrlEvent::eMouseEntered);
    Settle();
    // Nothing is sent at all for such a knob, which is different from sending an empty mask.
    EXPECT_EQ(m_notices.notices.CountOf(MT::e_highlightQuellixSource), 0) << "an unmodulated knob lights nothing";

    // Fetches the tooltip the way the control offers it: through its provider if it has one,
    // otherwise through its function. A control with neither gives an empty string, which then
    // fails the comparison.
    auto tip = [&](VCtrl::Ctrl* control) {
        VFoundation::VString text;
        VCtrl::TRect<int> rect;
        VCtrl::CToolTipProviderRequest request(VObjectRef<VCtrl::Ctrl>(control), TPoint<int>(1, 1), 0, 0);
        if (control->GetToolTipProvider())
            control->GetToolTipProvider()->GetToolTipText(request, text, rect);
        else if (control->GetToolTipFunction())
        {
            unsigned int delay = 0;
            control->GetToolTipFunction()(&request, text, rect, delay);
        }
        return text.StdString();
    };
    Parameter(Layer::FilterCutoff, 0.5f);
    EXPECT_EQ(tip(cutoff), "Cutoff: 440 Hz");
    m_port->PostGlobalMessageToEditor(MT::e_quellixSourceChanged, {SValue(3)});
    Settle();
    const std::string source = m_torva->GetTorvaAsQuellixHost()->GetQuellixSourceDisplayName(3, false, false).StdString();
    // With a source selected the tip shows the base and where the depth takes it: 0.5 + 0.25 =
    // 0.75, so 440 Hz becomes 3.52 KHz.
    EXPECT_EQ(tip(cutoff), source + " -> Cutoff:\n440 Hz -> " + ExpectedText(Layer::FilterCutoff, 0.75f));
    m_port->PostGlobalMessageToEditor(MT::e_quellixSourceChanged, {SValue(4)});
    Settle();
    EXPECT_EQ(tip(cutoff), m_torva->GetTorvaAsQuellixHost()->GetQuellixSourceDisplayName(4, false, false).StdString() +
                               " -> Cutoff:\n440 Hz")
        << "no depth in that column";
    // Deselected again, so that the tips below have the plain form of name and value.
    m_port->PostGlobalMessageToEditor(MT::e_quellixSourceChanged, {SValue(0)});
    Settle();

    VCtrl::Ctrl* mode = m_panel->GetParameterControl(Layer::TimestretchMode);
    const std::string name = mode->GetDisplayName().StdString();
    // The button is set directly, without going through the layer, since its tip is built from the
    // state it shows. This parameter has its own wording for the two states instead of On and Off.
    static_cast<VCtrl::CtrlButton*>(mode)->SetValue(true);
    EXPECT_EQ(tip(mode), name + ": Low CPU Mode (Fast)");
    static_cast<VCtrl::CtrlButton*>(mode)->SetValue(false);
    EXPECT_EQ(tip(mode), name + ": High Precision Mode");
    // The on/off text has no unit: GetString leaves its space.
    EXPECT_EQ(tip(Named("Phase")), "Phase Invert: Off ");
}

// The enable rules as one table, and collapsing a group user-disables its
// children until it opens again.
TEST_F(LayerParameterControls, EnableRulesFollowTheFilterSwitchPlayModeLocksEmptyLayersAndLearn)
{
    // The setup fields describe the state to create, and the last four the expected enabled state
    // of one control from each family. Learn mode wins over a lock, an empty layer and the filter
    // switch, because each control must stay reachable to be assigned.
    struct Row
    {
        const char* name;
        int layer;
        bool filterOn, lockLayer, learn;
        int mode;
        bool tune, cutoff, loopStart, loopInRelease;
    };
    const Row rows[] = {
        {"filter off", 0, false, false, false, Layer::OneShot, true, false, false, true},
        {"filter on", 0, true, false, false, Layer::OneShot, true, true, false, true},
        {"looping", 0, true, false, false, Layer::Looping, true, true, true, true},
        {"locked", 0, true, true, false, Layer::Looping, false, false, false, false},
        {"locked, learning", 0, true, true, true, Layer::Looping, true, true, true, true},
        {"empty layer", 6, false, false, false, Layer::OneShot, false, false, false, false},
        {"empty layer, learning", 6, false, false, true, Layer::OneShot, true, true, true, true},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        // The lock is taken off before the filter and play mode are changed and put on last,
        // because the row before may have left the layer locked.
        Send(MT::e_setLayerLock, 0, SValue(false));
        Parameter(Layer::FilterActive, row.filterOn ? 1.0f : 0.0f);
        Send(MT::e_setLayerPlayMode, 0, SValue(row.mode));
        Send(MT::e_setLayerLock, 0, SValue(row.lockLayer));
        Root().SetMIDILearnState(row.learn);
        // The setup messages above go to layer 0 in every row. Only the panel's id selects what is
        // shown, so the rows for layer 6 look at an empty layer without changing it. The refresh
        // is called directly, so the rules run with the new id and learn state.
        m_panel->SetID(row.layer);
        m_panel->DoUpdateAllLayerParameters();
        auto on = [&](int p) { return m_panel->GetParameterControl(p)->IsEnabled(); };
        EXPECT_EQ(on(Layer::CoarseTune), row.tune);
        for (int p : {Layer::FilterCutoff, Layer::FilterResonance, Layer::FilterDrive, Layer::FilterAlgorithm,
                      Layer::FilterType})
            EXPECT_EQ(on(p), row.cutoff) << p;
        EXPECT_EQ(on(Layer::SampleLoopStartPoint), row.loopStart);
        // The crossfade time follows the same rule as the loop start: enabled while looping,
        // disabled in one-shot mode.
        EXPECT_EQ(on(Layer::XFadeLoopTime), row.loopStart);
        EXPECT_EQ(on(Layer::LoopInRelease), row.loopInRelease) << "the per-parameter rule";
    }
    // Learn mode, the lock and the id are undone because the click below needs an unlocked layer 0
    // and an ordinary press.
    Root().SetMIDILearnState(false);
    Send(MT::e_setLayerLock, 0, SValue(false));
    m_panel->SetID(0);

    // Turning the filter on through its button enables the filter controls.
    Parameter(Layer::FilterActive, 0.0f);
    EXPECT_FALSE(m_panel->GetParameterControl(Layer::FilterCutoff)->IsEnabled());
    Drive().Click(In("FilterActive"));
    Settle();
    EXPECT_TRUE(m_panel->GetParameterControl(Layer::FilterCutoff)->IsEnabled());

    VCtrl::CtrlCollapsePanel* filter = m_panel->GetCollapsePanels()[2].get();
    ASSERT_EQ(filter->GetName().StdString(), "FilterPanel");
    VCtrl::Ctrl* active = m_panel->GetParameterControl(Layer::FilterActive);
    // The height with every group open is the reference for both the collapsed and the reopened
    // stack.
    const int tall = m_panel->GetLayerParams()->Height();
    filter->SetIconicState(true);
    EXPECT_FALSE(active->IsEnabled()) << "user-disabled while collapsed";
    EXPECT_FALSE(active->IsVisible());
    EXPECT_LT(m_panel->GetLayerParams()->Height(), tall) << "the stack closes up";
    // The refresh recomputes the enable state of the controls. It runs while the group is
    // collapsed to show that this does not bring hidden controls back.
    m_panel->DoUpdateAllLayerParameters();
    EXPECT_FALSE(active->IsVisible()) << "a refresh leaves the collapsed group's controls hidden";
    filter->SetIconicState(false);
    EXPECT_TRUE(active->IsVisible());
    EXPECT_TRUE(active->IsEnabled());
    // Opening the group must give back exactly the earlier height, so no gap or overlap is left in
    // the stack.
    EXPECT_EQ(m_panel->GetLayerParams()->Height(), tall);
}

// Sets up a state that shows several looks in one picture: controls disabled by the switched-off
// filter, a knob with base 0.7 and depth 0.2, and envelope values set by the test.
TEST_F(LayerParameterControls, GoldenEveryGroupExpandedWithADepthAndTheFilterOff)
{
    Parameter(Layer::FilterActive, 0.0f);
    Parameter(Layer::CoarseTune, 0.7f);
    Parameter(Layer::CoarseTune, 0.2f, 3);
    Parameter(Layer::AmpEnvAttack, 0.3f);
    Parameter(Layer::AmpEnvSustain, 0.6f);
    // The source holding the depth is selected, so that the coarse tune knob shows its depth in
    // the picture.
    m_port->PostGlobalMessageToEditor(MT::e_quellixSourceChanged, {SValue(3)});
    Settle();
    // The whole column, every group open: taller than the page shows at once.
    VCtrl::CtrlAutoStackBox* column = m_panel->GetLayerParams();
    // Confirms that the column does not fit into the scroller, which is why the column is drawn by
    // itself and not taken from a snapshot of the page.
    ASSERT_GT(column->Height(), m_panel->GetParamScroller()->Height());
    auto image = DrawOnGround(*column, 1.0f, "PanelDark");
    ASSERT_TRUE(image);
    EXPECT_TRUE(VCtrl::TestSupport::MatchesGolden(*image, TORVA_GOLDEN_DIR, "pad-editor/layer-parameters.png"));
}

TEST_F(LayerParameterControls, GoldenTheCoarseTuneMenu)
{
    Drive().RightClick(VCtrl::TestSupport::RootDriver::CentreOf(*m_panel->GetParameterControl(Layer::CoarseTune)));
    // Stops here if no menu opened, since a snapshot without it would report a picture difference
    // and hide the real cause.
    ASSERT_TRUE(OpenMenu());
    Settle();
    EXPECT_TRUE(Snapshot("layer-parameter-menu.png", "pad-editor"));
}

} // namespace
} // namespace TorvaTest
