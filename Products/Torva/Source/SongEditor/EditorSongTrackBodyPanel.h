#pragma once
// One song track's row inside the scroll panel: it draws the track's parts
// (unselected, the sources that stay under added copies, the edited copies,
// the new parts and the part being recorded) with the part style, and hands
// drag and drop to the page. It reads the page's lists; it edits nothing.
// Editor thread.

#include "CtrlPanel.h"
#include "EditorDelegateUser.h"
#include "EditorSongPanel.h"
#include "ICtrlListener.h"
#include "SString.h"

class EditorSongTrackBodyPanel : public VCtrl::CtrlPanel, public VCtrl::ICtrlListener, public EditorDelegateUser
{
public:
    V_DECLARE_CLASS(EditorSongTrackBodyPanel)

    EditorSongTrackBodyPanel();
    ~EditorSongTrackBodyPanel() override;

    void Initialize(unsigned track, SongTrack* songTrack, SongPart* recording, SongPartList* selected,
                    SongPartList* unselected, SongPartList* added, std::vector<SongRetroPart>* retro,
                    EditorSongPanel* page);
    void UpdateState();
    void ShowRecording(bool show);
    bool IsShowingRecording() const { return m_showRecording; }
    void ShowGhostPart(SongPart* part);
    VCtrl::TRect<int> GetPartRect(const SongPart* part) const;
    unsigned GetTrack() const { return m_track; }

    void Draw(VCtrl::GraphicsContext& context) override;
    VCtrl::VMouseCursor* GetDragCursor(VCtrl::ICtrlDragSource* source, VFoundation::VObject* object) override;
    bool CanAcceptDraggedObject(VCtrl::ICtrlDragSource* source, VFoundation::VObject* object) override;
    bool DragEnter(VCtrl::ICtrlDragSource* source, VFoundation::VObject* object, const VCtrl::TPoint<int>& point,
                   int modifiers) override;
    bool DragExit(VCtrl::ICtrlDragSource* source, VFoundation::VObject* object) override;
    bool DragMove(VCtrl::ICtrlDragSource* source, VFoundation::VObject* object, const VCtrl::TPoint<int>& point,
                  int modifiers) override;
    bool OnDroppedObject(const VCtrl::TPoint<int>& point, int modifiers, VFoundation::VObject* object,
                         VCtrl::ICtrlDragSource* source) override;
    void HandleControlEvent(const VCtrl::CtrlEvent&) override {}
    // Told by the drag's owner when a drag over this row ends or is aborted.
    void DragEnded(VCtrl::ICtrlDragSource* source, VFoundation::VObject* object);
    void DragAborted(VCtrl::ICtrlDragSource* source, VFoundation::VObject* object);

    // The fill of a part that plays nothing (pattern 25, a missing or an
    // empty pattern) is `empty`, of any other `filled`.
    VCtrl::SColour GetBasicPartColour(const SongPart& part, const VCtrl::SColour& empty,
                                      const VCtrl::SColour& filled) const;
    // The pieces of `part` left of and right of the recording part; false
    // when they do not overlap.
    static bool CalcPartOverlaps(const SongPart& part, const SongPart& recording, SongPart& left, SongPart& right);

private:
    struct Colours
    {
        VCtrl::SColour border, grip, text;
    };
    void DrawPart(VCtrl::GraphicsContext& context, SongPart& part, const VCtrl::SColour& fill, const Colours& colours,
                  const VCtrl::SColour& text);
    void DrawPartPatternSection(VCtrl::GraphicsContext& context, double from, double to, bool firstOfPart,
                                bool endsPart, bool startsPattern, bool endsPattern, const VCtrl::SColour& colour,
                                const VCtrl::SColour& grip);
    void DrawGhostPart(VCtrl::GraphicsContext& context, const SongPart& part, const VCtrl::SColour& colour);
    bool Reaches(const VCtrl::GraphicsContext& context, const SongPart& part) const;

    EditorSongPanel* m_page = nullptr;
    unsigned m_track = 8;
    SongTrack* m_songTrack = nullptr;
    SongPart* m_recordingPart = nullptr;
    SongPartList* m_selected = nullptr;
    SongPartList* m_unselected = nullptr;
    SongPartList* m_new = nullptr;
    std::vector<SongRetroPart>* m_retro = nullptr;
    SongPart* m_ghost = nullptr;
    bool m_showRecording = false;
    VFoundation::VObjectRef<VCtrl::CtrlStyle> m_partStyle;
    VFoundation::SString m_scratchName;
    VFoundation::SString m_scratchShort;
};
