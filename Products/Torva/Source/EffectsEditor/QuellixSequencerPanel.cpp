/*
 * Shows a step sequencer modulator as sixteen bars and lets the user draw them with the mouse or
 * fill them from a menu of shapes. Edits are only posted as parameter changes; the cached step
 * values that the bars and tooltip use are refreshed from the modulator when a change message for
 * this slot arrives, or on the first tick after a refresh. Drawing, hit testing and tooltips share
 * one grid rectangle and the cells derived from it, so both are replaced together. The tick also
 * moves the marker of the playing step.
 */
#include "QuellixSequencerPanel.h"

#include "CToolTipProviderRequest.h"
#include "CtrlButton.h"
#include "CtrlEvent.h"
#include "CtrlOptionMenu.h"
#include "CtrlRoot.h"
#include "CtrlStyle.h"
#include "GraphicsContext.h"
#include "IEditorDelegate.h"
#include "Message.h"
#include "MessageType.h"
#include "QuellixRateConversions.h"
#include "ToolTipProviders.h"
#include "VRandom.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>

V_IMPLEMENT_CLASS_RECORD(QuellixSequencerPanel, QuellixChildPanel, "QuellixSequencerPanel")
V_IMPLEMENT_CLASS_NO_FACTORY(QuellixSequencerPanel)
V_IMPLEMENT_CLASS_EMPTY_HOOKS(QuellixSequencerPanel)

using VCtrl::Ctrl;
using VCtrl::CtrlEvent;
using VCtrl::CtrlStyle;
using VCtrl::GraphicsRect;
using VCtrl::SColour;
using VCtrl::TPoint;
using VCtrl::TRect;
using VFoundation::SString;

namespace {

constexpr float kStepOfSixteen = 0.0625f;
constexpr float kStepOfEight = 0.125f;
// One fifteenth, rounded up, so the floor that turns a value back into a count does not land one
// short: 4 steps are stored as about 0.2, and floor(0.2 x 15) + 1 is 4 again.
constexpr float kStepsToValue = 0.06666667f;

int Nearest(float value)
{
    return static_cast<int>(std::lround(value));
}

bool IsStepParameter(int parameter)
{
    return parameter >= QuellixSequencerPanel::kFirstStepParameter &&
           parameter < QuellixSequencerPanel::kFirstStepParameter + QuellixSequencerPanel::kSteps;
}

SString DisplayNameOf(const QuellixChildPanel& panel, int control)
{
    const Ctrl* c = panel.GetControl(control);
    return c ? c->GetDisplayName() : SString();
}

// "1".."16" for floor(v x 15) + 1; a typed count is limited to 1..16.
ConversionFunctions StepCountConversion(const SString& description)
{
    return ConversionFunctions(
        [](const SString& text) {
            // The clamp comes before the scaling, so a typed 0 gives value 0 (one step) and a
            // typed 40 gives 1 (sixteen steps).
            const double n = ConversionFunctions::ReadNumber(ConversionFunctions::RemoveSuffixAndWhiteSpace(text, SString()));
            return (static_cast<float>(std::clamp(n, 1.0, 16.0)) - 1.0f) * kStepsToValue;
        },
        [](float value) {
            char text[16];
            std::snprintf(text, sizeof text, "%d", static_cast<int>(std::floor(value * 15.0f)) + 1);
            return SString(text);
        },
        SString(), description);
}

} // namespace

