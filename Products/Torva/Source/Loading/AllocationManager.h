#pragma once
// Builds what the audio thread asks for off the audio thread (samples for
// layers, loads of files) and answers with allocation messages. Stand-in:
// keeps its links and takes the editor-side messages without acting on them.

#include "Message.h"
#include "MessagePort.h"

class AudioFileManager;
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

private:
    Port* m_port;
    AudioFileManager* m_audioFiles;
    MemoryManager* m_memory;
    MIDIMap* m_midiMap;
    Torva* m_torva;
};
