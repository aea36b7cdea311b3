// The about box on the real instrument: the version and build labels, the
// line rotation over About.txt on a driven clock, the slide in over the
// dimmed editor and out on a click, and its picture.
#include "AboutPanel.h"

#include "AnalyticsHitRecorder.h"
#include "CtrlLabel.h"
#include "Editor.h"
#include "GoldenImage.h"
#include "GuiCallback.h"
#include "HeaderBar.h"
#include "MessageType.h"
#include "OffscreenGraphicsContext.h"
#include "Paths.h"
#include "RootControl.h"
#include "RootDriver.h"
#include "SkinLint.h"
#include "TorvaTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using TorvaTest::TestBundle;
using VCtrl::TestSupport::RootDriver;
using VFoundation::SString;
using VFoundation::VObjectRef;

// The time, in nanoseconds, that the timers see while a test runs. It stands still unless Advance
// moves it, and SetUp puts it back to one second.
int64_t g_nanoseconds = 0;
// A plain function without captures, because SetClock takes its address; hence the time lives in a
// global and not in the fixture.
int64_t DrivenClock()
{
    return g_nanoseconds;
}
// Moves the time only. No callback runs until someone processes the timer list, which After does.
void Advance(double seconds)
{
    g_nanoseconds += static_cast<int64_t>(seconds * 1e9);
}

std::vector<std::string> Lines(int count)
{
    std::vector<std::string> lines;
    for (int i = 1; i <= count; ++i) lines.push_back("Line " + std::to_string(i) + " of the credits");
    return lines;
}

// Each test calls one of the OpenWith... methods first; they set up the resources, then the
// instrument, the editor and the panel in that order. Looping tests call TearDown and SetUp
// themselves between rounds, so both must work in pairs any number of times within one test.
class AboutBox : public TorvaTest::InstrumentTest
{
protected:
    void SetUp() override
    {
        InstrumentTest::SetUp();
        g_nanoseconds = 1'000'000'000;
        VCtrl::GuiCallback::SetClock(&DrivenClock);
    }
    // Undoes the opening from the inside out: dialog, panel, editor window, instrument, bundle,
    // files. It also runs when nothing was opened, after the skin test or after the last SetUp of
    // a loop, so the null m_torva and the zero m_window must both pass through.
    void TearDown() override
    {
        if (m_torva)
            if (SynthEditorBase* editor = m_torva->GetSynthEditorBase()) editor->RemoveDialogControl();
        // Drops the test's reference while the editor and the instrument the panel was bound to
        // still exist.
        m_panel = nullptr;
        if (m_window) m_host.Dispatch(effEditClose);
        m_window = 0;
        m_torva = nullptr;
        InstrumentTest::TearDown();
        // The bundle goes after the instrument that ran in it, and before its leftover files are
        // deleted.
        m_bundle.reset();
        ClearResources();
        VCtrl::GuiCallback::SetClock(nullptr);
    }
    // What an earlier bundle of this process left.
    static void ClearResources()
    {
        // Removing a path that does not exist is no error for remove_all, so this can run before
        // the first bundle was ever made.
        fs::remove_all(TestTools::TempPath("Plug-Ins/Torva2.vst/Contents/Resources/Resources"));
    }
    // The build's resource pack, as the plug-in ships.
    void OpenWithBuiltResources()
    {
        ClearResources();
        m_bundle.emplace(TestBundle::BuiltResources{});
        OpenEditorAndMakePanel();
    }
    // Our skin with an About.txt of these lines; none: no file.
    void OpenWithLines(const std::optional<std::vector<std::string>>& lines)
    {
        // Clearing comes first because copy_file below throws when its target already exists, and
        // because an About.txt from an earlier round would spoil the case without a file.
        ClearResources();
        m_bundle.emplace();
        const std::string resources = Paths::GetResourcePath().StdString();
        fs::create_directories(resources);
        fs::copy_file(std::string(TORVA_PACK_SOURCE) + "/" + AboutPanel::kSkinName,
                      resources + "/" + AboutPanel::kSkinName);
        // Without a value no file is written; with an empty vector the file exists and has no
        // bytes. The credits test needs the two kept apart.
        if (lines)
        {
            // The stream lives in this block only, so the file is flushed and closed before the
            // panel is made.
            std::ofstream out(resources + "/" + AboutPanel::kLinesFileName);
            for (const std::string& line : *lines) out << line << "\n";
        }
        OpenEditorAndMakePanel();
    }
    // Expects the bundle and its resources to be in place. The panel made here is the test's own,
    // apart from the one the header bar keeps, and it needs SetTorva: an unbound panel's Show does
    // nothing.
    void OpenEditorAndMakePanel()
    {
        m_torva = MakeInstrument();
        m_window = 1;
        m_host.Dispatch(effEditOpen, 0, 0, &m_window);
        m_panel = AboutPanel::NewTyped();
        m_panel->SetTorva(m_torva);
    }
    // A missing child and a child of another class both end as a null pointer here. The failure is
    // recorded and an empty text returned, so the test goes on instead of crashing.
    std::string Label(const char* name) const
    {
        auto* label = dynamic_cast<VCtrl::CtrlLabel*>(m_panel->GetChildWithName(SString(name), true));
        EXPECT_NE(label, nullptr) << name;
        return label ? label->StringValue().StdString() : std::string();
    }
    std::string Shown() const { return Label("AboutLabel"); }
    // The user-interface tick after the clock moved on.
    void After(double seconds)
    {
        // The clock moves before the list is processed, so the callbacks see the new time. The
        // list is processed once however long the step, which is why tests advance by about one
        // interval per call.
        Advance(seconds);
        VCtrl::CStaticTimer::Get()->ProcessCallbackList();
    }
    // Visibility alone would also be true for some other dialog, so the panel's parent is compared
    // with the overlay as well.
    bool InDialogLayer() const
    {
        SynthEditorBase* editor = m_torva->GetSynthEditorBase();
        return editor->IsDialogControlVisible() && m_panel->GetParent() == editor->GetDialogOverlay();
    }

