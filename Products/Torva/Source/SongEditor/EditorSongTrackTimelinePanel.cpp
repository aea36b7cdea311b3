/*
 * Sets up the strip's style and skin and leaves all drawing to the base panel; the page pointer is
 * only stored for others to fetch.
 */
#include "EditorSongTrackTimelinePanel.h"

#include "CtrlStyle.h"
#include "Paths.h"

V_IMPLEMENT_CLASS_RECORD(EditorSongTrackTimelinePanel, VCtrl::CtrlPanel, "EditorSongTrackTimelinePanel")
V_IMPLEMENT_CLASS_NO_FACTORY(EditorSongTrackTimelinePanel)
V_IMPLEMENT_CLASS_EMPTY_HOOKS(EditorSongTrackTimelinePanel)

using VFoundation::SString;

EditorSongTrackTimelinePanel::EditorSongTrackTimelinePanel() : CtrlPanel(TheClass())
{
    SetStyle(VCtrl::CtrlStyle::GetInvisibleStyle());
    SString skin = Paths::GetResourcePath();
    // Without a resource path no skin is loaded, and the panel stays usable with the invisible
    // style set above.
    if (skin.IsEmpty()) return;
    skin.AppendPathComponent(SString("Song"));
    skin.AppendPathComponent(SString("SongTimelinePanel.skin"));
    InitializeSkinFromXMLDefinitionFileNamed(VFoundation::VString(skin), false, false, false, true);
}

EditorSongTrackTimelinePanel::~EditorSongTrackTimelinePanel() = default;

void EditorSongTrackTimelinePanel::Draw(VCtrl::GraphicsContext& context)
{
    CtrlPanel::Draw(context);
}
