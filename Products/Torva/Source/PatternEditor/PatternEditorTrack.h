#pragma once
// One row of the step grid: the steps of one track (track n belongs to pad n)
// of the current engine's current pattern, the playing step, the shading past
// the track's length and the handle that sets that length. The row keeps no
// copy of the steps: it holds the live pattern and track and reads them
// without locks as it draws; every change leaves as a message to the audio
// side. The step editor owns the rows, lays them out and hands them one
// shared list of step rectangles. Made in code, never from a skin. Editor
// thread.

#include "Ctrl.h"
#include "CtrlButton.h"
#include "CtrlEvent.h"
#include "EditorDelegateUser.h"
#include "ICtrlListener.h"
#include "ILearnDelegate.h"
#include "PatternEditor.h"
#include "Step.h"

#include <memory>
#include <vector>

class Binding;
class Pad;
class StepPattern;
class Track;

class PatternEditorTrack : public VCtrl::Ctrl,
                           public VCtrl::ICtrlListener,
                           public EditorDelegateUser,
                           public ILearnDelegate
{
public:
    V_DECLARE_CLASS(PatternEditorTrack)

    enum ToolType : int
    {
        Pen = 0,
        Delete = 1,
        Selection = 2,
        Multi = 3,
    };
    // One rectangle per step, in step order, in the row's coordinates.
    using StepAreas = std::shared_ptr<std::vector<VCtrl::GraphicsRect>>;

    // cls: a subclass's record (null: this class's). Takes the style
    // "TrackStyle" and makes the handle.
    PatternEditorTrack(unsigned int track, VFoundation::VClass* cls = nullptr);
    ~PatternEditorTrack() override;

    // The user ids of the row's custom events (event id 0x4000000): the step
    // editor's own commands, passed on unchanged to the row's listeners,
    // and the row's commands, carried out here. The user value is the
    // argument.
    enum Command : int
    {
        kCopy = 0,
        kCut = 1,
        kPasteAtStep = 2, // int: the step
        kDuplicate = 3,
        kTool = 7,
        kDragEditItem = 10,
        kLockTrack = 9000,      // the track's lock turned over
        kUnlockAllTracks = 9001,
        kLockTrackAndPad = 9002, // each turned over from its own state
        kInsertTemplate = 9003,  // int: the template's index
        kClearTrack = 9004,
        kClearPattern = 9005,
        kQuantizeTrackTiming = 9006,
        kResetTrackVelocity = 9007,
        kQuantizePatternTiming = 9008,
        kResetPatternVelocity = 9009,
        kExtractGroove = 9010, // to the editor side, not the audio thread
        kDeleteStep = 9011,    // int: the step; a whole tied note on a pad with lengths
        kSelectPad = 9012,
    };

    // Custom events only; any other event and any user id outside Command
    // change nothing.
    void HandleControlEvent(const VCtrl::CtrlEvent& event) override;
    // Resets the press state to idle and redraws.
    virtual void SetTool(ToolType tool);
    // Redraws area[first] or the box over area[first] .. area[last]; the
    // whole row when the pair is out of range or reversed.
    virtual void InvalidateSpecifiedSteps(int first, int last);
    // Also registers the handle for learn with the delegate's learning
    // controller (asking for its binding at once).
    void SetDelegate(IEditorDelegate* delegate) override;
    // The handle's "Track length" binding; nothing for another control.
    void GetBindingForControl(VCtrl::Ctrl* control, VFoundation::VObjectRef<Binding>& binding) override;
    // One step in r; a step that is off draws nothing.
    virtual void DrawStep(VCtrl::GraphicsContext& context, const VCtrl::GraphicsRect& r, const Step& step,
                          bool dimmed);

    bool Init(int id, const VCtrl::TRect<int>& rect, VCtrl::Ctrl* parent,
              VCtrl::ICtrlListener* listener = nullptr) override;
    // Only inside the context's update rectangle.
    void Draw(VCtrl::GraphicsContext& context) override;
    // The handle leaves the learn registry; its binding stays.
    void AboutToBeDisconnectedFromRoot() override;

    unsigned int GetTrackIndex() const { return m_trackIndex; }
    // Takes the new track's references and binds the handle to it again.
    void SetTrackIndex(unsigned int track);
    // The current engine's current pattern and its track of this row; both
    // stay as they were without a delegate.
    void UpdatePatternAndTrackRefs();
    const VFoundation::VObjectRef<StepPattern>& GetPattern() const { return m_pattern; }
    const VFoundation::VObjectRef<Track>& GetTrack() const { return m_track; }

    // Keeps the shared list and places the handle at the track's end. With
    // no list (or no handle) the model references are dropped.
    void SetStepAreas(StepAreas areas);
    const StepAreas& GetStepAreas() const { return m_areas; }
    // Refreshes the references, then puts the handle at the track's end.
    void UpdateDragArrowPosition();

    // The playing step, taken modulo the areas; redraws the old and the new
    // column only. Called on every editor tick.
    void SetCurrentStep(unsigned int step);
    int GetCurrentStep() const { return m_currentStep; }

    // The first area whose x <= p.x <= x + width (y ignored), else -1.
    int GetIndexOfStepFromPoint(const VCtrl::TPoint<int>& p) const;
    bool IsLastStepInDurationChain(unsigned int step) const;
    // The track or its pattern is locked.
    bool IsTrackLocked() const;

    ToolType GetTool() const { return m_tool; }
    float GetVelocity() const { return m_velocity; }
    void SetVelocity(float velocity) { m_velocity = velocity; }
    int GetDragEditItem() const { return m_dragEditItem; }
    // The step-graph item drawn over the steps; redraws.
    void SetDragEditItem(int item);
    bool GetDrawDurations() const { return m_drawDurations; }
    void SetDrawDurations(bool draw);
    bool GetRightClickMode() const { return m_rightClickMode; }

    VCtrl::CtrlButton* GetHandle() const { return m_handle.get(); }
    const VCtrl::CtrlEvent& GetDragEvent() const { return m_dragEvent; }
    PatternEditor::PatternEditorDragInfo* GetDragInfo() const { return m_dragInfo.get(); }

    void DrawNormalStepInArea(VCtrl::GraphicsContext& context, const VCtrl::GraphicsRect& r, float velocity,
                              bool dimmed, bool selected);
    void DrawGraphOverStep(VCtrl::GraphicsContext& context, const VCtrl::GraphicsRect& r, const Step& step);

    // Half away from zero, as every pixel position taken from the areas.
    static int Round(float value);

    // --- Edits. Each leaves as messages of the current engine's current
    // pattern slot through PatternEditMessages, so none is lost on a busy
    // queue. Nothing happens without a delegate or a message port. Only the
    // clear, quantise and template operations record an undo entry, and
    // only once their first message was had. Editor thread.

    // Switches a step on: track -1 is this row's. Nothing when the step of
    // this row is on already with that duration (whatever the velocity); a
    // duration of 0 switches the step off instead. The velocity is the
    // step's Volume only while the drag-edit item is Volume, else 1.
    void DoSendNoteOnMessage(unsigned int step, float velocity, float duration, bool tie, int track = -1);
    // linked: the steps tied to it go too. A step selected in the editor
    // takes the whole selection with it (on the audio side).
    void DoSendNoteOffMessage(unsigned int step, bool linked, int track = -1);
    // The drag-edit item of the step, value clamped to 0..1.
    void DoSendVelocitySetMessage(unsigned int step, float value);
    void DoSendClearMessage(bool wholePattern);
    void DoSendQuantizeMessage(bool velocity);
    void DoSendPatternQuantizeMessage(bool velocity);
    // Turns the track's lock over, and with alsoPad the pad's, each from its
    // own present state.
    void DoSendLockMessage(bool alsoPad);
    // Template `index` repeated over steps first..last; first -1 starts at
    // the edit step (else 0), last -1 runs to the track's end. A step that
    // is on keeps its Volume. A selection in the pattern is cleared first,
    // or an off element on a selected step would take the whole selection.
    void InsertEuclidPattern(unsigned int index, int first, int last);
    // The step context menu at point (row coordinates), in the root's shared
    // menu; its choices come back to HandleControlEvent. A press on an
    // unselected step while nothing is selected selects that step (the
    // items are enabled from the state before).
    void DoShowMenu(const VCtrl::TPoint<int>& point);

    // The step the last press fell on, -1 for none; the mouse editing sets it.
    int GetEditStep() const { return m_editStep; }
    void SetEditStep(int step) { m_editStep = step; }

    // --- Mouse editing. Every change is one of the edits above; a press
    // that changes the pattern records one "Changed pattern" entry first,
    // so one undo takes back the whole gesture. Editor thread.

    // User ids of the row's own notices to its listeners.
    enum Notice : int
    {
        kValueChanged = 6, // float: the value a vertical drag just set
        kDragStart = 11,   // the drag record
        kDragMove = 12,
        kDragEnd = 13,
    };

    bool OnMouseLButtonDown(const VCtrl::TPoint<int>& point, int modifiers) override;
    bool OnMouseLButtonUp(const VCtrl::TPoint<int>& point, int modifiers) override;
    bool OnMouseRButtonDown(const VCtrl::TPoint<int>& point, int modifiers) override;
    bool OnMouseRButtonUp(const VCtrl::TPoint<int>& point, int modifiers) override;
    bool OnMouseMove(const VCtrl::TPoint<int>& point, int modifiers) override;
    // Only with shift or the Selection tool, then as a press.
    bool OnMouseLButtonDblClick(const VCtrl::TPoint<int>& point, int modifiers) override;
    bool OnMouseEntered() override;
    bool OnMouseExited() override;
    // Never consumed here: handed to the scroll view that scrolls the editor.
    bool OnMouseWheel(const VCtrl::TPoint<int>& point, float delta, int modifiers) override;

    // The tool's cursor, whatever lies under the pointer.
    virtual void SetCursorFromTool(int modifiers);
    // The cursor that says what a press at the point would do.
    virtual void SetCursorFromToolOnMouseMove(const VCtrl::TPoint<int>& point, int modifiers);
    // Drops a selection drag without its end notice (a preset loads).
    void CancelDragInProgress();

    bool GetExtendFlag() const { return m_extend; }
    void SetRightClickMode(bool on) { m_rightClickMode = on; }
    bool IsSelectionDragging() const { return m_selectionDrag; }

protected:
    VFoundation::VObjectRef<Pad> GetPad() const;

    bool DoSelectionDown(const VCtrl::TPoint<int>& point, int modifiers);
    bool DoBrushDown(const VCtrl::TPoint<int>& point, int modifiers);
    bool DoMultiDown(const VCtrl::TPoint<int>& point, int modifiers, bool leftButton);
    void DoBrushMove(const VCtrl::TPoint<int>& point, int modifiers);
    void DoSelectionMove(const VCtrl::TPoint<int>& point, int modifiers);
    void DoDeleteMove(const VCtrl::TPoint<int>& point, int modifiers);
    void DoSetVelocity(const VCtrl::TPoint<int>& point, int step, int start, int end, bool fade);
    void DoSetVelocityNoFade(const VCtrl::TPoint<int>& point, int step, int start, int end);

private:
    void DrawLockCover(VCtrl::GraphicsContext& context);
    // The pad tint behind the steps: a faint wash of the pad's colour.
    void DrawTint(VCtrl::GraphicsContext& context, const VCtrl::SColour& padColour);
    bool IsDimmed() const;
    void DrawPageFrame(VCtrl::GraphicsContext& context);

    // The handle's four listeners.
    void HandlePressed();
    void HandleMoved(const VCtrl::CtrlEvent& event);
    void HandleReleased(const VCtrl::CtrlEvent& event);
    void HandleReset(const VCtrl::CtrlEvent& event);
    // Every row beside this one (this one too), by class.
    std::vector<PatternEditorTrack*> Siblings() const;
    void MoveHandleTo(int x);
    void MoveHandles(int x, bool siblings);
    // e_setTrackLength for this track, or with allTracks for each of the 64.
    void PostTrackLength(int length, int value, bool allTracks);
    int EndOfLastArea() const;
    // Whether the message could be sent; `undo` names the pattern undo entry
    // recorded once its message was had (nullptr: none).
    bool SendStep(uint32_t type, int track, int step, const VFoundation::SValue& value0,
                  const VFoundation::SValue& value1 = {}, const VFoundation::SValue& value2 = {});
    bool SendTrack(uint32_t type, const char* undo);
    bool RecordPatternUndo(const char* name);
    void RegisterHandleForLearn();
    void UnregisterHandleForLearn();
    // The track index of the row under the point (in this row's
    // coordinates) among the parent's children, else -1.
    int TrackUnderPoint(const VCtrl::TPoint<int>& point) const;
    bool IsOverHandle(const VCtrl::TPoint<int>& point) const;
    void PostClearSelections();
    void NotifyDrag(int notice, const VCtrl::TPoint<int>& point, int modifiers, bool started);
    void ResetPressState();
    // A stroke's own step edits on this row. The model lags behind what the
    // stroke posted, so a step it switched off and on again within one move
    // must go out again whatever the model still shows; and what the stroke
    // posted last is not posted again, so a mouse held still posts nothing.
    void StrokeNoteOn(int step, float duration, bool tie);
    void StrokeNoteOff(int step);
    // e_setStepOn as asked, without looking at the model.
    void PostNoteOn(unsigned int step, float velocity, float duration, bool tie, int track);
    struct StrokeStep
    {
        enum State : int8_t
        {
            kUnknown,
            kOn,
            kOff,
        };
        State state = kUnknown;
        float duration = 0.0f;
        bool tie = false;
    };

    // The values a stroke's vertical drag sent last (a fade keyed by its
    // far end and side): the same again sends nothing.
    struct SentValues
    {
        bool fade = false;
        int lo = -1;
        int hi = -1;
        float value = -2.0f;
        bool operator==(const SentValues&) const = default;
    };

    VFoundation::VObjectRef<VCtrl::CtrlButton> m_handle;
    VCtrl::CtrlEvent m_dragEvent;
    VFoundation::VObjectRef<PatternEditor::PatternEditorDragInfo> m_dragInfo;
    unsigned int m_trackIndex;
    StepAreas m_areas;
    int m_currentStep = 0;
    ToolType m_tool = Multi;
    int m_dragEditItem = Step::Volume;
    bool m_drawDurations = true;
    bool m_leftButtonDown = false;
    bool m_rightButtonDown = false;
    bool m_menuOpen = false;
    bool m_selectionDrag = false;
    bool m_rightClickMode = false;
    bool m_durationCapable = false;
    bool m_extend = true;
    bool m_patternInserted = false;
    int m_editStep = -1;
    int m_previousDragStep = -1;
    int m_brushStart = -1;
    int m_brushEnd = -1;
    int m_templateCursor = -1;
    VCtrl::TPoint<int> m_pressPoint;
    VCtrl::TPoint<int> m_currentPoint;
    SentValues m_lastSent;
    std::vector<StrokeStep> m_stroke;
    bool m_handleTookRightPress = false;
    bool m_deleteStarted = false; // a delete drag has deleted on m_deleteTarget
    int m_deleteTarget = -1;
    float m_velocity = 1.0f;
    VFoundation::VObjectRef<StepPattern> m_pattern;
    VFoundation::VObjectRef<Track> m_track;
    bool m_learnRegistered = false;
    // The automation lane reuses the row's press state, areas and handle.
    friend class PatternEditorGraph;
};
