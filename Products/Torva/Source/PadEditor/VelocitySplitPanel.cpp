/*
 * Shows the current pad's layer mode, V2A amount, links and layer ranges in skin controls, and
 * turns gestures on them into undo entries and synth messages. The constructor loads the skin
 * first and then finds its controls by name, so a control the skin lacks leaves a null pointer
 * that the later code tests for. Handlers ask the delegate for the selected pad when they run and
 * post messages instead of writing to the pad. HandleMessage receives the resulting updates and
 * reads the pad again to refresh the controls. Until SetDelegate has supplied a delegate, the
 * handlers find no pad and do nothing.
 */
#include "VelocitySplitPanel.h"

#include "Binding.h"
#include "CtrlButton.h"
#include "CtrlEvent.h"
#include "CtrlKnob.h"
#include "CtrlLayoutBox.h"
#include "CtrlMatrix.h"
#include "CtrlOptionMenu.h"
#include "CtrlPopupButton.h"
#include "CtrlRoot.h"
#include "CtrlStyle.h"
#include "IEditorDelegate.h"
#include "ILearningController.h"
#include "Layer.h"
#include "MessageType.h"
#include "Options.h"
#include "Paths.h"
#include "ToolTipProviders.h"
#include "UndoAllocator.h"
#include "VelocitySplitEditor.h"

#include <algorithm>
#include <cmath>

V_IMPLEMENT_CLASS(VelocitySplitPanel, VCtrl::CtrlPanel)

namespace MT = MessageType;
using VCtrl::Ctrl;
using VCtrl::CtrlEvent;
using VFoundation::SString;
using VFoundation::SValue;
using VFoundation::VObjectRef;

namespace {

// Held as a plain int because it is used as a control ID, sent as a message value and compared
// with ValueAsInt().
constexpr int kV2A = Pad::V2A;

// One row of the "Insert" menu, with what it records and what it sends.
struct AutoItem
{
    const char* title;
    // A format string that takes the engine and then the pad number, both counted from 1. A
    // literal percent sign must be doubled here, but not in title, which is never formatted.
    const char* undo;
    float overlap; // below 0: the even split
};

// The menu shows the rows in this order. For engine index 0 and pad index 3, the second row
// records "Engine 1 Pad 4 auto velocity overlap 10%" and sends 0.1.
constexpr AutoItem kAutoItems[] = {
    {"Auto split velocity graphs", "Engine %d Pad %d auto velocity split", -1.0f},
    {"Auto overlap velocity graphs 10%", "Engine %d Pad %d auto velocity overlap 10%%", 0.1f},
    {"Auto overlap velocity graphs 20%", "Engine %d Pad %d auto velocity overlap 20%%", 0.2f},
    {"Auto overlap velocity graphs 25%", "Engine %d Pad %d auto velocity overlap 25%%", 0.25f},
    {"Auto overlap velocity graphs 50%", "Engine %d Pad %d auto velocity overlap 50%%", 0.5f},
};

} // namespace

