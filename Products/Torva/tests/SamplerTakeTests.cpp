// The sampler page's takes: the safe file names, the start-marker walk, the
// stop cases, a real take recorded from the instrument's inputs, the saved
// file read back by sox, the follow actions and the length cap.

#include "SliceEditorTestSupport.h"

#include "AudioFile.h"
#include "AudioFileManager.h"
#include "CtrlOptionMenu.h"
#include "EditorPads.h"
#include "EditorSamplerPanel.h"
#include "Engine.h"
#include "FileDialog.h"
#include "Layer.h"
#include "MemoryManager.h"
#include "MessageType.h"
#include "OptionKeys.h"
#include "Options.h"
#include "Pad.h"
#include "PanelPicture.h"
#include "Paths.h"
#include "SampleBlock.h"
#include "Sampler.h"
#include "SamplerFileNames.h"
#include "ScriptedDialogs.h"
#include "SoxProbe.h"
#include "ToolRunner.h"
#include "UndoManager.h"
#include "VAudioBuffer.h"
#include "VFixedString.h"
#include "VST2Interface.h"
#include "WaveDisplay.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <semaphore>
#include <string>
#include <vector>

namespace TorvaTest {
namespace {

namespace fs = std::filesystem;
namespace MT = MessageType;
namespace OK = OptionKeys;
using VAudio::VAudioBuffer;
using VFoundation::SString;
using VFoundation::VObjectRef;
using VFoundation::VValue;
using Page = EditorSamplerPanel;

// --- names -------------------------------------------------------------------------

TEST(SamplerFileNames, APadNameBecomesOneSafeComponent)
{
    const std::string accents(200, '\0');
    std::string twoByte;
    for (int i = 0; i < 100; ++i) twoByte += "\xC3\xA9"; // 200 bytes of e-acute
    struct Row
    {
        std::string name;
        std::string safe;
    };
    // Slashes and NUL bytes become an underscore, the other control characters vanish, leading
    // dots go, and a name with nothing left falls back to the pad's number. The limit is 100 bytes
    // and does not split a character: "x" followed by two-byte letters stops at 99 bytes, since
    // byte 100 would be half a letter.
    const Row rows[] = {
        {"Kick", "Kick"},
        {"../x", "_x"},
        {"a/b", "a_b"},
        {"..", "Pad 4"},
        {"", "Pad 4"},
        {"\x01Sn\tare\x7F", "Snare"},
        {std::string("a\0b", 3), "a_b"},
        {"   ", "Pad 4"},
        {twoByte, twoByte.substr(0, 100)},
        {"x" + twoByte, "x" + twoByte.substr(0, 98)},
    };
    for (const Row& row : rows)
    {
        // The pad index counts from 0 and the fallback name from 1, so 3 gives "Pad 4".
        const std::string safe = SamplerFileNames::SafeComponent(row.name, 3);
        EXPECT_EQ(safe, row.safe) << row.name;
        EXPECT_LE(safe.size(), SamplerFileNames::kMaxComponentBytes);
        EXPECT_EQ(safe.find('/'), std::string::npos);
    }
    EXPECT_EQ(SamplerFileNames::TakeName("Kick", 0, 1, "14-03-07"), "Kick Take 1 14-03-07");
}

TEST(SamplerFileNames, AFreeNameTakesTheNextSuffixAndGivesUpAfterTheLast)
{
    const fs::path folder = TestTools::TempPath("sampler-names");
    // Files left by an aborted run would shift the suffixes expected below.
    fs::remove_all(folder);
    fs::create_directories(folder);
    const SString dir(folder.string().c_str());
    EXPECT_EQ(SamplerFileNames::FindFreeSampleFilename(dir, SString("Kick")).StdString(), (folder / "Kick.wav").string());
    // The temporary stream closes at the end of the statement, so the file is on disk before the
    // next search looks for it.
    std::ofstream(folder / "Kick.wav") << "x";
    EXPECT_EQ(SamplerFileNames::FindFreeSampleFilename(dir, SString("Kick")).StdString(),
              (folder / "Kick (2).wav").string());
    std::ofstream(folder / "Kick (2).wav") << "x";
    EXPECT_EQ(SamplerFileNames::FindFreeSampleFilename(dir, SString("Kick")).StdString(),
              (folder / "Kick (3).wav").string());
    std::ofstream(folder / "Full.wav") << "x";
    // The plain name counts as the first, so the suffixes run from 2 to kLastSuffix. With the
    // whole range taken the search returns an empty name and not one that exists.
    for (int n = 2; n <= SamplerFileNames::kLastSuffix; ++n)
        std::ofstream(folder / ("Full (" + std::to_string(n) + ").wav")) << "x";
    EXPECT_TRUE(SamplerFileNames::FindFreeSampleFilename(dir, SString("Full")).IsEmpty());
    // The path has to name an entry of the folder itself. A trailing slash on the folder makes no
    // difference, while a step up or a subfolder is refused.
    EXPECT_TRUE(SamplerFileNames::LiesDirectlyIn((folder / "Kick.wav").string(), folder.string()));
    EXPECT_TRUE(SamplerFileNames::LiesDirectlyIn((folder / "Kick.wav").string(), folder.string() + "/"));
    EXPECT_FALSE(SamplerFileNames::LiesDirectlyIn((folder / "../Kick.wav").string(), folder.string()));
    EXPECT_FALSE(SamplerFileNames::LiesDirectlyIn((folder / "a/Kick.wav").string(), folder.string()));
    fs::remove_all(folder);
}

// --- the start marker ----------------------------------------------------------------

TEST(SamplerTakeStart, TheStartWalksBackToTheFirstCrossingOnEitherChannel)
{
    struct Row
    {
        const char* what;
        std::vector<std::vector<float>> channels;
        // How many frames from the front of the buffer hold audio. Samples after them must not
        // move the start.
        unsigned recorded;
        unsigned start;
    };
    // The walk goes from the last recorded frame towards the first and stops at the first sign
    // change it meets, then takes the quieter frame of the pair. In 0.4, -0.3, -0.1, 0.2, 0.5 the
    // change lies between frames 2 and 3, and 0.1 is quieter than 0.2, so the start is 2. In the
    // last row frames 1 and 2 are equally loud and the earlier one is kept. With no change the
    // start is 0.
    const Row rows[] = {
        {"nothing recorded", {{0.5f, 0.5f}}, 0, 0},
        {"no crossing", {{0.1f, 0.2f, 0.3f, 0.4f}}, 4, 0},
        {"an exact zero at the last frame", {{0.1f, 0.2f, 0.0f}}, 3, 2},
        {"a crossing: the louder later frame keeps the earlier", {{0.4f, -0.3f, -0.1f, 0.2f, 0.5f}}, 5, 2},
        {"a crossing: the frame after", {{-0.5f, 0.05f, 0.4f, 0.6f}}, 4, 1},
        {"the second channel crosses later", {{0.5f, 0.5f, 0.5f, 0.5f}, {0.5f, 0.5f, -0.2f, -0.3f}}, 4, 2},
        {"only the recorded frames count", {{0.5f, -0.5f, 0.5f, 0.6f, -0.7f}}, 4, 1},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.what);
        VAudioBuffer buffer;
        // The frame count comes from the first channel, so the channels of a row must be equally
        // long.
        ASSERT_TRUE(buffer.Init(VAudioBuffer::kAudioFormatFloat, static_cast<unsigned>(row.channels.size()),
                                static_cast<unsigned>(row.channels[0].size()), 44100.0f, 32, false, 0, true));
        for (size_t c = 0; c < row.channels.size(); ++c)
            for (size_t f = 0; f < row.channels[c].size(); ++f)
                buffer.MutableChanDataAsFloat32s(static_cast<unsigned>(c))[f] = row.channels[c][f];
        EXPECT_EQ(Page::FindStartCrossing(buffer, row.recorded), row.start);
    }
}

// --- the page on the instrument --------------------------------------------------------

class SamplerTakeTest : public SliceEditorBench
{
protected:
    // Distinct on every frame and channel, and exact in 24 bits (half a step
    // up: the writer truncates): the level a saved take holds, and the
    // sample fed for it.
    static int32_t Level(unsigned frame, unsigned channel)
    {
        // Levels run from 1 to 1000000, so they are never 0 and can be told from silence. They are
        // also all positive, which gives a start-marker walk no crossing to stop at. The unsigned
        // product stays below 2^32 up to about 542000 frames; the longest take here has 400000.
        return static_cast<int32_t>((frame * 7919u + channel * 104729u) % 1000000u) + 1;
    }
    static float Sample(unsigned frame, unsigned channel)
    {
        // Level 1 becomes 1.5 / 8388607, and the writer's truncation brings 1.5 back to 1. The
        // half step leaves room for float rounding on either side. The largest sample is about
        // 0.12, far from full scale, so a save does not rescale these takes.
        return static_cast<float>((Level(frame, channel) + 0.5) / 8388607.0);
    }
    void SetUp() override
    {
        SliceEditorBench::SetUp();
        // An ASSERT that fails in the base SetUp returns from that function alone, so the failure
        // has to be asked for here before the bench is used.
        if (HasFatalFailure()) return;
        m_pads = OpenPadPage();
        ASSERT_NE(m_pads, nullptr);
        m_page = m_pads->GetSamplerPanel();
        ASSERT_NE(m_page, nullptr);
        Post(MT::e_setEngineMode, {0}, {VValue(static_cast<int>(Engine::Sampler))});
        Tick(30);
        m_display = WaveDisplay::NewTyped();
        // Lent as the layer page lends its own; kept out of the page's tree so
        // it covers none of the page's controls.
        m_display->Init(-1, VCtrl::TRect<int>(0, 0, 600, 160), nullptr, nullptr);
        // The page gets a plain pointer while m_display holds the reference, so the fixture
        // decides how long the display lives.
        m_page->SetWaveDisplay(m_display.get());
        m_recorder.seen.clear();
    }
    void TearDown() override
    {
        // Save jobs work on the page's takes from another thread, so they have to finish before
        // the bench is taken down. m_page is null if SetUp failed early, and there is no job
        // server until a first save has started it.
        if (m_page && m_page->GetJobServer()) JobWait(m_page->GetJobServer());
        m_display.reset();
        SliceEditorBench::TearDown();
    }
    // Posts to the synth side and settles, so the effect of the message is in place when the call
    // returns and the next line can check it.
    void Post(uint32_t type, std::initializer_list<int32_t> indices, std::initializer_list<VValue> values = {})
    {
        ASSERT_TRUE(m_port->PostMessageToSynth(type, indices, values));
        Settle();
    }
    Sampler& TheSampler() const { return *m_torva->GetSamplerDelegate(); }
    // The page's tick after the messages, as the pad panel forwards it.
    void EditorTick() { m_page->ATC_Tick_After_Messages(); }
    // Until the saves ran and the page's tick handed them on.
    bool Saved()
    {
        // The order matters: the jobs have to end first, then the page's tick hands their results
        // on, and Settle carries out the messages this gives rise to. False means that the jobs
        // did not finish.
        if (!JobWait(m_page->GetJobServer())) return false;
        EditorTick();
        Settle();
        return true;
    }
    MemoryManager& Memory() const { return *m_torva->GetMemoryManager(); }
    // One block of frames per channel into the page, as the sampler sends it.
    void Feed(const std::vector<float>& left, const std::vector<float>& right)
    {
        // The block lives on this function's stack, so the page has to copy the frames before the
        // call returns. Both vectors must have the same length, as the left one gives the frame
        // count.
        SampleBlock block(static_cast<uint32_t>(left.size()), 2);
        block.Init(44100.0f, 2);
        const float* channels[] = {left.data(), right.data()};
        block.Append(channels, 0, static_cast<uint32_t>(left.size()), 2, 44100.0f);
        m_page->RecordDataToCurrentTake(&block);
    }
    void FeedFrames(unsigned frames, float value)
    {
        for (unsigned done = 0; done < frames; done += 64)
        {
            // The last piece may be shorter than 64: 1100 frames arrive as 17 blocks of 64 and one
            // of 12.
            const unsigned n = std::min(64u, frames - done);
            Feed(std::vector<float>(n, value), std::vector<float>(n, value));
        }
    }
    std::string CaptureFolder() const
    {
        // The last folder name follows from the bench's fixed clock, which is why it can be
        // written out here.
        return (fs::path(Paths::GetUserLocalDocumentsPath().StdString()) / "Sampler Captures" / "2023-11-14").string();
    }

