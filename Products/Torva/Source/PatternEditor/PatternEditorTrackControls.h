#pragma once
// The header at the left of one step row: track n speaks for pad n of the
// current engine and track n of its current pattern. It shows the pad's
// name, marks the current pad, and offers the track's mute and solo, the
// switch of its automation lanes, the pad's level and, on a right press, the
// track menu (PatternEditorTrackMenu.cpp). It keeps no copy of the model:
// every refresh reads through the delegate, every edit leaves as a message
// to the audio side, recording its undo entry first. Made by the step editor
// with its track index, never by name. Editor thread.

#include "CtrlPanel.h"
#include "EditorDelegateUser.h"
#include "IRedoProvider.h"
#include "Message.h"

namespace VCtrl {
class CtrlButton;
class CtrlKnob;
class CtrlLabel;
class CtrlOptionMenu;
class CtrlStyle;
} // namespace VCtrl

namespace VFoundation {
class SerializationNode;
}

class UndoObject;

class PatternEditorTrackControls : public VCtrl::CtrlPanel,
                                   public EditorDelegateUser,
                                   public VMessaging::IMessageHandler,
                                   public IRedoProvider
{
public:
    V_DECLARE_CLASS(PatternEditorTrackControls)

    // The knob takes the mouse only in a header this high or higher.
    static constexpr int kKnobMinimumHeight = 20;
    // The skin file below the resource folder.
    static constexpr const char* kSkinName = "Patterns/TrackControls.skin";

    explicit PatternEditorTrackControls(unsigned track);
    ~PatternEditorTrackControls() override;

    // Reads the skin file into `node` (the one node all headers share);
    // false when the resource folder or the file is missing.
    static bool ReadSkinNode(VFoundation::SerializationNode& node);
    // Builds the children from the shared node and connects them. A skin
    // without "MuteButton", "SoloButton" or "SelectArea" gives a header
    // without that function; the other three are required.
    virtual void LoadSkin(VFoundation::SerializationNode& node);

    unsigned GetTrackIndex() const { return m_trackIndex; }
    // Stores the index and refreshes all.
    void SetTrackIndex(unsigned track);

    // Highlight, redraw, name, then mute, solo and level.
    void DoUpdate();
    // Highlight and redraw only (the pad selection moved).
    void DoUpdateBackgroundColour();
    // The pad's name; a missing pad keeps the label as it is.
    void DoUpdateName();
    // The track's switches (a missing pattern keeps them) and the pad's level.
    void DoUpdateMuteAndSolo();

    // The editor-side notices that concern the header.
    void HandleMessage(VMessaging::Message* message) override;

    // The two switches' edits, from their buttons' state.
    void SendMuteMessage();
    void SendSoloMessage();

    // The automate button's state; false without one.
    bool IsAutomationOpen() const;
    void SetAutomationOpen(bool open);
    // The automate button takes input exactly when `disabled` is false.
    void SetAutomationDisabled(bool disabled);

    // The redo of the header's own mute and solo entries: the track's state
    // as the undo runs; none when the pad is missing.
    VFoundation::VObjectRef<UndoObject> GetRedoObject(const UndoObject& entry) override;

    using VCtrl::CtrlPanel::SetRect;
    // Also gives the knob the mouse, or takes it away below 20 px.
    void SetRect(int x, int y, int width, int height) override;

    // The track menu, rebuilt from the model, at a point of `sender`.
    void DoShowTrackMenu(const VCtrl::TPoint<int>& point, VCtrl::Ctrl* sender);
    // Fills `menu` with the track menu's entries (without showing it).
    void BuildTrackMenu(VCtrl::CtrlOptionMenu& menu);

    VCtrl::CtrlButton* GetMuteButton() const { return m_muteButton; }
    VCtrl::CtrlButton* GetSoloButton() const { return m_soloButton; }
    VCtrl::CtrlButton* GetAutomateButton() const { return m_automateButton; }
    VCtrl::CtrlLabel* GetNameLabel() const { return m_nameLabel; }
    VCtrl::CtrlPanel* GetHighlightPanel() const { return m_highlightPanel; }
    VCtrl::CtrlKnob* GetLevelKnob() const { return m_levelKnob; }

private:
    bool IsSelected() const;
    bool ReadTrackState(bool solo) const;
    void AutomateChanged(const VCtrl::CtrlEvent& event);
    void LevelPressed();
    void LevelChanged();
    void NamePressed();
    void NameDoubleClicked();
    void UpdateKnobInput();

    // The menu's actions (PatternEditorTrackMenu.cpp).
    void CopySelectedSteps(int engine, int pattern, bool cut);
    void CopyPadAndTrack(int engine, int pattern, bool cut);
    void PasteSelectedSteps(int engine, int pattern);
    void PastePadAndTrack(int engine, int pattern);
    void InsertTemplate(int engine, int pattern, unsigned index);

    VCtrl::CtrlButton* m_muteButton = nullptr;
    VCtrl::CtrlButton* m_soloButton = nullptr;
    VCtrl::CtrlButton* m_automateButton = nullptr;
    VCtrl::CtrlLabel* m_nameLabel = nullptr;
    VCtrl::CtrlPanel* m_highlightPanel = nullptr;
    VCtrl::CtrlKnob* m_levelKnob = nullptr;
    unsigned m_trackIndex = 0;
    VFoundation::VObjectRef<VCtrl::CtrlStyle> m_selectedStyle;
    VFoundation::VObjectRef<VCtrl::CtrlStyle> m_notSelectedStyle;
    uint64_t m_knobEvents = 0;
};
