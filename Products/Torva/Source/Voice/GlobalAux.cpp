#include "GlobalAux.h"

#include "LifecycleTrace.h"

V_IMPLEMENT_CLASS(GlobalAux, VFoundation::VObject)

GlobalAux::GlobalAux(VDSP::SongInfo* songInfo) : VObject(TheClass()), EffectChainUser(songInfo), m_songInfo(songInfo)
{
    LifecycleTrace::Record("+GlobalAux");
}

GlobalAux::~GlobalAux()
{
    LifecycleTrace::Record("-GlobalAux");
}

void GlobalAux::UpdateSongInfo(VDSP::SongInfo* songInfo) noexcept
{
    m_songInfo = songInfo;
    GetEffectChain().UpdateSongInfo(songInfo);
}
