/*
 * Draws one automation item of a track as a value per step and turns mouse gestures and menu
 * commands into edits of those values. The edits leave as messages through the delegate; the code
 * here reads m_track but doesn't write to it. A gesture or command records its undo entry first
 * and posts afterwards, so one entry covers a whole drag. The mouse handlers share m_editStep,
 * m_previousDragStep and m_anchorValue between press and release, and a menu command finds its
 * step in m_editStep, which is cleared once the command has run.
 */
#include "PatternEditorGraph.h"

#include "Clipboard.h"
#include "Convertor.h"
#include "CtrlOptionMenu.h"
#include "CtrlRoot.h"
#include "CtrlStyle.h"
#include "Defines.h"
#include "Effect.h"
#include "GraphicsContext.h"
#include "IEditorDelegate.h"
#include "Layer.h"
#include "MS20Filter.h"
#include "MessageType.h"
#include "Pad.h"
#include "PatternEditMessages.h"
#include "PatternEditorTrackStyle.h"
#include "PitchToolTipProviders.h"
#include "SH101Filter.h"
#include "StateVariableFilter.h"
#include "StepPattern.h"
#include "ToolTipProviders.h"
#include "Track.h"
#include "UndoAllocator.h"
#include "VColour.h"
#include "VMouse.h"
#include "VMouseCursor.h"
#include "VRandom.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

using VCtrl::CtrlEvent;
using VCtrl::GraphicsContext;
using VCtrl::GraphicsRect;
using VCtrl::SColour;
using VCtrl::TPoint;
using VCtrl::TRect;
using VFoundation::SString;
using VFoundation::SValue;
using VFoundation::VObjectRef;
using VFoundation::VString;
using Style = PatternEditorTrackStyle;

V_IMPLEMENT_CLASS_RECORD(PatternEditorGraph, PatternEditorTrack, "PatternEditorGraph")
V_IMPLEMENT_CLASS_EMPTY_HOOKS(PatternEditorGraph)

VObjectRef<VFoundation::VObject> PatternEditorGraph::New()
{
    return VFoundation::VObjectRefCast<VFoundation::VObject>(VFoundation::MakeRef<PatternEditorGraph>(0u));
}

namespace {

constexpr const char* kChangedGraphs = "Changed patterns' graphs";
// The position in this list is the shape's number, so the order must match the InsertablePattern
// enum. CreateInsertablePatternMap splits it at the commas.
constexpr const char* kShapeNames =
    "RampUp, RampDown, Sine, Cosine, Triangle, SquareUp, SquareDown, Alternate, EvenOn, EvenOff, LogCurve, "
    "ExpCurve, Pow2, Pow3, Randomise";
constexpr unsigned kText = 512;
constexpr int kLayerSlots = 8;

int Truncate(float value) { return static_cast<int>(value); }
int Truncate(double value) { return static_cast<int>(value); }
int R(float value) { return PatternEditorTrack::Round(value); }
bool Held(int modifiers, int bit) { return (modifiers & bit) != 0; }
SColour Pink() { return SColour(VCtrl::VColour::Pink()); }
SColour StyleColour(const VCtrl::Ctrl* control, unsigned index)
{
    // Pink stands in for a colour the style doesn't define, so a gap in the style is plain to see.
    return VCtrl::CtrlStyle::GetColour(control, index, Pink());
}

// Items 39 .. 92 are six blocks of nine, one per effect slot.
int FxKind(Step::StepGraphItems item)
{
    // Gives the position within the slot's block: item 50 is 11 past the first, which is position
    // 2 of the second slot. Items before the effect blocks give -1.
    return item >= Step::Fx1Active ? (item - Step::Fx1Active) % Step::kGraphItemsPerFXSlot : -1;
}

template <typename Filter>
SString ModeName(int mode)
{
    // A mode outside the filter's range gives an empty text, which callers take as nothing to
    // show.
    if (mode < 0 || mode >= static_cast<int>(Filter::kNumberOfFilterModes)) return SString();
    return SString(Filter::ToString(static_cast<typename Filter::FilterMode>(mode)).c_str());
}

// The text of one mode index k of an algorithm; k = 0 follows the layer.
template <typename Filter>
SString ModeText(int k)
{
    // Index 0 is taken, so the filter's own modes start one later: k = 1 names mode 0.
    return k == 0 ? SString("As layer setup") : ModeName<Filter>(k - 1);
}

} // namespace

PatternEditorGraph::PatternEditorGraph(unsigned int track, VFoundation::VClass* cls)
    : PatternEditorTrack(track, cls ? cls : TheClass())
{
    // The graph has no use for the handle the base class made. Listeners go first, then the child,
    // then the reference, so nothing can call into a handle that has left the tree. From here on
    // m_handle is null in this class.
    if (m_handle)
    {
        m_handle->RemoveAllListeners();
        RemoveChild(m_handle.get());
        m_handle = nullptr;
    }
    m_drawDurations = false;
    SetToolTipProvider(this);
    SetStyle(VCtrl::CtrlStyle::FindStyleWithName(SString("GraphStyle")));
}

// The provider is this very object, so it has to be taken out before the base class destructors
// run.
PatternEditorGraph::~PatternEditorGraph() { SetToolTipProvider(nullptr); }

void PatternEditorGraph::SetGraphItem(Step::StepGraphItems item)
{
    m_graphItem = item;
    Invalidate();
}

void PatternEditorGraph::SetStepAreas(StepAreas areas)
{
    m_areas = std::move(areas);
    // Null areas mean the row isn't laid out. The pattern and track references are dropped with
    // them, so the tooltip gives no text and nothing is read from an old track.
    if (!m_areas)
    {
        m_pattern = nullptr;
        m_track = nullptr;
        return;
    }
    UpdatePatternAndTrackRefs();
}

// --- Shapes ----------------------------------------------------------------------------

std::map<int, std::string> PatternEditorGraph::CreateInsertablePatternMap()
{
    std::map<int, std::string> names;
    std::string name;
    int number = 0;
    // The end of the text closes the last name just as a comma closes the others, which is why the
    // terminator is handled before the loop ends.
    for (const char* c = kShapeNames;; ++c)
    {
        if (*c == ',' || *c == '\0')
        {
            names[number++] = name;
            name.clear();
            if (*c == '\0') break;
            continue;
        }
        // Drops the blanks after the commas and where the text is joined across source lines, so
        // the names come out without spaces.
        if (*c != ' ' && *c != '\t' && *c != '\n') name += *c;
    }
    return names;
}

