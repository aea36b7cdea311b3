/*
 * Shows one effect chain as a scrolling row of slot editors, with controls for its active state,
 * mix and presets. Edits are not applied to the row directly: they go to the synth as messages,
 * and update messages coming back make HandleMessage rebuild the row or pass them on to the slot
 * editors. The identity (kind, engine, pad, layer) and the delegate together select the chain,
 * which is looked up anew for each use. Dragging a slot makes the panel modal until release, and
 * preset loads and clears build a fresh chain that replaces the current one through PostChain.
 */
#include "EffectChainPanel.h"

#include "CtrlAutoStackBox.h"
#include "CtrlButton.h"
#include "CtrlEvent.h"
#include "CtrlKnob.h"
#include "CtrlMultiLineLabel.h"
#include "CtrlOptionMenu.h"
#include "CtrlRoot.h"
#include "CtrlScrollBar.h"
#include "CtrlScrollContainer.h"
#include "CtrlScrollView.h"
#include "CtrlStyle.h"
#include "Effect.h"
#include "EffectChain.h"
#include "EffectPanel.h"
#include "EmptyEffectPanel.h"
#include "FileDialog.h"
#include "GraphicsContext.h"
#include "IEditorDelegate.h"
#include "MessageType.h"
#include "Paths.h"
#include "SColour.h"
#include "ToolTipProviders.h"
#include "UndoAllocator.h"
#include "UndoManager.h"
#include "UndoObject.h"
#include "VColour.h"
#include "VFixedString.h"
#include "VLog.h"
#include "VPath.h"

#include <cstdio>

V_IMPLEMENT_CLASS_RECORD(EffectChainPanel, VCtrl::CtrlPanel, "EffectChainPanel")
V_IMPLEMENT_CLASS_FACTORY(EffectChainPanel)
V_IMPLEMENT_CLASS_EMPTY_HOOKS(EffectChainPanel)

using VCtrl::Ctrl;
using VCtrl::FileDialog;
using VCtrl::CtrlEvent;
using VCtrl::TPoint;
using VCtrl::TRect;
using VFoundation::SString;
using VFoundation::SValue;
using VFoundation::VObjectRef;

namespace {

using MainMessage = VMessaging::TMessage<6, 3>;

constexpr char kOrderUndoName[] = "Effect Chain Order";
constexpr char kLoadUndoName[] = "Loaded Effect Chain preset";
constexpr char kClearUndoName[] = "Cleared effect chain";
constexpr char kLoadFailedAlert[] = "Failed to load the preset from the supplied file - possibly it is corrupt?";
constexpr char kNoMessageAlert[] = "Could not generate an a message to define the new clear effect chain";
constexpr char kSaveFailedAlert[] = "Failed to save to file, Please check the run time log for more detailed information";
constexpr char kSaveTitle[] = "Please select the location to save to";
constexpr char kFilterLabel[] = "Torva FX chain preset files";
constexpr char kNewPresetName[] = "New Preset";

// One provider serves as a function-local static: controls are given its address, so it has to
// outlive the panels that use it.
VCtrl::ToolTipLongPercentageProvider& PercentToolTip()
{
    static VCtrl::ToolTipLongPercentageProvider provider;
    return provider;
}

// Left and top edges are inside, right and bottom are not: x 10 with width 5 covers 10 to 14. Two
// touching slots therefore never both claim a point, and a point in the spacing between slots
// belongs to neither.
bool Contains(const TRect<int>& r, const TPoint<int>& p)
{
    return r.x <= p.x && p.x < r.x + r.width && r.y <= p.y && p.y < r.y + r.height;
}

// The preset's menu title: both folders and the extension off, "\" as "/",
// one leading "/" gone.
SString ChainPresetLabel(const SString& path)
{
    return EffectPanel::PresetLabel(path, Paths::GetUserEffectsChainPath(), Paths::GetSystemEffectsChainPath());
}

Effect::PresetNameRef MakeName(const SString& text)
{
    return VFoundation::MakeRef<VFoundation::VFixedString<260>>(text.CString());
}

void SetChainName(EffectChain& chain, const SString& text)
{
    Effect::PresetNameRef made = MakeName(text), old;
    chain.SetNameOfCurrentPreset(made, old);
}

} // namespace

EffectChainPanel::EffectChainPanel() : CtrlPanel(VCtrl::CtrlStyle::GetInvisibleStyle(), TheClass())
{
    LoadSkin();
}

