/*
 * Builds the fixed table that says what each incoming note does, and answers lookups in it. The
 * MIDIMap constructor calls SetupDefaultMap, which fills the channels and ends with
 * SetupExtraSceneChannel; both write only some fields of an entry and count on the defaults of a
 * freshly made MIDIMapItem for the rest. Readers then get a pointer into the table from
 * GetMidiMapItem, or go from a pad or pattern to its note by plain arithmetic. A single item can
 * also be stored to or restored from a SerializationNode, one attribute per field.
 */
#include "MIDIMap.h"

#include "LifecycleTrace.h"

#include <cstdio>

using VFoundation::SerializationNode;
using VFoundation::SString;

V_IMPLEMENT_CLASS(MIDIMapItem, VFoundation::VObject)
V_IMPLEMENT_CLASS(MIDIMap, SelfSerializableObject)

namespace {

constexpr unsigned kNumEngineChannels = 8;
constexpr unsigned kCurrentEngineChannel = 8;
constexpr unsigned kAllEnginesPadChannel = 9;
constexpr unsigned kSceneChannel = 10;
constexpr unsigned kNumPads = 64;
constexpr unsigned kNumPatterns = 24;
constexpr unsigned kNumScenes = 96;
constexpr unsigned kRepeatNote = 102;
constexpr unsigned kEraseNote = 104;

// Serves both directions, so Serialize lists each name once for storing and restoring alike. On a
// restore an absent attribute leaves the field at the value it had.
void SerializeField(SerializationNode& node, const char* name, int32_t& field, VFoundation::ESerializationMode mode)
{
    if (VFoundation::IsStoring(mode))
    {
        // No default: 2147483647 is a value no field takes, so all seven are written.
        node.SetAttribute(SString(name), field);
        return;
    }
    if (node.HasAttributeNamed(SString(name))) field = node.GetAttribute<int32_t>(SString(name));
}

} // namespace

MIDIMapItem::MIDIMapItem() : VObject(TheClass()) {}

void MIDIMapItem::Serialize(SerializationNode& node, VFoundation::ESerializationMode mode)
{
    SerializeField(node, "Engine", Engine, mode);
    SerializeField(node, "Pad", Pad, mode);
    SerializeField(node, "Pattern", Pattern, mode);
    SerializeField(node, "Scene", Scene, mode);
    // The attribute name is put together from the index, so position i must hold DataPoint i.
    // "DataPoint0" takes 11 of the 16 bytes below, terminator included.
    int32_t* points[] = {&DataPoint0, &DataPoint1, &DataPoint2};
    for (int i = 0; i < 3; ++i)
    {
        char name[16];
        std::snprintf(name, sizeof name, "DataPoint%d", i);
        SerializeField(node, name, *points[i], mode);
    }
}

MIDIMap::MIDIMap() : SelfSerializableObject(TheClass())
{
    SetupDefaultMap();
    LifecycleTrace::Record("+MIDIMap");
}

MIDIMap::~MIDIMap()
{
    LifecycleTrace::Record("-MIDIMap");
}

const MIDIMapItem* MIDIMap::GetMidiMapItem(unsigned channel, unsigned note) const noexcept
{
    // Both numbers are unsigned, so a negative one converted by the caller turns huge and is
    // refused by the same test.
    if (channel >= kNumChannels || note >= kNumNotes) return nullptr;
    return &m_items[channel][note];
}

unsigned MIDIMap::GetMIDINoteForPadAndEngine(unsigned, unsigned pad) const noexcept
{
    // Matches the engine channels of SetupDefaultMap: pad 4 gives note 40, and note 40 there holds
    // pad 4. It does not fit kAllEnginesPadChannel, where the pad is note % 16. Nothing is
    // clamped; pad 63 gives 99, the last pad note.
    return pad + kFirstPadNote;
}

unsigned MIDIMap::GetMIDINoteForPatternAndEngine(unsigned, unsigned pattern) const noexcept
{
    return pattern + kFirstPatternNote;
}

