/*
 * Presents one scene slot: it keeps the slot's id, name, selected and used flags, shows them
 * through styles and labels, and reports clicks to its page. State flows in through the setters,
 * which return early when nothing changes and otherwise update the controls. Clicks flow out as
 * calls on the page with the scene id; the slot does not set its own selected flag from them. A
 * timer drives the fading activity mark and is paused while no mark is shown. The skin's controls
 * may be absent, so their pointers are checked before use.
 */
#include "EditorScene.h"

#include "CtrlButton.h"
#include "CtrlEvent.h"
#include "CtrlLabel.h"
#include "CtrlOptionMenu.h"
#include "CtrlRoot.h"
#include "EditorScenePanel.h"
#include "Paths.h"
#include "ToolTipProviders.h"
#include "VMidiFile.h"

#include <algorithm>
#include <utility>

V_IMPLEMENT_CLASS_RECORD(EditorScene, VCtrl::CtrlPanel, "EditorScene")
V_IMPLEMENT_CLASS_NO_FACTORY(EditorScene)
V_IMPLEMENT_CLASS_EMPTY_HOOKS(EditorScene)

using VCtrl::CtrlEvent;
using VCtrl::CtrlStyle;
using VFoundation::SString;
using VFoundation::SValue;
using VFoundation::VObjectRef;
using VFoundation::VString;

namespace {

// The style names for one state of the slot; buttonCache is a drawing cache key that goes with the
// button style, not a style name.
struct StateStyles
{
    const char* slot;
    const char* button;
    const char* buttonCache;
    const char* name;
};

constexpr StateStyles kSelected{"SceneSelectedStyle", "SceneSelectedIconButtonStyle", "ssibs",
                                "SceneSelectedNameLabelStyle"};
constexpr StateStyles kUsed{"SceneUsedStyle", "SceneIconButtonStyle", "flbut", "SceneNameLabelStyle"};
// Differs from kUsed only in the slot style. SetUsed relies on this and leaves the buttons and the
// name label alone.
constexpr StateStyles kEmpty{"SceneButtonStyle", "SceneIconButtonStyle", "flbut", "SceneNameLabelStyle"};

// Selection outranks use. LooksFor and GetLayerStateInfo repeat this order and must stay in step
// with it, or styles, cache keys and cached images would disagree.
const StateStyles& StylesFor(bool selected, bool used)
{
    return selected ? kSelected : used ? kUsed : kEmpty;
}

CtrlStyle::StyleRef Look(const char* name)
{
    return CtrlStyle::FindStyleWithName(SString(name));
}

} // namespace

EditorScene::EditorScene(EditorScenePanel* page) : CtrlPanel(TheClass()), CAutoTimerCallback(1), m_page(page)
{
    // The style's drop shadow is part of what a change repaints.
    SetDrawShadow(true);
    // Styles are looked up by name once here and kept, so a later change of state only picks one
    // of three ready sets.
    for (auto [looks, names] : {std::pair{&m_selectedLooks, &kSelected}, std::pair{&m_usedLooks, &kUsed},
                                std::pair{&m_emptyLooks, &kEmpty}})
        *looks = {Look(names->slot), Look(names->button), Look(names->name)};
    SString skin = Paths::GetResourcePath();
    if (!skin.IsEmpty())
    {
        skin.AppendPathComponent(SString(kSkinFolder));
        skin.AppendPathComponent(SString(kSkinName));
        // The skin has to be loaded before the Connect calls below, which find the controls by
        // name.
        InitializeSkinFromXMLDefinitionFileNamed(VString(skin), false, false, false, false);
    }
    VCtrl::ToolTipNameProvider& names = VCtrl::SharedNameToolTip();
    if (Connect(&m_snapshot, SString("SnapshotButton"), 999, this)) m_snapshot->SetToolTipProvider(&names);
    if (Connect(&m_clear, SString("ClearButton"), 999, this)) m_clear->SetToolTipProvider(&names);
    if (Connect(&m_select, SString("SelectButton"), 999, this)) m_select->SetToolTipProvider(&names);
    Connect(&m_nameLabel, SString("NameLabel"), 999, this);
    // Connected without a listener and disabled, as this label only displays; it stays hidden
    // until an animation starts.
    if (Connect(&m_activityLabel, SString("ActivityLabel"), -1, nullptr))
    {
        m_activityLabel->SetEnabled(false);
        m_activityLabel->SetVisible(false);
    }
    FlushStyles();
    // Paused before the timer is started, so ticks wait for StartAnimation to resume them.
    ATC_Pause();
    UpdateState();
    StartTimerCallbacks();
}

