#include "AllocationManager.h"

#include "LifecycleTrace.h"

AllocationManager::AllocationManager(Port* port, AudioFileManager* audioFiles, MemoryManager* memory,
                                     MIDIMap* midiMap, Torva* torva)
    : m_port(port), m_audioFiles(audioFiles), m_memory(memory), m_midiMap(midiMap), m_torva(torva)
{
    LifecycleTrace::Record("+AllocationManager");
}

AllocationManager::~AllocationManager()
{
    LifecycleTrace::Record("-AllocationManager");
}

void AllocationManager::HandleMessage(VMessaging::Message*) {}

void AllocationManager::DoAllocateAudioFile(VFoundation::VObjectRef<AudioFile>, const AudioFileMarkers&, int, int, int,
                                            bool, bool, bool, bool)
{
}
