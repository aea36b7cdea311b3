// The dialog seam: what reaches the backend (start folders, suggested names,
// allowed types), the answers it gives back and what each button means, the
// forced extension, the headless fallbacks, and showing items in the file
// browser.
#include "ApplicationFolders.h"
#include "DrawnDialogs.h"
#include "FileDialog.h"
#include "PlatformProcess.h"
#include "ScriptedDialogs.h"
#include "StderrCapture.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <fstream>
#include <sstream>
#include <thread>
#include <unistd.h>

using VCtrl::FileDialog;
using VCtrl::ScriptedDialogs;
using VFoundation::SString;

namespace {

TEST(Dialogs, AlertsAndQuestionsReachTheBackendWithTheirTitlesAndButtons)
{
    ScriptedDialogs dialogs;
    // One answer for two questions: the first takes it, and the second finds the queue empty and
    // gets kNo.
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

// Each case runs one save dialog with a fresh path of "Proposed", which goes in as the suggested
// name and comes back as the final path.
TEST(Dialogs, SaveDialogForcesTheExtensionAndCancelLeavesThePathAlone)
{
    ScriptedDialogs dialogs;
    // The extension is appended unless the name already ends in it. It does not replace another
    // one, so groove.txt becomes groove.txt.mid. An empty choice stands for Cancel.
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
    // Four cases give four save dialogs, so no case was sent back to choose again.
    ASSERT_EQ(calls.size(), 4u);
    EXPECT_EQ(calls[0].title, "Export");
    EXPECT_EQ(calls[0].startFolder, "/tmp");
    EXPECT_EQ(calls[0].proposedName, "Proposed");
    ASSERT_EQ(calls[0].filters.size(), 1u);
    EXPECT_EQ(calls[0].filters[0].label.StdString(), "MIDI File");
    // A filter stores the bare extension "mid" and builds the pattern "*.mid" from it; the
    // all-files filter gives "*" without a dot.
    EXPECT_EQ(calls[0].filters[0].Pattern().StdString(), "*.mid");
    EXPECT_EQ(FileDialog::FileFilter::GetAllFilesFilter().Pattern().StdString(), "*");
}

TEST(Dialogs, DirectoryDialogAnswersFromTheQueue)
{
    ScriptedDialogs dialogs;
    // One path for two dialogs: the first run uses it up, and the second finds the queue empty,
    // which counts as a cancel.
    dialogs.QueuePath("/home/me/Export");
    SString result("unchanged");
    EXPECT_TRUE(FileDialog::RunChooseDirectoryDialog(SString("Choose"), SString("/home/me"), SString("Where to?"),
                                                     result, true));
    EXPECT_EQ(result.StdString(), "/home/me/Export");
    EXPECT_FALSE(FileDialog::RunChooseDirectoryDialog(SString("Choose"), SString("/home/me"), SString("Where to?"),
                                                      result, false));
    // Callers that want to keep the old folder after a cancel must copy it first. The open dialog
    // differs here, as it leaves its path alone.
    EXPECT_EQ(result.StdString(), "") << "a cancelled choice empties the folder";
    const auto calls = dialogs.Calls(ScriptedDialogs::Kind::ChooseDirectory);
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].text, "Where to?");
    // The last argument of the first run was true, and the backend receives it as permission to
    // create folders.
    EXPECT_TRUE(calls[0].canCreateFolders);
}

