// The shell's audio side on real PortAudio streams: ALSA user-space devices
// of the test's own .asoundrc (unpaced, so the tests count callbacks) and a
// JACK server on the dummy backend that the test starts (wall-clock pace,
// one rate). The instrument is the wrapper tests' recording effect.
#include <gtest/gtest.h>

#include "Application.h"
#include "CPAStandalone.h"
#include "CPluginWrapperLite.h"
#include "FileDialog.h"
#include "ScopedRealtimeCheck.h"
#include "ScriptedDialogs.h"
#include "StderrCapture.h"
#include "VRegistry.h"
#include "WrapperTestSupport.h"

#include "AudioTestSupport.h"
#include "XServerTest.h"

#include <portaudio.h>
#include <portmidi.h>

#include <chrono>
#include <cmath>
#include <csignal>
#include <fcntl.h>
#include <cstdint>
#include <cstdlib>
#include <dlfcn.h>
#include <fstream>
#include <optional>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using VCtrl::ScriptedDialogs;
using WrapperTest::FourCC;
using WrapperTest::RecordingLibrary;

using namespace AudioTest;

class XServerAudio : public TorvaTest::XServerTest
{
protected:
    void SetUp() override
    {
        XServerTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        char folder[] = "/tmp/torva-audio-XXXXXX";
        ASSERT_NE(mkdtemp(folder), nullptr);
        m_home = folder;
        m_recording = m_home + "/out.raw";
        setenv("HOME", m_home.c_str(), 1);
        setenv("XDG_CONFIG_HOME", (m_home + "/.config").c_str(), 1);
        // No JACK devices unless the test starts its own server under this name.
        m_jackName = "torva" + std::to_string(getpid());
        setenv("JACK_DEFAULT_SERVER", m_jackName.c_str(), 1);
        setenv("JACK_NO_START_SERVER", "1", 1);
        WriteTestDevices(m_home, m_recording);
        RecordingLibrary& library = RecordingLibrary::Get();
        ASSERT_NE(library.entry, nullptr);
        m_library = &library;
        Application::SetModuleAndManufacturer("Torva2", "Vendrasil");
        CPAStandalone::ms_pluginEntry = library.entry;
        m_config = WrapperTest::DefaultConfig();
        m_config.vendorCodes[0] = FourCC("pnew");
        m_config.vendorAnswers[0] = 1;
        m_config.vendorAnswerCount = 1;
    }
    void TearDown() override
    {
        m_shell.reset();
        CPAStandalone::ms_pluginEntry = nullptr;
        if (!m_home.empty()) (void)system(("rm -rf '" + m_home + "'").c_str());
    }
    VFoundation::VRegistry Settings()
    {
        return VFoundation::VRegistry(VFoundation::VString("com.Vendrasil.Torva2.Standalone"));
    }
    bool Start()
    {
        m_library->reset(&m_config);
        m_shell = std::make_unique<CPAStandalone>();
        return m_shell->Initialize();
    }
    void Save(const std::string& in, const std::string& out, int inPort = 0, int outPort = 0, int rate = 44100,
              int block = 512)
    {
        VFoundation::VRegistry settings = Settings();
        settings.WriteStringForKey("StandaloneInDevice", in);
        settings.WriteStringForKey("StandaloneOutDevice", out);
        settings.WriteIntegerForKey("StandaloneInPort", inPort);
        settings.WriteIntegerForKey("StandaloneOutPort", outPort);
        settings.WriteIntegerForKey("StandaloneSampleRate", rate);
        settings.WriteIntegerForKey("StandaloneBlockSize", block);
    }
    // The shell started with JACK's device saved as the output. A server
    // that answers its own check may still refuse the first client on a
    // busy machine ("Cannot open ... client"): then the shell starts again.
    bool StartOnJack(int storedRate)
    {
        for (int attempt = 0; attempt < 3; ++attempt)
        {
            if (attempt) std::this_thread::sleep_for(std::chrono::milliseconds(500));
            Save(" ", kJack, 0, 0, storedRate, 256);
            if (Start() && m_shell->GetOutputDeviceName() == kJack) return true;
            m_shell.reset();
        }
        return false;
    }
    std::vector<std::string> Names() const
    {
        std::vector<std::string> names;
        for (const CPAStandalone::SDevice& device : m_shell->Devices()) names.push_back(device.m_name);
        return names;
    }
    const CPAStandalone::SDevice* Find(const std::string& name) const
    {
        for (const CPAStandalone::SDevice& device : m_shell->Devices())
            if (device.m_name == name) return &device;
        return nullptr;
    }
    // Runs the stream for at least `blocks` callbacks, then stops it.
    void RunBlocks(uint64_t blocks)
    {
        const uint64_t from = m_shell->CallbackCount();
        ASSERT_TRUE(m_shell->IsStreamRunning());
        ASSERT_TRUE(WaitFor([&] { return m_shell->CallbackCount() >= from + blocks; }));
        m_shell->StopAudioStream();
    }
    // Which of the file PCM's channels carried sound in the last stream (the
    // file PCM starts its file anew at every open; the instrument's outputs
    // are full scale, silence 0); empty when no frame had sound. Every
    // sounding frame must agree.
    std::string SoundingChannels() const
    {
        std::ifstream file(m_recording, std::ios::binary);
        std::string found;
        int32_t frame[kFileChannels];
        while (file.read(reinterpret_cast<char*>(frame), sizeof frame))
        {
            std::string pattern;
            for (const int32_t sample : frame) pattern += sample > (1 << 30) ? 'x' : sample == 0 ? '.' : '?';
            if (pattern == std::string(kFileChannels, '.')) continue;
            if (!found.empty() && pattern != found) return "mixed " + found + " " + pattern;
            found = pattern;
        }
        return found;
    }
    RecordingLibrary* m_library = nullptr;
    RecordingConfig m_config {};
    std::unique_ptr<CPAStandalone> m_shell;
    std::string m_home, m_recording, m_jackName;
};

