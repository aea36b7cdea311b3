// The envelope overlay of the layer waveform on a real layer holding a sox
// file: the parameter blocks, lengths, corners and handles of every mode;
// the outline drawn through the voice engine's own curve functions, the
// handles, hover ring, lock crosses and labels; the hit test; handle drags
// through the root with their messages, undo scopes and the hidden cursor;
// the lock menu and the readouts.
#include "AHREnvelope.h"
#include "CToolTipProviderRequest.h"
#include "CtrlEvent.h"
#include "CtrlOptionMenu.h"
#include "CtrlRoot.h"
#include "OffscreenGraphicsContext.h"
#include "GoldenImage.h"
#include "CtrlStyle.h"
#include "CtrlPanel.h"
#include "Envelope.h"
#include "Layer.h"
#include "LayerWaveDisplay.h"
#include "LayerWaveDisplayBench.h"
#include "MessageType.h"
#include "Options.h"
#include "RecordingGraphicsContext.h"
#include "RootDriver.h"
#include "VColour.h"
#include "VMouse.h"
#include "WaveDisplayZoomSlider.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

using VCtrl::CtrlEvent;
using VCtrl::SColour;
using VCtrl::TPoint;
using VCtrl::TRect;
using VCtrl::TestSupport::CallsNamed;
using VCtrl::TestSupport::RecordedCall;
using VCtrl::TestSupport::RecordingGraphicsContext;
using VFoundation::SString;
using VFoundation::SValue;
namespace MT = MessageType;
using TorvaTest::ProbeDisplay;

// Frames divided by this rate give the seconds the display works in. The start marker at frame
// 4850, for instance, lies at 4850 / 48000, about 0.101 s.
constexpr double kRate = 48000.0;

// A normalised envelope time for that many seconds.
float Norm(double seconds, double max)
{
    // The fourth root gives short times most of the range: 0.13 s of 10 s becomes 0.013 to the
    // power 0.25, about 0.338. The way back is value to the fourth power times the maximum. The
    // power is taken in double and rounded to float once, so expected values computed the same way
    // can match closely.
    return static_cast<float>(std::pow(seconds / max, 0.25));
}

// Fixture for the overlay tests. It puts the visibility and lock options into a known state before
// each test and restores them afterwards, because they live in the global Options and not in the
// layer. The helpers set envelopes in seconds, read back the parameter messages and turn handle
// rectangles into pointer positions.
class LayerEnvelopes : public TorvaTest::LayerWaveBench
{
protected:
    void SetUp() override
    {
        LayerWaveBench::SetUp();
        // Each option is read before anything changes it. The second argument is true for a key
        // that starts with A or F and false for the others.
        for (const char* key : {LayerWaveDisplay::kAmpEnvVisibleKey, LayerWaveDisplay::kFreeEnvVisibleKey,
                                LayerWaveDisplay::kLockDecayKey, LayerWaveDisplay::kLockReleaseKey})
            m_saved.emplace_back(key, Options::ReadBoolean(SString(key), key[0] == 'A' || key[0] == 'F'));
        // Each test starts with the amplitude envelope shown, the free one hidden and both locks
        // off, whatever the options held before.
        Show(true, false);
        Lock(false, false);
    }
    // Puts the saved options back and shows the cursor again, since a test that stops in the
    // middle of a drag would otherwise leave it hidden for the next one. The bench's own teardown
    // comes last.
    void TearDown() override
    {
        for (const auto& [key, value] : m_saved) Options::WriteBoolean(SString(key), value);
        VCtrl::VMouse::ShowCursor();
        LayerWaveBench::TearDown();
    }
    static void Show(bool amp, bool free)
    {
        Options::WriteBoolean(SString(LayerWaveDisplay::kAmpEnvVisibleKey), amp);
        Options::WriteBoolean(SString(LayerWaveDisplay::kFreeEnvVisibleKey), free);
    }
    // The second flag is called hold but is written under the release key. The display reports it
    // through IsHoldLocked, and it governs handle 3.
    static void Lock(bool decay, bool hold)
    {
        Options::WriteBoolean(SString(LayerWaveDisplay::kLockDecayKey), decay);
        Options::WriteBoolean(SString(LayerWaveDisplay::kLockReleaseKey), hold);
    }
    // The amplitude envelope in seconds (the free one keeps its own).
    void Envelope(double attack, double decay, float sustain, double hold, double release, int base = 14)
    {
        // Five consecutive parameters from base: attack, decay, sustain, hold, release. Base 14 is
        // the amplitude envelope and 22 the free one. Each time is normalised with its own
        // maximum, which must agree with the engine's limits checked in the contract test; the
        // sustain is already 0 .. 1 and goes in as it is.
        Parameter(base + 0, Norm(attack, 10.0));
        Parameter(base + 1, Norm(decay, 10.0));
        Parameter(base + 2, sustain);
        Parameter(base + 3, Norm(hold, 60.0));
        Parameter(base + 4, Norm(release, 15.0));
    }
    // Places the display with a start marker away from zero, different times in the two envelopes
    // and all six curves straight. It sets the visibility options itself but leaves the locks
    // alone, so a test that wants locks must call Lock before it.
    LayerWaveDisplay& Ready(int mode = Layer::OneShot, bool amp = true, bool free = false)
    {
        Show(amp, free);
        LayerWaveDisplay& display = Place(mode);
        Send(MT::e_setLayerAudioFileStartSample, SValue(4850));
        Envelope(0.13, 0.27, 0.5f, 0.23, 0.31);
        Envelope(0.05, 0.11, 0.25f, 0.17, 0.07, 22);
        for (const int curve : {19, 20, 21, 27, 28, 29}) Parameter(curve, 0.5f);
        // The messages have to reach the layer before the display is told to read its options
        // again, or handle positions would come from the old values.
        Settle();
        display.UpdateDisplayOptions();
        return display;
    }
    // Returns the parameter number and value of each layer parameter message in the order it was
    // seen. It empties the whole recording, other message types included, so the next call reports
    // only what came after this one.
    std::vector<std::pair<int, float>> ParameterMessages()
    {
        std::vector<std::pair<int, float>> out;
        for (const TorvaTest::PostedMessage& m : m_recorder.seen)
            if (m.type == MT::e_setLayerParameter) out.emplace_back(m.values[0].ValueAsInt(), m.values[1].ValueAsFloat());
        m_recorder.seen.clear();
        return out;
    }
    float Base(int parameter) const
    {
        // Asks the current layer on each call, so it shows what arrived there and not merely what
        // the display sent.
        return LayerNow()->GetLayerParameter(static_cast<Layer::LayerParameters>(parameter), Defines::ActualParameter);
    }
    // The centre of a handle in root coordinates.
    TPoint<int> Centre(const TRect<int>& handle) const
    {
        // Handle rectangles are relative to the display, while the driver works in root
        // coordinates. This holds only for a display placed directly at kLeft, kTop; the golden
        // test nests it in a panel and adds that offset itself.
        return TPoint<int>(kLeft + handle.x + handle.width / 2, kTop + handle.y + handle.height / 2);
    }

