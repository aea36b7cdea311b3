#pragma once
// The modulation page: the sixteen modulation slots in a vertically
// scrolling stack, an empty-slot panel (with its type menu) for a free slot
// and the source editor of its type for an occupied one. It owns no model
// object: it reads the slots through the delegate, changes them only by
// messages to the audio side and rebuilds on the answers, keeping an editor
// whose slot kept its class (its fold state and plot history stay). A press
// on an editor makes its slot the current source of the whole editor. Also
// the removal procedure the editors' Options menu runs. Editor thread.

#include "CAutoTimerCallback.h"
#include "CtrlPanel.h"
#include "EditorDelegateUser.h"
#include "Message.h"
#include "Modulator.h"
#include "PortRegistration.h"
#include "SString.h"

#include <map>
#include <string>
#include <vector>

namespace VCtrl {
class CtrlAutoStackBox;
class CtrlButton;
class CtrlScrollContainer;
} // namespace VCtrl

class QuellixChildPanel;

class QuellixPanel : public VCtrl::CtrlPanel,
                     public EditorDelegateUser,
                     public VMessaging::IMessageHandler,
                     public VCtrl::CAutoTimerCallback
{
public:
    V_DECLARE_CLASS(QuellixPanel)

    enum RemoveBehaviour : int
    {
        Prompt = 0,
        AlwaysClear,
        NeverClear,
        ClearOnModifier,
        kNotRecognised, // 4
    };
    static constexpr int kSlotCount = 16;
    static constexpr int kSlotSpacing = 5;
    static constexpr int kEditorWidth = 200;
    static constexpr char kRemoveBehaviourKey[] = "RemoveModBehavour";
    static constexpr char kRemoveQuestion[] =
        "Removing the modulation source does not remove any modulation depths that have been applied to "
        "parameters.\nDo you also wish to remove any modulation depths that have been applied? This action cannot "
        "be undone\n (You can hit cancel to prevent any changes)";

    // Loads "Quellix/QuellixPanel.skin" and shows sixteen empty slots.
    QuellixPanel();
    ~QuellixPanel() override;

    // Registers with the delegate's port (leaving any earlier one), then rebuilds.
    void SetDelegate(IEditorDelegate* delegate) override;
    // Rebuilds the sixteen slot panels from the instrument's slots.
    void DoUpdate();
    void AddEmptySlotChildPanel(unsigned char slot);
    // A new modulator of the type to the slot, which becomes the current source.
    void InsertModulator(int type, unsigned char slot);
    // The editor of the type; empty above 7.
    static VFoundation::VObjectRef<QuellixChildPanel> GetPanelForModulator(Modulator::ModulatorType type);
    // The editor's initial height for the type (0 above 7).
    static int InitialHeightFor(Modulator::ModulatorType type);
    // "LFO ( Slot 1 )", "BOUNCING BALL ( Drops - Slot 4 )".
    static void SetNameOfPanel(const Modulator& modulator, Modulator::ModulatorType type, int slot,
                               VCtrl::Ctrl& panel);
    static VFoundation::SString PanelNameFor(const Modulator& modulator, int slot);

    // Removes the slot's modulator by the stored behaviour; the modifiers
    // of the menu event decide for ClearOnModifier. A question answers
    // later (through its completion); nothing is posted on Cancel.
    void RemoveModulator(int slot, int modifiers);

    // The rebuilding answers of one drain make one rebuild, at the drain's
    // end (or the next tick).
    void HandleMessage(VMessaging::Message* message) override;
    // A rebuild still pending, then the editors' live values in slot order;
    // allocates nothing when no rebuild is pending.
    void ATC_Tick() override;

    // The modulator-removal behaviour's name for 0 to 3; empty otherwise.
    static const char* ToString(int behaviour);
    // Exact, case-sensitive; kNotRecognised when no name matches.
    static RemoveBehaviour StringToRemoveBehaviour(const VFoundation::SString& name);
    static const std::map<int, std::string>& CreateRemoveBehaviourMap();

    // --- state tests read
    VCtrl::CtrlScrollContainer* GetScroller() const { return m_scroller; }
    VCtrl::CtrlAutoStackBox* GetStack() const { return m_stack.get(); }
    const std::vector<QuellixChildPanel*>& GetEditors() const { return m_editors; }
    // The panel of the slot (editor or empty panel), or null.
    VCtrl::Ctrl* GetSlotPanel(int slot) const;
    int GetRebuildCount() const { return m_rebuilds; }
    Defines::QuellixSources GetQuellixSource() const { return m_source; }

private:
    void LoadSkin();
    void ShowTypeMenu(VCtrl::CtrlButton* button, unsigned char slot);
    void SelectSlot(int slot);
    void PostSourceChanged(int source);
    void ClearSlot(int slot, bool depthsToo);
    QuellixChildPanel* EditorOfSlot(int slot) const;

    VCtrl::CtrlScrollContainer* m_scroller = nullptr;
    VFoundation::VObjectRef<VCtrl::CtrlAutoStackBox> m_stack;
    std::vector<QuellixChildPanel*> m_editors;
    Defines::QuellixSources m_source = Defines::ActualParameter;
    PortRegistration m_registration;
    bool m_updatePending = false;
    int m_rebuilds = 0;
};
