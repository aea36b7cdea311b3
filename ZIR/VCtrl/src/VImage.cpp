/*
 * Decodes image files or bytes into cairo ARGB32 surfaces, keeps loaded images in a shared cache,
 * and reads, fills and saves their pixels. Loading by name first picks a file for the current
 * scaling factor, then looks for that file in the cache, and only on a miss reads and decodes it.
 * An image owns one surface, which SetPlatformHandle installs and FreeMemory releases. Code that
 * touches pixels directly flushes the surface first and marks it dirty after writing, as cairo
 * requires. Graphics contexts hold data made from an image, so they are told whenever its pixels
 * change or go.
 */
#include "VImage.h"

#include "GraphicsContext.h"
#include "PlatformImages.h"
#include "VPath.h"

#include <cairo.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <vector>

using VFoundation::SString;
using VFoundation::VObjectRef;

namespace VCtrl {

V_IMPLEMENT_CLASS_WITH_HOOKS(VImage, VFoundation::VObject)

VObjectRef<VFoundation::VObjectArrayTmpl<VImage>> VImage::ms_imageCache;
// Stays off until InitializeClass runs; before that each load by name decodes afresh.
bool VImage::ms_cacheEnabled = false;
float VImage::ms_scalingFactor = 1.0f;
// Made on first use by the getter or the setter, deleted by UninitializeClass.
SString* VImage::ms_defaultImageResourcePath = nullptr;

namespace {

// The decoder's pixels go straight into a new surface.
class SurfaceSink : public VFoundation::Platform::IImagePixelSink
{
public:
    // Frees the surface of a decode that failed part way, or one nobody took.
    ~SurfaceSink() override
    {
        if (m_surface) cairo_surface_destroy(m_surface);
    }
    uint8_t* AllocatePixels(uint32_t width, uint32_t height, size_t& stride) override
    {
        // One surface per sink: a second request is refused, so the first is neither leaked nor
        // replaced while in use.
        if (m_surface) return nullptr;
        m_surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, static_cast<int>(width), static_cast<int>(height));
        // cairo reports failure through an error surface, not a null pointer; it stays in
        // m_surface for the destructor to release.
        if (cairo_surface_status(m_surface) != CAIRO_STATUS_SUCCESS) return nullptr;
        cairo_surface_flush(m_surface);
        stride = static_cast<size_t>(cairo_image_surface_get_stride(m_surface));
        return cairo_image_surface_get_data(m_surface);
    }
    // Ownership passes to the caller. The surface is marked dirty here because the decoder wrote
    // its pixels behind cairo's back.
    cairo_surface_t* Take()
    {
        cairo_surface_t* surface = m_surface;
        m_surface = nullptr;
        if (surface) cairo_surface_mark_dirty(surface);
        return surface;
    }

private:
    cairo_surface_t* m_surface = nullptr;
};

bool IsRegularFile(const std::string& path)
{
    struct stat info;
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

std::string LowerExtension(const std::string& path)
{
    const size_t slash = path.find_last_of('/');
    const size_t dot = path.find_last_of('.');
    // A dot in a folder name is no extension: "skins.v2/icon" gives an empty string, while
    // "skins.v2/Icon.PNG" gives "png".
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return {};
    std::string extension = path.substr(dot + 1);
    for (char& c : extension)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return extension;
}

} // namespace

VImage::VImage() : VFoundation::VObject(TheClass()) {}

// The new pixels are fully transparent, as cairo clears them. A zero or too large side, or a
// failed allocation, leaves an image without a surface, on which GetPixel answers 0 and FillRect
// does nothing.
VImage::VImage(unsigned width, unsigned height) : VFoundation::VObject(TheClass())
{
    if (width == 0 || height == 0 || width > VFoundation::Platform::kMaximumImageSide ||
        height > VFoundation::Platform::kMaximumImageSide)
        return;
    cairo_surface_t* surface =
        cairo_image_surface_create(CAIRO_FORMAT_ARGB32, static_cast<int>(width), static_cast<int>(height));
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS)
    {
        cairo_surface_destroy(surface);
        return;
    }
    SetPlatformHandle(surface);
}

VImage::~VImage()
{
    FreeMemory();
}

// Bypasses the cache. The surface leaves the sink only once the image exists, so each early return
// lets the sink free it.
VObjectRef<VImage> VImage::LoadImage(const VFoundation::VData& bytes, const SString& name)
{
    SurfaceSink sink;
    if (!VFoundation::Platform::DecodeImage(bytes.Bytes(), static_cast<size_t>(bytes.Length()), sink)) return {};
    VObjectRef<VImage> image = NewTyped();
    if (!image) return {};
    image->InitalizeImage(sink.Take(), name);
    return image;
}