// The path argument works both ways: it goes in as the proposed name and is replaced by the full
// chosen path on confirmation alone.
TEST(Dialogs, OpenDialogOffersTheProposedNameAndCancelKeepsIt)
{
    ScriptedDialogs dialogs;
    dialogs.QueuePath("/samples/Kick.wav");
    // An empty queued path makes the second dialog a cancelled one.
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
    // The fallbacks run just when no backend is installed. A backend left behind by another test
    // would answer instead, so the test stops here in that case.
    ASSERT_EQ(FileDialog::GetBackend(), nullptr);
    // The capture must start before the first dialog call, and the text is read back by Finish
    // once all calls are done.
    TorvaTest::StderrCapture capture;
    FileDialog::AlertBox("No toolkit here");
    EXPECT_EQ(FileDialog::DialogYesNo("Erase everything?"), FileDialog::kNo);
    // The same path passes through a forced save and an open, and neither may touch it when there
    // is no backend to confirm.
    SString path("keep");
    EXPECT_FALSE(FileDialog::RunSaveFileDialogWithForcedExtension(SString("t"), SString("/"), {}, path, SString("x")));
    EXPECT_EQ(path.StdString(), "keep");
    EXPECT_FALSE(FileDialog::RunOpenFileDialog(SString("t"), SString("/"), {}, path));
    EXPECT_EQ(path.StdString(), "keep");
    const std::string text = capture.Finish();
    EXPECT_NE(text.find("No toolkit here\n"), std::string::npos);
    EXPECT_NE(text.find("Erase everything?\n"), std::string::npos);
}

// Constructing a ScriptedDialogs installs it as the backend and destroying it puts back the one it
// replaced, so instances must be nested and end in reverse order. The inner scopes here check each
// step: inner, then outer, then none.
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
        // The threads must be joined before the calls are counted and before outer goes out of
        // scope, as they reach it through the backend pointer. Four threads with 50 alerts each
        // give 200 calls, so a lost record would show.
        for (auto& thread : threads) thread.join();
        EXPECT_EQ(outer.Calls().size(), 200u);
    }
    EXPECT_EQ(FileDialog::GetBackend(), nullptr);
}

// A temporary folder tree, gone with the fixture.
class DialogFolders : public testing::Test
{
protected:
    void SetUp() override
    {
        // mkdtemp writes the unique name over the six X characters, so this has to be a writable
        // array and not a pointer to a literal.
        char pattern[] = "/tmp/torva-dialogs-XXXXXX";
        // A fatal failure in SetUp makes GoogleTest skip the test body, so no test builds paths
        // from an empty m_root.
        ASSERT_NE(mkdtemp(pattern), nullptr);
        m_root = pattern;
    }
    void TearDown() override
    {
        // With an error code remove_all reports a failed cleanup through it instead of throwing
        // out of TearDown.
        std::error_code error;
        std::filesystem::remove_all(m_root, error);
    }
    std::string Path(const std::string& relative) const { return m_root + "/" + relative; }
    void File(const std::string& relative) const
    {
        // An output stream does not create missing folders, so the parents come first.
        std::filesystem::create_directories(std::filesystem::path(Path(relative)).parent_path());
        // The temporary stream is closed at the end of this statement, so the one-byte file is
        // complete when the method returns.
        std::ofstream(Path(relative)) << "x";
    }
    std::string m_root;
};

