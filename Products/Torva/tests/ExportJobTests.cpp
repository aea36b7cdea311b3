// The offline export: what the files hold as sox and Python's wave read them,
// their lengths by pattern, engine, song, loop and tail, the three normalise
// modes, auto-crop, cancelling, the offline give-up, each error, and the lock
// road with a host thread that keeps calling processReplacing.
#include "ExportJob.h"
#include "FloatingPointRounding.h"
#include "Layer.h"
#include "Pad.h"
#include "SongSequencer.h"
#include "StepPattern.h"
#include "SoxProbe.h"
#include "TorvaAudioBlockFixture.h"
#include "Track.h"
#include "VoicePlaybackTestSupport.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <xmmintrin.h>

#include <algorithm>
#include <bit>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <functional>
#include <limits>
#include <sstream>
#include <thread>

namespace {

using namespace TorvaTest;
using VFoundation::SString;
using AO = AudioOutputs;

// What Python's wave module and soxi say of a file.
struct WavFacts
{
    int channels = 0;
    int bytesPerSample = 0;
    int rate = 0;
    // Stays -1 when the Python run prints nothing, because extraction from an exhausted stream
    // leaves the target as it was. An unreadable file therefore can't pass for one of zero frames.
    long frames = -1;
    int soxBits = 0;
    std::string soxType;
    // The first frame's two samples as 24-bit integers.
    long left = 0, right = 0;
};

// Asks two independent readers and fills the facts from what they print. Python's wave module
// gives the layout, the length and the first frame, and soxi gives the bit depth and file type. A
// header that just one of them accepts shows up as a field still at its default.
WavFacts Probe(const std::string& path)
{
    WavFacts facts;
    // The slices take bytes 0 to 2 as left and 3 to 5 as right, so the sample values mean
    // something for 24-bit stereo alone. A file without frames prints zeros for both instead of
    // failing on an empty slice.
    const std::string script = "import sys, wave\n"
                               "w = wave.open(sys.argv[1])\n"
                               "d = w.readframes(1)\n"
                               "s = lambda b: int.from_bytes(b, 'little', signed=True)\n"
                               "print(w.getnchannels(), w.getsampwidth(), w.getframerate(), w.getnframes(),\n"
                               "      s(d[0:3]) if d else 0, s(d[3:6]) if d else 0)\n";
    std::istringstream wave(TestTools::Capture({"/usr/bin/python3", "-c", script, path}));
    wave >> facts.channels >> facts.bytesPerSample >> facts.rate >> facts.frames >> facts.left >> facts.right;
    std::istringstream bits(TestTools::Capture({"/usr/bin/soxi", "-b", path}));
    bits >> facts.soxBits;
    std::istringstream type(TestTools::Capture({"/usr/bin/soxi", "-t", path}));
    type >> facts.soxType;
    return facts;
}



// Two to the 23rd, the magnitude of full scale in a signed 24-bit sample: a level of 0.25 is
// stored as 2097152.
constexpr long kSamplesPer24Bit = 8388608;

// A job whose render adds a script of its own to what the instrument gives,
// and that can stop at a chosen block until told to go on.
class ScriptedJob : public ExportJob
{
public:
    using Script = std::function<void(float** outputs, long position, unsigned frames)>;
    // Runs after the instrument has rendered the block, so what it writes replaces or joins the
    // instrument's output. The position is that of the block's first frame, counted from the job's
    // first block.
    Script script;
    // Counted from 0, so 3 stops the job in its fourth block. The default of -1 matches no block.
    int holdAtBlock = -1;
    // Set by the rendering thread once it is parked inside a block. A test waits for it before
    // looking at the instrument in mid-export, then sets release to let the render go on.
    std::atomic<bool> held{false};
    std::atomic<bool> release{false};
    // The control register bits of the rendered blocks, or-ed together. It is a plain integer, so
    // a test reads it after joining the thread that rendered.
    unsigned floatingPointSeen = 0;

protected:
    void RenderBlock(float** inputs, float** outputs, unsigned frames) noexcept override
    {
        // Refreshed before the base render, which runs next and must already find it current: true
        // just when a script is going to write into the output buffers.
        m_writesOutputs = static_cast<bool>(script);
        ExportJob::RenderBlock(inputs, outputs, frames);
        // The control register belongs to the running thread, so it has to be read here, on the
        // thread that renders. Reading it from the test's own thread would tell nothing about the
        // render.
        floatingPointSeen |= _mm_getcsr();
        if (script) script(outputs, m_position, frames);
        // The block is already rendered and scripted when the job parks, but m_position hasn't
        // moved on yet. The count goes up whether or not the block matches.
        if (m_blocks++ == holdAtBlock)
        {
            // Stored before the wait begins. A test that sees it knows the job is inside its
            // render and stays there until release is set, so what it then reads of the instrument
            // isn't racing a running block.
            held = true;
            while (!release.load()) std::this_thread::yield();
        }
        m_position += frames;
    }

private:
    long m_position = 0;
    int m_blocks = 0;
};

class Notices : public VFoundation::IVJobDelegate
{
public:
    void JobQueued(VFoundation::VJobServer*, VFoundation::VJob*) override {}
    void JobStarted(VFoundation::VJobServer*, VFoundation::VJob*) override {}
    void JobCompleted(VFoundation::VJobServer*, VFoundation::VJob*) override { completed = true; }
    void JobAborted(VFoundation::VJobServer*, VFoundation::VJob*) override { aborted = true; }
    void JobReleasing(VFoundation::VJobServer*, VFoundation::VJob*) override {}
    std::atomic<bool> completed{false}, aborted{false};
};

// Gives each test an instrument at 120 beats a minute with the patterns of its eight engines off
// and one constant on sub output 1's left channel. Lengths follow from the tempo: 16 sixteenths
// are 4 quarter notes, 2 seconds, 88200 frames at 44100 Hz. A test switches on the engines it
// wants, binds a job and runs it beside a host thread.
class ExportTest : public BlockTest
{
protected:
    // A power of two, so it is exact both as a float and as a 24-bit integer, and tests can
    // compare it with equality.
    static constexpr float kLevel = 0.25f;

    void SetUp() override
    {
        BlockTest::SetUp();
        HostTime().tempo = 120.0;
        // The host's tempo field counts only while this flag is set. The block that follows lets
        // the instrument take the tempo over before a test computes a length from it.
        HostTime().flags = kVstTempoValid;
        Block(256);
        // An engine whose pattern is off doesn't count towards the export's length, so a test
        // starts from nothing and adds what it needs by calling Pattern.
        for (int e = 0; e < 8; ++e) State(e).SetPatternPower(false);
        // A constant into sub output 1's left channel, as a voice would
        // (the master bus writes the master pair itself).
        m_probe.SetTestOutput(2, kLevel);
        m_folder = TestTools::TempPath("exports");
        fs::create_directories(m_folder);
    }
    void TearDown() override
    {
        // Comes first so that no host block runs while the lock state is checked and the fixture
        // is taken down. Most tests have stopped the host by now or never started it, so stopping
        // has to work with no thread running.
        StopHost();
        EXPECT_FALSE(m_torva->IsSynthThreadLocked()) << "every way out gives the audio side back";
        EXPECT_FALSE(m_torva->IsAudioSideHeld());
        BlockTest::TearDown();
    }

