/*
 * Draws and plays one pad tile, whose meaning depends on the current engine's pad mode: a pad, a
 * pitch offset, a velocity, an engine's mute or solo switch, or a step. Mouse presses post play
 * and stop messages and tell listeners about selection, while a long enough move starts a drag
 * with the tile as its own source. UpdatePad, SetSelected and SetStyleAsStepState copy the model
 * into labels, indicators and styles. A timer fades the flash, and UpdateFlashInk adjusts its
 * strength and the label ink so that the text stays legible. Resized fits the labels and
 * indicators into whatever size the tile gets.
 */
#include "EditorPad.h"

#include "ColourContrast.h"
#include "Convertor.h"
#include "CtrlButton.h"
#include "CtrlEvent.h"
#include "CtrlLabel.h"
#include "CtrlMatrix.h"
#include "CtrlOptionMenu.h"
#include "CtrlRoot.h"
#include "Defines.h"
#include "EditorPads.h"
#include "Engine.h"
#include "EngineState.h"
#include "GraphicsContext.h"
#include "IEditorDelegate.h"
#include "Layer.h"
#include "MenuConstructor.h"
#include "Message.h"
#include "MessageType.h"
#include "Options.h"
#include "Pad.h"
#include "PatternEditorBackingPanel.h"
#include "Sampler.h"
#include "Step.h"
#include "StepPattern.h"
#include "Torva.h"
#include "Track.h"
#include "UndoAllocator.h"
#include "VColour.h"
#include "VMouse.h"
#include "VMouseCursor.h"

#include <algorithm>
#include <cmath>

V_IMPLEMENT_CLASS_RECORD(EditorPad, VCtrl::CtrlPanel, "EditorPad")
V_IMPLEMENT_CLASS_FACTORY(EditorPad)
V_IMPLEMENT_CLASS_EMPTY_HOOKS(EditorPad)

namespace MT = MessageType;
using VCtrl::CtrlEvent;
using VCtrl::CtrlStyle;
using VFoundation::SString;
using VFoundation::SValue;
using VFoundation::VObjectRef;
using VFoundation::VString;
using VFoundation::VValue;

namespace {

// Every style the tile applies by name must be listed here: Look returns an empty reference for
// any other name, and its callers then leave the old style in place.
constexpr const char* kLookNames[] = {
    "PadStyle",
    "PadSelectedStyle",
    "PadOffStyle",
    "PadOffSelectedStyle",
    "PadOnStyle",
    "PadOnSelectedStyle",
    "PadAccentStyle",
    "PadAccentSelectedStyle",
    "PadNameLabelStyle",
    "PadNameLabelSelectedStyle",
    "PadStepNameLabelStyle",
    "PadStepNameLabelSelectedStyle",
    "PadNameLabelFlashStyle",
    "PadNameLabelSelectedFlashStyle",
    "PadStepNameLabelFlashStyle",
    "PadStepNameLabelSelectedFlashStyle",
    "PadLayerIndicatorStyle",
    "PadLayerIndicatorSelectedStyle",
    "PadLayerMutedIndicatorStyle",
    "PadLayerSoloedIndicatorStyle",
    "PadLayerMutedSoloedIndicatorStyle",
};
// The constructor runs over m_looks and takes the name at the same index here, so this table must
// have at least as many entries as m_looks.
static_assert(std::size(kLookNames) == 21);

// Option is left out on purpose of the test in TriggerSound: in Chromatic and Velocity mode an
// Option press both selects the tile and sounds.
constexpr int kNoSound = CtrlEvent::kShift | CtrlEvent::kCommand;
// Pixels a press travels before it counts as a drag, doubled for a tile.
constexpr int kDefaultMinDragDistance = 5;

float Clamp01(float v)
{
    return std::clamp(v, 0.0f, 1.0f);
}

// The flash is chosen with a margin over legible, as the drawn edges of
// the letters round a little.
constexpr double kFlashContrastMargin = 0.15;

// The label look that draws on the flash.
const char* FlashLookOf(const char* look)
{
    // Names are compared as text, so equal names match whatever pointer they come from. Anything
    // not listed, including the plain name label, gets the plain name label's flash look.
    const std::string_view name(look);
    if (name == "PadNameLabelSelectedStyle") return "PadNameLabelSelectedFlashStyle";
    if (name == "PadStepNameLabelStyle") return "PadStepNameLabelFlashStyle";
    if (name == "PadStepNameLabelSelectedStyle") return "PadStepNameLabelSelectedFlashStyle";
    return "PadNameLabelFlashStyle";
}

// Tile t of the mute-and-solo mode stands for engine t (mute) or t - 8 (solo).
int EngineOfSwitch(unsigned tile)
{
    // Tile 3 gives engine 3 and tile 11 gives engine 3 as well. Callers check first that the tile
    // is below 16, since tile 20 would give 12, which is no engine.
    return tile < 8 ? static_cast<int>(tile) : static_cast<int>(tile) - 8;
}

} // namespace

EditorPad::EditorPad() : CtrlPanel(TheClass()), CAutoTimerCallback(1)
{
    for (size_t i = 0; i < m_looks.size(); ++i) m_looks[i].name = kLookNames[i];
    m_velocityFromHeight = Options::ReadBoolean(SString("PadVelocityBehaviour"), false);
    m_flashColour = VCtrl::VColour::Pink();
    // The timer runs for the tile's whole life, and ATC_Tick returns at once while nothing
    // flashes.
    StartTimerCallbacks();
}

EditorPad::~EditorPad()
{
    StopTimerCallbacks();
}

void EditorPad::LoadSkin(VFoundation::SerializationNode& node)
{
    // The skin comes first because ConnectControls looks up by name the controls that it brings.
    InitializeSkinFromSerializationNode(node, false, false, false, false);
    ConnectControls();
}