VelocitySplitPanel::VelocitySplitPanel(VFoundation::VClass* cls) : CtrlPanel(cls ? cls : TheClass())
{
    SString path = Paths::GetResourcePath();
    // With an empty resource path the skin is skipped but the rest of the constructor still runs,
    // so the code below has to cope with controls that are not there.
    if (!path.IsEmpty())
    {
        path.AppendPathComponent("Pad Editor");
        path.AppendPathComponent("VelocitySplitPanel.skin");
        InitializeSkinFromXMLDefinitionFileNamed(VFoundation::VString(path), false, false, false, true);
    }
    // The pointer is not kept. Update() and ShowAutoSplitMenu() look the button up by name again.
    VCtrl::CtrlButton* insert = nullptr;
    Connect(&insert, SString("Insert"), [this](const CtrlEvent&) { ShowAutoSplitMenu(); }, -1);
    if (Connect(&m_layerMode, SString("SelModeCombo"), [this](const CtrlEvent&) { LayerModeChanged(); }, -1))
    {
        // Items are added in mode order, so an item's index is the layer mode itself.
        // RefreshLayerMode() and LayerModeChanged() both rely on this and convert nothing.
        m_layerMode->RemoveAllItems();
        for (int mode = 0; mode < Pad::kNumberOfLayerModes; ++mode) m_layerMode->AddItem(SString(Pad::GetNameOfLayerMode(mode)));
        m_layerMode->SetValue(0);
    }
    ConnectV2A();
    CreateEditors();
    Connect(&m_linkMatrix, SString("LinkMatrix"), -1, nullptr);
    ConnectLinks();

    constexpr AxisResizeMode kN = FixedNear;
    constexpr AxisResizeMode kF = FixedFar;
    // The narrow form's resize modes, as pairs of mode and distance. The wide form has no table,
    // because its modes are whatever the skin gave the controls.
    const struct
    {
        const char* name;
        AxisResizeInfo narrow[4]; // top, left, bottom, right
    } forms[] = {
        {"SelModeCombo", {{kN, 8}, {kN, 8}, {kF, 22}, {kF, 140}}},
        {"Insert", {{kN, 8}, {kN, 152}, {kF, 22}, {kF, 80}}},
    };
    for (const auto& form : forms)
        if (Ctrl* control = GetChildWithName(SString(form.name), true))
        {
            // The wide modes are copied from the control itself, so this must happen before
            // anything applies the narrow ones. Otherwise the narrow modes would be saved as the
            // wide form and the skin's layout could not be restored.
            FormModes modes{control, {}, {}};
            std::copy_n(control->GetAxisResizeModes(), 4, modes.wide);
            std::copy_n(form.narrow, 4, modes.narrow);
            m_formModes.push_back(modes);
        }
    m_v2aLabel = GetChildWithName(SString("V2ALabel"), true);
    // Sizes set while the skin loaded found nothing to move.
    m_narrowForm = false;
    // A SetRect() during loading may have set the flag while m_formModes was still empty, so the
    // form is decided again here. A width of 380 applies the narrow form, 394 keeps the wide one,
    // and 0 means no size yet, which leaves the choice to a later SetRect().
    if (Width() > 0 && Width() < kWideFormWidth) ApplyForm(true);
}

// Makes the same switch as SetRect(), but for a panel whose size does not change. No base
// SetRect() follows to lay out the children, so the layout is run directly.
void VelocitySplitPanel::ApplyForm(bool narrow)
{
    m_narrowForm = narrow;
    for (const FormModes& modes : m_formModes) modes.control->SetAxisResizeModes(narrow ? modes.narrow : modes.wide);
    if (m_v2aLabel) m_v2aLabel->SetVisible(!narrow);
    LayoutChildrenUsingAutoSizing();
}

// Defaulted here, where VelocitySplitEditor is a complete type; the header only declares it.
// Nothing is unregistered at this point, so RemoveLearnableControls() has to be called earlier.
VelocitySplitPanel::~VelocitySplitPanel() = default;

void VelocitySplitPanel::SetRect(int x, int y, int width, int height)
{
    // The modes change first, so the layout below already takes the new form.
    const bool narrow = width < kWideFormWidth;
    // Only crossing the threshold touches the controls: going from 400 to 390 switches the form,
    // going on from 390 to 300 does not.
    if (narrow != m_narrowForm)
    {
        m_narrowForm = narrow;
        for (const FormModes& modes : m_formModes) modes.control->SetAxisResizeModes(narrow ? modes.narrow : modes.wide);
        if (m_v2aLabel) m_v2aLabel->SetVisible(!narrow);
    }
    CtrlPanel::SetRect(x, y, width, height);
}

