// The sample reader: real files made by sox and Python, the files it must
// refuse, and the manager's one object per path, identity look-up and
// missing-file requests over it.
#include "AudioFileManager.h"
#include "Layer.h"
#include "LayerTestSupport.h"
#include "MessageType.h"
#include "SliceAnalysis.h"
#include "SoundFileReader.h"
#include "StderrCapture.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <thread>

using VFoundation::SString;
using VFoundation::VObjectRef;

namespace {

// Runs the sample reader and the audio file manager over real files that sox writes into the
// temporary folder, some of them then cut short or replaced by things that are no sound. The
// reader is tested directly through Read and ReadChunked, which give either a sound or an error
// and a reason. The manager tests build on that: a load goes through the reader into a cache keyed
// by path, and what the cache holds depends on who still keeps a reference. The threaded tests
// share one manager, and their results are compared after the threads are joined.
void Truncate(const std::string& path, size_t keep)
{
    std::vector<uint8_t> bytes = TestTools::ReadBytes(path);
    // The file must be longer than `keep`, or resize would pad it with zeros instead of cutting
    // it. A failed ASSERT leaves only this helper, with the file untouched; the test itself is
    // marked failed and runs on.
    ASSERT_GT(bytes.size(), keep);
    bytes.resize(keep);
    TestTools::WriteBytes(path, bytes);
}

class SampleLoader : public LayerTest::AudioTest
{
};

SoundFileReader::Result Read(const std::string& path)
{
    // The read finishes inside this call, so locals are enough for both flags, and with `abort`
    // never set it runs to its end.
    std::atomic<float> progress{0.0f};
    std::atomic<bool> abort{false};
    return SoundFileReader::ReadChunked(SString(path), SoundFileReader::kDefaultMaximumBytes, progress, abort);
}

} // namespace

TEST_F(SampleLoader, ReadsWhatSoxAndPythonWrite)
{
    struct Case
    {
        std::string path;
        unsigned frames;
        unsigned channels;
        float rate;
    } cases[] = {
        {LayerTest::MakeSine("mono.wav", "1000s"), 1000, 1, 44100.0f},
        {LayerTest::MakeSine("stereo.wav", "1000s", 48000, 2), 1000, 2, 48000.0f},
        {LayerTest::MakeSine("mono.aif", "1000s"), 1000, 1, 44100.0f},
        {LayerTest::MakeSine("long.aiff", "2"), 88200, 1, 44100.0f},
    };
    // In sox a length of "1000s" means 1000 samples, while "2" means two seconds: 2 * 44100 =
    // 88200 frames for long.aiff.
    for (const Case& c : cases)
    {
        const SoundFileReader::Result read = Read(c.path);
        ASSERT_TRUE(read.sound) << c.path << ": " << read.error;
        EXPECT_TRUE(read.error.empty());
        EXPECT_EQ(read.sound->GetLengthInSampleFrames(), c.frames) << c.path;
        EXPECT_EQ(read.sound->GetChannelCount(), c.channels) << c.path;
        EXPECT_EQ(read.sound->GetSampleRate(), c.rate) << c.path;
        // The peak check below walks each channel as a run of c.frames floats, which holds only
        // when the channels aren't interleaved.
        EXPECT_FALSE(read.sound->GetAudioBuffer()->IsInterleaved()) << "one block per channel";
        // The sine is really there in every channel: not a buffer of silence.
        for (unsigned channel = 0; channel < c.channels; ++channel)
        {
            const float* samples = read.sound->GetAudioBuffer()->ChanDataAsFloat32s(channel);
            float peak = 0.0f;
            for (unsigned i = 0; i < c.frames; ++i) peak = std::max(peak, std::fabs(samples[i]));
            EXPECT_GT(peak, 0.5f) << c.path << " channel " << channel;
        }
    }
}

