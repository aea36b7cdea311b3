/*
 * Makes cursor objects around platform handles and keeps them in two places: one static reference
 * per system type, filled on first request, and a map by name, filled by LoadCursors. Handles are
 * stored through SetPlatformCursor, which records the generation of the factory in use beside
 * them. Replacing the factory raises that generation, so a destructor running later can tell
 * whether the present factory may free its handle. The lookups hand out plain pointers; the static
 * references and the pool keep the objects alive.
 */
#include "VMouseCursor.h"

#include "SerializationNode.h"
#include "VFileManager.h"
#include "VObjectArray.h"
#include "VXMLFile.h"
#include "X11CursorFactory.h"

#include <climits>

namespace VCtrl {

using VFoundation::SString;
using VFoundation::VObjectRef;

V_IMPLEMENT_CLASS_WITH_HOOKS(VMouseCursor, VFoundation::VObject)
V_IMPLEMENT_CLASS_NAMED(VMouseCursor::CursorHotspot, VFoundation::VObject, "CursorHotspot")

VObjectRef<VMouseCursor> VMouseCursor::sysArrowCursor;
VObjectRef<VMouseCursor> VMouseCursor::sysBusyCursor;
VObjectRef<VMouseCursor> VMouseCursor::sysHandCursor;
VObjectRef<VMouseCursor> VMouseCursor::sysUpDownCursor;
VObjectRef<VMouseCursor> VMouseCursor::sysLeftRightCursor;
VObjectRef<VMouseCursor> VMouseCursor::sysIBeamCursor;
VObjectRef<VMouseCursor> VMouseCursor::sysResizeCursor;
VObjectRef<VMouseCursor> VMouseCursor::sysCrossHairsCursor;
VObjectRef<VMouseCursor> VMouseCursor::sysPlusCursor;
VObjectRef<VMouseCursor> VMouseCursor::sysResizeNWSECursor;
VObjectRef<VMouseCursor> VMouseCursor::sysNotAllowedCursor;
// Made by the first LoadCursors and deleted by UninitializeClass; the lookups treat null as an
// empty pool.
VMouseCursor::Pool* VMouseCursor::ms_cursorPool = nullptr;

namespace {

using HotspotArray = VFoundation::VObjectArrayTmpl<VMouseCursor::CursorHotspot>;

// Plain values, so they outlive every cursor released at process exit.
VMouseCursor::IPlatformCursorFactory* g_factory = nullptr;
// Rises with each factory change, null included. Example: installing the X11 factory first gives 2
// and its cursors record 2; removing it gives 3, so their destructors no longer call FreeCursor.
uint64_t g_factoryGeneration = 1;

VObjectRef<VMouseCursor>& SystemReference(VMouseCursor::eCursorType type)
{
    // Entries follow the numeric order of eCursorType, and the index is unchecked here:
    // SystemCursor tests the range first.
    VObjectRef<VMouseCursor>* const references[VMouseCursor::kNumCursorTypes] = {
        &VMouseCursor::sysArrowCursor,     &VMouseCursor::sysBusyCursor,      &VMouseCursor::sysHandCursor,
        &VMouseCursor::sysUpDownCursor,    &VMouseCursor::sysLeftRightCursor, &VMouseCursor::sysIBeamCursor,
        &VMouseCursor::sysResizeCursor,    &VMouseCursor::sysCrossHairsCursor, &VMouseCursor::sysPlusCursor,
        &VMouseCursor::sysResizeNWSECursor, &VMouseCursor::sysNotAllowedCursor,
    };
    return *references[type];
}

// The entry's base name: its last path component without the extension.
SString CursorNameOf(const SString& path)
{
    return path.GetLastPathComponent().CopyWithPathExtensionDeleted();
}

void ReadHotspots(const SString& path, HotspotArray& hotspots)
{
    VFoundation::SerializationNode root("root");
    // After a failed load the array stays empty, and LoadCursors falls back to (2, 2) for each
    // image.
    if (!VFoundation::VXMLFile::Load(path, root)) return;
    root.RestoreChildNode(SString("Hotspots"), hotspots);
}

// Compares names exactly, case included, and the first match wins. The result points into the
// array, so it must not be used after the array is gone.
const VMouseCursor::CursorHotspot* FindHotspot(const HotspotArray& hotspots, const SString& name)
{
    for (uint64_t i = 0; i < hotspots.Count(); ++i)
    {
        const VMouseCursor::CursorHotspot* hotspot = hotspots.ObjectPtrAtIndex(static_cast<size_t>(i));
        if (hotspot && hotspot->cursorName.StdString() == name.StdString()) return hotspot;
    }
    return nullptr;
}

} // namespace

void VMouseCursor::InitializeClass()
{
    CursorHotspot::TheClass();
    HotspotArray::TheClass();
}

void VMouseCursor::UninitializeClass()
{
    // Drops the pool's references; cursors held elsewhere live on, the others release their
    // platform cursors in the destructor.
    delete ms_cursorPool;
    ms_cursorPool = nullptr;
}

VMouseCursor::VMouseCursor(VFoundation::VClass* cls) : VObject(cls ? cls : TheClass()) {}

VMouseCursor::~VMouseCursor()
{
    SetPlatformCursor(0);
}

void VMouseCursor::SetPlatformCursor(PlatformCursor cursor)
{
    // Uses g_factory directly, not PlatformCursorFactory(), so that destroying a cursor never
    // installs a factory.
    if (m_platformCursor != 0 && g_factory && m_factoryGeneration == g_factoryGeneration)
        g_factory->FreeCursor(m_platformCursor);
    m_platformCursor = cursor;
    m_factoryGeneration = g_factoryGeneration;
}

void VMouseCursor::SetPlatformCursorFactory(IPlatformCursorFactory* factory)
{
    g_factory = factory;
    // Raised even when the same factory is set again, so handles made before this call are no
    // longer freed.
    ++g_factoryGeneration;
}

void VMouseCursor::ForgetPlatformCursorFactory(IPlatformCursorFactory* factory)
{
    if (factory && g_factory == factory) SetPlatformCursorFactory(nullptr);
}

VMouseCursor::IPlatformCursorFactory* VMouseCursor::PlatformCursorFactory()
{
    if (!g_factory)
        if (X11CursorFactory* x11 = X11CursorFactory::ForSharedDisplay()) SetPlatformCursorFactory(x11);
    return g_factory;
}

const char* VMouseCursor::SystemCursorThemeName(eCursorType type)
{
    // Indexed by eCursorType, so the order must match: type 9 gives "bottom_right_corner". The
    // busy type shares the arrow's name.
    static const char* const names[kNumCursorTypes] = {
        "left_ptr",          "left_ptr",  "hand1",     "sb_v_double_arrow",   "sb_h_double_arrow", "xterm",
        "crosshair",         "crosshair", "crosshair", "bottom_right_corner", "crossed_circle",
    };
    return type >= 0 && type < kNumCursorTypes ? names[type] : nullptr;
}

VMouseCursor* VMouseCursor::SystemCursor(eCursorType type)
{
    if (type < 0 || type >= kNumCursorTypes) return nullptr;
    VObjectRef<VMouseCursor>& reference = SystemReference(type);
    if (!reference)
    {
        // The reference is set even without a factory; later calls then return that same object,
        // still with handle 0.
        reference = NewTyped();
        if (IPlatformCursorFactory* factory = PlatformCursorFactory())
            reference->SetPlatformCursor(factory->MakeSystemCursor(type, SystemCursorThemeName(type)));
    }
    return reference.get();
}

VObjectRef<VMouseCursor> VMouseCursor::CursorFromImage(VImage* image, int hotX, int hotY)
{
    if (!image) return {};
    VObjectRef<VMouseCursor> cursor = NewTyped();
    // Set before the empty check, so a cursor of an empty image still reports its hot spot.
    cursor->m_hotX = hotX;
    cursor->m_hotY = hotY;
    if (image->IsEmpty()) return cursor;
    if (IPlatformCursorFactory* factory = PlatformCursorFactory())
        cursor->SetPlatformCursor(factory->MakeImageCursor(*image, hotX, hotY));
    return cursor;
}

bool VMouseCursor::LoadCursors(const SString& folder, const SString& hotspotFile)
{
    if (!ms_cursorPool) ms_cursorPool = new Pool();
    const VObjectRef<VFoundation::VFileManager::FileInfoArray> entries =
        VFoundation::VFileManager::DirectoryContentsAtPath(folder.CString(), nullptr, true, true, true, true);
    if (!entries) return true;

    HotspotArray hotspots;
    ReadHotspots(folder.CopyWithPathComponentAppended(hotspotFile), hotspots);
    for (uint64_t i = 0; i < entries->Count(); ++i)
    {
        const VFoundation::VFileInfo* entry = entries->ObjectPtrAtIndex(static_cast<size_t>(i));
        if (!entry || entry->isDirectory) continue;
        // The hot-spot file sits among the images, so it is skipped by its bare name before any
        // decoding.
        if (entry->filename.GetLastPathComponent().StdString() == hotspotFile.StdString()) continue;
        const SString name = CursorNameOf(entry->filename);
        // The first cursor of a name stays; nothing is decoded for a later one.
        if (ms_cursorPool->count(name)) continue;
        // A file that fails to decode leaves its name free for a later one: if hand.jpg is
        // damaged, hand.png can still supply "hand".
        const VObjectRef<VImage> image = VImage::LoadImage(entry->filename);
        if (!image) continue;
        // Without an entry the point is (2, 2), but an entry lacking "x" was restored with 0 and
        // gives 0.
        const CursorHotspot* hotspot = FindHotspot(hotspots, name);
        VObjectRef<VMouseCursor> cursor =
            CursorFromImage(image.get(), hotspot ? hotspot->x : 2, hotspot ? hotspot->y : 2);
        if (cursor) (*ms_cursorPool)[name] = cursor;
    }
    return true;
}

VMouseCursor* VMouseCursor::GetMouseCursor(const SString& name)
{
    if (!ms_cursorPool) return nullptr;
    const auto found = ms_cursorPool->find(name);
    return found != ms_cursorPool->end() ? found->second.get() : nullptr;
}

SString VMouseCursor::GetMouseCursorName(const VMouseCursor* cursor)
{
    if (!ms_cursorPool || !cursor) return SString();
    // Searched by address, since the map is keyed by name; a system cursor is not pooled and gives
    // the empty string.
    for (const auto& [name, pooled] : *ms_cursorPool)
        if (pooled.get() == cursor) return name;
    return SString();
}

// --- Hot spots ----------------------------------------------------------------

VMouseCursor::CursorHotspot::CursorHotspot(VFoundation::VClass* cls) : VObject(cls ? cls : TheClass()) {}

void VMouseCursor::CursorHotspot::Serialize(VFoundation::SerializationNode& node,
                                            VFoundation::ESerializationMode mode)
{
    if (VFoundation::IsStoring(mode))
    {
        node.SetAttribute(SString("x"), x, INT32_MAX);
        node.SetAttribute(SString("y"), y, INT32_MAX);
        node.SetAttribute(SString("cursorName"), cursorName);
        return;
    }
    // Restoring overwrites all three fields, so the in-class default of 2 does not survive it.
    x = node.GetAttribute<int32_t>(SString("x"));
    y = node.GetAttribute<int32_t>(SString("y"));
    cursorName = node.GetAttributeAsString(SString("cursorName"));
}

} // namespace VCtrl