    // The host's audio thread, as in a real-time playback.
    void StartHost() { StartAudio(256, std::chrono::microseconds(500)); }
    // Also reached from TearDown after a test has already called it.
    void StopHost() { StopAudio(); }
    // Engine e plays its current pattern of that many steps at that resolution.
    void Pattern(int e, int steps, StepPattern::Resolution resolution, unsigned num = 1, unsigned den = 1)
    {
        StepPattern* pattern = m_torva->GetPattern(e, State(e).GetCurrentPattern());
        // A failed assertion here leaves this helper, not the calling test, which goes on with the
        // engine unchanged and its pattern still off.
        ASSERT_NE(pattern, nullptr);
        pattern->SetNumberOfSteps(steps, true);
        pattern->SetResolution(resolution);
        // The ratio speeds the engine up, so the length is divided by it: 16 eighths last 176400
        // frames at 1/1 and 88200 at 2/1. The defaults put an earlier ratio back to 1/1.
        m_torva->GetEngine(e)->SetTempoNumerator(num);
        m_torva->GetEngine(e)->SetTempoDenominator(den);
        // Power is on when this returns. A test that wants the engine set up but silent has to
        // switch it off afterwards.
        State(e).SetPatternPower(true);
    }
    std::string Path(const std::string& name) const { return m_folder + "/" + name; }
    void Bind(ExportJob& job)
    {
        // The same instrument serves in two roles, as the object that renders and as the way to
        // send it messages. The job checks them separately, and the failure test takes them away
        // one at a time.
        job.SetTorva(m_torva);
        job.SetEditorDelegate(m_torva);
    }
    // Sets up one mixed file from sub output 1, the output that carries the test constant. Engines
    // are numbered 0 to 7, and the default of 8 stands for all of them together. The job is bound
    // here, so a test that wants a binding missing removes it after this call.
    bool Mixdown(ExportJob& job, const std::string& name, int engine = 8, bool song = false)
    {
        Bind(job);
        return job.InitializeMultiExport(song, {AO::kSubOutput1}, {SString(Path(name))}, true, engine);
    }
    // The job on this thread while the host thread runs.
    bool Run(ExportJob& job)
    {
        // The job gets the audio side from a running host block, so the host has to be playing
        // before DoJob. Without it the job waits, gives up and returns false.
        StartHost();
        const bool done = job.DoJob();
        // Stopped before returning, so the caller can inspect the instrument and run blocks of its
        // own without a second audio thread.
        StopHost();
        return done;
    }

    std::string m_folder;
};

TEST_F(ExportTest, WritesStereo24BitPcmAtTheInstanceRate)
{
    Pattern(0, 16, StepPattern::Sixteenth);
    auto job = VFoundation::MakeRef<ExportJob>();
    ASSERT_TRUE(Mixdown(*job, "All Mixdown.wav"));
    ASSERT_TRUE(Run(*job)) << job->GetErrorText().CString();
    EXPECT_TRUE(job->IsFatalError()) << "the buffers are gone after a written export";
    EXPECT_GE(job->JobProgress(), 1.0f);

    const WavFacts facts = Probe(Path("All Mixdown.wav"));
    EXPECT_EQ(facts.channels, 2);
    EXPECT_EQ(facts.bytesPerSample, 3);
    EXPECT_EQ(facts.rate, 44100);
    EXPECT_EQ(facts.frames, 88200);
    EXPECT_EQ(facts.soxBits, 24);
    EXPECT_EQ(facts.soxType, "wav");
    // 0.25 of full scale is 2097152. The tolerance of one step leaves room for the writer's
    // rounding and for a scale of 8388607.
    EXPECT_NEAR(facts.left, long(kLevel * kSamplesPer24Bit), 1);
    // The constant goes into the left channel alone, so a swapped or doubled channel would show
    // here.
    EXPECT_EQ(facts.right, 0);
}

TEST_F(ExportTest, LengthsAndLoopFilesFollowPatternEngineSongLoopAndTail)
{
    using R = StepPattern::Resolution;
    // One engine's settings for a case. The ratio num/den multiplies the tempo, and power decides
    // whether the engine's length counts at all.
    struct Engine
    {
        int index, steps;
        R resolution;
        unsigned num = 1, den = 1;
        bool power = true;
    };
    struct Case
    {
        const char* what;
        std::vector<Engine> engines;
        int chosen = 8;
        // Quarter notes of song. A negative value exports patterns instead. At 120 beats a minute
        // 8.5 quarters are 4.25 seconds, 187425 frames.
        double songQN = -1.0;
        bool loop = false;
        // In seconds: 0.5 adds 22050 frames to the base file, or, in loop mode, the tail becomes a
        // file of its own.
        double tail = 0.0;
        // Files by suffix ("" the base) and frames; -1: not written.
        long start = -1, base = -1, tailFile = -1;
    };
    // Lengths are quarter notes times 22050 frames. Sixteen sixteenth triplets are 16/6 quarters,
    // 58800 frames, and 32 sixteenths are 8 quarters, 176400. In loop mode the main length appears
    // twice, as the start file and as the base file, and parts of zero length leave no file.
    const Case cases[] = {
        {"16 sixteenths", {{0, 16, R::Sixteenth}}, 8, -1, false, 0, -1, 88200},
        {"16 eighths", {{0, 16, R::Eighth}}, 8, -1, false, 0, -1, 176400},
        {"16 eighths at twice the tempo", {{0, 16, R::Eighth, 2, 1}}, 8, -1, false, 0, -1, 88200},
        {"sixteenth triplets", {{0, 16, R::SixteenthTriplet}}, 8, -1, false, 0, -1, 58800},
        {"the longest engine; power off does not count",
         {{0, 16, R::Sixteenth}, {1, 32, R::Sixteenth}, {2, 64, R::Sixteenth, 1, 1, false}}, 8, -1, false, 0, -1,
         176400},
        {"one engine", {{0, 64, R::Sixteenth}, {3, 32, R::Sixteenth}}, 3, -1, false, 0, -1, 176400},
        {"the song", {{0, 64, R::Sixteenth}}, 8, 8.5, false, 0, -1, 187425},
        {"a tail", {{0, 16, R::Sixteenth}}, 8, -1, false, 0.5, -1, 88200 + 22050},
        {"loop with a tail", {{0, 16, R::Sixteenth}}, 8, -1, true, 1.0, 88200, 88200, 44100},
        {"loop without a tail", {{0, 16, R::Sixteenth}}, 8, -1, true, 0, 88200, 88200, -1},
        {"loop of nothing but a tail", {}, 8, -1, true, 1.0, -1, -1, 44100},
    };
    int n = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // The cases share one instrument, so what the last one left has to go. Pattern puts steps,
        // resolution and tempo ratio back to plain values but also turns the power on, hence the
        // switch-off after it.
        for (int e = 0; e < 8; ++e) Pattern(e, 16, R::Sixteenth), State(e).SetPatternPower(false);
        for (const Engine& e : c.engines)
        {
            Pattern(e.index, e.steps, e.resolution, e.num, e.den);
            // Pattern has just turned the engine on. This applies the case's own choice, such as
            // the 64-step engine that must not lengthen the export because it is off.
            State(e.index).SetPatternPower(e.power);
        }
        // The song: one part on track 0 as long as the case asks.
        m_torva->GetSongEditorDelegate()->Reset();
        if (c.songQN > 0.0)
            m_torva->PostMessageToSynthImmediate(MessageType::e_songAddPart, 0, -1, -1, 0, -1, -1, 0.0, c.songQN, 0.0);
        // Confirms that the part has arrived before the export relies on it. A pattern case's -1
        // becomes 0 here, the length of the song just reset.
        ASSERT_DOUBLE_EQ(m_torva->GetSongEditorDelegate()->GetSongLengthQN(), std::max(c.songQN, 0.0));
        // A fresh name per case. With a reused one, a file left by an earlier case would hide that
        // this case wrote none.
        const std::string name = "case" + std::to_string(n++);
        ExportJob job;
        ASSERT_TRUE(Mixdown(job, name + ".wav", c.chosen, c.songQN >= 0));
        job.SetLoopMode(c.loop);
        job.SetTailLength(c.tail);
        ASSERT_TRUE(Run(job)) << job.GetErrorText().CString();
        // A missing file counts as -1 frames, which is how the table says that a file must not be
        // written.
        EXPECT_EQ(TestTools::SoxFrames(Path(name + "_start.wav")), c.start);
        EXPECT_EQ(TestTools::SoxFrames(Path(name + ".wav")), c.base);
        EXPECT_EQ(TestTools::SoxFrames(Path(name + "_tail.wav")), c.tailFile);
    }
}