// Every depth the WAV model reads whole reaches the loader's float blocks at
// its own full scale (8-bit offset binary included), and a 32-bit integer
// sample goes onto a layer.
TEST_F(SampleLoader, LoadsEveryWavDepthOntoALayer)
{
    struct Case
    {
        const char* encoding;
        int bits;
    } cases[] = {{"unsigned-integer", 8}, {"signed-integer", 24}, {"signed-integer", 32}, {"floating-point", 64}};
    // Each pass writes over the same two files, so the trace is what tells which encoding failed.
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.bits) + "-bit " + c.encoding);
        const std::string path = TestTools::TempPath("deep.wav");
        const std::string raw = TestTools::TempPath("deep.raw");
        // The channels carry different tones, 440 and 660 Hz, so swapped or doubled channels fail
        // the comparison.
        ASSERT_EQ(TestTools::Run({"/usr/bin/sox", "-n", "-b", std::to_string(c.bits), "-e", c.encoding, "-r", "48000",
                                  "-c", "2", "-t", "wavpcm", path, "synth", "1000s", "sine", "440", "sine", "660",
                                  "vol", "0.9"}),
                  0);
        // sox's floats without its dither: a 32-bit source has more bits than a float.
        ASSERT_EQ(TestTools::Run({"/usr/bin/sox", "-D", path, "-t", "raw", "-e", "floating-point", "-b", "32", raw}),
                  0);
        const std::vector<uint8_t> bytes = TestTools::ReadBytes(raw);
        // 1000 frames * 2 channels * 4 bytes a float = 8000 bytes.
        ASSERT_EQ(bytes.size(), 1000u * 2 * 4);
        // Points into `bytes`, which must stay alive and unchanged while `want` is read. The raw
        // file is interleaved: frame f of a channel is at 2 * f + channel.
        const float* want = reinterpret_cast<const float*>(bytes.data());

        const SoundFileReader::Result read = Read(path);
        ASSERT_TRUE(read.sound) << read.error;
        const VAudio::VAudioBuffer& buffer = *read.sound->GetAudioBuffer();
        ASSERT_EQ(buffer.GetLengthInSampleFrames(), 1000u);
        // sox's own floats, to the depth's last bit or a float's.
        const float tolerance = c.bits >= 32 ? 1e-7f : std::ldexp(1.0f, 1 - c.bits);
        // The tolerance is one step of the depth: 2^-7 = 0.0078 for 8 bits and 2^-23, about
        // 1.2e-7, for 24. From 32 bits on the float itself is the limit, so 1e-7 is used.
        for (unsigned channel = 0; channel < 2; ++channel)
        {
            const float* got = buffer.ChanDataAsFloat32s(channel);
            for (unsigned f = 0; f < 1000; ++f)
                ASSERT_NEAR(got[f], want[2 * f + channel], tolerance) << "channel " << channel << " frame " << f;
        }
    }

    // Through the manager onto a layer: the layer holds the 32-bit file's samples.
    const std::string deep = TestTools::TempPath("Deep Kick.wav");
    ASSERT_EQ(TestTools::Run({"/usr/bin/sox", "-n", "-b", "32", "-e", "signed-integer", "-r", "48000", "-c", "1",
                              "-t", "wavpcm", deep, "synth", "2000s", "sine", "440", "vol", "0.9"}),
              0);
    // Declared before the file and the layer, so it is destroyed after them; the layer is given a
    // plain pointer to it.
    LayerTest::FakeDelegate delegate;
    std::string error;
    VObjectRef<AudioFile> file = delegate.m_manager.LoadSample(SString(deep), true, false, error);
    ASSERT_TRUE(file) << error;
    auto layer = VFoundation::MakeRef<Layer>(0, 3, 0, &delegate, nullptr);
    layer->SetAudioFile(file, true);
    // The layer must hold the very object the manager returned, not a second copy of the samples.
    ASSERT_EQ(layer->GetAudioFilePtr(), file.get());
    EXPECT_EQ(file->GetNumberOfFrames(), 2000u);
    const float* samples = layer->GetAudioFilePtr()->GetAudioBuffer()->ChanDataAsFloat32s(0);
    float peak = 0.0f;
    for (unsigned i = 0; i < 2000; ++i) peak = std::max(peak, std::fabs(samples[i]));
    // At 48000 Hz a 440 Hz period is about 109 samples, so some sample lies within a thousandth of
    // the crest and the peak comes out at the 0.9 asked of sox. A wrong full scale for 32-bit
    // integers would move it far outside 0.01.
    EXPECT_NEAR(peak, 0.9f, 0.01f);
}