const std::string& PatternEditorGraph::ToString(InsertablePattern shape)
{
    static const std::map<int, std::string> names = CreateInsertablePatternMap();
    // Lives as long as the program because the function returns a reference; an unknown shape gets
    // this empty text.
    static const std::string none;
    const auto found = names.find(shape);
    return found != names.end() ? found->second : none;
}

// Returns step and value pairs from start to the end of the pattern, with values kept between 0
// and 1. The curves begin at start but are scaled to the full n: with n = 16 and start 4, RampUp
// gives 0 at step 4 and 0.6875 at step 15. Nothing is posted here.
std::vector<std::pair<unsigned, float>> PatternEditorGraph::ComputeShape(InsertablePattern shape, unsigned n,
                                                                         unsigned start)
{
    std::vector<std::pair<unsigned, float>> out;
    // This also refuses n = 0, since start can't be below it, and so protects the division by n
    // further down.
    if (shape < 0 || shape >= kNumberOfInsertablePatterns || start >= n) return out;
    out.reserve(n);
    const auto post = [&out](unsigned step, float value) { out.emplace_back(step, std::clamp(value, 0.0f, 1.0f)); };
    const float c = 1.0f / static_cast<float>(n);
    const unsigned half = n / 2;
    // One step has no half: h is never used after its only step.
    const float h = half ? 1.0f / static_cast<float>(half) : 0.0f;
    switch (shape)
    {
    case RampUp:
    case RampDown:
    {
        float v = shape == RampUp ? 0.0f : 1.0f;
        // Each step adds one n-th, so the far end isn't quite reached: with 16 steps RampUp stops
        // at 0.9375 and RampDown at 0.0625.
        for (unsigned i = start; i < n; ++i, v = shape == RampUp ? v + c : v - c) post(i, v);
        break;
    }
    case Sine:
    case Cosine:
    {
        // One full cycle over n steps, moved from -1..1 to 0..1. With 16 steps the sine starts at
        // 0.5 and peaks at step 4; the cosine starts at 1.
        float p = 0.0f;
        for (unsigned i = start; i < n; ++i, p += c)
        {
            const float wave = shape == Sine ? std::sin(6.2831855f * p) : std::cos(6.2831855f * p);
            post(i, (wave + 1.0f) * 0.5f);
        }
        break;
    }
    case Triangle:
    {
        // With 16 steps h is 0.125: the values rise from 0 to 0.875 at step 7, reach 1 at step 8
        // and fall to 0.125 at step 15.
        float v = 0.0f;
        unsigned i = start;
        for (; i < half; ++i, v += h) post(i, v);
        // The falling half is written whole, also from a start beyond it.
        for (i = half; i < n; ++i, v -= h) post(i, v);
        break;
    }
    case SquareUp:
    case SquareDown:
    {
        float v = shape == SquareUp ? 1.0f : 0.0f;
        for (unsigned i = start; i < n; ++i)
        {
            post(i, v);
            // Changes the value for the next step once the first half is done: with 16 steps, 0 to
            // 7 get the first level and 8 to 15 the other. For a single step the unsigned
            // subtraction wraps to a huge number, so the level doesn't change.
            if (i >= half - 1u) v = shape == SquareUp ? 0.0f : 1.0f;
        }
        break;
    }
    case Alternate:
    {
        // Two ramps interleaved: the even steps fall from 1 while the odd ones rise from 0. With
        // 16 steps the values run 1, 0, 0.875, 0.125 and so on to 0.125, 0.875.
        float even = 1.0f;
        float odd = 0.0f;
        for (unsigned i = start; i < n; ++i)
        {
            if (i % 2 == 0)
            {
                post(i, even);
                even -= h;
            }
            else
            {
                post(i, odd);
                odd += h;
            }
        }
        break;
    }
    case EvenOn:
    case EvenOff:
        // The step's own number decides, not its distance from start, so EvenOn begun at step 3
        // starts with 0.
        for (unsigned i = start; i < n; ++i) post(i, (i % 2 == 0) == (shape == EvenOn) ? 1.0f : 0.0f);
        break;
    case LogCurve:
    case ExpCurve:
    {
        const float factor = shape == LogCurve ? 0.25f : 0.36787945f;
        // Starts just above zero because the logarithm of 0 is infinite. The first value is about
        // 2.3 for LogCurve and is cut to 1 by post; by step 15 of 16 LogCurve is down to about
        // 0.016.
        float u = 0.0001f;
        for (unsigned i = start; i < n; ++i, u += c) post(i, factor * std::fabs(std::log(u)));
        break;
    }
    case Pow2:
    case Pow3:
    {
        float w = 1.0f;
        for (unsigned i = start; i < n; ++i, w -= c)
        {
            // Square root or fourth root of a falling ramp: halfway, w = 0.5 gives about 0.71 or
            // 0.84. Rounding could take w slightly below zero, where the root is not a number and
            // clamp would let it through, hence the test.
            const float v = w > 0.0f ? (shape == Pow2 ? std::sqrt(w) : std::pow(w, 0.25f)) : 0.0f;
            post(i, v);
        }
        break;
    }
    case Randomise:
    {
        VFoundation::VRand random;
        for (unsigned i = start; i < n; ++i)
        {
            random.seed();
            // One step of the minimal-standard generator; its top 22 bits.
            const auto state =
                static_cast<std::uint32_t>((static_cast<std::uint64_t>(random.m_seed) * 16807u) % 2147483647u);
            post(i, static_cast<float>(state >> 9) / 4194304.0f);
        }
        break;
    }
    default: break;
    }
    return out;
}

// --- Posting ---------------------------------------------------------------------------