    EditorPads* m_pads = nullptr;
    // Not owned by the fixture. It stays null until SetUp has reached the page, and TearDown
    // relies on that.
    Page* m_page = nullptr;
    VObjectRef<WaveDisplay> m_display;
    // Tests queue answers and folder paths before the page asks, and read the calls back
    // afterwards. A folder question with no path queued counts as cancelled.
    VCtrl::ScriptedDialogs m_dialogs;
};

TEST_F(SamplerTakeTest, StopsFadeTheTailAndTrimTheTake)
{
    Options::WriteInteger(SString(OK::kOptionKeySamplerLastStartMode), 3);
    Post(MT::e_samplerSetAutoMode, {}, {VValue(static_cast<int>(ISamplerEditorDelegate::NoAutoAllocation))});
    // 220 frames are about 5 ms at 44.1 kHz. The lengths in the rows below are built on this
    // number.
    ASSERT_EQ(TheSampler().GetNumFadeOutFrames(), 220u);
    struct Row
    {
        unsigned recorded;
        unsigned end;
        unsigned length;
        unsigned fadeEnd; // one past the last faded frame
    };
    // A stop keeps up to 220 frames after the stop point for the fade. With 2000 frames recorded
    // and a stop at 1000 the length is 1220; with 1100 recorded only 100 are left to fade, so it
    // is 1100. A stop past the recorded frames, 1000 after 800, still gives the length asked for,
    // with silence at the end.
    for (const Row& row : {Row{1100, 1000, 1100, 1100}, Row{2000, 1000, 1220, 1220}, Row{1000, 1000, 1000, 1000},
                           Row{800, 1000, 1000, 1000}})
    {
        SCOPED_TRACE(testing::Message() << row.recorded << " recorded, stop at " << row.end);
        m_page->StartTake(0);
        FeedFrames(row.recorded, 0.5f);
        ASSERT_EQ(m_page->GetFramesRecorded(), row.recorded);
        m_page->StopTake(0, row.end);
        const Page::EditorTake& take = m_page->GetTakes().back();
        ASSERT_EQ(take.buffer->GetLengthInSampleFrames(), row.length);
        EXPECT_EQ(take.region.location, 0);
        EXPECT_EQ(static_cast<unsigned>(take.region.length), row.length);
        const float* left = take.buffer->ChanDataAsFloat32s(0);
        // Leaves out the row that stops past its last recorded frame: there the frame before the
        // stop is silence and not 0.5.
        if (row.end > 0 && row.end <= row.recorded)
        {
            EXPECT_FLOAT_EQ(left[row.end - 1], 0.5f) << "untouched before the stop";
        }
        // Two rows have a faded tail. Their last frame must be near zero and the first frame after
        // the stop louder than it, so the gain falls along the way.
        if (row.fadeEnd > row.end)
        {
            EXPECT_LT(left[row.fadeEnd - 1], 0.05f) << "faded out";
            EXPECT_GT(left[row.end], left[row.fadeEnd - 1]);
        }
        // The end marker and the file in the display must follow the trimmed take, not the longer
        // buffer that it was recorded into.
        EXPECT_EQ(m_page->GetDisplayFile()->GetFileMarkers().GetEndSample(), row.length);
        EXPECT_EQ(m_display->GetAudioFile().get(), m_page->GetDisplayFile());
    }
    // A stop at frame 0 only resets the count and redraws.
    m_page->StartTake(0);
    FeedFrames(640, 0.5f);
    m_page->StopTake(static_cast<unsigned>(m_page->GetTakes().size() - 1), 0);
    EXPECT_EQ(m_page->GetFramesRecorded(), 0u);
    // The buffer keeps its first length, so a stop at 0 does not trim it.
    EXPECT_EQ(m_page->GetTakes().back().buffer->GetLengthInSampleFrames(), Page::kGrowthFrames);
    // Recording 10000 frames in 64-frame blocks grows first at the 157th block.
    m_page->StartTake(0);
    // 156 blocks are 9984 frames and still fit the first 10000, so the buffer must not have grown
    // yet.
    FeedFrames(156 * 64, 0.1f);
    EXPECT_EQ(m_page->GetTakes().back().buffer->GetLengthInSampleFrames(), Page::kGrowthFrames);
    FeedFrames(64, 0.1f);
    // Block 157 needs 10048 frames. The new length is what is needed plus one growth step, 20048
    // in all, and not simply twice the old one.
    EXPECT_EQ(m_page->GetTakes().back().buffer->GetLengthInSampleFrames(), 10048u + Page::kGrowthFrames);
}

TEST_F(SamplerTakeTest, ATakeRecordedFromTheInputsReachesThePageWholeAndIsSaved)
{
    Post(MT::e_samplerSetAutoMode, {}, {VValue(static_cast<int>(ISamplerEditorDelegate::NoAutoAllocation))});
    Post(MT::e_samplerSetStartMode, {}, {VValue(static_cast<int>(ISamplerEditorDelegate::kStartThreshold))});
    Post(MT::e_samplerSetStartThreshold02, {}, {VValue(0.1f)});
    Post(MT::e_samplerSetStopThreshold02, {}, {VValue(0.01f)});
    Post(MT::e_samplerSetRecordSource, {}, {VValue(38)});
    Post(MT::e_samplerSetMonoMode, {}, {VValue(0)});
    // Fills the pool first, so that the count taken next can serve as the mark the pool must reach
    // again after the take.
    Memory().DoPoolAllocation(true);
    const int32_t full = Memory().GetAvailableSampleBlocks();
    Drive().ClickOn(*m_page->GetControl("ArmButton"));
    Settle();
    ASSERT_EQ(TheSampler().GetState(), Sampler::kArmed);
    const auto block = [&](float amplitude) {
        // Static, so the phase runs on from call to call, through the silent blocks too, and the
        // sine has no jump where two blocks of 512 frames meet.
        static int phase = 0;
        for (int i = 0; i < 512; ++i, ++phase)
        {
            const float v = amplitude * std::sin(2.0f * 3.14159265f * 440.0f * static_cast<float>(phase) / 44100.0f);
            m_host.Input(0)[i] = v;
            m_host.Input(1)[i] = v;
        }
        Settle();
    };
    for (int i = 0; i < 8; ++i) block(0.0f);
    EXPECT_TRUE(m_page->GetTakes().empty()) << "silence starts nothing";
    // A refresh needs both new frames and a clock that has moved on. The ticks below show the two
    // conditions one after the other: frames with a standing clock, both together, then a second
    // tick with nothing new.
    const int refreshes = m_page->GetDisplayRefreshes();
    for (int i = 0; i < 20; ++i) block(0.5f);
    ASSERT_EQ(m_page->GetTakes().size(), 1u);
    EXPECT_EQ(m_page->GetDisplayRefreshes(), refreshes) << "the test clock stands: no refresh yet";
    EditorTick();
    EXPECT_EQ(m_page->GetDisplayRefreshes(), refreshes) << "the test clock stands: no refresh yet";
    SetNow(kDefaultNow + 1);
    EditorTick();
    EXPECT_EQ(m_page->GetDisplayRefreshes(), refreshes + 1);
    EditorTick();
    EXPECT_EQ(m_page->GetDisplayRefreshes(), refreshes + 1) << "only after new data";
    // The quiet stop needs 11025 frames, about 22 of these blocks. The limit of 60 ends the loop
    // if the take does not stop.
    for (int i = 0; i < 60 && TheSampler().GetState() == Sampler::kRecording; ++i) block(0.0f);
    EXPECT_NE(TheSampler().GetState(), Sampler::kRecording) << "the stop threshold ended the take";
    // The page may hold more frames than the sampler counts, since the pre-roll is sent with the
    // take but is not part of that count.
    EXPECT_GE(m_page->GetFramesRecorded(), TheSampler().GetRecorded()) << "every recorded frame reached the take";
    EXPECT_EQ(Memory().GetLateReleaseCount(), 0u);
    // Tops the pool up before it is counted, so the check is against the same full state as at the
    // start.
    Memory().DoPoolAllocation(true);
    EXPECT_GE(Memory().GetAvailableSampleBlocks(), full) << "the blocks went back to the pool";
    const Page::EditorTake& take = m_page->GetTakes()[0];
    ASSERT_TRUE(take.buffer);
    // Twenty blocks of sine went in. Half of that is a loose lower bound that leaves the start
    // marker room to move.
    EXPECT_GT(take.region.length, 20 * 512 / 2);
    // The start sits on a crossing: its sample and the one before have
    // opposite signs (or it is zero).
    const float* left = take.buffer->ChanDataAsFloat32s(0);
    const auto start = static_cast<size_t>(take.region.location);
    // With the start at 0 there is no frame before it to compare with.
    if (start > 0)
    {
        EXPECT_LE(left[start - 1] * left[start], 0.0f) << start;
    }

    ASSERT_TRUE(Saved());
    const std::string folder = CaptureFolder();
    // Named at the stop, a second after the first block (the clock moved).
    const std::string expected =
        folder + "/" + SamplerFileNames::TakeName(m_torva->GetPad(0, 0)->GetName().CString(), 0, 1, "22-13-21") + ".wav";
    std::string listing;
    // With an error code a missing folder gives an empty listing, so the test fails at the
    // assertion with its message and not with an exception.
    std::error_code none;
    for (const auto& entry : fs::directory_iterator(folder, none)) listing += entry.path().filename().string() + "; ";
    ASSERT_TRUE(fs::exists(expected)) << expected << " among: " << listing << " takes " << m_page->GetTakes().size();
    // soxi prints the bits per sample for -b, the channels for -c and the sample rate for -r, each
    // followed by a newline.
    EXPECT_EQ(TestTools::Capture({"/usr/bin/soxi", "-b", expected}), "24\n");
    EXPECT_EQ(TestTools::Capture({"/usr/bin/soxi", "-c", expected}), "2\n");
    EXPECT_EQ(TestTools::Capture({"/usr/bin/soxi", "-r", expected}), "44100\n");
    // The file holds the region between the markers and not the whole buffer, so the silence
    // before the start is left out.
    EXPECT_EQ(TestTools::SoxFrames(expected), take.region.length);
    EXPECT_EQ(Options::ReadString(SString(OK::kOptionKeySamplerRecordPath), SString()).StdString(), folder);
}

TEST_F(SamplerTakeTest, SavedTakesAreNamedByTheirPadAndScaledOnlyAboveFullScale)
{
    Post(MT::e_samplerSetAutoMode, {}, {VValue(static_cast<int>(ISamplerEditorDelegate::NoAutoAllocation))});
    Post(MT::e_setPadName, {0, 0}, {VValue(VFoundation::MakeRef<VFoundation::VFixedString<64>>("Kick").get())});
    struct Row
    {
        float level;
        double peak;
        const char* name;
    };
    // 1.6 is brought down to a peak of 0.998, whereas exactly 1.0 is not yet above full scale and
    // stays as it is. The clock stands still, so the three names differ by the take number alone.
    for (const Row& row : {Row{1.6f, 0.998, "Kick Take 1 22-13-20.wav"}, Row{1.0f, 1.0, "Kick Take 2 22-13-20.wav"},
                           Row{0.5f, 0.5, "Kick Take 3 22-13-20.wav"}})
    {
        SCOPED_TRACE(row.level);
        m_page->StartTake(0);
        FeedFrames(4410, 0.0f);
        // One loud block between two stretches of silence. The stop comes at the last frame fed,
        // which leaves nothing to fade, so the peak belongs to the burst alone.
        std::vector<float> burst(64, row.level);
        Feed(burst, burst);
        FeedFrames(640, 0.0f);
        // Counting the takes gives the index of the newest one, since each StartTake adds a take
        // to the list.
        m_page->StopTake(static_cast<unsigned>(m_page->GetTakes().size() - 1), m_page->GetFramesRecorded());
        ASSERT_TRUE(Saved());
        const std::string path = CaptureFolder() + "/" + row.name;
        ASSERT_TRUE(fs::exists(path)) << path;
        EXPECT_NEAR(TestTools::SoxPeak(path), row.peak, 0.0005);
        // The scaling reaches the take in memory as well as the file, so what the page shows and
        // what was saved agree.
        EXPECT_NEAR(m_page->GetTakes().back().buffer->GetPeakSample(), row.peak, 0.0005) << "the take keeps the scaling";
    }
    // The name is taken: the suffix.
    std::ofstream(CaptureFolder() + "/Kick Take 4 22-13-20.wav") << "x";
    m_page->StartTake(0);
    FeedFrames(640, 0.25f);
    m_page->StopTake(static_cast<unsigned>(m_page->GetTakes().size() - 1), m_page->GetFramesRecorded());
    ASSERT_TRUE(Saved());
    EXPECT_TRUE(fs::exists(CaptureFolder() + "/Kick Take 4 22-13-20 (2).wav"));

    // Hostile pad names all save inside the date folder.
    for (const std::string& name : {std::string("../../escape"), std::string("a/b"), std::string("\x01\x02"),
                                    std::string(200, 'n')})
    {
        SCOPED_TRACE(name);
        Post(MT::e_setPadName, {0, 0}, {VValue(VFoundation::MakeRef<VFoundation::VFixedString<64>>(name.c_str()).get())});
        // Counts the entries before the save. One more afterwards shows that the file landed
        // directly in the date folder, whatever the pad is called.
        const auto before = std::distance(fs::directory_iterator(CaptureFolder()), fs::directory_iterator());
        m_page->StartTake(0);
        FeedFrames(640, 0.25f);
        m_page->StopTake(static_cast<unsigned>(m_page->GetTakes().size() - 1), m_page->GetFramesRecorded());
        ASSERT_TRUE(Saved());
        EXPECT_EQ(std::distance(fs::directory_iterator(CaptureFolder()), fs::directory_iterator()), before + 1);
    }
    // Two levels up from the date folder is the documents folder. A file would appear there if
    // "../../escape" went into the path as it is.
    EXPECT_FALSE(fs::exists(fs::path(CaptureFolder()).parent_path().parent_path() / "escape Take 5 22-13-20.wav"));
    EXPECT_TRUE(m_dialogs.Calls(VCtrl::ScriptedDialogs::Kind::Alert).empty());
}

TEST_F(SamplerTakeTest, AnEmptyTakeAndAnUnwritableFolderFailWithTheirReasons)
{
    VObjectRef<AudioFile> file;
    SString error;
    // There is no take at all yet, so the save has to fail before it looks at the path.
    EXPECT_FALSE(m_page->SaveTakeToRecordPath(0, true, SString("/tmp/x.wav"), false, file, &error, false));
    EXPECT_EQ(error.StdString(), Page::kEmptyTakeText);
    m_page->StartTake(0);
    FeedFrames(640, 0.25f);
    // The final argument decides whether the reason is also shown to the user. It was false in the
    // call before and is true here, which is why exactly one alert is counted after two failed
    // saves.
    EXPECT_FALSE(m_page->SaveTakeToRecordPath(0, true, SString(), false, file, &error, true));
    EXPECT_EQ(error.StdString(), Page::kEmptyPathText);
    const auto alerts = m_dialogs.Calls(VCtrl::ScriptedDialogs::Kind::Alert);
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0].text, Page::kEmptyPathText);

    // A documents folder the date folder cannot be made in (a file stands
    // where "Sampler Captures" goes; permissions would not stop a root run):
    // the job fails, the failure alert says why.
    Post(MT::e_samplerSetAutoMode, {}, {VValue(static_cast<int>(ISamplerEditorDelegate::NoAutoAllocation))});
    const fs::path captures = fs::path(Paths::GetUserLocalDocumentsPath().StdString()) / "Sampler Captures";
    fs::remove_all(captures);
    fs::create_directories(captures.parent_path());
    std::ofstream(captures) << "in the way";
    // Drops the alert of the direct save above, so that the count below belongs to the failed job.
    m_dialogs.ClearCalls();
    m_page->StopTake(0, m_page->GetFramesRecorded());
    ASSERT_TRUE(Saved());
    // Takes the file out of the way before the checks that can end the test, so that later saves
    // can make the folder again.
    fs::remove(captures);
    const auto failed = m_dialogs.Calls(VCtrl::ScriptedDialogs::Kind::Alert);
    ASSERT_EQ(failed.size(), 1u);
    // A search backwards from position 0 can match at position 0 alone, so this tests the
    // beginning of the text. The reason that follows it is left open.
    EXPECT_EQ(failed[0].text.rfind("Failed to save sampler take\nThe reason for the failure was:\n", 0), 0u)
        << failed[0].text;
}

