/*
 * Edits one effect slot: a header with type button, knobs, active switch and preset arrows, above
 * a body panel chosen by the effect's type. Parameter and type edits don't touch the live effect;
 * they go as messages to the audio side, and its answers come back through HandleMessage, which
 * rebuilds the body or reloads the values. The fold state is the exception and is written straight
 * into the effect. The control's ID is the slot index, so the ID and the identity must be set
 * before UpdateToShowCurrentEffect. A timer moves the knobs' modulation marks in between.
 */
#include "EffectPanel.h"

#include "Binding.h"
#include "CToolTipProviderRequest.h"
#include "CtrlButton.h"
#include "CtrlEvent.h"
#include "CtrlOptionMenu.h"
#include "CtrlPopupButton.h"
#include "CtrlQuellixKnob.h"
#include "CtrlQuellixSlider.h"
#include "CtrlRoot.h"
#include "EditorEffectDynamics.h"
#include "EditorEffectVariEQ.h"
#include "EffectChain.h"
#include "EffectDisplayPanel.h"
#include "IEditorDelegate.h"
#include "ILearningController.h"
#include "IQuellixHost.h"
#include "Message.h"
#include "MessageType.h"
#include "ModulatedControls.h"
#include "Options.h"
#include "Paths.h"
#include "ToolTipProviders.h"
#include "Torva.h"
#include "UndoAllocator.h"
#include "UndoManager.h"
#include "UndoObject.h"
#include "VColour.h"
#include "VLog.h"
#include "VPath.h"

#include <algorithm>
#include <cmath>

V_IMPLEMENT_CLASS_RECORD(EffectPanel, VCtrl::CtrlCollapsePanel, "EffectPanel")
V_IMPLEMENT_CLASS_FACTORY(EffectPanel)

void EffectPanel::InitializeClass()
{
    InitializeSkinNames();
}

void EffectPanel::UninitializeClass()
{
    UninitializeSkinNames();
}

using VCtrl::Ctrl;
using VCtrl::CtrlButton;
using VCtrl::CtrlEvent;
using VCtrl::CtrlQuellixKnob;
using VCtrl::QuellixBase;
using VFoundation::SString;
using VFoundation::SValue;
using VFoundation::VObjectRef;
using VFoundation::VString;

std::map<unsigned, SString>* EffectPanel::ms_skinNames = nullptr;
std::vector<VCtrl::SColour>* EffectPanel::ms_displayCols = nullptr;

// May be called again at no cost: class initialisation calls it, and GetSkinName does too in case
// it is asked first.
void EffectPanel::InitializeSkinNames()
{
    if (ms_skinNames) return;
    ms_skinNames = new std::map<unsigned, SString>();
    for (int t = 0; t < Effect::kNumberOfEffectTypes; ++t)
        ms_skinNames->emplace(static_cast<unsigned>(t), SString(EffectSkinTable::Get(t).skin));
}

// Drops the display colours along with the names, so references handed out by GetSkinName and
// GetDisplayColours end here. The null pointers let a later call build both tables again.
void EffectPanel::UninitializeSkinNames()
{
    delete ms_skinNames;
    ms_skinNames = nullptr;
    delete ms_displayCols;
    ms_displayCols = nullptr;
}

// The reference stays good while other names are added, since a map doesn't move its entries. A
// type that is not in the table gets an empty name added for it.
const SString& EffectPanel::GetSkinName(unsigned type)
{
    InitializeSkinNames();
    return (*ms_skinNames)[type];
}

VCtrl::SColour EffectPanel::NamedDisplayColour(const char* name)
{
    const VObjectRef<VCtrl::VColour> colour = VCtrl::VColour::FindNamedColour(SString(name));
    // An unknown name falls back to white, so a skin without the band colours still gets visible
    // curves.
    return colour ? VCtrl::SColour(*colour) : VCtrl::SColour(VCtrl::VColour::White());
}

// Looked up at the first request and then kept, so named colours that change later don't reach
// display panels made afterwards.
const std::vector<VCtrl::SColour>& EffectPanel::GetDisplayColours()
{
    if (!ms_displayCols)
    {
        ms_displayCols = new std::vector<VCtrl::SColour>();
        for (const char* name : {"EQBand1Colour", "EQBand2Colour", "EQBand3Colour", "EQBand4Colour"})
            ms_displayCols->push_back(NamedDisplayColour(name));
    }
    return *ms_displayCols;
}

// Picks the body for a type: nothing for an empty slot, filled response curves for the four plain
// display types, a class of its own for VariEQ and the dynamics types, and the general parameter
// panel for the rest. A new type without a case here gets that general panel, with the skin from
// the table.
VObjectRef<EffectParameterPanel> EffectPanel::GetEffectPanel(unsigned type)
{
    const std::vector<VCtrl::SColour>& colours = GetDisplayColours();
    const SString& skin = GetSkinName(type);
    switch (type)
    {
    case Effect::kNoEffect: return {};
    case Effect::kParametricEQ:
    case Effect::kDJEQ:
    case Effect::kHiLoBalance:
    case Effect::kFilter:
        return VFoundation::MakeRef<EffectDisplayPanel>(skin, type, EffectSkinTable::Get(static_cast<int>(type)).curves,
                                                        colours, true);
    case Effect::kVariEQ: return VFoundation::MakeRef<EditorEffectVariEQ>();
    case Effect::kChannelCompressor: return VFoundation::MakeRef<EditorEffectChannelComp>();
    case Effect::kBusCompressor: return VFoundation::MakeRef<EditorEffectBusComp>();
    case Effect::kVCACompressor: return VFoundation::MakeRef<EditorEffectVCAComp>();
    case Effect::kLimiter: return VFoundation::MakeRef<EditorEffectLimiter>();
    default: return VFoundation::MakeRef<EffectParameterPanel>(skin, type);
    }
}

// --- the slot editor

namespace {

using EffectMessage = VMessaging::TMessage<4, 4>;
using MainMessage = VMessaging::TMessage<6, 3>;

// The redo provider of the slot editor's entries. The entries outlive the
// slot editor (the chain editor throws it away after every type change), so
// they name this one, which lives as long as the program and gives no redo.
class NoRedoProvider final : public IRedoProvider
{
public:
    // An empty reference means that there is no redo.
    VObjectRef<UndoObject> GetRedoObject(const UndoObject&) override { return {}; }
};

NoRedoProvider& SlotRedoProvider()
{
    static NoRedoProvider provider;
    return provider;
}

// Tells the knob's second press, which carries a part, from the plain first press, which doesn't.
bool IsPart(int value)
{
    return value == QuellixBase::ePartPrimary || value == QuellixBase::ePartDepth || value == QuellixBase::ePartBoth;
}

// A null effect gets the name of the empty type, so callers can compare and print it without a
// test of their own.
const char* TypeName(const Effect* effect)
{
    return Effect::EffectTypeToString(effect ? effect->GetEffectType() : Effect::kNoEffect);
}

} // namespace

