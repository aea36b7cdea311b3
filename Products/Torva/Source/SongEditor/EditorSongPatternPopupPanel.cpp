/*
 * Loads the chooser's skin, turns its panel into the popup itself and ties the numbered buttons to
 * the indices the page works with. The page sets the lights through SetPatternState; a button's
 * value change comes back through HandleControlEvent, which passes the index and the global flag
 * to the page and then hides the popup. The page pointer is borrowed and may be null, in which
 * case presses have no effect on a page.
 */
#include "EditorSongPatternPopupPanel.h"

#include "CtrlButton.h"
#include "CtrlEvent.h"
#include "EditorSongPanel.h"
#include "Paths.h"
#include "PatternSelector.h"

#include <vector>

V_IMPLEMENT_CLASS_RECORD(EditorSongPatternPopupPanel, VCtrl::CtrlPanel, "EditorSongPatternPopupPanel")
V_IMPLEMENT_CLASS_NO_FACTORY(EditorSongPatternPopupPanel)
V_IMPLEMENT_CLASS_EMPTY_HOOKS(EditorSongPatternPopupPanel)

using VFoundation::SString;

EditorSongPatternPopupPanel::EditorSongPatternPopupPanel() : CtrlPanel(TheClass())
{
    SString skin = Paths::GetResourcePath();
    if (!skin.IsEmpty())
    {
        skin.AppendPathComponent(SString(kSkinFolder));
        skin.AppendPathComponent(SString(kSkinName));
        InitializeSkinFromXMLDefinitionFileNamed(VFoundation::VString(skin), false, false, false, true);
    }
    // The skin's panel becomes the popup itself: the root hands a modal
    // control's presses to its direct children only, so the keys must be
    // ours, and the popup takes the panel's size and look.
    if (Ctrl* panel = GetChildWithName(SString(kPanelName), false))
    {
        // Holds the panel until its style and size have been taken over and it has been removed
        // from the popup.
        const VFoundation::VObjectRef<Ctrl> keep(panel);
        // A copy of the list, because RemoveChild changes the one being walked. Its references
        // also keep each child alive between leaving the panel and joining the popup.
        std::vector<VFoundation::VObjectRef<Ctrl>> moved(panel->Children().begin(), panel->Children().end());
        for (const VFoundation::VObjectRef<Ctrl>& child : moved)
        {
            panel->RemoveChild(child.get());
            AddChild(child.get());
        }
        SetStyle(panel->GetStyle());
        // Only the size comes from the skin's panel; the popup's own position stays.
        SetRect(GetRect().x, GetRect().y, panel->Width(), panel->Height());
        RemoveChild(panel);
    }
    for (unsigned i = 0; i < kNumberOfKeys; ++i)
    {
        // Starts as null, so a button the skin lacks leaves a null entry, which SetPatternState
        // checks for. The index given to Connect matches the place in m_keys.
        VCtrl::CtrlButton* key = nullptr;
        Connect(&key, SString::WithFormat<16>("Key%u", i), static_cast<int>(i), this);
        m_keys[i] = key;
    }
}

EditorSongPatternPopupPanel::~EditorSongPatternPopupPanel() = default;

void EditorSongPatternPopupPanel::Draw(VCtrl::GraphicsContext& context)
{
    CtrlPanel::Draw(context);
}

void EditorSongPatternPopupPanel::SetPatternState(unsigned key, ButtonState state)
{
    if (key >= kNumberOfKeys || !m_keys[key]) return;
    // A button of another class can still be pressed as a key; it just shows no light.
    PatternSelector* selector = dynamic_cast<PatternSelector*>(m_keys[key]);
    if (!selector) return;
    switch (state)
    {
    case kEmptyPattern: selector->SetSelectorState(PatternSelector::kSelectorEmpty); break;
    case kPatternWithContent: selector->SetSelectorState(PatternSelector::kSelectorFilled); break;
    case kCurrentChoice: selector->SetSelectorState(PatternSelector::kSelectorMarked); break;
    }
}

void EditorSongPatternPopupPanel::HandleControlEvent(const VCtrl::CtrlEvent& event)
{
    if (event.GetEventID() != VCtrl::CtrlEvent::eValueChanged || !m_page) return;
    const VCtrl::Ctrl* sender = event.GetSender();
    for (unsigned i = 0; i < kNumberOfKeys; ++i)
        if (sender && sender == m_keys[i])
        {
            // The page may rebuild its lists; the popup stays alive (the
            // page keeps it).
            m_page->PopupPatternSelected(m_global, i);
            m_page->HidePatternPopup();
            return;
        }
}

bool EditorSongPatternPopupPanel::OnMouseLButtonDown(const VCtrl::TPoint<int>&, int)
{
    if (m_page) m_page->HidePatternPopup();
    return true;
}
