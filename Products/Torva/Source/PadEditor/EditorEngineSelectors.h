#pragma once
// The strip of the eight engine buttons in the header bar: one current
// engine, the slicer page's lock on the selection, and the drop target for
// one engine or kit file from the browser (held over a button for 1.5 s it
// makes that engine current). Editor thread.

#include "CtrlLayoutBox.h"
#include "EditorEngineSelector.h"
#include "EditorDelegateUser.h"
#include "GuiCallback.h"
#include "MessagePort.h"

#include <array>



class EditorEngineSelectors : public VCtrl::CtrlLayoutBox, public EditorDelegateUser, public VMessaging::IMessageHandler
{
public:
    V_DECLARE_CLASS(EditorEngineSelectors)

    static constexpr unsigned kNumEngines = 8;
    static constexpr float kHoverSeconds = 1.5f;

    EditorEngineSelectors();
    // The port drops the handler after its next editor drain.
    ~EditorEngineSelectors() override;

    void Draw(VCtrl::GraphicsContext& context) override;
    bool CanAcceptDraggedObject(VCtrl::ICtrlDragSource* source, VFoundation::VObject* object) override;
    bool DragEnter(VCtrl::ICtrlDragSource* source, VFoundation::VObject* object, const VCtrl::TPoint<int>& point,
                   int modifiers) override;
    bool DragExit(VCtrl::ICtrlDragSource* source, VFoundation::VObject* object) override;
    bool DragMove(VCtrl::ICtrlDragSource* source, VFoundation::VObject* object, const VCtrl::TPoint<int>& point,
                  int modifiers) override;
    bool OnDroppedObject(const VCtrl::TPoint<int>& point, int modifiers, VFoundation::VObject* object,
                         VCtrl::ICtrlDragSource* source) override;
    void HandleMessage(VMessaging::Message* message) override;
    void SetDelegate(IEditorDelegate* delegate) override;

    void SelectEngine(unsigned index, bool notify);
    // The button's engine under the point, else -1 (as unsigned).
    unsigned GetEngineUnderMousePosition(const VCtrl::TPoint<int>& point) const;

    EditorEngineSelector* GetSelector(unsigned i) const { return i < kNumEngines ? m_selectors[i].get() : nullptr; }
    int GetHighlightedEngine() const { return m_dropEngine; }

private:
    void LoadSkin();
    void HoverFired();

    std::array<VFoundation::VObjectRef<EditorEngineSelector>, kNumEngines> m_selectors{};
    int m_dropEngine = -1;
    VCtrl::GuiCallback m_hover;
    VMessaging::TMessagePort<VMessaging::TMessage<6, 3>>* m_registeredWith = nullptr;
};