// The timer starts after the skin is loaded, so that a tick finds the controls already connected.
EffectPanel::EffectPanel() : CtrlCollapsePanel(TheClass()), CAutoTimerCallback(1)
{
    LoadSkin();
    StartTimerCallbacks();
}

EffectPanel::~EffectPanel()
{
    // Stopped first, so that no tick runs while the controls are being taken down.
    StopTimerCallbacks();
    // The registry holds the controls by pointer: they go with the panel.
    if (ILearningController* learning = m_delegate ? m_delegate->GetLearningController() : nullptr)
        for (Ctrl* control : {static_cast<Ctrl*>(m_mixKnob), static_cast<Ctrl*>(m_outputKnob),
                              static_cast<Ctrl*>(m_trimKnob), static_cast<Ctrl*>(m_activeButton)})
            if (control) learning->RemoveLearnableControl(control, false);
    if (m_editor) m_editor->RemoveBoundControls();
}

void EffectPanel::LoadSkin()
{
    SString path = Paths::GetResourcePath();
    if (!path.IsEmpty())
    {
        path.AppendPathComponent("Effects");
        path.AppendPathComponent("EffectPanel.skin");
        // The skin's top control describes this panel itself.
        if (!InitializeSkinFromXMLDefinitionFileNamed(VString(path), true, false, false, false))
            VFoundation::VLog::Trace("EffectPanel: no skin at %s\n", path.CString());
    }

    // The IDs given here double as message types: KnobValueChanged sends a knob's ID as the type
    // of its message. Another ID would therefore send the edit to another parameter.
    Connect(&m_mixKnob, SString("MixKnob"), kMixKnobID, nullptr);
    Connect(&m_outputKnob, SString("OutputKnob"), kOutputKnobID, nullptr);
    Connect(&m_trimKnob, SString("TrimKnob"), kTrimKnobID, nullptr);
    // The converters are keyed by knob address, so entries for earlier knobs have to go before
    // WireKnob adds the new ones.
    m_converters.clear();
    for (CtrlQuellixKnob* knob : {m_mixKnob, m_outputKnob, m_trimKnob}) WireKnob(knob);

    Connect(&m_typeButton, SString("EffectTypeCombo"), [this](const CtrlEvent&) { DoShowEffectTypeMenu(); }, 0);
    Connect(&m_activeButton, SString("ActiveButton"), [this](const CtrlEvent&) { SendActiveState(); }, 0);
    Connect(&m_previousButton, SString("LastPresetButton"), [this](const CtrlEvent&) { DoLoadPreviousPreset(); }, 0);
    Connect(&m_nextButton, SString("NextPresetButton"), [this](const CtrlEvent&) { DoLoadNextPreset(); }, 0);
    // The body's place in the skin. If it is missing or isn't a panel, the pointer stays null and
    // UpdateToShowCurrentEffect shows the header alone.
    m_container = dynamic_cast<VCtrl::CtrlPanel*>(GetChildWithName(SString("EffectPanel"), true));

    // Disabled until UpdateEffectParameters finds an effect in the slot.
    for (Ctrl* control : {static_cast<Ctrl*>(m_mixKnob), static_cast<Ctrl*>(m_outputKnob),
                          static_cast<Ctrl*>(m_trimKnob), static_cast<Ctrl*>(m_activeButton),
                          static_cast<Ctrl*>(m_nextButton), static_cast<Ctrl*>(m_previousButton)})
        if (control) control->SetUserEnableState(false);
    if (m_activeButton) m_activeButton->SetToolTipProvider(&VCtrl::SharedOnOffToolTip());

    // The header goes dead as the fold begins and comes back only when the panel is fully open
    // again, so it can't be used during the animation or while folded.
    SetCollapseStartNotification([this](CtrlCollapsePanel*) { SetHeaderEnabled(false); });
    // The fold lives in the effect, so that the rebuilt slot editor keeps it.
    SetCollapseEndNotification([this](CtrlCollapsePanel*) {
        if (VObjectRef<Effect> effect = GetEffect()) effect->SetFolded(true);
    });
    SetExpandEndNotification([this](CtrlCollapsePanel*) {
        if (VObjectRef<Effect> effect = GetEffect()) effect->SetFolded(false);
        SetHeaderEnabled(true);
    });
}

void EffectPanel::SetRect(int x, int y, int width, int height)
{
    // The open width to come back to, also for a panel folded at once (the
    // chain editor folds a stored fold without the animation).
    if (!IsIconic() && !IsCollapsing() && !IsExpanding() && width > GetIconicDimension()) SetNonIconicDimension(width);
    // The width saved above leaves out animation steps, since those would otherwise become the
    // width to open to.
    CtrlCollapsePanel::SetRect(x, y, width, height);
    // Folded to its strip the slot shows its caption alone: the header's
    // controls and the body would spill over the strip.
    const bool folded = width <= GetIconicDimension();
    // Touches only the children in the wrong state: visible ones when folded, hidden ones when
    // open. Opening therefore shows every direct child, including one that was hidden for another
    // reason.
    for (size_t i = 0; i < ChildCtrlCount(); ++i)
        if (Ctrl* child = GetChildAtIndex(i); child && child->IsVisible() == folded) child->SetVisible(!folded);
}

void EffectPanel::SetHeaderEnabled(bool enabled)
{
    if (m_activeButton) m_activeButton->SetUserEnableState(enabled);
    // Switches the whole group that holds the output knob, but never this panel itself, which
    // would also disable the means to open it.
    if (m_outputKnob && m_outputKnob->GetParent() && m_outputKnob->GetParent() != this)
        m_outputKnob->GetParent()->SetUserEnableState(enabled);
    for (CtrlButton* button : {m_previousButton, m_nextButton})
        if (button) button->SetUserEnableState(enabled);
    // Comes after the loop, which enabled both arrows regardless, so that its own decision about
    // them stands.
    if (enabled) UpdateNextPreviousButtons();
}

