// REX loops through the cache, with the tests' REX library loaded by the
// real loader: composites in both forms, their locked slices, tempo, bars and
// beats, every failure of the road, and the library missing.

#include "AudioFileManager.h"
#include "VAudioLibrary.h"
#include "FileDialog.h"
#include "LayerTestSupport.h"
#include "REXLoader.h"
#include "REXTestSupport.h"
#include "ScriptedDialogs.h"
#include "SliceAnalysis.h"
#include "StderrCapture.h"
#include "ToolRunner.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <atomic>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>

using REXTest::Slice;
using REXTest::TestSlice;
using REXTest::WriteLoop;
using VFoundation::SString;

namespace {

// The test library's own controls.
struct Controls
{
    // Takes the call number, the slice index and the error code to return. In the failure table
    // below, calls 1, 2, 3 and 5 are create, set output rate, get info and render slice, and -1
    // stands for a call that has no slice.
    void (*fail)(int, int, int);
    // Counts by the same call numbers; the tests compare 1, create, with 6, delete, to show that
    // no handle leaks.
    int (*count)(int);
    int (*rate)();
    void (*reset)();
};

// Each test gets the test library loaded through the real loader, its controls reset, and a
// manager of its own, so no file cached by one test can answer a load in another.
class REXLoops : public LayerTest::AudioTest
{
protected:
    void SetUp() override
    {
        AudioTest::SetUp();
        std::string error;
        ASSERT_NE(REX::LoadLibrary(TORVA_TEST_REX_LIBRARY, &error), nullptr) << error;
        // RTLD_NOLOAD only succeeds if the library is already in the process, so the controls act
        // on the very instance the loader opened. The matching dlclose drops just this extra
        // reference; the loader's own keeps the function pointers valid.
        void* library = ::dlopen(TORVA_TEST_REX_LIBRARY, RTLD_NOW | RTLD_NOLOAD);
        ASSERT_NE(library, nullptr);
        m_controls.fail = reinterpret_cast<void (*)(int, int, int)>(::dlsym(library, "TestREX_FailCall"));
        m_controls.count = reinterpret_cast<int (*)(int)>(::dlsym(library, "TestREX_Count"));
        m_controls.rate = reinterpret_cast<int (*)()>(::dlsym(library, "TestREX_LastRate"));
        m_controls.reset = reinterpret_cast<void (*)()>(::dlsym(library, "TestREX_Reset"));
        ::dlclose(library);
        // The library outlives the single test, so counts and an armed failure would otherwise
        // carry over from the test before.
        m_controls.reset();
    }
    // Keeps standard error quiet for the length of one load, since failing loads write a trace
    // there. A test that wants to read the trace has to call the manager directly.
    VFoundation::VObjectRef<AudioFile> Load(const std::string& path, std::string& error)
    {
        TorvaTest::QuietStandardError quiet;
        return m_manager.LoadSample(SString(path.c_str()), true, false, error);
    }
    // Reads one channel's own run of floats, so the frame is not multiplied by the channel count;
    // it must lie below the buffer's length.
    static float Sample(const AudioFile& file, unsigned channel, unsigned frame)
    {
        return file.GetAudioBuffer()->ChanDataAsFloat32s(channel)[frame];
    }
    // Returns the slice starts in the analysis's order and checks on the way that each slice is
    // locked. The check is an EXPECT because ASSERT cannot be used in a function that returns a
    // value.
    std::vector<uint32_t> Slices(const AudioFile& file)
    {
        std::vector<uint32_t> starts;
        const SliceAnalysis& master = *file.GetMasterSliceAnalysis();
        for (unsigned i = 0; i < master.GetNumberOfSlices(); ++i)
        {
            EXPECT_TRUE(master.GetSlice(i)->m_locked);
            starts.push_back(master.GetSlice(i)->m_start);
        }
        return starts;
    }

