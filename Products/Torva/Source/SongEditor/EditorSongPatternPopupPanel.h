#pragma once
// The song page's pattern chooser: 24 pattern keys of one engine, each lit
// as empty, with notes or the selection's pattern. The page makes it on
// first use, keeps it, and shows it modal over the tracks; a key press
// hands the key's pattern to the page and hides it, a press beside the
// keys only hides it. Editor thread.

#include "CtrlPanel.h"
#include "EditorDelegateUser.h"
#include "ICtrlListener.h"

#include <array>

class EditorSongPanel;
namespace VCtrl {
class CtrlButton;
}

class EditorSongPatternPopupPanel : public VCtrl::CtrlPanel, public EditorDelegateUser, public VCtrl::ICtrlListener
{
public:
    V_DECLARE_CLASS(EditorSongPatternPopupPanel)

    static constexpr unsigned kNumberOfKeys = 24;
    static constexpr const char kSkinFolder[] = "Song";
    static constexpr const char kSkinName[] = "SongPatternPopupPanel.skin";
    static constexpr const char kPanelName[] = "SongPatternPopupPanel";

    enum ButtonState : int
    {
        kEmptyPattern = 0,
        kPatternWithContent = 1,
        kCurrentChoice = 2
    };

    // Loads Song/SongPatternPopupPanel.skin and binds "Key0" .. "Key23".
    EditorSongPatternPopupPanel();
    ~EditorSongPatternPopupPanel() override;

    bool OnMouseLButtonDown(const VCtrl::TPoint<int>& point, int modifiers) override;
    void Draw(VCtrl::GraphicsContext& context) override;
    void HandleControlEvent(const VCtrl::CtrlEvent& event) override;

    void Initialize(EditorSongPanel* page) { m_page = page; }
    EditorSongPanel* GetPage() const { return m_page; }
    // Handed back with the chosen pattern.
    void SetGlobal(bool global) { m_global = global; }
    bool IsGlobal() const { return m_global; }
    // Lights a key (a pattern key's empty, filled or current light); keys
    // past the array are ignored.
    void SetPatternState(unsigned key, ButtonState state);
    // The key of a slot, null past the array or when the skin lacks it.
    VCtrl::CtrlButton* GetKey(unsigned key) const { return key < kNumberOfKeys ? m_keys[key] : nullptr; }

private:
    EditorSongPanel* m_page = nullptr;
    std::array<VCtrl::CtrlButton*, kNumberOfKeys> m_keys{};
    bool m_global = false;
};