void EffectPanel::WireKnob(CtrlQuellixKnob* knob)
{
    if (!knob) return;
    knob->SetToolTipProvider(this);
    // Drags and typed values both arrive through this event, so KnobValueChanged is the single
    // place that turns them into messages.
    knob->SetListener(CtrlEvent::eValueChanged, [this](const CtrlEvent& e) { KnobValueChanged(e); });
    // Undo first: the plain press comes before any value moves; the knob's
    // second press names the part it caught.
    knob->SetListener(CtrlEvent::eMouseLButtonDown, [this, knob](const CtrlEvent& e) {
        if (!IsPart(e.GetUserValue().ValueAsInt())) StartUndo(knob);
    });
    knob->SetListener(CtrlEvent::eMouseRButtonDown,
                      [this, knob](const CtrlEvent& e) { ShowKnobMenu(knob, e.GetPoint()); });
    knob->SetListener(CtrlEvent::eMouseLButtonDblClick, [this, knob](const CtrlEvent&) { KnobDoubleClicked(knob); });
    // Pointing at a knob highlights the sources that modulate its row; leaving it posts an empty
    // bit field, which clears the highlight.
    knob->SetListener(CtrlEvent::eMouseEntered, [this, knob](const CtrlEvent&) {
        if (VObjectRef<Effect> effect = GetEffect()) PostHighlight(effect->GetParameterModulationBitField(RowOf(knob)));
    });
    knob->SetListener(CtrlEvent::eMouseExited, [this](const CtrlEvent&) { PostHighlight(0); });

    // This text also heads the knob's value display, where KnobDescription puts the selected
    // source in front of it.
    const char* plain = knob == m_mixKnob ? "Mix" : knob == m_outputKnob ? "Level" : "Trim";
    ConversionFunctions converter = ConversionFunctions::PercentConversion(SString(plain));
    converter.SetGetDescriptionFun([this, plain](float) { return KnobDescription(plain); });
    // Kept by knob, because the tooltip and the typed entry look the converter up again through
    // GetConverter.
    m_converters.insert_or_assign(knob, converter);
}

SString EffectPanel::KnobDescription(const char* plain) const
{
    IQuellixHost* host = m_delegate ? m_delegate->GetTorvaAsQuellixHost() : nullptr;
    // The same rule as CanInteractWithQuellixSource: where the selected source can't modulate this
    // chain, the text is the plain name without a source.
    if (!host || (m_source <= Defines::Random && m_type != Defines::kLayerEffectChain)) return SString(plain);
    SString text = host->GetQuellixSourceDisplayName(m_source, false, false);
    text += " -> ";
    text += plain;
    text += ":\n";
    return text;
}

// Row 0 is the answer for null and for any control other than the three knobs.
int EffectPanel::RowOf(const Ctrl* control) const
{
    if (control && control == m_mixKnob) return Effect::kMixRow;
    if (control && control == m_outputKnob) return Effect::kOutputLevelRow;
    if (control && control == m_trimKnob) return Effect::kInputTrimRow;
    return 0;
}

// Null for a control that WireKnob has not seen, such as a button; callers test for it.
const ConversionFunctions* EffectPanel::GetConverter(const Ctrl* knob) const
{
    auto found = m_converters.find(knob);
    return found == m_converters.end() ? nullptr : &found->second;
}

// --- identity, delegate, effect

void EffectPanel::SetIdentity(Defines::GUIEffectType type, int engine, int pad, int layer)
{
    m_type = type;
    m_engine = engine;
    m_pad = pad;
    m_layer = layer;
    // Rebinding comes after the four fields are stored, because GetBindingForControl builds the
    // path and the message indices from them.
    ILearningController* learning = m_delegate ? m_delegate->GetLearningController() : nullptr;
    if (!learning) return;
    for (Ctrl* control : {static_cast<Ctrl*>(m_mixKnob), static_cast<Ctrl*>(m_outputKnob),
                          static_cast<Ctrl*>(m_trimKnob), static_cast<Ctrl*>(m_activeButton)})
        if (control) learning->RebindLearnableControl(control);
    learning->UpdateCurrentBindings(false);
}

void EffectPanel::SetDelegate(IEditorDelegate* delegate)
{
    EditorDelegateUser::SetDelegate(delegate);
    // A null delegate is stored and nothing else happens; the methods that need one test for it.
    if (!delegate) return;
    // The modulation host keeps no selected source of its own: the chain
    // editor passes its current one next (SetQuellixSource).
    if (m_type != Defines::kAuxBusEffectChain && m_type != Defines::kMasterEffectChain) UpdateQuellixSourceChanged();
    // The title depends on the effect, which can be looked up only now that the delegate is
    // stored.
    SetEffectTypeText();
    if (ILearningController* learning = delegate->GetLearningController())
        for (Ctrl* control : {static_cast<Ctrl*>(m_mixKnob), static_cast<Ctrl*>(m_outputKnob),
                              static_cast<Ctrl*>(m_trimKnob), static_cast<Ctrl*>(m_activeButton)})
            if (control) learning->AddLearnableControl(control, this, true);
}

// Looked up on every call and not kept, because a type change puts a different effect into the
// slot. Null without a delegate, and callers also treat a null answer as an empty slot.
VObjectRef<Effect> EffectPanel::GetEffect() const
{
    return m_delegate ? m_delegate->GetEffect(m_engine, m_pad, m_layer, ID()) : VObjectRef<Effect>();
}

// Rebuilds the body for the effect's current type and then reloads the header. It runs even when
// the type is unchanged, so pointers to the old body or its controls are invalid afterwards.
void EffectPanel::UpdateToShowCurrentEffect(const VObjectRef<Effect>& effect)
{
    const Effect::EEffectType type = effect ? effect->GetEffectType() : Effect::kNoEffect;
    SetDisplayName(SString(Effect::EffectTypeToString(type)).CopyWithUpperCase());

    if (m_container)
    {
        // The container gives up the old body before m_editor is replaced below. It stays disabled
        // if the slot turns out to be empty.
        m_container->RemoveAllChildren();
        m_container->SetUserEnableState(false);
    }
    // The registry must not keep the old editor's controls.
    if (m_editor) m_editor->RemoveBoundControls();
    // Releases the old body. For an empty slot the new one is null and the container stays blank.
    m_editor = GetEffectPanel(static_cast<unsigned>(type));
    if (m_editor && m_container)
    {
        m_container->SetUserEnableState(true);
        // Identity first, then the delegate, then the values: the later calls look up the effect
        // and the bindings by the identity. RebindControls comes last, when everything that a
        // binding names is in place.
        m_editor->SetIdentity(m_type, m_engine, m_pad, m_layer, static_cast<unsigned>(ID()));
        m_editor->SetDelegate(m_delegate);
        m_editor->SetID(kEditorID);
        m_editor->SetRect(0, 0, m_container->Width(), m_container->Height());
        m_container->AddChild(m_editor.get());
        const VCtrl::Ctrl::AxisResizeInfo modes[4] = {{VCtrl::Ctrl::FixedNear, 0.0f},
                                                      {VCtrl::Ctrl::Center, 0.0f},
                                                      {VCtrl::Ctrl::FixedNear, 0.0f},
                                                      {VCtrl::Ctrl::Center, 0.0f}};
        m_editor->SetAxisResizeModes(modes);
        // Here -1 asks the body for all its parameters.
        m_editor->UpdateToMatchEffect(effect, false, -1);
        m_editor->SetQuellixSource(m_source);
        m_editor->RebindControls();
    }

    // The bindings were asked for when the delegate came, before the chain
    // editor gave the panel its slot index: ask again, or a learnt knob
    // would drive slot 1.
    if (ILearningController* learning = m_delegate ? m_delegate->GetLearningController() : nullptr)
        for (Ctrl* control : {static_cast<Ctrl*>(m_mixKnob), static_cast<Ctrl*>(m_outputKnob),
                              static_cast<Ctrl*>(m_trimKnob), static_cast<Ctrl*>(m_activeButton)})
            if (control) learning->RebindLearnableControl(control);

    // A drag is press, move, release: DragPress notes the point, DragMove decides whether it has
    // become a drag, and a release forgets the point.
    SetListener(CtrlEvent::eMouseLButtonDown, [this](const CtrlEvent& e) { DragPress(e); });
    SetListener(CtrlEvent::eMouseLButtonUp, [this](const CtrlEvent&) { m_pressX = m_pressY = -1; });
    SetListener(CtrlEvent::eMouseMove, [this](const CtrlEvent& e) { DragMove(e); });

    UpdateQuellixSourceChanged();
    // The call above has already loaded the values, but as an answer from the audio side, which
    // leaves out the title, the enable states and the arrows. This pass brings those up to date as
    // well.
    UpdateEffectParameters(false, 5000);
}

