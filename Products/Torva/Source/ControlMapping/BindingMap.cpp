/*
 * Keeps the bindings of MIDI controllers and host parameters in a table of slots, controllers
 * first. Changes are made in the live slots; MarkChanged notes them and PublishChanges copies the
 * noted slots into a snapshot, whose readers see nothing of a change before that. Names, free
 * controllers, copied lists and saving use the snapshot, while message matching, the graph list
 * and effect moves use the live state. A slot's bindings, identity keys and output orders belong
 * together by position, so whatever moves one must move all three.
 */
#include "BindingMap.h"

#include "IMemoryManagerDelegate.h"
#include "LifecycleTrace.h"
#include "MessageType.h"
#include "Options.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

using VFoundation::SerializationNode;
using VFoundation::SString;
using VFoundation::VObjectRef;
using VMessaging::Message;

V_IMPLEMENT_CLASS_RECORD(BindingMap, SelfSerializableObject, "BindingMap")
V_IMPLEMENT_CLASS_NO_FACTORY(BindingMap)
V_IMPLEMENT_CLASS_EMPTY_HOOKS(BindingMap)

namespace {

// Handed out by reference when an index is out of range, so it has to outlive the call; a local
// vector would dangle.
const BindingMap::BindingVector kNoBindings;

// Takes all eight bytes, lowest first: 0x0102 feeds 0x02, then 0x01, then six zeroes. The fixed
// width keeps neighbouring numbers from running together.
uint64_t Mix(uint64_t hash, uint64_t value) noexcept
{
    // FNV-1a over the value's bytes.
    for (int i = 0; i < 8; ++i)
    {
        hash ^= (value >> (8 * i)) & 0xff;
        hash *= 1099511628211ull;
    }
    return hash;
}

uint64_t MixText(uint64_t hash, const char* text) noexcept
{
    for (; *text; ++text)
    {
        hash ^= static_cast<unsigned char>(*text);
        hash *= 1099511628211ull;
    }
    // Closes the text, so that path "ab" with name "c" and path "a" with name "bc" feed different
    // bytes into the key.
    return Mix(hash, 0xff);
}

} // namespace

BindingMap::BindingMap(Port* port, unsigned, IBindingMapDelegate* delegate, IMemoryManagerDelegate* memoryDelegate)
    : SelfSerializableObject(TheClass()), m_port(port), m_delegate(delegate), m_memoryDelegate(memoryDelegate),
      m_slots(kNumSlots), m_hostValues(new std::atomic<float>[kNumHostParameters]),
      m_bindingsLocked(Options::ReadBoolean("BindingsLocked", false)), m_snapshot(kNumSlots)
{
    // Later additions rely on these reserves: a slot is checked for room before Append, and Append
    // checks the output list, so neither vector has to grow.
    m_outputCCs.reserve(kMaxOutputCCBindings);
    m_interpolating.reserve(kMaxInterpolatingBindings);
    for (Slot& slot : m_slots) slot.bindings.reserve(kMaxBindingsPerSlot);
    for (unsigned i = 0; i < kNumHostParameters; ++i) m_hostValues[i].store(0.0f, std::memory_order_relaxed);
    // The prototypes' classes, so that no lookup on the audio thread makes a record.
    VMessaging::TMessage<4, 4>::TheClass();
    LifecycleTrace::Record("+BindingMap");
}

BindingMap::~BindingMap()
{
    LifecycleTrace::Record("-BindingMap");
}

void BindingMap::MakePoolReadyFor(Port& port, const Binding& binding) noexcept
{
    const Message* prototype = binding.GetMessagePrototype();
    if (prototype && port.UnmadeCount(prototype->Class()) > 0) port.MakePoolWhole(prototype->Class());
}

// Looks for bindings carried as object values, the way PostMIDICCBinding sends them. The kind and
// the class are checked first, because the static_cast below is valid only for a Binding.
void BindingMap::MakePoolsReadyFor(Port& port, const Message& message) noexcept
{
    for (unsigned long i = 0; i < message.GetNumberOfMessageValues(); ++i)
    {
        const VFoundation::VValue& value = message.GetMessageValue(i);
        if (value.GetValueType() != VFoundation::SValue::kValueObject) continue;
        const VFoundation::VObject* object = value.ValueAsObject();
        if (!object || !object->IsKindOfClass(Binding::TheClass())) continue;
        const Message* prototype = static_cast<const Binding*>(object)->GetMessagePrototype();
        if (!prototype || port.UnmadeCount(prototype->Class()) == 0) continue;
        if (port.unloggedThreads.Contains(VFoundation::VThread::GetCurrentThreadID())) continue;
        port.MakePoolWhole(prototype->Class());
    }
}

