// The slot editor's presets and clipboard: the preset part of the type menu,
// loading, stepping, reverting and saving presets, and cut, copy and paste
// of the whole slot. Preset files come from shared folders and other
// people's machines: a file is read whole and checked before anything is
// posted, and every cell it holds is clamped on the way in. Editor thread.

#include "EffectPanel.h"

#include "Clipboard.h"
#include "CtrlButton.h"
#include "CtrlEvent.h"
#include "CtrlKnob.h"
#include "CtrlOptionMenu.h"
#include "CtrlPolyPlot.h"
#include "CtrlPopupButton.h"
#include "CtrlQuellixKnob.h"
#include "CtrlRoot.h"
#include "EffectParams.h"
#include "EffectSlotDefaults.h"
#include "FileDialog.h"
#include "IEditorDelegate.h"
#include "Message.h"
#include "MessageType.h"
#include "NodeValues.h"
#include "Paths.h"
#include "SelfSerializableObject.h"
#include "SerializationNode.h"
#include "UndoAllocator.h"
#include "UndoManager.h"
#include "UndoObject.h"
#include "VFileManager.h"
#include "VFixedString.h"
#include "VLog.h"
#include "VObjectWrapper.h"
#include "VXMLFile.h"

#include <algorithm>

using VCtrl::Ctrl;
using VCtrl::CtrlEvent;
using VCtrl::FileDialog;
using VFoundation::SerializationNode;
using VFoundation::SString;
using VFoundation::SValue;
using VFoundation::VObjectRef;

namespace {

using EffectMessage = VMessaging::TMessage<4, 4>;
using MainMessage = VMessaging::TMessage<6, 3>;
using ParamsWrapper = VFoundation::VObjectWrapper<EffectParams>;

constexpr char kLoadedPresetUndo[] = "Loaded effect preset";
constexpr char kPastedEffectUndo[] = "Pasted effect";
// The number tells which check in DoLoadPreset failed: 1 when the XML does not load, 2 when the
// file has no child that stands for an effect, 3 when that child is of another class.
constexpr char kCorruptAlert[] = "Failed to load the file %s. The file appears corrupt [%d]";
// The first name is the slot's type, the second is the type text found in the file, shown as it
// stands even when it matches no known type.
constexpr char kWrongTypeAlert[] = "The preset chosen is not a %s preset, it is a %s preset!";
constexpr char kSaveFailedAlert[] =
    "Failed to save to file, Please check the run time log for more detailed information";
constexpr char kOverwriteDefaultQuestion[] = "You already have a default preset. Would you like to overwrite it?";
constexpr char kEmptyClipboardAlert[] = "No effect on the clipboard!";
constexpr char kSaveTitle[] = "Please select the location to save to";
constexpr char kFilterLabel[] = "Torva FX preset files";
constexpr char kNewPresetName[] = "New Preset";
constexpr char kEffectNodeName[] = "Effect";

// The redo side of the entries recorded here: none, from an object that
// outlives every slot editor (the entries outlive them).
class NoPresetRedo final : public IRedoProvider
{
public:
    VObjectRef<UndoObject> GetRedoObject(const UndoObject&) override { return {}; }
};

// The local static is built on the first call and is the same object afterwards. Entries are given
// its address, so the provider must never become a member of a panel or a temporary.
NoPresetRedo& PresetRedoProvider()
{
    static NoPresetRedo provider;
    return provider;
}

SString TypeFolder(const SString& root, Effect::EEffectType type)
{
    // An empty root stays empty. Appending to it would give the bare type name, a relative path
    // that callers testing for an empty folder would take for a real one.
    return root.IsEmpty() ? SString() : root.CopyWithPathComponentAppended(Effect::EffectTypeToString(type));
}

bool HasEffect(const VObjectRef<Effect>& effect)
{
    // A slot can be empty in two ways, with no effect object or with one of type kNoEffect, and
    // both count as empty here.
    return effect && effect->GetEffectType() != Effect::kNoEffect;
}

// The child that stands for the effect: named "Effect", or the unnamed one
// our own saves and the factory presets write.
SerializationNode* PresetChild(SerializationNode& root)
{
    // The named child wins when both are present. The result is null when neither exists, which
    // the loader reports as corrupt file number 2.
    if (SerializationNode* named = root.GetChildWithInstanceName(SString(kEffectNodeName))) return named;
    return root.GetChildWithInstanceName(SString(""));
}

float SlotValue(const SerializationNode& node, const char* name, float fallback)
{
    // The fallback passes through the same clamp as the file's value: a stored 1.7 becomes 1.0 and
    // a stored -0.2 becomes 0.0.
    return std::clamp(NodeValues::FloatOr(node, SString(name), fallback), 0.0f, 1.0f);
}

bool HandlesItsOwnRightClick(const Ctrl* control)
{
    // A cast of a null pointer gives null, so a null control answers false. A new kind of control
    // with its own right-click menu has to be added here, or the slot's menu takes its click.
    return dynamic_cast<const VCtrl::CtrlButton*>(control) || dynamic_cast<const VCtrl::CtrlKnob*>(control) ||
           dynamic_cast<const VCtrl::CtrlPopupButton*>(control) ||
           dynamic_cast<const VCtrl::CtrlQuellixKnob*>(control) || dynamic_cast<const VCtrl::CtrlPolyPlot*>(control) ||
           dynamic_cast<const VCtrl::CtrlOptionMenu*>(control);
}

void Alert(Ctrl* owner, const SString& text)
{
    FileDialog::AlertBox(owner, text.CString());
}

} // namespace