EffectChainPanel::~EffectChainPanel()
{
    // The registration handle leaves the port; entries of the history that
    // name this panel for their redo forget it.
    m_registration.Reset();
    if (m_delegate)
        if (UndoManager* undo = m_delegate->GetUndoManager()) undo->ForgetRedoProvider(this);
}

// Builds the row and connects the named controls. A missing skin is only traced, and the row is
// created even then, which is why later code tests the scroller and each connected control for
// null before using it.
void EffectChainPanel::LoadSkin()
{
    SString path = Paths::GetResourcePath();
    if (!path.IsEmpty())
    {
        path.AppendPathComponent("Effects");
        path.AppendPathComponent("EffectChain.skin");
        if (!InitializeSkinFromXMLDefinitionFileNamed(VFoundation::VString(path), false, false, false, false))
            VFoundation::VLog::Trace("EffectChainPanel: no skin at %s\n", path.CString());
    }

    m_scroller = dynamic_cast<VCtrl::CtrlScrollContainer*>(GetChildWithName(SString("FXScroller"), true));
    m_row = VFoundation::MakeRef<VCtrl::CtrlAutoStackBox>(VCtrl::CtrlStyle::GetInvisibleStyle(), nullptr);
    m_row->SetSpacing(kRowSpacing, 0, 0, 0, 0, false);
    // A provisional size; with a scroller present the height is replaced further down.
    m_row->SetRect(0, 0, 144, 190);
    if (m_scroller)
    {
        if (VCtrl::CtrlScrollView* view = m_scroller->GetScrollView()) view->SetStyle(VCtrl::CtrlStyle::GetInvisibleStyle());
        if (VObjectRef<VCtrl::CtrlStyle> style = VCtrl::CtrlStyle::FindStyleWithName(SString("ScrollbarStyle")))
            m_scroller->GetHorizontalScrollBar()->SetStyle(style);
        m_scroller->SetScrollingControl(m_row.get());
        // The row fills the container's height above its scroll bar.
        m_scroller->SetListener(CtrlEvent::eRectChanged, [this](const CtrlEvent&) {
            if (!m_scroller || !m_row) return;
            const VCtrl::CtrlScrollBar* bar = m_scroller->GetHorizontalScrollBar();
            const TRect<int>& r = m_row->GetRect();
            m_row->SetRect(r.x, r.y, r.width, m_scroller->Height() - (bar ? bar->Height() : 0));
            // The stack does not lay out on its own rect: the slots follow the new height here.
            m_row->UpdateChildRects();
        });
        // The listener above covers later size changes only, so the first height is worked out
        // here in the same way: a container 200 high with a bar of 16 leaves 184 for the row.
        const VCtrl::CtrlScrollBar* bar = m_scroller->GetHorizontalScrollBar();
        m_row->SetRect(0, 0, 144, m_scroller->Height() - (bar ? bar->Height() : 0));
    }

    Connect(&m_identifierLabel, SString("IdentifierLabel"), 0, nullptr);
    Connect(&m_presetCombo, SString("PresetCombo"), [this](const CtrlEvent&) { DoShowPresetMenu(); }, 0);
    Connect(&m_presetPrev, SString("PresetPrev"), [this](const CtrlEvent&) { DoLoadPreviousPreset(); }, 0);
    Connect(&m_presetNext, SString("PresetNext"), [this](const CtrlEvent&) { DoLoadNextPreset(); }, 0);
    Connect(&m_activeButton, SString("ActiveButton"), [this](const CtrlEvent&) { SendChainActive(); }, 0);
    Connect(&m_mixKnob, SString("MixKnob"), [this](const CtrlEvent&) { SendChainMix(); }, 0);
    for (VCtrl::CtrlButton* button : {m_presetPrev, m_presetNext})
        if (button) button->SetToolTipProvider(&VCtrl::SharedNameToolTip());
    if (m_activeButton) m_activeButton->SetToolTipProvider(&VCtrl::SharedOnOffToolTip());
    if (m_mixKnob) m_mixKnob->SetToolTipProvider(&PercentToolTip());
    // Nothing to edit until a chain is named.
    UpdateToShowCurrentChain({});
}

// --- identity and delegate