TEST_F(SamplerTakeTest, FollowActionsAssignTheTakeAndMoveTheTargetOn)
{
    struct Row
    {
        // The target is set to pad and layer before the take. nextPad and nextLayer are where it
        // must stand afterwards, and armed tells whether the sampler waits for another take.
        ISamplerEditorDelegate::AutoSamplerMode mode;
        bool manualStop;
        uint32_t pad;
        uint32_t layer;
        int assignedLayer; // -1: nothing assigned
        bool armed;
        uint32_t nextPad;
        uint32_t nextLayer;
    };
    using S = ISamplerEditorDelegate;
    // The rows share one instrument, so layers filled by one row are taken for the next and the
    // order matters. Single and NextPad look for the pad's first free layer, while NextLayer and
    // NextLayerAndPad use the target layer itself. At the end of the range, layer 7 or pad 63, the
    // take is still assigned, but the target stays and the sampler is not armed again.
    const Row rows[] = {
        {S::Single, false, 2, 3, 0, false, 2, 3},
        {S::NextLayer, false, 2, 3, 3, true, 2, 4},
        {S::NextLayer, false, 2, 7, 7, false, 2, 7},
        // The first free layer of the pad (1: 0 and 3 went to the rows above).
        {S::NextPad, false, 2, 5, 1, true, 3, 1},
        {S::NextPad, false, 63, 5, 0, false, 63, 5},
        {S::NextLayerAndPad, false, 4, 7, 7, true, 5, 0},
        {S::NextLayerAndPad, false, 63, 7, 7, false, 63, 7},
        {S::NoAutoAllocation, false, 6, 1, -1, true, 6, 1},
        // Last: the flag stays until the user arms again.
        {S::NextLayerAndPad, true, 4, 2, 2, false, 4, 2},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(testing::Message() << "mode " << row.mode << " pad " << row.pad << " layer " << row.layer
                                        << (row.manualStop ? " manual stop" : ""));
        Post(MT::e_samplerSetAutoMode, {}, {VValue(static_cast<int>(row.mode))});
        TheSampler().SetAutoSamplerTarget({0, row.pad, row.layer});
        Post(MT::e_samplerSetStartMode, {}, {VValue(static_cast<int>(S::kStartMIDI))});
        // Toggling an armed sampler would disarm it, so the message is sent from the idle state
        // only.
        if (TheSampler().GetState() == Sampler::kIdle) Post(MT::e_samplerToggleArmed, {});
        if (row.manualStop)
        {
            // The click on the button is what marks a manual stop. The message after it arms the
            // sampler again without going through the button, so the mark stays set while the take
            // runs.
            Drive().ClickOn(*m_page->GetControl("ArmButton"));
            Settle();
            Post(MT::e_samplerToggleArmed, {});
        }
        ASSERT_EQ(TheSampler().GetState(), Sampler::kArmed);
        ASSERT_EQ(m_page->GetManualStop(), row.manualStop);
        // Forgets the arming done for the setup, so the count at the end of the row sees what the
        // follow action itself posted.
        m_recorder.seen.clear();
        const int undos = UndoCount();
        m_page->StartTake(0);
        FeedFrames(640, 0.25f);
        m_page->StopTake(static_cast<unsigned>(m_page->GetTakes().size() - 1), m_page->GetFramesRecorded());
        ASSERT_TRUE(Saved());
        Settle();
        if (row.assignedLayer >= 0)
        {
            VObjectRef<Layer> layer = m_torva->GetLayer(0, static_cast<int>(row.pad), row.assignedLayer);
            ASSERT_TRUE(layer);
            EXPECT_TRUE(layer->IsWaveformValid());
            // One take makes one undo entry, although the follow action also moves the target and
            // sets the arming.
            EXPECT_EQ(UndoCount(), undos + 1);
            EXPECT_EQ(UndoTop(), "Loaded take from sampler");
        }
        EXPECT_EQ(TheSampler().GetState() == Sampler::kArmed, row.armed);
        const ISamplerEditorDelegate::Target next = TheSampler().GetAutoSamplerTarget();
        EXPECT_EQ(next.pad, row.nextPad);
        EXPECT_EQ(next.layer, row.nextLayer);
        // The action posts its arming state exactly once, also when the sampler was already in
        // that state. NoAutoAllocation is left out of this check.
        if (row.mode != S::NoAutoAllocation)
        {
            EXPECT_EQ(m_recorder.Of(row.armed ? MT::e_samplerSetArmed : MT::e_samplerSetNotArmed).size(), 1u);
        }
        // Brings the sampler back to a known state, since some rows leave it armed.
        Post(MT::e_samplerSetNotArmed, {});
    }
}

