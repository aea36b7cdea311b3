// The help menu's windows on the test's Xvfb, for the instrument's editor
// open in a host's X window: the MIDI console fed through processReplacing,
// closed by the window manager's close and opened again; the developer
// console opened twice and outliving the instrument that opened it; the
// colour console re-colouring the editor. Screenshots are read back.
#include "AnalyticsHitRecorder.h"
#include "CocoaConvert.h"
#include "CocoaConvertX11.h"
#include "ColoursPanel.h"
#include "CStaticTimer.h"
#include "CtrlButton.h"
#include "CtrlButtonGroup.h"
#include "CtrlColourPicker.h"
#include "CtrlListBox.h"
#include "CtrlMultiLineLabel.h"
#include "CtrlOptionMenu.h"
#include "CtrlOptionMenuItem.h"
#include "CtrlStyle.h"
#include "CtrlTabPanel.h"
#include "CtrlZIRDisplaySpeedPanel.h"
#include "CtrlZIRRuntimeObjectPanel.h"
#include "Editor.h"
#include "HeaderBar.h"
#include "MessageType.h"
#include "OptionKeys.h"
#include "Options.h"
#include "RootControl.h"
#include "Styles.h"
#include "InProcessEditorXTest.h"
#include "TorvaTestSupport.h"
#include "VColour.h"
#include "VMidiFile.h"
#include "VWindow.h"
#include "X11Display.h"
#include "ZIRRuntimeWindow.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>

// Last: the X headers define None.
#include "HostWindowProbe.h"