EditorScene::~EditorScene()
{
    // Stopped while the members still exist, because a tick uses the activity label and its style.
    StopTimerCallbacks();
}

bool EditorScene::Init(int id, const VCtrl::TRect<int>& rect, Ctrl* parent, VCtrl::ICtrlListener* listener)
{
    const bool done = CtrlPanel::Init(id, rect, parent, listener);
    // The constructor has already done this once; the values are written to the controls again
    // after the base class has initialised the panel.
    UpdateState();
    return done;
}

// --- state

SString EditorScene::NoteNameOf(unsigned id)
{
    char buffer[128] = {};
    // The scene id is used as a MIDI note number, and the key's name becomes the text of the
    // select button.
    VMusic::VMIDIConvert::IntToKeyName(static_cast<int>(id), buffer, static_cast<int>(sizeof(buffer)));
    return SString(buffer);
}

void EditorScene::SetID(unsigned id)
{
    // Setting the id the slot already has does nothing; the constructor's UpdateState has written
    // the name for the initial one.
    if (id == m_sceneID) return;
    m_sceneID = id;
    if (m_select) m_select->SetText(NoteNameOf(id));
    Invalidate();
}

void EditorScene::SetSelected(bool selected)
{
    if (selected == m_selected) return;
    m_selected = selected;
    if (m_select) m_select->SetValue(selected);
    // Must follow the assignment of m_selected, which decides the styles chosen here.
    FlushStyles();
    Invalidate();
}

void EditorScene::SetUsed(bool used)
{
    if (used == m_used) return;
    m_used = used;
    Invalidate();
    // On a selected slot this applies the selected style again; the new used state shows once
    // SetSelected(false) flushes the styles.
    if (CtrlStyle::StyleRef style = SlotStyle()) SetStyle(style);
}

void EditorScene::SetName(const VString& name)
{
    if (name == m_name) return;
    m_name = name;
    if (m_nameLabel) m_nameLabel->SetValue(name);
}

// Writes the stored state to the controls without testing for a change, unlike the setters. It
// does nothing at all when there is no select button.
void EditorScene::UpdateState()
{
    if (!m_select) return;
    m_select->SetValue(m_selected);
    if (m_nameLabel) m_nameLabel->SetValue(m_name);
    m_select->SetText(NoteNameOf(m_sceneID));
    Invalidate();
}

const EditorScene::Looks& EditorScene::LooksFor() const
{
    return m_selected ? m_selectedLooks : m_used ? m_usedLooks : m_emptyLooks;
}

CtrlStyle::StyleRef EditorScene::SlotStyle() const
{
    return LooksFor().slot;
}

void EditorScene::FlushStyles()
{
    const StateStyles& names = StylesFor(m_selected, m_used);
    const Looks& looks = LooksFor();
    if (looks.slot) SetStyle(looks.slot);
    for (VCtrl::CtrlButton* b : {m_snapshot, m_clear})
    {
        if (!b) continue;
        if (looks.button) b->SetStyle(looks.button);
        // The cache key changes together with the style, so a button image drawn in the selected
        // look is not taken for one in the normal look.
        b->SetDrawingCacheUID(SString(names.buttonCache));
    }
    if (looks.name && m_nameLabel) m_nameLabel->SetStyle(looks.name);
    Invalidate();
}

// --- drawing

void EditorScene::DrawLayer(VCtrl::GraphicsContext& context, int layer)
{
    // The two layers here are the two that GetLayerStateInfo describes; requests for other layers
    // draw nothing.
    if (layer == 0 || layer == 1) CtrlPanel::DrawLayer(context, layer);
}

EditorScene::LayerStateInfo EditorScene::GetLayerStateInfo() const
{
    if (GetDrawingCacheUID().IsEmpty()) return {};
    const VCtrl::TRect<int> bounds(0, 0, Width(), Height());
    SString ground = GetDefaultLayerStateInfoDescription();
    // Gives the ground layer a different description for each of the three looks, so an image
    // cached for one is not shown for another.
    ground += SString(m_selected ? "sel" : m_used ? "used" : "nsel");
    return {{ground, bounds}, {SString(), bounds}};
}

// --- input

bool EditorScene::OnMouseLButtonDown(const VCtrl::TPoint<int>& point, int modifiers)
{
    // The page hears true on the press and false on the release, in both cases before the base
    // class handles the event.
    if (m_page) m_page->OnSceneTrigger(m_sceneID, true);
    return CtrlPanel::OnMouseLButtonDown(point, modifiers);
}

bool EditorScene::OnMouseLButtonUp(const VCtrl::TPoint<int>& point, int modifiers)
{
    if (m_page) m_page->OnSceneTrigger(m_sceneID, false);
    return CtrlPanel::OnMouseLButtonUp(point, modifiers);
}

