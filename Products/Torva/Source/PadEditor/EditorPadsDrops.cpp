// The pad panel as a drop target: desktop files, browser lists and pad
// tiles dragged over the matrix, the flash preview of where they land, the
// loads and pad operations a drop starts, and the dragged tile's cursors.
// Loads go to the allocation manager's job server; nothing here waits.

#include "EditorPads.h"

#include "AllocationManager.h"
#include "BrowserController.h"
#include "BrowserDragList.h"
#include "CtrlEvent.h"
#include "CtrlRoot.h"
#include "CursorUtilities.h"
#include "EditorPad.h"
#include "FileDialog.h"
#include "FileTypes.h"
#include "GraphicsContextScopes.h"
#include "IAllocationManager.h"
#include "IEditorDelegate.h"
#include "Layer.h"
#include "OffscreenGraphicsContext.h"
#include "Pad.h"
#include "VImage.h"
#include "VMouse.h"
#include "VMouseCursor.h"
#include "WaveDisplay.h"

#include <algorithm>

using VCtrl::CtrlEvent;
using VCtrl::TPoint;
using VCtrl::TRect;
using VFoundation::SString;
using VFoundation::VObject;
using VFoundation::VObjectRef;
using VFoundation::VString;

namespace {

constexpr int kMaxLayers = 8;
// Caps stacking on one pad: an Option drop of a path array sends element k to layer k and ignores
// k of 8 or more, and a browser list held with Shift and Option is refused beyond this count.
constexpr int kMaxLayeredFiles = 8;
constexpr int kMaxBrowserFiles = 64;
// Both bits must be down, so users compare the masked value with this constant; testing it for
// non-zero would let either key alone through.
constexpr int kShiftAndOption = CtrlEvent::kShift | CtrlEvent::kOption;

// The elements of a dragged array of paths, whichever array class carries
// them (the drag mapper hands the desktop's paths as copyable objects).
template <class F>
bool ForEachElement(VObject* object, F&& f)
{
    // Each array class needs its own cast and loop. False means the object is neither class; an
    // empty array returns true without f ever being called.
    if (auto* plain = dynamic_cast<VFoundation::VObjectArrayTmpl<VObject>*>(object))
    {
        for (uint64_t i = 0; i < plain->Count(); ++i) f(i, plain->ObjectPtrAtIndex(i));
        return true;
    }
    if (auto* copyable = dynamic_cast<VFoundation::VObjectArrayTmpl<VFoundation::VCopyableObject>*>(object))
    {
        for (uint64_t i = 0; i < copyable->Count(); ++i) f(i, copyable->ObjectPtrAtIndex(i));
        return true;
    }
    return false;
}

// Looks at the container's class only. What the elements are is checked in CanAcceptDraggedObject,
// and the drop skips those that are not strings.
bool IsPathArray(VObject* object)
{
    return dynamic_cast<VFoundation::VObjectArrayTmpl<VObject>*>(object) ||
           dynamic_cast<VFoundation::VObjectArrayTmpl<VFoundation::VCopyableObject>*>(object);
}

uint64_t CountOf(const BrowserDragList& list)
{
    return list.GetList() ? list.GetList()->Count() : 0;
}

// A null source, or one without a control, counts as not coming from a wave display.
bool FromWaveDisplay(VCtrl::ICtrlDragSource* source)
{
    VCtrl::Ctrl* control = source ? source->GetCtrl() : nullptr;
    return control && control->IsKindOfClass(WaveDisplay::TheClass());
}

} // namespace

// --- registration

void EditorPads::ConnectedToRoot()
{
    // The base class goes first here and last on disconnecting, so the drag mapper registration is
    // made and withdrawn inside the span in which the panel is connected.
    CtrlPanel::ConnectedToRoot();
    RegisterWithDragMapper(true);
}

void EditorPads::AboutToBeDisconnectedFromRoot()
{
    RegisterWithDragMapper(false);
    CtrlPanel::AboutToBeDisconnectedFromRoot();
}