// --- helpers

uint64_t BindingMap::IdentityKey(const Binding& binding) noexcept
{
    // Condenses message type, indices, path and name into one number that is cheap to compare
    // before operator==. Message values are not part of it, and equal keys do not prove equal
    // bindings, so callers still compare both. A stored key must be remade when any of its parts
    // changes.
    const Message* prototype = binding.GetMessagePrototype();
    if (!prototype) return 0;
    uint64_t hash = 14695981039346656037ull;
    hash = Mix(hash, prototype->GetMessageType());
    const unsigned long indices = prototype->GetNumberOfMessageIndicies();
    hash = Mix(hash, indices);
    for (unsigned long i = 0; i < indices; ++i) hash = Mix(hash, static_cast<uint32_t>(prototype->GetMessageIndex(i)));
    hash = MixText(hash, binding.GetPath().CString());
    return MixText(hash, binding.GetName().CString());
}

bool BindingMap::IsGraphBinding(const Binding& binding) noexcept
{
    const Message* prototype = binding.GetMessagePrototype();
    return prototype && prototype->GetMessageType() == MessageType::e_setInstoMIDIGraphValue;
}

// Notes a slot for the next PublishChanges. The host flag is set before the early return, since a
// slot already noted can still become filled or empty.
void BindingMap::MarkChanged(unsigned slot) noexcept
{
    // Every change of a slot's bindings comes through here.
    if (slot >= kNumControllerSlots && slot < kNumSlots)
        m_hostFilled.set(slot - kNumControllerSlots, !m_slots[slot].bindings.empty());
    // Three changes to one slot before publishing give one entry, so the list never holds more
    // than kNumSlots and its index stays in range.
    if (slot >= kNumSlots || m_changed.test(slot)) return;
    m_changed.set(slot);
    m_changedSlots[m_changedCount++] = static_cast<uint16_t>(slot);
}

// Copies each noted slot whole, so an emptied slot is published with a count of 0. Null references
// are left out, and a record's position can then differ from the live one.
void BindingMap::PublishChanges() noexcept
{
    BindingRecord records[kMaxBindingsPerSlot];
    for (unsigned i = 0; i < m_changedCount; ++i)
    {
        const unsigned index = m_changedSlots[i];
        const Slot& slot = m_slots[index];
        unsigned count = 0;
        for (unsigned j = 0; j < slot.bindings.size() && count < kMaxBindingsPerSlot; ++j)
            if (const Binding* binding = slot.bindings[j].get()) records[count++].From(*binding, slot.outputOrders[j]);
        m_snapshot.Publish(index, records, count);
        m_changed.reset(index);
    }
    m_changedCount = 0;
}

void BindingMap::HandBack(BindingRef& binding) noexcept
{
    if (!binding) return;
    if (m_memoryDelegate)
        m_memoryDelegate->ReturnObjectToPool(binding);
    else
        binding.reset();
}

void BindingMap::HandBackIfLast(VObjectRef<Message>& prototype) noexcept
{
    // A retain count of 1 means this is the last reference. While others hold the message it must
    // not go to the pool, so only this reference is dropped.
    if (prototype && prototype->RetainCount() == 1 && m_memoryDelegate)
        m_memoryDelegate->ReturnObjectToPool(prototype);
    prototype.reset();
}

// The list holds plain pointers that keep nothing alive, so a binding must leave it before it is
// let go. Path and name are compared too, because the caller may pass an equal copy of the running
// binding.
void BindingMap::RemoveFromInterpolation(const Binding& binding) noexcept
{
    std::erase_if(m_interpolating, [&](const Binding* running) {
        return running == &binding || (running && running->GetPath() == binding.GetPath().CString() &&
                                       running->GetName() == binding.GetName().CString());
    });
}

