#pragma once
// The MIDI events that must act at their own sample inside a block:
// controllers, pressure, pitch bend, pattern and command notes and the
// instrument's own note repetitions. The block asks where the next one lies
// so that a sub-block ends there, has the queue deliver those on a
// sub-block's first sample, and moves what is left into the next block.
// Only the audio thread uses it.

#include "IAutomationDelegate.h"
#include "VST2Interface.h"

#include <cstdint>
#include <memory>

namespace MIDIEvent {

// The status without its channel below 0xF0, whole above; controllers 123
// and 124 give 0xFF and a note-on of velocity 0 gives 0x80.
unsigned Kind(const VstMidiEvent& event) noexcept;
inline unsigned Channel(const VstMidiEvent& event) noexcept
{
    return static_cast<unsigned char>(event.midiData[0]) & 0x0Fu;
}
inline unsigned Data(const VstMidiEvent& event, int i) noexcept
{
    return static_cast<unsigned char>(event.midiData[i]);
}

} // namespace MIDIEvent

class AutomationManager
{
public:
    static constexpr int kCapacity = 1024;
    // One slot stays free.
    static constexpr int kMaxEvents = kCapacity - 1;

    // Main thread.
    explicit AutomationManager(IAutomationDelegate* delegate);
    AutomationManager(const AutomationManager&) = delete;
    AutomationManager& operator=(const AutomationManager&) = delete;

    // A copy goes in at its sorted place, after the events of the same
    // offset; dropped without trace when the queue is full. Audio thread.
    void ProcessEvent(const VstMidiEvent* event) noexcept;
    // Where a sub-block beginning at start must end at the latest: the first
    // event after start, limited to end. Audio thread.
    unsigned ComputeBlockEnd(unsigned start, unsigned end) const noexcept;
    // Delivers the events at sample start; an event left before end means it
    // was missed: the queue empties with a trace line. Audio thread.
    void Process(unsigned start, unsigned end) noexcept;
    // The rest counts from the next block's start; an event left inside the
    // block empties the queue with a trace line. Audio thread.
    void ProcessEndOfBlock(unsigned first, unsigned frames) noexcept;
    // Removes the queued note-ons and note-offs of one note. Audio thread.
    void ClearEventsOnNote(unsigned note, int channel) noexcept;
    void Clear() noexcept { m_first = m_count = 0; }

    // Audio side, or tests once it stopped.
    int GetCount() const noexcept { return m_count; }
    const VstMidiEvent& GetEvent(int i) const noexcept { return m_events[m_first + i]; }

private:
    VstMidiEvent* Events() noexcept { return &m_events[m_first]; }
    const VstMidiEvent* Events() const noexcept { return &m_events[m_first]; }
    void Remove(int index) noexcept;

    IAutomationDelegate* m_delegate;
    std::unique_ptr<VstMidiEvent[]> m_events;
    // The queue is m_events[m_first .. m_first + m_count): delivered events
    // leave from the front without moving the rest.
    int m_first = 0;
    int m_count = 0;
    // While Process delivers: the first event not yet delivered, its sample,
    // and whether a delivery queued an event before that sample.
    bool m_delivering = false;
    int m_cursor = 0;
    int64_t m_deliveryStart = 0;
    bool m_queuedIntoThePast = false;
};