// --- folders, labels, the menu's part

SString EffectPanel::UserPresetFolder(Effect::EEffectType type)
{
    return TypeFolder(Paths::GetUserEffectsPath(), type);
}

SString EffectPanel::FactoryPresetFolder(Effect::EEffectType type)
{
    return TypeFolder(Paths::GetSystemEffectsPath(), type);
}

// With the user folder "/U/Delay", the path "/U/Delay/Ping/Wide.ext" becomes "/Ping/Wide.ext",
// then "/Ping/Wide", then "Ping/Wide". The backslashes are replaced before the leading separator
// is taken off, so one deletion serves both kinds of path. A path under neither folder keeps its
// directories in the label.
SString EffectPanel::PresetLabel(const SString& path, const SString& userFolder, const SString& factoryFolder)
{
    SString label = path;
    if (!userFolder.IsEmpty()) label.DeletePrefix(userFolder);
    if (!factoryFolder.IsEmpty()) label.DeletePrefix(factoryFolder);
    label.DeletePathExtension();
    label.ReplaceChar('\\', '/');
    label.DeletePrefix("/");
    return label;
}

void EffectPanel::AddPresetItems(VCtrl::CtrlOptionMenu& menu, const std::vector<SString>& presets,
                                 const SString& userFolder, const SString& factoryFolder, const SString& current,
                                 const std::function<void(const SString&)>& load)
{
    // Lists each preset that does not lie under the excluded folder and tells whether it added
    // one, which decides the divider. An empty folder excludes nothing, so the group then holds
    // the whole list.
    const auto group = [&](const SString& excluded) {
        bool added = false;
        for (const SString& path : presets)
        {
            if (!excluded.IsEmpty() && path.HasPrefix(excluded, false)) continue;
            // The item copies both the callback and the path, because it is chosen after this
            // function has returned and its references have ended.
            menu.AddCheckItem(path == current, PresetLabel(path, userFolder, factoryFolder),
                              [load, path](const CtrlEvent&) { load(path); }, true);
            added = true;
        }
        return added;
    };
    // User presets are those outside the factory folder, and the other way.
    if (group(factoryFolder)) menu.AddDivider();
    group(userFolder);
    if (!presets.empty()) menu.AddDivider();
}

// For the list A, B, C: next from C gives A, and previous from A gives C. A current path that is
// not in the list gives A in both directions. A list of one gives that same entry again, so a step
// reloads it.
SString EffectPanel::AdjacentPreset(const std::vector<SString>& presets, const SString& current, bool next)
{
    if (presets.empty()) return SString();
    const auto found = std::find(presets.begin(), presets.end(), current);
    if (found == presets.end()) return presets.front();
    if (next) return found + 1 == presets.end() ? presets.front() : *(found + 1);
    return found == presets.begin() ? presets.back() : *(found - 1);
}

