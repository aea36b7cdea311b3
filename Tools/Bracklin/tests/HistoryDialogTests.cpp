// The download history on a real "History.log": the rows each kind of line
// gives (quoted fields holding commas too), Run starting a fake installer
// that records its arguments, Reveal through a recording opener, and the
// alert for whatever cannot be started or shown.
#include "Bracklin.h"
#include "CtrlCellHost.h"
#include "CtrlImageView.h"
#include "DialogFixture.h"
#include "GUIHelper.h"
#include "HistoryDialog.h"
#include "Language.h"
#include "Paths.h"
#include "PlatformProcess.h"
#include "ScriptedDialogs.h"

#include <gtest/gtest.h>

#include <unistd.h>

namespace {

using BracklinTest::TranslatedDialogTest;
using BracklinTest::Home;
namespace fs = std::filesystem;
using VCtrl::ScriptedDialogs;
using VFoundation::SString;
using VFoundation::VObjectRef;

std::string WaitForFile(const std::string& path, double seconds = 3.0)
{
    const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!fs::exists(path) && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return BracklinTest::ReadAll(path);
}

// A program that writes its argument count and arguments, then renames the
// record into place so a reader never sees half of it.
void WriteRecorder(const std::string& script, const std::string& record)
{
    BracklinTest::WriteAll(script, "#!/bin/sh\n{ echo \"$#\"; printf '[%s]\\n' \"$@\"; } > \"" + record +
                                       ".part\"\nmv \"" + record + ".part\" \"" + record + "\"\n");
    fs::permissions(script, fs::perms::owner_all);
}

class History : public TranslatedDialogTest
{
protected:
    void SetUp() override
    {
        TranslatedDialogTest::SetUp();
        fs::create_directories(fs::path(Paths::GetHistoryFilePath().StdString()).parent_path());
        m_work = Home() + "/history-work";
        fs::remove_all(m_work);
        fs::create_directories(m_work);
    }
    void TearDown() override
    {
        VFoundation::Platform::SetOpenerProgram(std::string());
        if (m_dialog) m_root->RemoveChild(m_dialog.get());
        m_dialog = nullptr;
        fs::remove(Paths::GetHistoryFilePath().StdString());
        TranslatedDialogTest::TearDown();
    }
    static void WriteHistory(const std::string& text) { BracklinTest::WriteAll(Paths::GetHistoryFilePath().StdString(), text); }
    HistoryDialog& Show()
    {
        if (!m_dialog)
        {
            m_dialog = HistoryDialog::NewTyped();
            m_dialog->SetRootPanel(VObjectRef<VCtrl::Ctrl>(m_root.get()));
        }
        m_dialog->ShowDialog();
        Ticks(10);
        return *m_dialog;
    }
    unsigned Rows() const { return unsigned(m_dialog->GetColumn(0)->Children().size()); }
    std::string Name(unsigned row) const { return m_dialog->GetColumn(0)->GetCellAt(row)->GetText().StdString(); }
    // The icon of a row in the run (1) or reveal (2) column; null for none.
    VCtrl::Ctrl* Icon(int column, unsigned row) const
    {
        auto* host = dynamic_cast<VCtrl::CtrlCellHost*>(m_dialog->GetColumn(column)->GetCellAt(row).get());
        return host ? host->GetHostedControl() : nullptr;
    }
    bool Unable(const ScriptedDialogs& dialogs, size_t count) const
    {
        const auto alerts = dialogs.Calls(ScriptedDialogs::Kind::Alert);
        return alerts.size() == count && alerts.back().title == "Something went wrong!" &&
               alerts.back().text == SString(m_language->ConvertConstantToString("UnableToLaunch")).StdString();
    }

