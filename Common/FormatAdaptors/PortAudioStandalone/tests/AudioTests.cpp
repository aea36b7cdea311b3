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
#include "VRegistry.h"
#include "WrapperTestSupport.h"

#include "XServerTest.h"

#include <portaudio.h>

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <cstdint>
#include <cstdlib>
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

constexpr const char kNull[] = "ALSA: torvanull";
constexpr const char kFile[] = "ALSA: torvafile";
constexpr const char kCaptureOnly[] = "ALSA: torvacapture";
constexpr const char kJack[] = "JACK Audio Connection Kit: system";
// The file PCM's route scales instrument channel c (which carries c + 1) to
// (c + 1) / 10, so each of the four recorded channels shows its source.
constexpr int kFileChannels = 4;

// Waits (for real time, with a bound) until `done` holds.
template <class Done>
bool WaitFor(Done done, double seconds = 10.0)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!done())
    {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

// A JACK server on the dummy backend under a name of this test's own.
class DummyJack
{
public:
    DummyJack(const std::string& name, int rate, int frames)
    {
        m_pid = fork();
        if (m_pid == 0)
        {
            const std::string r = std::to_string(rate), p = std::to_string(frames);
            const int null = ::open("/dev/null", O_WRONLY);
            if (null >= 0) dup2(null, 1), dup2(null, 2);
            execlp("jackd", "jackd", "--no-realtime", "-n", name.c_str(), "-d", "dummy", "-r", r.c_str(), "-p",
                   p.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        // The server is up once its socket folder holds the name.
        m_running = m_pid > 0 && WaitFor([&] {
                        int status = 0;
                        if (waitpid(m_pid, &status, WNOHANG) == m_pid) return true;
                        return system(("ls /dev/shm/jack_" + name + "* >/dev/null 2>&1").c_str()) == 0;
                    }, 5.0);
        int status = 0;
        if (m_running && waitpid(m_pid, &status, WNOHANG) == m_pid) m_running = false, m_pid = -1;
        if (m_running) std::this_thread::sleep_for(std::chrono::milliseconds(300));
    }
    ~DummyJack() { Stop(); }
    bool Running() const { return m_running; }
    void Stop()
    {
        if (m_pid <= 0) return;
        kill(m_pid, SIGTERM);
        int status = 0;
        waitpid(m_pid, &status, 0);
        m_pid = -1;
        m_running = false;
    }

private:
    pid_t m_pid = -1;
    bool m_running = false;
};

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
        std::ofstream rc(m_home + "/.asoundrc");
        rc << "pcm.torvanull { type null }\n"
              "pcm.torvafile {\n"
              "  type route\n"
              "  slave.pcm { type file file \"" << m_recording << "\" format raw slave.pcm { type null } }\n"
              "  slave.format S32_LE\n"
              "  slave.channels " << kFileChannels << "\n"
              "  ttable.0.0 1\n  ttable.1.1 1\n  ttable.2.2 1\n  ttable.3.3 1\n"
              "}\n"
              "pcm.torvacapture { type asym capture.pcm { type null } }\n";
        rc.close();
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
    // The shell started with JACK's device saved as the output.
    bool StartOnJack(int storedRate)
    {
        Save(" ", kJack, 0, 0, storedRate, 256);
        return Start() && m_shell->GetOutputDeviceName() == kJack;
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
    // Wall-clock pace: about 187.5 blocks of 256 frames a second.
    const uint64_t from = m_shell->CallbackCount();
    std::this_thread::sleep_for(std::chrono::milliseconds(1000));
    const double blocks = double(m_shell->CallbackCount() - from);
    EXPECT_GT(blocks, 187.5 * 0.6);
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

// The guard lives on PortAudio's thread for one block at a time.
std::optional<TorvaTest::ScopedRealtimeCheck>& BlockGuard()
{
    static std::optional<TorvaTest::ScopedRealtimeCheck> guard;
    return guard;
}
std::atomic<int> g_guardedBlocks {0};
std::atomic<int> g_dirtyBlocks {0};

TEST_F(XServerAudio, TheRunningCallbackNeitherAllocatesNorLocks)
{
    m_config.numOutputs = 64;
    Save(kNull, kNull);
    ASSERT_TRUE(Start());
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
    m_shell->StopAudioStream();
    m_shell->SetBlockObserver(nullptr);
    EXPECT_EQ(g_dirtyBlocks.load(), 0);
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

} // namespace