void EditorPad::ConnectControls()
{
    // Later code tests each connected pointer before use, so a skin may leave controls out. The
    // indicators are disabled because they only show state.
    for (unsigned i = 0; i < kNumLayerIndicators; ++i)
        if (Connect(&m_layerIndicators[i], SString::WithFormat<8>("LI%u", i), -1, nullptr))
            m_layerIndicators[i]->SetEnabled(false);
    // The labels let every mouse event through to the tile but stay enabled:
    // a disabled label draws its text dimmed, below legible on some tiles.
    if (Connect(&m_nameLabel, SString("NameLabel"), -1, nullptr)) m_nameLabel->SetAcceptedEventMask(0);
    for (auto [out, name] : {std::pair{&m_mute, "MuteIndi"}, std::pair{&m_solo, "SoloIndi"},
                             std::pair{&m_lock, "LockIndi"}, std::pair{&m_colour, "ColourIndi"}})
        if (Connect(out, SString(name), -1, nullptr))
        {
            (*out)->SetEnabled(false);
            (*out)->SetValue(false);
        }
    Connect(&m_indicatorBox, SString("IndicatorColumn"), -1, nullptr);
    if (Connect(&m_stepLabel, SString("StepLabel"), -1, nullptr))
    {
        m_stepLabel->SetAcceptedEventMask(0);
        // The step label starts hidden. UpdatePad shows it in x0x mode, if it fits, and hides it
        // in the other modes.
        m_stepLabel->SetUserEnableState(false);
    }
    if (Connect(&m_overlay, SString("Overlay"), -1, nullptr)) m_overlay->SetUserEnableState(false);
    if (Ctrl* box = GetChildWithName(SString("LILB"), true)) box->SetEnabled(false);
    SetListener(CtrlEvent::eRectChanged, [this](const CtrlEvent&) { Resized(); });
}

bool EditorPad::Init(int id, const VCtrl::TRect<int>& rect, Ctrl* parent, VCtrl::ICtrlListener* listener)
{
    const bool done = CtrlPanel::Init(id, rect, parent, listener);
    if (done)
    {
        // The control's ID is the pad index, held to 0 to 63, so an ID of 70 becomes 63. It must
        // be set before UpdatePad, which fetches the pad by it.
        m_padIndex = static_cast<unsigned>(std::clamp(id, 0, 63));
        UpdatePad();
    }
    return done;
}

// --- the model

bool EditorPad::HasEngine() const
{
    return m_delegate && m_delegate->GetEngine(m_delegate->GetCurrentEngineIndex());
}

int EditorPad::PadMode() const
{
    // Without a delegate or an engine the mode counts as Normal, so drawing and layout can ask for
    // it at any time. Input handlers test HasEngine separately.
    if (!m_delegate) return Engine::Normal;
    const Engine* engine = m_delegate->GetEngine(m_delegate->GetCurrentEngineIndex());
    return engine ? static_cast<int>(engine->GetPadMode()) : static_cast<int>(Engine::Normal);
}

int EditorPad::RootModifiers() const
{
    const VCtrl::CtrlRoot* root = GetRoot();
    // The keys held now or with the event being handled; the last left
    // press's keys would still count for a later right press or drop.
    return root ? (root->GetModifiers() | root->GetLastModifiers()) & 0xF : 0;
}

EditorPads* EditorPad::Panel() const
{
    // The search climbs through every parent, so the tile may sit inside nested boxes. It gives
    // null outside a pads panel, and callers must allow for that.
    for (Ctrl* up = GetParent(); up; up = up->GetParent())
        if (auto* pads = dynamic_cast<EditorPads*>(up)) return pads;
    return nullptr;
}

CtrlStyle::StyleRef EditorPad::Look(const char* name)
{
    for (HeldLook& held : m_looks)
        if (std::string_view(held.name) == name)
        {
            // A style is looked up on first use and then kept. A failed lookup is not remembered,
            // so the next call tries again.
            if (!held.style) held.style = CtrlStyle::FindStyleWithName(SString(name));
            return held.style;
        }
    return {};
}

void EditorPad::ApplyLook(Ctrl* control, const char* cacheId, const char* style)
{
    if (!control) return;
    // The cache ID changes together with the style. UpdateLayerIndicators compares the ID to tell
    // whether the look has changed, so each look needs an ID of its own.
    control->SetDrawingCacheUID(SString(cacheId));
    if (CtrlStyle::StyleRef look = Look(style)) control->SetStyle(look);
}

bool EditorPad::EngineSwitchOn() const
{
    // Tiles 0 to 7 report mute and 8 to 15 solo: tile 10 is on when engine 2 is soloed. Tiles from
    // 16 up have no switch and are off.
    if (!m_delegate || m_padIndex >= 16) return false;
    const Engine* engine = m_delegate->GetEngine(EngineOfSwitch(m_padIndex));
    if (!engine) return false;
    return m_padIndex < 8 ? engine->IsMuted() : engine->IsSoloed();
}

// --- sound

float EditorPad::VelocityForPoint(const VCtrl::TPoint<int>& point) const
{
    // By height, the top edge is loudest: on a tile 80 high, y 20 gives 1 - 20/80 = 0.75. The
    // clamp keeps points outside the tile within 0 to 1, and a tile with no height gives 1.
    if (m_velocityFromHeight)
        return 1.0f - Clamp01(Height() > 0 ? static_cast<float>(point.y) / static_cast<float>(Height()) : 0.0f);
    // Otherwise the middle is loudest and both sides fall away to 0. On a tile 100 wide, x 25
    // gives 25/50 = 0.5, x 50 gives 1 and x 75 gives 1 - 25/50 = 0.5.
    const int half = Width() / 2;
    if (half <= 0) return 1.0f;
    if (point.x > half) return 1.0f - Clamp01(static_cast<float>(point.x - half) / static_cast<float>(half));
    return Clamp01(static_cast<float>(point.x) / static_cast<float>(half));
}

void EditorPad::TriggerSound(float velocity, int pad, bool flag)
{
    // The keys are read from the root here, so Shift or Command silences every caller, whatever
    // modifiers its own event carried.
    if ((RootModifiers() & kNoSound) != 0 || !m_delegate) return;
    IEditorDelegate::Port* port = m_delegate->GetMessagePort();
    if (!port) return;
    // The velocity goes out as a whole number from 0 to 127 with the fraction cut off, so 0.5 is
    // sent as 63.
    port->PostMessageToSynth(MT::e_playSound, {m_delegate->GetCurrentEngineIndex(), pad, -1, -1, -1, -1},
                             {VValue(static_cast<int>(velocity * 127.0f)), VValue(0.0f), VValue(flag)});
}

