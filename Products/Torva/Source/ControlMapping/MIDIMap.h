#pragma once
// What an incoming MIDI note does: one entry per channel and note, in a fixed
// layout built when the map is made and never changed afterwards, so the
// audio thread and the host's thread read it without a lock.

#include "SelfSerializableObject.h"
#include "SerializationNode.h"
#include "VObject.h"

#include <cstdint>

class MIDIMapItem : public VFoundation::VObject
{
public:
    V_DECLARE_CLASS(MIDIMapItem)

    enum EType : int32_t
    {
        kNone = 0,
        kPad = 1,
        kPattern = 2,
        kScene = 3,
        kCommand = 4,
    };
    // Command numbers of kCommand entries.
    enum ECommand : int32_t
    {
        kUndo = 1,
        kRedo = 2,
        kRepeat = 3,
        kErase = 4,
        kRetro = 5,
        kPlay = 6,
        kRecord = 7,
        kSongErase = 8,
    };
    static constexpr int32_t kNoEngine = -1;
    // The engine that is current when the note arrives.
    static constexpr int32_t kCurrentEngine = -666;

    MIDIMapItem();
    MIDIMapItem(const MIDIMapItem& other) = default;
    MIDIMapItem& operator=(const MIDIMapItem& other) = default;
    ~MIDIMapItem() override = default;

    // "Engine", "Pad", "Pattern", "Scene", "DataPoint0" .. "DataPoint2", all
    // written every time; a restore takes only the attributes present. Type
    // and Command are not stored.
    void Serialize(VFoundation::SerializationNode& node, VFoundation::ESerializationMode mode) override;

    int32_t Type = kNone;
    int32_t Command = 0;
    int32_t Engine = kNoEngine;
    int32_t Pad = -1;
    int32_t Pattern = -1;
    int32_t Scene = -1;
    int32_t DataPoint0 = 0;
    int32_t DataPoint1 = 0;
    int32_t DataPoint2 = 0;
};

class MIDIMap : public SelfSerializableObject
{
public:
    V_DECLARE_CLASS(MIDIMap)

    static constexpr unsigned kNumChannels = 16;
    static constexpr unsigned kNumNotes = 128;
    static constexpr unsigned kFirstPadNote = 36;
    static constexpr unsigned kFirstPatternNote = 12;
    // The row SetupDefaultMap gives the extra layout.
    static constexpr unsigned kExtraSceneChannel = 15;

    // The default layout. Main thread.
    MIDIMap();
    ~MIDIMap() override;
    MIDIMap(const MIDIMap&) = delete;
    MIDIMap& operator=(const MIDIMap&) = delete;

    // The entry of channel 0 .. 15 and note 0 .. 127; null outside them.
    // Audio thread and host thread.
    const MIDIMapItem* GetMidiMapItem(unsigned channel, unsigned note) const noexcept;
    // Pad + 36 and pattern + 12 whatever the entries hold (the engine is not
    // used). Any thread.
    unsigned GetMIDINoteForPadAndEngine(unsigned engine, unsigned pad) const noexcept;
    unsigned GetMIDINoteForPatternAndEngine(unsigned engine, unsigned pattern) const noexcept;

    // Construction only.
    void SetupDefaultMap();
    void SetupExtraSceneChannel(unsigned channel);

private:
    MIDIMapItem m_items[kNumChannels][kNumNotes];
};