TEST_F(XServerAudio, ListsTheUserDevicesAndFindsTheSavedOnesAgain)
{
    Save(kFile, kFile, 3, 2, 44100, 4096);
    ScriptedDialogs dialogs;
    ASSERT_TRUE(Start());
    EXPECT_TRUE(dialogs.Calls().empty());

    const CPAStandalone::SDevice* null = Find(kNull);
    const CPAStandalone::SDevice* file = Find(kFile);
    const CPAStandalone::SDevice* capture = Find(kCaptureOnly);
    ASSERT_TRUE(null && file && capture);
    EXPECT_EQ(null->m_hostApiType, paALSA);
    EXPECT_EQ(null->m_outputChannels, 128);
    EXPECT_EQ(null->m_sampleRates, (std::vector<int> {44100, 48000, 88200, 96000}));
    EXPECT_EQ(capture->m_outputChannels, 0);
    EXPECT_GT(capture->m_inputChannels, 0);
    for (const CPAStandalone::SDevice& device : m_shell->Devices())
        EXPECT_TRUE(device.m_hostApiType == paALSA || device.m_hostApiType == paJACK) << device.m_name;

    // The saved choices, their pairs and the capped block size.
    EXPECT_EQ(m_shell->GetInputDeviceName(), kFile);
    EXPECT_EQ(m_shell->GetOutputDeviceName(), kFile);
    EXPECT_EQ(m_shell->GetInputDeviceChannelIndex(), 3);
    EXPECT_EQ(m_shell->GetOutputDeviceChannelIndex(), 2);
    EXPECT_EQ(m_shell->GetBlockSize(), 1024);
    const std::vector<std::string> pairs = m_shell->GetOutputDeviceChannels();
    ASSERT_EQ(pairs.size(), 64u);
    EXPECT_EQ(pairs.front(), "1 + 2");
    EXPECT_EQ(pairs.back(), "127 + 128");
    const std::vector<std::string> outputs = m_shell->GetOutputDevices();
    EXPECT_EQ(std::count(outputs.begin(), outputs.end(), kCaptureOnly), 0);
    const std::vector<std::string> inputs = m_shell->GetInputDevices();
    EXPECT_EQ(std::count(inputs.begin(), inputs.end(), kCaptureOnly), 1);

    // Refreshing twice gives the same list and keeps the choices.
    m_shell->UpdateAudioChannelSettings(1, false);
    const std::vector<std::string> before = Names();
    m_shell->RefreshAudioDeviceLists();
    m_shell->RefreshAudioDeviceLists();
    EXPECT_EQ(Names(), before);
    EXPECT_EQ(m_shell->GetOutputDeviceName(), kFile);
    EXPECT_EQ(m_shell->GetOutputDeviceChannelIndex(), 1);
    EXPECT_TRUE(m_shell->IsStreamRunning());
}

TEST_F(XServerAudio, MissingOrBlankSavedDevicesFallBackToTheDefaults)
{
    struct Case
    {
        const char* in;
        const char* out;
        int inPort, outPort;
        int wantInPort, wantOutPort;
    };
    const Case cases[] = {
        {" ", " ", 0, 0, 0, 0},
        {"ALSA: gone", "ALSA: gone", 2, 70, 2, 0}, // the pair beyond the default output's 64 pairs is reset
        {kNull, "ALSA: gone", 5, 64, 5, 64},       // pair 64 on 128 channels means all channels
        {kNull, kNull, 80, 3, 0, 3},               // no pair 80 on the input
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.in) + " / " + c.out);
        m_shell.reset();
        Save(c.in, c.out, c.inPort, c.outPort);
        ScriptedDialogs dialogs;
        ASSERT_TRUE(Start());
        const std::vector<CPAStandalone::SDevice>& devices = m_shell->Devices();
        const auto position = [&](PaDeviceIndex index) {
            for (size_t i = 0; i < devices.size(); ++i)
                if (devices[i].m_deviceIndex == index) return static_cast<int>(i);
            return 0;
        };
        const bool savedOut = std::string(c.out) == kNull;
        const bool savedIn = std::string(c.in) == kNull;
        EXPECT_EQ(m_shell->GetOutputDeviceIndex(), savedOut ? position(Find(kNull)->m_deviceIndex)
                                                            : position(Pa_GetDefaultOutputDevice()));
        EXPECT_EQ(m_shell->GetInputDeviceIndex(), savedIn ? position(Find(kNull)->m_deviceIndex)
                                                          : position(Pa_GetDefaultInputDevice()));
        EXPECT_EQ(m_shell->GetInputDeviceChannelIndex(), c.wantInPort);
        EXPECT_EQ(m_shell->Devices()[size_t(m_shell->GetOutputDeviceIndex())].m_outputChannels >= 128 &&
                          c.wantOutPort == 64
                      ? CPAStandalone::kAllChannels
                      : c.wantOutPort,
                  m_shell->GetOutputDeviceChannelIndex());
    }
}

TEST_F(XServerAudio, TheChosenPairOrAllChannelsReachTheDevice)
{
    m_config.numOutputs = 3;
    Save(" ", kFile, 0, 1);
    ASSERT_TRUE(Start());
    m_shell->StartAudioStream();
    RunBlocks(20);
    // Instrument outputs 0 and 1 at device channels 2 and 3.
    EXPECT_EQ(SoundingChannels(), "..xx");

    // All channels: the pair count is stored and read back as -666; the three
    // outputs land on the first three channels.
    m_shell->UpdateAudioChannelSettings(CPAStandalone::kAllChannels, false);
    EXPECT_EQ(m_shell->GetOutputDeviceChannelIndex(), CPAStandalone::kAllChannels);
    RunBlocks(20);
    EXPECT_EQ(SoundingChannels(), "xxx.");
    m_shell->WriteRegistryOptions();
    EXPECT_EQ(Settings().ReadIntegerForKey("StandaloneOutPort", 0), 64);
}

TEST_F(XServerAudio, TheChosenInputPairReachesTheInstrumentsInputs)
{
    Save(kNull, kNull, 1, 0);
    ASSERT_TRUE(Start());
    m_shell->StartAudioStream();
    RunBlocks(2);
    // A prepared interleaved block of 128 channels: channel c carries c.
    constexpr unsigned long kFrames = 64;
    std::vector<float> input(kFrames * 128), output(kFrames * 128, 9.0f);
    for (unsigned long f = 0; f < kFrames; ++f)
        for (int c = 0; c < 128; ++c) input[f * 128 + size_t(c)] = float(c) + float(f) / 1000.0f;
    PaStreamCallbackTimeInfo time {};
    ASSERT_EQ(m_shell->ProcessData(input.data(), output.data(), kFrames, &time, 0), paAbort); // stop requested
    const RecordingLog* log = m_library->log();
    ASSERT_GT(log->blockCount, 0);
    const RecordedBlock& block = log->blocks[std::min(log->blockCount, kRecordedBlocks) - 1];
    ASSERT_EQ(block.frames, int(kFrames));
    for (unsigned long f = 0; f < kFrames; ++f)
    {
        EXPECT_FLOAT_EQ(block.inputs[0][f], 2.0f + float(f) / 1000.0f);
        EXPECT_FLOAT_EQ(block.inputs[1][f], 3.0f + float(f) / 1000.0f);
    }
    // Outputs 0 and 1 at pair 0; every other channel zeroed.
    EXPECT_FLOAT_EQ(output[0], 1.0f);
    EXPECT_FLOAT_EQ(output[1], 2.0f);
    for (size_t i = 2; i < 128; ++i) EXPECT_EQ(output[i], 0.0f);
}

