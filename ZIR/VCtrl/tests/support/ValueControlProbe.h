#pragma once
// Test doubles for the value controls: a listener that logs each event with
// the part its user value names, and a control of any class that counts its
// invalidations and the layers the cached renderer drew off-screen.

#include "Ctrl.h"
#include "GraphicsRenderer.h"
#include "VCtrlLibrary.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace VCtrl::TestSupport {

struct LoggedEvent
{
    uint32_t id;
    int part; // the user value as an integer; 0 when it holds none
    TPoint<int> point;
    int modifiers;
};

class EventLog : public ICtrlListener
{
public:
    void HandleControlEvent(const CtrlEvent& e) override
    {
        const uint32_t id = e.GetEventID();
        if (id != CtrlEvent::eMouseLButtonDown && id != CtrlEvent::eMouseLButtonUp && id != CtrlEvent::eValueChanged &&
            id != CtrlEvent::eMouseWheel)
            return;
        const int part = id == CtrlEvent::eMouseWheel ? 0 : e.GetUserValue().ValueAsInt();
        events.push_back({id, part, e.GetPoint(), e.GetModifiers()});
    }
    int Count(uint32_t id) const
    {
        int n = 0;
        for (const LoggedEvent& e : events) n += e.id == id ? 1 : 0;
        return n;
    }
    // The part of the last event of that id; -1 when none came.
    int LastPart(uint32_t id) const
    {
        for (auto e = events.rbegin(); e != events.rend(); ++e)
            if (e->id == id) return e->part;
        return -1;
    }
    std::vector<LoggedEvent> events;
};

template <class Base>
class Counting : public Base
{
public:
    using Base::Invalidate;
    void Invalidate() override
    {
        ++invalidations;
        Base::Invalidate();
    }
    void DrawLayer(GraphicsContext& context, int layer) override
    {
        ++renders;
        Base::DrawLayer(context, layer);
    }
    int invalidations = 0;
    int renders = 0;
};

// A parent that records the wheel turns passed to it.
class WheelParent : public Ctrl
{
public:
    bool OnMouseWheel(const TPoint<int>& point, float delta, int) override
    {
        wheels.push_back({point, delta});
        return true;
    }
    std::vector<std::pair<TPoint<int>, float>> wheels;
};

// A 400 by 400 headless root whose one child records the wheel turns
// passed to it; the controls made go below it and report to m_log.
class ValueControlTest : public testing::Test
{
protected:
    void SetUp() override
    {
        InitializeLibrary();
        CachedGraphicsRenderer::ResetScreenScaleCheck();
        m_root = VFoundation::MakeRef<CtrlRoot>(nullptr, TRect<int>(0, 0, 400, 400), nullptr);
        m_parent = VFoundation::MakeRef<WheelParent>();
        m_parent->Init(9, {0, 0, 400, 400}, m_root.get());
    }
    void TearDown() override
    {
        m_parent = nullptr;
        m_root->Uninitialize();
        m_root = nullptr;
        UninitializeLibrary();
    }
    template <class T>
    VFoundation::VObjectRef<Counting<T>> Make(const TRect<int>& rect)
    {
        auto control = VFoundation::MakeRef<Counting<T>>();
        control->Init(1, rect, m_parent.get());
        control->AddListener(&m_log, ~0ull);
        return control;
    }

    VFoundation::VObjectRef<CtrlRoot> m_root;
    VFoundation::VObjectRef<WheelParent> m_parent;
    EventLog m_log;
};

} // namespace VCtrl::TestSupport