void EditorPad::UnTriggerSound()
{
    // Unlike TriggerSound this does not look at the modifier keys. A note started without Shift
    // must still stop if Shift is held by the time the button comes up.
    if (!m_delegate) return;
    IEditorDelegate::Port* port = m_delegate->GetMessagePort();
    if (!port) return;
    port->PostMessageToSynth(MT::e_stopSound,
                             {m_delegate->GetCurrentEngineIndex(), static_cast<int>(m_padIndex), -1, -1, -1, -1},
                             {VValue(-1.0)});
}

void EditorPad::NotifySelect()
{
    // The tile does not mark itself selected. It only tells its listeners, and m_selected changes
    // when SetSelected is called, so a tile that is already selected stays quiet.
    if (!m_selected) NotifyListeners(CtrlEvent::eValueChanged);
}

// --- input

bool EditorPad::OnMouseLButtonDown(const VCtrl::TPoint<int>& point, int modifiers)
{
    if (!HasEngine()) return false;
    // The press point is kept for OnMouseMove, which measures the drag distance from it and passes
    // it on for the drag cursors.
    m_mouseDown = true;
    m_mouseDownPoint = point;
    const bool option = (modifiers & CtrlEvent::kOption) != 0;
    const bool silent = (modifiers & (CtrlEvent::kOption | CtrlEvent::kShift | CtrlEvent::kCommand)) != 0;
    const float v = VelocityForPoint(point);
    const int e = m_delegate->GetCurrentEngineIndex();
    switch (PadMode())
    {
    case Engine::Normal:
    case Engine::Sampler:
        // A plain press selects and plays, and Option, Shift or Command selects without sound.
        // Becoming modal matters for dragging: OnMouseMove starts a drag only while this tile is
        // the root's modal control.
        DoFlash();
        NotifySelect();
        if (!silent) TriggerSound(v, static_cast<int>(m_padIndex), true);
        BecomeModal();
        break;
    case Engine::Chromatic:
        DoFlash();
        // In this mode and in Velocity mode a plain press only plays, so the selected pad, which
        // the other tiles are measured against or play, stays put unless Option is held.
        if (option) NotifySelect();
        TriggerSound(v, static_cast<int>(m_padIndex), true);
        break;
    case Engine::Velocity:
    {
        DoFlash();
        if (option) NotifySelect();
        const EngineState* state = m_delegate->GetEngineState(e);
        // The tile stands for a velocity, not a pad: the pad played is the engine's current one,
        // and where on the tile the press lands has no effect. Dividing by 127 brings the value to
        // the 0 to 1 range that TriggerSound expects.
        const unsigned d = Convertor::ConvertPadToVelocity(m_padIndex, state ? state->GetNumVisiblePads() : 0);
        TriggerSound(static_cast<float>(d) / 127.0f, m_delegate->GetCurrentPadOfCurrentEngineIndex(), true);
        break;
    }
    case Engine::MuteAndSolo:
    {
        // Tiles without a switch swallow the click, so it counts as handled but changes nothing.
        if (m_padIndex >= 16) return true;
        const int target = EngineOfSwitch(m_padIndex);
        const Engine* engine = m_delegate->GetEngine(target);
        if (!engine) return false;
        const bool mute = m_padIndex < 8;
        const bool now = mute ? engine->IsMuted() : engine->IsSoloed();
        // Only the wish for the opposite state is sent. The tile does not change its look here:
        // HandleMessage redraws it when the engine's mixer update comes back.
        m_delegate->SendMessageToSynth(mute ? MT::e_muteEngine : MT::e_soloEngine, target, -1, -1, -1, -1, -1,
                                       SValue(!now), SValue(0), SValue(0));
        return true;
    }
    case Engine::x0x:
        DoFlash();
        // The Option key is passed on as the message's flag here, where the other modes send true.
        TriggerSound(v, static_cast<int>(m_padIndex), option);
        break;
    default: return false;
    }
    Invalidate();
    return true;
}

bool EditorPad::OnMouseLButtonDblClick(const VCtrl::TPoint<int>& point, int modifiers)
{
    if (!HasEngine()) return false;
    // In x0x mode the second click of a fast pair counts as a full press, so quick clicking loses
    // none. Elsewhere it only repeats the sound, without selecting again or arming a drag.
    if (PadMode() == Engine::x0x) return OnMouseLButtonDown(point, modifiers);
    if ((modifiers & (CtrlEvent::kShift | CtrlEvent::kOption | CtrlEvent::kCommand)) == 0)
        TriggerSound(VelocityForPoint(point), static_cast<int>(m_padIndex), true);
    return true;
}

bool EditorPad::OnMouseLButtonUp(const VCtrl::TPoint<int>&, int)
{
    if (!HasEngine()) return false;
    m_mouseDown = false;
    m_dragging = false;
    // Gives back the modal state taken on the press. The mute and solo switches started no sound,
    // so for them there is nothing to stop.
    ResignModal();
    if (PadMode() != Engine::MuteAndSolo)
    {
        UnTriggerSound();
        Invalidate();
    }
    return true;
}

bool EditorPad::OnMouseMove(const VCtrl::TPoint<int>& point, int modifiers)
{
    // Once a drag is running, further moves are swallowed so that it is not started twice.
    if (m_dragging) return true;
    if (!HasEngine()) return CtrlPanel::OnMouseMove(point, modifiers);
    if (PadMode() != Engine::Normal) return true;
    const VCtrl::CtrlRoot* root = GetRoot();
    if (!m_mouseDown || !root || root->GetModalCtrl() != this) return true;
    // The limit is 10 pixels and the test is strict, so a move of 11 along either axis starts the
    // drag. Leaving the tile starts it at any distance, which keeps small tiles draggable.
    const int limit = 2 * kDefaultMinDragDistance;
    const bool far = std::abs(point.x - m_mouseDownPoint.x) > limit || std::abs(point.y - m_mouseDownPoint.y) > limit;
    const bool outside = point.x < 0 || point.y < 0 || point.x >= Width() || point.y >= Height();
    if (!far && !outside) return true;
    // Set before the drag starts, so that moves arriving meanwhile return early and EndFlashLoop
    // leaves the source tile pulsing.
    m_dragging = true;
    if (VCtrl::CtrlRoot* r = GetRoot())
        r->SetToolTipText(VString(), this, false, VCtrl::ICtrlToolTipProvider::kToolTipCentredBelow);
    if (!m_flashLoop) DoFlashLoop();
    // The cursors are made before the drag begins, because GetDragCursor asks the panel for them
    // while it runs.
    if (EditorPads* pads = Panel()) pads->MakeDragCursors(this, m_mouseDownPoint);
    StartDragFromSourceWithObject(this, this);
    return true;
}

