// The audio-file cache on real WAV and AIFF files written by sox and by
// Python's wave module: one object and one memory notice per path, the
// lookups, unloading, the whole-state child with a delegate of our own, the
// allocation message's pool, and loaders and the editor on real threads.
#include "AudioFileAllocationMessage.h"
#include "AudioFileManager.h"
#include "Defines.h"
#include "LayerTestSupport.h"
#include "MessageType.h"
#include "SerializationNode.h"
#include "StderrCapture.h"
#include "VString.h"
#include "VXMLFile.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <set>
#include <thread>

using VFoundation::SerializationNode;
using VFoundation::SString;
using VFoundation::VObjectRef;

namespace {

// A WAV written by Python's wave module: a ramp in every channel.
std::string PythonWav(const std::string& name, int frames, int channels, int bytesPerSample)
{
    const std::string path = TestTools::TempPath(name);
    // Channel c steps c + 1 times as fast, so the channels differ. The ramp runs from -100 to 99
    // and is scaled to the sample width: with 2 bytes top is 32767 and frame 0 becomes -32767.
    // That puts the peak near full scale, well above the 0.5 the load test asks for.
    const char* script = R"(import sys, wave
path, frames, channels, width = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), int(sys.argv[4])
w = wave.open(path, 'wb')
w.setnchannels(channels); w.setsampwidth(width); w.setframerate(48000)
top = 2 ** (8 * width - 1) - 1
frame = lambda i, c: int(top * ((i * (c + 1)) % 200 - 100) / 100).to_bytes(width, 'little', signed=True)
w.writeframes(b''.join(frame(i, c) for i in range(frames) for c in range(channels)))
w.close()
)";
    // A function that returns a value can't use ASSERT_, so a failing script is reported here and
    // the path is returned all the same; the load that follows then fails too.
    EXPECT_EQ(TestTools::RunPython("wavramp", script,
                                   {path, std::to_string(frames), std::to_string(channels),
                                    std::to_string(bytesPerSample)}),
              0);
    return path;
}

// The editor side of a port: every notice's type and first two values.
struct Notices : VMessaging::IMessageHandler
{
    struct Notice
    {
        uint32_t type;
        int32_t value0;
        double value1;
    };
    void HandleMessage(VMessaging::Message* message) override
    {
        // The values are copied out during the call and the message pointer isn't kept, so the
        // notices stay readable after the port has finished with the message.
        seen.push_back({message->GetMessageType(), message->GetMessageValue(0).ValueAsInt(),
                        message->GetMessageValue(1).ValueAsDouble()});
    }
    std::vector<Notice> Of(uint32_t type) const
    {
        std::vector<Notice> out;
        for (const Notice& n : seen)
            if (n.type == type) out.push_back(n);
        return out;
    }
    std::vector<Notice> seen;
};

// A cache wired to a port of its own. Its notices wait in that port until Take processes them on
// the test's thread, so a test decides exactly which actions a batch of notices covers.
class AudioFileCache : public LayerTest::AudioTest
{
protected:
    AudioFileCache() : m_port(64)
    {
        m_port.editorMessagingEnabled = true;
        // The handler is registered for one message class, the one in which the memory notices are
        // expected; without it Take would find nothing.
        m_port.RegisterHandler(VMessaging::TMessage<6, 3>::TheClass(), &m_notices, m_port.EditorHandlers());
        m_manager.SetMessagePort(&m_port);
    }
    // Runs before any member is destroyed, so nothing the manager does while it goes away can
    // reach the port.
    ~AudioFileCache() override { m_manager.SetMessagePort(nullptr); }
    const Notices& Take()
    {
        // Clearing first means the result holds only what was posted since the last call. The
        // reference points at the fixture's own list, which the next Take empties, so callers copy
        // what they need with Of.
        m_notices.seen.clear();
        m_port.ProcessEditorMessages();
        return m_notices;
    }
    static uint64_t DataSize(const VObjectRef<AudioFile>& file) { return file ? file->GetSampleDataSize() : 0; }

    AudioFileManager::Port m_port;
    Notices m_notices;
    AudioFileManager m_manager;
};

