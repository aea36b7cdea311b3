/*
 * Compares a drawn image with a stored PNG pixel by pixel, or rewrites the PNG when the
 * environment asks for it. MatchesGolden checks the mode first, then that the golden exists, can
 * be read and has the same size, and only then the pixels. Each failure is returned as an
 * assertion result with its own message.
 */
#include "GoldenImage.h"

#include <cairo.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <sstream>

namespace VCtrl::TestSupport {

namespace {

// Rows are stride bytes apart, which may be more than 4 * width. The offset is widened before
// multiplying so that a large y * stride can't overflow int. Callers flush a drawn surface first,
// as cairo requires before direct pixel access.
uint32_t PixelOf(cairo_surface_t* surface, int x, int y)
{
    const unsigned char* data = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    return *reinterpret_cast<const uint32_t*>(data + static_cast<ptrdiff_t>(y) * stride + 4 * x);
}

} // namespace

// Unset, empty and "0" mean no; any other value, even "false", means yes.
bool UpdatingGoldens()
{
    const char* value = std::getenv("TORVA_UPDATE_GOLDENS");
    return value && *value && std::string(value) != "0";
}

bool WriteImagePNG(const VImage& image, const std::string& path)
{
    cairo_surface_t* surface = image.GetPlatformHandle();
    if (!surface) return false;
    cairo_surface_flush(surface);
    return cairo_surface_write_to_png(surface, path.c_str()) == CAIRO_STATUS_SUCCESS;
}

::testing::AssertionResult MatchesGolden(const VImage& image, const std::string& folder, const std::string& name,
                                         int tolerance)
{
    const std::string path = folder + "/" + name;
    // This mode succeeds without comparing anything, so a pass here only says that the file was
    // written.
    if (UpdatingGoldens())
    {
        std::filesystem::create_directories(folder);
        if (!WriteImagePNG(image, path)) return ::testing::AssertionFailure() << "could not write " << path;
        return ::testing::AssertionSuccess();
    }
    cairo_surface_t* actual = image.GetPlatformHandle();
    if (!actual) return ::testing::AssertionFailure() << "the image has no pixels";
    cairo_surface_flush(actual);
    if (!std::filesystem::exists(path))
        return ::testing::AssertionFailure() << path << " is missing: run scripts/update-goldens";
    // Cairo reports a failed load through the surface's status, never as a null pointer, so the
    // status is checked before the size.
    cairo_surface_t* golden = cairo_image_surface_create_from_png(path.c_str());
    ::testing::AssertionResult result = ::testing::AssertionSuccess();
    if (cairo_surface_status(golden) != CAIRO_STATUS_SUCCESS)
        result = ::testing::AssertionFailure() << path << " is not a readable PNG";
    else if (cairo_image_surface_get_width(golden) != cairo_image_surface_get_width(actual) ||
             cairo_image_surface_get_height(golden) != cairo_image_surface_get_height(actual))
        result = ::testing::AssertionFailure()
                 << name << ": golden is " << cairo_image_surface_get_width(golden) << " x "
                 << cairo_image_surface_get_height(golden) << ", drawn " << cairo_image_surface_get_width(actual)
                 << " x " << cairo_image_surface_get_height(actual);
    else
    {
        // Both are native 32-bit ARGB words (the PNG reader premultiplies).
        const int width = cairo_image_surface_get_width(actual);
        const int height = cairo_image_surface_get_height(actual);
        long differing = 0;
        std::ostringstream first;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
            {
                const uint32_t a = PixelOf(actual, x, y);
                const uint32_t g = PixelOf(golden, x, y);
                // Each 8-bit channel, alpha included, is held to the tolerance on its own. With
                // tolerance 2, drawn 0x80 against golden 0x82 passes, while 0x83 counts as
                // different.
                for (int shift = 0; shift < 32; shift += 8)
                {
                    const int ca = static_cast<int>((a >> shift) & 0xFF);
                    const int cg = static_cast<int>((g >> shift) & 0xFF);
                    if (std::abs(ca - cg) > tolerance)
                    {
                        // Only the first differing pixel in row order is described; later ones
                        // just add to the count.
                        if (differing == 0)
                            first << " first at (" << x << ", " << y << "): drawn 0x" << std::hex << a << ", golden 0x"
                                  << g << std::dec;
                        ++differing;
                        // One channel out of range is enough: leaving the loop keeps the count in
                        // pixels, not channels.
                        break;
                    }
                }
            }
        if (differing > 0)
        {
            // The bare name is relative, so the picture goes to the working directory instead of
            // the golden folder.
            WriteImagePNG(image, name);
            result = ::testing::AssertionFailure() << name << ": " << differing << " pixels differ by more than "
                                                   << tolerance << "/255;" << first.str() << " (drawn picture written to "
                                                   << std::filesystem::absolute(name).string() << ")";
        }
    }
    // Reached by every branch after the load, error surfaces included. The actual surface is the
    // image's handle and isn't released here.
    cairo_surface_destroy(golden);
    return result;
}

} // namespace VCtrl::TestSupport
