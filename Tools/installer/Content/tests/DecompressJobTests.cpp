// The content decoding job: content files made by the flac tool from sox's
// WAV files become WAV files that sox and Python read back as the source,
// or containers; nothing is cut, rates are kept, and failures leave nothing.
#include "InstallerContentLibrary.h"
#include "SoxProbe.h"
#include "ToolRunner.h"
#include "VSound.h"
#include "VSoundIOFLAC.h"
#include "VSoundIOZOQLAC.h"
#include "ZOQLACDecompressJob.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <thread>
#include <vector>

using namespace VAudio;
using VFoundation::MakeRef;
using VFoundation::SString;

namespace {

std::string Path(const std::string& name)
{
    return TestTools::TempPath(name);
}

// Takes the bytes in host order, which is how sox writes raw s32 by default. A remainder of fewer
// than four bytes is dropped.
std::vector<int32_t> RawInt32s(const std::string& path)
{
    const std::vector<uint8_t> bytes = TestTools::ReadBytes(path);
    std::vector<int32_t> values(bytes.size() / 4);
    std::memcpy(values.data(), bytes.data(), values.size() * 4);
    return values;
}

// A content file made the way the product's content is made: sox writes a
// WAV file, the flac tool codes it. Returns the source's samples (s32).
std::vector<int32_t> MakeContent(const std::string& name, const char* rate, const char* bits, const char* channels,
                                 const char* seconds)
{
    // The name is the stem of four files (.source.wav, .zoqca, .source.raw and .source.s24), so
    // two calls in one test need different names.
    const std::string wav = Path(name + ".source.wav");
    // EXPECT is used because the fatal ASSERT macros return without a value and cannot stand in a
    // function that returns one. A failed tool is therefore reported, but the steps after it still
    // run.
    EXPECT_EQ(TestTools::Run({"/usr/bin/sox", "-n", "-r", rate, "-b", bits, "-c", channels, wav, "synth", seconds,
                              "pinknoise", "sine", "200", "fade", "0", seconds, "0.2", "gain", "-2"}),
              0);
    // The result is an ordinary FLAC stream under another extension; -f lets it replace a file
    // already there.
    EXPECT_EQ(TestTools::Run({"/usr/bin/flac", "-s", "-f", "-o", Path(name + ".zoqca"), wav}), 0);
    // The reference samples come from the finished WAV file, so the noise and any dither are
    // already in them and need not be predictable.
    EXPECT_EQ(TestTools::Run({"/usr/bin/sox", wav, "-t", "s32", Path(name + ".source.raw")}), 0);
    // The packed 24-bit bytes of a WAV data chunk, for Python's comparison.
    EXPECT_EQ(TestTools::Run({"/usr/bin/sox", wav, "-t", "s24", Path(name + ".source.s24")}), 0);
    return RawInt32s(Path(name + ".source.raw"));
}

// Makes a fresh job without a workspace for each call. The destination is passed with the content
// extension; the job swaps it for .wav or .zoqlac according to the flag.
bool RunJob(const std::string& source, const std::string& destination, bool container)
{
    VObjectRef<ZOQLACDecompressJob> job = MakeRef<ZOQLACDecompressJob>();
    job->SetPaths(source.c_str(), destination.c_str(), container);
    return job->DoJob();
}

// Python's wave module reads the file's rate, depth, channels, frames and
// data bytes; 0 when they are the expected ones.
int PythonReads(const std::string& wav, int rate, int channels, long frames, const std::string& packed)
{
    // The script demands a sample width of 3 bytes whatever the source's depth was. An unreadable
    // file raises in Python and also ends with a nonzero status, so 0 means that header and data
    // both matched.
    return TestTools::RunPython("wavecheck", R"(
import sys, wave
w = wave.open(sys.argv[1], 'rb')
rate, channels, frames = int(sys.argv[2]), int(sys.argv[3]), int(sys.argv[4])
data = w.readframes(w.getnframes())
expected = open(sys.argv[5], 'rb').read()
ok = (w.getframerate(), w.getsampwidth(), w.getnchannels(), w.getnframes()) == (rate, 3, channels, frames)
sys.exit(0 if ok and data == expected else 1)
)",
                                {wav, std::to_string(rate), std::to_string(channels), std::to_string(frames), packed});
}

