// The slice editor's context menu on a slice marker: lock, unlock and delete
// items, each with its snapshot of the user analysis and the custom event,
// and the "Assign to..." tree of the current engine's pads and layers,
// rebuilt at every opening, which hands the slice's range to the hub.
#include "SliceWaveEditor.h"

#include "AllocationManager.h"
#include "AudioFile.h"
#include "AudioFileMarkers.h"
#include "CtrlOptionMenu.h"
#include "CtrlRoot.h"
#include "Engine.h"
#include "IAllocationManager.h"
#include "IEditorDelegate.h"
#include "Layer.h"
#include "Pad.h"
#include "VMouse.h"

#include <cstdio>

using VCtrl::CtrlEvent;
using VCtrl::TPoint;
using VFoundation::SString;
using VFoundation::VObjectRef;

namespace {

// The right and bottom edges are outside: x 0 with width 10 holds columns 0 to 9, and an empty
// rectangle holds no point.
bool Inside(const VCtrl::TRect<int>& r, const TPoint<int>& p)
{
    return p.x >= r.x && p.x < r.x + r.width && p.y >= r.y && p.y < r.y + r.height;
}

// The format must contain exactly one int conversion. Longer results are cut to the 63 characters
// the buffer can hold.
SString Numbered(const char* format, int n)
{
    char text[64];
    std::snprintf(text, sizeof text, format, n);
    return SString(text);
}

// The name as the audio thread leaves it: read byte by byte.
SString LayerName(const Layer& layer)
{
    VFoundation::VFixedString<64> name;
    layer.GetName().LoadRelaxedInto(name);
    return SString(name.CString());
}

} // namespace

// Presses outside the slice strip go to the base class; inside it the press is consumed even when
// no menu opens. The hover state is cleared first and set again only once there are both a slice
// and a menu to show.
bool SliceWaveEditor::OnMouseRButtonDown(const TPoint<int>& point, int modifiers)
{
    if (!Inside(m_sliceStrip, point)) return LayerWaveDisplay::OnMouseRButtonDown(point, modifiers);
    VCtrl::VMouse::SetCursor(VCtrl::VMouseCursor::SystemCursor(VCtrl::VMouseCursor::kArrowCursor));
    m_insertLine = -1;
    m_hoveredSlice = -1;
    SliceAnalysis* analysis = UserAnalysis();
    if (!analysis || analysis->GetNumberOfSlices() == 0) return true;
    const int i = GetSliceIndexFromPositionAndZones(point);
    if (i == -1) return true;
    VCtrl::CtrlRoot* root = RootCtrlInterface();
    const VObjectRef<VCtrl::CtrlOptionMenu> menu =
        root ? root->GetOptionMenu(true, true, true, nullptr) : VObjectRef<VCtrl::CtrlOptionMenu>();
    if (!menu) return true;
    // Keeps the marker in its hover colour while the menu is up; MenuClosed resets it.
    m_hoveredSlice = i;
    m_menuOpen = true;
    BuildSliceMenu(*menu, i);
    menu->Appear(point, this, 0);
    // After Appear: opening drops the shared menu's earlier handlers.
    const std::weak_ptr<SliceWaveEditor*> self = m_alive;
    // The menu belongs to the root and can outlive the editor, so the handler holds the weak cell
    // rather than the editor itself. If the cell is gone or emptied, the event does nothing.
    menu->SetListener(CtrlEvent::eFocusLost, [self](const CtrlEvent&) {
        const auto cell = self.lock();
        if (cell && *cell) (*cell)->MenuClosed();
    });
    // Kept as an identity for ATC_Tick, which compares it with the root's current menu and does
    // not follow it.
    m_openMenu = menu.get();
    // Escape and a right press outside close the menu without the focus-out
    // event: the editor's tick notices the menu went.
    StartTimerCallbacks();
    Invalidate();
    return true;
}

// Can be reached from the focus event, the tick and AssignSlice for the same menu. The flag lets
// only the first of them do the work.
void SliceWaveEditor::MenuClosed()
{
    if (!m_menuOpen) return;
    m_menuOpen = false;
    m_openMenu = nullptr;
    m_hoveredSlice = -1;
    StopTimerCallbacks();
    Invalidate();
}

