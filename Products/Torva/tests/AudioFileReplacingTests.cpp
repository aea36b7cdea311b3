// A reload in place against the real main object: its audio block runs on a
// thread of the test and answers e_lockSynthThread itself. The synth side's
// e_audioReplaced handler belongs to the edit handlers; here a subclass
// clips the markers of every layer that holds the file, as that handler does.
#include "AudioFileAllocationMessage.h"
#include "AudioFileManager.h"
#include "Layer.h"
#include "LayerTestSupport.h"
#include "MessageType.h"
#include "Pad.h"
#include "ScriptedDialogs.h"
#include "SliceAnalysis.h"
#include "TorvaTestSupport.h"
#include "VAudioLibrary.h"
#include "VThread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <algorithm>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <thread>

using VFoundation::SString;
using VFoundation::VObjectRef;

namespace {

// Adds counters and records to the real main object without changing how it answers the lock
// request. The fields are atomic because messages may be handled on the audio thread while the
// test runs on its own.
class ReplacingTorva : public Torva
{
public:
    using Torva::Torva;

    void HandleMessage(VMessaging::Message* message) noexcept override
    {
        // Counted before the base class acts on the request, so the number is right however long
        // that call takes.
        if (message->GetMessageType() == MessageType::e_lockSynthThread) ++lockRequests;
        Torva::HandleMessage(message);
    }
    void HandleAudioFileAllocationMessage(VMessaging::Message* message) noexcept override
    {
        auto* replaced = static_cast<AudioFileAllocationMessage*>(message);
        // Other allocation messages end here and are not passed to the base class.
        if (replaced->GetMessageType() != MessageType::e_audioReplaced) return;
        ++replacements;
        // Sampled during the handling itself, since by the time the test can look the hold has
        // already ended.
        heldWhileHandled = IsSynthThreadLocked();
        handledOn = VFoundation::VThread::GetCurrentThreadID();
        // Looks through every engine, pad and layer, skipping empty places. Layers are matched by
        // the address of their file, which works because a reload in place keeps the same object.
        // The new samples must already be in that object, as the markers are clipped to its
        // length.
        for (int e = 0; e < kNumEngines; ++e)
            for (int p = 0; p < 64; ++p)
                if (Pad* pad = GetPad(e, p).get())
                    for (unsigned l = 0; l < Pad::kNumberOfLayers; ++l)
                        if (Layer* layer = pad->GetLayerPtr(l); layer && layer->GetAudioFilePtr() == replaced->GetAudioFile())
                            layer->UpdateAllAudioMarkers();
    }