class DecompressJob : public ::testing::Test
{
protected:
    void SetUp() override
    {
        InitializeInstallerContent();
        // The job does not create missing folders: FailuresLeaveNoOutput expects false for a
        // destination in one.
        std::filesystem::create_directories(Path("dest"));
    }
};

} // namespace

TEST_F(DecompressJob, ContentBecomesAWavFileThatSoxAndPythonReadAsTheSource)
{
    struct Case
    {
        const char* name;
        const char* rate;
        const char* bits;
        const char* channels;
        const char* seconds;
        long frames;
    };
    // 44,100 stereo 24-bit frames, and a 48 kHz mono 16-bit stream that
    // must keep its rate.
    const Case cases[] = {{"stereo24", "44100", "24", "2", "1", 44100}, {"mono16", "48000", "16", "1", "0.5", 24000}};
    // The frame counts follow from rate and seconds: 44,100 for one second and 48,000 x 0.5 =
    // 24,000.
    for (const Case& c : cases)
    {
        const std::vector<int32_t> source = MakeContent(c.name, c.rate, c.bits, c.channels, c.seconds);
        const std::string destination = Path(std::string("dest/") + c.name + ".zoqca");
        ASSERT_TRUE(RunJob(Path(std::string(c.name) + ".zoqca"), destination, false)) << c.name;
        const std::string wav = Path(std::string("dest/") + c.name + ".wav");
        // The path handed to the job is not the file it writes; the output carries its own
        // extension.
        EXPECT_FALSE(std::filesystem::exists(destination));
        ASSERT_TRUE(std::filesystem::exists(wav));

        EXPECT_EQ(TestTools::SoxFrames(wav), c.frames);
        EXPECT_EQ(TestTools::Capture({"/usr/bin/soxi", "-r", wav}), std::string(c.rate) + "\n");
        // The WAV file has 24 bits for the 16-bit source too.
        EXPECT_EQ(TestTools::Capture({"/usr/bin/soxi", "-b", wav}), "24\n");
        EXPECT_EQ(TestTools::Capture({"/usr/bin/soxi", "-c", wav}), std::string(c.channels) + "\n");
        // Going back to s32 puts the output on the same scale as the source samples, whichever
        // depth they began with.
        ASSERT_EQ(TestTools::Run({"/usr/bin/sox", wav, "-t", "s32", Path("out.raw")}), 0);
        EXPECT_TRUE(RawInt32s(Path("out.raw")) == source) << c.name;
        // 16-bit content sits in the top 16 of the 24 bits.
        ASSERT_EQ(TestTools::Run({"/usr/bin/sox", "-t", "s32", "-r", c.rate, "-c", c.channels, Path("out.raw"), "-t",
                                  "s24", Path("expected.s24")}),
                  0);
        // The expected bytes were packed from out.raw, which was just compared with the source. A
        // 16-bit sample of 0x1234 appears there as 0x123400.
        EXPECT_EQ(PythonReads(wav, std::stoi(c.rate), std::stoi(c.channels), c.frames, Path("expected.s24")), 0)
            << c.name;
    }
}

TEST_F(DecompressJob, ContentBecomesAContainerWhenAsked)
{
    const std::vector<int32_t> source = MakeContent("kick", "44100", "24", "2", "1");
    ASSERT_TRUE(RunJob(Path("kick.zoqca"), Path("dest/kick.zoqca"), true));
    const std::string output = Path("dest/kick.zoqlac");
    ASSERT_TRUE(std::filesystem::exists(output));
    // Asking for a container must not leave a WAV file beside it.
    EXPECT_FALSE(std::filesystem::exists(Path("dest/kick.wav")));
    VSoundIOZOQLAC io;
    ASSERT_TRUE(io.Open(output.c_str()));
    EXPECT_EQ(io.GetFileBitsPerSample(), 24u);
    EXPECT_EQ(io.GetChannelCount(), 2u);
    EXPECT_EQ(io.GetLengthInSampleFrames(), 44100u);
    EXPECT_EQ(io.GetSampleRate(), 44100.0f);
    std::vector<int32_t> decoded(source.size());
    // The count is in frames while the vector holds 88,200 samples, two per frame.
    ASSERT_EQ(io.ReadInt32s(0, 44100, decoded.data(), nullptr), 44100u);
    EXPECT_TRUE(decoded == source);
}

