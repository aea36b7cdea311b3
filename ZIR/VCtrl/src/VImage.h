#pragma once
// A picture held by reference: its platform image (a Cairo ARGB32 image
// surface, premultiplied, owned), the name it was loaded under and its size
// in pixels. Decoding and saving go through Platform/Images; a damaged or
// hostile file gives an empty reference. Editor thread.

#include "SString.h"
#include "VData.h"
#include "VObject.h"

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
    // The file of that name as given, else inside DefaultImageResourcePath();
    // only regular files of at most 32 MiB are read. Empty when none decodes.
    static VFoundation::VObjectRef<VImage> LoadImage(const VFoundation::SString& name);
    // PNG for "png", JPEG (over black) for "jpg" or "jpeg", in any case; false
    // for any other extension or an image without a platform image.
    static bool SaveImage(const VFoundation::SString& path, VFoundation::VObjectRef<VImage>& image);

    // The folder relative image names are resolved against (empty until set).
    static const VFoundation::SString& DefaultImageResourcePath();
    static void SetDefaultImageResourcePath(const VFoundation::SString& path);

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
    cairo_surface_t* m_platformImage = nullptr;
    VFoundation::SString m_name;
    int32_t m_width = 0;
    int32_t m_height = 0;
};

} // namespace VCtrl