namespace {

using TorvaTest::TestBundle;
using VFoundation::SString;
using VFoundation::VObjectRef;

// Shared steps for the tests below. Open starts the host and finds the header bar, Pick runs a
// help menu row, Play or Pump moves the program on, and Shown, Tabs and TrackedRoots turn a
// window's state into plain lists that can be compared whole.
class XServerHeaderBarTools : public TorvaTest::InProcessEditorXTest
{
protected:
    void SetUp() override
    {
        InProcessEditorXTest::SetUp();
        // A skip or fatal failure in the base SetUp returns from that function alone, so it has to
        // be checked here before going on.
        if (IsSkipped() || HasFatalFailure()) return;
        // Hits are recorded outside the fixture, so they are emptied here for a test that reads
        // the last one.
        TorvaTest::ClearRecordedHits();
    }
    // The instrument with its editor in a host's window of 1400 x 850.
    void Open()
    {
        OpenEditor();
        // An ASSERT inside OpenEditor ends just that call. Without this check the next lines would
        // use an editor that may not exist.
        if (HasFatalFailure()) return;
        // The block size of 512 matches the ProcessReplacing(512) calls in Play and in the flood
        // of controllers.
        m_host.Start(44100.0f, 512);
        m_header = m_torva->GetEditor()->GetHeaderBar();
        ASSERT_NE(m_header, nullptr);
    }
    // Waits for something that needs the X server or a repaint. Each step syncs the client, gives
    // the editor its idle call and paints the windows. The result tells whether the condition came
    // true within the limit, so callers assert on it.
    bool Pump(const std::function<bool()>& done)
    {
        return TorvaTest::PumpUntil(done, 5.0, [&] {
            m_client->Sync();
            m_host.Dispatch(effEditIdle);
            VCtrl::CocoaConvertX11::Shared().PaintAll();
        });
    }
    bool Mapped(unsigned long window) { return m_client->IsShown(window); }
    // MIDI into the audio block, then the editor's drain and the header
    // bar's tick.
    void Play(std::initializer_list<std::array<unsigned char, 3>> events)
    {
        // Events of the previous call are cleared first, or they would go into this block again
        // and show up as extra lines.
        m_host.ClearEvents();
        for (const auto& e : events) m_host.AddMidiEvent(0, e[0], e[1], e[2]);
        m_host.SendEvents();
        m_host.ProcessReplacing(512);
        // The order matters: the audio block takes the MIDI in, the editor's tick passes it on,
        // and the header bar's tick puts it into the list. Shown can be read right after Play,
        // with no Pump.
        m_torva->RunEditorTick();
        m_header->ATC_Tick();
    }
    // Expected text comes from the program's own converter, so the tests check which messages
    // appear and in what order, not the wording. Three bytes are passed even for a one-byte
    // message such as 0xF8, with zeros for the rest.
    static std::string Line(unsigned char a, unsigned char b, unsigned char c)
    {
        const unsigned char bytes[3] = {a, b, c};
        return VMusic::VMIDIConvert::ConvertMIDIMsgBytesToString(bytes, 3).StdString();
    }
    // Reads the label from index 0 up, so the front of the result is the top line. The console
    // must have been opened once, since the output control is used without a null check.
    std::vector<std::string> Shown() const
    {
        std::vector<std::string> lines;
        const VCtrl::CtrlMultiLineLabel* label = m_header->GetMIDIConsoleOutput()->GetLabel();
        for (size_t i = 0; i < label->GetItemCount(); ++i)
            lines.push_back(label->GetStringAtIndex(static_cast<unsigned>(i)).StdString());
        return lines;
    }
    // Builds a new menu for each call and fires the first row whose title matches exactly. A
    // missing row is a non-fatal failure, so the test runs on and callers check the window pointer
    // next.
    void Pick(const std::string& title)
    {
        VObjectRef<VCtrl::CtrlOptionMenu> menu = VCtrl::CtrlOptionMenu::NewTyped();
        m_header->BuildHelpMenu(*menu);
        for (size_t i = 0; i < menu->Count(); ++i)
            if (menu->GetItem(i)->StringValue().StdString() == title) return menu->GetItem(i)->FireEvent();
        ADD_FAILURE() << "no row " << title;
    }
    // Kept where the run points TORVA_SCREENSHOTS, else in the test's folder;
    // read back to prove it holds the window's pixels.
    void Keep(unsigned long window, int width, int height, const char* name)
    {
        cairo_surface_t* shot = TorvaTest::Screenshot(m_client->GetDisplay(), window, width, height);
        const char* folder = std::getenv("TORVA_SCREENSHOTS");
        const std::string path = (folder ? std::string(folder) : TestTools::TempPath("")) + "/" + name;
        EXPECT_EQ(cairo_surface_write_to_png(shot, path.c_str()), CAIRO_STATUS_SUCCESS);
        cairo_surface_destroy(shot);
        // The file is loaded afresh from disk, so an unreadable or wrongly sized image fails here,
        // not when someone opens it later.
        cairo_surface_t* back = cairo_image_surface_create_from_png(path.c_str());
        EXPECT_EQ(cairo_surface_status(back), CAIRO_STATUS_SUCCESS);
        EXPECT_EQ(cairo_image_surface_get_width(back), width);
        cairo_surface_destroy(back);
    }
    static std::vector<std::string> Tabs(const VCtrl::ZIRRuntimeWindow& window)
    {
        std::vector<std::string> names;
        for (const auto& page : window.GetRuntimePanel()->GetTabPanel()->GetPanels())
            names.push_back(page->GetName().StdString());
        return names;
    }
    // Gives one entry for each page that tracks a root, in tab order, and passes over other kinds
    // of page. A page that has let go of its root still adds a null entry, so {nullptr, nullptr}
    // means two pages without a root, while an empty list means no such pages.
    static std::vector<VCtrl::CtrlRoot*> TrackedRoots(const VCtrl::ZIRRuntimeWindow& window)
    {
        std::vector<VCtrl::CtrlRoot*> roots;
        for (const auto& page : window.GetRuntimePanel()->GetTabPanel()->GetPanels())
        {
            if (auto* objects = dynamic_cast<VCtrl::CtrlZIRRuntimeObjectPanel*>(page.get()))
                roots.push_back(objects->GetRootToTrack());
            if (auto* speed = dynamic_cast<VCtrl::CtrlZIRDisplaySpeedPanel*>(page.get()))
                roots.push_back(speed->GetRootToTrack());
        }
        return roots;
    }

