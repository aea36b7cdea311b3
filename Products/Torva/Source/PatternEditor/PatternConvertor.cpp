/*
 * Rebuilds patterns with another step count and resolution. Apply reads the controls, records the
 * undo entry, and then sends each pattern through BuildConverted, which fills a fresh pattern and
 * only reads the source. Notes are mapped by their place relative to the whole pattern, so they
 * spread over the new length. A note is a head step plus the tied steps after it; it is measured
 * as one length, scaled, and written out again as a head with new followers.
 */
#include "PatternConvertor.h"

#include "AnimationCurves.h"
#include "CtrlButton.h"
#include "CtrlPopupButton.h"
#include "CtrlStyle.h"
#include "CtrlValueBox.h"
#include "CtrlValueStepper.h"
#include "Engine.h"
#include "EngineState.h"
#include "IEditorDelegate.h"
#include "MessageType.h"
#include "PatternEditMessages.h"
#include "Paths.h"
#include "Step.h"
#include "SynthEditorBase.h"
#include "Track.h"
#include "UndoAllocator.h"

#include <algorithm>
#include <cmath>

using VCtrl::CtrlEvent;
using VFoundation::SString;
using VFoundation::SValue;
using VFoundation::VObjectRef;

V_IMPLEMENT_CLASS(PatternConvertor, VCtrl::CtrlPanel)

PatternConvertor::PatternConvertor(VFoundation::VClass* cls) : CtrlPanel(cls ? cls : TheClass())
{
    LoadSkin();
    SetStyleAttribute(VCtrl::CtrlStyle::colFill, VCtrl::SColour(0, 0, 0, 0));
    SetStyleAttribute(VCtrl::CtrlStyle::optDrawBorder, false);
}

PatternConvertor::~PatternConvertor() = default;

void PatternConvertor::LoadSkin()
{
    SString skin = Paths::GetResourcePath();
    if (!skin.IsEmpty())
    {
        skin.AppendPathComponent(SString(kSkinFolder));
        skin.AppendPathComponent(SString(kSkinName));
        InitializeSkinFromXMLDefinitionFileNamed(skin, true, true, false, false);
    }
    // Cancel and Apply report to this panel; the other three need no listener, because their
    // values are read when Apply is pressed.
    Connect(&m_cancel, SString("CancelButton"), 0, this);
    Connect(&m_apply, SString("ApplyButton"), 0, this);
    Connect(&m_resolution, SString("RezCombo"), 0, nullptr);
    Connect(&m_steps, SString("NumStepsBox"), 0, nullptr);
    Connect(&m_applyToAll, SString("ApplyToAll"), 0, nullptr);
    // Cancel and Apply act on each click; they stay off.
    for (VCtrl::CtrlButton* button : {m_cancel, m_apply})
        if (button) button->SetIsMomentary(true);
    if (m_resolution)
    {
        // Items are added in enum order, so an item's index is its Resolution value.
        // DoPatternConversion casts the index straight back and relies on this.
        m_resolution->RemoveAllItems();
        for (int r = 0; r < StepPattern::kNumberOfResolutions; ++r)
            m_resolution->AddItem(SString(StepPattern::ToString(static_cast<StepPattern::Resolution>(r)).c_str()));
        m_resolution->SetValue(static_cast<int>(StepPattern::Sixteenth));
    }
    if (m_steps)
    {
        m_steps->SetValueConvertor(&VCtrl::CtrlValueBoxIntConvertor::ms_defaultConvertor);
        m_steps->SetMinMax(static_cast<float>(kMinSteps), static_cast<float>(kMaxSteps), 1.0f);
        m_steps->TakeTextLookFromStyle();
        m_steps->SetValue(static_cast<int>(StepPattern::kDefaultNumberOfSteps));
    }
    if (m_applyToAll)
    {
        m_applyToAll->SetIsMomentary(false);
        m_applyToAll->SetValue(false);
    }
}

void PatternConvertor::Show()
{
    SynthEditorBase* editor = m_delegate ? m_delegate->GetSynthEditorBase() : nullptr;
    if (!editor) return;
    editor->AddDialogControlWithAnimation(this, Ctrl::Top, kAnimationMs, &VCtrl::AnimationCurves::Exponential, true);
}

void PatternConvertor::Close()
{
    SynthEditorBase* editor = m_delegate ? m_delegate->GetSynthEditorBase() : nullptr;
    if (!editor) return;
    editor->RemoveDialogControlWithAnimation(this, Ctrl::Top, kAnimationMs, &VCtrl::AnimationCurves::Logarithmic);
}

