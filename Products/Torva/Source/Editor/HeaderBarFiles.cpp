// The header bar's file menu and the open and save flows behind it, with the
// remembered dialog locations: one per kind, six per engine.
#include "HeaderBar.h"

#include "AllocationManager.h"
#include "AnalyticsHelper.h"
#include "CtrlButton.h"
#include "CtrlLabel.h"
#include "CtrlOptionMenu.h"
#include "CtrlRoot.h"
#include "Defines.h"
#include "Engine.h"
#include "FileDialog.h"
#include "FileTypes.h"
#include "IEditorDelegate.h"
#include "MessageType.h"
#include "Pad.h"
#include "Paths.h"
#include "RecentItemList.h"
#include "StepPattern.h"
#include "Torva.h"
#include "VFileManager.h"
#include "VRegistry.h"
#include "VString.h"
#include "VThread.h"

#include <cstdio>

using VCtrl::CtrlEvent;
using VCtrl::CtrlOptionMenu;
using VCtrl::FileDialog;
using VFoundation::SString;
using VFoundation::VObjectRef;

namespace {

namespace Ext {
constexpr const char* kPreset = Defines::kFileExtensionPreset;
constexpr const char* kEngine = Defines::kFileExtensionEngine;
constexpr const char* kKit = Defines::kFileExtensionKit;
constexpr const char* kPad = Defines::kFileExtensionPad;
constexpr const char* kPattern = Defines::kFileExtensionPattern;
constexpr const char* kBank = Defines::kFileExtensionPatternBank;
constexpr const char* kMIDI = Defines::kFileExtensionMIDI;
constexpr const char* kBinding = Defines::kFileExtensionBinding;
constexpr const char kVexoPreset[] = "VXO";
constexpr const char kVexoKit[] = "KIT";
constexpr const char kVexoPattern[] = "V01";
constexpr const char kVexoBank[] = "V24";
} // namespace Ext

constexpr const char kSaveTitle[] = "Please select the location to save to";
// No block for this long: the host has stopped, and only a drain on this
// thread can answer the lock.
constexpr double kNoBlockSeconds = 0.2;

// Expects a bare extension, not a path: callers first take it from the path with GetPathExtension
// or pass one of the Ext constants.
bool Is(const SString& extension, const char* kind)
{
    return FileTypes::DoesFileHaveExtension(extension, SString(kind));
}

// Adds the dot itself, so the extension must come without one: "Vexo files" with "VXO" gives "Vexo
// files.VXO".
SString Named(const char* name, const char* extension)
{
    return SString((std::string(name) + "." + extension).c_str());
}

SString Join(const SString& folder, const SString& name)
{
    SString path = folder;
    path.AppendPathComponent(name);
    return path;
}

std::vector<FileDialog::FileFilter> SingleFilter(const char* extension, const char* description)
{
    return FileDialog::FileFilter::GetSingleFilters(SString(extension), SString(description));
}

// The kind's own filter first, then all files.
std::vector<FileDialog::FileFilter> SaveFilters(const SString& extension, const SString& description)
{
    std::vector<FileDialog::FileFilter> filters = FileDialog::FileFilter::GetSingleFilters(extension, description);
    filters.push_back(FileDialog::FileFilter::GetAllFilesFilter());
    return filters;
}

// The usage label of a saved kind.
const char* SaveLabel(const SString& extension)
{
    // Searched from the top, the first match wins. A kind that is not listed, such as a mapping,
    // gets "-"; SaveMappings reports its own label instead of coming through here.
    const std::pair<const char*, const char*> labels[] = {
        {Ext::kPreset, "preset"}, {Ext::kEngine, "engine"}, {Ext::kKit, "kit"},
        {Ext::kPad, "pad"},       {Ext::kPattern, "pattern"}, {Ext::kBank, "pattern-bank"},
        {Ext::kMIDI, "pattern-as-midi"}};
    for (const auto& [kind, label] : labels)
        if (Is(extension, kind)) return label;
    return "-";
}

// Moves a location to a file that has really been saved or loaded. Clearing firstUse is what lets
// a later plain save go there without asking and what makes the "As..." rows appear in the file
// menu, so a path that was merely chosen must not pass through here.
void Take(HeaderBar::DialogPath& location, const SString& path)
{
    location.folder = path.GetDirectoryComponent();
    location.fileName = path.GetLastPathComponent();
    location.firstUse = false;
}

} // namespace

// --- the locations

