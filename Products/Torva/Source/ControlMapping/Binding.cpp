#include "Binding.h"

#include "LifecycleTrace.h"
#include "MessageType.h"
#include "SerializationNode.h"
#include "VLog.h"
#include "VValue.h"

#include <array>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

using VFoundation::SerializationNode;
using VFoundation::SString;
using VFoundation::SValue;
using VFoundation::VClass;
using VFoundation::VObjectRef;
using VFoundation::VString;
using VMessaging::Message;
using MainMessage = VMessaging::TMessage<6, 3>;
using EffectMessage = VMessaging::TMessage<4, 4>;

V_IMPLEMENT_CLASS(Binding, VFoundation::VObject)

namespace {

constexpr const char kBindingTypeNames[] = "Continuous, Momentary, Latching, Trigger, Gated, FlipFlop";
constexpr int kNumberOfBindingTypes = 6;

struct TypeNames
{
    std::once_flag once;
    std::array<std::array<char, 32>, kNumberOfBindingTypes> names{};
};

TypeNames& Names()
{
    static TypeNames names;
    std::call_once(names.once, [] {
        // Split at commas, white space skipped; the n-th name is value n.
        const char* at = kBindingTypeNames;
        for (int n = 0; n < kNumberOfBindingTypes && *at; ++n)
        {
            while (*at == ' ') ++at;
            const char* end = std::strchr(at, ',');
            const size_t length = end ? static_cast<size_t>(end - at) : std::strlen(at);
            std::snprintf(names.names[n].data(), names.names[n].size(), "%.*s", static_cast<int>(length), at);
            at = end ? end + 1 : at + length;
        }
    });
    return names;
}

bool IsType(Binding::BindingType type)
{
    return type >= 0 && type < kNumberOfBindingTypes;
}

// Messages a binding file must not make the audio side run: the synth-thread
// lock, and the ones that hand over objects.
constexpr uint32_t kRefusedMessageTypes[] = {
    MessageType::e_lockSynthThread, MessageType::e_unlockSynthThread, MessageType::e_setEffect,
    MessageType::e_setEffectChain,  MessageType::e_setAllFXParameters, MessageType::e_setLayer,
    MessageType::e_setPattern,      MessageType::e_loadKit,            MessageType::e_allocateSample,
    MessageType::e_allocateLoop,
};

bool IsRefusedMessageType(uint32_t type)
{
    for (uint32_t refused : kRefusedMessageTypes)
        if (type == refused) return true;
    return false;
}

// A stored value may be a plain number only: copying a text or an object on
// the audio thread would allocate or free.
bool IsPlainValueType(const SString& name)
{
    switch (SValue::TypeForTypeName(name.CString()))
    {
    case SValue::kValueString:
    case SValue::kValueObject:
    case SValue::kValuePVoid:
        return false;
    default:
        return true;
    }
}

void StuffTo(unsigned long position, float value, Message* message) noexcept
{
    if (!message || position >= message->GetNumberOfMessageValues()) return;
    message->GetMessageValue(position).SetValueToFloat(value);
}

float GetFrom(unsigned long position, const Message* message) noexcept
{
    if (!message || position >= message->GetNumberOfMessageValues()) return 0.0f;
    return message->GetMessageValue(position).ValueAsFloat();
}

struct StufferEntry
{
    const char* name;
    Binding::Stuffer function;
};
struct GetterEntry
{
    const char* name;
    Binding::Getter function;
};

const StufferEntry kStuffers[] = {
    {"Binding::StuffToValue0", &Binding::StuffToValue0},
    {"Binding::StuffToValue1", &Binding::StuffToValue1},
    {"Binding::StuffToValue2", &Binding::StuffToValue2},
    {"Binding::StuffToValue0AsBool", &Binding::StuffToValue0AsBool},
};
const GetterEntry kGetters[] = {
    {"Binding::GetValueFromValue0", &Binding::GetValueFromValue0},
    {"Binding::GetValueFromValue1", &Binding::GetValueFromValue1},
    {"Binding::GetValueFromValue2", &Binding::GetValueFromValue2},
    {"Binding::GetValueFromValue0AsBool", &Binding::GetValueFromValue0AsBool},
};

// A stored range that is no finite float ("nan", "inf", 1e999) takes the
// default; the number reader alone would make it 0 or the largest float.
float ReadRange(const SerializationNode& node, const SString& name, float fallback)
{
    const double parsed = std::strtod(node.GetAttributeAsString(name).CString(), nullptr);
    if (!std::isfinite(parsed) || std::fabs(parsed) > FLT_MAX) return fallback;
    return node.GetAttribute<float>(name);
}

} // namespace