void PatternConvertor::HandleControlEvent(const CtrlEvent& event)
{
    if (event.GetEventID() != CtrlEvent::eValueChanged) return;
    // The second half of each test keeps an event without a sender from matching a control the
    // skin did not supply.
    if (event.GetSender() == m_cancel && m_cancel)
        Close();
    else if (event.GetSender() == m_apply && m_apply)
    {
        DoPatternConversion();
        Close();
    }
}

// A control missing from the skin falls back to its default, and values are clamped before use.
// The undo entry has to come before the conversion, while the old patterns are still in place.
void PatternConvertor::DoPatternConversion()
{
    if (!m_delegate) return;
    const int steps = m_steps ? std::clamp(m_steps->IntValue(), kMinSteps, kMaxSteps)
                              : static_cast<int>(StepPattern::kDefaultNumberOfSteps);
    const int r = m_resolution ? m_resolution->IntValue() : static_cast<int>(StepPattern::Sixteenth);
    const auto resolution = static_cast<StepPattern::Resolution>(
        std::clamp(r, 0, static_cast<int>(StepPattern::kNumberOfResolutions) - 1));
    const bool all = m_applyToAll && m_applyToAll->BoolValue();
    const int engine = m_delegate->GetCurrentEngineIndex();
    const int p = m_delegate->GetCurrentPatternOfCurrentEngineIndex();
    UndoAllocator* undo = m_delegate->GetUndoAllocator();
    if (all)
    {
        // One bank entry covers the whole loop, so a single undo brings back all the slots.
        if (undo) undo->CreatePatternBankUndo(SString("Converted all patterns timing"), engine);
        for (int slot = 0; slot < static_cast<int>(EngineState::kNumberOfPatterns); ++slot)
            DoConvertPattern(slot, steps, resolution);
        return;
    }
    if (undo) undo->CreatePatternUndo(SString("Converted pattern timing"), engine, p);
    if (p >= 0 && p < static_cast<int>(EngineState::kNumberOfPatterns)) DoConvertPattern(p, steps, resolution);
}

// The pattern in use is not edited: a complete replacement is built first and then posted in one
// message.
bool PatternConvertor::DoConvertPattern(int p, int steps, StepPattern::Resolution resolution)
{
    if (!m_delegate) return false;
    const int engine = m_delegate->GetCurrentEngineIndex();
    const StepPattern* source = m_delegate->GetPattern(engine, p);
    // A locked pattern keeps what the user locked.
    if (!source || source->IsObjectLocked()) return false;
    VObjectRef<StepPattern> converted =
        BuildConverted(*source, m_delegate->GetEngine(engine), static_cast<unsigned>(p), steps, resolution);
    if (!converted) return false;
    return PatternEditMessages::Send(m_delegate, MessageType::e_setPattern, {engine, -1, -1, p},
                                     SValue(converted.get()));
}

namespace {

// Writes the note's length from new step `head` on: at most one step as the
// head's Duration, otherwise tied followers of a full step each and a last
// one with the rest, never past the last step.
void WriteLength(Track& track, const Step& sourceHead, int head, int count, double length)
{
    // Example for a length of 2.5: rest is 1.5 and there are two followers, the first with
    // Duration 1.0 and the second with 1.5 - 1 = 0.5. The head's own Duration is not touched here,
    // as a note with followers is measured by their count and the last one's Duration.
    Step* first = track.GetStep(head);
    if (!first) return;
    if (length <= 1.0)
    {
        first->SetGraphStatus(Step::Duration, static_cast<float>(std::max(length, 0.0)));
        return;
    }
    const double rest = length - 1.0;
    // The small subtraction absorbs rounding: a rest of 2.0000000001 gives two followers, not a
    // third of almost no length.
    const int followers = static_cast<int>(std::ceil(rest - 1e-9));
    for (int k = 1; k <= followers; ++k)
    {
        const int at = head + k;
        // A note reaching past the end is cut there and does not wrap round to step 0.
        if (at >= count) break;
        Step* follower = track.GetStep(at);
        if (!follower) break;
        // The follower starts as a copy of the whole head, so the on state, the tie and the
        // Duration must be set after the copy.
        follower->CopyFrom(sourceHead, true);
        follower->SetStepOn();
        follower->SetTied();
        const double duration = k < followers ? 1.0 : rest - static_cast<double>(followers - 1);
        follower->SetGraphStatus(Step::Duration, static_cast<float>(std::clamp(duration, 0.0, 1.0)));
    }
}

} // namespace