void HeaderBar::SetupDialogPaths()
{
    // The user's own folder is used only if it exists and is a folder; a missing path, or a plain
    // file of that name, falls back to the default documents folder. The test is made once, and
    // every location below starts from the same root.
    SString root = Paths::GetUserLocalDocumentsPath();
    bool isFolder = false;
    if (!VFoundation::VFileManager::FileExistsAtPath(root, &isFolder) || !isFolder)
        root = Paths::GetDefaultUserDocumentsFolder();
    // Replaces the whole location, so firstUse goes back to true and the first save of each kind
    // asks, even if a file with the default name already exists.
    const auto at = [&root](DialogPath& location, const SString& name) {
        location = DialogPath{root, name, true};
    };
    at(m_presetPath, Named("My Preset", Ext::kPreset));
    at(m_mappingPath, Named("My Mapping", Ext::kBinding));
    at(m_vexoPath, Named("Vexo files", Ext::kVexoPreset));
    for (size_t i = 0; i < m_enginePaths.size(); ++i)
    {
        // Each engine gets its own six names. Only the engine's name carries a number, counted
        // from one: index 0 gives "My Engine 1" and index 7 gives "My Engine 8". Kits, pads and
        // patterns start with the same name in every engine.
        PathInfo& info = m_enginePaths[i];
        char engine[64];
        std::snprintf(engine, sizeof engine, "My Engine %d.%s", static_cast<int>(i) + 1, Ext::kEngine);
        at(info.engine, SString(engine));
        at(info.kit, Named("My Kit", Ext::kKit));
        at(info.pad, Named("My Pad", Ext::kPad));
        at(info.pattern, Named("My Pattern", Ext::kPattern));
        at(info.patternBank, Named("My Pattern Bank", Ext::kBank));
        at(info.midiPattern, Named("My MIDI Pattern", Ext::kMIDI));
    }
}

// The result is always a valid index into m_enginePaths. 3 stays 3; -1 or 8 asks the delegate for
// its current engine; with no delegate, or if the delegate's answer is itself outside 0..7, it is
// 0. CurrentEnginePaths relies on this by passing -1.
size_t HeaderBar::EngineOrCurrent(int engine) const
{
    if (engine < 0 || engine >= kEngines) engine = m_delegate ? m_delegate->GetCurrentEngineIndex() : 0;
    return static_cast<size_t>(engine >= 0 && engine < kEngines ? engine : 0);
}

// The extension alone decides which location moves. Native presets and kits come first because
// they also change a label; the other kinds only move their location. A file whose extension
// matches nothing leaves everything as it was.
void HeaderBar::UpdatePath(const VFoundation::VString& loaded, int engine)
{
    const SString path(loaded);
    const SString extension = path.GetPathExtension();
    PathInfo& info = m_enginePaths[EngineOrCurrent(engine)];
    const std::pair<const char*, DialogPath*> plain[] = {
        {Ext::kEngine, &info.engine},   {Ext::kPad, &info.pad},          {Ext::kMIDI, &info.midiPattern},
        {Ext::kPattern, &info.pattern}, {Ext::kBank, &info.patternBank}};
    // These share the locations of the native kinds, so a remembered file name can carry an older
    // extension. PlainSavePath has to check for that before it reuses the name.
    const std::pair<const char*, DialogPath*> older[] = {{Ext::kVexoPreset, &m_presetPath},
                                                         {Ext::kVexoKit, &info.kit},
                                                         {Ext::kVexoPattern, &info.pattern},
                                                         {Ext::kVexoBank, &info.patternBank}};
    if (Is(extension, Ext::kPreset))
    {
        Take(m_presetPath, path);
        ShowPresetName(m_presetPath.fileName);
        return;
    }
    if (Is(extension, Ext::kKit))
    {
        Take(info.kit, path);
        ShowKitFileName(info.kit.fileName);
        return;
    }
    for (const auto& [kind, location] : plain)
        if (Is(extension, kind))
        {
            Take(*location, path);
            return;
        }
    // An older product's file: its kind's location, and the older files' one.
    for (const auto& [kind, location] : older)
        if (Is(extension, kind))
        {
            Take(*location, path);
            Take(m_vexoPath, path);
            return;
        }
}

void HeaderBar::ShowPresetName(const SString& fileName)
{
    // The host gets the same name as the label, without the extension, and gets it even when the
    // skin has no preset label.
    const SString name = fileName.CopyWithPathExtensionDeleted();
    if (m_presetLabel) m_presetLabel->SetValue(VFoundation::VString(name));
    UpdateHostName(name);
}

void HeaderBar::ShowKitFileName(const SString& fileName)
{
    if (m_kitLabel) m_kitLabel->SetValue(VFoundation::VString(fileName.CopyWithPathExtensionDeleted()));
}

// --- the menu

