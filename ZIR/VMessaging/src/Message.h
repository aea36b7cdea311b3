/*
 * Defines the abstract message, the interface of those who receive it, and the template that gives
 * a message its storage. Code that handles messages works on the base class by position and asks
 * for the counts, while TMessage keeps both arrays inside the object. Each pair of sizes has its
 * own class record, by which a port finds the message's pool and handlers. A pooled message is
 * reused: the port calls Initialize when it is taken and Uninitialize before it goes back.
 */
#pragma once

// Messages: the unit in which every edit travels to the audio side and every
// notice travels back. A message has a type number, exactly I integer indices
// (-1 where unused) and exactly V values.

#include "SerializationNode.h"
#include "VObject.h"
#include "VString.h"
#include "VValue.h"

#include <cstdint>
#include <cstdio>
#include <initializer_list>
#include <string>

namespace VMessaging {

using VFoundation::SerializationNode;
using VFoundation::VClass;
using VFoundation::VObject;
using VFoundation::VObjectRef;
using VFoundation::VString;
using VFoundation::VValue;
using ESerializationMode = VFoundation::ISerializable::ESerializationMode;

class Message : public VObject
{
public:
    V_DECLARE_CLASS(Message)

    explicit Message(VClass* cls = nullptr);

    void Serialize(SerializationNode& node, ESerializationMode mode) override;

    virtual bool MatchesOtherMessage(const Message& other) const;
    virtual void CopyFrom(const Message& other);
    // Runs on each take from a pool, so an override must also call the base, or the type and
    // automation flag of the last use remain.
    virtual void Initialize();
    virtual void Uninitialize() {}

    // TMessage does not check positions: callers keep them below the matching count.
    virtual int32_t GetMessageIndex(unsigned long position) const = 0;
    virtual void SetMessageIndex(unsigned long position, int32_t value) = 0;
    virtual void SetMessageIndicies(std::initializer_list<int32_t> indices) = 0;
    virtual unsigned long GetNumberOfMessageIndicies() const = 0;
    virtual const VValue& GetMessageValue(unsigned long position) const = 0;
    virtual VValue& GetMessageValue(unsigned long position) = 0;
    virtual void SetMessageValue(unsigned long position, const VValue& value) = 0;
    virtual void SetMessageValues(std::initializer_list<VValue> values) = 0;
    virtual unsigned long GetNumberOfMessageValues() const = 0;

    // Set this after taking a message from a pool, since Initialize clears it.
    void SetAsAutomationMessage(bool automation) { isAutomation = automation; }
    bool IsAutomationMessage() const { return isAutomation; }
    uint32_t GetMessageType() const { return messageType; }
    void SetMessageType(uint32_t type) { messageType = type; }

    // The names of the message types belong to the application, which
    // registers its table at start-up; until then no type has a name.
    // Only the first `searchable` names are found by name, so a trailing
    // count entry can be shown but never read back as a type.
    static void SetMessageTypeNameTable(const char* const* names, uint32_t count,
                                        uint32_t searchable = UINT32_MAX);
    static VString ConvertMessageTypeToString(uint32_t type);
    static uint32_t ConvertStringToMessageType(const VString& name);

protected:
    uint32_t messageType = 0;
    bool isAutomation = false;
};

class IMessageHandler
{
public:
    virtual ~IMessageHandler() = default;
    // The pointer is only lent: the port recycles the message after its handlers return, so copy
    // what is needed later. On the audio side the drain is noexcept, and an exception leaving a
    // handler would end the program.
    virtual void HandleMessage(Message* message) = 0;
};

template <unsigned I, unsigned V>
class TMessage : public Message
{
public:
    // The qualified call runs this class's own Initialize; an override further down cannot run yet
    // during construction.
    explicit TMessage(VClass* cls = nullptr) : Message(cls ? cls : TheClass()) { TMessage::Initialize(); }
    TMessage(const TMessage& other) : Message(other) { CopyFrom(other); }

    static VFoundation::VClassHolder ms_theClass;
    // The acquire load is the fast path once the record exists. Otherwise a record is requested
    // under a name built from the sizes, such as "TMessage_I6_V3" for TMessage<6, 3>, with Message
    // as its parent.
    static VClass* TheClass()
    {
        if (VClass* c = ms_theClass.load(std::memory_order_acquire)) return c;
        char name[64];
        std::snprintf(name, sizeof name, "TMessage_I%u_V%u", I, V);
        return VClass::MakeTemplateClassRecord(ms_theClass, name, &Message::TheClass, &New);
    }
    static VObjectRef<VObject> New() { return VFoundation::VObjectRefCast<VObject>(VFoundation::MakeRef<TMessage>()); }
    static VObjectRef<TMessage> NewTyped() { return VFoundation::MakeRef<TMessage>(); }

    // Leaves the values of the last use in place; the port's posting helpers clear stale ones
    // after setting the new.
    void Initialize() override
    {
        Message::Initialize();
        for (int32_t& index : indices) index = -1;
    }

    int32_t GetMessageIndex(unsigned long position) const override { return indices[position]; }
    void SetMessageIndex(unsigned long position, int32_t value) override { indices[position] = value; }
    void SetMessageIndicies(std::initializer_list<int32_t> list) override
    {
        if (list.size() > I) return;
        unsigned i = 0;
        for (int32_t value : list) indices[i++] = value;
        for (; i < I; ++i) indices[i] = -1;
    }
    unsigned long GetNumberOfMessageIndicies() const override { return I; }

    const VValue& GetMessageValue(unsigned long position) const override { return values[position]; }
    VValue& GetMessageValue(unsigned long position) override { return values[position]; }
    void SetMessageValue(unsigned long position, const VValue& value) override { values[position] = value; }
    // Unlike the indices, values beyond the list are kept: with V = 3, a list of one changes only
    // the first. An empty or too long list changes nothing.
    void SetMessageValues(std::initializer_list<VValue> list) override
    {
        if (list.size() == 0 || list.size() > V) return;
        unsigned i = 0;
        for (const VValue& value : list) values[i++] = value;
    }
    unsigned long GetNumberOfMessageValues() const override { return V; }

    // The same test as MatchesOtherMessage for two messages of one size: values play no part.
    virtual bool operator==(const TMessage& other) const
    {
        if (messageType != other.messageType) return false;
        for (unsigned i = 0; i < I; ++i)
            if (indices[i] != other.indices[i]) return false;
        return true;
    }
    virtual TMessage& operator=(const TMessage& other)
    {
        CopyFrom(other);
        return *this;
    }

private:
    // An array cannot have zero elements, so a size of 0 still gets one unused slot while the
    // count reports 0.
    int32_t indices[I > 0 ? I : 1] = {};
    VValue values[V > 0 ? V : 1];
};

template <unsigned I, unsigned V>
VFoundation::VClassHolder TMessage<I, V>::ms_theClass{nullptr};

} // namespace VMessaging
