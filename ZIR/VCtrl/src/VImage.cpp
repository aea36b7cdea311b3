#include "VImage.h"

#include "GraphicsContext.h"
#include "PlatformImages.h"

#include <cairo.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <vector>

using VFoundation::SString;
using VFoundation::VObjectRef;

namespace VCtrl {

V_IMPLEMENT_CLASS(VImage, VFoundation::VObject)

namespace {

SString& ResourcePath()
{
    static SString path;
    return path;
}

// The decoder's pixels go straight into a new surface.
class SurfaceSink : public VFoundation::Platform::IImagePixelSink
{
public:
    ~SurfaceSink() override
    {
        if (m_surface) cairo_surface_destroy(m_surface);
    }
    uint8_t* AllocatePixels(uint32_t width, uint32_t height, size_t& stride) override
    {
        if (m_surface) return nullptr;
        m_surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, static_cast<int>(width), static_cast<int>(height));
        if (cairo_surface_status(m_surface) != CAIRO_STATUS_SUCCESS) return nullptr;
        cairo_surface_flush(m_surface);
        stride = static_cast<size_t>(cairo_image_surface_get_stride(m_surface));
        return cairo_image_surface_get_data(m_surface);
    }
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
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return {};
    std::string extension = path.substr(dot + 1);
    for (char& c : extension)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return extension;
}

} // namespace

VImage::VImage() : VFoundation::VObject(TheClass()) {}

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
    std::string path = name.StdString();
    if (!IsRegularFile(path))
    {
        const std::string& folder = DefaultImageResourcePath().StdString();
        if (folder.empty()) return {};
        path = folder + (folder.back() == '/' ? "" : "/") + name.StdString();
    }
    std::vector<uint8_t> bytes;
    if (!VFoundation::Platform::ReadImageFile(path, bytes)) return {};
    const VFoundation::VData data(bytes.data(), bytes.size());
    return LoadImage(data, SString(path.c_str()));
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
    return ResourcePath();
}

void VImage::SetDefaultImageResourcePath(const SString& path)
{
    ResourcePath() = path;
}

void VImage::InitalizeImage(cairo_surface_t* surface, const SString& name)
{
    SetPlatformHandle(surface);
    m_name = name;
}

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

void VImage::FillRect(unsigned x, unsigned y, unsigned width, unsigned height, uint32_t argb) noexcept
{
    if (!m_platformImage || x >= GetWidth() || y >= GetHeight()) return;
    cairo_surface_flush(m_platformImage);
    uint8_t* data = cairo_image_surface_get_data(m_platformImage);
    const auto stride = static_cast<size_t>(cairo_image_surface_get_stride(m_platformImage));
    const unsigned right = x + std::min(width, GetWidth() - x);
    const unsigned bottom = y + std::min(height, GetHeight() - y);
    for (unsigned row = y; row < bottom; ++row)
        for (unsigned column = x; column < right; ++column)
            std::memcpy(data + row * stride + static_cast<size_t>(column) * 4, &argb, 4);
    cairo_surface_mark_dirty(m_platformImage);
}

} // namespace VCtrl