void EffectPanel::AddTypeSubMenus(VCtrl::CtrlOptionMenu& menu, const std::function<void(Effect::EEffectType)>& choose)
{
    for (int c = 0; c < Effect::kNumberOfCategories; ++c)
    {
        const auto category = static_cast<Effect::EEffectCategory>(c);
        auto sub = VFoundation::MakeRef<VCtrl::CtrlOptionMenu>(&menu, nullptr);
        // Starts at 1 because 0 stands for the empty slot, which is no choice in these menus. Each
        // category scans all the types, which keeps them in ascending number within it.
        for (int t = 1; t < Effect::kNumberOfEffectTypes; ++t)
        {
            const auto type = static_cast<Effect::EEffectType>(t);
            if (Effect::GetCategoryForEffect(type) != category) continue;
            sub->AddItem(SString(Effect::EffectTypeToString(type)), [choose, type](const CtrlEvent&) { choose(type); },
                         true, nullptr);
        }
        menu.AddSubMenu(SString(Effect::EffectCategoryToString(category)), sub, true, nullptr);
    }
}

// --- loading

void EffectPanel::DoLoadPreset(const SString& path)
{
    VObjectRef<Effect> effect = GetEffect();
    IEditorDelegate::Port* port = m_delegate ? m_delegate->GetMessagePort() : nullptr;
    if (!HasEffect(effect) || !port) return;
    const SString file = path.GetLastPathComponent();

    SerializationNode root(SString(SelfSerializableObject::kRootNodeName), SString(""), 1);
    if (!VFoundation::VXMLFile::Load(path, root))
        return Alert(this, SString::WithFormat<1024>(kCorruptAlert, file.CString(), 1));
    SerializationNode* child = PresetChild(root);
    if (!child) return Alert(this, SString::WithFormat<1024>(kCorruptAlert, file.CString(), 2));
    if (child->GetClassName() != SString(Effect::TheClass()->Name()))
        return Alert(this, SString::WithFormat<1024>(kCorruptAlert, file.CString(), 3));
    const Effect::EEffectType type = effect->GetEffectType();
    const SString& named = child->GetAttributeAsString(SString("EffectType"));
    // Types are compared by their text, so the strings of EffectTypeToString are part of the
    // preset format as well as folder names. Changing one makes existing files of that type fail
    // here.
    if (named != SString(Effect::EffectTypeToString(type)))
        return Alert(this, SString::WithFormat<1024>(kWrongTypeAlert, Effect::EffectTypeToString(type), named.CString()));

    // The message before anything changes: without one the slot keeps its
    // name and no entry names a load that never happened.
    VObjectRef<VMessaging::Message> message = port->GetMessage(EffectMessage::TheClass());
    if (!message)
    {
        VFoundation::VLog::Trace("EffectPanel: no message for the preset of slot %d, nothing changes\n", ID());
        return;
    }
    // Asked for before the name and the parameters change, so that it describes the slot as it
    // was. Without an allocator the entry stays null and the load goes on without undo.
    VObjectRef<UndoObject> entry;
    if (UndoAllocator* undo = m_delegate->GetUndoAllocator())
        undo->GetEffectUndo(entry, SString(kLoadedPresetUndo), m_engine, m_pad, m_layer, static_cast<unsigned>(ID()));
    if (entry) entry->SetRedoProvider(&PresetRedoProvider());

    // The full path is stored, not just the file name, because the next and previous steps and the
    // menu's check mark compare it with whole paths. The old name is kept in case the post fails.
    Effect::PresetNameRef name = VFoundation::MakeRef<VFoundation::VFixedString<260>>(path.CString());
    Effect::PresetNameRef previous;
    effect->SetNameOfCurrentPreset(name, previous);

    VObjectRef<ParamsWrapper> block = ParamsWrapper::NewTyped();
    Effect::Serialize(*child, VFoundation::ISerializable::kSerializeRestore, type, block->value);
    message->SetMessageType(MessageType::e_setAllFXParameters);
    message->SetMessageIndicies({m_engine, m_pad, m_layer, ID()});
    message->SetMessageValue(0, SValue(block.get()));
    // The message's value has to keep the block alive from here on. Dropping the local reference
    // before the post means this function no longer shares the block once the message is on its
    // way to the audio side.
    block.reset();
    if (!port->PostMessageToSynth(message))
    {
        VFoundation::VLog::Trace("EffectPanel: the queue is full, the preset of slot %d is dropped\n", ID());
        Effect::PresetNameRef discarded;
        effect->SetNameOfCurrentPreset(previous, discarded);
        // The entry was never given to the undo manager. It is emptied and let go, so the undo
        // list shows nothing for a load that was dropped.
        if (entry) entry->ClearMessage();
        return;
    }
    if (entry)
        if (UndoManager* manager = m_delegate->GetUndoManager()) manager->AddUndoObject(entry);

    // Left out of the file means the serializer's default, not half.
    DoSendEffectFloatMessageChange(MessageType::e_setFXMix, SlotValue(*child, "Mix", EffectSlotDefaults::kMix), 0);
    DoSendEffectFloatMessageChange(MessageType::e_setFXLevel,
                                   SlotValue(*child, "Level", EffectSlotDefaults::kOutputLevel), 0);
    DoSendEffectFloatMessageChange(MessageType::e_setFXTrim, SlotValue(*child, "Trim", EffectSlotDefaults::kInputTrim),
                                   0);
    SetEffectTypeText();
}

