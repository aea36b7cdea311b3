#pragma once
// One mouse cursor the host can show: a system cursor made on first use by
// type, or a named cursor made from an image of the cursor folder with its
// hot spot from the folder's hot-spot file. The platform cursor itself comes
// from the installed cursor factory, by default the X11 one on the
// process-wide Display; without a Display the objects exist with no platform
// cursor and the host shows the arrow for them. Editor thread only.

#include "SString.h"
#include "VImage.h"
#include "VObject.h"

#include <cstdint>
#include <map>

namespace VCtrl {

class VMouseCursor : public VFoundation::VObject
{
public:
    // The class hooks register the hot-spot classes and drop the pool.
    V_DECLARE_CLASS(VMouseCursor)

    enum eCursorType : int
    {
        kArrowCursor = 0,
        kBusyCursor = 1,
        kHandCursor = 2,
        kUpDownCursor = 3,
        kLeftRightCursor = 4,
        kIBeamCursor = 5,
        kResizeCursor = 6,
        kCrossHairsCursor = 7,
        kPlusCursor = 8,
        kResizeNWSECursor = 9,
        kNotAllowedCursor = 10,
        kNumCursorTypes
    };

    // The platform's cursor handle (an X Cursor); 0 is none.
    using PlatformCursor = uintptr_t;

    // Makes and frees platform cursors. While none is set, the first
    // platform cursor asked for installs the X11 one when the process-wide
    // Display opens; it removes itself before the Display closes. A cursor
    // is freed only by the factory that made it.
    class IPlatformCursorFactory
    {
    public:
        virtual ~IPlatformCursorFactory() = default;
        // The theme's cursor of that name (SystemCursorThemeName), or 0.
        virtual PlatformCursor MakeSystemCursor(eCursorType type, const char* themeName) = 0;
        // A cursor of the image's pixels with the hot spot, or 0.
        virtual PlatformCursor MakeImageCursor(const VImage& image, int hotX, int hotY) = 0;
        virtual void FreeCursor(PlatformCursor cursor) = 0;
    };

    // One hot spot of the hot-spot file: the image's name without folder and
    // extension, and the point in pixels from the image's top left.
    class CursorHotspot : public VFoundation::VObject
    {
    public:
        V_DECLARE_CLASS(CursorHotspot)
        explicit CursorHotspot(VFoundation::VClass* cls = nullptr);
        // Store: "x", "y" and "cursorName"; restore: a missing number reads 0,
        // a missing name empty.
        void Serialize(VFoundation::SerializationNode& node, VFoundation::ESerializationMode mode) override;

        int32_t x = 2;
        int32_t y = 2;
        VFoundation::SString cursorName;
    };

    explicit VMouseCursor(VFoundation::VClass* cls = nullptr);
    ~VMouseCursor() override;
    VMouseCursor(const VMouseCursor&) = delete;
    VMouseCursor& operator=(const VMouseCursor&) = delete;

    // The cursor of that type, made on first use and kept for the process;
    // null outside the types.
    static VMouseCursor* SystemCursor(eCursorType type);
    // The cursor theme's name for a type (types 6 to 8 share the crosshair).
    static const char* SystemCursorThemeName(eCursorType type);

    // Adds a cursor for each image of the folder, listed sorted by name, to
    // the pool under its base name; a name already pooled keeps its cursor,
    // so the first file of a base name wins and loading again changes
    // nothing. The hot spots come from hotspotFile inside the folder, (2, 2)
    // where it names none. A missing folder or file adds what it can.
    static bool LoadCursors(const VFoundation::SString& folder, const VFoundation::SString& hotspotFile);
    // The pooled cursor of that exact name, or null.
    static VMouseCursor* GetMouseCursor(const VFoundation::SString& name);
    // The name that very cursor is pooled under, or empty.
    static VFoundation::SString GetMouseCursorName(const VMouseCursor* cursor);
    // A new cursor of the image; empty for a null image.
    static VFoundation::VObjectRef<VMouseCursor> CursorFromImage(VImage* image, int hotX, int hotY);

    // Replaces the factory; the ones its predecessor made are no longer
    // freed by it. Null goes back to the default (the X11 factory, when
    // there is a Display).
    static void SetPlatformCursorFactory(IPlatformCursorFactory* factory);
    // Removes that factory if it is the one installed (a factory going away).
    static void ForgetPlatformCursorFactory(IPlatformCursorFactory* factory);
    // The factory the next cursor is made with, installing the default when
    // none is set; null without one.
    static IPlatformCursorFactory* PlatformCursorFactory();

    PlatformCursor GetPlatformCursor() const { return m_platformCursor; }
    bool HasPlatformCursor() const { return m_platformCursor != 0; }
    // For a named cursor, the hot spot it was made with.
    int GetHotspotX() const { return m_hotX; }
    int GetHotspotY() const { return m_hotY; }

    static VFoundation::VObjectRef<VMouseCursor> sysArrowCursor;
    static VFoundation::VObjectRef<VMouseCursor> sysBusyCursor;
    static VFoundation::VObjectRef<VMouseCursor> sysHandCursor;
    static VFoundation::VObjectRef<VMouseCursor> sysUpDownCursor;
    static VFoundation::VObjectRef<VMouseCursor> sysLeftRightCursor;
    static VFoundation::VObjectRef<VMouseCursor> sysIBeamCursor;
    static VFoundation::VObjectRef<VMouseCursor> sysResizeCursor;
    static VFoundation::VObjectRef<VMouseCursor> sysCrossHairsCursor;
    static VFoundation::VObjectRef<VMouseCursor> sysPlusCursor;
    static VFoundation::VObjectRef<VMouseCursor> sysResizeNWSECursor;
    static VFoundation::VObjectRef<VMouseCursor> sysNotAllowedCursor;

private:
    void SetPlatformCursor(PlatformCursor cursor);

    using Pool = std::map<VFoundation::SString, VFoundation::VObjectRef<VMouseCursor>>;
    static Pool* ms_cursorPool;

    PlatformCursor m_platformCursor = 0;
    // Which factory made the platform cursor.
    uint64_t m_factoryGeneration = 0;
    int m_hotX = 0;
    int m_hotY = 0;
};

} // namespace VCtrl