// Stores "stored:" plus the path, one path it cannot convert; counts saves.
struct Delegate : IAudioFileManagerDelegate
{
    bool IsAudioFileBeingUsedByEngines(const VObjectRef<AudioFile>& file) const override
    {
        // Compares addresses, so a file put into "used" must be kept alive by the test as long as
        // the delegate is asked about it.
        return used.count(file.get()) != 0;
    }
    SString ConvertSamplePath(const SString& path, bool toStored) override
    {
        const std::string text = path.StdString();
        // An empty string is the way to refuse. In the other direction the prefix of 7 characters
        // is removed: "stored:/a.wav" gives "/a.wav", while "elsewhere:/a.wav" gives the empty
        // string.
        if (toStored) return text == unconvertible ? SString() : SString("stored:" + text);
        return text.rfind("stored:", 0) == 0 ? SString(text.substr(7)) : SString();
    }
    void SaveAudioFile(AudioFile& file) override { saved.push_back(file.GetPath().StdString()); }

    std::set<const AudioFile*> used;
    std::string unconvertible;
    std::vector<std::string> saved;
};

// Runs the test's body from the private home, where the sampler's take lives.
class InHome
{
public:
    // The old directory is saved before the change. The current directory belongs to the whole
    // process, so an object of this class has to live as long as the code that uses relative
    // names.
    InHome() : m_before(std::filesystem::current_path()) { std::filesystem::current_path(TestTools::TempPath("")); }
    ~InHome() { std::filesystem::current_path(m_before); }

private:
    std::filesystem::path m_before;
};

} // namespace

