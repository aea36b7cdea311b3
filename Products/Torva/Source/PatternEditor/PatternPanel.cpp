/*
 * Builds the page from its skin and passes the delegate on to the two controls found in it.
 * Loading is tried in the constructor and again in SetDelegate, until it has succeeded once. The
 * child pointers are null before that, so they are tested before use.
 */
#include "PatternPanel.h"

#include "Paths.h"
#include "PatternEditor.h"
#include "PatternEditorToolBar.h"

using VFoundation::SString;

V_IMPLEMENT_CLASS(PatternPanel, VCtrl::CtrlPanel)

namespace {
constexpr const char kSkinFolder[] = "Patterns";
constexpr const char kSkinName[] = "PatternPanel.skin";
} // namespace

PatternPanel::PatternPanel() : CtrlPanel(TheClass())
{
    SetBoundsResizeMode(3);
    SetStyle(VCtrl::CtrlStyle::GetInvisibleStyle());
    LoadSkin();
}

PatternPanel::~PatternPanel() = default;

// The resource folder may not be known yet when the shell makes the page;
// then the skin is read when the instrument arrives.
void PatternPanel::LoadSkin()
{
    if (m_loaded) return;
    SString skin = Paths::GetResourcePath();
    if (skin.IsEmpty()) return;
    skin.AppendPathComponent(SString(kSkinFolder));
    skin.AppendPathComponent(SString(kSkinName));
    // A failed read leaves m_loaded false, so the next SetDelegate tries again.
    m_loaded = InitializeSkinFromXMLDefinitionFileNamed(VFoundation::VString(skin), false, false, false, false);
    Connect(&m_toolBar, SString("ToolBar"), -1, nullptr);
    Connect(&m_editor, SString("PatternEditor"), -1, nullptr);
    if (m_toolBar && m_editor) m_editor->SetToolBar(m_toolBar);
}

void PatternPanel::SetDelegate(IEditorDelegate* delegate)
{
    // Must come first: the children below exist only once the skin is read.
    LoadSkin();
    EditorDelegateUser::SetDelegate(delegate);
    if (m_toolBar && delegate) m_toolBar->SetDelegate(delegate);
    if (m_editor) m_editor->SetDelegate(delegate);
}
