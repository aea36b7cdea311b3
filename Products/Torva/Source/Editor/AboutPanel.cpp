/*
 * Shows a dialog with the version, the build date and a label that steps through lines read from a
 * text file. The constructor loads the skin and the lines, SetTorva must come next because Show
 * does nothing without a main object, and Show starts the timer that Close and the destructor
 * stop.
 */
#include "AboutPanel.h"

#include "AnalyticsHelper.h"
#include "AnimationCurves.h"
#include "CtrlLabel.h"
#include "Paths.h"
#include "SynthEditorBase.h"
#include "Torva.h"
#include "VFileManager.h"

#include <fstream>
#include <string>

using VCtrl::Ctrl;
using VFoundation::SString;

V_IMPLEMENT_CLASS_RECORD(AboutPanel, VCtrl::CtrlPanel, "AboutPanel")
V_IMPLEMENT_CLASS_FACTORY(AboutPanel)
V_IMPLEMENT_CLASS_EMPTY_HOOKS(AboutPanel)

AboutPanel::AboutPanel(VFoundation::VClass* cls) : CtrlPanel(cls ? cls : TheClass())
{
    LoadSkin();
}

AboutPanel::~AboutPanel()
{
    // The timer's callback holds a plain pointer to this panel, so it must not run once the panel
    // is gone.
    m_lineTimer.Stop();
}

SString AboutPanel::BuildDateText(const char* date, const char* time)
{
    // The compiler pads a one-digit day with a space: "Jan  1 2020".
    std::string day(date ? date : "");
    // For that date find gives 3 and one space is erased, leaving "Jan 1 2020"; a two-digit day
    // has no double space and passes unchanged.
    if (const size_t padding = day.find("  "); padding != std::string::npos) day.erase(padding, 1);
    return SString::WithFormat<64>("Built on %s %s", day.c_str(), time ? time : "");
}

void AboutPanel::LoadSkin()
{
    const SString resources = Paths::GetResourcePath();
    if (!resources.IsEmpty())
    {
        SString skin(resources);
        skin.AppendPathComponent(kSkinName);
        InitializeSkinFromXMLDefinitionFileNamed(skin, true, true, false, false);
    }
    Connect(&m_version, SString("Version"), 0, nullptr);
    Connect(&m_dateLabel, SString("DateLabel"), 0, nullptr);
    Connect(&m_aboutLabel, SString("AboutLabel"), 0, nullptr);

    if (!resources.IsEmpty())
    {
        SString path(resources);
        path.AppendPathComponent(kLinesFileName);
        std::ifstream stream;
        VFoundation::VFileManager::OpenUTF8_ifstream(stream, path, std::ios::in);
        // A file that did not open fails the stream test at once and leaves no lines. Blank lines
        // in the file are kept.
        for (std::string line; stream && std::getline(stream, line);) m_aboutLines.emplace_back(line.c_str());
    }

    if (m_dateLabel) m_dateLabel->SetValue(BuildDateText(__DATE__, __TIME__));
    SetListener(VCtrl::CtrlEvent::eMouseLButtonDown, [this](const VCtrl::CtrlEvent&) { Close(); });
    Invalidate();
}

void AboutPanel::SetTorva(Torva* torva)
{
    m_torva = torva;
    if (m_torva && m_version) m_version->SetValue(m_torva->GetVersionString(true, true));
}

void AboutPanel::Show()
{
    if (!m_torva) return;
    AnalyticsHelper::SubmitHit(kUsageCategory, "-", -1);
    SetDisplayName(SString("About"));
    SetRect({0, 0, kWidth, kHeight});

    // Each line in turn, wrapping after the last; with no lines the label
    // stays empty and no timer runs.
    m_currentLine = 0;
    // Show may run again while the panel is up; the old timer must not keep advancing the index
    // just reset.
    m_lineTimer.Stop();
    if (m_aboutLabel) m_aboutLabel->SetValue(m_aboutLines.empty() ? SString() : m_aboutLines.front());
    if (!m_aboutLines.empty())
        m_lineTimer.Start([this] { ShowNextLine(); }, std::chrono::duration<float>(kLineSeconds), true, false);

    if (SynthEditorBase* editor = m_torva->GetSynthEditorBase())
        editor->AddDialogControlWithAnimation(this, Ctrl::Top, kAnimationMs, &VCtrl::AnimationCurves::Exponential,
                                              true);
}

void AboutPanel::ShowNextLine()
{
    if (m_aboutLines.empty()) return;
    // With three lines the index runs 0, 1, 2 and then 0 again. The size test follows the
    // increment, so the index is in range when it is read.
    if (++m_currentLine >= m_aboutLines.size()) m_currentLine = 0;
    if (m_aboutLabel) m_aboutLabel->SetValue(m_aboutLines[m_currentLine]);
}

void AboutPanel::Close()
{
    m_lineTimer.Stop();
    if (SynthEditorBase* editor = m_torva ? m_torva->GetSynthEditorBase() : nullptr)
        editor->RemoveDialogControlWithAnimation(this, Ctrl::Top, kAnimationMs, &VCtrl::AnimationCurves::Logarithmic);
}
