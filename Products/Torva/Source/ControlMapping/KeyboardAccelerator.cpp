/*
 * Turns a key press or a menu choice into one action on the main object. The constructor fills a
 * map from command number to action and copies the static key rows into the instance. KeyTriggered
 * searches those rows, applies the two keyboard settings and runs the action found, while
 * AcceleratorTriggered goes straight to the map by number. Most actions post a message to the
 * editor or the audio side and return without waiting for its effect. Initialize builds the menus
 * with their own shortcuts and then empties the key rows, so a key is served by one route or the
 * other.
 */
#include "KeyboardAccelerator.h"

#include "KeyShortcut.h"
#include "LifecycleTrace.h"
#include "MessageType.h"
#include "OptionKeys.h"
#include "Options.h"
#include "SongSequencer.h"
#include "TimeInfo.h"
#include "Torva.h"
#include "VAppMenu.h"
#include "VKeyCodes.h"

#include <initializer_list>
#include <iterator>
#include <utility>

using namespace MessageType;
using VCtrl::VAppMenuRequestor;
using VCtrl::VAppMenuRequestorItem;
using VCtrl::VAppMenuRequestorList;

namespace {

using Item = KeyboardAccelerator::MenuItems;

// A notice for the editor side, read at its next tick. A full pool drops it:
// the user presses again.
void PostToEditor(Torva& torva, EMessageType type) noexcept
{
    // Without a port the notice is skipped silently. The command still counts as run, so
    // KeyTriggered reports the key as consumed.
    if (Torva::Port* port = torva.GetMessagePort()) port->PostGlobalMessageToEditor(type, {});
}

// An edit for the audio thread; dropped like a notice when the pool is empty.
void PostToSynth(Torva& torva, EMessageType type, std::initializer_list<VFoundation::VValue> values)
{
    // The result is discarded on purpose: an action returns nothing, so a caller cannot learn that
    // the edit was dropped.
    if (Torva::Port* port = torva.GetMessagePort()) (void)port->PostGlobalMessageToSynth(type, values);
}

// The editor notices of the command table, by command.
constexpr std::pair<Item, EMessageType> kEditorCommands[] = {
    {KeyboardAccelerator::kPreferences, e_updateOpenPrefs},
    {KeyboardAccelerator::kOpenPreset, e_updateOpenPreset},
    {KeyboardAccelerator::kOpenEngine, e_updateOpenEngine},
    {KeyboardAccelerator::kOpenKit, e_updateOpenKit},
    {KeyboardAccelerator::kOpenPad, e_updateOpenPad},
    {KeyboardAccelerator::kOpenPatternBank, e_updateOpenPatternBank},
    {KeyboardAccelerator::kOpenPattern, e_updateOpenPattern},
    {KeyboardAccelerator::kOpenPatternAsMIDI, e_updateOpenPatternAsMIDI},
    {KeyboardAccelerator::kOpenMapping, e_updateOpenBindings},
    {KeyboardAccelerator::kSavePreset, e_updateSavePreset},
    {KeyboardAccelerator::kSavePresetAs, e_updateSavePresetAs},
    {KeyboardAccelerator::kSaveEngine, e_updateSaveEngine},
    {KeyboardAccelerator::kSaveEngineAs, e_updateSaveEngineAs},
    {KeyboardAccelerator::kSaveKit, e_updateSaveKit},
    {KeyboardAccelerator::kSaveKitAs, e_updateSaveKitAs},
    {KeyboardAccelerator::kSavePad, e_updateSavePad},
    {KeyboardAccelerator::kSavePatternBank, e_updateSavePatternBank},
    {KeyboardAccelerator::kSavePattern, e_updateSavePattern},
    {KeyboardAccelerator::kSavePatternAsMIDI, e_updateSavePatternAsMIDI},
    {KeyboardAccelerator::kSaveMapping, e_updateSaveBindings},
    {KeyboardAccelerator::kExportAsAudio, e_updateExportAsAudio},
    {KeyboardAccelerator::kUndo, e_updateUndo},
    {KeyboardAccelerator::kRedo, e_updateRedo},
    {KeyboardAccelerator::kDeleteSelectedSteps, e_updateDelete},
    {KeyboardAccelerator::kFilterBrowserList, e_updateBrowserStartFilter},
    {KeyboardAccelerator::kFind, e_updateBrowserStartFind},
    {KeyboardAccelerator::kRetroRecord, e_grabRetroRecording},
    {KeyboardAccelerator::kNextFile, e_updateBrowserNextFile},
    {KeyboardAccelerator::kPreviousFile, e_updateBrowserPrevFile},
    {KeyboardAccelerator::kNextLocation, e_updateBrowserNextLocation},
    {KeyboardAccelerator::kPreviousLocation, e_updateBrowserPrevLocation},
    {KeyboardAccelerator::kEnterFolder, e_updateBrowserEnter},
    {KeyboardAccelerator::kParentFolder, e_updateBrowserParent},
    {KeyboardAccelerator::kRefresh, e_updateBrowserRefresh},
    {KeyboardAccelerator::kPatternPanel, e_switchToPatternPanel},
    {KeyboardAccelerator::kScenesPanel, e_switchToScenesPanel},
    {KeyboardAccelerator::kSongPanel, e_switchToSongPanel},
    {KeyboardAccelerator::kMixerPanel, e_switchToMixerPanel},
    {KeyboardAccelerator::kPadMixerPanel, e_switchToPadMixerPanel},
    {KeyboardAccelerator::kLayerMixerPanel, e_switchToLayerMixerPanel},
    {KeyboardAccelerator::kMappingPanel, e_switchToMappingPanel},
    {KeyboardAccelerator::kQuellixPanel, e_switchToQuellixPanel},
    {KeyboardAccelerator::kBrowserPanel, e_switchToBrowserPanel},
    {KeyboardAccelerator::kResetUISize, e_resetUISizeToDefault},
    {KeyboardAccelerator::kResetUIScale, e_resetUIScaleToDefault},
};

// Each editor command is its own function, so the map holds plain pointers.
template <size_t N>
void PostEditorCommand(Torva& torva)
{
    // The row number is a template argument because Action is a bare function pointer and has no
    // room for a captured row. PostEditorCommand<0>, for example, posts e_updateOpenPrefs.
    PostToEditor(torva, kEditorCommands[N].second);
}

// The fold runs one emplace per row, in table order. emplace keeps the entry already there, so if
// a command were listed twice the first row would win.
template <size_t... N>
void EnterEditorCommands(std::map<Item, KeyboardAccelerator::Action>& map, std::index_sequence<N...>)
{
    (map.emplace(kEditorCommands[N].first, &PostEditorCommand<N>), ...);
}

// Shift, control, option, command: the key table's flag order.
constexpr KeyShortcut Key(Item command, int32_t keyCode, int32_t modifiers = 0)
{
    // The initialisers follow the field order of KeyShortcut, so the two must change together.
    // Each flag becomes exactly 0 or 1, which Matches relies on when it compares for equality.
    // Shift and command together give 1, 0, 0, 1.
    return {command,
            keyCode,
            static_cast<uint8_t>((modifiers & VCtrl::kModifierShift) != 0),
            static_cast<uint8_t>((modifiers & VCtrl::kModifierControl) != 0),
            static_cast<uint8_t>((modifiers & VCtrl::kModifierOption) != 0),
            static_cast<uint8_t>((modifiers & VCtrl::kModifierCommand) != 0)};
}

// Short names for the modifier bits, shared by the key table and the menus; combine them with a
// bitwise or.
constexpr int32_t kShift = VCtrl::kModifierShift;
constexpr int32_t kControl = VCtrl::kModifierControl;
constexpr int32_t kOption = VCtrl::kModifierOption;
constexpr int32_t kCommand = VCtrl::kModifierCommand;

// The key table and the menus both take their letters and digits through here, so a character has
// the same key code in both.
constexpr int32_t KeyOf(char c)
{
    return VCtrl::KeyCodeFor(c);
}

// Searched in this order; the first match wins.
const KeyShortcut kKeyTable[] = {
    Key(KeyboardAccelerator::kUndo, KeyOf('Z'), kCommand),
    Key(KeyboardAccelerator::kRedo, KeyOf('Z'), kShift | kCommand),
    Key(KeyboardAccelerator::kDeleteSelectedSteps, VCtrl::kKeyDelete),
    Key(KeyboardAccelerator::kFind, KeyOf('F'), kCommand),
    Key(KeyboardAccelerator::kFilterBrowserList, KeyOf('F'), kShift | kCommand),
    Key(KeyboardAccelerator::kPlay, VCtrl::kKeySpace),
    Key(KeyboardAccelerator::kRecord, KeyOf('R')),
    Key(KeyboardAccelerator::kRetroRecord, KeyOf('R'), kOption | kCommand),
    Key(KeyboardAccelerator::kMetronome, KeyOf('M')),
    Key(KeyboardAccelerator::kInputQuantize, KeyOf('K')),
    Key(KeyboardAccelerator::kSongMode, KeyOf('S')),
    Key(KeyboardAccelerator::kReturnToZero, KeyOf('0')),
    Key(KeyboardAccelerator::kLoop, KeyOf('L')),
    Key(KeyboardAccelerator::kPanic, KeyOf('P'), kShift | kCommand),
    Key(KeyboardAccelerator::kNextFile, VCtrl::kKeyDown),
    Key(KeyboardAccelerator::kPreviousFile, VCtrl::kKeyUp),
    Key(KeyboardAccelerator::kNextLocation, VCtrl::kKeyRight),
    Key(KeyboardAccelerator::kPreviousLocation, VCtrl::kKeyLeft),
    Key(KeyboardAccelerator::kEnterFolder, VCtrl::kKeyReturn),
    Key(KeyboardAccelerator::kParentFolder, VCtrl::kKeyLeft, kShift),
    Key(KeyboardAccelerator::kRefresh, KeyOf('R'), kShift | kCommand),
    Key(KeyboardAccelerator::kBrowserPanel, KeyOf('1')),
    Key(KeyboardAccelerator::kQuellixPanel, KeyOf('2')),
    Key(KeyboardAccelerator::kPatternPanel, KeyOf('3')),
    Key(KeyboardAccelerator::kLayerMixerPanel, KeyOf('4')),
    Key(KeyboardAccelerator::kPadMixerPanel, KeyOf('5')),
    Key(KeyboardAccelerator::kMixerPanel, KeyOf('6')),
    Key(KeyboardAccelerator::kScenesPanel, KeyOf('7')),
    Key(KeyboardAccelerator::kSongPanel, KeyOf('8')),
    Key(KeyboardAccelerator::kMappingPanel, KeyOf('9')),
    Key(KeyboardAccelerator::kResetUISize, KeyOf('1'), kControl | kOption),
    Key(KeyboardAccelerator::kResetUIScale, KeyOf('2'), kControl | kOption),
};

// The browser's four arrows act with the default settings: stepping through
// files takes no key a host needs.
bool IsBrowserArrow(Item command)
{
    // The test is on the command, not the key. Left alone gives kPreviousLocation and passes;
    // shift and Left gives kParentFolder and does not, so that one needs the extended setting.
    return command == KeyboardAccelerator::kNextFile || command == KeyboardAccelerator::kPreviousFile ||
           command == KeyboardAccelerator::kNextLocation || command == KeyboardAccelerator::kPreviousLocation;
}

// --- menu items; the menus' flag order is shift, command, option, control.

VAppMenuRequestorItem MenuItem(const char* title, Item command, int32_t keyCode = VCtrl::kKeyNone,
                               int32_t modifiers = 0)
{
    VAppMenuRequestorItem item;
    item.m_title = title;
    // This number is what AcceleratorTriggered looks up in the command map, so it has to be the
    // enum value and not the item's position in the menu.
    item.m_commandNumber = command;
    item.m_keyCode = keyCode;
    // The flags are set by name, so the menus' different flag order cannot mix them up with the
    // key table's.
    item.m_shift = (modifiers & kShift) != 0;
    item.m_command = (modifiers & kCommand) != 0;
    item.m_option = (modifiers & kOption) != 0;
    item.m_control = (modifiers & kControl) != 0;
    return item;
}

// A divider is marked by its title alone. It gets no command number or key here.
VAppMenuRequestorItem Divider()
{
    VAppMenuRequestorItem item;
    item.m_title = VCtrl::VAppMenu::kAppMenuSeperator;
    return item;
}

// The parent entry gets only a title and its children; the commands sit on the children. The list
// is taken by value and moved, so the braced lists of the callers are not copied again here.
VAppMenuRequestorItem SubMenu(const char* title, std::vector<VAppMenuRequestorItem> items)
{
    VAppMenuRequestorItem item;
    item.m_title = title;
    item.m_subItems = std::move(items);
    return item;
}

// Adds to the end of the list and leaves menus already in it alone, so the order of calls is the
// order of the menus.
void AppendMenu(VAppMenuRequestorList& menus, const char* title, std::vector<VAppMenuRequestorItem> items)
{
    VAppMenuRequestor menu;
    menu.m_title = title;
    menu.m_items = std::move(items);
    menus.push_back(std::move(menu));
}

} // namespace