void HeaderBar::PostFileCommand(uint32_t type)
{
    // A menu choice travels as an editor message, the same way as a request from elsewhere, and
    // the queue is drained at once on this thread so the dialog opens without waiting for a tick.
    // With no port, or when the queue refuses the message, the command is run directly.
    IEditorDelegate::Port* port = m_delegate ? m_delegate->GetMessagePort() : nullptr;
    // A full queue must not swallow the click.
    if (!port || !port->PostGlobalMessageToEditor(type, {}))
    {
        HandleFileCommand(type);
        return;
    }
    port->ProcessEditorMessages();
}

void HeaderBar::ShowFileMenu()
{
    // Both are needed: the root supplies the menu, and the button's parent is what it is placed
    // in. A skin without the load button therefore has no file menu, and the call does nothing.
    VCtrl::CtrlRoot* root = GetRoot();
    VCtrl::Ctrl* parent = m_loadButton ? m_loadButton->GetParent() : nullptr;
    if (!root || !parent) return;
    VObjectRef<CtrlOptionMenu> menu = root->GetOptionMenu(true, true, true, nullptr);
    if (!menu) return;
    // Makes the handler for a row. The type is captured by value because the handler runs when the
    // row is chosen, long after this function has returned.
    const auto post = [this](uint32_t type) { return [this, type](const CtrlEvent&) { PostFileCommand(type); }; };
    const auto item = [](CtrlOptionMenu& into, const char* title, VCtrl::Ctrl::EventFunction action) {
        into.AddItem(SString(title), std::move(action), true, nullptr);
    };
    namespace MT = MessageType;

    item(*menu, "Open Preset", post(MT::e_updateOpenPreset));
    AllocationManager* hub = m_delegate ? m_delegate->GetAllocationManager() : nullptr;
    // An empty list gets no submenu at all, rather than one that opens with nothing in it.
    if (hub && hub->GetRecentPresetList().GetNumberOfItems() > 0)
    {
        auto recent = VFoundation::MakeRef<CtrlOptionMenu>(menu.get(), nullptr);
        const auto& list = hub->GetRecentPresetList();
        for (int i = 0; i < list.GetNumberOfItems(); ++i)
        {
            // A copy, which the row's handler keeps: the row loads the file it showed even if the
            // recent list changes while the menu is open.
            const SString path = list.GetItem(i);
            // A file gone meanwhile is still offered: the hub reports it.
            item(*recent, path.GetLastPathComponent().CString(), [hub, path](const CtrlEvent&) {
                hub->DoLoadFile(VFoundation::VString(path), 0, 0, 0, 0, false, true, false, false);
            });
        }
        menu->AddSubMenu(SString("Open Recent"), recent, true, nullptr);
    }
    item(*menu, "Open Engine", post(MT::e_updateOpenEngine));
    item(*menu, "Open Kit", post(MT::e_updateOpenKit));

    auto openOthers = VFoundation::MakeRef<CtrlOptionMenu>(menu.get(), nullptr);
    item(*openOthers, "Open Pad", post(MT::e_updateOpenPad));
    item(*openOthers, "Open Pattern Bank", post(MT::e_updateOpenPatternBank));
    item(*openOthers, "Open Pattern", post(MT::e_updateOpenPattern));
    item(*openOthers, "Open Pattern From MIDI", post(MT::e_updateOpenPatternAsMIDI));
    // The older kinds have no entry in HandleFileCommand's table, so their rows call Load directly
    // instead of posting a message. The engine's location is looked up inside the handler, so it
    // belongs to the engine that is current when the row is chosen.
    item(*openOthers, "Open Vexo Preset", [this](const CtrlEvent&) {
        Load(SString(Ext::kVexoPreset), SString("Vexo preset files"), SString("Vexo preset"), m_vexoPath);
    });
    item(*openOthers, "Open Vexo Kit", [this](const CtrlEvent&) {
        Load(SString(Ext::kVexoKit), SString("Vexo kit files"), SString("Vexo kit"), CurrentEnginePaths().kit);
    });
    item(*openOthers, "Open Vexo Pattern Bank", [this](const CtrlEvent&) {
        Load(SString(Ext::kVexoBank), SString("Vexo pattern bank files"), SString("Vexo pattern bank"),
             CurrentEnginePaths().patternBank);
    });
    item(*openOthers, "Open Vexo Pattern", [this](const CtrlEvent&) {
        Load(SString(Ext::kVexoPattern), SString("Vexo pattern files"), SString("Vexo pattern"),
             CurrentEnginePaths().pattern);
    });
    item(*openOthers, "Open Mappings", post(MT::e_updateOpenBindings));
    menu->AddSubMenu(SString("Open others..."), openOthers, true, nullptr);

    menu->AddDivider();
    // Until a kind has been saved or loaded, its plain save opens the dialog anyway, so an "As..."
    // row would do the same thing twice. The engine and kit rows depend on the current engine:
    // after a switch of engine the rebuilt menu may offer different ones.
    const PathInfo& current = CurrentEnginePaths();
    item(*menu, "Save Preset", post(MT::e_updateSavePreset));
    if (!m_presetPath.firstUse) item(*menu, "Save Preset As...", post(MT::e_updateSavePresetAs));
    item(*menu, "Save Engine", post(MT::e_updateSaveEngine));
    if (!current.engine.firstUse) item(*menu, "Save Engine As...", post(MT::e_updateSaveEngineAs));
    item(*menu, "Save Kit", post(MT::e_updateSaveKit));
    if (!current.kit.firstUse) item(*menu, "Save Kit As...", post(MT::e_updateSaveKitAs));

    // No "As..." rows here: HandleFileCommand marks the pad, pattern and MIDI saves as saveAs, and
    // SaveMappings opens its dialog on each call.
    auto saveOthers = VFoundation::MakeRef<CtrlOptionMenu>(menu.get(), nullptr);
    item(*saveOthers, "Save Pad", post(MT::e_updateSavePad));
    item(*saveOthers, "Save Pattern Bank", post(MT::e_updateSavePatternBank));
    item(*saveOthers, "Save Pattern", post(MT::e_updateSavePattern));
    item(*saveOthers, "Save Pattern As MIDI", post(MT::e_updateSavePatternAsMIDI));
    item(*saveOthers, "Save Mappings", post(MT::e_updateSaveBindings));
    menu->AddSubMenu(SString("Save others..."), saveOthers, true, nullptr);

    menu->SetIsAttachedMenu();
    // The menu's top left corner goes to the button's bottom left corner: a button at X 10, Y 4
    // with a height of 20 opens it at (10, 24).
    menu->Appear({m_loadButton->X(), m_loadButton->Y() + m_loadButton->Height()}, parent, 0);
}