SString EffectChainPanel::IdentityText(unsigned kind, int engine, int pad, int layer)
{
    // Indices count from zero and the label from one: engine 0, pad 2, layer 1 reads "E 1", "P 3",
    // "L 2" on three lines. An unknown kind leaves the buffer empty, which SetIdentity takes as
    // nothing to show.
    char text[64] = {};
    switch (kind)
    {
    case Defines::kLayerEffectChain: std::snprintf(text, sizeof text, "E %d\nP %d\nL %d", engine + 1, pad + 1, layer + 1); break;
    case Defines::kPadEffectChain: std::snprintf(text, sizeof text, "E %d\nP %d", engine + 1, pad + 1); break;
    case Defines::kEngineEffectChain: std::snprintf(text, sizeof text, "E %d", engine + 1); break;
    // An aux bus has no index of its own in the identity; its number travels in the pad field.
    case Defines::kAuxBusEffectChain: std::snprintf(text, sizeof text, "A %d", pad + 1); break;
    case Defines::kMasterEffectChain: std::snprintf(text, sizeof text, "Mst"); break;
    default: break;
    }
    return SString(text);
}

// The label is refreshed on each call, but the row is rebuilt only if some part of the identity
// changed, because a rebuild discards all slot editors and any drag in progress.
void EffectChainPanel::SetIdentity(Defines::GUIEffectType kind, int engine, int pad, int layer)
{
    const bool changed = kind != m_kind || engine != m_engine || pad != m_pad || layer != m_layer;
    m_kind = kind;
    m_engine = engine;
    m_pad = pad;
    m_layer = layer;
    if (m_identifierLabel)
    {
        // Cleared first, so a kind without a text does not keep the previous chain's label.
        m_identifierLabel->Clear();
        const SString text = IdentityText(kind, engine, pad, layer);
        if (!text.IsEmpty()) m_identifierLabel->SetString(text);
        m_identifierLabel->Invalidate();
    }
    if (changed) Rebuild();
}

// The old delegate's undo manager has to forget this panel before the pointer is replaced, since
// afterwards it can no longer be reached from here. The registration then moves to the new
// delegate's port, or to none when the delegate is null.
void EffectChainPanel::SetDelegate(IEditorDelegate* delegate)
{
    if (m_delegate && m_delegate != delegate)
        if (UndoManager* undo = m_delegate->GetUndoManager()) undo->ForgetRedoProvider(this);
    EditorDelegateUser::SetDelegate(delegate);
    m_registration.Register(delegate ? delegate->GetMessagePort() : nullptr, MainMessage::TheClass(), this);
}

// Returns null without a delegate or before an identity is set. The chain is fetched on each call
// and never kept in the panel, because a preset load or a clear replaces the whole object; callers
// must test the result.
VObjectRef<EffectChain> EffectChainPanel::GetChain() const
{
    if (!m_delegate || m_kind >= kNoIdentity) return {};
    return m_delegate->GetEffectChain(m_engine, m_pad, m_layer);
}

// --- the row

void EffectChainPanel::Rebuild()
{
    UpdateToShowCurrentChain(GetChain());
}

// Rebuilds the row and sets the chain controls from the given chain. A null chain is valid input:
// each slot becomes a disabled empty panel and the chain controls are disabled.
void EffectChainPanel::UpdateToShowCurrentChain(const VObjectRef<EffectChain>& chain)
{
    ++m_rebuilds;
    const bool exists = static_cast<bool>(chain);
    if (m_row)
    {
        // A rebuild during a drag would leave the dragged editor orphaned.
        if (m_draggedEditor)
        {
            m_draggedEditor.reset();
            m_dragSource = m_dragTarget = -1;
            ResignModal();
        }
        m_row->RemoveAllChildren();
        // Layout is held back while the children are added, so the row is arranged once at the
        // end. It has to be released before the final UpdateChildRects.
        m_row->PreventChildRectsBeingUpdated(true);
        m_slotEditors.clear();
        const int height = m_row->Height();
        for (int s = 0; s < kSlotCount; ++s)
        {
            // A null chain gives a null effect for every slot, so the loop takes the empty branch
            // throughout.
            Effect* effect = exists ? chain->GetEffect(s) : nullptr;
            if (effect && effect->GetEffectType() != Effect::kNoEffect)
            {
                VObjectRef<EffectPanel> editor = EffectPanel::NewTyped();
                editor->SetIdentity(static_cast<Defines::GUIEffectType>(m_kind), m_engine, m_pad, m_layer);
                editor->SetDelegate(m_delegate);
                editor->SetZOrder(1);
                editor->Init(s, TRect<int>(0, 0, kSlotWidth, height), m_row.get());
                editor->UpdateToShowCurrentEffect(m_delegate ? m_delegate->GetEffect(m_engine, m_pad, m_layer, s)
                                                             : VObjectRef<Effect>());
                editor->SetListener(EffectPanel::kDragStartEvent, [this](const CtrlEvent& e) { StartDrag(e); });
                // A slot editor that changes its own size, for instance by folding, needs its
                // neighbours moved along.
                editor->SetListener(CtrlEvent::eRectChanged, [this](const CtrlEvent&) {
                    if (m_row) m_row->UpdateChildRects();
                });
                // A new editor has missed earlier source messages, so it is handed the source the
                // panel remembered.
                editor->SetQuellixSource(m_source);
                // The folded state is read from the effect, which is how it survives the
                // discarding of the editor.
                if (effect->IsFolded()) editor->SetIconicState(true);
                // Only real effects are listed, so an index here is not a slot number: effects in
                // slots 0 and 2 become entries 0 and 1. Use the row's children to go by slot.
                m_slotEditors.push_back(editor);
            }
            else
            {
                VObjectRef<EmptyEffectPanel> empty = EmptyEffectPanel::NewTyped();
                empty->Init(s, TRect<int>(0, 0, kEmptySlotWidth, height), m_row.get());
                empty->SetBoundsResizeMode(2);
                empty->SetIdentity(m_engine, m_pad, m_layer);
                empty->SetDelegate(m_delegate);
                empty->SetEnabled(exists);
            }
        }
        if (m_presetCombo) m_presetCombo->SetUserEnableState(exists);
        m_row->PreventChildRectsBeingUpdated(false);
        m_row->UpdateChildRects();
        // A row narrower than the view needs no scrolling; without this, an offset left from a
        // wider row could keep its start out of sight.
        if (m_scroller && m_row->Width() < m_scroller->Width()) m_scroller->ScrollTo(0, -1);
    }
    if (m_activeButton)
    {
        m_activeButton->SetValue(exists && chain->IsActive());
        m_activeButton->SetUserEnableState(exists);
    }
    if (m_mixKnob)
    {
        // Without a chain the knob rests at full mix, disabled.
        m_mixKnob->SetValue(exists ? chain->GetChainMix() : 1.0f);
        m_mixKnob->SetUserEnableState(exists);
    }
    UpdateNextPreviousButtons();
    Invalidate();
}

