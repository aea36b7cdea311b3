/*
 * Keeps a queue of MIDI events sorted by sample offset and hands them to the delegate at their own
 * sample. ProcessEvent inserts; ComputeBlockEnd tells where a sub-block has to stop, Process
 * delivers what lies on its first sample, and ProcessEndOfBlock rebases the rest onto the next
 * block. The delegate may add or remove events while Process runs, so ProcessEvent and Remove
 * correct m_cursor as long as m_delivering is set.
 */
#include "AutomationManager.h"

#include <cstdio>
#include <cstring>

namespace MIDIEvent {

unsigned Kind(const VstMidiEvent& event) noexcept
{
    const unsigned status = Data(event, 0);
    // From 0xF0 up the low four bits are part of the status and not a channel, so they must not be
    // masked off.
    if (status >= 0xF0) return status;
    const unsigned kind = status & 0xF0u;
    if (kind == 0xB0 && (Data(event, 1) == 123 || Data(event, 1) == 124)) return 0xFF;
    // In MIDI a note-on of velocity 0 is a note-off: 0x95 with velocity 0 gives 0x80.
    if (kind == 0x90 && Data(event, 2) == 0) return 0x80;
    return kind;
}

} // namespace MIDIEvent

// The whole array is allocated here, so queueing on the audio thread never allocates.
AutomationManager::AutomationManager(IAutomationDelegate* delegate)
    : m_delegate(delegate), m_events(new VstMidiEvent[kCapacity]())
{
}

void AutomationManager::ProcessEvent(const VstMidiEvent* event) noexcept
{
    if (!event || m_count >= kMaxEvents) return;
    if (m_first + m_count >= kCapacity)
    {
        // Room at the back again; the cursor counts from the front, so it stays.
        std::memmove(&m_events[0], Events(), sizeof(VstMidiEvent) * static_cast<size_t>(m_count));
        m_first = 0;
    }
    // Taken only now, because the move to the front changes m_first.
    VstMidiEvent* events = Events();
    // Binary search for the first event with a greater offset: equal offsets
    // keep their arrival order.
    int low = 0;
    // With 10, 20, 20, 30 queued, a new 20 ends at low = 3, behind both equal ones.
    int high = m_count;
    while (low < high)
    {
        const int middle = (low + high) / 2;
        if (events[middle].deltaFrames <= event->deltaFrames)
            low = middle + 1;
        else
            high = middle;
    }
    std::memmove(&events[low + 1], &events[low], sizeof(VstMidiEvent) * static_cast<size_t>(m_count - low));
    std::memcpy(&events[low], event, sizeof(VstMidiEvent));
    ++m_count;
    if (!m_delivering) return;
    // The event landed among those already delivered and shifted them, so the cursor moves along;
    // otherwise the last one would be delivered twice.
    if (low < m_cursor) ++m_cursor;
    if (event->deltaFrames < m_deliveryStart) m_queuedIntoThePast = true;
}

unsigned AutomationManager::ComputeBlockEnd(unsigned start, unsigned end) const noexcept
{
    const VstMidiEvent* events = Events();
    for (int i = 0; i < m_count; ++i)
    {
        const int64_t at = events[i].deltaFrames;
        // Compared as signed 64-bit, so a negative offset does not turn into a huge sample number.
        // Events at 0, 100 and 300 with start 0 and end 512 give 100.
        if (at > static_cast<int64_t>(start)) return at < static_cast<int64_t>(end) ? static_cast<unsigned>(at) : end;
    }
    return end;
}

void AutomationManager::Process(unsigned start, unsigned end) noexcept
{
    if (m_count == 0) return;
    m_delivering = true;
    m_cursor = 0;
    m_deliveryStart = start;
    m_queuedIntoThePast = false;
    // The count is read anew on each pass, so an event the delegate queues for this same sample is
    // still delivered in this loop.
    while (m_cursor < m_count && Events()[m_cursor].deltaFrames == static_cast<int64_t>(start))
    {
        // A copy: the delegate may queue or remove events meanwhile.
        const VstMidiEvent event = Events()[m_cursor++];
        if (m_delegate) m_delegate->HandleMIDIEventImmediate(event);
    }
    m_delivering = false;
    // Sorted: the first event left is the earliest.
    bool missed = m_queuedIntoThePast;
    // An event exactly at end is not missed: it belongs to the sub-block that starts there.
    if (!missed && m_cursor < m_count && Events()[m_cursor].deltaFrames < static_cast<int64_t>(end))
    {
        std::fprintf(stderr, "AutomationManager::Process, event at %d found before the sub-block [%u, %u)\n",
                     Events()[m_cursor].deltaFrames, start, end);
        missed = true;
    }
    if (missed || m_cursor == m_count)
    {
        // Also the normal way out when everything was delivered; it sets m_first back to 0 and so
        // regains the whole array without a move.
        Clear();
        return;
    }
    m_first += m_cursor;
    m_count -= m_cursor;
}

void AutomationManager::ProcessEndOfBlock(unsigned first, unsigned frames) noexcept
{
    const int64_t left = static_cast<int64_t>(frames) - static_cast<int64_t>(first);
    VstMidiEvent* events = Events();
    for (int i = 0; i < m_count; ++i)
    {
        // In a sorted queue only the first event can fail this, so no offset has been shifted yet
        // when the queue is emptied.
        if (events[i].deltaFrames < left)
        {
            std::fprintf(stderr, "Error: Process end of block bad delta %d for block ending %u\n",
                         events[i].deltaFrames, frames);
            Clear();
            return;
        }
        // With 512 frames, an event at 600 becomes 88 in the next block.
        events[i].deltaFrames -= static_cast<int32_t>(frames);
    }
}

void AutomationManager::ClearEventsOnNote(unsigned note, int channel) noexcept
{
    // Runs backwards because Remove closes the gap from behind, which leaves the indices still to
    // be visited unchanged.
    for (int i = m_count - 1; i >= 0; --i)
    {
        const VstMidiEvent& event = Events()[i];
        const unsigned kind = MIDIEvent::Kind(event);
        if ((kind == 0x90 || kind == 0x80) && static_cast<int>(MIDIEvent::Channel(event)) == channel &&
            (MIDIEvent::Data(event, 1) & 0x7Fu) == note)
            Remove(i);
    }
}

void AutomationManager::Remove(int index) noexcept
{
    VstMidiEvent* events = Events();
    std::memmove(&events[index], &events[index + 1], sizeof(VstMidiEvent) * static_cast<size_t>(m_count - index - 1));
    --m_count;
    // Removing a delivered event moves the next one down a place; without this step Process would
    // skip it.
    if (m_delivering && index < m_cursor) --m_cursor;
}
