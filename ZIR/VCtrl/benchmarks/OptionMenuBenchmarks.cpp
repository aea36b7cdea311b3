// Option menus: a menu of 1000 rows laid out and shown (with the number of
// titles measured per showing), the highlight moving to a hovered row, and
// a popup button opening its menu of 50 items.
#include "CtrlOptionMenu.h"
#include "CtrlOptionMenuItem.h"
#include "CtrlPopupButton.h"
#include "CtrlRoot.h"
#include "GraphicsContext.h"
#include "VCtrlLibrary.h"

#include <benchmark/benchmark.h>

#include <string>

using VCtrl::CtrlEvent;
using VCtrl::CtrlOptionMenu;
using VCtrl::CtrlRoot;
using VCtrl::TRect;
using VFoundation::SString;
using VFoundation::VObjectRef;

namespace {

void BM_ThousandRowMenuLaidOutAndShown(benchmark::State& state)
{
    // The inner block ends before UninitializeLibrary, so the references to the root and the menu
    // are dropped while the library is still up.
    VCtrl::InitializeLibrary();
    {
        auto root = VFoundation::MakeRef<CtrlRoot>(nullptr, TRect<int>(0, 0, 1024, 680), nullptr);
        auto menu = VFoundation::MakeRef<CtrlOptionMenu>();
        for (int i = 0; i < 1000; ++i)
            menu->AddItem(SString("Kit " + std::to_string(i)), [](const CtrlEvent&) {}, true, nullptr);
        long measured = 0;
        // Replaces real text measuring with a count and a fixed size: 7 pixels per byte and 14
        // high, so "Kit 12" gives 42 by 14. The font plays no part, which leaves the cost of font
        // measuring out of the timing.
        VCtrl::GraphicsContext::SetMeasureStringSizeHook([&measured](const SString& text, const VCtrl::VFont&) {
            ++measured;
            return VCtrl::TSize<int>(static_cast<int>(text.StdString().size()) * 7, 14);
        });
        for (auto _ : state)
        {
            // The same menu is shown again in each iteration, so anything it keeps between
            // showings counts in its favour.
            menu->Appear({10, 10}, root.get(), 0);
            menu->Disappear();
        }
        // The count covers all showings, so it is divided by the iterations to give titles per
        // showing.
        state.counters["measured per showing"] =
            static_cast<double>(measured) / static_cast<double>(state.iterations());
        // The hook holds a reference to the local count, so it must be cleared before that
        // variable goes out of scope.
        VCtrl::GraphicsContext::SetMeasureStringSizeHook({});
        root->Uninitialize();
    }
    VCtrl::UninitializeLibrary();
}
BENCHMARK(BM_ThousandRowMenuLaidOutAndShown)->Unit(benchmark::kMillisecond);

void BM_HoverMovesTheHighlight(benchmark::State& state)
{
    VCtrl::InitializeLibrary();
    {
        auto root = VFoundation::MakeRef<CtrlRoot>(nullptr, TRect<int>(0, 0, 1024, 680), nullptr);
        auto menu = VFoundation::MakeRef<CtrlOptionMenu>();
        for (int i = 0; i < 20; ++i)
            menu->AddItem(SString("Kit " + std::to_string(i)), [](const CtrlEvent&) {}, true, nullptr);
        // Shown once, outside the timed loop, so only the enter and exit calls are measured.
        menu->Appear({10, 10}, root.get(), 0);
        size_t row = 0;
        for (auto _ : state)
        {
            menu->GetItem(row)->OnMouseEntered();
            menu->GetItem(row)->OnMouseExited();
            // Since 7 and 20 share no factor, the rows go 0, 7, 14, 1, 8 and so on, and all 20 are
            // visited before one repeats.
            row = (row + 7) % 20;
        }
        menu->Disappear();
        root->Uninitialize();
    }
    VCtrl::UninitializeLibrary();
}
BENCHMARK(BM_HoverMovesTheHighlight);

void BM_PopupButtonOpensFiftyItems(benchmark::State& state)
{
    VCtrl::InitializeLibrary();
    {
        auto root = VFoundation::MakeRef<CtrlRoot>(nullptr, TRect<int>(0, 0, 1024, 680), nullptr);
        auto button = VCtrl::CtrlPopupButton::NewTyped();
        button->Init(0, {10, 10, 160, 22}, root.get());
        // Filled once before timing; the iterations then press the same button over the same 50
        // items.
        for (int i = 0; i < 50; ++i) button->AddItem(SString("Output " + std::to_string(i)));
        for (auto _ : state)
        {
            button->OnMouseLButtonDown({5, 5}, 0);
            root->GetOptionMenu(false, true, false, {});
        }
        root->Uninitialize();
    }
    VCtrl::UninitializeLibrary();
}
BENCHMARK(BM_PopupButtonOpensFiftyItems)->Unit(benchmark::kMicrosecond);

} // namespace