// Fills binding, key and order at the same new position. The caller must have checked that the
// slot has room, and must publish afterwards. A MIDI graph binding also joins the output list and
// gets a rising order number; order 0 means not listed, which includes a graph binding that found
// the list full.
void BindingMap::Append(unsigned slotIndex, BindingRef& binding, bool midi, int32_t major, int32_t minor) noexcept
{
    Slot& slot = m_slots[slotIndex];
    binding->SetMIDI(midi);
    binding->SetMajorIndex(major);
    binding->SetMinorIndex(minor);
    const unsigned j = static_cast<unsigned>(slot.bindings.size());
    slot.bindings.push_back(binding); // reserved: never allocates
    slot.keys[j] = IdentityKey(*binding);
    slot.outputOrders[j] = 0;
    binding->InitialiseInterpolator();
    if (midi && IsGraphBinding(*binding) && m_outputCCs.size() < m_outputCCs.capacity())
    {
        m_outputCCs.push_back({major, minor, binding.get()});
        slot.outputOrders[j] = m_nextOutputOrder++;
    }
    MarkChanged(slotIndex);
}

// Closes the gap in all three parallel lists: taking position 1 of 0, 1 and 2 moves the last entry
// to 1. The reference is returned, so the binding is still alive while its plain pointers are
// removed.
BindingMap::BindingRef BindingMap::Take(unsigned slotIndex, unsigned j) noexcept
{
    Slot& slot = m_slots[slotIndex];
    BindingRef taken = std::move(slot.bindings[j]);
    slot.bindings.erase(slot.bindings.begin() + j);
    // Read before the shift below overwrites position j with the order of its neighbour.
    const bool listed = slot.outputOrders[j] != 0;
    for (unsigned k = j; k + 1 < kMaxBindingsPerSlot; ++k)
    {
        slot.keys[k] = slot.keys[k + 1];
        slot.outputOrders[k] = slot.outputOrders[k + 1];
    }
    slot.keys[kMaxBindingsPerSlot - 1] = 0;
    slot.outputOrders[kMaxBindingsPerSlot - 1] = 0;
    if (taken)
    {
        if (listed)
        {
            const auto it = std::find_if(m_outputCCs.begin(), m_outputCCs.end(),
                                         [&](const SOutputCCBinding& entry) { return entry.binding == taken.get(); });
            // Restoring clears the output list before it empties the slots, so a binding can have
            // an order and yet no entry here.
            if (it != m_outputCCs.end()) m_outputCCs.erase(it);
        }
        std::erase(m_interpolating, taken.get());
    }
    MarkChanged(slotIndex);
    return taken;
}

// --- adding, changing and removing

void BindingMap::AddHostBinding(unsigned index, BindingRef& binding) noexcept
{
    // The hunt removes an equal binding from any slot, so adding moves a binding rather than
    // doubling it. It comes before the room check because it may free a place in this very slot.
    if (!binding || index >= kNumHostParameters) return;
    HuntDownAndKillPreviousBindings(binding);
    if (m_slots[HostSlot(index)].bindings.size() >= kMaxBindingsPerSlot) return;
    Append(HostSlot(index), binding, false, static_cast<int32_t>(index), -1);
    PublishChanges();
}

void BindingMap::AddMIDICCBinding(unsigned channel, unsigned controller, BindingRef& binding) noexcept
{
    if (!binding || channel >= kNumChannels || controller >= kNumControllers) return;
    HuntDownAndKillPreviousBindings(binding);
    const unsigned slot = ControllerSlot(channel, controller);
    if (m_slots[slot].bindings.size() >= kMaxBindingsPerSlot) return;
    Append(slot, binding, true, static_cast<int32_t>(channel), static_cast<int32_t>(controller));
    PublishChanges();
}

// Stops at the first match, which is enough because each addition hunts first. Interpolation ends
// even when no slot holds a match. The removal is published here, so callers need not do it.
void BindingMap::HuntDownAndKillPreviousBindings(const BindingRef& binding) noexcept
{
    if (!binding) return;
    RemoveFromInterpolation(*binding);
    const uint64_t key = IdentityKey(*binding);
    for (unsigned s = 0; s < kNumSlots; ++s)
    {
        const Slot& slot = m_slots[s];
        const unsigned n = static_cast<unsigned>(slot.bindings.size());
        for (unsigned j = 0; j < n; ++j)
        {
            if (slot.keys[j] != key || !slot.bindings[j] || !(*slot.bindings[j] == *binding)) continue;
            BindingRef removed = Take(s, j);
            HandBack(removed);
            PublishChanges();
            // Take has shortened the slot, so n is out of date and going on would read past the
            // end.
            return;
        }
    }
}