    // Holds pointers to the key constants, not copies of their text, with the value each option
    // had before the test.
    std::vector<std::pair<const char*, bool>> m_saved;
};

// The voice engine's curve maths, time constants and names, as the overlay uses them.
TEST(LayerEnvelopeContract, TheEnginesCurvesConstantsAndNamesAreWhatTheOverlayDrawsWith)
{
    // Starting at -1 shows that the call really writes all three coefficients, since the expected
    // 0, 1, 0 can't be left over from the initial values.
    float a = -1.0f, b = -1.0f, c = -1.0f;
    Envelope::CalculateQuadtraticCoefficients(0.5f, a, b, c, false);
    EXPECT_EQ(a, 0.0f);
    EXPECT_EQ(b, 1.0f);
    EXPECT_EQ(c, 0.0f);
    // With the curve value at 0.5 the output must equal the input. The other tests rely on this
    // when they use 0.5 for a straight segment.
    for (const float x : {0.0f, 0.3f, 1.0f}) EXPECT_FLOAT_EQ(Envelope::CalculateCurve(a, b, c, x, false, 0.5f), x);
    // Bent both ways: the ends stay, the middle leaves the line.
    for (const float curve : {0.1f, 0.9f})
    {
        Envelope::CalculateQuadtraticCoefficients(curve, a, b, c, false);
        EXPECT_NEAR(Envelope::CalculateCurve(a, b, c, 0.0f, false, curve), 0.0f, 1e-5f) << curve;
        EXPECT_NEAR(Envelope::CalculateCurve(a, b, c, 1.0f, false, curve), 1.0f, 1e-5f) << curve;
        const float mid = Envelope::CalculateCurve(a, b, c, 0.5f, false, curve);
        // The margin of 0.05 keeps a curve that is bent by no more than rounding from passing.
        EXPECT_GT(std::fabs(mid - 0.5f), 0.05f) << curve;
    }
    // A curve value of 0 .. 1 becomes an exponent of 0.5 .. 3, with 0.5 landing on the linear
    // exponent 1. The two halves have different widths, which is why the handle height further
    // down needs a separate formula for each side of 1.
    EXPECT_NEAR(AHREnvelope::ConvertCurve(0.0f), 0.5f, 1e-5f);
    EXPECT_NEAR(AHREnvelope::ConvertCurve(0.5f), 1.0f, 1e-5f);
    EXPECT_NEAR(AHREnvelope::ConvertCurve(1.0f), 3.0f, 1e-5f);
    EXPECT_EQ(Envelope::kMaxAttackInSeconds, 10.0f);
    EXPECT_EQ(Envelope::kMaxDecayInSeconds, 10.0f);
    EXPECT_EQ(Envelope::kMaxHoldInSeconds, 60.0f);
    EXPECT_EQ(Envelope::kMaxReleaseInSeconds, 15.0f);
    // The order is the point here: entry i must be parameter 14 + i. The bare numbers in this file
    // depend on it, such as 16 for the amplitude sustain, 19 to 21 for its curves and 22 for the
    // free attack.
    const char* names[] = {"AmpEnvAttack",  "AmpEnvDecay",       "AmpEnvSustain",      "AmpEnvHold",
                           "AmpEnvRelease", "AmpEnvAttackCurve", "AmpEnvDecayCurve",   "AmpEnvReleaseCurve",
                           "FreeEnvAttack", "FreeEnvDecay",      "FreeEnvSustain",     "FreeEnvHold",
                           "FreeEnvRelease", "FreeEnvAttackCurve", "FreeEnvDecayCurve", "FreeEnvReleaseCurve"};
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(Layer::ToString(static_cast<Layer::LayerParameters>(14 + i)), names[i]);
    // A changed count is a sign that the numbering may have moved, and with it the literal
    // parameter numbers used in these tests.
    EXPECT_EQ(Layer::kNumberOfLayerParameters, 42);
}

