// The pattern page of the instrument made in this process, its editor in a
// host's X window on the test's Xvfb: an XTest click on a step of the
// bottom row switches that step on once the audio block and the next idle
// ran, and what the window shows then is what the same root draws
// off-screen.
#include "CocoaConvert.h"
#include "CocoaConvertX11.h"
#include "Editor.h"
#include "PatternEditor.h"
#include "PatternEditorTrack.h"
#include "PatternPanel.h"
#include "RootControl.h"
#include "RootPicture.h"
#include "Step.h"
#include "StepPattern.h"
#include "Track.h"
#include "TorvaTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include "InProcessEditorXTest.h"

// Last: the X headers define None.
#include "HostWindowProbe.h"

namespace {

using VFoundation::VObjectRef;

class XServerPatternPage : public TorvaTest::InProcessEditorXTest
{
protected:
    bool Pump(const std::function<bool()>& done)
    {
        return TorvaTest::PumpUntil(done, 5.0, [&] {
            m_client->Sync();
            m_host.ProcessReplacing(512);
            m_host.Dispatch(effEditIdle);
        });
    }
    PatternEditor* Editor() const
    {
        std::vector<VObjectRef<VCtrl::Ctrl>> pages;
        m_torva->GetEditor()->GetRoot()->GetChildrenWithClass(PatternPanel::TheClass(), pages, true);
        auto* page = pages.empty() ? nullptr : dynamic_cast<PatternPanel*>(pages.front().get());
        return page ? page->GetEditor() : nullptr;
    }
    // Pixels further than the goldens' tolerance between the window and the
    // root drawn off-screen.
    int DifferingPixels()
    {
        RootControl& root = *m_torva->GetEditor()->GetRoot();
        const VObjectRef<VCtrl::VImage> render = TorvaTest::DrawRoot(root, 1400, 850);
        if (!render) return -1;
        cairo_surface_t* shot = TorvaTest::Screenshot(m_client->GetDisplay(), m_editorWindow, 1400, 850);
        const unsigned char* data = cairo_image_surface_get_data(shot);
        const int stride = cairo_image_surface_get_stride(shot);
        int count = 0;
        for (int y = 0; y < 850; ++y)
            for (int x = 0; x < 1400; ++x)
            {
                const uint32_t a = *reinterpret_cast<const uint32_t*>(data + y * stride + 4 * x);
                const uint32_t b = render->GetPixel(static_cast<unsigned>(x), static_cast<unsigned>(y));
                for (int shift : {0, 8, 16})
                    if (std::abs(static_cast<int>((a >> shift) & 0xFFu) - static_cast<int>((b >> shift) & 0xFFu)) > 2)
                    {
                        ++count;
                        break;
                    }
            }
        cairo_surface_destroy(shot);
        return count;
    }
};

TEST_F(XServerPatternPage, AClickOnAStepSwitchesItOnAfterTheNextIdleAndTheWindowShowsTheHeadlessRender)
{
    OpenEditor();
    if (HasFatalFailure()) return;
    m_host.Start(44100.0f, 512);
    PatternEditor* editor = Editor();
    ASSERT_NE(editor, nullptr);
    PatternEditorTrack* row = editor->GetTrackView(0);
    ASSERT_NE(row, nullptr);
    ASSERT_TRUE(Pump([&] { return row->IsHierarchyVisible() && row->GetStepAreas(); })) << "the bottom row shows";
    // The new instrument's pattern has no tracks yet: the click makes one.
    const int stepIndex = 4;
    const auto stepOn = [&] {
        StepPattern* pattern = m_torva->GetPattern(m_torva->GetCurrentEngineIndex(),
                                                   m_torva->GetCurrentPatternOfCurrentEngineIndex());
        Track* track = pattern ? pattern->GetTrackPtr(0) : nullptr;
        const Step* step = track ? track->GetStep(stepIndex) : nullptr;
        return step && step->IsStepOn();
    };
    ASSERT_FALSE(stepOn());
    const VCtrl::GraphicsRect area = row->GetStepAreas()->at(static_cast<size_t>(stepIndex));
    const VCtrl::TPoint<int> origin = row->AbsoluteOffset();
    const int x = origin.x + static_cast<int>(std::floor(area.x + area.width / 2));
    const int y = origin.y + static_cast<int>(std::floor(area.y + area.height / 2));
    const auto stepPixels = [&] {
        return TorvaTest::Area(m_client->GetDisplay(), m_editorWindow, 1400, 850, origin.x + static_cast<int>(area.x) + 2,
                               y - 2, 4, 4);
    };
    m_client->MoveTo(x, y);
    int passes = 0;
    Pump([&] { return ++passes > 3; });
    const std::vector<uint32_t> off = stepPixels();

    auto* port = m_torva->GetMessagePort();
    const uint64_t posted = port->SynthMessagesPosted();
    m_client->Click(1);
    // The click reaches the row on an idle and leaves as a message; the
    // audio block applies it, and the next idle hands its notice to the page.
    ASSERT_TRUE(TorvaTest::WaitFor(
        [&] {
            m_host.Dispatch(effEditIdle);
            return port->SynthMessagesPosted() > posted;
        },
        *m_client))
        << "the click posted the edit";
    EXPECT_FALSE(stepOn()) << "not before the audio side ran";
    m_host.ProcessReplacing(512);
    m_host.Dispatch(effEditIdle);
    m_client->Sync();
    EXPECT_TRUE(stepOn()) << "on after one audio block and the next idle";
    EXPECT_TRUE(Pump([&] { return stepPixels() != off; })) << "and drawn on in the window";

    int left = -1;
    EXPECT_TRUE(Pump([&] {
        left = DifferingPixels();
        return left == 0;
    })) << left << " pixels differ between the window and the headless render";
}

} // namespace