    std::atomic<int> lockRequests{0};
    std::atomic<int> replacements{0};
    std::atomic<bool> heldWhileHandled{false};
    std::atomic<void*> handledOn{nullptr};
};

// The editor side's notices: types in order, and the last memory total.
struct EditorSide : VMessaging::IMessageHandler
{
    void HandleMessage(VMessaging::Message* message) override
    {
        types.push_back(message->GetMessageType());
        if (message->GetMessageType() == MessageType::e_updateMemoryUsage)
            total = message->GetMessageValue(1).ValueAsDouble();
    }
    int Count(uint32_t type) const { return static_cast<int>(std::count(types.begin(), types.end(), type)); }
    std::vector<uint32_t> types;
    // TakeEditor clears the types but not this, so without a new memory notice it keeps the value
    // of an earlier drain, or -1 if there was none.
    double total = -1.0;
};

class Reloading : public TorvaTest::InstrumentTest
{
protected:
    void SetUp() override
    {
        InstrumentTest::SetUp();
        VAudio::InitializeLibrary();
        m_torva = new ReplacingTorva(TorvaTest::VST2TestHost::Callback());
        AdoptWithWindow(m_torva, &m_editor);
        m_path = LayerTest::MakeSine("Take.wav", "2000s");
        // This reference, like the layer's, keeps the file from being a single-reference sample
        // that UnloadSingleRefSamples would drop from the cache.
        m_file = Manager().LoadSample(SString(m_path));
        ASSERT_TRUE(m_file);
        // One layer of engine 0 plays the whole file.
        VObjectRef<Layer> layer = VFoundation::MakeRef<Layer>(0, 0, 0, m_torva, nullptr);
        layer->SetAudioFile(m_file, true);
        VObjectRef<Layer> out;
        m_torva->GetPad(0, 0)->SwapLayer(0, layer, out);
        // Fetched from the pad after the swap. It is a plain pointer, good only while the pad
        // keeps this layer, which is why TearDown clears it before the host stops.
        m_layer = m_torva->GetPad(0, 0)->GetLayerPtr(0);
        // Whatever the setup caused is wiped from the counter and from the editor's queue, so the
        // tests count only their own messages.
        m_torva->lockRequests = 0;
        TakeEditor();
    }
    void TearDown() override
    {
        // Comes first, so that no audio block runs while the objects are taken apart. Some tests
        // have stopped the audio already or never started it, so the call must work in those
        // states too.
        StopAudio();
        Torva::Port* port = m_torva->GetMessagePort();
        // The handler list holds a plain pointer to m_editor, a member of this fixture. It is
        // removed before the host stops, so that no later message is sent through it.
        if (auto* list = port->EditorHandlers().Find(VMessaging::TMessage<6, 3>::TheClass()))
            std::erase(*list, static_cast<VMessaging::IMessageHandler*>(&m_editor));
        m_layer = nullptr;
        // The test's own reference goes before the host stops, so it does not keep the file alive
        // past that point.
        m_file = {};
        m_host.Stop();
        InstrumentTest::TearDown();
    }
    AudioFileManager& Manager() { return *m_torva->GetAudioFileManager(); }
    // Empties the queue into m_editor and returns that same object, so the next call overwrites
    // what an earlier result showed.
    const EditorSide& TakeEditor()
    {
        m_editor.types.clear();
        m_torva->GetMessagePort()->FlushEditorMessagesToSpecificHandler(&m_editor);
        return m_editor;
    }
    // The sampler wrote a shorter stereo take over the file.
    void OverwriteWithShorterTake()
    {
        // Half the frames and twice the channels of the first take, with a square wave whose peak
        // is 0.5, so length, channels and peak all reveal which take is loaded. A failed assertion
        // here leaves only this helper; the calling test goes on.
        ASSERT_EQ(TestTools::Run({"/usr/bin/sox", "-r", "44100", "-c", "2", "-n", "-b", "24", "-t", "wavpcm", m_path, "synth",
                                  "1000s", "square", "220", "vol", "0.5"}),
                  0);
    }
    // The hold is free again and the audio side plays.
    void ExpectReleased()
    {
        EXPECT_FALSE(m_torva->IsSynthThreadLocked());
        // If the token is not there, the assertion returns before the next line, so a token that
        // was never taken is not given back.
        ASSERT_TRUE(m_torva->TryTakeHoldToken()) << "the token is back";
        m_torva->GiveBackHoldToken();
    }
    // For reloads that must fail: the old length, the old markers, and no message to the layers.
    void ExpectUnchanged()
    {
        EXPECT_EQ(m_file->GetNumberOfFrames(), 2000u);
        // A layer given a whole file ends on its last frame, 2000 - 1 = 1999.
        EXPECT_EQ(m_layer->GetStartEndMarkers(), AudioFileMarkers(0, 1999));
        EXPECT_EQ(m_torva->replacements.load(), 0);
    }

    ReplacingTorva* m_torva = nullptr;
    EditorSide m_editor;
    std::string m_path;
    VObjectRef<AudioFile> m_file;
    Layer* m_layer = nullptr;
};

} // namespace