TEST_F(ExportTest, OneFilePerOutputTakesItsOwnPair)
{
    Pattern(0, 16, StepPattern::Sixteenth);
    // Outputs are numbered in pairs: 0 and 1 are the master, 2 and 3 sub output 1. This one is the
    // right channel, so the check below also tells the two sides of a pair apart.
    m_probe.SetTestOutput(3, kLevel); // Sub output 1's right channel
    ExportJob job;
    Bind(job);
    // With the mixdown flag off, paths and outputs pair up by position and every output gets a
    // file of the full length, silent or not.
    ASSERT_TRUE(job.InitializeMultiExport(
        false, {AO::kMaster, AO::kSubOutput1, AO::kSubOutput32},
        {SString(Path("All Master.wav")), SString(Path("All Sub output 1.wav")), SString(Path("All 32.wav"))},
        false, 8));
    ASSERT_TRUE(Run(job)) << job.GetErrorText().CString();
    const WavFacts master = Probe(Path("All Master.wav"));
    const WavFacts sub = Probe(Path("All Sub output 1.wav"));
    const WavFacts last = Probe(Path("All 32.wav"));
    EXPECT_EQ(master.frames, 88200);
    EXPECT_EQ(sub.frames, 88200);
    EXPECT_EQ(master.left, 0);
    EXPECT_NEAR(sub.right, long(kLevel * kSamplesPer24Bit), 1);
    EXPECT_EQ(last.right, 0) << "sub output 32 is heard as Master";

    ExportJob refused;
    Bind(refused);
    // The number of paths has to fit the mode. A mixdown takes exactly one path, and separate
    // files take one per output, so two paths for a mixdown and one path for two outputs are both
    // turned down at set-up.
    EXPECT_FALSE(refused.InitializeMultiExport(false, {AO::kMaster}, {SString("a.wav"), SString("b.wav")}, true, 8));
    EXPECT_FALSE(refused.InitializeMultiExport(false, {AO::kMaster, AO::kSubOutput1}, {SString("a.wav")}, false, 8));
}

TEST_F(ExportTest, NormaliseModesScaleByOneCommonFactorOrAsk)
{
    Pattern(0, 16, StepPattern::Sixteenth);
    struct Case
    {
        ExportJob::NormalizeMode mode;
        float level;
        bool asks;
        double peak; // of the written file
    };
    // Normalising brings the peak to 0.998. A level of 2.0 is scaled by 0.499 and one of 0.5 by
    // 1.996. The two modes that depend on clipping leave 0.5 as it is, because it doesn't exceed
    // full scale.
    const Case cases[] = {
        {ExportJob::kPromptIfClipping, 0.5f, false, 0.5},    {ExportJob::kNormalizeIfClipping, 0.5f, false, 0.5},
        {ExportJob::kNormalizeIfClipping, 2.0f, false, 0.998}, {ExportJob::kAlwaysNormalize, 0.5f, false, 0.998},
        {ExportJob::kPromptIfClipping, 2.0f, true, 0.998},
    };
    int n = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(n);
        m_probe.SetTestOutput(2, c.level);
        const std::string name = "norm" + std::to_string(n++) + ".wav";
        ExportJob job;
        ASSERT_TRUE(Mixdown(job, name));
        job.SetNormalizeMode(c.mode);
        // False has two meanings here, a failure or a question for the user. IsFatalError tells
        // them apart: while it is false the rendered audio is still there and the export can be
        // completed.
        const bool done = Run(job);
        EXPECT_EQ(done, !c.asks) << job.GetErrorText().CString();
        if (c.asks)
        {
            EXPECT_FALSE(job.IsFatalError()) << "the buffers stay for the question";
            EXPECT_STREQ(job.GetErrorText().CString(), "");
            EXPECT_FALSE(fs::exists(Path(name)));
            std::vector<uint32_t> clips;
            std::vector<float> peaks;
            uint64_t total = 0;
            job.GetClippedSampleDetails(clips, peaks, total);
            // Clips are counted in samples. Just the left channel sounds, so 88200 of them clip,
            // while the total below covers both channels, 176400.
            EXPECT_EQ(clips, std::vector<uint32_t>{88200});
            EXPECT_EQ(peaks, std::vector<float>{2.0f});
            EXPECT_EQ(total, 2u * 88200u);
            // The answer true normalises, so this file ends at the same 0.998 peak as the others.
            // Completing gives up the buffers, after which the job reports itself as fatal even
            // though the file was written.
            ASSERT_TRUE(job.CompleteExportAfterPrompt(true));
            EXPECT_TRUE(job.IsFatalError());
        }
        // One 24-bit step is about 1.2e-7, so the tolerance is some seventeen steps.
        EXPECT_NEAR(TestTools::SoxPeak(Path(name)), c.peak, 2e-6);
    }
}

TEST_F(ExportTest, AMixdownClipsWhereItsOutputsSumPastFullScale)
{
    // The same output twice: each alone stays under full scale, the sum does not.
    Pattern(0, 16, StepPattern::Sixteenth);
    m_probe.SetTestOutput(2, 0.6f);
    ExportJob job;
    Bind(job);
    // Listing one output twice makes the mix add it to itself. Neither 0.6 clips alone, so the
    // clips can be found only if the sum of 1.2 is measured, not the separate outputs.
    ASSERT_TRUE(job.InitializeMultiExport(false, {AO::kSubOutput1, AO::kSubOutput1}, {SString(Path("sum.wav"))},
                                          true, 8));
    EXPECT_FALSE(Run(job)) << "the prompt asks about the sum's clips";
    std::vector<uint32_t> clips;
    std::vector<float> peaks;
    uint64_t total = 0;
    job.GetClippedSampleDetails(clips, peaks, total);
    EXPECT_EQ(clips, std::vector<uint32_t>{88200});
    // Written as the float additions of a mix that starts from zero, because the comparison is
    // exact and a literal 1.2f could differ from the sum in its last bit.
    EXPECT_EQ(peaks, std::vector<float>{0.0f + 0.6f + 0.6f});
    ASSERT_TRUE(job.CompleteExportAfterPrompt(false));
}

