/*
 * Turns the chosen modulation source into one value per pixel of width, maps those values to
 * points and hands them to a child plot that holds a single line. UpdateDisplay computes the line
 * for the source and, for envelopes and slot shapes, records the parameters it was drawn from. The
 * timer tick compares that record with the live parameters and recomputes on a difference; an
 * empty record makes the tick call UpdateDisplay regardless. Sample-and-hold and maths slots
 * bypass the computation, since their line is built by Push, one value at a time.
 */
#include "QuellixDisplayPanel.h"

#include "CtrlStyle.h"
#include "Envelope.h"
#include "IEditorDelegate.h"
#include "IQuellixHost.h"
#include "Layer.h"
#include "Modulator.h"
#include "PadState.h"
#include "RelaxedCell.h"

#include <algorithm>
#include <cmath>

V_IMPLEMENT_CLASS_RECORD(QuellixDisplayPanel, VCtrl::CtrlPanel, "QuellixDisplayPanel")
V_IMPLEMENT_CLASS_FACTORY(QuellixDisplayPanel)
V_IMPLEMENT_CLASS_EMPTY_HOOKS(QuellixDisplayPanel)

using VFoundation::VObjectRef;

namespace {

// The order is the one in which Envelope::GetVisualization receives the values. The table below
// must keep the same order, because the drawing code and the stale check address both by index.
constexpr Layer::LayerParameters kAmpEnvelope[8] = {
    Layer::AmpEnvAttack,  Layer::AmpEnvDecay,       Layer::AmpEnvSustain,    Layer::AmpEnvHold,
    Layer::AmpEnvRelease, Layer::AmpEnvAttackCurve, Layer::AmpEnvDecayCurve, Layer::AmpEnvReleaseCurve};
constexpr Layer::LayerParameters kFreeEnvelope[8] = {
    Layer::FreeEnvAttack,  Layer::FreeEnvDecay,       Layer::FreeEnvSustain,    Layer::FreeEnvHold,
    Layer::FreeEnvRelease, Layer::FreeEnvAttackCurve, Layer::FreeEnvDecayCurve, Layer::FreeEnvReleaseCurve};

// Every source but AmpEnvelope gets the free envelope's rows, so callers check first that the
// source is an envelope.
const Layer::LayerParameters* EnvelopeRows(Defines::QuellixSources source)
{
    return source == Defines::AmpEnvelope ? kAmpEnvelope : kFreeEnvelope;
}

// Both ends count. Subtracting Slot1 gives the slot index: with sources at slot + 5, source 7 is
// slot 2.
bool IsSlot(int source) { return source >= Defines::Slot1 && source <= Defines::Slot16; }
bool IsMacro(int source) { return source >= Defines::Macro1 && source <= Defines::Macro4; }
bool IsTraceType(int type) { return type == Modulator::kSampleAndHold || type == Modulator::kMaths; }

} // namespace

QuellixDisplayPanel::QuellixDisplayPanel(VFoundation::VClass* cls) : CtrlPanel(cls ? cls : TheClass())
{
    m_plot = VFoundation::MakeRef<VCtrl::CtrlPolyPlot>();
    m_plot->Init(0, VCtrl::TRect<int>(0, 0, 10, 10), this);
    m_plot->SetBoundsResizeMode(3);
    // Room for the largest parameter set up front, so recording parameters during a tick need not
    // allocate.
    m_recorded.reserve(Modulator::kMaxParameters);
    StartTimerCallbacks();
}

// Stops the ticks before the plot and buffers they use are destroyed.
QuellixDisplayPanel::~QuellixDisplayPanel() { StopTimerCallbacks(); }

void QuellixDisplayPanel::SetRect(int x, int y, int width, int height)
{
    CtrlPanel::SetRect(x, y, width, height);
    m_plot->SetRect(0, 0, width, height);
    UpdateDisplay();
}

void QuellixDisplayPanel::SetDelegate(IEditorDelegate* delegate)
{
    EditorDelegateUser::SetDelegate(delegate);
    // Emptying the record makes the next tick compute again even if the call below returns early,
    // for example without a delegate.
    m_recorded.clear();
    UpdateDisplay();
}