// Each row runs one dialog with nothing queued. What matters is the request the backend receives,
// so the dialog's own result is ignored.
TEST_F(DialogFolders, StartFoldersFallBackToTheDocumentsFolderAndASaveOnAFileOpensBesideIt)
{
    File("Kits/Old.tkit");
    // Asked for at run time because the documents folder depends on the user and the machine.
    const std::string documents = VFoundation::ApplicationFolders::GetUserDocumentsFolder().StdString();
    using Kind = ScriptedDialogs::Kind;
    // start and name are what the caller passes; folder and suggested are what the backend should
    // get. A save started on Kits/Old.tkit opens in Kits and suggests Old.tkit, which wins over
    // the passed New.tkit. An open dialog started on that same file goes to the documents folder
    // instead.
    struct Case
    {
        Kind kind;
        std::string start, name, folder, suggested;
    } cases[] = {
        {Kind::OpenFile, Path("Kits"), "Kick.wav", Path("Kits"), "Kick.wav"},
        {Kind::OpenFile, Path("Gone"), "Kick.wav", documents, "Kick.wav"},
        {Kind::OpenFile, "", "", documents, ""},
        {Kind::OpenFile, Path("Kits/Old.tkit"), "", documents, ""}, // a file is no folder to open in
        {Kind::OpenFiles, Path("Gone"), "", documents, ""},
        {Kind::ChooseDirectory, Path("Kits"), "Export", Path("Kits"), "Export"},
        {Kind::ChooseDirectory, Path("Gone"), "", documents, ""},
        {Kind::SaveFile, Path("Kits/Old.tkit"), "New.tkit", Path("Kits"), "Old.tkit"},
        {Kind::SaveFile, Path("Gone/Deeper"), "New.tkit", documents, "New.tkit"},
        {Kind::SaveFile, "", "New.tkit", documents, "New.tkit"},
        {Kind::SaveFile, Path("Kits"), "", Path("Kits"), ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.start + " " + c.name);
        // A new backend for each row keeps the record to a single call, which the size check below
        // relies on.
        ScriptedDialogs dialogs;
        SString path(c.name);
        std::vector<SString> paths;
        switch (c.kind)
        {
        case Kind::OpenFile: FileDialog::RunOpenFileDialog(SString("t"), SString(c.start), {}, path); break;
        case Kind::OpenFiles: FileDialog::RunOpenFilesDialog(SString("t"), SString(c.start), {}, paths); break;
        case Kind::SaveFile: FileDialog::RunSaveFileDialog(SString("t"), SString(c.start), {}, path); break;
        // Stands for ChooseDirectory, the one kind left in the table. Here path carries the
        // proposed name in, and the true argument allows new folders.
        default:
            FileDialog::RunChooseDirectoryDialog(SString("t"), SString(c.start), SString("m"), path, true, nullptr);
        }
        const auto calls = dialogs.Calls();
        ASSERT_EQ(calls.size(), 1u);
        EXPECT_EQ(calls[0].kind, c.kind);
        // startFolder and folder are separate fields: the first keeps the caller's text even when
        // the folder is gone, the second holds the folder after the fallback.
        EXPECT_EQ(calls[0].startFolder, c.start) << "the caller's own start is recorded as given";
        EXPECT_EQ(calls[0].folder, c.folder);
        EXPECT_EQ(calls[0].suggestedName, c.suggested);
        // Saving allows new folders without being asked, choosing a folder allows them because
        // true was passed above, and the open dialogs do not.
        EXPECT_EQ(calls[0].canCreateFolders, c.kind == Kind::SaveFile || c.kind == Kind::ChooseDirectory);
    }
}

