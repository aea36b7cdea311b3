// The pattern editor's selection edits, applied to the live pattern on the
// audio thread: moves, copies, nudges and selections.
#include "Torva.h"

#include "Engine.h"
#include "EngineState.h"
#include "MessageType.h"
#include "StepPattern.h"

using MT = MessageType::EMessageType;

// Engine and pattern come from message indices 0 and 3, and a message that names neither properly
// changes nothing. Each edit is left to StepPattern; this code only chooses the call and the
// redraw that follows. Edits to one track post a track notice, and only while that engine and
// pattern are on view. The others go through PostPatternChangedMessage, which folds several
// changes into one notice.
void Torva::HandlePatternEditingMessage(VMessaging::Message* message) noexcept
{
    const int engine = message->GetMessageIndex(0);
    const int patternIndex = message->GetMessageIndex(3);
    const int track = message->GetMessageIndex(4);
    Engine* owner = GetEngine(engine);
    if (!owner || patternIndex < 0 || patternIndex >= EngineState::kNumberOfPatterns) return;
    StepPattern* pattern = owner->GetPatternPtr(static_cast<unsigned>(patternIndex));
    if (!pattern) return;
    // Index 4 is no reason to return early: the nudges of a selection or pattern, the moves and
    // the clearing of selections never read the track.
    const bool trackInRange = track >= 0 && track < static_cast<int>(StepPattern::kMaxTracks);

    // Only the track on view is redrawn.
    auto trackChanged = [&]() noexcept {
        const EngineState& state = owner->GetEngineState();
        if (engine != GetCurrentEngine() || state.GetCurrentPattern() != patternIndex) return;
        PostNoticeToEditor(MT::e_updateTrack, {engine, track, -1, patternIndex, track, -1}, {-1, -1, -1});
    };

    switch (message->GetMessageType())
    {
    case MT::e_nudgeTrackForward:
    case MT::e_nudgeTrackBackwards:
        if (!trackInRange) break;
        pattern->NudgeTrack(message->GetMessageType() == MT::e_nudgeTrackForward, static_cast<unsigned>(track), false);
        trackChanged();
        break;
    case MT::e_nudgeSelectedForward:
    case MT::e_nudgeSelectedBackwards:
        pattern->NudgeSelected(message->GetMessageType() == MT::e_nudgeSelectedForward);
        PostPatternChangedMessage();
        break;
    case MT::e_nudgePatternForward:
    case MT::e_nudgePatternBackwards:
        pattern->NudgePattern(message->GetMessageType() == MT::e_nudgePatternForward);
        PostPatternChangedMessage();
        break;
    case MT::e_clearPatternSelections:
        // ClearEditorSelections reports whether a redraw is due, so clearing when it returns false
        // posts nothing.
        if (pattern->ClearEditorSelections()) PostPatternChangedMessage();
        break;
    case MT::e_selectTrackSteps:
        pattern->SelectAllStepsOnTrack(track);
        if (trackInRange) trackChanged();
        break;
    case MT::e_moveSelectedStepsInPattern:
    case MT::e_copyMoveSelectedStepsInPattern:
        // Both types take the same two offsets from values 0 and 1; the last argument alone tells
        // a copy from a move.
        pattern->ShiftEditorSelectedSteps(message->GetMessageValue(0).ValueAsInt(),
                                          message->GetMessageValue(1).ValueAsInt(),
                                          message->GetMessageType() == MT::e_copyMoveSelectedStepsInPattern);
        PostPatternChangedMessage();
        break;
    default:
        break;
    }
}