// Only stores the pointer. Nothing is called through it until a command runs, so the main object
// may still be under construction when it passes itself.
KeyboardAccelerator::KeyboardAccelerator(Torva* torva) : m_torva(torva)
{
    LifecycleTrace::Record("+KeyboardAccelerator");
    ConstructFunMap();
}

// Defined here and not in the header because the header only declares KeyShortcut, and destroying
// the vector of them needs the full type.
KeyboardAccelerator::~KeyboardAccelerator()
{
    LifecycleTrace::Record("-KeyboardAccelerator");
}

void KeyboardAccelerator::ConstructFunMap()
{
    // The index sequence covers the whole table, so a new row in kEditorCommands gets its action
    // without a change here. The commands below are entered by hand because they need a value, the
    // audio side or a direct call.
    EnterEditorCommands(m_commandMap, std::make_index_sequence<std::size(kEditorCommands)>());
    // This one posts no message and calls the main object directly. Like the lambdas below it
    // captures nothing, which is what lets it convert to Action.
    m_commandMap.emplace(kQuit, [](Torva& torva) { torva.SendHostQuit(); });
    m_commandMap.emplace(kPlay, [](Torva& torva) {
        // The message carries the wanted state, not a request to flip. When stopped it sends true;
        // a second press before the audio side has acted reads stopped again and sends true again,
        // so playback still starts.
        PostToSynth(torva, e_togglePlayback, {VFoundation::VValue(!torva.GetTimeInfo()->IsPlaying())});
    });
    m_commandMap.emplace(kRecord, [](Torva& torva) {
        PostToSynth(torva, e_toggleRecord, {VFoundation::VValue(!torva.GetTimeInfo()->IsRecording())});
    });
    m_commandMap.emplace(kMetronome, [](Torva& torva) {
        PostToSynth(torva, e_toggleMetronome, {VFoundation::VValue(!torva.GetTimeInfo()->IsMetronomeOn())});
    });
    m_commandMap.emplace(kInputQuantize, [](Torva& torva) {
        PostToSynth(torva, e_toggleQuantize, {VFoundation::VValue(!torva.GetTimeInfo()->IsQuantizeOn())});
    });
    // The second value false: the user's own switch, not a forced one.
    m_commandMap.emplace(kSongMode, [](Torva& torva) {
        // Song mode is read from the song editor delegate, unlike the transport toggles above,
        // which read the time info.
        PostToSynth(torva, e_songSetActive,
                    {VFoundation::VValue(!torva.GetSongEditorDelegate()->IsActive()), VFoundation::VValue(false)});
    });
    // Loop does nothing yet; its key is still taken, so L does not reach the
    // host.
    m_commandMap.emplace(kLoop, [](Torva&) {});
    m_commandMap.emplace(kReturnToZero, [](Torva& torva) { PostToSynth(torva, e_returnToZero, {}); });
    m_commandMap.emplace(kPanic, [](Torva& torva) { PostToSynth(torva, e_panic, {}); });

    // Each instance has its own copy because Initialize empties it; the static table stays as it
    // was. The copy keeps the row order, which is also the search order.
    m_keyTable.assign(std::begin(kKeyTable), std::end(kKeyTable));
}