TEST_F(SamplerTakeTest, GoldenAFinishedTakeInTheLayerDisplayWithItsStartAndEndMarkers)
{
    Post(MT::e_samplerSetAutoMode, {}, {VValue(static_cast<int>(ISamplerEditorDelegate::NoAutoAllocation))});
    m_page->StartTake(0);
    FeedFrames(4416, 0.0f);
    // Four decaying hits, the right channel quieter.
    std::vector<float> left(64), right(64);
    // 300 blocks of 64 are 19200 frames, which at 4800 frames a hit makes the four hits.
    for (unsigned b = 0; b < 300; ++b)
    {
        for (unsigned i = 0; i < 64; ++i)
        {
            // The frame number within the whole signal, not within the block, so the sine and its
            // decay run on across block borders.
            const unsigned n = b * 64 + i;
            const float v = std::exp(-static_cast<float>(n % 4800) / 900.0f) *
                            std::sin(2.0f * 3.14159265f * 180.0f * static_cast<float>(n) / 44100.0f);
            left[i] = 0.9f * v;
            right[i] = 0.5f * v;
        }
        Feed(left, right);
        // The marker has to be set just after the first loud block. Half a period of 180 Hz is
        // about 122 frames, so these 64 hold no sign change and a walk back ends at the beginning
        // of the hit, frame 4416. From later in the signal it would stop at some crossing inside a
        // hit.
        if (b == 0) m_page->RecordStartMarkerForCurrentTake();
    }
    // Stopping 1500 frames early puts the end marker inside the signal, with more than enough
    // recorded frames after it for the 220 of the fade.
    m_page->StopTake(0, m_page->GetFramesRecorded() - 1500);
    const Page::EditorTake& take = m_page->GetTakes()[0];
    EXPECT_GT(take.region.location, 4400);
    EXPECT_TRUE(m_display->IsInSamplingMode());
    // The same display is drawn at both scales, and each has a reference picture of its own.
    for (float scale : {1.0f, 2.0f})
    {
        VObjectRef<VCtrl::VImage> picture = DrawOnGround(*m_display, scale, "PanelDark");
        ASSERT_TRUE(picture);
        EXPECT_TRUE(VCtrl::TestSupport::MatchesGolden(*picture, std::string(TORVA_GOLDEN_DIR) + "/pad-editor",
                                                      scale == 1.0f ? "sampler-take.png" : "sampler-take@2x.png"));
    }
}