// Returns true when the type was a file command, so the caller knows the message is used up. That
// holds even if nothing came of it, for instance when a save finds no instrument. The range test
// needs the file commands to stay together in the message enum, between the two named ends.
bool HeaderBar::HandleFileCommand(uint32_t type)
{
    namespace MT = MessageType;
    // Every editor message passes here first.
    if (type < MT::e_updateOpenPreset || type > MT::e_updateSaveBindings) return false;
    struct Open
    {
        uint32_t type;
        const char* extension;
        const char* description;
        const char* noun;
        // A pointer to a member instead of a pointer to a location: it is applied to the engine
        // that is current when the command runs, so one row serves all eight engines.
        DialogPath PathInfo::*location; // null: the preset's
    };
    const Open opens[] = {
        {MT::e_updateOpenPreset, Ext::kPreset, "Torva preset files", "preset", nullptr},
        {MT::e_updateOpenEngine, Ext::kEngine, "Torva engine files", "engine", &PathInfo::engine},
        {MT::e_updateOpenKit, Ext::kKit, "Torva kit files", "kit", &PathInfo::kit},
        {MT::e_updateOpenPad, Ext::kPad, "Torva Pad files", "pad", &PathInfo::pad},
        {MT::e_updateOpenPatternBank, Ext::kBank, "Torva PatternBank files", "pattern bank", &PathInfo::patternBank},
        {MT::e_updateOpenPattern, Ext::kPattern, "Torva Pattern files", "pattern", &PathInfo::pattern},
        {MT::e_updateOpenPatternAsMIDI, Ext::kMIDI, "Torva PatternAsMIDI files", "MIDI", &PathInfo::midiPattern},
    };
    for (const Open& open : opens)
        if (open.type == type)
        {
            Load(SString(open.extension), SString(open.description), SString(open.noun),
                 open.location ? CurrentEnginePaths().*open.location : m_presetPath);
            return true;
        }

    using Write = bool (ISerializationDelegate::*)(const SString&);
    struct SaveCommand
    {
        uint32_t type;
        const char* extension;
        const char* description;
        DialogPath PathInfo::*location;
        // Called through the serialization interface, so the two rows of a kind, plain and
        // "As...", share one writer and differ in saveAs alone.
        Write write;
        bool saveAs;
    };
    const SaveCommand saves[] = {
        {MT::e_updateSaveEngine, Ext::kEngine, "Torva engine files", &PathInfo::engine,
         &ISerializationDelegate::SerializeCurrentEngine, false},
        {MT::e_updateSaveEngineAs, Ext::kEngine, "Torva engine files", &PathInfo::engine,
         &ISerializationDelegate::SerializeCurrentEngine, true},
        {MT::e_updateSaveKit, Ext::kKit, "Torva kit files", &PathInfo::kit, &ISerializationDelegate::SerializeCurrentKit,
         false},
        {MT::e_updateSaveKitAs, Ext::kKit, "Torva kit files", &PathInfo::kit,
         &ISerializationDelegate::SerializeCurrentKit, true},
        {MT::e_updateSavePad, Ext::kPad, "Torva pad files", &PathInfo::pad, &ISerializationDelegate::SerializeCurrentPad,
         true},
        {MT::e_updateSavePatternBank, Ext::kBank, "Torva pattern bank files", &PathInfo::patternBank,
         &ISerializationDelegate::SerializeCurrentPatternBank, true},
        {MT::e_updateSavePattern, Ext::kPattern, "Torva pattern files", &PathInfo::pattern,
         &ISerializationDelegate::SerializeCurrentPattern, true},
        // The pattern's location: a MIDI file is one more form of the pattern.
        {MT::e_updateSavePatternAsMIDI, Ext::kMIDI, "Standard MIDI File", &PathInfo::pattern,
         &ISerializationDelegate::SerializeCurrentPattern, true},
    };
    for (const SaveCommand& save : saves)
        if (save.type == type)
        {
            // The writers in the table are members of the interface, so the instrument is used as
            // that type. The lambda below copies the pointer and the chosen member, because the
            // dialog may answer after this function and its local table are gone.
            ISerializationDelegate* writer = m_torva;
            if (writer)
                SaveThen(SString(save.extension), SString(save.description), CurrentEnginePaths().*save.location,
                         [writer, write = save.write](const SString& path) { return (writer->*write)(path); },
                         save.saveAs, {});
            return true;
        }

    // What is left does not fit the tables: a preset save must also mark the instrument as saved,
    // and mappings have no engine and their own flows. A number within the range that no case
    // knows is handed back as not handled.
    switch (type)
    {
    case MT::e_updateSavePreset: SavePresetThen(false); return true;
    case MT::e_updateSavePresetAs: SavePresetThen(true); return true;
    case MT::e_updateOpenBindings: OpenMappings(); return true;
    case MT::e_updateSaveBindings: SaveMappings(); return true;
    default: return false;
    }
}

