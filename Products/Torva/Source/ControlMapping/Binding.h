#pragma once
// One host-automation or MIDI-learn binding. Stand-in: its type, names,
// value range, MIDI channel and controller, the message prototype it fills
// and posts, and the value functions that put the incoming value into it.

#include "Message.h"
#include "VFixedString.h"
#include "VObject.h"

class Binding : public VFoundation::VObject
{
public:
    V_DECLARE_CLASS(Binding)
    using Prototype = VMessaging::TMessage<6, 3>;
    using StuffFunction = void (*)(Binding& binding, float value);
    using ReadFunction = float (*)(const Binding& binding);

    enum BindingType : int32_t
    {
        kContinuous = 0,
    };

    Binding();
    ~Binding() override;

    int32_t GetBindingType() const { return m_bindingType; }
    void SetBindingType(int32_t type) { m_bindingType = type; }

    const VFoundation::VFixedString<64>& GetName() const { return m_name; }
    const VFoundation::VFixedString<64>& GetSecondName() const { return m_secondName; }
    void SetName(const char* name) { m_name.SetText(name); }
    void SetSecondName(const char* name) { m_secondName.SetText(name); }
    float GetMinimum() const { return m_minimum; }
    float GetMaximum() const { return m_maximum; }
    void SetRange(float minimum, float maximum);
    int GetMIDIChannel() const { return m_channel; }
    int GetMIDIController() const { return m_controller; }
    void SetMIDIChannelAndController(int channel, int controller);

    Prototype& GetMessagePrototype() { return *m_prototype; }
    const Prototype& GetMessagePrototype() const { return *m_prototype; }
    void SetValueFunctions(StuffFunction stuff, ReadFunction read);
    StuffFunction GetStuffFunction() const { return m_stuff; }
    ReadFunction GetReadFunction() const { return m_read; }
    // Fills the prototype's values from an incoming normalised value.
    void StuffValue(float value);
    float ReadValue() const;

    // The value goes straight into (and comes back from) message value 0.
    static void StuffToValue0(Binding& binding, float value);
    static float GetValueFromValue0(const Binding& binding);
    static float GetValueFromValue1(const Binding& binding);
    static float GetValueFromValue2(const Binding& binding);
    static float GetValueFromValue0AsBool(const Binding& binding);

private:
    int32_t m_bindingType = kContinuous;
    VFoundation::VFixedString<64> m_name;
    VFoundation::VFixedString<64> m_secondName;
    float m_minimum = 0.0f;
    float m_maximum = 1.0f;
    int m_channel = -1;
    int m_controller = -1;
    VFoundation::VObjectRef<Prototype> m_prototype;
    StuffFunction m_stuff = &StuffToValue0;
    ReadFunction m_read = &GetValueFromValue0;
};
