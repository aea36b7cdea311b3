// The preference windows over an off-screen root on the real shell: its
// devices are the test's own ALSA PCMs and the fake PortMidi's scripted
// ones, the instrument the wrapper tests' recording effect, under Xvfb.
// Each click reaches the shell, which restarts the stream or writes the
// per-input key at once.
#include <gtest/gtest.h>

#include "Application.h"
#include "AudioOptionsWindow.h"
#include "CPAStandalone.h"
#include "CPluginWrapperLite.h"
#include "MIDIOptionsWindow.h"
#include "OptionsWindowSupport.h"
#include "VRegistry.h"
#include "VendorCallRecords.h"
#include "WrapperTestSupport.h"

#include "AudioTestSupport.h"
#include "XServerTest.h"

#include <cstring>
#include <fstream>
#include <memory>
#include <string>

namespace {

using OptionsTest::Box;
using OptionsTest::OffscreenRoot;
using OptionsTest::Rows;
using Rows_t = std::vector<std::string>;

// The part after "ALSA: " has to match the pcm name defined in kEightChannels below, since the
// tests look the device up by this title.
constexpr const char kEight[] = "ALSA: torvaeight";

// A PCM of exactly eight channels (the null PCM offers any number).
constexpr const char kEightChannels[] =
    "pcm.torvaeight {\n  type multi\n  slaves.a.pcm { type null }\n  slaves.a.channels 8\n"
    "  bindings.0 { slave a channel 0 }\n  bindings.1 { slave a channel 1 }\n"
    "  bindings.2 { slave a channel 2 }\n  bindings.3 { slave a channel 3 }\n"
    "  bindings.4 { slave a channel 4 }\n  bindings.5 { slave a channel 5 }\n"
    "  bindings.6 { slave a channel 6 }\n  bindings.7 { slave a channel 7 }\n}\n";

// The shell with the source tree's skins in place of the recording effect's
// (empty) answers.
class SkinnedShell : public CPAStandalone
{
public:
    // The skin's size, 320 by 600, is also the size of the off-screen root in the audio test.
    VendorSkinRecord GetAudioResourcePath() override
    {
        return OptionsTest::Record(OptionsTest::SourceSkin("AudioOptions.skin"), 320, 600);
    }
    VendorSkinRecord GetMIDIResourcePath() override
    {
        return OptionsTest::Record(OptionsTest::SourceSkin("MIDIOptions.skin"), 600, 400);
    }
};

class XServerOptions : public TorvaTest::XServerTest
{
protected:
    void SetUp() override
    {
        XServerTest::SetUp();
        // A skip or a fatal failure in the base SetUp returns only from that function, so it has
        // to be checked here before the rest is set up.
        if (IsSkipped() || HasFatalFailure()) return;
        // mkdtemp writes the unique name over the X's, so this has to be a writable array.
        char folder[] = "/tmp/torva-options-XXXXXX";
        ASSERT_NE(mkdtemp(folder), nullptr);
        m_home = folder;
        // The environment is redirected before a shell or registry exists. ALSA looks for
        // .asoundrc under HOME, so the devices written below are found there instead of the user's
        // own.
        setenv("HOME", m_home.c_str(), 1);
        setenv("XDG_CONFIG_HOME", (m_home + "/.config").c_str(), 1);
        // With a server name that carries the process id and with auto-start off, the JACK library
        // neither joins a running server nor launches one.
        setenv("JACK_DEFAULT_SERVER", ("torva" + std::to_string(getpid())).c_str(), 1);
        setenv("JACK_NO_START_SERVER", "1", 1);
        AudioTest::WriteTestDevices(m_home, m_home + "/out.raw");
        // Append mode keeps what .asoundrc already holds. The temporary stream closes at the end
        // of the statement, so the text is on disk before a device is opened.
        std::ofstream(m_home + "/.asoundrc", std::ios::app) << kEightChannels;
        Application::SetModuleAndManufacturer("Torva2", "Vendrasil");
        CPAStandalone::ms_pluginEntry = WrapperTest::RecordingLibrary::Get().entry;
        ASSERT_NE(CPAStandalone::ms_pluginEntry, nullptr);
        m_config = WrapperTest::DefaultConfig();
        ASSERT_TRUE(AudioTest::FakePortMidi::Get().Loaded()) << "the test's PortMidi is not the fake library";
    }
    void TearDown() override
    {
        // The windows were made with a plain pointer to the shell and their controls live in the
        // root, so they are released first, then the root, then the shell. PortMidi is closed only
        // after the shell that used it.
        m_window = nullptr;
        m_midiWindow = nullptr;
        m_screen.reset();
        m_shell.reset();
        CPAStandalone::ms_pluginEntry = nullptr;
        Pm_Terminate();
        // TearDown also runs after a skipped SetUp, when m_home is still empty and there is no
        // folder to remove.
        if (!m_home.empty()) (void)system(("rm -rf '" + m_home + "'").c_str());
    }
    // Opens the settings anew on each call. The name is built from the manufacturer and module
    // given to SetModuleAndManufacturer and has to stay in step with them.
    VFoundation::VRegistry Settings() { return VFoundation::VRegistry("com.Vendrasil.Torva2.Standalone"); }
    // Stored settings and the MIDI script have to be written before this call, because Initialize
    // works from them.
    bool Start()
    {
        WrapperTest::RecordingLibrary::Get().reset(&m_config);
        m_shell = std::make_unique<SkinnedShell>();
        return m_shell->Initialize();
    }