void EffectChainPanel::ScrollSlotIntoView(int slot)
{
    if (!m_scroller || !m_row || slot < 0 || slot >= kSlotCount) return;
    // The rebuild adds exactly one child per slot, empty or not, so the slot number is also the
    // child index.
    Ctrl* editor = m_row->GetChildAtIndex(static_cast<size_t>(slot));
    if (!editor) return;
    const int x0 = m_row->X();
    const int width = m_scroller->Width();
    const int height = m_scroller->Height();
    const TRect<int>& r = editor->GetRect();
    // x0 is the row's offset, negative once scrolled. With a view 600 wide and x0 at -200, the
    // visible span is 200 to 800; a slot at 700 with width 144 ends at 844, fails the first test
    // and is scrolled to.
    if (r.x + r.width < width - x0 && r.x + r.width >= -x0 && r.y < height && r.y >= 0) return;
    m_scroller->ScrollTo(r.x, 0);
}

// --- messages

bool EffectChainPanel::ShouldUpdate(const VMessaging::Message* message) const
{
    // Each kind compares only the indices that identify it: a pad chain on engine 0, pad 2 accepts
    // indices 0 and 2 with whatever layer. The aux and master kinds are recognised by the negative
    // first index instead of an engine number.
    if (!message) return false;
    const int32_t i0 = message->GetMessageIndex(0);
    switch (m_kind)
    {
    case Defines::kLayerEffectChain:
        return i0 == m_engine && message->GetMessageIndex(1) == m_pad && message->GetMessageIndex(2) == m_layer;
    case Defines::kPadEffectChain: return i0 == m_engine && message->GetMessageIndex(1) == m_pad;
    case Defines::kEngineEffectChain: return i0 == m_engine;
    case Defines::kAuxBusEffectChain: return i0 == -4;
    case Defines::kMasterEffectChain: return i0 == -3;
    default: return false;
    }
}