// The peak and clip scan gives what one running max over every sample gives:
// a peak in the lanes or in the tail past them, negative samples, a NaN,
// and a peak already above every sample.
TEST(ExportPeak, TheScanMatchesOneRunningMaxWhereverThePeakSits)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case
    {
        const char* what;
        unsigned frames;
        std::vector<std::pair<unsigned, float>> samples;
        float peak; // before the scan
    };
    // The frame counts mix multiples of 16 with lengths that leave a remainder, and one is shorter
    // than a group of lanes. In "clips in both" the sample of exactly 1.0 isn't a clip, which
    // leaves three: 2.0, -1.25 and 3.0.
    const Case cases[] = {
        {"a peak in the lanes", 64, {{13, -0.75f}, {40, 0.5f}}, 0.0f},
        {"a peak in the tail", 21, {{3, 0.25f}, {20, -1.5f}}, 0.0f},
        {"clips in both", 35, {{0, 2.0f}, {7, -1.25f}, {33, 1.0f}, {34, 3.0f}}, 0.0f},
        {"a NaN in the lanes and the tail", 19, {{2, nan}, {17, nan}, {9, 0.125f}}, 0.0f},
        {"a peak kept from before", 16, {{5, 0.5f}}, 0.875f},
        {"fewer frames than lanes", 3, {{1, -0.0625f}}, 0.0f},
    };
    for (const Case& c : cases)
    {
        std::vector<float> samples(c.frames, 0.0f);
        for (const auto& [at, value] : c.samples) samples[at] = value;
        float expectedPeak = c.peak;
        uint32_t expectedClips = 0;
        for (const float s : samples)
        {
            // The order of the arguments matters. std::max returns its first one when the
            // comparison is false, as it is with a NaN, so a NaN leaves the running peak alone.
            // Swapped, the NaN would become the peak.
            expectedPeak = std::max(expectedPeak, std::fabs(s));
            expectedClips += std::fabs(s) > 1.0f ? 1u : 0u;
        }
        float peak = c.peak;
        // Starts at 5 to show that the scan adds to the count it is given. The peak carries over
        // in the same way, so a long render can be measured piece by piece.
        uint32_t clips = 5;
        ExportJob::MeasurePeak(samples.data(), c.frames, peak, clips);
        EXPECT_EQ(peak, expectedPeak) << c.what;
        EXPECT_EQ(clips, 5 + expectedClips) << c.what;
    }
}

TEST_F(ExportTest, StemsKeepTheirBalanceWhenNormalised)
{
    Pattern(0, 16, StepPattern::Sixteenth);
    // Silences the fixture's constant, so that the script below is the one source of sound.
    m_probe.SetTestOutput(-1, 0.0f);
    ScriptedJob job;
    job.script = [](float** out, long, unsigned frames) {
        // Outputs 0 and 2 are the left channels of the master and of sub output 1. The loudest
        // file sets the factor for both: 0.998 / 2.0 is 0.499, which takes the quieter one from
        // 0.5 to 0.2495. Scaled on its own, the second file would reach 0.998 too and the balance
        // would be lost.
        for (unsigned f = 0; f < frames; ++f) out[0][f] = 2.0f, out[2][f] = 0.5f;
    };
    Bind(job);
    ASSERT_TRUE(job.InitializeMultiExport(false, {AO::kMaster, AO::kSubOutput1},
                                          {SString(Path("a.wav")), SString(Path("b.wav"))}, false, 8));
    job.SetNormalizeMode(ExportJob::kAlwaysNormalize);
    ASSERT_TRUE(Run(job)) << job.GetErrorText().CString();
    EXPECT_NEAR(TestTools::SoxPeak(Path("a.wav")), 0.998, 2e-6);
    EXPECT_NEAR(TestTools::SoxPeak(Path("b.wav")), 0.2495, 2e-6);
}

TEST_F(ExportTest, AutoCropCutsTheTailAfterTheLastAudibleFrameOfAllFiles)
{
    // Two seconds of pattern, one second of tail and a fade of 10 ms.
    constexpr long kMain = 88200, kTail = 44100, kFade = 441;
    Pattern(0, 16, StepPattern::Sixteenth);
    m_probe.SetTestOutput(-1, 0.0f);
    struct Case
    {
        const char* what;
        long soundUntilA, soundUntilB; // one past the last audible frame of each stem; -1 one file
        long frames;
    };
    // The cut lies 441 frames past the last audible frame. Sound until kMain + 1000 has that frame
    // at kMain + 999, which gives 89640. With sound until 100 frames before the end the fade
    // wouldn't fit, so the whole 132300 stay. A tail without sound is dropped entirely, with no
    // fade added.
    const Case cases[] = {
        {"a silent tail goes whole", kMain, -1, kMain},
        {"cut with a fade", kMain + 1000, -1, kMain + 999 + kFade},
        {"within the fade of the end: kept", kMain + kTail - 100, -1, kMain + kTail},
        {"stems: the latest sound of any", kMain, kMain + 1000, kMain + 999 + kFade},
    };
    int n = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        const bool stems = c.soundUntilB >= 0;
        ScriptedJob job;
        job.script = [&c](float** out, long position, unsigned frames) {
            for (unsigned f = 0; f < frames; ++f)
            {
                out[0][f] = position + f < c.soundUntilA ? 0.5f : 0.0f;
                // The second stem sounds on its right channel, so the search for the last audible
                // frame has to look at both sides of a pair. A limit of -1 lies before every
                // position and keeps this output silent.
                out[3][f] = position + f < c.soundUntilB ? 0.5f : 0.0f;
            }
        };
        Bind(job);
        const std::string a = Path("crop" + std::to_string(n) + "a.wav");
        // The counter moves on here, after the first name has used it, so the two files of a case
        // share a number.
        const std::string b = Path("crop" + std::to_string(n++) + "b.wav");
        if (stems)
            ASSERT_TRUE(job.InitializeMultiExport(false, {AO::kMaster, AO::kSubOutput1}, {SString(a), SString(b)},
                                                  false, 8));
        else
            ASSERT_TRUE(job.InitializeMultiExport(false, {AO::kMaster}, {SString(a)}, true, 8));
        job.SetTailLength(1.0);
        job.SetAutoCropMode(true);
        ASSERT_TRUE(Run(job)) << job.GetErrorText().CString();
        EXPECT_EQ(TestTools::SoxFrames(a), c.frames);
        if (stems)
        {
            EXPECT_EQ(TestTools::SoxFrames(b), c.frames);
        }
    }
}

