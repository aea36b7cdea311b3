/*
 * Runs a tile that shows one pad, or one layer of it, and lets the user rename, mute, solo and
 * drop audio files on it. The shared work sits in SelectionTile, and a Kind record tells it
 * whether to act for a pad or a layer and which message types to use. The tile asks the delegate
 * for the current engine and pad each time it needs them. Edits first record an undo step and then
 * go to the synth as messages; the display is refreshed by Update when update messages arrive in
 * HandleMessage. A timer feeds the meter, and the drag methods share a highlight across sibling
 * tiles.
 */
#include "PadSelectionButton.h"

#include "AllocationManager.h"
#include "AudioFile.h"
#include "Binding.h"
#include "BrowserDragList.h"
#include "CtrlButton.h"
#include "CtrlCell.h"
#include "CtrlEvent.h"
#include "CtrlMultiChannelDBMeter.h"
#include "CtrlRoot.h"
#include "CtrlTextBox.h"
#include "EditorText.h"
#include "GraphicsContext.h"
#include "IAllocationManager.h"
#include "IEditorDelegate.h"
#include "ILearningController.h"
#include "Layer.h"
#include "Message.h"
#include "MessageType.h"
#include "Pad.h"
#include "Paths.h"
#include "RelaxedCell.h"
#include "ToolTipProviders.h"
#include "Torva.h"
#include "UndoAllocator.h"
#include "VFixedString.h"
#include "VMouse.h"

#include <algorithm>
#include <cctype>

V_IMPLEMENT_CLASS(PadSelectionButton, VCtrl::CtrlPanel)

namespace MT = MessageType;
using VCtrl::Ctrl;
using VCtrl::CtrlEvent;
using VFoundation::SString;
using VFoundation::SValue;
using VFoundation::VObject;
using VFoundation::VObjectRef;
using VFoundation::VString;
using VFoundation::VValue;

namespace {

using Message = VMessaging::TMessage<6, 3>;
using Name = VFoundation::VFixedString<64>;

// A drag object without a list counts as zero files, which CanAcceptDraggedObject refuses.
uint64_t CountOf(const BrowserDragList& list)
{
    return list.GetList() ? list.GetList()->Count() : 0;
}

// Empty text is blank too, since all_of is true for an empty range. The character is taken as
// unsigned because isspace is undefined for negative values, which bytes of UTF-8 names can be
// where char is signed.
bool IsBlank(const std::string& text)
{
    return std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isspace(c) != 0; });
}

// The name as the audio thread leaves it: read byte by byte.
SString LayerName(const Layer& layer)
{
    Name name;
    // The name is copied into a local buffer first, so the SString is built from characters that
    // no other thread can change meanwhile.
    layer.GetName().LoadRelaxedInto(name);
    return SString(name.CString());
}

} // namespace

// The leading false selects the pad branches throughout SelectionTile; the message types and undo
// text that follow are those of pad edits.
const SelectionTile::Kind PadSelectionButton::kKind = {
    false, PadSelectionButton::kSkinName, "PadName", MT::e_mutePad, MT::e_soloPad, MT::e_setPadName, "Changed pad name"};

PadSelectionButton::PadSelectionButton(VFoundation::VClass* cls) : SelectionTile(cls ? cls : TheClass(), kKind) {}

PadSelectionButton::~PadSelectionButton() = default;

// --- building

SelectionTile::SelectionTile(VFoundation::VClass* cls, const Kind& kind)
    : CtrlPanel(cls), CAutoTimerCallback(1), m_kind(kind), m_levels(2, 0.0f)
{
    // The skin comes first so that the controls are connected before ticks begin. m_levels is
    // already sized to two here, because ATC_Tick writes slots 0 and 1 without resizing.
    LoadSkin();
    StartTimerCallbacks();
}

SelectionTile::~SelectionTile()
{
    // Stopped in the destructor body, while the members that ATC_Tick reads still exist.
    StopTimerCallbacks();
}