TEST_F(AudioFileCache, OneObjectAndOneNoticePerPath)
{
    // Mono and stereo, WAV and AIFF, 16 and 24 bits are mixed, so the checks don't rest on one
    // format. A length such as "1000s" counts samples, which gives the exact frame counts below.
    const std::string paths[] = {
        LayerTest::MakeSine("Kick.wav", "1000s"),
        LayerTest::MakeSine("Snare.aif", "700s", 48000, 2),
        PythonWav("Hat.wav", 500, 2, 3),
        PythonWav("Ride.wav", 300, 1, 2),
    };
    const unsigned frames[] = {1000, 700, 500, 300}, channels[] = {1, 2, 2, 1};
    int64_t total = 0;
    for (int i = 0; i < 4; ++i)
    {
        VObjectRef<AudioFile> file = m_manager.LoadSample(SString(paths[i]));
        ASSERT_TRUE(file) << paths[i] << ": " << m_manager.GetLastError().StdString();
        EXPECT_EQ(file->GetNumberOfFrames(), frames[i]);
        EXPECT_EQ(file->GetAudioBuffer()->GetChannelCount(), channels[i]);
        EXPECT_FALSE(file->GetAudioBuffer()->IsInterleaved());
        EXPECT_EQ(file->GetFileMarkers(), AudioFileMarkers(0, frames[i]));
        EXPECT_GT(file->GetPeak(), 0.5f) << "the peak is computed on load";
        EXPECT_GT(file->GetModificationDate(), 0);
        // Samples are held as floats whatever the file's own width: 700 frames in 2 channels take
        // 700 * 2 * 4 = 5600 bytes. Over the four files the total grows to 4000, 9600, 13600 and
        // 14800.
        EXPECT_EQ(DataSize(file), uint64_t(frames[i]) * channels[i] * sizeof(float));
        // This second load comes before the notices are taken, so the single notice expected below
        // also proves that a cache hit posts none.
        EXPECT_EQ(m_manager.LoadSample(SString(paths[i])).get(), file.get()) << "the second load is the first";
        total += static_cast<int64_t>(DataSize(file));
        const auto notices = Take().Of(MessageType::e_updateMemoryUsage);
        ASSERT_EQ(notices.size(), 1u) << paths[i];
        // The total travels twice, as an integer and as a double; both must agree.
        EXPECT_EQ(notices[0].value0, total);
        EXPECT_EQ(notices[0].value1, static_cast<double>(total));
    }
    EXPECT_EQ(m_manager.GetMemoryUsage(), total);
    EXPECT_EQ(m_manager.GetNumberOfCachedFiles(), 4u);

    // Windows separators find the file; another letter case is another file.
    std::string backslashed = paths[0];
    std::replace(backslashed.begin(), backslashed.end(), '/', '\\');
    EXPECT_EQ(m_manager.LoadSample(SString(backslashed)).get(), m_manager.GetAudioFileWithNameFromCache(SString(paths[0])).get());
    EXPECT_FALSE(m_manager.IsFileAtPathLoaded(SString(backslashed))) << "the cache lookup itself converts nothing";
    // This name differs from the first file's only in its K, so both can exist side by side only
    // on a case-sensitive file system.
    const std::string otherCase = LayerTest::MakeSine("kick.wav", "400s");
    VObjectRef<AudioFile> lower = m_manager.LoadSample(SString(otherCase));
    ASSERT_TRUE(lower);
    EXPECT_NE(lower.get(), m_manager.GetAudioFileWithNameFromCache(SString(paths[0])).get());
    EXPECT_EQ(lower->GetNumberOfFrames(), 400u);
    // Throws away the notice for the file just loaded, so that the check for no notices further
    // down speaks of the uncached loads alone.
    Take();

    // Without the add flag: the file, but no entry, no notice, no change of total.
    const std::string extra = LayerTest::MakeSine("Tom.wav", "100s");
    std::string error;
    VObjectRef<AudioFile> uncached = m_manager.LoadSample(SString(extra), false, false, error);
    ASSERT_TRUE(uncached) << error;
    EXPECT_FALSE(m_manager.IsFileAtPathLoaded(SString(extra)));
    // The first uncached object is still held, so its address can't be reused; a different pointer
    // therefore means the file was really read again.
    EXPECT_NE(m_manager.LoadSample(SString(extra), false, false).get(), uncached.get());
    EXPECT_TRUE(Take().Of(MessageType::e_updateMemoryUsage).empty());
    // The cached total is the four files plus the lower-case one: 14800 + 400 * 4 = 16400 bytes.
    // Neither uncached load is in it.
    EXPECT_EQ(m_manager.GetMemoryUsage(), total + static_cast<int64_t>(DataSize(lower)));

    // A refused file: empty, the reason, no entry.
    const std::string garbage = TestTools::TempPath("garbage.wav");
    TestTools::WriteText(garbage, "RIFF\x10\0\0\0WAVEjunkjunkjunkjunk");
    // Keeps what the loaders write about the refused files out of the test's output.
    TorvaTest::StderrCapture quiet;
    EXPECT_FALSE(m_manager.LoadSample(SString(garbage)));
    EXPECT_EQ(m_manager.GetLastError().StdString(), AudioFileManager::kVSoundFailedText);
    EXPECT_FALSE(m_manager.IsFileAtPathLoaded(SString(garbage)));
    // A REX loop needs its library; without it the loader's own text.
    const std::string rex = TestTools::TempPath("Loop.rx2");
    TestTools::WriteText(rex, "CAT ");
    EXPECT_FALSE(m_manager.LoadSample(SString(rex)));
    EXPECT_EQ(m_manager.GetLastError().StdString(), AudioFileManager::kREXFailedText);
    quiet.Finish();
}

TEST_F(AudioFileCache, AnAbortedReadNeverEntersTheCache)
{
    // Long enough (5 s) to be read a second at a time, where abort is seen.
    const std::string path = LayerTest::MakeSine("Long.wav", "6");
    std::atomic<float> progress{0.0f};
    // Set before the load starts, so the read stops at its first look at the flag and the result
    // doesn't depend on timing between threads.
    std::atomic<bool> abort{true};
    VObjectRef<AudioFile> file = m_manager.LoadSample(SString(path), progress, abort, true, true);
    ASSERT_TRUE(file) << "an aborted read returns the unfilled file";
    EXPECT_FALSE(file->HasAudioBuffer());
    EXPECT_EQ(m_manager.GetNumberOfCachedFiles(), 0u);
    EXPECT_EQ(m_manager.GetMemoryUsage(), 0);
    abort = false;
    // The same path must now be read in full. Had the unfilled file been cached, this call would
    // return it and HasAudioBuffer would fail.
    file = m_manager.LoadSample(SString(path), progress, abort, true, true);
    ASSERT_TRUE(file && file->HasAudioBuffer());
    EXPECT_EQ(progress.load(), 1.0f);
    EXPECT_EQ(m_manager.GetNumberOfCachedFiles(), 1u);
}

