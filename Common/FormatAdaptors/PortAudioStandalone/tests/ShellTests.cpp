// The shell in this process on the wrapper tests' recording effect, which
// can give the answers the instrument never gives, under the X layer's Xvfb.
#include <gtest/gtest.h>

#include "Analytics.h"
#include "Application.h"
#include "AudioOptionsWindow.h"
#include "CPAStandalone.h"
#include "CPluginWrapperLite.h"
#include "FileDialog.h"
#include "MIDIOptionsWindow.h"
#include "ScriptedDialogs.h"
#include "StandaloneScreen.h"
#include "Torva2_MenuCallbackHandler.h"
#include "Torva2_MenuHandler.h"
#include "VAppMenu.h"
#include "VRegistry.h"
#include "VWindow.h"
#include "VendorCallRecords.h"
#include "WrapperTestSupport.h"
#include "X11Display.h"

// The X headers' macros last.
#include "XServerTest.h"

#include <X11/Xlib.h>

#include <dlfcn.h>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace {

using VCtrl::FileDialog;
using VCtrl::TPoint;
using VCtrl::TRect;
using VCtrl::TSize;
using VCtrl::ScriptedDialogs;
using VCtrl::VAppMenu;
using WrapperTest::FourCC;
using WrapperTest::RecordingLibrary;

// The texts are copied into strings, so a record stays valid after the observer's call has
// returned.
struct SeenHit
{
    std::string name, version, category, label;
    int value;
};
// Guards g_hits, which the observer fills and the tests read. The mutex is not recursive, so a
// test must not hold it while it calls into the shell, which may send a hit.
std::mutex g_hitsLock;
std::vector<SeenHit> g_hits;

void SeeHit(const char* name, const char* version, const char* category, const char* label, int value)
{
    std::lock_guard<std::mutex> lock(g_hitsLock);
    g_hits.push_back({name, version, category, label, value});
}

class XServerShell : public TorvaTest::XServerTest
{
protected:
    void SetUp() override
    {
        XServerTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        RecordingLibrary& library = RecordingLibrary::Get();
        ASSERT_NE(library.entry, nullptr);
        m_library = &library;
        Application::SetModuleAndManufacturer("Torva2", "Vendrasil");
        CPAStandalone::ms_pluginEntry = library.entry;
        m_config = WrapperTest::DefaultConfig();
        // These two answers are the normal case: the instrument agrees to quit and takes part in
        // the window protocol. A test that needs another answer overrides it before Start, or with
        // AnswerNow afterwards.
        Answer("pmcq", 1);
        Answer("pnew", 1);
        m_config.minimumWidth = 300;
        m_config.minimumHeight = 200;
        // Lets the recording effect fill the menus, from which the "Kit" menu and its items come.
        m_config.fillMenus = 1;
        VInternet::Analytics::SetHitObserver(&SeeHit);
        std::lock_guard<std::mutex> lock(g_hitsLock);
        // Hits are collected process-wide, so those of an earlier test are dropped.
        g_hits.clear();
    }
    void TearDown() override
    {
        // The shell goes first, while the observer and the plug-in entry are still set, because
        // its shut-down still uses what was set up for it.
        m_shell.reset();
        VInternet::Analytics::SetHitObserver(nullptr);
        CPAStandalone::ms_pluginEntry = nullptr;
    }
    // Sets the effect's answer to a four-letter code. The parameter type admits only literals of
    // four letters and the closing zero. A code already listed is overwritten, so Answer("pmcq",
    // 0) replaces the 1 from SetUp rather than adding a second entry.
    void Answer(const char (&code)[5], int32_t answer)
    {
        for (int i = 0; i < m_config.vendorAnswerCount; ++i)
            if (m_config.vendorCodes[i] == FourCC(code))
            {
                m_config.vendorAnswers[i] = answer;
                return;
            }
        m_config.vendorCodes[m_config.vendorAnswerCount] = FourCC(code);
        // The count goes up only after both arrays are filled at the same index, which keeps code
        // and answer paired.
        m_config.vendorAnswers[m_config.vendorAnswerCount++] = answer;
    }
    // Changes an answer of the running effect without clearing its log.
    void AnswerNow(const char (&code)[5], int32_t answer)
    {
        Answer(code, answer);
        // The effect reads its configuration on every call; the log stays.
        const auto keep = std::make_unique<RecordingLog>(*Log());
        // The reset hands over the configuration but also clears the log, so the copy is put back.
        // Without it, call counts taken before the change could not be compared with later ones.
        m_library->reset(&m_config);
        *Log() = *keep;
    }
    // Resets the effect with the present configuration and an empty log, then starts a shell on
    // it. It returns what Initialize returns.
    bool Start()
    {
        m_library->reset(&m_config);
        // The new shell is constructed before the assignment lets go of an old one, so a test that
        // starts twice resets m_shell itself first.
        m_shell = std::make_unique<CPAStandalone>();
        return m_shell->Initialize();
    }
    RecordingLog* Log() { return m_library->log(); }
    // The private calls the effect received, in order.
    std::vector<RecordedDispatch> Vendor(const char (&code)[5] = "    ")
    {
        // Four blanks, the default, stand for all codes. Otherwise only calls with the given code
        // are returned. Calls with another opcode or index are left out in both cases.
        std::vector<RecordedDispatch> found;
        for (int i = 0; i < Log()->dispatchCount; ++i)
        {
            const RecordedDispatch& d = Log()->dispatches[i];
            if (d.opcode != effVendorSpecific || d.index != FourCC("VNDR")) continue;
            if (std::string(code) == "    " || d.value == FourCC(code)) found.push_back(d);
        }
        return found;
    }
    // Calls the host callback as the effect itself would and returns the shell's answer. It needs
    // a started shell, since it uses the wrapper's effect.
    intptr_t FromEffect(const char (&code)[5], void* ptr = nullptr)
    {
        return m_library->callHost(m_shell->GetWrapper()->Effect(), audioMasterVendorSpecific, FourCC("VNDR"),
                                   FourCC(code), ptr, 0.0f);
    }
    std::string Title() { return m_shell->GetPluginWindow()->GetWindowTitle().StdString(); }
    // The window's size once the server has it.
    TSize<int> SettledSize(int width, int height)
    {
        VCtrl::VWindow* window = m_shell->GetPluginWindow();
        // The X server applies a size later than it is asked for, so this pumps events for up to
        // two seconds. On a timeout it returns the size reached, and the caller's comparison fails
        // with that value.
        TorvaTest::PumpUntil(
            [&] {
                window->UpdateSizeAndPosition();
                return window->GetContentSize().width == width && window->GetContentSize().height == height;
            },
            2.0);
        return window->GetContentSize();
    }
    // Lists one level only: a submenu appears by its title, and a separator as "---".
    static std::vector<std::string> Titles(const VAppMenu::Menu& menu)
    {
        std::vector<std::string> titles;
        for (const VAppMenu::Item& item : menu.m_items) titles.push_back(item.m_separator ? "---" : item.m_title);
        return titles;
    }

