// The search for missing audio files on real folder trees: names matched
// byte for byte in any sub-folder, truncated REX copies found by their loop,
// one find resolving several requests, the enclosing folders going on once
// everything is resolved, a broken file giving its request up, link loops
// and deep trees ending, an abort; then what a found file sends to its layer,
// in order, on the real main object.
#include "FileFindJob.h"
#include "MissingFileTestSupport.h"
#include "REXTestSupport.h"
#include "ScriptedDialogs.h"
#include "StderrCapture.h"

#include <gtest/gtest.h>

#include <fstream>

using namespace MissingFileTest;

namespace {

using MT = MessageType::EMessageType;

// Runs the job directly on the test's thread, without a server or listener, so its results can be
// read as soon as Run returns. Only the abort test needs a thread of its own.
class Search : public InstrumentWithFiles
{
protected:
    // A layer waiting in the slot, held by its request.
    AudioFileLoadRequest Request(const std::string& path, int engine, int pad, int slot, bool copyLayer = false)
    {
        VObjectRef<Layer> waiting = VFoundation::MakeRef<Layer>(engine, pad, slot, m_torva, nullptr);
        return AudioFileLoadRequest(SString(path.c_str()), waiting, AudioFileMarkers(10, 200),
                                    AudioFileMarkers(20, 100), copyLayer);
    }
    // The requests are moved into the job, which closes its own entries as it resolves them; tests
    // read the outcome from GetRequests and GetFound.
    VObjectRef<FileFindJob> Run(std::vector<AudioFileLoadRequest> requests)
    {
        auto job = VFoundation::MakeRef<FileFindJob>();
        job->SetInstrument(m_torva);
        job->SetSearchRoot(SString(Root().c_str()));
        job->SetRequests(std::move(requests));
        EXPECT_TRUE(job->DoJob());
        return job;
    }
    // A Found pairs the loaded file with a copy of the request it resolves. This lists the files,
    // ResolvedRequests the paths once asked for, both in the order found.
    static std::vector<std::string> FoundPaths(const FileFindJob& job)
    {
        std::vector<std::string> paths;
        for (const FileFindJob::Found& found : job.GetFound()) paths.push_back(found.first->GetPath().StdString());
        return paths;
    }
    static std::vector<std::string> ResolvedRequests(const FileFindJob& job)
    {
        std::vector<std::string> paths;
        for (const FileFindJob::Found& found : job.GetFound()) paths.push_back(found.second.GetPath().StdString());
        return paths;
    }
    bool Loaded(const std::string& path) { return Manager().IsFileAtPathLoaded(SString(path.c_str())); }
};

TEST_F(Search, NamesMatchByteForByteAndOneFindResolvesEveryRequestOfThatName)
{
    // Visited from the last listed to the first: Z, Loops, A; in A, sub before a0.
    const std::string lower = Wav("Z/kick.wav", 100);
    const REX::REXInfo oneBar = {1, 0, 0, 0, 120000, 61440, 4, 4, 0};
    const std::string loop = InTree("Loops/Loop.rx2");
    // The loop is written elsewhere and then moved into the tree under the name the search has to
    // match.
    fs::rename(REXTest::WriteLoop("Loop.rx2", oneBar, {REXTest::Slice(0, 500, 0.25f), REXTest::Slice(7680, 500, 0.5f)}),
               loop);
    const std::string kick = Wav("A/sub/Kick.wav", 300);
    const std::string later = Wav("A/a0/Kick.wav", 400);

    // The second request asks for a name no file has: Loop.rx2 answers it because the request only
    // adds .truncated. The other three all want Kick.wav, two of them under the same full path.
    const VObjectRef<FileFindJob> job = Run({Request("/gone/Kick.wav", 0, 1, 0), Request("/gone/Loop.rx2.truncated", 0, 2, 0),
                                             Request("/elsewhere/Kick.wav", 0, 3, 0), Request("/gone/Kick.wav", 1, 1, 0)});

    // Loops is visited before A, so the loop comes first. One Kick.wav then resolves three
    // requests and is listed once for each.
    EXPECT_EQ(FoundPaths(*job), (std::vector<std::string>{loop + ".truncated", kick, kick, kick}));
    EXPECT_EQ(ResolvedRequests(*job), (std::vector<std::string>{"/gone/Loop.rx2.truncated", "/gone/Kick.wav",
                                                                "/gone/Kick.wav", "/elsewhere/Kick.wav"}))
        << "the same path at once, then the same name in another folder";
    const auto& found = job->GetFound();
    EXPECT_EQ(found[1].first.get(), found[3].first.get()) << "one file for all three";
    // Engine 1 belongs to the fourth request, which overtakes the third because it has the same
    // path as the first.
    EXPECT_EQ(found[2].second.GetEngineIndex(), 1u);
    EXPECT_TRUE(found[1].second.IsOpen()) << "the copy sent keeps the waiting layer";
    EXPECT_EQ(found[0].first->GetIdentity(), "Loop.rx2") << "the truncated copy of the loop";
    EXPECT_TRUE(found[0].first->HasAudioBuffer());
    // The job's own entries are closed, while the copies in GetFound stay open.
    for (const AudioFileLoadRequest& request : job->GetRequests()) EXPECT_FALSE(request.IsOpen());

    EXPECT_FALSE(Loaded(lower)) << "kick.wav is not Kick.wav";
    EXPECT_FALSE(Loaded(later)) << "a0 is visited after everything was resolved, and loads nothing";
    // Just the truncated loop and one Kick.wav; neither kick.wav nor the copy in a0 was loaded.
    EXPECT_EQ(Manager().GetNumberOfCachedFiles(), 2u);
    EXPECT_NEAR(job->JobProgress(), 1.0f, 1e-5f) << "every folder was visited";
}

TEST_F(Search, ABrokenFileGivesItsRequestUpAndTheResolvedSubFolderStopsAlone)
{
    // Visited: D, C (deep), then A.
    const std::string hat = Wav("C/deep/Hat.wav", 300);
    Wav("C/deep/Aaa.wav", 300); // after Hat.wav in the visit: never reached
    const std::string broken = InTree("D/Snare.wav");
    // The name matches, so the job tries to load it and fails. That closes the request instead of
    // leaving it open for A/Snare.wav.
    TestTools::WriteText(broken, "RIFF but not really");
    const std::string good = Wav("A/Snare.wav", 300);
    Wav("A/Hat.wav", 300);

    TorvaTest::StderrCapture capture;
    // D closes the Snare request and C/deep the Hat request, so nothing is left to look for when
    // the walk reaches A.
    const VObjectRef<FileFindJob> job = Run({Request("/gone/Hat.wav", 0, 0, 0), Request("/gone/Snare.wav", 0, 0, 1)});
    const std::string trace = capture.Finish();

    EXPECT_EQ(FoundPaths(*job), std::vector<std::string>{hat});
    EXPECT_FALSE(job->GetRequests()[1].IsOpen()) << "given up";
    EXPECT_NE(trace.find("SearchLocation, Failed to load sample " + broken + "\n"), std::string::npos) << trace;
    EXPECT_FALSE(Loaded(good)) << "a good copy further on is not looked for";
    // Thirds for D, C and A; in C/deep the share of Aaa.wav is missing.
    EXPECT_NEAR(job->JobProgress(), 1.0f / 3 + 1.0f / 6 + 1.0f / 3, 1e-5f);
}

TEST_F(Search, LinkLoopsAndTreesDeeperThanTheLimitEnd)
{
    const std::string shallow = Wav("Loop/Shallow.wav", 100);
    // The link points back at its own parent; following it would go round without end.
    fs::create_directory_symlink(Root() + "/Loop", Root() + "/Loop/again");
    // A folder outside the search root, reachable only through Link, so finding Only.wav would
    // mean that a link was followed.
    const std::string outside = TestTools::TempPath("outside");
    fs::create_directories(outside);
    fs::copy_file(shallow, outside + "/Only.wav");
    fs::create_directory_symlink(outside, Root() + "/Link");
    std::string deep = "Deep";
    // The loop adds kMaximumDepth + 3 levels below Deep, which puts Bottom.wav in the folder at
    // level kMaximumDepth + 4, beyond what the walk enters.
    for (int level = 1; level < FileFindJob::kMaximumDepth + 4; ++level) deep += "/d";
    Wav(deep + "/Bottom.wav", 100);

    // Two of the three requests can never be met, so the walk cannot end early by resolving
    // everything; it has to get through the links and the deep tree.
    const VObjectRef<FileFindJob> job = Run({Request("/gone/Shallow.wav", 0, 0, 0), Request("/gone/Bottom.wav", 0, 1, 0),
                                             Request("/gone/Only.wav", 0, 2, 0)});
    EXPECT_EQ(FoundPaths(*job), std::vector<std::string>{shallow});
    EXPECT_TRUE(job->GetRequests()[1].IsOpen()) << "below the depth limit";
    EXPECT_TRUE(job->GetRequests()[2].IsOpen()) << "links are not followed";
}

TEST_F(Search, AnAbortStopsTheWalkAndWhatWasFoundIsStillSent)
{
    // While a question of the file-change scan is open the cache is locked:
    // the job stops inside its first load until the answer, and the abort
    // raised meanwhile ends the walk right after it.
    const std::string changed = Wav("Elsewhere/Changed.wav", 100);
    VObjectRef<AudioFile> held = Manager().LoadSample(SString(changed.c_str()));
    ASSERT_TRUE(held);
    // One step past the date noted at loading is enough for the scan to see a change and ask about
    // it.
    SetTime(changed, held->GetModificationDate() + 1);
    const std::string hat = Wav("B/Hat.wav", 200);
    Wav("A/Snare.wav", 200);
    // Both slots get a layer, so messages for either file would have somewhere to go.
    PutLayer(0, 0, 0, {});
    PutLayer(0, 0, 1, {});

    struct Blocking : VCtrl::ScriptedDialogs
    {
        int AskQuestion(const char* title, const char* text, const std::vector<SString>& buttons) override
        {
            // Raised before waiting: the test starts the job only after seeing it, when the scan
            // already holds the cache. Both flags are atomic because two threads use them.
            asked.store(true);
            while (!answer.load()) std::this_thread::sleep_for(std::chrono::milliseconds(2));
            return ScriptedDialogs::AskQuestion(title, text, buttons);
        }
        std::atomic<bool> asked{false}, answer{false};
    } dialogs;
    std::thread scan([this] { Manager().ScanForFileChanges(); });
    while (!dialogs.asked.load()) std::this_thread::sleep_for(std::chrono::milliseconds(2));

    // Built by hand instead of through Run, which would block this thread inside the load and
    // leave nobody to abort or answer.
    auto job = VFoundation::MakeRef<FileFindJob>();
    job->SetInstrument(m_torva);
    job->SetSearchRoot(SString(Root().c_str()));
    job->SetRequests({Request("/gone/Hat.wav", 0, 0, 0), Request("/gone/Snare.wav", 0, 0, 1)});
    // The lambda holds its own reference to the job for as long as the worker runs.
    std::thread worker([job] { job->DoJob(); });
    while (job->GetCurrentPath().StdString() != hat) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    // The current path shows that the job has reached Hat.wav, whose load cannot finish yet. The
    // abort must come before the answer, or the walk could get on to A first.
    EXPECT_TRUE(job->AbortJob());
    dialogs.answer.store(true); // No: the scan ends and lets the cache go
    scan.join();
    // The job's lists are read only after both threads have ended.
    worker.join();

    EXPECT_EQ(FoundPaths(*job), std::vector<std::string>{hat});
    EXPECT_TRUE(job->GetRequests()[1].IsOpen()) << "A is never visited";
    EXPECT_LT(job->JobProgress(), 1.0f);
    Drain();
    const std::vector<Handled> loops = m_torva->Of({MT::e_setLayerAudioFileLoopStartSample});
    ASSERT_EQ(loops.size(), 1u) << "the found file was handed out after the abort";
    // Slot 0 is the one that asked for Hat.wav; slot 1 waited for Snare.wav and gets nothing.
    EXPECT_EQ(loops[0].layer, 0);
}

// --- handing a found file to its layer

TEST_F(Search, AFoundFileSendsTheLoopTheWaitingEnvelopesAndTheLayerCopyInOrder)
{
    const std::string path = Wav("Kit/Tom.wav", 1000);
    VObjectRef<AudioFile> file = Manager().LoadSample(SString(path.c_str()));
    ASSERT_TRUE(file);
    // A hold below zero means that none is set and its message is left out. Zero is a real value,
    // so the last two rows set one hold to zero at a time and expect only the other to be missing.
    const struct
    {
        const char* name;
        float ampHold, freeHold; // a new layer's holds are -1
        bool copyLayer;
        std::vector<int> unsent;
    } rows[] = {
        {"no holds, a copy asked for", -1.0f, -1.0f, true, {Layer::AmpEnvHold, Layer::FreeEnvHold}},
        {"a zero hold is sent", 0.0f, -1.0f, false, {Layer::FreeEnvHold}},
        {"and the other one", -1.0f, 0.0f, false, {Layer::AmpEnvHold}},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.name);
        // Messages of the previous row are dropped, so the exact count below covers this row
        // alone.
        m_torva->Forget();
        const Layer* target = PutLayer(2, 5, 3, {}); // the layer the allocation replaces
        AudioFileLoadRequest request = Request(path, 2, 5, 3, row.copyLayer);
        Layer& waiting = *request.GetLayer();
        // Each parameter gets a value of its own, 0.01 times its number, so two that were mixed up
        // would show. The holds are left out to keep the new layer's negative value.
        for (int p = Layer::AmpEnvAttack; p <= Layer::FreeEnvReleaseCurve; ++p)
            if (p != Layer::AmpEnvHold && p != Layer::FreeEnvHold)
                waiting.SetLayerParameter(static_cast<Layer::LayerParameters>(p), 0.01f * static_cast<float>(p),
                                          Defines::ActualParameter);
        ASSERT_LT(waiting.GetLayerParameter(Layer::AmpEnvHold, Defines::ActualParameter), 0.0f);
        if (row.ampHold >= 0.0f) waiting.SetLayerParameter(Layer::AmpEnvHold, row.ampHold, Defines::ActualParameter);
        if (row.freeHold >= 0.0f) waiting.SetLayerParameter(Layer::FreeEnvHold, row.freeHold, Defines::ActualParameter);
        // The regions passed here differ from those inside the request (10 to 200 and 20 to 100),
        // so the loop values 30 and 700 can only come from these arguments.
        FileFindJob::SendAllocationMessage(m_torva, file, request, AudioFileMarkers(10, 900), AudioFileMarkers(30, 700));
        Drain();

        std::vector<Handled> sent =
            m_torva->Of({MT::e_setLayer, MT::e_setLayerAudioFileLoopStartSample, MT::e_setLayerAudioFileLoopEndSample,
                         MT::e_setLayerParameter, MT::e_copyLayer});
        // The order matters: setLayer puts the new layer into the slot, and the messages after it
        // address whatever layer is there.
        std::vector<std::pair<uint32_t, double>> expected = {{MT::e_setLayer, 0},
                                                             {MT::e_setLayerAudioFileLoopStartSample, 30},
                                                             {MT::e_setLayerAudioFileLoopEndSample, 700}};
        // Parameters are expected in the order of their numbers, without the holds this row leaves
        // unset.
        for (int p = Layer::AmpEnvAttack; p <= Layer::FreeEnvReleaseCurve; ++p)
            if (std::find(row.unsent.begin(), row.unsent.end(), p) == row.unsent.end())
                expected.emplace_back(MT::e_setLayerParameter, p);
        // The copy comes last, after every single setting.
        if (row.copyLayer) expected.emplace_back(MT::e_copyLayer, 0);
        // Asserted, because the loop below indexes expected with the positions of sent.
        ASSERT_EQ(sent.size(), expected.size());
        for (size_t i = 0; i < sent.size(); ++i)
        {
            EXPECT_EQ(sent[i].type, expected[i].first) << i;
            EXPECT_EQ((std::vector<int>{sent[i].engine, sent[i].pad, sent[i].layer}), (std::vector<int>{2, 5, 3}));
            if (sent[i].type == MT::e_copyLayer || sent[i].type == MT::e_setLayer)
            {
                // The copy message must carry the waiting layer itself, and setLayer a different
                // one. Both deliver an object, so their values are not compared.
                EXPECT_EQ(sent[i].object == &waiting, sent[i].type == MT::e_copyLayer);
                EXPECT_NE(sent[i].object, nullptr);
                continue;
            }
            EXPECT_EQ(sent[i].value0, expected[i].second) << i;
            if (sent[i].type == MT::e_setLayerParameter)
            {
                // A parameter message has the parameter's number in value0 and its setting in
                // value1.
                const auto parameter = static_cast<Layer::LayerParameters>(sent[i].value0);
                EXPECT_FLOAT_EQ(sent[i].value1, waiting.GetLayerParameter(parameter, Defines::ActualParameter));
            }
        }
        // The new layer in the slot took them.
        Layer* now = LayerAt(2, 5, 3);
        ASSERT_NE(now, nullptr);
        EXPECT_NE(now, target);
        EXPECT_EQ(now->GetAudioFilePtr(), file.get());
        // Markers are compared only in rows without a copy, where no later message can replace
        // what setLayer and the loop messages set.
        if (!row.copyLayer)
        {
            EXPECT_EQ(now->GetStartEndMarkers(), AudioFileMarkers(10, 900));
            EXPECT_EQ(now->GetLoopMarkers(), AudioFileMarkers(30, 700));
        }
        EXPECT_FLOAT_EQ(now->GetLayerParameter(Layer::AmpEnvDecay, Defines::ActualParameter),
                        waiting.GetLayerParameter(Layer::AmpEnvDecay, Defines::ActualParameter));
        if (row.ampHold >= 0.0f)
        {
            // A new layer's hold is -1, so reading exactly 0 here shows that the zero was sent and
            // applied.
            EXPECT_EQ(now->GetLayerParameter(Layer::AmpEnvHold, Defines::ActualParameter), row.ampHold);
        }
    }
}

} // namespace