TEST_F(Reloading, TheCachedObjectTakesTheNewSamplesWhileTheAudioThreadIsHeld)
{
    // A short loop at the new end and slices on either side of it.
    m_layer->GetLoopMarkers().Initialize(990, 995);
    auto analysis = VFoundation::MakeRef<SliceAnalysis>();
    // The slices at 999 and 1000 sit on the edge of the new take: 999 is its last frame, 1000 the
    // first one past it. Only the slice at 1500 is locked.
    for (const int at : {0, 500, 999, 1000, 1500}) analysis->AddSlice(at, at == 1500, false);
    m_file->SetMasterSliceAnalysis(analysis);
    // Clipping this region to the new take would leave 100 to 1000. The test expects 0 to 1000 at
    // the end, so the region has to be replaced, not trimmed.
    m_file->GetRegion().Initialize(100, 1800);
    // Must run before the reload, because the request to hold the audio thread is answered from an
    // audio block. Without one the reload gives up, as the next test shows.
    StartAudio();
    OverwriteWithShorterTake();
    const int64_t before = Manager().GetMemoryUsage();
    const int64_t date = m_file->GetModificationDate();
    VObjectRef<AudioFile> reloaded = Manager().LoadSampleReplacing(SString(m_path));
    // The reload was called on this thread, so this is the id that the handler should have
    // recorded.
    void* const self = VFoundation::VThread::GetCurrentThreadID();
    // Stopped before the checks, so that the file and the layer are read with no audio block
    // running.
    StopAudio();

    ASSERT_EQ(reloaded.get(), m_file.get()) << "the same object, with the new samples";
    EXPECT_EQ(m_file->GetNumberOfFrames(), 1000u);
    EXPECT_EQ(m_file->GetAudioBuffer()->GetChannelCount(), 2u);
    EXPECT_NEAR(m_file->GetPeak(), 0.5f, 0.01f);
    EXPECT_EQ(m_file->GetFileMarkers(), AudioFileMarkers(0, 1000));
    EXPECT_EQ(m_file->GetPath().StdString(), m_path);
    // Not strictly greater, since both takes may be written within one step of the file system's
    // clock.
    EXPECT_GE(m_file->GetModificationDate(), date);
    EXPECT_EQ(m_torva->lockRequests.load(), 1);
    EXPECT_EQ(m_torva->replacements.load(), 1);
    EXPECT_TRUE(m_torva->heldWhileHandled.load()) << "the layers were told before the hold ended";
    EXPECT_EQ(m_torva->handledOn.load(), self) << "by the holder's own drain";
    // The old end of 1999 lies past the new take and is pulled back to its length, 1000.
    EXPECT_EQ(m_layer->GetStartEndMarkers().GetEndSample(), 1000u) << "the layer's markers were clipped";
    // The loop from 990 to 995 is only 5 frames long. Widened to 16 it would run past the end, so
    // it ends at 1000 and starts at 1000 - 16 = 984.
    EXPECT_EQ(m_layer->GetLoopMarkers(), AudioFileMarkers(984, 1000)) << "the shortest loop, inside the new take";
    ASSERT_TRUE(m_file->GetMasterSliceAnalysis());
    std::vector<uint32_t> slices;
    for (unsigned i = 0; i < m_file->GetMasterSliceAnalysis()->GetNumberOfSlices(); ++i)
        slices.push_back(m_file->GetMasterSliceAnalysis()->GetSlice(i)->GetSlicePoint());
    EXPECT_EQ(slices, (std::vector<uint32_t>{0, 500, 999})) << "even a locked slice past the end goes";
    // The file therefore holds another analysis object now, with three slices, while the one made
    // above keeps all five.
    EXPECT_EQ(analysis->GetNumberOfSlices(), 5u) << "the analysis another thread may show is not changed";
    EXPECT_EQ(m_file->GetRegion(), AudioFileMarkers(0, 1000)) << "the new take's own region, held to it";
    ExpectReleased();
    // Samples count as 4-byte floats: 2000 mono frames go and 1000 stereo frames come. Both are
    // 8000 bytes, so the expected total equals the one before.
    const int64_t after = before - 2000 * 4 + 1000 * 2 * 4;
    EXPECT_EQ(Manager().GetMemoryUsage(), after);
    const EditorSide& editor = TakeEditor();
    EXPECT_EQ(editor.Count(MessageType::e_removeDialog), 1);
    EXPECT_EQ(editor.total, static_cast<double>(after));
}

TEST_F(Reloading, WithNoAudioBlockTheAlertAppearsAndEverythingIsReleased)
{
    // Has to exist before the reload, so that the alert is recorded here instead of waiting for a
    // user.
    VCtrl::ScriptedDialogs dialogs;
    OverwriteWithShorterTake();
    const auto started = std::chrono::steady_clock::now();
    EXPECT_FALSE(Manager().LoadSampleReplacing(SString(m_path)));
    // No audio block answers the request, so the call must keep waiting for at least 6 times 125
    // ms, 750 ms, before it gives up.
    EXPECT_GE(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(6 * 125));
    const auto alerts = dialogs.Calls(VCtrl::ScriptedDialogs::Kind::Alert);
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0].text, "Failed to aquire control of the synth process thread");
    ExpectUnchanged();
    ExpectReleased();
    // The progress dialog has to be taken down on the failing path as well, and only once.
    EXPECT_EQ(TakeEditor().Count(MessageType::e_removeDialog), 1);
}