    RecordingLibrary* m_library = nullptr;
    RecordingConfig m_config {};
    // Declared before m_shell, so it outlives the shell and any dialog raised while that is being
    // destroyed.
    ScriptedDialogs m_dialogs;
    std::unique_ptr<CPAStandalone> m_shell;
};

// Hears each alert as it comes up, while the start that raised it waits.
class AlertWatch : public ScriptedDialogs
{
public:
    void ShowAlert(const char* title, const char* text, const std::vector<VFoundation::SString>& buttons) override
    {
        // The hook runs before the alert is recorded, so it sees the state at the moment the alert
        // appears.
        if (onAlert) onAlert();
        ScriptedDialogs::ShowAlert(title, text, buttons);
    }
    std::function<void()> onAlert;
};

TEST_F(XServerShell, StartsWithTheEditorInItsTitledWindowUnderTheMenusOfTheRequests)
{
    // The alert of an empty device list comes over the editor, not over an
    // empty window.
    AlertWatch watch;
    // The alert comes up inside Start, so whether the editor was open has to be noted from the
    // hook. After Start the log could no longer tell which came first.
    bool editorOpenAtAlert = false;
    watch.onAlert = [&] {
        for (int i = 0; i < Log()->dispatchCount; ++i) editorOpenAtAlert |= Log()->dispatches[i].opcode == effEditOpen;
    };
    ASSERT_TRUE(Start());
    EXPECT_TRUE(editorOpenAtAlert);
    // The alert is found with watch rather than with the fixture's m_dialogs, because the watch
    // was made later and took over the dialogs.
    EXPECT_EQ(watch.Calls(ScriptedDialogs::Kind::Alert).size(), 1u);
    VCtrl::VWindow* window = m_shell->GetPluginWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(Title(), "Torva2");

    // The editor opened in the window's content.
    const unsigned long parent = m_shell->EditorParentWindow();
    ASSERT_EQ(parent, window->GetWindowId());
    bool opened = false;
    // The pointer passed with effEditOpen is the parent window's id. If the editor were opened
    // more than once, the last opening would decide.
    for (int i = 0; i < Log()->dispatchCount; ++i)
        if (Log()->dispatches[i].opcode == effEditOpen)
            opened = reinterpret_cast<uintptr_t>(Log()->dispatches[i].ptr) == parent;
    EXPECT_TRUE(opened);

    // The bar: the application menu, the instrument's "Kit", then Help; the
    // "Preferences" request went into the Preferences submenu.
    const VAppMenu::Menu& bar = VAppMenu::MainMenu();
    EXPECT_EQ(Titles(bar), (std::vector<std::string> {"Torva2", "Kit", "Help"}));
    const VAppMenu::Menu& app = *bar.m_items[0].m_submenu;
    EXPECT_EQ(Titles(app), (std::vector<std::string> {"About Torva2", "Preferences", "---", "Quit"}));
    EXPECT_EQ(Titles(*app.m_items[1].m_submenu),
              (std::vector<std::string> {"Open Audio Preferences", "Open MIDI Preferences", "Kit Options"}));
    // The instrument numbers its own commands, here 3. The shell adds kPluginCommandBase so they
    // cannot be mistaken for its own, and takes it off again when the command is sent.
    EXPECT_EQ(app.m_items[1].m_submenu->m_items[2].m_tag, 3 + CPAStandalone::kPluginCommandBase);
    const VAppMenu::Menu& kit = *bar.m_items[1].m_submenu;
    EXPECT_EQ(Titles(kit), (std::vector<std::string> {"Load Kit", "---", "Recent"}));
    EXPECT_EQ(kit.m_items[0].m_tag, 7 + CPAStandalone::kPluginCommandBase);
    EXPECT_EQ(kit.m_items[2].m_submenu->m_items[0].m_tag, 9 + CPAStandalone::kPluginCommandBase);
    EXPECT_EQ(app.m_items[0].m_tag, CPAStandalone::kAboutCommand);
    EXPECT_EQ(bar.m_items[2].m_submenu->m_items[0].m_tag, CPAStandalone::kHelpCommand);

    // The order of the conversation, and the alert of an empty device list.
    std::vector<intptr_t> codes;
    for (const RecordedDispatch& d : Vendor()) codes.push_back(d.value);
    // "pnew" comes before each of "pwms", "pwos" and "pwsc": the shell asks whether the instrument
    // follows the window protocol each time before using it. A new call during the start has to be
    // added to this list in its place.
    const std::vector<intptr_t> expected = {FourCC("pnew"), FourCC("pwms"), FourCC("pmgr"), FourCC("pmrv"),
                                            FourCC("pnew"), FourCC("pwos"), FourCC("pnew"), FourCC("pwsc")};
    EXPECT_EQ(codes, expected);
    const auto alerts = watch.Calls(ScriptedDialogs::Kind::Alert);
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0].text, CPAStandalone::kNoSoundDriverAlert);
}