void QuellixDisplayPanel::SetQuellixSource(Defines::QuellixSources source)
{
    m_source = source;
    m_recorded.clear();
    // Another source's trace starts from nothing.
    std::fill(m_values.begin(), m_values.end(), 0.0f);
    UpdateDisplay();
}

void QuellixDisplayPanel::UpdateStyle()
{
    m_plot->SetStyle(GetStyle());
    m_recorded.clear();
    UpdateDisplay();
}

void QuellixDisplayPanel::SetUsesSegmentedImageCaching() { m_plot->SetUsesSegmentedImageCaching(true, 10); }

// --- buffers and the line

void QuellixDisplayPanel::PrepareBuffers(bool forDisplay)
{
    // A negative width would become a huge size in the unsigned cast, hence the clamp to zero.
    const size_t width = static_cast<size_t>(std::max(Width(), 0));
    // A new width drops the old content, a pushed trace included. At the same width the buffers
    // are reused.
    if (m_values.size() != width)
    {
        m_values.clear();
        m_points.clear();
        m_values.resize(width, 0.0f);
        m_points.resize(width);
    }
    // Push and trace slots stop here, so their values survive. The computing path goes on and
    // resets the line.
    if (!forDisplay) return;
    // Below the visible area until a line is computed.
    const float hidden = static_cast<float>(Height() + 2);
    for (size_t x = 0; x < width; ++x)
    {
        m_values[x] = 0.0f;
        m_points[x] = VCtrl::GraphicsPoint{static_cast<float>(x), hidden};
    }
}

// Adds the line once; later changes go through UpdateLine with index 0, so this has to run before
// the first UpdateLine.
void QuellixDisplayPanel::AddLineIfPending()
{
    if (!m_linePending) return;
    const VCtrl::SColour colour = VCtrl::CtrlStyle::GetColour(this, VCtrl::CtrlStyle::colAltBorder, VCtrl::SColour(255, 105, 180, 255));
    m_plot->AddLine(m_points, colour, 2.0f);
    m_linePending = false;
}

void QuellixDisplayPanel::RebuildPoints()
{
    const float h = static_cast<float>(Height());
    for (size_t x = 0; x < m_values.size(); ++x)
        m_points[x] = VCtrl::GraphicsPoint{static_cast<float>(x), (h - 6.0f) * (1.0f - m_values[x]) + 3.0f};
}

// Follows the anchor of the layer selection on the current pad of the current engine. Null without
// a delegate or when there is no such layer.
const Layer* QuellixDisplayPanel::SelectedLayer() const
{
    if (!m_delegate) return nullptr;
    const int engine = m_delegate->GetCurrentEngineIndex();
    const int pad = m_delegate->GetCurrentPadOfCurrentEngineIndex();
    const int layer = m_delegate->GetLayerSelections(engine, pad).anchor;
    return m_delegate->GetLayer(engine, pad, layer).get();
}

// --- computing

void QuellixDisplayPanel::UpdateDisplay()
{
    if (!m_delegate) return;
    const int source = m_source;
    if (IsSlot(source))
        if (const Modulator* modulator = LoadShared(std::as_const(*m_delegate).GetGlobalModulator(source - Defines::Slot1));
            modulator && IsTraceType(modulator->GetModulationType()))
        {
            // The pushed trace is this line's content: clearing it on every
            // tick would leave one value on a flat zero.
            PrepareBuffers(false);
            return;
        }
    PrepareBuffers(true);
    AddLineIfPending();
    IQuellixHost* host = m_delegate->GetTorvaAsQuellixHost();
    if (!host) return;
    const unsigned long width = static_cast<unsigned long>(m_values.size());
    switch (source)
    {
    case Defines::AmpEnvelope:
    case Defines::FreeEnvelope:
    {
        const Layer* layer = SelectedLayer();
        if (!layer) return;
        float parameters[8];
        const Layer::LayerParameters* rows = EnvelopeRows(m_source);
        m_recorded.clear();
        for (int i = 0; i < 8; ++i)
        {
            // Read once and used for both drawing and recording, so the record holds exactly what
            // the curve shows.
            parameters[i] = layer->GetLayerParameter(rows[i], Defines::ActualParameter);
            m_recorded.push_back(parameters[i]);
        }
        std::fill(m_values.begin(), m_values.end(), 0.0f);
        Envelope::GetVisualization(m_values, width, parameters);
        break;
    }
    case Defines::Velocity:
    case Defines::Random:
    case Defines::ModWheel:
    case Defines::PitchWheel:
    case Defines::ChannelPress:
    case Defines::Transport:
        // These sources index the host's values directly. Nothing is recorded for them, so the
        // record stays empty and each tick that gets through its guards redraws the flat line.
        std::fill(m_values.begin(), m_values.end(), LoadRelaxed(host->GetModValues()[source]));
        break;
    default:
        if (IsSlot(source))
        {
            const Modulator* modulator = LoadShared(std::as_const(*m_delegate).GetGlobalModulator(source - Defines::Slot1));
            if (!modulator) return;
            const int count = Modulator::GetNumberOfParametersForSource(modulator->GetModulationType());
            m_recorded.clear();
            for (int i = 0; i < count; ++i) m_recorded.push_back(modulator->GetLastQuellixParameter(i));
            std::fill(m_values.begin(), m_values.end(), 0.0f);
            if (width > 0) modulator->GetVisualization(m_values.data(), static_cast<int>(width));
        }
        else if (IsMacro(source))
            std::fill(m_values.begin(), m_values.end(), m_delegate->GetMacroValue(source - Defines::Macro1));
        else
            return; // the base value has no line of its own
        break;
    }
    // Reached when a line was really computed; the early returns above leave the count alone.
    ++m_computes;
    RebuildPoints();
    m_plot->UpdateLine(0, m_points, true);
}