// Each spool's room is reserved at its full size where the file system can,
// its size kept; where the reservation is refused the export writes the same
// files: stems, their tail cropped from the spool's end.
TEST_F(ExportTest, ASpoolThatCannotBeReservedWritesTheSameFiles)
{
    constexpr long kSoundUntil = 88200 + 5000;
    Pattern(0, 16, StepPattern::Sixteenth);
    m_probe.SetTestOutput(-1, 0.0f);
    // Watches the reservation from inside. It either refuses as a file system without the feature
    // would, or passes the request on and records what the open file looks like straight
    // afterwards, before audio is written into it.
    class Reserving : public ScriptedJob
    {
    public:
        bool refuse = false;
        std::vector<uint64_t> asked, sizes;
        bool roomShort = false;

    protected:
        // The return value tells the job whether the room is there. A refusal isn't an error for
        // the export, which must go on and write the same files.
        bool ReserveSpool(int fd, uint64_t bytes) override
        {
            if (refuse)
            {
                // The caller may look at errno after a false return, so it is set as a failed
                // system call would leave it.
                errno = EOPNOTSUPP;
                return false;
            }
            const bool reserved = ExportJob::ReserveSpool(fd, bytes);
            struct stat info {};
            EXPECT_EQ(::fstat(fd, &info), 0);
            asked.push_back(bytes);
            sizes.push_back(static_cast<uint64_t>(info.st_size));
            // st_blocks counts units of 512 bytes. The room is compared only when the reservation
            // is said to have worked, since a refused one promises nothing.
            roomShort = roomShort || (reserved && static_cast<uint64_t>(info.st_blocks) * 512 < bytes);
            return reserved;
        }
    };
    std::vector<std::vector<uint8_t>> files[2];
    for (const bool refuse : {false, true})
    {
        SCOPED_TRACE(refuse ? "refused" : "reserved");
        Reserving job;
        job.refuse = refuse;
        job.script = [](float** out, long position, unsigned frames) {
            for (unsigned f = 0; f < frames; ++f)
            {
                // The samples below step through a long pattern that differs between the outputs,
                // so a block that is lost, repeated or moved changes the bytes of the file. Values
                // stay within half of full scale, which keeps the clipping question out of the
                // run.
                const long at = position + static_cast<long>(f);
                out[0][f] = at < kSoundUntil ? static_cast<float>(at * 37 % 1000) / 1000.0f - 0.5f : 0.0f;
                out[3][f] = at < kSoundUntil ? static_cast<float>(at * 11 % 700) / 1400.0f : 0.0f;
            }
        };
        Bind(job);
        const std::string tag = refuse ? "refused" : "reserved";
        const std::string a = Path(tag + " a.wav"), b = Path(tag + " b.wav");
        ASSERT_TRUE(
            job.InitializeMultiExport(false, {AO::kMaster, AO::kSubOutput1}, {SString(a), SString(b)}, false, 8));
        job.SetTailLength(0.5);
        job.SetAutoCropMode(true);
        ASSERT_TRUE(Run(job)) << job.GetErrorText().CString();
        // The last audible frame is 93199. With 441 frames of fade after it the file has 93640 of
        // the 110250 rendered.
        EXPECT_EQ(TestTools::SoxFrames(a), kSoundUntil - 1 + 441);
        files[refuse] = {TestTools::ReadBytes(a), TestTools::ReadBytes(b)};
        if (refuse) continue;
        // Both channels of the whole length, at the least.
        ASSERT_EQ(job.asked.size(), 2u);
        // The whole length is 110250 frames, which is 882000 bytes for two channels of floats. The
        // reservation is made before cropping, so it has to cover the full tail.
        for (const uint64_t bytes : job.asked) EXPECT_GE(bytes, (88200 + 22050) * 2 * sizeof(float));
        EXPECT_EQ(job.sizes, (std::vector<uint64_t>{0, 0})) << "the spools keep their size";
        EXPECT_FALSE(job.roomShort);
    }
    EXPECT_EQ(files[0], files[1]);
}

TEST_F(ExportTest, CancellingWritesNothingAndGivesEverythingBack)
{
    Pattern(0, 16, StepPattern::Sixteenth);
    // A mute on one engine and a solo on another: exporting engine 0 alone has to override both
    // for the render and then restore them without mixing them up.
    m_torva->GetEngine(1)->SetMuteStatus(true);
    m_torva->GetEngine(2)->SetSoloStatus(true);
    m_torva->GetMetronome().SetMuteStatus(false);
    m_torva->GetTransportTimeInfo().SetMetronomeOn(true);
    // What the render resets: a step position, a pad's lanes and meter.
    State(3).SetCurrentStep(11, 5);
    const uint32_t lanes[] = {4, 9};
    State(3).GetPadState(6).SetTrackAutomationType(lanes, 2);
    State(3).GetPadState(6).UpdateLevels(0, 0.5f, 0, 0.25f);
    Notices notices;
    auto job = VFoundation::MakeRef<ScriptedJob>();
    // Parks the job early in the render, so the cancel arrives with most of the length still to
    // go.
    job->holdAtBlock = 3;
    Bind(*job);
    ASSERT_TRUE(job->InitializeMultiExport(false, {AO::kSubOutput1}, {SString(Path("never.wav"))}, true, 0));
    job->SetTailLength(2.0);

    StartHost();
    std::thread worker([&] { EXPECT_TRUE(job->DoJob()) << "a cancelled export counts as finished"; });
    while (!job->held) std::this_thread::yield();
    EXPECT_TRUE(m_torva->IsSynthThreadLocked());
    // In mid-render, engine 2 is muted and engine 1 isn't soloed: the user's solo has given way to
    // engine 0, the one being exported.
    EXPECT_TRUE(m_torva->GetEngine(1)->IsSoloed() == false && m_torva->GetEngine(2)->IsMuted());
    EXPECT_TRUE(m_torva->HoldsExportSavedState());
    EXPECT_EQ(State(3).GetPadState(6).GetTrackAutoType().Size(), 0u) << "the render starts from initial states";
    // Abort comes before release. The other way round, the job could run on for some blocks, or
    // even to its end, before the request reached it.
    job->AbortJob();
    job->release = true;
    worker.join();
    StopHost();

    EXPECT_LT(job->JobProgress(), 0.5f);
    // A cancelled job can't be completed later, so it counts as fatal, but the error text stays
    // empty because nothing went wrong.
    EXPECT_TRUE(job->IsFatalError());
    EXPECT_STREQ(job->GetErrorText().CString(), "");
    EXPECT_FALSE(fs::exists(Path("never.wav")));
    EXPECT_TRUE(m_torva->GetEngine(1)->IsMuted());
    EXPECT_FALSE(m_torva->GetEngine(2)->IsMuted());
    EXPECT_TRUE(m_torva->GetEngine(2)->IsSoloed());
    EXPECT_FALSE(m_torva->GetMetronome().IsMuted());
    EXPECT_FALSE(m_torva->GetTransportTimeInfo().IsPlaying());
    EXPECT_EQ(State(3).GetCurrentStep(5), 11);
    const TrackAutomationTypes& back = State(3).GetPadState(6).GetTrackAutoType();
    ASSERT_EQ(back.Size(), 2u);
    EXPECT_EQ(back[1], 9u);
    EXPECT_EQ(State(3).GetPadState(6).GetLevel(0), 0.5f);
    EXPECT_FALSE(m_torva->HoldsExportSavedState()) << "the saved states go once they are back";
    Block(256);
    EXPECT_EQ(m_host.Output(2)[0], kLevel) << "the next block is audible";
    m_torva->GetEngine(1)->SetMuteStatus(false);
    m_torva->GetEngine(2)->SetSoloStatus(false);
}

