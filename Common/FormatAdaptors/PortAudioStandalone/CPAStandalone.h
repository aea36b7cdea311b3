#pragma once
// The standalone application around the instrument: one object per process
// that hosts the bundle's own instrument through the in-process wrapper,
// shows its editor in a window of its own under a drawn menu bar, keeps its
// settings, reports usage, and decides when the application may quit.
//
// Lifecycle (CPAStandalone.cpp), settings and usage hits
// (CPAStandaloneSettings.cpp), the window (CPAStandaloneWindow.cpp), menus
// (CPAStandaloneMenus.cpp), the private calls (CPAStandaloneVendor.cpp) and
// the device side (CPAStandaloneDevices.cpp) and the preference windows
// (CPAStandalonePreferences.cpp).
//
// Main thread throughout, except the operations marked "audio thread".

#include "CPluginWrapperCallback.h"
#include "IAudioOptionsDelegate.h"
#include "IMIDIOptionsDelegate.h"
#include "PortAudioStandalone.h"
#include "ICocoaMenuCallbackHandler.h"
#include "TRect.h"
#include "VAppMenuRequestor.h"
#include "VObject.h"
#include "VString.h"
#include "VWindowDelegate.h"

#include <portmidi.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct VendorSkinRecord;
struct PaStreamCallbackTimeInfo;
class AudioOptionsWindow;
class MIDIOptionsWindow;

namespace Vst2Standalone {
class CPluginWrapperLite;
}

namespace VFoundation {
class VRegistry;
}

namespace VCtrl {
class Torva2_MenuCallbackHandler;
class Torva2_MenuHandler;
class VAppMenu;
class VWindow;
} // namespace VCtrl

// A private call's code, first character in the most significant byte.
constexpr int32_t VendorCode(const char (&code)[5])
{
    return static_cast<int32_t>((static_cast<uint32_t>(static_cast<unsigned char>(code[0])) << 24) |
                                (static_cast<uint32_t>(static_cast<unsigned char>(code[1])) << 16) |
                                (static_cast<uint32_t>(static_cast<unsigned char>(code[2])) << 8) |
                                static_cast<uint32_t>(static_cast<unsigned char>(code[3])));
}