// Dispatches by type. Only a chain update is filtered through ShouldUpdate here; a general update
// and an insertion rebuild unconditionally, and effect messages are forwarded to each slot editor.
void EffectChainPanel::HandleMessage(VMessaging::Message* message)
{
    if (!message) return;
    const auto forward = [this, message] {
        // A copy: a slot editor's answer may rebuild the row.
        const std::vector<VObjectRef<EffectPanel>> editors = m_slotEditors;
        for (const VObjectRef<EffectPanel>& editor : editors) editor->HandleMessage(message);
    };
    switch (message->GetMessageType())
    {
    case MessageType::e_quellixSourceChanged:
        // Stored as well as forwarded, so that editors built by a later rebuild start with the
        // current source.
        m_source = static_cast<Defines::QuellixSources>(message->GetMessageValue(0).ValueAsInt());
        forward();
        break;
    case MessageType::e_quellixSourceEntered:
    case MessageType::e_quellixSourceExited:
    case MessageType::e_updateMIDILearnStateChanged:
    case MessageType::e_updateEffect:
    case MessageType::e_updateEffectParameter: forward(); break;
    case MessageType::e_updateAll: Rebuild(); break;
    case MessageType::e_updateEffectChain:
        if (ShouldUpdate(message)) Rebuild();
        break;
    case MessageType::e_effectInserted:
        // The rebuild comes first because scrolling reads the rectangle of the newly created
        // child.
        Rebuild();
        ScrollSlotIntoView(message->GetMessageValue(0).ValueAsInt());
        break;
    default: break;
    }
}

// --- drag

void EffectChainPanel::StartDrag(const CtrlEvent& event)
{
    // Starts a drag from the sending slot editor. The reference keeps that editor alive for the
    // length of the drag, and its ID serves as the slot index. Target equals source at first, so a
    // release without movement changes nothing.
    auto* editor = dynamic_cast<EffectPanel*>(event.GetSender());
    if (!editor) return;
    m_draggedEditor = VObjectRef<EffectPanel>(editor);
    m_dragSource = m_dragTarget = editor->ID();
    BecomeModal();
    Invalidate();
}

// Goes from panel to absolute to row coordinates, the space the child rectangles use. With the
// panel at x 100 and a scrolled row at x 60, a point at 30 becomes 30 + 100 - 60 = 70.
TPoint<int> EffectChainPanel::ToRow(const TPoint<int>& point) const
{
    const TRect<int> self = AbsRect();
    const TRect<int> row = m_row ? m_row->AbsRect() : self;
    return {point.x + self.x - row.x, point.y + self.y - row.y};
}

std::vector<TRect<int>> EffectChainPanel::ChildRects() const
{
    std::vector<TRect<int>> rects;
    if (!m_row) return rects;
    for (size_t i = 0; i < m_row->ChildCtrlCount(); ++i) rects.push_back(m_row->GetChildAtIndex(i)->GetRect());
    return rects;
}

// Finds where the drop marker goes: an index to insert before, which may equal the child count for
// the far end. Take four touching slots 100 wide and source 1: x 40 gives 0, x 220 in the near
// half of the next slot gives 1 (no move), x 270 gives 3, and x 380 gives 4. A point outside all
// slots gives the source.
int EffectChainPanel::MoveTarget(int source, const TPoint<int>& p, int draggedX, const std::vector<TRect<int>>& children)
{
    int target = source;
    const int count = static_cast<int>(children.size());
    if (p.x < draggedX)
    {
        for (int i = source - 1; i >= 0; --i)
            if (Contains(children[static_cast<size_t>(i)], p)) target = i;
        return target;
    }
    for (int i = source + 1; i < count; ++i)
    {
        const TRect<int>& r = children[static_cast<size_t>(i)];
        if (!Contains(r, p)) continue;
        if (p.x > r.x + r.width / 2)
            target = i + 1;
        else
            target = i == source + 1 ? source : i;
    }
    return target;
}

// Finds the slot index the effect ends up in, so unlike MoveTarget it never returns the child
// count. With the same four slots and source 1, x 270 gives 2 and x 380 gives 3. Only the near
// half of the adjacent slot, such as x 220, counts as staying put.
int EffectChainPanel::ReleaseTarget(int source, const TPoint<int>& p, int draggedX,
                                    const std::vector<TRect<int>>& children)
{
    int target = source;
    const int count = static_cast<int>(children.size());
    if (p.x < draggedX)
    {
        for (int i = source - 1; i >= 0; --i)
            if (Contains(children[static_cast<size_t>(i)], p)) target = i;
        return target;
    }
    for (int i = source + 1; i < count; ++i)
    {
        const TRect<int>& r = children[static_cast<size_t>(i)];
        if (!Contains(r, p)) continue;
        target = i == source + 1 && p.x <= r.x + r.width / 2 ? source : i;
    }
    return target;
}

bool EffectChainPanel::OnMouseMove(const TPoint<int>& point, int modifiers)
{
    if (!m_draggedEditor) return CtrlPanel::OnMouseMove(point, modifiers);
    if (m_dragSource < 0) return true;
    // The row is not rearranged during a drag, so the dragged editor's X is still its starting
    // position and tells left moves from right ones.
    m_dragTarget = MoveTarget(m_dragSource, ToRow(point), m_draggedEditor->X(), ChildRects());
    Invalidate();
    return true;
}

