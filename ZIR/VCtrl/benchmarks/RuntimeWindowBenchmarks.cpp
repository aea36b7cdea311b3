// The runtime window's pages: an object-page refresh over 600 classes with
// an unchanged row count, one display-speed tick, and a message-page refresh
// over 600 buckets.
#include "CtrlButton.h"
#include "CtrlRoot.h"
#include "CtrlTableColumn.h"
#include "CtrlZIRDisplaySpeedPanel.h"
#include "CtrlZIRRuntimeMessagePanel.h"
#include "CtrlZIRRuntimeObjectPanel.h"
#include "MessageLogger.h"
#include "VCtrlLibrary.h"

#include <benchmark/benchmark.h>

#include <string>

using namespace VCtrl;
using VFoundation::VClass;
using VFoundation::VObject;

namespace {

// The framework may call this function more than once in a process. Filling up from the current
// class count means that a later call adds no further classes.
void BM_ObjectPageRefreshOf600Classes(benchmark::State& state)
{
    VCtrl::InitializeLibrary();
    {
        // Records only: enough to make 600 rows.
        for (int i = static_cast<int>(VClass::ClassesCount()); i < 600; ++i)
            new VClass(("BenchClass" + std::to_string(i)).c_str(), VObject::TheClass(), nullptr, 1, nullptr, nullptr,
                       64, nullptr);
        VObjectRef<CtrlRoot> root = CtrlRoot::NewTyped();
        root->SetRect(0, 0, 850, 800);
        VObjectRef<CtrlZIRRuntimeObjectPanel> page = CtrlZIRRuntimeObjectPanel::NewTyped();
        page->Init(0, root->GetRect(), root.get(), nullptr);
        // The added classes have no instances, so hiding the zero rows would leave them off the
        // page.
        page->GetHideZeroButton()->SetValue(false);
        page->ATC_Tick();
        // Read after the first tick, so the cells made for the initial fill are left out of the
        // counter below.
        const uint64_t cells = page->GetCellsCreated();
        for (auto _ : state)
        {
            page->SortByColumnAndMode(ITableSortDelegate::kSortDown, nullptr);
            page->ATC_Tick();
        }
        // Reports the real class count, as the process may already hold more than 600 classes, in
        // which case none were added.
        state.counters["rows"] = static_cast<double>(VClass::ClassesCount());
        // A total over all iterations, not per refresh: 0 means that every refresh reused the
        // existing cells.
        state.counters["cells made"] = static_cast<double>(page->GetCellsCreated() - cells);
        root->RemoveChild(page.get());
    }
    VCtrl::UninitializeLibrary();
}
BENCHMARK(BM_ObjectPageRefreshOf600Classes)->Unit(benchmark::kMillisecond);

void BM_DisplaySpeedTick(benchmark::State& state)
{
    VCtrl::InitializeLibrary();
    {
        VObjectRef<CtrlRoot> root = CtrlRoot::NewTyped();
        root->SetRect(0, 0, 400, 200);
        VObjectRef<CtrlZIRDisplaySpeedPanel> page = CtrlZIRDisplaySpeedPanel::NewTyped();
        page->Init(0, root->GetRect(), root.get(), nullptr);
        // The page tracks the same root that it is a child of.
        page->SetRootToTrack(root.get());
        for (auto _ : state) page->ATC_Tick();
        root->RemoveChild(page.get());
    }
    VCtrl::UninitializeLibrary();
}
BENCHMARK(BM_DisplaySpeedTick)->Unit(benchmark::kMicrosecond);

void BM_MessagePageRefreshOf600Buckets(benchmark::State& state)
{
    VCtrl::InitializeLibrary();
    {
        // Declared before the page, which is given its address, so it is destroyed after the
        // page's local reference.
        VMessaging::MessageLogger logger;
        for (uint64_t i = 0; i < 600; ++i)
        {
            logger.GetSummary().CreateBucket(i, ("e_message" + std::to_string(i)).c_str());
            // Bucket i gets i % 7 counts: bucket 13 has 6 and bucket 14 has none. The 600 buckets
            // share only seven different counts, so the sort by count meets long runs of ties.
            for (uint64_t n = 0; n < i % 7; ++n) logger.GetSummary().IncrementBucket(i);
        }
        VObjectRef<CtrlRoot> root = CtrlRoot::NewTyped();
        root->SetRect(0, 0, 850, 800);
        VObjectRef<CtrlZIRRuntimeMessagePanel> page = CtrlZIRRuntimeMessagePanel::NewTyped();
        page->Init(0, root->GetRect(), root.get(), nullptr);
        page->SetMessageLogger(&logger);
        // The first fill of the page happens here, before timing starts.
        page->ATC_Tick();
        for (auto _ : state)
        {
            // The counts do not change during the loop, so each pass asks for the same order over
            // the same data.
            page->SortByColumnAndMode(ITableSortDelegate::kSortUp, page->GetCountColumn());
            page->ATC_Tick();
        }
        root->RemoveChild(page.get());
    }
    VCtrl::UninitializeLibrary();
}
BENCHMARK(BM_MessagePageRefreshOf600Buckets)->Unit(benchmark::kMillisecond);

} // namespace
