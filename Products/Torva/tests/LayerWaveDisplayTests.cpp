// The layer page's waveform on the real instrument: made by name, the
// markers follow a real layer holding a sox file, marker drags through the
// root send one message per move and record one undo entry per press, and
// undo and redo put every moved marker back on its exact frame; the
// disabled overlay, the cached layers, the preview and the tooltips.
#include "LayerWaveDisplayBench.h"
#include "SliceEditorTestSupport.h"

#include "AllocationManager.h"
#include "AudioFileMarkers.h"
#include "CToolTipProviderRequest.h"
#include "CtrlEvent.h"
#include "Layer.h"
#include "LayerWaveDisplay.h"
#include "MessageType.h"
#include "Options.h"
#include "PadState.h"
#include "EngineState.h"
#include "CtrlOptionMenu.h"
#include "CtrlPanel.h"
#include "CtrlStyle.h"
#include "GoldenImage.h"
#include "OffscreenGraphicsContext.h"
#include "Defines.h"
#include "RecordingGraphicsContext.h"
#include "RootControl.h"
#include "RootDriver.h"
#include "WaveDisplayZoomSlider.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

using VCtrl::CtrlEvent;
using VCtrl::TPoint;
using VCtrl::TRect;
using VFoundation::SString;
using VFoundation::VObjectRef;
namespace MT = MessageType;
using E = WaveDisplay::EDraggableElements;

using LayerWaveDisplays = TorvaTest::LayerWaveBench;
constexpr uint32_t kFrames = TorvaTest::kLayerWaveFrames;
using TorvaTest::ProbeDisplay;

TEST_F(LayerWaveDisplays, IsMadeByNameListensToItselfAndFollowsTheLayersMarkers)
{
    VFoundation::VClass* cls = VFoundation::VClass::ClassForClassName("LayerWaveDisplay");
    ASSERT_NE(cls, nullptr);
    EXPECT_STREQ(cls->Parent()->Name(), "WaveDisplay");
    VObjectRef<VFoundation::VObject> made = cls->NewInstance();
    ASSERT_TRUE(made && made->IsKindOfClass(LayerWaveDisplay::TheClass()));

    LayerWaveDisplay& display = Place();
    EXPECT_EQ(display.GetDisplayListener(), static_cast<IWaveDisplayListener*>(&display));
    EXPECT_EQ(display.GetToolTipProvider(), static_cast<VCtrl::ICtrlToolTipProvider*>(&display));
    ASSERT_TRUE(display.GetLayer());
    EXPECT_EQ(display.GetLayer().get(), LayerNow());
    EXPECT_TRUE(display.AreStartAndEndMarkersShown());
    EXPECT_EQ(display.GetStartMarker(), 0u);
    EXPECT_EQ(display.GetEndMarker(), kFrames);
    EXPECT_FALSE(display.AreLoopMarkersShown()) << "one-shot: no loop markers";

    // The layer's markers move on the audio side; the display follows at
    // its next update.
    const int engine = m_torva->GetCurrentEngineIndex();
    const int pad = m_torva->GetCurrentPadOfCurrentEngineIndex();
    m_torva->SendMessageToSynth(MT::e_setLayerAudioFileStartSample, engine, pad, 0, -1, -1, -1,
                                VFoundation::SValue(1200), VFoundation::SValue(0), VFoundation::SValue(0));
    m_torva->SendMessageToSynth(MT::e_setLayerAudioFileEndSample, engine, pad, 0, -1, -1, -1,
                                VFoundation::SValue(40000), VFoundation::SValue(0), VFoundation::SValue(0));
    m_torva->SendMessageToSynth(MT::e_setLayerPlayMode, engine, pad, 0, -1, -1, -1, VFoundation::SValue(3),
                                VFoundation::SValue(0), VFoundation::SValue(0));
    Settle();
    display.UpdateDisplay(false);
    EXPECT_EQ(display.GetStartMarker(), 1200u);
    EXPECT_EQ(display.GetEndMarker(), 40000u);
    EXPECT_TRUE(display.AreLoopMarkersShown()) << "looping";
    EXPECT_EQ(display.GetLoopStartMarker(), LayerNow()->GetLoopMarkers().GetStartSample());
    EXPECT_EQ(display.GetLoopEndMarker(), LayerNow()->GetLoopMarkers().GetEndSample());

    // Sampling mode copies nothing.
    display.SetSamplingMode(true);
    m_torva->SendMessageToSynth(MT::e_setLayerAudioFileStartSample, engine, pad, 0, -1, -1, -1,
                                VFoundation::SValue(5000), VFoundation::SValue(0), VFoundation::SValue(0));
    Settle();
    display.UpdateDisplay(false);
    EXPECT_EQ(display.GetStartMarker(), 1200u);

    // Without a delegate there is no layer.
    display.SetDelegate(nullptr);
    EXPECT_FALSE(display.GetLayer());
    EXPECT_FALSE(display.OnDraggableElementChanged(WaveDisplay::kDragStartMarker, 10));
}