bool EffectChainPanel::OnMouseLButtonUp(const TPoint<int>& point, int modifiers)
{
    if (!m_draggedEditor) return CtrlPanel::OnMouseLButtonUp(point, modifiers);
    // The marker index from the last mouse move must not be sent, as it can lie one past the last
    // slot; the target is worked out again as a slot index.
    if (m_dragSource >= 0) m_dragTarget = ReleaseTarget(m_dragSource, ToRow(point), m_draggedEditor->X(), ChildRects());
    // Reads the drag fields, so it has to run before they are cleared.
    HandleSlotChange();
    m_dragSource = m_dragTarget = -1;
    m_draggedEditor.reset();
    ResignModal();
    Invalidate();
    return true;
}

void EffectChainPanel::HandleSlotChange()
{
    const int source = m_dragSource;
    const int target = m_dragTarget;
    if (source == target || source < 0 || target < 0)
    {
        Rebuild();
        return;
    }
    if (!m_delegate) return;
    // The move back first; without a pooled message the move still goes,
    // unrecorded.
    if (UndoManager* undo = m_delegate->GetUndoManager())
        if (!undo->AddUndoObject(this, SString(kOrderUndoName), MessageType::e_swapFXSlots, m_engine, m_pad, m_layer,
                                 SValue(target), SValue(source), SValue(0)))
            VFoundation::VLog::Trace("EffectChainPanel: no message for the undo of a move, moved without one\n");
    // Nothing is reordered here; the row follows when an update message reaches HandleMessage.
    m_delegate->SendMessageToSynth(MessageType::e_swapFXSlots, m_engine, m_pad, m_layer, -1, -1, -1, SValue(source),
                                   SValue(target), SValue(0));
}

// Builds the redo of a move from its undo entry by exchanging the two values. A move from 1 to 3
// is recorded as 3, 1; reading value 1 before value 0 gives back 1, 3. Chain indices come from the
// recorded message, not from the panel, which may show another chain by now. Returns null without
// an undo manager or message.
VObjectRef<UndoObject> EffectChainPanel::GetRedoObject(const UndoObject& entry)
{
    UndoManager* undo = m_delegate ? m_delegate->GetUndoManager() : nullptr;
    const VObjectRef<VMessaging::Message>& back = entry.GetMessage();
    if (!undo || !back) return {};
    VObjectRef<UndoObject> redo;
    undo->GetUndoObject(redo, this, entry.GetDescription(), MessageType::e_swapFXSlots, back->GetMessageIndex(0),
                        back->GetMessageIndex(1), back->GetMessageIndex(2), back->GetMessageValue(1),
                        back->GetMessageValue(0), SValue(0));
    return redo;
}

// The drag overlay is drawn after the base panel so that it lies on top. Rectangles are absolute
// and have the panel's own origin subtracted before drawing.
void EffectChainPanel::Draw(VCtrl::GraphicsContext& context)
{
    CtrlPanel::Draw(context);
    if (!m_draggedEditor || m_dragTarget < 0 || !m_row) return;
    const TRect<int> self = AbsRect();
    const VCtrl::SColour highlight(VCtrl::VColour::StandardControlHighlight());
    if (m_dragTarget != m_dragSource)
    {
        const TRect<int> row = m_row->AbsRect();
        // The default position is the right end of the row, used when the target equals the child
        // count and there is no child to stand before.
        int x = row.x + row.width;
        int top = row.y;
        int bottom = row.y + row.height;
        if (static_cast<size_t>(m_dragTarget) < m_row->ChildCtrlCount())
        {
            const TRect<int> child = m_row->GetChildAtIndex(static_cast<size_t>(m_dragTarget))->AbsRect();
            x = child.x;
            top = child.y;
            bottom = child.y + child.height;
        }
        context.DrawRectSolid(x - self.x, top - self.y, kMarkerWidth, bottom - top, highlight);
    }
    const TRect<int> dragged = m_draggedEditor->AbsRect();
    context.DrawRectSolid(dragged.x - self.x, dragged.y - self.y, dragged.width, dragged.height,
                          highlight.GetAlphaCopy(kDraggedAlpha));
}

// --- chain controls

void EffectChainPanel::SendChainActive()
{
    // Without a chain there is nothing to switch, so no message is sent.
    if (!m_delegate || !m_activeButton || !GetChain()) return;
    m_delegate->SendMessageToSynth(MessageType::e_setFXChainActive, m_engine, m_pad, m_layer, -1, -1, -1,
                                   SValue(m_activeButton->BoolValue()), SValue(0), SValue(0));
}