// The place in the list comes from the effect's stored preset path, so no index has to be kept in
// step with the folders. An empty list loads nothing.
void EffectPanel::DoLoadNextPreset()
{
    VObjectRef<Effect> effect = GetEffect();
    if (!HasEffect(effect)) return;
    const SString chosen = AdjacentPreset(Effect::GetPresetsForEffectType(effect->GetEffectType()),
                                          SString(effect->GetNameOfCurrentPreset().CString()), true);
    if (!chosen.IsEmpty()) DoLoadPreset(chosen);
}

// A current name that is not in the list, such as that of a deleted file, leads to the first
// preset here too, not to the last.
void EffectPanel::DoLoadPreviousPreset()
{
    VObjectRef<Effect> effect = GetEffect();
    if (!HasEffect(effect)) return;
    const SString chosen = AdjacentPreset(Effect::GetPresetsForEffectType(effect->GetEffectType()),
                                          SString(effect->GetNameOfCurrentPreset().CString()), false);
    if (!chosen.IsEmpty()) DoLoadPreset(chosen);
}

void EffectPanel::DoRevertToDefault()
{
    VObjectRef<Effect> effect = GetEffect();
    if (!HasEffect(effect)) return;
    const Effect::EEffectType type = effect->GetEffectType();
    // The order gives the user's file precedence. The first file that exists ends the search even
    // if it then fails to load: its alert is shown and the factory default is not tried. With
    // neither file present nothing happens.
    for (const SString& root : {Paths::GetUserEffectsPath(), Paths::GetSystemEffectsPath()})
    {
        const SString path = Effect::GetDefaultPresetPath(root, type);
        if (!path.IsEmpty() && VFoundation::VFileManager::FileExistsAtPath(path)) return DoLoadPreset(path);
    }
}

void EffectPanel::UpdateNextPreviousButtons()
{
    VObjectRef<Effect> effect = GetEffect();
    // With a single preset a step could only load the same file again, hence the minimum of two.
    // The result depends on the active state and on the preset list, so it has to be worked out
    // again after either changes, as the save paths do.
    const bool enabled = HasEffect(effect) && effect->IsActive() &&
                         Effect::GetPresetsForEffectType(effect->GetEffectType()).size() >= 2;
    for (VCtrl::CtrlButton* button : {m_previousButton, m_nextButton})
        if (button) button->SetUserEnableState(enabled);
}

// --- saving