// One entry per press; one message per move; undo puts the markers back on
// their exact frames (end markers as the layer holds them) and redo again.
TEST_F(LayerWaveDisplays, MarkerDragsSendAMessagePerMoveAndUndoRestoresEveryMovedMarkerExactly)
{
    LayerWaveDisplay& display = Place();
    RootDriver& drive = Drive();
    const int undos = UndoCount();

    // The end marker, shift held (no snap), three moves left.
    drive.Hold(CtrlEvent::kShift);
    const TPoint<int> grab = Handle(WaveDisplay::kDragEndMarker);
    drive.Move(grab);
    drive.Press(grab);
    ASSERT_EQ(display.GetDragElement(), WaveDisplay::kDragEndMarker);
    std::vector<std::pair<uint32_t, int>> want;
    for (const int dx : {-30, -60, -90})
    {
        drive.Move(TPoint<int>(grab.x + dx, kMarkerRow));
        want.emplace_back(MT::e_setLayerAudioFileEndSample,
                          static_cast<int>(display.ConvertXToSamplePosition(grab.x + dx - kLeft)));
    }
    drive.Release(TPoint<int>(grab.x - 90, kMarkerRow));
    Settle();
    EXPECT_EQ(MarkerMessages(), want);
    EXPECT_EQ(UndoCount(), undos + 1);
    EXPECT_EQ(UndoDescriptions().front(), "Setting layer audio file end sample");
    const uint32_t dragged = static_cast<uint32_t>(want.back().second);
    EXPECT_EQ(Region(), (std::pair<uint32_t, uint32_t>{0, dragged}));

    Undo();
    EXPECT_EQ(Region(), (std::pair<uint32_t, uint32_t>{0, kFrames})) << "exactly where it was, not a frame before";
    Redo();
    EXPECT_EQ(Region(), (std::pair<uint32_t, uint32_t>{0, dragged}));

    // The start marker with option: the end moves along; one entry holds
    // both, so undo restores both.
    display.UpdateDisplay(false);
    m_recorder.seen.clear();
    drive.Hold(CtrlEvent::kShift | CtrlEvent::kOption);
    const TPoint<int> start = Handle(WaveDisplay::kDragStartMarker);
    drive.Move(start);
    drive.Press(start);
    ASSERT_EQ(display.GetDragElement(), WaveDisplay::kDragStartMarker);
    drive.Move(TPoint<int>(start.x + 40, kMarkerRow));
    drive.Release(TPoint<int>(start.x + 40, kMarkerRow));
    drive.Hold(0);
    Settle();
    const int s = static_cast<int>(display.ConvertXToSamplePosition(start.x + 40 - kLeft));
    EXPECT_EQ(MarkerMessages(), (std::vector<std::pair<uint32_t, int>>{
                                    {MT::e_setLayerAudioFileStartSample, s},
                                    {MT::e_setLayerAudioFileEndSample, static_cast<int>(dragged - 1) + s}}));
    EXPECT_EQ(UndoCount(), undos + 2);
    const std::pair<uint32_t, uint32_t> moved = Region();
    EXPECT_EQ(moved.first, static_cast<uint32_t>(s));
    Undo();
    EXPECT_EQ(Region(), (std::pair<uint32_t, uint32_t>{0, dragged})) << "both markers back";
    Redo();
    EXPECT_EQ(Region(), moved);
}

// While a drag holds the mouse, the layer's answer redraws only the strips
// between the marker's old and new columns, not the whole display.
TEST_F(LayerWaveDisplays, WhileADragHoldsTheMouseAnUpdateRedrawsOnlyWhereTheMarkerMoved)
{
    LayerWaveDisplay& display = Place();
    RootDriver& drive = Drive();
    drive.Hold(CtrlEvent::kShift);
    const TPoint<int> grab = Handle(WaveDisplay::kDragEndMarker);
    drive.Move(grab);
    drive.Press(grab);
    ASSERT_TRUE(display.IsModal());
    const int from = display.ConvertSamplePositionToX(kFrames - 1);
    Send(MT::e_setLayerAudioFileEndSample, VFoundation::SValue(40001));
    Settle();
    Root().TakeInvalidRect();
    display.UpdateDisplay(false);
    ASSERT_EQ(display.GetEndMarker(), 40001u);
    const int to = display.ConvertSamplePositionToX(40000);
    const TRect<int> dirty = Root().TakeInvalidRect();
    EXPECT_LE(dirty.x, kLeft + to - WaveDisplay::kLineStripLead);
    EXPECT_GE(dirty.x + dirty.width, kLeft + std::min(from, 599));
    EXPECT_LT(dirty.width, 600 - to + WaveDisplay::kLineStripWidth + 1) << "not the whole display";
    EXPECT_EQ(dirty.height, 230);
    // Nothing moved: nothing to redraw.
    display.UpdateDisplay(false);
    EXPECT_TRUE(Root().TakeInvalidRect().IsEmpty());
    drive.Release(grab);
    drive.Hold(0);
}