void EditorPads::RegisterWithDragMapper(bool on)
{
    // Switching off is the same call with a null root, which is also what results if there is no
    // root when switching on.
    m_audioDrops.Set(this, this, on ? GetRoot() : nullptr);
}

// A desktop path becomes a VString because that is the type the preview and drop handlers below
// look for, alone or as an array element.
VObjectRef<VObject> EditorPads::CreateObjectFromFile(VCtrl::Ctrl*, const VString& path)
{
    return VFoundation::VObjectRefCast<VObject>(VString::NewString(path.CString()));
}

// --- the tiles under a point

EditorPad* EditorPads::GetTileAt(const TPoint<int>& point) const
{
    // The first visible tile in m_pads order that contains the point wins; the point is in the
    // panel's own coordinates, like the rectangles.
    for (const VObjectRef<EditorPad>& tile : m_pads)
    {
        if (!tile || !tile->IsVisible()) continue;
        const TRect<int> r = tile->GetRectRelativeToParent(this);
        // The hit area stops two pixels short of the right and bottom edges: a tile at x 100 with
        // width 50 answers for 100 to 147. The clamp to zero means a tile narrower than that is
        // never hit.
        const int width = std::max(r.width - 2, 0);
        const int height = std::max(r.height - 2, 0);
        if (point.x >= r.x && point.x < r.x + width && point.y >= r.y && point.y < r.y + height) return tile.get();
    }
    return nullptr;
}

// A missing tile, delegate or pad reads as unlocked, so callers still have to handle those cases
// themselves.
bool EditorPads::IsPadLocked(const TPoint<int>& point) const
{
    const EditorPad* tile = GetTileAt(point);
    if (!tile || !m_delegate) return false;
    const VObjectRef<Pad> pad = m_delegate->GetPad(m_delegate->GetCurrentEngineIndex(), static_cast<int>(tile->GetPadIndex()));
    return pad && pad->IsObjectLocked();
}

// --- flashing

void EditorPads::DoFlashPadsAtPosition(const TPoint<int>& point)
{
    // With no tile under the point this is null, matches no tile, and so every tile stops
    // flashing.
    const EditorPad* under = GetTileAt(point);
    ForEachPad([under](EditorPad& tile) {
        if (&tile == under)
            tile.DoFlashLoop();
        else
            tile.EndFlashLoop();
    });
}

// Pads first to first + count - 1 flash and the other visible ones stop: first 6 with count 3
// lights 6, 7 and 8. A first of -1, meaning no tile under the pointer, stops them all. Hidden
// tiles are left as they are.
void EditorPads::FlashRange(int first, int count)
{
    ForEachPad([first, count](EditorPad& tile) {
        if (!tile.IsVisible()) return;
        const int i = static_cast<int>(tile.GetPadIndex());
        if (first >= 0 && i >= first && i < first + count)
            tile.DoFlashLoop();
        else
            tile.EndFlashLoop();
    });
}

void EditorPads::FlashAll()
{
    ForEachPad([](EditorPad& tile) {
        if (tile.IsVisible()) tile.DoFlashLoop();
    });
}

// Hidden tiles are included, unlike in FlashAll, so a tile that was hidden while flashing is
// stopped as well.
void EditorPads::EndAllFlashLoops()
{
    ForEachPad([](EditorPad& tile) { tile.EndFlashLoop(); });
}

// --- auto-slice

int EditorPads::RootModifiers() const
{
    // The keys held now, or those the root was last told of (the host may
    // give no live keys).
    const VCtrl::CtrlRoot* root = GetRoot();
    // The two sources are combined, so a key counts as held if either reports it. Only the low
    // four bits are kept.
    return root ? (root->GetModifiers() | root->GetLastModifiers()) & 0xF : 0;
}

IAllocationManager* EditorPads::LoadingManager() const
{
    // The override wins over the delegate's manager. The result can be null, and each caller tests
    // for that.
    if (m_allocationOverride) return m_allocationOverride;
    return m_delegate ? m_delegate->GetAllocationManager() : nullptr;
}