bool KeyboardAccelerator::KeyTriggered(int32_t keyCode, int32_t modifiers)
{
    // Empty means that the menus have been built. Leaving before the settings are read gives every
    // key back to the caller.
    if (m_keyTable.empty()) return false;
    // Read on every press, so a change in the preferences counts at once.
    const bool respond = Options::ReadBoolean(OptionKeys::kOptionKeyRespondToKeyboard, true);
    // The defaults are respond on and extended off, which leaves only the four browser arrows
    // active. Space then matches kPlay but goes on to the host; with extended on it starts or
    // stops playback.
    const bool extended = Options::ReadBoolean(OptionKeys::kOptionKeyRespondToExtendedKeyboard, false);
    if (!respond) return false;
    for (const KeyShortcut& shortcut : m_keyTable)
    {
        // Modifiers must match exactly, so rows that share a key do not hide each other. Shift,
        // command and Z fails the undo row, whose shift flag is 0, and goes on to match redo.
        if (!shortcut.Matches(keyCode, modifiers)) continue;
        // The first matching row decides, so this leaves the search instead of trying later rows.
        // The key is not consumed.
        if (!extended && !IsBrowserArrow(shortcut.m_command)) return false;
        const auto found = m_commandMap.find(shortcut.m_command);
        // A row whose command has no action, or a null main object, consumes nothing and lets the
        // key go on.
        if (found == m_commandMap.end() || !m_torva) return false;
        found->second(*m_torva);
        return true;
    }
    return false;
}