TEST_F(XServerShell, MenuCommandsReachTheInstrumentOnlyInTheirRanges)
{
    ASSERT_TRUE(Start());
    // The start has already made calls, so the ones below are counted from this index.
    const int before = int(Vendor().size());
    VCtrl::VWindow* window = m_shell->GetPluginWindow();
    // Through the menu handler, as a click on the item does.
    const VAppMenu::Item& load = VAppMenu::MainMenu().m_items[1].m_submenu->m_items[0];
    m_shell->GetMenuHandler()->handleMenuEvent(load);
    // 255 is the last number an instrument command can have. The next two calls, at base + 256 and
    // base - 1, lie just outside the range on either side and must send nothing.
    m_shell->WindowCommand(CPAStandalone::kPluginCommandBase + 255, window);
    m_shell->WindowCommand(CPAStandalone::kPluginCommandBase + 256, window);
    m_shell->WindowCommand(CPAStandalone::kPluginCommandBase - 1, window);
    m_shell->WindowCommand(CPAStandalone::kAboutCommand, window);
    m_shell->WindowCommand(CPAStandalone::kHelpCommand, window);
    m_shell->WindowCommand(CPAStandalone::kAudioPreferencesCommand, window);
    const std::vector<RecordedDispatch> calls = Vendor();
    ASSERT_GE(int(calls.size()), before + 5);
    EXPECT_EQ(calls[size_t(before)].value, FourCC("pmpm"));
    // The payload is the instrument's own number, 7, without the base that the item's tag carries.
    EXPECT_EQ(calls[size_t(before)].payload[0], 7);
    EXPECT_EQ(calls[size_t(before) + 1].payload[0], 255);
    // The calls for About and Help follow directly on the one for 255, which shows that the two
    // commands out of range left no trace.
    EXPECT_EQ(calls[size_t(before) + 2].value, FourCC("pmsa"));
    EXPECT_EQ(calls[size_t(before) + 3].value, FourCC("pmsh"));
    // The preferences command asks the instrument for the window's skin only.
    for (size_t i = size_t(before) + 4; i < calls.size(); ++i) EXPECT_EQ(calls[i].value, FourCC("pgao"));
    ASSERT_NE(m_shell->GetAudioPreferencesWindow(), nullptr);
}

