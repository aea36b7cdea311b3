#pragma once
// One learned or host-automation binding: a control source (a MIDI controller
// or one of the host's 128 parameters) tied to the edit message a knob or
// button of the editor would send. The binding keeps that message as a
// prototype, writes the control's value into a copy of it through its
// stuffer, maps the value by its type and range, and smooths it.
//
// No lock: the creator fills it before handing it to the audio side; from then
// on only the binding map's handlers on the audio thread (or a restore while
// the audio side is held) write it.

#include "BindingInterpolator.h"
#include "Message.h"
#include "SString.h"
#include "VFixedString.h"
#include "VObject.h"
#include "VString.h"

#include <cstdint>

class Binding : public VFoundation::VObject
{
public:
    V_DECLARE_CLASS(Binding)

    using Message = VMessaging::Message;
    using Text = VFoundation::VFixedString<64>;
    // Writes a value into a message / reads it back; none of them acts on null.
    using Stuffer = void (*)(float value, Message* message) noexcept;
    using Getter = float (*)(const Message* message) noexcept;

    enum BindingType : int32_t
    {
        kContinuous = 0,
        kMomentary = 1,
        kLatching = 2,
        kTrigger = 3,
        kGated = 4,
        kFlipFlop = 5,
        // What a name that is no type gives; not a type of its own.
        kNoBindingType = 6,
    };

    // The empty binding: "None", "Unbound", Continuous 0 .. 1, a fresh
    // TMessage<6,3> prototype. Editor and job threads.
    Binding();
    Binding(const Text& path, const Text& name, BindingType type, unsigned messageType, bool editorOnly,
            Stuffer stuffer, Getter getter, float min, float max, bool enterTargetMode);
    // Every field, the smoother's state included; the prototype is shared.
    Binding(const Binding& other);
    // The same; the target's old prototype reference is released here, so the
    // audio thread hands it back first (see BindingMap). Audio thread.
    Binding& operator=(const Binding& other) noexcept;
    ~Binding() override;

    // Both have a prototype of the same type and indices, and Path and Name
    // are equal. Range, values, type and flags do not count. Any thread.
    bool operator==(const Binding& other) const noexcept;
    bool operator!=(const Binding& other) const noexcept { return !(*this == other); }

    // Smoothing only for Continuous bindings that want it and are not
    // editor-only. Audio thread.
    void InitialiseInterpolator() noexcept;

    // Stores or restores the binding. A restore that is refused (a prototype
    // of another message class, a value that holds an object, a pointer or a
    // text, a type that is not in the message-type table or is refused)
    // leaves the binding with a fresh empty prototype and Restore returns
    // false; the map then skips it. Editor and job threads.
    void Serialize(VFoundation::SerializationNode& node, VFoundation::ESerializationMode mode) override;
    bool Restore(VFoundation::SerializationNode& node);

    // --- the fields

