#pragma once
// Which MIDI note plays what. Stand-in: the default notes only (36 upwards
// play the 64 pads of the current engine on every channel), settable entries.

#include <cstdint>

struct MIDIMapItem
{
    enum Type : int32_t
    {
        kNone = 0,
        kPad = 1,
        kPattern = 2,
        kScene = 3,
        kCommand = 4,
    };
    static constexpr int32_t kNoEngine = -1;
    static constexpr int32_t kCurrentEngine = -666;

    int32_t type = kNone;
    int32_t commandKind = 0;
    int32_t Engine = kNoEngine;
    int32_t Pad = 0;
    int32_t Pattern = 0;
    int32_t Scene = 0;
};

class MIDIMap
{
public:
    static constexpr unsigned kNumChannels = 16;
    static constexpr unsigned kNumNotes = 128;
    static constexpr unsigned kFirstPadNote = 36;

    MIDIMap();
    ~MIDIMap();
    MIDIMap(const MIDIMap&) = delete;
    MIDIMap& operator=(const MIDIMap&) = delete;

    // Null outside the 16 channels and 128 notes. Any thread.
    const MIDIMapItem* GetMidiMapItem(unsigned channel, unsigned note) const noexcept;
    void SetMidiMapItem(unsigned channel, unsigned note, const MIDIMapItem& item);
    unsigned GetMIDINoteForPadAndEngine(unsigned engine, unsigned pad) const noexcept;

private:
    MIDIMapItem m_items[kNumChannels][kNumNotes];
};