    AudioFileManager m_manager;
    Controls m_controls{};
};

// Stereo at 120 BPM, the tempo given in thousandths. 61440 ppq at 15360 per beat are four beats of
// 4/4, which is 2 seconds or 88200 frames at 44100 Hz.
const REX::REXInfo kOneBar = {2, 0, 0, 0, 120000, 61440, 4, 4, 0};

} // namespace

TEST_F(REXLoops, TheTruncatedCopyPlaysInTimeSummedAndCut)
{
    // Beat 1: 1000 frames; beat 2 overlaps a slice starting 100 frames
    // before it; the last slice starts 100 frames before the end.
    const int32_t beat = 15360;
    // 100 frames are 69.66 ppq at 22050 frames a beat, rounded to 70, so the slice sits at ppq
    // 61370.
    const int32_t nearEnd = 61440 - static_cast<int32_t>(std::lround(100.0 * 15360 / 22050.0));
    const std::string path = WriteLoop(
        "Beat.rx2", kOneBar,
        {Slice(beat, 1000, 0.25f, -0.25f), Slice(beat - 70, 500, 0.5f, 0.5f), Slice(0, 300, 0.125f, 0.0f),
         Slice(nearEnd, 1000, 1.0f, 1.0f)});
    std::string error;
    // The suffix is not part of any file on disk: WriteLoop wrote the bare path, and the added
    // extension asks for the composite form.
    auto file = Load(path + ".truncated", error);
    ASSERT_TRUE(file) << error;
    EXPECT_STREQ(file->GetPath().CString(), (path + ".truncated").c_str()) << "the path keeps its extension";
    EXPECT_EQ(file->GetAudioBuffer()->GetLengthInSampleFrames(), 88200u) << "one bar at 120 BPM";
    EXPECT_EQ(file->GetAudioBuffer()->GetChannelCount(), 2u);
    EXPECT_FALSE(file->GetAudioBuffer()->IsInterleaved());
    EXPECT_EQ(m_controls.rate(), 44100);
    const SliceAnalysis& master = *file->GetMasterSliceAnalysis();
    EXPECT_FLOAT_EQ(master.GetMetaData().m_bars, 1.0f);
    EXPECT_FLOAT_EQ(master.GetMetaData().m_beats, 0.0f);
    EXPECT_FLOAT_EQ(master.GetMetaData().m_tempo, 120.0f);
    EXPECT_FLOAT_EQ(master.GetMetaData().m_fileTempo, 120.0f);
    EXPECT_FLOAT_EQ(file->GetMasterSliceAnalysisBPM(), 120.0f);

    // Positions are truncated to whole frames, not rounded: ppq 15290 falls at 21949.5 and gives
    // 21949. That slice's 500 frames run past 22050, so both slices sound at frame 22060.
    const uint32_t second = 22050, overlap = static_cast<uint32_t>(std::trunc(44100 * 0.5 * (beat - 70) / 15360.0));
    // 88099.5 becomes 88099, which leaves 101 of the slice's 1000 frames before the end at 88200.
    const uint32_t last = static_cast<uint32_t>(std::trunc(44100 * 0.5 * nearEnd / 15360.0));
    // The slices were written out of order; the starts are expected sorted by time.
    EXPECT_EQ(Slices(*file), (std::vector<uint32_t>{0, overlap, second, last}));
    EXPECT_FLOAT_EQ(Sample(*file, 0, 10), 0.125f);
    // 0.25 + 0.5 on the left; the right channel below gets -0.25 + 0.5 = 0.25.
    EXPECT_FLOAT_EQ(Sample(*file, 0, second + 10), 0.75f) << "overlapping slices are summed";
    EXPECT_FLOAT_EQ(Sample(*file, 1, second + 10), 0.25f);
    EXPECT_FLOAT_EQ(Sample(*file, 0, 88199), 1.0f) << "the last slice is cut at the end";
    EXPECT_EQ(m_controls.count(1), m_controls.count(6)) << "every handle deleted";
}