// The keyboard settings are not consulted here, so a menu command runs even when the editor's keys
// are switched off.
void KeyboardAccelerator::AcceleratorTriggered(int32_t command)
{
    // The enum has a fixed underlying type, so casting any 32-bit number is well defined. An
    // unknown one such as -1 or kNumMenuItems is simply not found.
    const auto found = m_commandMap.find(static_cast<MenuItems>(command));
    if (found == m_commandMap.end() || !m_torva) return;
    found->second(*m_torva);
}

// --- the application menus

void KeyboardAccelerator::Initialize(VCtrl::VAppMenuRequestorList& menus, Torva*)
{
    // The six calls set the order of the menus from left to right in the list. Nothing checks for
    // earlier menus, so a second call would append all six again.
    ConstructPrefsMenu(menus);
    ConstructFileMenu(menus);
    ConstructEditMenu(menus);
    ConstructBrowserMenu(menus);
    ConstructTransportMenu(menus);
    ConstructViewMenu(menus);
    // If the rows stayed, a key seen by both the menu and the editor could run its command twice,
    // and a toggle could be sent twice. The command map must stay filled, since the menu items
    // still need it.
    m_keyTable.clear();
}

void KeyboardAccelerator::ConstructPrefsMenu(VAppMenuRequestorList& menus)
{
    // This shortcut exists only in the menu; the key table has no row for the comma key.
    AppendMenu(menus, "Preferences", {MenuItem("Preferences", kPreferences, VCtrl::kKeyComma, kCommand)});
}

