// A menu bar of 100 items built from declarations: five menus of twenty
// items, every fourth with a shortcut and one sub-menu each.
#include "ApplicationMenuConstructor.h"
#include "VAppMenu.h"
#include "VAppMenuRequestor.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

VCtrl::VAppMenuRequestorList Declarations()
{
    VCtrl::VAppMenuRequestorList menus;
    // Tags run on across the menus and are never reset, so the hundred command numbers are unique,
    // 1000 to 1099.
    int tag = 1000;
    for (int m = 0; m < 5; ++m)
    {
        VCtrl::VAppMenuRequestor menu;
        menu.m_title = "Menu " + std::to_string(m);
        VCtrl::VAppMenuRequestorItem sub;
        sub.m_title = "More";
        for (int i = 0; i < 20; ++i)
        {
            VCtrl::VAppMenuRequestorItem item;
            item.m_title = "Command " + std::to_string(tag);
            item.m_commandNumber = tag++;
            // Within a menu, i = 0, 4, 8, 12 and 16 get the codes of A, E, I, M and Q; the other
            // items hold -1.
            item.m_keyCode = i % 4 == 0 ? 'A' + i : -1;
            item.m_command = 1;
            (i < 15 ? menu.m_items : sub.m_subItems).push_back(item);
        }
        // Added after the loop, once its five commands (i = 15 to 19) are in it, so it is the
        // menu's 16th entry.
        menu.m_items.push_back(sub);
        menus.push_back(menu);
    }
    return menus;
}

void ConstructHundredItems(benchmark::State& state)
{
    VCtrl::VAppMenu::s_isRunningAsPlugin = false;
    const VCtrl::VAppMenuRequestorList declared = Declarations();
    for (auto _ : state)
    {
        state.PauseTiming();
        // The menu is static and outlives each constructor, so it is reset here, with the timer
        // paused, before every build.
        VCtrl::VAppMenu::ResetMainMenu();
        VCtrl::ApplicationMenuConstructor constructor;
        constructor.Initialize();
        // The list is assigned while the timer is paused, so copying its strings is not measured.
        constructor.GetRequestors() = declared;
        state.ResumeTiming();
        VCtrl::VAppMenu::ConstructApplicationMenu(constructor);
        benchmark::DoNotOptimize(VCtrl::VAppMenu::MainMenu().m_items.data());
        state.PauseTiming();
        constructor.Uninitialize();
        state.ResumeTiming();
    }
    VCtrl::VAppMenu::ResetMainMenu();
}
BENCHMARK(ConstructHundredItems)->Unit(benchmark::kMicrosecond);

} // namespace