// A slice placed past the loop's end keeps no slice point past the sound,
// and a slice without frames is read as nothing.
TEST_F(REXLoops, SlicesPastTheEndGoAndAnEmptySliceReadsAsNothing)
{
    // Ppq 122880 is twice the loop's length and would start at frame 176400. The empty slice sits
    // at frame 22050, so the silence at 22060 shows that it added nothing.
    const std::string path = WriteLoop("Late.rx2", kOneBar,
                                       {Slice(0, 300, 0.5f, 0.5f), Slice(15360, 0, 0.0f), Slice(61440 * 2, 200, 1.0f)});
    std::string error;
    auto file = Load(path + ".truncated", error);
    ASSERT_TRUE(file) << error;
    const uint32_t frames = file->GetNumberOfFrames();
    EXPECT_EQ(frames, 88200u);
    for (const uint32_t start : Slices(*file)) EXPECT_LT(start, frames);
    EXPECT_FLOAT_EQ(Sample(*file, 0, 10), 0.5f);
    EXPECT_FLOAT_EQ(Sample(*file, 0, 22060), 0.0f);
}

// The two named reads fill an empty file, are the road every load takes,
// and leave the reason of a failure as the manager's last error.
TEST_F(REXLoops, TheNamedReadsFillAnEmptyFileOrKeepTheirReason)
{
    const std::string loop = WriteLoop("Named.rx2", kOneBar, {Slice(0, 300, 0.5f, -0.5f)});
    const std::string wav = LayerTest::MakeSine("Named.wav", "0.1");
    std::atomic<float> progress{0.0f};
    std::atomic<bool> abort{false};
    TorvaTest::QuietStandardError quiet;

    auto fromLoop = AudioFile::NewTyped();
    ASSERT_TRUE(m_manager.LoadViaREX(SString(loop.c_str()), fromLoop));
    EXPECT_EQ(fromLoop->GetAudioBuffer()->GetLengthInSampleFrames(), 300u) << "the plain form: its one slice";
    auto fromWav = AudioFile::NewTyped();
    ASSERT_TRUE(m_manager.LoadViaVSound(SString(wav.c_str()), fromWav, progress, abort));
    EXPECT_EQ(fromWav->GetAudioBuffer()->GetLengthInSampleFrames(), 4410u);
    std::string error;
    auto loaded = Load(wav, error);
    ASSERT_TRUE(loaded) << error;
    EXPECT_FLOAT_EQ(Sample(*fromWav, 0, 1000), Sample(*loaded, 0, 1000)) << "a load reads what the named read reads";

    // Both reads get a path with no file behind it. The file object must stay without a buffer,
    // and the reason must be found in the manager, as these calls return only success or failure.
    for (bool rex : {true, false})
    {
        SCOPED_TRACE(rex ? "REX" : "sound file");
        auto empty = AudioFile::NewTyped();
        const SString missing(TestTools::TempPath(rex ? "Missing.rx2" : "Missing.wav").c_str());
        EXPECT_FALSE(rex ? m_manager.LoadViaREX(missing, empty) : m_manager.LoadViaVSound(missing, empty, progress, abort));
        EXPECT_FALSE(empty->HasAudioBuffer());
        EXPECT_FALSE(m_manager.GetLastError().IsEmpty());
    }
}