TEST_F(AudioFileCache, FilesOnlyTheCacheHoldsAreDropped)
{
    VObjectRef<AudioFile> held = m_manager.LoadSample(SString(LayerTest::MakeSine("Held.wav", "1000s")));
    VObjectRef<AudioFile> loose = m_manager.LoadSample(SString(LayerTest::MakeSine("Loose.wav", "300s", 44100, 2)));
    ASSERT_TRUE(held && loose);
    // Copied now, because the reference it comes from is given up before the path is looked up
    // again.
    const std::string loosePath = loose->GetPath().StdString();
    const int64_t before = m_manager.GetMemoryUsage();
    const auto looseSize = static_cast<int64_t>(DataSize(loose));
    Take();
    // From here the cache is the only holder of this file, the condition for being dropped. The
    // other file still has the test's reference and must stay: of 4000 + 2400 bytes, 4000 remain.
    loose = {};
    m_manager.UnloadSingleRefSamples();
    EXPECT_FALSE(m_manager.IsFileAtPathLoaded(SString(loosePath)));
    EXPECT_TRUE(m_manager.IsFileAtPathLoaded(held->GetPath()));
    EXPECT_EQ(m_manager.GetMemoryUsage(), before - looseSize);
    const auto notices = Take().Of(MessageType::e_updateMemoryUsage);
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(notices[0].value0, before - looseSize);
    m_manager.UnloadSingleRefSamples();
    EXPECT_TRUE(Take().seen.empty()) << "nothing more to drop, nothing said";
    held = {};
    // The other way of unloading: with the last outside reference gone, the cache must end up
    // empty.
    m_manager.UnloadUnusedFiles();
    EXPECT_EQ(m_manager.GetNumberOfCachedFiles(), 0u);
    EXPECT_EQ(m_manager.GetMemoryUsage(), 0);
}

TEST_F(AudioFileCache, IdentityLookups)
{
    // The in-memory take is named without a directory, so it resolves against the current one;
    // this keeps it inside the test's private home.
    InHome home;
    const std::string path = LayerTest::MakeSine("Vanishing.wav", "1000s");
    VObjectRef<AudioFile> file = m_manager.GetFileWithIdentity(SString(path));
    ASSERT_TRUE(file) << "a file on disk is loaded";
    EXPECT_EQ(m_manager.GetFileWithIdentity(SString(path)).get(), file.get());
    // With the file gone from disk, the following lookups can only be answered by the cache.
    std::filesystem::remove(path);
    EXPECT_EQ(m_manager.GetFileWithIdentity(SString(path)).get(), file.get()) << "gone from disk: the cached one";
    EXPECT_EQ(m_manager.GetFileWithIdentity(SString("Vanishing")).get(), file.get()) << "by its name";
    // The file name matches a cached file but the directory doesn't. A full path must not fall
    // back to the bare name, or a different file would be handed out.
    EXPECT_FALSE(m_manager.GetFileWithIdentity(SString(TestTools::TempPath("elsewhere/Vanishing.wav"))));

    // The sampler's take exists only in memory under its bare name.
    std::filesystem::copy_file(LayerTest::MakeSine("take.wav", "200s"), Defines::kSampleInMemoryFilename);
    VObjectRef<AudioFile> take = m_manager.LoadSample(SString(Defines::kSampleInMemoryFilename));
    ASSERT_TRUE(take) << m_manager.GetLastError().StdString();
    // Removed so that a fresh load is impossible and the lookup has to find the object already in
    // memory.
    std::filesystem::remove(Defines::kSampleInMemoryFilename);
    EXPECT_EQ(m_manager.GetFileWithIdentity(SString(Defines::kSampleInMemoryFilename)).get(), take.get());

    // A truncated copy is loaded as such, by the REX loader.
    const std::string hit = LayerTest::MakeSine("Hit.wav", "100s");
    TorvaTest::StderrCapture quiet;
    // Nothing was written under this name, so the load fails; the text of the error tells which
    // loader was asked.
    EXPECT_FALSE(m_manager.GetFileWithIdentity(SString(hit + ".truncated")));
    EXPECT_EQ(m_manager.GetLastError().StdString(), AudioFileManager::kREXFailedText);
    quiet.Finish();
}

