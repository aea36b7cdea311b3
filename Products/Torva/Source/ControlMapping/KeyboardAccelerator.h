#pragma once
// The instrument's user commands: each number has one action, which posts one
// message through the main object's port (editor side or audio side). Keys of
// the editor reach them through the key table, as the two keyboard settings
// allow; the standalone application's menus reach them by number and, once
// built, carry the shortcuts instead of the key table.
// Main (user-interface) thread only; no lock is taken. The actions read the
// live transport flags without a lock, so a toggle sends the negation of what
// it saw at the moment of the press.

#include "VAppMenuRequestor.h"

#include <cstdint>
#include <map>
#include <vector>

class Torva;
struct KeyShortcut;

class KeyboardAccelerator
{
public:
    // The numbers are fixed: the shell hands them back from its menus.
    enum MenuItems : int32_t
    {
        kPreferences = 0,
        kOpenPreset,
        kOpenEngine,
        kOpenKit,
        kOpenPad,
        kOpenPatternBank, // 5
        kOpenPattern,
        kOpenPatternAsMIDI,
        kOpenMapping,
        kSavePreset,
        kSavePresetAs, // 10
        kSaveEngine,
        kSaveEngineAs,
        kSaveKit,
        kSaveKitAs,
        kSavePad, // 15
        kSavePatternBank,
        kSavePattern,
        kSavePatternAsMIDI,
        kSaveMapping,
        kExportAsAudio, // 20
        kQuit,
        kUndo,
        kRedo,
        kDeleteSelectedSteps,
        kFilterBrowserList, // 25
        kFind,
        kPlay,
        kRecord,
        kRetroRecord,
        kMetronome, // 30
        kInputQuantize,
        kSongMode,
        kLoop,
        kReturnToZero,
        kPanic, // 35
        kNextFile,
        kPreviousFile,
        kNextLocation,
        kPreviousLocation,
        kEnterFolder, // 40
        kParentFolder,
        kRefresh,
        kPatternPanel,
        kScenesPanel,
        kSongPanel, // 45
        kMixerPanel,
        kPadMixerPanel,
        kLayerMixerPanel,
        kMappingPanel,
        kQuellixPanel, // 50
        kBrowserPanel,
        kResetUISize,
        kResetUIScale,
        kNumMenuItems,
    };

    using Action = void (*)(Torva&);

    // Fills the command map and the key table. The main object owns this one
    // and passes itself.
    explicit KeyboardAccelerator(Torva* torva);
    ~KeyboardAccelerator();
    KeyboardAccelerator(const KeyboardAccelerator&) = delete;
    KeyboardAccelerator& operator=(const KeyboardAccelerator&) = delete;

    // A key the editor's controls did not use, with the toolkit's modifier
    // word. True when a command ran (the key is consumed); false lets the key
    // go on to the host. Reads "RespondToKeyboard" and
    // "RespondToExtendedKeyboard" afresh on every call. Editor thread.
    bool KeyTriggered(int32_t keyCode, int32_t modifiers);
    // Runs the command of that number; numbers outside the table do nothing.
    // Editor thread (the standalone shell's menu call arrives on it).
    void AcceleratorTriggered(int32_t command);

    // Appends the six application menus to the shell's list and empties the
    // key table for good: the menu items carry the shortcuts from then on.
    // The main object is the one given at construction. Editor thread.
    void Initialize(VCtrl::VAppMenuRequestorList& menus, Torva* torva);
    // Each appends one menu to the list; fixed texts only.
    static void ConstructPrefsMenu(VCtrl::VAppMenuRequestorList& menus);
    static void ConstructFileMenu(VCtrl::VAppMenuRequestorList& menus);
    static void ConstructEditMenu(VCtrl::VAppMenuRequestorList& menus);
    static void ConstructBrowserMenu(VCtrl::VAppMenuRequestorList& menus);
    static void ConstructTransportMenu(VCtrl::VAppMenuRequestorList& menus);
    static void ConstructViewMenu(VCtrl::VAppMenuRequestorList& menus);

    // The save items' state for the shell's menus. Editor thread.
    void SetSaveMenusEnableState(bool enabled) { m_saveMenusEnabled = enabled; }
    bool GetSaveMenusEnableState() const { return m_saveMenusEnabled; }

    // The key table as searched, in order; empty once the menus are built.
    const std::vector<KeyShortcut>& GetKeyTable() const { return m_keyTable; }

private:
    void ConstructFunMap();

    Torva* m_torva;
    std::map<MenuItems, Action> m_commandMap;
    std::vector<KeyShortcut> m_keyTable;
    bool m_saveMenusEnabled = false;
};