void EffectPanel::SavePresetTo(const SString& path)
{
    VObjectRef<Effect> effect = GetEffect();
    if (!HasEffect(effect)) return;
    Effect::PresetNameRef name = VFoundation::MakeRef<VFoundation::VFixedString<260>>(path.CString());
    Effect::PresetNameRef previous;
    // Set before the save, so the effect already carries the new path while it is written. The old
    // name is held for the failure path, and the title is refreshed only after success.
    effect->SetNameOfCurrentPreset(name, previous);
    if (effect->SaveToFile(path))
    {
        SetEffectTypeText();
        return;
    }
    VFoundation::VLog::Trace("EffectPanel: the preset could not be saved to %s\n", path.CString());
    Effect::PresetNameRef discarded;
    effect->SetNameOfCurrentPreset(previous, discarded);
    Alert(this, SString(kSaveFailedAlert));
}

void EffectPanel::DoSaveCurrentPreset()
{
    VObjectRef<Effect> effect = GetEffect();
    if (!HasEffect(effect))
    {
        UpdateNextPreviousButtons();
        return;
    }
    // The stored name is a whole path: "/U/Delay/Wide.ext" is cut to "Wide.ext" and then to
    // "Wide". The extension has to go before the comparison with the default name, and it is put
    // back once the final name is known.
    SString suggested = SString(effect->GetNameOfCurrentPreset().CString()).GetLastPathComponent();
    suggested.DeletePathExtension();
    if (suggested == SString(Effect::kEffectDefaultPresetName)) suggested = SString(kNewPresetName);
    const SString folder = UserPresetFolder(effect->GetEffectType());
    // Made before the dialog opens, because the dialog is told to start in this folder.
    Paths::ConstructFolderAsRequired(folder);
    suggested.AppendPathExtension(Effect::kPresetExtension);
    std::vector<FileDialog::FileFilter> filters =
        FileDialog::FileFilter::GetSingleFilters(SString(Effect::kPresetExtension), SString(kFilterLabel));
    filters.push_back(FileDialog::FileFilter::GetAllFilesFilter());
    // The dialog holds this panel until it answers.
    FileDialog::RunSaveFileDialogWithForcedExtension(this, SString(kSaveTitle), folder, filters, suggested,
                                                     SString(Effect::kPresetExtension),
                                                     [this](bool confirmed, const SString& path) {
                                                         // SavePresetTo fetches the effect anew when the
                                                         // answer arrives, so a slot emptied in the meantime
                                                         // saves nothing. The buttons are updated whatever
                                                         // the answer: a new file may have raised the type's
                                                         // presets from one to two.
                                                         if (confirmed && !path.IsEmpty()) SavePresetTo(path);
                                                         UpdateNextPreviousButtons();
                                                     });
}

void EffectPanel::DoSaveAsDefault()
{
    VObjectRef<Effect> effect = GetEffect();
    if (!HasEffect(effect))
    {
        UpdateNextPreviousButtons();
        return;
    }
    Paths::ConstructFolderAsRequired(UserPresetFolder(effect->GetEffectType()));
    const SString path = Effect::GetDefaultPresetPath(Paths::GetUserEffectsPath(), effect->GetEffectType());
    if (path.IsEmpty()) return;
    // Captures the path by value because the yes/no answer may call it after this method has
    // returned. It runs at once when there is no default file yet, and otherwise only on a yes.
    const auto save = [this, path] {
        SavePresetTo(path);
        UpdateNextPreviousButtons();
    };
    if (!VFoundation::VFileManager::FileExistsAtPath(path)) return save();
    FileDialog::DialogYesNo(this, kOverwriteDefaultQuestion, [save](int answer) {
        if (answer == FileDialog::kYes) save();
    });
}

// --- the slot's context menu and the clipboard