TEST_F(LayerWaveDisplays, DrawsTheGreyOverlayWhenDisabledAndAddsItsThreeLayersToTheBases)
{
    LayerWaveDisplay& display = Place();
    display.SetDrawingCacheUID(SString("lpwd"));
    const VCtrl::Ctrl::LayerStateInfo layers = display.GetLayerStateInfo();
    ASSERT_EQ(layers.size(), 9u);
    const std::string prefix = "lpwd" + display.GetDefaultLayerStateInfoPostfix().StdString();
    EXPECT_EQ(layers[2].first.StdString(), prefix + "mks");
    EXPECT_EQ(layers[6].first.StdString(), prefix + "env");
    EXPECT_EQ(layers[7].first.StdString(), prefix + "lpg");
    EXPECT_TRUE(layers[8].first.IsEmpty());

    VCtrl::TestSupport::RecordingGraphicsContext context;
    display.DrawLayer(context, 8);
    EXPECT_TRUE(context.GetCalls().empty()) << "enabled: no overlay";
    display.SetEnabled(false);
    display.DrawLayer(context, 8);
    const std::vector<VCtrl::TestSupport::RecordedCall> fills =
        VCtrl::TestSupport::CallsNamed(context, "DrawRectSolid");
    ASSERT_EQ(fills.size(), 1u);
    EXPECT_EQ(fills[0].args, (std::vector<float>{0.0f, 0.0f, 600.0f, 230.0f}));
    EXPECT_EQ(fills[0].colours[0], VCtrl::SColour(80, 80, 80, 120));

    // Without a file: no time, every conversion 0, nothing read.
    display.SetAudioFile(VObjectRef<AudioFile>());
    double start = -1.0, duration = -1.0;
    EXPECT_FALSE(display.GetDurationAndStartPosition(start, duration));
    EXPECT_EQ(start, 0.0);
    EXPECT_EQ(duration, 0.0);
    EXPECT_EQ(display.ConvertTimeToX(1.0), 0);
    EXPECT_EQ(display.ConvertXToSamplePosition(300), 0u);
    EXPECT_TRUE(display.GetLayerStateInfo().empty());
}

TEST_F(LayerWaveDisplays, TooltipsNameTheMarkerUnderThePointer)
{
    LayerWaveDisplay& display = Place();
    const struct
    {
        E element;
        const char* text;
    } rows[] = {{WaveDisplay::kDragStartMarker, "Start marker"},
                {WaveDisplay::kDragEndMarker, "End marker"}};
    for (const auto& row : rows)
    {
        const TPoint<int> at = Handle(row.element);
        VCtrl::CToolTipProviderRequest request(VObjectRef<VCtrl::Ctrl>(m_display.get()), TPoint<int>(at.x - kLeft, 20), 0, 0);
        VFoundation::VString text("unchanged");
        TRect<int> rect;
        display.GetToolTipText(request, text, rect);
        EXPECT_EQ(text.StdString(), row.text);
    }
    VCtrl::CToolTipProviderRequest away(VObjectRef<VCtrl::Ctrl>(m_display.get()), TPoint<int>(300, 20), 0, 0);
    VFoundation::VString text("unchanged");
    TRect<int> rect;
    display.GetToolTipText(away, text, rect);
    EXPECT_EQ(text.StdString(), "unchanged");
}