TEST_F(XServerShell, EachPreferencesCommandShowsItsOneWindowModallyAndSendsItsHit)
{
    ASSERT_TRUE(Start());
    VCtrl::VWindow* plugin = m_shell->GetPluginWindow();
    struct Case
    {
        int command;
        const char* hit;
        const char* title;
        // Functions instead of pointers, because a window exists only after its command and is
        // gone after hide, so it has to be asked for anew each time.
        std::function<VCtrl::VWindow*()> held;
        std::function<void()> hide;
    };
    const Case cases[] = {
        {CPAStandalone::kAudioPreferencesCommand, "ui.open-audio-preferences", "Audio preferences",
         [&] { return static_cast<VCtrl::VWindow*>(m_shell->GetAudioPreferencesWindow()); },
         [&] { m_shell->HideAudioPreferencesWindow(); }},
        {CPAStandalone::kMIDIPreferencesCommand, "ui.open-midi-preferences", "MIDI preferences",
         [&] { return static_cast<VCtrl::VWindow*>(m_shell->GetMIDIPreferencesWindow()); },
         [&] { m_shell->HideMIDIPreferencesWindow(); }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.title);
        m_shell->WindowCommand(c.command, plugin);
        VCtrl::VWindow* window = c.held();
        ASSERT_NE(window, nullptr);
        EXPECT_TRUE(window->IsWindowVisible());
        EXPECT_EQ(window->GetWindowTitle().StdString(), c.title);
        EXPECT_FALSE(window->GetAttributes().IsResizable());
        // Its close button only hides it; the next command shows the same one.
        EXPECT_TRUE(window->GetWindowDelegate()->WindowClosed(window));
        EXPECT_FALSE(window->IsWindowVisible());
        m_shell->WindowCommand(c.command, plugin);
        // The same pointer shows that closing kept the window and the command reused it.
        EXPECT_EQ(c.held(), window);
        EXPECT_TRUE(window->IsWindowVisible());
        {
            // The lock covers only the count and ends before hide calls into the shell again.
            std::lock_guard<std::mutex> lock(g_hitsLock);
            int hits = 0;
            for (const SeenHit& hit : g_hits)
                if (hit.category == c.hit)
                {
                    ++hits;
                    EXPECT_EQ(hit.label, "-");
                    EXPECT_EQ(hit.value, -1);
                    EXPECT_EQ(hit.name, "Recorder");
                }
            // One hit for each command, including the one that only showed the existing window
            // again.
            EXPECT_EQ(hits, 2);
        }
        c.hide();
        // Unlike the close button, the shell's own hide lets go of the window.
        EXPECT_EQ(c.held(), nullptr);
    }
    // The shut-down releases a window still held.
    m_shell->WindowCommand(CPAStandalone::kMIDIPreferencesCommand, plugin);
    m_shell.reset();
}