bool EditorPad::OnMouseRButtonDown(const VCtrl::TPoint<int>& point, int)
{
    if (!HasEngine()) return false;
    const int mode = PadMode();
    // In the other modes a tile does not stand for a pad to edit, so the right click is swallowed
    // without a menu.
    if (mode != Engine::Normal && mode != Engine::Sampler) return true;
    if (VCtrl::CtrlRoot* root = GetRoot())
        if (VObjectRef<VCtrl::CtrlOptionMenu> menu = root->GetOptionMenu(true, true, true, nullptr))
        {
            // A negative pattern index, meaning none is current, is raised to 0 before the cast to
            // unsigned, which would turn -1 into a huge number.
            const int pattern = std::max(m_delegate->GetCurrentPatternOfCurrentEngineIndex(), 0);
            MenuConstructor::ConstructPadMenu(*menu, static_cast<unsigned>(m_delegate->GetCurrentEngineIndex()),
                                              m_padIndex, static_cast<unsigned>(pattern), this, m_delegate);
            menu->Appear(point, this, 0);
        }
    DoFlash();
    NotifySelect();
    Invalidate();
    return true;
}

// --- drags

VCtrl::VMouseCursor* EditorPad::GetDragCursor(VCtrl::ICtrlDragSource* source, VFoundation::VObject* object)
{
    // The cast to const picks the other overload; without it this method would call itself without
    // end.
    return static_cast<const EditorPad*>(this)->GetDragCursor(source, object);
}

VCtrl::VMouseCursor* EditorPad::GetDragCursor(VCtrl::ICtrlDragSource const* source,
                                              VFoundation::VObject const* object) const
{
    if (EditorPads* pads = Panel())
        return pads->GetDragCursor(const_cast<VCtrl::ICtrlDragSource*>(source), const_cast<VFoundation::VObject*>(object));
    return VCtrl::VMouseCursor::SystemCursor(VCtrl::VMouseCursor::kHandCursor);
}

void EditorPad::DragEnded(VFoundation::VObject const*)
{
    // Clears the same press state as a button release, and stops the sound the press began. With
    // m_flashLoop off, ATC_Tick lets the running pulse fade out once more and then ends it.
    m_mouseDown = false;
    m_dragging = false;
    m_flashLoop = false;
    Invalidate();
    UnTriggerSound();
    VCtrl::VMouse::SetCursor(VCtrl::VMouseCursor::SystemCursor(VCtrl::VMouseCursor::kArrowCursor));
}

void EditorPad::DragAborted(VFoundation::VObject const* object)
{
    DragEnded(object);
}

// --- pad operations

void EditorPad::CopyAndPastePad(int from, int to, bool move)
{
    if (!m_delegate || !m_delegate->GetClipboard()) return;
    const int e = m_delegate->GetCurrentEngineIndex();
    // The undo entry is recorded before any message is posted, so it holds the engine as it was.
    // Its text counts from 1: copying pad 0 to pad 4 on engine 0 reads "Copying pad 1 to pad 5 on
    // engine 1".
    if (UndoAllocator* undo = m_delegate->GetUndoAllocator())
        undo->CreateEngineUndo(SString::WithFormat<256>("%s pad %d to pad %d on engine %d", move ? "Moving" : "Copying",
                                                        from + 1, to + 1, e + 1),
                               e);
    const VObjectRef<Pad> source = m_delegate->GetPad(e, from);
    if (!source) return;
    // The target pad is built here as a separate object with its own engine and pad index, filled
    // from the source and then posted, so the editor never writes into the pad the target
    // currently holds.
    auto copy = VFoundation::MakeRef<Pad>(static_cast<unsigned>(e), static_cast<unsigned>(to),
                                          static_cast<ILayerSerializationDelegate*>(m_delegate->GetTorva()),
                                          m_delegate->GetSongInfo());
    copy->CopyFrom(*source, true);
    if (IEditorDelegate::Port* port = m_delegate->GetMessagePort())
        port->PostMessageToSynth(MT::e_setPad, {e, to, -1, -1, -1, -1}, {VValue(copy.get())});
    // A move is a copy followed by releasing the source pad's samples, so the copy is posted
    // first.
    if (move)
        m_delegate->SendMessageToSynth(MT::e_deallocatePadSamples, e, from, -1, -1, -1, -1, SValue(0), SValue(0),
                                       SValue(0));
}

void EditorPad::SwapPads(int a, int b)
{
    if (!m_delegate) return;
    const int e = m_delegate->GetCurrentEngineIndex();
    if (UndoAllocator* undo = m_delegate->GetUndoAllocator())
        undo->CreateEngineUndo(SString::WithFormat<256>("Swapping pads %d and %d on engine %d", a + 1, b + 1, e + 1), e);
    // No pad is copied here: a single message names both pads and the exchange is left to the
    // receiver, after the undo entry is made.
    if (IEditorDelegate::Port* port = m_delegate->GetMessagePort())
        port->PostMessageToSynth(MT::e_swapPads, {e, a, -1, -1, -1, -1}, {VValue(b)});
}

// --- flash

void EditorPad::DoFlash()
{
    // Starts, or restarts, at full strength and fading out. The state, strength and colour must
    // all be set before UpdateFlashInk, which works from them.
    m_flashing = true;
    m_fadingOut = true;
    m_flashAlpha = kFlashAlpha;
    const VObjectRef<CtrlStyle> style = GetStyle();
    m_flashColour = style ? style->GetColourAttribute(CtrlStyle::colAltFill) : VCtrl::SColour(VCtrl::VColour::Pink());
    m_flashColour.fSetAlpha(m_flashAlpha);
    UpdateFlashInk();
    Invalidate();
}

void EditorPad::FlashIfNotAlreadyFlashing()
{
    if (m_flashing) return;
    // DoFlash sets everything up at its own strength, so the strength is replaced afterwards and
    // the ink worked out a second time for the new value.
    DoFlash();
    m_flashAlpha = kFlashOnceAlpha;
    m_flashColour.fSetAlpha(m_flashAlpha);
    UpdateFlashInk();
}

void EditorPad::DoFlashLoop()
{
    if (m_flashLoop) return;
    DoFlash();
    m_flashLoop = true;
}

