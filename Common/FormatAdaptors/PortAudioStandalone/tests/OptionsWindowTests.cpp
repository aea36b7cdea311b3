// The two preference windows over an off-screen root, on delegates of the
// test's own that answer like the shell and record every call: what the
// windows show, what each click hands over, the table rebuilt one tick
// later from the delegate's answers, the pictures, and the skins' controls.
#include "AudioOptionsWindow.h"
#include "FakeOptionsShells.h"
#include "GoldenImage.h"
#include "MIDIOptionsWindow.h"
#include "OptionsWindowSupport.h"
#include "SkinLint.h"
#include "VendorCallRecords.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using OptionsTest::Box;
using OptionsTest::FakeAudioShell;
using OptionsTest::FakeMIDIShell;
using OptionsTest::OffscreenRoot;
using OptionsTest::Rows;
using OptionsTest::SourceSkin;
using Rows_t = std::vector<std::string>;

// One window on its delegate over an off-screen root of the window's size.
template <class Window, class Shell, int kWidth, int kHeight>
class WindowTest : public ::testing::Test
{
protected:
    // Builds the window's controls in the off-screen root.
    Window& Open()
    {
        // The window receives a plain pointer to m_shell and reads its answers while building, so
        // a test sets the fake's fields before Open. A second call replaces the window held
        // before.
        m_window = VFoundation::MakeRef<Window>(&m_shell);
        // ASSERT macros need a function returning void, so this is an EXPECT. It holds for an
        // empty skin path too, where the build succeeds without making controls.
        EXPECT_TRUE(m_window->BuildControls(m_screen.Root()));
        return *m_window;
    }
    // Box gives null for a missing cell, which fails here instead of crashing. The ASSERT leaves
    // only this helper, and the calling test goes on.
    void ClickOn(VCtrl::Ctrl* control)
    {
        ASSERT_NE(control, nullptr);
        m_screen.Drive().ClickOn(*control);
    }

    // Members are destroyed in reverse order: the window first, then the shell it points to, then
    // the root that holds its controls.
    OffscreenRoot m_screen {kWidth, kHeight};
    Shell m_shell;
    VFoundation::VObjectRef<Window> m_window;
};

class AudioWindow : public WindowTest<AudioOptionsWindow, FakeAudioShell, 320, 600>
{
protected:
    // A popup the skin lacks reads as "(none)", so a comparison fails with a readable text instead
    // of a null access.
    static std::string Title(const VCtrl::CtrlPopupButton* popup)
    {
        return popup ? popup->GetTitleOfSelectedItem().StdString() : "(none)";
    }
    static std::vector<std::string> Items(const VCtrl::CtrlPopupButton& popup)
    {
        std::vector<std::string> items;
        for (size_t i = 0; i < popup.GetItemCount(); ++i) items.push_back(popup.GetItemTitle(i).StdString());
        return items;
    }
};