void PatternEditorGraph::DoSendGraphItemChangeMessage(float value, unsigned int step, Step::StepGraphItems item)
{
    // Nothing is recorded for undo here. A caller has to record once before its first post,
    // otherwise the change can't be taken back.
    if (!m_delegate) return;
    const int t = static_cast<int>(m_trackIndex);
    // The track index is sent at two positions, 1 and 4, with the step after the second. The value
    // is clamped here, so callers may pass a pointer position from outside the control.
    PatternEditMessages::Send(m_delegate, MessageType::e_setStepGraphState,
                              {m_delegate->GetCurrentEngineIndex(), t, -1,
                               m_delegate->GetCurrentPatternOfCurrentEngineIndex(), t, static_cast<int>(step)},
                              SValue(static_cast<int>(item)), SValue(std::clamp(value, 0.0f, 1.0f)), SValue(true));
}

void PatternEditorGraph::PostRange(int from, int to, float value)
{
    // Both ends are included and their order doesn't matter: 7 and 3 post steps 3 to 7, and two
    // equal numbers post one step. Drags rely on this to fill the steps a fast pointer jumped
    // over.
    for (int i = std::min(from, to); i <= std::max(from, to); ++i)
        DoSendGraphItemChangeMessage(value, static_cast<unsigned>(i), m_graphItem);
}

void PatternEditorGraph::PostDefaults(int from, int to)
{
    PostRange(from, to, Step::GetDefaultValueOfStepGraphItem(m_graphItem));
}

bool PatternEditorGraph::SendTrackMessage(uint32_t type, bool withItem)
{
    if (!m_delegate) return false;
    const int t = static_cast<int>(m_trackIndex);
    // One message does the work for the whole track or pattern, so the step position is -1. The
    // item goes along just for the command that clears a single automation lane.
    return PatternEditMessages::Send(
        m_delegate, type,
        {m_delegate->GetCurrentEngineIndex(), t, -1, m_delegate->GetCurrentPatternOfCurrentEngineIndex(), t, -1},
        withItem ? SValue(static_cast<int>(m_graphItem)) : SValue());
}

void PatternEditorGraph::DoInsertAutomation(InsertablePattern shape)
{
    const int n = StepCount();
    // The shape begins at the step the menu was opened on, or at the first step when it was opened
    // elsewhere.
    const unsigned start = m_editStep >= 0 ? static_cast<unsigned>(m_editStep) : 0u;
    for (const auto& [step, value] : ComputeShape(shape, static_cast<unsigned>(n), start))
        DoSendGraphItemChangeMessage(value, step, m_graphItem);
}

void PatternEditorGraph::DoInvertAutomation()
{
    if (!m_track) return;
    const int n = StepCount();
    for (int i = 0; i < n; ++i)
        if (const Step* step = m_track->GetStep(i))
            DoSendGraphItemChangeMessage(1.0f - step->GetGraphStatus(m_graphItem), static_cast<unsigned>(i),
                                         m_graphItem);
}

void PatternEditorGraph::DoReverseAutomation()
{
    if (!m_delegate || !m_track) return;
    const int n = StepCount();
    // All values are read before the first one is posted. Reading and posting in one loop could
    // pick up values that have just been changed. A missing step counts as holding the default.
    std::vector<float> values(static_cast<size_t>(n), Step::GetDefaultValueOfStepGraphItem(m_graphItem));
    for (int i = 0; i < n; ++i)
        if (const Step* step = m_track->GetStep(i)) values[static_cast<size_t>(i)] = step->GetGraphStatus(m_graphItem);
    for (int i = 0; i < n; ++i)
        DoSendGraphItemChangeMessage(values[static_cast<size_t>(n - 1 - i)], static_cast<unsigned>(i), m_graphItem);
}

void PatternEditorGraph::DoClearTrackAutomation() { SendTrackMessage(MessageType::e_clearTrackAutomation, true); }

void PatternEditorGraph::DoClearAllTrackAutomation() { SendTrackMessage(MessageType::e_clearAllTrackAutomation, false); }

void PatternEditorGraph::DoClearPatternAutomation()
{
    SendTrackMessage(MessageType::e_clearAllPatternAutomation, false);
}

// Names and records the undo entry for a command, and has to run before anything is posted. Codes
// without a case here keep the general name, which is also what the mouse handlers use.
bool PatternEditorGraph::RecordUndo(int command)
{
    if (!m_delegate) return false;
    const char* name = kChangedGraphs;
    switch (command)
    {
    case kResetToDefault: name = "Deleted automation data"; break;
    case kInsertShape: name = "Inserted automation pattern"; break;
    case kClearItem: name = "Cleared automation data"; break;
    case kClearTrackItems: name = "Cleared all automation data"; break;
    case kClearPatternItems: name = "Cleared patterns automation data"; break;
    case kInvertValues: name = "Inverted automation data"; break;
    case kReverseValues: name = "Reversed automation data"; break;
    default: break;
    }
    // Clearing the pattern automation is undone from a snapshot of the engine's pattern bank; the
    // other commands need just the current pattern.
    if (command != kClearPatternItems) return RecordPatternUndo(name);
    // Edits still waiting have to be in the snapshot, or undoing this command would take them back
    // as well.
    PatternEditMessages::ApplyPendingEditsIfIdle(m_delegate);
    UndoAllocator* undo = m_delegate->GetUndoAllocator();
    return undo && undo->CreatePatternBankUndo(SString(name), m_delegate->GetCurrentEngineIndex());
}

// --- Mouse -----------------------------------------------------------------------------

float PatternEditorGraph::ValueAt(const TPoint<int>& point) const
{
    // The top edge is 1 and the bottom edge 0: in a height of 200, y = 50 gives 0.75. A pointer
    // dragged outside gives values beyond that range, which are clamped on posting. The lower
    // bound of 1 avoids dividing by zero before layout.
    return 1.0f - static_cast<float>(point.y) / static_cast<float>(std::max(1, Height()));
}

// The middle line itself still counts as on: in a height of 40, y = 20 gives 1 and y = 21 gives 0.
float PatternEditorGraph::SwitchAt(const TPoint<int>& point) const { return point.y > Height() / 2 ? 0.0f : 1.0f; }

bool PatternEditorGraph::IsSwitchItem() const { return Step::GetStyleOfStepGraphItem(m_graphItem) == Step::Switch; }