void KeyboardAccelerator::ConstructFileMenu(VAppMenuRequestorList& menus)
{
    // O and S serve several items and differ only in modifiers: command with S saves the preset,
    // adding option saves the kit, and adding shift to either gives its "As" form. The key table
    // has no row for these combinations. Items without a key argument get kKeyNone.
    const int32_t o = KeyOf('O');
    const int32_t s = KeyOf('S');
    AppendMenu(menus, "File",
               {MenuItem("Open Preset", kOpenPreset, o, kCommand),
                MenuItem("Open Engine", kOpenEngine, o, kCommand | kOption),
                MenuItem("Open Kit", kOpenKit, o, kShift | kCommand),
                SubMenu("Open Others...",
                        {MenuItem("Open Pad", kOpenPad), MenuItem("Open PatternBank", kOpenPatternBank),
                         MenuItem("Open Pattern", kOpenPattern),
                         MenuItem("Open Pattern As MIDI", kOpenPatternAsMIDI),
                         MenuItem("Open Mapping", kOpenMapping)}),
                Divider(),
                MenuItem("Save Preset", kSavePreset, s, kCommand),
                MenuItem("Save Preset As...", kSavePresetAs, s, kShift | kCommand),
                MenuItem("Save Engine", kSaveEngine),
                MenuItem("Save Engine As...", kSaveEngineAs),
                MenuItem("Save Kit", kSaveKit, s, kCommand | kOption),
                MenuItem("Save Kit As...", kSaveKitAs, s, kShift | kCommand | kOption),
                SubMenu("Save Others...",
                        {MenuItem("Save Pad", kSavePad), MenuItem("Save PatternBank", kSavePatternBank),
                         MenuItem("Save Pattern", kSavePattern),
                         MenuItem("Save Pattern As MIDI", kSavePatternAsMIDI),
                         MenuItem("Save Mapping", kSaveMapping)}),
                Divider(),
                MenuItem("Export As Audio", kExportAsAudio)});
}