Binding::Binding() : VObject(TheClass()), m_prototype(VFoundation::VObjectRefCast<Message>(MainMessage::NewTyped()))
{
    LifecycleTrace::Record("+Binding");
}

Binding::Binding(const Text& path, const Text& name, BindingType type, unsigned messageType, bool editorOnly,
                 Stuffer stuffer, Getter getter, float min, float max, bool enterTargetMode)
    : VObject(TheClass()), m_enterTargetMode(enterTargetMode), m_editorOnly(editorOnly), m_min(min), m_max(max),
      m_bindingType(type), m_path(path.CString()), m_name(name.CString()),
      m_prototype(VFoundation::VObjectRefCast<Message>(MainMessage::NewTyped())), m_stuffer(stuffer),
      m_getter(getter)
{
    m_prototype->SetMessageType(messageType);
    LifecycleTrace::Record("+Binding");
}

Binding::Binding(const Binding& other)
    : VObject(other), m_targetMode(other.m_targetMode), m_enterTargetMode(other.m_enterTargetMode),
      m_editorOnly(other.m_editorOnly), m_needsIterp(other.m_needsIterp), m_min(other.m_min), m_max(other.m_max),
      m_bindingType(other.m_bindingType), m_path(other.m_path.CString()), m_name(other.m_name.CString()),
      m_prototype(other.m_prototype), m_stuffer(other.m_stuffer), m_getter(other.m_getter),
      m_lastValue(other.m_lastValue), m_midi(other.m_midi), m_majorIndex(other.m_majorIndex),
      m_minorIndex(other.m_minorIndex), m_interpolator(other.m_interpolator)
{
    LifecycleTrace::Record("+Binding");
}

Binding& Binding::operator=(const Binding& other) noexcept
{
    if (this == &other) return *this;
    m_targetMode = other.m_targetMode;
    m_enterTargetMode = other.m_enterTargetMode;
    m_editorOnly = other.m_editorOnly;
    m_needsIterp = other.m_needsIterp;
    m_min = other.m_min;
    m_max = other.m_max;
    m_bindingType = other.m_bindingType;
    m_path = other.m_path;
    m_name = other.m_name;
    m_prototype = other.m_prototype;
    m_stuffer = other.m_stuffer;
    m_getter = other.m_getter;
    m_lastValue = other.m_lastValue;
    m_midi = other.m_midi;
    m_majorIndex = other.m_majorIndex;
    m_minorIndex = other.m_minorIndex;
    m_interpolator = other.m_interpolator;
    return *this;
}

Binding::~Binding()
{
    LifecycleTrace::Record("-Binding");
}

bool Binding::operator==(const Binding& other) const noexcept
{
    if (!m_prototype || !other.m_prototype) return false;
    if (!m_prototype->MatchesOtherMessage(*other.m_prototype)) return false;
    return std::strcmp(m_path.CString(), other.m_path.CString()) == 0 &&
           std::strcmp(m_name.CString(), other.m_name.CString()) == 0;
}

void Binding::InitialiseInterpolator() noexcept
{
    m_interpolator.Initialize(m_needsIterp && !m_editorOnly && m_bindingType == kContinuous);
}

// --- persistence