// Layer 7 on the recording context: the Looping layer's crossfade curves
// over the columns of their times and the bars of the loop points.
TEST_F(LayerWaveDisplays, LoopGraphicsDrawTheCrossfadeCurvesAndTheLoopPointBarsByTheCase)
{
    LayerWaveDisplay& display = Place(Layer::Looping);
    const int engine = m_torva->GetCurrentEngineIndex();
    const int pad = m_torva->GetCurrentPadOfCurrentEngineIndex();
    const auto send = [&](uint32_t type, VFoundation::SValue a, VFoundation::SValue b) {
        m_torva->SendMessageToSynth(type, engine, pad, 0, -1, -1, -1, a, b, VFoundation::SValue(0));
    };
    const auto parameter = [&](int which, float value) {
        send(MT::e_setLayerParameter, VFoundation::SValue(which), VFoundation::SValue(value));
    };
    send(MT::e_setLayerAudioFileStartSample, VFoundation::SValue(10000), VFoundation::SValue(0));
    send(MT::e_setLayerAudioFileEndSample, VFoundation::SValue(50001), VFoundation::SValue(0));
    send(MT::e_setLayerAudioFileLoopStartSample, VFoundation::SValue(20000), VFoundation::SValue(0));
    send(MT::e_setLayerAudioFileLoopEndSample, VFoundation::SValue(40001), VFoundation::SValue(0));
    parameter(Layer::XFadeLoopTime, 0.5f);
    parameter(Layer::XFadeLoopCurve, 0.5f);
    parameter(Layer::AltLoopMode, 0.0f);
    parameter(Layer::SampleLoopStartPoint, 1.0f);
    parameter(Layer::SampleLoopEndPoint, 0.5f);
    Settle();
    display.UpdateDisplay(false);
    ASSERT_EQ(display.GetLoopStartMarker(), 20000u);
    ASSERT_EQ(display.GetLoopEndMarker(), 40001u);
    const auto col = [&](double frame) { return static_cast<float>(display.ConvertTimeToX(frame / 48000.0)); };
    using VCtrl::TestSupport::CallsNamed;
    using VCtrl::TestSupport::RecordedCall;
    VCtrl::TestSupport::RecordingGraphicsContext context;
    display.DrawLayer(context, 7);
    // X = min(0.5 x 0.5 x 20000, 20000 - 10000) frames = 5000; exponent 1.
    std::vector<RecordedCall> curves = CallsNamed(context, "DrawPolyLine");
    ASSERT_EQ(curves.size(), 2u);
    const float yc = 130.0f, yb = 229.0f; // the wave area is rows 30 .. 229
    const auto point = [](const RecordedCall& c, size_t i) { return std::pair{c.args[2 * i], c.args[2 * i + 1]}; };
    const RecordedCall& rising = curves[0];
    const size_t n = rising.args.size() / 2;
    EXPECT_NEAR(static_cast<double>(n), static_cast<double>(col(20000) - col(15000) + 1), 1.0);
    EXPECT_NEAR(point(rising, 0).first, col(15000), 1.0f); // a column either way: the times are sums
    EXPECT_NEAR(point(rising, 0).second, yb, 0.5f);
    EXPECT_NEAR(point(rising, n - 1).second, yc, 0.5f);
    EXPECT_NEAR(point(rising, (n - 1) / 2).second, (yb + yc) / 2.0f, 1.5f) << "a straight line at 0.5";
    EXPECT_EQ(rising.lineStyle, 1);
    const RecordedCall& falling = curves[1];
    const size_t m = falling.args.size() / 2;
    EXPECT_NEAR(point(falling, 0).first, col(35000), 1.0f); // a column either way: the times are sums
    EXPECT_NEAR(point(falling, 0).second, yc, 0.5f);
    EXPECT_NEAR(point(falling, m - 1).first, col(40000), 1.0f); // a column either way: the times are sums
    EXPECT_NEAR(point(falling, m - 1).second, yb, 0.5f);
    // The loop start at 1.0 reaches the frame before the end marker; the
    // loop end at 0.5 has no bar.
    std::vector<RecordedCall> bars = CallsNamed(context, "DrawLine");
    ASSERT_EQ(bars.size(), 1u);
    EXPECT_EQ(bars[0].lineWidth, 6.0f);
    EXPECT_NEAR(bars[0].args[0], col(20000), 1.0f); // a column either way: the times are sums
    EXPECT_NEAR(bars[0].args[2], col(50000), 1.0f); // a column either way: the times are sums
    EXPECT_NEAR(bars[0].args[1], 33.0f, 0.5f);

    // A curve of 1.0 bends with exponent 3: (1/2)^3 of the height at the middle.
    parameter(Layer::XFadeLoopCurve, 1.0f);
    parameter(Layer::SampleLoopStartPoint, 0.5f);
    parameter(Layer::SampleLoopEndPoint, 0.0f);
    Settle();
    context.ClearLog();
    display.DrawLayer(context, 7);
    curves = CallsNamed(context, "DrawPolyLine");
    ASSERT_EQ(curves.size(), 2u);
    const size_t k = curves[0].args.size() / 2;
    EXPECT_NEAR(point(curves[0], (k - 1) / 2).second, yb - 0.125f * (yb - yc), 1.5f);
    bars = CallsNamed(context, "DrawLine");
    ASSERT_EQ(bars.size(), 1u) << "only the loop end's, 64 frames after the loop start";
    EXPECT_NEAR(bars[0].args[2], col(20064), 1.0f); // a column either way: the times are sums
    EXPECT_NEAR(bars[0].args[1], 30.0f + 200.0f - 6.0f, 0.5f);

    // A crossfade of length 0 (the loop starts at the start marker): lines.
    send(MT::e_setLayerAudioFileStartSample, VFoundation::SValue(20000), VFoundation::SValue(0));
    Settle();
    display.UpdateDisplay(false);
    context.ClearLog();
    display.DrawLayer(context, 7);
    EXPECT_TRUE(CallsNamed(context, "DrawPolyLine").empty());
    const std::vector<RecordedCall> lines = CallsNamed(context, "DrawLine");
    ASSERT_GE(lines.size(), 2u);
    EXPECT_NEAR(lines[0].args[1], yb + 0.5f, 0.6f);
    EXPECT_NEAR(lines[0].args[3], yc + 0.5f, 0.6f);

    // Alternate looping with the loop's end outside the view: nothing.
    send(MT::e_setLayerAudioFileStartSample, VFoundation::SValue(10000), VFoundation::SValue(0));
    parameter(Layer::AltLoopMode, 1.0f);
    Settle();
    display.UpdateDisplay(false);
    display.GetZoomSlider()->UpdateToMatchStartPercentageAndSize(0.0f, 0.3f);
    context.ClearLog();
    display.DrawLayer(context, 7);
    EXPECT_TRUE(context.GetCalls().empty());
    // Plain forward looping draws both curves outside the view all the same.
    parameter(Layer::AltLoopMode, 0.0f);
    Settle();
    context.ClearLog();
    display.DrawLayer(context, 7);
    EXPECT_EQ(CallsNamed(context, "DrawPolyLine").size(), 2u);
    // Not looping: nothing.
    send(MT::e_setLayerPlayMode, VFoundation::SValue(0), VFoundation::SValue(0));
    Settle();
    display.UpdateDisplay(false);
    context.ClearLog();
    display.DrawLayer(context, 7);
    EXPECT_TRUE(context.GetCalls().empty());
}