void EffectChainPanel::SendChainMix()
{
    if (!m_delegate || !m_mixKnob || !GetChain()) return;
    m_delegate->SendMessageToSynth(MessageType::e_setFXChainMix, m_engine, m_pad, m_layer, -1, -1, -1,
                                   SValue(m_mixKnob->FloatValue()), SValue(0), SValue(0));
}

// --- presets

void EffectChainPanel::Alert(const char* text)
{
    FileDialog::AlertBox(this, text);
}

// Sends a finished chain to the synth in place of the current one. The caller's reference is null
// on return, whatever the outcome, and true means only that the message was queued. An empty
// message pool raises an alert; a full queue is just traced.
bool EffectChainPanel::PostChain(VObjectRef<EffectChain>& chain, const char* undoName, bool undoFirst)
{
    IEditorDelegate::Port* port = m_delegate ? m_delegate->GetMessagePort() : nullptr;
    UndoAllocator* undo = m_delegate ? m_delegate->GetUndoAllocator() : nullptr;
    if (undoFirst && undo) undo->CreateEffectChainUndo(SString(undoName), m_engine, m_pad, m_layer);
    VObjectRef<VMessaging::Message> message = port ? port->GetMessage(MainMessage::TheClass()) : VObjectRef<VMessaging::Message>();
    if (!message)
    {
        Alert(kNoMessageAlert);
        chain.reset();
        return false;
    }
    // With undoFirst false the entry is made only once a message is in hand, and still before
    // posting, while the current chain has not yet been replaced by this message.
    if (!undoFirst && undo) undo->CreateEffectChainUndo(SString(undoName), m_engine, m_pad, m_layer);
    message->SetMessageType(MessageType::e_setEffectChain);
    message->SetMessageIndicies({m_engine, m_pad, m_layer, -1, -1, -1});
    message->SetMessageValue(0, SValue(chain.get()));
    // The caller's reference is given up before posting, so it is not left pointing at a chain
    // already on its way to the synth.
    chain.reset();
    if (!port->PostMessageToSynth(message))
    {
        VFoundation::VLog::Trace("EffectChainPanel: the queue is full, the new chain is dropped\n");
        return false;
    }
    return true;
}

// The file is read into a separate chain, so a failed load leaves the current one untouched.
void EffectChainPanel::DoLoadPreset(const SString& path)
{
    if (!m_delegate) return;
    VObjectRef<EffectChain> chain = VFoundation::MakeRef<EffectChain>(m_delegate->GetSongInfo());
    if (!chain->LoadFromFile(path))
    {
        Alert(kLoadFailedAlert);
        return;
    }
    // The full path becomes the chain's name; the menu's check mark and the previous and next
    // buttons find the current preset by it.
    SetChainName(*chain, path);
    PostChain(chain, kLoadUndoName, false);
}

void EffectChainPanel::DoClearChain()
{
    if (!m_delegate) return;
    VObjectRef<EffectChain> chain = VFoundation::MakeRef<EffectChain>(m_delegate->GetSongInfo());
    SetChainName(*chain, SString(Effect::kEffectDefaultPresetName));
    // The message before the entry: an empty pool must leave no entry for a
    // clear that never happens.
    PostChain(chain, kClearUndoName, false);
}

void EffectChainPanel::DoSaveCurrentPreset()
{
    VObjectRef<EffectChain> chain = GetChain();
    if (!m_delegate || !chain) return;
    // The name may be a whole path, so only the last component without its extension is proposed:
    // a path ending in "Warm/Hall" plus extension offers "Hall". The default name is replaced by
    // "New Preset".
    SString proposed = SString(chain->GetNameOfCurrentPreset().CString()).GetLastPathComponent();
    proposed.DeletePathExtension();
    if (proposed == SString(Effect::kEffectDefaultPresetName)) proposed = SString(kNewPresetName);
    const SString folder = Paths::GetUserEffectsChainPath();
    Paths::ConstructFolderAsRequired(folder);
    SString suggested = proposed;
    suggested.AppendPathExtension(EffectChain::kPresetExtension);
    std::vector<FileDialog::FileFilter> filters =
        FileDialog::FileFilter::GetSingleFilters(SString(EffectChain::kPresetExtension), SString(kFilterLabel));
    filters.push_back(FileDialog::FileFilter::GetAllFilesFilter());
    FileDialog::RunSaveFileDialogWithForcedExtension(
        this, SString(kSaveTitle), folder, filters, suggested, SString(EffectChain::kPresetExtension),
        [this, proposed](bool confirmed, const SString& path) {
            // Fetched again, because the chain can have been replaced since the dialog was opened.
            VObjectRef<EffectChain> live = GetChain();
            if (confirmed && !path.IsEmpty() && live)
            {
                // Renamed before saving, so the chain already carries its new path when it is
                // written.
                SetChainName(*live, path);
                if (live->SaveToFile(path))
                {
                    if (m_presetCombo)
                    {
                        SString shown = path.GetLastPathComponent();
                        shown.DeletePathExtension();
                        m_presetCombo->SetText(shown);
                        m_presetCombo->Invalidate();
                    }
                }
                else
                {
                    VFoundation::VLog::Trace("EffectChainPanel: the chain could not be saved to %s\n", path.CString());
                    SetChainName(*live, proposed);
                    Alert(kSaveFailedAlert);
                }
            }
            // Runs after a cancel too. A first save can matter here: going from one preset file to
            // two is what allows stepping between them.
            UpdateNextPreviousButtons();
        });
}

