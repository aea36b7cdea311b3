#pragma once
// The invisible strip over the song ruler: it only catches the mouse for
// the page's timeline and loop editing. Editor thread.

#include "CtrlPanel.h"

class EditorSongPanel;

class EditorSongTrackTimelinePanel : public VCtrl::CtrlPanel
{
public:
    V_DECLARE_CLASS(EditorSongTrackTimelinePanel)

    // Loads Song/SongTimelinePanel.skin.
    EditorSongTrackTimelinePanel();
    ~EditorSongTrackTimelinePanel() override;

    void Draw(VCtrl::GraphicsContext& context) override;
    void Initialize(EditorSongPanel* page) { m_page = page; }
    EditorSongPanel* GetPage() const { return m_page; }

private:
    EditorSongPanel* m_page = nullptr;
};
