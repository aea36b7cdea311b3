/*
 * Shows running averages of timer and drawing times as four lines of text, with buttons to redraw
 * the tracked root and to clear the averages. Ticking is on only between ConnectedToRoot and
 * AboutToBeDisconnectedFromRoot. Each tick reads the latest times and passes them to TakeSamples,
 * which feeds the three series and rewrites the labels. The tracked root is optional and not
 * owned; without it only the first line is updated.
 */
#include "CtrlZIRDisplaySpeedPanel.h"

#include "CStaticTimer.h"
#include "CtrlButton.h"
#include "CtrlEvent.h"
#include "CtrlLabel.h"
#include "CtrlRoot.h"
#include "CtrlStyle.h"
#include "VFont.h"
#include "VString.h"

#include <cmath>
#include <limits>

namespace VCtrl {

using VFoundation::SString;

V_IMPLEMENT_CLASS(CtrlZIRDisplaySpeedPanel, CtrlPanel)

namespace {

void SetLine(CtrlLabel* label, const SString& text)
{
    if (label) label->SetValue(VFoundation::VString(text));
}

} // namespace

CtrlZIRDisplaySpeedPanel::CtrlZIRDisplaySpeedPanel(VClass* cls)
    : CtrlPanel(VObjectRef<CtrlStyle>(), cls ? cls : TheClass()), CAutoTimerCallback(1)
{
    // Menlo is a fixed-width font, so the spaces in the captions line up the colons.
    const VObjectRef<VFont> font(new VFont(SString("Menlo"), 11, false));
    const auto button = [this](const char* text, const AxisResizeInfo (&modes)[4]) {
        VObjectRef<CtrlButton> made = CtrlButton::NewTyped();
        made->Init(0, {10, 10, 100, 20}, this, nullptr);
        made->SetText(SString(text));
        made->SetIsMomentary(true);
        made->SetAxisResizeModes(modes);
        return made;
    };
    // The entries are top, left, bottom and right, with the sides measured from the panel's right
    // edge. Invalidate lies from 110 to 10 before it and Reset from 220 to 120: both 100 wide,
    // with a gap of 10.
    const AxisResizeInfo invalidateModes[4] = {{FixedNear, 10}, {FixedFar, 110}, {None, 0}, {FixedNear, 10}};
    const AxisResizeInfo resetModes[4] = {{FixedNear, 10}, {FixedFar, 220}, {None, 0}, {FixedNear, 120}};
    m_invalidateButton = button("Invalidate", invalidateModes);
    m_invalidateButton->SetListener(CtrlEvent::eValueChanged, [this](const CtrlEvent&) {
        if (m_rootToTrack) m_rootToTrack->Invalidate();
    });
    m_resetButton = button("Reset", resetModes);
    m_resetButton->SetListener(CtrlEvent::eValueChanged, [this](const CtrlEvent&) { Reset(); });

    int y = 10;
    // Takes y by reference and moves it on by 22, so the calls below place their lines at 10, 32,
    // 54 and 76 in call order.
    const auto label = [&](const char* text) {
        VObjectRef<CtrlLabel> made = CtrlLabel::NewTyped();
        made->SetDynamicCtrl(true);
        made->Init(0, {10, y, 200, 20}, this, nullptr);
        made->SetStyleAttribute(CtrlStyle::enumTextHorizontalAlign, static_cast<unsigned char>(0));
        made->SetStyleAttribute(CtrlStyle::font, font);
        made->SetValue(VFoundation::VString(text));
        y += 22;
        return made;
    };
    // TakeSamples rewrites whole lines, so a caption changed here must be changed there too.
    m_passLabel = label("ATC time       : ");
    m_rootTickLabel = label("Root ATC time  : ");
    m_drawLabel = label("Root draw time : ");
    m_drawsPerSecondLabel = label("Avg draw / sec : ");
}

CtrlZIRDisplaySpeedPanel::~CtrlZIRDisplaySpeedPanel()
{
    // First: a pass elsewhere must not find it half destroyed.
    SetTicking(false);
    // The button listeners capture this and must not outlive the panel if a button is still held
    // elsewhere.
    if (m_invalidateButton) m_invalidateButton->RemoveAllListeners();
    if (m_resetButton) m_resetButton->RemoveAllListeners();
}

void CtrlZIRDisplaySpeedPanel::ConnectedToRoot()
{
    CtrlPanel::ConnectedToRoot();
    SetTicking(true); // last, so a pass finds it whole
}

void CtrlZIRDisplaySpeedPanel::AboutToBeDisconnectedFromRoot()
{
    // The reverse of connecting: ticks stop before the base starts to take the panel out of its
    // root.
    SetTicking(false);
    CtrlPanel::AboutToBeDisconnectedFromRoot();
}

void CtrlZIRDisplaySpeedPanel::ATC_Tick()
{
    // A hidden page adds no samples, so its averages stand still until it is shown again.
    if (!IsHierarchyVisible()) return;
    double tick = 0.0, draw = 0.0;
    if (m_rootToTrack) m_rootToTrack->GetTimerInfo(tick, draw);
    TakeSamples(CStaticTimer::GetLastProcessTimeMs(), tick, draw);
}

void CtrlZIRDisplaySpeedPanel::TakeSamples(double passMicroseconds, double rootTick, double rootDraw)
{
    if (m_passLabel)
    {
        m_passSeries.Add(passMicroseconds);
        // The factor turns microseconds into seconds: an average of 2500 prints as 0.0025.
        SetLine(m_passLabel.get(),
                SString::WithFormat<4096>("ATC time       : %0.4f sec", m_passSeries.Average() * 0.000001));
    }
    if (!m_rootToTrack) return;
    m_drawSeries.Add(rootDraw);
    // One average serves both the draw time line and the rate below, so the two agree.
    const double averageDraw = m_drawSeries.Average();
    SetLine(m_drawLabel.get(), SString::WithFormat<4096>("Root draw time : %0.4f sec", averageDraw));
    if (m_rootTickLabel)
    {
        m_rootTickSeries.Add(rootTick);
        SetLine(m_rootTickLabel.get(),
                SString::WithFormat<4096>("Root ATC time  : %0.4f sec", m_rootTickSeries.Average()));
    }
    SetLine(m_drawsPerSecondLabel.get(),
            SString::WithFormat<4096>("Avg draw / sec : %d", DrawsPerSecond(averageDraw)));
}

int CtrlZIRDisplaySpeedPanel::DrawsPerSecond(double averageDraw)
{
    // Before the root has drawn with its timing on the average is 0, and 1 / 0
    // is no integer.
    if (!(averageDraw > 0.0)) return 0;
    // An average of 0.016 seconds gives 62.5, so 62.
    const double perSecond = std::floor(1.0 / averageDraw);
    // Tested before the cast, because converting a double too large for int is undefined. An
    // average of 1e-12 would give 1e12 and returns the largest int.
    if (perSecond >= static_cast<double>(std::numeric_limits<int>::max())) return std::numeric_limits<int>::max();
    return static_cast<int>(perSecond);
}

void CtrlZIRDisplaySpeedPanel::Reset()
{
    // The labels keep their old text until the next sample, whose value then is the whole average.
    m_passSeries.Reset();
    m_drawSeries.Reset();
    m_rootTickSeries.Reset();
}

} // namespace VCtrl
