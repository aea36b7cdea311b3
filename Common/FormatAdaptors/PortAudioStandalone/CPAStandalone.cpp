// The shell's lifecycle: the launcher's entries, start-up and shut-down in
// their fixed order, and the quit question every road goes through.
#include "CPAStandalone.h"

#include "Analytics.h"
#include "Application.h"
#include "AudioOptionsWindow.h"
#include "CPluginWrapperLite.h"
#include "CocoaConvert.h"
#include "CocoaConvertX11.h"
#include "FileDialog.h"
#include "MIDIOptionsWindow.h"
#include "PlatformHooks.h"
#include "Torva2_MenuCallbackHandler.h"
#include "Torva2_MenuHandler.h"
#include "X11QuitSignals.h"
#include "VAppMenu.h"
#include "VRegistry.h"
#include "VWindow.h"

#include <csignal>

using VFoundation::ApplicationRunLoop;

CPAStandalone* CPAStandalone::ms_standalone = nullptr;
CPAStandalone::PluginEntry CPAStandalone::ms_pluginEntry = nullptr;

namespace {

constexpr double kFirstLoopSeconds = 0.1;
constexpr double kStopLoopSeconds = 0.25;

void ResetTimeInfo(VstTimeInfo& time)
{
    time = VstTimeInfo {};
    time.timeSigNumerator = 4;
    time.timeSigDenominator = 4;
    time.flags = kVstPpqPosValid | kVstTempoValid;
}

} // namespace

CPAStandalone::CPAStandalone()
{
    ResetTimeInfo(m_timeInfo);
    m_timeInfo.flags = 0;
    AudioOptionsWindow::TheClass();
    MIDIOptionsWindow::TheClass();
    m_appDelegate = VCtrl::CocoaConvert::CreateCocoaMenuCallback(this);
}

CPAStandalone::~CPAStandalone()
{
    VCtrl::CocoaConvert::DestroyCocoaMenuCallback(m_appDelegate);
    m_appDelegate = nullptr;
    if (!m_hasRun && !m_stopped)
    {
        WriteWindowPosition();
        StopAudioStream();
        ApplicationRunLoop::RunEventLoopForPeriod(kStopLoopSeconds);
        Uninitialize();
        m_stopped = true;
    }
    if (m_readErrorTick >= 0) VFoundation::Platform::RemoveUserInterfaceTickFunction(m_readErrorTick);
}

bool CPAStandalone::Initialize()
{
    m_starting = true;
    const bool started = Start();
    m_starting = false;
    return started;
}

bool CPAStandalone::Start()
{
    m_settings = std::make_unique<VFoundation::VRegistry>(GetRegistryPath());

    m_midiInBuffer.assign(kMidiEventBufferSize, PmEvent {});
    m_midiOutBuffer.assign(kMidiEventBufferSize, PmEvent {});
    m_sysExBytes.assign(Vst2Standalone::CPluginWrapperLite::kMaxEvents, 0);
    if (m_readErrorTick < 0)
        m_readErrorTick = VFoundation::Platform::AddUserInterfaceTickFunction([this] { PrintMidiReadErrors(); });
    m_midiOutputLatency = 0;
    m_firstMidiOutputTime = -1;

    m_previousCleanShutdown = m_settings->ReadIntegerForKey("StandaloneCleanShutdown", 1);
    m_settings->WriteIntegerForKey("StandaloneCleanShutdown", 0);

    ResetTimeInfo(m_timeInfo);

    // The event loop and the host views come from the X layer. The shell
    // owns its process: the editor's dialogs run modally, in windows of
    // their own, with no host left waiting.
    VCtrl::FileDialog::SetOwnsProcess(true);
    VCtrl::CocoaConvertX11::Install();
    VCtrl::VAppMenu::ResetMainMenu();

    if (!LoadPlugin())
    {
        VCtrl::FileDialog::AlertBox(kLoadFailedAlert);
        return false;
    }
    InitAudio();
    InitMidi();
    if (!CreatePluginEditor())
    {
        VCtrl::FileDialog::AlertBox(kNoWindowAlert);
        return false;
    }
    ApplicationRunLoop::RunEventLoopForPeriod(kFirstLoopSeconds);
    SetupMenuBar();
    RegisterMenuHandlers();
    OpenPluginEditor();
    WindowSized(m_window->GetContentSize(), m_window.get());
    if (m_devices.empty())
    {
        // The instrument draws its first frame before the alert holds the
        // loop: the window behind it is never left black.
        ApplicationRunLoop::RunEventLoopForPeriod(kFirstLoopSeconds);
        VCtrl::FileDialog::AlertBox(kNoSoundDriverAlert);
    }
    InstallQuitAndAboutHandlers();
    InstallDefaultOSAppHelpHandler();
    SendAnalytics(m_previousCleanShutdown);
    m_initialized = true;
    return true;
}