VObjectRef<VImage> VImage::LoadImage(const SString& name)
{
    if (name.IsEmpty()) return {};
    // The result need not exist, since the plain name comes back when no scaled file is found;
    // hence the file test that follows.
    SString path = GetFilenameAtScaling(ms_scalingFactor, name);
    if (!IsRegularFile(path.StdString()))
    {
        const SString& folder = DefaultImageResourcePath();
        if (folder.IsEmpty()) return {};
        SString inFolder = folder;
        VFoundation::VPath::AppendPathComponent(inFolder, name);
        path = GetFilenameAtScaling(ms_scalingFactor, inFolder);
        if (!IsRegularFile(path.StdString())) return {};
    }
    if (VObjectRef<VImage> cached = FindImageInCacheWithName(path)) return cached;
    std::vector<uint8_t> bytes;
    if (!VFoundation::Platform::ReadImageFile(path.StdString(), bytes)) return {};
    const VFoundation::VData data(bytes.data(), bytes.size());
    VObjectRef<VImage> image = LoadImage(data, path);
    if (!image) return {};
    // Offered under the name as asked; later look-ups find it by the file it
    // came from.
    AddNamedImageToCache(name, image);
    return image;
}

// The joined path goes through the same search, so if it names no file it is tried again below the
// default folder.
VObjectRef<VImage> VImage::LoadImage(const SString& folder, const SString& name)
{
    SString path = folder;
    VFoundation::VPath::AppendPathComponent(path, name);
    return LoadImage(path);
}

SString VImage::GetFilenameAtScaling(float scalingFactor, const SString& name)
{
    const std::string& text = name.StdString();
    // A factor that is no number counts as below 1.
    if (text.find('@') != std::string::npos || std::fabs(scalingFactor - 1.0f) <= 0.000001f ||
        !(scalingFactor >= 1.0f))
        return name;
    const size_t slash = text.find_last_of('/');
    size_t dot = text.find_last_of('.');
    // Without an extension the suffix goes at the very end of the name.
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) dot = text.size();
    const std::string stem = text.substr(0, dot);
    const std::string extension = text.substr(dot);

    char suffix[64];
    std::snprintf(suffix, sizeof(suffix), "@%0.03fx", static_cast<double>(scalingFactor));
    std::string candidate = stem + suffix + extension;
    if (IsRegularFile(candidate)) return SString(candidate.c_str());
    // Factors beyond any display stay within what an unsigned holds.
    const double ceiling = std::ceil(std::min(static_cast<double>(scalingFactor), 64.0));
    for (unsigned n = static_cast<unsigned>(ceiling); n >= 2; --n)
    {
        std::snprintf(suffix, sizeof(suffix), "@%ux", n);
        candidate = stem + suffix + extension;
        if (IsRegularFile(candidate)) return SString(candidate.c_str());
    }
    return name;
}

void VImage::InitializeClass()
{
    SetCacheEnabled(true);
}

void VImage::UninitializeClass()
{
    delete ms_defaultImageResourcePath;
    ms_defaultImageResourcePath = nullptr;
}

// Enabling twice keeps the entries. Disabling drops the array and its references; images still
// held elsewhere live on.
void VImage::SetCacheEnabled(bool enabled)
{
    ms_cacheEnabled = enabled;
    if (enabled)
    {
        if (!ms_imageCache) ms_imageCache = VFoundation::VObjectArrayTmpl<VImage>::NewTyped();
    }
    else
    {
        ms_imageCache = {};
    }
}

VObjectRef<VImage> VImage::FindImageInCacheWithName(const SString& name)
{
    if (!ms_cacheEnabled || !ms_imageCache) return {};
    for (const VObjectRef<VImage>& image : *ms_imageCache)
        if (image && image->m_name == name) return image;
    return {};
}

void VImage::AddNamedImageToCache(const SString& name, const VObjectRef<VImage>& image)
{
    if (!ms_cacheEnabled || !ms_imageCache || !image) return;
    // The name is only compared here, not stored: the entry is later found by the image's own
    // m_name.
    if (FindImageInCacheWithName(name)) return;
    ms_imageCache->AddObjectTyped(image);
}