// --- title

SString EffectPanel::PresetTitlePart(const SString& baseName)
{
    // Count characters, not bytes: a cut inside a UTF-8 sequence would hand
    // an invalid string to the text layout.
    const char* text = baseName.CString();
    // Walks the bytes and counts a character at each byte that starts one. It stops at the first
    // start beyond the limit, so the last character kept is whole.
    unsigned bytes = 0;
    int characters = 0;
    const unsigned length = baseName.GetLength();
    while (bytes < length)
    {
        const auto c = static_cast<unsigned char>(text[bytes]);
        // UTF-8 continuation bytes have the form 10xxxxxx. In the two-byte sequence C3 A9, C3 & C0
        // is C0 and counts, while A9 & C0 is 80 and is taken along uncounted.
        const bool starts = (c & 0xC0) != 0x80;
        if (starts && characters == kPresetTitleLength) break;
        if (starts) ++characters;
        ++bytes;
    }
    return baseName.CopyLeft(bytes);
}

// The title is the type name, followed by the shortened preset name in brackets unless the default
// preset is loaded. An empty slot shows the name of the empty type.
void EffectPanel::SetEffectTypeText()
{
    if (!m_typeButton) return;
    VObjectRef<Effect> effect = GetEffect();
    SString title;
    if (effect && effect->GetEffectType() != Effect::kNoEffect)
    {
        title = Effect::EffectTypeToString(effect->GetEffectType());
        // A preset name may be a path. "Drums/Wide.x" gives "Wide.x", which is compared with the
        // default name before the extension is removed and the rest is cut.
        const SString last = VFoundation::VPath::GetLastPathComponent(SString(effect->GetNameOfCurrentPreset().CString()));
        if (last != SString(Effect::kEffectDefaultPresetName))
        {
            title += " (";
            title += PresetTitlePart(last.CopyWithPathExtensionDeleted());
            title += ")";
        }
    }
    else
        title = Effect::EffectTypeToString(Effect::kNoEffect);
    m_typeButton->SetDisplayName(title);
    // The button draws its text: it shows the same title.
    m_typeButton->SetText(title);
}

// --- refresh

void EffectPanel::UpdateEffectParameters(bool fromSynth, int which)
{
    // `which` is a parameter row, or 501 and above for all of them; callers here pass 5000.
    // fromSynth marks an answer from the audio side and restricts the work to values.
    VObjectRef<Effect> effect = GetEffect();
    const bool all = which >= 501;
    // Left alone while the type menu is open, so that the button isn't changed under it.
    if (m_typeButton && !m_typeButton->IsModal() && !fromSynth)
    {
        SetEffectTypeText();
        const bool shown = effect && SString(TypeName(effect.get())) != SString(TypeName(nullptr));
        for (Ctrl* control : {static_cast<Ctrl*>(m_mixKnob), static_cast<Ctrl*>(m_outputKnob),
                              static_cast<Ctrl*>(m_trimKnob), static_cast<Ctrl*>(m_activeButton),
                              static_cast<Ctrl*>(m_nextButton), static_cast<Ctrl*>(m_previousButton)})
            if (control) control->SetUserEnableState(shown);
    }
    // Loads one knob if its row is meant. A modal knob is skipped, so that an incoming answer
    // doesn't overwrite a value the user is entering.
    const auto load = [&](CtrlQuellixKnob* knob, int row, float empty) {
        if (!knob || knob->IsModal()) return;
        if (which != row && !all) return;
        const auto read = [&](Defines::QuellixSources column) {
            switch (row)
            {
            case Effect::kMixRow: return effect->GetMix(column);
            case Effect::kOutputLevelRow: return effect->GetOutputLevel(column);
            default: return effect->GetInputTrim(column);
            }
        };
        // The trim depends on the type too, so it can be disabled in an occupied slot whose effect
        // has no input trim.
        if (row == Effect::kInputTrimRow) knob->SetEnabled(effect && Effect::HasInputTrim(effect->GetEffectType()));
        // The primary part shows the base value, the depth part the amount of the selected source.
        // Without an effect the base shows the resting value passed in below and the depth is left
        // as it was.
        knob->SetValue(effect ? read(Defines::ActualParameter) : empty, QuellixBase::ePartPrimary);
        if (effect && m_source != Defines::ActualParameter) knob->SetValue(read(m_source), QuellixBase::ePartDepth);
    };
    load(m_mixKnob, Effect::kMixRow, 0.0f);
    load(m_outputKnob, Effect::kOutputLevelRow, 1.0f);
    load(m_trimKnob, Effect::kInputTrimRow, 1.0f);
    if (m_activeButton)
    {
        VObjectRef<EffectChain> chain =
            m_delegate ? m_delegate->GetEffectChain(m_engine, m_pad, m_layer) : VObjectRef<EffectChain>();
        // Lit only when both the effect and its chain are active, so switching the chain off also
        // darkens the switches of its slots.
        m_activeButton->SetValue(effect && effect->IsActive() && chain && chain->IsActive());
    }
    if (!fromSynth) UpdateNextPreviousButtons();
    // Header rows go to the body too, which gets -1 for all. A negative `which` doesn't reach it.
    if (which >= 0 && m_editor) m_editor->UpdateToMatchEffect(effect, fromSynth, which > 500 ? -1 : which);
}

// --- modulation source

bool EffectPanel::CanInteractWithQuellixSource(Defines::QuellixSources source, Defines::GUIEffectType type)
{
    // Sources up to and including Random work only in layer chains; those after it work in every
    // kind of chain.
    return source > Defines::Random || type == Defines::kLayerEffectChain;
}