TEST_F(AudioFileCache, TheWholeStateChildListsTheUsedFiles)
{
    InHome home;
    Delegate delegate;
    AudioFileManager manager(&delegate);
    // These references keep the files in the cache and keep the raw pointers in the delegate's set
    // valid until the test ends.
    VObjectRef<AudioFile> files[4];
    const std::string paths[] = {LayerTest::MakeSine("A.wav", "100s"), LayerTest::MakeSine("B.aif", "100s"),
                                 LayerTest::MakeSine("C.wav", "100s"), LayerTest::MakeSine("D.wav", "100s")};
    for (int i = 0; i < 4; ++i) files[i] = manager.LoadSample(SString(paths[i]));
    std::filesystem::copy_file(paths[0], Defines::kSampleInMemoryFilename);
    VObjectRef<AudioFile> take = manager.LoadSample(SString(Defines::kSampleInMemoryFilename));
    ASSERT_TRUE(take);
    // Four reasons meet here. The second file isn't in use, the fourth has a path that can't be
    // converted, and the take lives only in memory, so these are left out. Only the first and the
    // third are written, under the numbers 0 and 1.
    for (const auto& file : {files[0], files[2], files[3], take}) delegate.used.insert(file.get());
    delegate.unconvertible = paths[3];

    SerializationNode root(SString("root"), SString(""), 1);
    // The trace is written while the child is added, so the capture surrounds just that call.
    TorvaTest::StderrCapture capture;
    root.AddChildNode(SString("FileManager"), manager);
    const std::string traced = capture.Finish();
    const std::string xml = TestTools::TempPath("state.xml");
    ASSERT_TRUE(VFoundation::VXMLFile::Save(SString(xml), root));
    const std::string text = TestTools::ReadText(xml);
    // NumberOfSamples is 5, the four files and the take, although only two paths follow. A reader
    // therefore can't take it as the number of children.
    EXPECT_NE(text.find("<AudioFileManager name=\"FileManager\" version=\"2\" NumberOfSamples=\"5\">"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("<VString name=\"AudioFile0Path\" string=\"stored:" + paths[0] + "\""), std::string::npos)
        << text;
    EXPECT_NE(text.find("<VString name=\"AudioFile1Path\" string=\"stored:" + paths[2] + "\""), std::string::npos)
        << text;
    EXPECT_EQ(text.find("AudioFile2Path"), std::string::npos) << "numbered densely; the rest were skipped";
    EXPECT_EQ(text.find("InMemorySamplerFile"), std::string::npos);
    EXPECT_EQ(delegate.saved, (std::vector<std::string>{paths[0], paths[2]}));
    EXPECT_NE(traced.find("Skipping audio file on path " + paths[1] + " because its not in use (in undo stack?)\n"),
              std::string::npos)
        << traced;

    // Read back into a fresh manager: the files, held by the cache alone.
    SerializationNode loaded(SString("root"), SString(""), 1);
    ASSERT_TRUE(VFoundation::VXMLFile::Load(SString(xml), loaded));
    // A delegate without an unconvertible path, so both stored paths can be turned back.
    Delegate other;
    AudioFileManager restored(&other);
    ASSERT_TRUE(loaded.RestoreChildNode(SString("FileManager"), restored));
    EXPECT_EQ(restored.GetNumberOfCachedFiles(), 2u);
    for (const std::string& p : {paths[0], paths[2]})
    {
        VObjectRef<AudioFile> found = restored.GetAudioFileWithNameFromCache(SString(p));
        ASSERT_TRUE(found) << p;
        EXPECT_EQ(found->RetainCount(), 2) << "the cache and this reference";
    }
    EXPECT_TRUE(restored.GetUnresolvedPaths().empty());

    // Missing numbers are skipped; what cannot be had is listed unresolved.
    SerializationNode node(SString("AudioFileManager"), SString("FileManager"), 2);
    // Far more than the children added below, and beyond the range of a signed 32-bit integer. A
    // restore that tried each number up to the count would miss the time limit.
    node.SetAttribute(SString("NumberOfSamples"), uint32_t{4000000000u});
    // The cast passes the path as an object, which gives a VString child like those in the saved
    // text above.
    const auto child = [&node](int i, const std::string& stored) {
        VFoundation::VString value(stored.c_str());
        node.AddChildNode(SString(("AudioFile" + std::to_string(i) + "Path").c_str()),
                          static_cast<VFoundation::VObject&>(value));
    };
    // The four children cover the outcomes: number 0 loads, 5 can't be converted, 7 converts but
    // has no file, and 9 is empty. Only 5 and 7 are expected in the unresolved list, so the empty
    // one is skipped silently.
    child(0, "stored:" + paths[1]);
    child(5, "elsewhere:" + paths[2]);
    child(7, "stored:" + TestTools::TempPath("missing.wav"));
    child(9, "");
    const auto started = std::chrono::steady_clock::now();
    // The references taken in the loop above are gone by now, so the two files restored earlier
    // are held by the cache alone and are dropped by this second restore.
    restored.SerializeFromData(node);
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(2)) << "a huge count costs nothing";
    EXPECT_TRUE(restored.IsFileAtPathLoaded(SString(paths[1])));
    EXPECT_FALSE(restored.IsFileAtPathLoaded(SString(paths[0]))) << "the single-held files went first";
    const std::vector<SString> unresolved = restored.GetUnresolvedPaths();
    ASSERT_EQ(unresolved.size(), 2u);
    EXPECT_EQ(unresolved[0].StdString(), "elsewhere:" + paths[2]) << "not convertible: the stored text";
    EXPECT_EQ(unresolved[1].StdString(), TestTools::TempPath("missing.wav")) << "not loadable: the full path";
    restored.ClearAudioFileRequests();
    EXPECT_TRUE(restored.GetUnresolvedPaths().empty());

    // A node with neither count nor children still empties the cache of files that nobody else
    // holds.
    SerializationNode none(SString("AudioFileManager"), SString("FileManager"), 2);
    restored.SerializeFromData(none);
    EXPECT_EQ(restored.GetNumberOfCachedFiles(), 0u) << "no count: only the drop";
}