void SelectionTile::LoadSkin()
{
    SString skin = Paths::GetResourcePath();
    // Without a resource path no skin is loaded, yet the Connect calls still run. A control can
    // therefore be missing, which is why the other methods test each pointer before using it.
    if (!skin.IsEmpty())
    {
        skin.AppendPathComponent(SString(kSkinFolder));
        skin.AppendPathComponent(SString(m_kind.skinName));
        InitializeSkinFromXMLDefinitionFileNamed(VString(skin), true, true, true, false);
    }
    // The name box starts disabled; Update enables it once the model says that the name may be
    // edited.
    if (Connect(&m_nameBox, SString(m_kind.nameControl), [this](const CtrlEvent&) { DoSendNameChange(); }, -1))
        m_nameBox->SetEnabled(false);
    Connect(&m_meter, SString("VUMeter"), -1, nullptr);
    Connect(&m_muteButton, SString("Mute"), [this](const CtrlEvent&) { SwitchChanged(true); },
            &VCtrl::SharedOnOffToolTip(), -1);
    Connect(&m_soloButton, SString("Solo"), [this](const CtrlEvent&) { SwitchChanged(false); },
            &VCtrl::SharedOnOffToolTip(), -1);
}

// --- the model, read now

bool SelectionTile::Indices(int& engine, int& pad) const
{
    // On failure the outputs stay untouched, so callers set them to 0 beforehand.
    if (!m_delegate) return false;
    engine = m_delegate->GetCurrentEngineIndex();
    pad = m_delegate->GetCurrentPadOfCurrentEngineIndex();
    return true;
}

int SelectionTile::StartLayer() const
{
    // The first layer a drop fills. A pad tile fills from layer 0; a layer tile starts at its own
    // ID, clamped so that with eight layers an ID of -1 gives 0 and 9 gives 7.
    return m_kind.layer ? std::clamp(ID(), 0, kNumberOfLayers - 1) : 0;
}

VObjectRef<Pad> SelectionTile::CurrentPad() const
{
    int engine = 0, pad = 0;
    return Indices(engine, pad) ? m_delegate->GetPad(engine, pad) : VObjectRef<Pad>();
}

VObjectRef<Layer> SelectionTile::CurrentLayer() const
{
    const VObjectRef<Pad> pad = CurrentPad();
    // Unlike StartLayer, an ID out of range is not clamped but gives an empty reference, so
    // callers must test the result. The check also keeps a negative ID from turning into a huge
    // unsigned index.
    if (!pad || ID() < 0 || ID() >= kNumberOfLayers) return {};
    return pad->GetLayer(static_cast<unsigned>(ID()));
}

bool SelectionTile::IsBlocked() const
{
    const VObjectRef<Pad> pad = CurrentPad();
    // A locked pad blocks its layer tiles as well, while a locked layer blocks just its own tile.
    // With no pad there is nothing to lock and the answer is false.
    if (pad && pad->IsObjectLocked()) return true;
    if (!m_kind.layer) return false;
    const VObjectRef<Layer> layer = CurrentLayer();
    return layer && layer->IsObjectLocked();
}

bool SelectionTile::IsSlicerOpen() const
{
    Torva* torva = m_delegate ? m_delegate->GetTorva() : nullptr;
    return torva && torva->IsSlicerOpen();
}

// --- display

void SelectionTile::Update()
{
    // Without a delegate there is no model to read, so the controls keep what they last showed.
    if (!m_delegate)
    {
        Invalidate();
        return;
    }
    const VObjectRef<Pad> pad = CurrentPad();
    const bool locked = IsBlocked();
    if (!m_kind.layer)
    {
        if (m_nameBox)
        {
            m_nameBox->SetText(pad ? SString(pad->GetName().CString()) : SString(" "));
            m_nameBox->SetEnabled(!locked);
        }
        if (pad)
        {
            if (m_muteButton) m_muteButton->SetValue(pad->IsMuted());
            if (m_soloButton) m_soloButton->SetValue(pad->IsSoloed());
        }
        Invalidate();
        return;
    }
    const VObjectRef<Layer> layer = CurrentLayer();
    // A layer counts as loaded only when its waveform is valid. An existing layer without one
    // shows the empty text, cannot be renamed and has its switches and meter hidden. Since
    // m_loaded implies a layer, the dereference for its name below needs no further test.
    m_loaded = layer && layer->IsWaveformValid();
    if (m_nameBox)
    {
        m_nameBox->SetText(m_loaded ? LayerName(*layer) : SString(kEmptyLayerText));
        m_nameBox->SetEnabled(m_loaded && !locked);
    }
    if (layer)
    {
        if (m_muteButton) m_muteButton->SetValue(layer->IsMuted());
        if (m_soloButton) m_soloButton->SetValue(layer->IsSoloed());
    }
    ShowSwitches(m_loaded);
    Invalidate();
}