TEST_F(XServerAudio, ChangesStopTheStreamAndStartItWithTheNewValues)
{
    Save(" ", kNull);
    ASSERT_TRUE(Start());
    m_shell->StartAudioStream();
    ASSERT_TRUE(WaitFor([&] { return m_shell->CallbackCount() > 5; }));
    CPAStandalone::AudioOptions options;
    options.m_sampleRate = 48000;
    options.m_blockSize = 256;
    options.m_inputDevice = kFile;
    options.m_outputDevice = kFile;
    m_shell->UpdateAudioSettings(options);
    EXPECT_TRUE(m_shell->IsStreamRunning());
    EXPECT_EQ(m_shell->GetOutputDeviceName(), kFile);
    EXPECT_EQ(m_shell->GetRunningSampleRate(), 48000.0);
    EXPECT_EQ(m_shell->GetWrapper()->GetBlockSize(), 256);
    const uint64_t after = m_shell->CallbackCount();
    EXPECT_TRUE(WaitFor([&] { return m_shell->CallbackCount() > after + 5; }));
    // Stopped: no block runs any more.
    m_shell->StopAudioStream();
    const uint64_t stopped = m_shell->CallbackCount();
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(m_shell->CallbackCount(), stopped);
}

TEST_F(XServerAudio, AFailedStartIsReportedByItsAlert)
{
    // An output entry without output channels.
    Save(" ", kCaptureOnly);
    ScriptedDialogs dialogs;
    ASSERT_TRUE(Start());
    m_shell->StartAudioStream();
    const std::vector<ScriptedDialogs::Call> alerts = dialogs.Calls(ScriptedDialogs::Kind::Alert);
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0].text, CPAStandalone::kNoOutputAlert);
    EXPECT_FALSE(m_shell->IsStreamOpen());
}

TEST_F(XServerAudio, AStreamThatOpensButDoesNotStartIsReportedByItsAlert)
{
    Save(" ", kNull);
    ASSERT_TRUE(Start());
    ScriptedDialogs dialogs;
    const CPAStandalone::StreamStarter previous =
        CPAStandalone::SetStreamStarter([](void*) { return int(paUnanticipatedHostError); });
    m_shell->StartAudioStream();
    CPAStandalone::SetStreamStarter(previous);
    const std::vector<ScriptedDialogs::Call> alerts = dialogs.Calls(ScriptedDialogs::Kind::Alert);
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0].text, CPAStandalone::kStartFailedAlert);
    EXPECT_TRUE(m_shell->IsStreamOpen());
    EXPECT_FALSE(m_shell->IsStreamRunning());
    EXPECT_EQ(m_shell->CallbackCount(), 0u);
    // The stream that never started still closes cleanly, and the next start runs.
    m_shell->StopAudioStream();
    m_shell->StartAudioStream();
    EXPECT_TRUE(WaitFor([&] { return m_shell->CallbackCount() > 5; }));
    EXPECT_EQ(dialogs.Calls(ScriptedDialogs::Kind::Alert).size(), 1u);
}

TEST_F(XServerAudio, JackOpensAtItsRateKeepsTheStoredOneAndPacesTheCallback)
{
    DummyJack jack(m_jackName, 48000, 256);
    if (!jack.Running()) GTEST_SKIP() << "jackd (dummy backend) did not start";
    ScriptedDialogs dialogs;
    ASSERT_TRUE(StartOnJack(22050));
    EXPECT_EQ(m_shell->GetSupportedSampleRates(), (std::vector<int> {48000}));
    m_shell->StartAudioStream();
    for (const ScriptedDialogs::Call& call : dialogs.Calls()) ADD_FAILURE() << call.text;
    ASSERT_TRUE(m_shell->IsStreamRunning());
    EXPECT_EQ(m_shell->GetRunningSampleRate(), 48000.0);
    EXPECT_EQ(m_shell->GetSampleRate(), 22050);
    // Wall-clock pace: about 187.5 blocks of 256 frames a second. A loaded
    // machine slows the dummy server's cycle, never speeds it up, so only
    // the upper bound tells a free-running callback.
    const uint64_t from = m_shell->CallbackCount();
    std::this_thread::sleep_for(std::chrono::milliseconds(1000));
    const double blocks = double(m_shell->CallbackCount() - from);
    EXPECT_GT(blocks, 187.5 * 0.1);
    EXPECT_LT(blocks, 187.5 * 1.4);
    m_shell->StopAudioStream();
    m_shell->WriteRegistryOptions();
    EXPECT_EQ(Settings().ReadIntegerForKey("StandaloneSampleRate", 0), 22050);
    m_shell.reset(); // PortAudio's JACK client closes while the server runs
}

TEST_F(XServerAudio, JackAlertsWhenNoRateIsAccepted)
{
    DummyJack jack(m_jackName, 22050, 256);
    if (!jack.Running()) GTEST_SKIP() << "jackd (dummy backend) did not start";
    ScriptedDialogs dialogs;
    ASSERT_TRUE(StartOnJack(44100));
    m_shell->StartAudioStream();
    std::vector<ScriptedDialogs::Call> alerts = dialogs.Calls(ScriptedDialogs::Kind::Alert);
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0].text, CPAStandalone::kNoRateAlert);
    EXPECT_FALSE(m_shell->IsStreamOpen());
    m_shell.reset();
}

TEST_F(XServerAudio, JackAlertsWhenTheStreamDoesNotOpen)
{
    // The server's port limit leaves no room for the stream's output port:
    // the rate is accepted, the stream does not open.
    DummyJack jack(m_jackName, 48000, 256, {"--port-max", "3"}, {"-P", "1", "-C", "1"});
    if (!jack.Running()) GTEST_SKIP() << "jackd (dummy backend) did not start";
    ScriptedDialogs dialogs;
    ASSERT_TRUE(StartOnJack(48000));
    m_shell->StartAudioStream();
    const std::vector<ScriptedDialogs::Call> alerts = dialogs.Calls(ScriptedDialogs::Kind::Alert);
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0].text, CPAStandalone::kOpenFailedAlert);
    EXPECT_FALSE(m_shell->IsStreamOpen());
    EXPECT_FALSE(m_shell->IsStreamRunning());
    m_shell.reset();
}

// The guard lives on PortAudio's thread for one block at a time.
std::optional<TorvaTest::ScopedRealtimeCheck>& BlockGuard()
{
    static std::optional<TorvaTest::ScopedRealtimeCheck> guard;
    return guard;
}
std::atomic<int> g_guardedBlocks {0};
std::atomic<int> g_dirtyBlocks {0};

// What the instrument received from event `from` on: SysEx bytes as two hex
// digits, channel messages as six.
std::string Received(const RecordingLog& log, int from, std::vector<int>* offsets = nullptr)
{
    std::string text;
    char token[16];
    for (int i = from; i < std::min(log.eventCount, kRecordedEvents); ++i)
    {
        const RecordedEvent& event = log.events[i];
        if (event.type == kVstSysExType)
        {
            for (int b = 0; b < event.dumpBytes && b < kRecordedDumpBytes; ++b)
            {
                std::snprintf(token, sizeof token, "%02X", event.dumpCopy[b]);
                if (!text.empty()) text += ' ';
                text += token;
            }
            continue;
        }
        std::snprintf(token, sizeof token, "%02X%02X%02X", event.midiData[0], event.midiData[1], event.midiData[2]);
        if (!text.empty()) text += ' ';
        text += token;
        if (offsets) offsets->push_back(event.deltaFrames);
    }
    return text;
}

