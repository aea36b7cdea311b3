// The slot menu of the pattern strip: rename, the clipboard, clearing, the
// lock, quantising, groove extraction, timing conversion and the slot
// operations. Every edit records its undo entry before it posts.

#include "PatternSelectors.h"

#include "AllocationManager.h"
#include "Clipboard.h"
#include "CtrlOptionMenu.h"
#include "CtrlPopupEditBox.h"
#include "CtrlRoot.h"
#include "FileDialog.h"
#include "MessageType.h"
#include "PatternConvertor.h"
#include "PatternEditMessages.h"
#include "StepPattern.h"
#include "SynthEditorBase.h"
#include "UndoAllocator.h"
#include "VFixedString.h"

#include <string>

using VCtrl::CtrlEvent;
using VCtrl::CtrlOptionMenu;
using VFoundation::SString;
using VFoundation::SValue;
using VFoundation::VObjectRef;

namespace {

constexpr const char kCopyFailed[] = "Failed to copy the pattern, because of a clipboard error?";
constexpr const char kPasteFailed[] = "Failed to paste the pattern, because of a clipboard error?";

// At most `limit` bytes, never ending inside a UTF-8 sequence.
std::string KeepBytes(std::string text, size_t limit)
{
    if (text.size() <= limit) return text;
    // Steps back while the first byte to be dropped is a continuation byte (10xxxxxx), so the cut
    // falls in front of a whole character. With limit 63 and a two-byte character in bytes 62 and
    // 63, text[63] is a continuation byte and end becomes 62. If text[63] starts a character, end
    // stays 63. The early return above guarantees that text[limit] exists.
    size_t end = limit;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
    text.resize(end);
    return text;
}

} // namespace

