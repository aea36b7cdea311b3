// One frame of a collapse panel folding: the bounds animation's step, which
// sets the rect, recomputes the header and re-places the children. Opening
// the colour picker, and one move of its drag over the favourites.
#include "Animation.h"
#include "AnimationCurves.h"
#include "CtrlButton.h"
#include "CtrlCollapsePanel.h"
#include "CtrlColourPicker.h"
#include "CtrlRoot.h"
#include "VCtrlLibrary.h"

#include "VRegistry.h"

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

using VCtrl::CtrlCollapsePanel;
using VFoundation::VObjectRef;

namespace {

void BM_CollapseAnimationFrame(benchmark::State& state)
{
    VCtrl::InitializeLibrary();
    {
        VObjectRef<CtrlCollapsePanel> panel = CtrlCollapsePanel::NewTyped();
        panel->SetIconicTarget(VCtrl::Ctrl::Top);
        panel->SetRect(0, 0, 300, 400);
        for (int i = 0; i < 12; ++i)
        {
            auto child = VCtrl::CtrlPanel::NewTyped();
            child->Init(0, {10, 25 + 30 * i, 280, 25}, panel.get());
            child->SetBoundsResizeMode(3);
        }
        bool folding = true;
        auto animation = std::make_unique<VCtrl::CtrlBoundsAnimation>(
            panel.get(), VCtrl::TRect<int>(0, 0, 300, 20), 375.0f, &VCtrl::AnimationCurves::Logarithmic);
        for (auto _ : state)
        {
            animation->Advance(1000.0f / 30.0f);
            if (animation->IsFinished())
            {
                state.PauseTiming();
                folding = !folding;
                animation = std::make_unique<VCtrl::CtrlBoundsAnimation>(
                    panel.get(), VCtrl::TRect<int>(0, 0, 300, folding ? 20 : 400), 375.0f,
                    &VCtrl::AnimationCurves::Logarithmic);
                state.ResumeTiming();
            }
        }
    }
    VCtrl::UninitializeLibrary();
}
BENCHMARK(BM_CollapseAnimationFrame);

} // namespace

namespace {

// A preference store of its own in a temporary folder, with all 20 recent
// and 20 favourite colours stored, for as long as it lives.
class FilledStore
{
public:
    FilledStore()
        : m_folder(std::filesystem::temp_directory_path() / ("picker-bench-" + std::to_string(::getpid())))
    {
        std::filesystem::create_directories(m_folder);
        ::setenv("XDG_CONFIG_HOME", m_folder.c_str(), 1);
        VFoundation::VRegistry::InitRegistryWithKeyRoot(VFoundation::SString("com.Vendrasil.PickerBench"));
        VFoundation::VRegistry* store = VFoundation::VRegistry::GetApplicationRegistry();
        for (int i = 0; i < 20; ++i)
            for (const char* prefix : {"RecCol", "FavCol"})
                store->WriteStringForKey(VFoundation::SString((prefix + std::to_string(i)).c_str()),
                                         VCtrl::SColour(10 * i, 255 - 10 * i, 128, 255).GetAsString(true));
    }
    ~FilledStore()
    {
        VFoundation::VRegistry::ReleaseApplicationRegistry();
        std::filesystem::remove_all(m_folder);
    }

private:
    std::filesystem::path m_folder;
};

// Opening a colour picker as its owners do: made (LoadSkin builds every
// part and reads the 40 stored colours), then Appear over a root from a button.
void BM_ColourPickerOpen(benchmark::State& state)
{
    VCtrl::InitializeLibrary();
    {
        const FilledStore store;
        VObjectRef<VCtrl::CtrlRoot> root =
            VFoundation::MakeRef<VCtrl::CtrlRoot>(nullptr, VCtrl::TRect<int>(0, 0, 600, 400), nullptr);
        VObjectRef<VCtrl::CtrlButton> owner = VCtrl::CtrlButton::NewTyped();
        owner->Init(0, {10, 10, 30, 20}, root.get());
        const auto size = VCtrl::CtrlColourPicker::kColourPickerSize;
        for (auto _ : state)
        {
            VObjectRef<VCtrl::CtrlColourPicker> picker = VCtrl::CtrlColourPicker::NewTyped();
            picker->Appear({35, 0, size.width, size.height}, owner.get(), 20, VCtrl::Ctrl::Left, 20);
            state.PauseTiming();
            state.counters["recents"] = picker->GetRecentColours().GetNumberOfItems();
            picker->Disappear();
            picker = nullptr;
            state.ResumeTiming();
        }
        root->Uninitialize();
    }
    VCtrl::UninitializeLibrary();
}
BENCHMARK(BM_ColourPickerOpen)->Unit(benchmark::kMillisecond);

// One move of the preview's drag over the favourites: the swatch under the
// point found among the 20 and the picker invalidated.
void BM_ColourPickerDragMoveOverFavourites(benchmark::State& state)
{
    VCtrl::InitializeLibrary();
    {
        VObjectRef<VCtrl::CtrlRoot> root =
            VFoundation::MakeRef<VCtrl::CtrlRoot>(nullptr, VCtrl::TRect<int>(0, 0, 600, 400), nullptr);
        VObjectRef<VCtrl::CtrlButton> owner = VCtrl::CtrlButton::NewTyped();
        owner->Init(0, {10, 10, 30, 20}, root.get());
        VObjectRef<VCtrl::CtrlColourPicker> picker = VCtrl::CtrlColourPicker::NewTyped();
        picker->Appear({35, 0, 300, 300}, owner.get(), 20, VCtrl::Ctrl::Left, 20);
        VCtrl::ICtrlDragSource* source = picker.get();
        // Across the favourites' row (picker coordinates), the last swatch and the gaps too.
        int step = 0;
        for (auto _ : state)
        {
            const VCtrl::TPoint<int> p(235 + step % 50, 202 + (step / 50) % 42);
            benchmark::DoNotOptimize(picker->DragMove(source, picker.get(), p, 0));
            ++step;
        }
        picker->Disappear();
        picker = nullptr;
        root->Uninitialize();
    }
    VCtrl::UninitializeLibrary();
}
BENCHMARK(BM_ColourPickerDragMoveOverFavourites);

} // namespace