void SelectionTile::ShowSwitches(bool shown)
{
    // The casts give the braced list a single element type; with mixed pointer types the loop
    // would not compile.
    for (Ctrl* control : {static_cast<Ctrl*>(m_muteButton), static_cast<Ctrl*>(m_soloButton), static_cast<Ctrl*>(m_meter)})
        if (control)
        {
            control->SetVisible(shown);
            control->SetUserEnableState(shown);
        }
}

void SelectionTile::ATC_Tick()
{
    // Hidden tiles ask for no levels. The delegate test here also means that Indices below cannot
    // fail, so its result is not checked.
    if (!m_delegate || !m_meter || !IsVisibleWithParents()) return;
    int engine = 0, pad = 0;
    Indices(engine, pad);
    // A layer tile with a disabled meter leaves early and the meter keeps its last levels.
    float left = 0.0f, right = 0.0f;
    if (!m_kind.layer)
        m_delegate->GetPadOutputLevels(engine, pad, left, right);
    else if (m_meter->IsEnabled())
        m_delegate->GetLayerOutputLevels(engine, pad, ID(), left, right);
    else
        return;
    m_levels[0] = left;
    m_levels[1] = right;
    m_meter->Update(m_levels);
}

// --- switches and name

void SelectionTile::SwitchChanged(bool mute)
{
    VCtrl::CtrlButton* button = mute ? m_muteButton : m_soloButton;
    int engine = 0, pad = 0;
    if (!button || !Indices(engine, pad)) return;
    const uint32_t type = mute ? m_kind.muteType : m_kind.soloType;
    // The undo step is made before the message is posted, so that it is taken ahead of the change.
    if (UndoAllocator* undo = m_delegate->GetUndoAllocator())
    {
        if (m_kind.layer)
            undo->CreateLayerSettingUndo(engine, pad, ID(), type);
        else
            undo->CreatePadSettingUndo(engine, pad, type);
    }
    // The third index tells layer from pad. On engine 0, pad 4, the tile of layer 2 sends {0, 4,
    // 2, -1, -1, -1} and the pad tile {0, 4, -1, -1, -1, -1}.
    if (IEditorDelegate::Port* port = m_delegate->GetMessagePort())
        port->PostAllocatableMessageToSynth(type, {engine, pad, m_kind.layer ? ID() : -1, -1, -1, -1},
                                            {SValue(button->BoolValue()), SValue(), SValue()}, Message::TheClass());
}

void SelectionTile::DoSendNameChange()
{
    int engine = 0, padIndex = 0;
    if (!m_nameBox || !Indices(engine, padIndex)) return;
    const VObjectRef<Pad> pad = CurrentPad();
    if (!pad) return;
    // A blank entry asks for a default name: the audio file's name for a layer, or the pad's
    // number counted from one, so pad index 0 becomes "Pad 1".
    SString text = m_nameBox->GetText();
    if (m_kind.layer)
    {
        const VObjectRef<Layer> layer = CurrentLayer();
        if (!layer || !layer->IsWaveformValid())
        {
            // A layer without a valid waveform takes no name: the typed text is dropped and
            // nothing is sent.
            m_nameBox->SetText(SString());
            return;
        }
        if (IsBlank(text.StdString()))
        {
            const AudioFile* file = LoadShared(layer->GetAudioFile());
            text = file ? file->GetNameOfFile() : SString();
        }
    }
    else if (IsBlank(text.StdString()))
        text = SString::WithFormat<32>("Pad %d", padIndex + 1);
    IEditorDelegate::Port* port = m_delegate->GetMessagePort();
    VObjectRef<VMessaging::Message> message = port ? port->GetMessage(Message::TheClass()) : VObjectRef<VMessaging::Message>();
    // Checked before the undo step is made; otherwise a missing port or message would leave an
    // undo entry for a change that was never sent.
    if (!message) return;
    // Cut at a character boundary: the fixed string would keep half a
    // UTF-8 sequence.
    auto name = VFoundation::MakeRef<Name>();
    name->SetText(EditorText::CutToBytes(text).CString());
    message->SetMessageType(m_kind.nameType);
    message->SetMessageIndicies({engine, padIndex, m_kind.layer ? ID() : -1, -1, -1, -1});
    message->SetMessageValues({VValue(name.get()), SValue(), SValue()});
    if (UndoAllocator* undo = m_delegate->GetUndoAllocator())
    {
        if (m_kind.layer)
            undo->CreateLayerUndo(SString(m_kind.undoText), engine, padIndex, ID());
        else
            undo->CreatePadUndo(SString(m_kind.undoText), engine, padIndex);
    }
    port->PostMessageToSynth(message);
}

