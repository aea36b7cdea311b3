// The missing-files dialog as the header bar shows it, played by the test
// as the dialog drives the search: the start folder asked for and
// remembered, "FindServer" made once, a job on a copy of the manager's
// requests, the closed requests carried back when it ends, and files
// located by hand through the static hand-out.
#include "FileDialog.h"
#include "FileFindJob.h"
#include "Editor.h"
#include "HeaderBar.h"
#include "MissingFileTestSupport.h"
#include "Options.h"
#include "ScriptedDialogs.h"

#include <gtest/gtest.h>

using namespace MissingFileTest;

namespace {

using MT = MessageType::EMessageType;
using VCtrl::FileDialog;
using VCtrl::ScriptedDialogs;

// Options key that carries the start folder from one search to the next.
constexpr char kLastLocation[] = "FileFindLastLocation";

// Show runs on the test's thread and only queues the job. The job reports through m_listener to
// the delegate methods below, and both ways of ending go to CarryBack, which updates the manager
// and releases WaitForTheSearch.
class ScriptedFindPanel : public IFileFindPanel, public VFoundation::IVJobDelegate
{
public:
    explicit ScriptedFindPanel(Torva* torva) : m_torva(torva), m_listener(this) {}
    ~ScriptedFindPanel() override
    {
        // Stopped in the body, while the job and the listener it reports to still exist. There is
        // no server if every folder question was cancelled.
        if (m_server) m_server->StopServer();
    }

