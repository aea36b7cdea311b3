#pragma once
// A picture held by reference: its platform image (a Cairo ARGB32 image
// surface, premultiplied, owned), the name it was loaded under and its size
// in pixels. Decoding and saving go through Platform/Images; a damaged or
// hostile file gives an empty reference. Editor thread.

#include "SString.h"
#include "VData.h"
#include "VObject.h"
#include "VObjectArray.h"

#include <cstdint>

typedef struct _cairo_surface cairo_surface_t;

namespace VCtrl {

class VImage : public VFoundation::VObject
{
public:
    V_DECLARE_CLASS(VImage)

    // Empty: no platform image, size 0.
    VImage();
    // A transparent picture of that size (nothing when either side is 0 or too large).
    VImage(unsigned width, unsigned height);
    ~VImage() override;
    VImage(const VImage&) = delete;
    VImage& operator=(const VImage&) = delete;

    // The bytes of a PNG or JPEG file decoded into a new image of that name;
    // empty when they cannot be decoded.
    static VFoundation::VObjectRef<VImage> LoadImage(const VFoundation::VData& bytes,
                                                     const VFoundation::SString& name);
    // The file of that name, in its variant for ms_scalingFactor, in the
    // working location, else inside DefaultImageResourcePath(). A file loaded
    // before comes from the cache; only regular files of at most 32 MiB are
    // read. Empty when none decodes (nothing is cached then).
    static VFoundation::VObjectRef<VImage> LoadImage(const VFoundation::SString& name);
    // The name inside the folder, then as above.
    static VFoundation::VObjectRef<VImage> LoadImage(const VFoundation::SString& folder,
                                                     const VFoundation::SString& name);
    // The file to load for a display scaling factor: for a factor above 1,
    // the first existing variant "stem@<s, three decimals>x.ext", then
    // "stem@<n>x.ext" for n from the factor rounded up down to 2; else, or for
    // a name already holding "@", the name itself.
    static VFoundation::SString GetFilenameAtScaling(float scalingFactor, const VFoundation::SString& name);
    // PNG for "png", JPEG (over black) for "jpg" or "jpeg", in any case; false
    // for any other extension or an image without a platform image.
    static bool SaveImage(const VFoundation::SString& path, VFoundation::VObjectRef<VImage>& image);

    // The folder relative image names are resolved against (empty until set).
    static const VFoundation::SString& DefaultImageResourcePath();
    static void SetDefaultImageResourcePath(const VFoundation::SString& path);

    // On: an empty cache unless one exists. Off: the cache lets go of every
    // image (those held elsewhere live on).
    static void SetCacheEnabled(bool enabled);
    // The first cached image loaded from exactly that file name, or null.
    static VFoundation::VObjectRef<VImage> FindImageInCacheWithName(const VFoundation::SString& name);
    // Appends the image when caching is on and no cached image has that file name.
    static void AddNamedImageToCache(const VFoundation::SString& name, const VFoundation::VObjectRef<VImage>& image);

    // The display scaling factor variants are chosen for; nothing changes it.
    static float ms_scalingFactor;

    // SetPlatformHandle with the surface, then the name.
    void InitalizeImage(cairo_surface_t* surface, const VFoundation::SString& name);
    // Frees the present surface and takes over the given reference; a non-null
    // one sets width and height, null leaves them as they were.
    void SetPlatformHandle(cairo_surface_t* surface);
    // Every live graphics context forgets what it cached for this image, then
    // the surface is released.
    void FreeMemory();

    cairo_surface_t* GetPlatformHandle() const noexcept { return m_platformImage; }
    const VFoundation::SString& GetName() const noexcept { return m_name; }
    void SetName(const VFoundation::SString& name) { m_name = name; }
    unsigned GetWidth() const noexcept { return m_width > 0 ? static_cast<unsigned>(m_width) : 0u; }
    unsigned GetHeight() const noexcept { return m_height > 0 ? static_cast<unsigned>(m_height) : 0u; }
    bool IsEmpty() const noexcept { return m_platformImage == nullptr; }

    // The premultiplied ARGB word at (x, y); 0 outside the picture or without one.
    uint32_t GetPixel(unsigned x, unsigned y) const noexcept;
    // The part of the rectangle inside the picture takes the colour.
    void FillRect(unsigned x, unsigned y, unsigned width, unsigned height, uint32_t argb) noexcept;

private:
    // Every loaded image, searched from the front; it never evicts. Null
    // while caching is off.
    static VFoundation::VObjectRef<VFoundation::VObjectArrayTmpl<VImage>> ms_imageCache;
    static bool ms_cacheEnabled;
    static VFoundation::SString* ms_defaultImageResourcePath;

    cairo_surface_t* m_platformImage = nullptr;
    VFoundation::SString m_name;
    int32_t m_width = 0;
    int32_t m_height = 0;
};

} // namespace VCtrl