QuellixSequencerPanel::QuellixSequencerPanel() : QuellixChildPanel(SString("Sequencer"), TheClass())
{
    // The named control supplies only the area and the colours; the steps themselves are painted
    // by DrawSteps, which uses default colours when there is no style.
    if (Ctrl* grid = GetChildWithName(SString("SeqGridRect"), true))
    {
        // Presses on the grid belong to the panel.
        grid->SetUserEnableState(false);
        grid->SetListener(CtrlEvent::eRectChanged, [this, grid](const CtrlEvent&) { UpdateGridRect(grid->GetRect()); });
        m_gridStyle = grid->GetEffectiveStyle();
        // The listener reports later changes only, so the rectangle the control already has is
        // taken over here.
        UpdateGridRect(grid->GetRect());
    }
    SetConversion(Modulator::kSequencerRate,
                  ConversionFunctions(TextToFreq(kNoSyncControl), FreqToText(kNoSyncControl), SString(),
                                      DisplayNameOf(*this, Modulator::kSequencerRate)));
    SetConversion(Modulator::kSequencerNumberOfSteps,
                  StepCountConversion(DisplayNameOf(*this, Modulator::kSequencerNumberOfSteps)));
    SetConversion(Modulator::kSequencerSlew,
                  ConversionFunctions::PercentConversion(DisplayNameOf(*this, Modulator::kSequencerSlew)));
    for (int control : {Modulator::kSequencerDrunk, Modulator::kSequencerReverse})
    {
        SetConversion(static_cast<unsigned>(control),
                      ConversionFunctions::OnOffConversion(DisplayNameOf(*this, control)));
        if (Ctrl* c = GetControl(control)) c->SetToolTipProvider(&VCtrl::SharedOnOffToolTip());
    }
    // The first tick reads the steps.
    SetRefreshed(true);
    SetToolTipFunction([this](const VCtrl::CToolTipProviderRequest* request, VFoundation::VString& text, TRect<int>&,
                              unsigned int&) {
        text = VFoundation::VString();
        if (!request) return;
        // StepToolTip rejects points outside the grid. While the panel is modal, y is therefore
        // moved to a row just inside the top edge, and the tip keeps following the pointer above
        // or below the grid.
        TPoint<int> point = request->GetMousePosition();
        // During a drag only x matters.
        if (IsModal()) point.y = m_gridRect.y + 1;
        text = VFoundation::VString(StepToolTip(point));
    });
    // A failed connection leaves the pointer null, which ShowShapeMenu checks for.
    if (Connect(&m_shapeButton, SString("OptionMenu"), 0, nullptr) && m_shapeButton)
        m_shapeButton->SetListener(CtrlEvent::eValueChanged, [this](const CtrlEvent&) { ShowShapeMenu(); });
    else
        m_shapeButton = nullptr;
}

QuellixSequencerPanel::~QuellixSequencerPanel() = default;

// --- cells

std::array<TRect<int>, QuellixSequencerPanel::kSteps> QuellixSequencerPanel::CellsFor(const TRect<int>& grid)
{
    // A grid 335 wide gives e = 320, cells 20 wide, a stride of 19 and a left margin of 167 - 160
    // = 7. The stride is one less than the width, so neighbouring cells overlap by one pixel and
    // their outlines share a line.
    const float e = std::ceil(static_cast<float>(grid.width - 15));
    const int width = Nearest(e / 16.0f);
    const int stride = Nearest(e / 16.0f - 1.0f);
    const int left = grid.x + grid.width / 2 - Nearest(e / 2.0f);
    std::array<TRect<int>, kSteps> cells{};
    for (int k = 0; k < kSteps; ++k) cells[static_cast<size_t>(k)] = TRect<int>(left + k * stride, grid.y, width, grid.height);
    return cells;
}

// The only place that sets the rectangle and the cells, which keeps hit tests in line with what is
// drawn.
void QuellixSequencerPanel::UpdateGridRect(const TRect<int>& rect)
{
    m_gridRect = rect;
    m_cells = CellsFor(rect);
    Invalidate();
}

bool QuellixSequencerPanel::InGrid(const TPoint<int>& point) const
{
    return point.x >= m_gridRect.x && point.x < m_gridRect.x + m_gridRect.width && point.y >= m_gridRect.y &&
           point.y < m_gridRect.y + m_gridRect.height;
}

// In the column where two cells overlap the left one wins, because the search stops at the first
// match. The margins beside the cells belong to the grid but to no cell and give -1.
int QuellixSequencerPanel::CellAt(int x) const
{
    for (int k = 0; k < kSteps; ++k)
    {
        const TRect<int>& cell = m_cells[static_cast<size_t>(k)];
        if (x >= cell.x && x < cell.x + cell.width) return k;
    }
    return -1;
}

// --- drawing

void QuellixSequencerPanel::Draw(VCtrl::GraphicsContext& context)
{
    // The base panel paints first so that the steps end up on top of it.
    QuellixChildPanel::Draw(context);
    DrawSteps(context);
}

