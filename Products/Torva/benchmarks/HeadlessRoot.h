#pragma once
// A 400 x 300 root on a host view of no screen, the library started once:
// the editor pieces' benchmarks put their controls on it.
#include "CtrlRoot.h"
#include "FakeHostView.h"
#include "GraphicsContext.h"
#include "QuietStart.h"

#include <vector>

namespace TorvaBench {

class HeadlessRoot
{
public:
    explicit HeadlessRoot(const char* folderPrefix)
    {
        UsePrivateFolders(folderPrefix);
        Quietly([] {
            StartLibrary();
            return 0;
        });
        root = VFoundation::MakeRef<VCtrl::CtrlRoot>(&m_scaling, VCtrl::TRect<int>(0, 0, 1, 1), nullptr);
        root->InitializeWithNSView(&m_parentView, VCtrl::TRect<int>(0, 0, 400, 300));
        root->SetRectAndResizeParent(0, 0, 400, 300);
    }

private:
    struct Scaling : VCtrl::CtrlRoot::IScalingFactorDelegate
    {
        void ScalingFactorChanged() override {}
    };
    VCtrl::TestSupport::FakeHostView m_view;
    Scaling m_scaling;
    int m_parentView = 0;

public:
    VFoundation::VObjectRef<VCtrl::CtrlRoot> root;
};

// What the host view draws after a change: the dirtied rectangles,
// touching ones joined, each once; then nothing is left dirty.
inline void DrawDirtied(VCtrl::CtrlRoot& root, VCtrl::GraphicsContext& g)
{
    std::vector<VCtrl::TRect<int>> dirty = root.GetInvalidRects();
    VCtrl::CtrlRoot::MergeTouchingRects(dirty);
    for (const VCtrl::TRect<int>& r : dirty)
    {
        g.SetAbsoluteUpdateRect(r);
        g.SetLocalUpdateRect(r);
        root.Draw(g);
    }
    root.TakeInvalidRect();
}

} // namespace TorvaBench