// Every case of the Part's table, over three views: the curves drawn (with
// their bars) are those whose later end is in view, except that plain
// forward looping draws both always.
TEST_F(LayerWaveDisplays, EachLoopCaseDrawsItsCurvesWithTheirBarsOnlyWhereItsRuleSays)
{
    LayerWaveDisplay& display = Place(Layer::Looping);
    Send(MT::e_setLayerAudioFileStartSample, VFoundation::SValue(10000));
    Send(MT::e_setLayerAudioFileEndSample, VFoundation::SValue(50001));
    Send(MT::e_setLayerAudioFileLoopStartSample, VFoundation::SValue(20000));
    Send(MT::e_setLayerAudioFileLoopEndSample, VFoundation::SValue(40001));
    Parameter(Layer::XFadeLoopTime, 0.5f); // 5000 frames
    Parameter(Layer::XFadeLoopCurve, 0.5f);
    Parameter(Layer::SampleLoopStartPoint, 1.0f);
    Parameter(Layer::SampleLoopEndPoint, 0.0f);
    Settle();
    display.UpdateDisplay(false);
    const auto col = [&](double frame) { return static_cast<float>(display.ConvertTimeToX(frame / 48000.0)); };
    const float yc = 130.0f, yb = 229.0f;

    struct Curve
    {
        double from, to;
        bool rising;
    };
    struct Row
    {
        const char* name;
        bool alternate, reversed;
        Curve first, second;
    } rows[] = {
        {"forward", false, false, {15000, 20000, true}, {35000, 40000, false}},
        {"reversed", false, true, {20000, 25000, true}, {40000, 45000, false}},
        {"alternate", true, false, {40000, 45000, false}, {35000, 40000, false}},
        {"alternate reversed", true, true, {15000, 20000, true}, {20000, 25000, false}},
    };
    // Views as start and size of the slider (the file is 59800 frames).
    const struct
    {
        float start, size;
    } views[] = {{0.0f, 1.0f}, {0.0f, 0.3f}, {0.3f, 0.4f}};
    using VCtrl::TestSupport::CallsNamed;
    for (const Row& row : rows)
    {
        Parameter(Layer::AltLoopMode, row.alternate ? 1.0f : 0.0f);
        Send(MT::e_setLayerReverseStatus, VFoundation::SValue(row.reversed));
        Settle();
        for (const auto& view : views)
        {
            display.GetZoomSlider()->UpdateToMatchStartPercentageAndSize(view.start, view.size);
            const double first = view.start * kFrames, last = (view.start + view.size) * kFrames;
            std::vector<Curve> want;
            for (const Curve& c : {row.first, row.second})
                if ((!row.alternate && !row.reversed) || (c.to >= first && c.to < last)) want.push_back(c);
            VCtrl::TestSupport::RecordingGraphicsContext context;
            display.DrawLayer(context, 7);
            const std::string where = std::string(row.name) + " view " + std::to_string(view.start);
            const auto curves = CallsNamed(context, "DrawPolyLine");
            ASSERT_EQ(curves.size(), want.size()) << where;
            for (size_t i = 0; i < want.size(); ++i)
            {
                const auto& args = curves[i].args;
                EXPECT_NEAR(args[0], col(want[i].from), 1.0f) << where;
                EXPECT_NEAR(args[args.size() - 2], col(want[i].to), 1.0f) << where;
                EXPECT_NEAR(args[1], want[i].rising ? yb : yc, 0.5f) << where << ": rising from the bottom";
                EXPECT_NEAR(args.back(), want[i].rising ? yc : yb, 0.5f) << where;
            }
            // Each drawn curve is followed by its bar, in the call order.
            std::vector<std::string> order;
            for (const auto& call : context.GetCalls())
                if (call.name == "DrawPolyLine" || call.name == "DrawLine") order.push_back(call.name);
            std::vector<std::string> wantOrder;
            for (size_t i = 0; i < want.size(); ++i) wantOrder.insert(wantOrder.end(), {"DrawPolyLine", "DrawLine"});
            EXPECT_EQ(order, wantOrder) << where;
        }
    }
}

