#pragma once
// The head of one song track in the page's fixed left column: the name of
// the engine the track plays, in the look of its state (even, odd,
// selected, previewing). It only shows; the page sends what a press means.
// Editor thread.

#include "CtrlPanel.h"
#include "EditorDelegateUser.h"
#include "ICtrlListener.h"

class EditorSongPanel;
class SongTrack;
namespace VCtrl {
class CtrlLabel;
}

class EditorSongTrackHeaderPanel : public VCtrl::CtrlPanel, public EditorDelegateUser, public VCtrl::ICtrlListener
{
public:
    V_DECLARE_CLASS(EditorSongTrackHeaderPanel)

    static constexpr const char kStyleNames[4][32] = {"SongTrackPanelStyle0", "SongTrackPanelStyle1",
                                                      "SongTrackPanelSelectedStyle", "SongTrackPanelPreviewingStyle"};

    // Loads Song/SongTrackHeaderPanel.skin and finds the four looks.
    EditorSongTrackHeaderPanel();
    ~EditorSongTrackHeaderPanel() override;

    void Draw(VCtrl::GraphicsContext& context) override;
    void HandleControlEvent(const VCtrl::CtrlEvent&) override {}

    void Initialize(unsigned track, SongTrack* songTrack, EditorSongPanel* page);
    // The engine's name (or "Engine %d") and the look of the state.
    void UpdateState();
    void SetSelected(bool selected);
    void SetPreviewing(bool previewing);
    bool IsSelected() const { return m_selected; }
    bool IsPreviewing() const { return m_previewing; }
    unsigned GetTrack() const { return m_track; }
    VCtrl::CtrlLabel* GetLabel() const { return m_label; }
    // The name of the look applied last, empty before the first.
    const char* GetAppliedStyleName() const { return m_applied; }

private:
    unsigned m_track = 8;
    SongTrack* m_songTrack = nullptr;
    EditorSongPanel* m_page = nullptr;
    VCtrl::CtrlLabel* m_label = nullptr;
    VFoundation::VObjectRef<VCtrl::CtrlStyle> m_styles[4];
    bool m_selected = false;
    bool m_previewing = false;
    bool m_initialized = false;
    const char* m_applied = "";
};