void KeyboardAccelerator::ConstructEditMenu(VAppMenuRequestorList& menus)
{
    // These keys repeat rows of the key table by hand, as do those of the three menus below.
    // Change a shortcut in both places, or the key will differ between the editor and the menus.
    AppendMenu(menus, "Edit",
               {MenuItem("Undo", kUndo, KeyOf('Z'), kCommand),
                MenuItem("Redo", kRedo, KeyOf('Z'), kShift | kCommand),
                MenuItem("Delete Selected Steps", kDeleteSelectedSteps, VCtrl::kKeyDelete),
                Divider(),
                MenuItem("Find", kFind, KeyOf('F'), kCommand),
                MenuItem("Filter Browser List", kFilterBrowserList, KeyOf('F'), kShift | kCommand)});
}

void KeyboardAccelerator::ConstructBrowserMenu(VAppMenuRequestorList& menus)
{
    // Left is used twice and told apart by shift alone: plain for the previous location, with
    // shift for the parent folder.
    AppendMenu(menus, "Browser",
               {MenuItem("Next File", kNextFile, VCtrl::kKeyDown),
                MenuItem("Previous File", kPreviousFile, VCtrl::kKeyUp),
                MenuItem("Next Location", kNextLocation, VCtrl::kKeyRight),
                MenuItem("Previous Location", kPreviousLocation, VCtrl::kKeyLeft),
                MenuItem("Enter Folder", kEnterFolder, VCtrl::kKeyReturn),
                MenuItem("Parent Folder", kParentFolder, VCtrl::kKeyLeft, kShift),
                MenuItem("Refresh", kRefresh, KeyOf('R'), kShift | kCommand)});
}

void KeyboardAccelerator::ConstructTransportMenu(VAppMenuRequestorList& menus)
{
    // R alone records and R with command and option grabs the retro recording, while shift and
    // command with R belongs to Refresh in the browser menu. A new R shortcut has to avoid all
    // three.
    AppendMenu(menus, "Transport",
               {MenuItem("Play", kPlay, VCtrl::kKeySpace),
                MenuItem("Record", kRecord, KeyOf('R')),
                MenuItem("Retro Record", kRetroRecord, KeyOf('R'), kCommand | kOption),
                MenuItem("Metronome", kMetronome, KeyOf('M')),
                MenuItem("Input Quantize", kInputQuantize, KeyOf('K')),
                MenuItem("Song mode", kSongMode, KeyOf('S')),
                MenuItem("Return to zero", kReturnToZero, KeyOf('0')),
                MenuItem("Loop", kLoop, KeyOf('L')),
                MenuItem("Panic", kPanic, KeyOf('P'), kShift | kCommand)});
}

void KeyboardAccelerator::ConstructViewMenu(VAppMenuRequestorList& menus)
{
    // The digits 1 to 9 follow the order of the panels in this menu, and 0 is taken by the
    // transport's return to zero. The reset items reuse 1 and 2, so control and option are what
    // keep them apart from the browser and Quellix panels.
    AppendMenu(menus, "View",
               {MenuItem("Browser", kBrowserPanel, KeyOf('1')),
                MenuItem("Quellix", kQuellixPanel, KeyOf('2')),
                Divider(),
                MenuItem("Pattern", kPatternPanel, KeyOf('3')),
                Divider(),
                MenuItem("Layer Mixer", kLayerMixerPanel, KeyOf('4')),
                MenuItem("Pad Mixer", kPadMixerPanel, KeyOf('5')),
                MenuItem("Mixer", kMixerPanel, KeyOf('6')),
                Divider(),
                MenuItem("Scenes", kScenesPanel, KeyOf('7')),
                MenuItem("Song", kSongPanel, KeyOf('8')),
                Divider(),
                MenuItem("Mapping", kMappingPanel, KeyOf('9')),
                Divider(),
                Divider(),
                MenuItem("Reset UI size to default", kResetUISize, KeyOf('1'), kControl | kOption),
                MenuItem("Reset UI scale to 100%", kResetUIScale, KeyOf('2'), kControl | kOption)});
}