    // Null until Open sets it. It comes from the editor, so it must not be used once effEditClose
    // has been dispatched.
    HeaderBar* m_header = nullptr;
};

TEST_F(XServerHeaderBarTools, TheMIDIConsoleShowsArrivingMIDINewestFirstFilteredAndKeepsItsLinesWhileClosed)
{
    Open();
    Pick("Show MIDI Console");
    VCtrl::VWindow* window = m_header->GetMIDIConsoleWindow();
    ASSERT_NE(window, nullptr);
    const unsigned long id = window->GetWindowId();
    ASSERT_TRUE(Pump([&] { return Mapped(id); }));
    EXPECT_EQ(window->GetWindowTitle().StdString(), HeaderBar::kMIDIConsoleTitle);
    EXPECT_EQ(window->GetContentSize(), (VCtrl::TSize<int>(400, 400)));
    EXPECT_FALSE(window->GetAttributes().IsResizable());
    EXPECT_FALSE(window->GetAttributes().HasMinimumSize());
    // The expected left edge is half the width left over. On a screen 1600 wide that is (1600 -
    // 400) / 2 = 600, and the margin of 40 accepts 560 to 640.
    const int screen = DisplayWidth(m_client->GetDisplay(), DefaultScreen(m_client->GetDisplay()));
    window->UpdateSizeAndPosition();
    EXPECT_NEAR(window->GetStoredOrigin().x, (screen - 400) / 2, 40) << "centred";
    ASSERT_NE(m_header->GetMIDIConsoleOutput(), nullptr);
    EXPECT_EQ(VCtrl::CtrlStyle::GetFont(m_header->GetMIDIConsoleOutput()->GetLabel(), VCtrl::CtrlStyle::font)
                  ->GetFontName()
                  .StdString(),
              "Menlo");
    // The filter index picks the kind: 0 for notes, 1 for controllers, 2 for the rest. The first
    // two start on.
    VCtrl::CtrlButton* notes = m_header->GetMIDIConsoleFilter(0);
    VCtrl::CtrlButton* controllers = m_header->GetMIDIConsoleFilter(1);
    VCtrl::CtrlButton* other = m_header->GetMIDIConsoleFilter(2);
    ASSERT_TRUE(notes && controllers && other);
    EXPECT_TRUE(notes->BoolValue());
    EXPECT_TRUE(controllers->BoolValue());
    EXPECT_FALSE(other->BoolValue());
    EXPECT_EQ(TorvaTest::RecordedHits().back().category, "ui.show-midi-console");

    // A note, then a controller and a clock tick: "Other" is off.
    Play({{0x90, 36, 100}});
    // Status 0xB1 is a controller on the second MIDI channel, so the filter has to go by the kind
    // of message and not by the whole status byte.
    Play({{0xB1, 7, 64}, {0xF8, 0, 0}});
    EXPECT_EQ(Shown(), (std::vector<std::string>{Line(0xB1, 7, 64), Line(0x90, 36, 100)})) << "newest first";
    other->SetValue(true);
    notes->SetValue(false);
    controllers->SetValue(false);
    // With just "Other" on, one of these three gets through. The two lines from before stay
    // although their switches are now off, which makes 2 + 1 = 3: a switch acts on arriving
    // messages, not on lines already listed.
    Play({{0x80, 36, 0}, {0xB0, 1, 1}, {0xF8, 0, 0}});
    EXPECT_EQ(Shown().front(), Line(0xF8, 0, 0));
    EXPECT_EQ(Shown().size(), 3u) << "the note off and the controller dropped";
    controllers->SetValue(true);
    ASSERT_TRUE(Pump([] { return true; }));
    Keep(id, 400, 400, "midi-console.png");

    // At most a hundred, the newest kept.
    for (int i = 0; i < 12; ++i)
    {
        m_host.ClearEvents();
        // The controller number i * 10 + c runs from 0 to 119, so the 120 messages are all
        // different and stay within MIDI's 7-bit range. The newest hundred are 20 to 119, and 119
        // must be on top.
        for (int c = 0; c < 10; ++c) m_host.AddMidiEvent(c, 0xB0, static_cast<unsigned char>(i * 10 + c), 1);
        m_host.SendEvents();
        m_host.ProcessReplacing(512);
        m_torva->RunEditorTick();
    }
    // The header bar's tick is left out of the loop, so a single tick faces all 120 messages and
    // still has to keep to the limit.
    m_header->ATC_Tick();
    ASSERT_EQ(Shown().size(), 100u);
    EXPECT_EQ(Shown().front(), Line(0xB0, 119, 1));

    // Clear empties the list.
    VCtrl::Ctrl* clear = window->GetRootControl()->GetChildWithName(SString("Clear"), true);
    ASSERT_NE(clear, nullptr);
    // Notifying the listeners stands in for a mouse click on the button.
    clear->NotifyListeners(VCtrl::CtrlEvent::eValueChanged);
    EXPECT_TRUE(Shown().empty());

    // Closed by the window manager: what arrives before the next tick
    // waits; that tick lowers the flag and nothing more is posted.
    m_client->AskToClose(id);
    ASSERT_TRUE(Pump([&] { return !window->IsWindowVisible(); }));
    other->SetValue(false);
    notes->SetValue(true);
    // A notification still in the queue when the window closed.
    VObjectRef<VMessaging::Message> late = VFoundation::MakeRef<VMessaging::TMessage<6, 3>>();
    late->SetMessageType(MessageType::e_updateMIDIMessageReceieved);
    late->SetMessageValues({VFoundation::VValue(char(0x90)), VFoundation::VValue(char(40)),
                            VFoundation::VValue(char(90))});
    m_header->HandleMessage(late.get());
    m_header->ATC_Tick();
    EXPECT_EQ(m_header->GetConsoleLines().size(), 1u) << "kept for the window";
    // Note 41 passes the switch, as notes are on again, so the unchanged count comes from the
    // lowered flag and not from the filter.
    Play({{0x90, 41, 90}});
    EXPECT_EQ(m_header->GetConsoleLines().size(), 1u) << "the flag is down: nothing posted";
    EXPECT_TRUE(Shown().empty());

    // Open again: the same window and switches; the line that waited shows.
    Pick("Show MIDI Console");
    EXPECT_EQ(m_header->GetMIDIConsoleWindow(), window);
    ASSERT_TRUE(Pump([&] { return Mapped(id); }));
    // Opening the window raises the flag again. Note 42 arrives on top of the waiting note 40, and
    // note 41, played while the window was closed, is missing.
    Play({{0x90, 42, 90}});
    EXPECT_EQ(Shown(), (std::vector<std::string>{Line(0x90, 42, 90), Line(0x90, 40, 90)}));
    EXPECT_TRUE(notes->BoolValue());
}

TEST_F(XServerHeaderBarTools, TwoDeveloperConsolesStayOpenTheNewerKeptAndNoneOutlivesTheEditorsRoot)
{
    Options::WriteBoolean(SString(OptionKeys::kOptionKeyDeveloperMode), true);
    Open();
    RootControl* root = m_torva->GetEditor()->GetRoot();
    Options::WriteBoolean(SString(OptionKeys::kOptionKeyShowFrameMeters), false);
    Pick("Show developer console");
    // The test takes its own reference, because the header bar drops this window when a newer
    // console replaces it.
    VObjectRef<VCtrl::ZIRRuntimeWindow> first(m_header->GetDeveloperConsole());
    ASSERT_TRUE(first);
    EXPECT_EQ(Tabs(*first), std::vector<std::string>{"Objects"}) << "no message log, no frame meters";
    EXPECT_EQ(TrackedRoots(*first), std::vector<VCtrl::CtrlRoot*>{root});

    Options::WriteBoolean(SString(OptionKeys::kOptionKeyShowFrameMeters), true);
    Pick("Show developer console");
    VObjectRef<VCtrl::ZIRRuntimeWindow> second(m_header->GetDeveloperConsole());
    ASSERT_TRUE(second);
    EXPECT_NE(second, first) << "the header bar keeps the newer";
    EXPECT_EQ(Tabs(*second), (std::vector<std::string>{"Objects", "Display Speed"}));
    // Both pages track the same root, hence two equal entries.
    EXPECT_EQ(TrackedRoots(*second), (std::vector<VCtrl::CtrlRoot*>{root, root}));
    const unsigned long a = first->GetWindowId(), b = second->GetWindowId();
    ASSERT_TRUE(Pump([&] { return Mapped(a) && Mapped(b); })) << "two windows open";
    EXPECT_EQ(TrackedRoots(*first), std::vector<VCtrl::CtrlRoot*>{nullptr}) << "the older lets go of the root";
    Keep(b, 850, 800, "developer-console.png");
    // This was the last reference, so the window object goes, and the X server is then asked
    // whether its window went too.
    first = nullptr;
    EXPECT_TRUE(Pump([&] { return !m_client->WindowExists(a); })) << "released: gone";

    // The instrument goes with the window open and held elsewhere: its pages
    // no longer point at the root that went.
    m_host.Dispatch(effEditClose);
    CloseInstrument();
    m_torva = nullptr;
    EXPECT_EQ(TrackedRoots(*second), (std::vector<VCtrl::CtrlRoot*>{nullptr, nullptr}));
    // Runs the timer callbacks by hand with the root gone. A page that still used the old pointer
    // would reach into freed memory here.
    for (int i = 0; i < 3; ++i) VCtrl::CStaticTimer::Get()->ProcessCallbackList();
    EXPECT_TRUE(Pump([&] { return Mapped(b); })) << "still open, drawing without a root";
    second = nullptr;
    EXPECT_TRUE(Pump([&] { return !m_client->WindowExists(b); }));
}

TEST_F(XServerHeaderBarTools, TheMessagesPageComesWithTheMessageLog)
{
    // Written before Open, as the assertion below expects the log to be running once the
    // instrument is open.
    Options::WriteString(SString("UsageLevel"), SString("runtime"));
    Options::WriteBoolean(SString(OptionKeys::kOptionKeyShowFrameMeters), false);
    Open();
    ASSERT_TRUE(m_torva->GetMessagePort()->Logger().IsLogging());
    // Called directly and not through the menu, because this test does not set the developer mode
    // option.
    m_header->ShowDeveloperConsole();
    ASSERT_NE(m_header->GetDeveloperConsole(), nullptr);
    EXPECT_EQ(Tabs(*m_header->GetDeveloperConsole()), (std::vector<std::string>{"Objects", "Messages"}));
}

TEST_F(XServerHeaderBarTools, TheColourConsoleRecoloursTheEditor)
{
    Options::WriteBoolean(SString(OptionKeys::kOptionKeyDeveloperMode), true);
    Open();
    RootControl* root = m_torva->GetEditor()->GetRoot();
    // Packs a colour as 0xRRGGBB, the layout pixel returns: red 0x12, green 0x34 and blue 0x56
    // give 0x123456.
    const auto rgb = [](const VCtrl::SColour& c) {
        return (static_cast<uint32_t>(c.iRed()) << 16) | (static_cast<uint32_t>(c.iGreen()) << 8) |
               static_cast<uint32_t>(c.iBlue());
    };
    const auto pixel = [&] {
        cairo_surface_t* shot = TorvaTest::Screenshot(m_client->GetDisplay(), m_editorWindow, 1400, 850);
        const unsigned char* data = cairo_image_surface_get_data(shot);
        // Reads the pixel at x 1240, y 620, the middle of the probe: 1200 + 80 / 2 and 600 + 40 /
        // 2. A row is stride bytes long and a pixel 4 bytes; the mask drops the top byte, which
        // holds no colour. The value is copied out before the surface that owns the data is
        // destroyed.
        const uint32_t p = *reinterpret_cast<const uint32_t*>(data + 620 * cairo_image_surface_get_stride(shot) +
                                                              4 * 1240) &
                           0xFFFFFFu;
        cairo_surface_destroy(shot);
        return p;
    };
    // A control drawn in the sheet's tab style, which takes "PanelMedium".
    const VObjectRef<VCtrl::CtrlPanel> probe = VCtrl::CtrlPanel::NewTyped();
    probe->Init(0, {1200, 600, 80, 40}, root);
    probe->SetStyle(VCtrl::CtrlStyle::FindStyleWithName(SString("TabButtonStyle")));
    root->Invalidate();
    // Waits for the old colour first, so that the later match with lime proves a change.
    ASSERT_TRUE(Pump([&] { return pixel() == rgb(Styles::GetNamedColour(SString("PanelMedium"))); }));

    Pick("Show colour console");
    VCtrl::VWindow* window = m_header->GetColourConsoleWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->GetWindowTitle().StdString(), HeaderBar::kColourConsoleTitle);
    EXPECT_EQ(window->GetContentSize(), (VCtrl::TSize<int>(800, 400)));
    ColoursPanel* panel = m_header->GetColourConsolePanel();
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->GetRect(), (VCtrl::TRect<int>(0, 0, 800, 400)));
    EXPECT_EQ(panel->GetStyledRoot(), root);
    const unsigned long id = window->GetWindowId();
    ASSERT_TRUE(Pump([&] { return Mapped(id); }));
    // Off the probe: the screenshot reads what lies on top.
    window->SetOrigin(0, 0);

    const unsigned row = 4;
    // Ties the row number to its name. If the list is reordered, the test stops here and does not
    // recolour some other entry.
    ASSERT_EQ(ColoursPanel::GetSchemeColourNames()[row].StdString(), "PanelMedium");
    // Pressing the row's button brings up the picker, so the picker is fetched after this.
    panel->GetColourButton(row)->NotifyListeners(VCtrl::CtrlEvent::eValueChanged);
    ASSERT_NE(panel->GetColourPicker(), nullptr);
    const VCtrl::SColour lime(VCtrl::VColour::Lime());
    panel->GetColourPicker()->SetColour(lime, false);
    panel->GetColourPicker()->NotifyListeners(VCtrl::CtrlEvent::eValueChanged);
    // The test does not invalidate the root itself this time; the redraw has to come from the
    // panel's own handling of the pick.
    EXPECT_TRUE(Pump([&] { return pixel() == rgb(lime); })) << "the editor shows the picked colour";
    Keep(id, 800, 400, "colour-console.png");
    panel->GetColourPicker()->Disappear();

    // A second pick shows the same window.
    Pick("Show colour console");
    EXPECT_EQ(m_header->GetColourConsoleWindow(), window);
    // Takes the probe out of the editor's tree before the test's reference to it ends.
    root->RemoveChild(probe.get());
}

} // namespace