TEST_F(SampleLoader, RefusesWhatItCannotReadWithAClearError)
{
    const std::string wav = LayerTest::MakeSine("cut.wav", "1000s");
    Truncate(wav, 1000);
    const std::string aif = LayerTest::MakeSine("cut.aif", "1000s");
    Truncate(aif, 900);
    // A few bytes short: only the container's length gives it away.
    const std::string wavShort = LayerTest::MakeSine("short.wav", "1000s");
    // Six bytes are only a few samples, so the header and nearly all the audio are still there and
    // the reader has to compare lengths to notice.
    Truncate(wavShort, TestTools::ReadBytes(wavShort).size() - 6);
    const std::string aifShort = LayerTest::MakeSine("short.aif", "1000s");
    Truncate(aifShort, TestTools::ReadBytes(aifShort).size() - 6);
    const std::string flac = LayerTest::MakeSine("sound.flac", "1000s");
    const std::string garbage = TestTools::TempPath("garbage.wav");
    // Starts with the RIFF tag, so looking at the first four bytes alone isn't enough to refuse
    // it.
    TestTools::WriteText(garbage, "RIFF\x10\0\0\0WAVEjunkjunkjunkjunk");
    const std::string empty = TestTools::TempPath("empty.wav");
    TestTools::WriteText(empty, "");
    const std::string folder = TestTools::TempPath("folder.wav");
    // A folder may carry a .wav name, so the extension proves nothing about what is there.
    std::filesystem::create_directories(folder);
    const std::string fifo = TestTools::TempPath("fifo.wav");
    // Opening a FIFO for reading normally waits for a writer, and none ever comes here: the reader
    // has to find out what the path is without waiting on it. mkfifo fails if the path exists
    // already.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string big = LayerTest::MakeSine("big.wav", "1000s");

    // `says` is a part of the expected error, and `limit` differs from the default only for the
    // last case, where a good file is refused for its size alone.
    struct Case
    {
        std::string path;
        uint64_t limit;
        const char* says;
        bool byTheReader; // refused by the sound reader, not by a check before it
    } cases[] = {
        {wav, SoundFileReader::kDefaultMaximumBytes, "is truncated", true},
        {aif, SoundFileReader::kDefaultMaximumBytes, "is truncated", true},
        {wavShort, SoundFileReader::kDefaultMaximumBytes, "is truncated", true},
        {aifShort, SoundFileReader::kDefaultMaximumBytes, "is truncated", true},
        {flac, SoundFileReader::kDefaultMaximumBytes, "is not a readable WAV or AIFF file", true},
        {garbage, SoundFileReader::kDefaultMaximumBytes, "is not a readable WAV or AIFF file", true},
        {empty, SoundFileReader::kDefaultMaximumBytes, "is not a readable WAV or AIFF file", true},
        {folder, SoundFileReader::kDefaultMaximumBytes, "is not a regular file", false},
        {fifo, SoundFileReader::kDefaultMaximumBytes, "is not a regular file", false},
        {"/dev/zero", SoundFileReader::kDefaultMaximumBytes, "is not a regular file", false},
        {TestTools::TempPath("absent.wav"), SoundFileReader::kDefaultMaximumBytes, "Cannot open sample", false},
        {big, 1024, "is larger than the limit of 1024 bytes", false},
    };
    for (const Case& c : cases)
    {
        const auto started = std::chrono::steady_clock::now();
        std::atomic<float> progress{0.0f};
        std::atomic<bool> abort{false};
        const SoundFileReader::Result read = SoundFileReader::ReadChunked(SString(c.path), c.limit, progress, abort);
        EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(2)) << c.path << " must not block";
        EXPECT_FALSE(read.sound) << c.path;
        EXPECT_NE(read.error.find(c.says), std::string::npos) << c.path << ": " << read.error;
        // A refusal carries two texts: `error` is complete and names the path, `reason` is the
        // sentence for an alert that shows the path itself, so the path must not be in it twice.
        EXPECT_NE(read.error.find(c.path), std::string::npos) << "the error names the file";
        EXPECT_FALSE(read.reason.empty()) << c.path;
        EXPECT_EQ(read.reason.find(c.path), std::string::npos) << "the alert names the file itself: " << read.reason;
        // True for the files that were opened and failed as sound, false for those turned away by
        // kind, absence or size. The manager checks below show the difference: the first kind gets
        // its general text, the others keep their own.
        EXPECT_EQ(read.unreadable, c.byTheReader) << c.path;
    }

    // Through the manager: the sound reader's refusal in the manager's own
    // words, the reason in the trace; the checks before it say what they found.
    AudioFileManager manager;
    std::string error;
    // Has to be in place before the load, since the trace is written during it. Finish ends the
    // capture, so `traced` covers this first refusal only.
    TorvaTest::StderrCapture capture;
    EXPECT_FALSE(manager.LoadSample(SString(wav), true, false, error));
    const std::string traced = capture.Finish();
    // The caller's string and GetLastError agree on the general text; what exactly was wrong is
    // found only in the reason and the trace.
    EXPECT_EQ(error, AudioFileManager::kVSoundFailedText);
    EXPECT_EQ(manager.GetLastError().StdString(), AudioFileManager::kVSoundFailedText);
    // The alert's words are the reader's, without the path the alert names.
    EXPECT_EQ(manager.GetLastReason().StdString(), "The file is cut short: it ends before its audio does");
    EXPECT_NE(traced.find("LoadViaVSound, Failed because the VSound failed to initialize\n"), std::string::npos)
        << traced;
    EXPECT_NE(traced.find("Error: Sample \"" + wav + "\" is truncated"), std::string::npos) << traced;
    // The limit applies to loads made after this call: big.wav is a good sample that fails here
    // for its size.
    manager.SetMaximumFileSize(1024);
    EXPECT_FALSE(manager.LoadSample(SString(big), true, false, error));
    EXPECT_NE(error.find("larger than the limit"), std::string::npos) << error;
    EXPECT_EQ(manager.GetLastReason().StdString(), "The file is larger than the largest sample allowed (1024 bytes)");
    EXPECT_FALSE(manager.LoadSample(SString(fifo), true, false, error));
    EXPECT_NE(error.find("is not a regular file"), std::string::npos) << error;
    // All three refusals are counted here: the cut file, the large one and the FIFO.
    EXPECT_EQ(manager.GetNumberOfCachedFiles(), 0u) << "nothing refused enters the cache";
}