class XServerMidiIn : public XServerAudio
{
protected:
    void SetUp() override
    {
        XServerAudio::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        ASSERT_TRUE(FakePortMidi::Get().Loaded()) << "the test's PortMidi is not the fake library";
    }
    void TearDown() override
    {
        XServerAudio::TearDown();
        Pm_Terminate();
    }
};

TEST_F(XServerMidiIn, EventSequencesReachTheInstrumentByTheInputRules)
{
    struct Case
    {
        const char* what;
        std::vector<ScriptedInput> inputs;
        const char* received;
        std::vector<CPAStandalone::RealtimeMessage> realtime;
        long extraReads = 0; // reads beyond one per block and input
        std::vector<int> offsets = {}; // of the channel messages, when given
    };
    const std::vector<Case> cases = {
        {"SysEx across events", {{{"F07E7F09", "01F70000"}}}, "F0 7E 7F 09 01 F7", {}},
        {"short SysEx ends with its end byte", {{{"F07E09F7 903C64"}}}, "F0 7E 09 F7 903C64", {}},
        {"a note ends an open SysEx and is played", {{{"F07E7F09", "903C64 01020304"}}},
         "F0 7E 7F 09 903C64 010203", {}},
        {"real-time events inside a SysEx", {{{"F07E7F09", "FE000000 F8000000", "01F7"}, true}},
         "F0 7E 7F 09 01 F7", {{0xF8, 0}}},
        {"song position ends a SysEx", {{{"F07E7F09", "F20201", "903C64"}}}, "F0 7E 7F 09 903C64", {}},
        {"real-time from an input that is no clock source", {{{"F8 FA FB FC F8"}}}, "", {}},
        {"real-time from a clock source", {{{"FA@1 F8@2 FC@3 FB@4"}, true}}, "",
         {{0xFA, 1}, {0xF8, 2}, {0xFC, 3}, {0xFB, 4}}},
        {"a read error skips the input", {{{"!-10000", "903C64"}}}, "903C64", {}},
        {"an overflow is read once more", {{{"!-9996 ", "903C64", "803C00"}}}, "903C64 803C00", {}, 1},
        {"channel messages clamped to the block", {{{"903C64@-100000 803C00@100000"}}}, "903C64 803C00", {}, 0,
         {0, 511}},
        {"SysEx bytes of several inputs in one block", {{{"F07E7F09"}}, {{"F0010203"}}, {{"0405F7"}}},
         "F0 7E 7F 09 F0 01 02 03 04 05 F7", {}},
    };
    Save(" ", kNull);
    ASSERT_TRUE(Start());
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(OpenMidiInputs(*m_shell, m_home, c.inputs));
        const int from = m_library->log()->eventCount;
        const size_t realtimeFrom = m_shell->RealtimeMessages().size();
        const long readsFrom = FakePortMidi::Get().reads();
        const uint64_t blocksFrom = m_shell->CallbackCount();
        m_shell->StartAudioStream();
        ASSERT_TRUE(WaitFor([&] { return AllReadsTaken(*m_shell, c.inputs); }));
        RunBlocks(2);
        std::vector<int> offsets;
        EXPECT_EQ(Received(*m_library->log(), from, &offsets), c.received);
        if (!c.offsets.empty())
        {
            EXPECT_EQ(offsets, c.offsets);
        }
        // Real-time messages carry their time stamps relative to the read's time.
        const std::vector<CPAStandalone::RealtimeMessage> all = m_shell->RealtimeMessages();
        ASSERT_EQ(all.size() - realtimeFrom, c.realtime.size());
        int32_t base = 0;
        for (size_t i = 0; i < c.realtime.size(); ++i)
        {
            const CPAStandalone::RealtimeMessage& got = all[realtimeFrom + i];
            if (i == 0) base = got.m_timestamp - c.realtime[0].m_timestamp;
            EXPECT_EQ(got.m_status, c.realtime[i].m_status) << i;
            if (c.realtime[i].m_timestamp != 0)
            {
                EXPECT_EQ(got.m_timestamp - base, c.realtime[i].m_timestamp) << i;
            }
        }
        // One read per block and input once the streams are open, which is
        // only after the audio stream has started: the blocks before read
        // none, and the one running as they opened may or may not.
        const long blocks = long(m_shell->CallbackCount() - m_shell->MidiStreamsOpenedAtBlock());
        const long reads = FakePortMidi::Get().reads() - readsFrom - c.extraReads;
        const long inputs = long(c.inputs.size());
        EXPECT_TRUE(reads == blocks * inputs || reads == (blocks + 1) * inputs) << reads << " reads, " << blocks;
        EXPECT_GE(m_shell->MidiStreamsOpenedAtBlock(), blocksFrom);
    }
}

TEST_F(XServerMidiIn, ReadErrorsArePrintedOffTheAudioThread)
{
    Save(" ", kNull);
    ASSERT_TRUE(Start());
    const std::vector<ScriptedInput> inputs = {{{"!-10000", "!-9999"}}, {{"903C64"}}};
    ASSERT_TRUE(OpenMidiInputs(*m_shell, m_home, inputs));
    TorvaTest::StderrCapture capture;
    m_shell->StartAudioStream();
    ASSERT_TRUE(WaitFor([&] { return AllReadsTaken(*m_shell, inputs); }));
    RunBlocks(2);
    const std::string printed = capture.Finish();
    EXPECT_NE(printed.find("PortMIDI read error -10000\nPortMIDI read error -9999\n"), std::string::npos) << printed;
    EXPECT_EQ(Received(*m_library->log(), 0), "903C64");
}

