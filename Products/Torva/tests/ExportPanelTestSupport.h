#pragma once
// The export dialog driven headless on a real instrument whose host thread
// runs blocks: its skin names the ten controls, the dialogs answer from a
// script, and the user-interface tick runs on the test's thread.

#include "CtrlButton.h"
#include "CtrlButtonGroup.h"
#include "CtrlPopupButton.h"
#include "CtrlProgressBar.h"
#include "CtrlTextBox.h"
#include "Editor.h"
#include "ExportPanel.h"
#include "OptionKeys.h"
#include "Pad.h"
#include "Options.h"
#include "Paths.h"
#include "CStaticTimer.h"
#include "PlatformHooks.h"
#include "ScriptedDialogs.h"
#include "StepPattern.h"
#include "ToolRunner.h"
#include "TorvaAudioBlockFixture.h"
#include "AnalyticsHitRecorder.h"

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <thread>

namespace TorvaTest {

inline constexpr const char kExportPanelSkin[] =
    "<root>\n"
    " <CtrlPanel name=\"ExportPanel\" rect=\"0, 0, 524, 334\">\n"
    "  <CtrlButtonGroup name=\"SourceButtonGroup\" rect=\"20, 40, 200, 60\"/>\n"
    "  <CtrlButtonGroup name=\"OutputTypeButtonGroup\" rect=\"20, 110, 200, 60\"/>\n"
    "  <CtrlPopupButton name=\"SingleOutputComboBox\" rect=\"240, 110, 160, 22\"/>\n"
    "  <CtrlPopupButton name=\"NormalizeComboBox\" rect=\"240, 150, 160, 22\"/>\n"
    "  <CtrlTextBox name=\"TailTextBox\" rect=\"240, 190, 60, 22\"/>\n"
    "  <CtrlButton name=\"LoopButton\" rect=\"20, 190, 120, 20\"/>\n"
    "  <CtrlButton name=\"AutoCropButton\" rect=\"20, 220, 120, 20\"/>\n"
    "  <Ctrl name=\"StartButton\" rect=\"404, 290, 100, 24\" ARTop=\"FFar 44.0000\" ARLeft=\"FFar 120.0000\"/>\n"
    "  <Ctrl name=\"CancelButton\" rect=\"294, 290, 100, 24\" ARTop=\"FFar 44.0000\" ARLeft=\"FFar 230.0000\"/>\n"
    "  <CtrlProgressBar name=\"ProgressBar\" rect=\"20, 260, 484, 12\"/>\n"
    " </CtrlPanel>\n"
    "</root>\n";

// What a control sends when the user changes it.
inline void UserChanged(VCtrl::Ctrl& control)
{
    control.NotifyListeners(VCtrl::CtrlEvent::eValueChanged);
}

// Writes the skin into the test's bundle.
inline void InstallExportPanelSkin()
{
    const std::string resources = Paths::GetResourcePath().StdString();
    std::filesystem::create_directories(resources);
    TestTools::WriteText(resources + "/" + ExportPanel::kSkinName, kExportPanelSkin);
}

class ExportPanelTest : public BlockTest
{
protected:
    using Kind = VCtrl::ScriptedDialogs::Kind;

    void SetUp() override
    {
        BlockTest::SetUp();
        HostTime().tempo = 120.0;
        HostTime().flags = kVstTempoValid;
        Block(256);
        // Engine 0 alone plays its 16 sixteenths: 2 s, 88200 frames.
        for (int e = 0; e < 8; ++e) State(e).SetPatternPower(false);
        StepPattern* pattern = CurrentPattern();
        ASSERT_NE(pattern, nullptr);
        pattern->SetNumberOfSteps(16, true);
        pattern->SetResolution(StepPattern::Sixteenth);
        State(0).SetPatternPower(true);
        m_bundle.emplace();
        m_folder = TestTools::TempPath("exports");
        std::filesystem::create_directories(m_folder);
        InstallExportPanelSkin();
        m_panel = MakePanel();
        TorvaTest::ClearRecordedHits();
    }
    void TearDown() override
    {
        StopHost();
        if (SynthEditorBase* editor = m_torva->GetSynthEditorBase()) editor->RemoveDialogControl();
        m_panel.reset(); // stops its job server
        m_bundle.reset();
        BlockTest::TearDown();
    }