VObjectRef<StepPattern> PatternConvertor::BuildConverted(const StepPattern& source, Engine* engine, unsigned slot,
                                                         int steps, StepPattern::Resolution resolution)
{
    // S is the old step count and N the new one. A source without steps gives a null reference,
    // which DoConvertPattern treats as nothing to post.
    const int S = static_cast<int>(source.GetNumberOfSteps());
    const int N = std::clamp(steps, kMinSteps, kMaxSteps);
    if (S <= 0) return {};
    auto converted = VFoundation::MakeRef<StepPattern>(engine, slot);
    // Only N steps per track: a converted pattern costs what it holds.
    converted->AllocateAllTracks(static_cast<unsigned>(N));
    converted->CopyStateFrom(source);
    for (unsigned t = 0; t < StepPattern::kMaxTracks; ++t)
    {
        Track* to = converted->GetTrackPtr(t);
        const Track* from = source.GetTrackPtr(t);
        if (!to || !from) continue;
        to->CopyMixFrom(*from);
        to->CopyLockFrom(*from);
    }
    // Count, track lengths and resolution are set after CopyStateFrom, so that the new values are
    // the ones that last, and before the new length is read below, since that depends on them.
    converted->SetNumberOfSteps(N, true);
    for (unsigned t = 0; t < StepPattern::kMaxTracks; ++t)
        if (Track* to = converted->GetTrackPtr(t)) to->SetTrackLength(static_cast<unsigned>(N));
    converted->SetResolution(resolution);

    const double Ls = source.GetPatternLengthInQN();
    const double Ln = converted->GetPatternLengthInQN();
    if (Ls <= 0.0 || Ln <= 0.0) return converted;
    // a and b are the quarter notes per old and per new step. In the product below the lengths
    // cancel out and N / S remains: going from 16 to 32 steps gives 2, so a note on step 4 moves
    // to step 8 whatever the resolution.
    const double a = Ls / S;
    const double b = Ln / static_cast<double>(static_cast<float>(N));
    const double ratio = Ln / Ls;
    const double newStepsPerSourceStep = ratio * a * (1.0 / b);

    for (unsigned t = 0; t < StepPattern::kMaxTracks; ++t)
    {
        const Track* from = source.GetTrackPtr(t);
        Track* to = converted->GetTrackPtr(t);
        if (!from || !to) continue;
        for (int A = 0; A < S;)
        {
            const Step* head = from->GetStep(A);
            if (!head || !head->IsStepOn())
            {
                ++A;
                continue;
            }
            int m = 0;
            for (int k = A + 1; k < S; ++k)
            {
                const Step* next = from->GetStep(k);
                if (!next || !next->IsTiedToPrevious()) break;
                ++m;
            }
            const float s = head->GetGraphStatus(Step::Shift);
            // Shift 0.5 is on the grid, 0 a whole step early and 1 a whole step late, so despite
            // its name the value is positive for a late note.
            const float early = static_cast<float>((2.0f * s - 1.0f) * a);
            const float q = static_cast<float>(early + static_cast<double>(A) * a);
            const double x = static_cast<double>(q) * ratio * (1.0 / b);
            // Truncating, not rounding down, keeps a note just before the start on step 0: x =
            // -0.25 gives whole 0 and f = -0.25.
            const double whole = std::trunc(x);
            const double f = x - whole;
            const int J = static_cast<int>(std::clamp(whole, 0.0, static_cast<double>(N - 1)));
            Step* target = to->GetStep(J);
            if (target)
            {
                // When the count shrinks, two notes can meet on one step and the later one
                // replaces the earlier: from 16 to 8, steps 2 and 3 give x = 1.0 and 1.5, both
                // step 1.
                target->CopyFrom(*head, true);
                // The inverse of the Shift reading above: from 16 to 8 steps, an unshifted note on
                // step 3 has x = 1.5, so it goes to step 1 with Shift 0.75, half a step late.
                target->SetGraphStatus(Step::Shift, static_cast<float>((f + 1.0) / 2.0));
                // A head can carry a tie itself, for instance on step 0 with nothing before it;
                // here it has to begin a note.
                target->SetUnTied();
                // The length in source steps: the head's Duration, or the
                // followers and the last one's Duration.
                double length = head->GetGraphStatus(Step::Duration);
                if (m > 0)
                {
                    const Step* last = from->GetStep(A + m);
                    // The head and all followers but the last count as full steps: two followers,
                    // the last at 0.5, make 2 + 0.5 = 2.5.
                    length = static_cast<double>(m) + (last ? last->GetGraphStatus(Step::Duration) : 1.0);
                }
                WriteLength(*to, *head, J, N, length * newStepsPerSourceStep);
            }
            // Skips the followers already measured, which would otherwise be taken for notes of
            // their own.
            A += m + 1;
        }
    }
    converted->ClearEditorSelections();
    return converted;
}