// While a held note plays the layer through real audio blocks the bar
// shows the voice's modulated loop start; with no voice, the base value
// (0.5: no bar).
TEST_F(LayerWaveDisplays, TheLoopStartBarFollowsTheLiveModulatedValueWhileANotePlaysTheLayer)
{
    LayerWaveDisplay& display = Place(Layer::Looping);
    ASSERT_EQ(m_torva->GetCurrentEngineIndex(), 0);
    ASSERT_EQ(m_torva->GetCurrentPadOfCurrentEngineIndex(), 0);
    Send(MT::e_setLayerAudioFileStartSample, VFoundation::SValue(10000));
    Send(MT::e_setLayerAudioFileEndSample, VFoundation::SValue(50001));
    Send(MT::e_setLayerAudioFileLoopStartSample, VFoundation::SValue(20000));
    Send(MT::e_setLayerAudioFileLoopEndSample, VFoundation::SValue(40001));
    Parameter(Layer::XFadeLoopTime, 0.5f);
    Parameter(Layer::SampleLoopStartPoint, 0.5f);
    Parameter(Layer::SampleLoopEndPoint, 0.5f);
    Parameter(Layer::SampleLoopStartPoint, 0.3f, Defines::Velocity);
    Settle();
    display.UpdateDisplay(false);
    const auto bars = [&] {
        VCtrl::TestSupport::RecordingGraphicsContext context;
        display.DrawLayer(context, 7);
        return VCtrl::TestSupport::CallsNamed(context, "DrawLine");
    };
    EXPECT_TRUE(bars().empty()) << "no voice: the base value 0.5";

    m_host.ClearEvents();
    m_host.AddMidiEvent(0, 0x90, 36, 127);
    m_host.SendEvents();
    for (int block = 0; block < 4; ++block) Block();
    ASSERT_GT(m_torva->GetNumberOfVoicesPlayingLayer(0, 0, 0), 0);
    const float live = m_torva->GetEngineState(0)->GetPadState(0).GetLayerQuellixValue(0, Layer::SampleLoopStartPoint);
    ASSERT_GT(live, 0.55f) << "the velocity moved it";
    const double f = 2.0 * live - 1.0;
    const double target = std::floor(20000.0 + (50000.0 - 20000.0) * f * f * f);
    const auto held = bars();
    ASSERT_EQ(held.size(), 1u);
    EXPECT_NEAR(held[0].args[2], display.ConvertTimeToX(target / 48000.0), 1.0f);
    EXPECT_NEAR(held[0].args[1], 33.0f, 0.5f);

    m_host.ClearEvents();
    m_host.AddMidiEvent(0, 0x80, 36, 0);
    m_host.SendEvents();
    for (int block = 0; block < 40 && m_torva->GetNumberOfVoicesPlayingLayer(0, 0, 0) > 0; ++block) Block();
    ASSERT_EQ(m_torva->GetNumberOfVoicesPlayingLayer(0, 0, 0), 0);
    EXPECT_TRUE(bars().empty()) << "released: the base value again";
}

// A right click in the waveform previews the layer's region once (no loop):
// the preview voice plays inside the region after real blocks and ends.
// The marker strip and the ruler preview nothing.
TEST_F(LayerWaveDisplays, ARightClickInTheWaveformPreviewsTheLayersRegionWithoutLoop)
{
    Place(Layer::Looping);
    Send(MT::e_setLayerAudioFileStartSample, VFoundation::SValue(20000));
    Send(MT::e_setLayerAudioFileEndSample, VFoundation::SValue(30000));
    Settle();
    RootDriver& drive = Drive();
    for (const int y : {kTop + 5, kMarkerRow})
    {
        drive.RightClick(TPoint<int>(kLeft + 300, y));
        if (auto menu = Root().GetOptionMenu(false, false, false, nullptr)) menu->Disappear();
        for (int block = 0; block < 3; ++block) Settle();
        EXPECT_FALSE(m_torva->GetPreviewAudioFile()) << "row " << y;
    }

    drive.RightClick(TPoint<int>(kLeft + 300, kTop + 120));
    std::vector<double> positions;
    bool sawFile = false;
    for (int block = 0; block < 60; ++block)
    {
        Settle();
        void* buffer = nullptr;
        positions.push_back(m_torva->GetPreviewVoicePlaybackPosition(buffer));
        sawFile = sawFile || m_torva->GetPreviewAudioFile().get() == m_file.get();
    }
    EXPECT_TRUE(sawFile);
    double last = 0.0;
    int playing = 0;
    for (const double p : positions)
    {
        if (p <= 0.0) continue;
        ++playing;
        EXPECT_GE(p, 20000.0);
        EXPECT_LE(p, 30000.0);
        EXPECT_GE(p, last) << "a loop would have wrapped back";
        last = p;
    }
    EXPECT_GT(playing, 3);
    EXPECT_EQ(positions.back(), 0.0) << "over at the end marker";
}