void QuellixSequencerPanel::DrawSteps(VCtrl::GraphicsContext& context)
{
    const Modulator* modulator = GetModulator();
    if (!modulator) return;
    // Zero-based index of the last step in use, by the same floor rule as the step count text but
    // without the + 1: value 0 gives 0, so one step stays in use, and value 1 gives 15.
    const int last = static_cast<int>(
        std::floor(modulator->GetParameter(Modulator::kSequencerNumberOfSteps, Defines::ActualParameter) * 15.0f));
    const SColour cellColour = m_gridStyle ? m_gridStyle->GetColourAttribute(CtrlStyle::colFill) : SColour();
    const SColour marker = m_gridStyle ? m_gridStyle->GetColourAttribute(CtrlStyle::colAltFill) : SColour();
    const SColour overlay = m_gridStyle ? m_gridStyle->GetColourAttribute(CtrlStyle::colDisabledOverlay) : SColour();
    for (int k = 0; k < kSteps; ++k)
    {
        const TRect<int>& cell = m_cells[static_cast<size_t>(k)];
        const GraphicsRect whole(static_cast<float>(cell.x), static_cast<float>(cell.y), static_cast<float>(cell.width),
                                 static_cast<float>(cell.height));
        // Groups of four read apart.
        const bool darker = (k >= 4 && k < 8) || k >= 12;
        const SColour fill = darker ? cellColour.GetDarkerCopy(0.25f) : cellColour;
        // The marker fills the whole cell before the bar is drawn, so the playing step shows it
        // only where the bar does not cover it.
        if (k == m_playingStep) context.DrawRectSolid(whole, marker);
        const float v = m_stepValues[static_cast<size_t>(k)];
        // A step at zero must be skipped here: the rounding below would still give it a bar, as
        // ceil(0 + 0.5) is 1.
        if (v > 0.0f)
        {
            const float h = static_cast<float>(cell.height);
            const float barHeight = std::max(0.0f, std::trunc(std::ceil(v * h + 0.5f)));
            const float top = std::trunc(std::ceil(static_cast<float>(cell.y) + h - barHeight + 0.5f));
            context.DrawRectSolid(GraphicsRect(whole.x, top, whole.width, barHeight), fill);
        }
        context.DrawRect(whole, marker, 1.0f, VCtrl::GraphicsContext::kLineStyleSolid);
        // Drawn last, so it covers the bar, the marker and the outline of steps beyond the count.
        // Those steps can still be edited.
        if (k > last) context.DrawRectSolid(whole, overlay);
    }
}

// --- drawing steps with the mouse

bool QuellixSequencerPanel::OnMouseLButtonDown(const TPoint<int>& point, int modifiers)
{
    if (!InGrid(point)) return QuellixChildPanel::OnMouseLButtonDown(point, modifiers);
    // The modal state also tells the tooltip function that a drag is running. The press itself
    // already sets a step, without waiting for a move.
    BecomeModal();
    m_dragging = true;
    UpdateStepValueFromMousePosition(point);
    return true;
}

bool QuellixSequencerPanel::OnMouseMove(const TPoint<int>& point, int modifiers)
{
    if (m_dragging) UpdateStepValueFromMousePosition(point);
    return QuellixChildPanel::OnMouseMove(point, modifiers);
}

bool QuellixSequencerPanel::OnMouseLButtonUp(const TPoint<int>& point, int modifiers)
{
    // Modality is given up only if a press on the grid took it; other releases just pass to the
    // base class.
    if (m_dragging) ResignModal();
    m_dragging = false;
    // Without this reset the next drag would fill all cells between the end of this one and its
    // own start.
    m_lastDrawnStep = -1;
    return QuellixChildPanel::OnMouseLButtonUp(point, modifiers);
}