// Two loading jobs failing one after the other: each alert names its own
// file's fault, not the last one any thread met; a thread that failed
// nothing here reads the last of them.
TEST_F(SampleLoader, EachThreadReadsItsOwnFailuresReason)
{
    const std::string cut = LayerTest::MakeSine("own-cut.wav", "1000s");
    Truncate(cut, 1000);
    const std::string garbage = TestTools::TempPath("own-garbage.wav");
    TestTools::WriteText(garbage, "RIFF\x10\0\0\0WAVEjunkjunkjunkjunk");
    constexpr const char kCutShort[] = "The file is cut short: it ends before its audio does";
    constexpr const char kNotSound[] = "It is not a WAV or AIFF file this can read";
    AudioFileManager manager;
    TorvaTest::StderrCapture capture;
    // Fixes the order of the two threads: the first fails and sets 1, the second waits for 1,
    // fails, reads its reason and sets 2, and only then does the first read. By that time the
    // manager's latest failure is the other thread's, which is the case to be told apart.
    std::atomic<int> step{0};
    std::string firstSaw;
    std::string secondSaw;
    std::thread first([&] {
        std::string error;
        // EXPECT and not ASSERT: an early return would leave `step` unset and the other thread
        // spinning for good.
        EXPECT_FALSE(manager.LoadSample(SString(cut), true, false, error));
        step = 1;
        while (step.load() != 2) std::this_thread::yield();
        // The second thread has failed in between, so a single shared reason would give kNotSound
        // here.
        firstSaw = manager.GetLastReason().StdString();
    });
    std::thread second([&] {
        while (step.load() != 1) std::this_thread::yield();
        std::string error;
        EXPECT_FALSE(manager.LoadSample(SString(garbage), true, false, error));
        secondSaw = manager.GetLastReason().StdString();
        step = 2;
    });
    first.join();
    second.join();
    (void)capture.Finish();
    // The strings are plain ones, written by the threads and read here only after both joins.
    EXPECT_EQ(firstSaw, kCutShort);
    EXPECT_EQ(secondSaw, kNotSound);
    // This thread had no failure in this manager, so it gets the latest of any thread, which the
    // `step` order makes the second's.
    EXPECT_EQ(manager.GetLastReason().StdString(), secondSaw);
    // A manager made later keeps nothing of this thread's failures in another.
    AudioFileManager later;
    // Reasons belong to a manager as well as to a thread, so a new one starts empty.
    EXPECT_TRUE(later.GetLastReason().StdString().empty());
}

