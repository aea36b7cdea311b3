#pragma once
// What the waveform and slicer tests share: a display stand-in for the
// lanes with settable conversions and marker columns, and a headless root
// on the real style sheet with a file manager that loads the generated
// files (WaveTestFiles.h) as the pages load them.
//
//     TestWaveDelegate view;
//     view.SetFramesPerColumn(10, 48000);
//     VObjectRef<WaveDisplayChannel> lane = MakeRef<WaveDisplayChannel>(&view);

#include "AudioFileManager.h"
#include "HeadlessRootTestSupport.h"
#include "IWaveDisplayChannelDelegate.h"
#include "Styles.h"
#include "TorvaTestSupport.h"
#include "VAudioLibrary.h"
#include "WaveTestFiles.h"

#include <gtest/gtest.h>

#include <optional>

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
