#include "GlobalAux.h"

#include "LifecycleTrace.h"

V_IMPLEMENT_CLASS(GlobalAux, VFoundation::VObject)

GlobalAux::GlobalAux(VDSP::SongInfo* songInfo) : VObject(TheClass()), m_songInfo(songInfo)
{
    LifecycleTrace::Record("+GlobalAux");
}

GlobalAux::~GlobalAux()
{
    LifecycleTrace::Record("-GlobalAux");
}