bool EditorScene::OnMouseRButtonDown(const VCtrl::TPoint<int>& point, int)
{
    ShowMenu(point, this);
    return true;
}

void EditorScene::HandleControlEvent(const CtrlEvent& event)
{
    if (event.EventID() != CtrlEvent::eValueChanged || !m_page) return;
    const Ctrl* sender = event.GetSender();
    // The null test matters because a control missing from the skin is null too: without it, an
    // event with no sender would match that control.
    if (sender && sender == m_snapshot)
        m_page->OnSceneSnapshot(m_sceneID);
    else if (sender && sender == m_clear)
        m_page->OnSceneClear(m_sceneID);
    else if (sender && sender == m_select)
    {
        // The selected scene stays selected: a click sends it again.
        m_select->SetValue(true);
        if (m_select->BoolValue()) m_page->OnSceneSelect(m_sceneID);
    }
}

void EditorScene::ShowMenu(const VCtrl::TPoint<int>& point, Ctrl* control)
{
    VCtrl::CtrlRoot* root = GetRoot();
    if (!root) return;
    const VObjectRef<VCtrl::CtrlOptionMenu> menu = root->GetOptionMenu(true, true, true, nullptr);
    if (!menu) return;
    // Menu choices go to the slot's first listener and not through m_page. Each item's event
    // carries two values, the choice and the scene id, so the receiver knows which slot was meant.
    VCtrl::ICtrlListener* page = GetListenerAtIndex(0);
    const auto item = [&](const char* title, MenuChoice choice, bool enabled) {
        const CtrlEvent event(this, SValue(static_cast<int>(choice)), SValue(static_cast<int>(m_sceneID)), page);
        menu->AddItem(SString(title), event, enabled, nullptr);
    };
    item("Cut", kCut, true);
    item("Copy", kCopy, true);
    // Paste is greyed out unless there is a page and it holds a copied scene.
    item("Paste", kPaste, m_page && m_page->IsSceneCopied());
    menu->Appear(point, control, 0);
}

// --- the activity mark

void EditorScene::SetActivityColour()
{
    if (!m_activityLabel || !m_activityStyle) return;
    // Starts from the style's own colour, not from the label's, which earlier ticks have already
    // dimmed. A style alpha of 0.8 at m_alpha 0.5 therefore gives 0.4, and the fade does not
    // compound.
    VCtrl::SColour colour = m_activityStyle->GetColourAttribute(CtrlStyle::colText);
    colour.fSetAlpha(colour.fAlpha() * m_alpha);
    m_activityLabel->SetStyleAttribute(CtrlStyle::colText, colour);
}

// Starting a mark while another runs replaces its mode and text and begins again at full strength.
void EditorScene::StartAnimation(Activity mode, const char* text)
{
    m_activity = mode;
    m_alpha = 1.0f;
    if (m_activityLabel)
    {
        m_activityLabel->SetValue(VString(text));
        // Looked up on first use, and before SetActivityColour, which returns without effect while
        // there is no style.
        if (!m_activityStyle) m_activityStyle = Look("SceneActivityLabelStyle");
        SetActivityColour();
        m_activityLabel->SetVisible(true);
    }
    Invalidate();
    ATC_Resume();
}

void EditorScene::StartCuedAnimation()
{
    StartAnimation(Activity::kCued, "...");
}

void EditorScene::StartActivatedAnimation()
{
    StartAnimation(Activity::kActivated, "\xE2\x96\xB6");
}

void EditorScene::StopAnimation()
{
    m_activity = Activity::kNone;
    m_alpha = 0.0f;
    if (m_activityLabel) m_activityLabel->SetVisible(false);
    Invalidate();
    ATC_Pause();
}

// Each tick fades the mark one step until m_alpha is 0; the tick after that decides by mode. An
// activated mark hides and pauses the timer, so it fades once, while a cued mark jumps back to
// full strength and fades again.
void EditorScene::ATC_Tick()
{
    if (m_alpha > 0.0f)
    {
        // Stopping at exactly 0 makes the next tick fall through to the mode branches below.
        m_alpha = std::max(m_alpha - kFadeStep, 0.0f);
        SetActivityColour();
        if (m_activityLabel) m_activityLabel->Invalidate();
    }
    else if (m_activity == Activity::kActivated)
    {
        m_activity = Activity::kNone;
        if (m_activityLabel) m_activityLabel->SetVisible(false);
        ATC_Pause();
    }
    else if (m_activity == Activity::kCued)
    {
        // Blinks until the change happens or is cleared.
        m_alpha = 1.0f;
        SetActivityColour();
    }
    Invalidate();
}
