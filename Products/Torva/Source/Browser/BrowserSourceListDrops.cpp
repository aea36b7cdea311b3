// The source list's drops: paths dragged in from outside and browser items
// from the file list. Folders on "Content" or "Favourites" join that
// category; browser files on "Shortlists" become a new shortlist. The
// feedback (the highlighted category and the cursor) follows the rules
// below; a drop is carried out whatever it showed and always handled here.

#include "BrowserDragList.h"
#include "BrowserSourceList.h"
#include "BrowserSourceListCell.h"
#include "Defines.h"
#include "IBrowserDelegate.h"
#include "VMouse.h"
#include "VMouseCursor.h"
#include "VObjectArray.h"

using VFoundation::SString;
using VFoundation::VObject;
using VFoundation::VObjectRef;
using VFoundation::VString;
using ObjectArray = VFoundation::VObjectArrayTmpl<VObject>;

namespace {

// Null gives false, so callers may pass whatever the drag hands them. A true answer is what
// permits the static_cast to VString in the drop.
bool IsPath(const VObject* object)
{
    return object && object->IsKindOfClass(VString::TheClass());
}

// Looks at the array's class only, not at its elements, and does not prove which C++ template
// instance it is. The drop therefore finds the type with dynamic_cast and tests each element with
// IsPath.
bool IsPathArray(const VObject* object)
{
    return object && object->IsKindOfClass(ObjectArray::TheClass());
}

const BrowserDragList* AsDragList(const VObject* object)
{
    return object && object->IsKindOfClass(BrowserDragList::TheClass()) ? static_cast<const BrowserDragList*>(object)
                                                                         : nullptr;
}

} // namespace

// Moves the registration along with the list: the root remembered from last time is released
// before the new one is taken, with the same arguments in both calls. With no root now,
// m_mappedRoot becomes null and nothing is registered.
void BrowserSourceList::ConnectedToRoot()
{
    CtrlPanel::ConnectedToRoot();
    if (m_mappedRoot) m_mappedRoot->GetDragMapper().UnregisterFileImportMapper(this, VString(), nullptr, this);
    m_mappedRoot = GetRoot();
    if (m_mappedRoot) m_mappedRoot->GetDragMapper().RegisterFileImportMapper(this, VString(), nullptr, this);
}

// Wraps the path in a new VString, the form that IsPath recognises later in the drag.
VObjectRef<VObject> BrowserSourceList::CreateObjectFromFile(VCtrl::Ctrl*, const VString& path)
{
    return VFoundation::VObjectRefCast<VObject>(VFoundation::MakeRef<VString>(path));
}

// Decides by the kind of object alone. Whether a given category takes it is settled during the
// drag by CanTopLevelParentNodeAcceptDropOfObject.
bool BrowserSourceList::CanAcceptDraggedObject(VCtrl::ICtrlDragSource*, VObject* object)
{
    return IsPath(object) || IsPathArray(object) || AsDragList(object);
}

// Walks the column's rows from the top and returns the first visible one under the point. The
// pointer is borrowed from the column, so it must not be kept across a rebuild of the tree.
VCtrl::CtrlCell* BrowserSourceList::CellAtPoint(const VCtrl::TPoint<int>& point) const
{
    VCtrl::CtrlTableColumn* column = GetColumn();
    if (!column) return nullptr;
    const VCtrl::TPoint<int> me = AbsoluteOffset();
    // Cells report absolute rectangles, so the list's own offset is added to the point before
    // comparing. The lower and right edges are exclusive: a row at y 100 with height 25 takes 100
    // to 124, and 125 belongs to the next.
    const VCtrl::TPoint<int> absolute(point.x + me.x, point.y + me.y);
    for (unsigned row = 0; row < static_cast<unsigned>(column->ChildCtrlCount()); ++row)
    {
        VObjectRef<VCtrl::CtrlCell> cell = column->GetCellAt(row);
        if (!cell || !cell->IsVisibleWithParents()) continue;
        const VCtrl::TRect<int> r = cell->AbsRect();
        // The whole row counts, the indent included.
        const VCtrl::TRect<int> c = column->AbsRect();
        if (absolute.y >= r.y && absolute.y < r.y + r.height && absolute.x >= c.x && absolute.x < c.x + c.width)
            return cell.get();
    }
    return nullptr;
}