TEST_F(XServerMidiIn, SongPositionAndTransportSetTheShellsTime)
{
    Save(" ", kNull, 0, 0, 48000, 512);
    ASSERT_TRUE(Start());
    VstTimeInfo& time = m_shell->ShellTimeInfo();
    time.tempo = 120.0;
    // A song position of 0x0102 sixteenths, then a start from a clock source.
    std::vector<ScriptedInput> inputs = {{{"F20201"}, true}};
    ASSERT_TRUE(OpenMidiInputs(*m_shell, m_home, inputs));
    const uint64_t from = m_shell->CallbackCount();
    m_shell->StartAudioStream();
    ASSERT_TRUE(WaitFor([&] { return AllReadsTaken(*m_shell, inputs); }));
    RunBlocks(3);
    const double blocks = double(m_shell->CallbackCount() - from);
    const double reading = double(m_shell->CallbackCount() - m_shell->MidiStreamsOpenedAtBlock());
    EXPECT_EQ(m_shell->ClockCount(), 780);
    // The position is set in the first block that reads the input and
    // advances with every block from it on.
    const double step = 512.0 / 48000.0 * 2.0;
    const double advanced = (time.ppqPos - 32.5) / step;
    EXPECT_NEAR(advanced, std::round(advanced), 1e-6);
    EXPECT_GE(advanced, reading - 1e-6);
    EXPECT_LE(advanced, std::min(blocks, reading + 1) + 1e-6);

    // A start keeps the transport change of its block; the next block without
    // one clears it. Blocks handed to the callback one at a time.
    ASSERT_TRUE(OpenMidiInputs(*m_shell, m_home, {{{"FA", ""}, true}}));
    time.flags = kVstPpqPosValid | kVstTempoValid;
    constexpr unsigned long kFrames = 512;
    std::vector<float> output(kFrames * 128);
    PaStreamCallbackTimeInfo paTime {};
    m_shell->ProcessData(nullptr, output.data(), kFrames, &paTime, 0);
    constexpr int32_t kStarted = kVstTransportChanged | kVstTransportPlaying;
    EXPECT_EQ(time.flags & kStarted, kStarted);
    EXPECT_EQ(m_shell->ClockCount(), 0);
    EXPECT_NEAR(time.ppqPos, 512.0 / 48000.0 * 2.0, 1e-9);
    m_shell->ProcessData(nullptr, output.data(), kFrames, &paTime, 0);
    EXPECT_EQ(time.flags & kStarted, kVstTransportPlaying);
}

TEST_F(XServerMidiIn, ChannelMessagesLandAtTheirTimeWithinTheBlock)
{
    Save(" ", kNull);
    ASSERT_TRUE(Start());
    m_shell->StartAudioStream();
    RunBlocks(2);
    ASSERT_EQ(m_shell->GetRunningSampleRate(), 44100.0);
    // The block's first frame is heard at 10 s; the time base reads 10000 ms.
    ASSERT_TRUE(OpenMidiInputs(*m_shell, m_home, {{{"903C01@-5 903C02@-12 903C03@0 903C04@-1", "903C05"}}}));
    constexpr unsigned long kFrames = 512;
    std::vector<float> output(kFrames * 128);
    PaStreamCallbackTimeInfo time {};
    time.currentTime = 10.0;
    time.outputBufferDacTime = 10.0;
    const int from = m_library->log()->eventCount;
    m_shell->ProcessData(nullptr, output.data(), kFrames, &time, 0);
    // (t / 1000 - (10 - 512 / 44100)) x 44100, clamped to the block.
    std::vector<int> offsets;
    EXPECT_EQ(Received(*m_library->log(), from, &offsets), "903C01 903C02 903C03 903C04");
    EXPECT_EQ(offsets, (std::vector<int> {291, 0, 511, 467}));
    // Without PortAudio's time, channel messages are not passed on.
    const int next = m_library->log()->eventCount;
    m_shell->ProcessData(nullptr, output.data(), kFrames, nullptr, 0);
    EXPECT_EQ(Received(*m_library->log(), next), "");
}

TEST_F(XServerMidiIn, TheTimeBaseAndTheReadErrorsCrossThreadsWithoutLocks)
{
    Save(" ", kNull);
    ASSERT_TRUE(Start());
    std::vector<ScriptedInput> inputs(1);
    for (int i = 0; i < 400; ++i) inputs[0].reads.push_back(i % 2 ? "!-10000" : "903C64");
    ASSERT_TRUE(OpenMidiInputs(*m_shell, m_home, inputs));
    TorvaTest::StderrCapture capture;
    m_shell->StartAudioStream();
    // PortMidi reads the time base from its own threads; the main thread
    // prints what the callback queued, both while the callback runs.
    bool negative = false;
    while (!AllReadsTaken(*m_shell, inputs))
    {
        negative = negative || CPAStandalone::SAL_PM_TimerCallback(nullptr) < 0;
        m_shell->PrintMidiReadErrors();
    }
    RunBlocks(1);
    const std::string printed = capture.Finish();
    EXPECT_FALSE(negative);
    EXPECT_EQ(CPAStandalone::SAL_PM_TimerCallback(nullptr), 0); // reset by the stop
    // Whole lines only; a full queue drops errors rather than waiting.
    size_t lines = 0;
    for (size_t at = printed.find("PortMIDI"); at != std::string::npos; at = printed.find("PortMIDI", at + 1))
    {
        EXPECT_EQ(printed.compare(at, 27, "PortMIDI read error -10000\n"), 0);
        ++lines;
    }
    EXPECT_GT(lines, 0u);
    EXPECT_LE(lines, 200u);
}

TEST_F(XServerMidiIn, TheRunningCallbackNeitherAllocatesNorLocks)
{
    m_config.numOutputs = 64;
    Save(kNull, kNull);
    ASSERT_TRUE(Start());
    // Every kind of event on two inputs, one a clock source, in the guarded blocks.
    // The third, a steady clock source, runs the clock follower's estimates.
    std::vector<ScriptedInput> inputs(3);
    for (int i = 0; i < 40; ++i)
    {
        inputs[0].reads.push_back("F07E7F09 01020304 F8 903C64 05F7 F20201 FE " + std::string(i % 7 ? "" : "!-10000"));
        inputs[1].reads.push_back(i % 5 ? "FA F8 F8 B00740 FC" : "!-9996");
    }
    // It starts once the second input, whose stops halt playback, is through.
    inputs[2].reads.assign(45, "");
    inputs[2].reads.push_back("FA");
    for (int i = 0; i < 60; ++i) inputs[2].reads.push_back("F8@-2 F8@-1 F8");
    inputs[1].clockSource = true;
    inputs[2].clockSource = true;
    ASSERT_TRUE(OpenMidiInputs(*m_shell, m_home, inputs));
    m_shell->SetBlockObserver([](bool entering) noexcept {
        if (entering)
        {
            BlockGuard().emplace("the audio callback");
            return;
        }
        if (!BlockGuard()->Clean()) g_dirtyBlocks.fetch_add(1);
        g_guardedBlocks.fetch_add(1);
        BlockGuard().reset();
    });
    m_shell->StartAudioStream();
    ASSERT_TRUE(WaitFor([] { return g_guardedBlocks.load() > 50; }));
    ASSERT_TRUE(WaitFor([&] { return AllReadsTaken(*m_shell, inputs); }));
    m_shell->StopAudioStream();
    m_shell->SetBlockObserver(nullptr);
    EXPECT_EQ(g_dirtyBlocks.load(), 0);
    EXPECT_GT(m_library->log()->eventCount, 300);
    EXPECT_GE(m_shell->ClockCount(), 32);
}