// Checks the arithmetic with a window of 320 x 600. In the first case x is 400 + (600 - 320) / 2 =
// 540 and y is 200 + (420 - 600) / 2 = 110: a window taller than its owner starts above it.
TEST(ShellPlacement, APreferencesWindowStandsCentredOverTheOwnerAndInsideTheVisibleFrame)
{
    const TRect<int> screen(0, 24, 1920, 1056);
    struct Case
    {
        const char* name;
        TRect<int> owner, frame;
        TPoint<int> at;
    } cases[] = {
        {"in the middle", {400, 200, 600, 420}, screen, {540, 110}},
        {"owner near the right edge", {1700, 300, 600, 420}, screen, {1600, 210}},
        {"owner above the frame", {100, 0, 300, 200}, screen, {90, 24}},
        {"no frame known", {1700, 0, 600, 200}, {}, {1840, -200}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const TPoint<int> at = CPAStandalone::CentreOver(c.owner, 320, 600, c.frame);
        EXPECT_EQ(at.x, c.at.x);
        EXPECT_EQ(at.y, c.at.y);
    }
}

TEST_F(XServerShell, ThePreferencesWindowsOpenCentredOverTheInstrumentsWindowWhereverItIs)
{
    ASSERT_TRUE(Start());
    VCtrl::VWindow* plugin = m_shell->GetPluginWindow();
    struct Case
    {
        int command;
        std::function<VCtrl::VWindow*()> held;
    } cases[] = {
        {CPAStandalone::kAudioPreferencesCommand,
         [&] { return static_cast<VCtrl::VWindow*>(m_shell->GetAudioPreferencesWindow()); }},
        {CPAStandalone::kMIDIPreferencesCommand,
         [&] { return static_cast<VCtrl::VWindow*>(m_shell->GetMIDIPreferencesWindow()); }},
    };
    for (const Case& c : cases)
    {
        // The first opening and one after the instrument's window moved.
        for (const TPoint<int>& place : {TPoint<int>(30, 40), TPoint<int>(260, 120)})
        {
            SCOPED_TRACE(place.x);
            plugin->SetOrigin(place.x, place.y);
            // The move takes effect only once the server reports it. The frame read next would
            // otherwise still hold the old place.
            TorvaTest::PumpUntil([&] { return plugin->GetOrigin().x == place.x; }, 2.0);
            const TRect<int> frame = m_shell->PluginWindowFrame();
            ASSERT_EQ(frame.x, place.x);
            m_shell->WindowCommand(c.command, plugin);
            VCtrl::VWindow* window = c.held();
            ASSERT_NE(window, nullptr);
            const TSize<int> size = window->GetContentSize();
            // The expected place comes from the function whose numbers the test above checks. What
            // is checked here is that the shell passes it the instrument window's present frame.
            const TPoint<int> expected = CPAStandalone::CentreOver(frame, size.width, size.height,
                                                                   StandaloneScreen::VisibleFrame());
            TorvaTest::PumpUntil([&] { return window->GetOrigin().x == expected.x; }, 2.0);
            EXPECT_EQ(window->GetOrigin().x, expected.x);
            EXPECT_EQ(window->GetOrigin().y, expected.y);
            EXPECT_NE(window->GetOrigin().x, 0) << "not at the screen's corner";
            // Hides the window so that the next round opens it again at the new place. The shell
            // keeps the same window in between.
            EXPECT_TRUE(window->GetWindowDelegate()->WindowClosed(window));
        }
    }
}

TEST_F(XServerShell, TheInstrumentTitlesMarksAndSizesTheWindow)
{
    ASSERT_TRUE(Start());
    FromEffect("pstl", const_cast<char*>("Kit One"));
    EXPECT_EQ(Title(), "Kit One");
    FromEffect("pwsv");
    FromEffect("pwsv");
    // Marking twice adds a single star, and clearing the mark twice below takes nothing else off
    // the title.
    EXPECT_EQ(Title(), "Kit One *");
    FromEffect("pnsv");
    EXPECT_EQ(Title(), "Kit One");
    FromEffect("pnsv");
    EXPECT_EQ(Title(), "Kit One");
    FromEffect("pstl", const_cast<char*>("Starred*"));
    FromEffect("pwsv");
    // A title that already ends in a star gets no second one.
    EXPECT_EQ(Title(), "Starred*");
    // A code the shell does not know is answered with 0.
    EXPECT_EQ(FromEffect("zzzz"), 0);

    // The editor is 600 x 400. Too small both ways: exactly the minimum.
    VendorWindowSize minimum {900, 700};
    FromEffect("pwsm", &minimum);
    EXPECT_EQ(SettledSize(900, 700), (TSize<int> {900, 700}));
    // The minimum is also stored in the window's attributes, beyond the single resize.
    EXPECT_EQ(m_shell->GetPluginWindow()->GetAttributes().m_minimumSize, (TSize<int> {900, 700}));
    // Narrow but tall enough: only the width grows.
    m_shell->ResizeWindow(800, 750);
    EXPECT_EQ(SettledSize(800, 750), (TSize<int> {800, 750}));
    FromEffect("pwsm", &minimum);
    // Each side grows on its own: 800 is raised to 900, while 750 is already above 700 and stays.
    EXPECT_EQ(SettledSize(900, 750), (TSize<int> {900, 750}));

    // The shell's reports: resized, minimised, maximised.
    const size_t before = Vendor("pwsc").size();
    // The notification is called directly, so exactly one report is expected, with width and
    // height in the first two payload fields.
    m_shell->WindowSized({1000, 800}, m_shell->GetPluginWindow());
    ASSERT_EQ(Vendor("pwsc").size(), before + 1);
    EXPECT_EQ(Vendor("pwsc").back().payload[0], 1000);
    EXPECT_EQ(Vendor("pwsc").back().payload[1], 800);
    m_shell->WindowMinimised(m_shell->GetPluginWindow());
    EXPECT_EQ(Vendor("pwmz").size(), 1u);
    m_shell->WindowMaximised(m_shell->GetPluginWindow());
    ASSERT_EQ(Vendor("pwmx").size(), 1u);
    // The report carries the window's real content size at that moment, not a size passed in.
    EXPECT_EQ(Vendor("pwmx")[0].payload[0], m_shell->GetPluginWindow()->GetContentSize().width);

    // The preference windows' resources come from the instrument.
    m_shell->GetAudioResourcePath();
    m_shell->GetMIDIResourcePath();
    EXPECT_EQ(Vendor("pgao").size(), 1u);
    EXPECT_EQ(Vendor("pgmo").size(), 1u);
}

TEST_F(XServerShell, AnInstrumentOutsideTheWindowProtocolGetsAFixedWindowAndNoSizeCalls)
{
    // Replaces the 1 from SetUp before the start, because the window's attributes are fixed when
    // it is made.
    Answer("pnew", 0);
    ASSERT_TRUE(Start());
    EXPECT_FALSE(m_shell->GetPluginWindow()->GetAttributes().IsResizable());
    // Even a size change that reaches the shell is not passed on, as "pwsc" staying empty shows.
    m_shell->WindowSized({700, 500}, m_shell->GetPluginWindow());
    EXPECT_TRUE(Vendor("pwms").empty());
    EXPECT_TRUE(Vendor("pwos").empty());
    EXPECT_TRUE(Vendor("pwsc").empty());
}

TEST_F(XServerShell, TheSaveQuestionDecidesOnlyWhenThereAreUnsavedChanges)
{
    struct Case
    {
        int32_t mayQuit, unsaved, saved;
        int button; // -1: no question expected
        bool quits;
    };
    // The order of the first three values matters to the shell: a refusal ends the matter before
    // unsaved changes are asked about, and the save result counts only after the Save button. In
    // the fourth row the save answers 0, so the shell stays although the user chose to quit.
    const Case cases[] = {
        {0, 1, 1, -1, false},                   // refused: no question at all
        {1, 0, 0, -1, true},                    // nothing unsaved
        {1, 1, 1, FileDialog::kSave, true},     // saved
        {1, 1, 0, FileDialog::kSave, false},    // the save failed
        {1, 1, 0, 2 /* Don't Save */, true},
        {1, 1, 1, 1 /* Cancel */, false},
    };
    ASSERT_TRUE(Start());
    for (const Case& c : cases)
    {
        // The shell is already running, so the answers change under it while the log, and with it
        // the count of saves, is kept.
        AnswerNow("pmcq", c.mayQuit);
        AnswerNow("pmns", c.unsaved);
        AnswerNow("pmqs", c.saved);
        m_dialogs.ClearCalls();
        // Queued only where a question is expected. An unused answer would otherwise wait for the
        // next case's question.
        if (c.button >= 0) m_dialogs.QueueAnswer(c.button);
        const size_t saves = Vendor("pmqs").size();
        EXPECT_EQ(m_shell->ShouldQuit(), c.quits) << c.mayQuit << c.unsaved << c.saved << c.button;
        const auto questions = m_dialogs.Calls(ScriptedDialogs::Kind::Question);
        ASSERT_EQ(questions.size(), c.button >= 0 ? 1u : 0u);
        if (c.button >= 0)
        {
            EXPECT_EQ(questions[0].text, CPAStandalone::kSaveQuestion);
            EXPECT_EQ(questions[0].title, FileDialog::kSaveChangesTitle);
        }
        // The instrument is asked to save only after the Save button, and then just once.
        EXPECT_EQ(Vendor("pmqs").size(), saves + (c.button == FileDialog::kSave ? 1u : 0u));
    }
}

TEST_F(XServerShell, ARefusedQuitBlocksEveryRoadAndKeepsRunning)
{
    Answer("pmcq", 0);
    ASSERT_TRUE(Start());
    VCtrl::VWindow* window = m_shell->GetPluginWindow();
    // False tells the window to stay open. The two roads after it, the instrument's own request
    // and the terminate request, have to end the same way.
    EXPECT_FALSE(m_shell->WindowClosed(window));
    FromEffect("pmdq");
    EXPECT_TRUE(window->IsWindowVisible());
    ASSERT_NE(VCtrl::Torva2_MenuCallbackHandler::Current(), nullptr);
    EXPECT_FALSE(VCtrl::Torva2_MenuCallbackHandler::Current()->RequestTerminate());
    EXPECT_FALSE(m_shell->IsStopped());
    // The instrument refused, so the user is not asked about saving at all.
    EXPECT_TRUE(m_dialogs.Calls(ScriptedDialogs::Kind::Question).empty());
}

// A second road taken while the save question is up (another SIGTERM, the
// close button) neither asks again nor ends the run.
class ReentrantDialogs : public VCtrl::IDialogBackend
{
public:
    // Takes over as the dialog backend and remembers the former one, which the destructor puts
    // back. Such objects therefore have to end in the reverse order of their making, as local
    // variables do.
    ReentrantDialogs() : m_previous(FileDialog::SetBackend(this)) {}
    ~ReentrantDialogs() override { FileDialog::SetBackend(m_previous); }
    void ShowAlert(const char*, const char*, const std::vector<VFoundation::SString>&) override {}
    int AskQuestion(const char*, const char*, const std::vector<VFoundation::SString>&) override
    {
        ++m_questions;
        // Only the first question tries the other roads. If one of them asked again, the count
        // would rise to 2 without starting a further round of nested attempts.
        if (m_questions == 1)
        {
            m_secondTerminate = VCtrl::Torva2_MenuCallbackHandler::Current()->RequestTerminate();
            m_secondClose = m_shell->WindowClosed(m_shell->GetPluginWindow());
        }
        // The outer quit is cancelled too, so the shell is expected to be running afterwards.
        return 1; // Cancel
    }
    bool RunFilePanel(const FileDialog::PanelRequest&, std::vector<VFoundation::SString>&) override
    {
        return false;
    }

    IDialogBackend* m_previous;
    CPAStandalone* m_shell = nullptr;
    int m_questions = 0;
    // Both results start as true, so a false in the test can only come from the attempts made
    // during the question.
    bool m_secondTerminate = true;
    bool m_secondClose = true;
};

TEST_F(XServerShell, AQuitWhileTheSaveQuestionIsOpenWaitsForItsAnswer)
{
    Answer("pmns", 1);
    ASSERT_TRUE(Start());
    // Made after the start, so it sees only the quit question. As a local it is gone, and the
    // former backend is restored, before TearDown ends the shell.
    ReentrantDialogs dialogs;
    dialogs.m_shell = m_shell.get();
    EXPECT_FALSE(VCtrl::Torva2_MenuCallbackHandler::Current()->RequestTerminate());
    // The quit goes ahead as far as the question because SetUp lets "pmcq" answer 1 and there are
    // unsaved changes.
    EXPECT_EQ(dialogs.m_questions, 1);
    EXPECT_FALSE(dialogs.m_secondTerminate);
    EXPECT_FALSE(dialogs.m_secondClose);
    EXPECT_FALSE(m_shell->IsStopped());
}

TEST_F(XServerShell, AnInstrumentThatCannotBeLoadedIsReportedAndFailsTheStart)
{
    m_config.entryResult = kRecordingEntryNull;
    m_library->reset(&m_config);
    // Goes through the program's entry functions instead of Start, so the alert, the exit code and
    // the clean-up are checked as one run. Here 1 is success, while the 1 from the main function
    // below is the failure code.
    ASSERT_EQ(Impl_PostLoadInitialize(), 1);
    EXPECT_EQ(Impl_StandAloneMain(0, nullptr), 1);
    EXPECT_EQ(Impl_PreUnloadUninitialize(), 0);
    // The failed start leaves no shell registered behind.
    EXPECT_EQ(CPAStandalone::ms_standalone, nullptr);
    const auto alerts = m_dialogs.Calls(ScriptedDialogs::Kind::Alert);
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0].text, CPAStandalone::kLoadFailedAlert);
    VFoundation::SString clean;
    VFoundation::VRegistry settings("com.Vendrasil.Torva2.Standalone");
    EXPECT_TRUE(settings.ReadStringForKeyInScope("StandaloneCleanShutdown", clean, true));
    // A load failure still counts as a clean end, so the next start does not take it for a crash.
    EXPECT_EQ(clean.StdString(), "1");
}