void EditorPad::EndFlashLoop()
{
    // While the tile is being dragged its pulse goes on, and DragEnded stops it instead.
    if (!m_dragging) m_flashLoop = false;
}

void EditorPad::ATC_Tick()
{
    if (!m_flashing) return;
    if (m_fadingOut)
    {
        // Fading out takes 0.2 a tick and fading in adds 0.1, so a pulse rises half as fast as it
        // falls. The clamps make both ends land exactly, which the comparisons below depend on.
        m_flashAlpha = std::max(m_flashAlpha - 0.2f, 0.0f);
        if (std::fabs(m_flashAlpha) <= 1e-6f)
        {
            // A looping flash turns round at zero, while a single one ends there. Clearing
            // m_flashLoop at any moment therefore lets the flash finish smoothly.
            if (m_flashLoop)
                m_fadingOut = false;
            else
                m_flashing = false;
        }
    }
    else
    {
        m_flashAlpha = std::min(m_flashAlpha + 0.1f, kFlashAlpha);
        if (std::fabs(m_flashAlpha - kFlashAlpha) <= 1e-6f) m_fadingOut = true;
    }
    m_flashColour.fSetAlpha(m_flashAlpha);
    UpdateFlashInk();
    Invalidate();
}

VCtrl::SColour EditorPad::InkOf(const char* look)
{
    const CtrlStyle::StyleRef style = Look(look);
    return style ? style->GetColourAttribute(CtrlStyle::colText) : VCtrl::SColour(VCtrl::VColour::White());
}

void EditorPad::UpdateFlashInk()
{
    // These defaults stand when nothing flashes or the strength is zero: no flash is drawn and the
    // labels use their own ink.
    float drawn = 0.0f;
    bool flashInk = false;
    const VObjectRef<CtrlStyle> style = GetStyle();
    if (m_flashing && style && m_flashAlpha > 1e-6f)
    {
        // The labels draw over the flash: at each strength they take the ink
        // (their own or the flash look's) that reads on the flashed ground;
        // where neither would, the flash is drawn at the nearest strength
        // where one does.
        const VCtrl::SColour fill = style->GetColourAttribute(CtrlStyle::colFill);
        const VObjectRef<CtrlStyle> shade =
            m_overlay && m_overlay->IsVisible() ? m_overlay->GetStyle() : VObjectRef<CtrlStyle>();
        const std::pair<VCtrl::SColour, VCtrl::SColour> inks[] = {
            {InkOf(m_nameLook), InkOf(FlashLookOf(m_nameLook))},
            {InkOf(m_stepLook), InkOf(FlashLookOf(m_stepLook))}};
        // Tests one strength with one set of inks. The flash colour is laid over the tile's fill,
        // then the visible shading overlay over that, and both the name and the step ink must
        // stand out from the result.
        const auto reads = [&](float alpha, bool flash) {
            VCtrl::SColour ground = VCtrl::Over(m_flashColour, alpha, fill);
            if (shade)
            {
                const VCtrl::SColour dim = shade->GetColourAttribute(CtrlStyle::colFill);
                ground = VCtrl::Over(dim, ground);
            }
            for (const auto& [own, onFlash] : inks)
                if (VCtrl::Contrast(flash ? onFlash : own, ground) < VCtrl::kLegibleContrast + kFlashContrastMargin) return false;
            return true;
        };
        drawn = -1.0f;
        // Searches outwards from the wanted strength in steps of 0.01, trying the weaker side
        // first: from 0.5, the third step tries 0.47 and then 0.53. The first strength that reads
        // is therefore the nearest. Zero is always accepted.
        for (int step = 0; step <= 100 && drawn < 0.0f; ++step)
            for (float alpha : {m_flashAlpha - 0.01f * static_cast<float>(step),
                                m_flashAlpha + 0.01f * static_cast<float>(step)})
            {
                if (alpha < 0.0f && alpha > -0.01f) alpha = 0.0f; // the last step down is none
                if (alpha < 0.0f || alpha > 1.0f) continue;
                // No flash at all is the tile at rest.
                if (alpha < 1e-6f || reads(alpha, false) || reads(alpha, true))
                {
                    drawn = alpha;
                    // The labels' own ink wins where it reads, and the flash ink is taken only
                    // when it does not.
                    flashInk = alpha >= 1e-6f && !reads(alpha, false);
                    break;
                }
            }
        drawn = std::max(drawn, 0.0f);
    }
    // Restyling is skipped when neither the ink nor the drawn strength has moved, as this runs on
    // every tick of a flash.
    const bool changed = flashInk != m_flashInk || std::fabs(drawn - m_drawnFlashAlpha) > 1e-6f;
    m_drawnFlashAlpha = drawn;
    m_flashInk = flashInk;
    if (changed) ApplyLabelLooks();
}

void EditorPad::ApplyLabelLooks()
{
    if (m_nameLabel)
    {
        const bool selected = std::string_view(m_nameLook) == "PadNameLabelSelectedStyle";
        // Selected or not and flash ink or not give four looks, each with its own cache ID.
        const char* cache = m_flashInk ? (selected ? "padlblselfsh" : "padlblfsh") : (selected ? "padlblsel" : "padlbl");
        const VObjectRef<CtrlStyle> before = m_nameLabel->GetStyle();
        ApplyLook(m_nameLabel, cache, m_flashInk ? FlashLookOf(m_nameLook) : m_nameLook);
        if (m_nameLabel->GetStyle() != before) m_nameLabel->Invalidate();
    }
    // The step label is shown only in x0x mode, so its style is left alone in the others.
    if (m_stepLabel && PadMode() == Engine::x0x)
        if (CtrlStyle::StyleRef look = Look(m_flashInk ? FlashLookOf(m_stepLook) : m_stepLook);
            look && m_stepLabel->GetStyle() != look)
        {
            m_stepLabel->SetStyle(look);
            m_stepLabel->Invalidate();
        }
}

// --- labels and indicators

void EditorPad::UpdateStepLabelVisibility()
{
    if (!m_stepLabel) return;
    // An overlap of up to 4 pixels is allowed. With the name at y 18, a step label ending at 22 is
    // shown and one ending at 23 is hidden.
    const bool fits = !m_nameLabel || m_stepLabel->GetRect().Bottom() < m_nameLabel->GetRect().y + 5;
    m_stepLabel->SetUserEnableState(fits);
}

