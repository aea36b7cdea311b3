/*
 * Implements what a message can do without knowing its own size: reset, compare, copy, save, load,
 * and translate type numbers to names and back. Per-position work goes through the virtual
 * accessors that TMessage supplies, so one body serves different index and value counts. Serialize
 * stores the type by name, through a process-wide table published by an atomic pointer. That table
 * must be registered before messages are saved or loaded, since without it a type loads as 0.
 */
#include "Message.h"

#include <algorithm>
#include <atomic>
#include <charconv>
#include <memory>
#include <cstring>

namespace VMessaging {

V_IMPLEMENT_CLASS_RECORD(Message, VObject, "Message")
V_IMPLEMENT_CLASS_NO_FACTORY(Message)
V_IMPLEMENT_CLASS_EMPTY_HOOKS(Message)

namespace {

struct TypeNameTable
{
    const char* const* names = nullptr;
    uint32_t count = 0;
    uint32_t searchable = 0;
};

TypeNameTable s_typeNameTable;
// Null until a table is registered; readers load this pointer and never touch the table directly.
std::atomic<const TypeNameTable*> s_typeNames{nullptr};

// The place in this array is the message index that the attribute fills on loading, so the order
// is part of the format.
const char* const kOlderIndexNames[] = {"EngineIndex", "PadIndex",   "LayerIndex",
                                        "PatternIndex", "TrackIndex", "StepIndex"};

// Dropped only when an index holds this value, so indices are always written.
const SerializationNode::DefaultValue kIndexDefault = std::make_shared<const VFoundation::SString>("2147483647");

} // namespace

Message::Message(VClass* cls) : VObject(cls ? cls : Message::TheClass()) {}

void Message::Initialize()
{
    messageType = 0;
    isAutomation = false;
}

// Compares type, index count and indices, but not values: two messages with type 3 and indices {1,
// -1} match whatever values they carry.
bool Message::MatchesOtherMessage(const Message& other) const
{
    if (messageType != other.messageType) return false;
    const unsigned long n = GetNumberOfMessageIndicies();
    if (n != other.GetNumberOfMessageIndicies()) return false;
    for (unsigned long i = 0; i < n; ++i)
        if (GetMessageIndex(i) != other.GetMessageIndex(i)) return false;
    return true;
}

// Does nothing for itself, another class or differing counts, so the unchecked position accessors
// stay in range. The automation flag keeps its old value.
void Message::CopyFrom(const Message& other)
{
    if (&other == this || Class() != other.Class()) return;
    if (GetNumberOfMessageIndicies() != other.GetNumberOfMessageIndicies() ||
        GetNumberOfMessageValues() != other.GetNumberOfMessageValues())
        return;
    for (unsigned long i = 0; i < GetNumberOfMessageIndicies(); ++i) SetMessageIndex(i, other.GetMessageIndex(i));
    for (unsigned long i = 0; i < GetNumberOfMessageValues(); ++i) SetMessageValue(i, other.GetMessageValue(i));
    messageType = other.messageType;
}

void Message::Serialize(SerializationNode& node, ESerializationMode mode)
{
    char name[48];
    if (VFoundation::IsStoring(mode))
    {
        VString typeName = ConvertMessageTypeToString(messageType);
        node.SerializeChild("Type", typeName, mode);
        for (unsigned long i = 0; i < GetNumberOfMessageIndicies(); ++i)
        {
            std::snprintf(name, sizeof name, "Index%lu", i);
            char text[16];
            // to_chars writes no terminator, hence the string built from a range. The longest
            // int32_t, "-2147483648", takes 11 of the 16 characters.
            const auto end = std::to_chars(text, text + sizeof text, GetMessageIndex(i)).ptr;
            node.SetStringAttribute(name, VFoundation::SString(std::string(text, end)), kIndexDefault);
        }
        for (unsigned long i = 0; i < GetNumberOfMessageValues(); ++i)
        {
            std::snprintf(name, sizeof name, "MessageValue%lu", i);
            node.SerializeChild(name, GetMessageValue(i), mode);
        }
        return;
    }

    VString typeName;
    node.SerializeChild("Type", typeName, mode);
    messageType = ConvertStringToMessageType(typeName);
    // Decided once for the whole node: when this attribute exists, the numbered ones are not read.
    const bool olderLayout = node.HasAttributeNamed("EngineIndex");
    for (unsigned long i = 0; i < GetNumberOfMessageIndicies(); ++i)
    {
        if (olderLayout)
        {
            // Position 2 reads "LayerIndex"; position 6 lies past the table and becomes -1, as
            // does a name the node lacks.
            const char* older = i < std::size(kOlderIndexNames) ? kOlderIndexNames[i] : nullptr;
            SetMessageIndex(i, older && node.HasAttributeNamed(older) ? node.GetAttribute<int32_t>(older) : -1);
        }
        else
        {
            std::snprintf(name, sizeof name, "Index%lu", i);
            SetMessageIndex(i, node.GetAttribute<int32_t>(name));
        }
    }
    for (unsigned long i = 0; i < GetNumberOfMessageValues(); ++i)
    {
        std::snprintf(name, sizeof name, "MessageValue%lu", i);
        node.SerializeChild(name, GetMessageValue(i), mode);
    }
}

// Unpublishes the table before refilling it, so a lookup starting meanwhile finds no names, then
// publishes it with release. The searchable part is cut to the count: with 10 names, the default
// UINT32_MAX becomes 10.
void Message::SetMessageTypeNameTable(const char* const* names, uint32_t count, uint32_t searchable)
{
    // Registered at start-up, before messages flow; the table outlives the process's use of it.
    s_typeNames.store(nullptr, std::memory_order_release);
    s_typeNameTable.names = names;
    s_typeNameTable.count = names ? count : 0;
    s_typeNameTable.searchable = std::min(searchable, s_typeNameTable.count);
    s_typeNames.store(&s_typeNameTable, std::memory_order_release);
}

VString Message::ConvertMessageTypeToString(uint32_t type)
{
    const TypeNameTable* table = s_typeNames.load(std::memory_order_acquire);
    if (!table || type >= table->count || !table->names[type]) return VString();
    return VString(table->names[type]);
}

// Returns the first match. An unknown name and a missing table both give 0, which is also the
// result for the first name.
uint32_t Message::ConvertStringToMessageType(const VString& name)
{
    const TypeNameTable* table = s_typeNames.load(std::memory_order_acquire);
    if (!table) return 0;
    for (uint32_t i = 0; i < table->searchable; ++i)
        if (table->names[i] && std::strcmp(table->names[i], name.CString()) == 0) return i;
    return 0;
}

} // namespace VMessaging