// Turns a pointer position into posted step values. The cached values stay untouched, so the bars
// change only once the change message comes back. When the pointer has skipped cells, they all
// take the current value: a move from index 3 to 7 posts it for 7 and then for 3 to 6.
void QuellixSequencerPanel::UpdateStepValueFromMousePosition(const TPoint<int>& point)
{
    const int k = CellAt(point.x);
    // The last drawn step is kept here, so a drag that leaves the cells sideways and returns is
    // joined up from where it left.
    if (k < 0) return;
    const TRect<int>& cell = m_cells[static_cast<size_t>(k)];
    // Measured from the top: 10 pixels down a cell 40 high gives 0.75. The clamp lets a drag above
    // or below the grid hold 1 or 0, and the max avoids dividing by a zero height.
    const float v = std::clamp(
        1.0f - static_cast<float>(point.y - cell.y) / static_cast<float>(std::max(1, cell.height)), 0.0f, 1.0f);
    PostParameter(kFirstStepParameter + k, Defines::ActualParameter, v);
    // A fast drag leaves no gaps.
    if (m_lastDrawnStep != -1 && m_lastDrawnStep != k)
        for (int j = std::min(m_lastDrawnStep, k); j < std::max(m_lastDrawnStep, k); ++j)
            PostParameter(kFirstStepParameter + j, Defines::ActualParameter, v);
    m_lastDrawnStep = k;
}

SString QuellixSequencerPanel::StepToolTip(const TPoint<int>& point) const
{
    if (!InGrid(point)) return SString();
    const int k = CellAt(point.x);
    if (k < 0) return SString();
    char text[32];
    // Steps are counted from 1 and the percentage is rounded down: index 4 at 0.755 reads "Step 5
    // - 75%".
    std::snprintf(text, sizeof text, "Step %d - %d%%", k + 1,
                  static_cast<int>(std::floor(m_stepValues[static_cast<size_t>(k)] * 100.0f)));
    return SString(text);
}

// --- the model

void QuellixSequencerPanel::ReadStepValues(const Modulator& modulator)
{
    for (int k = 0; k < kSteps; ++k)
        m_stepValues[static_cast<size_t>(k)] = modulator.GetParameter(kFirstStepParameter + k, Defines::ActualParameter);
}

// Message value 0 is the slot and value 1 the parameter. The new step value is read from the
// modulator, not from the message. Every message, handled here or not, goes on to the base class.
void QuellixSequencerPanel::HandleMessage(VMessaging::Message* message)
{
    if (message && message->GetMessageType() == MessageType::e_updateModulationSourceParamChanged &&
        message->GetMessageValue(0).ValueAsInt() == GetSlot())
    {
        const int parameter = message->GetMessageValue(1).ValueAsInt();
        if (IsStepParameter(parameter))
            if (const Modulator* modulator = GetModulator())
            {
                m_stepValues[static_cast<size_t>(parameter - kFirstStepParameter)] =
                    modulator->GetParameter(parameter, Defines::ActualParameter);
                Invalidate();
            }
    }
    QuellixChildPanel::HandleMessage(message);
}

void QuellixSequencerPanel::ATC_Tick()
{
    const Modulator* modulator = GetModulator();
    // Without a delegate or modulator the base tick is skipped too, and the refresh flag stays
    // set, so the steps are read on the first tick that has both.
    if (!m_delegate || !modulator) return;
    if (WasRefreshed())
    {
        SetRefreshed(false);
        ReadStepValues(*modulator);
    }
    const int playing = modulator->GetVisualization();
    // A position of -1 leaves the marker on the last step shown. Comparing with the current marker
    // avoids a repaint on ticks where the position has not moved.
    if (playing != -1 && playing != m_playingStep)
    {
        m_playingStep = playing;
        Invalidate();
    }
    QuellixChildPanel::ATC_Tick();
}

// --- shapes

