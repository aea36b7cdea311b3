#include "MasterChannel.h"

#include "LifecycleTrace.h"

V_IMPLEMENT_CLASS(MasterChannel, VFoundation::VObject)

MasterChannel::MasterChannel(VDSP::SongInfo* songInfo) : VObject(TheClass()), m_songInfo(songInfo), m_name("Master")
{
    LifecycleTrace::Record("+MasterChannel");
}

MasterChannel::~MasterChannel()
{
    LifecycleTrace::Record("-MasterChannel");
}