TEST_F(ExportTest, TheHostsMIDIAndParameterChangesDuringTheExportWaitForItsEnd)
{
    // The host keeps sending while its blocks are silenced: the export must
    // not take any of it (on the job thread, by a count that depends on
    // timing), nor the host's silenced blocks push it into the bindings the
    // export renders from.
    Pattern(0, 16, StepPattern::Sixteenth);
    std::atomic<int> taken{0};
    auto job = VFoundation::MakeRef<ScriptedJob>();
    // The question is put in the first block too but not counted there. The host has been playing
    // since before the job took the audio side, so a controller handled in that time may still be
    // reported.
    job->script = [&](float**, long position, unsigned) {
        int channel = 0;
        const bool moved = m_torva->GetLastMIDICCDetails(channel) != -1;
        if (position > 0 && moved) taken.fetch_add(1);
    };
    ASSERT_TRUE(Mixdown(*job, "busy host.wav"));
    int block = 0;
    StartAudio(256, std::chrono::microseconds(500), [&block](VST2TestHost& host) {
        // Both values alternate from block to block, so what the host sends is a change each time
        // and can't be dropped as a repeat.
        const bool odd = ++block % 2 != 0;
        host.ClearEvents();
        host.AddMidiEvent(3, 0xB0, 7, odd ? 64 : 65);
        host.SendEvents();
        host.Effect()->setParameter(host.Effect(), 5, odd ? 0.25f : 0.75f);
    });
    const bool done = job->DoJob();
    StopHost();
    ASSERT_TRUE(done) << job->GetErrorText().CString();
    EXPECT_EQ(taken.load(), 0) << "a controller or parameter change acted during the export";
    // One ordinary block after the export. The parameter change and MIDI that were held back must
    // be gone after it, not stay queued.
    Block(256);
    EXPECT_FALSE(m_torva->IsHostParameterChanged(5)) << "a host block takes what waited";
    EXPECT_EQ(m_torva->GetStoredMIDIEventCount(), 0);
}

TEST_F(ExportTest, AnInPlaceHostPlayingInputBesideTheExportIsMeteredAndLeavesTheRenderAlone)
{
    // The host's silenced blocks run beside the export's on another thread:
    // they meter the input and clear the host's buffers but write nothing
    // the export's blocks read (its input copies, its silence flag).
    Pattern(0, 16, StepPattern::Sixteenth);
    // The reference file, rendered beside a host with silent input. The second export has to match
    // it byte for byte, so the slightest leak from the host's blocks into the render shows.
    ExportJob quiet;
    ASSERT_TRUE(Mixdown(quiet, "quiet host.wav"));
    StartAudio(256, std::chrono::microseconds(500));
    ASSERT_TRUE(quiet.DoJob()) << quiet.GetErrorText().CString();
    StopHost();

    // Input and output now share their buffers, so a silenced block that clears its outputs also
    // wipes its input. The callback below therefore fills the input again for each block.
    m_host.SetInPlace(true);
    ExportJob busy;
    ASSERT_TRUE(Mixdown(busy, "busy host.wav"));
    StartAudio(256, std::chrono::microseconds(500), [](VST2TestHost& host) {
        for (int c = 0; c < 2; ++c) std::fill_n(host.Input(c), 256, 0.5f);
    });
    const bool done = busy.DoJob();
    StopHost();
    ASSERT_TRUE(done) << busy.GetErrorText().CString();
    float left = 0.0f, right = 0.0f;
    // Read after the host thread has stopped, so these are the levels its last block metered.
    m_torva->GetMasterInputLevels(left, right);
    EXPECT_EQ(left, 0.5f);
    EXPECT_EQ(right, 0.5f);
    EXPECT_EQ(TestTools::ReadBytes(Path("busy host.wav")), TestTools::ReadBytes(Path("quiet host.wav")));
}

TEST_F(ExportTest, WithoutHostBlocksTheJobGivesUpAfter750msAndLaterBlocksAreUnlocked)
{
    Pattern(0, 16, StepPattern::Sixteenth);
    ExportJob job;
    ASSERT_TRUE(Mixdown(job, "offline.wav"));
    // A steady clock, so that a change of the system time during the wait can't distort the
    // measurement.
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(job.DoJob());
    // Just the lower bound is checked, because a busy machine may stretch the wait.
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(750));
    EXPECT_STREQ(job.GetErrorText().CString(),
                 "Failed to gain control of the process thread - Its possible the host is bouncing in offline mode. "
                 "Please make sure we are in real time playback mode!");
    EXPECT_FALSE(fs::exists(Path("offline.wav")));
    // The host comes back: its first block meets the late lock and its unlock.
    Block(256);
    Block(256);
    EXPECT_FALSE(m_torva->IsSynthThreadLocked());
    EXPECT_EQ(m_host.Output(2)[0], kLevel);
}

TEST_F(ExportTest, TheHoldersLastDrainStopsAtItsUnlock)
{
    // What the job's way back relies on: after its unlock the audio thread may
    // run again, so the job thread handles nothing behind it.
    const VFoundation::SValue none(0);
    auto send = [&](uint32_t type, double tempo) {
        return m_torva->SendMessageToSynth(type, -1, -1, -1, -1, -1, -1, VFoundation::SValue(tempo), none, none);
    };
    // The token comes before the lock, as in an export. This thread then handles the lock message
    // itself in ProcessMessages and becomes the holder of the audio side.
    ASSERT_TRUE(m_torva->TryTakeHoldToken());
    ASSERT_TRUE(send(MT::e_lockSynthThread, 0.0));
    m_torva->ProcessMessages();
    ASSERT_TRUE(m_torva->IsAudioSideHeld());
    // Three messages wait in order: tempo 95, the unlock, tempo 96. The drain handles the first
    // two and stops, so 95 is in force and 96 is left for the next host block.
    ASSERT_TRUE(send(MT::e_setTempo, 95.0));
    ASSERT_TRUE(send(MT::e_unlockSynthThread, 0.0));
    ASSERT_TRUE(send(MT::e_setTempo, 96.0));
    m_torva->ProcessMessages();
    EXPECT_FALSE(m_torva->IsSynthThreadLocked());
    EXPECT_EQ(m_torva->GetTransportTimeInfo().GetTempo(), 95.0) << "the edit behind the unlock waits";
    m_torva->GiveBackHoldToken();
    HostTime().flags = 0; // the host's tempo no longer overrides
    Block(256);
    EXPECT_EQ(m_torva->GetTransportTimeInfo().GetTempo(), 96.0) << "the audio thread handles it";
}