TEST_F(AudioFileCache, AnAllocationMessageBackInItsPoolHoldsNoFile)
{
    // Four messages serve eight posts, so at least one of them is used again. A message that kept
    // its file after use would show up in the retain count.
    m_port.RegisterMessageOfType(AudioFileAllocationMessage::TheClass(), 4);
    struct Synth : VMessaging::IMessageHandler
    {
        void HandleMessage(VMessaging::Message* message) override
        {
            // The cast is valid because this handler is registered for this message class only.
            auto* m = static_cast<AudioFileAllocationMessage*>(message);
            files.push_back(m->GetAudioFile());
            regions.push_back(m->GetFileRegion());
        }
        std::vector<AudioFile*> files;
        std::vector<AudioFileMarkers> regions;
    } synth;
    m_port.RegisterHandler(AudioFileAllocationMessage::TheClass(), &synth, m_port.SynthHandlers());
    VObjectRef<AudioFile> file = m_manager.LoadSample(SString(LayerTest::MakeSine("Kick.wav", "1000s")));
    ASSERT_TRUE(file);
    const int32_t count = file->RetainCount();
    for (int i = 0; i < 8; ++i)
    {
        auto message = m_port.GetMessage(AudioFileAllocationMessage::TheClass());
        ASSERT_TRUE(message);
        // Only the file is set here. The region the handler sees, 0 to 1000, must therefore come
        // from this call.
        static_cast<AudioFileAllocationMessage*>(message.get())->SetAudioFile(file);
        message->SetMessageType(MessageType::e_allocateSample);
        ASSERT_TRUE(m_port.PostMessageToSynth(message));
        // Handled on the same thread right after the post, so the message is finished with before
        // the next round asks for one.
        m_port.ProcessSynthMessages();
    }
    EXPECT_EQ(file->RetainCount(), count) << "the pool keeps no reference";
    ASSERT_EQ(synth.files.size(), 8u);
    EXPECT_EQ(synth.files[7], file.get());
    EXPECT_EQ(synth.regions[7], AudioFileMarkers(0, 1000)) << "the file region is the whole file";
    // Each message is held while the next is fetched. Otherwise it would go back to the pool at
    // once and the loop would never run dry.
    std::vector<VObjectRef<VMessaging::Message>> pool;
    while (auto message = m_port.GetMessage(AudioFileAllocationMessage::TheClass())) pool.push_back(message);
    for (const auto& message : pool)
        EXPECT_EQ(static_cast<AudioFileAllocationMessage*>(message.get())->GetAudioFile(), nullptr);
}