bool EditorPads::IsAutoSliceOn() const
{
    // When there is a browser only its manager is asked; if it has none the mode reads as off,
    // without falling back to LoadingManager.
    IAllocationManager* manager = m_browser ? m_browser->GetAllocationManager() : LoadingManager();
    return manager && manager->GetAutoSliceMode();
}

bool EditorPads::IsSlicedDrop(VCtrl::ICtrlDragSource* source, const SString& path) const
{
    // Without the browser there is no folder rule, so nothing slices here.
    return m_browser && IsAutoSliceOn() && !FromWaveDisplay(source) && m_browser->IsFolderSliceable(path);
}

// --- accepting and previewing

bool EditorPads::AcceptsBrowserList(const BrowserDragList& list) const
{
    // The limits apply from two audio files upward; one file is accepted whatever the slice mode
    // or modifiers.
    if (!list.GetList()) return false;
    const uint64_t n = CountOf(list);
    if (list.IsListAllAudioFiles())
    {
        if (n < 2) return true;
        // With auto-slice on, several files at once are refused.
        if (IsAutoSliceOn()) return false;
        const int modifiers = RootModifiers();
        // Nine files are accepted with Option alone, where the limit is 64, but refused with Shift
        // and Option together, where it is 8.
        return n <= static_cast<uint64_t>((modifiers & kShiftAndOption) == kShiftAndOption ? kMaxLayeredFiles
                                                                                             : kMaxBrowserFiles);
    }
    if (list.IsListAllKitFiles() || list.IsListAllPadFiles()) return n == 1;
    return false;
}

bool EditorPads::CanAcceptDraggedObject(VCtrl::ICtrlDragSource*, VObject* object)
{
    if (!object) return false;
    // The object's class decides the rule: browser lists have their own limits, a tile or a single
    // path is accepted at once, and a path array has its elements examined.
    if (auto* list = dynamic_cast<BrowserDragList*>(object)) return AcceptsBrowserList(*list);
    if (dynamic_cast<EditorPad*>(object) || dynamic_cast<VString*>(object)) return true;
    if (!IsPathArray(object)) return false;
    // One element that is not a string, or has an unsupported extension, refuses the whole array.
    // An empty array is accepted, since nothing clears the flag.
    bool all = true;
    ForEachElement(object, [&all](uint64_t, VObject* element) {
        const auto* path = dynamic_cast<const VString*>(element);
        if (!path || !FileTypes::IsSupportedAudioFile(path->GetPathExtension())) all = false;
    });
    return all;
}

bool EditorPads::DragEnter(VCtrl::ICtrlDragSource* source, VObject* object, const TPoint<int>& point, int modifiers)
{
    return DragMove(source, object, point, modifiers);
}

bool EditorPads::DragMove(VCtrl::ICtrlDragSource* source, VObject* object, const TPoint<int>& point, int modifiers)
{
    // Over a locked pad the move is reported as handled before any flash or cursor is touched.
    if (IsPadLocked(point)) return true;
    const EditorPad* under = GetTileAt(point);
    const int first = under ? static_cast<int>(under->GetPadIndex()) : -1;
    const bool option = (modifiers & CtrlEvent::kOption) != 0;
    if (!object) return false;
    if (dynamic_cast<EditorPad*>(object))
        DoFlashPadsAtPosition(point);
    else if (auto* path = dynamic_cast<VString*>(object))
    {
        if (IsSlicedDrop(source, SString(path->CString())))
            FlashAll();
        else
            DoFlashPadsAtPosition(point);
    }
    else if (IsPathArray(object))
    {
        uint64_t n = 0;
        ForEachElement(object, [&n](uint64_t, VObject*) { ++n; });
        // The preview mirrors the drop: with Option the files stack as layers of one pad, so one
        // tile flashes; without it they go to consecutive pads, so three files over pad 4 flash 4,
        // 5 and 6.
        if (option)
            DoFlashPadsAtPosition(point);
        else
            FlashRange(first, static_cast<int>(std::min<uint64_t>(n, kNumPads)));
    }
    else if (auto* list = dynamic_cast<BrowserDragList*>(object))
    {
        if (!list->GetList()) return false;
        const uint64_t n = CountOf(*list);
        // Only a list of exactly one item can count as sliced; the folder rule is asked about that
        // item's path.
        bool sliced = false;
        if (n == 1)
            if (const VFoundation::VFileInfo* item = list->GetList()->ObjectPtrAtIndex(0))
                sliced = IsSlicedDrop(source, item->filename);
        // A kit or a sliced file previews on all the visible pads. A list of pad files never does,
        // even if its single item would pass the slice test.
        if (!list->IsListAllPadFiles() && (sliced || list->IsListAllKitFiles()))
            FlashAll();
        else if (option)
            DoFlashPadsAtPosition(point);
        else
            FlashRange(first, static_cast<int>(std::min<uint64_t>(n, kNumPads)));
    }
    else
        return false;
    // The cursor is asked for again on each move, so pressing or releasing a modifier in mid-drag
    // shows at the next one.
    if (source) VCtrl::VMouse::SetCursor(source->GetDragCursor(source, object));
    return true;
}

