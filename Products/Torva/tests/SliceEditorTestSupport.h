#pragma once
// What the waveform, slicer and sampler tests share: a display stand-in
// for the lanes with settable conversions and marker columns; a headless
// root on the real style sheet with a file manager that loads the generated
// files (WaveTestFiles.h) as the pages load them; and the pages' bench on
// the editor-page bench (SliceEditorBench, below).
//
//     TestWaveDelegate view;
//     view.SetFramesPerColumn(10, 48000);
//     VObjectRef<WaveDisplayChannel> lane = MakeRef<WaveDisplayChannel>(&view);

#include "AudioFileManager.h"
#include "EditorPageBench.h"
#include "HeadlessRootTestSupport.h"
#include "IWaveDisplayChannelDelegate.h"
#include "IWaveDisplayListener.h"
#include "Styles.h"
#include "TorvaTestSupport.h"
#include "VAudioLibrary.h"
#include "VDate.h"
#include "VJob.h"
#include "WaveTestFiles.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <limits>
#include <memory>
#include <optional>
#include <semaphore>
#include <string>
#include <thread>
#include <vector>

namespace TorvaTest {

// Column x stands for start + x * secondsPerColumn; the marker columns and
// whether they are shown are set by the test. Counts its questions.
class TestWaveDelegate : public IWaveDisplayChannelDelegate
{
public:
    double ConvertXToTime(int x) const override
    {
        ++m_timeQuestions;
        return m_startSeconds + static_cast<double>(x) * m_secondsPerColumn;
    }
    int ConvertTimeToX(double seconds) const override
    {
        return m_secondsPerColumn > 0.0 ? static_cast<int>((seconds - m_startSeconds) / m_secondsPerColumn) : 0;
    }
    bool GetStartAndEndPositions(int& start, int& end, int& loopStart, int& loopEnd, bool& loopShown) override
    {
        if (!m_markersShown) return false;
        start = m_start;
        end = m_end;
        if (m_loopShown)
        {
            loopStart = m_loopStart;
            loopEnd = m_loopEnd;
            loopShown = true;
        }
        return true;
    }

    void SetView(double startSeconds, double secondsPerColumn)
    {
        m_startSeconds = startSeconds;
        m_secondsPerColumn = secondsPerColumn;
    }
    // Whole frames per column at that rate, from frame 0.
    void SetFramesPerColumn(double frames, double rate) { SetView(0.0, frames / rate); }
    void ShowMarkers(int start, int end)
    {
        m_markersShown = true;
        m_start = start;
        m_end = end;
    }
    void ShowLoop(int loopStart, int loopEnd)
    {
        m_loopShown = true;
        m_loopStart = loopStart;
        m_loopEnd = loopEnd;
    }
    void HideMarkers()
    {
        m_markersShown = false;
        m_loopShown = false;
    }
    int TimeQuestions() const { return m_timeQuestions; }

private:
    double m_startSeconds = 0.0;
    double m_secondsPerColumn = 1.0 / 48000.0;
    bool m_markersShown = false;
    bool m_loopShown = false;
    int m_start = 0;
    int m_end = 0;
    int m_loopStart = 0;
    int m_loopEnd = 0;
    mutable int m_timeQuestions = 0;
};

// Every call a waveform display makes on its listener, with its arguments,
// in order; OnDraggableElementChanged answers what the test set.
class RecordingWaveListener : public IWaveDisplayListener
{
public:
    enum Kind
    {
        kElementChanged,
        kLeftDown,
        kLeftUp,
        kRightDown,
        kRightUp,
        kDragStarted,
    };
    struct Call
    {
        Kind kind;
        VCtrl::TPoint<int> point;
        WaveDisplay::EZone zone;
        WaveDisplay::EDraggableElements element;
        unsigned int frame;
        int modifiers;
        bool operator==(const Call&) const = default;
    };

    bool OnDraggableElementChanged(WaveDisplay::EDraggableElements element, unsigned int frame) override
    {
        m_calls.push_back({kElementChanged, {}, WaveDisplay::kZoneWave, element, frame, 0});
        return m_answer;
    }
    void OnZoneMouseButtonLeftDown(const VCtrl::TPoint<int>& p, WaveDisplay::EZone z, unsigned int f, int m) override
    {
        m_calls.push_back({kLeftDown, p, z, WaveDisplay::kDragNone, f, m});
    }
    void OnZoneMouseButtonLeftUp(const VCtrl::TPoint<int>& p, WaveDisplay::EZone z, unsigned int f, int m) override
    {
        m_calls.push_back({kLeftUp, p, z, WaveDisplay::kDragNone, f, m});
    }
    void OnZoneMouseButtonRightDown(const VCtrl::TPoint<int>& p, WaveDisplay::EZone z, unsigned int f, int m) override
    {
        m_calls.push_back({kRightDown, p, z, WaveDisplay::kDragNone, f, m});
    }
    void OnZoneMouseButtonRightUp(const VCtrl::TPoint<int>& p, WaveDisplay::EZone z, unsigned int f, int m) override
    {
        m_calls.push_back({kRightUp, p, z, WaveDisplay::kDragNone, f, m});
    }
    void OnZoneDragStarted(unsigned int f, int m) override
    {
        m_calls.push_back({kDragStarted, {}, WaveDisplay::kZoneWave, WaveDisplay::kDragNone, f, m});
    }