void EffectPanel::SetQuellixSource(Defines::QuellixSources source)
{
    // Returns early to save a full reload. The message handler stores the source itself and
    // reloads even if it is the same.
    if (source == m_source) return;
    m_source = source;
    UpdateQuellixSourceChanged();
}

void EffectPanel::UpdateQuellixSourceChanged()
{
    // The depth ring needs a real source that may modulate this chain; for ActualParameter there
    // is only the base value to edit.
    const bool interactive = CanInteractWithQuellixSource(m_source, m_type) && m_source != Defines::ActualParameter;
    // The polarity flag, not the gain row the audio thread rewrites.
    Torva* torva = m_delegate ? m_delegate->GetTorva() : nullptr;
    // The source is used as an index, so its range is checked before the call. Without a Torva
    // object the knobs count as bipolar.
    const bool unipolar = torva && m_source > 0 && m_source < Defines::kNumberOfQuellixSources &&
                          torva->GetModulationPolarity(m_source);
    for (CtrlQuellixKnob* knob : {m_mixKnob, m_outputKnob, m_trimKnob})
        if (knob)
        {
            knob->ShouldDrawSecondary(interactive);
            knob->SetPolarState(!unipolar);
        }
    if (m_editor) m_editor->SetQuellixSource(m_source);
    // Passed as coming from the audio side, since a new source changes the depths shown but
    // neither the title nor the presets.
    UpdateEffectParameters(true, 5000);
}

// --- messages

bool EffectPanel::ShouldUpdate(const VMessaging::Message* message) const
{
    // All four indices are read below, so a shorter message is refused here.
    if (!message || message->GetNumberOfMessageIndicies() < 4) return false;
    const int32_t engine = message->GetMessageIndex(0);
    const int32_t pad = message->GetMessageIndex(1);
    const int32_t layer = message->GetMessageIndex(2);
    const int32_t slot = message->GetMessageIndex(3);
    // Compares only the indices that the chain kind has: a pad chain ignores the layer, an engine
    // chain the pad and the layer. Aux buses and the master are recognised by -4 and -3 in the
    // engine index.
    switch (m_type)
    {
    case Defines::kLayerEffectChain: return engine == m_engine && pad == m_pad && layer == m_layer && slot == ID();
    case Defines::kPadEffectChain: return engine == m_engine && pad == m_pad && slot == ID();
    case Defines::kEngineEffectChain: return engine == m_engine && slot == ID();
    // Deliberately loose: every message of any aux bus, or of the master.
    case Defines::kAuxBusEffectChain: return engine == m_engine && m_engine == -4;
    case Defines::kMasterEffectChain: return engine == m_engine && m_engine == -3;
    }
    return false;
}

void EffectPanel::HandleMessage(VMessaging::Message* message)
{
    if (!message) return;
    // A message without values counts as carrying 0.
    const auto value0 = [message] {
        return message->GetNumberOfMessageValues() > 0 ? message->GetMessageValue(0).ValueAsInt() : 0;
    };
    switch (message->GetMessageType())
    {
    // The handler for a source selected elsewhere in the editor; it concerns every slot, so there
    // is no ShouldUpdate test.
    case MessageType::e_quellixSourceChanged:
        m_source = static_cast<Defines::QuellixSources>(value0());
        UpdateQuellixSourceChanged();
        break;
    case MessageType::e_quellixSourceEntered:
    {
        // While the pointer is on a source, the knobs it modulates are marked. A depth counts from
        // kModulationThreshold upwards in either direction, so a negative amount marks the knob as
        // well.
        const auto source = static_cast<Defines::QuellixSources>(value0());
        VObjectRef<Effect> effect = GetEffect();
        if (source == Defines::ActualParameter || !effect) break;
        if (m_editor) m_editor->QuellixSourceEntered(source);
        if (m_mixKnob) m_mixKnob->SetIsModulated(std::fabs(effect->GetMix(source)) >= Effect::kModulationThreshold);
        if (m_outputKnob)
            m_outputKnob->SetIsModulated(std::fabs(effect->GetOutputLevel(source)) >= Effect::kModulationThreshold);
        if (m_trimKnob)
            m_trimKnob->SetIsModulated(std::fabs(effect->GetInputTrim(source)) >= Effect::kModulationThreshold);
        break;
    }
    case MessageType::e_quellixSourceExited:
        if (m_editor) m_editor->QuellixSourceExited();
        for (CtrlQuellixKnob* knob : {m_mixKnob, m_outputKnob, m_trimKnob})
            if (knob) knob->SetIsModulated(false);
        break;
    case MessageType::e_updateMIDILearnStateChanged:
        // The type can't be changed while MIDI learn is on; a value of 0 enables the button again.
        if (m_typeButton) m_typeButton->SetEnabled(value0() == 0);
        break;
    case MessageType::e_updateEffect:
        // The effect itself was replaced, so the whole body is rebuilt for what may be another
        // type.
        if (ShouldUpdate(message)) UpdateToShowCurrentEffect(GetEffect());
        break;
    case MessageType::e_updateEffectParameter:
        // Only a value changed: value 0 names the row to reload, or all rows from 501 upwards.
        if (ShouldUpdate(message)) UpdateEffectParameters(true, value0());
        break;
    default: break;
    }
}

// --- type menu and type change

void EffectPanel::DoShowEffectTypeMenu()
{
    // Without a root the panel isn't on screen and there is nowhere to open a menu.
    VCtrl::CtrlRoot* root = GetRoot();
    if (!root || !m_typeButton) return;
    VObjectRef<VCtrl::CtrlOptionMenu> menu = root->GetOptionMenu(true, true, true, VObjectRef<VCtrl::CtrlStyle>());
    if (!menu) return;
    menu->SetIsAttachedMenu();
    menu->AddItem(SString("Save preset"), [this](const CtrlEvent&) { DoSaveCurrentPreset(); }, true, nullptr);
    menu->AddItem(SString("Save as default"), [this](const CtrlEvent&) { DoSaveAsDefault(); }, true, nullptr);
    menu->AddItem(SString("Revert to default"), [this](const CtrlEvent&) { DoRevertToDefault(); }, true, nullptr);
    menu->AddDivider();
    // Presets belong to a type, so an empty slot offers none and goes straight on to the type
    // list.
    if (VObjectRef<Effect> effect = GetEffect(); effect && effect->GetEffectType() != Effect::kNoEffect)
    {
        // "/" in a title opens a sub menu: a preset in a sub folder shows in
        // a sub menu of that folder's name.
        menu->SetTokenise(true);
        const Effect::EEffectType type = effect->GetEffectType();
        AddPresetItems(*menu, Effect::GetPresetsForEffectType(type), UserPresetFolder(type), FactoryPresetFolder(type),
                       SString(effect->GetNameOfCurrentPreset().CString()),
                       [this](const SString& path) { DoLoadPreset(path); });
    }
    // Removing is a type change to the empty type, with the same undo entry and message as any
    // other change.
    menu->AddItem(SString("Remove effect"), [this](const CtrlEvent&) { DoSendEffectChangeMessage(Effect::kNoEffect); },
                  true, nullptr);
    AddTypeSubMenus(*menu, [this](Effect::EEffectType type) { DoSendEffectChangeMessage(type); });
    // The menu wants a point relative to this panel. With the button at (110, 40), 20 high, and
    // the panel at (100, 20), it opens at (10, 39), overlapping the button's last pixel row.
    const VCtrl::TRect<int> button = m_typeButton->AbsRect();
    const VCtrl::TRect<int> panel = AbsRect();
    menu->Appear(VCtrl::TPoint<int>(button.x - panel.x, button.Bottom() - panel.y - 1), this, 0);
}