// The decay and hold handles' lock menu (not in the length-bound mode):
// the rows' texts and ticks, the option written at once, on the handle the
// pointer really hovers; other handles and the length-bound mode go to the
// base's handling.
TEST_F(LayerWaveDisplays, TheLockMenuOfTheDecayAndHoldHandlesTogglesAndStoresTheLocks)
{
    const char* keys[] = {LayerWaveDisplay::kLockDecayKey, LayerWaveDisplay::kLockReleaseKey,
                          LayerWaveDisplay::kAmpEnvVisibleKey, LayerWaveDisplay::kFreeEnvVisibleKey};
    bool saved[4];
    for (int i = 0; i < 4; ++i) saved[i] = Options::ReadBoolean(SString(keys[i]), i >= 2);
    for (int i = 0; i < 4; ++i) Options::WriteBoolean(SString(keys[i]), i >= 2);
    ProbeDisplay& display = Place<ProbeDisplay>();
    // Both envelopes with every handle apart, inside the sample.
    const float shape[5] = {0.3f, 0.4f, 0.5f, 0.3f, 0.3f};
    for (const int base : {14, 22})
        for (int i = 0; i < 5; ++i) Parameter(base + i, shape[i]);
    Settle();
    RootDriver& drive = Drive();
    const auto handleAt = [&](bool amp, int handle) {
        TRect<int> h[8] = {};
        bool shown[8] = {};
        display.GetEnvelopeHandles(amp, h, shown);
        EXPECT_TRUE(shown[handle]) << handle;
        return TPoint<int>(kLeft + h[handle].x + 5, kTop + h[handle].y + 5);
    };
    const struct
    {
        int handle;
        const char* lock;
        const char* unlock;
        const char* key;
    } rows[] = {{1, "Lock decay vertical positioning", "Unlock decay vertical positioning",
                 LayerWaveDisplay::kLockDecayKey},
                {3, "Lock hold vertical positioning", "Unlock hold vertical positioning",
                 LayerWaveDisplay::kLockReleaseKey}};
    for (const auto& row : rows)
    {
        for (const bool amp : {true, false})
        {
            const bool before = Options::ReadBoolean(SString(row.key), false);
            drive.RightClick(handleAt(amp, row.handle));
            ASSERT_EQ(display.GetHoveredHandle(), row.handle);
            ASSERT_EQ(display.GetHoveredEnvelope(), amp ? 0 : 1);
            VObjectRef<VCtrl::CtrlOptionMenu> menu = OpenMenu();
            ASSERT_TRUE(menu) << row.handle;
            EXPECT_EQ(Rows(*menu), (std::vector<MenuRow>{{before ? row.unlock : row.lock, true, before}}));
            Choose(ItemNamed(*menu, before ? row.unlock : row.lock));
            EXPECT_EQ(Options::ReadBoolean(SString(row.key), before), !before) << "written at once";
            EXPECT_EQ(row.handle == 1 ? display.IsDecayLocked() : display.IsHoldLocked(), !before);
        }
    }
    // A new display reads the stored locks (both were toggled twice: off).
    EXPECT_FALSE(VFoundation::MakeRef<LayerWaveDisplay>()->IsDecayLocked());

    // Another handle: the base's handling (no menu in the waveform).
    drive.RightClick(handleAt(true, 0));
    ASSERT_EQ(display.GetHoveredHandle(), 0);
    EXPECT_FALSE(OpenMenu());
    // The length-bound mode's decay has no lock (and no handle to hover).
    Send(MT::e_setLayerPlayMode, VFoundation::SValue(Layer::OneShotLengthBound));
    Settle();
    display.Hover(0, 1);
    display.OnMouseRButtonDown(TPoint<int>(200, 100), 0);
    EXPECT_FALSE(OpenMenu());
    display.Hover(-1, -1);
    for (int i = 0; i < 4; ++i) Options::WriteBoolean(SString(keys[i]), saved[i]);
}

// An envelope longer than the sample widens the timeline while it is
// shown; a frozen length keeps the view from shrinking.
TEST_F(LayerWaveDisplays, ALongEnvelopeOrAFrozenLengthWidensTheTimeline)
{
    const bool savedAmp = Options::ReadBoolean(SString(LayerWaveDisplay::kAmpEnvVisibleKey), true);
    const bool savedFree = Options::ReadBoolean(SString(LayerWaveDisplay::kFreeEnvVisibleKey), true);
    Options::WriteBoolean(SString(LayerWaveDisplay::kAmpEnvVisibleKey), true);
    Options::WriteBoolean(SString(LayerWaveDisplay::kFreeEnvVisibleKey), false);
    ProbeDisplay& display = Place<ProbeDisplay>();
    display.UpdateDisplayOptions();
    const double file = kFrames / 48000.0;
    Send(MT::e_setLayerAudioFileStartSample, VFoundation::SValue(4800));
    Parameter(Layer::AmpEnvAttack, 0.0f);
    Parameter(Layer::AmpEnvDecay, 0.0f);
    Parameter(Layer::AmpEnvHold, 0.5f);    // 60 / 16 = 3.75 s
    Parameter(Layer::AmpEnvRelease, 0.5f); // 15 / 16 = 0.9375 s
    Parameter(Layer::FreeEnvHold, 1.0f);   // hidden: 60 s not counted
    Settle();
    const auto range = [&] {
        double start = 0.0, duration = 0.0;
        EXPECT_TRUE(display.GetDurationAndStartPosition(start, duration));
        return std::pair{start, duration};
    };
    float amp = 0.0f, free = 0.0f;
    double longest = 0.0;
    display.GetEnvelopeDurations(amp, free, longest);
    EXPECT_NEAR(amp, 0.1 + 3.75 + 0.9375, 1e-4);
    EXPECT_EQ(free, 0.0f);
    EXPECT_NEAR(range().second, 3.75 + 0.9375, 1e-4) << "the envelope's length from the start marker";
    display.GetZoomSlider()->UpdateToMatchStartPercentageAndSize(0.5f, 0.25f);
    EXPECT_NEAR(range().first, 0.5 * 4.6875, 1e-4);
    EXPECT_NEAR(range().second, 0.25 * 4.6875, 1e-4);
    display.GetZoomSlider()->UpdateToMatchStartPercentageAndSize(0.0f, 1.0f);

    // Hidden envelopes: the file's length; a frozen length above it holds.
    Options::WriteBoolean(SString(LayerWaveDisplay::kAmpEnvVisibleKey), false);
    display.UpdateDisplayOptions();
    EXPECT_NEAR(range().second, file, 1e-9);
    Options::WriteBoolean(SString(LayerWaveDisplay::kAmpEnvVisibleKey), true);
    display.UpdateDisplayOptions();
    display.Freeze(8.0);
    Parameter(Layer::AmpEnvHold, 0.0f);
    Settle();
    EXPECT_NEAR(range().second, 8.0, 1e-9) << "a drag never shrinks the view";
    display.OnMouseLButtonUp(TPoint<int>(10, 100), 0);
    EXPECT_NEAR(range().second, file, 1e-9) << "after the release it may";
    Options::WriteBoolean(SString(LayerWaveDisplay::kAmpEnvVisibleKey), savedAmp);
    Options::WriteBoolean(SString(LayerWaveDisplay::kFreeEnvVisibleKey), savedFree);
}