void Binding::Serialize(SerializationNode& node, VFoundation::ESerializationMode mode)
{
    if (!VFoundation::IsStoring(mode))
    {
        Restore(node);
        return;
    }
    node.SetAttribute(SString("Min"), m_min);
    node.SetAttribute(SString("Max"), m_max);
    node.SetAttribute(SString("MIDI"), m_midi, true);
    node.SetAttribute(SString("MajorIndex"), m_majorIndex, -1);
    node.SetAttribute(SString("MinorIndex"), m_minorIndex, -1);
    node.SetAttribute(SString("TargetMode"), m_targetMode, false);
    node.SetAttribute(SString("EnterTargetMode"), m_enterTargetMode, true);
    node.SetAttribute(SString("EditorOnly"), m_editorOnly, false);
    node.SetAttribute(SString("NeedsIterp"), m_needsIterp, true);
    node.SerializeChild(SString("Path"), m_path, mode);
    node.SerializeChild(SString("Name"), m_name, mode);
    const char* stuffer = StufferName(m_stuffer);
    VString stufferName(stuffer ? stuffer : "");
    node.SerializeChild(SString("MessageStuffer"), stufferName, mode);
    const char* getter = GetterName(m_getter);
    VString getterName(getter ? getter : "");
    node.SerializeChild(SString("MessagePopper"), getterName, mode);
    if (m_prototype) node.SerializeChild(SString("MessagePrototype"), m_prototype.get(), mode);
    VString type = ToString(m_bindingType);
    node.SerializeChild(SString("Type"), type, mode);
}

bool Binding::Restore(SerializationNode& node)
{
    const SString min("Min"), max("Max");
    if (node.HasAttributeNamed(min)) m_min = ReadRange(node, min, 0.0f);
    if (node.HasAttributeNamed(max)) m_max = ReadRange(node, max, 1.0f);
    const auto restoreFlag = VFoundation::ISerializable::kSerializeRestore;
    node.SerializeAttribute(SString("MIDI"), m_midi, restoreFlag, true);
    node.SerializeAttribute(SString("TargetMode"), m_targetMode, restoreFlag, false);
    node.SerializeAttribute(SString("EnterTargetMode"), m_enterTargetMode, restoreFlag, true);
    node.SerializeAttribute(SString("EditorOnly"), m_editorOnly, restoreFlag, false);
    node.SerializeAttribute(SString("NeedsIterp"), m_needsIterp, restoreFlag, true);
    const SString major("MajorIndex"), minor("MinorIndex");
    m_majorIndex = node.HasAttributeNamed(major) ? node.GetAttribute<int32_t>(major) : -1;
    m_minorIndex = node.HasAttributeNamed(minor) ? node.GetAttribute<int32_t>(minor) : -1;
    node.SerializeChild(SString("Path"), m_path, restoreFlag);
    node.SerializeChild(SString("Name"), m_name, restoreFlag);
    const bool accepted = RestorePrototype(node);

    VString stufferName, getterName, typeName;
    node.SerializeChild(SString("MessageStuffer"), stufferName, restoreFlag);
    node.SerializeChild(SString("MessagePopper"), getterName, restoreFlag);
    node.SerializeChild(SString("Type"), typeName, restoreFlag);
    if (Stuffer stuffer = StufferForName(stufferName.CString())) m_stuffer = stuffer;
    if (Getter getter = GetterForName(getterName.CString())) m_getter = getter;
    m_bindingType = StringToBindingType(SString(typeName.CString()));
    return accepted;
}