// The allowed types are the filters' extensions in their given order. A single "*" filter at any
// position empties that list and sets allowsAllTypes, and so does having no filters at all.
TEST(Dialogs, FiltersGiveTheAllowedTypesAndAnAllFilesFilterAnywhereLiftsThem)
{
    using Filters = std::vector<FileDialog::FileFilter>;
    // The braces take the label first and then the extension. GetSingleFilters takes them the
    // other way round, extension first, and both are strings, so a swap would still compile.
    const FileDialog::FileFilter wav{SString("Audio"), SString("wav")};
    const FileDialog::FileFilter aiff{SString("Audio"), SString("aiff")};
    const FileDialog::FileFilter star{SString("All Files"), SString("*")};
    struct Case
    {
        Filters filters;
        bool all;
        std::vector<std::string> types;
    } cases[] = {
        {{wav, aiff}, false, {"wav", "aiff"}},
        {{wav, star, aiff}, true, {}},
        {{wav, FileDialog::FileFilter::GetAllFilesFilter()}, true, {}},
        {{star}, true, {}},
        {{}, true, {}},
    };
    for (const Case& c : cases)
    {
        ScriptedDialogs dialogs;
        SString path;
        // The same filters go through three kinds of dialog, and the loop below holds each
        // recorded call to the same expectation.
        FileDialog::RunOpenFileDialog(SString("t"), SString("/"), c.filters, path);
        std::vector<SString> paths;
        FileDialog::RunOpenFilesDialog(SString("t"), SString("/"), c.filters, paths);
        FileDialog::RunSaveFileDialog(SString("t"), SString("/"), c.filters, path);
        for (const auto& call : dialogs.Calls())
        {
            EXPECT_EQ(call.allowsAllTypes, c.all) << c.filters.size();
            EXPECT_EQ(call.allowedTypes, c.types) << c.filters.size();
            EXPECT_EQ(call.filters.size(), c.filters.size()) << "the type menu keeps every filter";
        }
    }
    Filters filters;
    // This overload fills a caller's list instead of returning a new one.
    FileDialog::FileFilter::GetSingleFilters(filters, SString("tkit"), SString("Torva kits"));
    // The result is true although the list keeps its one entry, so the return value does not tell
    // whether a filter was added.
    EXPECT_TRUE(FileDialog::FileFilter::GetAllFilesFilter(filters));
    ASSERT_EQ(filters.size(), 1u) << "the all-files filter adds nothing";
    EXPECT_EQ(filters[0].GetFilterExtension().StdString(), "tkit");
    EXPECT_EQ(filters[0].label.StdString(), "Torva kits");
    EXPECT_FALSE(filters[0].IsAllFilesFilter());
    EXPECT_TRUE(star.IsAllFilesFilter());
}

// Queues each button position in turn and checks which constant the caller gets back. The order
// matters for the save box: position 1 is Cancel and position 2 is Don't Save, so code that took
// the last button for Cancel would lose changes.
TEST(Dialogs, EveryButtonMeansWhatTheBoxSays)
{
    struct Case
    {
        const char* name;
        std::vector<std::string> buttons;
        // Wraps the four question functions in one signature. ConfirmationDialog returns a bool,
        // so its lambda turns that into 1 or 0 to fit the table.
        std::function<int()> ask;
        std::vector<int> answers; // for the first, second and third button
    } cases[] = {
        {"yes/no", {"Yes", "No"}, [] { return FileDialog::DialogYesNo("q"); }, {FileDialog::kYes, FileDialog::kNo}},
        {"yes/no/cancel",
         {"Yes", "No", "Cancel"},
         [] { return FileDialog::DialogYesNoCancel("q"); },
         {FileDialog::kYes, FileDialog::kNo, FileDialog::kCancel}},
        {"confirm", {"OK", "Cancel"}, [] { return FileDialog::ConfirmationDialog("q") ? 1 : 0; }, {1, 0}},
        {"save changes",
         {"Save", "Cancel", "Don't Save"},
         [] { return FileDialog::DialogSaveDontCancel("q"); },
         {FileDialog::kSave, FileDialog::kCancel, FileDialog::kDontSave}},
    };
    // The number of answers sets the number of rounds, 2 + 3 + 2 + 3 = 10, so a row needs as many
    // answers as buttons for each button to be tried.
    for (const Case& c : cases)
        for (size_t button = 0; button < c.answers.size(); ++button)
        {
            SCOPED_TRACE(std::string(c.name) + " " + std::to_string(button));
            ScriptedDialogs dialogs;
            // The queued number is a position in the button list, counted from 0, and the dialog
            // function translates it to its own constant.
            dialogs.QueueAnswer(static_cast<int>(button));
            EXPECT_EQ(c.ask(), c.answers[button]);
            const auto calls = dialogs.Calls(ScriptedDialogs::Kind::Question);
            ASSERT_EQ(calls.size(), 1u);
            EXPECT_EQ(calls[0].buttons, c.buttons);
            EXPECT_EQ(calls[0].title, std::string(c.name) == "save changes" ? "Save changes?" : "Confirm");
        }
}

