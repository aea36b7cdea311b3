#pragma once
// The GUI side of our AAX model: the host object a GUI finds its instance
// through, the host's view container, and the base of a GUI object. Main
// thread only.

#include "AAXInterface.h"

#include <string>

namespace AAXPort {

class EffectParameters;

// What the host offers a new GUI: its instance's effect-parameters object,
// or null when the instance has none.
class IGUIHost
{
public:
    virtual ~IGUIHost() = default;
    virtual EffectParameters* QueryEffectParameters() = 0;
};

// The place the host gives a GUI to show itself in. Type 1 carries an X11
// window id as its native view.
class IViewContainer
{
public:
    virtual ~IViewContainer() = default;
    virtual int32_t GetType() const = 0;
    virtual void* GetPtr() const = 0;
    virtual Result SetViewSize(const ViewSize& size) = 0;
};

class EffectGUI
{
public:
    virtual ~EffectGUI() = default;

    virtual Result Initialize(IGUIHost* host) = 0;
    virtual Result Uninitialize() = 0;
    // Null: the host takes its view away.
    virtual Result SetViewContainer(IViewContainer* container) = 0;
    virtual Result GetViewSize(ViewSize* size) const = 0;
    virtual Result Draw(const Rect* rectangle) = 0;
    // The host's idle call, about 30 times a second.
    virtual Result TimerWakeup() = 0;
    virtual Result SetControlHighlightInfo(const std::string& id, bool highlighted, int32_t colour) = 0;
    virtual Result NotificationReceived(uint32_t type, const void* data, uint32_t size) = 0;
    virtual Result ParameterUpdated(const std::string& id) = 0;
    virtual Result GetCustomLabel(const std::string& id, std::string* label) const = 0;
};

} // namespace AAXPort
