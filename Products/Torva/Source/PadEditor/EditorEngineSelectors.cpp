/*
 * Builds eight engine buttons and keeps one of them lit as the current engine. A click, a hovering
 * drag and a drop all end in SelectEngine with notify set, which lights the button and tells the
 * synth. Messages from the audio side and a new delegate call it without notify, so the strip
 * follows without sending the choice back. The drag methods share m_dropEngine, the button under
 * the drag: DragMove sets it, Draw tints it and HoverFired selects it.
 */
#include "EditorEngineSelectors.h"

#include "BrowserDragList.h"
#include "CtrlButton.h"
#include "CtrlEvent.h"
#include "CtrlStyle.h"
#include "EditorEngineSelector.h"
#include "GraphicsContext.h"
#include "IEditorDelegate.h"
#include "Message.h"
#include "MessageType.h"
#include "VMouse.h"

V_IMPLEMENT_CLASS(EditorEngineSelectors, VCtrl::CtrlLayoutBox)

namespace MT = MessageType;
using MainMessage = VMessaging::TMessage<6, 3>;
using VCtrl::CtrlEvent;
using VCtrl::TPoint;
using VFoundation::SString;
using VFoundation::SValue;
using VFoundation::VObject;
using VFoundation::VObjectRef;

namespace {

// One file that is no folder or package.
const VFoundation::VFileInfo* SingleFile(VObject* object)
{
    // The cast yields null for any object that is not a browser list, so callers may pass whatever
    // is being dragged. CanAcceptDraggedObject and OnDroppedObject both rely on this one test.
    auto* list = dynamic_cast<BrowserDragList*>(object);
    if (!list || !list->GetList() || list->GetList()->Count() != 1 || !list->IsListAllFiles()) return nullptr;
    return list->GetList()->ObjectPtrAtIndex(0);
}

} // namespace

EditorEngineSelectors::EditorEngineSelectors() : CtrlLayoutBox(TheClass())
{
    // The header shows through the gaps between the buttons.
    SetStyle(VCtrl::CtrlStyle::GetInvisibleStyle());
    LoadSkin();
}

EditorEngineSelectors::~EditorEngineSelectors()
{
    // The hover callback captures this, so it is stopped before the strip goes away.
    m_hover.Stop();
    // Messages may still be queued for this strip in the drain under way.
    if (m_registeredWith) m_registeredWith->UnregisterHandler(MainMessage::TheClass(), this);
}

void EditorEngineSelectors::LoadSkin()
{
    // The spacing is set before the buttons are added. Their 20 by 20 rectangles are only a start,
    // and UpdateChildRects lays them out once all eight are children.
    SetSpacing(1, 0, 0, 0, 0, false);
    for (unsigned i = 0; i < kNumEngines; ++i)
    {
        VObjectRef<EditorEngineSelector> button = EditorEngineSelector::NewTyped();
        button->SetEngineIndex(i);
        button->Init(static_cast<int>(i), VCtrl::TRect<int>(0, 0, 20, 20), this, nullptr);
        // The index is captured by value, so each button reports its own engine. It also serves as
        // the button's ID, which GetEngineUnderMousePosition returns as the engine.
        button->SetListener(CtrlEvent::eValueChanged, [this, i](const CtrlEvent&) { SelectEngine(i, true); });
        m_selectors[i] = button;
    }
    UpdateChildRects();
    SelectEngine(0, false);
}

void EditorEngineSelectors::SetDelegate(IEditorDelegate* delegate)
{
    // The delegate reaches the buttons even when it is null. The strip's registration then stays
    // with the old port, and HandleMessage ignores what arrives until there is a delegate again.
    EditorDelegateUser::SetDelegate(delegate);
    for (const VObjectRef<EditorEngineSelector>& button : m_selectors)
        if (button) button->SetDelegate(delegate);
    if (!delegate) return;
    if (IEditorDelegate::Port* port = delegate->GetMessagePort(); port && port != m_registeredWith)
    {
        // The strip is registered with one port at a time: it leaves the old one before
        // m_registeredWith is overwritten, since the destructor unregisters only from the port
        // held there.
        if (m_registeredWith) m_registeredWith->UnregisterHandler(MainMessage::TheClass(), this);
        port->RegisterHandler(MainMessage::TheClass(), this, port->EditorHandlers());
        m_registeredWith = port;
    }
    SelectEngine(static_cast<unsigned>(delegate->GetCurrentEngineIndex()), false);
}

void EditorEngineSelectors::SelectEngine(unsigned index, bool notify)
{
    // An index of 8 or more, such as -1 cast to unsigned, matches no button and leaves all of them
    // unlit.
    for (unsigned i = 0; i < kNumEngines; ++i)
        if (m_selectors[i]) m_selectors[i]->SetSelectionStatus(i == index);
    if (notify && m_delegate)
        m_delegate->SendMessageToSynth(MT::e_selectEngine, static_cast<int>(index), -1, -1, -1, -1, -1, SValue(0),
                                       SValue(0), SValue(0));
}