// One table over the modes, the shown envelopes and the sustain: the
// blocks, the lengths, the corners, the handles and which are shown.
TEST_F(LayerEnvelopes, BlocksLengthsCornersAndHandlesFollowTheModeAndTheShownEnvelopes)
{
    // The rows run one after another on the same layer, so settings carry over. The length bound
    // row has to stay last: it changes curve parameters 19 and 21, which Envelope doesn't reset
    // and the other rows expect at 0.5.
    const struct Row
    {
        const char* name;
        int mode;
        bool amp, free;
        float sustain;
        bool loopShown;
    } rows[] = {
        {"one shot, amp", Layer::OneShot, true, false, 0.5f, false},
        {"one shot, both", Layer::OneShot, true, true, 0.5f, false},
        {"one shot, sustain 1", Layer::OneShot, true, false, 1.0f, false},
        {"one shot, sustain 0", Layer::OneShot, true, false, 0.0f, false},
        {"gated", Layer::Gated, true, false, 0.5f, false},
        {"looping", Layer::Looping, true, true, 0.5f, true},
        {"length bound", Layer::OneShotLengthBound, true, false, 0.5f, false},
    };
    LayerWaveDisplay& display = Ready();
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        Show(row.amp, row.free);
        display.UpdateDisplayOptions();
        Send(MT::e_setLayerPlayMode, SValue(row.mode));
        Envelope(0.13, 0.27, row.sustain, 0.23, 0.31);
        if (row.mode == Layer::Looping)
        {
            // The loop end is 30001 so that the last looped frame is exactly 30000, or 0.625 s.
            Send(MT::e_setLayerAudioFileLoopStartSample, SValue(20000));
            Send(MT::e_setLayerAudioFileLoopEndSample, SValue(30001));
        }
        if (row.mode == Layer::OneShotLengthBound)
        {
            // In this mode the stored values are taken as shares of the sample's length and not as
            // fourth roots of seconds, so they are set directly and replace what Envelope just
            // wrote.
            Parameter(14, 0.2f);
            Parameter(17, 0.5f);
            Parameter(18, 0.3f);
            Parameter(19, 0.25f);
            Parameter(21, 0.75f);
        }
        Settle();
        display.UpdateDisplay(false);
        ASSERT_EQ(display.AreLoopMarkersShown(), row.loopShown);
        const double t0 = 4850.0 / kRate;
        float block[8];
        display.GetEnvelopeParameters(block, true);
        const bool bound = row.mode == Layer::OneShotLengthBound;
        // Frames between the start marker and the end marker at 59800: 54950, or about 1.145 s.
        const double len = 59800.0 - 4850.0;
        // Attack and release each scale half the span, and the hold scales what they leave. Attack
        // 0.2 takes 0.1 of the span and release 0.3 takes 0.15, so 0.75 remains and hold 0.5 gets
        // 0.375 of it, about 0.429 s. The sum can't exceed the sample. Slot 5 is expected from
        // parameter 21 and slot 7 from parameter 19, both as exponents.
        const std::vector<double> want =
            bound ? std::vector<double>{0.2 * len / 2 / kRate, 0.0, 1.0, 0.5 * (1.0 - 0.25) * len / kRate,
                                        0.3 * len / 2 / kRate, AHREnvelope::ConvertCurve(0.75f), 0.5,
                                        AHREnvelope::ConvertCurve(0.25f)}
                  : std::vector<double>{0.13, 0.27, row.sustain, 0.23, 0.31, 0.5, 0.5, 0.5};
        for (int i = 0; i < 8; ++i) EXPECT_NEAR(block[i], want[static_cast<size_t>(i)], 1e-5) << i;

        // Lengths: one-shot modes add up, gated and looping sustain to the
        // frame before the loop end (or the end marker).
        float amp = 0.0f, free = 0.0f;
        // Durations count from the start of the file, so the start marker's time is part of them.
        // The free result must be exactly 0 when that envelope is hidden, which keeps it out of
        // the maximum.
        double longest = 0.0;
        display.GetEnvelopeDurations(amp, free, longest);
        // With the loop shown this is 30000 / 48000 = 0.625 s, later than the decay's end at about
        // 0.501 s, so the looping amplitude envelope lasts 0.625 + 0.31 = 0.935 s. The one-shot
        // rows add up to 0.101 + 0.13 + 0.27 + 0.23 + 0.31, about 1.041 s.
        const double ts = ((row.loopShown ? 30001.0 : 59800.0) - 1.0) / kRate;
        const double wantAmp = row.mode == Layer::Gated || row.mode == Layer::Looping
                                   ? std::max(t0 + want[0] + want[1], ts) + want[4]
                                   : t0 + want[0] + want[1] + want[3] + want[4];
        EXPECT_NEAR(amp, wantAmp, 1e-5);
        EXPECT_EQ(free == 0.0f, !row.free);
        EXPECT_NEAR(longest, std::max<double>(amp, free), 1e-6);

        // The rectangles: halves when both are shown.
        const TRect<int> rect = display.GetEnvelopeRect(true);
        // The envelopes start 30 rows down and share 200 rows. With both shown each gets 100, the
        // amplitude above and the free one directly below it from row 130.
        EXPECT_EQ(rect, row.free ? TRect<int>(0, 30, 600, 100) : TRect<int>(0, 30, 600, 200));
        if (row.free)
        {
            EXPECT_EQ(display.GetEnvelopeRect(false), TRect<int>(0, 130, 600, 100));
        }
        else
        {
            EXPECT_TRUE(display.GetEnvelopeRect(false).IsEmpty());
        }

        int x[6] = {}, y[6] = {};
        display.GetEnvelopeXYPositions(block, x, y, rect, 0.0f);
        const auto X = [&](double t) { return display.ConvertTimeToX(t); };
        const int top = rect.y, bottom = rect.y + rect.height;
        // The sustain level as a row, cut to an integer after the float product: 0.5 gives 100 +
        // 30 = 130 in the full rectangle and 50 + 30 = 80 in a half one.
        const int ys = static_cast<int>(static_cast<float>(rect.height) * (1.0f - row.sustain)) + top;
        std::vector<std::pair<int, int>> corners, wantCorners;
        // A length-bound outline has no decay corner, so it closes after five points and the sixth
        // array entry is left unchecked.
        for (int i = 0; i < (bound ? 5 : 6); ++i) corners.emplace_back(x[i], y[i]);
        if (bound)
            wantCorners = {{X(t0), bottom},
                           {X(t0 + block[0]), top},
                           {X(t0 + block[0] + block[3]), top},
                           {X(t0 + block[0] + block[3] + block[4]), bottom},
                           {X(t0), bottom}};
        else
        {
            // One-shot mode ends the sustain after the hold time. Gated and looping modes ignore
            // the hold and end it at the marker, but never before the decay has finished, which
            // keeps the corners in order from left to right.
            const double sustainEnd = row.mode == Layer::OneShot ? t0 + block[0] + block[1] + block[3]
                                                                 : std::max(ts, t0 + block[0] + block[1]);
            wantCorners = {{X(t0), bottom},
                           {X(t0 + block[0]), top},
                           {X(t0 + block[0] + block[1]), ys},
                           {X(sustainEnd), ys},
                           {X(sustainEnd + block[4]), bottom},
                           {X(t0), bottom}};
        }
        EXPECT_EQ(corners, wantCorners);

        // Cleared rectangles and flags let the checks below tell a handle that was left alone from
        // one that was set.
        TRect<int> h[8] = {};
        bool shown[8] = {};
        display.GetEnvelopeHandles(true, h, shown);
        EXPECT_EQ(h[0], TRect<int>(x[1] - 5, top, 10, 10));
        if (bound)
        {
            EXPECT_EQ(h[3], TRect<int>(x[2] - 5, top, 10, 10));
            EXPECT_EQ(h[4], TRect<int>(x[3] - 5, top, 10, 10));
            EXPECT_TRUE(h[1].IsEmpty() && h[2].IsEmpty() && h[6].IsEmpty()) << "not set";
            // The exponent mapped back to 0 .. 1 gives the height.
            const double c = block[5];
            // Undoes the exponent mapping on either side of 1. An exponent of 2 gives 0.5 + 0.25 =
            // 0.75, which is 150 of 200 rows, so the handle's top is 30 - 5 + 150 = 175. The
            // limits in the next line keep all ten of its rows inside the rectangle.
            const double q = c < 1.0 ? c - 0.5 : c == 1.0 ? 0.5 : 0.5 + (c - 1.0) * 0.25;
            EXPECT_EQ(h[5].y, std::max(std::min(top - 5 + static_cast<int>(q * rect.height), bottom - 10), top));
        }
        else
        {
            // Handles are 10 pixels square and centred on their corner, but may not rise above the
            // rectangle. At sustain 1 the corner is on row 30 and the handle starts there, not at
            // 25.
            EXPECT_EQ(h[1], TRect<int>(x[2] - 5, std::max(ys - 5, top), 10, 10));
            // The sustain handle is centred on the flat stretch between the decay's end and the
            // sustain's end; 10 is its own width.
            EXPECT_EQ(h[2].x, x[2] + (x[3] - x[2] - 10) / 2);
            EXPECT_EQ(h[3], TRect<int>(x[3] - 5, std::max(ys - 5, top), 10, 10));
            EXPECT_EQ(h[4], TRect<int>(x[4] - 5, bottom - 10, 10, 10));
            // The decay and release curve handles sit halfway along their segments.
            EXPECT_EQ(h[6].x, x[1] - 5 + (x[2] - x[1]) / 2);
            EXPECT_EQ(h[7].x, x[3] - 5 + std::abs(x[4] - x[3]) / 2);
        }
        std::vector<int> visible;
        for (int i = 0; i < 8; ++i)
            if (shown[i]) visible.push_back(i);
        std::vector<int> wantVisible = {0, 1, 2, 3, 4, 5, 6, 7};
        // Without a decay and a sustain level, handles 1, 2 and 6 have nothing to set.
        if (bound) wantVisible = {0, 3, 4, 5, 7};
        // The opposite case isn't symmetrical: at sustain 0 the release is flat, yet its curve
        // handle 7 is still expected to show.
        if (row.sustain == 1.0f) wantVisible = {0, 1, 2, 3, 4, 5, 7}; // a flat decay has no curve handle
        // The marker and not the hold ends the sustain in these modes, so the hold handle
        // disappears.
        if (row.mode == Layer::Gated || row.mode == Layer::Looping) std::erase(wantVisible, 3);
        EXPECT_EQ(visible, wantVisible);
    }
}