TEST_F(ExportTest, EachFailureHasItsTextAndGivesTheAudioSideBack)
{
    Pattern(0, 16, StepPattern::Sixteenth);
    // A folder that has the name of the file to be written makes opening that file fail while the
    // path itself exists.
    fs::create_directories(Path("a folder.wav"));
    const std::string saveFailed = "Failed to save audio buffer to disk.";
    struct Case
    {
        const char* what;
        std::function<void(ExportJob&)> setUp;
        std::string text;
    };
    // Each set-up breaks one thing in an otherwise complete job. Those that remove a binding or
    // switch the engine off do so after Mixdown, which would put the bindings back.
    const Case cases[] = {
        {"no path",
         [&](ExportJob& j) {
             Bind(j);
             j.InitializeMultiExport(false, {AO::kMaster}, {SString("")}, true, 8);
         },
         "Output path is not set"},
        {"no messaging", [&](ExportJob& j) { Mixdown(j, "x.wav"), j.SetEditorDelegate(nullptr); },
         "Messaging delegate is unavailable"},
        {"no instrument", [&](ExportJob& j) { Mixdown(j, "x.wav"), j.SetTorva(nullptr); }, "Torva object unavailable"},
        {"nothing plays", [&](ExportJob& j) { Mixdown(j, "x.wav"), State(0).SetPatternPower(false); },
         "Nothing to export"},
        {"an aux bus",
         [&](ExportJob& j) {
             Bind(j);
             j.InitializeMultiExport(false, {AO::kAux1}, {SString(Path("aux.wav"))}, false, 8);
         },
         "Unexpected channel identifier"},
        {"a missing folder", [&](ExportJob& j) { Mixdown(j, "no such folder/x.wav"); }, saveFailed},
        {"a file that cannot be written", [&](ExportJob& j) { Mixdown(j, "a folder.wav"); },
         saveFailed + "The file is open in another editor and cannot be written to.\nPlease close the file and try "
                      "again"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // A marker in the state that the export saves and resets. Finding it again shows that the
        // failure path, wherever it left off, put the state back.
        State(2).SetCurrentStep(13, 7);
        ExportJob job;
        c.setUp(job);
        EXPECT_FALSE(Run(job));
        EXPECT_EQ(State(2).GetCurrentStep(7), 13) << "the saved state came back";
        EXPECT_FALSE(m_torva->HoldsExportSavedState());
        EXPECT_EQ(std::string(job.GetErrorText().CString()), c.text);
        EXPECT_TRUE(job.IsFatalError());
        EXPECT_FALSE(m_torva->IsSynthThreadLocked());
        EXPECT_FALSE(m_torva->IsAudioSideHeld());
        EXPECT_FALSE(m_torva->GetTransportTimeInfo().IsPlaying()) << "the saved state came back";
        // The case where nothing plays has switched the engine off. Left so, the cases after it
        // would fail for that reason and not their own.
        State(0).SetPatternPower(true);
    }
    EXPECT_FALSE(fs::exists(Path("aux.wav")));
}

// Root writes into any folder, so the export runs as nobody while a folder
// without write permission stands in its way: the text names the folder.
TEST_F(ExportTest, AFolderThatCannotBeWrittenIsNamedAsTheCause)
{
    Pattern(0, 16, StepPattern::Sixteenth);
    const std::string folder = Path("read only");
    fs::create_directories(folder);
    using P = fs::perms;
    // Read and search but not write: the folder can be entered and found, so the one thing that
    // can fail is creating the file in it.
    const P readOnly = P::owner_read | P::owner_exec | P::group_read | P::group_exec | P::others_read | P::others_exec;
    fs::permissions(folder, readOnly, fs::perm_options::replace);
    // The private test folders are closed to others: nobody may pass through them.
    for (const std::string& open : {std::string(std::getenv("TORVA_TEST_ROOT")), m_folder})
        fs::permissions(open, P::others_exec | P::group_exec, fs::perm_options::add);
    // Changes the effective user for as long as it lives. The real user stays root, which is what
    // allows the way back. Being tied to the scope, the return also happens when a skip or a
    // failed assertion leaves the test early.
    struct AsNobody
    {
        // When the test doesn't run as root nothing changes and dropped is false, so the
        // destructor leaves the user alone too.
        AsNobody() : dropped(::geteuid() == 0 && ::seteuid(65534) == 0) {}
        ~AsNobody()
        {
            if (dropped)
            {
                EXPECT_EQ(::seteuid(0), 0);
            }
        }
        const bool dropped;
    };

    ExportJob job;
    ASSERT_TRUE(Mixdown(job, "read only/x.wav"));
    bool ran = false;
    {
        AsNobody nobody;
        // Still root here means that the change of user was refused. The export would then write
        // into the folder regardless, and there would be nothing to test.
        if (::geteuid() == 0) GTEST_SKIP() << "the test could not leave the root user";
        // AT_EACCESS asks on behalf of the effective user. The plain check would use the real one,
        // root, and find the folder writable.
        if (::faccessat(AT_FDCWD, folder.c_str(), W_OK, AT_EACCESS) == 0) GTEST_SKIP() << "the folder stays writable here";
        ASSERT_EQ(::faccessat(AT_FDCWD, folder.c_str(), X_OK, AT_EACCESS), 0) << "the folder can be reached";
        ran = Run(job);
    }
    EXPECT_FALSE(ran);
    EXPECT_EQ(std::string(job.GetErrorText().CString()),
              "Failed to save audio buffer to disk.The folder cannot be written to.\nPlease choose another folder or "
              "allow writing to it and try again");
    EXPECT_FALSE(fs::exists(folder + "/x.wav"));
    fs::permissions(folder, P::owner_all, fs::perm_options::add);
}

// The export's own blocks look only at the outputs the block before wrote,
// while it hands the same untouched table: a routing that moves, a shorter
// block, or another table that holds leftovers must still leave every output
// +0 but for the pair that sounds.
TEST_F(ExportTest, TheOwnBlocksLeaveEveryOutputRightAcrossRoutingAndTableChanges)
{
    // The constant would sound on its output whatever the routing. With it gone, the sound comes
    // from a real voice that follows the engine's output location.
    m_torva->GetVoiceManager()->SetProbe(nullptr);
    std::vector<float> frames(22050, 0.5f);
    static const std::string path = VoicePlaybackTest::MakeFloatWav("export-kept.wav", frames, 1, 44100);
    VFoundation::VObjectRef<AudioFile> file =
        m_torva->GetAudioFileManager()->LoadSample(SString(path.c_str()), true, false);
    ASSERT_TRUE(file && file->HasAudioBuffer());
    auto layer = VFoundation::MakeRef<Layer>(0, 0, 0, static_cast<ILayerSerializationDelegate*>(m_torva),
                                             m_torva->GetSongInfo());
    layer->SetAudioFile(file, true);
    VFoundation::VObjectRef<Layer> out;
    m_torva->GetPadPtr(0, 0)->SwapLayer(0, layer, out);
    Pattern(0, 16, StepPattern::Sixteenth);
    StepPattern& pattern = *m_torva->GetPatternPtr(0, State(0).GetCurrentPattern());
    pattern.AllocateAllTracks(16);
    // A hit on every step of the pattern keeps the voice sounding, so each row has something to
    // hear on its new output.
    for (int k = 0; k < 16; ++k) pattern.GetTrackPtr(0)->GetStep(k)->SetStepOn();

    // Two tables of the job's own; a switch to one fills it with leftovers
    // first, which the instrument must not trust.
    constexpr unsigned kMost = 256;
    // Both tables start out silent, so the first block gets clean buffers. Leftovers come in only
    // when a row changes tables.
    std::vector<float> stores[2] = {std::vector<float>(64 * kMost, 0.0f), std::vector<float>(64 * kMost, 0.0f)};
    float* tables[2][64];
    for (int t = 0; t < 2; ++t)
        for (int c = 0; c < 64; ++c) tables[t][c] = stores[t].data() + c * kMost;
    std::vector<float> inputStore(2 * kMost, 0.0f);
    float* inputs[2] = {inputStore.data(), inputStore.data() + kMost};
    const auto sub3 = static_cast<AO::EAudioOutputs>(AO::kSubOutput1 + 2);
    struct Row
    {
        const char* what;
        unsigned frames;
        int table;
        AO::EAudioOutputs where;
    };
    const Row rows[] = {
        {"the first block", 256, 0, AO::kMaster},
        {"the same table", 256, 0, AO::kMaster},
        {"moved to a sub output", 256, 0, sub3},
        {"there again", 256, 0, sub3},
        {"back, in a shorter block", 128, 0, AO::kMaster},
        {"a longer block after it", 256, 0, AO::kMaster},
        {"another table with leftovers", 256, 1, AO::kMaster},
        {"to the sub output on it", 256, 1, sub3},
        {"the first table again, with leftovers", 256, 0, sub3},
        {"back on it", 256, 0, AO::kMaster},
    };
    StartHost();
    ExportJob job;
    Bind(job);
    // Needs the host thread that was started above, since the audio side is handed over in one of
    // its blocks. From here until the release, this thread calls Process in its place.
    ASSERT_TRUE(job.AcquireProcessThread());
    m_torva->PreExportSaveState(false, 0);
    // Each row's blocks span a sixteenth, so a hit sounds in one of them.
    constexpr int kBlocksPerRow = 24;
    // No block has been rendered yet. While this is -1 the table isn't filled with leftovers and
    // Process isn't told that an export block came before.
    int last = -1;
    for (const Row& row : rows)
    {
        if (row.table != last && last >= 0) std::fill(stores[row.table].begin(), stores[row.table].end(), 0.75f);
        m_torva->GetEngine(0)->SetOutputLocation(row.where);
        // 64 is one past the last output, so a location that gave no channels would match none of
        // them and the sounding checks below would fail.
        unsigned left = 64, right = 64;
        AO::GetChannelsForOutputLocation(row.where, left, right);
        float heard[2] = {};
        for (int b = 0; b < kBlocksPerRow; ++b)
        {
            {
                ScopedRealtimeCheck check("the export's own block");
                // The last argument is false for the very first block and true from then on, also
                // when the table has just changed. The instrument has to notice the other table
                // itself and clear what it finds there.
                m_torva->Process(inputs, tables[row.table], row.frames, false, last >= 0);
            }
            last = row.table;
            // One bit per output, set for those this block wrote. It is read right after Process,
            // before the next block replaces it.
            const uint64_t written = m_torva->OutputsWritten();
            for (unsigned c = 0; c < 64; ++c)
            {
                const float* samples = tables[row.table][c];
                float peak = 0.0f;
                bool positiveZero = true;
                for (unsigned f = 0; f < row.frames; ++f)
                {
                    peak = std::max(peak, std::fabs(samples[f]));
                    // Compares the bits because -0.0 equals 0.0 as a number. An output that was
                    // merely scaled by zero could hold -0.0 and would pass a plain comparison.
                    positiveZero = positiveZero && std::bit_cast<uint32_t>(samples[f]) == 0;
                }
                if (c == left || c == right)
                    heard[c == right] = std::max(heard[c == right], peak);
                else
                    EXPECT_EQ(peak, 0.0f) << row.what << ", block " << b << ": output " << c << " is silent";
                // This holds for the sounding pair as well: in a block where its bit is clear, its
                // buffers must be zero and not hold the previous block.
                if (!(written >> c & 1))
                {
                    EXPECT_TRUE(positiveZero) << row.what << ", block " << b << ": unwritten output " << c
                                              << " holds +0";
                }
            }
        }
        EXPECT_GT(heard[0], 0.1f) << row.what << ": output " << left << " sounds";
        EXPECT_GT(heard[1], 0.1f) << row.what << ": output " << right << " sounds";
    }
    // The state goes back while this thread still holds the audio side. After the release a host
    // block may run at once and must find the user's settings.
    m_torva->PostExportRestoreState();
    job.ReleaseProcessThread();
    StopHost();
}

TEST_F(ExportTest, TheRenderLoopAllocatesAndLocksNothingUnderTheDenormalGuard)
{
    Pattern(0, 16, StepPattern::Sixteenth);
    ScriptedJob job;
    ASSERT_TRUE(Mixdown(job, "rt.wav"));
    job.SetTailLength(0.5);
    StartHost();
    // Takes DoJob's steps one by one on a thread of its own, so that the realtime check can cover
    // the rendering and leave out the file writing. An assertion that fails in here ends this
    // thread's work, not the test.
    std::thread jobThread([&] {
        ASSERT_TRUE(job.AcquireProcessThread());
        ASSERT_TRUE(job.ComputeLengths());
        const auto total = static_cast<unsigned>(job.GetTotalLength());
        ASSERT_TRUE(job.AllocateIO(256, total));
        ASSERT_LT(job.ChunkFrames(), total) << "the render passes through more than one chunk";
        m_torva->PreExportSaveState(false, 8);
        // RenderBlocks fills at most one chunk and reports how much it rendered. SpoolRendered
        // then moves that to disk, outside the checked scope, before the chunk is used again.
        for (unsigned done = 0; done < total;)
        {
            unsigned rendered = 0;
            {
                ScopedRealtimeCheck check("the export's render loop");
                EXPECT_TRUE(job.RenderBlocks(total - done, 256, rendered));
            }
            // Without progress the loop would never end, so a call that rendered nothing fails the
            // test here.
            ASSERT_GT(rendered, 0u);
            ASSERT_TRUE(job.SpoolRendered(rendered));
            done += rendered;
        }
        m_torva->PostExportRestoreState();
        job.ReleaseProcessThread();
    });
    jobThread.join();
    StopHost();
    constexpr unsigned kGuard = VDSP::ScopedAudioFloatingPoint::kFlushToZero |
                                VDSP::ScopedAudioFloatingPoint::kDenormalsAreZero;
    // Both bits must have been seen while blocks were rendered: results too small for a normal
    // float are flushed to zero, and such inputs are read as zero.
    EXPECT_EQ(job.floatingPointSeen & kGuard, kGuard);
    float last = 0.0f;
    // Frame 110249 is the last of the 110250 rendered. It comes from the final chunk, so reading
    // it back shows that the chunks landed one after the other up to the end.
    ASSERT_TRUE(job.ReadRendered(0, 0, 88200 + 22049, 1, &last));
    EXPECT_EQ(last, kLevel);
    // DoJob didn't run, so the buffers from AllocateIO are given back by hand.
    job.DeallocateIO();
}

} // namespace
