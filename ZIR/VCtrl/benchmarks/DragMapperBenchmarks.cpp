// The drag mapper: a move of a file dragged in over an editor-sized tree of
// 400 controls once its object is cached, and the cached lookup alone.
#include "CDragMapper.h"
#include "CtrlRoot.h"
#include "StderrCapture.h"
#include "VCtrlLibrary.h"

#include <benchmark/benchmark.h>

#include <vector>

using VCtrl::Ctrl;
using VCtrl::CtrlRoot;
using VCtrl::TRect;
using VFoundation::VObject;
using VFoundation::VObjectRef;
using VFoundation::VString;

namespace {

// Accepts whatever object the mapper offers and refuses null, so a pad is a drop target once an
// object has been made for the file.
class Pad : public Ctrl
{
public:
    bool CanAcceptDraggedObject(VCtrl::ICtrlDragSource*, VObject* object) override { return object != nullptr; }
};

// Wraps the path in a string object and opens no file, so the import adds next to nothing to the
// times and does not need the dragged path to exist.
class Importer : public VCtrl::IFileImportMapper
{
public:
    VObjectRef<VObject> CreateObjectFromFile(Ctrl*, const VString& path) override
    {
        return VFoundation::VObjectRefCast<VObject>(VFoundation::MakeRef<VString>(path));
    }
};

// 20 panels of 20 pads in a 1024 x 680 root.
struct Tree
{
    // Panels stand in 4 columns and 5 rows of 256 x 136, which fill the root exactly; pads stand
    // in 5 columns and 4 rows of 50 x 32 within a panel. Panel 7 is at 770, 138, and its pad 7 at
    // 102, 34 inside it.
    Tree()
    {
        root = VFoundation::MakeRef<CtrlRoot>(nullptr, TRect<int>(0, 0, 1024, 680), nullptr);
        for (int p = 0; p < 20; ++p)
        {
            VObjectRef<Ctrl> panel = VFoundation::MakeRef<Ctrl>();
            panel->Init(0, {(p % 4) * 256 + 2, (p / 4) * 136 + 2, 252, 132}, root.get());
            for (int c = 0; c < 20; ++c)
            {
                VObjectRef<Ctrl> pad = VFoundation::MakeRef<Pad>();
                pad->Init(0, {(c % 5) * 50 + 2, (c / 5) * 32 + 2, 46, 28}, panel.get());
                // These are raw pointers, and the local reference ends with the loop turn, so they
                // are good only while the tree holds its controls.
                pads.push_back(pad.get());
            }
        }
        root->GetDragMapper().RegisterFileImportMapper(&importer, VString("wav"), nullptr, nullptr);
        VFoundation::VObjectArrayTmpl<VString> files;
        files.AddObjectTyped(VFoundation::MakeRef<VString>("/tmp/kick.wav"));
        // The importer must be registered before the drag enters, and the drag must be under way
        // before a benchmark moves it or asks for its object.
        root->GetDragMapper().OnDragEnter({10, 10}, files, 1);
    }
    // Ends the drag while the root and its mapper still exist, then lets the root go.
    ~Tree()
    {
        root->GetDragMapper().OnDragExit({0, 0});
        root = nullptr;
    }
    // Registered by address, so it is declared before the root: members are destroyed in reverse
    // order and the importer goes last.
    Importer importer;
    VObjectRef<CtrlRoot> root;
    std::vector<Ctrl*> pads;
};

void BM_DragMoveOver400ControlsWithACachedObject(benchmark::State& state)
{
    // Declared ahead of the library start and outside the block, so it covers both the start and
    // the stop.
    TorvaTest::QuietStandardError quiet;
    VCtrl::InitializeLibrary();
    {
        Tree tree;
        // Steps of 37 share no factor with 400, so all pads are visited before one repeats: 37, 74
        // and on to 370, then 7. As a panel has 20 pads, each step also lands in another panel.
        size_t i = 0;
        for (auto _ : state)
        {
            // A new pad each move: left, entered and moved over.
            const TRect<int> r = tree.pads[(i += 37) % tree.pads.size()]->AbsRect();
            // Three units in from the corner lies well inside a pad of 46 x 28.
            benchmark::DoNotOptimize(tree.root->GetDragMapper().OnDragMove({r.x + 3, r.y + 3}, 0));
        }
    }
    VCtrl::UninitializeLibrary();
}
BENCHMARK(BM_DragMoveOver400ControlsWithACachedObject)->Unit(benchmark::kMicrosecond);

void BM_DragObjectForControlFromTheCache(benchmark::State& state)
{
    TorvaTest::QuietStandardError quiet;
    VCtrl::InitializeLibrary();
    {
        Tree tree;
        size_t i = 0;
        for (auto _ : state)
            benchmark::DoNotOptimize(tree.root->GetDragMapper().GetObjectForControl(tree.pads[(i += 37) % 400], 0));
    }
    VCtrl::UninitializeLibrary();
}
BENCHMARK(BM_DragObjectForControlFromTheCache)->Unit(benchmark::kMicrosecond);

} // namespace