TEST_F(DecompressJob, LongStreamsAreDecodedWhole)
{
    // Past the 71,303,168 bytes of the old fixed work buffer: 8 channels of
    // 2,300,000 frames (2,228,224 fitted).
    const unsigned channels = 8, frames = 2300000;
    // At four bytes a sample a frame takes 32 bytes, so this stream needs 73,600,000, more than
    // the figure above.
    VObjectRef<VAudioBuffer> buffer = VAudioBuffer::NewTyped();
    buffer->Init(VAudioBuffer::kAudioFormatInt, channels, frames, 44100, 16, true, 0, true);
    int16_t* s = buffer->MutableChanDataAsInt16s(0);
    // The value changes once in 64 frames and differs between channels, so a lost tail or swapped
    // channels would show in the last frame.
    for (unsigned f = 0; f < frames; ++f)
        for (unsigned c = 0; c < channels; ++c)
            s[size_t(f) * channels + c] = int16_t((f / 64 + c * 1000) % 20000);
    VSound sound;
    sound.SetAudioBuffer(buffer);
    VSoundIOFLAC flac;
    ASSERT_TRUE(flac.SaveToFile(Path("long.zoqca").c_str(), sound, VAudioBuffer::kAudioFormatInt, 16));
    // Both the local reference and the one held by the sound are dropped, so they do not keep
    // 36,800,000 bytes of samples alive while the job runs.
    buffer = nullptr;
    sound.SetAudioBuffer(nullptr);

    ASSERT_TRUE(RunJob(Path("long.zoqca"), Path("dest/long.zoqca"), false));
    const std::string wav = Path("dest/long.wav");
    EXPECT_EQ(TestTools::SoxFrames(wav), long(frames));
    // The "s" makes the trim position a count of samples per channel, so exactly two frames
    // remain: 2,299,998 and 2,299,999.
    ASSERT_EQ(TestTools::Run({"/usr/bin/sox", wav, "-t", "s32", Path("tail.raw"), "trim", "2299998s"}), 0);
    const std::vector<int32_t> tail = RawInt32s(Path("tail.raw"));
    ASSERT_EQ(tail.size(), 2u * channels);
    // Checks the second of the two frames. For channel 0, 2,299,999 / 64 is 35,937, which modulo
    // 20,000 gives 15,937; the shift by 16 puts the 16-bit value where sox has it in s32.
    for (unsigned c = 0; c < channels; ++c)
        EXPECT_EQ(tail[channels + c], int32_t(((frames - 1) / 64 + c * 1000) % 20000) << 16) << c;
    // At three bytes a sample the file takes about 55 MB, so it is removed at once.
    std::filesystem::remove(wav);
}

TEST_F(DecompressJob, StreamsThatDoNotStateTheirLengthAreDecodedWhole)
{
    const std::vector<int32_t> source = MakeContent("unstated", "44100", "24", "2", "2");
    std::vector<uint8_t> bytes = TestTools::ReadBytes(Path("unstated.zoqca"));
    // Only the low four bits of byte 21 belong to the total; the high four are part of the sample
    // depth and must survive. A total of 0 means "unknown" in FLAC, and the metadata block has no
    // checksum that the edit could break.
    bytes[21] &= 0xF0; // STREAMINFO's 36-bit total, bytes 21 to 25
    // The end is exclusive, so bytes 22 to 25 are cleared and the MD5 signature from byte 26 is
    // kept.
    std::fill(bytes.begin() + 22, bytes.begin() + 26, 0);
    TestTools::WriteBytes(Path("unstated.zoqca"), bytes);
    ASSERT_TRUE(RunJob(Path("unstated.zoqca"), Path("dest/unstated.zoqca"), false));
    ASSERT_EQ(TestTools::Run({"/usr/bin/sox", Path("dest/unstated.wav"), "-t", "s32", Path("out.raw")}), 0);
    EXPECT_TRUE(RawInt32s(Path("out.raw")) == source);
}