// ---- real threads

TEST_F(AudioFileCache, TwoJobThreadsLoadingOnePathMakeOneEntry)
{
    const std::string path = LayerTest::MakeSine("Shared.wav", "2000s", 44100, 2);
    for (int round = 0; round < 20; ++round)
    {
        VObjectRef<AudioFile> seen[2];
        // A small barrier: each thread spins until both have started, so that the two loads
        // overlap as closely as possible. The rounds are repeated because one attempt may still
        // miss the overlap.
        std::atomic<int> ready{0};
        auto job = [&](int t) {
            ++ready;
            while (ready.load() < 2) std::this_thread::yield();
            seen[t] = m_manager.LoadSample(SString(path));
        };
        std::thread first(job, 0), second(job, 1);
        first.join();
        second.join();
        ASSERT_TRUE(seen[0] && seen[1]);
        EXPECT_EQ(seen[0].get(), seen[1].get());
        EXPECT_EQ(m_manager.GetNumberOfCachedFiles(), 1u);
        // The file's 2000 * 2 * 4 = 16000 bytes are counted once. A thread that lost the race but
        // still added its size would make it 32000.
        EXPECT_EQ(m_manager.GetMemoryUsage(), static_cast<int64_t>(DataSize(seen[0])));
        EXPECT_EQ(Take().Of(MessageType::e_updateMemoryUsage).size(), 1u);
        // Both references must go before the unload, or the cache wouldn't be the only holder and
        // the next round would find the file already loaded.
        seen[0] = seen[1] = {};
        m_manager.UnloadSingleRefSamples();
        ASSERT_EQ(m_manager.GetMemoryUsage(), 0);
        // Discards the notice posted by the unload, which would otherwise be counted in the next
        // round.
        Take();
    }
}

TEST_F(AudioFileCache, LoadsOnAJobThreadWhileTheEditorUnloads)
{
    // Nobody processes editor messages in this test, so without a port the many loads and unloads
    // leave no notices waiting.
    m_manager.SetMessagePort(nullptr);
    const std::string paths[] = {LayerTest::MakeSine("One.wav", "500s"), LayerTest::MakeSine("Two.aif", "500s"),
                                 PythonWav("Three.wav", 500, 2, 2)};
    std::atomic<bool> done{false};
    std::atomic<int> loaded{0};
    std::thread job([&] {
        // The three paths take turns, 100 loads each, so a load meets a cached file at one time
        // and one the editor has just dropped at another.
        for (int i = 0; i < 300; ++i)
        {
            VObjectRef<AudioFile> file = m_manager.LoadSample(SString(paths[i % 3]));
            // A file the job still holds is never dropped under it.
            if (file && file->HasAudioBuffer() && file->GetNumberOfFrames() == 500) ++loaded;
        }
        done = true;
    });
    std::thread editor([&] {
        // Unloads as fast as it can until the job is finished, to hit the moments between finding
        // a file in the cache and taking a reference to it.
        while (!done.load())
        {
            m_manager.UnloadSingleRefSamples();
            (void)m_manager.GetMemoryUsage();
        }
    });
    job.join();
    editor.join();
    EXPECT_EQ(loaded.load(), 300);
    // The editor may have made its last pass while the job still held a file, so one more unload
    // is needed before the cache can be expected empty.
    m_manager.UnloadSingleRefSamples();
    EXPECT_EQ(m_manager.GetNumberOfCachedFiles(), 0u);
    EXPECT_EQ(m_manager.GetMemoryUsage(), 0) << "the total counts exactly the entries";
}

