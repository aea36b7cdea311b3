// Timer callbacks on the user-interface tick.
#include "CAutoTimerCallback.h"
#include "CStaticTimer.h"
#include "Ctrl.h"
#include "PlatformHooks.h"
#include "ToolRunner.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

using VCtrl::Ctrl;
using VFoundation::SString;
using VFoundation::VObjectRef;

namespace {

class Counter : public VCtrl::CAutoTimerCallback
{
public:
    Counter() { StartTimerCallbacks(); }
    void ATC_Tick() override
    {
        ++ticks;
        if (onTick) onTick();
    }
    int ticks = 0;
    std::function<void()> onTick;
};

TEST(AutoTimerCallback, TicksFromConstructionToDestructionEvenWhenDestroyedMidTick)
{
    auto first = std::make_unique<Counter>();
    auto second = std::make_unique<Counter>();
    VCtrl::CStaticTimer::Get()->ProcessCallbackList();
    VCtrl::CStaticTimer::Get()->ProcessCallbackList();
    EXPECT_EQ(first->ticks, 2);
    // The first destroys the second during a tick that already holds it.
    first->onTick = [&] { second.reset(); };
    VCtrl::CStaticTimer::Get()->ProcessCallbackList();
    EXPECT_FALSE(second);
    first.reset();
    VCtrl::CStaticTimer::Get()->ProcessCallbackList(); // nothing left to reach
}

} // namespace
