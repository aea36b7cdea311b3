#pragma once
// The editor's root control. On top of the toolkit's root it keeps the
// registry of learnable controls and runs MIDI-learn mode (the overlay of
// marks and captions, learning by click, the right-click learn menu), turns a
// press and drag on a host-bound control into a host edit gesture, and routes
// keys to the instrument's keyboard accelerator. It never touches the model:
// it reads the binding map by copying it and changes it only by posting
// messages to the audio side. Editor thread unless said otherwise.

#include "Ctrl.h"
#include "CtrlRoot.h"
#include "EditorDelegateUser.h"
#include "IEditorDelegate.h"
#include "ILearningController.h"
#include "LayoutString.h"
#include "Message.h"
#include "SColour.h"
#include "SString.h"
#include "VFont.h"
#include "VImage.h"
#include "VObject.h"

#include <atomic>
#include <vector>

class Binding;
class ILearnDelegate;
class Torva;
namespace VCtrl {
class CtrlToolTip;
}

class RootControl : public VCtrl::CtrlRoot,
                    public ILearningController,
                    public EditorDelegateUser,
                    public VMessaging::IMessageHandler
{
public:
    V_DECLARE_CLASS(RootControl)

    using BindingRef = VFoundation::VObjectRef<Binding>;

    // One registered learnable control.
    struct LearnGroup
    {
        VFoundation::VObjectRef<VCtrl::Ctrl> control;
        BindingRef binding; // empty until the delegate was asked
        ILearnDelegate* delegate = nullptr;
        VFoundation::SString caption;
        // The caption as drawn: laid out again only when its text, font,
        // box or colour changes, not on every draw.
        VCtrl::LayoutString layout;
        // The marks and caption as a picture for a cairo target, made again
        // when any of what it shows changes.
        struct Marks
        {
            VFoundation::VObjectRef<VCtrl::VImage> image;
            VFoundation::SString caption;
            int width = 0, height = 0;
            double scale = 0.0;
            VCtrl::SColour marks, text;
            const void* font = nullptr;
        } marks;
    };

    RootControl(IScalingFactorDelegate* delegate, const VCtrl::TRect<int>& rect, bool inStandalone);
    ~RootControl() override;

    // Registers the root for the instrument's notices, copies the bindings
    // and reads the two learn colours.
    void SetDelegate(IEditorDelegate* delegate) override;
    // Leaves the instrument's notices. The owner calls it before the
    // instrument's port goes (SetDelegate(nullptr) does the same); the
    // destructor only reaches the port it registered with, never the
    // delegate.
    void DetachFromInstrument();
    // The instrument; with it the standalone flag is read again from its
    // host's answers.
    void SetTorva(Torva* torva);
    Torva* GetTorva() const { return m_torva; }

    // True when the host's product text is "Standalone" and its vendor text
    // "Vendrasil".
    bool IsInStandalone() const { return m_inStandalone; }
    // -1 when no host-parameter control is being dragged. Any thread (the
    // host's automation echo reads it).
    int GetDraggedHostParameter() const noexcept { return m_draggedParameter.load(std::memory_order_relaxed); }
    void SetDraggedHostParameter(int index) noexcept { m_draggedParameter.store(index, std::memory_order_relaxed); }

    // --- learn mode
    void SetMIDILearnState(bool learn);
    bool GetMIDILearnState() const { return m_learnMode; }
    VCtrl::Ctrl* GetLearnTarget() const { return m_learnTarget.get(); }
    const std::vector<LearnGroup>& GetLearnGroups() const { return m_learnGroups; }
    // Null for a control that is not registered.
    const LearnGroup* FindGroup(const VCtrl::Ctrl* control) const;
    // "M channel.controller" (channel from 1) or "H parameter" (from 1) of
    // the first current binding equal to it; empty when none is.
    void GetBindingDrawString(const BindingRef& binding, VFoundation::SString& caption) const;
    int GetEditParameter() const { return m_editParameter; }
    int GetLastEditParameter() const { return m_lastEditParameter; }

    // --- the registry
    void AddLearnableControl(VCtrl::Ctrl* control, ILearnDelegate* delegate, bool immediate) override;
    void RebindLearnableControl(VCtrl::Ctrl* control) override;
    void RemoveLearnableControl(VCtrl::Ctrl* control, bool removeBindings) override;
    void UpdateCurrentBindings(bool force) override;
    // After the first open: every group still without a binding asks its
    // delegate, and the captions are due.
    void PostInitializeUpdateBindings();
    bool IsLearnable(const VCtrl::Ctrl* control) const { return FindGroup(control) != nullptr; }
    // The binding the control's delegate answered last; null before.
    Binding* GetBindingOf(const VCtrl::Ctrl* control) const;
    int GetLearnableCount() const { return static_cast<int>(m_learnGroups.size()); }

    // Posts a copy of the binding for the audio side to remove.
    void RemoveBinding(const Binding& binding);

    void HandleMessage(VMessaging::Message* message) override;
    void ATC_Tick() override;

    // --- input and drawing
    bool OnMouseLButtonDown(const VCtrl::TPoint<int>& point, int modifiers) override;
    bool OnMouseLButtonUp(const VCtrl::TPoint<int>& point, int modifiers) override;
    bool OnMouseRButtonDown(const VCtrl::TPoint<int>& point, int modifiers) override;
    bool OnMouseRButtonUp(const VCtrl::TPoint<int>& point, int modifiers) override;
    bool OnMouseMove(const VCtrl::TPoint<int>& point, int modifiers) override;
    bool OnMouseLButtonDblClick(const VCtrl::TPoint<int>& point, int modifiers) override;
    // A key nobody takes answers false, so the window hands it to the host.
    bool OnKeyDown(int key, int modifiers) override;
    bool OnKeyUp(int key, int modifiers) override;
    bool OnModifiersChanged(int modifiers) override;
    void Draw(VCtrl::GraphicsContext& context) override;
    bool RemoveAllChildren() override;

    // The root takes no dragged object.
    bool CanAcceptDraggedObject(VCtrl::ICtrlDragSource*, VFoundation::VObject*) override { return false; }
    bool DragEnter(VCtrl::ICtrlDragSource* source, VFoundation::VObject* object, const VCtrl::TPoint<int>& point,
                   int modifiers) override
    {
        return DragMove(source, object, point, modifiers);
    }
    bool DragMove(VCtrl::ICtrlDragSource*, VFoundation::VObject*, const VCtrl::TPoint<int>&, int) override
    {
        return true;
    }
    bool DragExit(VCtrl::ICtrlDragSource*, VFoundation::VObject*) override
    {
        Invalidate();
        return true;
    }
    bool OnDroppedObject(const VCtrl::TPoint<int>&, int, VFoundation::VObject*, VCtrl::ICtrlDragSource*) override
    {
        return true;
    }

    // True when the host's answers name the maker's standalone shell.
    static bool IsStandaloneHost(const char* product, const char* vendor);

private:
    LearnGroup* FindMutableGroup(const VCtrl::Ctrl* control);
    // Fills an empty binding of the group through its delegate.
    void EnsureBinding(LearnGroup& group);
    void InvalidateTarget();
    void ForgetTarget();
    void DoSendLearnRequest();
    void DoSendClearLearnRequest();
    void DoSendBeginEditMessage(VCtrl::Ctrl* control);
    // Takes a message of the instrument's class, fills it and posts it to
    // the audio side; nothing without a port.
    void PostToSynth(uint32_t type, std::initializer_list<VFoundation::VValue> values);
    void ShowLearnMenu(const VCtrl::TPoint<int>& point, VCtrl::Ctrl* control);
    void BindToMIDICC(VCtrl::Ctrl* control, int channel, int controller);
    void BindToHost(VCtrl::Ctrl* control, int parameter);
    void ClearMapping(VCtrl::Ctrl* control);
    void DrawLearnOverlay(VCtrl::GraphicsContext& context);
    // One group's corner marks and caption with the control's box at (x, y).
    void DrawLearnMarks(VCtrl::GraphicsContext& context, LearnGroup& group, int x, int y, int width, int height,
                        const VFoundation::VObjectRef<VCtrl::VFont>& font);
    // The group's picture at the device scale, made if what it shows changed;
    // null when none can be made.
    VCtrl::VImage* LearnMarksImage(LearnGroup& group, int width, int height, double scale,
                                   const VFoundation::VObjectRef<VCtrl::VFont>& font);

    Torva* m_torva = nullptr;
    bool m_learnMode = false;
    std::vector<LearnGroup> m_learnGroups;
    VFoundation::VObjectRef<VCtrl::Ctrl> m_learnTarget;
    bool m_bindingsChanged = false;
    std::vector<BindingRef> m_currentBindings;
    VCtrl::SColour m_learnTargetColour;
    VCtrl::SColour m_learnTextColour;
    int m_editParameter = -1;
    int m_lastEditParameter = -1;
    VFoundation::VObjectRef<VCtrl::Ctrl> m_editedControl;
    VFoundation::VObjectRef<VCtrl::CtrlToolTip> m_savedToolTip;
    bool m_inStandalone;
    bool m_refreshDue = false;
    IEditorDelegate::Port* m_port = nullptr; // the port we are registered with
    std::atomic<int> m_draggedParameter{-1};
};
