#pragma once
// A root without a window for the editor's small pieces: the toolkit
// started as the instrument starts it, a host view that draws into an image,
// and a root of the given size at scale 1.

#include "CtrlRoot.h"
#include "HeadlessHostView.h"
#include "OffscreenGraphicsContext.h"
#include "TorvaTestSupport.h"
#include "VImage.h"

namespace TorvaTest {

class HeadlessRootTest : public InstrumentTest
{
protected:
    void TearDown() override
    {
        m_root = nullptr;
        InstrumentTest::TearDown();
    }
    VCtrl::CtrlRoot& MakeRoot(int width, int height)
    {
        m_root = VFoundation::MakeRef<VCtrl::CtrlRoot>(&m_scaling, VCtrl::TRect<int>(0, 0, 1, 1), nullptr);
        m_root->InitializeWithNSView(&m_parentView, VCtrl::TRect<int>(0, 0, width, height));
        m_root->SetRectAndResizeParent(0, 0, width, height);
        return *m_root;
    }
    // The whole root drawn once into a fresh image.
    VFoundation::VObjectRef<VCtrl::VImage> Picture()
    {
        VCtrl::OffscreenGraphicsContext offscreen;
        if (!offscreen.StartDrawing(static_cast<unsigned>(m_root->Width()), static_cast<unsigned>(m_root->Height()),
                                    1.0f, 0, 0))
            return {};
        m_root->Ctrl::Draw(*offscreen.GetGraphicsContext());
        offscreen.StopDrawing();
        return offscreen.GetImage();
    }

    struct Scaling : VCtrl::CtrlRoot::IScalingFactorDelegate
    {
        void ScalingFactorChanged() override {}
    };

    VCtrl::TestSupport::HeadlessHostView m_view;
    Scaling m_scaling;
    int m_parentView = 0;
    VFoundation::VObjectRef<VCtrl::CtrlRoot> m_root;
};

} // namespace TorvaTest
