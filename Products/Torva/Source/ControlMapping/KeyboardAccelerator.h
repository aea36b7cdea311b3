#pragma once
// The application menus and key commands. Stand-in: no menus; it range-checks
// and records the commands it is asked to run and the save items' state.

#include <cstdint>

class Torva;

class KeyboardAccelerator
{
public:
    // Command ids run from 0 to kNumCommands - 1.
    static constexpr int32_t kNumCommands = 64;

    explicit KeyboardAccelerator(Torva* torva);
    ~KeyboardAccelerator();
    KeyboardAccelerator(const KeyboardAccelerator&) = delete;
    KeyboardAccelerator& operator=(const KeyboardAccelerator&) = delete;

    // Fills the shell's menu list. Main thread.
    void Initialize(void* menuRequestors, Torva* torva);
    // False (and nothing runs) for an id outside the table. Main thread.
    bool AcceleratorTriggered(int32_t commandId);
    void SetSaveMenusEnableState(bool enabled) { m_saveMenusEnabled = enabled; }

    bool GetSaveMenusEnableState() const { return m_saveMenusEnabled; }
    int32_t GetLastCommand() const { return m_lastCommand; }
    int32_t GetCommandCount() const { return m_commandCount; }

private:
    Torva* m_torva;
    bool m_saveMenusEnabled = false;
    int32_t m_lastCommand = -1;
    int32_t m_commandCount = 0;
};