    void Show() override
    {
        ++shows;
        const SString last = Options::ReadString(SString(kLastLocation), SString());
        SString folder;
        // A cancelled question returns before anything changes: the remembered folder, the server
        // and the previous job all stay as they were.
        if (!FileDialog::RunChooseDirectoryDialog(SString(), last,
                                                  SString("Please choose a start location for finding the files"),
                                                  folder, false))
            return;
        Options::WriteString(SString(kLastLocation), folder);
        // Made on the first accepted folder and kept, so later searches queue on the same server.
        if (!m_server)
        {
            m_server = VFoundation::MakeRef<VFoundation::VJobServer>("FindServer", 1, 1);
            m_server->SetPriority(static_cast<VFoundation::VThread::ePriority>(2));
            m_server->StartServer();
            ++serversMade;
        }
        m_job = VFoundation::MakeRef<FileFindJob>(&m_listener);
        m_job->SetSearchRoot(folder);
        m_job->SetInstrument(m_torva);
        m_job->SetRequests(Manager().GetAudioFileRequests());
        // Reset before queuing; a true left over from the previous search would let
        // WaitForTheSearch return at once.
        m_ended = false;
        ASSERT_TRUE(m_server->AddJobBlocking(VFoundation::VObjectRef<VFoundation::VJob>(m_job), true));
    }
    // The editor's ticks until the job has ended and its requests are back.
    void WaitForTheSearch()
    {
        // At 5 ms a tick this gives up after about five seconds, and the assertion below reports
        // it.
        for (int tick = 0; tick < 1000 && !m_ended; ++tick)
        {
            // Job notices wait in the listener until this call, which passes them on to
            // JobCompleted or JobAborted and so sets m_ended.
            m_listener.SendDeferredJobStatusUpdates();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        ASSERT_TRUE(m_ended);
    }
    // Locating the request of that index by hand.
    void Locate(size_t index)
    {
        // This is a copy: closing a request here changes nothing in the manager until the list
        // goes back through CloseAudioFileRequests.
        std::vector<AudioFileLoadRequest> requests = Manager().GetAudioFileRequests();
        ASSERT_LT(index, requests.size());
        AudioFileLoadRequest& request = requests[index];
        const SString name = request.GetPath().GetLastPathComponent();
        SString chosen(name);
        const std::string title = "Please locate " + name.StdString();
        // The dialog starts with the bare file name. Cancelling it leaves every request open.
        if (!FileDialog::RunOpenFileDialog(SString(title.c_str()), SString(), {}, chosen)) return;
        VObjectRef<AudioFile> file = Manager().LoadSample(chosen);
        if (!file)
        {
            const std::string alert = "Failed to load audio file on path " + chosen.StdString();
            FileDialog::AlertBox(alert.c_str());
            // Only the chosen request is given up; others waiting for the same path stay open for
            // another try.
            request.Close();
            Manager().CloseAudioFileRequests({request});
            return;
        }
        const std::string path = request.GetPath().StdString();
        for (AudioFileLoadRequest& other : requests)
        {
            // The whole path is compared, not just the name, and the chosen request is served by
            // this loop too. With /gone/Kick.wav waiting on pads 0 and 2, one located file goes to
            // both.
            if (!other.IsOpen() || other.GetPath().StdString() != path) continue;
            // The file is shared, but each request brings its own sample and loop regions.
            FileFindJob::SendAllocationMessage(m_torva, file, other, other.GetSampleRegion(), other.GetLoopRegion());
            other.Close();
        }
        Manager().CloseAudioFileRequests(requests);
    }
    FileFindJob* Job() const { return m_job.get(); }

    void JobQueued(VFoundation::VJobServer*, VFoundation::VJob*) override {}
    void JobStarted(VFoundation::VJobServer*, VFoundation::VJob*) override {}
    void JobCompleted(VFoundation::VJobServer*, VFoundation::VJob* job) override { CarryBack(job); }
    void JobAborted(VFoundation::VJobServer*, VFoundation::VJob* job) override { CarryBack(job); }
    void JobReleasing(VFoundation::VJobServer*, VFoundation::VJob*) override {}

    int shows = 0;
    int serversMade = 0;

private:
    AudioFileManager& Manager() const { return *m_torva->GetAudioFileManager(); }
    void CarryBack(VFoundation::VJob* job)
    {
        // The cast holds because this server is only ever given FileFindJobs. The job closed
        // requests in its own copy, and this is where the manager learns which ones.
        Manager().CloseAudioFileRequests(static_cast<FileFindJob*>(job)->GetRequests());
        m_ended = true;
    }

    Torva* m_torva;
    // Declared before the server and the job so that it is destroyed after them; the job is built
    // with a pointer to it.
    VFoundation::VJobDeferredListener m_listener;
    VFoundation::VObjectRef<VFoundation::VJobServer> m_server;
    VFoundation::VObjectRef<FileFindJob> m_job;
    bool m_ended = false;
};

// The factory puts the scripted panel behind the real header bar, so a notice travels the usual
// way from the manager through the editor. Answers must be queued in m_dialogs before RunFindFile,
// because the folder question is asked inside it.
class MissingFilesDialog : public InstrumentWithFiles
{
protected:
    void SetUp() override
    {
        InstrumentWithFiles::SetUp();
        m_headerBar = m_torva->GetEditor()->GetHeaderBar();
        m_headerBar->SetFileFindPanelFactory([this](Torva* torva) {
            ++m_panelsMade;
            return std::make_unique<ScriptedFindPanel>(torva);
        });
    }
    void File(const std::string& path, int engine, int pad, int slot)
    {
        PutLayer(engine, pad, slot, {});
        // A second layer for the same slot, not the one PutLayer placed there. It belongs to the
        // request and carries the settings until a file turns up.
        VObjectRef<Layer> waiting = VFoundation::MakeRef<Layer>(engine, pad, slot, m_torva, nullptr);
        Manager().RequestAudioFileLoad(AudioFileLoadRequest(SString(path.c_str()), waiting, AudioFileMarkers(0, 50),
                                                            AudioFileMarkers(5, 40), false));
    }
    // The manager asks the editor, which hands the notice to its header bar.
    ScriptedFindPanel& RunFindFile()
    {
        Manager().StartFileRequestRoutine();
        // The routine only posts a message. Flushing it here creates the panel if needed and calls
        // Show before the panel is fetched.
        m_torva->GetMessagePort()->FlushEditorMessagesToSpecificHandler(m_torva->GetEditor());
        // The factory set in SetUp makes nothing but ScriptedFindPanel, which is what this cast
        // relies on.
        return *static_cast<ScriptedFindPanel*>(m_headerBar->GetFileFindPanel());
    }
    std::vector<std::string> OpenRequests()
    {
        std::vector<std::string> paths;
        for (const AudioFileLoadRequest& request : Manager().GetAudioFileRequests())
        {
            // Closed requests are dropped from the manager's list, so whatever is still listed
            // must be open.
            EXPECT_TRUE(request.IsOpen());
            paths.push_back(request.GetPath().StdString());
        }
        return paths;
    }
    // The layers that were sent their loop.
    std::vector<std::vector<int>> LoopsSent()
    {
        // Queued messages have to be handled before they can be read. Each served request sends
        // one loop start, so each entry stands for one layer; forgetting them afterwards makes the
        // next call report only newer ones.
        Drain();
        std::vector<std::vector<int>> slots;
        for (const Handled& h : m_torva->Of({MT::e_setLayerAudioFileLoopStartSample}))
            slots.push_back({h.engine, h.pad, h.layer});
        m_torva->Forget();
        return slots;
    }