TEST_F(Reloading, AnUncachedPathIsAPlainLoadThatNeverHolds)
{
    const std::string fresh = LayerTest::MakeSine("Fresh.wav", "300s");
    const auto started = std::chrono::steady_clock::now();
    VObjectRef<AudioFile> file = Manager().LoadSampleReplacing(SString(fresh));
    // The audio is not running, so an attempt to hold it would take at least 750 ms, as in the
    // test above. A limit of 500 ms lies below that and still leaves time for a plain load.
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(500));
    ASSERT_TRUE(file);
    EXPECT_TRUE(Manager().IsFileAtPathLoaded(SString(fresh)));
    // With no audio thread to empty the queue, the test does it, so a lock request that had been
    // posted would be counted on the next line.
    m_torva->ProcessMessages();
    EXPECT_EQ(m_torva->lockRequests.load(), 0);
    ExpectReleased();
}

TEST_F(Reloading, WithoutAPooledMessageNothingIsSwapped)
{
    Torva::Port* port = m_torva->GetMessagePort();
    // Holding these references keeps the messages out of the pool; the loop ends when the pool has
    // none left to give.
    std::vector<VObjectRef<VMessaging::Message>> taken;
    while (auto message = port->GetMessage(AudioFileAllocationMessage::TheClass())) taken.push_back(message);
    // If the pool had been empty from the start, the loop would have shown nothing about running
    // out.
    ASSERT_FALSE(taken.empty());
    StartAudio();
    OverwriteWithShorterTake();
    const int64_t before = Manager().GetMemoryUsage();
    EXPECT_FALSE(Manager().LoadSampleReplacing(SString(m_path)));
    StopAudio();
    // The failure comes after the hold was requested, so the reload has to release the audio
    // thread again as well as leave the file alone.
    EXPECT_EQ(m_torva->lockRequests.load(), 1) << "the audio thread was held";
    ExpectUnchanged();
    EXPECT_EQ(Manager().GetMemoryUsage(), before);
    ExpectReleased();
    EXPECT_EQ(TakeEditor().Count(MessageType::e_removeDialog), 1);
    // Handed back so that the port has its messages again before the fixture is taken down.
    for (auto& message : taken) port->DisposeOfMessage(message);
}

