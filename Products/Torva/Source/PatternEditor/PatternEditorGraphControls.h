#pragma once
// The strip at the left of one automation lane: which step-graph item the
// lane shows (its menu), adding and removing lanes, doubling, halving and
// the 15 shapes (with their pictures), three spring-back knobs that reshape
// the whole lane in one gesture (scale, compress, randomise), the track's
// variance for the item and, in learn mode, the lane's MIDI binding. It
// reads the model live through the delegate; edits leave as messages on
// the pattern editor's road out, each after its undo entry; lane-list
// changes go to the owner. Editor thread.

#include "ConversionFunctions.h"
#include "CtrlPanel.h"
#include "EditorDelegateUser.h"
#include "ILearnDelegate.h"
#include "IRedoProvider.h"
#include "Step.h"
#include "ToolTipProviders.h"

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <vector>

namespace VCtrl {
class CtrlButton;
class CtrlKnob;
class CtrlOptionMenu;
class VImage;
} // namespace VCtrl

namespace VFoundation {
class SerializationNode;
}

class IPatternEditorTrackControlsDelegate;
class Track;
class UndoObject;

class PatternEditorGraphControls : public VCtrl::CtrlPanel,
                                   public EditorDelegateUser,
                                   public ILearnDelegate,
                                   public IRedoProvider
{
public:
    V_DECLARE_CLASS(PatternEditorGraphControls)

    static constexpr const char* kSkinName = "Patterns/AutomationControls.skin";
    // The user id of the insert event a shape sends to the strip's listeners.
    static constexpr int kInsertShapeEvent = 9013;
    // The steps a reshaping gesture keeps; a pattern never holds more.
    static constexpr unsigned kSnapshotSize = 1024;
    static constexpr int kShapeImageWidth = 30;
    static constexpr int kShapeImageHeight = 20;
    static constexpr int kNumberOfShapes = 15;
    // Items 0..38 have a place in the groups of the menus; the six effect
    // slots follow, nine items each.
    static constexpr int kFirstEffectItem = 39;
    static constexpr int kItemsPerEffect = 9;
    static constexpr int kMaximumEffectParameters = 6;

    // Where the Randomise picture takes its seed; tests fix it.
    using SeedSource = std::function<uint32_t()>;
    static void SetSeedSource(SeedSource source);

    // Track 0, no track-controls delegate: what the skin loader makes.
    PatternEditorGraphControls();
    PatternEditorGraphControls(unsigned track, IPatternEditorTrackControlsDelegate* owner);
    ~PatternEditorGraphControls() override;

    // The skin, parsed on first use and kept for the process; null when
    // the resource folder or the file is missing.
    static VFoundation::SerializationNode* CachedSkinNode();

    void SetTrackControlsDelegate(IPatternEditorTrackControlsDelegate* owner) { m_trackDelegate = owner; }
    unsigned GetTrackIndex() const { return m_trackIndex; }
    // The owner reuses a strip for another track; SetGraphIndex follows.
    void SetTrackIndex(unsigned track) { m_trackIndex = track; }
    int GetGraphIndex() const { return m_graphIndex; }

    void SetDelegate(IEditorDelegate* delegate) override;
    // Shows the item: its label, the knobs at rest, the variance of the
    // track for it (see the .cpp).
    void SetGraphIndex(int item);
    // True enters learn mode, false leaves it.
    void UpdateMidiState(bool learn);
    void RemoveAddButton();
    void RemoveRemoveButton();
    void RemoveAddAndRemoveButtons();

    void GetBindingForControl(VCtrl::Ctrl* control, VFoundation::VObjectRef<Binding>& binding) override;
    VFoundation::VObjectRef<UndoObject> GetRedoObject(const UndoObject& entry) override;

    // The knobs' work (the listeners call these; tests too).
    void CopyGraphValues();
    void DoScaleAutoTrack(float value);
    void DoCompressAutoTrack(float value);
    void DoSetRandomisation(float value);

    // The three menus, built into `menu` without showing it.
    void BuildGraphMenu(VCtrl::CtrlOptionMenu& menu);
    void BuildAddMenu(VCtrl::CtrlOptionMenu& menu);
    void BuildOptionsMenu(VCtrl::CtrlOptionMenu& menu);
    // One effect slot's submenu of the graph menu.
    void SetupFXMenu(int slot, VCtrl::CtrlOptionMenu& menu, int firstItem);
    // The 15 shape pictures, once.
    void RenderImages();
    const std::vector<VFoundation::VObjectRef<VCtrl::VImage>>& GetShapeImages() const { return m_shapeImages; }

    bool SetParent(VCtrl::Ctrl* parent) override;
    void AboutToBeDisconnectedFromRoot() override;

    VCtrl::CtrlButton* GetGraphCombo() const { return m_graphCombo; }
    VCtrl::CtrlButton* GetOptionsButton() const { return m_optionsButton; }
    VCtrl::CtrlButton* GetAddButton() const { return m_addButton; }
    VCtrl::CtrlButton* GetRemoveButton() const { return m_removeButton; }
    VCtrl::CtrlButton* GetLearnButton() const { return m_learnButton; }
    VCtrl::CtrlKnob* GetScaleKnob() const { return m_scaleKnob; }
    VCtrl::CtrlKnob* GetCompressKnob() const { return m_compressKnob; }
    VCtrl::CtrlKnob* GetRandomKnob() const { return m_randomKnob; }
    VCtrl::CtrlKnob* GetVarianceKnob() const { return m_varianceKnob; }
    VCtrl::CtrlPanel* GetHighlightPanel() const { return m_highlightPanel; }
    float GetSnapshotValue(unsigned step) const { return step < kSnapshotSize ? m_snapshot[step] : 0.0f; }

private:
    void LoadSkin();
    Track* CurrentTrack() const;
    Step::StepGraphItems Item() const { return static_cast<Step::StepGraphItems>(m_graphIndex); }
    bool RepeatsEnabled() const;
    void ShowGraphMenu();
    void ShowAddMenu();
    void ShowOptionsMenu();
    void RemoveThisLane();
    void PostGraphMessage(uint32_t type, const char* undoName);
    void SendInsertEvent(const VCtrl::CtrlEvent& menuEvent, int shape);
    void ReshapePressed(const char* undoName, bool scale);
    void ReshapeReleased(VCtrl::CtrlKnob* knob);
    // Posts clamp(value(snapshot, step)) for the affected steps.
    void Reshape(const std::function<float(float, unsigned)>& value);
    void VariancePressed();
    void VarianceChanged();
    void ResetVariance();
    void StartVarianceEntry();
    void ShowVarianceMenu(const VCtrl::TPoint<int>& point);
    void AddItemsTo(VCtrl::CtrlOptionMenu& root, std::array<VFoundation::VObjectRef<VCtrl::CtrlOptionMenu>, 5>& groups,
                    const Track* track, bool addMenu, const std::vector<unsigned>& shown);

    // The variance knob's text, from its converter.
    class VarianceToolTip : public VCtrl::ICtrlToolTipProvider
    {
    public:
        explicit VarianceToolTip(PatternEditorGraphControls& strip) : m_strip(strip) {}
        void GetToolTipText(const VCtrl::CToolTipProviderRequest& request, VFoundation::VString& text,
                            VCtrl::TRect<int>& rect) override;

    private:
        PatternEditorGraphControls& m_strip;
    };

    IPatternEditorTrackControlsDelegate* m_trackDelegate = nullptr;
    VCtrl::CtrlButton* m_graphCombo = nullptr;
    VCtrl::CtrlButton* m_optionsButton = nullptr;
    VCtrl::CtrlButton* m_addButton = nullptr;
    VCtrl::CtrlButton* m_removeButton = nullptr;
    VCtrl::CtrlKnob* m_scaleKnob = nullptr;
    VCtrl::CtrlKnob* m_compressKnob = nullptr;
    VCtrl::CtrlKnob* m_randomKnob = nullptr;
    VCtrl::CtrlKnob* m_varianceKnob = nullptr;
    unsigned m_trackIndex = 0;
    int m_graphIndex = 0;
    std::vector<VFoundation::VObjectRef<VCtrl::VImage>> m_shapeImages;
    float m_scaleOffset = 0.0f;
    std::array<float, kSnapshotSize> m_snapshot{};
    VCtrl::CtrlPanel* m_highlightPanel = nullptr;
    std::map<VCtrl::Ctrl*, ConversionFunctions> m_converters;
    VCtrl::CtrlButton* m_learnButton = nullptr;
    bool m_learnRegistered = false;
    VCtrl::ToolTipDepthProvider m_depthToolTip;
    VarianceToolTip m_varianceToolTip{*this};
};