// Titles, enabled states and the three target lists are worked out while the menu is built, so
// they show the state at opening. The handlers run later, after the locals here are gone, and
// therefore capture what they need by value.
void PatternSelectors::DoShowRightClickMenu(unsigned slot, const VCtrl::TPoint<int>& point)
{
    VCtrl::CtrlRoot* root = GetRoot();
    PatternSelector* button = GetSelector(slot);
    if (!root || !button || !m_delegate) return;
    const VObjectRef<CtrlOptionMenu> menu = root->GetOptionMenu(true, true, true, nullptr);
    if (!menu) return;
    const int engine = m_delegate->GetCurrentEngineIndex();
    const int s = static_cast<int>(slot);

    // The item's action, then the mark goes (the menu is still open while
    // the action runs, so the mark is still set there).
    const auto act = [this](auto action) {
        // The action has to run before ClearMark: the swap, copy and move items read m_markedSlot,
        // which ClearMark sets to -1.
        return [this, action](const CtrlEvent&) {
            action();
            ClearMark();
        };
    };

    VObjectRef<CtrlOptionMenu> swap = VFoundation::MakeRef<CtrlOptionMenu>(menu.get(), nullptr);
    VObjectRef<CtrlOptionMenu> copy = VFoundation::MakeRef<CtrlOptionMenu>(menu.get(), nullptr);
    VObjectRef<CtrlOptionMenu> move = VFoundation::MakeRef<CtrlOptionMenu>(menu.get(), nullptr);
    for (unsigned j = 0; j < kNumberOfSlots; ++j)
    {
        // A slot without a pattern gets no item, so an item's position can differ from its slot
        // number. If slot 1 has no pattern, the second item stands for slot 2, which is why each
        // handler captures its own slot number.
        const StepPattern* target = m_delegate->GetPattern(engine, static_cast<int>(j));
        if (!target) continue;
        const SString title(target->GetNameOfPattern().CString());
        const int to = static_cast<int>(j);
        // The source is whichever slot is marked when the item is picked, and that slot's button
        // does the work. With no mark the item does nothing. The copy and move items below follow
        // the same pattern.
        swap->AddItem(title, act([this, to] {
            if (PatternSelector* marked = m_markedSlot >= 0 ? GetSelector(static_cast<unsigned>(m_markedSlot)) : nullptr)
                marked->SwapPattern(m_markedSlot, to);
        }), true, nullptr);
        copy->AddItem(title, act([this, to] {
            if (PatternSelector* marked = m_markedSlot >= 0 ? GetSelector(static_cast<unsigned>(m_markedSlot)) : nullptr)
                marked->CopyPattern(m_markedSlot, to, true);
        }), true, nullptr);
        move->AddItem(title, act([this, to] {
            if (PatternSelector* marked = m_markedSlot >= 0 ? GetSelector(static_cast<unsigned>(m_markedSlot)) : nullptr)
                marked->MovePattern(m_markedSlot, to);
        }), true, nullptr);
    }

    // Fixed to the engine and slot the menu was opened for. Without an undo allocator no entry is
    // made, but the edit that follows still goes out.
    const auto patternUndo = [this, engine, s](const char* description) {
        if (UndoAllocator* undo = m_delegate->GetUndoAllocator()) undo->CreatePatternUndo(SString(description), engine, s);
    };

    // The rename ends the mark itself (commit or focus loss).
    menu->AddItem(SString("Rename pattern"), [this, slot](const CtrlEvent&) { DoShowRenameBox(slot); }, true, nullptr);
    menu->AddDivider();
    menu->AddItem(SString("Cut"), act([this, slot] { DoCopy(true, slot); }), true, nullptr);
    menu->AddItem(SString("Copy"), act([this, slot] { DoCopy(false, slot); }), true, nullptr);
    Clipboard* clipboard = m_delegate->GetClipboard();
    // Greyed out when there is no clipboard or nothing in it to paste. DoPaste still tests the
    // pattern it gets.
    menu->AddItem(SString("Paste"), act([this, slot] { DoPaste(slot); }),
                  clipboard && clipboard->HasPasteablePattern(), nullptr);
    menu->AddDivider();
    menu->AddItem(SString("Clear pattern"), act([this, slot, patternUndo] {
        patternUndo("Clearing pattern");
        DoSendMessage(MessageType::e_clearPattern, slot);
    }), true, nullptr);
    // The undo entry covers the engine's whole bank, so it takes no slot.
    menu->AddItem(SString("Clear all patterns"), act([this, engine] {
        if (UndoAllocator* undo = m_delegate->GetUndoAllocator())
            undo->CreatePatternBankUndo(SString("Clearing all patterns"), engine);
        DoSendMessage(MessageType::e_clearAllPatterns, 0);
    }), true, nullptr);
    menu->AddDivider();
    // Both titles send the same e_lockPattern, which carries the slot but not the wanted state.
    // The title is just the reading of the lock at opening.
    menu->AddItem(SString(IsPatternLocked(slot) ? "Unlock pattern" : "Lock pattern"),
                  act([this, slot] { DoSendMessage(MessageType::e_lockPattern, slot); }), true, nullptr);
    menu->AddDivider();
    menu->AddItem(SString("Reset pattern velocity"), act([this, slot, patternUndo] {
        patternUndo("Quantizing patterns' velocity");
        DoSendMessage(MessageType::e_quantizePatternVelocity, slot);
    }), true, nullptr);
    menu->AddItem(SString("Quantize pattern timing"), act([this, slot] { DoSendQuantizeTimingMessage(slot); }), true,
                  nullptr);
    // The toolbar makes the template; the menu's close ends the mark.
    menu->AddItem(SString("Extract groove from pattern"), [this, engine, s](const CtrlEvent&) {
        PatternEditMessages::SendToEditor(m_delegate, MessageType::e_extractGrooveFromPattern, {engine, -1, -1, s});
    }, true, nullptr);
    menu->AddItem(SString("Convert timing"), act([this] { DoShowConvertor(); }), true, nullptr);
    menu->AddDivider();
    menu->AddSubMenu(SString("Swap with..."), swap, true, nullptr);
    menu->AddSubMenu(SString("Copy to..."), copy, true, nullptr);
    menu->AddSubMenu(SString("Move to..."), move, true, nullptr);
    menu->AddDivider();
    // Not while an export is held: its notices would go to the new job.
    menu->AddItem(SString("Export as audio (stops playback)..."), act([this] { DoExportAsAudio(); }),
                  s == m_delegate->GetCurrentPatternOfCurrentEngineIndex() && !IsExportHeld(), nullptr);

    menu->Appear(point, button, 0);
    // After Appear: opening drops the shared menu's earlier handlers.
    menu->SetListener(CtrlEvent::eFocusLost, [this](const CtrlEvent&) { ClearMark(); });
    // Set after Appear because a button's focus loss runs ClearMark: one raised while the menu
    // opens would wipe a mark set earlier.
    m_markedSlot = s;
    UpdateStyles();
    Invalidate();
}