TEST_F(DecompressJob, FailuresLeaveNoOutput)
{
    MakeContent("snare", "44100", "24", "2", "0.5");
    const std::vector<uint8_t> whole = TestTools::ReadBytes(Path("snare.zoqca"));
    std::vector<uint8_t> flipped = whole;
    // A single changed bit keeps the size and header plausible; FLAC's frame checksums can reveal
    // it.
    flipped[whole.size() / 2] ^= 0x01;
    TestTools::WriteBytes(Path("flipped.zoqca"), flipped);
    TestTools::WriteBytes(Path("truncated.zoqca"), std::vector<uint8_t>(whole.begin(), whole.begin() + long(whole.size() * 2 / 3)));
    // 42 bytes are the marker (4), a block header (4) and STREAMINFO (34): a stream that states
    // its length but holds no audio.
    TestTools::WriteBytes(Path("header.zoqca"), std::vector<uint8_t>(whole.begin(), whole.begin() + 42));
    TestTools::WriteBytes(Path("empty.zoqca"), {});
    TestTools::WriteBytes(Path("text.zoqca"), {'n', 'o', 't', ' ', 'f', 'l', 'a', 'c'});
    // A stream that states 2^36 - 1 frames fails before any buffer is made.
    std::vector<uint8_t> oversized = whole;
    // Sets the total's top four bits and leaves the depth bits beside them unchanged. At 6 bytes a
    // frame, 2^36 - 1 frames would ask for over 400 GB.
    oversized[21] |= 0x0F;
    std::fill(oversized.begin() + 22, oversized.begin() + 26, 0xFF);
    TestTools::WriteBytes(Path("oversized.zoqca"), oversized);

    // No file is written for "missing", so that name covers a source that does not exist.
    for (const char* name : {"missing", "flipped", "truncated", "header", "empty", "text", "oversized"})
        for (bool container : {false, true})
        {
            const std::string destination = Path(std::string("dest/") + name + ".zoqca");
            // RunJob would discard the job, which is still needed for its output path and log
            // text.
            VObjectRef<ZOQLACDecompressJob> job = MakeRef<ZOQLACDecompressJob>();
            job->SetPaths(Path(std::string(name) + ".zoqca").c_str(), destination.c_str(), container);
            EXPECT_FALSE(job->DoJob()) << name;
            // Asking the job for the path checks the .wav or .zoqlac name according to the flag.
            EXPECT_FALSE(std::filesystem::exists(job->OutputPath().StdString())) << name;
            // In the log text the source keeps its extension and the destination loses it, for
            // both output kinds and also after a failure.
            EXPECT_EQ(job->DescribeForLog().StdString(), "CopyDirectory, Src=" + Path(std::string(name) + ".zoqca") +
                                                             " Dst=" + Path(std::string("dest/") + name))
                << name;
        }
    // An output that cannot be written.
    EXPECT_FALSE(RunJob(Path("snare.zoqca"), Path("no/such/folder/snare.zoqca"), false));
    EXPECT_FALSE(RunJob(Path("snare.zoqca"), Path("no/such/folder/snare.zoqca"), true));
}

TEST_F(DecompressJob, ClassRecordAndJobOperations)
{
    VFoundation::VClass* cls = VFoundation::VClass::ClassForClassName("ZOQLACDecompressJob");
    // Has to be fatal, because the class record is dereferenced right after.
    ASSERT_EQ(cls, ZOQLACDecompressJob::TheClass());
    EXPECT_EQ(cls->Parent(), VFoundation::VJob::TheClass());
    VObjectRef<ZOQLACDecompressJob> job = VFoundation::VObjectRefCast<ZOQLACDecompressJob>(cls->NewInstance());
    ASSERT_TRUE(job);
    EXPECT_EQ(job->GetDelegate(), nullptr);
    EXPECT_EQ(job->JobProgress(), 0.0f);
    // Abort is accepted on a job that has not started, and the request stays visible through
    // IsAbortRequested.
    EXPECT_TRUE(job->AbortJob());
    EXPECT_TRUE(job->IsAbortRequested());
    job->SetPaths("/content/Kit/Snare.zoqca", "/Library/Kit/Snare.zoqca", true);
    // The output name is available from the paths alone, before DoJob has run.
    EXPECT_EQ(job->OutputPath().StdString(), "/Library/Kit/Snare.zoqlac");
    EXPECT_EQ(job->DescribeForLog().StdString(), "CopyDirectory, Src=/content/Kit/Snare.zoqca Dst=/Library/Kit/Snare");
}

