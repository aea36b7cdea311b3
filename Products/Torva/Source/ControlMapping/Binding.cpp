/*
 * Holds a message prototype and moves a control value in and out of it through a replaceable pair
 * of functions. StuffValue hands the value to the stuff function, and ReadValue lets the read
 * function fetch it back from the prototype. Neither of them applies the stored range.
 */
#include "Binding.h"

#include "LifecycleTrace.h"

V_IMPLEMENT_CLASS(Binding, VFoundation::VObject)

Binding::Binding() : VObject(TheClass()), m_prototype(Prototype::NewTyped())
{
    LifecycleTrace::Record("+Binding");
}

Binding::~Binding()
{
    LifecycleTrace::Record("-Binding");
}

void Binding::SetRange(float minimum, float maximum)
{
    m_minimum = minimum;
    m_maximum = maximum;
}

void Binding::SetMIDIChannelAndController(int channel, int controller)
{
    m_channel = channel;
    m_controller = controller;
}

void Binding::SetValueFunctions(StuffFunction stuff, ReadFunction read)
{
    // A null function falls back to message value 0, so m_stuff and m_read are never null and
    // StuffValue and ReadValue can call them unchecked.
    m_stuff = stuff ? stuff : &StuffToValue0;
    m_read = read ? read : &GetValueFromValue0;
}

void Binding::StuffValue(float value)
{
    m_stuff(*this, value);
}

float Binding::ReadValue() const
{
    return m_read(*this);
}

void Binding::StuffToValue0(Binding& binding, float value)
{
    binding.GetMessagePrototype().SetMessageValue(0, VFoundation::VValue(value));
}

float Binding::GetValueFromValue0(const Binding& binding)
{
    return binding.GetMessagePrototype().GetMessageValue(0).ValueAsFloat();
}

float Binding::GetValueFromValue1(const Binding& binding)
{
    return binding.GetMessagePrototype().GetMessageValue(1).ValueAsFloat();
}

float Binding::GetValueFromValue2(const Binding& binding)
{
    return binding.GetMessagePrototype().GetMessageValue(2).ValueAsFloat();
}

float Binding::GetValueFromValue0AsBool(const Binding& binding)
{
    return binding.GetMessagePrototype().GetMessageValue(0).ValueAsBool() ? 1.0f : 0.0f;
}