bool CPAStandalone::Run()
{
    if (!m_initialized) return false;
    StartAudioStream();
    m_hasRun = true;
    // A quit asked for during the start-up is answered now.
    const bool quitAtOnce = m_quitPending && m_appDelegate && m_appDelegate->RequestTerminate();
    m_quitPending = false;
    if (!quitAtOnce) ApplicationRunLoop::RunEventLoop();
    Stop();
    return true;
}

void CPAStandalone::Stop()
{
    if (m_stopped) return;
    m_stopped = true;
    StopAudioStream();
    ApplicationRunLoop::RunEventLoopForPeriod(kStopLoopSeconds);
    Uninitialize();
}

void CPAStandalone::WillStopNow()
{
    Stop();
}

void CPAStandalone::Uninitialize()
{
    UnRegisterMenuHandlers();
    if (m_readErrorTick >= 0) VFoundation::Platform::RemoveUserInterfaceTickFunction(m_readErrorTick);
    m_readErrorTick = -1;
    HideAudioPreferencesWindow();
    HideMIDIPreferencesWindow();
    m_window.reset();
    UnloadPlugin();
    VInternet::Analytics::StopThread();
    ShutdownMidi();
    ShutdownAudio();
    WriteRegistryOptions();
    m_midiInBuffer.clear();
    m_midiOutBuffer.clear();
    m_sysExBytes.clear();
    FreeMenus();
    if (m_settings)
    {
        m_settings->WriteIntegerForKey("StandaloneCleanShutdown", 1);
        m_settings.reset();
    }
}

void CPAStandalone::FreeMenus()
{
    m_menuHandler.reset();
    m_appMenu.reset();
    m_requestMenus.clear();
    m_menuRequests.clear();
    VCtrl::VAppMenu::ResetMainMenu();
}

bool CPAStandalone::ShouldQuit()
{
    // A road taken during the start-up (its short loop sees a signal or the
    // close button) lets the start-up finish; the loop takes it up.
    if (m_starting)
    {
        m_quitPending = true;
        return false;
    }
    if (!m_wrapper) return true;
    // A second road (a signal, the close button) while the question is up
    // waits for the answer to the first.
    if (m_askingToQuit) return false;
    if (SendVendor(FourCC("pmcq")) == 0) return false;
    if (SendVendor(FourCC("pmns")) == 0) return true;
    m_askingToQuit = true;
    const int answer = VCtrl::FileDialog::DialogSaveDontCancel(kSaveQuestion);
    bool quit = false;
    if (answer == VCtrl::FileDialog::kSave) quit = SendVendor(FourCC("pmqs")) == 1;
    else if (answer == VCtrl::FileDialog::kDontSave) quit = true;
    m_askingToQuit = false;
    return quit;
}

// The Quit item goes the way of the session's SIGTERM: the request waits for
// the loop's next pass, so the shut-down never runs inside the menu's event.
void CPAStandalone::Terminate()
{
    if (VFoundation::Platform::X11::QuitSignalDescriptor() >= 0)
    {
        std::raise(SIGTERM);
        return;
    }
    if (m_appDelegate) m_appDelegate->RequestTerminate();
}

int Impl_PostLoadInitialize()
{
    if (CPAStandalone::ms_standalone) return 0;
    CPAStandalone::ms_standalone = new CPAStandalone();
    return CPAStandalone::ms_standalone->Initialize() ? 0 : 1;
}

int Impl_StandAloneMain(int, char**)
{
    if (!CPAStandalone::ms_standalone) return 1;
    return CPAStandalone::ms_standalone->Run() ? 0 : 1;
}

int Impl_PreUnloadUninitialize()
{
    if (!CPAStandalone::ms_standalone) return 0;
    delete CPAStandalone::ms_standalone;
    CPAStandalone::ms_standalone = nullptr;
    return 0;
}