bool PatternEditorGraph::OnMouseLButtonDown(const TPoint<int>& point, int modifiers)
{
    if (!m_pattern) UpdatePatternAndTrackRefs();
    // With the engine's pattern power off the press is taken but has no effect: no undo entry, no
    // drag, no value.
    if (!m_delegate || !m_delegate->IsEnginesPatternPowerEnabled(m_delegate->GetCurrentEngineIndex())) return true;
    m_leftButtonDown = true;
    m_lastPoint = point;
    // The one entry for the whole gesture; OnMouseMove posts without recording.
    RecordUndo(0);
    const ToolType tool = GetTool();
    if (tool == Pen || tool == Selection || tool == Multi)
    {
        // Left before BecomeModal, so a press on a locked track captures nothing and posts
        // nothing.
        if (IsTrackLocked()) return true;
        BecomeModal();
        m_lineMode = false;
        m_pressPoint = point;
        m_currentPoint = point;
        const int s = GetIndexOfStepFromPoint(point);
        if (s >= 0)
        {
            m_lineMode = Held(modifiers, CtrlEvent::kOption);
            m_hoverStep = s;
            // These two start out equal but serve different ends: m_editStep stays put as the
            // fixed end of a line, while m_previousDragStep follows the pointer to fill gaps.
            m_editStep = s;
            m_previousDragStep = s;
            if (IsSwitchItem())
            {
                // A press on a switch item sets on or off from the half that was hit, so there is
                // no height to draw a line from.
                m_lineMode = false;
                DoSendGraphItemChangeMessage(SwitchAt(point), static_cast<unsigned>(s), m_graphItem);
            }
            else
            {
                // Kept beyond the press: it is the value at the fixed end of a line, and the value
                // a fine drag with Shift moves on from.
                m_anchorValue = ValueAt(point);
                DoSendGraphItemChangeMessage(m_anchorValue, static_cast<unsigned>(s), m_graphItem);
                if (m_lineMode) Invalidate();
            }
        }
    }
    else if (tool == Delete)
    {
        LaunchDeleteTool(point, modifiers);
    }
    SetCursorFromTool(modifiers);
    return true;
}

void PatternEditorGraph::LaunchDeleteTool(const TPoint<int>& point, int /*modifiers*/)
{
    if (IsTrackLocked()) return;
    m_editStep = GetIndexOfStepFromPoint(point);
    BecomeModal();
    // In the Multi tool this flag is what lets OnMouseMove go on resetting steps. After a press
    // beside the steps it is false, and the drag that follows does nothing.
    m_rightButtonDown = m_editStep != -1;
    if (m_editStep == -1) return;
    m_pressPoint = point;
    // Deleting here means going back to the item's default value, not switching the step off. The
    // callers have recorded the undo entry already.
    PostDefaults(m_editStep, m_editStep);
}

bool PatternEditorGraph::OnMouseRButtonDown(const TPoint<int>& point, int modifiers)
{
    if (!m_pattern) UpdatePatternAndTrackRefs();
    // Clears what an earlier drag left, so the first delete move starts from its own step and
    // doesn't fill a range from an old one.
    m_previousDragStep = -1;
    m_brushStart = -1;
    m_brushEnd = -1;
    m_hoverStep = -1;
    m_rightButtonDown = true;
    m_pressPoint = point;
    m_currentPoint = point;
    // Remembered for the menu, whose commands arrive later and read the step from here.
    m_editStep = GetIndexOfStepFromPoint(point);
    if (GetTool() != Multi)
    {
        DoShowMenu(point);
        return true;
    }
    const bool option = Held(modifiers, CtrlEvent::kOption);
    // The mode swaps the two actions. With it on, a plain click opens the menu and Option deletes;
    // with it off, a plain click deletes and Option opens the menu.
    if (GetRightClickMode() ? option : !option)
    {
        RecordUndo(0);
        LaunchDeleteTool(point, modifiers);
    }
    else
    {
        DoShowMenu(point);
    }
    return true;
}

bool PatternEditorGraph::OnMouseRButtonUp(const TPoint<int>& /*point*/, int /*modifiers*/)
{
    // Also called by HandleControlEvent after a menu command, so it must work without a button
    // press before it. Its main duty there is to forget the edit step.
    ResignModal();
    m_rightButtonDown = false;
    m_editStep = -1;
    m_previousDragStep = -1;
    m_brushStart = -1;
    m_brushEnd = -1;
    m_hoverStep = -1;
    Invalidate();
    return true;
}

bool PatternEditorGraph::OnMouseLButtonUp(const TPoint<int>& /*point*/, int modifiers)
{
    ResignModal();
    m_leftButtonDown = false;
    m_editStep = -1;
    m_previousDragStep = -1;
    m_brushStart = -1;
    m_brushEnd = -1;
    m_hoverStep = -1;
    m_pressPoint = TPoint<int>(-1, -1);
    // The values of the line were posted during the drag. Release just has to take the guide line
    // off the screen.
    if (m_lineMode)
    {
        m_lineMode = false;
        Invalidate();
    }
    SetCursorFromTool(modifiers);
    return true;
}