// --- opening

void HeaderBar::Load(const SString& extension, const SString& filterDescription, const SString& noun,
                     DialogPath& location)
{
    // The noun completes the sentence: "kit" gives "Please choose the kit to load".
    const SString title(("Please choose the " + noun.StdString() + " to load").c_str());
    // The dialog shows in the editor's window and answers later; the
    // location is one of this bar's, which the dialog holds.
    FileDialog::RunOpenFileDialog(this, title, location.folder,
                                  FileDialog::FileFilter::GetSingleFilters(extension, filterDescription), SString(),
                                  [this, &location](bool confirmed, const SString& chosen) {
                                      // A cancel leaves the location as it was, so the next dialog
                                      // opens in the same folder.
                                      if (confirmed) LoadChosen(chosen, location);
                                  });
}

void HeaderBar::LoadChosen(const SString& chosen, DialogPath& location)
{
    // Only the name and folder move, not firstUse. On a first load, choosing a file is therefore
    // not yet enough for a plain save to write over it; UpdatePath clears the flag when the file
    // is reported as loaded.
    location.fileName = chosen.GetLastPathComponent();
    location.folder = chosen.GetDirectoryComponent();
    AllocationManager* hub = m_delegate ? m_delegate->GetAllocationManager() : nullptr;
    if (!hub) return;
    // The hub came from m_delegate, so the delegate is known to be there. The current engine, pad
    // and pattern go along as the place for the file.
    hub->DoLoadFile(VFoundation::VString(chosen), m_delegate->GetCurrentEngineIndex(),
                    m_delegate->GetCurrentPadOfCurrentEngineIndex(), -1,
                    m_delegate->GetCurrentPatternOfCurrentEngineIndex(), false, true, false, false);
}

// --- saving