// The outline is the engine's curves sampled every 5 columns; then the
// handles in their order and colours, the hover ring, the lock crosses and
// the measured label.
TEST_F(LayerEnvelopes, TheOutlineFollowsTheEnginesCurvesAndTheHandlesRingCrossesAndLabelDrawInOrder)
{
    Lock(true, true);
    Show(true, false);
    ProbeDisplay& display = Place<ProbeDisplay>();
    // Confirms that the display took up the lock options, without which the crosses checked at the
    // end would be missing.
    ASSERT_TRUE(display.IsDecayLocked() && display.IsHoldLocked());
    Send(MT::e_setLayerAudioFileStartSample, SValue(4850));
    Envelope(0.13, 0.27, 0.5f, 0.23, 0.31);
    // None of the three is 0.5, so each segment bends and a straight line can't pass for the right
    // outline.
    const float curves[3] = {0.8f, 0.3f, 0.65f};
    for (int i = 0; i < 3; ++i) Parameter(19 + i, curves[i]);
    Settle();
    display.UpdateDisplayOptions();
    // Sets the hovered handle directly, without the pointer. The ring, the grey cross and the
    // label depend on it.
    display.Hover(0, 1);

    RecordingGraphicsContext context;
    display.DrawLayer(context, 6);
    const TRect<int> r = display.GetEnvelopeRect(true);
    float block[8];
    display.GetEnvelopeParameters(block, true);
    int x[6] = {}, y[6] = {};
    display.GetEnvelopeXYPositions(block, x, y, r, 0.0f);
    // The Part's outline, through the engine's functions.
    std::vector<std::pair<float, float>> want;
    // Rows from the top of the rectangle down to the sustain level, here 200 * 0.5 = 100. The
    // decay spans these rows and the release the remaining ones.
    const int s0 = static_cast<int>(static_cast<float>(r.height) * (1.0f - block[2]));
    // Adds the samples between two corners, including the starting column but not the end, which
    // the outer loop adds as the next corner. A span of 50 gives ten samples with t at 0, 0.1 ..
    // 0.9 for a rising segment, or 1 down to 0.1 for a falling one. A span of 0 runs no step, so
    // the division by it is never reached.
    const auto segment = [&](int from, int to, float curve, bool rising, auto row) {
        const int span = std::abs(to - from);
        float a, b, c;
        Envelope::CalculateQuadtraticCoefficients(curve, a, b, c, false);
        float t = rising ? 0.0f : 1.0f;
        for (int k = 0; k < span; k += 5, t += (rising ? 5.0f : -5.0f) / static_cast<float>(span))
            want.emplace_back(static_cast<float>(from + k),
                              static_cast<float>(row(Envelope::CalculateCurve(a, b, c, t, false, curve))));
    };
    const float h = static_cast<float>(r.height), top = static_cast<float>(r.y);
    for (int i = 0; i < 6; ++i)
    {
        want.emplace_back(static_cast<float>(x[i]), static_cast<float>(y[i]));
        // The curve value 0 .. 1 becomes a row: the attack runs from 230 up to 30, the decay from
        // 30 down to 130 and the release from 130 to 230. The flat hold after corner 2 gets no
        // samples.
        if (i == 0) segment(x[0], x[1], curves[0], true, [&](float v) { return int((1.0f - v) * h + top); });
        if (i == 1) segment(x[1], x[2], curves[1], false, [&](float v) { return int((1.0f - v) * s0 + top); });
        if (i == 3)
            segment(x[3], x[4], curves[2], false,
                    [&](float v) { return int((h - s0) * (1.0f - v) + top + static_cast<float>(s0)); });
    }
    // Keeps the point-by-point comparison meaningful: with hardly any samples it would test little
    // more than the corners.
    ASSERT_GT(want.size(), 40u) << "the segments are sampled";
    const std::vector<RecordedCall> fill = CallsNamed(context, "DrawPolyLineSolid");
    const std::vector<RecordedCall> line = CallsNamed(context, "DrawPolyLine");
    ASSERT_EQ(fill.size(), 1u);
    ASSERT_EQ(line.size(), 1u);
    // The fill and the line must follow the same points, stored as x and y in turn. The tolerance
    // of 0.6 lets a half-pixel shift through but not a whole pixel.
    for (const RecordedCall* call : {&fill[0], &line[0]})
    {
        ASSERT_EQ(call->args.size(), 2 * want.size());
        for (size_t i = 0; i < want.size(); ++i)
        {
            EXPECT_NEAR(call->args[2 * i], want[i].first, 0.6f) << call->name << " point " << i;
            EXPECT_NEAR(call->args[2 * i + 1], want[i].second, 0.6f) << call->name << " point " << i;
        }
    }
    EXPECT_NEAR(fill[0].colours[0].iAlpha(), 51, 1) << "the fill at alpha 0.2";
    EXPECT_EQ(line[0].lineWidth, 1.0f);
    EXPECT_EQ(line[0].lineStyle, 0);

    // The handles: 2, 0, 1, 3, 4 white on black, 6, 7, 5 white on the grab
    // colour; then the ring over the hovered decay handle.
    TRect<int> handles[8] = {};
    bool shown[8] = {};
    display.GetEnvelopeHandles(true, handles, shown);
    const std::vector<RecordedCall> circles = CallsNamed(context, "DrawEllipseSolid");
    // Later circles cover earlier ones, so this order decides which handle stays visible where two
    // overlap.
    const int order[] = {2, 0, 1, 3, 4, 6, 7, 5};
    // Two circles for each of the eight handles and one for the hover ring.
    ASSERT_EQ(circles.size(), 17u);
    const SColour white(VCtrl::VColour::White()), black(VCtrl::VColour::Black());
    for (int n = 0; n < 8; ++n)
    {
        const TRect<int>& hr = handles[order[n]];
        const RecordedCall& outer = circles[static_cast<size_t>(2 * n)];
        const RecordedCall& inner = circles[static_cast<size_t>(2 * n + 1)];
        EXPECT_EQ(outer.args, (std::vector<float>{float(hr.x), float(hr.y), 10.0f, 10.0f})) << order[n];
        EXPECT_EQ(outer.colours[0], white);
        // The inner disc is inset by 2 on each side, which leaves a white rim around it.
        EXPECT_EQ(inner.args, (std::vector<float>{float(hr.x + 2), float(hr.y + 2), 6.0f, 6.0f})) << order[n];
        // The first five drawn are the time and level handles with a black centre. The three curve
        // handles must have some other colour.
        EXPECT_EQ(inner.colours[0] == black, n < 5) << order[n];
    }
    const RecordedCall& ring = circles.back();
    EXPECT_EQ(ring.args, (std::vector<float>{float(handles[1].x), float(handles[1].y), 10.0f, 10.0f}));
    EXPECT_NEAR(ring.colours[0].iAlpha(), 127, 1);

    // Crosses: the hovered decay handle's grey, the one-shot hold's white.
    const std::vector<RecordedCall> lines = CallsNamed(context, "DrawLine");
    // Two diagonals for each cross, so entries 0 and 2 begin the crosses of the decay and the hold
    // handle.
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0].colours[0], SColour(VCtrl::VColour::Grey()));
    EXPECT_NEAR(lines[0].args[0], handles[1].x, 0.6f);
    // The fourth argument is the line's end row. It is 9 below the top, the last row of the
    // ten-row handle.
    EXPECT_NEAR(lines[0].args[3], handles[1].y + 9, 0.6f);
    EXPECT_EQ(lines[2].colours[0], white);
    EXPECT_NEAR(lines[2].args[0], handles[3].x, 0.6f);

    // The label box from the measured text (10 px a letter, 14 high).
    const std::vector<RecordedCall> boxes = CallsNamed(context, "DrawRoundedRectSolid");
    ASSERT_EQ(boxes.size(), 1u);
    // Twelve letters at 10 pixels are 120, plus 10 of padding makes 130, centred on column 300 of
    // 600. The height is 14 + 10 = 24, and the box starts 10 rows below the envelope's top.
    EXPECT_EQ(boxes[0].args, (std::vector<float>{300.0f - 65.0f, 40.0f, 130.0f, 24.0f, 3.0f}));
    const std::vector<RecordedCall> texts = CallsNamed(context, "DrawText");
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0].text, "AMP ENVELOPE");
}