bool PatternEditorGraph::OnMouseMove(const TPoint<int>& point, int modifiers)
{
    SetCursorFromTool(modifiers);
    const int s = GetIndexOfStepFromPoint(point);
    // Updated with no button held too, since the tooltip describes the step under the pointer.
    m_hoverStep = s;
    const ToolType tool = GetTool();
    // Delete drags come first because a Multi drag with the right button must not fall through to
    // the drawing code below. They put the default into the steps crossed since the last move.
    if ((tool == Multi && m_rightButtonDown) || (tool == Delete && m_leftButtonDown))
    {
        // The previous step is left alone while the pointer is outside, so the steps in between
        // are filled when it returns.
        if (s < 0) return true;
        PostDefaults(m_previousDragStep < 0 ? s : m_previousDragStep, s);
        m_previousDragStep = s;
        return true;
    }
    if (!m_leftButtonDown) return true;
    // Read on each move, so pressing or releasing Option during a drag changes between line and
    // freehand drawing.
    m_lineMode = Held(modifiers, CtrlEvent::kOption);
    if (m_lineMode)
    {
        m_currentPoint = point;
        if (s < 0)
        {
            Invalidate();
            return true;
        }
        const int a = m_editStep;
        const float v = ValueAt(point);
        // Still on the first step: the pointer sets the height at the fixed end. This test also
        // keeps the division below from having a zero divisor.
        if (s == a)
        {
            m_anchorValue = v;
            DoSendGraphItemChangeMessage(v, static_cast<unsigned>(a), m_graphItem);
        }
        else if (a != -1)
        {
            // The slope is the fall per step, and the sign of the walk is handled further down.
            // From step 2 at 0.2 to step 6 at 1.0 it is -0.2, and steps 2 to 6 get 0.2, 0.4, 0.6,
            // 0.8 and 1.0.
            const float slope = (m_anchorValue - v) / static_cast<float>(s - a);
            const int direction = s > a ? 1 : -1;
            float value = m_anchorValue;
            for (int i = a;; i += direction)
            {
                DoSendGraphItemChangeMessage(value, static_cast<unsigned>(i), m_graphItem);
                // Tested after posting, so the step under the pointer gets its value too, in
                // either direction.
                if (i == s) break;
                value = direction > 0 ? value - slope : value + slope;
            }
        }
        Invalidate();
        return true;
    }
    if (s < 0) return true;
    // A pointer that jumps from step 3 to step 6 sets steps 3 to 6 to the new value, so a quick
    // stroke leaves no holes.
    const int from = m_previousDragStep < 0 ? s : m_previousDragStep;
    if (IsSwitchItem())
    {
        PostRange(from, s, SwitchAt(point));
    }
    else
    {
        // With Shift the height no longer counts, just the movement: each pixel is 0.001, so 10
        // pixels up add 0.01 to the anchor value.
        const float v = Held(modifiers, CtrlEvent::kShift)
                            ? m_anchorValue - 0.001f * static_cast<float>(point.y - m_lastPoint.y)
                            : ValueAt(point);
        // Clamped before it is stored, so a fine drag that has hit the limit responds at once when
        // the pointer turns back.
        m_anchorValue = std::clamp(v, 0.0f, 1.0f);
        m_lastPoint = point;
        PostRange(from, s, m_anchorValue);
    }
    m_previousDragStep = s;
    return true;
}

bool PatternEditorGraph::OnMouseLButtonDblClick(const TPoint<int>& /*point*/, int /*modifiers*/) { return false; }

void PatternEditorGraph::SetCursorFromTool(int /*modifiers*/)
{
    // Just the tools numbered after Multi get the arrow; for the others the cursor is left as it
    // is.
    if (GetTool() > Multi)
        VCtrl::VMouse::SetCursor(VCtrl::VMouseCursor::SystemCursor(VCtrl::VMouseCursor::kArrowCursor));
}

// --- Menu ------------------------------------------------------------------------------

void PatternEditorGraph::DoShowMenu(const TPoint<int>& point)
{
    VCtrl::CtrlRoot* root = GetRoot();
    if (!root || !m_delegate) return;
    const int engine = m_delegate->GetCurrentEngineIndex();
    const int slot = m_delegate->GetCurrentPatternOfCurrentEngineIndex();
    const Step* pressed = m_track && m_editStep >= 0 ? m_track->GetStep(m_editStep) : nullptr;
    // With nothing selected, the step that was pressed becomes the selection, so that cut and copy
    // have something to work on. A selection that already exists is left alone.
    if (pressed && !pressed->IsEditorSelected() && m_pattern && !m_pattern->AreStepsSelectedInTheEditor())
    {
        PatternEditMessages::Send(m_delegate, MessageType::e_setStepSelectionState,
                                  {engine, -1, -1, slot, static_cast<int>(m_trackIndex), m_editStep}, SValue(true),
                                  SValue(0), SValue(0));
        // Applied before the menu reads the selection, also with the host
        // stopped. A host that stopped just now is only taken as idle once
        // the first wait has run out: the second wait drains at once.
        if (!PatternEditMessages::ApplyPendingEditsIfIdle(m_delegate))
            PatternEditMessages::ApplyPendingEditsIfIdle(m_delegate);
    }
    Clipboard* clipboard = m_delegate->GetClipboard();
    // Having a pattern isn't enough: a paste takes selected steps, so a clipboard without any
    // leaves the entry grey.
    const bool pasteable = clipboard && clipboard->HasPasteablePattern() && clipboard->GetPattern() &&
                           clipboard->GetPattern()->AreStepsSelectedInTheEditor();
    // Fetched again rather than taken from m_pattern, so it shows the selection that may just have
    // been applied.
    const StepPattern* current = m_delegate->GetPattern(engine, slot);
    const bool cutCopy = current && current->AreStepsSelectedInTheEditor();
    const bool locked = IsTrackLocked();

    const VObjectRef<VCtrl::CtrlOptionMenu> menu = root->GetOptionMenu(true, true, true, nullptr);
    if (!menu) return;
    const auto item = [this, &menu](const char* title, int id, const SValue& value, bool enabled) {
        // Choosing an entry sends the event back to this control. The command code is in the user
        // ID and its argument, such as the step or the shape, in the user value;
        // HandleControlEvent takes them apart.
        menu->AddItem(SString(title), CtrlEvent(this, SValue(id), value, this), enabled, nullptr);
    };
    item("Reset to default value", kResetToDefault, SValue(0), !locked);
    menu->AddDivider();
    // Cut and paste change the track and so respect its lock, while copy just reads and needs only
    // a selection.
    item("Cut", kCut, SValue(0), cutCopy && !locked);
    item("Copy", kCopy, SValue(0), cutCopy);
    item("Paste", kPasteAtStep, SValue(m_editStep), pasteable && !locked);
    menu->AddDivider();
    item("Clear automation track", kClearItem, SValue(0), !locked);
    item("Clear all automation tracks", kClearTrackItems, SValue(0), !locked);
    item("Clear all pattern automation tracks", kClearPatternItems, SValue(0), true);
    item("Invert automation values", kInvertValues, SValue(0), !locked);
    item("Reverse automation values", kReverseValues, SValue(0), !locked);
    menu->AddDivider();
    auto shapes = VFoundation::MakeRef<VCtrl::CtrlOptionMenu>(menu.get(), nullptr);
    // The loop number serves as both the name's key and the argument sent back, so the submenu
    // follows the enum without a table of its own.
    for (int shape = 0; shape < kNumberOfInsertablePatterns; ++shape)
        shapes->AddItem(SString(ToString(static_cast<InsertablePattern>(shape)).c_str()),
                        CtrlEvent(this, SValue(static_cast<int>(kInsertShape)), SValue(shape), this), true, nullptr);
    menu->AddSubMenu(SString("Insert"), shapes, !locked, nullptr);
    menu->Appear(point, this, 0);
}