// --- messages and learning

void SelectionTile::SetDelegate(IEditorDelegate* delegate)
{
    EditorDelegateUser::SetDelegate(delegate);
    ILearningController* learning = delegate ? delegate->GetLearningController() : nullptr;
    // A null delegate is stored by the base class, but nothing is registered for it.
    if (!learning) return;
    if (m_muteButton) learning->AddLearnableControl(m_muteButton, this, false);
    if (m_soloButton) learning->AddLearnableControl(m_soloButton, this, false);
}

void SelectionTile::Detach()
{
    // The registry is reached through m_delegate, so this has to run while the delegate is still
    // set; afterwards it would return without removing anything.
    ILearningController* learning = m_delegate ? m_delegate->GetLearningController() : nullptr;
    if (!learning) return;
    if (m_muteButton) learning->RemoveLearnableControl(m_muteButton, false);
    if (m_soloButton) learning->RemoveLearnableControl(m_soloButton, false);
}

void SelectionTile::Rebind()
{
    // A binding carries the engine and pad indices that were current when it was made. After a
    // selection change the switches must be bound anew, or a learned controller would still
    // address the previous pad.
    ILearningController* learning = m_delegate ? m_delegate->GetLearningController() : nullptr;
    if (!learning) return;
    if (m_muteButton) learning->RebindLearnableControl(m_muteButton);
    if (m_soloButton) learning->RebindLearnableControl(m_soloButton);
    learning->UpdateCurrentBindings(false);
}

void SelectionTile::HandleMessage(VMessaging::Message* message)
{
    if (!message) return;
    const uint32_t type = message->GetMessageType();
    const bool layer = m_kind.layer;
    // The pad tile keeps still while the slicer page covers it.
    const bool stop = !layer && IsSlicerOpen();
    switch (type)
    {
    case MT::e_updateAll:
    case MT::e_updatePad:
    case MT::e_updateAllPads:
        if (layer)
        {
            Update();
            Rebind();
            break;
        }
        // Rebinding happens even while the slicer is open, because learned controllers must follow
        // the new pad; just the display is held back.
        Rebind();
        if (!stop) Update();
        break;
    case MT::e_updateEngineSelectionChanged:
    case MT::e_updatePadSelectionChanged:
        if (layer)
        {
            Update();
            // The clip mark belongs to the pad shown before, so it is cleared on a selection
            // change but not on a plain update.
            if (m_meter) m_meter->ClearClip();
            Rebind();
            break;
        }
        Rebind();
        if (stop) break;
        Update();
        if (m_meter) m_meter->ClearClip();
        break;
    case MT::e_updateLayer:
        if (!layer) break;
        Update();
        Rebind();
        break;
    case MT::e_updatePadSetting:
    {
        if (layer || stop) break;
        // Value 0 holds the message type of the setting that changed. Settings the tile does not
        // show are ignored, which spares a needless refresh.
        const int setting = message->GetMessageValue(0).ValueAsInt();
        if (setting == static_cast<int>(MT::e_setPadName) || setting == static_cast<int>(MT::e_mutePad) ||
            setting == static_cast<int>(MT::e_soloPad))
            Update();
        break;
    }
    case MT::e_updateLayerSetting:
    {
        // Index 2 is the layer, so a change to another layer leaves this tile alone.
        if (!layer || message->GetMessageIndex(2) != ID()) break;
        const int setting = message->GetMessageValue(0).ValueAsInt();
        if (setting == static_cast<int>(MT::e_setLayerName) || setting == static_cast<int>(MT::e_setLayerMute) ||
            setting == static_cast<int>(MT::e_setLayerSolo))
            Update();
        break;
    }
    case MT::e_updateMIDILearnStateChanged:
        // While learning is on, the switches of empty layers are shown too, so that they can be
        // picked. When it ends, Update hides them again according to the loaded state.
        if (message->GetMessageValue(0).ValueAsBool())
            ShowSwitches(true);
        else
            Update();
        break;
    default: break;
    }
}