std::array<float, QuellixSequencerPanel::kSteps> QuellixSequencerPanel::ShapeValues(PatternEditorGraph::InsertablePattern shape)
{
    using PEG = PatternEditorGraph;
    std::array<float, kSteps> values{};
    // Positions by repeated single-precision addition, as the steps were
    // always written.
    float x = 0.0f;
    // Starts just above zero because the logarithm of 0 is infinite. Step 0 gives |log(0.0001)| =
    // 9.2, which the clamps of both curves cut to 1.
    float curve = 0.0001f;
    float rise = 0.0f;
    for (int k = 0; k < kSteps; ++k, x += kStepOfSixteen, curve += kStepOfSixteen)
    {
        const bool even = k % 2 == 0;
        float v = 0.0f;
        switch (shape)
        {
        // x runs from 0 to 15/16, so this ramp ends at 0.9375 and does not reach 1; the falling
        // one ends at 0.0625.
        case PEG::RampUp: v = x; break;
        case PEG::RampDown: v = 1.0f - x; break;
        // Shifted and halved into 0..1: step 0 gives 0.5, step 4 the peak 1 and step 12 the low
        // point 0.
        case PEG::Sine: v = (std::sin(2.0f * std::numbers::pi_v<float> * x) + 1.0f) / 2.0f; break;
        case PEG::Cosine: v = (std::cos(2.0f * std::numbers::pi_v<float> * x) + 1.0f) / 2.0f; break;
        // Climbs from 0 to 0.875 over the first eight steps. Restarting the rise at step 8 puts
        // the peak of 1 there, and the rest falls to 0.125.
        case PEG::Triangle:
            if (k == 8) rise = 0.0f;
            v = k < 8 ? rise : 1.0f - rise;
            rise += kStepOfEight;
            break;
        case PEG::SquareUp: v = k < 8 ? 1.0f : 0.0f; break;
        case PEG::SquareDown: v = k < 8 ? 0.0f : 1.0f; break;
        // Two interleaved ramps: even steps fall 1, 0.875 .. 0.125 while odd steps rise 0, 0.125
        // .. 0.875.
        case PEG::Alternate:
            v = even ? 1.0f - static_cast<float>(k / 2) * kStepOfEight
                     : static_cast<float>((k - 1) / 2) * kStepOfEight;
            break;
        case PEG::EvenOn: v = even ? 1.0f : 0.0f; break;
        case PEG::EvenOff: v = even ? 0.0f : 1.0f; break;
        // At step 1 the curve position is 0.0626 and the logarithm about -2.77, giving 0.69 here;
        // the larger factor of the next case still clamps that step to 1.
        case PEG::LogCurve: v = std::clamp(std::fabs(std::log(curve)) * 0.25f, 0.0f, 1.0f); break;
        case PEG::ExpCurve: v = std::clamp(std::fabs(std::log(curve)) * 0.36787945f, 0.0f, 1.0f); break;
        // Both root shapes fall from 1, the fourth root staying high for longer: at step 12, x is
        // 0.75 and they give 0.5 and 0.71. As x stays below 1, the base stays positive.
        case PEG::Pow2: v = std::sqrt(1.0f - x); break;
        case PEG::Pow3: v = std::pow(1.0f - x, 0.25f); break;
        case PEG::Randomise:
        {
            // Seeded afresh for every step.
            VFoundation::VRand random;
            random.seed();
            v = std::clamp(random.white() + 0.5f, 0.0f, 1.0f);
            break;
        }
        // A pattern without a case leaves v at 0, so applying it would clear the steps.
        default: break;
        }
        values[static_cast<size_t>(k)] = v;
    }
    return values;
}

// Overwrites all sixteen steps, including those beyond the current step count, with one posted
// change per step.
void QuellixSequencerPanel::ApplyShape(PatternEditorGraph::InsertablePattern shape)
{
    const std::array<float, kSteps> values = ShapeValues(shape);
    for (int k = 0; k < kSteps; ++k)
        PostParameter(kFirstStepParameter + k, Defines::ActualParameter, values[static_cast<size_t>(k)]);
}

void QuellixSequencerPanel::ShowShapeMenu()
{
    VCtrl::CtrlRoot* root = GetRoot();
    if (!root || !m_shapeButton) return;
    VFoundation::VObjectRef<VCtrl::CtrlOptionMenu> menu =
        root->GetOptionMenu(true, true, true, VFoundation::VObjectRef<CtrlStyle>());
    if (!menu) return;
    for (int shape = 0; shape < PatternEditorGraph::kNumberOfInsertablePatterns; ++shape)
    {
        // The menu relies on the patterns being numbered from 0 without gaps. Each item captures
        // its own pattern by value, since the handler runs after the loop has ended.
        const auto pattern = static_cast<PatternEditorGraph::InsertablePattern>(shape);
        menu->AddItem(SString(PatternEditorGraph::ToString(pattern).c_str()),
                      [this, pattern](const CtrlEvent&) { ApplyShape(pattern); }, true, nullptr);
    }
    // The menu opens at the button's lower left corner.
    const TRect<int> button = m_shapeButton->GetRect();
    menu->Appear(TPoint<int>(button.x, button.y + button.height), this, 0);
}