// In the plain form the ppq positions do not place the slices: they follow each other in the order
// written, so the one at ppq 30000 comes first and the one at ppq 0 starts at frame 30000.
TEST_F(REXLoops, ThePlainFormLiesBackToBackAndTakesItsTempoFromItsLength)
{
    const REX::REXInfo mono = {1, 0, 0, 0, 120000, 61440, 4, 4, 0};
    const std::string path =
        WriteLoop("Plain.rx2", mono, {Slice(30000, 30000, 0.5f), Slice(0, 50000, 0.25f)});
    std::string error;
    auto file = Load(path, error);
    ASSERT_TRUE(file) << error;
    EXPECT_EQ(file->GetAudioBuffer()->GetLengthInSampleFrames(), 80000u);
    EXPECT_EQ(Slices(*file), (std::vector<uint32_t>{0, 30000}));
    EXPECT_FLOAT_EQ(Sample(*file, 0, 29999), 0.5f);
    EXPECT_FLOAT_EQ(Sample(*file, 0, 30000), 0.25f);
    const AudioFileMetaData& meta = file->GetMasterSliceAnalysis()->GetMetaData();
    // 80000 frames last 1814.06 ms; over four beats that is 453.5 ms each, or 132.3 BPM. The tempo
    // stored in the loop, 120, is kept apart as the file tempo.
    EXPECT_NEAR(meta.m_tempo, 60000.0 / ((80000.0 / 44100.0 * 1000.0) / 4.0), 0.05);
    EXPECT_FLOAT_EQ(meta.m_fileTempo, 120.0f);

    // Both forms of one loop: two entries of one identity.
    auto truncated = Load(path + ".truncated", error);
    ASSERT_TRUE(truncated);
    EXPECT_NE(truncated.get(), file.get());
    EXPECT_TRUE(truncated->IsTruncatedCopyOfAudioFile(*file));
}

TEST_F(REXLoops, BarsAndBeatsOfShortAndLongLoops)
{
    // A bar is 61440 ppq and a beat 15360, so 92160 is six beats: one bar and two beats over.
    const struct
    {
        int32_t ppq;
        float bars, beats;
    } rows[] = {{61440, 1, 0}, {30720, 0, 2}, {92160, 1, 2}, {122880, 2, 0}};
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.ppq);
        REX::REXInfo info = kOneBar;
        info.ppqLength = row.ppq;
        std::string error;
        // The length in the name gives every row its own path, so no row can be answered with an
        // earlier row's file.
        auto file = Load(WriteLoop("Len" + std::to_string(row.ppq) + ".rx2", info, {}) + ".truncated", error);
        ASSERT_TRUE(file) << error;
        EXPECT_FLOAT_EQ(file->GetMasterSliceAnalysis()->GetMetaData().m_bars, row.bars);
        EXPECT_FLOAT_EQ(file->GetMasterSliceAnalysis()->GetMetaData().m_beats, row.beats);
        EXPECT_EQ(file->GetMasterSliceAnalysis()->GetNumberOfSlices(), 0u) << "no slices: a silent composite";
        EXPECT_EQ(file->GetPeak(), 0.0f);
    }
}

TEST_F(REXLoops, EveryFailureSaysWhyAndReleasesItsHandle)
{
    const std::string path = WriteLoop("Fail.rx2", kOneBar, {Slice(0, 100, 0.5f), Slice(15360, 100, 0.25f)});
    const struct
    {
        int call, slice;
        const char* error;
        const char* trace;
    } rows[] = {
        {1, -1, "REX DLL was unable to create REXHandle", "REXCreate could not convert file on path"},
        {2, -1, "REX DLL was unable to set the output sample rate", "unable to set the output sample rate for file"},
        {3, -1, "REX DLL was unable to acquire file info", "unable to get the info about the file on path"},
        {5, 1, "Rendering of slice 1 ended with error code 7", "Failed to render slice at index 1 with error code 7"},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.call);
        m_controls.reset();
        // Code 7 is armed for every row, but only the render failure carries it into its texts.
        m_controls.fail(row.call, row.slice, 7);
        TorvaTest::StderrCapture capture;
        std::string error;
        // Load would silence standard error inside the capture, so the manager is called directly
        // here.
        auto file = m_manager.LoadSample(SString((path + ".truncated").c_str()), true, false, error);
        const std::string text = capture.Finish();
        EXPECT_FALSE(file);
        EXPECT_EQ(error, row.error);
        EXPECT_NE(text.find(row.trace), std::string::npos) << text;
        // A refused create gives no handle to release.
        EXPECT_EQ(m_controls.count(6), row.call == 1 ? 0 : m_controls.count(1)) << "REXDelete for every handle";
    }
    // A slice whose information cannot be read is left out; the load goes on.
    m_controls.reset();
    // Of the two slices of 100 frames, the first loses its information, so the plain form holds
    // only the 100 frames of the second.
    m_controls.fail(4, 0, 7);
    std::string error;
    auto file = Load(path, error);
    ASSERT_TRUE(file) << error;
    EXPECT_EQ(file->GetAudioBuffer()->GetLengthInSampleFrames(), 100u);
}