void EffectPanel::DoSendEffectChangeMessage(Effect::EEffectType type)
{
    if (!m_delegate) return;
    DoSendEffectChangeMessage(GetEffect(), type, m_engine, m_pad, m_layer);
}

void EffectPanel::DoSendEffectChangeMessage(const VObjectRef<Effect>& current, Effect::EEffectType type, int engine,
                                            int pad, int layer)
{
    // Order matters below: reserve the message, release the bindings, build the new effect, take
    // the undo snapshot, post, and only then record the undo entry.
    IEditorDelegate::Port* port = m_delegate ? m_delegate->GetMessagePort() : nullptr;
    if (!port) return;
    // The message first: without one nothing changes, and no undo entry
    // names a change that never happened.
    VObjectRef<VMessaging::Message> message = port->GetMessage(MainMessage::TheClass());
    if (!message)
    {
        VFoundation::VLog::Trace("EffectPanel: no message for the type change of slot %d, nothing changes\n", ID());
        return;
    }
    // The controls leave the registry before the answer rebuilds the slot, as the registry holds
    // plain pointers to them.
    if (ILearningController* learning = m_delegate->GetLearningController())
        for (Ctrl* control : {static_cast<Ctrl*>(m_mixKnob), static_cast<Ctrl*>(m_outputKnob),
                              static_cast<Ctrl*>(m_trimKnob), static_cast<Ctrl*>(m_activeButton)})
            if (control) learning->RemoveLearnableControl(control, true);
    if (m_editor) m_editor->RemoveBoundControls();

    VObjectRef<Effect> made;
    if (type != Effect::kNoEffect)
    {
        // The new effect is completed here on the editor's side, so the audio side receives it
        // ready. The old setup is copied first, so that SetEffect has the last word on the type.
        made = VFoundation::MakeRef<Effect>(m_delegate->GetSongInfo());
        if (current) made->CopyEffectSetup(*current);
        made->SetEffect(type, m_delegate->GetSongInfo(), true);
    }

    // The snapshot of the slot as it stands, recorded once the change is on
    // its way.
    VObjectRef<UndoObject> entry;
    // Taken before the post, because afterwards the audio side may replace the effect at any
    // moment and the snapshot could show the new one.
    if (UndoAllocator* undo = m_delegate->GetUndoAllocator())
        undo->GetEffectUndo(entry, SString("Changed effect type"), engine, pad, layer, static_cast<unsigned>(ID()));
    if (entry) entry->SetRedoProvider(&SlotRedoProvider());

    message->SetMessageType(MessageType::e_setEffect);
    message->SetMessageIndicies({engine, pad, layer, -1, -1, -1});
    message->SetMessageValue(0, SValue(ID()));
    // For the empty type `made` is null, and that null is what asks for the removal.
    message->SetMessageValue(1, SValue(made.get()));
    // Given up before the post, so that this method holds no reference to the effect once the
    // audio side can have it.
    made.reset();
    if (!port->PostMessageToSynth(message))
    {
        VFoundation::VLog::Trace("EffectPanel: the queue is full, the type change of slot %d is dropped\n", ID());
        // The change didn't happen, so the entry is emptied and never reaches the undo manager.
        if (entry) entry->ClearMessage();
        return;
    }
    if (entry)
        if (UndoManager* manager = m_delegate->GetUndoManager()) manager->AddUndoObject(entry);
}

// --- the knobs

bool EffectPanel::DoSendEffectFloatMessageChange(unsigned type, float value, unsigned source)
{
    // Sends one value of this slot; `type` is the message type, which is also the knob's ID.
    // Returns false, with nothing changed, when there is no port, no free message or no room in
    // the queue.
    IEditorDelegate::Port* port = m_delegate ? m_delegate->GetMessagePort() : nullptr;
    if (!port) return false;
    VObjectRef<VMessaging::Message> message = port->GetMessage(EffectMessage::TheClass());
    if (!message)
    {
        VFoundation::VLog::Trace("EffectPanel: no message for %u, the edit is dropped\n", type);
        return false;
    }
    message->SetMessageType(type);
    message->SetMessageIndex(0, m_engine);
    message->SetMessageIndex(1, m_pad);
    message->SetMessageIndex(2, m_layer);
    message->SetMessageIndex(3, ID());
    message->SetMessageValue(0, SValue(0));
    message->SetMessageValue(1, SValue(value));
    // Source 0 addresses the base value, any other number the modulation depth of that source.
    message->SetMessageValue(2, SValue(static_cast<int>(source)));
    const bool posted = port->PostMessageToSynth(message);
    if (!posted) VFoundation::VLog::Trace("EffectPanel: the queue is full, %u is dropped\n", type);
    return posted;
}

// The event says which part of the knob moved, and only that part is sent. Anything other than the
// two single parts counts as both.
void EffectPanel::KnobValueChanged(const CtrlEvent& event)
{
    Ctrl* sender = event.GetSender();
    if (!sender) return;
    const auto type = static_cast<unsigned>(sender->ID());
    QuellixBase* quellix = AsQuellix(sender);
    // A sender that is no Quellix control reads as 0 for both parts.
    const float base = quellix ? quellix->FloatValue(QuellixBase::ePartPrimary) : 0.0f;
    const float depth = quellix ? quellix->FloatValue(QuellixBase::ePartDepth) : 0.0f;
    const int part = event.GetUserValue().ValueAsInt();
    if (part == QuellixBase::ePartPrimary)
        DoSendEffectFloatMessageChange(type, base, 0);
    else if (part == QuellixBase::ePartDepth)
        DoSendEffectFloatMessageChange(type, depth, static_cast<unsigned>(m_source));
    else
    {
        DoSendEffectFloatMessageChange(type, base, 0);
        // Without a selected source the depth belongs to nothing, and sending it as source 0 would
        // overwrite the base just sent.
        if (m_source != Defines::ActualParameter)
            DoSendEffectFloatMessageChange(type, depth, static_cast<unsigned>(m_source));
    }
}