TEST(Dialogs, WithoutABackendEveryQuestionAnswersItsSafeChoiceAtOnce)
{
    ASSERT_EQ(FileDialog::GetBackend(), nullptr);
    TorvaTest::StderrCapture capture;
    // Timed with the steady clock, which does not jump when the system time is set. The one-second
    // limit below shows that no question waits for input.
    const auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(FileDialog::DialogYesNoCancel("Replace the kit?"), FileDialog::kCancel);
    EXPECT_EQ(FileDialog::DialogSaveDontCancel("Save the kit?"), FileDialog::kCancel);
    EXPECT_FALSE(FileDialog::ConfirmationDialog("Overwrite?"));
    // Starts with an old entry to show that an unconfirmed multiple choice clears the list, unlike
    // the single open dialog, which keeps its path.
    std::vector<SString> paths{SString("stale")};
    EXPECT_FALSE(FileDialog::RunOpenFilesDialog(SString("t"), SString("/"), {}, paths));
    EXPECT_TRUE(paths.empty());
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(1));
    const std::string text = capture.Finish();
    // Without a backend the question text still reaches standard error, each on a line of its own,
    // so a headless run leaves a trace of what was asked.
    for (const char* line : {"Replace the kit?\n", "Save the kit?\n", "Overwrite?\n"})
        EXPECT_NE(text.find(line), std::string::npos) << line;
}

TEST_F(DialogFolders, ConfirmedAndCancelledDialogsLeaveTheirArgumentsAsEachSays)
{
    ScriptedDialogs dialogs;
    std::vector<SString> paths{SString("stale")};
    // Queued with b before a on purpose: a result sorted by name would fail the order checks.
    dialogs.QueuePaths({Path("b.wav"), Path("a.wav")});
    EXPECT_TRUE(FileDialog::RunOpenFilesDialog(SString("t"), SString(m_root), {}, paths));
    ASSERT_EQ(paths.size(), 2u);
    EXPECT_EQ(paths[0].StdString(), Path("b.wav")) << "in the dialog's order";
    EXPECT_EQ(paths[1].StdString(), Path("a.wav"));
    // An empty list is the cancel of the multiple choice. The paths from the confirmed run are
    // still in the vector, so the check that follows proves they are cleared.
    dialogs.QueuePaths({});
    EXPECT_FALSE(FileDialog::RunOpenFilesDialog(SString("t"), SString(m_root), {}, paths));
    EXPECT_TRUE(paths.empty());
    EXPECT_EQ(dialogs.Calls(ScriptedDialogs::Kind::OpenFiles).size(), 2u);

    SString save("Take.wav");
    dialogs.QueuePath(Path("Take.wav"));
    EXPECT_TRUE(FileDialog::RunSaveFileDialog(SString("t"), SString(m_root), {}, save));
    EXPECT_EQ(save.StdString(), Path("Take.wav"));
    dialogs.QueuePath("");
    // The plain save empties the path on cancel, while the save with a forced extension leaves it
    // as it was. Callers that switch between the two must allow for this.
    EXPECT_FALSE(FileDialog::RunSaveFileDialog(SString("t"), SString(m_root), {}, save));
    EXPECT_EQ(save.StdString(), "") << "a cancelled save empties the path";
}

