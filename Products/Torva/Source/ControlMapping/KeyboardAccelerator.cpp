#include "KeyboardAccelerator.h"

#include "LifecycleTrace.h"

KeyboardAccelerator::KeyboardAccelerator(Torva* torva) : m_torva(torva)
{
    LifecycleTrace::Record("+KeyboardAccelerator");
}

KeyboardAccelerator::~KeyboardAccelerator()
{
    LifecycleTrace::Record("-KeyboardAccelerator");
}

void KeyboardAccelerator::Initialize(void*, Torva* torva)
{
    m_torva = torva;
}

bool KeyboardAccelerator::AcceleratorTriggered(int32_t commandId)
{
    if (commandId < 0 || commandId >= kNumCommands) return false;
    m_lastCommand = commandId;
    ++m_commandCount;
    return true;
}