TEST_F(AudioWindow, ShowsTheShellsChoicesAndTheOutputPairsWithAllOutputs)
{
    AudioOptionsWindow& window = Open();
    EXPECT_EQ(window.Attributes().m_title.StdString(), "Audio preferences");
    EXPECT_FALSE(window.Attributes().IsResizable());
    EXPECT_FALSE(window.Attributes().IsBorderless());
    EXPECT_EQ(window.Attributes().m_rect, VCtrl::TRect<int>(0, 0, 320, 600));
    EXPECT_EQ(Title(window.OutputPopup()), "ALSA: torvaeight");
    EXPECT_EQ(Title(window.InputPopup()), "ALSA: torvanull");
    EXPECT_EQ(Title(window.SampleRatePopup()), "44100");
    EXPECT_EQ(Title(window.BufferSizePopup()), "512");
    ASSERT_TRUE(window.BufferSizePopup());
    EXPECT_EQ(Items(*window.BufferSizePopup()), (Rows_t {"32", "64", "128", "256", "512", "1024"}));
    ASSERT_TRUE(window.ChannelTable());
    // Row 1 is checked because pairs count from 0: the fake's chosen output pair is the second
    // one, channels 3 and 4.
    EXPECT_EQ(Rows(*window.ChannelTable()), (Rows_t {"o 1 + 2", "x 3 + 4", "o 5 + 6", "o 7 + 8", "o All outputs"}));
    EXPECT_TRUE(window.IOSwitch()->IsVisible());
    EXPECT_TRUE(window.InputPopup()->IsEnabled());
    EXPECT_EQ(m_screen.Root().GetChildWithName(VFoundation::SString("CheckBox"), true), nullptr)
        << "the template leaves the window";
    // The picture is compared before the pair is changed below, so the golden image shows 3 + 4
    // checked.
    EXPECT_TRUE(VCtrl::TestSupport::MatchesGolden(*m_screen.Picture(), PORTAUDIO_STANDALONE_GOLDEN_DIR,
                                                  "audio-options-outputs.png"));

    // The shell's answer -666 checks the last row.
    m_shell.outPair = IAudioOptionsDelegate::kAllOutputs;
    // Called directly, this asks the delegate again at once, so no tick is needed before reading
    // the rows.
    window.UpdateIOTable();
    EXPECT_EQ(Rows(*window.ChannelTable()).back(), "x All outputs");
}

TEST_F(AudioWindow, AnInstrumentWithoutInputsShowsOnlyTheOutputs)
{
    // Set before Open, because the window decides while building whether the input side can be
    // used.
    m_shell.inputs = 0;
    AudioOptionsWindow& window = Open();
    EXPECT_FALSE(window.InputPopup()->IsEnabled());
    // The switch holds 1 for outputs and 0 for inputs. Without inputs it is fixed at 1, so the
    // table lists output pairs.
    EXPECT_EQ(window.IOSwitch()->IntValue(), 1);
    EXPECT_FALSE(window.IOSwitch()->IsEnabled());
    EXPECT_EQ(Rows(*window.ChannelTable()).back(), "o All outputs");
    EXPECT_TRUE(VCtrl::TestSupport::MatchesGolden(*m_screen.Picture(), PORTAUDIO_STANDALONE_GOLDEN_DIR,
                                                  "audio-options-no-inputs.png"));
}

