/*
 * Flattens bindings into fixed-size records of plain words and hands them from one writing thread
 * to readers without a lock. BindingRecord::From takes a binding apart, Publish copies the records
 * into a slot's buffer and then moves that slot's counter, and Read copies them out, starting over
 * if the counter moved meanwhile. MakeBinding builds a new, independent binding from a record,
 * while Matches and ValueAsInt answer from the record alone. Function pointers travel as table
 * positions and message values as raw bits with a type tag, so From and MakeBinding must agree on
 * both.
 */
#include "BindingSnapshot.h"

#include "VValue.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

using VFoundation::SValue;
using VFoundation::VObjectRef;
using VMessaging::Message;

namespace {

using Word = std::atomic_ref<uint64_t>;

// Records hold positions in these two tables. A function that is not listed here is stored as 0
// and comes back as null from MakeBinding.
const Binding::Stuffer kStuffers[] = {&Binding::StuffToValue0, &Binding::StuffToValue1, &Binding::StuffToValue2,
                                      &Binding::StuffToValue0AsBool};
const Binding::Getter kGetters[] = {&Binding::GetValueFromValue0, &Binding::GetValueFromValue1,
                                    &Binding::GetValueFromValue2, &Binding::GetValueFromValue0AsBool};

// Positions count from 1 so that 0 can mean null or not listed: StuffToValue1 gives 2, and
// MakeBinding reads kStuffers[2 - 1].
template <class F, size_t N>
uint8_t IndexOf(F function, F const (&table)[N]) noexcept
{
    for (size_t i = 0; i < N; ++i)
        if (function && table[i] == function) return static_cast<uint8_t>(i + 1);
    return 0;
}

template <class T>
uint64_t Bits(T value) noexcept
{
    // Zeroed first because a narrower value fills only some of the eight bytes; T may not be wider
    // than the word.
    uint64_t bits = 0;
    std::memcpy(&bits, &value, sizeof value);
    return bits;
}

// T must be the type that Bits was given. An int of -1 fills four bytes and is not sign-extended,
// so reading the word as a wider type would give another number.
template <class T>
T FromBits(uint64_t bits) noexcept
{
    T value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

// Release stores and acquire loads (plain moves on x86): a reader that sees
// one word of a later update also sees the counter that update moved, so its
// check after the copy fails and it copies again.
void CopyIn(uint64_t* to, const void* from, size_t words) noexcept
{
    const auto* source = static_cast<const uint64_t*>(from);
    for (size_t i = 0; i < words; ++i) Word(to[i]).store(source[i], std::memory_order_release);
}

void CopyOut(void* to, const uint64_t* from, size_t words) noexcept
{
    auto* target = static_cast<uint64_t*>(to);
    // atomic_ref needs a non-const object, hence the cast; the word is only loaded.
    for (size_t i = 0; i < words; ++i) target[i] = Word(const_cast<uint64_t&>(from[i])).load(std::memory_order_acquire);
}

} // namespace

void BindingRecord::From(const Binding& binding, uint64_t order) noexcept
{
    // Clears the unused tails of path and name, which ends shorter texts with a zero, and leaves
    // every field not set below at 0.
    std::memset(this, 0, sizeof *this);
    std::memcpy(path, binding.GetPath().CString(), binding.GetPath().GetLength());
    std::memcpy(name, binding.GetName().CString(), binding.GetName().GetLength());
    min = binding.GetMin();
    max = binding.GetMax();
    bindingType = binding.GetBindingType();
    majorIndex = binding.GetMajorIndex();
    minorIndex = binding.GetMinorIndex();
    stuffer = IndexOf(binding.GetStuffer(), kStuffers);
    getter = IndexOf(binding.GetGetter(), kGetters);
    targetMode = binding.IsTargetMode();
    enterTargetMode = binding.IsEnterTargetMode();
    editorOnly = binding.IsEditorOnly();
    needsIterp = binding.GetNeedsIterp();
    midi = binding.IsMIDI();
    outputOrder = order;
    const Message* prototype = binding.GetMessagePrototype();
    // Without a prototype both counts stay 0, so Matches refuses the record and MakeBinding gives
    // its binding no prototype.
    if (!prototype) return;
    messageType = prototype->GetMessageType();
    indexCount = static_cast<uint8_t>(std::min<unsigned long>(prototype->GetNumberOfMessageIndicies(), kMaxIndices));
    valueCount = static_cast<uint8_t>(std::min<unsigned long>(prototype->GetNumberOfMessageValues(), kMaxValues));
    for (unsigned i = 0; i < indexCount; ++i) indices[i] = prototype->GetMessageIndex(i);
    for (unsigned i = 0; i < valueCount; ++i)
    {
        const SValue& value = prototype->GetMessageValue(i);
        // Plain numbers only; a text or object value is not carried over.
        switch (value.GetValueType())
        {
        case SValue::kValueBool: values[i] = value.ValueAsBool(); break;
        case SValue::kValueChar: values[i] = Bits(value.ValueAsChar()); break;
        case SValue::kValueInt: values[i] = Bits(value.ValueAsInt()); break;
        case SValue::kValueFloat: values[i] = Bits(value.ValueAsFloat()); break;
        case SValue::kValueDouble: values[i] = Bits(value.ValueAsDouble()); break;
        // The continue skips the tag line below, so the unknown tag stands and the value's word
        // stays 0.
        default: valueTypes[i] = SValue::kValueUnknown; continue;
        }
        valueTypes[i] = static_cast<uint8_t>(value.GetValueType());
    }
}

// The new binding shares no prototype with the source. The source's last value is not in the
// record, so it does not carry over.
VObjectRef<Binding> BindingRecord::MakeBinding() const
{
    VObjectRef<Binding> binding = Binding::NewTyped();
    char text[64];
    std::memcpy(text, path, sizeof text);
    text[63] = '\0';
    binding->SetPath(text);
    std::memcpy(text, name, sizeof text);
    text[63] = '\0';
    binding->SetName(text);
    binding->SetMin(min);
    binding->SetMax(max);
    binding->SetBindingType(static_cast<Binding::BindingType>(bindingType));
    binding->SetMajorIndex(majorIndex);
    binding->SetMinorIndex(minorIndex);
    binding->SetStuffer(stuffer ? kStuffers[stuffer - 1] : nullptr);
    binding->SetGetter(getter ? kGetters[getter - 1] : nullptr);
    binding->SetTargetMode(targetMode);
    binding->SetEnterTargetMode(enterTargetMode);
    binding->SetEditorOnly(editorOnly);
    binding->SetNeedsIterp(needsIterp);
    binding->SetMIDI(midi);
    VObjectRef<Message> prototype;
    // Only these two message shapes are rebuilt. Any other pair of counts, 0 and 0 included,
    // leaves the prototype null.
    if (indexCount == 6 && valueCount == 3)
        prototype = VFoundation::VObjectRefCast<Message>(VMessaging::TMessage<6, 3>::NewTyped());
    else if (indexCount == 4 && valueCount == 4)
        prototype = VFoundation::VObjectRefCast<Message>(VMessaging::TMessage<4, 4>::NewTyped());
    if (prototype)
    {
        prototype->SetMessageType(messageType);
        for (unsigned i = 0; i < indexCount; ++i) prototype->SetMessageIndex(i, indices[i]);
        for (unsigned i = 0; i < valueCount; ++i)
        {
            SValue& value = prototype->GetMessageValue(i);
            switch (valueTypes[i])
            {
            case SValue::kValueBool: value.SetValueToBool(values[i] != 0); break;
            case SValue::kValueChar: value.SetValueToChar(FromBits<char>(values[i])); break;
            case SValue::kValueInt: value.SetValueToInt(FromBits<int>(values[i])); break;
            case SValue::kValueFloat: value.SetValueToFloat(FromBits<float>(values[i])); break;
            case SValue::kValueDouble: value.SetValueToDouble(FromBits<double>(values[i])); break;
            // A value tagged unknown keeps whatever the newly made message holds.
            default: break;
            }
        }
    }
    binding->SetMessagePrototype(prototype);
    return binding;
}

// Compares type, index count and every index, but no values. A message with more indices than a
// record can hold never matches, since From clipped the stored count.
bool BindingRecord::Matches(const Message& message) const noexcept
{
    if (indexCount == 0 || message.GetMessageType() != messageType) return false;
    if (message.GetNumberOfMessageIndicies() != indexCount) return false;
    for (unsigned i = 0; i < indexCount; ++i)
        if (message.GetMessageIndex(i) != indices[i]) return false;
    return true;
}

int BindingRecord::ValueAsInt(unsigned position) const noexcept
{
    if (position >= valueCount) return 0;
    switch (valueTypes[position])
    {
    case SValue::kValueBool: return values[position] != 0;
    case SValue::kValueChar: return FromBits<char>(values[position]);
    case SValue::kValueInt: return FromBits<int>(values[position]);
    // The cast drops the fraction towards zero: 2.9 gives 2 and -0.5 gives 0.
    case SValue::kValueFloat: return static_cast<int>(FromBits<float>(values[position]));
    case SValue::kValueDouble: return static_cast<int>(FromBits<double>(values[position]));
    default: return 0;
    }
}

// The zeroed block starts every counter and stored count at 0, so a slot read before its first
// Publish is empty.
BindingSnapshot::BindingSnapshot(unsigned slots)
    : m_slots(slots), m_words(static_cast<uint64_t*>(std::calloc(slots * kSlotWords, sizeof(uint64_t)))),
      m_counts(new std::atomic<uint8_t>[slots])
{
    if (!m_words) throw std::bad_alloc();
    for (unsigned i = 0; i < slots; ++i) m_counts[i].store(0, std::memory_order_relaxed);
}

BindingSnapshot::~BindingSnapshot()
{
    std::free(m_words);
}

// One writer at a time: the counter is loaded and stored in separate steps, so two writers could
// take the same next number. It never waits for readers.
void BindingSnapshot::Publish(unsigned slot, const BindingRecord* records, unsigned count) noexcept
{
    if (slot >= m_slots) return;
    count = std::min(count, BindingSlotRecord::kMaxBindings);
    Word sequence(*Sequence(slot));
    const uint64_t next = sequence.load(std::memory_order_relaxed) + 1;
    uint64_t* buffer = Buffer(slot, next);
    Word(buffer[0]).store(count, std::memory_order_release);
    CopyIn(buffer + 1, records, count * kRecordWords);
    // Moved only after the count and records are in place, with release order, so a reader that
    // loads the new number also sees them.
    sequence.store(next, std::memory_order_release);
    // Stored after the counter and without ordering, so Count can briefly differ from what Read
    // returns. Code that goes through the records should use the count from Read.
    m_counts[slot].store(static_cast<uint8_t>(count), std::memory_order_relaxed);
}

// Repeats until no update finished during the copy, so it may loop while the writer keeps
// publishing this slot. Entries of out beyond its count are not cleared and may hold leftovers
// from an abandoned try.
void BindingSnapshot::Read(unsigned slot, BindingSlotRecord& out) const noexcept
{
    out.count = 0;
    if (slot >= m_slots) return;
    Word sequence(*Sequence(slot));
    for (;;)
    {
        const uint64_t before = sequence.load(std::memory_order_acquire);
        const uint64_t* buffer = Buffer(slot, before);
        // The cap keeps the copy inside out.bindings whatever the word holds.
        const uint64_t count = std::min<uint64_t>(Word(const_cast<uint64_t&>(buffer[0])).load(std::memory_order_acquire),
                                                  BindingSlotRecord::kMaxBindings);
        CopyOut(out.bindings, buffer + 1, count * kRecordWords);
        // Relaxed is enough here, because the acquire loads of the copy keep this load from moving
        // ahead of them.
        if (sequence.load(std::memory_order_relaxed) == before)
        {
            out.count = count;
            return;
        }
    }
}

unsigned BindingSnapshot::Count(unsigned slot) const noexcept
{
    return slot < m_slots ? m_counts[slot].load(std::memory_order_relaxed) : 0;
}