// The save job on "Sampler server" against the editor thread: the next take
// grows, the display redraws and finished saves are handed on while
// earlier ones are written (run under TSan).
TEST_F(SamplerTakeTest, SavesRunWhileTheNextTakeRecordsAndTheDisplayDraws)
{
    Post(MT::e_samplerSetAutoMode, {}, {VValue(static_cast<int>(ISamplerEditorDelegate::NoAutoAllocation))});
    constexpr int kRounds = 4;
    int64_t now = kDefaultNow;
    // Each round adds two takes: an even one that is stopped and saved, and an odd one that
    // records while the save runs. The odd ones are not stopped before the next round begins.
    for (int round = 0; round < kRounds; ++round)
    {
        m_page->StartTake(0);
        FeedFrames(22050, 1.2f); // above full scale: the job rescales its copy
        m_page->StopTake(static_cast<unsigned>(m_page->GetTakes().size() - 1), m_page->GetFramesRecorded());
        m_page->StartTake(0);
        for (int b = 0; b < 400; ++b)
        {
            FeedFrames(64, 0.25f);
            if (b % 40 == 39)
            {
                // The display refreshes only after the clock has moved, so each tick needs a new
                // time. Ten ticks and drawings fall into the 400 blocks of a round.
                SetNow(++now);
                EditorTick();
                ASSERT_TRUE(DrawOnGround(*m_display, 1.0f, "PanelDark"));
            }
        }
    }
    ASSERT_TRUE(Saved());
    size_t files = 0;
    for (const auto& entry : fs::directory_iterator(CaptureFolder()))
        files += entry.path().extension() == ".wav" ? 1 : 0;
    // Four files for eight takes: the ones that were started but not stopped are not saved.
    EXPECT_EQ(files, static_cast<size_t>(kRounds));
    for (int round = 0; round < kRounds; ++round)
    {
        // The scaling done by the job has to land in the take that was saved, even though another
        // take was started before the job ended.
        EXPECT_NEAR(m_page->GetTakes()[static_cast<size_t>(2 * round)].buffer->GetPeakSample(), 0.998, 0.0005)
            << "the completion scaled the take";
        EXPECT_FLOAT_EQ(m_page->GetTakes()[static_cast<size_t>(2 * round + 1)].buffer->ChanDataAsFloat32s(0)[0], 0.25f)
            << "the take recorded meanwhile is its own";
    }
    EXPECT_TRUE(m_dialogs.Calls(VCtrl::ScriptedDialogs::Kind::Alert).empty());
}

// The sample frames and channels of a little-endian 24-bit WAV file, as
// integers (empty when it is none).
struct Wav24
{
    unsigned channels = 0;
    std::vector<int32_t> samples; // interleaved
};

// Reads the file by hand, as raw integers, so that a test can compare exact 24-bit values. A file
// of another bit depth gives its channel count but no samples.
Wav24 ReadWav24(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Bytes are put together from the lowest up, so the result does not depend on the byte order
    // of the machine.
    const auto u16 = [&](size_t at) { return unsigned(bytes[at] | bytes[at + 1] << 8); };
    const auto u32 = [&](size_t at) { return uint32_t(u16(at) | u16(at + 2) << 16); };
    Wav24 wav;
    if (bytes.size() < 12 || std::string(bytes.begin(), bytes.begin() + 4) != "RIFF") return wav;
    unsigned bits = 0;
    // The chunks begin at 12, after "RIFF", the size and the form type. Each has a 4-byte name and
    // a 4-byte size in front of its data, so a chunk needs at least 8 bytes to be read at all.
    for (size_t at = 12; at + 8 <= bytes.size();)
    {
        const std::string id(bytes.begin() + static_cast<long>(at), bytes.begin() + static_cast<long>(at + 4));
        const size_t size = u32(at + 4);
        // A chunk that claims more bytes than the file has makes the whole result empty, and the
        // reads below stay inside the bytes.
        if (at + 8 + size > bytes.size()) return {};
        if (id == "fmt ")
        {
            // Counted from the chunk's beginning: 8 bytes of header, then the format tag, so the
            // channels are at 10 and the bits per sample at 22. The format has to come before the
            // data, because the bits are still 0 until it has been read.
            wav.channels = u16(at + 10);
            bits = u16(at + 22);
        }
        else if (id == "data" && bits == 24)
            for (size_t b = at + 8; b + 3 <= at + 8 + size; b += 3)
            {
                const int32_t v = int32_t(uint32_t(bytes[b]) | uint32_t(bytes[b + 1]) << 8 | uint32_t(bytes[b + 2]) << 16);
                // Bit 23 is the sign. 0xFFFFFF is 16777215, and less 16777216 that gives -1.
                wav.samples.push_back(v & 0x800000 ? v - 0x1000000 : v);
            }
        // Chunks are padded to an even length and the pad byte is not part of the size, so a chunk
        // of 3 bytes moves the position on by 12.
        at += 8 + size + (size & 1);
    }
    return wav;
}