void EffectChainPanel::DoLoadPreviousPreset()
{
    VObjectRef<EffectChain> chain = GetChain();
    if (!chain) return;
    // The preset list is read at the moment of the click. An empty result means there is no preset
    // to step to, and the chain stays.
    const SString path = EffectPanel::AdjacentPreset(EffectChain::GetPresetPaths(),
                                                     SString(chain->GetNameOfCurrentPreset().CString()), false);
    if (!path.IsEmpty()) DoLoadPreset(path);
}

void EffectChainPanel::DoLoadNextPreset()
{
    VObjectRef<EffectChain> chain = GetChain();
    if (!chain) return;
    const SString path = EffectPanel::AdjacentPreset(EffectChain::GetPresetPaths(),
                                                     SString(chain->GetNameOfCurrentPreset().CString()), true);
    if (!path.IsEmpty()) DoLoadPreset(path);
}

void EffectChainPanel::UpdateNextPreviousButtons()
{
    VObjectRef<EffectChain> chain = GetChain();
    // Stepping needs an active chain and at least two presets, since a single one has no
    // neighbour.
    const bool enabled = chain && chain->IsActive() && EffectChain::GetPresetPaths().size() >= 2;
    for (VCtrl::CtrlButton* button : {m_presetPrev, m_presetNext})
        if (button) button->SetUserEnableState(enabled);
}

void EffectChainPanel::DoShowPresetMenu()
{
    VCtrl::CtrlRoot* root = GetRoot();
    VObjectRef<EffectChain> chain = GetChain();
    if (!root || !m_presetCombo || !chain) return;
    VObjectRef<VCtrl::CtrlOptionMenu> menu = root->GetOptionMenu(true, true, true, VObjectRef<VCtrl::CtrlStyle>());
    if (!menu) return;
    menu->SetIsAttachedMenu();
    menu->AddItem(SString("Save preset"), [this](const CtrlEvent&) { DoSaveCurrentPreset(); }, true, nullptr);
    menu->AddItem(SString("Clear chain"), [this](const CtrlEvent&) { DoClearChain(); }, true, nullptr);
    const std::vector<SString> paths = EffectChain::GetPresetPaths();
    if (!paths.empty()) menu->AddDivider();
    menu->SetTokenise(true);
    const SString user = Paths::GetUserEffectsChainPath();
    const SString factory = Paths::GetSystemEffectsChainPath();
    const SString current(chain->GetNameOfCurrentPreset().CString());
    // Adds the presets that are not under the excluded folder and reports whether there were any.
    // An empty folder path excludes nothing.
    const auto group = [&](const SString& excluded) {
        bool added = false;
        for (const SString& path : paths)
        {
            if (!excluded.IsEmpty() && path.HasPrefix(excluded, false)) continue;
            // The path is captured by value, because the list it comes from is local and gone by
            // the time an item is chosen.
            menu->AddCheckItem(path == current, ChainPresetLabel(path),
                               [this, path](const CtrlEvent&) { DoLoadPreset(path); }, true);
            added = true;
        }
        return added;
    };
    // Excluding the factory folder lists the user's presets first; the divider follows only if
    // there were some, so the factory group never starts below two dividers.
    if (group(factory)) menu->AddDivider();
    group(user);
    const TRect<int>& combo = m_presetCombo->GetRect();
    Ctrl* parent = m_presetCombo->GetParent() ? m_presetCombo->GetParent() : this;
    // The combo's rectangle is relative to its parent, so the menu is placed in that parent's
    // coordinates, just below the combo's lower left corner.
    menu->Appear(TPoint<int>(combo.x, combo.y + combo.height), parent, 0);
}