TEST_F(SampleLoader, OneObjectPerPathAndLookUpByIdentity)
{
    const std::string first = LayerTest::MakeSine("Kick 01.wav", "1000s");
    const std::string moved = TestTools::TempPath("elsewhere/Kick 01.wav");
    AudioFileManager manager;
    VObjectRef<AudioFile> file = manager.LoadSample(SString(first), true, false);
    ASSERT_TRUE(file);
    // The name drops the extension and the identity keeps it; neither holds the folder.
    EXPECT_STREQ(file->GetNameOfFile().CString(), "Kick 01");
    EXPECT_STREQ(file->GetIdentity().CString(), "Kick 01.wav");
    EXPECT_EQ(file->GetNumberOfFrames(), 1000u);
    // The end marker is the frame count, one past the last frame 999.
    EXPECT_EQ(file->GetLoopMarkers(), AudioFileMarkers(0, 1000)) << "without a sampler loop, the whole file";
    // Compared by pointer: a second load of the same path must give the cached object, not an
    // equal one.
    EXPECT_EQ(manager.LoadSample(SString(first), true, false).get(), file.get());
    EXPECT_EQ(manager.GetFileWithIdentity(SString(first)).get(), file.get());

    // Another folder is another file: the missing-file search finds it, not the cache.
    EXPECT_FALSE(manager.GetFileWithIdentity(SString(moved)));
    EXPECT_FALSE(manager.GetFileWithIdentity(SString(TestTools::TempPath("elsewhere/Snare.wav"))));
    // A real file at the path is loaded at once.
    std::filesystem::create_directories(TestTools::TempPath("elsewhere"));
    // The copy has the same name and content as the first file, so only the path can make it a
    // different object below.
    std::filesystem::copy_file(first, moved);
    VObjectRef<AudioFile> there = manager.GetFileWithIdentity(SString(moved));
    ASSERT_TRUE(there);
    EXPECT_NE(there.get(), file.get());
    EXPECT_STREQ(there->GetPath().CString(), moved.c_str());

    // Files only the manager holds are dropped.
    there = {};
    // Giving up `there` leaves the manager with the only reference to the copy, so it goes. The
    // first file is still held by `file` and must stay, or the next load of its path would make a
    // second object.
    manager.UnloadUnusedFiles();
    EXPECT_TRUE(manager.LoadSample(SString(moved), true, false)) << "loaded afresh";
    EXPECT_EQ(manager.LoadSample(SString(first), true, false).get(), file.get()) << "a file still held stays";
}