void MIDIMap::SetupDefaultMap()
{
    // One channel per engine, then the current-engine channel with the same notes.
    for (unsigned row = 0; row <= kCurrentEngineChannel; ++row)
    {
        // Engine is set for all 128 notes, also those no branch below matches, so Type decides
        // whether an entry does anything: note 100 on channel 2 has Engine 2 but stays kNone.
        const int32_t engine = row < kNumEngineChannels ? static_cast<int32_t>(row) : MIDIMapItem::kCurrentEngine;
        for (unsigned note = 0; note < kNumNotes; ++note)
        {
            MIDIMapItem& item = m_items[row][note];
            item.Engine = engine;
            // The ranges do not overlap: patterns on 12 .. 35, pads on 36 .. 99, commands on 102
            // and 104. More than 66 pads would swallow kRepeatNote, since pads are tested first.
            if (note >= kFirstPatternNote && note < kFirstPatternNote + kNumPatterns)
            {
                item.Type = MIDIMapItem::kPattern;
                item.Pattern = static_cast<int32_t>(note - kFirstPatternNote);
                item.Pad = -1;
            }
            else if (note >= kFirstPadNote && note < kFirstPadNote + kNumPads)
            {
                item.Type = MIDIMapItem::kPad;
                item.Pad = static_cast<int32_t>(note - kFirstPadNote);
            }
            else if (note == kRepeatNote || note == kEraseNote)
            {
                item.Type = MIDIMapItem::kCommand;
                item.Command = note == kRepeatNote ? MIDIMapItem::kRepeat : MIDIMapItem::kErase;
                item.Pad = -1;
            }
        }
    }
    // The first 16 pads of every engine on consecutive notes.
    for (unsigned note = 0; note < kNumNotes; ++note)
    {
        MIDIMapItem& item = m_items[kAllEnginesPadChannel][note];
        item.Type = MIDIMapItem::kPad;
        // 128 notes in groups of 16 give engines 0 .. 7; note 37 is engine 2, pad 5.
        item.Engine = static_cast<int32_t>(note / 16);
        item.Pad = static_cast<int32_t>(note % 16);
    }
    for (unsigned note = 0; note < kNumScenes; ++note)
    {
        // Engine stays kNoEngine here. Notes 96 .. 127 of this channel and the whole of channels
        // 11 .. 14 remain kNone.
        MIDIMapItem& item = m_items[kSceneChannel][note];
        item.Type = MIDIMapItem::kScene;
        item.Scene = static_cast<int32_t>(note);
    }
    SetupExtraSceneChannel(kExtraSceneChannel);
}

void MIDIMap::SetupExtraSceneChannel(unsigned channel)
{
    if (channel >= kNumChannels) return;
    // Three adjoining ranges share this channel: patterns on 12 .. 35, pads on 36 .. 51, scenes on
    // 52 .. 67. Moving one means moving its neighbours, as a later loop would overwrite the
    // entries of an earlier one.
    for (unsigned note = kFirstPatternNote; note < kFirstPatternNote + kNumPatterns; ++note)
    {
        MIDIMapItem& item = m_items[channel][note];
        item.Type = MIDIMapItem::kPattern;
        item.Engine = MIDIMapItem::kCurrentEngine;
        item.Pad = -1;
        item.Pattern = static_cast<int32_t>(note - kFirstPatternNote);
    }
    for (unsigned note = kFirstPadNote; note < kFirstPadNote + 16; ++note)
    {
        MIDIMapItem& item = m_items[channel][note];
        item.Type = MIDIMapItem::kPad;
        item.Engine = MIDIMapItem::kCurrentEngine;
        item.Pad = static_cast<int32_t>(note - kFirstPadNote);
    }
    // Scenes 52 .. 67 on the notes of the same numbers.
    for (unsigned note = 52; note < 68; ++note)
    {
        MIDIMapItem& item = m_items[channel][note];
        item.Type = MIDIMapItem::kScene;
        item.Engine = MIDIMapItem::kNoEngine;
        item.Pad = -1;
        item.Pattern = -1;
        item.Scene = static_cast<int32_t>(note);
    }
}