// The range editors are built in code and not by the skin, which supplies only the box that holds
// them and their style.
void VelocitySplitPanel::CreateEditors()
{
    VCtrl::CtrlLayoutBox* box = nullptr;
    // Without the box, the m_editors slots stay null. GetEditor() then returns null and Update()
    // skips them.
    if (!Connect(&box, SString("LayoutBox"), -1, nullptr) || !box) return;
    const VObjectRef<VCtrl::CtrlStyle> style = VCtrl::CtrlStyle::FindStyleWithName(SString("VSplitStyle"));
    // Holds back the box's updates of its children's rectangles while editors are added. The
    // matching call after the loop must be reached, so the loop must not return early.
    box->PreventChildRectsBeingUpdated(true);
    for (int i = 0; i < kLayers; ++i)
    {
        VObjectRef<VelocitySplitEditor> editor = VelocitySplitEditor::NewTyped();
        // The layer index serves as the control ID. The 10 x 10 rectangle is only a starting size.
        editor->Init(i, VCtrl::TRect<int>(0, 0, 10, 10), box, nullptr);
        if (style) editor->SetStyle(style);
        editor->SetDisplayName(SString::WithFormat<256>("Layer %d", i + 1));
        // The index is captured by value, so each callback keeps its own layer after the loop has
        // moved on.
        editor->SetListener(CtrlEvent::eValueChanged, [this, i](const CtrlEvent&) { EditorChanged(i); });
        editor->SetListener(CtrlEvent::eMouseLButtonDown, [this, i](const CtrlEvent&) { EditorPressed(i); });
        m_editors[static_cast<size_t>(i)] = editor;
    }
    box->PreventChildRectsBeingUpdated(false);
}

void VelocitySplitPanel::ConnectV2A()
{
    if (!Connect(&m_v2a, SString("v2a"), [this](const CtrlEvent&) { if (m_v2a) PostV2A(m_v2a->FloatValue()); }, -1))
        return;
    // The ID carries the pad parameter. The undo callback below and ResetV2A() read it back from
    // the knob.
    m_v2a->SetID(kV2A);
    // The provider is a member of the panel, so the address passed here stays valid for as long as
    // the panel exists.
    m_v2a->SetToolTipProvider(&m_v2aToolTip);
    // Keyed by the knob's pointer, which StartV2AEntry() uses to find the conversion for typed
    // values.
    m_converters.insert_or_assign(m_v2a, ConversionFunctions::PercentConversion(SString("V2A")));
    // The undo entry is recorded on the press, before the knob posts a new value. The value
    // callback records none, so a whole drag makes one entry and not one per step.
    m_v2a->SetListener(CtrlEvent::eMouseLButtonDown, [this](const CtrlEvent&) {
        int engine = 0, pad = 0;
        if (!CurrentPad(engine, pad)) return;
        if (UndoAllocator* undo = m_delegate->GetUndoAllocator())
            undo->CreatePadParameterUndo(engine, pad, static_cast<Pad::PadParameters>(m_v2a->ID()),
                                         Defines::ActualParameter);
    });
    m_v2a->SetListener(CtrlEvent::eMouseLButtonDblClick, [this](const CtrlEvent&) {
        if (Options::ReadBoolean(SString("DoubleClickResets"), true))
            ResetV2A();
        else
            StartV2AEntry();
    });
    m_v2a->SetListener(CtrlEvent::eMouseRButtonDown, [this](const CtrlEvent& e) { ShowV2AMenu(e.GetPoint()); });
    // Entering posts a highlight only when something modulates V2A on this pad. Leaving posts 0
    // without looking at the pad, so a highlight is still cleared if the selection changed in
    // between.
    m_v2a->SetListener(CtrlEvent::eMouseEntered, [this](const CtrlEvent&) {
        int engine = 0, pad = 0;
        const VObjectRef<Pad> current = CurrentPad(engine, pad);
        if (!current) return;
        if (const uint32_t bits = current->GetParameterModulationBitField(Pad::V2A); bits != 0) PostHighlight(bits);
    });
    m_v2a->SetListener(CtrlEvent::eMouseExited, [this](const CtrlEvent&) { PostHighlight(0); });
}

void VelocitySplitPanel::ConnectLinks()
{
    for (int n = 0; n < kLinks; ++n)
    {
        // A reference to the array slot, so Connect() fills m_links directly. Names count from 1
        // and slots from 0: "LinkButton1" goes to slot 0.
        VCtrl::CtrlButton*& button = m_links[static_cast<size_t>(n)];
        if (!Connect(&button, SString::WithFormat<256>("LinkButton%d", n + 1), [this, n](const CtrlEvent&) {
                int engine = 0, pad = 0;
                VCtrl::CtrlButton* link = m_links[static_cast<size_t>(n)];
                IEditorDelegate::Port* port = m_delegate ? m_delegate->GetMessagePort() : nullptr;
                // Links record no undo entry.
                if (link && port && CurrentPad(engine, pad))
                    port->PostMessageToSynth(MT::e_setPadLinkage, {engine, pad}, {SValue(n), SValue(link->BoolValue())});
            }, -1))
            continue;
        button->SetToolTipProvider(&VCtrl::SharedOnOffToolTip());
    }
}