// Overlapping handles split at the overlap's middle; the amplitude
// envelope's rectangle is tried first, the free one's below it.
TEST_F(LayerEnvelopes, OverlappingHandlesSplitAtTheMiddleAndEachHalfFindsItsEnvelope)
{
    LayerWaveDisplay& display = Ready(Layer::OneShot, true, true);
    // A short attack and a flat decay: handles 0 and 1 overlap on the top row.
    Envelope(0.006, 0.004, 1.0f, 0.23, 0.31);
    Settle();
    TRect<int> h[8] = {};
    bool shown[8] = {};
    display.GetEnvelopeHandles(true, h, shown);
    // The split only matters if both handles share a row and lie less than a handle's width apart,
    // so the test stops here if the chosen times no longer produce that.
    ASSERT_EQ(h[0].y, h[1].y);
    ASSERT_LT(h[1].x - h[0].x, 10) << "they overlap";
    // The overlap runs from the right handle's start to the left handle's end. With handles at 50
    // and 54 it covers 54 to 60 and the middle is 57: column 56 goes to handle 0 and column 57 to
    // handle 1.
    const int left = h[1].x, right = h[0].x + 10, middle = left + (right - left) / 2;
    int envelope = -1, handle = -1;
    EXPECT_TRUE(display.GetEnvelopeHandlesForMousePosition(TPoint<int>(middle - 1, h[0].y + 4), envelope, handle));
    EXPECT_EQ(std::pair(envelope, handle), std::pair(0, 0));
    display.GetEnvelopeHandlesForMousePosition(TPoint<int>(middle, h[0].y + 4), envelope, handle);
    EXPECT_EQ(std::pair(envelope, handle), std::pair(0, 1));
    display.GetEnvelopeHandlesForMousePosition(TPoint<int>(h[0].x + 1, h[0].y + 4), envelope, handle);
    EXPECT_EQ(std::pair(envelope, handle), std::pair(0, 0)) << "outside the overlap";
    // The free envelope's release handle in the lower half.
    TRect<int> f[8] = {};
    display.GetEnvelopeHandles(false, f, shown);
    EXPECT_GE(f[4].y, 130);
    display.GetEnvelopeHandlesForMousePosition(TPoint<int>(f[4].x + 5, f[4].y + 5), envelope, handle);
    EXPECT_EQ(std::pair(envelope, handle), std::pair(1, 4));
    // Off every handle, and outside the waveform area.
    display.GetEnvelopeHandlesForMousePosition(TPoint<int>(590, 80), envelope, handle);
    // A miss must overwrite both results with -1. The variables still hold the free envelope's hit
    // from before, so values left untouched would fail here.
    EXPECT_EQ(std::pair(envelope, handle), std::pair(-1, -1));
    // Row 20 is above the envelope area, which begins at row 30, although the column matches
    // handle 0.
    display.GetEnvelopeHandlesForMousePosition(TPoint<int>(h[0].x + 2, 20), envelope, handle);
    EXPECT_EQ(std::pair(envelope, handle), std::pair(-1, -1));
}