TEST_F(DecompressJob, JobsOnSeveralThreadsShareNothing)
{
    const std::vector<int32_t> source = MakeContent("shared", "44100", "24", "2", "0.5");
    constexpr int kJobs = 4;
    std::vector<VObjectRef<ZOQLACDecompressJob>> jobs;
    for (int i = 0; i < kJobs; ++i)
    {
        // The jobs are made and given their paths before any thread starts, so the vector no
        // longer changes while threads read it. Jobs 0 and 2 write WAV files, 1 and 3 containers,
        // all from one source file.
        jobs.push_back(MakeRef<ZOQLACDecompressJob>());
        jobs.back()->SetPaths(Path("shared.zoqca").c_str(), Path("dest/shared" + std::to_string(i) + ".zoqca").c_str(),
                              i % 2 == 1);
    }
    bool results[kJobs] = {};
    std::vector<std::thread> threads;
    // The index is captured by value because the loop goes on changing it. Each thread writes only
    // its own element of results, and the main thread reads them after the joins, so no lock is
    // needed.
    for (int i = 0; i < kJobs; ++i)
        threads.emplace_back([&, i] { results[i] = jobs[size_t(i)]->DoJob(); });
    for (std::thread& t : threads)
        t.join();
    for (int i = 0; i < kJobs; ++i)
    {
        EXPECT_TRUE(results[i]) << i;
        EXPECT_TRUE(std::filesystem::exists(jobs[size_t(i)]->OutputPath().StdString())) << i;
    }
    ASSERT_EQ(TestTools::Run({"/usr/bin/sox", Path("dest/shared2.wav"), "-t", "s32", Path("out.raw")}), 0);
    EXPECT_TRUE(RawInt32s(Path("out.raw")) == source);
}

TEST_F(DecompressJob, AWorkspaceServesFilesOfEveryShapeAndGrowsOnlyToTheLargest)
{
    MakeContent("big", "44100", "24", "2", "1");
    MakeContent("small", "48000", "16", "1", "0.3");
    // Begins with the real FLAC marker, so a check of the first four bytes alone would not reject
    // it.
    TestTools::WriteText(Path("broken.zoqca"), "fLaC and then nothing");
    // Jobs get a pointer to this object, so it is declared outside the lambda and outlives each
    // job that uses it.
    ZOQLACDecodeWorkspace workspace;
    const auto run = [&](const std::string& name, const std::string& out, bool container, bool shared) {
        VObjectRef<ZOQLACDecompressJob> job = MakeRef<ZOQLACDecompressJob>();
        job->SetPaths(Path(name + ".zoqca").c_str(), Path("dest/" + out + ".zoqca").c_str(), container);
        if (shared) job->SetWorkspace(&workspace);
        return job->DoJob();
    };
    // These runs without a workspace provide the reference files for the comparisons at the end.
    // The WAV and container versions of "big" can share a name because their extensions differ.
    ASSERT_TRUE(run("big", "big-alone", false, false));
    ASSERT_TRUE(run("small", "small-alone", false, false));
    ASSERT_TRUE(run("big", "big-alone", true, false));

    ASSERT_TRUE(run("big", "big-1", false, true));
    const uint64_t held = workspace.HeldBytes();
    // 44,100 packed stereo frames.
    EXPECT_EQ(held, 44100u * 6);
    // 14,400 mono frames at 3 bytes take 43,200 bytes, far below the 264,600 held, so the buffer
    // must stay as it is.
    EXPECT_TRUE(run("small", "small-1", false, true));
    EXPECT_FALSE(run("broken", "broken", false, true));
    // Repeats the first file after a smaller and a broken one, to show that neither leaves
    // anything behind that changes the result.
    EXPECT_TRUE(run("big", "big-2", false, true));
    EXPECT_EQ(workspace.HeldBytes(), held);
    EXPECT_TRUE(run("big", "big-1", true, true)); // 32-bit samples grow it once
    EXPECT_TRUE(run("small", "small-2", false, true));
    // The container path needs 4 bytes a sample instead of 3, so the workspace grows from 264,600
    // to 352,800 bytes. The small file run afterwards must not shrink it.
    EXPECT_EQ(workspace.HeldBytes(), 44100u * 8);

    const auto bytes = [](const std::string& name) { return TestTools::ReadBytes(Path("dest/" + name)); };
    for (const char* name : {"big-1.wav", "big-2.wav"})
        EXPECT_TRUE(bytes(name) == bytes("big-alone.wav")) << name;
    // The small files were decoded into a buffer that had held longer ones, so leftover samples or
    // a wrong length would break the equality.
    for (const char* name : {"small-1.wav", "small-2.wav"})
        EXPECT_TRUE(bytes(name) == bytes("small-alone.wav")) << name;
    EXPECT_TRUE(bytes("big-1.zoqlac") == bytes("big-alone.zoqlac"));
    EXPECT_FALSE(std::filesystem::exists(Path("dest/broken.wav")));
}