TEST_F(SampleLoader, RequestsAndTheSearchNotice)
{
    // Notes only the type of each message, in order of arrival, and keeps no pointer to the
    // message.
    struct Recorder : VMessaging::IMessageHandler
    {
        void HandleMessage(VMessaging::Message* message) override { types.push_back(message->GetMessageType()); }
        std::vector<uint32_t> types;
    } recorder;
    // The recorder and the port are declared before the manager and so outlive it, as it is given
    // the port's address below.
    AudioFileManager::Port port(16);
    port.editorMessagingEnabled = true;
    port.RegisterHandler(VMessaging::TMessage<6, 3>::TheClass(), &recorder, port.EditorHandlers());
    AudioFileManager manager;

    manager.StartFileRequestRoutine(); // no port
    manager.SetMessagePort(&port);
    manager.StartFileRequestRoutine(); // no request
    // Messages wait in the port until this call delivers them, so without it the empty list would
    // prove nothing.
    port.ProcessEditorMessages();
    EXPECT_TRUE(recorder.types.empty());

    // Three different numbers for engine, pad and layer, so that the checks on the request catch
    // any two of them exchanged.
    auto layer = VFoundation::MakeRef<Layer>(2, 17, 5, nullptr, nullptr);
    manager.RequestAudioFileLoad(
        AudioFileLoadRequest(SString("/gone/Kick.wav"), layer, AudioFileMarkers(10, 500), AudioFileMarkers(20, 40), false));
    // The same path again, but with no layer and empty markers. It is not merged with the first
    // request: both are in the list.
    manager.RequestAudioFileLoad(AudioFileLoadRequest(SString("/gone/Kick.wav"), {}, {}, {}, false));
    const std::vector<AudioFileLoadRequest> requests = manager.GetAudioFileRequests();
    ASSERT_EQ(requests.size(), 2u);
    // Equal although layer, markers and open state all differ, so equality can't be used to tell
    // which layer a request is for.
    EXPECT_TRUE(requests[0] == requests[1]) << "requests compare by path";
    EXPECT_TRUE(requests[0].IsOpen());
    EXPECT_FALSE(requests[1].IsOpen()) << "a request without a layer is closed from the start";
    EXPECT_EQ(requests[0].GetLayer(), layer.get());
    EXPECT_EQ(requests[0].GetEngineIndex(), 2u);
    EXPECT_EQ(requests[0].GetPadIndex(), 17u);
    EXPECT_EQ(requests[0].GetLayerIndex(), 5u);
    EXPECT_EQ(requests[0].GetSampleRegion(), AudioFileMarkers(10, 500));
    EXPECT_EQ(requests[0].GetLoopRegion(), AudioFileMarkers(20, 40));

    manager.StartFileRequestRoutine();
    port.ProcessEditorMessages();
    // Two requests are waiting, yet the editor gets one message: it starts the search and doesn't
    // stand for a single file.
    EXPECT_EQ(recorder.types, std::vector<uint32_t>{MessageType::e_runFindFile});
    manager.ClearAudioFileRequests();
    EXPECT_TRUE(manager.GetAudioFileRequests().empty());
    // Takes the port away from the manager again before either is destroyed.
    manager.SetMessagePort(nullptr);
}

// Loaders on two job threads and the editor's tick share the manager.
TEST_F(SampleLoader, ThreadsShareOneObjectPerPath)
{
    const std::string paths[] = {LayerTest::MakeSine("a.wav", "1000s"), LayerTest::MakeSine("b.aif", "1000s")};
    AudioFileManager manager;
    // Indexed by thread, then by file. Each loader writes only its own row, so the slots need no
    // lock, and they are read after the joins.
    VObjectRef<AudioFile> seen[2][2];
    std::atomic<bool> done{false};
    std::thread tick([&] {
        while (!done)
        {
            // Runs against the loads on purpose: a file just put in the cache must not be dropped
            // between a loader's look-up and its taking a reference.
            manager.UnloadUnusedFiles();
            (void)manager.GetAudioFileRequests().size();
        }
    });
    std::thread loaders[2];
    for (int t = 0; t < 2; ++t)
        loaders[t] = std::thread([&, t] {
            for (int i = 0; i < 50; ++i)
            {
                // i % 2 alternates between the paths, 25 look-ups of each per thread. From its
                // first look-up on, a thread's slot holds a reference, so the ticking unload can't
                // drop that file and later look-ups must return the same object.
                seen[t][i % 2] = manager.GetFileWithIdentity(SString(paths[i % 2]));
                manager.RequestAudioFileLoad(AudioFileLoadRequest(SString("/gone.wav"), {}, {}, {}, false));
            }
        });
    for (std::thread& loader : loaders) loader.join();
    // Set only after the loaders have ended, so that unloading goes on for as long as they load;
    // the tick thread would never end without it.
    done = true;
    tick.join();
    for (int f = 0; f < 2; ++f)
    {
        ASSERT_TRUE(seen[0][f]) << paths[f];
        EXPECT_EQ(seen[0][f].get(), seen[1][f].get()) << "one object per path while both hold it";
    }
    // 2 threads * 50 requests = 100: none is lost when both add at once, and equal paths are not
    // merged.
    EXPECT_EQ(manager.GetAudioFileRequests().size(), 100u);
}