void BindingMap::RemoveBinding(BindingRef& binding) noexcept
{
    HuntDownAndKillPreviousBindings(binding);
}

// Replaces the contents of the first equal binding and keeps its object, slot and position. Only
// the half of the table for the binding's kind is searched, MIDI or host.
void BindingMap::UpdateMatchingBinding(Binding& binding) noexcept
{
    const uint64_t key = IdentityKey(binding);
    const unsigned first = binding.IsMIDI() ? 0 : kNumControllerSlots;
    const unsigned last = binding.IsMIDI() ? kNumControllerSlots : kNumSlots;
    for (unsigned s = first; s < last; ++s)
    {
        Slot& slot = m_slots[s];
        for (unsigned j = 0; j < slot.bindings.size(); ++j)
        {
            Binding* target = slot.bindings[j].get();
            if (slot.keys[j] != key || !target || !(*target == binding)) continue;
            RemoveFromInterpolation(*target);
            if (target != &binding)
            {
                // Holds the old prototype across the assignment, so that it is not released there
                // and can still go back to the pool if this was its last user.
                VObjectRef<Message> previous = target->GetMessagePrototypeRef();
                *target = binding;
                HandBackIfLast(previous);
            }
            target->InitialiseInterpolator();
            slot.keys[j] = IdentityKey(*target);
            MarkChanged(s);
            PublishChanges();
            return;
        }
    }
}

void BindingMap::RemoveAllBindings() noexcept
{
    // Both lists go whole, so the slots are emptied without searching them.
    m_interpolating.clear();
    m_outputCCs.clear();
    for (unsigned s = 0; s < kNumSlots; ++s)
    {
        Slot& slot = m_slots[s];
        if (slot.bindings.empty()) continue;
        for (BindingRef& binding : slot.bindings) HandBack(binding);
        slot.bindings.clear();
        slot.keys.fill(0);
        slot.outputOrders.fill(0);
        MarkChanged(s);
    }
    PublishChanges();
}

// --- host parameters

void BindingMap::SetVSTParameter(unsigned index, float value) noexcept
{
    // Relaxed order is enough because each value stands alone: a reader gets the old number or the
    // new one, never a mixture.
    if (index < kNumHostParameters) m_hostValues[index].store(value, std::memory_order_relaxed);
}

float BindingMap::GetVSTParameter(unsigned index) const noexcept
{
    return index < kNumHostParameters ? m_hostValues[index].load(std::memory_order_relaxed) : 0.0f;
}

void BindingMap::GetHostParameterName(unsigned index, char* text) const noexcept
{
    constexpr size_t kNameBytes = 8; // the host's buffer
    if (!text) return;
    text[0] = '\0';
    if (index >= kNumHostParameters) return;
    const unsigned slot = HostSlot(index);
    const unsigned count = m_snapshot.Count(slot);
    if (count == 0)
    {
        // "Host 100" would not fit: from 100 on the blank goes.
        std::snprintf(text, kNameBytes, index + 1 < 100 ? "Host %u" : "Host%u", index + 1);
        return;
    }
    if (count > 1)
    {
        std::snprintf(text, kNameBytes, "Multi");
        return;
    }
    // Count and Read look at the snapshot separately and a publish may fall between them, so the
    // count inside the record is checked again.
    BindingSlotRecord record;
    m_snapshot.Read(slot, record);
    if (record.count == 0)
    {
        std::snprintf(text, kNameBytes, index + 1 < 100 ? "Host %u" : "Host%u", index + 1);
        return;
    }
    if (record.count > 1)
    {
        std::snprintf(text, kNameBytes, "Multi");
        return;
    }
    // Seven characters and the terminator fill the buffer: "Resonance" becomes "Resonan".
    std::snprintf(text, kNameBytes, "%.7s", record.bindings[0].name);
}

// --- lookups