// Handle drags through the root: the hover, the press (one undo entry,
// the cursor hidden, the view frozen), the messages of each step in order,
// the layer after Settle, the release, and undo back to the press's state.
TEST_F(LayerEnvelopes, HandleDragsSendTheirValuesInOrderUndoInOneStepAndHideTheCursor)
{
    LayerWaveDisplay& display = Ready();
    RootDriver& drive = Drive();
    // Begins with a visible cursor, so that the check after the press really sees it being hidden.
    VCtrl::VMouse::ShowCursor();
    const double t0 = 4850.0 / kRate;
    // Fetched again on each use, because a drag, an undo or a new view scale moves the handles.
    const auto handle = [&](int i) {
        TRect<int> h[8] = {};
        bool shown[8] = {};
        display.GetEnvelopeHandles(true, h, shown);
        return h[i];
    };
    const auto T = [&](int rootX) { return display.ConvertXToTime(rootX - kLeft); };
    m_recorder.seen.clear();
    const int undos = UndoCount();

    // The attack: right by 30 columns, then far left (value 0).
    const TPoint<int> grab = Centre(handle(0));
    drive.Move(grab);
    EXPECT_EQ(display.GetHoveredHandle(), 0);
    EXPECT_EQ(display.GetHoveredEnvelope(), 0);
    drive.Press(grab);
    EXPECT_TRUE(display.IsEnvelopeDragging());
    EXPECT_FALSE(VCtrl::VMouse::IsCursorShown()) << "hidden while dragging";
    // The entry is made by the press itself, before any value has changed. This is how one undo
    // can cover the whole drag.
    EXPECT_EQ(UndoCount(), undos + 1);
    EXPECT_EQ(UndoDescriptions().front(), "Engine 1 Pad 1 Layer 1 Amp env AmpEnvAttack");
    double start = 0.0, length = 0.0;
    display.GetDurationAndStartPosition(start, length);
    // The 40 rows downwards must have no effect: an attack drag sends only parameter 14.
    drive.Move(TPoint<int>(grab.x + 30, grab.y + 40));
    // The inverse of what the display draws: the column's time less the start marker, normalised
    // by the 10 s maximum. It is worked out before the next move, while the view is the one this
    // step was made in.
    const float moved = static_cast<float>(std::pow((T(grab.x + 30) - t0) / 10.0, 0.25));
    drive.Move(TPoint<int>(kLeft + 2, grab.y));
    Settle();
    // The second position is left of the envelope's start, so its time is negative, and the fourth
    // root of a negative number would be NaN. The message must hold exactly 0.
    EXPECT_EQ(ParameterMessages(), (std::vector<std::pair<int, float>>{{14, moved}, {14, 0.0f}}));
    double start2 = 0.0, length2 = 0.0;
    display.GetDurationAndStartPosition(start2, length2);
    EXPECT_GE(length2, length) << "the view never shrinks during a drag";
    drive.Release(TPoint<int>(kLeft + 2, grab.y));
    EXPECT_TRUE(VCtrl::VMouse::IsCursorShown());
    EXPECT_FALSE(display.IsEnvelopeDragging());
    // -1 stands for no frozen length, so the view may follow the envelope again once the button is
    // up.
    EXPECT_EQ(display.GetFrozenTimelineLength(), -1.0);
    Settle();
    EXPECT_EQ(Base(14), 0.0f);
    EXPECT_EQ(UndoCount(), undos + 1) << "one entry for the whole drag";
    Undo();
    EXPECT_FLOAT_EQ(Base(14), Norm(0.13, 10.0)) << "the press's state";
    Redo();
    EXPECT_EQ(Base(14), 0.0f);
    // Brings the attack back to 0.13 s, which the decay times below are measured from.
    Undo();

    // Decay: without shift the sustain follows (its message first); with
    // shift only the decay.
    for (const bool shift : {false, true})
    {
        SCOPED_TRACE(shift ? "shift" : "no shift");
        // The undo changed the layer behind the display, so the view is refreshed before the
        // handle's position is read.
        display.UpdateDisplay(false);
        const TPoint<int> at = Centre(handle(1));
        drive.Hold(shift ? CtrlEvent::kShift : 0);
        drive.Move(at);
        ASSERT_EQ(display.GetHoveredHandle(), 1);
        drive.Press(at);
        // Cleared after the press, so that only the messages of the single move below are counted.
        m_recorder.seen.clear();
        // 50 rows below the top of a 200-row rectangle, which reads as a sustain of 1 - 50 / 200 =
        // 0.75.
        const TPoint<int> to(at.x + 20, kTop + 30 + 50);
        drive.Move(to);
        const double a = t0 + 0.13;
        // The decay counts from the end of the attack, not from the start marker.
        const float decay = static_cast<float>(std::pow((T(to.x) - a) / 10.0, 0.25));
        std::vector<std::pair<int, float>> want;
        if (!shift) want.emplace_back(16, 1.0f - 50.0f / 200.0f);
        want.emplace_back(15, decay);
        Settle();
        const auto got = ParameterMessages();
        ASSERT_EQ(got.size(), want.size());
        for (size_t i = 0; i < want.size(); ++i)
        {
            EXPECT_EQ(got[i].first, want[i].first);
            EXPECT_NEAR(got[i].second, want[i].second, 1e-5f);
        }
        drive.Release(to);
        // Modifier and value are both reset, so the second pass starts from the same envelope as
        // the first.
        drive.Hold(0);
        Settle();
        Undo();
    }
}

