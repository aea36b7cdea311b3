#pragma once
// The strip of the current engine's 24 pattern slots (in the pattern
// toolbar and on the scenes page, as "Selectors"). It follows the engine
// and its selected pattern through the editor-side notices, posts the
// selection a press makes, and holds the slot menu and the conversion
// panel. Editor thread.

#include "CtrlPanel.h"
#include "EditorDelegateUser.h"
#include "IEditorDelegate.h"
#include "Message.h"
#include "PatternSelector.h"

#include <array>
#include <cstdint>

class ISerializationDelegate;
class PatternConvertor;

class PatternSelectors : public VCtrl::CtrlPanel, public EditorDelegateUser, public VMessaging::IMessageHandler
{
public:
    V_DECLARE_CLASS(PatternSelectors)

    static constexpr unsigned kNumberOfSlots = 24;
    static constexpr const char kSkinFolder[] = "Patterns";
    static constexpr const char kSkinName[] = "PatternSelectors.skin";
    static constexpr int kRenameWidth = 150;
    static constexpr int kRenameHeight = 20;
    // What the rename keeps of a typed name.
    static constexpr unsigned kMaxNameLength = 63;

    // Loads the skin and binds Key0 .. Key23; slot 0 starts on.
    explicit PatternSelectors(VFoundation::VClass* cls = nullptr);
    ~PatternSelectors() override;

    // Registers the strip for the editor-side notices, hands the delegate
    // to every slot and selects the engine's current pattern.
    void SetDelegate(IEditorDelegate* delegate) override;
    void SetSerializationDelegate(ISerializationDelegate* delegate);
    void HandleMessage(VMessaging::Message* message) override;

    // Switches exactly that slot on and restyles; posts nothing.
    void DoSelectPattern(unsigned slot);
    // Selects the slot and posts e_selectPattern.
    void DoSendPatternChangeMessage(unsigned slot);
    // (current engine, -1, -1, slot, -1, -1), no values.
    void DoSendMessage(uint32_t type, unsigned slot);
    bool IsPatternLocked(unsigned slot) const;
    // The state of every slot: marked, then current or on, then empty
    // without a delegate, then filled or empty from the pattern.
    void UpdateStyles();

    // --- the slot menu
    void DoShowRightClickMenu(unsigned slot, const VCtrl::TPoint<int>& point);
    void DoCopy(bool cut, unsigned slot);
    void DoPaste(unsigned slot);
    void DoSendQuantizeTimingMessage(unsigned slot);
    void DoShowRenameBox(unsigned slot);
    // The conversion panel, made on first use and kept.
    void DoShowConvertor();
    PatternConvertor* GetConvertor() const { return m_convertor.get(); }

    int GetMarkedSlot() const { return m_markedSlot; }
    void SetMarkedSlot(int slot) { m_markedSlot = slot; }
    PatternSelector* GetSelector(unsigned slot) const { return slot < kNumberOfSlots ? m_selectors[slot] : nullptr; }

private:
    void LoadSkin();
    // The mark goes, the lights follow.
    void ClearMark();
    IEditorDelegate::Port* GetPort() const;

    std::array<PatternSelector*, kNumberOfSlots> m_selectors{};
    int m_markedSlot = -1;
    VFoundation::VObjectRef<PatternConvertor> m_convertor;
    IEditorDelegate::Port* m_registeredWith = nullptr;
};