// --- delegate, learn

void VelocitySplitPanel::SetDelegate(IEditorDelegate* delegate)
{
    // The base stores the delegate, so it runs first. A null delegate is stored as well, and
    // nothing is registered then.
    EditorDelegateUser::SetDelegate(delegate);
    ILearningController* learning = delegate ? delegate->GetLearningController() : nullptr;
    if (!learning) return;
    if (m_v2a) learning->AddLearnableControl(m_v2a, this, false);
    if (m_layerMode) learning->AddLearnableControl(m_layerMode, this, false);
}

// Reaches the learning controller through m_delegate, so it must run while the delegate is still
// set. After SetDelegate(nullptr) it would return without removing anything.
void VelocitySplitPanel::RemoveLearnableControls()
{
    ILearningController* learning = m_delegate ? m_delegate->GetLearningController() : nullptr;
    if (!learning) return;
    if (m_v2a) learning->RemoveLearnableControl(m_v2a, false);
    if (m_layerMode) learning->RemoveLearnableControl(m_layerMode, false);
}

// Describes how a learned controller drives a control. Without a control or a current pad, binding
// is left untouched. The engine and pad are fixed at this moment, which is why FullRefresh()
// rebinds both controls after a selection change.
void VelocitySplitPanel::GetBindingForControl(Ctrl* control, VObjectRef<Binding>& binding)
{
    int engine = 0, pad = 0;
    if (!control || !CurrentPad(engine, pad)) return;
    const SString path = SString::WithFormat<256>("Engine %d | Pad %d", engine + 1, pad + 1);
    binding = Binding::NewTyped();
    binding->SetPath(path.CString());
    // Any other control gets a binding with a path and nothing more.
    if (control != m_v2a && control != m_layerMode) return;
    binding->SetMin(0.0f);
    binding->SetMax(1.0f);
    binding->SetBindingType(Binding::kContinuous);
    binding->SetStuffer(&Binding::StuffToValue0);
    binding->SetGetter(&Binding::GetValueFromValue0);
    // Room for six indices and three values. Both kinds of message use only the engine and pad
    // indices, and the rest are filled with -1.
    VObjectRef<VMessaging::Message> prototype =
        VFoundation::VObjectRefCast<VMessaging::Message>(VMessaging::TMessage<6, 3>::NewTyped());
    if (control == m_v2a)
    {
        binding->SetName("V2A");
        prototype->SetMessageType(MT::e_setPadParameter);
        prototype->SetMessageIndicies({engine, pad, -1, -1, -1, -1});
        // The same layout as in PostV2A(): amount, parameter, 0. The amount has to stay in slot 0,
        // because that is the slot the binding's stuffer and getter work on.
        prototype->SetMessageValues({SValue(0.0f), SValue(kV2A), SValue(0)});
    }
    else
    {
        binding->SetName("Layer Play Mode");
        // A mode is a step, never a glide between two.
        binding->SetNeedsIterp(false);
        // The binding runs from 0 to 1, so it uses this message type and not e_setPadLayerMode, to
        // which the popup sends a whole mode index.
        prototype->SetMessageType(MT::e_setPadLayerMode01);
        prototype->SetMessageIndicies({engine, pad, -1, -1, -1, -1});
    }
    binding->SetMessagePrototype(prototype);
}

// --- reading the model

VObjectRef<Pad> VelocitySplitPanel::CurrentPad(int& engine, int& pad) const
{
    // Without a delegate, engine and pad are not written, so callers initialise them. With one
    // they are written even if the pad comes back empty, so callers test the returned reference
    // before using them.
    if (!m_delegate) return {};
    engine = m_delegate->GetCurrentEngineIndex();
    pad = m_delegate->GetCurrentPadOfCurrentEngineIndex();
    return m_delegate->GetPad(engine, pad);
}