void PatternEditorGraph::HandleControlEvent(const CtrlEvent& event)
{
    const SValue& id = event.GetUserID();
    // Command codes arrive as custom events with an integer ID. Anything else belongs to the base
    // class, and reading its ID as a command could start the wrong one.
    if (event.GetEventID() != CtrlEvent::eCustom || id.GetValueType() != SValue::kValueInt)
    {
        PatternEditorTrack::HandleControlEvent(event);
        return;
    }
    const int command = id.ValueAsInt();
    // These commands are left to the base class and turn off before RecordUndo, so no graph entry
    // is recorded here for them.
    if (command == kCopy || command == kCut || command == kPasteAtStep || command == kTool)
    {
        PatternEditorTrack::HandleControlEvent(event);
        return;
    }
    if (!m_pattern) UpdatePatternAndTrackRefs();
    // Has to come before the switch, as the cases post their changes straight away.
    RecordUndo(command);
    switch (command)
    {
    case kResetToDefault:
        // The menu may have been opened beside the steps; then there is no step to reset.
        if (m_editStep >= 0) PostDefaults(m_editStep, m_editStep);
        break;
    case kInsertShape:
    {
        const int shape = event.GetUserValue().ValueAsInt();
        // The number comes out of an event value, so its range is checked before it is cast to the
        // enum.
        if (shape >= 0 && shape < kNumberOfInsertablePatterns) DoInsertAutomation(static_cast<InsertablePattern>(shape));
        break;
    }
    case kClearItem: DoClearTrackAutomation(); break;
    case kClearTrackItems: DoClearAllTrackAutomation(); break;
    case kClearPatternItems: DoClearPatternAutomation(); break;
    case kInvertValues: DoInvertAutomation(); break;
    case kReverseValues: DoReverseAutomation(); break;
    default: break;
    }
    // Ends the right click that opened the menu. It has to stay last, because the reset and the
    // insert above still read the edit step.
    OnMouseRButtonUp(TPoint<int>(0, 0), 0);
}

// --- Drawing ---------------------------------------------------------------------------

void PatternEditorGraph::Draw(GraphicsContext& context)
{
    PatternEditorTrack::Draw(context);
    if (!m_areas || m_areas->empty()) return;
    const SColour divider = StyleColour(this, Style::colDivider);
    const Step::GraphStyle style = Step::GetStyleOfStepGraphItem(m_graphItem);
    // The centre line marks the neutral value, so just the two styles that go both ways from it
    // get one. It runs from the left edge to the end of the last step.
    if (style == Step::Bipolar || style == Step::BipolarSteps)
    {
        const GraphicsRect& last = m_areas->back();
        const int middle = Height() / 2;
        context.DrawLine(0, middle, R(last.x - 1.0f + last.width), middle, divider, 1.0f,
                         GraphicsContext::kLineStyleSolid);
    }
    // The guide from the pressed point to the pointer, drawn after the base class's content so
    // that it lies on top.
    if (m_lineMode) context.DrawLine(m_pressPoint, m_currentPoint, divider, 1.0f, GraphicsContext::kLineStyleSolid);
}

void PatternEditorGraph::DrawStep(GraphicsContext& context, const GraphicsRect& r, const Step& step, bool dimmed)
{
    // A dimmed step is passed on as not to be drawn, so it shows no graph at all.
    DrawStepGraph(context, r, step, m_graphItem, !dimmed);
}

