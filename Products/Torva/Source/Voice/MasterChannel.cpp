/*
 * Adds a pitch value to the bus class it builds on, and resets and streams that pitch along with
 * the base's own state.
 */
#include "MasterChannel.h"

#include "LifecycleTrace.h"
#include "SerializationNode.h"

#include <cmath>

V_IMPLEMENT_ABSTRACT_CLASS(MasterChannel, GlobalAux)

MasterChannel::MasterChannel(VDSP::SongInfo* songInfo) : GlobalAux(songInfo, TheClass())
{
    GetEffectChain().SetIdentity(-3, -1, -1);
    LifecycleTrace::Record("+MasterChannel");
}

MasterChannel::~MasterChannel()
{
    LifecycleTrace::Record("-MasterChannel");
}

int MasterChannel::PitchInSemitones(float pitch) noexcept
{
    // Rounds to the nearest semitone: 0 gives -12, 0.5 gives 0 and 1 gives +12.
    return static_cast<int>(std::floor(24.0 * static_cast<double>(pitch) + 0.5)) - 12;
}

void MasterChannel::DoReset()
{
    SetPitch(kDefaultPitch);
    GlobalAux::DoReset();
}

void MasterChannel::Serialize(VFoundation::SerializationNode& node, VFoundation::ESerializationMode mode)
{
    SerializeBus(node, mode);
    const VFoundation::SString pitchName(kPitchAttributeName);
    if (VFoundation::IsStoring(mode))
    {
        node.SetAttribute(pitchName, GetPitch(), kDefaultPitch);
        return;
    }
    // A node without the attribute sets the default, so no earlier pitch survives a load.
    SetPitch(node.HasAttributeNamed(pitchName) ? node.GetAttribute<float>(pitchName) : kDefaultPitch);
}