class CPAStandalone : public Vst2Standalone::CPluginWrapperCallback,
                      public VCtrl::VWindowDelegate,
                      public VCtrl::ICocoaMenuCallbackHandler,
                      public IAudioOptionsDelegate,
                      public IMIDIOptionsDelegate
{
public:
    using PluginEntry = AEffect* (*)(audioMasterCallback audioMaster);

    static constexpr int32_t FourCC(const char (&code)[5]) { return VendorCode(code); }
    static constexpr int32_t kVendorIndex = VendorCode("VNDR");

    // Menu commands: the instrument's items carry their id plus the base.
    static constexpr int kPluginCommandBase = 40970;
    static constexpr int kPluginCommandLast = kPluginCommandBase + 255;
    static constexpr int kAudioPreferencesCommand = 0x1000;
    static constexpr int kMIDIPreferencesCommand = 0x2000;
    static constexpr int kAboutCommand = 0x3000;
    static constexpr int kHelpCommand = 0x4000;
    // The Quit item: X has no application-wide terminate action, so the item
    // carries a tag of the shell's own that goes to the application delegate.
    static constexpr int kQuitCommand = 0x5000;

    static constexpr int kNoPosition = -6666;
    static constexpr int kMidiEventBufferSize = 6553;
    static constexpr int kChannelBufferFrames = 8192;

    static constexpr const char kSaveQuestion[] =
        "You have unsaved changes. Would you like to save before you quit?";
    static constexpr const char kNoSoundDriverAlert[] =
        "No available sound driver was found on your system. Sound output from this program will be disabled.";
    static constexpr const char kLoadFailedAlert[] =
        "The instrument could not be loaded, so the application cannot start.";
    static constexpr const char kNoWindowAlert[] =
        "The application's window could not be opened (is a display available?).";
    static const char* const ms_clockSourcePrefix;

    static constexpr const char kNoOutputAlert[] =
        "No audio output currently active.  Please select an audio output.";
    static constexpr const char kNoRateAlert[] =
        "Audio error 02 - couldn't open the audio stream, because no valid samplerate was found";
    static constexpr const char kOpenFailedAlert[] =
        "Audio error 01 - couldn't open the audio stream. Perhaps another application is using the sound card?";
    static constexpr const char kStartFailedAlert[] = "Audio error 03 - couldn't start the audio stream";
    // The output pair the preferences window uses for "all channels".
    static constexpr int kAllChannels = kAllOutputs;
    static constexpr int kMaxBlockSize = 1024;

    // One audio device as the device side lists it.
    struct SDevice
    {
        int m_hostApiType = 0;
        int m_hostApiDeviceIndex = 0;
        int m_inputChannels = 0;
        int m_outputChannels = 0;
        std::string m_name;
        int m_deviceIndex = -1;
        std::vector<int> m_sampleRates;
    };

    // One MIDI input; its stream is open only while the audio stream runs.
    struct SMidiIn
    {
        int32_t m_deviceId = -1;
        PortMidiStream* m_stream = nullptr;
        std::string m_name;
        bool m_enabled = true;
        // Clock, start, continue and stop from it drive the shell's time.
        bool m_clockSource = false;
    };

    // One MIDI output.
    struct SMidiOut
    {
        int32_t m_deviceId = -1;
        std::string m_name;
    };

    // The fall-back rates, in the order they are tried.
    static const int ms_trySampleRates[4];
    // Milliseconds of the running stream: written by the audio callback,
    // read by PortMidi's time procedure on its threads.
    static std::atomic<int32_t> ms_portMIDITime;

    CPAStandalone();
    ~CPAStandalone() override;
    CPAStandalone(const CPAStandalone&) = delete;
    CPAStandalone& operator=(const CPAStandalone&) = delete;

    // The one shell of the process; the static callbacks reach it here.
    static CPAStandalone* ms_standalone;
    // The instrument's VST 2 entry; null: this module's own VSTPluginMain.
    static PluginEntry ms_pluginEntry;

    // --- Lifecycle. False when the instrument or the window cannot be made.
    bool Initialize();
    void Uninitialize();
    // Stream stopped, a short loop, everything unloaded; a second call finds
    // it all done and does nothing.
    void Stop();
    // The loop from the launcher's main entry; false when the start failed.
    bool Run();
    bool IsInitialized() const { return m_initialized; }
    bool IsStopped() const { return m_stopped; }

    // --- ICocoaMenuCallbackHandler
    bool ShouldQuit() override;
    void ShowAbout() override {}
    void WillStopNow() override;

    // --- Settings and usage
    VFoundation::VString GetRegistryPath() const;
    void WriteRegistryOptions();
    void WriteWindowPosition();
    void SendAnalytics(int32_t cleanShutdown);
    // One usage hit under the instrument's name and version.
    void SubmitUsageHit(const char* category, const char* label, int value);

    // --- CPluginWrapperCallback
    void DaeYieldCriticalSection() override {}
    void NotifyAutomate(int32_t, float) override {}
    void InitialDelayChanged(int32_t) override {}
    void LockControlForEditing(int32_t, int32_t) override {}
    // Audio thread: the MIDI output device comes with the MIDI side.
    void ReceiveMidiEvents(VstEvents* events) noexcept override;
    int32_t HostVendorSpecific(int32_t index, intptr_t value, void* ptr, float opt) override;
    void ResizeWindow(int32_t width, int32_t height) override;
    // Audio thread: the shell's time only while it follows a sane MIDI clock.
    VstTimeInfo* DirectGetTimeInfo() noexcept override;
    // Audio thread.
    bool IsOfflineRender() noexcept override { return false; }

    // --- VWindowDelegate
    void WindowDraw(VCtrl::VWindow* window) override;
    bool WindowClosed(VCtrl::VWindow* window) override;
    void WindowSized(const VCtrl::TSize<int>& size, VCtrl::VWindow* window) override;
    void WindowCommand(int command, VCtrl::VWindow* window) override;
    void WindowMinimised(VCtrl::VWindow* window) override;
    void WindowMaximised(VCtrl::VWindow* window) override;
    void WindowCommandPlugin(int command);

    // --- The instrument and its window
    bool LoadPlugin();
    void UnloadPlugin();
    bool CreatePluginEditor();
    void OpenPluginEditor();
    // Where the window goes from the saved position and the visible frame.
    static VCtrl::TPoint<int> PlaceWindow(int savedX, int savedY, const VCtrl::TRect<int>& visibleFrame, int editorWidth,
                                   int editorHeight);
    // Where a window of that size goes to stand centred over the owner's
    // frame, pulled into the visible frame (an empty frame pulls nothing).
    static VCtrl::TPoint<int> CentreOver(const VCtrl::TRect<int>& owner, int width, int height,
                                         const VCtrl::TRect<int>& visibleFrame);
    // The instrument's window as it stands now, its menu bar included; all 0
    // without one.
    VCtrl::TRect<int> PluginWindowFrame() const;
    VCtrl::VWindow* GetPluginWindow() const override { return m_window.get(); }
    Vst2Standalone::CPluginWrapperLite* GetWrapper() const { return m_wrapper.get(); }
    // The X window the editor sits in (below the menu bar), 0 without one.
    unsigned long EditorParentWindow() const;

    // --- Menus
    void SetupMenuBar();
    void UpdatePluginMenus();
    void AppendItemsToMenu(std::vector<VCtrl::VAppMenuRequestorItem>& items, VCtrl::VAppMenu* menu);
    void RegisterMenuHandlers();
    void UnRegisterMenuHandlers() {}
    void InstallQuitAndAboutHandlers();
    void InstallDefaultOSAppHelpHandler();
    const VCtrl::VAppMenuRequestorList& MenuRequests() const { return m_menuRequests; }
    VCtrl::Torva2_MenuHandler* GetMenuHandler() const { return m_menuHandler.get(); }

    // --- Private calls to the instrument: the answer, 0 without one.
    intptr_t SendVendor(int32_t code, void* ptr = nullptr);
    VendorSkinRecord GetAudioResourcePath() override;
    VendorSkinRecord GetMIDIResourcePath() override;

    // --- Audio devices and the stream (CPAStandaloneDevices.cpp)
    void InitAudio();
    void InitAudioPlatform();
    void StartAudioStream();
    // Starts an opened stream (PortAudio's start by default). No device fails
    // to start on demand, so the tests put a failing starter here; returns
    // the one it replaces.
    using StreamStarter = int (*)(void* stream);
    static StreamStarter SetStreamStarter(StreamStarter starter);
    void StopAudioStream();
    void ShutdownAudio();
    bool IsStreamOpen() const { return m_streamOpen; }
    bool IsStreamRunning() const;
    double GetRunningSampleRate() const { return m_runningSampleRate; }
    // Blocks the callback has run since the shell was made.
    uint64_t CallbackCount() const { return m_callbackCount.load(std::memory_order_acquire); }
    // Blocks PortAudio flagged with an underflow or an overflow.
    uint64_t XrunCount() const { return m_xrunCount.load(std::memory_order_acquire); }

    // --- What the audio preferences window asks
    int GetSampleRate() const override { return m_storedSampleRate; }
    std::vector<int> GetSupportedSampleRates() const override;
    int GetBlockSize() const override { return m_storedBlockSize; }
    int GetNumberOfInputs() const override;
    std::vector<std::string> GetInputDevices() const override;
    std::vector<std::string> GetOutputDevices() const override;
    std::vector<std::string> GetInputOutputDevices() const override { return {}; }
    int GetInputDeviceIndex() const override { return m_inputDevice; }
    std::string GetInputDeviceName() const override;
    std::vector<std::string> GetInputDeviceChannels() const override;
    int GetInputDeviceChannelIndex() const override { return m_inputPair; }
    int GetOutputDeviceIndex() const override { return m_outputDevice; }
    int GetASIODeviceIndex() const override { return 0; }
    std::string GetOutputDeviceName() const override;
    std::vector<std::string> GetOutputDeviceChannels() const override;
    int GetOutputDeviceChannelIndex() const override;
    void RefreshAudioDeviceLists() override;
    void UpdateAudioSettings(const AudioOptions& options) override;
    void UpdateAudioChannelSettings(int pair, bool isInput) override;
    // Made once and kept; each opening sends its usage hit and shows the
    // window modally over the instrument's.
    void ShowAudioPreferencesWindow() override;
    void HideAudioPreferencesWindow() override;
    void ShowASIOControlPanel() override {}
    AudioOptionsWindow* GetAudioPreferencesWindow() const { return m_audioOptionsWindow.get(); }
    const std::vector<SDevice>& Devices() const { return m_devices; }

    // --- The audio callback (CPAStandaloneCallback.cpp)
    // Audio thread: PortAudio's callback; the user data is the shell.
    static int SAL_ProcessCallback(const void* input, void* output, unsigned long frames,
                                   const PaStreamCallbackTimeInfo* timeInfo, unsigned long statusFlags,
                                   void* userData) noexcept;
    // PortMidi's time procedure (any thread): the MIDI time base.
    static int32_t SAL_PM_TimerCallback(void* userData) noexcept;
    // Audio thread: one block; 0 continue, 2 abort. `timeInfo` may be null.
    // Reads every open MIDI input, then runs the instrument on the block.
    int ProcessData(const float* input, float* output, unsigned long frames, const PaStreamCallbackTimeInfo* timeInfo,
                    unsigned long statusFlags) noexcept;
    // Tests watch the running callback: called on the audio thread at the
    // start (true) and end (false) of every block. Set only while stopped.
    using BlockObserver = void (*)(bool entering) noexcept;
    void SetBlockObserver(BlockObserver observer) { m_blockObserver = observer; }
    VstTimeInfo& ShellTimeInfo() { return m_timeInfo; }
    void SetSyncToMidiClock(bool sync) { SetSyncStatus(sync); }

    // --- MIDI devices (CPAStandaloneMidi.cpp). Main thread, except the
    // operations marked "audio thread".
    // Scans the devices and reads their saved choices; opens no stream.
    void InitMidi();
    // Streams live only while the audio stream runs: closed before it opens,
    // opened after it has started.
    void OpenSelectedMidiStreams();
    void CloseSelectedMidiInStreams();
    void CloseSelectedMidiOutStream();
    // Closes every stream and ends PortMidi.
    void ShutdownMidi();
    // Made once and kept; each opening sends its usage hit and shows the
    // window modally over the instrument's.
    void ShowMIDIPreferencesWindow() override;
    void HideMIDIPreferencesWindow() override;
    MIDIOptionsWindow* GetMIDIPreferencesWindow() const { return m_midiOptionsWindow.get(); }
    // What the MIDI preferences window reads and changes.
    void SetSyncStatus(bool sync) override { m_syncToMidiClock.store(sync, std::memory_order_relaxed); }
    bool GetSyncStatus() const override { return m_syncToMidiClock.load(std::memory_order_relaxed); }
    std::vector<std::string> GetMIDIOutDevices() const override;
    int GetMIDIOutDeviceIndex() const override { return m_midiOutput; }
    std::vector<std::string> GetMIDIInDevices() const override;
    bool IsMIDIInDeviceEnabled(int index) const override { return m_midiIns[size_t(index)].m_enabled; }
    bool IsMIDIInDeviceClockSourceEnabled(int index) const override { return m_midiIns[size_t(index)].m_clockSource; }
    const std::string& GetMIDIInDeviceName(int index) const override { return m_midiIns[size_t(index)].m_name; }
    const std::string& GetMIDIOutDeviceName(int index) const override { return m_midiOutputs[size_t(index)].m_name; }
    void SetMIDIOutDeviceIndex(int index) override;
    void SetMIDIInDeviceEnabled(int index, bool on) override;
    void SetMIDIInDeviceClockSourceEnabled(int index, bool on) override;
    void RefreshMIDIDeviceLists() override;
    // The open output stream, null while closed.
    PortMidiStream* MidiOutputStream() const { return m_midiOutStream; }
    int32_t MidiOutputLatency() const { return m_midiOutputLatency; }
    // The callback's block count when the MIDI streams last opened: the
    // blocks after it read them.
    uint64_t MidiStreamsOpenedAtBlock() const { return m_midiStreamsOpenedAt; }
    // Tests hand in inputs with their streams already open: main thread, with
    // the audio stream stopped; the shell closes the streams it held. A new
    // list starts with no SysEx open.
    void SetMidiInputs(std::vector<SMidiIn> inputs);
    const std::vector<SMidiIn>& MidiInputs() const { return m_midiIns; }
    // Audio thread: clock (0xF8), start (0xFA), continue (0xFB) and stop
    // (0xFC) from a clock-source input, with its time stamp in milliseconds;
    // follows the clock's tempo and transport in the shell's time info.
    void ProcessRealtimeMIDI(unsigned char status, int32_t timestamp) noexcept;
    // The real-time messages handed over so far (the last kRealtimeLog);
    // read with the stream stopped.
    struct RealtimeMessage
    {
        unsigned char m_status = 0;
        int32_t m_timestamp = 0;
    };
    static constexpr int kRealtimeLog = 256;
    std::vector<RealtimeMessage> RealtimeMessages() const;
    int32_t ClockCount() const { return m_clockCount; }
    double SmoothedTempo() const { return m_smoothedTempo; }
    // Prints the MIDI read errors the callback has met since the last call
    // ("PortMIDI read error %d"). Main thread; the user-interface tick and the
    // stream's stop call it.
    void PrintMidiReadErrors();

private:
    bool Start();
    void Terminate();
    void FreeMenus();
    void WriteAudioOptions();
    // Audio thread: the MIDI read step of the callback; true when a start,
    // continue or stop came in.
    bool ReadMidiInputs(unsigned long frames, const PaStreamCallbackTimeInfo* timeInfo) noexcept;
    bool ReadMidiEvent(const SMidiIn& input, const PmEvent& event, unsigned long frames,
                       const PaStreamCallbackTimeInfo* timeInfo) noexcept;
    void PassSysExByte(unsigned char byte) noexcept;
    // Sets one flag of an input with its streams closed, writes its key.
    void ChangeMidiInput(int index, bool SMidiIn::*flag, const char* keyPrefix, bool on);
    void ReportReadError(int32_t error) noexcept;

    // The shell's own.
    std::unique_ptr<Vst2Standalone::CPluginWrapperLite> m_wrapper;
    // The preference windows, made on their first opening.
    VFoundation::VObjectRef<AudioOptionsWindow> m_audioOptionsWindow;
    VFoundation::VObjectRef<MIDIOptionsWindow> m_midiOptionsWindow;
    std::unique_ptr<VFoundation::VRegistry> m_settings;
    VCtrl::Torva2_MenuCallbackHandler* m_appDelegate = nullptr;
    bool m_hasRun = false;
    bool m_initialized = false;
    bool m_stopped = false;
    // Set while the save question is up: a second quit road waits for it.
    bool m_askingToQuit = false;
    // A quit road taken before the loop ran.
    bool m_quitPending = false;
    bool m_starting = false;
    int32_t m_previousCleanShutdown = 1;

    // The device side.
    std::vector<SDevice> m_devices;
    int m_inputDevice = -1;
    int m_outputDevice = -1;
    int m_inputPair = -1;
    int m_outputPair = -1;
    int32_t m_storedSampleRate = 44100;
    int32_t m_storedBlockSize = 512;
    double m_runningSampleRate = 44100.0;
    bool m_streamOpen = false;
    bool m_portAudioUp = false;
    // PortAudio's stream (PaStream).
    void* m_stream = nullptr;
    std::atomic<bool> m_stopRequested {false};
    std::atomic<uint64_t> m_callbackCount {0};
    std::atomic<uint64_t> m_xrunCount {0};
    // PortAudio's time at the stream's first block: the MIDI time base counts
    // from it (PortAudio's own clock may be wall time, past 32-bit milliseconds).
    // Audio thread while the stream runs; cleared by the start and the stop.
    double m_streamTimeOrigin = 0.0;
    bool m_hasStreamTimeOrigin = false;
    BlockObserver m_blockObserver = nullptr;
    // The channel buffers' addresses, outputs first, as the wrapper takes them.
    std::vector<float*> m_channelPointers;
    // Set by the main thread, read by the audio thread's time-info answer.
    std::atomic<bool> m_syncToMidiClock {false};
    std::vector<SMidiIn> m_midiIns;
    std::vector<SMidiOut> m_midiOutputs;
    int m_midiOutput = -1;
    // The output the user chose, by name: kept when the device is absent for
    // a session, so the shut-down write does not lose it. Empty or " ": none.
    std::string m_midiOutputChoice;
    PortMidiStream* m_midiOutStream = nullptr;
    // Set (release) once the MIDI streams are open, cleared before they
    // close: the audio thread uses the streams only while it reads it set.
    std::atomic<bool> m_midiStreamsOpen {false};
    uint64_t m_midiStreamsOpenedAt = 0;
    int32_t m_midiOutputLatency = 0;
    int64_t m_firstMidiOutputTime = -1;
    std::vector<PmEvent> m_midiInBuffer;
    std::vector<PmEvent> m_midiOutBuffer;
    // The bytes the one-byte SysEx events of a block point at: one per event
    // the wrapper takes, so the next input's read cannot overwrite them.
    std::vector<unsigned char> m_sysExBytes;
    int m_sysExBytesUsed = 0;
    bool m_sysExOpen = false;
    // MIDI clocks since the song position.
    int32_t m_clockCount = 0;
    // The clock follower (audio thread while the stream runs).
    enum class ClockState
    {
        Running,
        StartPending,
        ContinuePending
    };
    static constexpr int kClockRing = 32;
    ClockState m_clockState = ClockState::Running;
    double m_smoothedTempo = 120.0;
    int32_t m_clockRing[kClockRing] {};
    int m_clockRingIndex = 0;
    // Clocks stored since the last start or continue: no estimate until the
    // ring holds a full span of them.
    int m_clockRingFill = 0;
    // Read errors, handed from the callback to the main thread to print.
    static constexpr int kReadErrorSlots = 64;
    std::atomic<int32_t> m_readErrors[kReadErrorSlots] {};
    std::atomic<uint32_t> m_readErrorsWritten {0};
    std::atomic<uint32_t> m_readErrorsPrinted {0};
    std::atomic_flag m_printingReadErrors = ATOMIC_FLAG_INIT;
    int m_readErrorTick = -1;
    RealtimeMessage m_realtimeLog[kRealtimeLog] {};
    std::atomic<uint32_t> m_realtimeCount {0};
    VstTimeInfo m_timeInfo {};
    std::vector<std::vector<float>> m_channelBuffers;

    // The window and the menus.
    std::unique_ptr<VCtrl::VWindow> m_window;
    int32_t m_editorWidth = 0;
    int32_t m_editorHeight = 0;
    std::unique_ptr<VCtrl::VAppMenu> m_appMenu;
    std::vector<std::unique_ptr<VCtrl::VAppMenu>> m_requestMenus;
    VCtrl::VAppMenuRequestorList m_menuRequests;
    std::unique_ptr<VCtrl::Torva2_MenuHandler> m_menuHandler;
};