void SliceWaveEditor::ATC_Tick()
{
    if (!m_menuOpen)
    {
        // An item ran and cleared the flag: nothing more to watch.
        m_openMenu = nullptr;
        StopTimerCallbacks();
        return;
    }
    VCtrl::CtrlRoot* root = RootCtrlInterface();
    const VObjectRef<VCtrl::CtrlOptionMenu>& menu = root ? root->PeekOptionMenu() : VObjectRef<VCtrl::CtrlOptionMenu>();
    // The menu counts as gone when the root has none, when the root has a different one, or when
    // ours is no longer open.
    if (!menu || menu.get() != m_openMenu || !menu->IsOpen()) MenuClosed();
}

// Carries out one menu item on the user analysis. A slice of -1 marks the actions on the whole
// analysis; kInvertLock and kRemove need a real index. With the flag already down, MenuClosed
// returns at once and the next tick stops the timer.
void SliceWaveEditor::RunSliceAction(const SString& description, int slice, SliceAction action)
{
    // Items 1 to 6 clear the flag themselves; the menu closes after them.
    m_menuOpen = false;
    SliceAnalysis* analysis = UserAnalysis();
    if (!analysis) return;
    // The index was captured when the menu was built, and the analysis may have shrunk since:
    // index 4 is refused when only 4 slices remain. Negative values pass on to the whole-analysis
    // actions.
    if (slice >= 0 && static_cast<unsigned>(slice) >= analysis->GetNumberOfSlices()) return;
    // Recorded after the checks, so a stale item leaves no undo entry, and before the change, so
    // the entry holds the earlier state.
    RecordUndo(description);
    switch (action)
    {
    case kInvertLock: analysis->InvertLockForSliceAt(static_cast<unsigned>(slice)); break;
    case kLockAll: analysis->LockAllSlices(); break;
    case kUnlockAll: analysis->UnlockAllSlices(); break;
    case kRemove: analysis->RemoveSlice(static_cast<unsigned>(slice)); break;
    case kRemoveUnlocked:
        analysis->RemoveSlices();
        // The stored indices may now point at slices that were removed.
        ResetIndices();
        break;
    case kRemoveAll:
        analysis->RemoveAllSlicesIncludingLockedOnes();
        ResetIndices();
        break;
    }
    // Sent after the change, so that listeners read the updated analysis.
    NotifyListeners(CtrlEvent::eCustom);
    Invalidate();
}

// Forgets the insert line and the dragged, toggled and hovered slices. The highlighted slice is
// kept separately and is not touched here.
void SliceWaveEditor::ResetIndices()
{
    m_insertLine = -1;
    m_draggedSlice = -1;
    m_lastToggledSlice = -1;
    m_hoveredSlice = -1;
}

void SliceWaveEditor::BuildSliceMenu(VCtrl::CtrlOptionMenu& menu, int i)
{
    SliceAnalysis* analysis = UserAnalysis();
    // A missing analysis or slice is treated as unlocked, so the first item then reads "Lock
    // slice".
    const SliceAnalysis::SliceRef slice = analysis ? analysis->GetSlice(static_cast<unsigned>(i)) : nullptr;
    const bool locked = slice && slice->m_locked;
    const std::weak_ptr<SliceWaveEditor*> self = m_alive;
    // Builds the click handler for an item. Everything is captured by value because the handler
    // runs long after this method has returned.
    const auto act = [self](SString description, int index, SliceAction action) {
        return [self, description, index, action](const CtrlEvent&) {
            const auto cell = self.lock();
            if (cell && *cell) (*cell)->RunSliceAction(description, index, action);
        };
    };
    char text[64];
    // The undo text names what the click will do, counting from 1: for an unlocked slice at index
    // 2 it is "Locked slice 3".
    std::snprintf(text, sizeof text, "%s slice %d", locked ? "Unlocked" : "Locked", i + 1);
    menu.AddItem(SString(locked ? "Unlock slice" : "Lock slice"), act(SString(text), i, kInvertLock), true, nullptr);
    menu.AddItem(SString("Lock all slices"), act(SString("Locked all slices"), -1, kLockAll), true, nullptr);
    menu.AddItem(SString("Unlock all slices"), act(SString("Unlocked all slices"), -1, kUnlockAll), true, nullptr);
    menu.AddDivider();
    menu.AddItem(SString("Delete slice"), act(Numbered("Removed slice %d", i + 1), i, kRemove), true, nullptr);
    menu.AddItem(SString("Delete all slices"), act(SString("Removed all slices"), -1, kRemoveUnlocked), true, nullptr);
    menu.AddItem(SString("Delete all slices including locked ones"),
                 act(SString("Removed all slices (inc. locked)"), -1, kRemoveAll), true, nullptr);
    menu.AddDivider();
    // Read at each opening: the option may have changed since.
    AllocationManager* hub = m_delegate ? m_delegate->GetAllocationManager() : nullptr;
    // Without a hub the option counts as on. The submenu is still built and listed, but disabled.
    const bool autoAllocating = !hub || hub->GetAutoAllocateState();
    menu.AddSubMenu(SString("Assign to..."), BuildAssignMenu(menu, i), !autoAllocating, nullptr);
}