TEST_F(XServerAudio, TheShellsTimeAdvancesAndIsGivenOnlyWhenSyncedToASaneTempo)
{
    Save(" ", kNull, 0, 0, 48000, 512);
    ASSERT_TRUE(Start());
    VstTimeInfo& time = m_shell->ShellTimeInfo();
    time.tempo = 120.0;
    time.ppqPos = 0.0;
    time.flags |= kVstTransportChanged;
    m_shell->StartAudioStream();
    RunBlocks(10);
    const double blocks = double(m_shell->CallbackCount());
    EXPECT_NEAR(time.ppqPos, blocks * 512.0 / 48000.0 * 120.0 / 60.0, 1e-9);
    EXPECT_EQ(time.flags & kVstTransportChanged, 0);

    struct Case
    {
        bool sync;
        double tempo;
        bool shells;
    };
    for (const Case& c : {Case {false, 120, false}, Case {true, 120, true}, Case {true, 30, false},
                          Case {true, 30.01, true}, Case {true, 299.9, true}, Case {true, 300, false}})
    {
        m_shell->SetSyncToMidiClock(c.sync);
        time.tempo = c.tempo;
        EXPECT_EQ(m_shell->DirectGetTimeInfo() == &time, c.shells) << c.sync << " " << c.tempo;
        // Through the wrapper: otherwise its own time (tempo 120).
        EXPECT_EQ(m_shell->GetWrapper()->GetTimeInfo()->tempo, c.shells ? c.tempo : 120.0);
    }
}

// --- MIDI devices, the output and the clock follower

class XServerMidiDevices : public XServerMidiIn
{
protected:
    void SaveKeys(const std::vector<std::pair<std::string, std::string>>& keys)
    {
        VFoundation::VRegistry settings = Settings();
        for (const auto& [key, value] : keys) settings.WriteStringForKey(key, value);
    }
    std::string Saved(const std::string& key)
    {
        return Settings().ReadStringForKey(key, "(none)").StdString();
    }
    // One block handed to the callback by hand, `milliseconds` before the next.
    void Block(double milliseconds)
    {
        m_paTime.currentTime = m_blockTime / 1000.0;
        m_paTime.outputBufferDacTime = m_paTime.currentTime;
        m_shell->ProcessData(nullptr, m_output.data(), kFrames, &m_paTime, 0);
        m_blockTime += milliseconds;
    }
    static constexpr unsigned long kFrames = 64;
    std::vector<float> m_output = std::vector<float>(kFrames * 128);
    PaStreamCallbackTimeInfo m_paTime {};
    double m_blockTime = 0.0;
    const std::string m_in = "StandaloneMIDIInputDevice_";
    const std::string m_clock = CPAStandalone::ms_clockSourcePrefix;
};

TEST_F(XServerMidiDevices, TheScanListsDevicesInOrderWithTheirSavedChoices)
{
    WriteMidiScript(m_home, {"device in Pads", "device out Synth", "device both X", "device both Keys",
                             "device in Drum Machine", "device in", "device out Synth"});
    const std::string unknown = "Unknown MIDI device";
    struct Case
    {
        const char* what;
        std::vector<std::pair<std::string, std::string>> saved; // on top of the cases before
        std::vector<bool> enabled, clock;                         // of the inputs, in list order
        int output;
        bool sync;
    };
    const std::vector<Case> cases = {
        {"nothing saved", {}, {true, true, true, true, true}, {false, false, false, false, false}, -1, false},
        {"exact values only, keys per name",
         {{m_in + "Pads", "Disabled"}, {m_in + "Keys", "enabled"}, {m_clock + "Keys", "Enabled"},
          {m_clock + "Drum Machine", "enabled"}, {m_clock + unknown, "Enabled"},
          {"StandaloneSyncToMIDIClock", "true"}, {"StandaloneMIDIOutputDevice", "Synth"}},
         {false, true, false, true, true}, {false, true, true, false, true}, 0, false},
        {"sync on; an output name must match byte for byte",
         {{"StandaloneSyncToMIDIClock", "True"}, {"StandaloneMIDIOutputDevice", "Synth "}},
         {false, true, false, true, true}, {false, true, true, false, true}, -1, true},
        {"a device on both sides", {{"StandaloneMIDIOutputDevice", "Keys"}}, {false, true, false, true, true},
         {false, true, true, false, true}, 2, true},
        {"the blank chooses none", {{"StandaloneMIDIOutputDevice", " "}}, {false, true, false, true, true},
         {false, true, true, false, true}, -1, true},
    };
    Save(" ", kNull);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        m_shell.reset();
        SaveKeys(c.saved);
        ASSERT_TRUE(Start());
        EXPECT_EQ(m_shell->GetMIDIInDevices(),
                  (std::vector<std::string> {"Pads", unknown, "Keys", "Drum Machine", unknown}));
        EXPECT_EQ(m_shell->GetMIDIOutDevices(), (std::vector<std::string> {"Synth", unknown, "Keys", "Synth"}));
        std::vector<bool> enabled, clock;
        for (int i = 0; i < 5; ++i)
        {
            enabled.push_back(m_shell->IsMIDIInDeviceEnabled(i));
            clock.push_back(m_shell->IsMIDIInDeviceClockSourceEnabled(i));
            EXPECT_EQ(m_shell->MidiInputs()[size_t(i)].m_stream, nullptr) << "the scan opens no stream";
        }
        EXPECT_EQ(enabled, c.enabled);
        EXPECT_EQ(clock, c.clock);
        EXPECT_EQ(m_shell->GetMIDIOutDeviceIndex(), c.output);
        EXPECT_EQ(m_shell->GetSyncStatus(), c.sync);
    }
}

TEST_F(XServerMidiDevices, ChoicesAreWrittenWhenTheyChangeAndAtShutDown)
{
    WriteMidiScript(m_home, {"device in Pads", "device both Keys", "device out Synth"});
    Save(" ", kNull);
    ASSERT_TRUE(Start());
    m_shell->StartAudioStream();
    // The per-input keys at once, while the application runs.
    m_shell->SetMIDIInDeviceEnabled(0, false);
    EXPECT_EQ(Saved(m_in + "Pads"), "Disabled");
    m_shell->SetMIDIInDeviceClockSourceEnabled(1, true);
    EXPECT_EQ(Saved(m_clock + "Keys"), "Enabled");
    m_shell->SetMIDIInDeviceEnabled(0, true);
    EXPECT_EQ(Saved(m_in + "Pads"), "Enabled");
    EXPECT_TRUE(m_shell->IsStreamRunning());
    // The output and sync only at shut-down; a refresh keeps both.
    m_shell->SetSyncStatus(true);
    m_shell->SetMIDIOutDeviceIndex(1);
    EXPECT_EQ(Saved("StandaloneMIDIOutputDevice"), "(none)");
    EXPECT_EQ(Saved("StandaloneSyncToMIDIClock"), "(none)");
    m_shell->RefreshMIDIDeviceLists();
    EXPECT_TRUE(m_shell->GetSyncStatus());
    EXPECT_EQ(m_shell->GetMIDIOutDeviceIndex(), 1);
    EXPECT_TRUE(m_shell->IsMIDIInDeviceClockSourceEnabled(1));
    EXPECT_NE(m_shell->MidiOutputStream(), nullptr);
    m_shell.reset();
    EXPECT_EQ(Saved("StandaloneMIDIOutputDevice"), "Synth");
    EXPECT_EQ(Saved("StandaloneSyncToMIDIClock"), "True");

    // Unplugged for a session: the choice is kept, not replaced by the blank.
    WriteMidiScript(m_home, {"device in Pads", "device both Keys"});
    ASSERT_TRUE(Start());
    EXPECT_EQ(m_shell->GetMIDIOutDeviceIndex(), -1);
    m_shell.reset();
    EXPECT_EQ(Saved("StandaloneMIDIOutputDevice"), "Synth");
    // Choosing none stores the blank.
    WriteMidiScript(m_home, {"device in Pads", "device both Keys", "device out Synth"});
    ASSERT_TRUE(Start());
    EXPECT_EQ(m_shell->GetMIDIOutDeviceIndex(), 1);
    m_shell->SetMIDIOutDeviceIndex(-1);
    m_shell.reset();
    EXPECT_EQ(Saved("StandaloneMIDIOutputDevice"), " ");
}