    VFoundation::VObjectRef<ExportPanel> MakePanel()
    {
        VFoundation::VObjectRef<ExportPanel> panel = ExportPanel::NewTyped();
        panel->SetTorva(m_torva);
        panel->SetDelegate(m_torva);
        return panel;
    }
    StepPattern* CurrentPattern() const
    {
        return m_torva->GetPattern(m_torva->GetCurrentEngineIndex(), m_torva->GetCurrentPatternOfCurrentEngineIndex());
    }
    void NamePattern(const std::string& name)
    {
        CurrentPattern()->SetNameOfPattern(VFoundation::VFixedString<64>(name.c_str()));
    }
    // Pad 0 of engine 0 plays to that output (0: its parent), which the
    // dialog then lists beside Master.
    void RoutePad(AudioOutputs::EAudioOutputs location)
    {
        m_torva->GetEngine(0)->GetPad(0)->SetOutputLocation(location);
    }

    template <class T = VCtrl::Ctrl>
    T& Control(const char* name) const
    {
        VCtrl::Ctrl* control = m_panel->GetChildWithName(VFoundation::SString(name), true);
        EXPECT_NE(control, nullptr) << name;
        return *static_cast<T*>(control);
    }
    VCtrl::CtrlButtonGroup& Source() const { return Control<VCtrl::CtrlButtonGroup>("SourceButtonGroup"); }
    VCtrl::CtrlButtonGroup& OutputType() const { return Control<VCtrl::CtrlButtonGroup>("OutputTypeButtonGroup"); }
    VCtrl::CtrlPopupButton& SingleOutput() const { return Control<VCtrl::CtrlPopupButton>("SingleOutputComboBox"); }
    VCtrl::CtrlPopupButton& Normalize() const { return Control<VCtrl::CtrlPopupButton>("NormalizeComboBox"); }
    VCtrl::CtrlTextBox& Tail() const { return Control<VCtrl::CtrlTextBox>("TailTextBox"); }
    VCtrl::CtrlButton& Loop() const { return Control<VCtrl::CtrlButton>("LoopButton"); }
    VCtrl::CtrlButton& AutoCrop() const { return Control<VCtrl::CtrlButton>("AutoCropButton"); }
    VCtrl::CtrlProgressBar& Progress() const { return Control<VCtrl::CtrlProgressBar>("ProgressBar"); }
    // The user changed the control, or pressed the button.
    void Changed(const char* name) { UserChanged(Control(name)); }

    static std::string Setting(const char* key)
    {
        return Options::ReadString(VFoundation::SString(key), VFoundation::SString("(absent)")).StdString();
    }
    static void Store(const char* key, const char* text)
    {
        Options::WriteString(VFoundation::SString(key), VFoundation::SString(text));
    }
    std::string Path(const std::string& name) const { return m_folder + "/" + name; }
    static void Tick(int n = 1)
    {
        for (int i = 0; i < n; ++i) VCtrl::CStaticTimer::Get()->ProcessCallbackList();
    }
    bool DialogShown() const
    {
        SynthEditorBase* editor = m_torva->GetSynthEditorBase();
        return editor && editor->IsDialogControlVisible() && m_panel->GetParent() == editor->GetDialogOverlay();
    }
    // Long enough for the slide in or out to end.
    static void Settle() { Tick(20); }

    void StartHost() { StartAudio(256, std::chrono::microseconds(500)); }
    void StopHost() { StopAudio(); }
    // Ticks until the export the start button queued has ended, with the
    // progress bar's value after each tick while it showed; then the slide
    // out ends.
    bool TickUntilIdle(std::vector<float>* progress = nullptr)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(3);
        while (m_panel->IsRunning() && std::chrono::steady_clock::now() < deadline)
        {
            Tick();
            if (progress && m_panel->IsRunning() && Progress().IsVisible()) progress->push_back(Progress().GetValue());
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        Settle();
        return !m_panel->IsRunning();
    }
    // Start pressed with the host's audio thread running, until idle again.
    bool Export(std::vector<float>* progress = nullptr)
    {
        StartHost();
        Changed("StartButton");
        const bool ended = TickUntilIdle(progress);
        StopHost();
        return ended;
    }
    static std::vector<TorvaTest::RecordedHit> ExportHits()
    {
        std::vector<TorvaTest::RecordedHit> hits;
        for (const TorvaTest::RecordedHit& hit : TorvaTest::RecordedHits())
            if (hit.category == ExportPanel::kUsageCategory) hits.push_back(hit);
        return hits;
    }

    VCtrl::ScriptedDialogs m_dialogs;
    // Made once the instrument stands, as a host loading the bundle would.
    std::optional<TestBundle> m_bundle;
    VFoundation::VObjectRef<ExportPanel> m_panel;
    std::string m_folder;
};

} // namespace TorvaTest