TEST_F(XServerShell, SettingsCleanShutdownAndTheStartUpHits)
{
    VFoundation::VRegistry settings("com.Vendrasil.Torva2.Standalone");
    // The value starts as "<missing>" and keeps that text when the key is not found, which tells
    // an absent key from an empty one.
    const auto stored = [&](const char* key) {
        VFoundation::SString value("<missing>");
        settings.ReadStringForKeyInScope(key, value, true);
        return value.StdString();
    };
    ASSERT_TRUE(Start());
    // While running: the mark of a run under way; text keys only come with
    // the shut-down write.
    EXPECT_EQ(stored("StandaloneCleanShutdown"), "0");
    EXPECT_EQ(stored("StandaloneInDevice"), "<missing>");
    // The sample rate, in contrast, is already stored while the shell runs.
    EXPECT_EQ(stored("StandaloneSampleRate"), "44100");
    {
        // The block ends the lock before the shell is reset below. A hit sent during the shut-down
        // would otherwise wait for a lock this thread holds.
        std::lock_guard<std::mutex> lock(g_hitsLock);
        ASSERT_FALSE(g_hits.empty());
        for (const SeenHit& hit : g_hits)
        {
            EXPECT_EQ(hit.name, "Recorder");
            EXPECT_EQ(hit.version, "4321");
            // Nothing was stored as unclean before this start, so no crash may be reported.
            EXPECT_NE(hit.category, "instance.crash.standalone");
        }
        // The buffer size is the last hit of the start.
        EXPECT_EQ(g_hits.back().label, "buffer-size");
        EXPECT_EQ(g_hits.back().value, 512);
    }
    m_shell.reset();
    // What the shut-down writes when no device was ever chosen: a text setting without a value is
    // stored as a single blank, and a switch as the word "False".
    const std::pair<const char*, const char*> written[] = {
        {"StandaloneCleanShutdown", "1"}, {"StandaloneSampleRate", "44100"}, {"StandaloneBlockSize", "512"},
        {"StandaloneInDevice", " "},      {"StandaloneOutDevice", " "},      {"StandaloneInPort", "0"},
        {"StandaloneOutPort", "0"},       {"StandaloneSyncToMIDIClock", "False"},
        {"StandaloneMIDIOutputDevice", " "}};
    for (const auto& [key, value] : written) EXPECT_EQ(stored(key), value) << key;
    // A window that never ran its loop still writes its position.
    EXPECT_NE(stored("windowX"), "<missing>");

    // A run that did not end cleanly is reported once by the next start.
    settings.WriteIntegerForKey("StandaloneCleanShutdown", 0);
    g_hits.clear();
    // This start finds the 0 and reports the crash. Its shut-down writes 1 again, so the start
    // after it has nothing to report and the total stays at 1.
    ASSERT_TRUE(Start());
    m_shell.reset();
    ASSERT_TRUE(Start());
    int crashes = 0;
    for (const SeenHit& hit : g_hits) crashes += hit.category == "instance.crash.standalone";
    EXPECT_EQ(crashes, 1);
}