void HeaderBar::ProposeName(const SString& extension, SString& name) const
{
    // The name comes in as the remembered file name and is changed in place. Presets and engines
    // have no branch below, so they keep the remembered name; that is what lets their plain save
    // find the same file again. Names taken from the instrument come without the kind's extension.
    if (!m_delegate) return;
    const int engineIndex = m_delegate->GetCurrentEngineIndex();
    const Engine* engine = m_delegate->GetEngine(engineIndex);
    const auto keepUnlessEmpty = [&name](const char* proposed) {
        // A null or empty name from the instrument never wipes out the remembered one.
        if (proposed && *proposed) name = SString(proposed);
    };
    if (Is(extension, Ext::kKit))
    {
        // For a kit the remembered name wins. The kit's own name is tried only when there is none,
        // and the engine's name after that.
        if (!name.IsEmpty() || !engine) return;
        keepUnlessEmpty(engine->GetKitName().CString());
        if (name.IsEmpty()) keepUnlessEmpty(engine->GetName().CString());
    }
    else if (Is(extension, Ext::kPad))
    {
        const VObjectRef<Pad> pad = m_delegate->GetPad(engineIndex, m_delegate->GetCurrentPadOfCurrentEngineIndex());
        // A pad named after its sample ("Snare 02.wav") is proposed as "Snare 02".
        if (pad) keepUnlessEmpty(SString(pad->GetName().CString()).CopyWithPathExtensionDeleted().CString());
    }
    else if (Is(extension, Ext::kBank))
    {
        // An engine called "Bass" proposes "Bass Pattern bank". An unnamed engine, or none, keeps
        // the remembered name rather than proposing a bare " Pattern bank".
        if (engine && *engine->GetName().CString())
            name = SString((std::string(engine->GetName().CString()) + " Pattern bank").c_str());
    }
    else if (Is(extension, Ext::kPattern) || Is(extension, Ext::kMIDI))
    {
        // A pattern saved as MIDI is proposed under the same name as the pattern itself.
        if (const StepPattern* pattern =
                m_delegate->GetPattern(engineIndex, m_delegate->GetCurrentPatternOfCurrentEngineIndex()))
            keepUnlessEmpty(pattern->GetNameOfPattern().CString());
    }
}

bool HeaderBar::PlainSavePath(const SString& extension, const DialogPath& location, bool saveAs, SString& path) const
{
    // The meaning of path depends on the result: with true it is a full path to write to, with
    // false just a file name for the dialog, without its folder.
    const SString folder = location.folder;
    SString name = location.fileName;
    ProposeName(extension, name);
    // A remembered older product's file ("Drums.KIT") is never written over
    // in the new format: such a name always goes through the dialog.
    const bool ownKind = Is(name.GetPathExtension(), extension.CString());
    // The file must still be on disk. If it was deleted or moved, or a folder now has its name,
    // the save asks again instead of quietly creating a file in the old place.
    bool isFolder = false;
    if (!saveAs && !location.firstUse && ownKind &&
        VFoundation::VFileManager::FileExistsAtPath(Join(folder, name), &isFolder) && !isFolder)
    {
        path = Join(folder, name);
        return true;
    }
    path = name;
    // The extension is swapped only on the remembered name: "Drums.KIT" is offered as "Drums" with
    // the native kit extension. A name proposed by the instrument may hold a dot of its own, so a
    // pattern called "Beat 1.5" stays whole instead of losing its ".5".
    if (!ownKind && !name.GetPathExtension().IsEmpty() && name == location.fileName)
        path = Named(name.CopyWithPathExtensionDeleted().CString(), extension.CString());
    return false;
}

bool HeaderBar::WriteSaved(const SString& extension, DialogPath& location, const SaveFunction& save,
                           const SString& path, bool inWindow)
{
    // A missing save function counts as a failed write. Returning here, before anything else is
    // touched, keeps the location, the labels and the recent list on the last file that was
    // written.
    if (!save || !save(path))
    {
        if (inWindow)
            FileDialog::AlertBox(this, kSaveFailedText);
        else
            FileDialog::AlertBox(kSaveFailedText);
        return false;
    }
    // Must come before the labels: both read the new name from location.fileName.
    Take(location, path);
    if (Is(extension, Ext::kPreset))
    {
        if (AllocationManager* hub = m_delegate ? m_delegate->GetAllocationManager() : nullptr)
        {
            // The list is stored right after the new entry goes in, so it does not depend on an
            // orderly shutdown. Without a hub this step is skipped and the preset name is still
            // shown.
            auto& recent = hub->GetRecentPresetList();
            recent.AddItemToList(path);
            VFoundation::VRegistry store{SString(Defines::kRegistryRoot)};
            recent.SaveToRegistry(SString(AllocationManager::kRecentPresetsKey), store);
        }
        ShowPresetName(location.fileName);
    }
    else if (Is(extension, Ext::kKit))
        ShowKitFileName(location.fileName);
    AnalyticsHelper::SubmitHit("data.save", SaveLabel(extension), -1);
    return true;
}