TEST_F(REXLoops, OversizedFilesAndAbsurdRecordsFailBeforeAnythingIsSized)
{
    const std::string big = TestTools::TempPath("Big.rx2");
    {
        std::ofstream out(big, std::ios::binary);
        out.write("TREX", 4);
    }
    // Only four bytes are written; resizing extends the file to one byte over the limit, the
    // smallest size that must be refused.
    std::filesystem::resize_file(big, AudioFileManager::kMaximumREXFileSize + 1);
    std::string error;
    EXPECT_FALSE(Load(big, error));
    EXPECT_NE(error.find("64 MiB"), std::string::npos) << error;
    EXPECT_EQ(m_controls.count(1), 0) << "never handed to the library";

    // The library reads these records without error and the loader must refuse their values. In
    // the last, 0.001 BPM makes a beat 60000 seconds long, and the length holds some 130000 beats.
    const REX::REXInfo absurd[] = {
        {0, 0, 0, 0, 120000, 61440, 4, 4, 0},          // no channels
        {3, 0, 0, 0, 120000, 61440, 4, 4, 0},          // three
        {2, 0, 0, 0, 0, 61440, 4, 4, 0},               // tempo 0
        {2, 0, 0, 0, 120000, -5, 4, 4, 0},             // negative length
        {2, 0, 0, 0, 1, 2000000000, 4, 4, 0},          // hours of composite
    };
    for (const auto& info : absurd)
    {
        std::string why;
        EXPECT_FALSE(Load(WriteLoop("Absurd.rx2", info, {}) + ".truncated", why));
        // A refused record gives the same text as a failed info call.
        EXPECT_EQ(why, "REX DLL was unable to acquire file info");
    }
    // A plain loop without frames would have an infinite tempo.
    EXPECT_FALSE(Load(WriteLoop("Empty.rx2", kOneBar, {}), error));
    EXPECT_EQ(error, "REX loop holds no audio");
    // The counts run over the whole test: every record refused above had already been given a
    // handle, which must be released too.
    EXPECT_EQ(m_controls.count(1), m_controls.count(6));
}

// No library in this process: the loop fails with the first call's text,
// and the editor tells the user once.
TEST(REXWithoutLibrary, LoadsFailAndTheUserIsToldOnce)
{
    VAudio::InitializeLibrary();
    // The rest only means something while no REX library can be loaded, so the test stops here if
    // one is found.
    ASSERT_FALSE(REXLoader::Load());
    const std::string path = WriteLoop("NoLib.rx2", kOneBar, {Slice(0, 10, 0.5f)});
    AudioFileManager manager;
    VCtrl::ScriptedDialogs dialogs;
    VCtrl::IDialogBackend* previous = VCtrl::FileDialog::SetBackend(&dialogs);
    // The second round must fail with the same text but raise no further alert.
    for (int i = 0; i < 2; ++i)
    {
        std::string error;
        TorvaTest::QuietStandardError quiet;
        EXPECT_FALSE(manager.LoadSample(SString(path.c_str()), true, false, error));
        EXPECT_EQ(error, AudioFileManager::kREXFailedText);
        REXLoader::ShowPendingAlert();
    }
    // Put back before the ASSERT below, which leaves the function on failure, since the scripted
    // backend is a local object.
    VCtrl::FileDialog::SetBackend(previous);
    const auto alerts = dialogs.Calls(VCtrl::ScriptedDialogs::Kind::Alert);
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_NE(alerts[0].text.find("REX library"), std::string::npos);
}
