#pragma once
// The editor of one occupied effect slot: a collapsible panel whose header
// holds the type button (title: type and preset), the active switch, the
// mix, output and trim knobs and the preset buttons, and whose body holds
// the type's own editor. It reads the live slot through the delegate and
// changes it only by an undo entry and a message to the audio side; the
// chain editor forwards the answers and rebuilds it after a type change.
// Its static part names every type's skin and builds the per-type editors.
// Editor thread.

#include "CAutoTimerCallback.h"
#include "ConversionFunctions.h"
#include "CtrlCollapsePanel.h"
#include "Defines.h"
#include "EditorDelegateUser.h"
#include "Effect.h"
#include "EffectParameterPanel.h"
#include "EffectSkinTable.h"
#include "ICtrlToolTipProvider.h"
#include "ILearnDelegate.h"
#include "IRedoProvider.h"
#include "SColour.h"
#include "SString.h"

#include <functional>
#include <map>
#include <vector>

namespace VCtrl {
class CtrlButton;
class CtrlEvent;
class CtrlOptionMenu;
class CtrlQuellixKnob;
} // namespace VCtrl
namespace VMessaging {
class Message;
}

class EffectPanel : public VCtrl::CtrlCollapsePanel,
                    public EditorDelegateUser,
                    public ILearnDelegate,
                    public IRedoProvider,
                    public VCtrl::ICtrlToolTipProvider,
                    public VCtrl::CAutoTimerCallback
{
public:
    V_DECLARE_CLASS(EffectPanel)

    // Raised to the panel's listeners when the user drags the slot by its
    // collapse area: the point in the panel's coordinates and the modifiers.
    static constexpr int kDragStartEvent = 0x200000;
    static constexpr int kMinDragDistance = 11;
    // The knobs' control IDs are the message types that carry their values.
    static constexpr int kMixKnobID = 92;
    static constexpr int kOutputKnobID = 93;
    static constexpr int kTrimKnobID = 94;
    static constexpr int kEditorID = 666;
    // The title's preset part, in characters.
    static constexpr int kPresetTitleLength = 15;

    // Loads "Effects/EffectPanel.skin" and wires its controls.
    EffectPanel();
    ~EffectPanel() override;

    // --- the chain editor's calls, in this order
    void SetIdentity(Defines::GUIEffectType type, int engine, int pad, int layer);
    void SetDelegate(IEditorDelegate* delegate) override;
    void UpdateToShowCurrentEffect(const VFoundation::VObjectRef<Effect>& effect);
    void SetQuellixSource(Defines::QuellixSources source);

    // The editor-side messages the chain editor forwards.
    void HandleMessage(VMessaging::Message* message);
    bool ShouldUpdate(const VMessaging::Message* message) const;
    // which: -1 mix, -2 output, -3 trim, -4 active, 0..500 one parameter,
    // 501 or more everything. fromSynth: the audio side's answer.
    void UpdateEffectParameters(bool fromSynth, int which);
    void UpdateQuellixSourceChanged();
    // Sources 1..4 act per voice: only layer chains take them.
    static bool CanInteractWithQuellixSource(Defines::QuellixSources source, Defines::GUIEffectType type);

    void SetEffectTypeText();
    void DoShowEffectTypeMenu();
    // 0 empties the slot.
    void DoSendEffectChangeMessage(Effect::EEffectType type);
    void DoSendEffectChangeMessage(const VFoundation::VObjectRef<Effect>& current, Effect::EEffectType type, int engine,
                                   int pad, int layer);
    // False when no message could be had or posted (the edit is dropped).
    bool DoSendEffectFloatMessageChange(unsigned type, float value, unsigned source);
    void StartUndo(VCtrl::Ctrl* control);

    // --- presets and the clipboard (EffectPanelPresets.cpp)

    // A preset file of the slot's type into the slot: its parameter block,
    // then mix, output and trim, after the undo entry. A file that cannot be
    // read, names no effect or names another type shows its alert and
    // changes nothing.
    void DoLoadPreset(const VFoundation::SString& path);
    void DoLoadNextPreset();
    void DoLoadPreviousPreset();
    // The user's default preset of the type, else the factory one.
    void DoRevertToDefault();
    // Through the save dialog (its answer arrives later); no undo entry.
    void DoSaveCurrentPreset();
    // Asks before overwriting the user's default preset.
    void DoSaveAsDefault();
    // Both enabled only for an active effect whose type has two or more
    // presets.
    void UpdateNextPreviousButtons();
    // Cut, Copy and Paste, unless the deepest control under the point
    // handles its own right click.
    bool OnMouseRButtonDown(const VCtrl::TPoint<int>& point, int modifiers) override;
    void DoCutEffect();
    void DoCopyEffect();
    void DoPasteEffect();

    // The clipboard's effect into a slot, after the undo entry "Pasted
    // effect"; an empty clipboard shows its alert. The slot editor and the
    // empty slot share it.
    static void PasteEffect(VCtrl::Ctrl* owner, IEditorDelegate* delegate, int engine, int pad, int layer, int slot);
    // The type's preset folders; empty when the root folder is unknown.
    static VFoundation::SString UserPresetFolder(Effect::EEffectType type);
    static VFoundation::SString FactoryPresetFolder(Effect::EEffectType type);
    // A preset's menu title: both folders and the extension taken off,
    // backslashes as "/", no leading "/".
    static VFoundation::SString PresetLabel(const VFoundation::SString& path, const VFoundation::SString& userFolder,
                                            const VFoundation::SString& factoryFolder);
    // The user presets as check items, a divider when any, the factory
    // presets, a divider when the list is not empty; a path under neither
    // folder is in both groups. Checked: the path equal to `current`.
    static void AddPresetItems(VCtrl::CtrlOptionMenu& menu, const std::vector<VFoundation::SString>& presets,
                               const VFoundation::SString& userFolder, const VFoundation::SString& factoryFolder,
                               const VFoundation::SString& current,
                               const std::function<void(const VFoundation::SString&)>& load);
    // The entry after (or before) the one equal to `current`, wrapping; the
    // first entry when none is equal; empty for an empty list.
    static VFoundation::SString AdjacentPreset(const std::vector<VFoundation::SString>& presets,
                                               const VFoundation::SString& current, bool next);
    // The six category sub menus, each with its types in ascending number.
    static void AddTypeSubMenus(VCtrl::CtrlOptionMenu& menu, const std::function<void(Effect::EEffectType)>& choose);

    // --- toolkit and interfaces
    void AboutToBeDisconnectedFromRoot() override {}
    using CtrlCollapsePanel::SetRect;
    void SetRect(int x, int y, int width, int height) override;
    void GetToolTipText(const VCtrl::CToolTipProviderRequest& request, VFoundation::VString& text,
                        VCtrl::TRect<int>& rect) override;
    // Every user-interface tick: the live modulated positions. Allocates nothing.
    void ATC_Tick() override;
    void GetBindingForControl(VCtrl::Ctrl* control, VFoundation::VObjectRef<Binding>& binding) override;
    // The slot editor's entries have no redo.
    VFoundation::VObjectRef<UndoObject> GetRedoObject(const UndoObject& entry) override;

    // --- state the chain editor and tests read
    VCtrl::CtrlButton* GetTypeButton() const { return m_typeButton; }
    VCtrl::CtrlButton* GetActiveButton() const { return m_activeButton; }
    VCtrl::CtrlButton* GetNextPresetButton() const { return m_nextButton; }
    VCtrl::CtrlButton* GetPreviousPresetButton() const { return m_previousButton; }
    VCtrl::CtrlQuellixKnob* GetMixKnob() const { return m_mixKnob; }
    VCtrl::CtrlQuellixKnob* GetOutputKnob() const { return m_outputKnob; }
    VCtrl::CtrlQuellixKnob* GetTrimKnob() const { return m_trimKnob; }
    VCtrl::CtrlPanel* GetEditorContainer() const { return m_container; }
    EffectParameterPanel* GetTypeEditor() const { return m_editor.get(); }
    Defines::QuellixSources GetQuellixSource() const { return m_source; }
    Defines::GUIEffectType GetChainType() const { return m_type; }
    VFoundation::VObjectRef<Effect> GetEffect() const;
    const ConversionFunctions* GetConverter(const VCtrl::Ctrl* knob) const;
    // The title's preset part: the base name's first 15 characters, never cut
    // inside a UTF-8 sequence.
    static VFoundation::SString PresetTitlePart(const VFoundation::SString& baseName);

    // --- the static part: skin names and the factory of per-type editors

    // The new, not yet placed editor of the type: a curve display for the EQ
    // and filter types, one of the five custom editors, a parameter panel for
    // every other type (one with an empty skin name outside 1..47), none for
    // type 0. The caller sets identity, delegate, rect, effect and source.
    static VFoundation::VObjectRef<EffectParameterPanel> GetEffectPanel(unsigned type);

    // The slot editor's class hooks make and free the skin table; the
    // factory makes it itself when they have not run.
    static void InitializeSkinNames();
    static void UninitializeSkinNames();
    // A type without an entry gets an empty one the first time it is asked.
    static const VFoundation::SString& GetSkinName(unsigned type);

    // Built once, on the factory's first call, from "EQBand1Colour" ..
    // "EQBand4Colour"; a copy goes to every display.
    static const std::vector<VCtrl::SColour>& GetDisplayColours();
    // The style sheet's colour of that name; white when the sheet has none.
    static VCtrl::SColour NamedDisplayColour(const char* name);

    static constexpr int kDisplayColourCount = 4;

private:
    void LoadSkin();
    void WireKnob(VCtrl::CtrlQuellixKnob* knob);
    void KnobValueChanged(const VCtrl::CtrlEvent& event);
    void KnobDoubleClicked(VCtrl::CtrlQuellixKnob* knob);
    void ShowKnobMenu(VCtrl::CtrlQuellixKnob* knob, const VCtrl::TPoint<int>& point);
    void ResetKnob(VCtrl::CtrlQuellixKnob* knob);
    void RemoveAllModulation(VCtrl::CtrlQuellixKnob* knob);
    void StartTypedEntry(VCtrl::CtrlQuellixKnob* knob);
    void PostHighlight(uint32_t bits);
    void SendActiveState();
    void SetHeaderEnabled(bool enabled);
    void DragPress(const VCtrl::CtrlEvent& event);
    using VCtrl::Ctrl::DragMove;
    void DragMove(const VCtrl::CtrlEvent& event);
    // The knob's row: mix -1, output -2, trim -3; 0 for anything else.
    int RowOf(const VCtrl::Ctrl* control) const;
    VFoundation::SString KnobDescription(const char* plain) const;
    // Sets the name, saves, and puts the old name back when the save fails.
    void SavePresetTo(const VFoundation::SString& path);

    VCtrl::CtrlButton* m_typeButton = nullptr;
    VCtrl::CtrlQuellixKnob* m_mixKnob = nullptr;
    VCtrl::CtrlQuellixKnob* m_outputKnob = nullptr;
    VCtrl::CtrlQuellixKnob* m_trimKnob = nullptr;
    VCtrl::CtrlButton* m_activeButton = nullptr;
    VCtrl::CtrlButton* m_nextButton = nullptr;
    VCtrl::CtrlButton* m_previousButton = nullptr;
    VCtrl::CtrlPanel* m_container = nullptr;
    VFoundation::VObjectRef<EffectParameterPanel> m_editor;
    Defines::GUIEffectType m_type = Defines::kLayerEffectChain;
    int m_engine = 0;
    int m_pad = 0;
    int m_layer = 0;
    Defines::QuellixSources m_source = Defines::ActualParameter;
    std::map<const VCtrl::Ctrl*, ConversionFunctions> m_converters;
    int m_pressX = -1;
    int m_pressY = -1;

    static std::map<unsigned, VFoundation::SString>* ms_skinNames;
    static std::vector<VCtrl::SColour>* ms_displayCols;
};