// Records the value from before an edit. It has to run on the press, since once the knob moves the
// old value is gone from it.
void EffectPanel::StartUndo(Ctrl* control)
{
    if (!m_delegate || !control) return;
    UndoManager* manager = m_delegate->GetUndoManager();
    if (!manager) return;
    VObjectRef<Effect> effect = GetEffect();
    const char* name = control == m_mixKnob ? "Mix" : control == m_outputKnob ? "Output" : "Trim";
    // The entry carries the same message type as the edit, so that undoing addresses the same
    // parameter.
    const auto type = static_cast<uint32_t>(control == m_mixKnob      ? kMixKnobID
                                            : control == m_outputKnob ? kOutputKnobID
                                                                      : kTrimKnobID);
    // Read from the control, not from the effect, so it is the value the user saw when pressing.
    const float old = control->FloatValue();
    const char* typeName = TypeName(effect.get());
    SString description;
    // The text counts from 1 while the indices count from 0: engine 0, pad 2, layer 1 and the mix
    // knob give "Engine 1 Pad 3 Layer 2", the type name and "Mix". For an aux bus the pad index
    // holds the bus.
    switch (m_type)
    {
    case Defines::kLayerEffectChain:
        description = SString::WithFormat<512>("Engine %d Pad %d Layer %d %s %s", m_engine + 1, m_pad + 1, m_layer + 1,
                                               typeName, name);
        break;
    case Defines::kPadEffectChain:
        description = SString::WithFormat<512>("Engine %d Pad %d %s %s", m_engine + 1, m_pad + 1, typeName, name);
        break;
    case Defines::kEngineEffectChain:
        description = SString::WithFormat<512>("Engine %d %s %s", m_engine + 1, typeName, name);
        break;
    case Defines::kAuxBusEffectChain:
        description = SString::WithFormat<512>("Aux %d %s %s", m_pad + 1, typeName, name);
        break;
    case Defines::kMasterEffectChain: description = SString::WithFormat<512>("Master %s %s", typeName, name); break;
    }
    manager->AddUndoObject(&SlotRedoProvider(), description, type, m_engine, m_pad, m_layer, -1, -1, -1, SValue(ID()),
                           SValue(old), SValue());
}

// The option is read at each double click, so a change applies at once. It either resets the knob
// to a fixed 0.5 for the mix and 1.0 for the others, or opens the text entry.
void EffectPanel::KnobDoubleClicked(CtrlQuellixKnob* knob)
{
    if (Options::ReadBoolean(SString("DoubleClickResets"), true))
        DoSendEffectFloatMessageChange(static_cast<unsigned>(knob->ID()), knob == m_mixKnob ? 0.5f : 1.0f, 0);
    else
        StartTypedEntry(knob);
}

// Unlike the double click, this takes the default from the effect, which may differ from type to
// type. It sets the base value and leaves the modulation depths.
void EffectPanel::ResetKnob(CtrlQuellixKnob* knob)
{
    VObjectRef<Effect> effect = GetEffect();
    if (!effect) return;
    const int index = knob == m_mixKnob      ? Effect::kMixIndex
                      : knob == m_outputKnob ? Effect::kOutputLevelIndex
                                             : Effect::kInputTrimIndex;
    DoSendEffectFloatMessageChange(static_cast<unsigned>(knob->ID()), effect->GetDefaultValue(index), 0);
}

void EffectPanel::RemoveAllModulation(CtrlQuellixKnob* knob)
{
    // Starts at 1 because source 0 is the base value, which must survive. Each source gets a
    // message of its own with depth 0.
    for (unsigned source = 1; source < Defines::kNumberOfQuellixSources; ++source)
        DoSendEffectFloatMessageChange(static_cast<unsigned>(knob->ID()), 0.0f, source);
}

void EffectPanel::ShowKnobMenu(CtrlQuellixKnob* knob, const VCtrl::TPoint<int>& point)
{
    VCtrl::CtrlRoot* root = GetRoot();
    if (!root) return;
    VObjectRef<VCtrl::CtrlOptionMenu> menu = root->GetOptionMenu(true, true, true, VObjectRef<VCtrl::CtrlStyle>());
    if (!menu) return;
    menu->AddItem(SString("Reset"), [this, knob](const CtrlEvent&) { ResetKnob(knob); }, true, nullptr);
    menu->AddItem(SString("Edit"), [this, knob](const CtrlEvent&) { StartTypedEntry(knob); }, true, nullptr);
    menu->AddDivider();
    menu->AddItem(SString("Remove all modulation from this control"),
                  [this, knob](const CtrlEvent&) { RemoveAllModulation(knob); }, true, nullptr);
    // The point comes from the knob's own event, so the menu is placed relative to the knob.
    menu->Appear(point, knob, 0);
}

void EffectPanel::StartTypedEntry(CtrlQuellixKnob* knob)
{
    const ConversionFunctions* converter = GetConverter(knob);
    VCtrl::CtrlRoot* root = GetRoot();
    // A knob without a converter has no way to turn text into a value, so no entry opens.
    if (!converter || !root) return;
    converter->StartEdit(root, knob, [knob](const CtrlEvent& e) {
        knob->SetValue(e.GetUserValue().ValueAsFloat(), QuellixBase::ePartPrimary);
        // Names the primary part, so KnobValueChanged sends the base value alone and leaves the
        // depth as it is.
        knob->NotifyListeners(CtrlEvent::eValueChanged, SValue(static_cast<int>(QuellixBase::ePartPrimary)), 0);
    });
}

void EffectPanel::PostHighlight(uint32_t bits)
{
    IEditorDelegate::Port* port = m_delegate ? m_delegate->GetMessagePort() : nullptr;
    // Goes to the editor side and not to the audio side: the highlight is display only.
    if (port) port->PostGlobalMessageToEditor(MessageType::e_highlightQuellixSource, {SValue(static_cast<int>(bits))});
}

// Sends the state the button shows now. It runs as the button's own callback, so the user's click
// is already in the value.
void EffectPanel::SendActiveState()
{
    if (!m_delegate || !m_activeButton) return;
    m_delegate->SendMessageToSynth(MessageType::e_setFXActive, m_engine, m_pad, m_layer, -1, -1, -1, SValue(ID()),
                                   SValue(m_activeButton->BoolValue()), SValue(0));
}

// --- tick, tooltips, learn, redo