// A take long enough to grow several times on the growth thread while the
// editor appends, draws and hands on saves: the editor's copy and the saved
// file hold every frame fed, in order, across every growth (run under TSan).
TEST_F(SamplerTakeTest, ALongTakeGrowsOffTheEditorThreadAndSavesEveryFrameFed)
{
    Post(MT::e_samplerSetAutoMode, {}, {VValue(static_cast<int>(ISamplerEditorDelegate::NoAutoAllocation))});
    // With this setting the takes below see at least four background growths, which is checked
    // after the feed.
    m_page->SetBackgroundGrowthFrames(20000);
    struct Row
    {
        const char* what;
        unsigned frames;
        int stopAfterGrowths; // 0: at the last frame fed
    };
    // 300037 frames end in a block of just 5, so the last append is not a full one. The second row
    // is an upper limit: it leaves the loop when the fourth growth has been counted.
    const Row rows[] = {
        {"stopped after the last frame fed", 300037, 0},
        {"stopped while a growth is under way", 400000, 4},
    };
    int64_t now = kDefaultNow;
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.what);
        // Each row expects to find exactly one file, so the file of the row before has to go.
        fs::remove_all(CaptureFolder());
        m_page->StartTake(0);
        // The page's counter may already hold the growths of the row before, so the difference is
        // what belongs to this take.
        const int growthsBefore = m_page->GetBackgroundGrowths();
        std::vector<float> left(64), right(64);
        unsigned fed = 0;
        for (unsigned block = 0; fed < row.frames; ++block)
        {
            const unsigned n = std::min(64u, row.frames - fed);
            left.resize(n);
            right.resize(n);
            for (unsigned f = 0; f < n; ++f)
            {
                left[f] = Sample(fed + f, 0);
                right[f] = Sample(fed + f, 1);
            }
            Feed(left, right);
            fed += n;
            if (row.stopAfterGrowths && m_page->GetBackgroundGrowths() - growthsBefore >= row.stopAfterGrowths) break;
            // About every 12800 frames the editor ticks and draws, so the display reads the take
            // while the growth thread may be at work on it.
            if (block % 200 == 199)
            {
                SetNow(++now);
                EditorTick();
                ASSERT_TRUE(DrawOnGround(*m_display, 1.0f, "PanelDark"));
            }
        }
        ASSERT_EQ(m_page->GetFramesRecorded(), fed);
        EXPECT_GE(m_page->GetBackgroundGrowths() - growthsBefore, 4);
        {
            const VAudioBuffer& take = *m_page->GetTakes().back().buffer;
            // The buffer is longer than what was recorded as long as the take runs. The end
            // marker, and not the buffer length, tells where the audio ends.
            ASSERT_GE(take.GetLengthInSampleFrames(), fed);
            EXPECT_EQ(m_page->GetDisplayFile()->GetAudioBuffer().get(), &take) << "the display shows the grown take";
            EXPECT_EQ(m_page->GetDisplayFile()->GetFileMarkers().GetEndSample(), fed);
            // Counts the wrong samples and checks once, since a check for each of several hundred
            // thousand samples would bury the result. The compare is exact because the frames are
            // copied and not computed.
            unsigned wrong = 0;
            for (unsigned c = 0; c < 2; ++c)
                for (unsigned f = 0; f < fed; ++f) wrong += take.ChanDataAsFloat32s(c)[f] == Sample(f, c) ? 0 : 1;
            EXPECT_EQ(wrong, 0u) << "frames of the editor's copy";
        }
        // Stopping at the last frame fed leaves no tail to fade, so the file must hold each sample
        // as it was fed.
        m_page->StopTake(static_cast<unsigned>(m_page->GetTakes().size() - 1), fed);
        ASSERT_TRUE(Saved());
        std::vector<fs::path> files;
        for (const auto& entry : fs::directory_iterator(CaptureFolder()))
            if (entry.path().extension() == ".wav") files.push_back(entry.path());
        ASSERT_EQ(files.size(), 1u);
        const Wav24 wav = ReadWav24(files[0].string());
        ASSERT_EQ(wav.channels, 2u);
        // Two samples for each frame, counted from frame 0: the test signal is positive
        // throughout, so the start marker finds no crossing and cuts nothing off the front.
        ASSERT_EQ(wav.samples.size(), 2u * fed);
        unsigned wrong = 0;
        for (unsigned f = 0; f < fed; ++f)
            for (unsigned c = 0; c < 2; ++c) wrong += wav.samples[2 * f + c] == Level(f, c) ? 0 : 1;
        EXPECT_EQ(wrong, 0u) << "frames of the saved file";
    }
    EXPECT_TRUE(m_dialogs.Calls(VCtrl::ScriptedDialogs::Kind::Alert).empty());
}

// The save job reads the stopped take in place on its own thread. Held back
// behind a job that waits, it runs only after the editor has written over the
// saved frames (a second, earlier stop fading them; late frames landing in
// the silence of a stop past the last frame fed): the file holds what the
// take held at its stop, and the editor's take shows the later writes.
TEST_F(SamplerTakeTest, ASaveReadsTheStoppedTakeInPlaceAndTheEditorWritesOnlyItsOwnCopy)
{
    Post(MT::e_samplerSetAutoMode, {}, {VValue(static_cast<int>(ISamplerEditorDelegate::NoAutoAllocation))});
    // The first save starts the server.
    m_page->StartTake(0);
    // A small take is enough here. The server must already exist, because the waiting job below
    // has to be in its queue before the save under test.
    FeedFrames(640, 0.25f);
    m_page->StopTake(static_cast<unsigned>(m_page->GetTakes().size() - 1), m_page->GetFramesRecorded());
    ASSERT_TRUE(Saved());
    ASSERT_NE(m_page->GetJobServer(), nullptr);

    // 20032 frames in full blocks, and a stop that lies 500 frames past them in the row that needs
    // silence at the end.
    constexpr unsigned kFed = 313 * 64, kPast = 500;
    enum class Then
    {
        kStopEarlier,
        kLateFrames,
    };
    struct Row
    {
        const char* what;
        // This is also the length the first save must have, whatever the editor writes later.
        unsigned end; // of the first stop
        Then then;
    };
    const Row rows[] = {
        {"stopped again earlier, fading saved frames", kFed, Then::kStopEarlier},
        {"late frames after a stop past the last frame", kFed + kPast, Then::kLateFrames},
    };
    int64_t now = kDefaultNow;
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.what);
        fs::remove_all(CaptureFolder());
        m_page->StartTake(0);
        const unsigned index = static_cast<unsigned>(m_page->GetTakes().size() - 1);
        std::vector<float> left(64), right(64);
        for (unsigned fed = 0; fed < kFed; fed += 64)
        {
            for (unsigned f = 0; f < 64; ++f)
            {
                left[f] = Sample(fed + f, 0);
                right[f] = Sample(fed + f, 1);
            }
            Feed(left, right);
        }
        // Begins at 0, so the job waits until the release below. It is shared with the job because
        // the job keeps its own hold on the semaphore.
        auto hold = std::make_shared<std::binary_semaphore>(0);
        ASSERT_TRUE(m_page->GetJobServer()->AddJobBlocking(
            VFoundation::MakeRef<VFoundation::VLambdaJob<int>>(nullptr,
                                                               [hold](int&, std::atomic<float>&, std::atomic<bool>&) {
                                                                   hold->acquire();
                                                                   return true;
                                                               }),
            true));
        // The save is now queued behind the waiting job, so it has not yet read a sample when the
        // editor goes on to change the take.
        m_page->StopTake(index, row.end);
        // Only the address is kept, for the comparison after the next write. If the editor wrote
        // into this same buffer, the waiting save would pick up the change.
        const VAudioBuffer* saved = m_page->GetTakes()[index].buffer.get();
        if (row.then == Then::kStopEarlier)
            m_page->StopTake(index, kFed / 2);
        else
            FeedFrames(256, 0.75f);
        EXPECT_NE(m_page->GetTakes()[index].buffer.get(), saved) << "the editor wrote into a copy";
        EXPECT_EQ(m_page->GetDisplayFile()->GetAudioBuffer().get(), m_page->GetTakes()[index].buffer.get())
            << "the display shows the copy";
        // The writes are done, so the save may now run. If it shared its frames with the editor's
        // take, the faded or late frames would be in the file.
        hold->release();
        // The job reads while the editor goes on with the next take and draws.
        m_page->StartTake(0);
        for (int b = 0; b < 200; ++b)
        {
            FeedFrames(64, 0.5f);
            if (b % 40 == 39)
            {
                SetNow(++now);
                EditorTick();
                ASSERT_TRUE(DrawOnGround(*m_display, 1.0f, "PanelDark"));
            }
        }
        ASSERT_TRUE(Saved());
        std::vector<fs::path> files;
        for (const auto& entry : fs::directory_iterator(CaptureFolder()))
            if (entry.path().extension() == ".wav") files.push_back(entry.path());
        // Stopping the same take twice saves it twice. Late frames alone start no second save.
        ASSERT_EQ(files.size(), row.then == Then::kStopEarlier ? 2u : 1u);
        // The clock did not move between the two stops, so both files want the same name and the
        // second gets " (2)". The shorter path is therefore the first save.
        std::sort(files.begin(), files.end(), [](const fs::path& a, const fs::path& b) {
            return a.string().size() < b.string().size(); // the first save has no suffix
        });
        const Wav24 wav = ReadWav24(files[0].string());
        ASSERT_EQ(wav.channels, 2u);
        // 20032 frames for the first row and 20532 for the second, whose last 500 are silence.
        ASSERT_EQ(wav.samples.size(), 2u * row.end);
        unsigned wrong = 0;
        for (unsigned f = 0; f < row.end; ++f)
            for (unsigned c = 0; c < 2; ++c) wrong += wav.samples[2 * f + c] == (f < kFed ? Level(f, c) : 0) ? 0 : 1;
        EXPECT_EQ(wrong, 0u) << "the first save holds the take as it was at its stop";
        const VAudioBuffer& take = *m_page->GetTakes()[index].buffer;
        if (row.then == Then::kStopEarlier)
        {
            // The second stop at 10016 keeps 220 more frames for the fade, 10236 in all.
            const unsigned faded = kFed / 2 + TheSampler().GetNumFadeOutFrames();
            EXPECT_EQ(take.GetLengthInSampleFrames(), faded);
            EXPECT_EQ(ReadWav24(files[1].string()).samples.size(), 2u * faded) << "the second stop's save";
            EXPECT_LT(std::fabs(take.ChanDataAsFloat32s(0)[faded - 1]), std::fabs(Sample(faded - 1, 0)))
                << "the editor's take is faded";
        }
        else
            EXPECT_FLOAT_EQ(take.ChanDataAsFloat32s(0)[kFed], 0.75f) << "the late frames are in the editor's take";
    }
    EXPECT_TRUE(m_dialogs.Calls(VCtrl::ScriptedDialogs::Kind::Alert).empty());
}

