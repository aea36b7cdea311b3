#pragma once
// The about box: the running version and build, and the lines of About.txt
// shown one at a time, a new one every two seconds. The header bar makes it
// once, binds it to the instrument and calls Show on every request; a click
// anywhere on it slides it out again. Editor thread.

#include "Ctrl.h"
#include "GuiCallback.h"

#include <vector>

namespace VCtrl {
class CtrlLabel;
}
class Torva;

class AboutPanel : public VCtrl::CtrlPanel
{
public:
    V_DECLARE_CLASS(AboutPanel)

    static constexpr const char kSkinName[] = "AboutPanel.skin";
    static constexpr const char kLinesFileName[] = "About.txt";
    static constexpr const char kUsageCategory[] = "ui.open-about";
    static constexpr int kWidth = 500;
    static constexpr int kHeight = 200;
    static constexpr float kAnimationMs = 500.0f;
    static constexpr float kLineSeconds = 2.0f;

    // Runs LoadSkin.
    explicit AboutPanel(VFoundation::VClass* cls = nullptr);
    ~AboutPanel() override;

    // Binds the instrument and writes the version label from it.
    void SetTorva(Torva* torva);
    // Restarts the rotation at the first line and slides the box in over the
    // dimmed editor; nothing while no instrument is bound.
    void Show();

    const std::vector<VFoundation::SString>& GetAboutLines() const { return m_aboutLines; }
    unsigned GetCurrentLine() const { return m_currentLine; }
    // "Built on Jan 21 2020 16:20:11" from the compiler's date and time texts
    // (the day's padding space dropped).
    static VFoundation::SString BuildDateText(const char* date, const char* time);

private:
    // The skin, the labels, the lines of About.txt (none when it cannot be
    // read), the build label and the click that closes the box.
    void LoadSkin();
    void ShowNextLine();
    void Close();

    Torva* m_torva = nullptr;
    VCtrl::CtrlLabel* m_version = nullptr;
    VCtrl::CtrlLabel* m_dateLabel = nullptr;
    VCtrl::CtrlLabel* m_aboutLabel = nullptr;
    std::vector<VFoundation::SString> m_aboutLines;
    unsigned m_currentLine = 0;
    VCtrl::GuiCallback m_lineTimer;
};