bool Binding::RestorePrototype(SerializationNode& node)
{
    m_prototype.reset();
    VClass* const mainClass = MainMessage::TheClass();
    VClass* const effectClass = EffectMessage::TheClass(); // registered before the class lookup
    auto refuse = [&](const char* why, const char* what) {
        VFoundation::VLog::Trace("Binding::Serialize: refused the message prototype of \"%s\" (%s %s)\n",
                                 m_name.CString(), why, what);
        m_prototype = VFoundation::VObjectRefCast<Message>(MainMessage::NewTyped());
        return false;
    };
    SerializationNode* child = node.GetChildWithInstanceName(SString("MessagePrototype"));
    if (!child)
    {
        m_prototype = VFoundation::VObjectRefCast<Message>(MainMessage::NewTyped());
        return true;
    }
    VClass* cls = VClass::ClassForClassName(child->GetClassName().CString());
    if (!cls) cls = mainClass;
    if (cls != mainClass && cls != effectClass) return refuse("of class", cls->Name());

    for (size_t i = 0; i < child->GetChildCount(); ++i)
    {
        const SerializationNode* value = child->GetChildAtIndex(i);
        if (!value || std::strncmp(value->GetInstanceName().CString(), "MessageValue", 12) != 0) continue;
        const SString& type = value->GetAttributeAsString(SString("type"));
        if (!IsPlainValueType(type)) return refuse("with a value of type", type.CString());
    }
    VString typeName;
    child->SerializeChild(SString("Type"), typeName, VFoundation::ISerializable::kSerializeRestore);
    const uint32_t type = Message::ConvertStringToMessageType(typeName);
    if (std::strcmp(Message::ConvertMessageTypeToString(type).CString(), typeName.CString()) != 0)
        return refuse("of the unknown type", typeName.CString());
    if (IsRefusedMessageType(type)) return refuse("of the type", typeName.CString());

    VObjectRef<Message> prototype = VFoundation::VObjectRefCast<Message>(cls->NewInstance());
    if (!prototype) return refuse("that could not be made, class", cls->Name());
    prototype->Serialize(*child, VFoundation::ISerializable::kSerializeRestore);
    m_prototype = prototype;
    return true;
}

// --- stuffers and getters

void Binding::StuffToValue0(float value, Message* message) noexcept
{
    StuffTo(0, value, message);
}

void Binding::StuffToValue1(float value, Message* message) noexcept
{
    StuffTo(1, value, message);
}

void Binding::StuffToValue2(float value, Message* message) noexcept
{
    StuffTo(2, value, message);
}

void Binding::StuffToValue0AsBool(float value, Message* message) noexcept
{
    if (!message || message->GetNumberOfMessageValues() == 0) return;
    message->GetMessageValue(0).SetValueToBool(value >= 0.5f);
}

float Binding::GetValueFromValue0(const Message* message) noexcept
{
    return GetFrom(0, message);
}

float Binding::GetValueFromValue1(const Message* message) noexcept
{
    return GetFrom(1, message);
}

float Binding::GetValueFromValue2(const Message* message) noexcept
{
    return GetFrom(2, message);
}

float Binding::GetValueFromValue0AsBool(const Message* message) noexcept
{
    if (!message || message->GetNumberOfMessageValues() == 0) return 0.0f;
    return message->GetMessageValue(0).ValueAsBool() ? 1.0f : 0.0f;
}

const char* Binding::StufferName(Stuffer stuffer) noexcept
{
    for (const StufferEntry& entry : kStuffers)
        if (stuffer && entry.function == stuffer) return entry.name;
    return nullptr;
}

const char* Binding::GetterName(Getter getter) noexcept
{
    for (const GetterEntry& entry : kGetters)
        if (getter && entry.function == getter) return entry.name;
    return nullptr;
}

Binding::Stuffer Binding::StufferForName(const char* name) noexcept
{
    for (const StufferEntry& entry : kStuffers)
        if (name && std::strcmp(entry.name, name) == 0) return entry.function;
    return nullptr;
}

Binding::Getter Binding::GetterForName(const char* name) noexcept
{
    for (const GetterEntry& entry : kGetters)
        if (name && std::strcmp(entry.name, name) == 0) return entry.function;
    return nullptr;
}

// --- type names

void Binding::CreateBindingTypeMap()
{
    Names();
}

VString Binding::ToString(BindingType type)
{
    if (!IsType(type)) return VString();
    return VString(Names().names[type].data());
}

Binding::BindingType Binding::StringToBindingType(const SString& name)
{
    TypeNames& names = Names();
    for (int n = 0; n < kNumberOfBindingTypes; ++n)
        if (name == names.names[n].data()) return static_cast<BindingType>(n);
    return kNoBindingType;
}

void Binding::ReplaceBindingType(BindingType type, const SString& name)
{
    if (!IsType(type)) return;
    auto& entry = Names().names[type];
    std::snprintf(entry.data(), entry.size(), "%s", name.CString());
}
