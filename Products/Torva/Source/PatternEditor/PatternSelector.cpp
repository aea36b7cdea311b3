/*
 * Draws a pattern slot in layers and turns presses and slot operations into messages for the
 * current engine. Patterns are read through the delegate, while starting, stopping, setting,
 * clearing and swapping them goes out through PatternEditMessages::Send. The light follows
 * m_state, which SetSelectorState stores, whereas the lock and the tooltip ask the pattern afresh.
 * The pulse needs both a highlight and a root, so a change of either one updates the ticking.
 */
#include "PatternSelector.h"

#include "CtrlStyle.h"
#include "Engine.h"
#include "GraphicsContext.h"
#include "IEditorDelegate.h"
#include "MIDIMap.h"
#include "MessageType.h"
#include "PatternEditMessages.h"
#include "StepPattern.h"
#include "UndoAllocator.h"
#include "VMidiFile.h"

using VCtrl::GraphicsContext;
using VCtrl::SColour;
using VFoundation::SString;
using VFoundation::SValue;

V_IMPLEMENT_CLASS(PatternSelector, VCtrl::CtrlButton)

namespace {

constexpr const char kCacheUID[] = "PatternSelector";

} // namespace

// The suffix becomes part of the light's cache key, so two states with different colours must not
// share one.
const char* PatternSelector::SuffixOf(ESelectorState state)
{
    switch (state)
    {
    case kSelectorEmpty: return "na";
    case kSelectorFilled: return "pa";
    case kSelectorCurrent: return "pe";
    case kSelectorMarked: return "ps";
    }
    return "na";
}

PatternSelector::PatternSelector(VFoundation::VClass* cls)
    : CtrlButton(cls ? cls : TheClass()), CAutoTimerCallback(1),
      m_highlightColour(VCtrl::VColour::StandardControlHighlight())
{
    SendOnMouseDown(true);
    SetToolTipProvider(this);
    // The alpha is still 0 here, so a pulse starts from a fully transparent frame.
    m_highlightColour.iSetAlpha(m_highlightAlpha);
    // One light image per state and size, shared by all slots.
    SetDrawingCacheUID(SString(kCacheUID));
}

PatternSelector::~PatternSelector()
{
    // First: a tick pass must not reach a half-destroyed button.
    SetTicking(false);
}

void PatternSelector::Serialize(VFoundation::SerializationNode& node, VFoundation::ESerializationMode mode)
{
    // The base class reads first, so that the lines below have the last word over the skin. A
    // cache UID that the skin did set is kept.
    CtrlButton::Serialize(node, mode);
    SendOnMouseDown(true);
    if (GetDrawingCacheUID().IsEmpty()) SetDrawingCacheUID(SString(kCacheUID));
}

// --- state and light --------------------------------------------------------------

void PatternSelector::SetSelectorState(ESelectorState state)
{
    const bool on = state == kSelectorCurrent;
    // The on-value is compared too because a press sets it without touching m_state. A filled slot
    // that was pressed and is then set to kSelectorFilled again has an equal state but must still
    // be switched off.
    if (state == m_state && on == BoolValue()) return;
    m_state = state;
    SetValue(on);
    Invalidate();
}

SColour PatternSelector::LightColour(ESelectorState state) const
{
    switch (state)
    {
    case kSelectorEmpty: return VCtrl::VColour::LightGrey();
    case kSelectorFilled: return VCtrl::VColour::DarkGrey();
    case kSelectorCurrent: return VCtrl::VColour::White();
    case kSelectorMarked:
    {
        SColour marked = VCtrl::CtrlStyle::GetColour(this, VCtrl::CtrlStyle::colAltFill, VCtrl::VColour::Blue());
        marked.Darken(0.4f);
        return marked;
    }
    }
    return VCtrl::VColour::White();
}

void PatternSelector::SetHighlight(bool on)
{
    // Switching off leaves m_highlightAlpha as it is, so the next pulse carries on from the last
    // value.
    if (on == m_highlight) return;
    m_highlight = on;
    Invalidate();
    UpdateTicking();
}

void PatternSelector::UpdateTicking()
{
    // Only a pulsing slot shown in a root costs a pass.
    SetTicking(m_highlight && RootCtrlInterface() != nullptr);
}

void PatternSelector::ConnectedToRoot()
{
    CtrlButton::ConnectedToRoot();
    RegisterWithDragMapper(true);
    // A slot highlighted before it had a root starts pulsing here.
    UpdateTicking();
}

void PatternSelector::AboutToBeDisconnectedFromRoot()
{
    // Stopped directly and not through UpdateTicking, which would keep a highlighted slot ticking
    // for as long as it still has its root.
    SetTicking(false);
    RegisterWithDragMapper(false);
    CtrlButton::AboutToBeDisconnectedFromRoot();
}