TEST_F(XServerShell, ASavedPositionIsPulledIntoTheVisibleFrameAndWrittenAtClose)
{
    VFoundation::VRegistry settings("com.Vendrasil.Torva2.Standalone");
    // Far beyond the right edge, while the y of 50 fits and should come back unchanged.
    settings.WriteIntegerForKey("windowX", 100000);
    settings.WriteIntegerForKey("windowY", 50);
    ASSERT_TRUE(Start());
    VCtrl::VWindow* window = m_shell->GetPluginWindow();
    int screenWidth = DisplayWidth(VFoundation::Platform::X11::SharedDisplay(), 0);
    TorvaTest::PumpUntil([&] { return window->GetOrigin().x == screenWidth - 600; }, 2.0);
    // The editor is 600 wide, so the window ends exactly at the right edge of the screen.
    EXPECT_EQ(window->GetOrigin().x, screenWidth - 600);
    EXPECT_EQ(window->GetOrigin().y, 50);
    window->SetOrigin(40, 60);
    TorvaTest::PumpUntil([&] { return window->GetOrigin().x == 40; }, 2.0);
    // Closing writes the position the window has at that moment, which is why the test first waits
    // for the move to arrive.
    EXPECT_TRUE(m_shell->WindowClosed(window));
    EXPECT_EQ(settings.ReadIntegerForKey("windowX", 0), 40);
    EXPECT_EQ(settings.ReadIntegerForKey("windowY", 0), 60);
    // The shut-down can write the position as well, so the key is changed only once the shell is
    // gone.
    m_shell.reset();

    // Either key at the no-position value centres the window.
    settings.WriteIntegerForKey("windowY", CPAStandalone::kNoPosition);
    ASSERT_TRUE(Start());
    window = m_shell->GetPluginWindow();
    const int screenHeight = DisplayHeight(VFoundation::Platform::X11::SharedDisplay(), 0);
    TorvaTest::PumpUntil([&] { return window->GetOrigin().x == (screenWidth - 600) / 2; }, 2.0);
    // windowX still holds 40 from the close above, but it is ignored as soon as the other key says
    // there is no position. Both sides are centred from the 600 x 400 editor.
    EXPECT_EQ(window->GetOrigin().x, (screenWidth - 600) / 2);
    EXPECT_EQ(window->GetOrigin().y, (screenHeight - 400) / 2);
}

