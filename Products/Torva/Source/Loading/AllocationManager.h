#pragma once
// Builds what the audio thread asks for off the audio thread (samples for
// layers, loads of files) and answers with allocation messages. Stand-in:
// keeps its links and takes the editor-side messages without acting on them.

#include "Message.h"
#include "MessagePort.h"
#include "VObject.h"

class AudioFile;
class AudioFileManager;
class AudioFileMarkers;
class MemoryManager;
class MIDIMap;
class Torva;

class AllocationManager : public VMessaging::IMessageHandler
{
public:
    using Port = VMessaging::TMessagePort<VMessaging::TMessage<6, 3>>;

    AllocationManager(Port* port, AudioFileManager* audioFiles, MemoryManager* memory, MIDIMap* midiMap,
                      Torva* torva);
    ~AllocationManager() override;
    AllocationManager(const AllocationManager&) = delete;
    AllocationManager& operator=(const AllocationManager&) = delete;

    // Null clears the link (at shut-down, before the port goes). Main thread.
    void SetMessagePort(Port* port) { m_port = port; }
    Port* GetMessagePort() const { return m_port; }
    // Editor thread.
    void HandleMessage(VMessaging::Message* message) override;

    // Builds a new layer for the file and posts it to the audio thread. Editor
    // thread or a load job's worker. Stand-in: posts nothing yet.
    void DoAllocateAudioFile(VFoundation::VObjectRef<AudioFile> file, const AudioFileMarkers& region, int engine,
                             int pad, int layer, bool makeUndo, bool forcePadName, bool keepOldLayerSettings,
                             bool namePad);

private:
    Port* m_port;
    AudioFileManager* m_audioFiles;
    MemoryManager* m_memory;
    MIDIMap* m_midiMap;
    Torva* m_torva;
};
