// A shadow map asked every draw while nothing changed, the button looks
// painted into a Cairo image surface, 200 buttons per pass, the plain button
// from the root's warm image cache, and a click through the root.
#include "ButtonRenderers.h"
#include "CairoCanvas.h"
#include "CountingButton.h"
#include "CtrlButton.h"
#include "CtrlRoot.h"
#include "GraphicsRenderer.h"
#include "ShadowMap.h"
#include "VCtrlLibrary.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

using VCtrl::CtrlButton;
using VCtrl::TestSupport::CountingButton;
using VCtrl::CtrlRoot;
using VCtrl::CtrlStyle;
using VCtrl::GraphicsRenderer;
using VFoundation::SString;
using VFoundation::VObjectRef;

namespace {

// A control's style as skins make it: its own values over a named parent
// over the application style, which holds every base value.
void BM_ShadowMapUpdateUnchanged(benchmark::State& state)
{
    VCtrl::InitializeLibrary();
    {
        auto parent = VFoundation::MakeRef<CtrlStyle>();
        parent->AddParentStyle(CtrlStyle::GetApplicationStyle());
        parent->SetAttribute(CtrlStyle::realShadowBlur, 0.6f);
        auto style = VFoundation::MakeRef<CtrlStyle>();
        style->AddParentStyle(parent);
        style->SetAttribute(CtrlStyle::optDrawShadow, true);
        VCtrl::ShadowMap map;
        map.Update(style.get());
        for (auto _ : state) benchmark::DoNotOptimize(map.Update(style.get()));
    }
    VCtrl::UninitializeLibrary();
}
BENCHMARK(BM_ShadowMapUpdateUnchanged);

// For comparison: the recomputation a changed value costs (blur 2: 20 rings).
void BM_ShadowMapRecompute(benchmark::State& state)
{
    VCtrl::InitializeLibrary();
    {
        auto a = VFoundation::MakeRef<CtrlStyle>();
        a->SetAttribute(CtrlStyle::realShadowBlur, 2.0f);
        auto b = VFoundation::MakeRef<CtrlStyle>();
        b->SetAttribute(CtrlStyle::realShadowBlur, 1.9f);
        VCtrl::ShadowMap map;
        bool flip = false;
        for (auto _ : state)
        {
            flip = !flip;
            benchmark::DoNotOptimize(map.Update(flip ? a.get() : b.get()));
        }
    }
    VCtrl::UninitializeLibrary();
}
BENCHMARK(BM_ShadowMapRecompute);

GraphicsRenderer* RendererOf(int kind)
{
    VFoundation::VClass* classes[] = {VCtrl::IncButtonRenderer::TheClass(), VCtrl::PopupButtonRenderer::TheClass(),
                                      VCtrl::IconButtonRenderer::TheClass(),
                                      VCtrl::CheckBoxButtonRenderer::TheClass()};
    return static_cast<GraphicsRenderer*>(VFoundation::VClass::Singleton(classes[kind]));
}

// Per pass 200 buttons, half of them on; the time is per button.
void BM_ButtonRendererPaint(benchmark::State& state)
{
    VCtrl::InitializeLibrary();
    {
        const int kind = static_cast<int>(state.range(0));
        GraphicsRenderer* renderer = RendererOf(kind);
        auto icon = VFoundation::MakeRef<VCtrl::VImage>(12u, 12u);
        icon->FillRect(0, 0, 12, 12, 0xFF2040A0u);
        std::vector<VObjectRef<CtrlButton>> buttons;
        for (int i = 0; i < 200; ++i)
        {
            VObjectRef<CtrlButton> button = CtrlButton::NewTyped();
            button->Init(i, {0, 0, 80, 20}, nullptr);
            button->SetRenderer(renderer);
            button->SetText(SString("Kit"));
            button->SetValue(i % 2 == 0);
            if (kind == 2)
            {
                button->SetStyleAttribute(VCtrl::IconButtonRendererStyle::imgIconUp, icon);
                button->SetStyleAttribute(VCtrl::IconButtonRendererStyle::imgIconDown, icon);
            }
            buttons.push_back(button);
        }
        VCtrlTest::CairoCanvas canvas(800, 400);
        for (auto _ : state)
            for (size_t i = 0; i < buttons.size(); ++i)
            {
                canvas.context.SetOffset(static_cast<int>(i % 10) * 80, static_cast<int>(i / 10) * 20);
                renderer->Draw(canvas.context, buttons[i].get());
            }
        state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(buttons.size()));
    }
    VCtrl::UninitializeLibrary();
}
BENCHMARK(BM_ButtonRendererPaint)->ArgName("inc_popup_icon_check")->DenseRange(0, 3);

// 200 buttons of 80 x 20 in a root, ten looks by cache name, half of them
// on: after one warm-up pass every layer comes from the cache.
struct ButtonGrid
{
    ButtonGrid()
    {
        root = VFoundation::MakeRef<CtrlRoot>(nullptr, VCtrl::TRect<int>(0, 0, 800, 400), nullptr);
        for (int i = 0; i < 200; ++i)
        {
            auto button = VFoundation::MakeRef<CountingButton>();
            button->Init(i, {(i % 10) * 80, (i / 10) * 20, 80, 20}, root.get());
            button->SetText(SString("Mute"));
            button->SetDrawingCacheUID(SString(("Pad" + std::to_string(i % 10)).c_str()));
            button->SetValue(i % 2 == 0);
            buttons.push_back(button);
        }
    }
    ~ButtonGrid()
    {
        buttons.clear();
        root->Uninitialize();
    }
    int Renders() const
    {
        int n = 0;
        for (const auto& b : buttons) n += b->renders;
        return n;
    }
    VObjectRef<CtrlRoot> root;
    std::vector<VObjectRef<CountingButton>> buttons;
};

void BM_ButtonCachedPaint(benchmark::State& state)
{
    VCtrl::InitializeLibrary();
    VCtrl::CachedGraphicsRenderer::ResetScreenScaleCheck();
    {
        ButtonGrid grid;
        VCtrlTest::CairoCanvas canvas(800, 400);
        const auto paint = [&] {
            for (const auto& button : grid.buttons)
            {
                canvas.context.SetOffset(button->Origin());
                button->GetRenderer()->Draw(canvas.context, button.get());
            }
        };
        paint();
        const int warm = grid.Renders();
        for (auto _ : state) paint();
        state.counters["offscreen_renders_on_hits"] = static_cast<double>(grid.Renders() - warm);
        if (grid.Renders() != warm) state.SkipWithError("a warm cache drew a layer again");
        state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(grid.buttons.size()));
    }
    VCtrl::UninitializeLibrary();
}
BENCHMARK(BM_ButtonCachedPaint);

// The root finds the button under the point, which becomes modal, flips and
// tells its listener on the release: one press and release per item.
void BM_ButtonHitTestAndClick(benchmark::State& state)
{
    VCtrl::InitializeLibrary();
    {
        ButtonGrid grid;
        const VCtrl::TPoint<int> at(5 * 80 + 40, 15 * 20 + 10);
        for (auto _ : state)
        {
            grid.root->OnMouseLButtonDown(at, 0);
            grid.root->OnMouseLButtonUp(at, 0);
        }
        benchmark::DoNotOptimize(grid.buttons[155]->BoolValue());
        state.SetItemsProcessed(state.iterations());
    }
    VCtrl::UninitializeLibrary();
}
BENCHMARK(BM_ButtonHitTestAndClick);

} // namespace