bool HeaderBar::Save(const SString& extension, const SString& filterDescription, DialogPath& location,
                     const SaveFunction& save, bool saveAs, bool* cancelled)
{
    // Carries the proposal into the dialog and the chosen path out of it. The dialog runs only if
    // PlainSavePath returned false; otherwise path is already complete.
    SString path;
    if (!PlainSavePath(extension, location, saveAs, path) &&
        !FileDialog::RunSaveFileDialogWithForcedExtension(SString(kSaveTitle), location.folder,
                                                          SaveFilters(extension, filterDescription), path, extension))
    {
        // Set to true on a cancel and otherwise not touched, so a caller must start it at false to
        // tell a cancel from a failed write.
        if (cancelled) *cancelled = true;
        return false;
    }
    return WriteSaved(extension, location, save, path, false);
}

void HeaderBar::SaveThen(const SString& extension, const SString& filterDescription, DialogPath& location,
                         const SaveFunction& save, bool saveAs, SaveDone done)
{
    SString path;
    if (PlainSavePath(extension, location, saveAs, path))
    {
        // With no question to ask, the write happens here and done is called before SaveThen
        // returns. Callers must not count on done coming later.
        const bool saved = WriteSaved(extension, location, save, path, true);
        if (done) done(saved, false);
        return;
    }
    // The extension, the save function and done are copied into the callback, since the caller's
    // own may be temporaries. The location is held by reference and must outlive the dialog, so
    // pass a member of this bar, not a local.
    FileDialog::RunSaveFileDialogWithForcedExtension(
        this, SString(kSaveTitle), location.folder, SaveFilters(extension, filterDescription), path, extension,
        [this, extension, &location, save, done = std::move(done)](bool confirmed, const SString& chosen) {
            // Three outcomes reach done: (true, false) when written, (false, false) when the write
            // failed and (false, true) when cancelled. A cancel never gets as far as the writer.
            const bool saved = confirmed && WriteSaved(extension, location, save, chosen, true);
            if (done) done(saved, !confirmed);
        });
}

bool HeaderBar::SavePreset(bool saveAs)
{
    ISerializationDelegate* writer = m_torva;
    if (!writer) return false;
    bool cancelled = false;
    const bool saved =
        Save(SString(Ext::kPreset), SString("Torva preset files"), m_presetPath,
             [writer](const SString& path) { return writer->SerializeCurrentState(path); }, saveAs, &cancelled);
    // A cancel and a failed write look the same to the caller: both mean the state is not on disk,
    // so neither may reach DidSave.
    if (!saved || cancelled) return false;
    m_torva->DidSave();
    return true;
}

void HeaderBar::SavePresetThen(bool saveAs, std::function<void(bool saved)> done)
{
    ISerializationDelegate* writer = m_torva;
    if (!writer)
    {
        // Done is told even when there is nothing to save with, so a caller waiting for the answer
        // is not left hanging.
        if (done) done(false);
        return;
    }
    SaveThen(SString(Ext::kPreset), SString("Torva preset files"), m_presetPath,
             [writer](const SString& path) { return writer->SerializeCurrentState(path); }, saveAs,
             [this, done = std::move(done)](bool saved, bool cancelled) {
                 // DidSave waits for the answer: calling it when the dialog opens would mark the
                 // instrument as saved although the user may still cancel.
                 const bool written = saved && !cancelled && m_torva;
                 if (written) m_torva->DidSave();
                 if (done) done(written);
             });
}

// --- mappings

void HeaderBar::SaveMappings()
{
    // Does not go through PlainSavePath: a mapping save asks each time, and the remembered file
    // supplies just the folder and the proposed name.
    if (!m_torva) return;
    FileDialog::RunSaveFileDialogWithForcedExtension(
        this, SString(kSaveTitle), m_mappingPath.folder,
        SaveFilters(SString(Ext::kBinding), SString("Torva mapping File")), m_mappingPath.fileName,
        SString(Ext::kBinding), [this](bool confirmed, const SString& path) {
            if (!confirmed || !m_torva) return;
            // One function does both directions: false as the second argument saves the bindings,
            // true, as in LoadMappings, loads them.
            if (!m_torva->SerializeBindingMap(path, false))
            {
                FileDialog::AlertBox(this, kSaveFailedText);
                return;
            }
            Take(m_mappingPath, path);
            AnalyticsHelper::SubmitHit("data.save", "mappings", -1);
        });
}

void HeaderBar::OpenMappings()
{
    FileDialog::RunOpenFileDialog(this, SString("Please choose the mapping file to load"), m_mappingPath.folder,
                                  SingleFilter(Ext::kBinding, "Torva mapping files"), SString(),
                                  [this](bool confirmed, const SString& chosen) {
                                      if (confirmed) LoadMappings(chosen);
                                  });
}