    std::string m_home;
    RecordingConfig m_config {};
    std::unique_ptr<SkinnedShell> m_shell;
    std::unique_ptr<OffscreenRoot> m_screen;
    VFoundation::VObjectRef<AudioOptionsWindow> m_window;
    VFoundation::VObjectRef<MIDIOptionsWindow> m_midiWindow;
};

TEST_F(XServerOptions, TheAudioWindowsChoicesRestartTheShellsStreamWithThem)
{
    {
        // The inner block closes this registry object before the shell starts.
        VFoundation::VRegistry settings = Settings();
        settings.WriteStringForKey("StandaloneOutDevice", kEight);
        settings.WriteStringForKey("StandaloneInDevice", AudioTest::kNull);
    }
    ASSERT_TRUE(Start());
    m_shell->StartAudioStream();
    ASSERT_TRUE(m_shell->IsStreamRunning());
    m_screen = std::make_unique<OffscreenRoot>(320, 600);
    m_window = VFoundation::MakeRef<AudioOptionsWindow>(m_shell.get());
    ASSERT_TRUE(m_window->BuildControls(m_screen->Root()));
    VCtrl::CtrlTableView& table = *m_window->ChannelTable();
    // Eight channels make four pairs, plus the row for all outputs. No pair was stored, so the
    // first is checked.
    EXPECT_EQ(Rows(table), (Rows_t {"x 1 + 2", "o 3 + 4", "o 5 + 6", "o 7 + 8", "o All outputs"}));

    // "All outputs": the device's four pairs, shown as the last row.
    m_screen->Drive().ClickOn(*Box(table, 0, 4));
    // The click changes the shell at once, but the table is rebuilt only on the next tick.
    m_screen->Ticks();
    EXPECT_EQ(m_shell->GetOutputDeviceChannelIndex(), CPAStandalone::kAllChannels);
    EXPECT_EQ(Rows(table).back(), "x All outputs");
    EXPECT_TRUE(m_shell->IsStreamRunning());

    // Another output device: its pairs, 64 of them and all outputs.
    ASSERT_TRUE(m_screen->Choose(*m_window->OutputPopup(), AudioTest::kNull));
    EXPECT_EQ(m_shell->GetOutputDeviceName(), AudioTest::kNull);
    EXPECT_EQ(Rows(table).size(), 65u);

    // A buffer size: the stream runs again with it (the null PCM runs
    // unpaced), the other pop-ups sending what they show.
    const uint64_t before = m_shell->CallbackCount();
    ASSERT_TRUE(m_screen->Choose(*m_window->BufferSizePopup(), "256"));
    EXPECT_EQ(m_shell->GetBlockSize(), 256);
    EXPECT_EQ(m_shell->GetWrapper()->GetBlockSize(), 256);
    EXPECT_EQ(m_shell->GetOutputDeviceName(), AudioTest::kNull);
    EXPECT_TRUE(m_shell->IsStreamRunning());
    // Callbacks arrive on the audio side, so the test waits for them. More than five beyond the
    // count taken before the choice are needed, so earlier ones cannot satisfy it.
    EXPECT_TRUE(AudioTest::WaitFor([&] { return m_shell->CallbackCount() > before + 5; }));
    // The shell is still alive here, so the options are written explicitly before the key is read.
    // The default of 0 would show a missing key.
    m_shell->WriteRegistryOptions();
    EXPECT_EQ(Settings().ReadIntegerForKey("StandaloneBlockSize", 0), 256);
}

TEST_F(XServerOptions, TheMIDIWindowsBoxesWriteTheInputKeysAtOnce)
{
    AudioTest::WriteMidiScript(m_home, {"device in Pads", "device in Drum Machine", "device out Synth"});
    ASSERT_TRUE(Start());
    m_shell->StartAudioStream();
    m_screen = std::make_unique<OffscreenRoot>(600, 400);
    m_midiWindow = VFoundation::MakeRef<MIDIOptionsWindow>(m_shell.get());
    ASSERT_TRUE(m_midiWindow->BuildControls(m_screen->Root()));
    VCtrl::CtrlTableView& inputs = *m_midiWindow->InputTable();
    EXPECT_EQ(Rows(inputs), (Rows_t {"xo Pads", "xo Drum Machine"}));
    EXPECT_EQ(Rows(*m_midiWindow->OutputTable()), (Rows_t {"o Synth"}));

    // "(none)" tells a key that was never written from one with a value.
    const auto saved = [&](const std::string& key) { return Settings().ReadStringForKey(key, "(none)").StdString(); };
    m_screen->Drive().ClickOn(*Box(inputs, 0, 0));
    // There is no tick between click and read: the click itself writes the key.
    EXPECT_EQ(saved("StandaloneMIDIInputDevice_Pads"), "Disabled");
    m_screen->Drive().ClickOn(*Box(inputs, 1, 1));
    EXPECT_EQ(saved(std::string(CPAStandalone::ms_clockSourcePrefix) + "Drum Machine"), "Enabled");
    m_screen->Ticks();
    EXPECT_EQ(Rows(inputs), (Rows_t {"o. Pads", "xx Drum Machine"}));
    EXPECT_TRUE(m_shell->IsStreamRunning()) << "a running stream runs again after the change";

    m_screen->Drive().ClickOn(*Box(*m_midiWindow->OutputTable(), 0, 0));
    m_screen->Drive().ClickOn(*m_midiWindow->SyncButton());
    // Synth is the third scripted device but the first output, so index 0 shows that outputs are
    // counted on their own.
    EXPECT_EQ(m_shell->GetMIDIOutDeviceIndex(), 0);
    EXPECT_TRUE(m_shell->GetSyncStatus());
    EXPECT_NE(m_shell->MidiOutputStream(), nullptr);
}

} // namespace