bool EffectPanel::OnMouseRButtonDown(const VCtrl::TPoint<int>& point, int modifiers)
{
    VCtrl::CtrlRoot* root = GetRoot();
    if (!root) return CtrlCollapsePanel::OnMouseRButtonDown(point, modifiers);
    // The point is relative to the panel, while the search from the root needs absolute
    // coordinates: for a panel at (100, 40), the point (5, 6) is looked up at (105, 46).
    const VCtrl::TRect<int> at = AbsRect();
    const Ctrl* hit = root->DrillDownToChildAtPoint({at.x + point.x, at.y + point.y}, CtrlEvent::eMouseRButtonDown);
    // That control's own menu is already open.
    if (hit && hit != this && HandlesItsOwnRightClick(hit)) return false;
    VObjectRef<VCtrl::CtrlOptionMenu> menu = root->GetOptionMenu(true, true, true, VObjectRef<VCtrl::CtrlStyle>());
    if (!menu) return true;
    // The presence of the type's editor stands for an occupied slot and enables Cut and Copy.
    // Paste depends on the clipboard alone, so it can also replace an effect that is already
    // there.
    const bool occupied = m_editor != nullptr;
    const Clipboard* clipboard = m_delegate ? m_delegate->GetClipboard() : nullptr;
    menu->AddItem(SString("Cut"), [this](const CtrlEvent&) { DoCutEffect(); }, occupied, nullptr);
    menu->AddItem(SString("Copy"), [this](const CtrlEvent&) { DoCopyEffect(); }, occupied, nullptr);
    menu->AddItem(SString("Paste"), [this](const CtrlEvent&) { DoPasteEffect(); },
                  clipboard && clipboard->HasPasteableEffect(), nullptr);
    menu->Appear(point, this, 0);
    return true;
}

void EffectPanel::DoCopyEffect()
{
    // The clipboard is given the slot's address and the delegate rather than an effect, so it
    // looks up the slot itself.
    if (Clipboard* clipboard = m_delegate ? m_delegate->GetClipboard() : nullptr)
        clipboard->CopyEffect(m_delegate, m_engine, m_pad, m_layer, ID());
}

void EffectPanel::DoCutEffect()
{
    // Without a clipboard nothing is cut, since the effect would be removed with no copy to paste.
    // The copy comes before the change message because that message empties the slot being copied.
    if (!m_delegate || !m_delegate->GetClipboard()) return;
    DoCopyEffect();
    DoSendEffectChangeMessage(Effect::kNoEffect);
}

void EffectPanel::DoPasteEffect()
{
    PasteEffect(this, m_delegate, m_engine, m_pad, m_layer, ID());
}

// Static and given its whole address, since an empty slot has no panel to call it on. The effect
// and the message are both obtained before the undo entry, so an early return leaves nothing to
// take back. The type already in the slot is not compared: the whole effect is replaced.
void EffectPanel::PasteEffect(Ctrl* owner, IEditorDelegate* delegate, int engine, int pad, int layer, int slot)
{
    Clipboard* clipboard = delegate ? delegate->GetClipboard() : nullptr;
    IEditorDelegate::Port* port = delegate ? delegate->GetMessagePort() : nullptr;
    if (!clipboard || !port) return;
    VObjectRef<Effect> copy = clipboard->GetPasteableEffect(delegate);
    if (!copy) return Alert(owner, SString(kEmptyClipboardAlert));
    VObjectRef<VMessaging::Message> message = port->GetMessage(MainMessage::TheClass());
    if (!message)
    {
        VFoundation::VLog::Trace("EffectPanel: no message for the paste into slot %d, nothing changes\n", slot);
        return;
    }
    VObjectRef<UndoObject> entry;
    if (UndoAllocator* undo = delegate->GetUndoAllocator())
        undo->GetEffectUndo(entry, SString(kPastedEffectUndo), engine, pad, layer, static_cast<unsigned>(slot));
    if (entry) entry->SetRedoProvider(&PresetRedoProvider());
    message->SetMessageType(MessageType::e_setEffect);
    // The indices name only the chain, with the unused ones at -1. The slot travels as value 0 and
    // the effect as value 1, unlike the preset message, which carries the slot as its fourth
    // index.
    message->SetMessageIndicies({engine, pad, layer, -1, -1, -1});
    message->SetMessageValue(0, SValue(slot));
    message->SetMessageValue(1, SValue(copy.get()));
    // As with the preset block, the local reference is given up before the post and the message
    // alone carries the effect onward.
    copy.reset();
    if (!port->PostMessageToSynth(message))
    {
        VFoundation::VLog::Trace("EffectPanel: the queue is full, the paste into slot %d is dropped\n", slot);
        if (entry) entry->ClearMessage();
        return;
    }
    // Recorded only once the paste is queued, so each entry in the undo list belongs to a change
    // that was really sent.
    if (entry)
        if (UndoManager* manager = delegate->GetUndoManager()) manager->AddUndoObject(entry);
}