void SelectionTile::GetBindingForControl(Ctrl* control, VObjectRef<Binding>& binding)
{
    binding.reset();
    binding = Binding::NewTyped();
    int engine = 0, pad = 0;
    Indices(engine, pad);
    // The path counts from one for the reader, while the prototype's indices count from zero:
    // engine 0, pad 4, layer 2 reads "Engine 1 | Pad 5 | Layer 3" but is sent as {0, 4, 2, -1, -1,
    // -1}.
    const SString path = m_kind.layer
                             ? SString::WithFormat<64>("Engine %d | Pad %d | Layer %d", engine + 1, pad + 1, ID() + 1)
                             : SString::WithFormat<64>("Engine %d | Pad %d", engine + 1, pad + 1);
    binding->SetPath(EditorText::CutToBytes(path).CString());
    binding->SetMin(0.0f);
    binding->SetMax(1.0f);
    binding->SetBindingType(Binding::kContinuous);
    binding->SetStuffer(&Binding::StuffToValue0);
    binding->SetGetter(&Binding::GetValueFromValue0);
    VObjectRef<VMessaging::Message> prototype = VFoundation::VObjectRefCast<VMessaging::Message>(Message::NewTyped());
    prototype->SetMessageIndicies({engine, pad, m_kind.layer ? ID() : -1, -1, -1, -1});
    binding->SetMessagePrototype(prototype);
    // With a null control, or one that is neither switch, the caller still gets a binding, but no
    // name or message type is set on it here.
    if (!control) return;
    if (control == m_muteButton)
    {
        binding->SetName("Mute");
        prototype->SetMessageType(m_kind.muteType);
    }
    else if (control == m_soloButton)
    {
        binding->SetName("Solo");
        prototype->SetMessageType(m_kind.soloType);
    }
}

// --- drops

void SelectionTile::ConnectedToRoot()
{
    CtrlPanel::ConnectedToRoot();
    m_audioDrops.Set(this, this, GetRoot());
}

void SelectionTile::AboutToBeDisconnectedFromRoot()
{
    // The drop registration is withdrawn before the base class disconnects, the reverse of the
    // order in ConnectedToRoot.
    m_audioDrops.Set(this, this, nullptr);
    CtrlPanel::AboutToBeDisconnectedFromRoot();
}

VObjectRef<VObject> SelectionTile::CreateObjectFromFile(Ctrl*, const VString& path)
{
    // A file becomes a plain string object holding its path. That is why the drag methods below
    // treat a VString as a single file.
    return VFoundation::VObjectRefCast<VObject>(VString::NewString(path.CString()));
}

IAllocationManager* SelectionTile::LoadingManager() const
{
    // The override wins over the delegate's manager. The result can be null, so callers test it.
    if (m_allocationOverride) return m_allocationOverride;
    return m_delegate ? m_delegate->GetAllocationManager() : nullptr;
}

bool SelectionTile::CanAcceptDraggedObject(VCtrl::ICtrlDragSource*, VObject* object)
{
    if (dynamic_cast<VString*>(object)) return true;
    auto* list = dynamic_cast<BrowserDragList*>(object);
    if (!list || !list->IsListAllAudioFiles()) return false;
    const uint64_t count = CountOf(*list);
    if (count == 0) return false;
    // Several files must fit from the start layer to the last. With eight layers, tile 5 takes
    // three files (5 + 3 = 8) and refuses four. One file fits anywhere, and a pad tile, starting
    // at 0, takes up to eight.
    return count == 1 || static_cast<uint64_t>(StartLayer()) + count <= kNumberOfLayers;
}

bool SelectionTile::DragEnter(VCtrl::ICtrlDragSource*, VObject* object, const VCtrl::TPoint<int>&, int)
{
    if (dynamic_cast<VString*>(object))
    {
        SetupDrag(ID(), ID());
        return true;
    }
    auto* list = dynamic_cast<BrowserDragList*>(object);
    if (!list) return false;
    if (IsBlocked())
    {
        ClearDrags(true);
        return false;
    }
    const uint64_t count = CountOf(*list);
    if (count == 1)
        SetupDrag(ID(), ID());
    else if (count >= 2)
    {
        // Lights the tiles the files would land on: three files over tile 2 light 2 to 4. A pad
        // tile lights just itself, and a list that does not fit lights nothing.
        if (m_kind.layer && static_cast<uint64_t>(ID()) + count <= kNumberOfLayers)
            SetupDrag(ID(), ID() + static_cast<int>(count) - 1);
        else if (!m_kind.layer && count <= kNumberOfLayers)
            SetupDrag(ID(), ID());
    }
    return true;
}

bool SelectionTile::DragMove(VCtrl::ICtrlDragSource* source, VObject* object, const VCtrl::TPoint<int>&, int)
{
    if (IsBlocked()) return true;
    if (source && CanAcceptDraggedObject(source, object)) VCtrl::VMouse::SetCursor(source->GetDragCursor(source, object));
    return true;
}