unsigned BindingMap::GetIndexOfHostBindingWithMatchingPrototype(const Binding& binding) const noexcept
{
    const Message* prototype = binding.GetMessagePrototype();
    if (!prototype) return kNotFound;
    BindingSlotRecord record;
    for (unsigned i = 0; i < kNumHostParameters; ++i)
    {
        if (m_snapshot.Count(HostSlot(i)) == 0) continue;
        m_snapshot.Read(HostSlot(i), record);
        for (unsigned j = 0; j < record.count; ++j)
            if (record.bindings[j].Matches(*prototype) &&
                std::strncmp(record.bindings[j].name, binding.GetName().CString(), 64) == 0)
                return i;
    }
    return kNotFound;
}

// Copies the first host binding that fits the message into found and returns its host index; found
// stays as it was when nothing fits. It walks the live slots, so it must not run beside a change
// to them.
unsigned BindingMap::GetIndexOfHostBindingWithMatchingPrototype(const Message* message, Binding& found) noexcept
{
    // Every note passes here: with no host binding no slot is read.
    if (!message || m_hostFilled.none()) return kNotFound;
    for (unsigned i = 0; i < kNumHostParameters; ++i)
    {
        if (!m_hostFilled.test(i)) continue;
        for (const BindingRef& candidate : m_slots[HostSlot(i)].bindings)
        {
            const Message* prototype = candidate ? candidate->GetMessagePrototype() : nullptr;
            if (!prototype || !prototype->MatchesOtherMessage(*message)) continue;
            // The fixed values are those the stuffer does not write.
            const Binding::Stuffer stuffer = candidate->GetStuffer();
            // With StuffToValue1, value 0 is fixed and has to agree; with StuffToValue2, values 0
            // and 1 do. For another stuffer no value is compared and MatchesOtherMessage alone
            // decides.
            unsigned fixed = 0;
            if (stuffer == &Binding::StuffToValue1) fixed = 1;
            if (stuffer == &Binding::StuffToValue2) fixed = 2;
            bool same = true;
            for (unsigned v = 0; v < fixed && same; ++v)
                same = v < prototype->GetNumberOfMessageValues() && v < message->GetNumberOfMessageValues() &&
                       prototype->GetMessageValue(v) == message->GetMessageValue(v);
            if (!same) continue;
            if (&found != candidate.get())
            {
                VObjectRef<Message> previous = found.GetMessagePrototypeRef();
                found = *candidate;
                HandBackIfLast(previous);
            }
            return i;
        }
    }
    return kNotFound;
}

unsigned BindingMap::GetFreeCCIndex(unsigned channel) const noexcept
{
    return GetFreeCCIndex(channel, std::bitset<128>());
}

// Goes up from 1, so controller 0 is never offered. With 1 to 6 in use the answer is 8, since 7 is
// skipped. The caller can rule out controllers the snapshot does not show as taken.
unsigned BindingMap::GetFreeCCIndex(unsigned channel, const std::bitset<128>& alsoTaken) const noexcept
{
    if (channel >= kNumChannels) return kNoFreeController;
    for (unsigned controller = 1; controller < kNumControllers; ++controller)
    {
        if (controller == 7 || controller == 10) continue; // volume and pan stay with the host
        if (alsoTaken.test(controller)) continue;
        if (m_snapshot.Count(ControllerSlot(channel, controller)) == 0) return controller;
    }
    return kNoFreeController;
}

bool BindingMap::PostMIDICCBinding(unsigned channel, unsigned controller, const BindingRef& binding)
{
    if (!m_port || !binding || channel >= kNumChannels || controller >= kNumControllers) return false;
    return m_port->PostMessageToSynth(MessageType::e_bindToMIDICC, {},
                                      {VFoundation::VValue(static_cast<int>(channel)),
                                       VFoundation::VValue(static_cast<int>(controller)),
                                       VFoundation::VValue(binding.get())});
}