// Compares the live parameters with those recorded at the last computation. With a tolerance of
// 1e-6, a recorded 0.5 that now reads 0.500002 is stale, while rounding noise below the tolerance
// is not.
bool QuellixDisplayPanel::IsStale() const
{
    const int source = m_source;
    if (IsSlot(source))
    {
        const Modulator* modulator = LoadShared(std::as_const(*m_delegate).GetGlobalModulator(source - Defines::Slot1));
        if (!modulator) return false;
        for (size_t i = 0; i < m_recorded.size(); ++i)
            if (std::fabs(modulator->GetLastQuellixParameter(static_cast<int>(i)) - m_recorded[i]) >= kTolerance)
                return true;
        return false;
    }
    if (source == Defines::AmpEnvelope || source == Defines::FreeEnvelope)
    {
        const Layer* layer = SelectedLayer();
        if (!layer) return false;
        const Layer::LayerParameters* rows = EnvelopeRows(m_source);
        // The bound of 8 keeps the index inside the row table.
        for (size_t i = 0; i < m_recorded.size() && i < 8; ++i)
            if (std::fabs(layer->GetLayerParameter(rows[i], Defines::ActualParameter) - m_recorded[i]) >= kTolerance)
                return true;
        return false;
    }
    if (IsMacro(source))
        return !m_values.empty() && std::fabs(m_delegate->GetMacroValue(source - Defines::Macro1) - m_values[0]) >= kTolerance;
    return false;
}

void QuellixDisplayPanel::ATC_Tick()
{
    // The delegate is tested first because the later conditions call it. A skipped tick loses
    // nothing: the record is kept, so a change is still found by a later tick.
    if (!m_delegate || m_delegate->IsSynthThreadLocked() || !IsHierarchyVisible() || !m_delegate->GetTorvaAsQuellixHost())
        return;
    if (m_recorded.empty())
    {
        UpdateDisplay();
        return;
    }
    if (IsSlot(m_source) && !LoadShared(std::as_const(*m_delegate).GetGlobalModulator(m_source - Defines::Slot1)))
    {
        // Gone: the last curve stays until the next tick draws afresh.
        m_recorded.clear();
        return;
    }
    if (IsStale()) UpdateDisplay();
}

void QuellixDisplayPanel::Push(float value)
{
    if (Width() < 2) return;
    PrepareBuffers(false);
    if (m_values.empty()) return;
    // Moves the trace one pixel left in place, without allocating: 0.1, 0.2, 0.3 with 0.9 pushed
    // becomes 0.2, 0.3, 0.9.
    std::rotate(m_values.begin(), m_values.begin() + 1, m_values.end());
    m_values.back() = value;
    RebuildPoints();
    // UpdateDisplay returns before adding the line for trace slots, so the first push may have to
    // add it.
    AddLineIfPending();
    m_plot->UpdateLine(0, m_points, true);
    Invalidate();
}