void EditorPad::UpdatePad()
{
    // Init calls this too, possibly before there is a delegate. A missing pad is no obstacle: the
    // indicators go off and the name falls back to the tile's number.
    if (!m_delegate) return;
    const int e = m_delegate->GetCurrentEngineIndex();
    const VObjectRef<Pad> pad = m_delegate->GetPad(e, static_cast<int>(m_padIndex));
    if (m_mute) m_mute->SetValue(pad && pad->IsMuted());
    if (m_solo) m_solo->SetValue(pad && pad->IsSoloed());
    if (m_lock) m_lock->SetValue(pad && pad->IsObjectLocked());
    const int mode = PadMode();
    if (mode == Engine::x0x)
    {
        if (m_stepLabel)
        {
            UpdateStepLabelVisibility();
            m_stepLabel->SetValue(VString(SString::WithFormat<16>("S %u", m_padIndex + 1)));
        }
        // In x0x mode the tile stands for a step, so the pad's lock, solo, mute and colour marks
        // are hidden. The other branch brings them back when the mode changes.
        for (Ctrl* indicator : {static_cast<Ctrl*>(m_lock), static_cast<Ctrl*>(m_solo), static_cast<Ctrl*>(m_mute),
                                static_cast<Ctrl*>(m_colour)})
            if (indicator) indicator->SetVisible(false);
    }
    else
    {
        if (m_stepLabel) m_stepLabel->SetUserEnableState(false);
        for (Ctrl* indicator : {static_cast<Ctrl*>(m_lock), static_cast<Ctrl*>(m_solo), static_cast<Ctrl*>(m_mute),
                                static_cast<Ctrl*>(m_colour)})
            if (indicator) indicator->SetVisible(true);
    }
    if (m_nameLabel)
    {
        SString text;
        switch (mode)
        {
        case Engine::Chromatic:
        {
            const int current = m_delegate->GetCurrentPadOfCurrentEngineIndex();
            const int limit = static_cast<int>(Defines::kMaxOctave * 12.0);
            // The tile shows its distance in semitones from the current pad: with pad 10 current,
            // tile 13 reads "+03 st". Without a current pad every tile reads "+00 st", and the
            // clamp holds the distance to the octave limit either way.
            const int offset =
                current < 0 ? 0 : std::clamp(static_cast<int>(m_padIndex) - current, -limit, limit);
            text = SString::WithFormat<16>("%+03d st", offset);
            break;
        }
        case Engine::Velocity:
        {
            const EngineState* state = m_delegate->GetEngineState(e);
            text = SString::WithFormat<16>(
                "%03u", Convertor::ConvertPadToVelocity(m_padIndex, state ? state->GetNumVisiblePads() : 0));
            break;
        }
        case Engine::MuteAndSolo:
            // Both rows count engines from 1: tile 9 is 9 - 7, so "2 Solo". Tiles from 16 up get
            // an empty name.
            if (m_padIndex < 8)
                text = SString::WithFormat<16>("%u Mute", m_padIndex + 1);
            else if (m_padIndex < 16)
                text = SString::WithFormat<16>("%u Solo", m_padIndex - 7);
            break;
        default:
            // A name the user has given wins; a pad with a default name, or no pad, shows the
            // tile's number counted from 1.
            if (pad && !pad->IsNameDefault())
                text = SString(pad->GetName().CString());
            else
                text = SString::WithFormat<16>("%u", m_padIndex + 1);
            break;
        }
        // The label is set and the tile redrawn only when the text differs, so repeated updates
        // cost no drawing.
        if (m_nameLabel->StringValue() != VString(text))
        {
            m_nameLabel->SetValue(VString(text));
            Invalidate();
        }
    }
    UpdateLayerIndicators();
}

void EditorPad::UpdateLayerIndicators()
{
    if (!m_delegate) return;
    const VObjectRef<Pad> pad = m_delegate->GetPad(m_delegate->GetCurrentEngineIndex(), static_cast<int>(m_padIndex));
    // Repeated from UpdatePad, because SetSelected calls this method on its own.
    if (m_mute) m_mute->SetValue(pad && pad->IsMuted());
    for (unsigned i = 0; i < kNumLayerIndicators; ++i)
    {
        VCtrl::CtrlButton* indicator = m_layerIndicators[i];
        if (!indicator) continue;
        const VObjectRef<Layer> layer = pad ? pad->GetLayer(i) : VObjectRef<Layer>();
        const char* cache = "padlio";
        const char* style = "PadLayerIndicatorStyle";
        bool on = false;
        if (layer)
        {
            const bool loaded = layer->IsWaveformValid();
            const bool muted = layer->IsMuted();
            const bool soloed = layer->IsSoloed();
            // The order sets what wins: mute and solo together, then mute, then solo, and only
            // then the selected look, so selecting a pad does not hide a muted layer.
            if (muted && soloed)
                cache = "padlioms", style = "PadLayerMutedSoloedIndicatorStyle";
            else if (muted)
                cache = "padliom", style = "PadLayerMutedIndicatorStyle";
            else if (soloed)
                cache = "padlios", style = "PadLayerSoloedIndicatorStyle";
            else if (m_selected && loaded)
                cache = "padliosel", style = "PadLayerIndicatorSelectedStyle";
            // An empty layer still lights up if it is muted or soloed, as its state would
            // otherwise not show.
            on = loaded || muted || soloed;
        }
        // Compared before ApplyLook and SetValue overwrite the old ID and value; afterwards there
        // would be nothing left to compare.
        const bool changed = indicator->GetDrawingCacheUID() != SString(cache) || indicator->BoolValue() != on;
        ApplyLook(indicator, cache, style);
        indicator->SetValue(on);
        if (changed) indicator->Invalidate();
    }
}

void EditorPad::SetSelected(bool selected, bool current)
{
    const bool changed = selected != m_selected || current != m_current;
    m_selected = selected;
    m_current = current;
    // Both states share this ID, and GetLayerStateInfo adds the style's name to its descriptions,
    // which keeps the two looks apart.
    SetDrawingCacheUID(SString("pad"));
    m_nameLook = selected ? "PadNameLabelSelectedStyle" : "PadNameLabelStyle";
    if (CtrlStyle::StyleRef look = Look(selected ? "PadSelectedStyle" : "PadStyle")) SetStyle(look);
    // Called directly because UpdateFlashInk restyles the labels only when the flash itself has
    // changed. UpdateFlashInk must come after SetStyle, since it reads the new style's fill.
    ApplyLabelLooks();
    UpdateFlashInk();
    UpdateLayerIndicators();
    if (changed) Invalidate();
}