bool BindingMap::GetGraphBinding(int engine, int pattern, int track, int graph, unsigned& channel,
                                 unsigned& controller) const noexcept
{
    // Order 0 marks a record outside the output list, so 0 can also stand for no match yet. The
    // lowest order wins: of two matches with 7 and 3, the one with 3 was added earlier. Without a
    // match, channel and controller are not written.
    uint64_t best = 0;
    BindingSlotRecord record;
    for (unsigned s = 0; s < kNumControllerSlots; ++s)
    {
        if (m_snapshot.Count(s) == 0) continue;
        m_snapshot.Read(s, record);
        for (unsigned j = 0; j < record.count; ++j)
        {
            const BindingRecord& r = record.bindings[j];
            if (r.outputOrder == 0 || (best != 0 && r.outputOrder >= best)) continue;
            if (r.messageType != MessageType::e_setInstoMIDIGraphValue || r.indexCount < 5) continue;
            if (r.indices[0] != engine || r.indices[3] != pattern || r.indices[4] != track) continue;
            if (r.ValueAsInt(1) != graph) continue;
            best = r.outputOrder;
            // Undoes the slot layout: slot kNumControllers + 5 is channel 1, controller 5.
            channel = s / kNumControllers;
            controller = s % kNumControllers;
        }
    }
    return best != 0;
}

// Answers for all graph items in one pass over the live list. Channel and controller are filled
// only where found is true.
void BindingMap::GetGraphBindings(int engine, int pattern, int track, GraphBindings& out) const noexcept
{
    for (bool& found : out.found) found = false;
    // The live list holds the graph controllers in the order they were added,
    // so the first entry for an item is the one GetGraphBinding answers.
    for (const SOutputCCBinding& entry : m_outputCCs)
    {
        const Message* prototype = entry.binding ? entry.binding->GetMessagePrototype() : nullptr;
        if (!prototype || prototype->GetNumberOfMessageValues() < 2) continue;
        const unsigned long indices = prototype->GetNumberOfMessageIndicies();
        int32_t where[5];
        for (unsigned long i = 0; i < 5 && i < indices; ++i) where[i] = prototype->GetMessageIndex(i);
        // The index count is tested first, because the array is filled only as far as the
        // prototype has indices.
        if (indices < 5 || where[0] != engine || where[3] != pattern || where[4] != track) continue;
        const int graph = prototype->GetMessageValue(1).ValueAsInt();
        if (graph < 0 || graph >= kNumberOfGraphItems || out.found[graph]) continue;
        out.found[graph] = true;
        out.channel[graph] = static_cast<unsigned>(entry.channel);
        out.controller[graph] = static_cast<unsigned>(entry.controller);
    }
}

BindingMap::BindingVector BindingMap::GetCCBindingsWithMessageType(uint32_t messageType, unsigned channel,
                                                                   unsigned controller) const
{
    BindingVector out;
    if (channel >= kNumChannels || controller >= kNumControllers) return out;
    BindingSlotRecord record;
    m_snapshot.Read(ControllerSlot(channel, controller), record);
    // The result is built from records, so it does not hold the live bindings. A record without
    // indices is left out whatever its type.
    for (unsigned j = 0; j < record.count; ++j)
        if (record.bindings[j].indexCount != 0 && record.bindings[j].messageType == messageType)
            out.push_back(record.bindings[j].MakeBinding());
    return out;
}

BindingMap::BindingVector BindingMap::GetAllCCBindingsFor(int channel, int controller) const
{
    BindingVector out;
    if (channel < 0 || controller < 0 || channel >= static_cast<int>(kNumChannels) ||
        controller >= static_cast<int>(kNumControllers))
        return out;
    BindingSlotRecord record;
    m_snapshot.Read(ControllerSlot(static_cast<unsigned>(channel), static_cast<unsigned>(controller)), record);
    for (unsigned j = 0; j < record.count; ++j) out.push_back(record.bindings[j].MakeBinding());
    return out;
}

void BindingMap::CopyBindings(BindingVector& out) const
{
    BindingSlotRecord record;
    for (unsigned s = 0; s < kNumSlots; ++s)
    {
        if (m_snapshot.Count(s) == 0) continue;
        m_snapshot.Read(s, record);
        for (unsigned j = 0; j < record.count; ++j) out.push_back(record.bindings[j].MakeBinding());
    }
}

// Gives the live vector and not a copy: its contents change with the map, and iterators into it do
// not survive a removal.
const BindingMap::BindingVector& BindingMap::GetMIDICCBindings(unsigned channel, unsigned controller) const noexcept
{
    if (channel >= kNumChannels || controller >= kNumControllers) return kNoBindings;
    return m_slots[ControllerSlot(channel, controller)].bindings;
}

