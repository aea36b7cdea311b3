#pragma once
// The multi-track step editor. For now only the record its step rows fill
// when a drag of selected steps starts, moves and ends; the editor itself
// grows here with the pattern page. Editor thread.

#include "VObject.h"

namespace VCtrl {
class Ctrl;
}

class PatternEditor
{
public:
    // Sent as the object of a row's custom event (user id 11 start, 12 move,
    // 13 end). Each row owns one and refills it for every notice; the editor
    // reads it only while handling the notice. Not made by class name.
    class PatternEditorDragInfo : public VFoundation::VObject
    {
    public:
        V_DECLARE_CLASS(PatternEditorDragInfo)

        PatternEditorDragInfo();
        ~PatternEditorDragInfo() override;

        VCtrl::Ctrl* source = nullptr; // the row the drag began in; not owned
        int startTrack = 0;
        int startStep = 0;
        int currentStep = 0; // -1 while over no step
        // Set in the start and end notices, clear in moves: while it is set
        // the editor works out no change of track.
        bool started = false;
        // Relative to the source row.
        int pointerX = 0;
        int pointerY = 0;
        int modifiers = 0; // of the last pointer event: 1 shift, 2 control, 4 option, 8 command
        bool copy = false; // option held: the steps are copied, not moved
    };
};