void PatternEditorGraph::DrawStepGraph(GraphicsContext& context, const GraphicsRect& area, const Step& step, int item,
                                       bool draw)
{
    // The item comes in as a plain number and is checked before the cast.
    if (!draw || item < 0 || item >= Step::kNumberOfGraphItems) return;
    const auto graphItem = static_cast<Step::StepGraphItems>(item);
    const float value = step.GetGraphStatus(graphItem);
    SColour colour = StyleColour(this, Style::colStep);
    // A step that is off keeps its graph at an eighth of the opacity, so its values can be seen
    // while it is silent.
    if (!step.IsStepOn()) colour.fSetAlpha(0.125f);
    const float x = area.x;
    const float y = area.y;
    const float w = area.width;
    const float h = area.height;
    // The corner radius is 2 from a height of 4 upwards; below that the division truncates to 0
    // and the corners are square.
    const int radius = h / 2.0f >= 2.0f ? 2 : std::max(0, Truncate(h / 4.0f));
    const int X = R(x + 2.0f);
    const int W = std::max(1, R(w - 4.0f));
    switch (Step::GetStyleOfStepGraphItem(graphItem))
    {
    case Step::Unipolar:
    {
        const int q = Step::GetGraphQuantization(graphItem);
        // Quantised items show the level that is reached: with 4 levels, 0.6 is drawn as 0.5. A
        // quantisation below 1 means a continuous value.
        const float shown = q >= 1 ? std::floor(value * static_cast<float>(q)) / static_cast<float>(q) : value;
        // At least one pixel high, so a value of 0 still shows where the step is. The bar grows
        // upwards from a fixed bottom edge.
        const int b = std::max(1, Truncate(shown * static_cast<float>(R(h - 3.0f))));
        context.DrawRoundedRectSolid(X, R(y + h - 2.0f) - b, W, b, radius, colour);
        return;
    }
    case Step::Bipolar:
    {
        const int m = R(y + h / 2.0f);
        if (value > 0.5f)
        {
            // For y = 0 and a height of 40 the middle is 20: a value of 0.75 gives a bar 9 high
            // from 11 to 20, and 1 reaches up to 2. Exactly 0.5 draws neither bar.
            const int top = std::max(0, m - Truncate(2.0f * static_cast<float>(m - 2) * (value - 0.5f)));
            context.DrawRoundedRectSolid(X, top, W, m - top, radius, colour);
        }
        else if (value < 0.5f)
        {
            // The same area with 0.25 gives d = 10 and a bar 9 high starting at 21. The minimum of
            // 2 keeps at least one pixel for values just below the middle.
            const int d = static_cast<int>(std::floor(static_cast<float>(m) * (1.0f - 2.0f * value)));
            context.DrawRoundedRectSolid(X, m + 1, W, std::max(2, d) - 1, radius, colour);
        }
        return;
    }
    case Step::Switch:
    {
        if (value < 0.5f) return;
        if (graphItem == Step::Reverse)
        {
            const float d = static_cast<float>(R(w / 6.0f));
            const GraphicsContext::PathHandle handle = context.CreateGraphicsPath();
            if (const auto path = handle.lock())
            {
                // A triangle with its tip at the left, pointing against the direction of play.
                path->OpenSubpath(VCtrl::GraphicsPoint(x + d, y + h / 2.0f));
                path->AddLine(VCtrl::GraphicsPoint(x + w - d, y + h / 4.0f));
                path->AddLine(VCtrl::GraphicsPoint(x + w - d, y + 3.0f * h / 4.0f));
                path->Close();
                context.DrawPathSolid(handle, colour);
            }
            // Destroyed outside the test above, so the handle is released whether or not its path
            // could be locked.
            context.Destroy(handle);
            return;
        }
        const int x0 = R(x + 2.0f);
        const int y0 = R(y + 1.0f);
        const int g = R(h - 3.0f);
        const int a = g / 4;
        // The three points of a tick: a short stroke down to the right and a longer one up. With W
        // = 16 and g = 32 they lie at 4,18 then 6,24 then 12,8, counted from x0 and y0.
        const TPoint<int> p1(x0 + W / 8 - 2 + W / 4, y0 + g / 2 + W / 8);
        const TPoint<int> p2(x0 + W / 2 - 2, y0 + 3 * a);
        const TPoint<int> p3(x0 + W / 8 - 2 + 3 * (W / 4), y0 + a);
        context.DrawLine(p1, p2, colour, 5.0f, GraphicsContext::kLineStyleSolid);
        context.DrawLine(p2, p3, colour, 5.0f, GraphicsContext::kLineStyleSolid);
        return;
    }
    case Step::Count:
    {
        int n = 0;
        int p = 0;
        if (graphItem == Step::ForcedLayer || graphItem == Step::Repeats)
        {
            n = graphItem == Step::ForcedLayer ? Convertor::ConvertNormalisedValueToForcedLayer(value)
                                               : Convertor::ConvertNormalisedValueToRepeats(value);
            // One block is an eighth of the usable height for these two items and a third for the
            // others: 24 pixels give blocks of 3 or 8.
            p = Truncate(static_cast<float>(R(h - 3.0f)) * 0.125f);
        }
        else
        {
            // Three states, as in the tooltip: 0 gives one block, 0.5 two and 1 three.
            n = static_cast<int>(std::floor(2.0f * value + 1.0f));
            p = Truncate(static_cast<float>(R(h - 3.0f)) * 0.33333334f);
        }
        int top = R(y + h - 1.0f - static_cast<float>(p));
        // Stacked upwards from the bottom; each block is drawn 2 pixels short of its share, which
        // leaves the gap between them.
        for (int k = 0; k < n; ++k, top -= p) context.DrawRectSolid(X, top, W, p - 2, colour);
        return;
    }
    case Step::BipolarSteps:
    {
        const bool pitch = graphItem == Step::PitchCoarse;
        const double s = pitch ? Convertor::ConvertNormalisedValueToPitch(value, true)
                               : Convertor::ConvertNormalisedValueToOctave(value, false);
        // Zero is tested with a small tolerance because it comes out of a conversion. Without this
        // the downward loop below would still draw its first block.
        if (std::fabs(s) < 0.000001) return;
        // Integer division, so the block height is rounded down: a height of 50 gives pitch blocks
        // of 2 pixels, and 51 gives octave blocks of 6.
        const int p = pitch ? R(h - 2.0f) / 24 : R(h - 3.0f) / 8;
        const float middle = y + h / 2.0f;
        if (s > 0.0)
        {
            int top = R(middle - static_cast<float>(p));
            // Counts whole units, so 2.7 draws two blocks and 0.5 draws none.
            for (int k = 0; k < Truncate(s); ++k, top -= p) context.DrawRectSolid(X, top, W, p - 1, colour);
            return;
        }
        // Downwards, a started unit counts: -2 draws two blocks and -0.5 draws one.
        int top = R(middle + 2.0f);
        // The first block always; one more for each further unit passed.
        for (int k = 0; k == 0 || s < -static_cast<double>(k); ++k, top += p)
            context.DrawRectSolid(X, top, W, p - 1, colour);
        return;
    }
    default: return;
    }
}

// --- Tooltip ---------------------------------------------------------------------------

void PatternEditorGraph::GetToolTipText(const VCtrl::CToolTipProviderRequest& request, VString& text, TRect<int>& rect)
{
    if (m_hoverStep < 0 || !m_track)
    {
        text = VString("");
        return;
    }
    const int step = m_hoverStep >= StepCount() ? 0 : m_hoverStep;
    const Step* s = m_track->GetStep(step);
    if (!s)
    {
        text = VString("");
        return;
    }
    const SString value = ValueText(m_graphItem, s->GetGraphStatus(m_graphItem));
    // Steps are counted from 1 in the text and from 0 in the code.
    text = SString::WithFormat<kText * 4>("%s: step %d to %s", Step::ToString(m_graphItem).c_str(), step + 1,
                                          value.CString());
    rect.x = request.GetMousePosition().x - X() - Width() / 2;
    rect.y = 0;
}