void PatternSelector::ATC_Tick()
{
    if (!m_highlight) return;
    m_highlightAlpha += kHighlightStep;
    // With a step of 25, 100 is the highest value shown: the next sum, 125, passes 120 and wraps
    // to 0.
    if (m_highlightAlpha > kHighlightTop) m_highlightAlpha = 0;
    m_highlightColour.iSetAlpha(m_highlightAlpha);
    Invalidate();
}

// --- model ------------------------------------------------------------------------

StepPattern* PatternSelector::SlotPattern() const
{
    // A negative ID stands for no slot. Callers must also expect null when there is no delegate.
    if (!m_delegate || Slot() < 0) return nullptr;
    return m_delegate->GetPattern(m_delegate->GetCurrentEngineIndex(), Slot());
}

bool PatternSelector::IsGatedOrShot() const
{
    const StepPattern* pattern = SlotPattern();
    return pattern && (pattern->GetSyncMode() == StepPattern::Gate || pattern->GetSyncMode() == StepPattern::Shot);
}

// Uses m_delegate unchecked, so call it only after IsGatedOrShot has returned true, which implies
// a delegate and a pattern. Only the start message carries the second value, kNoPhaseResync.
void PatternSelector::PostStartOrStop(uint32_t type)
{
    const int engine = m_delegate->GetCurrentEngineIndex();
    if (type == MessageType::e_startPattern)
        PatternEditMessages::Send(m_delegate, type, {engine, -1, -1, Slot(), -1, -1}, SValue(false),
                                  SValue(kNoPhaseResync));
    else
        PatternEditMessages::Send(m_delegate, type, {engine, -1, -1, Slot(), -1, -1}, SValue(false));
}

// --- mouse ------------------------------------------------------------------------

bool PatternSelector::OnMouseLButtonDown(const VCtrl::TPoint<int>& point, int modifiers)
{
    // On at once, and the strip hears it (it selects and posts the slot).
    SetValue(true);
    NotifyListeners(VCtrl::CtrlEvent::eValueChanged, point, modifiers);
    BecomeModal();
    m_mouseDown = true;
    m_pressPoint = point;
    // Comes after the notification, so that the strip has dealt with the selection before the
    // start is posted.
    if (IsGatedOrShot()) PostStartOrStop(MessageType::e_startPattern);
    return true;
}

bool PatternSelector::OnMouseLButtonUp(const VCtrl::TPoint<int>& point, int modifiers)
{
    m_mouseDown = false;
    if (IsGatedOrShot()) PostStartOrStop(MessageType::e_stopPattern);
    // The plain release: a selected slot stays on, it does not toggle.
    Ctrl::OnMouseLButtonUp(point, modifiers);
    // Ends the modal state that the press began.
    if (IsModal()) ResignModal();
    return true;
}

// --- drawing ----------------------------------------------------------------------

void PatternSelector::Draw(GraphicsContext& context)
{
    // Drawn from the bottom up, so the lock lies over the light and the highlight over both.
    for (int layer = 0; layer < 4; ++layer) DrawLayer(context, layer);
}

void PatternSelector::DrawLayer(GraphicsContext& context, int layer)
{
    const int w = Width();
    const int h = Height();
    if (layer == 0)
    {
        CtrlButton::DrawLayer(context, 0);
        return;
    }
    if (layer == 1)
    {
        // A circle of diameter w - 8, centred in the height. With w = 40 and h = 60 it starts at x
        // = 4, y = 30 - 20 + 4 = 14 and is 32 across, leaving 14 below.
        context.DrawEllipseSolid(4, h / 2 - w / 2 + 4, w - 8, w - 8, LightColour(m_state));
        return;
    }
    if (layer == 2)
    {
        const StepPattern* pattern = SlotPattern();
        if (!pattern || !pattern->IsObjectLocked()) return;
        const SColour colour = VCtrl::CtrlStyle::GetColour(this, VCtrl::CtrlStyle::colText, VCtrl::VColour::Black());
        context.DrawText(0, 0, w, h - 1, SString(kLockGlyph), colour, VCtrl::CtrlStyle::GetFont(this, VCtrl::CtrlStyle::font),
                         GraphicsContext::kAlignHCenter, GraphicsContext::kAlignVCenter);
        return;
    }
    // Reached by layer 3 and above. The pulse shows through the alpha that ATC_Tick stores in the
    // colour.
    if (m_highlight) context.DrawRectSolid(0, 0, w, h, m_highlightColour);
}

VCtrl::Ctrl::LayerStateInfo PatternSelector::GetLayerStateInfo() const
{
    LayerStateInfo layers = CtrlButton::GetLayerStateInfo();
    const SString description = GetDefaultLayerStateInfoDescription();
    if (description.IsEmpty()) return layers;
    const VCtrl::TRect<int> bounds(0, 0, Width(), Height());
    // The entries must be added in the order of DrawLayer's numbers: light, lock, highlight. The
    // state's suffix keeps the cached lights apart, so a current slot asks for the description
    // followed by "pe".
    layers.emplace_back(SString((description.StdString() + SuffixOf(m_state)).c_str()), bounds);
    layers.emplace_back(SString(), bounds);
    layers.emplace_back(SString(), bounds);
    return layers;
}