void EditorPad::SetStyleAsStepState()
{
    if (!m_delegate) return;
    const int e = m_delegate->GetCurrentEngineIndex();
    const StepPattern* pattern = m_delegate->GetPattern(e, m_delegate->GetCurrentPatternOfCurrentEngineIndex());
    // The shading depends on the tile's place, not on its step, so it is brought up to date even
    // when there is no pattern and the method leaves below.
    if (m_overlay)
    {
        int group = 4;
        bool shaded = true;
        switch (PatternEditorBackingPanel::GetShadingMode())
        {
        case 1: group = pattern ? pattern->GetPatternResolutionInStepBeats() : -1; break;
        case 2: group = pattern ? pattern->GetPatternResolutionInStepCycles() : -1; break;
        case 3: shaded = false; break;
        default: group = 4; break;
        }
        if (group <= 0) shaded = false;
        // Every second group is shaded: with groups of 4, tiles 4 to 7 are dark and 0 to 3 and 8
        // to 11 are not, as 5 / 4 = 1 is odd. A group of 0 or less turns shading off, and the max
        // keeps the divisor above zero.
        m_overlay->SetUserEnableState(shaded && (m_padIndex / static_cast<unsigned>(std::max(group, 1))) % 2 == 1);
    }
    if (!pattern) return;
    bool on = false;
    bool accent = false;
    const int currentPad = m_delegate->GetCurrentPadOfCurrentEngineIndex();
    // The tile shows the step with its own index on the current pad's track. With no current pad,
    // no track or no such step, or while the tile is disabled, it shows as off.
    if (const Track* track = currentPad >= 0 ? pattern->GetTrackPtr(static_cast<unsigned>(currentPad)) : nullptr)
        if (const Step* step = track->GetStep(static_cast<int>(m_padIndex)); step && step->IsStepOn() && IsEnabled())
        {
            const float w = step->GetGraphStatus(Step::Volume);
            // A step that is on but has zero volume is drawn as off, and full volume counts as an
            // accent: 0.6 gives the on look and 1.0 the accent look.
            on = std::fabs(w) > 1e-6f;
            accent = on && w >= 1.0f;
        }
    const SString before = GetStyle() ? GetStyle()->GetObjectName() : SString();
    const char* suffix = m_selected ? "sel" : "nsel";
    // The label looks follow the step and not the selection, which only picks the tile's style.
    // Both are chosen before ApplyLabelLooks and UpdateFlashInk, which read them.
    m_nameLook = on ? "PadNameLabelSelectedStyle" : "PadNameLabelStyle";
    m_stepLook = on ? "PadStepNameLabelSelectedStyle" : "PadStepNameLabelStyle";
    if (on)
    {
        const char* style = accent ? (m_selected ? "PadAccentSelectedStyle" : "PadAccentStyle")
                                   : (m_selected ? "PadOnSelectedStyle" : "PadOnStyle");
        SetDrawingCacheUID(SString(accent ? "padacc" : "padon") + SString(suffix));
        if (CtrlStyle::StyleRef look = Look(style)) SetStyle(look);
    }
    else
    {
        SetDrawingCacheUID(SString("padoff") + SString(suffix));
        if (CtrlStyle::StyleRef look = Look(m_selected ? "PadOffSelectedStyle" : "PadOffStyle")) SetStyle(look);
    }
    ApplyLabelLooks();
    UpdateFlashInk();
    const SString after = GetStyle() ? GetStyle()->GetObjectName() : SString();
    // The style's name is compared before and after, so a pattern update redraws only the tiles
    // whose look has changed.
    if (before != after) Invalidate();
}

void EditorPad::Resized()
{
    Ctrl* layers = nullptr;
    if (Ctrl* first = m_layerIndicators[0])
        if (Ctrl* box = first->GetParent(); box && box != this)
        {
            layers = box;
            // Decided afresh at every resize, so layers that LayOutIndicators hid on a small tile
            // return when it grows.
            box->SetUserEnableState(Height() >= 37 && Width() >= box->Width());
        }
    // The order matters: placing the indicators may hide the layer box, and LayOutName asks
    // whether it is visible. The step label comes last because it is measured against the name's
    // new place.
    LayOutIndicators(layers);
    LayOutName(layers);
    if (PadMode() == Engine::x0x) UpdateStepLabelVisibility();
}

void EditorPad::LayOutName(const Ctrl* layers)
{
    if (!m_nameLabel) return;
    // The skin's place under the step number where the tile is tall enough,
    // else raised so the whole line stays above the layer indicators or the
    // tile's bottom; a name too long for its width ends in an ellipsis (its
    // style's shortening).
    constexpr int kTop = 18, kLine = 16, kHighest = 2, kGap = 1, kBottom = 2;
    const bool layersShown = layers && layers->IsVisible();
    // Without layers, a tile 60 high has its bottom at 58 and the name at 18, 16 high. At 30 the
    // bottom is 28 and the name rises to 12. At 14 the bottom is 12, so the name stops at 2 and
    // shrinks to 10.
    const int bottom = layersShown ? layers->GetRect().y - kGap : Height() - kBottom;
    const int height = std::clamp(bottom - kHighest, 0, kLine);
    const int top = std::clamp(bottom - height, kHighest, kTop);
    const VCtrl::TRect<int> name = m_nameLabel->GetRect();
    if (name.y != top || name.height != height) m_nameLabel->SetRect(name.x, top, name.width, height);
}