// The hold with its lock on moves no sustain; a locked decay neither. The
// length-bound hold-end handle sets the release, with shift the hold; its
// release handle is never hit.
TEST_F(LayerEnvelopes, LocksKeepTheSustainAndTheLengthBoundHoldEndSetsReleaseOrHold)
{
    // Set before Ready, which rewrites the visibility options but keeps the locks.
    Lock(true, true);
    LayerWaveDisplay& display = Ready();
    RootDriver& drive = Drive();
    const auto handles = [&](TRect<int>* h) {
        bool shown[8] = {};
        display.GetEnvelopeHandles(true, h, shown);
    };
    for (const int which : {1, 3})
    {
        TRect<int> h[8] = {};
        handles(h);
        const TPoint<int> at = Centre(h[which]);
        drive.Move(at);
        ASSERT_EQ(display.GetHoveredHandle(), which);
        drive.Press(at);
        m_recorder.seen.clear();
        // Moves in both directions at once. The 30 rows would change the sustain if the lock
        // didn't hold it, so a single message for the handle's own time is the proof.
        drive.Move(TPoint<int>(at.x + 10, at.y + 30));
        Settle();
        const auto got = ParameterMessages();
        ASSERT_EQ(got.size(), 1u) << which;
        EXPECT_EQ(got[0].first, 14 + which);
        drive.Release(at);
        Settle();
        Undo();
    }

    Send(MT::e_setLayerPlayMode, SValue(Layer::OneShotLengthBound));
    Parameter(14, 0.2f);
    Parameter(17, 0.5f);
    Parameter(18, 0.3f);
    Settle();
    display.UpdateDisplay(false);
    for (const bool shift : {false, true})
    {
        TRect<int> h[8] = {};
        handles(h);
        const TPoint<int> at = Centre(h[3]);
        drive.Hold(shift ? CtrlEvent::kShift : 0);
        drive.Move(at);
        ASSERT_EQ(display.GetHoveredHandle(), 3);
        drive.Press(at);
        m_recorder.seen.clear();
        drive.Move(TPoint<int>(at.x + 15, at.y));
        Settle();
        const auto got = ParameterMessages();
        ASSERT_EQ(got.size(), 1u);
        EXPECT_EQ(got[0].first, shift ? 17 : 18) << (shift ? "the hold" : "the release");
        // The range check also catches NaN, since both comparisons would be false.
        EXPECT_TRUE(got[0].second >= 0.0f && got[0].second <= 1.0f);
        drive.Release(at);
        drive.Hold(0);
        Settle();
        Undo();
        display.UpdateDisplay(false);
    }
    // Handle 4 (above the release's end) is neither hit nor hovered.
    TRect<int> h[8] = {};
    // The handle still gets a rectangle in this mode, so the tested point lies inside it and only
    // the hit test's own rule can pass it over. Another handle at the same place may be returned
    // instead.
    handles(h);
    int envelope = -1, handle = -1;
    display.GetEnvelopeHandlesForMousePosition(TPoint<int>(h[4].x + 5, h[4].y + 5), envelope, handle);
    EXPECT_NE(handle, 4);
    // Without a file the length-bound block is all zeros.
    display.SetAudioFile(VFoundation::VObjectRef<AudioFile>());
    // Left uninitialised on purpose of the check: the zeros must be written by the call even
    // though there is no file to take a length from.
    float block[8];
    display.GetEnvelopeParameters(block, true);
    for (const float v : block) EXPECT_EQ(v, 0.0f);
}

// A curve whose room is 0 sends nothing (never a NaN); the undo scope
// follows the edit-scope flags.
TEST_F(LayerEnvelopes, EmptyCurveRoomsSendNothingAndTheUndoTextFollowsTheScope)
{
    Show(true, false);
    ProbeDisplay& display = Place<ProbeDisplay>();
    // At sustain 0 the release has no height to bend, and at sustain 1 the decay has none. Turning
    // a pointer row into a curve value would then divide by that zero height.
    const struct
    {
        float sustain;
        int handle;
    } rooms[] = {{0.0f, 7}, {1.0f, 6}};
    for (const auto& room : rooms)
    {
        Parameter(16, room.sustain);
        Settle();
        // Hovered directly, since handle 6 is hidden at sustain 1 and the pointer couldn't reach
        // it.
        display.Hover(0, room.handle);
        m_recorder.seen.clear();
        // The drag still counts as handled although it sends nothing.
        EXPECT_TRUE(display.HandleEnvelopeDrag(TPoint<int>(300, 100), 0));
        Settle();
        EXPECT_TRUE(ParameterMessages().empty()) << room.handle;
    }
    display.Hover(-1, -1);
    Parameter(16, 0.5f);
    Settle();

    // A scope flag replaces the pad or layer number with a word for several. With several pads and
    // one layer the layer part is empty, which is where the two spaces in the third text come
    // from.
    const struct
    {
        bool layers, pads;
        const char* text;
    } scopes[] = {{false, false, "Engine 1 Pad 1 Layer 1 Amp env AmpEnvRelease"},
                  {true, false, "Engine 1 Pads 1 Multiple layers Amp env AmpEnvRelease"},
                  {false, true, "Engine 1 Multiple pads  Amp env AmpEnvRelease"},
                  {true, true, "Engine 1 Multiple pads Multiple layers Amp env AmpEnvRelease"}};
    for (const auto& scope : scopes)
    {
        ASSERT_TRUE(m_port->PostMessageToSynth(MT::e_setModifiers, {}, {scope.layers, scope.pads}));
        Settle();
        const int undos = UndoCount();
        // Envelope 0 with handle 4 is the amplitude release, hence AmpEnvRelease in all four
        // texts.
        display.DoSetupUndo(0, 4, true);
        EXPECT_EQ(UndoCount(), undos + 1);
        EXPECT_EQ(UndoDescriptions().front(), scope.text);
    }
    ASSERT_TRUE(m_port->PostMessageToSynth(MT::e_setModifiers, {}, {false, false}));
    Settle();
}