    bool IsTargetMode() const noexcept { return m_targetMode; }
    void SetTargetMode(bool on) noexcept { m_targetMode = on; }
    bool IsEnterTargetMode() const noexcept { return m_enterTargetMode; }
    void SetEnterTargetMode(bool on) noexcept { m_enterTargetMode = on; }
    bool IsEditorOnly() const noexcept { return m_editorOnly; }
    void SetEditorOnly(bool on) noexcept { m_editorOnly = on; }
    bool GetNeedsIterp() const noexcept { return m_needsIterp; }
    void SetNeedsIterp(bool on) noexcept { m_needsIterp = on; }
    float GetMin() const noexcept { return m_min; }
    void SetMin(float value) noexcept { m_min = value; }
    float GetMax() const noexcept { return m_max; }
    void SetMax(float value) noexcept { m_max = value; }
    BindingType GetBindingType() const noexcept { return m_bindingType; }
    void SetBindingType(BindingType type) noexcept { m_bindingType = type; }
    // At most 63 characters; longer texts are cut.
    const Text& GetPath() const noexcept { return m_path; }
    void SetPath(const char* text) noexcept { m_path.SetText(text); }
    const Text& GetName() const noexcept { return m_name; }
    void SetName(const char* text) noexcept { m_name.SetText(text); }
    Message* GetMessagePrototype() const noexcept { return m_prototype.get(); }
    const VFoundation::VObjectRef<Message>& GetMessagePrototypeRef() const noexcept { return m_prototype; }
    // Editor side, before the binding is handed over.
    void SetMessagePrototype(const VFoundation::VObjectRef<Message>& prototype) { m_prototype = prototype; }
    Stuffer GetStuffer() const noexcept { return m_stuffer; }
    void SetStuffer(Stuffer stuffer) noexcept { m_stuffer = stuffer; }
    Getter GetGetter() const noexcept { return m_getter; }
    void SetGetter(Getter getter) noexcept { m_getter = getter; }
    float GetLastValue() const noexcept { return m_lastValue; }
    void SetLastValue(float value) noexcept { m_lastValue = value; }
    bool IsMIDI() const noexcept { return m_midi; }
    void SetMIDI(bool midi) noexcept { m_midi = midi; }
    int32_t GetMajorIndex() const noexcept { return m_majorIndex; }
    void SetMajorIndex(int32_t index) noexcept { m_majorIndex = index; }
    int32_t GetMinorIndex() const noexcept { return m_minorIndex; }
    void SetMinorIndex(int32_t index) noexcept { m_minorIndex = index; }
    BindingInterpolator& GetInterpolator() noexcept { return m_interpolator; }
    const BindingInterpolator& GetInterpolator() const noexcept { return m_interpolator; }

    // --- stuffers and getters, known by name in files. Audio thread.

    static void StuffToValue0(float value, Message* message) noexcept;
    static void StuffToValue1(float value, Message* message) noexcept;
    static void StuffToValue2(float value, Message* message) noexcept;
    // True from 0.5 on.
    static void StuffToValue0AsBool(float value, Message* message) noexcept;
    static float GetValueFromValue0(const Message* message) noexcept;
    static float GetValueFromValue1(const Message* message) noexcept;
    static float GetValueFromValue2(const Message* message) noexcept;
    // Exactly 1 or 0.
    static float GetValueFromValue0AsBool(const Message* message) noexcept;

    // The stored names of the four of each; null for any other function.
    static const char* StufferName(Stuffer stuffer) noexcept;
    static const char* GetterName(Getter getter) noexcept;
    static Stuffer StufferForName(const char* name) noexcept;
    static Getter GetterForName(const char* name) noexcept;

    // --- the type names: "Continuous, Momentary, Latching, Trigger, Gated,
    // FlipFlop", split once on first use. Start-up renames FlipFlop to
    // "Flip Flop" (ReplaceBindingType) before any other thread asks.

    // Empty for a value outside 0 .. 5. Editor and job threads.
    static VFoundation::VString ToString(BindingType type);
    // Exact match; kNoBindingType when no name matches.
    static BindingType StringToBindingType(const VFoundation::SString& name);
    // Ignores a value outside 0 .. 5. Start-up.
    static void ReplaceBindingType(BindingType type, const VFoundation::SString& name);
    static void CreateBindingTypeMap();

private:
    bool RestorePrototype(VFoundation::SerializationNode& node);

    bool m_targetMode = false;
    bool m_enterTargetMode = true;
    bool m_editorOnly = false;
    bool m_needsIterp = true;
    float m_min = 0.0f;
    float m_max = 1.0f;
    BindingType m_bindingType = kContinuous;
    Text m_path{"None"};
    Text m_name{"Unbound"};
    VFoundation::VObjectRef<Message> m_prototype;
    Stuffer m_stuffer = nullptr;
    Getter m_getter = nullptr;
    float m_lastValue = 0.0f;
    bool m_midi = true;
    int32_t m_majorIndex = -1;
    int32_t m_minorIndex = -1;
    BindingInterpolator m_interpolator;
};