// The layer page's waveform as a musician sees it: a stereo drum loop in
// Looping mode trimmed by its start and end markers, its loop markers with
// both crossfade curves and both loop points' modulation bars, and the
// playback cursor inside the loop; then the same display disabled. The
// envelopes are hidden here (their own pictures show them).
TEST_F(LayerWaveDisplays, AStereoLoopInLoopingModeWithCurvesBarsAndCursorEnabledAndDisabledGolden)
{
    const bool savedAmp = Options::ReadBoolean(SString(LayerWaveDisplay::kAmpEnvVisibleKey), true);
    const bool savedFree = Options::ReadBoolean(SString(LayerWaveDisplay::kFreeEnvVisibleKey), true);
    Options::WriteBoolean(SString(LayerWaveDisplay::kAmpEnvVisibleKey), false);
    Options::WriteBoolean(SString(LayerWaveDisplay::kFreeEnvVisibleKey), false);
    VObjectRef<VCtrl::CtrlPanel> ground = VCtrl::CtrlPanel::NewTyped();
    ground->Init(0, TRect<int>(kLeft, kTop, 620, 220), &Root(), nullptr);
    ground->SetStyle(VCtrl::CtrlStyle::FindStyleWithName(SString("WaveDisplayZoomSliderWaveStyle")));
    ground->SetStyleAttribute(VCtrl::CtrlStyle::optDrawBorder, false);
    ground->SetZOrder(30000);
    Root().SortChildrenByZOrder(false);
    LayerWaveDisplay& display = Place(Layer::Looping, ground.get(), TRect<int>(10, 10, 600, 200),
                                      WaveTestFiles::StereoDrumLoop("layer-wave-loop.wav"));
    ASSERT_EQ(m_file->GetNumberOfFrames(), 48000u);
    display.SetDrawingCacheUID(SString("lpwd"));
    Send(MT::e_setLayerAudioFileStartSample, VFoundation::SValue(3000));
    Send(MT::e_setLayerAudioFileEndSample, VFoundation::SValue(45001));
    Send(MT::e_setLayerAudioFileLoopStartSample, VFoundation::SValue(12000));
    Send(MT::e_setLayerAudioFileLoopEndSample, VFoundation::SValue(36001));
    Parameter(Layer::XFadeLoopTime, 0.4f);
    Parameter(Layer::XFadeLoopCurve, 0.75f);
    Parameter(Layer::SampleLoopStartPoint, 0.8f);
    Parameter(Layer::SampleLoopEndPoint, 0.25f);
    Settle();
    display.UpdateDisplayOptions();
    display.DrawPlaybackPosition(true);
    display.SetPlaybackPosition(27500.0);
    for (const bool enabled : {true, false})
    {
        display.SetEnabled(enabled);
        for (const float scale : {1.0f, 2.0f})
        {
            VCtrl::OffscreenGraphicsContext offscreen;
            ASSERT_TRUE(offscreen.StartDrawing(620u, 220u, scale, 0, 0));
            VCtrl::GraphicsContext& g = *offscreen.GetGraphicsContext();
            g.SetAbsoluteUpdateRect({0, 0, 620, 220});
            g.SetLocalUpdateRect({0, 0, 620, 220});
            ground->Draw(g);
            ASSERT_TRUE(offscreen.StopDrawing());
            const std::string name = std::string(enabled ? "layer-waveform" : "layer-waveform-disabled") +
                                     (scale == 1.0f ? ".png" : "@2x.png");
            EXPECT_TRUE(VCtrl::TestSupport::MatchesGolden(*offscreen.GetImage(),
                                                          std::string(TORVA_GOLDEN_DIR) + "/pad-editor", name))
                << name;
        }
    }
    Root().RemoveChild(ground.get());
    Options::WriteBoolean(SString(LayerWaveDisplay::kAmpEnvVisibleKey), savedAmp);
    Options::WriteBoolean(SString(LayerWaveDisplay::kFreeEnvVisibleKey), savedFree);
}

} // namespace