// An item row answers with the category it belongs to, so dropping on an entry counts as dropping
// on its category. The found flag tells "no row here" from a row whose category is empty, which
// the returned string alone could not.
SString BrowserSourceList::DropCategoryAt(const VCtrl::TPoint<int>& point, bool& found) const
{
    VCtrl::CtrlCell* cell = CellAtPoint(point);
    found = cell != nullptr;
    if (!cell) return SString();
    if (cell->IsKindOfClass(BrowserSourceListCell::TheClass()))
        return GetSourceListCategoryStringForCell(static_cast<BrowserSourceListCell*>(cell));
    // Any other kind of cell is taken for a header, whose text is the category's name.
    return cell->GetText();
}

// Lists from the file list must be all folders for content and favourites, and all files for
// shortlists, so a mixed list is refused by all three. The remaining categories take nothing.
bool BrowserSourceList::CanTopLevelParentNodeAcceptDropOfObject(const SString& category, const VObject* object) const
{
    const bool paths = IsPath(object) || IsPathArray(object);
    const BrowserDragList* items = AsDragList(object);
    if (category == Defines::kBrowserSourceListCategoryContent || category == Defines::kBrowserSourceListCategoryFavourites)
        return paths || (items && items->IsListAllFolders());
    // What a drop there does: browser files make a shortlist, outside paths nothing.
    if (category == Defines::kBrowserSourceListCategoryShortlists) return items && items->IsListAllFiles();
    return false;
}

// Has three results for a row: an empty category gives no highlight but a normal cursor, a willing
// category is highlighted, and an unwilling one gives no highlight and the refusing cursor. With
// no row under the point, or on the error category, it returns false and leaves the earlier
// feedback standing.
bool BrowserSourceList::UpdateDragNodeAndCursor(const VObject* object, const VCtrl::TPoint<int>& point)
{
    bool found = false;
    const SString category = DropCategoryAt(point, found);
    if (!found || category == kErrorCategory) return false;
    if (category.IsEmpty())
    {
        m_dropHighlight = SString();
        m_dropAccepted = true;
    }
    else if (CanTopLevelParentNodeAcceptDropOfObject(category, object))
    {
        m_dropHighlight = category;
        m_dropAccepted = true;
    }
    else
    {
        m_dropHighlight = SString();
        m_dropAccepted = false;
    }
    Invalidate();
    return true;
}

void BrowserSourceList::FollowDrag(VCtrl::ICtrlDragSource* source, VObject* object, const VCtrl::TPoint<int>& point)
{
    // Must be read before the update, which overwrites the flag. The cursor is set only on a
    // change, so moving within one category does not set it again.
    const bool was = m_dropAccepted;
    UpdateDragNodeAndCursor(object, point);
    // The mapper asked for the cursor before this move reached the list: a
    // changed answer shows now, not one move late.
    if (was != m_dropAccepted) VCtrl::VMouse::SetCursor(GetDragCursor(source, object));
}

// Returns true even over a category that refuses the object. The refusal shows only in the
// highlight and the cursor.
bool BrowserSourceList::DragEnter(VCtrl::ICtrlDragSource* source, VObject* object, const VCtrl::TPoint<int>& point, int)
{
    FollowDrag(source, object, point);
    return true;
}

bool BrowserSourceList::DragMove(VCtrl::ICtrlDragSource* source, VObject* object, const VCtrl::TPoint<int>& point, int)
{
    FollowDrag(source, object, point);
    return true;
}

// Puts the feedback back to its neutral state, so the next drag does not begin with the refusing
// cursor of this one.
bool BrowserSourceList::DragExit(VCtrl::ICtrlDragSource*, VObject*)
{
    m_dropHighlight = SString();
    m_dropAccepted = true;
    Invalidate();
    return true;
}