VelocitySplitEditor* VelocitySplitPanel::GetEditor(int layer) const
{
    // The range is tested before the cast, so -1 gives null and is never turned into a huge index.
    // HandleMessage() relies on this for layer indices taken from messages.
    return layer >= 0 && layer < kLayers ? m_editors[static_cast<size_t>(layer)].get() : nullptr;
}

VCtrl::CtrlButton* VelocitySplitPanel::GetLinkButton(int pad) const
{
    return pad >= 0 && pad < kLinks ? m_links[static_cast<size_t>(pad)] : nullptr;
}

void VelocitySplitPanel::RefreshKnob()
{
    // A drag in progress owns the knob.
    if (!m_v2a || m_v2a->IsModal()) return;
    int engine = 0, pad = 0;
    const VObjectRef<Pad> current = CurrentPad(engine, pad);
    if (current) m_v2a->SetValue(current->GetParameter(Pad::V2A, Defines::ActualParameter));
    // Without a pad the knob keeps its last value and is only disabled.
    m_v2a->SetEnabled(static_cast<bool>(current));
}

void VelocitySplitPanel::RefreshLayerMode()
{
    if (!m_layerMode) return;
    int engine = 0, pad = 0;
    const VObjectRef<Pad> current = CurrentPad(engine, pad);
    if (current) m_layerMode->SetValue(static_cast<int>(current->GetLayerMode()));
    // A locked pad still shows its mode, but the mode cannot be changed here.
    m_layerMode->SetEnabled(current && !current->IsObjectLocked());
}

void VelocitySplitPanel::RefreshLinks()
{
    if (!m_linkMatrix) return;
    int engine = 0, pad = 0;
    const VObjectRef<Pad> current = CurrentPad(engine, pad);
    m_linkMatrix->SetEnabled(static_cast<bool>(current));
    if (!current) return;
    // One bit per pad, with bit n for pad index n. A value of 5 (binary 101) lights the buttons of
    // pads 0 and 2. The shift stays defined only while kLinks is at most 64.
    const uint64_t links = current->GetLinks();
    for (int n = 0; n < kLinks; ++n)
        if (VCtrl::CtrlButton* button = m_links[static_cast<size_t>(n)])
        {
            // The pad's own button is disabled, so a pad cannot be linked to itself from here.
            button->SetEnabled(n != pad);
            button->SetValue((links >> n & 1u) != 0);
        }
}

void VelocitySplitPanel::Update()
{
    int engine = 0, pad = 0;
    const VObjectRef<Pad> current = CurrentPad(engine, pad);
    // False without a pad too, so both the editors and "Insert" end up disabled in that case.
    const bool splitting = current && current->GetLayerMode() == Pad::kVelocitySplit;
    for (int i = 0; i < kLayers; ++i)
    {
        VelocitySplitEditor* editor = m_editors[static_cast<size_t>(i)].get();
        if (!editor) continue;
        const Layer* layer = current ? current->GetLayerPtr(static_cast<unsigned>(i)) : nullptr;
        if (!layer)
        {
            // The editor keeps the range it last showed and is only disabled.
            editor->SetEnabled(false);
            continue;
        }
        const LayerVelocitySplit& split = layer->GetVelocitySplit();
        // The range is filled in even when the editor ends up disabled, so it can still be read in
        // the other layer modes.
        editor->DoUpdateToMatchLayer(static_cast<int>(split.GetLowestVelocityValue()),
                                     static_cast<int>(split.GetLowTurnOverVelocityValue()),
                                     static_cast<int>(split.GetHighTurnOverVelocityValue()),
                                     static_cast<int>(split.GetHighestVelocityValue()));
        // An editor accepts edits only if its layer is unlocked and has a valid waveform and the
        // pad is in velocity split mode.
        editor->SetEnabled(!layer->IsObjectLocked() && layer->IsWaveformValid() && splitting);
    }
    // Only the layer mode counts for the button. A locked pad can still open the menu, where the
    // rows are then disabled.
    if (Ctrl* insert = GetChildWithName(SString("Insert"), true)) insert->SetEnabled(splitting);
}