// A file read on a worker while the editor works the cache, then handed
// over with the file already gone from disk, so nothing can be read then:
// a path not cached takes the read object itself, the cached path gets the
// new samples in place while the audio thread is held. Either way the
// manager ends as LoadSampleReplacing would have left it (run under TSan).
TEST_F(Reloading, AFileReadOnAWorkerIsHandedOverWithoutAnotherRead)
{
    const std::string other = LayerTest::MakeSine("Other.wav", "100s");
    struct Row
    {
        const char* what;
        bool cached;
    };
    // The order of the rows matters: the counters are not reset between them, so the row that must
    // not hold expects 0 and has to come before the one that raises them to 1.
    for (const Row& row : {Row{"a path not cached", false}, Row{"the cached path", true}})
    {
        SCOPED_TRACE(row.what);
        std::string path = m_path;
        if (row.cached)
        {
            OverwriteWithShorterTake();
            StartAudio();
        }
        else
            path = LayerTest::MakeSine("Fresh.wav", "300s");
        // What a load of its own makes of the file.
        AudioFileManager reference;
        // Loaded through a separate manager, so the cache under test does not see it. It also
        // keeps the samples for comparison after the file is deleted.
        const VObjectRef<AudioFile> expected = reference.LoadSample(SString(path), false, true);
        ASSERT_TRUE(expected);
        // Taken now, because the swap changes the samples inside m_file and its old size could not
        // be asked for later.
        const int64_t cachedBefore = row.cached ? static_cast<int64_t>(m_file->GetSampleDataSize()) : 0;

        VObjectRef<AudioFile> read;
        std::string error;
        std::atomic<bool> reading{true};
        // The worker writes read and error without a lock. The test does not look at them until
        // after the join; during the read the two threads share only the atomic flag and the
        // manager.
        std::thread worker([&] {
            std::atomic<float> progress{0.0f};
            std::atomic<bool> abort{false};
            read = Manager().ReadSample(SString(path), progress, abort, error);
            reading = false;
        });
        // The body runs at least once, so the cache is used even if the worker finishes at once.
        do
        {
            VObjectRef<AudioFile> loaded = Manager().LoadSample(SString(other));
            EXPECT_TRUE(loaded);
            // Leaves the cache with the only reference, so the next line can drop the file and the
            // following pass has to load it again.
            loaded.reset();
            Manager().UnloadSingleRefSamples();
        } while (reading);
        worker.join();
        ASSERT_TRUE(read) << error;
        EXPECT_NE(read.get(), m_file.get());
        EXPECT_EQ(Manager().IsFileAtPathLoaded(SString(path)), row.cached) << "the read leaves the cache alone";
        EXPECT_EQ(read->GetModificationDate(), expected->GetModificationDate());

        std::filesystem::remove(path);
        // Measured after the read but before the handover. The samples the worker read are not
        // part of this total yet; they must enter it only when the manager takes the file.
        const int64_t before = Manager().GetMemoryUsage();
        TakeEditor();
        VObjectRef<AudioFile> handed = Manager().LoadSampleReplacing(read);
        if (row.cached) StopAudio();

        ASSERT_TRUE(handed);
        EXPECT_EQ(handed.get(), row.cached ? m_file.get() : read.get());
        EXPECT_EQ(Manager().GetAudioFileWithNameFromCache(SString(path)).get(), handed.get());
        EXPECT_EQ(handed->GetPath().StdString(), path);
        ASSERT_EQ(handed->GetNumberOfFrames(), expected->GetNumberOfFrames());
        ASSERT_EQ(handed->GetAudioBuffer()->GetChannelCount(), expected->GetAudioBuffer()->GetChannelCount());
        // Compares the exact bits of each channel, as both sides come from the same file and
        // should not differ even by rounding.
        for (unsigned c = 0; c < expected->GetAudioBuffer()->GetChannelCount(); ++c)
            EXPECT_EQ(std::memcmp(handed->GetAudioBuffer()->ChanDataAsFloat32s(c),
                                  expected->GetAudioBuffer()->ChanDataAsFloat32s(c),
                                  expected->GetNumberOfFrames() * sizeof(float)),
                      0)
                << "channel " << c;
        EXPECT_EQ(handed->GetPeak(), expected->GetPeak());
        if (row.cached)
            EXPECT_GE(handed->GetModificationDate(), expected->GetModificationDate());
        else
            EXPECT_EQ(handed->GetModificationDate(), expected->GetModificationDate());
        EXPECT_EQ(m_torva->lockRequests.load(), row.cached ? 1 : 0) << "held only for a swap in place";
        EXPECT_EQ(m_torva->replacements.load(), row.cached ? 1 : 0);
        if (row.cached)
        {
            EXPECT_TRUE(m_torva->heldWhileHandled.load());
            EXPECT_EQ(m_layer->GetStartEndMarkers().GetEndSample(), 1000u) << "the layer's markers were clipped";
        }
        // For an uncached path nothing is subtracted and the total grows by the new file. For the
        // cached one the old samples leave the total as the new ones enter it.
        const int64_t after = before - cachedBefore + static_cast<int64_t>(expected->GetSampleDataSize());
        EXPECT_EQ(Manager().GetMemoryUsage(), after);
        EXPECT_EQ(TakeEditor().total, static_cast<double>(after));
        ExpectReleased();
    }

    // A failed read says why; nothing without samples enters the cache.
    std::atomic<float> progress{0.0f};
    std::atomic<bool> abort{false};
    std::string error;
    const SString gone(TestTools::TempPath("Gone.wav"));
    EXPECT_FALSE(Manager().ReadSample(gone, progress, abort, error));
    EXPECT_FALSE(error.empty());
    // Counted just before the two refused calls, one with a null reference and one with a file
    // that has no samples.
    const size_t cached = Manager().GetNumberOfCachedFiles();
    EXPECT_FALSE(Manager().LoadSampleReplacing(VObjectRef<AudioFile>()));
    EXPECT_FALSE(Manager().LoadSampleReplacing(AudioFile::NewTyped()));
    EXPECT_EQ(Manager().GetNumberOfCachedFiles(), cached);
    // Still the single request from the cached row: neither refused file caused the audio thread
    // to be held.
    EXPECT_EQ(m_torva->lockRequests.load(), 1);
}