    ScriptedDialogs m_dialogs;
    HeaderBar* m_headerBar = nullptr;
    int m_panelsMade = 0;
};

TEST_F(MissingFilesDialog, TheSearchRunsOnOneFindServerAndTheClosedRequestsLeaveTheList)
{
    Wav("First/Kick.wav", 200);
    Wav("First/Snare.wav", 200);
    const std::string second = Root() + "/Second";
    Wav("Second/Clap.wav", 200);
    File("/gone/Kick.wav", 0, 0, 0);
    File("/gone/Clap.wav", 0, 1, 0);
    File("/gone/Snare.wav", 0, 2, 0);

    // Clap.wav lies only in Second, so searching First must leave exactly that request open.
    m_dialogs.QueuePath(Root() + "/First");
    ScriptedFindPanel& panel = RunFindFile();
    ASSERT_EQ(m_panelsMade, 1);
    panel.WaitForTheSearch();
    EXPECT_EQ(OpenRequests(), std::vector<std::string>{"/gone/Clap.wav"});
    EXPECT_EQ(panel.Job()->GetFound().size(), 2u);
    // Snare.wav, on pad 2, comes first because a folder is walked from its last entry to its
    // first.
    EXPECT_EQ(LoopsSent(), (std::vector<std::vector<int>>{{0, 2, 0}, {0, 0, 0}})) << "in the order found";
    EXPECT_EQ(Options::ReadString(SString(kLastLocation), SString()).StdString(), Root() + "/First");

    // Shown again: the same dialog and server, starting where the last search did.
    m_dialogs.QueuePath(second);
    EXPECT_EQ(&RunFindFile(), &panel);
    panel.WaitForTheSearch();
    EXPECT_EQ(m_panelsMade, 1);
    EXPECT_EQ(panel.shows, 2);
    EXPECT_EQ(panel.serversMade, 1);
    EXPECT_TRUE(OpenRequests().empty());
    EXPECT_EQ(LoopsSent(), (std::vector<std::vector<int>>{{0, 1, 0}}));
    const auto folders = m_dialogs.Calls(ScriptedDialogs::Kind::ChooseDirectory);
    ASSERT_EQ(folders.size(), 2u);
    EXPECT_EQ(folders[0].text, "Please choose a start location for finding the files");
    EXPECT_EQ(folders[1].startFolder, Root() + "/First");

    // Nothing filed any more: nothing is asked.
    Manager().StartFileRequestRoutine();
    // Without the flush a wrongly posted notice would stay in the queue and the count of shows
    // would prove nothing.
    m_torva->GetMessagePort()->FlushEditorMessagesToSpecificHandler(m_torva->GetEditor());
    EXPECT_EQ(panel.shows, 2);
}

TEST_F(MissingFilesDialog, LocatingByHandServesEveryRequestOfThePathAndAFailedLoadClosesItsRequest)
{
    const std::string kick = Wav("Found/Kick.wav", 200);
    const std::string broken = InTree("Found/Snare.wav");
    // The file exists and can be chosen, but its text is no audio, so LoadSample returns null and
    // the alert branch runs.
    TestTools::WriteText(broken, "not a sound");
    File("/gone/Kick.wav", 0, 0, 0);
    File("/gone/Snare.wav", 0, 1, 0);
    File("/gone/Kick.wav", 0, 2, 0);
    RunFindFile(); // the user cancels the folder question and locates by hand
    ScriptedFindPanel& panel = *static_cast<ScriptedFindPanel*>(m_headerBar->GetFileFindPanel());

    m_dialogs.QueuePath(kick);
    panel.Locate(0);
    EXPECT_EQ(OpenRequests(), std::vector<std::string>{"/gone/Snare.wav"});
    EXPECT_EQ(LoopsSent(), (std::vector<std::vector<int>>{{0, 0, 0}, {0, 2, 0}}));
    EXPECT_TRUE(Manager().IsFileAtPathLoaded(SString(kick.c_str())));

    m_dialogs.QueuePath(broken);
    // Index 0 now means Snare.wav, since both Kick.wav requests have left the list.
    panel.Locate(0);
    EXPECT_TRUE(OpenRequests().empty()) << "given up";
    EXPECT_TRUE(LoopsSent().empty());
    const auto alerts = m_dialogs.Calls(ScriptedDialogs::Kind::Alert);
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0].text, "Failed to load audio file on path " + broken);
    const auto opens = m_dialogs.Calls(ScriptedDialogs::Kind::OpenFile);
    ASSERT_EQ(opens.size(), 2u);
    EXPECT_EQ(opens[0].title, "Please locate Kick.wav");
    Manager().ClearAudioFileRequests();
}

} // namespace