// The shell on the real instrument, loaded from its bundle: the bar carries
// the menus of the instrument's own requests.
TEST_F(XServerShell, TheRealInstrumentsRequestsMakeTheBar)
{
    // RTLD_NOW makes an unresolved symbol fail here, where dlerror can name it, and RTLD_LOCAL
    // keeps the bundle's symbols apart from the test's. The bundle is never closed, so its code
    // stays mapped until the process ends.
    static void* bundle = dlopen(TORVA2_BINARY, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(bundle, nullptr) << dlerror();
    CPAStandalone::ms_pluginEntry = reinterpret_cast<CPAStandalone::PluginEntry>(dlsym(bundle, "VSTPluginMain"));
    ASSERT_NE(CPAStandalone::ms_pluginEntry, nullptr);
    // Start is not used, because it would reset the recording effect, which plays no part here.
    // The entry set in SetUp has just been replaced, and TearDown clears it.
    m_shell = std::make_unique<CPAStandalone>();
    ASSERT_TRUE(m_shell->Initialize());
    const VAppMenu::Menu& bar = VAppMenu::MainMenu();
    EXPECT_EQ(Titles(bar),
              (std::vector<std::string> {"Torva2", "File", "Edit", "Browser", "Transport", "View", "Help"}));
    const VAppMenu::Menu& preferences = *bar.m_items[0].m_submenu->m_items[1].m_submenu;
    EXPECT_EQ(Titles(preferences),
              (std::vector<std::string> {"Open Audio Preferences", "Open MIDI Preferences", "Preferences"}));
    // Every instrument item is in the instrument's range.
    for (size_t menu = 1; menu + 1 < bar.m_items.size(); ++menu)
        for (const VAppMenu::Item& item : bar.m_items[menu].m_submenu->m_items)
        {
            // Separators and submenu titles carry no command, so only real items are checked. The
            // loop also leaves out the first and last menus of the bar, which are the shell's own.
            if (item.m_separator || item.m_submenu) continue;
            EXPECT_TRUE(item.m_tag >= CPAStandalone::kPluginCommandBase &&
                        item.m_tag <= CPAStandalone::kPluginCommandLast)
                << item.m_title;
        }
    // rfind with position 0 can match only at the start, so this accepts any title that begins
    // with "Torva2".
    EXPECT_EQ(m_shell->GetPluginWindow()->GetWindowTitle().StdString().rfind("Torva2", 0), 0u);
    m_shell.reset();
}

TEST(StandalonePlacement, ThePositionStaysInsideTheVisibleFrame)
{
    struct Case
    {
        int x, y;
        TPoint<int> placed;
    };
    const TRect<int> frame(0, 30, 1920, 1050); // a panel above
    // The frame reaches from 0 to 1920 and from 30 to 1080, the window is 600 x 400. Beyond the
    // right, x becomes 1920 - 600 = 1320; beyond the bottom, y becomes 1080 - 400 = 680. Only a
    // position past an edge is moved, so one exactly on it is kept.
    const Case cases[] = {
        {100, 200, {100, 200}},   // inside
        {1920, 1080, {1920, 1080}}, // on the far edges: kept
        {2500, 200, {1320, 200}}, // beyond the right: ends at the edge
        {100, 1500, {100, 680}},  // beyond the bottom
        {-50, 10, {0, 30}},       // left of the screen, over the panel
    };
    for (const Case& c : cases)
        EXPECT_EQ(CPAStandalone::PlaceWindow(c.x, c.y, frame, 600, 400), c.placed) << c.x << "," << c.y;
}

} // namespace