SString PatternEditorGraph::ValueText(Step::StepGraphItems item, float value) const
{
    // Items with a wording of their own are handled here; the sends, the cutoff and the effect
    // blocks follow below, where they are told apart by range. An empty result means the item has
    // no value text.
    switch (item)
    {
    case Step::Volume: return SString::WithFormat<kText>("%d", Truncate(value * 127.0f));
    case Step::Pan:
    {
        VString out;
        VCtrl::ToolTipPanProvider::GetToolTipText(VString(""), value, out);
        return out;
    }
    case Step::Repeats:
        return SString::WithFormat<kText>("%d repeats", Convertor::ConvertNormalisedValueToRepeats(value));
    // The middle is no shift: 0.75 reads +0.50 step and 0.25 reads -0.50 step.
    case Step::Shift: return SString::WithFormat<kText>("%+0.2f step", 2.0 * value - 1.0);
    case Step::Reverse: return SString(std::fabs(value) >= 0.000001f ? "Reversed" : "Forward");
    case Step::Octave:
        return SString::WithFormat<kText>("%+d oct", Truncate(Convertor::ConvertNormalisedValueToOctave(value, true)));
    case Step::PitchCoarse:
        return SString::WithFormat<kText>("%+d st", Truncate(Convertor::ConvertNormalisedValueToPitch(value, true)));
    case Step::PitchFine:
    {
        VString out;
        ToolTipFinePitchProvider::GetToolTipText(VString(""), value, VString(" cents"), out);
        return out;
    }
    // The value is shown as a signed distance from the middle: 0.75 reads +50%, and 0.5 reads +00%
    // because the format pads to three places.
    case Step::StartPoint: return SString::WithFormat<kText>("%+03d%%", Truncate((value - 0.5f) * 200.0f));
    case Step::Duration:
    case Step::FilterResonance:
    case Step::FilterDrive:
    case Step::Probability: return SString::WithFormat<kText>("%03d%%", Truncate(value * 100.0f));
    case Step::Link:
    case Step::LoopStart:
    case Step::LoopEnd: return SString();
    case Step::FilterAlgorithm: return FilterAlgorithmText(value);
    case Step::ForcedLayer:
    {
        const int layer = Convertor::ConvertNormalisedValueToForcedLayer(value);
        return layer == 0 ? SString("Unforced") : SString::WithFormat<kText>("Layer %d", layer);
    }
    default: break;
    }
    // The same signed scale for the cutoff and for the sends, which are the items from Send1 up to
    // the first effect block.
    if (item == Step::FilterCutoff || (item >= Step::Send1 && item < Step::Fx1Active))
        return SString::WithFormat<kText>("%+03d%%", Truncate(value * 200.0f - 100.0f));
    switch (FxKind(item))
    {
    case 0:
    {
        static const char* const kActive[] = {"As Effect", "Active", "Inactive"};
        // Must split the range as DrawStepGraph does, so text and blocks agree: 0 is As Effect,
        // 0.5 Active and 1 Inactive.
        const int k = static_cast<int>(std::floor(2.0f * value + 1.0f));
        return k >= 1 && k <= 3 ? SString(kActive[k - 1]) : SString();
    }
    case 1: return SString::WithFormat<kText>("%03d%%", Truncate(value * 100.0f));
    case 2:
    {
        VString out;
        VCtrl::ToolTipDBUnityProvider::GetToolTipText(VString(""), value, out);
        return out;
    }
    case -1: return SString();
    default:
    {
        SString text = SString::WithFormat<kText>("%03d%%", Truncate(value * 100.0f));
        // The percentage alone says little for an effect parameter, so the resulting setting is
        // added on a second line when the effect can be found.
        const SString effective = EffectiveText(item, value);
        if (!effective.IsEmpty())
        {
            text += "\nEffective: ";
            text += effective;
        }
        return text;
    }
    }
}

SString PatternEditorGraph::EffectiveText(Step::StepGraphItems item, float value) const
{
    if (!m_delegate) return SString();
    int slot = -1;
    int parameter = -1;
    // Both numbers start at -1 and are tested after the call, so an item that belongs to no effect
    // parameter gives an empty text.
    Step::ConvertFXIndex(item, slot, parameter);
    if (slot < 0 || parameter < 0) return SString();
    const VObjectRef<Effect> effect =
        m_delegate->GetEffect(m_delegate->GetCurrentEngineIndex(), static_cast<int>(m_trackIndex), -1, slot);
    if (!effect) return SString();
    SString text;
    // The automation scales the effect's current setting instead of replacing it: a setting of 0.8
    // with a step value of 0.5 is shown as the text for 0.4.
    effect->GetStringParameter(
        parameter, text,
        effect->GetParameter(static_cast<unsigned>(parameter), Defines::ActualParameter) * value);
    return text;
}

SString PatternEditorGraph::FilterAlgorithmText(float value) const
{
    const VObjectRef<Pad> pad = GetPad();
    if (!pad) return SString();
    const unsigned valid = pad->GetNumberOfLayersWithValidAudioFiles();
    // Without a layer that has audio there is no algorithm to go by, so the value is read on the
    // state variable scale.
    if (valid == 0) return ModeText<StateVariableFilter>(Truncate(value * 10.0f));
    SString text;
    for (int slot = 0; slot < kLayerSlots; ++slot)
    {
        const VObjectRef<Layer> layer = pad->GetLayer(static_cast<unsigned>(slot));
        if (!layer) continue;
        SString layerText;
        // The algorithm is stored as a value from 0 to 1 and picks one of four: 0, a third, two
        // thirds and 1 round to 0, 1, 2 and 3.
        switch (std::lround(3.0f * layer->GetLayerParameter(Layer::FilterAlgorithm, Defines::ActualParameter)))
        {
        // One step value means a different mode on each algorithm, as the scales differ: 0.5 is
        // index 11 here, 5 for the next case and 2 for the one after. Index 0 follows the layer.
        case 0: layerText = ModeText<SH101Filter>(Truncate(value * 22.0f)); break;
        case 1: layerText = ModeText<StateVariableFilter>(Truncate(value * 10.0f)); break;
        case 2: layerText = ModeText<MS20Filter>(Truncate(value * 4.0f)); break;
        case 3:
        {
            static const char* const kShaper[] = {"As layer setup", "Positive", "Negative"};
            const int k = Truncate(value * 3.0f);
            // A value of exactly 1 gives 3, which is past the table; the test then leaves the text
            // empty.
            if (k >= 0 && k < 3) layerText = SString(kShaper[k]);
            break;
        }
        default: break;
        }
        if (layerText.IsEmpty()) continue;
        // With a single valid layer the mode stands alone, as there is nothing to tell it apart
        // from.
        if (valid == 1 && text.IsEmpty())
        {
            text = layerText;
            continue;
        }
        // The first of several layers opens with a colon and a new line, so the list starts below
        // the tooltip's own line; the later ones just start a new line.
        text += valid > 1 && text.IsEmpty() ? ":\n" : "\n";
        text += SString::WithFormat<kText>("Layer %d:", slot + 1);
        text += layerText;
    }
    return text;
}
