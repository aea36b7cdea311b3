#pragma once
// The single-line text field. It draws its text (value, placeholder or
// password bullets) over a filled, bordered background with an optional
// inner shadow, and edits through the root's shared edit box: an edit lays
// the box over this control with the text, a commit takes the typed text as
// the value and tells the listeners. It never edits characters itself.
// Editor thread.

#include "CAutoTimerCallback.h"
#include "Ctrl.h"
#include "ICtrlListener.h"

namespace VCtrl {

class CtrlPopupEditBox;
class SColour;

class CtrlTextBox : public Ctrl
{
public:
    V_DECLARE_CLASS(CtrlTextBox)
    // The look of the class, registered for it at start-up: a new style each call.
    static VObjectRef<CtrlStyle> GetClassStyle();

    // Closes an open edit when the root's rectangle changes. Its timer is
    // paused from the start; a tick moves the edit box over the owner.
    class ResizedListener : public ICtrlListener, public CAutoTimerCallback
    {
    public:
        explicit ResizedListener(CtrlTextBox& owner);
        ~ResizedListener() override;
        void HandleControlEvent(const CtrlEvent& event) override;
        void ATC_Tick() override;

    private:
        CtrlTextBox& m_owner;
    };

    explicit CtrlTextBox(VClass* cls = nullptr);
    ~CtrlTextBox() override;

    // The text box's keys after the object's; a restore ends an open edit first.
    void Serialize(VFoundation::SerializationNode& node, VFoundation::ESerializationMode mode) override;
    // A single click edits when single-click edit is set, a double click when
    // not: never both.
    bool OnMouseLButtonDown(const TPoint<int>& point, int modifiers) override;
    bool OnMouseLButtonDblClick(const TPoint<int>& point, int modifiers) override;
    void Draw(GraphicsContext& context) override;
    void DrawLayer(GraphicsContext& context, int layer) override;
    void AboutToBeDisconnectedFromRoot() override;
    // Unless its edit box is shown over it.
    bool SupportsToolTips() const override;
    // Disabling ends an open edit without commit.
    void SetEnabled(bool enabled) override;
    // Exactly a VString becomes the value, then value changed.
    bool OnDroppedObject(const TPoint<int>& point, int modifiers, VObject* object, ICtrlDragSource* source) override;
    // With a drawing-cache name: the background and the text keyed by what it
    // shows; a password box keys its byte count, never its text.
    LayerStateInfo GetLayerStateInfo() const override;

    virtual const VFoundation::VString& StringValue() const { return m_value; }
    using Ctrl::SetValue;
    // A different text drops the cached images and redraws. Tells no listener.
    virtual void SetValue(const VFoundation::VString& text);
    // Borrows the root's edit box over this control; nothing without a root.
    virtual void StartEdit();
    // Hides the edit box without commit; nothing is sent.
    virtual void EndEdit();

    void DrawBackground(GraphicsContext& context);
    // The style's inner shadow over a control's bounds (the tempo box's too).
    static void DrawInnerShadow(const Ctrl& control, GraphicsContext& context);
    // The text in the given rectangle, else in the style's text rectangle.
    void DrawText(GraphicsContext& context, const GraphicsRect* rect);
    // What is drawn: bullets, the value or the placeholder (in a paler colour).
    VFoundation::SString GetDrawText(SColour& colour, GraphicsContext& context) const;

    void SetShouldEditOnSingleClick(bool single) { m_singleClickEdit = single; }
    bool ShouldEditOnSingleClick() const { return m_singleClickEdit; }
    void SetSendOnFocusLost(bool send) { m_sendOnFocusLost = send; }
    bool SendsOnFocusLost() const { return m_sendOnFocusLost; }
    void SetEditable(bool editable) { m_editable = editable; }
    bool IsEditable() const { return m_editable; }
    void SetIsPassword(bool password);
    bool IsPassword() const { return m_password; }
    void SetSupportsDnD(bool supports) { m_supportsDnD = supports; }
    bool SupportsDnD() const { return m_supportsDnD; }
    void SetPlaceholder(const VFoundation::SString& placeholder);
    const VFoundation::SString& GetPlaceholder() const { return m_placeholder; }
    // A cancelled edit (Escape, or the keyboard lost without commit) tells
    // the listeners focus lost; off unless set (the tempo box's entry).
    void SetNotifiesCancel(bool notifies) { m_notifiesCancel = notifies; }
    bool IsEditing() const { return m_editOpen; }

    // The value as plain text, for the callers that set and read it so.
    const VFoundation::SString& GetText() const { return m_value; }
    void SetText(const VFoundation::SString& text) { SetValue(VFoundation::VString(text)); }

protected:
    // Opens the edit over the absolute rectangle; a watched root's resize ends it.
    void OpenEdit(const TRect<int>& absRect, bool watchRootResize);
    // What a commit does with the typed text before value changed goes out.
    virtual void TakeCommittedText(const VFoundation::VString& text) { SetValue(text); }

private:
    void StopWatchingRoot();

    VFoundation::VString m_value;
    VFoundation::SString m_placeholder;
    ResizedListener m_resizedListener;
    bool m_singleClickEdit = true;
    bool m_sendOnFocusLost = true;
    bool m_editable = true;
    bool m_password = false;
    bool m_supportsDnD = true;
    bool m_notifiesCancel = false;
    bool m_editOpen = false;
    bool m_watchingRoot = false;
};

} // namespace VCtrl