TEST_F(AudioFileCache, PostsFromAJobThreadAndTheEditorReachTheAudioSideWhole)
{
    // Sixteen messages carry 4000 posts, so the senders run out of them again and again and have
    // to wait until the audio thread is done with some.
    m_port.RegisterMessageOfType(AudioFileAllocationMessage::TheClass(), 16);
    VObjectRef<AudioFile> files[2] = {m_manager.LoadSample(SString(LayerTest::MakeSine("A.wav", "300s"))),
                                      m_manager.LoadSample(SString(LayerTest::MakeSine("B.wav", "700s")))};
    ASSERT_TRUE(files[0] && files[1]);
    struct Synth : VMessaging::IMessageHandler
    {
        void HandleMessage(VMessaging::Message* message) override
        {
            auto* m = static_cast<AudioFileAllocationMessage*>(message);
            // The sender's number and its counter travel in the message, and the file, both
            // regions and the value are checked against them. A message mixing the fields of two
            // posts, or keeping some from an earlier use, counts as torn.
            const int sender = m->GetMessageIndex(0), n = m->GetMessageIndex(1);
            const bool whole = m->GetAudioFile() == expected[sender] &&
                               m->GetFileRegion() == AudioFileMarkers(0, expected[sender]->GetNumberOfFrames()) &&
                               m->GetSecondRegion() == AudioFileMarkers(uint32_t(n), uint32_t(n) + 1) &&
                               m->GetMessageValue(0).ValueAsInt() == n;
            (whole ? received : torn)[sender]++;
        }
        // Plain integers are enough: only the audio thread changes them, and the test reads them
        // after joining it.
        AudioFile* expected[2] = {};
        int received[2] = {};
        int torn[2] = {};
    } synth;
    synth.expected[0] = files[0].get();
    synth.expected[1] = files[1].get();
    m_port.RegisterHandler(AudioFileAllocationMessage::TheClass(), &synth, m_port.SynthHandlers());
    constexpr int kEach = 2000;
    std::atomic<int> posters{2};
    auto post = [&](int sender) {
        // The counter moves on only after a successful post. With no free message, or after a
        // refused post, the same number is tried again, so exactly 2000 per sender get through.
        for (int n = 0; n < kEach;)
        {
            auto message = m_port.GetMessage(AudioFileAllocationMessage::TheClass());
            if (!message)
            {
                std::this_thread::yield();
                continue;
            }
            auto* m = static_cast<AudioFileAllocationMessage*>(message.get());
            m->SetMessageType(MessageType::e_allocateSample);
            m->SetMessageIndicies({sender, n});
            m->SetMessageValues({VFoundation::VValue(n)});
            m->SetAudioFile(files[sender]);
            m->GetSecondRegion().Initialize(uint32_t(n), uint32_t(n) + 1);
            if (m_port.PostMessageToSynth(message)) ++n;
        }
        // Lowered after this sender's last post, so once the audio thread reads zero, everything
        // has been posted.
        --posters;
    };
    std::thread audio([&] {
        while (posters.load() > 0) m_port.ProcessSynthMessages();
        // The last posts may arrive after the loop's final pass but before it sees the count at
        // zero. This extra pass picks them up.
        m_port.ProcessSynthMessages();
    });
    std::thread job(post, 0), editor(post, 1);
    job.join();
    editor.join();
    audio.join();
    for (int sender = 0; sender < 2; ++sender)
    {
        EXPECT_EQ(synth.received[sender], kEach);
        EXPECT_EQ(synth.torn[sender], 0);
    }
    // Messages handled on the audio side may still be waiting here with their file, so they are
    // released before the count is checked. What remains is 2: the cache and the test's own
    // reference.
    m_port.ReleaseDisposedMessages();
    EXPECT_EQ(files[0]->RetainCount(), 2) << "every message gave its file back";
}