void VelocitySplitPanel::FullRefresh()
{
    RefreshKnob();
    RefreshLayerMode();
    RefreshLinks();
    // Learned bindings name an engine and a pad, so they are renewed whenever the selection may
    // have changed.
    if (ILearningController* learning = m_delegate ? m_delegate->GetLearningController() : nullptr)
    {
        if (m_v2a) learning->RebindLearnableControl(m_v2a);
        if (m_layerMode) learning->RebindLearnableControl(m_layerMode);
    }
    Update();
}

void VelocitySplitPanel::HandleMessage(VMessaging::Message* message)
{
    if (!message || !m_delegate) return;
    const int engine = m_delegate->GetCurrentEngineIndex();
    const int pad = m_delegate->GetCurrentPadOfCurrentEngineIndex();
    switch (message->GetMessageType())
    {
    case MT::e_updateAll:
    case MT::e_updateEngineSelectionChanged:
    case MT::e_updatePadSelectionChanged:
    case MT::e_updateNumVisiblePadsChanged:
    case MT::e_updatePad:
    // The message's indices are not compared with the selection. FullRefresh() reads the current
    // pad from the model, so an update for another pad just shows the same state again.
    case MT::e_updateLayer: FullRefresh(); break;
    case MT::e_updatePadParameter:
        // Index 0 is the engine, index 1 the pad, and value 0 the parameter that changed.
        if (message->GetMessageIndex(1) == pad && message->GetMessageIndex(0) == engine &&
            message->GetMessageValue(0).ValueAsInt() == kV2A)
            RefreshKnob();
        break;
    case MT::e_updatePadSetting:
    {
        // Value 0 holds the type of the message that changed the setting. The layer mode has two:
        // one from the popup and one from a learned controller.
        const int type = message->GetMessageValue(0).ValueAsInt();
        if (message->GetMessageIndex(1) == pad &&
            (type == static_cast<int>(MT::e_setPadLayerMode) || type == static_cast<int>(MT::e_setPadLayerMode01)))
        {
            RefreshKnob();
            RefreshLayerMode();
            RefreshLinks();
            Update();
        }
        break;
    }
    case MT::e_updateLayerSetting:
    {
        const int type = message->GetMessageValue(0).ValueAsInt();
        // The range test depends on the enum order: the split message types must lie between
        // SplitMin and SplitMaxTurnover. Keep that when adding or moving message types.
        if (type < static_cast<int>(MT::e_setLayerVelocitySplitMin) ||
            type > static_cast<int>(MT::e_setLayerVelocitySplitMaxTurnover))
            break;
        const int layerIndex = message->GetMessageIndex(2);
        VelocitySplitEditor* editor = GetEditor(layerIndex);
        int e = 0, p = 0;
        const VObjectRef<Pad> current = CurrentPad(e, p);
        // An index out of range gives no editor and therefore no layer, so the single test below
        // covers both and the cast never sees a negative index.
        const Layer* layer = current && editor ? current->GetLayerPtr(static_cast<unsigned>(layerIndex)) : nullptr;
        if (!layer) break;
        const LayerVelocitySplit& split = layer->GetVelocitySplit();
        // All four velocities are read from the model, whichever one the message reports.
        editor->DoUpdateToMatchLayer(static_cast<int>(split.GetLowestVelocityValue()),
                                     static_cast<int>(split.GetLowTurnOverVelocityValue()),
                                     static_cast<int>(split.GetHighTurnOverVelocityValue()),
                                     static_cast<int>(split.GetHighestVelocityValue()));
        // Whatever the layer mode: Update() disables it again outside the split mode.
        editor->SetEnabled(!layer->IsObjectLocked() && layer->IsWaveformValid());
        break;
    }
    default: break;
    }
}

// --- range editors

void VelocitySplitPanel::EditorPressed(int)
{
    // Runs on the press, while the model still has the old range; EditorChanged() posts the new
    // one at the release. With the all-pads modifier the entry covers the whole engine, since a
    // pad entry would hold only one of the pads affected. The layer modifier makes no difference
    // here.
    int engine = 0, pad = 0;
    if (!CurrentPad(engine, pad)) return;
    UndoAllocator* undo = m_delegate->GetUndoAllocator();
    if (!undo) return;
    bool allLayers = false, allPads = false;
    m_delegate->GetModifiers(allLayers, allPads);
    if (allPads)
        undo->CreateEngineUndo(SString::WithFormat<256>("Engine %d Multiple pads velocity split", engine + 1), engine);
    else
        undo->CreatePadUndo(SString::WithFormat<256>("Engine %d Pad %d velocity split", engine + 1, pad + 1), engine, pad);
}

