// A marker of the waveform display dragged in the instrument's editor on the
// test's Xvfb with the server's own pointer events: the listener hears the
// same requested frames as from the headless drag of the same path.
#include "SliceEditorTestSupport.h"

#include "Editor.h"
#include "RootControl.h"
#include "RootDriver.h"
#include "WaveDisplay.h"

#include <gtest/gtest.h>

#include "InProcessEditorXTest.h"
#include "X11Display.h"

#include <vector>

// Last: the X headers define None.
#include "HostWindowProbe.h"

namespace {

using VCtrl::TPoint;
using VCtrl::TRect;
using VFoundation::VObjectRef;

// Both drags in the test act on one display and report to one listener, so their requests can be
// compared directly.
class XServerWaveMarkers : public TorvaTest::InProcessEditorXTest
{
protected:
    // The display is detached and released before the base class's teardown runs. The null check
    // covers a test that stopped at an assertion before creating it.
    void TearDown() override
    {
        if (m_display && m_display->GetParent()) m_display->GetParent()->RemoveChild(m_display.get());
        m_display = nullptr;
        InProcessEditorXTest::TearDown();
    }
    // Each round syncs the client before dispatching the idle call, then the condition is tested
    // against what the editor has handled. Callers must assert the result, since a wait can run
    // out.
    bool Pump(const std::function<bool()>& done)
    {
        return TorvaTest::PumpUntil(done, 5.0, [&] {
            m_client->Sync();
            m_host.Dispatch(effEditIdle);
        });
    }
    // Takes the recorded calls and keeps just the element changes, in order, so other kinds of
    // notification do not disturb the comparison.
    std::vector<std::pair<WaveDisplay::EDraggableElements, unsigned>> Requests()
    {
        std::vector<std::pair<WaveDisplay::EDraggableElements, unsigned>> out;
        for (const TorvaTest::RecordingWaveListener::Call& c : m_listener.Take())
            if (c.kind == TorvaTest::RecordingWaveListener::kElementChanged) out.emplace_back(c.element, c.frame);
        return out;
    }
    // Counts through Calls() rather than Take(), so polling it inside Pump leaves the record
    // intact for Requests().
    size_t RequestCount() const
    {
        size_t n = 0;
        for (const TorvaTest::RecordingWaveListener::Call& c : m_listener.Calls())
            n += c.kind == TorvaTest::RecordingWaveListener::kElementChanged;
        return n;
    }

    VObjectRef<WaveDisplay> m_display;
    // Declared after m_display and so destroyed before it; TearDown has dropped the fixture's
    // display reference by then.
    TorvaTest::RecordingWaveListener m_listener;
};

TEST_F(XServerWaveMarkers, AnEndMarkerDragWithTheServersPointerRequestsTheFramesOfTheHeadlessDrag)
{
    OpenEditor();
    RootControl* root = m_torva->GetEditor()->GetRoot();
    ASSERT_NE(root, nullptr);
    // 5 Hz: crossings 4800 frames apart, so some moves snap and some do not.
    const VObjectRef<AudioFile> file = m_torva->GetAudioFileManager()->LoadSample(
        VFoundation::SString(WaveTestFiles::Sines("x-marks-5hz.wav", 59800, {5.0})));
    ASSERT_TRUE(file && file->HasAudioBuffer());
    // No page holds this display yet: one on top of the editor at (300, 300).
    const int left = 300;
    const int top = 300;
    m_display = WaveDisplay::NewTyped();
    m_display->SetZOrder(1000);
    m_display->Init(7, TRect<int>(left, top, 600, 230), root);
    m_display->SetDisplayListener(&m_listener);
    m_display->SetAudioFile(file);
    m_display->SetStartMarkerPosition(10000, true);
    m_display->SetEndMarkerPosition(30001, true);
    m_display->ShowStartAndEndMarkers(true);
    const int y = top + 22;
    const int handle = left + m_display->ConvertSamplePositionToX(30000);
    // Offsets are from the grab point, not from the previous move: the fourth jumps 74 pixels
    // left, from +33 to -41, crossing the starting position.
    const std::vector<int> path = {handle + 7, handle + 19, handle + 33, handle - 41, handle - 90};

    m_client->MoveTo(handle, y);
    ASSERT_TRUE(Pump([&] { return root->GetHoverCtrl() == m_display.get(); }));
    m_client->Button(1, true);
    ASSERT_TRUE(Pump([&] { return m_display->GetDragElement() == WaveDisplay::kDragEndMarker; }));
    EXPECT_TRUE(m_display->IsModal());
    // Waiting for one more request after each move keeps the moves from running together: move 0
    // must bring the count to 1 before move 1 is sent.
    for (size_t i = 0; i < path.size(); ++i)
    {
        m_client->MoveTo(path[i], y);
        ASSERT_TRUE(Pump([&] { return RequestCount() == i + 1; })) << i;
    }
    m_client->Button(1, false);
    ASSERT_TRUE(Pump([&] { return m_display->GetDragElement() == WaveDisplay::kDragNone; }));
    EXPECT_FALSE(m_display->IsModal());
    const auto served = Requests();
    // Five moves must give five requests; one added by the release would fail here.
    ASSERT_EQ(served.size(), path.size());

    // The markers are not reset between the drags, so the second starts from whatever state the
    // first left.
    VCtrl::TestSupport::RootDriver drive(*root);
    drive.Move(TPoint<int>(handle, y));
    drive.Press(TPoint<int>(handle, y));
    for (const int x : path) drive.Move(TPoint<int>(x, y));
    drive.Release(TPoint<int>(path.back(), y));
    EXPECT_EQ(Requests(), served);
    for (const auto& [element, frame] : served) EXPECT_EQ(element, WaveDisplay::kDragEndMarker) << frame;
}

} // namespace