bool EditorPads::DragExit(VCtrl::ICtrlDragSource*, VObject* object)
{
    EndAllFlashLoops();
    // The result only tells whether the object is of a class this panel handles; the flashing has
    // ended either way.
    return object && (dynamic_cast<EditorPad*>(object) || dynamic_cast<VString*>(object) ||
                      dynamic_cast<BrowserDragList*>(object) || IsPathArray(object));
}

// --- dropping

int EditorPads::FirstEmptyLayer(int pad) const
{
    // The -1 result covers three cases: no delegate, no such pad, and all slots taken.
    if (!m_delegate) return -1;
    const VObjectRef<Pad> target = m_delegate->GetPad(m_delegate->GetCurrentEngineIndex(), pad);
    if (!target) return -1;
    for (int slot = 0; slot < kMaxLayers; ++slot)
    {
        const VObjectRef<Layer> layer = target->GetLayer(static_cast<unsigned>(slot));
        // A layer object without a valid waveform counts as free. With valid waveforms in slots 0,
        // 1 and 3 the answer is 2.
        if (!layer || !layer->IsWaveformValid()) return slot;
    }
    return -1;
}

void EditorPads::LoadPath(const VString& path, int pad, int layer, bool single)
{
    IAllocationManager* manager = LoadingManager();
    if (!manager || !m_delegate) return;
    // A single file cancels what is still loading; an array must not cancel
    // its own earlier elements.
    manager->DoLoadFile(path, m_delegate->GetCurrentEngineIndex(), pad, layer,
                        m_delegate->GetCurrentPatternOfCurrentEngineIndex(), false, single, false, false);
}