    // Optional because the bundle is made inside the test, once its kind is known, and must be
    // gone before the next round.
    std::optional<TestBundle> m_bundle;
    Torva* m_torva = nullptr;
    // Its address is handed to effEditOpen as the parent window. The value doubles as a flag:
    // nonzero means TearDown has an editor to close.
    int m_window = 0;
    VObjectRef<AboutPanel> m_panel;
};

TEST_F(AboutBox, TheSkinHasTheThreeLabels)
{
    // Checks the skin source by name and class of its children, without opening an instrument.
    const SkinLint::Entry entry{"Products/Torva/Resources/AboutPanel.skin",
                                {{"Version", "CtrlLabel"}, {"DateLabel", "CtrlLabel"}, {"AboutLabel", "CtrlLabel"}}};
    for (const std::string& problem : SkinLint::CheckEntry(entry, TORVA_SOURCE_ROOT)) ADD_FAILURE() << problem;
}

TEST_F(AboutBox, TheVersionIsTheRunningPluginsAndTheBuildLabelHasTheCompilersForm)
{
    OpenWithBuiltResources();
    // The numbers come from the bundle the process runs in, read once per
    // process; in the VST 2 plug-in both suffixes follow.
    EXPECT_EQ(Label("Version"), m_torva->GetVersionString(true, true).StdString());
    // The comparison above holds for any text the instrument returns; this one fixes the form,
    // four numbers joined by dots and then both suffixes.
    EXPECT_TRUE(std::regex_match(Label("Version"), std::regex(R"([0-9]+\.[0-9]+\.[0-9]+\.[0-9]+ 64 bit VST)")))
        << Label("Version");
    // The day takes no leading zero and no second blank, so "Jan 1 2027" fits and "Jan 01 2027"
    // does not. Seconds may begin with 6, which leaves room for a leap second.
    const std::regex built(R"(Built on [A-Z][a-z]{2} [1-9][0-9]? [0-9]{4} [0-2][0-9]:[0-5][0-9]:[0-6][0-9])");
    EXPECT_TRUE(std::regex_match(Label("DateLabel"), built)) << Label("DateLabel");
    // A one-digit day loses the compiler's padding.
    EXPECT_EQ(AboutPanel::BuildDateText("Jan  1 2027", "09:05:00").StdString(), "Built on Jan 1 2027 09:05:00");
    EXPECT_EQ(AboutPanel::BuildDateText("Jan 21 2020", "16:20:11").StdString(), "Built on Jan 21 2020 16:20:11");

    // The shipped credits: our own lines, at least three of them.
    EXPECT_GE(m_panel->GetAboutLines().size(), 3u);
    for (const SString& line : m_panel->GetAboutLines()) EXPECT_FALSE(line.IsEmpty());
}