void VelocitySplitPanel::EditorChanged(int layer)
{
    VelocitySplitEditor* editor = GetEditor(layer);
    IEditorDelegate::Port* port = m_delegate ? m_delegate->GetMessagePort() : nullptr;
    if (!editor || !port) return;
    int engine = 0, pad = 0;
    if (!CurrentPad(engine, pad)) return;
    // These start as the full range and are then overwritten by the editor's handle positions.
    int lowest = 0, lowFade = 0, highFade = 127, highest = 127;
    editor->GetVelocityScaledParameters(lowest, lowFade, highFade, highest);
    // All four velocities go out after a drag, even if only one handle moved, each in its own
    // message for the same engine, pad and layer.
    port->PostMessageToSynth(MT::e_setLayerVelocitySplitMin, {engine, pad, layer}, {SValue(lowest)});
    port->PostMessageToSynth(MT::e_setLayerVelocitySplitMinTurnover, {engine, pad, layer}, {SValue(lowFade)});
    port->PostMessageToSynth(MT::e_setLayerVelocitySplitMaxTurnover, {engine, pad, layer}, {SValue(highFade)});
    port->PostMessageToSynth(MT::e_setLayerVelocitySplitMax, {engine, pad, layer}, {SValue(highest)});
}

void VelocitySplitPanel::ShowAutoSplitMenu()
{
    Ctrl* insert = GetChildWithName(SString("Insert"), true);
    VCtrl::CtrlRoot* root = GetRoot();
    int engine = 0, pad = 0;
    const VObjectRef<Pad> current = CurrentPad(engine, pad);
    if (!insert || !root || !current) return;
    VObjectRef<VCtrl::CtrlOptionMenu> menu = root->GetOptionMenu(true, true, true, VObjectRef<VCtrl::CtrlStyle>());
    if (!menu) return;
    menu->SetIsAttachedMenu();
    // A lock disables the rows but does not stop the menu from opening.
    const bool unlocked = !current->IsObjectLocked();
    // Each callback copies its row and the engine and pad indices, so a choice applies to the pad
    // the menu was opened for, even if the selection has changed since.
    for (const AutoItem& item : kAutoItems)
        menu->AddItem(SString(item.title),
                      [this, item, engine, pad](const CtrlEvent&) {
                          // Tested again because this runs when a row is chosen, by which time the
                          // delegate may have been taken away.
                          if (!m_delegate) return;
                          if (UndoAllocator* undo = m_delegate->GetUndoAllocator())
                              undo->CreatePadUndo(SString::WithFormat<256>(item.undo, engine + 1, pad + 1), engine, pad);
                          // The even split needs no amount, so its values are all 0 and its unused
                          // indices -1. The other rows send their fraction, such as 0.25 for 25%.
                          if (item.overlap < 0.0f)
                              m_delegate->SendMessageToSynth(MT::e_autoVelocitySplitPad, engine, pad, -1, -1, -1, -1,
                                                             SValue(0), SValue(0), SValue(0));
                          else if (IEditorDelegate::Port* port = m_delegate->GetMessagePort())
                              port->PostMessageToSynth(MT::e_autoVelocityCross, {engine, pad}, {SValue(item.overlap)});
                      },
                      unlocked, nullptr);
    // The menu opens relative to the panel, so the panel's absolute offset is subtracted. With the
    // button at (252, 108), 22 high, and the panel at (100, 100), it appears at (152, 30), just
    // under the button.
    const VCtrl::TPoint<int> offset = insert->AbsoluteOffset();
    const VCtrl::TPoint<int> mine = AbsoluteOffset();
    menu->Appear(VCtrl::TPoint<int>(offset.x - mine.x, offset.y - mine.y + insert->Height()), this, 0);
}