void HeaderBar::LoadMappings(const SString& chosen)
{
    // HoldAudioSide and ReleaseAudioSide use the delegate, the port and the instrument without
    // testing them, so all three are checked here first.
    IEditorDelegate::Port* port = m_delegate ? m_delegate->GetMessagePort() : nullptr;
    if (!m_torva || !port) return;
    // The alerts wait for the user: shown only once the audio side is back.
    if (!HoldAudioSide())
    {
        FileDialog::AlertBox(this, kNoSynthControlText);
        return;
    }
    // The result is kept and reported further down: an alert at this point would keep the audio
    // side held until the user closed it.
    const bool loaded = m_torva->SerializeBindingMap(chosen, true);
    ReleaseAudioSide(true);
    // Sent after a failed load as well, and after the release, so listeners look at the bindings
    // with the audio side running again.
    port->PostGlobalMessageToEditor(MessageType::e_updateBindingChanged, {});
    if (!loaded) FileDialog::AlertBox(this, kMappingLoadFailedText);
    m_mappingPath.fileName = chosen.GetLastPathComponent();
    m_mappingPath.folder = chosen.GetDirectoryComponent();
    AnalyticsHelper::SubmitHit("data.open", "mappings", -1);
}

// Takes the hold in two steps, first the token and then the lock that the drain of the synth queue
// has to answer. On true the caller must call ReleaseAudioSide(true); on false everything has
// already been given back.
bool HeaderBar::HoldAudioSide()
{
    IEditorDelegate::Port* port = m_delegate->GetMessagePort();
    // The token and the lock share the checks. While the host plays no
    // blocks nothing drains but this thread's fallback drain.
    int checks = 0;
    // Six sleeps of 125 ms in all, so the editor thread waits at most about 750 ms plus the
    // drains. The seventh failed check gives up. The count runs on between the two waits: if the
    // token took two sleeps, the lock has four left.
    const auto waitFor = [&](const auto& ready) {
        for (;;)
        {
            if (ready()) return true;
            // The limit is 0.2 s: with the last block 0.15 s ago the audio thread is left to
            // answer, at 0.25 s this thread drains the queue itself. The condition is then tested
            // again at once, which saves a sleep when that drain answered the lock.
            if (Torva::WallClockSeconds() - m_delegate->GetLastProcessTime() > kNoBlockSeconds)
            {
                m_torva->RunFallbackDrain();
                if (ready()) return true;
            }
            if (++checks > kSynthLockChecks) return false;
            VFoundation::VThread::Sleep(kSynthLockSleepMs);
        }
    };
    // Without the token nothing has been posted yet, so there is nothing to undo.
    if (!waitFor([this] { return m_torva->TryTakeHoldToken(); })) return false;
    if (port->PostMessageToSynth(MessageType::e_lockSynthThread, {}, {}) &&
        waitFor([this] { return m_torva->IsSynthThreadLocked() && m_torva->IsAudioSideHeld(); }))
        return true;
    // Reached with the token in hand, whether the queue refused the lock or nobody answered in
    // time. Returning without this would keep the token and could leave a late lock with no unlock
    // behind it.
    ReleaseAudioSide(false);
    return false;
}

void HeaderBar::ReleaseAudioSide(bool held)
{
    IEditorDelegate::Port* port = m_delegate->GetMessagePort();
    // The result is kept because a full queue can refuse the unlock; the held branch then has to
    // clear the lock by hand.
    const bool unlockPosted = port->PostMessageToSynth(MessageType::e_unlockSynthThread, {}, {});
    port->PostGlobalMessageToEditor(MessageType::e_removeDialog, {});
    // Held (or answered late, after the checks): the audio thread reads no
    // queue now, so this thread's own drain carries out the unlock and stops
    // right after it. Never answered: the lock and the unlock wait in the
    // queue for the audio thread, which may be reading it.
    if (held || (m_torva->IsSynthThreadLocked() && m_torva->IsAudioSideHeld()))
    {
        // Must run before the token goes back, while this thread is still the one allowed to read
        // the queue.
        m_torva->ProcessMessages();
        // An unlock the queue refused must not leave the audio side silent.
        if (!unlockPosted) m_torva->SetSynthThreadLocked(false);
    }
    // Given back on every path, held or not, because HoldAudioSide calls this function only after
    // it has taken the token.
    m_torva->GiveBackHoldToken();
    // Answered in the instant before the token went back: the drain that
    // answered stopped there and the locked-out blocks read nothing. No one
    // holds the audio side, so the synth lock makes this thread the reader.
    if (m_torva->IsSynthThreadLocked() && !m_torva->IsAudioSideHeld()) m_torva->RunFallbackDrain();
}
