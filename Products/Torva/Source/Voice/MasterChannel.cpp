#include "MasterChannel.h"

#include "LifecycleTrace.h"

V_IMPLEMENT_CLASS(MasterChannel, VFoundation::VObject)

MasterChannel::MasterChannel(VDSP::SongInfo* songInfo) : VObject(TheClass()), EffectChainUser(songInfo), m_songInfo(songInfo), m_name("Master")
{
    LifecycleTrace::Record("+MasterChannel");
}

MasterChannel::~MasterChannel()
{
    LifecycleTrace::Record("-MasterChannel");
}

void MasterChannel::UpdateSongInfo(VDSP::SongInfo* songInfo) noexcept
{
    m_songInfo = songInfo;
    GetEffectChain().UpdateSongInfo(songInfo);
}