bool VImage::SaveImage(const SString& path, VObjectRef<VImage>& image)
{
    const std::string extension = LowerExtension(path.StdString());
    const bool png = extension == "png";
    const bool jpeg = extension == "jpg" || extension == "jpeg";
    if (!png && !jpeg) return false;
    if (!image || !image->m_platformImage) return false;
    cairo_surface_t* surface = image->m_platformImage;
    cairo_surface_flush(surface);
    // The encoders are handed raw rows, so only the four-byte ARGB32 layout is let through.
    if (cairo_image_surface_get_format(surface) != CAIRO_FORMAT_ARGB32) return false;
    const uint8_t* pixels = cairo_image_surface_get_data(surface);
    const auto width = static_cast<uint32_t>(cairo_image_surface_get_width(surface));
    const auto height = static_cast<uint32_t>(cairo_image_surface_get_height(surface));
    const auto stride = static_cast<size_t>(cairo_image_surface_get_stride(surface));
    return png ? VFoundation::Platform::EncodePNG(path.StdString(), pixels, width, height, stride)
               : VFoundation::Platform::EncodeJPEG(path.StdString(), pixels, width, height, stride);
}

const SString& VImage::DefaultImageResourcePath()
{
    if (!ms_defaultImageResourcePath) ms_defaultImageResourcePath = new SString();
    return *ms_defaultImageResourcePath;
}

void VImage::SetDefaultImageResourcePath(const SString& path)
{
    if (!ms_defaultImageResourcePath) ms_defaultImageResourcePath = new SString(path);
    else *ms_defaultImageResourcePath = path;
}

void VImage::InitalizeImage(cairo_surface_t* surface, const SString& name)
{
    SetPlatformHandle(surface);
    m_name = name;
}

// Takes over the caller's reference. Setting the same surface again must return early, or
// FreeMemory would destroy the very surface being kept.
void VImage::SetPlatformHandle(cairo_surface_t* surface)
{
    if (surface == m_platformImage) return;
    FreeMemory();
    m_platformImage = surface;
    if (surface)
    {
        m_width = cairo_image_surface_get_width(surface);
        m_height = cairo_image_surface_get_height(surface);
    }
}

void VImage::FreeMemory()
{
    if (!m_platformImage) return;
    // Every context forgets what it made from these pixels before they go.
    for (GraphicsContext* context : GraphicsContext::ms_graphicsContexts) context->RemoveImageFromCache(*this);
    cairo_surface_destroy(m_platformImage);
    m_platformImage = nullptr;
}

// The word is cairo's premultiplied ARGB in native byte order. Outside the image the answer is 0,
// the same as a transparent pixel.
uint32_t VImage::GetPixel(unsigned x, unsigned y) const noexcept
{
    if (!m_platformImage || x >= GetWidth() || y >= GetHeight()) return 0;
    cairo_surface_flush(m_platformImage);
    const uint8_t* data = cairo_image_surface_get_data(m_platformImage);
    const auto stride = static_cast<size_t>(cairo_image_surface_get_stride(m_platformImage));
    uint32_t word;
    std::memcpy(&word, data + y * stride + static_cast<size_t>(x) * 4, 4);
    return word;
}

// Overwrites without blending, so argb must be premultiplied already: red at alpha 0x80 is
// 0x80800000.
void VImage::FillRect(unsigned x, unsigned y, unsigned width, unsigned height, uint32_t argb) noexcept
{
    if (!m_platformImage || x >= GetWidth() || y >= GetHeight()) return;
    cairo_surface_flush(m_platformImage);
    uint8_t* data = cairo_image_surface_get_data(m_platformImage);
    const auto stride = static_cast<size_t>(cairo_image_surface_get_stride(m_platformImage));
    // Clipped by subtraction so that a huge width cannot wrap: in an image 100 wide, x 95 and
    // width 10 give min(10, 5), so right is 100.
    const unsigned right = x + std::min(width, GetWidth() - x);
    const unsigned bottom = y + std::min(height, GetHeight() - y);
    for (unsigned row = y; row < bottom; ++row)
        for (unsigned column = x; column < right; ++column)
            std::memcpy(data + row * stride + static_cast<size_t>(column) * 4, &argb, 4);
    cairo_surface_mark_dirty(m_platformImage);
    // The contexts' drawing copies show the old pixels: the next draw copies anew.
    for (GraphicsContext* context : GraphicsContext::ms_graphicsContexts) context->RemoveImageFromCache(*this);
}

} // namespace VCtrl