const BindingMap::BindingVector& BindingMap::GetHostBindings(unsigned index) const noexcept
{
    return index < kNumHostParameters ? m_slots[HostSlot(index)].bindings : kNoBindings;
}

// --- effect moves

void BindingMap::UpdateEffectMessages(const int* layout, int chain0, int chain1, int chain2) noexcept
{
    // Follows a reordering of the one effect chain that the three chain numbers name. A slot with
    // several changed bindings is still published once, at the end.
    if (!layout) return;
    for (unsigned s = 0; s < kNumSlots; ++s)
    {
        Slot& slot = m_slots[s];
        for (unsigned j = 0; j < slot.bindings.size(); ++j)
            if (ProcessEffectBinding(slot.bindings[j], layout, chain0, chain1, chain2))
            {
                // The effect slot may sit in a message index, which is part of the key. With the
                // old key, later searches would pass this binding by.
                slot.keys[j] = IdentityKey(*slot.bindings[j]);
                MarkChanged(s);
            }
    }
    PublishChanges();
}

bool BindingMap::ProcessEffectBinding(BindingRef& binding, const int* layout, int chain0, int chain1,
                                      int chain2) noexcept
{
    const Message* prototype = binding ? binding->GetMessagePrototype() : nullptr;
    // Indices 0 to 2 name the chain, so a message with fewer cannot be compared and is left alone.
    if (!prototype || prototype->GetNumberOfMessageIndicies() < 3) return false;
    for (uint32_t type : {MessageType::e_setFXParameter, MessageType::e_setFXActive, MessageType::e_setFXMix,
                          MessageType::e_setFXLevel, MessageType::e_setFXTrim})
        if (prototype->GetMessageType() == type && prototype->GetMessageIndex(0) == chain0 &&
            prototype->GetMessageIndex(1) == chain1 && prototype->GetMessageIndex(2) == chain2)
            return UpdateEffectBinding(binding, layout);
    return false;
}

// Entry p of the layout holds the former slot of the effect now at p, and six entries are read.
// With {1, 0, 2, 3, 4, 5}, a binding to slot 1 is found at p = 0 and rewritten to 0, while slot 2
// stays. True means rewritten, so the caller must renew the key.
bool BindingMap::UpdateEffectBinding(BindingRef& binding, const int* layout) noexcept
{
    Message* prototype = binding ? binding->GetMessagePrototype() : nullptr;
    if (!prototype || !layout) return false;
    // An effect editor's message keeps the slot in index 3, a main message in value 0.
    const bool inIndex =
        prototype->IsKindOfClass(VMessaging::TMessage<4, 4>::TheClass()) && prototype->GetNumberOfMessageIndicies() > 3;
    if (!inIndex && prototype->GetNumberOfMessageValues() == 0) return false;
    const int current = inIndex ? prototype->GetMessageIndex(3) : prototype->GetMessageValue(0).ValueAsInt();
    constexpr int kSlotsPerChain = 6;
    for (int p = 0; p < kSlotsPerChain; ++p)
    {
        if (layout[p] != current) continue;
        if (p == current) return false;
        if (inIndex)
            prototype->SetMessageIndex(3, p);
        else
            prototype->GetMessageValue(0).SetValueToInt(p);
        return true;
    }
    return false;
}

// --- persistence

