#pragma once
// Who receives the MIDI events the event queue delivers at their own sample.

struct VstMidiEvent;

class IAutomationDelegate
{
public:
    virtual ~IAutomationDelegate() = default;
    // A queued event at its sample. Audio thread.
    virtual void HandleMIDIEventImmediate(const VstMidiEvent& event) noexcept = 0;
};