    VObjectRef<HistoryDialog> m_dialog;
    std::string m_work;
};

TEST_F(History, EachKindOfLineGivesItsRow)
{
    WriteHistory("Product A,/home/x/Downloads,/home/x/Downloads/Product A Installer.run\n"
                 "Product B,/home/x/Downloads\n"
                 "Product E\n"
                 "\n"
                 "one,two,three,four\n"
                 "   Product D  , /tmp  \n"
                 "Product F,,/home/x/Downloads/f.run\n"
                 "\"Kit, Deluxe\",\"/home/x/Down,loads\",\"/home/x/Down,loads/say \"\"hi\"\".run\"\n"
                 "Last without newline,/srv");
    Show();
    struct Row
    {
        const char* name;
        bool run;
        bool reveal;
    };
    const Row rows[] = {{"Product A", true, true},   {"Product B", false, true}, {"Product E", false, false},
                        {"", false, false},          {"Product D", false, true}, {"Product F", true, false},
                        {"Kit, Deluxe", true, true}, {"Last without newline", false, true}};
    ASSERT_EQ(Rows(), std::size(rows)) << "the empty line gives no row";
    for (unsigned i = 0; i < std::size(rows); ++i)
    {
        EXPECT_EQ(Name(i), rows[i].name) << i;
        EXPECT_EQ(Icon(1, i) != nullptr, rows[i].run) << i;
        EXPECT_EQ(Icon(2, i) != nullptr, rows[i].reveal) << i;
    }
    HistoryDialog::Entry quoted;
    ASSERT_TRUE(HistoryDialog::ParseLine("\"Kit, Deluxe\",\"/home/x/Down,loads\",\"/a/say \"\"hi\"\".run\"", quoted));
    EXPECT_EQ(quoted.folder, "/home/x/Down,loads");
    EXPECT_EQ(quoted.file, "/a/say \"hi\".run");
    HistoryDialog::Entry unclosed;
    ASSERT_TRUE(HistoryDialog::ParseLine("\"open,/tmp", unclosed));
    EXPECT_EQ(unclosed.name, "\"open") << "an unclosed quote reads as a plain field";
    EXPECT_EQ(unclosed.folder, "/tmp");
}

TEST_F(History, AMissingFileGivesAnEmptyListAndANewLastLineShowsAtTheNextShowing)
{
    fs::remove(Paths::GetHistoryFilePath().StdString());
    Show();
    EXPECT_EQ(Rows(), 0u);
    WriteHistory("Product A,/tmp\n");
    Show();
    ASSERT_EQ(Rows(), 1u);
    WriteHistory("Product A,/tmp\nProduct B,/tmp\n");
    Show();
    ASSERT_EQ(Rows(), 2u) << "rows are rebuilt, not added to";
    EXPECT_EQ(Name(1), "Product B");
}

TEST_F(History, RunStartsTheDownloadedFileWithOneEmptyArgument)
{
    const std::string installer = m_work + "/Product Installer.run";
    const std::string record = m_work + "/ran";
    WriteRecorder(installer, record);
    WriteHistory("Product A," + m_work + "," + installer + "\n");
    ScriptedDialogs dialogs;
    Show();
    ASSERT_TRUE(Icon(1, 0));
    m_drive->Press(m_drive->CentreOf(*Icon(1, 0)));
    m_drive->Release(m_drive->CentreOf(*Icon(1, 0)));
    EXPECT_EQ(WaitForFile(record), "1\n[]\n");
    EXPECT_TRUE(dialogs.Calls(ScriptedDialogs::Kind::Alert).empty());
}

TEST_F(History, WhatCannotBeStartedShowsTheAlertAndStartsNothing)
{
    const std::string record = m_work + "/ran-through-link";
    const std::string real = m_work + "/real.run";
    WriteRecorder(real, record);
    const std::string link = m_work + "/link.run";
    fs::create_symlink(real, link);
    const std::string failing = m_work + "/not-a-program.run";
    BracklinTest::WriteAll(failing, "plain text, no exec bit\n");
    ScriptedDialogs dialogs;
    size_t alerts = 0;
    for (const std::string& file : {m_work + "/deleted.run", link, failing, m_work})
    {
        HistoryDialog::Run(SString(file.c_str()));
        EXPECT_TRUE(Unable(dialogs, ++alerts)) << file;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_FALSE(fs::exists(record)) << "the link's target was not started";
}

TEST_F(History, RevealOpensAnExistingFolderAndAlertsForAMissingOne)
{
    const std::string record = m_work + "/opened";
    const std::string opener = m_work + "/opener.sh";
    WriteRecorder(opener, record);
    VFoundation::Platform::SetOpenerProgram(opener);
    const std::string folder = m_work + "/Product Folder";
    fs::create_directories(folder);
    WriteHistory("Product A," + folder + "\nProduct B," + m_work + "/gone\n");
    ScriptedDialogs dialogs;
    Show();
    ASSERT_TRUE(Icon(2, 0) && Icon(2, 1));
    m_drive->Click(m_drive->CentreOf(*Icon(2, 0)));
    EXPECT_EQ(WaitForFile(record), "1\n[" + folder + "]\n");
    EXPECT_TRUE(dialogs.Calls(ScriptedDialogs::Kind::Alert).empty());
    m_drive->Click(m_drive->CentreOf(*Icon(2, 1)));
    EXPECT_TRUE(Unable(dialogs, 1));
}

TEST_F(History, DoneFinishesWithMinusOne)
{
    BracklinTest::RecordingListener listener;
    WriteHistory("Product A\n");
    HistoryDialog& dialog = Show();
    dialog.SetListener(&listener, VCtrl::CtrlEvent::GetDefaultEventList());
    m_drive->ClickOn(*dialog.GetDoneButton());
    ASSERT_TRUE(TickUntil([&] { return !listener.heard.empty(); }));
    EXPECT_EQ(listener.heard[0].value, -1);
}

TEST_F(History, GoldenHistoryPicture)
{
    WriteHistory("Torva2 2.1.0,/home/musician/Downloads/Vendrasil,/home/musician/Downloads/Vendrasil/Torva2.run\n"
                 "Torva2 Kit Library,/home/musician/Downloads/Vendrasil\n"
                 "Flinder2 1.0.3\n");
    HistoryDialog& dialog = Show();
    auto picture = Picture(dialog);
    ASSERT_TRUE(picture);
    EXPECT_TRUE(VCtrl::TestSupport::MatchesGolden(*picture, BRACKLIN_GOLDEN_DIR, "history-dialog.png"));
}

} // namespace