void EditorEngineSelectors::HandleMessage(VMessaging::Message* message)
{
    if (!message || !m_delegate) return;
    switch (message->GetMessageType())
    {
    case MT::e_updateAll:
    case MT::e_updatePresetLoaded:
    case MT::e_updateEngineSelectionChanged:
        SelectEngine(static_cast<unsigned>(m_delegate->GetEngineSelections().anchor), false);
        break;
    case MT::e_switchToSlicerPanel:
    case MT::e_closeSlicingPanel:
    {
        // Opening the slicer page disables the selection buttons and closing it enables them
        // again. The other switches on each button are not touched.
        const bool enable = message->GetMessageType() == MT::e_closeSlicingPanel;
        for (const VObjectRef<EditorEngineSelector>& button : m_selectors)
            if (button && button->GetSelectionButton()) button->GetSelectionButton()->SetEnabled(enable);
        break;
    }
    default: break;
    }
}

// --- drawing

void EditorEngineSelectors::Draw(VCtrl::GraphicsContext& context)
{
    CtrlLayoutBox::Draw(context);
    // Without a drag m_dropEngine is -1, so nothing is tinted.
    if (m_dropEngine < 0 || m_dropEngine >= static_cast<int>(kNumEngines) || !m_selectors[static_cast<unsigned>(m_dropEngine)])
        return;
    context.DrawRectSolid(m_selectors[static_cast<unsigned>(m_dropEngine)]->GetRect(), VCtrl::SColour(200, 200, 200, 120));
}

// --- the drop target

unsigned EditorEngineSelectors::GetEngineUnderMousePosition(const TPoint<int>& point) const
{
    for (unsigned i = 0; i < kNumEngines; ++i)
    {
        const EditorEngineSelector* button = m_selectors[i].get();
        if (!button || !button->IsVisible()) continue;
        const VCtrl::TRect<int> r = button->GetRect();
        // Right and bottom edges are exclusive, so a point on the border of two touching buttons
        // belongs to one only: a button at x 20 with width 20 covers 20 to 39.
        if (point.x >= r.x && point.x < r.Right() && point.y >= r.y && point.y < r.Bottom())
            return static_cast<unsigned>(button->ID());
    }
    return static_cast<unsigned>(-1);
}

bool EditorEngineSelectors::CanAcceptDraggedObject(VCtrl::ICtrlDragSource*, VObject* object)
{
    return SingleFile(object) != nullptr;
}

void EditorEngineSelectors::HoverFired()
{
    // The highlighted engine is read when the timer fires, not when it was started, so the button
    // last passed over is the one selected. One that is already current sends nothing.
    if (m_dropEngine < 0 || m_dropEngine >= static_cast<int>(kNumEngines)) return;
    const EditorEngineSelector* button = m_selectors[static_cast<unsigned>(m_dropEngine)].get();
    if (button && button->GetSelectionButton() && !button->GetSelectionButton()->BoolValue())
        SelectEngine(static_cast<unsigned>(m_dropEngine), true);
}

bool EditorEngineSelectors::DragEnter(VCtrl::ICtrlDragSource* source, VObject* object, const TPoint<int>& point,
                                      int modifiers)
{
    // Any earlier timer is stopped first. DragMove then sets the highlight at once, so the button
    // under the entry point is tinted without waiting for the next move.
    m_hover.Stop();
    m_hover.Start([this] { HoverFired(); }, std::chrono::duration<float>(kHoverSeconds), true, false);
    DragMove(source, object, point, modifiers);
    return true;
}

bool EditorEngineSelectors::DragMove(VCtrl::ICtrlDragSource* source, VObject* object, const TPoint<int>& point, int)
{
    const unsigned under = GetEngineUnderMousePosition(point);
    // Over a gap the lookup gives -1 as unsigned, which fails the range test, so the highlight
    // stays on the last button.
    if (under < kNumEngines && static_cast<int>(under) != m_dropEngine)
    {
        m_dropEngine = static_cast<int>(under);
        Invalidate();
    }
    if (source) VCtrl::VMouse::SetCursor(source->GetDragCursor(source, object));
    return true;
}

bool EditorEngineSelectors::DragExit(VCtrl::ICtrlDragSource*, VObject*)
{
    m_hover.Stop();
    m_dropEngine = -1;
    Invalidate();
    return true;
}

bool EditorEngineSelectors::OnDroppedObject(const TPoint<int>& point, int, VObject* object, VCtrl::ICtrlDragSource*)
{
    m_hover.Stop();
    const VFoundation::VFileInfo* file = SingleFile(object);
    if (!file) return false;
    const SString extension = file->filename.GetPathExtension();
    // The browser may offer any single file, so the type is decided here by extension, ignoring
    // case. A refused file leaves the list unchanged.
    if (!extension.IsEqualCaseInsensitive(SString("torvaengine")) && !extension.IsEqualCaseInsensitive(SString("torvakit")))
        return false;
    const unsigned engine = GetEngineUnderMousePosition(point);
    if (engine >= kNumEngines) return false;
    // The static cast holds because SingleFile has already checked the type. The strip does not
    // load the file itself: it writes the target engine into the list and returns true.
    auto* list = static_cast<BrowserDragList*>(object);
    list->SetDropEngineIndex(static_cast<int32_t>(engine));
    list->SetFirstDropIndex(-1);
    const EditorEngineSelector* button = m_selectors[engine].get();
    if (button && button->GetSelectionButton() && !button->GetSelectionButton()->BoolValue()) SelectEngine(engine, true);
    return true;
}