TEST_F(AboutBox, EachLineIsShownInTurnEveryTwoSecondsWrappingAfterTheLast)
{
    // One line must follow itself, two must alternate, and five show a longer run.
    for (int count : {1, 2, 5})
    {
        SCOPED_TRACE(count);
        const std::vector<std::string> lines = Lines(count);
        OpenWithLines(lines);
        m_panel->Show();
        EXPECT_EQ(Shown(), lines[0]);
        After(1.9);
        EXPECT_EQ(Shown(), lines[0]) << "not before two seconds";
        std::vector<std::string> seen = {Shown()};
        // 1.9 + 0.2 makes 2.1 seconds since Show, just past the first interval.
        After(0.2);
        seen.push_back(Shown());
        // Steps of 2.05 seconds give one change each, even if the ticks were counted from Show.
        // With five lines the last step ends at 2.1 + 9 x 2.05 = 20.55 seconds, past the tenth
        // interval and short of the eleventh.
        for (int step = 2; step <= 2 * count; ++step)
        {
            After(2.05);
            seen.push_back(Shown());
        }
        std::vector<std::string> expected;
        // Two full rounds and the first line once more: for two lines the indices are 0, 1, 0, 1,
        // 0.
        for (int step = 0; step <= 2 * count; ++step) expected.push_back(lines[step % count]);
        EXPECT_EQ(seen, expected) << "every line, the last one too, then the first again";
        // A fresh instrument for the next count. The SetUp after the last round is matched by the
        // framework's own TearDown.
        TearDown();
        SetUp();
    }
}

TEST_F(AboutBox, WithoutCreditsTheLineIsEmptyAndStaysSo)
{
    for (const auto& lines : {std::optional<std::vector<std::string>>(), std::optional(std::vector<std::string>())})
    {
        SCOPED_TRACE(lines ? "empty file" : "no file");
        OpenWithLines(lines);
        EXPECT_TRUE(m_panel->GetAboutLines().empty());
        m_panel->Show();
        EXPECT_EQ(Shown(), "");
        for (int i = 0; i < 3; ++i) After(2.5);
        EXPECT_EQ(Shown(), "");
        // With no lines there is no count to wrap by, so the index has to stay at 0 through the
        // ticks.
        EXPECT_EQ(m_panel->GetCurrentLine(), 0u);
        EXPECT_TRUE(InDialogLayer()) << "the box itself still shows";
        TearDown();
        SetUp();
    }
}

TEST_F(AboutBox, ShowingAgainRestartsAtTheFirstLine)
{
    const std::vector<std::string> lines = Lines(5);
    OpenWithLines(lines);
    m_panel->Show();
    // Two separate ticks, since one step of 4.2 seconds would process the timer list only once.
    After(2.1);
    After(2.1);
    ASSERT_EQ(Shown(), lines[2]);
    m_panel->Show();
    EXPECT_EQ(Shown(), lines[0]);
    EXPECT_EQ(m_panel->GetCurrentLine(), 0u);
    After(1.0);
    EXPECT_EQ(Shown(), lines[0]) << "the interval starts afresh";
    // 1.0 + 1.1 makes 2.1 seconds since the second Show.
    After(1.1);
    EXPECT_EQ(Shown(), lines[1]);
}