TEST_F(XServerMidiDevices, TheInstrumentsOutputIsWrittenInFullBatchesAndARemainder)
{
    WriteMidiScript(m_home, {"device out Synth"});
    Save(" ", kNull);
    SaveKeys({{"StandaloneMIDIOutputDevice", "Synth"}});
    ASSERT_TRUE(Start());
    EXPECT_EQ(m_shell->MidiOutputStream(), nullptr);
    m_shell->StartAudioStream();
    ASSERT_NE(m_shell->MidiOutputStream(), nullptr);
    EXPECT_EQ(m_shell->MidiOutputLatency(), 11); // 512 frames at 44100 Hz
    RunBlocks(2);                                 // the time base reads 0 again

    // 7000 notes and a SysEx among them.
    constexpr int kNotes = 7000;
    std::vector<VstMidiEvent> notes(kNotes);
    VstMidiSysexEvent sysEx {};
    sysEx.type = kVstSysExType;
    std::vector<unsigned char> block(sizeof(VstEvents) + (kNotes + 1) * sizeof(VstEvent*));
    auto* events = reinterpret_cast<VstEvents*>(block.data());
    events->numEvents = kNotes + 1;
    int slot = 0;
    for (int i = 0; i < kNotes; ++i)
    {
        VstMidiEvent& note = notes[size_t(i)];
        note.type = kVstMidiType;
        note.deltaFrames = i % 512;
        note.midiData[0] = char(0x90 | (i % 16));
        note.midiData[1] = char(i % 128);
        note.midiData[2] = char((i / 128) % 128);
        if (i == 3) events->events[slot++] = reinterpret_cast<VstEvent*>(&sysEx);
        events->events[slot++] = reinterpret_cast<VstEvent*>(&note);
    }
    {
        TorvaTest::ScopedRealtimeCheck guard("ReceiveMidiEvents");
        m_shell->ReceiveMidiEvents(events);
        EXPECT_TRUE(guard.Clean());
    }
    int32_t batches[4] = {};
    ASSERT_EQ(FakePortMidi::Get().batches(batches, 4), 2);
    EXPECT_EQ(batches[0], 6553);
    EXPECT_EQ(batches[1], 447);
    for (int i = 0; i < kNotes; ++i)
    {
        int device = -1;
        PmMessage message = 0;
        PmTimestamp timestamp = 0;
        ASSERT_TRUE(FakePortMidi::Get().written(i, &device, &message, &timestamp));
        EXPECT_EQ(device, 0);
        EXPECT_EQ(uint32_t(message), uint32_t(0x90 | (i % 16)) | uint32_t(i % 128) << 8 | uint32_t((i / 128) % 128) << 16)
            << i;
        EXPECT_EQ(timestamp, (i % 512) * 1000 / 44100) << i;
    }
    // No output chosen: dropped.
    m_shell->SetMIDIOutDeviceIndex(-1);
    m_shell->StopAudioStream();
    EXPECT_EQ(m_shell->MidiOutputStream(), nullptr);
    m_shell->ReceiveMidiEvents(events);
    EXPECT_EQ(FakePortMidi::Get().batches(batches, 0), 2);
}

// The tempo the instrument should see from clocks at these times, counted
// from the first clock after a start, by the recurrence of the clock
// follower written out: no estimate until 32 clocks of the run are stored.
std::vector<double> FollowedTempos(const std::vector<int32_t>& stamps, double tempo)
{
    std::vector<double> tempos;
    double smoothed = 120.0;
    for (size_t c = 0; c < stamps.size(); ++c)
    {
        if (c >= 32)
        {
            const double bpm = 60000.0 / (double(stamps[c] - stamps[c - 32]) / 32.0 * 24.0);
            if (bpm >= 10.0 && bpm <= 999.0)
            {
                smoothed += (bpm - smoothed) * 0.2;
                const double rounded = std::round(smoothed);
                if (std::fabs(tempo - rounded) >= double(0.2f)) tempo = rounded;
            }
        }
        tempos.push_back(tempo);
    }
    return tempos;
}