void VelocitySplitPanel::LayerModeChanged()
{
    int engine = 0, pad = 0;
    IEditorDelegate::Port* port = m_delegate ? m_delegate->GetMessagePort() : nullptr;
    if (!m_layerMode || !port || !CurrentPad(engine, pad)) return;
    // Recorded before the post, so the entry is made while the pad still has its old mode.
    if (UndoAllocator* undo = m_delegate->GetUndoAllocator()) undo->CreatePadSettingUndo(engine, pad, MT::e_setPadLayerMode);
    port->PostMessageToSynth(MT::e_setPadLayerMode, {engine, pad}, {SValue(m_layerMode->IntValue())});
}

// --- V2A knob

void VelocitySplitPanel::PostV2A(float value)
{
    int engine = 0, pad = 0;
    IEditorDelegate::Port* port = m_delegate ? m_delegate->GetMessagePort() : nullptr;
    if (!port || !CurrentPad(engine, pad)) return;
    // Value, parameter, then 0. HandleMessage() recognises the parameter when the update returns
    // and refreshes the knob.
    port->PostMessageToSynth(MT::e_setPadParameter, {engine, pad}, {SValue(value), SValue(kV2A), SValue(0)});
}

void VelocitySplitPanel::ResetV2A()
{
    const int parameter = m_v2a ? m_v2a->ID() : kV2A;
    // Only posts the default. The knob is not set here; it follows when the update comes back.
    PostV2A(Pad::GetDefaultParameter(static_cast<Pad::PadParameters>(parameter), Defines::ActualParameter));
}

void VelocitySplitPanel::StartV2AEntry()
{
    VCtrl::CtrlRoot* root = GetRoot();
    // A missing knob was never added to the map, so this lookup also covers a null m_v2a.
    auto found = m_converters.find(m_v2a);
    if (!root || found == m_converters.end()) return;
    // The notification runs the knob's own value callback, so a typed value is posted through
    // PostV2A() just like a turn of the knob.
    found->second.StartEdit(root, m_v2a, [this](const CtrlEvent& e) {
        if (!m_v2a) return;
        m_v2a->SetValue(e.GetUserValue().ValueAsFloat());
        m_v2a->NotifyListeners(CtrlEvent::eValueChanged);
    });
}

void VelocitySplitPanel::ShowV2AMenu(const VCtrl::TPoint<int>& point)
{
    VCtrl::CtrlRoot* root = GetRoot();
    if (!root || !m_v2a) return;
    VObjectRef<VCtrl::CtrlOptionMenu> menu = root->GetOptionMenu(true, true, true, VObjectRef<VCtrl::CtrlStyle>());
    if (!menu) return;
    menu->AddItem(SString("Reset"), [this](const CtrlEvent&) { ResetV2A(); }, true, nullptr);
    menu->AddItem(SString("Edit"), [this](const CtrlEvent&) { StartV2AEntry(); }, true, nullptr);
    // The point comes from the knob's mouse event, so the menu is placed relative to the knob and
    // not to the panel.
    menu->Appear(point, m_v2a, 0);
}

void VelocitySplitPanel::PostHighlight(uint32_t bits)
{
    IEditorDelegate::Port* port = m_delegate ? m_delegate->GetMessagePort() : nullptr;
    // The bit field travels as an int; 0 means no highlight.
    if (port) port->PostGlobalMessageToEditor(MT::e_highlightQuellixSource, {SValue(static_cast<int>(bits))});
}

// Reads the knob and not the pad, so during a drag the text follows the hand without waiting for
// the model. Without a knob it shows 0%.
SString VelocitySplitPanel::GetV2AToolTipText() const
{
    // lround: 45.5 shows as 46.
    const long percent = m_v2a ? std::lround(m_v2a->FloatValue() * 100.0f) : 0;
    return SString::WithFormat<256>("Velocity To Amplitude: %d%%", static_cast<int>(percent));
}

void VelocitySplitPanel::V2AToolTip::GetToolTipText(const VCtrl::CToolTipProviderRequest&, VFoundation::VString& text,
                                                    VCtrl::TRect<int>&)
{
    // Takes its text from the panel's public getter, so the two always agree. The rectangle is
    // left as it was passed in.
    text = VFoundation::VString(m_panel.GetV2AToolTipText());
}