// A slice-analysis file beside a sox-made sample of 1000 frames, written
// for a longer take: what the load keeps is inside the sample.
TEST_F(SampleLoader, AStoredSliceAnalysisIsHeldToItsSample)
{
    struct Case
    {
        const char* region;
        uint32_t start, end;
    };
    // End 90000 is cut to the 1000 frames, 900 to 100 is put in order as 100 to 900, and 5000 to
    // 6000, wholly outside, becomes the whole sample. The last case fits and must come through
    // unchanged.
    const Case cases[] = {{R"(StartSample="10" EndSample="90000" SampleLength="89990")", 10, 1000},
                          {R"(StartSample="900" EndSample="100" SampleLength="800")", 100, 900},
                          {R"(StartSample="5000" EndSample="6000" SampleLength="1000")", 0, 1000},
                          {R"(StartSample="20" EndSample="800" SampleLength="780")", 20, 800}};
    int n = 0;
    for (const Case& c : cases)
    {
        // The analysis is stored under the sample's name with the extension .tsa, so every case
        // takes a new stem and can't meet the file of the one before.
        const std::string stem = "Cut" + std::to_string(n++);
        const std::string path = LayerTest::MakeSine(stem + ".wav", "1000s");
        // The stream is a temporary, closed at the end of this statement, so the text is complete
        // on disk before the load below.
        std::ofstream(TestTools::TempPath(stem + ".tsa"))
            << "<root>\n<SliceAnalysis name=\"Master\" version=\"3000\"><Slices name=\"Slices\">"
               "<SlicePoint name=\"SlicePoint0\" version=\"3\" Start=\"10\" />"
               "<SlicePoint name=\"SlicePoint1\" version=\"3\" Start=\"999\" />"
               "<SlicePoint name=\"SlicePoint2\" version=\"3\" Start=\"1000\" />"
               "<SlicePoint name=\"SlicePoint3\" version=\"3\" Start=\"4000000000\" Locked=\"true\" />"
               "</Slices></SliceAnalysis>\n"
               "<SliceAnalysis name=\"User\" version=\"3000\"><Slices name=\"Slices\">"
               "<SlicePoint name=\"SlicePoint0\" version=\"3\" Start=\"5000\" Locked=\"true\" />"
               "<SlicePoint name=\"SlicePoint1\" version=\"3\" Start=\"700\" />"
               "</Slices></SliceAnalysis>\n"
               "<AudioFileMarkers name=\"StartEndPoints\" version=\"2\" "
            << c.region << " />\n</root>\n";
        AudioFileManager manager;
        VObjectRef<AudioFile> file = manager.LoadSample(SString(path), false, true);
        ASSERT_TRUE(file) << path;
        ASSERT_EQ(file->GetNumberOfFrames(), 1000u);
        // A missing analysis gives an empty list, so it shows as a mismatch instead of a null
        // access.
        const auto starts = [](const VObjectRef<SliceAnalysis>& analysis) {
            std::vector<uint32_t> out;
            for (unsigned i = 0; analysis && i < analysis->GetNumberOfSlices(); ++i)
                out.push_back(analysis->GetSlice(i)->GetSlicePoint());
            return out;
        };
        // Slices start on frames 0 to 999, so 999 stays and 1000 goes. 4000000000 fits in 32
        // unsigned bits but would turn negative as a signed int, and being locked doesn't save it.
        EXPECT_EQ(starts(file->GetMasterSliceAnalysis()), (std::vector<uint32_t>{10, 999})) << c.region;
        // The point at 5000 comes first and is dropped, and the 700 after it must still be read.
        EXPECT_EQ(starts(file->GetUserSliceAnalysis()), (std::vector<uint32_t>{700})) << c.region;
        // The end of a region may be 1000, unlike a slice point, because it marks where the region
        // stops and not a frame to start on.
        EXPECT_EQ(file->GetRegion(), AudioFileMarkers(c.start, c.end)) << c.region;
    }
}