// The backend's dialog sees the name as chosen, before the extension is added, so the forced save
// has to check the finished name itself. Choosing Loop gives Loop.wav, which exists, so a question
// follows; Cancel there goes back to a new save dialog instead of ending the call.
TEST_F(DialogFolders, TheForcedExtensionAsksBeforeOverwritingAndCancelReopensOnThatFile)
{
    File("Loop.wav");
    File("Loop.WAV");
    const auto filters = FileDialog::FileFilter::GetSingleFilters(SString("wav"), SString("Audio"));
    ScriptedDialogs dialogs;
    // The four queued items are used in turn: choose Loop, refuse to overwrite, choose Loop again,
    // agree. Paths and answers are queued through separate calls, but they are written here in the
    // order the dialogs ask for them.
    dialogs.QueuePath(Path("Loop"));
    dialogs.QueueAnswer(1); // Cancel: choose again
    dialogs.QueuePath(Path("Loop"));
    dialogs.QueueAnswer(0); // OK: overwrite
    SString path("Loop");
    ASSERT_TRUE(FileDialog::RunSaveFileDialogWithForcedExtension(SString("Export"), SString(m_root), filters, path,
                                                                 SString("wav")));
    EXPECT_EQ(path.StdString(), Path("Loop.wav"));
    const auto calls = dialogs.Calls();
    ASSERT_EQ(calls.size(), 4u);
    const std::vector<ScriptedDialogs::Kind> kinds = {calls[0].kind, calls[1].kind, calls[2].kind, calls[3].kind};
    EXPECT_EQ(kinds, (std::vector<ScriptedDialogs::Kind>{ScriptedDialogs::Kind::SaveFile,
                                                         ScriptedDialogs::Kind::Question,
                                                         ScriptedDialogs::Kind::SaveFile,
                                                         ScriptedDialogs::Kind::Question}));
    EXPECT_EQ(calls[1].text, "File specified already exists, would you like to overwrite?");
    EXPECT_EQ(calls[1].buttons, (std::vector<std::string>{"OK", "Cancel"}));
    EXPECT_EQ(calls[0].folder, m_root);
    EXPECT_EQ(calls[0].suggestedName, "Loop");
    EXPECT_EQ(calls[2].folder, m_root) << "reopened in the file's folder";
    // The second dialog starts from the finished name, so it suggests Loop.wav with the extension,
    // where the first suggested the caller's Loop.
    EXPECT_EQ(calls[2].suggestedName, "Loop.wav") << "with its name suggested";

    // The extension is compared as typed: Loop.WAV gets one; a new name asks nothing.
    dialogs.ClearCalls();
    // Loop.WAV is on disk, yet no question comes, because the finished name Loop.WAV.wav is the
    // one that counts and it does not exist.
    dialogs.QueuePath(Path("Loop.WAV"));
    ASSERT_TRUE(FileDialog::RunSaveFileDialogWithForcedExtension(SString("Export"), SString(m_root), filters, path,
                                                                 SString("wav")));
    EXPECT_EQ(path.StdString(), Path("Loop.WAV.wav"));
    dialogs.QueuePath(Path("Take.wav")); // ends in .wav: the dialog asked itself
    // The file exists by the time the dialog returns it. There is still no second question, since
    // nothing was appended and the chosen name is the final one.
    File("Take.wav");
    ASSERT_TRUE(FileDialog::RunSaveFileDialogWithForcedExtension(SString("Export"), SString(m_root), filters, path,
                                                                 SString("wav")));
    EXPECT_EQ(path.StdString(), Path("Take.wav"));
    EXPECT_TRUE(dialogs.Calls(ScriptedDialogs::Kind::Question).empty());
}