void BindingMap::SerializeToData(SerializationNode& node)
{
    // Two bindings on host parameter 3 become the attribute HostBindingCount3 with value 2 and the
    // children Auto3Binding0 and Auto3Binding1. An empty slot writes nothing, and restoring takes
    // a missing count for an empty slot.
    node.SetVersion(2);
    char countName[48], childName[48];
    BindingSlotRecord record;
    // Made from the snapshot, so a save on another thread never reads the live tables.
    auto store = [&](unsigned slot, auto nameChild) {
        if (m_snapshot.Count(slot) == 0) return;
        m_snapshot.Read(slot, record);
        if (record.count == 0) return;
        // No default: the count is always written.
        node.SetAttribute(SString(countName), static_cast<int32_t>(record.count));
        for (unsigned j = 0; j < record.count; ++j)
        {
            nameChild(j);
            VObjectRef<Binding> binding = record.bindings[j].MakeBinding();
            node.AddChildNode(SString(childName), *binding);
        }
    };
    for (unsigned i = 0; i < kNumHostParameters; ++i)
    {
        std::snprintf(countName, sizeof countName, "HostBindingCount%u", i);
        store(HostSlot(i), [&](unsigned j) { std::snprintf(childName, sizeof childName, "Auto%uBinding%u", i, j); });
    }
    for (unsigned c = 0; c < kNumChannels; ++c)
        for (unsigned k = 0; k < kNumControllers; ++k)
        {
            std::snprintf(countName, sizeof countName, "MIDI%uCC%uBindingCount", c, k);
            store(ControllerSlot(c, k),
                  [&](unsigned j) { std::snprintf(childName, sizeof childName, "MIDI%uCC%uBinding%u", c, k, j); });
        }
}

// Replaces the whole map: a slot is emptied even when the node holds nothing for it.
void BindingMap::SerializeFromData(SerializationNode& node)
{
    // Runs while the audio side is held: the bindings that go are released here.
    m_interpolating.clear();
    m_outputCCs.clear();
    char name[48];
    const SString bindingClass(Binding::TheClass()->Name());
    // Gives an empty reference for a missing child, a wrong class or a failed restore. The pool
    // comes last, since restoring can change the prototype.
    auto restored = [&](SerializationNode* child) -> BindingRef {
        if (!child || child->GetClassName() != bindingClass) return {};
        BindingRef binding = Binding::NewTyped();
        if (!binding || !binding->Restore(*child)) return {};
        if (m_port) MakePoolReadyFor(*m_port, *binding);
        return binding;
    };
    // Marks the slot as well, so that its emptiness reaches the snapshot even when no restored
    // binding takes the old ones' place.
    auto release = [&](unsigned slotIndex) {
        Slot& slot = m_slots[slotIndex];
        if (slot.bindings.empty()) return;
        slot.bindings.clear();
        slot.keys.fill(0);
        slot.outputOrders.fill(0);
        MarkChanged(slotIndex);
    };

    for (unsigned i = 0; i < kNumHostParameters; ++i)
    {
        release(HostSlot(i));
        std::snprintf(name, sizeof name, "HostBindingCount%u", i);
        if (!node.HasAttributeNamed(SString(name))) continue;
        // Read until a child is missing; the count itself is not used.
        for (unsigned j = 0;; ++j)
        {
            std::snprintf(name, sizeof name, "Auto%uBinding%u", i, j);
            SerializationNode* child = node.GetChildWithInstanceName(SString(name));
            if (!child) break;
            BindingRef binding = restored(child);
            if (!binding) break;
            // An equal binding may have been restored earlier or still sit in a slot not yet
            // emptied; the one read last stays.
            HuntDownAndKillPreviousBindings(binding);
            if (m_slots[HostSlot(i)].bindings.size() < kMaxBindingsPerSlot)
                Append(HostSlot(i), binding, false, static_cast<int32_t>(i), -1);
        }
    }
    for (unsigned c = 0; c < kNumChannels; ++c)
        for (unsigned k = 0; k < kNumControllers; ++k)
        {
            release(ControllerSlot(c, k));
            std::snprintf(name, sizeof name, "MIDI%uCC%uBindingCount", c, k);
            if (!node.HasAttributeNamed(SString(name))) continue;
            // A stored count cannot make the loop run past the children there are.
            const int32_t stored = node.GetAttribute<int32_t>(SString(name));
            // A stored count of 1000 in a node with 3 children gives three tries, and a negative
            // one gives none. A try whose name has no child yields an empty reference and is
            // passed over.
            const size_t count = std::min<size_t>(stored < 0 ? 0 : static_cast<size_t>(stored), node.GetChildCount());
            for (size_t j = 0; j < count; ++j)
            {
                std::snprintf(name, sizeof name, "MIDI%uCC%uBinding%zu", c, k, j);
                BindingRef binding = restored(node.GetChildWithInstanceName(SString(name)));
                if (binding) AddMIDICCBinding(c, k, binding);
            }
        }
    // Publishes what no hunt or addition has published on the way, such as the last slots emptied.
    PublishChanges();
}