void EditorPad::LayOutIndicators(Ctrl* layers)
{
    if (!m_indicatorBox) return;
    // Cells of 12 at most, and never under 10, where a capital letter
    // still stands whole in its frame.
    constexpr int kCell = 12, kLeast = 10, kGap = 1, kTop = 4, kRight = 4, kBottom = 2;
    struct Grid
    {
        int rows, columns;
    };
    // The four marks stand in one column where there is height for it, else two by two. The column
    // is 12 wide and needs 43 pixels of height, while the square is 25 wide and needs 21.
    constexpr Grid kGrids[] = {{4, 1}, {2, 2}};
    // Both grids are tried with the layers shown before the layers are given up, so a square
    // beside visible layers is preferred to a column without them.
    for (const bool withLayers : {true, false})
    {
        const bool layersShown = withLayers && layers && layers->IsVisible();
        for (const Grid& grid : kGrids)
        {
            const int width = grid.columns * kCell + (grid.columns - 1) * kGap;
            const int left = Width() - kRight - width;
            // Over the layer indicators where they reach under the box.
            const bool over = layersShown && left < layers->GetRect().Right() + kGap;
            const int bottom = over ? layers->GetRect().y - kGap : Height() - kBottom;
            // A tile 40 high without layers has 38 - 4 = 34 pixels of room: too little for the
            // column's 43, enough for the square's 21, which then takes its full 25.
            const int room = bottom - kTop;
            if (room < grid.rows * kLeast + (grid.rows - 1) * kGap) continue;
            // The layer box is hidden only once a grid is known to fit without it.
            if (layers && !layersShown) layers->SetUserEnableState(false);
            m_indicatorBox->SetNumberOfRowsAndColumns(static_cast<unsigned>(grid.rows),
                                                      static_cast<unsigned>(grid.columns));
            m_indicatorBox->SetRect(left, kTop, width, std::min(room, grid.rows * kCell + (grid.rows - 1) * kGap));
            // The name ends before the box.
            if (m_nameLabel && m_nameLabel->GetRect().Right() > left - kGap)
            {
                const VCtrl::TRect<int> name = m_nameLabel->GetRect();
                m_nameLabel->SetRect(name.x, name.y, std::max(0, left - kGap - name.x), name.height);
            }
            return;
        }
    }
}

void EditorPad::HandleMessage(VMessaging::Message* message)
{
    if (!message) return;
    switch (message->GetMessageType())
    {
    case MT::e_registryOptionsChanged:
        m_velocityFromHeight = Options::ReadBoolean(SString("PadVelocityBehaviour"), false);
        break;
    case MT::e_updateEngineMixer:
        // Each engine has two tiles, so an update for engine 3 redraws tiles 3 and 11 and leaves
        // the others alone.
        if (PadMode() == Engine::MuteAndSolo && m_padIndex < 16 &&
            message->GetMessageIndex(0) == EngineOfSwitch(m_padIndex))
            Invalidate();
        break;
    case MT::e_updatePattern:
    case MT::e_updateTrack: SetStyleAsStepState(); break;
    default: break;
    }
}

// --- drawing

EditorPad::LayerStateInfo EditorPad::GetLayerStateInfo() const
{
    if (GetDrawingCacheUID().IsEmpty()) return {};
    const VCtrl::TRect<int> bounds(0, 0, Width(), Height());
    const VObjectRef<CtrlStyle> style = GetStyle();
    // Each description must change whenever its layer would look different, so the style's name
    // goes into the ground and the overlay.
    const SString base = GetDefaultLayerStateInfoDescription() + (style ? style->GetObjectName() : SString());
    // The flash lies on the ground, under the labels.
    const int flash = m_flashing ? static_cast<int>(std::lround(m_drawnFlashAlpha * 255.0f)) : 0;
    const SString ground = base + SString::WithFormat<16>("fsh%d", flash);
    SString overlay = base;
    const int mode = PadMode();
    if (mode == Engine::MuteAndSolo)
    {
        // The switch state is part of the description, so that toggling mute or solo is seen as a
        // new picture.
        if (EngineSwitchOn()) overlay += SString(m_padIndex < 8 ? "_msm" : "_mss");
    }
    else if (mode == Engine::Sampler)
        overlay += SString("_smpler");
    return {{ground, bounds}, {SString(), bounds}, {overlay, bounds}};
}

void EditorPad::DrawLayer(VCtrl::GraphicsContext& context, int layer)
{
    if (m_colour && m_delegate)
        if (const VObjectRef<Pad> pad = m_delegate->GetPad(m_delegate->GetCurrentEngineIndex(), static_cast<int>(m_padIndex)))
        {
            const VCtrl::SColour& label = pad->GetPadColour();
            const VObjectRef<CtrlStyle> own = m_colour->GetStyle();
            // The pad's colour is passed to its mark at drawing time, and written only when it
            // differs from the fill already there.
            if (!own || own->GetColourAttribute(CtrlStyle::colFill) != label)
            {
                m_colour->SetStyleAttribute(CtrlStyle::colFill, label);
                m_colour->SetStyleAttribute(CtrlStyle::colBorder, label);
            }
        }
    const VObjectRef<CtrlStyle> style = GetStyle();
    const float radius = style ? style->GetFloatAttribute(CtrlStyle::realCornerRounding) : 0.0f;
    const VCtrl::GraphicsRect bounds = GetBoundsAsGraphicsRect(true);
    if (layer == 0 || layer == 1)
    {
        CtrlPanel::DrawLayer(context, layer);
        // Drawn after the panel's own ground, so the flash lies on top of it. The strength is the
        // one UpdateFlashInk settled on, not the raw m_flashAlpha of the fade.
        if (layer == 0 && m_flashing && m_drawnFlashAlpha > 1e-6f)
        {
            VCtrl::SColour flash = m_flashColour;
            flash.fSetAlpha(m_drawnFlashAlpha);
            context.DrawRoundedRectSolid(bounds, radius, flash);
        }
        return;
    }
    if (layer != 2) return;
    const int mode = PadMode();
    if (mode == Engine::MuteAndSolo)
    {
        if (EngineSwitchOn())
        {
            // Half-transparent red marks a muted engine and yellow a soloed one, so the tile
            // beneath still shows through.
            VCtrl::SColour shade = m_padIndex < 8 ? VCtrl::SColour(VCtrl::VColour::Red()) : VCtrl::SColour(VCtrl::VColour::Yellow());
            shade.fSetAlpha(0.5f);
            context.DrawRoundedRectSolid(bounds, radius, shade);
        }
        return;
    }
    if (mode == Engine::Sampler && m_delegate)
        if (Torva* torva = m_delegate->GetTorva())
            if (const Sampler* sampler = torva->GetSamplerDelegate();
                sampler && sampler->GetState() == Sampler::kRecording &&
                static_cast<int>(sampler->GetAutoSamplerTarget().pad) == ID())
            {
                VCtrl::SColour shade(VCtrl::VColour::Red());
                shade.fSetAlpha(0.25f);
                context.DrawRoundedRectSolid(bounds, radius, shade);
            }
}