// The saved take is read back on "Sampler server": the tick that hands the
// save on only gives the read file to the audio-file manager and runs the
// follow action. Handed on while the editor records the next take and draws
// (run under TSan), and with the file gone from disk before that tick: the
// layer gets the take as its file held it either way.
TEST_F(SamplerTakeTest, TheSavedTakeIsReadBackOnTheSaveThreadAndTheTickOnlyHandsItOver)
{
    Post(MT::e_samplerSetAutoMode, {}, {VValue(static_cast<int>(ISamplerEditorDelegate::NextLayer))});
    // The layer's file must be the very object this manager has cached under the saved path, which
    // is compared by address further down.
    AudioFileManager& manager = *m_torva->GetAudioFileManager();
    struct Row
    {
        const char* what;
        bool goneBeforeTheTick;
    };
    const Row rows[] = {
        {"handed on while the next take records and the display draws", false},
        {"the file gone from disk before the tick", true},
    };
    constexpr unsigned kFed = 800 * 64;
    constexpr int kPad = 2;
    int64_t now = kDefaultNow;
    // Moves on by one with each row, so that each take meets an empty layer and the check for an
    // assigned layer cannot be met by the row before.
    uint32_t layer = 0;
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.what);
        fs::remove_all(CaptureFolder());
        // Set anew for each row, so the starting point does not depend on where the last follow
        // action left the target.
        TheSampler().SetAutoSamplerTarget({0, kPad, layer});
        m_page->StartTake(0);
        std::vector<float> left(64), right(64);
        for (unsigned fed = 0; fed < kFed; fed += 64)
        {
            for (unsigned f = 0; f < 64; ++f)
            {
                left[f] = Sample(fed + f, 0);
                right[f] = Sample(fed + f, 1);
            }
            Feed(left, right);
        }
        const int undos = UndoCount();
        m_page->StopTake(static_cast<unsigned>(m_page->GetTakes().size() - 1), kFed);
        // Asks the instrument again at each call, because the assignment may happen during any
        // tick of the loop below.
        const auto assigned = [&] {
            VObjectRef<Layer> held = m_torva->GetLayer(0, kPad, static_cast<int>(layer));
            return held && held->IsWaveformValid();
        };
        // Gives an empty string unless there is exactly one file, so no file and one too many both
        // fail the check of the path.
        const auto savedFile = [&] {
            std::vector<fs::path> files;
            for (const auto& entry : fs::directory_iterator(CaptureFolder()))
                if (entry.path().extension() == ".wav") files.push_back(entry.path());
            return files.size() == 1 ? files[0].string() : std::string();
        };
        std::string path;
        Wav24 wav;
        if (row.goneBeforeTheTick)
        {
            // Waits for the jobs without a tick: the file is written and read back, but nothing
            // has been handed to the layer yet.
            ASSERT_TRUE(JobWait(m_page->GetJobServer()));
            path = savedFile();
            ASSERT_FALSE(path.empty());
            // The samples are read here for the comparison at the end, since the file is deleted
            // on the next line.
            wav = ReadWav24(path);
            ASSERT_TRUE(fs::remove(path));
            EXPECT_FALSE(assigned()) << "not before the tick";
            // With the file gone, this tick can succeed only with what the save thread has already
            // read.
            EditorTick();
            Settle();
        }
        else
        {
            m_page->StartTake(0);
            // A limit of real time, since the save runs on a thread of its own and the number of
            // ticks it takes is not known.
            const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
            // Each pass records, ticks and settles, so the handover falls somewhere in the middle
            // of the next take.
            for (int b = 0; !assigned() && std::chrono::steady_clock::now() < until; ++b)
            {
                FeedFrames(64, 0.5f);
                EditorTick();
                Settle();
                if (b % 40 == 39)
                {
                    SetNow(++now);
                    ASSERT_TRUE(DrawOnGround(*m_display, 1.0f, "PanelDark"));
                }
            }
            // The assignment shows that the save was handed on. The wait makes sure that the
            // server has nothing left to do before the folder is read.
            ASSERT_TRUE(JobWait(m_page->GetJobServer()));
            path = savedFile();
            ASSERT_FALSE(path.empty());
            wav = ReadWav24(path);
        }
        ASSERT_TRUE(assigned());
        ASSERT_EQ(wav.channels, 2u);
        ASSERT_EQ(wav.samples.size(), 2u * kFed);
        const AudioFile* file = m_torva->GetLayer(0, kPad, static_cast<int>(layer))->GetAudioFilePtr();
        ASSERT_NE(file, nullptr);
        // Holds in the second row too, where there is no file on disk that a lookup could load.
        EXPECT_EQ(file, manager.GetAudioFileWithNameFromCache(SString(path)).get()) << "the manager's cached file";
        ASSERT_EQ(file->GetNumberOfFrames(), kFed);
        ASSERT_EQ(file->GetAudioBuffer()->GetChannelCount(), 2u);
        // The layer's floats are scaled back to 24-bit steps and rounded, then compared with the
        // integers from the file. Interleaved, channel c of frame f is sample 2 * f + c.
        unsigned wrong = 0;
        for (unsigned c = 0; c < 2; ++c)
            for (unsigned f = 0; f < kFed; ++f)
                wrong += std::lround(file->GetAudioBuffer()->ChanDataAsFloat32s(c)[f] * 8388607.0) ==
                                 wav.samples[2 * f + c]
                             ? 0
                             : 1;
        EXPECT_EQ(wrong, 0u) << "the layer's samples are the file's";
        EXPECT_EQ(UndoCount(), undos + 1);
        EXPECT_EQ(UndoTop(), "Loaded take from sampler");
        // Assigning to this layer moves the target to the next one, and the follow action leaves
        // the sampler armed, which is undone below.
        EXPECT_EQ(TheSampler().GetAutoSamplerTarget().layer, layer + 1);
        ++layer;
        Post(MT::e_samplerSetNotArmed, {});
    }
    EXPECT_TRUE(m_dialogs.Calls(VCtrl::ScriptedDialogs::Kind::Alert).empty());
}

// --- bulk export and assign ---------------------------------------------------------

class SamplerBulkTest : public SamplerTakeTest
{
protected:
    void SetUp() override
    {
        SamplerTakeTest::SetUp();
        if (HasFatalFailure()) return;
        // Switches the follow action off, so that a layer is filled by the bulk commands alone.
        Post(MT::e_samplerSetAutoMode, {}, {VValue(static_cast<int>(ISamplerEditorDelegate::NoAutoAllocation))});
    }
    // Takes told apart by their level: 640 frames recorded into a buffer of
    // 10000, never stopped (no save of their own).
    void Record(std::initializer_list<float> levels)
    {
        for (float level : levels)
        {
            // Starting a take leaves the one before it as it is, with no stop and so no save job
            // or file. The bulk commands therefore find all the takes in memory.
            m_page->StartTake(0);
            FeedFrames(640, level);
        }
    }
    // The takes menu's item, chosen where it is drawn.
    void Bulk(const char* item)
    {
        // Goes through the button and the menu like a user, then settles so that the messages of
        // the command have taken effect.
        Drive().ClickOn(*m_page->GetControl("TakesButton"));
        ChooseByText(item);
        Settle();
    }
    std::string Folder(const char* name) const
    {
        const fs::path folder = fs::path(Paths::GetUserLocalDocumentsPath().StdString()) / name;
        // Also makes the folder, so each call returns a path that can be given to the folder
        // dialog at once.
        fs::create_directories(folder);
        return folder.string();
    }
    static std::vector<std::string> Files(const std::string& folder)
    {
        std::vector<std::string> names;
        std::error_code none;
        for (const auto& entry : fs::directory_iterator(folder, none)) names.push_back(entry.path().filename().string());
        // A directory is listed in no fixed order, so the names are sorted before they are
        // compared.
        std::sort(names.begin(), names.end());
        return names;
    }
    static std::vector<std::string> Takes(int first, int last)
    {
        std::vector<std::string> names;
        for (int n = first; n <= last; ++n) names.push_back("Take " + std::to_string(n) + ".wav");
        // Sorted as text, like the names from the folder: "Take 10.wav" comes before "Take 2.wav".
        std::sort(names.begin(), names.end());
        return names;
    }
    bool Holds(int pad, int layer) const
    {
        VObjectRef<Layer> found = m_torva->GetLayer(0, pad, layer);
        return found && found->IsWaveformValid();
    }
    std::vector<VCtrl::ScriptedDialogs::Call> Questions() const
    {
        return m_dialogs.Calls(VCtrl::ScriptedDialogs::Kind::Question);
    }
    std::vector<VCtrl::ScriptedDialogs::Call> Folders() const
    {
        return m_dialogs.Calls(VCtrl::ScriptedDialogs::Kind::ChooseDirectory);
    }
};

