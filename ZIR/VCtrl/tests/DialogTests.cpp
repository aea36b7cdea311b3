// The dialog seam: what reaches the backend, the answers it gives back, the
// forced extension, and the headless fallbacks.
#include "FileDialog.h"
#include "ScriptedDialogs.h"
#include "StderrCapture.h"

#include <gtest/gtest.h>

#include <thread>

using VCtrl::FileDialog;
using VCtrl::ScriptedDialogs;
using VFoundation::SString;

namespace {

TEST(Dialogs, AlertsAndQuestionsReachTheBackendWithTheirTitlesAndButtons)
{
    ScriptedDialogs dialogs;
    dialogs.QueueAnswer(FileDialog::kYes);
    FileDialog::AlertBox("Disk full");
    EXPECT_EQ(FileDialog::DialogYesNo("Delete it?"), FileDialog::kYes);
    EXPECT_EQ(FileDialog::DialogYesNo("Again?"), FileDialog::kNo); // nothing queued

    const auto calls = dialogs.Calls();
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[0].kind, ScriptedDialogs::Kind::Alert);
    EXPECT_EQ(calls[0].title, "ALERT!");
    EXPECT_EQ(calls[0].text, "Disk full");
    EXPECT_EQ(calls[0].buttons, std::vector<std::string>{"OK"});
    EXPECT_EQ(calls[1].title, "Confirm");
    EXPECT_EQ(calls[1].text, "Delete it?");
    EXPECT_EQ(calls[1].buttons, (std::vector<std::string>{"Yes", "No"}));
    EXPECT_EQ(dialogs.Calls(ScriptedDialogs::Kind::Question).size(), 2u);
}

TEST(Dialogs, SaveDialogForcesTheExtensionAndCancelLeavesThePathAlone)
{
    ScriptedDialogs dialogs;
    struct Case
    {
        const char* chosen;
        bool confirmed;
        const char* result;
    } cases[] = {
        {"/tmp/groove", true, "/tmp/groove.mid"},
        {"/tmp/groove.mid", true, "/tmp/groove.mid"},
        {"/tmp/groove.txt", true, "/tmp/groove.txt.mid"},
        {"", false, "Proposed"},
    };
    for (const Case& c : cases)
    {
        dialogs.QueuePath(c.chosen);
        SString path("Proposed");
        EXPECT_EQ(FileDialog::RunSaveFileDialogWithForcedExtension(SString("Export"), SString("/tmp"),
                                                                   FileDialog::FileFilter::GetSingleFilters(
                                                                       SString("mid"), SString("MIDI File")),
                                                                   path, SString("mid")),
                  c.confirmed)
            << c.chosen;
        EXPECT_EQ(path.StdString(), c.result) << c.chosen;
    }
    const auto calls = dialogs.Calls(ScriptedDialogs::Kind::SaveFile);
    ASSERT_EQ(calls.size(), 4u);
    EXPECT_EQ(calls[0].title, "Export");
    EXPECT_EQ(calls[0].startFolder, "/tmp");
    EXPECT_EQ(calls[0].proposedName, "Proposed");
    ASSERT_EQ(calls[0].filters.size(), 1u);
    EXPECT_EQ(calls[0].filters[0].label.StdString(), "MIDI File");
    EXPECT_EQ(calls[0].filters[0].Pattern().StdString(), "*.mid");
    EXPECT_EQ(FileDialog::FileFilter::GetAllFilesFilter().Pattern().StdString(), "*");
}

TEST(Dialogs, DirectoryDialogAnswersFromTheQueue)
{
    ScriptedDialogs dialogs;
    dialogs.QueuePath("/home/me/Export");
    SString result("unchanged");
    EXPECT_TRUE(FileDialog::RunChooseDirectoryDialog(SString("Choose"), SString("/home/me"), SString("Where to?"),
                                                     result, true));
    EXPECT_EQ(result.StdString(), "/home/me/Export");
    EXPECT_FALSE(FileDialog::RunChooseDirectoryDialog(SString("Choose"), SString("/home/me"), SString("Where to?"),
                                                      result, false));
    EXPECT_EQ(result.StdString(), "/home/me/Export");
    const auto calls = dialogs.Calls(ScriptedDialogs::Kind::ChooseDirectory);
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].text, "Where to?");
    EXPECT_TRUE(calls[0].canCreateFolders);
}

TEST(Dialogs, OpenDialogOffersTheProposedNameAndCancelKeepsIt)
{
    ScriptedDialogs dialogs;
    dialogs.QueuePath("/samples/Kick.wav");
    dialogs.QueuePath("");
    const auto filters = FileDialog::FileFilter::GetSingleFilters(SString("wav"), SString("Audio files"));
    SString path("Kick.wav");
    EXPECT_TRUE(FileDialog::RunOpenFileDialog(SString("Find it"), SString("/samples"), filters, path));
    EXPECT_EQ(path.StdString(), "/samples/Kick.wav");
    SString kept("Snare.wav");
    EXPECT_FALSE(FileDialog::RunOpenFileDialog(SString("Find it"), SString("/samples"), filters, kept));
    EXPECT_EQ(kept.StdString(), "Snare.wav");
    const auto calls = dialogs.Calls(ScriptedDialogs::Kind::OpenFile);
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].title, "Find it");
    EXPECT_EQ(calls[0].proposedName, "Kick.wav");
    ASSERT_EQ(calls[0].filters.size(), 1u);
    EXPECT_EQ(calls[0].filters[0].Pattern().StdString(), "*.wav");
}

TEST(Dialogs, WithoutABackendAlertsGoToStandardErrorAndNothingIsConfirmed)
{
    ASSERT_EQ(FileDialog::GetBackend(), nullptr);
    TorvaTest::StderrCapture capture;
    FileDialog::AlertBox("No toolkit here");
    EXPECT_EQ(FileDialog::DialogYesNo("Erase everything?"), FileDialog::kNo);
    SString path("keep");
    EXPECT_FALSE(FileDialog::RunSaveFileDialogWithForcedExtension(SString("t"), SString("/"), {}, path, SString("x")));
    EXPECT_EQ(path.StdString(), "keep");
    EXPECT_FALSE(FileDialog::RunOpenFileDialog(SString("t"), SString("/"), {}, path));
    EXPECT_EQ(path.StdString(), "keep");
    const std::string text = capture.Finish();
    EXPECT_NE(text.find("No toolkit here\n"), std::string::npos);
    EXPECT_NE(text.find("Erase everything?\n"), std::string::npos);
}

TEST(Dialogs, ScriptedDialogsRestoreThePreviousBackendAndTakeCallsFromThreads)
{
    {
        ScriptedDialogs outer;
        {
            ScriptedDialogs inner;
            EXPECT_EQ(FileDialog::GetBackend(), &inner);
        }
        EXPECT_EQ(FileDialog::GetBackend(), &outer);
        std::vector<std::thread> threads;
        for (int t = 0; t < 4; ++t)
            threads.emplace_back([] {
                for (int i = 0; i < 50; ++i) FileDialog::AlertBox("from a job");
            });
        for (auto& thread : threads) thread.join();
        EXPECT_EQ(outer.Calls().size(), 200u);
    }
    EXPECT_EQ(FileDialog::GetBackend(), nullptr);
}

} // namespace