// A refusal wins over the source's own cursor. A drag without a source gets the hand.
VCtrl::VMouseCursor* BrowserSourceList::GetDragCursor(VCtrl::ICtrlDragSource* source, VObject* object)
{
    using Cursor = VCtrl::VMouseCursor;
    if (!m_dropAccepted) return Cursor::SystemCursor(Cursor::kNotAllowedCursor);
    if (source) return source->GetDragCursor(source, object);
    return Cursor::SystemCursor(Cursor::kHandCursor);
}

// Acts on the category under the point of release, worked out afresh and not taken from the last
// highlight. Every path returns true, including those where nothing is done.
bool BrowserSourceList::OnDroppedObject(const VCtrl::TPoint<int>& point, int, VObject* object, VCtrl::ICtrlDragSource*)
{
    bool found = false;
    const SString category = DropCategoryAt(point, found);
    if (!found || !m_delegate || !object) return true;
    const BrowserDragList* items = AsDragList(object);
    if (category == Defines::kBrowserSourceListCategoryContent || category == Defines::kBrowserSourceListCategoryFavourites)
    {
        if (IsPath(object))
        {
            IBrowserDelegate::PathArray paths;
            // The delegate takes an array, so a single path is copied into an array of one.
            paths.AddObjectTyped(VFoundation::MakeRef<VString>(*static_cast<const VString*>(object)));
            m_delegate->AddItemsToBrowserObjectArrays(category, paths);
        }
        else if (IsPathArray(object))
        {
            IBrowserDelegate::PathArray paths;
            const auto add = [&paths](const VObject* each) {
                if (IsPath(each)) paths.AddObjectTyped(VFoundation::MakeRef<VString>(*static_cast<const VString*>(each)));
            };
            // The drag mapper hands the desktop's paths as copyable objects,
            // a class of its own: each array is read as what it is.
            if (const auto* plain = dynamic_cast<const ObjectArray*>(object))
                for (uint64_t i = 0; i < plain->Count(); ++i) add(plain->ObjectPtrAtIndex(i));
            else if (const auto* copyable =
                         dynamic_cast<const VFoundation::VObjectArrayTmpl<VFoundation::VCopyableObject>*>(object))
                for (uint64_t i = 0; i < copyable->Count(); ++i) add(copyable->ObjectPtrAtIndex(i));
            // Elements that are not paths were left out above. If none remain, the delegate is not
            // called.
            if (paths.Count() > 0) m_delegate->AddItemsToBrowserObjectArrays(category, paths);
        }
        else if (items && items->GetList())
        {
            m_delegate->AddItemsToBrowserObjectArrays(category, *items->GetList());
        }
        // The rebuild comes after the delegate has the new items, so that the tree shows them. The
        // category is held by value and does not depend on the cell it came from.
        UpdateTreeToMatchDelegate();
        return true;
    }
    if (category == Defines::kBrowserSourceListCategoryShortlists && items && items->GetList())
    {
        const IBrowserDelegate::FileInfoArray& entries = *items->GetList();
        SString name("Shortlist");
        // One file lends the shortlist its name, so "kick.wav" gives "kick". Several files, or a
        // single null entry, keep the general name.
        if (entries.Count() == 1 && entries.ObjectPtrAtIndex(0))
            name = SString(entries.ObjectPtrAtIndex(0)->filename).GetLastPathComponent().CopyWithPathExtensionDeleted();
        // The entries go to the name taken from the returned string, not to the one asked for, so
        // they follow the delegate if it settled on another. An empty result means there is no
        // shortlist to fill, and the adding is skipped.
        const SString made = m_delegate->CreateNewShortlist(name);
        if (!made.IsEmpty())
            m_delegate->AddToShortlist(entries, made.GetLastPathComponent().CopyWithPathExtensionDeleted());
        UpdateTreeToMatchDelegate();
    }
    return true;
}