    void SetAnswer(bool answer) { m_answer = answer; }
    const std::vector<Call>& Calls() const { return m_calls; }
    std::vector<Call> Take()
    {
        std::vector<Call> taken;
        taken.swap(m_calls);
        return taken;
    }

private:
    std::vector<Call> m_calls;
    bool m_answer = true;
};

// A headless root on the built resource pack's default sheet, and a file
// manager of its own (its notices go to a port nobody drains).
class WaveLaneTest : public HeadlessRootTest
{
protected:
    WaveLaneTest() : m_port(64) { m_manager.SetMessagePort(&m_port); }
    ~WaveLaneTest() override { m_manager.SetMessagePort(nullptr); }
    void SetUp() override
    {
        HeadlessRootTest::SetUp();
        VAudio::InitializeLibrary();
        m_bundle.emplace(TestBundle::BuiltResources{});
        Styles::InitializeStyles();
    }
    void TearDown() override
    {
        HeadlessRootTest::TearDown();
        m_bundle.reset();
    }
    // Through the file manager, as a page loads it; fails the test when the
    // file does not load.
    VFoundation::VObjectRef<AudioFile> Load(const std::string& path)
    {
        VFoundation::VObjectRef<AudioFile> file = m_manager.LoadSample(VFoundation::SString(path));
        EXPECT_TRUE(file && file->HasAudioBuffer()) << path;
        return file;
    }

    std::optional<TestBundle> m_bundle;
    AudioFileManager::Port m_port;
    AudioFileManager m_manager;
};

} // namespace TorvaTest

namespace TorvaTest {

// The pages of the waveform, slicer and sampler on the editor-page bench:
// its instrument and files loaded through the instrument's own manager,
// the wall clock behind the dates pinned (with TZ) so take names and date
// folders are exact, and a wait for a page's job server.
//
//     SetNow(1700000000);                       // 2023-11-14 22:13:20 UTC
//     JobWait(page->GetSamplerServer());
class SliceEditorBench : public EditorPageBench
{
protected:
    static constexpr const char* kTimeZone = "UTC0";

    void SetUp() override
    {
        const char* tz = std::getenv("TZ");
        m_hadTZ = tz != nullptr;
        if (tz) m_savedTZ = tz;
        setenv("TZ", kTimeZone, 1);
        tzset();
        SetNow(kDefaultNow);
        EditorPageBench::SetUp();
    }
    void TearDown() override
    {
        EditorPageBench::TearDown();
        VFoundation::VDate::SetTestClock(nullptr);
        if (m_hadTZ)
            setenv("TZ", m_savedTZ.c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }

    // The seconds since the epoch that VDate::Now answers from now on.
    static void SetNow(int64_t seconds)
    {
        s_now.store(seconds);
        VFoundation::VDate::SetTestClock([] { return s_now.load(); });
    }

    // Through the instrument's file manager, as the pages load.
    VFoundation::VObjectRef<AudioFile> Load(const std::string& path)
    {
        VFoundation::VObjectRef<AudioFile> file =
            m_torva->GetAudioFileManager()->LoadSample(VFoundation::SString(path));
        EXPECT_TRUE(file && file->HasAudioBuffer()) << path;
        return file;
    }

    // Until the server ("Slice server", "Sampler server", "FindServer") has
    // no job, then one Settle so the page's tick hands on the finished one.
    // The wait is on a marker job queued last, at the lowest priority: the
    // one worker runs it after all the page queued; a job queued meanwhile
    // makes it wait again. Bounded by `seconds`; false (and a failure) when
    // the server did not fall idle.
    bool JobWait(VFoundation::VJobServer* server, double seconds = 10.0)
    {
        if (!server)
        {
            ADD_FAILURE() << "no job server";
            return false;
        }
        const auto until = std::chrono::steady_clock::now() +
                           std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                               std::chrono::duration<double>(seconds));
        while (server->CountJobs() > 0)
        {
            auto done = std::make_shared<std::binary_semaphore>(0);
            auto marker = VFoundation::MakeRef<VFoundation::VLambdaJob<int>>(
                nullptr, [done](int&, std::atomic<float>&, std::atomic<bool>&) {
                    done->release();
                    return true;
                });
            marker->SetPriority(std::numeric_limits<int32_t>::min());
            if (!server->AddJobBlocking(VFoundation::VObjectRefCast<VFoundation::VJob>(marker), false) ||
                !done->try_acquire_until(until))
            {
                ADD_FAILURE() << server->GetName().StdString() << " did not fall idle";
                return false;
            }
            // The marker itself leaves the count as its worker lets it go.
            while (server->CountJobs() > 0 && std::chrono::steady_clock::now() < until) std::this_thread::yield();
            if (std::chrono::steady_clock::now() >= until) break;
        }
        if (server->CountJobs() > 0)
        {
            ADD_FAILURE() << server->GetName().StdString() << " did not fall idle";
            return false;
        }
        Settle();
        return true;
    }

    static constexpr int64_t kDefaultNow = 1700000000;
    static inline std::atomic<int64_t> s_now{kDefaultNow};

private:
    bool m_hadTZ = false;
    std::string m_savedTZ;
};

} // namespace TorvaTest
