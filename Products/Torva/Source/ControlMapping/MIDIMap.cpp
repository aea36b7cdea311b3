#include "MIDIMap.h"

#include "LifecycleTrace.h"

namespace {
constexpr unsigned kNumPads = 64;
}

MIDIMap::MIDIMap()
{
    for (auto& channel : m_items)
        for (unsigned pad = 0; pad < kNumPads; ++pad)
        {
            MIDIMapItem& item = channel[kFirstPadNote + pad];
            item.type = MIDIMapItem::kPad;
            item.Engine = MIDIMapItem::kCurrentEngine;
            item.Pad = static_cast<int32_t>(pad);
        }
    LifecycleTrace::Record("+MIDIMap");
}

MIDIMap::~MIDIMap()
{
    LifecycleTrace::Record("-MIDIMap");
}

const MIDIMapItem* MIDIMap::GetMidiMapItem(unsigned channel, unsigned note) const noexcept
{
    if (channel >= kNumChannels || note >= kNumNotes) return nullptr;
    return &m_items[channel][note];
}

void MIDIMap::SetMidiMapItem(unsigned channel, unsigned note, const MIDIMapItem& item)
{
    if (channel < kNumChannels && note < kNumNotes) m_items[channel][note] = item;
}

unsigned MIDIMap::GetMIDINoteForPadAndEngine(unsigned, unsigned pad) const noexcept
{
    return pad + kFirstPadNote;
}
