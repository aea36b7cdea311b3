/*
 * Shows one track's name and look from state held in the panel. The setters store a flag and then
 * call UpdateState, which recomputes both name and style from scratch. UpdateState does nothing
 * until Initialize has run, so a flag set earlier takes effect there.
 */
#include "EditorSongTrackHeaderPanel.h"

#include "CtrlLabel.h"
#include "CtrlStyle.h"
#include "Engine.h"
#include "IEditorDelegate.h"
#include "Paths.h"

#include <cstdio>

V_IMPLEMENT_CLASS_RECORD(EditorSongTrackHeaderPanel, VCtrl::CtrlPanel, "EditorSongTrackHeaderPanel")
V_IMPLEMENT_CLASS_NO_FACTORY(EditorSongTrackHeaderPanel)
V_IMPLEMENT_CLASS_EMPTY_HOOKS(EditorSongTrackHeaderPanel)

using VFoundation::SString;

EditorSongTrackHeaderPanel::EditorSongTrackHeaderPanel() : CtrlPanel(TheClass())
{
    SString skin = Paths::GetResourcePath();
    if (!skin.IsEmpty())
    {
        skin.AppendPathComponent(SString("Song"));
        skin.AppendPathComponent(SString("SongTrackHeaderPanel.skin"));
        InitializeSkinFromXMLDefinitionFileNamed(VFoundation::VString(skin), false, false, false, true);
    }
    // UpdateState tests m_label again, so the panel also works with a skin that yields no label;
    // the track's look is still applied then.
    if (Connect(&m_label, SString("TrackNumberLabel"), 999, nullptr)) m_label->SetEnabled(false);
    for (int i = 0; i < 4; ++i) m_styles[i] = VCtrl::CtrlStyle::FindStyleWithName(SString(kStyleNames[i]));
}

EditorSongTrackHeaderPanel::~EditorSongTrackHeaderPanel() = default;

void EditorSongTrackHeaderPanel::Draw(VCtrl::GraphicsContext& context)
{
    CtrlPanel::Draw(context);
}

void EditorSongTrackHeaderPanel::Initialize(unsigned track, SongTrack* songTrack, EditorSongPanel* page)
{
    m_track = track;
    m_songTrack = songTrack;
    m_page = page;
    m_initialized = true;
    UpdateState();
}

void EditorSongTrackHeaderPanel::UpdateState()
{
    if (!m_initialized) return;
    if (m_label)
    {
        // Without a delegate or an engine for this track, a numbered name stands in, counted from
        // 1: track 0 reads "Engine 1".
        const Engine* engine = m_delegate ? m_delegate->GetEngine(static_cast<int>(m_track)) : nullptr;
        if (engine)
            m_label->SetValue(VFoundation::VString(engine->GetName().CString()));
        else
        {
            char text[32];
            std::snprintf(text, sizeof text, "Engine %u", m_track + 1);
            m_label->SetValue(VFoundation::VString(text));
        }
    }
    // Previewing wins over selected, and selected over the even and odd looks. Track 3 takes look
    // 1 when idle, look 2 when selected and look 3 while previewing, selected or not.
    const int look = m_previewing ? 3 : m_selected ? 2 : static_cast<int>(m_track % 2);
    m_applied = kStyleNames[look];
    if (m_styles[look]) SetStyle(m_styles[look]);
}

void EditorSongTrackHeaderPanel::SetSelected(bool selected)
{
    if (selected == m_selected) return;
    m_selected = selected;
    UpdateState();
    Invalidate();
}

void EditorSongTrackHeaderPanel::SetPreviewing(bool previewing)
{
    if (previewing == m_previewing) return;
    m_previewing = previewing;
    UpdateState();
    Invalidate();
}