bool EditorPads::OnDroppedObject(const TPoint<int>& point, int modifiers, VObject* object, VCtrl::ICtrlDragSource*)
{
    // A drop on a locked pad is consumed: nothing is loaded, copied or swapped.
    if (IsPadLocked(point)) return true;
    EndAllFlashLoops();
    EditorPad* target = GetTileAt(point);
    if (!target || !object || !m_delegate) return false;
    const int d = static_cast<int>(target->GetPadIndex());
    const bool option = (modifiers & CtrlEvent::kOption) != 0;
    const bool shift = (modifiers & CtrlEvent::kShift) != 0;

    if (auto* dragged = dynamic_cast<EditorPad*>(object))
    {
        if (dragged != target)
        {
            const int f = static_cast<int>(dragged->GetPadIndex());
            // Shift alone still swaps. These branches must agree with GetDragCursor, which shows
            // the user the same choice during the drag.
            if (option && !shift)
                dragged->CopyAndPastePad(f, d, false);
            else if (option && shift)
                dragged->CopyAndPastePad(f, d, true);
            else
                dragged->SwapPads(f, d);
            SelectPad(static_cast<unsigned>(d));
        }
        // Reached also when a tile is dropped on itself, so the dragged tile is told of the end in
        // both cases.
        dragged->DragEnded(object);
        return true;
    }
    if (auto* path = dynamic_cast<VString*>(object))
    {
        // Without Option a single file goes to layer 0; with it, to the first free layer, and if
        // there is none the user is alerted and nothing loads.
        int layer = 0;
        if (option)
        {
            layer = FirstEmptyLayer(d);
            if (layer < 0)
            {
                VCtrl::FileDialog::AlertBox(this, kNoLayerText);
                return false;
            }
        }
        LoadPath(*path, d, layer, true);
        // False here does not mean that nothing was loaded: the path and path array branches
        // return it even after starting loads, while tiles and browser lists return true.
        return false;
    }
    if (IsPathArray(object))
    {
        // The array position fixes the target. Dropped on pad 5, the third file (k = 2) goes to
        // layer 2 of pad 5 with Option, or to layer 0 of pad 7 without. Files past the last pad
        // are ignored, and a skipped element still uses up its position.
        ForEachElement(object, [&](uint64_t k, VObject* element) {
            const auto* path = dynamic_cast<const VString*>(element);
            if (!path) return;
            if (option)
            {
                if (k < kMaxLayeredFiles) LoadPath(*path, d, static_cast<int>(k), false);
            }
            else if (static_cast<uint64_t>(d) + k < kNumPads)
                LoadPath(*path, d + static_cast<int>(k), 0, false);
        });
        return false;
    }
    if (auto* list = dynamic_cast<BrowserDragList*>(object))
    {
        if (!list->GetList()) return false;
        // No load starts in this branch. The drop writes its target into the list and returns
        // true; a list of several items that are not all audio files receives the engine index
        // alone.
        list->SetDropEngineIndex(m_delegate->GetCurrentEngineIndex());
        if (CountOf(*list) == 1)
        {
            list->SetFirstDropIndex(d);
            list->SetSecondDropIndex(option ? 10 : 9);
        }
        else if (list->IsListAllAudioFiles())
        {
            list->SetFirstDropIndex(d);
            EndAllFlashLoops();
            list->SetSecondDropIndex(option ? 0 : -2);
            list->SetSpreadFlag(true);
        }
        return true;
    }
    return false;
}

// --- the dragged tile's cursors

void EditorPads::MakeDragCursors(EditorPad* tile, const TPoint<int>& point)
{
    if (!tile) return;
    const struct
    {
        DragCursorKind kind;
        CursorUtilities::DrawSign sign;
        TRect<int> rect;
    } cursors[] = {
        {kSwapCursor, &CursorUtilities::DrawCursorSwapSign, TRect<int>(5, 5, 16, 14)},
        {kCopyCursor, &CursorUtilities::DrawCursorCopyPlusSign, TRect<int>(5, 5, 20, 20)},
        {kMoveCursor, &CursorUtilities::DrawCursorMoveSign, TRect<int>(5, 5, 16, 14)},
    };
    // All three cursors are made up front, because the modifiers may change during the drag and
    // GetDragCursor then only has to pick one.
    for (const auto& c : cursors)
    {
        CursorUtilities::DragCursor made = CursorUtilities::MakeControlDragCursor(*tile, point, c.sign, c.rect);
        // A picture that cannot be made keeps the cursor of the last drag.
        if (!made.cursor) continue;
        // Picture and cursor are replaced together, so the stored pair always belongs to the same
        // drag.
        m_dragCursorImages[c.kind] = made.image;
        m_dragCursors[c.kind] = made.cursor;
    }
}

VCtrl::VMouseCursor* EditorPads::GetDragCursor(VCtrl::ICtrlDragSource*, VObject*)
{
    const int modifiers = RootModifiers();
    DragCursorKind kind = kSwapCursor;
    // Option alone copies, Option with Shift moves, anything else swaps.
    if ((modifiers & CtrlEvent::kOption) != 0) kind = (modifiers & CtrlEvent::kShift) != 0 ? kMoveCursor : kCopyCursor;
    // The caller gets a plain pointer; m_dragCursors goes on holding the cursor until
    // MakeDragCursors replaces it.
    if (VCtrl::VMouseCursor* cursor = m_dragCursors[kind].get()) return cursor;
    // Before the first tile drag (a file dragged in) the system's hand.
    return VCtrl::VMouseCursor::SystemCursor(VCtrl::VMouseCursor::kHandCursor);
}