TEST_F(XServerMidiDevices, ClocksFromAClockSourceDriveTheTempoAndTransport)
{
    // Both inputs play the same script; only the drum machine is a clock source.
    std::vector<std::string> script = {"device in Drum Machine", "device in Pads"};
    for (int id = 0; id < 2; ++id)
        for (const std::string& line : {std::string("read % FA"), std::string("clocks % 100"),
                                        std::string("read % FC"), std::string("clocks % 5"),
                                        std::string("read % F22000 FB"), std::string("clocks % 40")})
        {
            std::string text = line;
            text[text.find('%')] = char('0' + id);
            script.push_back(text);
        }
    WriteMidiScript(m_home, script);
    Save(" ", kNull);
    SaveKeys({{m_clock + "Drum Machine", "Enabled"}, {"StandaloneSyncToMIDIClock", "True"}});
    ASSERT_TRUE(Start());
    m_shell->OpenSelectedMidiStreams();
    VstTimeInfo& time = m_shell->ShellTimeInfo();
    const VstTimeInfo* seen = nullptr;
    const auto instrumentTime = [&] { return m_shell->GetWrapper()->GetTimeInfo(); };
    constexpr int32_t kRunning = kVstTransportPlaying | kVstPpqPosValid | kVstTempoValid;
    const double advance = double(kFrames) / 44100.0 / 60.0;

    Block(25); // start
    EXPECT_EQ(time.flags & (kRunning | kVstTransportChanged), kRunning | kVstTransportChanged);
    EXPECT_EQ(m_shell->ClockCount(), 0);
    Block(25); // the first clock: playback begins, not counted
    EXPECT_EQ(m_shell->ClockCount(), 0);
    EXPECT_EQ(time.tempo, 120.0);
    EXPECT_NEAR(time.ppqPos, 120.0 * advance, 1e-9);
    seen = instrumentTime();
    EXPECT_EQ(seen->tempo, 120.0);
    EXPECT_TRUE(seen->flags & kVstTransportPlaying);

    // 99 counted clocks: 25 ms apart (100 BPM), then 20 ms (125 BPM).
    std::vector<int32_t> stamps;
    std::vector<double> tempos;
    for (int c = 1; c <= 99; ++c)
    {
        stamps.push_back(int32_t(m_blockTime));
        Block(c < 60 ? 25 : 20);
        tempos.push_back(time.tempo);
        ASSERT_EQ(m_shell->ClockCount(), c);
        EXPECT_NEAR(time.ppqPos, c / 24.0 + time.tempo * advance, 1e-9) << c;
    }
    EXPECT_EQ(tempos, FollowedTempos(stamps, 120.0));
    std::vector<double> steps;
    for (double tempo : tempos)
        if (steps.empty() || steps.back() != tempo) steps.push_back(tempo);
    ASSERT_GE(steps.size(), 6u);
    EXPECT_EQ(std::vector<double>(steps.begin(), steps.begin() + 6),
              (std::vector<double> {120, 116, 113, 110, 108, 107}));
    EXPECT_EQ(instrumentTime()->tempo, time.tempo);

    // A stop freezes the count and the tempo; clocks change nothing.
    const double tempo = time.tempo;
    Block(20);
    EXPECT_EQ(time.flags & (kRunning | kVstTransportChanged), kVstTransportChanged);
    EXPECT_FALSE(instrumentTime()->flags & kVstTransportPlaying);
    for (int i = 0; i < 5; ++i) Block(20);
    EXPECT_EQ(m_shell->ClockCount(), 99);
    EXPECT_EQ(time.tempo, tempo);

    // A continue after a song position of 32 sixteenths counts on from 192;
    // the clocks from before the pause make no estimate.
    Block(20);
    EXPECT_EQ(m_shell->ClockCount(), 192);
    Block(20); // the first clock after the continue
    EXPECT_EQ(m_shell->ClockCount(), 192);
    EXPECT_TRUE(instrumentTime()->flags & kVstTransportPlaying);
    for (int c = 193; c < 193 + 32; ++c)
    {
        Block(20);
        ASSERT_EQ(m_shell->ClockCount(), c);
        EXPECT_EQ(time.tempo, tempo) << c;
    }
    EXPECT_NEAR(time.ppqPos, (192 + 32) / 24.0 + tempo * advance, 1e-9);
    EXPECT_EQ(FakePortMidi::Get().closedUses(), 0);
}

TEST_F(XServerMidiDevices, ClockPhasesAndOutOfRangeEstimates)
{
    Save(" ", kNull);
    ASSERT_TRUE(Start());
    VstTimeInfo& time = m_shell->ShellTimeInfo();
    // Clocks before any start are ignored while not playing.
    time.flags = 0;
    m_shell->ProcessRealtimeMIDI(0xF8, 0);
    EXPECT_EQ(m_shell->ClockCount(), 0);
    EXPECT_EQ(time.flags, 0);
    struct Case
    {
        const char* what;
        int32_t interval; // ms between clocks
        double expected;  // the tempo after 40 counted clocks
    };
    for (const Case& c : {Case {"too fast (2500 BPM)", 1, 120.0}, Case {"too slow (8.3 BPM)", 300, 120.0},
                          Case {"833 BPM is believed", 3, 0.0}})
    {
        SCOPED_TRACE(c.what);
        time.tempo = 500.0; // outside 30-300: the first clock restores 120
        m_shell->ProcessRealtimeMIDI(0xFA, 0);
        int32_t t = 0;
        m_shell->ProcessRealtimeMIDI(0xF8, t);
        EXPECT_EQ(time.tempo, 120.0);
        EXPECT_EQ(time.ppqPos, 0.0);
        m_shell->ProcessRealtimeMIDI(0xF8, t += c.interval);
        EXPECT_EQ(m_shell->ClockCount(), 1);
        EXPECT_EQ(time.ppqPos, 1.0 / 24.0);
        std::vector<int32_t> stamps = {t};
        for (int i = 2; i <= 40; ++i)
        {
            m_shell->ProcessRealtimeMIDI(0xF8, t += c.interval);
            stamps.push_back(t);
        }
        EXPECT_EQ(time.tempo, c.expected != 0.0 ? c.expected : FollowedTempos(stamps, 120.0).back());
        if (c.expected == 0.0)
        {
            EXPECT_GT(time.tempo, 120.0);
        }
    }
}

TEST_F(XServerMidiDevices, StreamsFollowTheAudioStreamAndChangesNeverMeetARunningRead)
{
    WriteMidiScript(m_home, {"device both Keys", "device in Pads", "read 0 903C64", "loop 0", "read 1 F8",
                             "loop 1"});
    Save(" ", kNull);
    SaveKeys({{"StandaloneMIDIOutputDevice", "Keys"}, {m_clock + "Pads", "Enabled"}});
    ASSERT_TRUE(Start());
    EXPECT_EQ(FakePortMidi::Get().openStreams(), 0);
    // An audio stream that does not start opens no MIDI stream.
    const CPAStandalone::StreamStarter previous =
        CPAStandalone::SetStreamStarter([](void*) { return int(paUnanticipatedHostError); });
    {
        ScriptedDialogs dialogs;
        m_shell->StartAudioStream();
    }
    CPAStandalone::SetStreamStarter(previous);
    EXPECT_EQ(FakePortMidi::Get().openStreams(), 0);
    m_shell->StopAudioStream();

    m_shell->StartAudioStream();
    EXPECT_EQ(FakePortMidi::Get().openStreams(), 3);
    // The main thread changes inputs and the output while the callback reads
    // and follows the clock; no read or write reaches a closed stream.
    for (int i = 0; i < 12; ++i)
    {
        const uint64_t from = m_shell->CallbackCount();
        switch (i % 3)
        {
        case 0: m_shell->SetMIDIInDeviceEnabled(1, i % 2 == 0); break;
        case 1: m_shell->SetMIDIInDeviceClockSourceEnabled(1, i % 2 == 1); break;
        default: m_shell->SetMIDIOutDeviceIndex(m_shell->GetMIDIOutDeviceIndex() < 0 ? 0 : -1); break;
        }
        ASSERT_TRUE(WaitFor([&] { return m_shell->CallbackCount() > from + 2; }));
    }
    m_shell->RefreshMIDIDeviceLists();
    ASSERT_TRUE(m_shell->IsStreamRunning());
    EXPECT_GT(FakePortMidi::Get().reads(), 0);
    EXPECT_EQ(FakePortMidi::Get().closedUses(), 0);
    m_shell.reset();
    EXPECT_EQ(FakePortMidi::Get().openStreams(), 0);
    EXPECT_GT(m_library->log()->eventCount, 0);
}

} // namespace