bool SelectionTile::DragExit(VCtrl::ICtrlDragSource* source, VObject* object)
{
    const bool path = dynamic_cast<VString*>(object) != nullptr;
    const bool list = dynamic_cast<BrowserDragList*>(object) != nullptr;
    if (!path && !list) return false;
    if (list && source) VCtrl::VMouse::SetCursor(source->GetDragCursor(source, object));
    // Clears the siblings too, since DragEnter may have lit a whole range.
    ClearDrags(true);
    return true;
}

bool SelectionTile::OnDroppedObject(const VCtrl::TPoint<int>&, int, VObject* object, VCtrl::ICtrlDragSource*)
{
    int engine = 0, pad = 0;
    if (IsBlocked() || !Indices(engine, pad))
    {
        ClearDrags(true);
        return false;
    }
    if (auto* path = dynamic_cast<VString*>(object))
    {
        ClearDrags(true);
        if (IAllocationManager* manager = LoadingManager())
            manager->DoLoadFile(*path, engine, pad, StartLayer(), m_delegate->GetCurrentPatternOfCurrentEngineIndex(),
                                false, true, false, false);
        // Not consumed: the file is loading already.
        return false;
    }
    auto* list = dynamic_cast<BrowserDragList*>(object);
    if (!list || !list->IsListAllAudioFiles())
    {
        ClearDrags(true);
        return false;
    }
    // A browser list is not loaded here. The targets are written into the list, and the drop is
    // reported as taken.
    list->SetDropEngineIndex(engine);
    list->SetFirstDropIndex(pad);
    list->SetSecondDropIndex(StartLayer());
    const uint64_t count = CountOf(*list);
    if (count >= 2)
    {
        // The limit is checked again at the drop. The pad and layer targets set above are put back
        // to -1, so a refused list does not keep them.
        if (static_cast<uint64_t>(StartLayer()) + count > kNumberOfLayers)
        {
            list->SetFirstDropIndex(-1);
            list->SetSecondDropIndex(-1);
            ClearDrags(true);
            return false;
        }
        list->SetSpreadFlag(true);
    }
    ClearDrags(true);
    return true;
}

Ctrl* SelectionTile::SiblingRoot() const
{
    Ctrl* parent = GetParent();
    // A tile inside a table cell has the cell as its parent, so the search for siblings must start
    // one level higher. The result can be null.
    if (parent && parent->IsKindOfClass(VCtrl::CtrlCell::TheClass())) parent = parent->GetParent();
    return parent;
}

void SelectionTile::SetupDrag(int first, int last)
{
    m_dropHighlight = true;
    Invalidate();
    // Ends the recursion. Tile 2 called with 2 to 4 lights itself, then calls tile 3 with (3, 3)
    // and tile 4 with (4, 4), and each of those returns here.
    if (first == last && first == ID()) return;
    Ctrl* parent = SiblingRoot();
    if (!parent) return;
    std::vector<VObjectRef<Ctrl>> tiles;
    parent->GetChildrenWithClass(Class(), tiles, true);
    for (const VObjectRef<Ctrl>& found : tiles)
    {
        auto* tile = dynamic_cast<SelectionTile*>(found.get());
        if (tile && tile != this && tile->ID() >= first && tile->ID() <= last) tile->SetupDrag(tile->ID(), tile->ID());
    }
}

void SelectionTile::ClearDrags(bool all)
{
    m_dropHighlight = false;
    Invalidate();
    // Siblings are called with false and stop here; otherwise the tiles would go on clearing each
    // other without end.
    if (!all) return;
    Ctrl* parent = SiblingRoot();
    if (!parent) return;
    std::vector<VObjectRef<Ctrl>> tiles;
    parent->GetChildrenWithClass(Class(), tiles, true);
    for (const VObjectRef<Ctrl>& found : tiles)
        if (auto* tile = dynamic_cast<SelectionTile*>(found.get()); tile && tile != this) tile->ClearDrags(false);
}

void SelectionTile::Draw(VCtrl::GraphicsContext& context)
{
    CtrlPanel::Draw(context);
    // Painted after the panel's own drawing, so the highlight lies on top of it.
    if (m_dropHighlight) context.DrawRectSolid(0, 0, Width() - 10, Height(), VCtrl::SColour(200, 200, 200, 120));
}