void EffectPanel::ATC_Tick()
{
    // The live values are read from the chain, so without a chain neither the marks nor the body
    // are updated in this tick.
    VObjectRef<EffectChain> chain = m_delegate ? m_delegate->GetEffectChain(m_engine, m_pad, m_layer) : VObjectRef<EffectChain>();
    if (!chain) return;
    // The index runs along with the list, so the knobs must stay in the order of the effect's
    // indices: mix, output level, input trim. It advances for a missing knob too, which keeps the
    // others on their own values.
    int index = Effect::kMixIndex;
    for (CtrlQuellixKnob* knob : {m_mixKnob, m_outputKnob, m_trimKnob})
    {
        const float live = chain->GetQuellixValue(ID(), index++);
        // A negative live value means there is none; the mark then rests on the knob's own value.
        if (knob) knob->SetModulationPosition(live >= 0.0f ? live : knob->FloatValue());
    }
    // The body is ticked from here, after the header's knobs; a response display uses this call to
    // redraw its curves.
    if (m_editor) m_editor->ATC_Tick();
}

void EffectPanel::GetToolTipText(const VCtrl::CToolTipProviderRequest& request, VString& text, VCtrl::TRect<int>&)
{
    Ctrl* control = request.GetCtrl();
    text = VString();
    // Popup buttons are turned away before the general button test, so they show an empty tip and
    // not an on or off state.
    if (!control || dynamic_cast<VCtrl::CtrlPopupButton*>(control)) return;
    if (auto* button = dynamic_cast<CtrlButton*>(control))
    {
        VString prefix(button->GetDisplayName());
        prefix += ": ";
        VCtrl::ToolTipBoolProvider::GetToolTipText(prefix, button->BoolValue(), text);
        return;
    }
    const ConversionFunctions* converter = GetConverter(control);
    // A control that is neither a button nor one of the wired knobs gets the empty text.
    if (!converter) return;
    const float value = control->FloatValue();
    SString shown = converter->GetString(value, true);
    if (m_source != Defines::ActualParameter)
        if (QuellixBase* quellix = AsQuellix(control))
        {
            const float depth = quellix->FloatValue(QuellixBase::ePartDepth);
            if (std::fabs(depth) >= Effect::kModulationThreshold)
            {
                shown += " -> ";
                // Shows where full modulation would take the value. The sum is held in the knob's
                // range: a base of 0.7 with a depth of 0.5 gives 1.2 and is shown as 1.0.
                shown += converter->GetString(std::clamp(value + depth, 0.0f, 1.0f), false);
            }
        }
    text = VString(shown);
}

// Describes a control to the learn registry: a readable path, a name and a prototype message that
// already addresses this slot. A null control leaves `binding` as it was.
void EffectPanel::GetBindingForControl(Ctrl* control, VObjectRef<Binding>& binding)
{
    if (!control) return;
    // Counted from 1 for the reader; the prototype below uses the ID itself. Engine 0, pad 1,
    // layer 2 and slot 3 read "Engine 1 | Pad 2 | Layer 3 | Effect 4".
    const int slot = ID() + 1;
    SString path;
    switch (m_type)
    {
    case Defines::kLayerEffectChain:
        path = SString::WithFormat<512>("Engine %d | Pad %d | Layer %d | Effect %d", m_engine + 1, m_pad + 1,
                                        m_layer + 1, slot);
        break;
    case Defines::kPadEffectChain:
        path = SString::WithFormat<512>("Engine %d | Pad %d | Effect %d", m_engine + 1, m_pad + 1, slot);
        break;
    case Defines::kEngineEffectChain: path = SString::WithFormat<512>("Engine %d | Effect %d", m_engine + 1, slot); break;
    case Defines::kAuxBusEffectChain: path = SString::WithFormat<512>("Aux Buss %d | Effect %d", m_pad + 1, slot); break;
    case Defines::kMasterEffectChain: path = SString::WithFormat<512>("Master | Effect %d", slot); break;
    }
    // Limits the path to 63 characters before it becomes the binding's text.
    path = path.CopyLeft(63);
    // The active switch is the default; the three knobs replace both the type and the name.
    unsigned type = MessageType::e_setFXActive;
    const char* name = "Active";
    if (control == m_mixKnob)
        type = kMixKnobID, name = "Wet dry mix";
    else if (control == m_outputKnob)
        type = kOutputKnobID, name = "Output level";
    else if (control == m_trimKnob)
        type = kTrimKnobID, name = "Input trim";
    // The controller's value goes into and out of value 1 of the prototype, over the range 0 to 1.
    binding = VObjectRef<Binding>(new Binding(Binding::Text(path.CString()), Binding::Text(name), Binding::kContinuous,
                                              type, false, &Binding::StuffToValue1, &Binding::GetValueFromValue1, 0.0f,
                                              1.0f, false));
    VObjectRef<VMessaging::Message> prototype = VFoundation::VObjectRefCast<VMessaging::Message>(EffectMessage::NewTyped());
    prototype->SetMessageType(type);
    prototype->SetMessageIndex(0, m_engine);
    prototype->SetMessageIndex(1, m_pad);
    prototype->SetMessageIndex(2, m_layer);
    prototype->SetMessageIndex(3, ID());
    prototype->SetMessageValue(0, SValue(0));
    // Source 0: a learnt controller moves the base value, whatever source is selected in the
    // editor. Value 1 is left for the binding to fill.
    prototype->SetMessageValue(2, SValue(0));
    binding->SetMessagePrototype(prototype);
}

// Gives no redo, like the shared provider that the entries made here name in its place.
VObjectRef<UndoObject> EffectPanel::GetRedoObject(const UndoObject&)
{
    return {};
}

// --- drag start

void EffectPanel::DragPress(const CtrlEvent& event)
{
    const VCtrl::TPoint<int> p = event.GetPoint();
    const VCtrl::TRect<int>& area = GetHeaderRect();
    // The right and bottom edges are outside: a header at x 0 with width 250 takes 0 to 249. A
    // press elsewhere stores -1, which DragMove reads as no press.
    const bool inside = p.x >= area.x && p.x < area.x + area.width && p.y >= area.y && p.y < area.y + area.height;
    m_pressX = inside ? p.x : -1;
    m_pressY = inside ? p.y : -1;
}

void EffectPanel::DragMove(const CtrlEvent& event)
{
    if (m_pressX == -1) return;
    VCtrl::TPoint<int> p = event.GetPoint();
    // Only the horizontal distance counts, since slots are moved along a row; a smaller movement
    // remains a click.
    if (std::abs(p.x - m_pressX) < kMinDragDistance) return;
    // A point in the sender's coordinates, carried up to this panel's.
    for (const Ctrl* c = event.GetSender(); c && c != this; c = c->GetParent())
    {
        p.x += c->X();
        p.y += c->Y();
    }
    // Cleared before the listeners run, so that one press starts at most one drag however far the
    // pointer goes on moving.
    m_pressX = m_pressY = -1;
    // The start is only announced here; the listener carries out the drag, with the point in this
    // panel's coordinates.
    NotifyListeners(static_cast<CtrlEvent::eEventID>(kDragStartEvent), p, event.GetModifiers());
}
