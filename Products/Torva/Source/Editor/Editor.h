#pragma once
// The instrument's editor object. Stand-in for the editor shell: a plain root
// control of the minimum window size; no header bar and no panels yet.

#include "SynthEditorBase.h"

class AudioFileManager;
class MemoryManager;
class RootControl;
class Torva;

class Editor : public SynthEditorBase
{
public:
    V_DECLARE_CLASS(Editor)

    static constexpr int kMinimumWidth = 1024;
    static constexpr int kMinimumHeight = 680;

    // Attaches itself to the instrument as its editor. Main thread.
    explicit Editor(Torva* torva);
    ~Editor() override;

    void SetMemoryManager(MemoryManager* memory) { m_memory = memory; }
    void SetAudioFileManager(AudioFileManager* audioFiles) { m_audioFiles = audioFiles; }
    MemoryManager* GetMemoryManager() const { return m_memory; }
    AudioFileManager* GetAudioFileManager() const { return m_audioFiles; }

    // Before the instrument lets go of its editor. Main thread.
    void ShutdownEditor();
    bool IsShutDown() const { return m_shutDown; }
    void GetMinimumWindowSize(int32_t& width, int32_t& height) const;
    void SetHasResizableWindow(bool resizable) { m_resizableWindow = resizable; }
    bool HasResizableWindow() const { return m_resizableWindow; }
    void HostWindowWasResized(int32_t width, int32_t height);
    RootControl* GetRoot() const;

private:
    Torva* m_torva;
    MemoryManager* m_memory = nullptr;
    AudioFileManager* m_audioFiles = nullptr;
    bool m_shutDown = false;
    bool m_resizableWindow = false;
};