TEST_F(AboutBox, ShowSlidesInOverTheDimmedEditorAndAClickSlidesItOutOfTheTop)
{
    OpenWithBuiltResources();
    // Forgets what opening the editor may have recorded, so the single hit counted below can only
    // come from Show.
    TorvaTest::ClearRecordedHits();
    const VObjectRef<AboutPanel> unbound = AboutPanel::NewTyped();
    unbound->Show();
    EXPECT_EQ(unbound->GetParent(), nullptr) << "no instrument: nothing";
    EXPECT_TRUE(TorvaTest::RecordedHits().empty());

    m_panel->Show();
    ASSERT_TRUE(InDialogLayer());
    EXPECT_EQ(m_panel->GetDisplayName().StdString(), "About");
    EXPECT_EQ(m_panel->Width(), AboutPanel::kWidth);
    EXPECT_EQ(m_panel->Height(), AboutPanel::kHeight);
    const std::vector<TorvaTest::RecordedHit> hits = TorvaTest::RecordedHits();
    ASSERT_EQ(hits.size(), 1u);
    EXPECT_EQ(hits[0].category, "ui.open-about");
    EXPECT_EQ(hits[0].label, "-");
    EXPECT_EQ(hits[0].value, -1);

    RootControl* root = m_torva->GetEditor()->GetRoot();
    RootDriver drive(*root);
    EXPECT_LT(m_panel->GetRect().y, 0) << "starts above the window";
    // Enough ticks for the slide to end; only then are the final position and the centring
    // checked.
    drive.Pump(20);
    const VCtrl::TRect<int> shown = m_panel->GetRect();
    EXPECT_EQ(shown.y, 0);
    EXPECT_EQ(shown.x, (root->Width() - AboutPanel::kWidth) / 2);
    const VCtrl::SColour backdrop = m_torva->GetSynthEditorBase()->GetDialogOverlay()->GetStyle()->GetColourAttribute(
        VCtrl::CtrlStyle::colFill);
    EXPECT_EQ(backdrop.iAlpha(), SynthEditorBase::kOverlayDimAlpha) << "the editor is dimmed";

    // A click on a label reaches the panel too.
    drive.ClickOn(*m_panel->GetChildWithName(SString("AboutLabel"), true));
    // A few ticks only, to catch the panel between its resting place and the end of the slide. The
    // dialog's removal is checked after the longer pump.
    drive.Pump(3);
    EXPECT_LT(m_panel->GetRect().y, shown.y) << "on its way up";
    drive.Pump(20);
    EXPECT_FALSE(m_torva->GetSynthEditorBase()->IsDialogControlVisible());
    EXPECT_EQ(m_panel->GetParent(), nullptr);
}

TEST_F(AboutBox, TheOpenAboutNoticeShowsTheHeaderBarsOneBox)
{
    OpenWithBuiltResources();
    HeaderBar* header = m_torva->GetEditor()->GetHeaderBar();
    ASSERT_NE(header, nullptr);
    EXPECT_EQ(header->GetAboutPanel(), nullptr) << "made on the first request";
    // Each call builds a new message, and the local reference keeps it alive until HandleMessage
    // returns.
    const auto send = [&] {
        auto message = VFoundation::MakeRef<VMessaging::TMessage<6, 3>>();
        message->SetMessageType(MessageType::e_updateOpenAbout);
        m_torva->GetEditor()->HandleMessage(message.get());
    };
    send();
    AboutPanel* first = header->GetAboutPanel();
    ASSERT_NE(first, nullptr);
    SynthEditorBase* editor = m_torva->GetSynthEditorBase();
    EXPECT_TRUE(editor->IsDialogControlVisible());
    EXPECT_EQ(first->GetParent(), editor->GetDialogOverlay());
    EXPECT_EQ(dynamic_cast<VCtrl::CtrlLabel*>(first->GetChildWithName(SString("Version"), true))->StringValue(),
              m_torva->GetVersionString(true, true));
    send();
    EXPECT_EQ(header->GetAboutPanel(), first) << "kept";
    // The box on screen is the header bar's; the fixture's m_panel was never shown here.
    editor->RemoveDialogControl();
}

TEST_F(AboutBox, AboutGolden)
{
    OpenWithBuiltResources();
    m_panel->Show();
    VCtrl::OffscreenGraphicsContext offscreen;
    ASSERT_TRUE(offscreen.StartDrawing(AboutPanel::kWidth, AboutPanel::kHeight, 1.0f, 0, 0));
    // The build label changes with every build, and the test process runs in
    // a bundle without version numbers: the picture shows the shipped form.
    auto* version = dynamic_cast<VCtrl::CtrlLabel*>(m_panel->GetChildWithName(SString("Version"), true));
    ASSERT_NE(version, nullptr);
    version->SetValue(SString((std::string(TORVA2_BUNDLE_VERSION) + " 64 bit VST").c_str()));
    auto* date = dynamic_cast<VCtrl::CtrlLabel*>(m_panel->GetChildWithName(SString("DateLabel"), true));
    ASSERT_NE(date, nullptr);
    date->SetValue(AboutPanel::BuildDateText("Jan 21 2020", "16:20:11"));
    // Show leaves the panel above the window and no tick runs in this test, so it is put at the
    // picture's origin by hand.
    m_panel->SetRect({0, 0, AboutPanel::kWidth, AboutPanel::kHeight});
    m_panel->Draw(*offscreen.GetGraphicsContext());
    ASSERT_TRUE(offscreen.StopDrawing());
    EXPECT_TRUE(VCtrl::TestSupport::MatchesGolden(*offscreen.GetImage(), TORVA_GOLDEN_DIR, "about.png"));
}

} // namespace