// Nests four banks of 16 pads, each pad with its layers. Without a delegate there is no engine to
// ask, and the returned menu is empty.
VObjectRef<VCtrl::CtrlOptionMenu> SliceWaveEditor::BuildAssignMenu(VCtrl::CtrlOptionMenu& parent, int slice)
{
    auto assign = VFoundation::MakeRef<VCtrl::CtrlOptionMenu>(&parent, VCtrl::CtrlOptionMenu::TheClass());
    if (!m_delegate) return assign;
    const int engineIndex = m_delegate->GetCurrentEngineIndex();
    const Engine* engine = m_delegate->GetEngine(engineIndex);
    const std::weak_ptr<SliceWaveEditor*> self = m_alive;
    for (int b = 0; b < 4; ++b)
    {
        auto bank = VFoundation::MakeRef<VCtrl::CtrlOptionMenu>(&parent, VCtrl::CtrlOptionMenu::TheClass());
        for (int p = 0; p < 16; ++p)
        {
            // Pads are numbered across the banks: the fourth pad of Bank B has b 1 and p 3, so n
            // is 19 and its default title is "Pad 20".
            const int n = b * 16 + p;
            // Without an engine or a pad the entry remains, under its numbered title.
            const VObjectRef<Pad> pad = engine ? engine->GetPad(static_cast<unsigned>(n)) : VObjectRef<Pad>();
            auto layers = VFoundation::MakeRef<VCtrl::CtrlOptionMenu>(&parent, VCtrl::CtrlOptionMenu::TheClass());
            for (int k = 0; k < static_cast<int>(Pad::kNumberOfLayers); ++k)
            {
                const VObjectRef<Layer> layer = pad ? pad->GetLayer(static_cast<unsigned>(k)) : VObjectRef<Layer>();
                const SString title = layer && !layer->IsNameDefault() ? LayerName(*layer) : Numbered("Layer %d", k + 1);
                // Only numbers are captured, not the pad or layer objects, so nothing in the menu
                // keeps them alive.
                layers->AddItem(title, [self, slice, n, k](const CtrlEvent&) {
                    const auto cell = self.lock();
                    if (cell && *cell) (*cell)->AssignSlice(slice, n, k);
                }, true, nullptr);
            }
            const SString title = pad && !pad->IsNameDefault() ? SString(pad->GetName().CString())
                                                               : Numbered("Pad %d", n + 1);
            bank->AddSubMenu(title, layers, true, nullptr);
        }
        char name[16];
        std::snprintf(name, sizeof name, "Bank %c", 'A' + b);
        assign->AddSubMenu(SString(name), bank, true, nullptr);
    }
    return assign;
}

// Hands the slice's part of the file to the hub. The engine index is asked for again here, so the
// target is the engine that is current at the click, not the one whose names filled the menu.
void SliceWaveEditor::AssignSlice(int slice, int pad, int layer)
{
    SliceAnalysis* analysis = UserAnalysis();
    if (!analysis || !m_allocationManager || slice < 0) return;
    const SliceAnalysis::SliceRef point = analysis->GetSlice(static_cast<unsigned>(slice));
    if (!point || !m_delegate) return;
    // Taken by value before the hub is called, so the range no longer depends on the analysis.
    const AudioFileMarkers range = analysis->GetMarkersRepresentingPoint(point, m_audioFile->GetRegion());
    // The hub records its own undo entry and tells the pages.
    m_allocationManager->DoAllocateAudioFile(m_audioFile, range, m_delegate->GetCurrentEngineIndex(), pad, layer, true,
                                             false, false, true);
    ResetIndices();
    // Ends the menu state at once, timer included; a later focus event then finds nothing to do.
    MenuClosed();
    Invalidate();
}