TEST_F(AudioWindow, PopupSelectionsFollowTheirRulesAndTheNextChangeSendsWhatTheyShow)
{
    // Each case gives the shell's answers, the titles the popups should then show, and the options
    // sent once "256" is chosen. The fields of sent are in the order rate, block size, input,
    // output.
    struct Case
    {
        const char* what;
        int block, rate;
        std::string in;
        std::vector<int> rates;
        std::string blockShown, rateShown, inShown;
        IAudioOptionsDelegate::AudioOptions sent; // after choosing "256"
    };
    // What is sent follows the titles, not the shell's former values. With a rate of 22050 and a
    // list of 48000 and 96000, the popup shows 48000, and choosing 256 sends 48000 with it. An
    // empty list shows "No item" and sends 0.
    const std::vector<Case> cases = {
        {"a block size not in the list", 48, 48000, "ALSA: torvanull", {44100, 48000}, "32", "48000",
         "ALSA: torvanull", {48000, 256, "ALSA: torvanull", "ALSA: torvaeight"}},
        {"the largest block size", 1024, 44100, "ALSA: torvanull", {44100}, "1024", "44100", "ALSA: torvanull",
         {44100, 256, "ALSA: torvanull", "ALSA: torvaeight"}},
        {"a rate the device does not list: its first", 64, 22050, "ALSA: torvanull", {48000, 96000}, "64", "48000",
         "ALSA: torvanull", {48000, 256, "ALSA: torvanull", "ALSA: torvaeight"}},
        {"no input device in use: the first", 128, 44100, "", {44100}, "128", "44100", "ALSA: torvacapture",
         {44100, 256, "ALSA: torvacapture", "ALSA: torvaeight"}},
        {"no rates at all: 0", 512, 44100, "ALSA: torvanull", {}, "512", "No item", "ALSA: torvanull",
         {0, 256, "ALSA: torvanull", "ALSA: torvaeight"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        m_shell.block = c.block;
        m_shell.rate = c.rate;
        m_shell.in = c.in;
        m_shell.rates = c.rates;
        m_shell.settings.clear();
        // Each case builds a new set of controls in the same root, so the previous set has to go
        // first or it would still be there to take clicks.
        m_screen.Root().RemoveAllChildren();
        AudioOptionsWindow& window = Open();
        EXPECT_EQ(Title(window.BufferSizePopup()), c.blockShown);
        EXPECT_EQ(Title(window.SampleRatePopup()), c.rateShown);
        EXPECT_EQ(Title(window.InputPopup()), c.inShown);
        ASSERT_TRUE(m_screen.Choose(*window.BufferSizePopup(), "256"));
        // Exactly one entry: building the window and filling its popups sends nothing, only the
        // choice does.
        ASSERT_EQ(m_shell.settings.size(), 1u);
        const IAudioOptionsDelegate::AudioOptions& sent = m_shell.settings[0];
        EXPECT_EQ(sent.m_sampleRate, c.sent.m_sampleRate);
        EXPECT_EQ(sent.m_blockSize, c.sent.m_blockSize);
        EXPECT_EQ(sent.m_inputDevice, c.sent.m_inputDevice);
        EXPECT_EQ(sent.m_outputDevice, c.sent.m_outputDevice);
    }
}

TEST_F(AudioWindow, EachPopupHandsTheFourTitlesToTheShellAndShowsItsAnswer)
{
    AudioOptionsWindow& window = Open();
    ASSERT_TRUE(m_screen.Choose(*window.SampleRatePopup(), "96000"));
    ASSERT_TRUE(m_screen.Choose(*window.InputPopup(), "ALSA: torvacapture"));
    ASSERT_TRUE(m_screen.Choose(*window.OutputPopup(), "ALSA: torvanull"));
    // Three choices give three calls, each carrying all four values. The last one therefore holds
    // the rate and input chosen earlier, next to the untouched block size of 512.
    ASSERT_EQ(m_shell.settings.size(), 3u);
    const auto& last = m_shell.settings.back();
    EXPECT_EQ(last.m_sampleRate, 96000);
    EXPECT_EQ(last.m_blockSize, 512);
    EXPECT_EQ(last.m_inputDevice, "ALSA: torvacapture");
    EXPECT_EQ(last.m_outputDevice, "ALSA: torvanull");
    EXPECT_EQ(m_shell.settings[0].m_outputDevice, "ALSA: torvaeight") << "one change at a time";

    // What the shell answers, not what was clicked: a shell that fell back
    // to another rate shows that one.
    m_shell.rates = {44100, 48000};
    ASSERT_TRUE(m_screen.Choose(*window.BufferSizePopup(), "1024"));
    // The rate chosen above, 96000, is not in the new list, so the popup moves to 44100, while the
    // buffer size just chosen stands.
    EXPECT_EQ(Title(window.SampleRatePopup()), "44100");
    EXPECT_EQ(Title(window.BufferSizePopup()), "1024");
}

TEST_F(AudioWindow, CheckBoxesSendTheirRowAndTheTableShowsTheShellsChoiceAtTheNextTick)
{
    AudioOptionsWindow& window = Open();
    VCtrl::CtrlTableView& table = *window.ChannelTable();
    // The column objects are held so the end of the test can prove that rebuilding the rows did
    // not replace them.
    const auto enabled = table.GetColumnAt(0), description = table.GetColumnAt(1);
    ASSERT_TRUE(enabled && description);
    EXPECT_EQ(enabled->GetTitle().StdString(), "Enabled");
    EXPECT_EQ(enabled->Width(), 50);
    EXPECT_FALSE(enabled->IsResizable());
    EXPECT_EQ(description->Width(), table.Width() - 50);

    ClickOn(Box(table, 0, 2));
    // The first value is the row counted from 0, so 2 means channels 5 and 6. The second is true
    // for the input side and false for the output side.
    EXPECT_EQ(m_shell.channels, (std::vector<std::pair<int, bool>> {{2, false}}));
    EXPECT_EQ(Rows(table)[1], "x 3 + 4") << "until the tick, the old row stays checked";
    m_screen.Ticks();
    EXPECT_EQ(Rows(table), (Rows_t {"o 1 + 2", "o 3 + 4", "x 5 + 6", "o 7 + 8", "o All outputs"}));

    // "All outputs" sends the all-outputs value; the checked box clicked
    // again sends its pair again and comes back checked.
    ClickOn(Box(table, 0, 4));
    m_screen.Ticks();
    EXPECT_EQ(Rows(table).back(), "x All outputs");
    ClickOn(Box(table, 0, 4));
    // The button switches itself off on the click. The tick then rebuilds the row from the shell's
    // answer, which is still all outputs, and the check returns.
    EXPECT_EQ(Rows(table).back(), "o All outputs");
    m_screen.Ticks();
    EXPECT_EQ(Rows(table).back(), "x All outputs");
    EXPECT_EQ(m_shell.channels, (std::vector<std::pair<int, bool>> {
                                    {2, false}, {IAudioOptionsDelegate::kAllOutputs, false},
                                    {IAudioOptionsDelegate::kAllOutputs, false}}));

    // The switch shows the input pairs, in the same kept columns.
    m_shell.inChannels = 4;
    // Button 0 of the group selects the inputs. The table follows at once, without a tick.
    ClickOn(window.IOSwitch()->GetButtons()[0].get());
    EXPECT_EQ(window.IOSwitch()->IntValue(), 0);
    // Four input channels make two pairs. The input side has no row for all channels.
    EXPECT_EQ(Rows(table), (Rows_t {"x 1 + 2", "o 3 + 4"}));
    ClickOn(Box(table, 0, 1));
    m_screen.Ticks();
    EXPECT_EQ(m_shell.channels.back(), (std::pair<int, bool> {1, true}));
    EXPECT_EQ(Rows(table), (Rows_t {"o 1 + 2", "x 3 + 4"}));
    EXPECT_EQ(table.GetColumnAt(0), enabled);
    EXPECT_EQ(table.GetColumnAt(1), description);
    // A rebuild that added its columns again would leave a third one here.
    EXPECT_FALSE(table.GetColumnAt(2));
}

TEST_F(AudioWindow, RefreshRebuildsTheTableAtTheNextTickWhileThePopupsKeepTheirItems)
{
    AudioOptionsWindow& window = Open();
    m_shell.outsAfterRefresh = {"ALSA: torvafile"};
    m_shell.outChannelsAfterRefresh = 4;
    ClickOn(window.RefreshButton());
    EXPECT_EQ(m_shell.refreshes, 1);
    EXPECT_EQ(Items(*window.OutputPopup()), (Rows_t {"ALSA: torvanull", "ALSA: torvaeight"}));
    // Until the tick the table still shows the old device's four pairs and the all-outputs row.
    EXPECT_EQ(Rows(*window.ChannelTable()).size(), 5u);
    m_screen.Ticks();
    // Four channels after the refresh give two pairs and the all-outputs row.
    EXPECT_EQ(Rows(*window.ChannelTable()), (Rows_t {"x 1 + 2", "o 3 + 4", "o All outputs"}));
    EXPECT_EQ(Items(*window.OutputPopup()), (Rows_t {"ALSA: torvanull", "ALSA: torvaeight"}));
}

TEST_F(AudioWindow, AnEmptySkinPathLeavesTheWindowEmpty)
{
    m_shell.skin.clear();
    AudioOptionsWindow& window = Open();
    EXPECT_TRUE(m_screen.Root().Children().empty());
    EXPECT_EQ(window.ChannelTable(), nullptr);
    // Both calls have to cope with controls that were never made, and neither may send options to
    // the shell.
    window.UpdateAll();
    window.ATC_Tick();
    EXPECT_TRUE(m_shell.settings.empty());
    EXPECT_FALSE(VFoundation::VObjectRef<VFoundation::VObject>(AudioOptionsWindow::New()))
        << "never made by name: it needs its delegate";
}

// --- MIDI

using MIDIWindow = WindowTest<MIDIOptionsWindow, FakeMIDIShell, 600, 400>;

TEST_F(MIDIWindow, ShowsTheInputsWithTheirBoxesAndTheChosenOutput)
{
    MIDIOptionsWindow& window = Open();
    EXPECT_EQ(window.Attributes().m_title.StdString(), "MIDI preferences");
    // A disabled input's Clock box shows its flag but cannot be clicked.
    EXPECT_EQ(Rows(*window.InputTable()), (Rows_t {"xx Pads", "o. Drum Machine"}));
    // Outputs have a single check column, and only the chosen one is checked.
    EXPECT_EQ(Rows(*window.OutputTable()), (Rows_t {"o Synth", "x Sampler"}));
    EXPECT_EQ(window.InputTable()->GetColumnAt(1)->GetTitle().StdString(), "Clock");
    // The text column takes what the two check columns leave: the table's width less 100.
    EXPECT_EQ(window.InputTable()->GetColumnAt(2)->Width(), window.InputTable()->Width() - 100);
    EXPECT_FALSE(window.SyncButton()->BoolValue());
    EXPECT_TRUE(VCtrl::TestSupport::MatchesGolden(*m_screen.Picture(), PORTAUDIO_STANDALONE_GOLDEN_DIR,
                                                  "midi-options.png"));
}

TEST_F(MIDIWindow, EveryClickGoesToTheShellAndTheTablesShowItsAnswerAtTheNextTick)
{
    MIDIOptionsWindow& window = Open();
    VCtrl::CtrlTableView& inputs = *window.InputTable();
    VCtrl::CtrlTableView& outputs = *window.OutputTable();

    // The second input starts disabled, so its Clock box takes no click and nothing reaches the
    // shell. Enabling the input below makes the same box clickable.
    ClickOn(Box(inputs, 1, 1));
    EXPECT_TRUE(m_shell.calls.empty()) << "the disabled input's Clock box";
    ClickOn(Box(inputs, 0, 1));
    m_screen.Ticks();
    EXPECT_EQ(Rows(inputs)[1], "xo Drum Machine");
    ClickOn(Box(inputs, 1, 1));
    m_screen.Ticks();
    EXPECT_EQ(Rows(inputs)[1], "xx Drum Machine");
    // Disabling a clock source keeps its flag, shown but not clickable.
    ClickOn(Box(inputs, 0, 0));
    m_screen.Ticks();
    // The '-' is a Clock box that is on but cannot be clicked: the flag outlives the disabling.
    EXPECT_EQ(Rows(inputs)[0], "o- Pads");

    // The chosen output clicked again stays chosen; another one is chosen.
    ClickOn(Box(outputs, 0, 1));
    // The click has switched the box off, though the shell still has this output chosen. The tick
    // puts the check back.
    EXPECT_EQ(Rows(outputs)[1], "o Sampler");
    m_screen.Ticks();
    EXPECT_EQ(Rows(outputs), (Rows_t {"o Synth", "x Sampler"}));
    ClickOn(Box(outputs, 0, 0));
    m_screen.Ticks();
    EXPECT_EQ(Rows(outputs), (Rows_t {"x Synth", "o Sampler"}));

    ClickOn(window.SyncButton());
    // The whole conversation in click order. The first click, on the disabled Clock box, left no
    // entry, while clicking the chosen output again did send "out 1".
    EXPECT_EQ(m_shell.calls, (Rows_t {"enable 1 on", "clock 1 on", "enable 0 off", "out 1", "out 0", "sync on"}));
    EXPECT_TRUE(m_shell.sync);
}

TEST_F(MIDIWindow, RefreshScansAgainAndShowsWhatItFound)
{
    MIDIOptionsWindow& window = Open();
    // Held to check after the refresh that the rows were replaced but the columns were not.
    const auto clockColumn = window.InputTable()->GetColumnAt(1);
    m_shell.insAfterRefresh = {{"Drum Machine", true, false}};
    m_shell.outsAfterRefresh = {"Sampler"};
    m_shell.syncAfterRefresh = true;
    ClickOn(window.RefreshButton());
    // There is no tick here: unlike the audio window's table, these tables are rebuilt within the
    // click on Refresh.
    EXPECT_EQ(Rows(*window.InputTable()), (Rows_t {"xo Drum Machine"}));
    EXPECT_EQ(Rows(*window.OutputTable()), (Rows_t {"o Sampler"}));
    EXPECT_TRUE(window.SyncButton()->BoolValue()) << "the stored flag";
    EXPECT_EQ(window.InputTable()->GetColumnAt(1), clockColumn) << "the columns are kept";

    // No devices: both tables empty.
    m_shell.insAfterRefresh.clear();
    m_shell.outsAfterRefresh.clear();
    ClickOn(window.RefreshButton());
    EXPECT_TRUE(Rows(*window.InputTable()).empty());
    EXPECT_TRUE(Rows(*window.OutputTable()).empty());
    // Showing the new devices must not call back into the shell's setters, so two clicks leave two
    // entries and nothing more.
    EXPECT_EQ(m_shell.calls, (Rows_t {"refresh", "refresh"}));
}

TEST_F(MIDIWindow, AnEmptySkinPathLeavesTheWindowEmpty)
{
    m_shell.skin.clear();
    MIDIOptionsWindow& window = Open();
    EXPECT_TRUE(m_screen.Root().Children().empty());
    EXPECT_EQ(window.InputTable(), nullptr);
    // A tick without tables has to do nothing.
    window.ATC_Tick();
}

TEST(OptionsSkins, EveryControlTheWindowsLookUpIsThereWithItsClass)
{
    // This test makes no OffscreenRoot, which otherwise starts and ends the library, so it does
    // both itself.
    VCtrl::InitializeLibrary();
    // Each entry is a skin file with the names and classes expected in it. A control the windows
    // newly look up has to be added here as well, or a skin without it would pass.
    const SkinLint::Entry entries[] = {
        {"Products/Torva/Resources/AudioOptions.skin",
         {{"Refresh", "CtrlButton"},
          {"Close", "CtrlButton"},
          {"IOTable", "CtrlTableView"},
          {"SampleRate", "CtrlPopupButton"},
          {"BufferSize", "CtrlPopupButton"},
          {"InDevice", "CtrlPopupButton"},
          {"OutDevice", "CtrlPopupButton"},
          {"IOGroup", "CtrlButtonGroup"},
          {"CheckBox", "CtrlButton"}}},
        {"Products/Torva/Resources/MIDIOptions.skin",
         {{"Sync", "CtrlButton"},
          {"Refresh", "CtrlButton"},
          {"Close", "CtrlButton"},
          {"InputTable", "CtrlTableView"},
          {"OutputTable", "CtrlTableView"},
          {"CheckBox", "CtrlButton"}}},
    };
    // Each problem is reported as its own failure and the loop goes on, so one run names
    // everything wrong in both skins.
    for (const SkinLint::Entry& entry : entries)
        for (const std::string& problem : SkinLint::CheckEntry(entry, TORVA_SOURCE_ROOT)) ADD_FAILURE() << problem;
    VCtrl::UninitializeLibrary();
}

} // namespace