// The readouts of the hovered handle, with shift and the locks; the lock
// menu opens on a really hovered decay handle.
TEST_F(LayerEnvelopes, TheTooltipReadsTheHoveredHandleAndTheLockMenuOpensOnIt)
{
    // The lambda lets the options be set before the display is placed while the reference is still
    // bound in one statement.
    ProbeDisplay& display = [&]() -> ProbeDisplay& {
        Show(true, true);
        return Place<ProbeDisplay>();
    }();
    Send(MT::e_setLayerAudioFileStartSample, SValue(4850));
    Envelope(0.13, 0.27, 0.5f, 0.23, 0.31);
    Envelope(0.05, 0.11, 0.25f, 0.17, 0.07, 22);
    Parameter(19, 0.8f);
    Parameter(28, 0.25f);
    Parameter(21, 0.5f);
    Settle();
    display.UpdateDisplayOptions();
    // The text starts as a marker word, so a request that leaves it alone shows up as a mismatch.
    // The position 5, 5 lies above the envelopes: the readout must come from the hovered handle
    // and not from the request's point.
    const auto tip = [&] {
        VCtrl::CToolTipProviderRequest request(VFoundation::VObjectRef<VCtrl::Ctrl>(m_display.get()),
                                               TPoint<int>(5, 5), 0, 0);
        VFoundation::VString text("unchanged");
        TRect<int> rect;
        display.GetToolTipText(request, text, rect);
        return text.StdString();
    };
    // Curves read as a signed distance from the straight 0.5, doubled: 0.8 gives +60% and 0.25
    // gives -50%. Percentages are padded to a fixed width, with zeros for the sustain (050%) and
    // with a blank for the curve (" +0%").
    const struct
    {
        int envelope, handle;
        const char* text;
    } rows[] = {
        {0, 0, "Amp Envelope Attack: 0.13 sec"},
        {0, 1, "Amp Envelope Decay: 0.27 sec, Sustain: 050%"},
        {0, 2, "Amp Envelope Sustain: 050%"},
        {0, 3, "Amp Envelope Hold: 0.23 sec, Sustain: 050%"},
        {0, 4, "Amp Envelope Release: 0.31 sec"},
        {0, 5, "Amp Envelope Attack Curve: +60%"},
        {1, 6, "Free Envelope Decay Curve: -50%"},
        {0, 7, "Amp Envelope Release Curve:  +0%"},
        {1, 1, "Free Envelope Decay: 0.11 sec, Sustain: 025%"},
    };
    for (const auto& row : rows)
    {
        display.Hover(row.envelope, row.handle);
        EXPECT_EQ(tip(), row.text);
    }
    // Shift held on the keyboard: the sustain stays.
    VCtrl::CtrlRoot::SetKeyModifierHook(+[] { return static_cast<int>(CtrlEvent::kShift); });
    display.Hover(0, 1);
    EXPECT_EQ(tip(), "Amp Envelope Decay: 0.27 sec") << "shift: the sustain stays";
    // The hook is set on the class and not on this display, so it has to be removed or later tests
    // would also see shift held.
    VCtrl::CtrlRoot::SetKeyModifierHook(nullptr);

    // The decay handle hovered by the pointer: its lock menu.
    TRect<int> h[8] = {};
    bool shown[8] = {};
    display.GetEnvelopeHandles(true, h, shown);
    // The menu needs a handle that the pointer itself has found, so this goes through the root
    // instead of calling Hover.
    Drive().Move(Centre(h[1]));
    ASSERT_EQ(display.GetHoveredHandle(), 1);
    Drive().RightClick(Centre(h[1]));
    const VFoundation::VObjectRef<VCtrl::CtrlOptionMenu> menu = OpenMenu();
    ASSERT_TRUE(menu);
    EXPECT_EQ(Titles(*menu), (std::vector<std::string>{"Lock decay vertical positioning"}));
    // The menu item must have the same effect as the lock option, which the shortened readout
    // below then shows without shift.
    Choose(ItemNamed(*menu, "Lock decay vertical positioning"));
    EXPECT_TRUE(display.IsDecayLocked());
    display.Hover(0, 1);
    EXPECT_EQ(tip(), "Amp Envelope Decay: 0.27 sec") << "locked: the sustain stays";
    display.Hover(-1, -1);
}

// Both envelopes over a drum hit with every handle, the amplitude decay
// locked and its sustain handle under the pointer; then a length-bound
// layer's envelope. Each at scales 1 and 2.
TEST_F(LayerEnvelopes, BothEnvelopesOverADrumHitAndALengthBoundEnvelopeGolden)
{
    Lock(true, false);
    Show(true, true);
    // A panel 20 pixels wider and higher than the display serves as background, so the pictures
    // include a margin of 10 around it.
    VFoundation::VObjectRef<VCtrl::CtrlPanel> ground = VCtrl::CtrlPanel::NewTyped();
    ground->Init(0, TRect<int>(kLeft, kTop, 620, 250), &Root(), nullptr);
    ground->SetStyle(VCtrl::CtrlStyle::FindStyleWithName(SString("WaveDisplayZoomSliderWaveStyle")));
    ground->SetStyleAttribute(VCtrl::CtrlStyle::optDrawBorder, false);
    ground->SetZOrder(30000);
    Root().SortChildrenByZOrder(false);
    ProbeDisplay& display = Place<ProbeDisplay>(Layer::OneShot, ground.get(), TRect<int>(10, 10, 600, 230),
                                                WaveTestFiles::DrumHit("layer-envelope-hit.wav", 48000, 98.0));
    display.SetDrawingCacheUID(SString("lpwd"));
    Send(MT::e_setLayerAudioFileStartSample, SValue(1200));
    Envelope(0.04, 0.18, 0.55f, 0.3, 0.25);
    Envelope(0.12, 0.1, 0.3f, 0.2, 0.35, 22);
    const std::pair<int, float> curves[] = {{19, 0.7f}, {20, 0.25f}, {21, 0.35f}, {27, 0.4f}, {28, 0.7f}, {29, 0.6f}};
    for (const auto& [parameter, value] : curves) Parameter(parameter, value);
    Settle();
    display.UpdateDisplayOptions();
    // Draws the panel, which brings the display with it as its child, at both scales and compares
    // each picture with its own file. An ASSERT in here leaves only the lambda; the test itself
    // goes on.
    const auto picture = [&](const std::string& name) {
        for (const float scale : {1.0f, 2.0f})
        {
            VCtrl::OffscreenGraphicsContext offscreen;
            ASSERT_TRUE(offscreen.StartDrawing(620u, 250u, scale, 0, 0));
            VCtrl::GraphicsContext& g = *offscreen.GetGraphicsContext();
            g.SetAbsoluteUpdateRect({0, 0, 620, 250});
            g.SetLocalUpdateRect({0, 0, 620, 250});
            ground->Draw(g);
            ASSERT_TRUE(offscreen.StopDrawing());
            const std::string file = name + (scale == 1.0f ? ".png" : "@2x.png");
            EXPECT_TRUE(VCtrl::TestSupport::MatchesGolden(*offscreen.GetImage(),
                                                          std::string(TORVA_GOLDEN_DIR) + "/pad-editor", file))
                << file;
        }
    };
    TRect<int> h[8] = {};
    bool shown[8] = {};
    display.GetEnvelopeHandles(true, h, shown);
    // A hidden handle would be missing from the picture, so this names it before the image
    // comparison fails.
    for (int i = 0; i < 8; ++i) EXPECT_TRUE(shown[i]) << i;
    // The display sits at 10, 10 inside the panel, so that offset is added to the root position,
    // and 5 more reaches the handle's centre.
    Drive().Move(TPoint<int>(kLeft + 10 + h[2].x + 5, kTop + 10 + h[2].y + 5));
    ASSERT_EQ(display.GetHoveredHandle(), 2);
    picture("layer-envelopes");

    Show(true, false);
    display.UpdateDisplayOptions();
    Send(MT::e_setLayerPlayMode, SValue(Layer::OneShotLengthBound));
    Parameter(14, 0.3f);
    Parameter(17, 0.6f);
    Parameter(18, 0.4f);
    Parameter(19, 0.3f);
    Parameter(21, 0.65f);
    Settle();
    // Clears the sustain handle's hover, so the second picture shows the envelope without ring or
    // label.
    display.Hover(-1, -1);
    display.UpdateDisplay(true);
    picture("layer-envelope-length-bound");
    // The panel was added to the shared root by this test, so it is taken out again before the
    // bench is torn down.
    Root().RemoveChild(ground.get());
}

} // namespace