void PatternSelectors::DoShowRenameBox(unsigned slot)
{
    VCtrl::CtrlRoot* root = GetRoot();
    PatternSelector* button = GetSelector(slot);
    if (!root || !button || !m_delegate) return;
    VCtrl::CtrlPopupEditBox* box = root->GetFieldEditor();
    if (!box) return;
    // Makes clicking elsewhere commit the typed name, like a confirmed entry.
    box->SetSendValueChangeMessageWhenFocusLost(true);
    const VCtrl::TRect<int> r = button->AbsRect();
    // Centres the box on the button, over whose edges it may reach. A button at x 100 with width
    // 40 gives 100 + 20 - 75 = 45 for the left edge.
    const VCtrl::TRect<int> at(r.x + r.width / 2 - kRenameWidth / 2, r.y + r.height / 2 - kRenameHeight / 2, kRenameWidth,
                               kRenameHeight);
    // Captured by the commit handler, so the name goes to the engine and slot the box was opened
    // for even if the selection changes while it is up.
    const int engine = m_delegate->GetCurrentEngineIndex();
    const int s = static_cast<int>(slot);
    box->SetListener(CtrlEvent::eValueChanged, [this, root, engine, s](const CtrlEvent& event) {
        SString typed;
        event.GetUserValue().ValueAsString(typed);
        // A name needs a pattern to hold it, and the box can be opened on a slot that has none.
        // The allocation is therefore requested before the name is posted.
        if (!m_delegate->GetPattern(engine, s))
            if (AllocationManager* allocation = m_delegate->GetAllocationManager())
                allocation->DoAllocatePattern(StepPattern::kDefaultNumberOfSteps, static_cast<unsigned>(engine),
                                              static_cast<unsigned>(s));
        // The limit counts bytes, not characters, and is one below the 64 of the fixed string.
        // Forty two-byte characters take 80 bytes, so the cut moves from 63 to 62 and 31
        // characters remain.
        const SString kept(KeepBytes(typed.StdString(), kMaxNameLength).c_str());
        auto name = VFoundation::MakeRef<VFoundation::VFixedString<64>>(kept);
        PatternEditMessages::Send(m_delegate, MessageType::e_setPatternName, {engine, -1, -1, s}, SValue(name.get()));
        root->HideFieldEditBox();
        ClearMark();
    });
    // Closes the box and ends the mark when focus goes without a value change too. After a commit
    // this may repeat the work, but ClearMark just sets -1 again.
    box->SetListener(CtrlEvent::eFocusLost, [this, root](const CtrlEvent&) {
        root->HideFieldEditBox();
        ClearMark();
    });
    const StepPattern* pattern = m_delegate->GetPattern(engine, s);
    // Slots count from 0 but the names shown count from 1, so slot 0 without a pattern offers
    // "Pattern 1".
    const SString current = pattern ? SString(pattern->GetNameOfPattern().CString())
                                    : SString::WithFormat<64>("Pattern %d", s + 1);
    box->ShowEditBox(at, current, nullptr, nullptr, true);
}

void PatternSelectors::DoCopy(bool cut, unsigned slot)
{
    Clipboard* clipboard = m_delegate ? m_delegate->GetClipboard() : nullptr;
    if (!clipboard) return;
    const int engine = m_delegate->GetCurrentEngineIndex();
    const int s = static_cast<int>(slot);
    if (!clipboard->CopyPattern(m_delegate, engine, s)) VCtrl::FileDialog::AlertBox(this, kCopyFailed);
    // A plain copy leaves the pattern alone, so it needs neither an undo entry nor a message.
    if (!cut) return;
    if (UndoAllocator* undo = m_delegate->GetUndoAllocator()) undo->CreatePatternUndo(SString("Cut pattern"), engine, s);
    DoSendMessage(MessageType::e_clearPattern, slot);
}

void PatternSelectors::DoPaste(unsigned slot)
{
    Clipboard* clipboard = m_delegate ? m_delegate->GetClipboard() : nullptr;
    if (!clipboard) return;
    // A locked pattern is not replaced as a whole.
    if (IsPatternLocked(slot)) return;
    const int engine = m_delegate->GetCurrentEngineIndex();
    const int s = static_cast<int>(slot);
    // Comes after the lock test, so a refused paste leaves no undo entry and does not move the
    // selection.
    if (UndoAllocator* undo = m_delegate->GetUndoAllocator()) undo->CreatePatternUndo(SString("Pasting pattern"), engine, s);
    DoSendPatternChangeMessage(slot);
    // The reference keeps the pattern alive through the Send below, which is given a raw pointer.
    VObjectRef<StepPattern> pasted = clipboard->GetPasteablePattern(m_delegate);
    if (!pasted)
    {
        VCtrl::FileDialog::AlertBox(this, kPasteFailed);
        return;
    }
    PatternEditMessages::Send(m_delegate, MessageType::e_setPattern, {engine, -1, -1, s}, SValue(pasted.get()));
}

void PatternSelectors::DoSendQuantizeTimingMessage(unsigned slot)
{
    if (!m_delegate) return;
    const int engine = m_delegate->GetCurrentEngineIndex();
    const int s = static_cast<int>(slot);
    if (UndoAllocator* undo = m_delegate->GetUndoAllocator())
        undo->CreatePatternUndo(SString("Quantizing patterns' timing"), engine, s);
    // The slot is again the fourth of six indices, with -1 in the places that are not used. The
    // undo entry above is made first, as in the other edits.
    m_delegate->SendMessageToSynth(MessageType::e_quantizePatternTiming, engine, -1, -1, s, -1, -1, SValue(false),
                                   SValue(0), SValue(0));
}

void PatternSelectors::DoShowConvertor()
{
    if (!m_delegate) return;
    // Made once and then kept, so later calls just show the same panel. SetDelegate hands it any
    // later delegate, which is why it is set here only on creation.
    if (!m_convertor)
    {
        m_convertor = PatternConvertor::NewTyped();
        m_convertor->SetDelegate(m_delegate);
        m_convertor->SetDisplayName(SString("Pattern Convertor"));
        m_convertor->SetRect(VCtrl::TRect<int>(0, 0, PatternConvertor::kWidth, PatternConvertor::kHeight));
    }
    m_convertor->Show();
}
