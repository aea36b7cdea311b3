#pragma once
// What the binding map's readers off the audio thread see: a plain-data copy
// of every slot of the map (its bindings' fields and their prototypes' type,
// indices and plain values), made again by the writer after each change. No
// objects and no allocation after construction.
//
// One writer at a time (the audio thread, or a restore while the audio side is
// held) and any number of readers. Each slot has two buffers and a sequence
// counter: the writer fills the buffer the readers do not read and then moves
// the counter; a reader copies the current buffer and retries while the
// counter moved under it. Every word goes through an atomic access, so no
// reader ever sees a torn entry.

#include "Binding.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

struct BindingRecord
{
    static constexpr unsigned kMaxIndices = 6;
    static constexpr unsigned kMaxValues = 4;

    char path[64];
    char name[64];
    float min;
    float max;
    int32_t bindingType;
    int32_t majorIndex;
    int32_t minorIndex;
    uint32_t messageType;
    int32_t indices[kMaxIndices];
    uint64_t values[kMaxValues]; // the value's bits, by its type
    uint8_t valueTypes[kMaxValues];
    uint8_t indexCount; // 0: no prototype
    uint8_t valueCount;
    uint8_t stuffer; // 1 + position in the stuffer table, 0 none
    uint8_t getter;
    uint8_t targetMode;
    uint8_t enterTargetMode;
    uint8_t editorOnly;
    uint8_t needsIterp;
    uint8_t midi;
    uint8_t pad[3];
    // Position in the map's list of graph-value controllers (0: not in it).
    uint64_t outputOrder;

    // Audio side: the binding's fields as plain data.
    void From(const Binding& binding, uint64_t order) noexcept;
    // Reader side: a new binding with a new prototype made from the record.
    VFoundation::VObjectRef<Binding> MakeBinding() const;
    // Same message type and indices as the message (MatchesOtherMessage).
    bool Matches(const VMessaging::Message& message) const noexcept;
    // Value 1 read as an integer, as a message value would read.
    int ValueAsInt(unsigned position) const noexcept;
};

struct BindingSlotRecord
{
    static constexpr unsigned kMaxBindings = 8;
    uint64_t count;
    BindingRecord bindings[kMaxBindings];
};

class BindingSnapshot
{
public:
    // Allocates every slot (zeroed pages, made resident as they are written).
    explicit BindingSnapshot(unsigned slots);
    ~BindingSnapshot();
    BindingSnapshot(const BindingSnapshot&) = delete;
    BindingSnapshot& operator=(const BindingSnapshot&) = delete;

    // The writer: the first `count` records become slot `slot`. Audio thread.
    void Publish(unsigned slot, const BindingRecord* records, unsigned count) noexcept;
    // The slot's bindings as last published. Any thread.
    void Read(unsigned slot, BindingSlotRecord& out) const noexcept;
    // Only the number of bindings. Any thread.
    unsigned Count(unsigned slot) const noexcept;

    unsigned Slots() const noexcept { return m_slots; }

private:
    static constexpr size_t kRecordWords = sizeof(BindingRecord) / sizeof(uint64_t);
    static constexpr size_t kSlotWords = 1 + 2 * (1 + BindingSlotRecord::kMaxBindings * kRecordWords);
    static_assert(sizeof(BindingRecord) % sizeof(uint64_t) == 0);

    uint64_t* Sequence(unsigned slot) const noexcept { return m_words + slot * kSlotWords; }
    uint64_t* Buffer(unsigned slot, uint64_t sequence) const noexcept
    {
        return Sequence(slot) + 1 + (sequence & 1) * (1 + BindingSlotRecord::kMaxBindings * kRecordWords);
    }

    unsigned m_slots;
    uint64_t* m_words;
    std::unique_ptr<std::atomic<uint8_t>[]> m_counts;
};