// --- tooltip ----------------------------------------------------------------------

SString PatternSelector::ToolTipText() const
{
    // These defaults stand when the slot has no pattern: slot 0 then reads "Pattern 1" with 16
    // steps in sixteenths. Slots count from 0, the text from 1.
    SString name = SString::WithFormat<64>("Pattern %d", Slot() + 1);
    int steps = 16;
    StepPattern::Resolution resolution = StepPattern::Sixteenth;
    if (const StepPattern* pattern = SlotPattern())
    {
        name = SString(pattern->GetNameOfPattern().CString());
        steps = static_cast<int>(pattern->GetNumberOfSteps());
        resolution = pattern->GetResolution();
    }
    unsigned note = 0;
    // The slot is tested before the cast, since a negative one would become a huge unsigned index.
    // Without a delegate or a slot the note stays 0.
    if (m_delegate && Slot() >= 0)
        note = m_delegate->GetMIDIMap().GetMIDINoteForPatternAndEngine(
            static_cast<unsigned>(m_delegate->GetCurrentEngineIndex()), static_cast<unsigned>(Slot()));
    char key[32] = {};
    VMusic::VMIDIConvert::IntToKeyName(static_cast<int>(note), key, sizeof key);
    return SString::WithFormat<256>("%s | Steps: %d | Res: %s | MIDI: %s (Note: %d)", name.CString(), steps,
                                    StepPattern::ToString(resolution).c_str(), key, static_cast<int>(note));
}

void PatternSelector::GetToolTipText(const VCtrl::CToolTipProviderRequest&, VFoundation::VString& text,
                                     VCtrl::TRect<int>&)
{
    text = ToolTipText();
}

// --- slot operations ----------------------------------------------------------------

bool PatternSelector::IsSlotLocked(int slot) const
{
    // Takes any slot of the current engine, not just this button's own, because copy and move ask
    // about their target. A slot without a pattern counts as unlocked and can be filled.
    const StepPattern* pattern = m_delegate ? m_delegate->GetPattern(m_delegate->GetCurrentEngineIndex(), slot) : nullptr;
    return pattern && pattern->IsObjectLocked();
}

void PatternSelector::CopyPattern(int from, int to, bool makeUndo)
{
    // A locked pattern is never replaced as a whole.
    if (!m_delegate || IsSlotLocked(to)) return;
    const int engine = m_delegate->GetCurrentEngineIndex();
    if (makeUndo)
        if (UndoAllocator* undo = m_delegate->GetUndoAllocator())
            undo->CreateEngineUndo(SString::WithFormat<128>("Copied pattern %d to %d", from + 1, to + 1), engine);
    const StepPattern* source = m_delegate->GetPattern(engine, from);
    if (!source) return;
    // A new pattern is built for the target slot and filled from the source, so the two slots do
    // not end up sharing one object.
    auto copy = VFoundation::MakeRef<StepPattern>(m_delegate->GetEngine(engine), static_cast<unsigned>(to));
    copy->CopyFrom(*source, true);
    // The message holds the copy's only reference once it is queued.
    PatternEditMessages::Send(m_delegate, MessageType::e_setPattern, {engine, -1, -1, to}, SValue(copy.get()));
}

void PatternSelector::MovePattern(int from, int to)
{
    // Equal slots must stop here: the copy would land on its own source and the clear below would
    // then empty it.
    if (!m_delegate || from == to || IsSlotLocked(to)) return;
    const int engine = m_delegate->GetCurrentEngineIndex();
    if (UndoAllocator* undo = m_delegate->GetUndoAllocator())
        undo->CreateEngineUndo(SString::WithFormat<128>("Moved pattern %d to %d", from + 1, to + 1), engine);
    // Passes false because the move has just recorded its own entry, so one undo step covers both
    // messages. The copy is posted before the clear, while the source still holds its pattern.
    CopyPattern(from, to, false);
    PatternEditMessages::Send(m_delegate, MessageType::e_clearPattern, {engine, -1, -1, from});
}

void PatternSelector::SwapPattern(int from, int to)
{
    if (!m_delegate) return;
    const int engine = m_delegate->GetCurrentEngineIndex();
    if (UndoAllocator* undo = m_delegate->GetUndoAllocator())
        undo->CreateEngineUndo(SString("Swapped patterns"), engine);
    // The first slot travels in the address and the second as the value.
    PatternEditMessages::Send(m_delegate, MessageType::e_swapPatterns, {engine, -1, -1, from}, SValue(to));
}