TEST_F(SamplerBulkTest, TooFewFreePadsAskFirstAndNoOrACancelledFolderChangeNothing)
{
    Record({0.1f, 0.2f, 0.3f});
    // One usable pad, 5: every other one is locked.
    for (int32_t p = 0; p < Page::kPads; ++p)
        if (p != 5)
        {
            ASSERT_TRUE(m_port->PostMessageToSynth(MT::e_lockPad, {0, p}, {VValue(true)}));
        }
    // The lock messages are posted without waiting and take effect together here.
    Settle();
    const std::string folder = Folder("Exports");
    const int undos = UndoCount();

    // Answers have to be queued before the command, because the dialog opens while the menu item
    // runs.
    m_dialogs.QueueAnswer(VCtrl::FileDialog::kNo);
    Bulk("Send all takes to free pads");
    ASSERT_EQ(Questions().size(), 1u);
    // The number in the question is what there is room for, one pad, and not the three takes.
    EXPECT_EQ(Questions()[0].text, SString::WithFormat<512>(Page::kTooFewPadsText, 1).StdString());
    EXPECT_TRUE(Folders().empty()) << "No ends it before the folder";

    m_dialogs.ClearCalls();
    // Yes to the question but no path queued, so the folder dialog comes up and is cancelled. No
    // file, undo entry or layer may result from that.
    m_dialogs.QueueAnswer(VCtrl::FileDialog::kYes);
    Bulk("Send all takes to free pads");
    ASSERT_EQ(Folders().size(), 1u) << "an empty queue cancels the folder";
    EXPECT_EQ(Folders()[0].title, Page::kExportFolderTitle);
    EXPECT_EQ(Folders()[0].text, Page::kExportFolderMessage);
    EXPECT_TRUE(Files(folder).empty());
    EXPECT_EQ(UndoCount(), undos);
    EXPECT_FALSE(Holds(5, 0));

    // Yes and a folder: every take exported, the first on pad 5's layer 0,
    // one undo entry that takes it back.
    m_dialogs.ClearCalls();
    // The queue follows the order of the dialogs: first the question, then the folder.
    m_dialogs.QueueAnswer(VCtrl::FileDialog::kYes);
    m_dialogs.QueuePath(folder);
    Bulk("Send all takes to free pads");
    EXPECT_EQ(Files(folder), Takes(1, 3));
    // The takes differ by level, so a peak of 0.2 shows that file 2 really holds the second take.
    EXPECT_NEAR(TestTools::SoxPeak(folder + "/Take 2.wav"), 0.2, 0.001);
    EXPECT_EQ(TestTools::SoxFrames(folder + "/Take 3.wav"), 640) << "cropped to the region";
    EXPECT_TRUE(Holds(5, 0));
    // This command gives each take a pad of its own. With one pad free, the other takes do not
    // move on to its next layer.
    EXPECT_FALSE(Holds(5, 1));
    EXPECT_EQ(UndoCount(), undos + 1);
    EXPECT_EQ(UndoTop(), Page::kBulkUndoText);
    EXPECT_EQ(Options::ReadString(SString(OK::kOptionKeySamplerRecordPath), SString()).StdString(), folder);
    EXPECT_TRUE(m_dialogs.Calls(VCtrl::ScriptedDialogs::Kind::Alert).empty());
    // Takes back the assignment but not the export: the three files are still there, as the next
    // command finds.
    Undo();
    EXPECT_FALSE(Holds(5, 0)) << "the engine as it was";

    // Names already there are not overwritten.
    m_dialogs.ClearCalls();
    m_dialogs.QueuePath(folder);
    Bulk("Save all takes...");
    EXPECT_TRUE(Questions().empty());
    // The three files from before and three new ones with a suffix.
    EXPECT_EQ(Files(folder).size(), 6u);
    EXPECT_TRUE(fs::exists(folder + "/Take 1 (2).wav"));
    EXPECT_EQ(UndoCount(), undos) << "saving alone records no undo (the one above was undone)";
}

TEST_F(SamplerBulkTest, LayerOperationsFillFreeLayersAndTheRestIsOnlyExported)
{
    Record({0.1f, 0.2f, 0.3f});
    const int undos = UndoCount();
    // Enough room on the current pad (0): no question.
    m_dialogs.QueuePath(Folder("A"));
    Bulk("Send all takes to free layers on current pad");
    EXPECT_TRUE(Questions().empty());
    EXPECT_EQ(Files(Folder("A")), Takes(1, 3));
    for (int l = 0; l < 8; ++l) EXPECT_EQ(Holds(0, l), l < 3) << l;

    // Pad 0 is in use and pad 1 locked: the free pads start at 2.
    ASSERT_TRUE(m_port->PostMessageToSynth(MT::e_lockPad, {0, 1}, {VValue(true)}));
    Settle();
    m_dialogs.ClearCalls();
    m_dialogs.QueuePath(Folder("B"));
    Bulk("Send all takes to free layers on free pads");
    EXPECT_TRUE(Questions().empty());
    // The three takes share the first free pad, one layer each, and do not spread over three pads.
    for (int l = 0; l < 8; ++l) EXPECT_EQ(Holds(2, l), l < 3) << l;
    EXPECT_FALSE(Holds(1, 0));
    // One entry for each command, however many layers it fills.
    EXPECT_EQ(UndoCount(), undos + 2);

    // Ten takes and five free layers on the current pad: asked with 5; the
    // first five fill layers 3 to 7, the other five are only exported.
    Record({0.4f, 0.5f, 0.6f, 0.7f, 0.8f, 0.9f, 0.95f});
    m_dialogs.ClearCalls();
    m_dialogs.QueueAnswer(VCtrl::FileDialog::kYes);
    m_dialogs.QueuePath(Folder("C"));
    Bulk("Send all takes to free layers on current pad");
    ASSERT_EQ(Questions().size(), 1u);
    EXPECT_EQ(Questions()[0].text, SString::WithFormat<512>(Page::kTooFewLayersText, 5).StdString());
    EXPECT_EQ(Files(Folder("C")), Takes(1, 10));
    // Layers 0 to 2 are still filled from the first command and 3 to 7 are new, so the pad is
    // full.
    for (int l = 0; l < 8; ++l) EXPECT_TRUE(Holds(0, l)) << l;
    EXPECT_FALSE(Holds(3, 0));

    // A failed reload: its alert, the operation ends, what was assigned stays
    // and the one entry still takes it back.
    int loads = 0;
    // Loads the first exported file as usual and returns nothing for the second, so the failure
    // comes in the middle of the command.
    m_page->SetExportLoader([&](const SString& path) {
        return ++loads == 1 ? m_torva->GetAudioFileManager()->LoadSample(path) : VObjectRef<AudioFile>();
    });
    m_dialogs.ClearCalls();
    m_dialogs.QueuePath(Folder("D"));
    Bulk("Send all takes to free layers on free pads");
    const auto alerts = m_dialogs.Calls(VCtrl::ScriptedDialogs::Kind::Alert);
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0].text, Page::kExportReloadFailedText);
    // The second take was written before its reload failed and the third was never reached: the
    // export and the load go take by take, and not in two passes.
    EXPECT_EQ(Files(Folder("D")), Takes(1, 2));
    // Pad 3 is the first free one by now: 0 and 2 are in use and 1 is locked.
    EXPECT_TRUE(Holds(3, 0));
    EXPECT_FALSE(Holds(3, 1));
    EXPECT_EQ(UndoTop(), Page::kBulkUndoText);
    Undo();
    EXPECT_FALSE(Holds(3, 0));
    EXPECT_TRUE(Holds(2, 0)) << "the earlier operations stay";
    // An empty function puts the page's own loading back.
    m_page->SetExportLoader({});

    // Saving with auto-crop off writes the whole buffer.
    Options::WriteBoolean(SString(OK::kOptionKeySamplerLastAutoCrop), false);
    m_dialogs.ClearCalls();
    m_dialogs.QueuePath(Folder("E"));
    Bulk("Save all takes...");
    EXPECT_EQ(Files(Folder("E")), Takes(1, 10));
    // 640 frames were recorded, but the file has the full 10000 of the unstopped take's buffer.
    EXPECT_EQ(TestTools::SoxFrames(Folder("E") + "/Take 1.wav"), static_cast<long>(Page::kGrowthFrames));
    // Options outlive the command, so the setting is put back for whatever runs after this.
    Options::WriteBoolean(SString(OK::kOptionKeySamplerLastAutoCrop), true);
}

} // namespace
} // namespace TorvaTest