// The opener the test sets: it writes its argument count and arguments.
class Opener : public DialogFolders
{
protected:
    void SetUp() override
    {
        // The base class makes the temporary folder first; the paths below are built from m_root.
        DialogFolders::SetUp();
        m_record = Path("record");
        m_script = Path("opener.sh");
        // The script writes to a .part file and then renames it. A rename within one folder is
        // atomic, so once the record exists it is complete, and Record cannot read half of it. The
        // argument count comes first, so a path split in two would show as 2.
        std::ofstream(m_script) << "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$@\" > \"" << m_record << ".part\"\nmv \""
                                << m_record << ".part\" \"" << m_record << "\"\n";
        // The stream creates a plain file; the script can be run as a program just after the
        // owner's execute permission is set.
        std::filesystem::permissions(m_script, std::filesystem::perms::owner_all);
        VFoundation::Platform::SetOpenerProgram(m_script);
    }
    void TearDown() override
    {
        // Clears the opener before the base class deletes the folder that holds the script, so
        // later tests are not left with a path to a missing program.
        VFoundation::Platform::SetOpenerProgram(std::string());
        DialogFolders::TearDown();
    }
    // The recorded lines, once the opener has run (empty after a wait).
    std::vector<std::string> Record(double seconds = 3.0)
    {
        const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        // Polls for the file the script leaves, as the opener runs in its own process and may
        // finish after the navigate call returns. The deadline ends the wait when nothing was
        // started.
        while (!std::filesystem::exists(m_record) && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        std::vector<std::string> lines;
        // If the record never appeared, the stream fails to open, the loop below reads nothing and
        // the result is empty.
        std::ifstream in(m_record);
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        // Removed so that the next call waits for a new record. Otherwise the file case in the
        // test below would pass on the lines left by the folder case.
        std::filesystem::remove(m_record);
        return lines;
    }
    std::string m_record, m_script;
};

TEST_F(Opener, AFolderOpensAsOneArgumentAndAFileOpensItsFolder)
{
    // The names hold spaces, both kinds of quotes, a dollar sign and a semicolon. A shell would
    // split or expand them, so a count of 1 with the exact path shows that the path is handed over
    // whole.
    for (const char* name : {"Drum Kits", "it's \"quoted\" $HOME; rm -rf", "plain"})
    {
        SCOPED_TRACE(name);
        File(std::string(name) + "/Kick.wav");
        FileDialog::NavigateToItemInFileBrowser(SString(Path(name)));
        EXPECT_EQ(Record(), (std::vector<std::string>{"1", Path(name)}));
        FileDialog::NavigateToItemInFileBrowser(SString(Path(std::string(name) + "/Kick.wav")));
        EXPECT_EQ(Record(), (std::vector<std::string>{"1", Path(name)})) << "a file shows its folder";
    }
    // A relative path, an absolute path to nothing and an empty path must each start no program.
    for (const std::string& path : {std::string("plain"), Path("missing"), std::string()})
    {
        FileDialog::NavigateToItemInFileBrowser(SString(path));
        // That nothing happens can be seen only by waiting, so the wait is cut from 3 seconds to
        // 0.3 for each of the three paths.
        EXPECT_TRUE(Record(0.3).empty()) << "nothing started for '" << path << "'";
    }
}

TEST(Dialogs, AJobsQuestionWithNoEditorOpenToAnswerItGetsTheSafeAnswerInsteadOfWaiting)
{
    VCtrl::DrawnDialogs drawn; // this thread is its editor thread, and it never pumps
    // SetBackend returns the backend it replaces. It is put back at the end, while drawn still
    // exists, so the pointer does not outlive the object.
    VCtrl::IDialogBackend* previous = FileDialog::SetBackend(&drawn);
    TorvaTest::StderrCapture capture;
    int answer = -1, saveAnswer = -1;
    const auto started = std::chrono::steady_clock::now();
    // The questions come from a second thread, because asking from the thread that made drawn
    // would not test a job. The answers are written through references and are read after join,
    // which makes them visible here.
    std::thread job([&] {
        answer = FileDialog::DialogYesNo("Replace the missing sample?");
        saveAnswer = FileDialog::DialogSaveDontCancel("Save the kit?");
    });
    job.join();
    // One limit covers both questions. Since this thread is blocked in join and cannot answer, a
    // job that waited for it would hang the test.
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(2));
    EXPECT_EQ(answer, FileDialog::kNo);
    EXPECT_EQ(saveAnswer, FileDialog::kCancel);
    const std::string text = capture.Finish();
    // The question is also written to standard error, so the answer given without a user leaves a
    // trace.
    EXPECT_NE(text.find("Replace the missing sample?\n"), std::string::npos);
    FileDialog::SetBackend(previous);
}

} // namespace
