/*
 * Converts between PNG or JPEG files and premultiplied 32-bit pixels. For decoding, the leading
 * bytes choose the codec, the header's size is checked, the sink supplies the buffer, and the rows
 * are packed into native ARGB words. For encoding, PNG divides the alpha back out of each word and
 * JPEG drops it. Fatal libjpeg errors, and libpng errors while decoding, come back by longjmp to a
 * setjmp in the working frame, which then frees its resources by hand. A sink's buffer may already
 * be partly filled when decoding returns false.
 */
#include "PlatformImages.h"

#include "PlatformFiles.h"

#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// libjpeg's header needs the standard types first.
#include <jpeglib.h>
#include <png.h>

namespace VFoundation {

namespace Platform {

namespace {

bool SizeAllowed(uint32_t width, uint32_t height)
{
    // The area limit can refuse a picture whose sides both pass: 16384 x 4096 is exactly 67108864
    // pixels and allowed, 16384 x 4097 is not.
    return width > 0 && height > 0 && width <= kMaximumImageSide && height <= kMaximumImageSide &&
           static_cast<uint64_t>(width) * height <= kMaximumImagePixels;
}

uint32_t Premultiplied(uint8_t r, uint8_t g, uint8_t b, uint8_t a)
{
    // Adding 127 before dividing rounds to nearest: 200 at alpha 128 gives 25727 / 255 = 100.
    // Alpha 255 leaves a colour as it was and alpha 0 makes it 0.
    auto scale = [a](uint8_t c) { return static_cast<uint32_t>((c * a + 127) / 255); };
    return (static_cast<uint32_t>(a) << 24) | (scale(r) << 16) | (scale(g) << 8) | scale(b);
}

bool IsPNG(const uint8_t* bytes, size_t length)
{
    return length >= 8 && png_sig_cmp(bytes, 0, 8) == 0;
}

bool IsJPEG(const uint8_t* bytes, size_t length)
{
    return length >= 3 && bytes[0] == 0xFF && bytes[1] == 0xD8 && bytes[2] == 0xFF;
}

struct PNGReader
{
    const uint8_t* bytes;
    size_t length;
    size_t offset;
};

void PNGRead(png_structp png, png_bytep out, size_t count)
{
    auto* reader = static_cast<PNGReader*>(png_get_io_ptr(png));
    if (reader->length - reader->offset < count) png_error(png, "truncated");
    std::memcpy(out, reader->bytes + reader->offset, count);
    reader->offset += count;
}

// libpng needs its error handler not to return; this one lands in DecodePNG's setjmp branch, which
// frees the decoder's memory and returns false.
[[noreturn]] void PNGError(png_structp png, png_const_charp)
{
    png_longjmp(png, 1);
}

void PNGWarning(png_structp, png_const_charp) {}

// No object with a destructor lives in this frame: longjmp leaves it.
bool DecodePNG(const uint8_t* bytes, size_t length, IImagePixelSink& sink)
{
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, PNGError, PNGWarning);
    if (!png) return false;
    png_infop info = png_create_info_struct(png);
    if (!info)
    {
        png_destroy_read_struct(&png, nullptr, nullptr);
        return false;
    }
    PNGReader reader{bytes, length, 0};
    png_set_read_fn(png, &reader, PNGRead);
    png_set_user_limits(png, kMaximumImageSide, kMaximumImageSide);
    // Set after setjmp and read after a longjmp, so it must be volatile; otherwise its value in
    // the error branch would be indeterminate. While it is still null, free does nothing.
    png_bytep* volatile rows = nullptr;
    if (setjmp(png_jmpbuf(png)))
    {
        std::free(rows);
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    png_read_info(png, info);
    const png_uint_32 width = png_get_image_width(png, info);
    const png_uint_32 height = png_get_image_height(png, info);
    // The user limits above bound each side only; the pixel count is checked here, before the sink
    // is asked for memory.
    if (!SizeAllowed(width, height)) png_error(png, "too large");
    const int colourType = png_get_color_type(png, info);
    // Everything to 8-bit B, G, R, A: the native ARGB word on this machine.
    // Sixteen bits scale to eight as the values are, without gamma.
    png_set_expand(png);
    png_set_scale_16(png);
    if (colourType == PNG_COLOR_TYPE_GRAY || colourType == PNG_COLOR_TYPE_GRAY_ALPHA) png_set_gray_to_rgb(png);
    png_set_bgr(png);
    png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
    png_set_interlace_handling(png);
    // Applies the transformations requested above, so the row size read next is that of the
    // converted pixels. It has to be four bytes per pixel, since libpng will write straight into
    // the sink's rows.
    png_read_update_info(png, info);
    if (png_get_rowbytes(png, info) != static_cast<size_t>(width) * 4) png_error(png, "layout");
    size_t stride = 0;
    uint8_t* pixels = sink.AllocatePixels(width, height, stride);
    if (!pixels || stride < static_cast<size_t>(width) * 4) png_error(png, "no memory");
    // malloc rather than a vector, because a longjmp out of this frame would run no destructor.
    rows = static_cast<png_bytep*>(std::malloc(sizeof(png_bytep) * height));
    if (!rows) png_error(png, "no memory");
    for (png_uint_32 y = 0; y < height; ++y) rows[y] = pixels + y * stride;
    png_read_image(png, rows);
    // Reads on to the end of the PNG data, so a file cut off after its last pixel still fails.
    png_read_end(png, nullptr);
    std::free(rows);
    rows = nullptr;
    png_destroy_read_struct(&png, &info, nullptr);
    // Premultiplying waits until the whole picture is read, because the passes of an interlaced
    // file come back to the same rows.
    for (uint32_t y = 0; y < height; ++y)
    {
        uint8_t* row = pixels + y * stride;
        for (uint32_t x = 0; x < width; ++x)
        {
            uint8_t* p = row + x * 4;
            const uint32_t word = Premultiplied(p[2], p[1], p[0], p[3]);
            std::memcpy(p, &word, 4);
        }
    }
    return true;
}

// manager has to stay the first member: libjpeg hands back only a pointer to it, and JPEGErrorExit
// casts that to the whole struct to reach jump.
struct JPEGError
{
    jpeg_error_mgr manager;
    std::jmp_buf jump;
};

[[noreturn]] void JPEGErrorExit(j_common_ptr info)
{
    std::longjmp(reinterpret_cast<JPEGError*>(info->err)->jump, 1);
}

void JPEGQuiet(j_common_ptr, int) {}

// A progressive file of endless scans would take the editor's time forever.
constexpr int kMaximumJPEGScans = 1000;

// Ends a decode whose scan number has reached 1001, by the same jump as a fatal libjpeg error. The
// is_decompressor test comes first because only then is the cast valid.
void JPEGProgress(j_common_ptr info)
{
    if (info->is_decompressor &&
        reinterpret_cast<j_decompress_ptr>(info)->input_scan_number > kMaximumJPEGScans)
        JPEGErrorExit(info);
}

// No object with a destructor lives in this frame: longjmp leaves it.
bool DecodeJPEG(const uint8_t* bytes, size_t length, IImagePixelSink& sink)
{
    jpeg_decompress_struct info;
    JPEGError error;
    jpeg_progress_mgr progress;
    std::memset(&progress, 0, sizeof progress);
    progress.progress_monitor = JPEGProgress;
    info.err = jpeg_std_error(&error.manager);
    error.manager.error_exit = JPEGErrorExit;
    error.manager.emit_message = JPEGQuiet;
    if (setjmp(error.jump))
    {
        jpeg_destroy_decompress(&info);
        return false;
    }
    jpeg_create_decompress(&info);
    // Set after jpeg_create_decompress, which clears the struct and would wipe an earlier pointer.
    info.progress = &progress;
    jpeg_mem_src(&info, bytes, static_cast<unsigned long>(length));
    jpeg_read_header(&info, TRUE);
    if (!SizeAllowed(info.image_width, info.image_height))
    {
        jpeg_destroy_decompress(&info);
        return false;
    }
    // Has to follow jpeg_read_header, which fills in a default. Grey and YCbCr files are
    // converted; a colour space libjpeg cannot turn into RGB, such as CMYK, ends in the error
    // branch.
    info.out_color_space = JCS_RGB;
    jpeg_start_decompress(&info);
    size_t stride = 0;
    uint8_t* pixels = sink.AllocatePixels(info.output_width, info.output_height, stride);
    if (!pixels || stride < static_cast<size_t>(info.output_width) * 4 || info.output_components != 3)
    {
        jpeg_destroy_decompress(&info);
        return false;
    }
    // The row lives in the decoder's pool, so the error path frees it too.
    JSAMPARRAY row = (*info.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&info), JPOOL_IMAGE,
                                               info.output_width * 3, 1);
    while (info.output_scanline < info.output_height)
    {
        const JDIMENSION y = info.output_scanline;
        if (jpeg_read_scanlines(&info, row, 1) != 1) break;
        uint8_t* out = pixels + y * stride;
        for (JDIMENSION x = 0; x < info.output_width; ++x)
        {
            const uint32_t word = Premultiplied(row[0][x * 3], row[0][x * 3 + 1], row[0][x * 3 + 2], 255);
            std::memcpy(out + x * 4, &word, 4);
        }
    }
    // A truncated file warns and pads with grey; take it as the error it is.
    const bool complete = info.output_scanline == info.output_height && error.manager.num_warnings == 0;
    if (complete) jpeg_finish_decompress(&info);
    const bool clean = complete && error.manager.num_warnings == 0;
    jpeg_destroy_decompress(&info);
    return clean;
}

uint32_t WordAt(const uint8_t* pixels, size_t stride, uint32_t x, uint32_t y)
{
    uint32_t word;
    std::memcpy(&word, pixels + y * stride + x * 4, 4);
    return word;
}

} // namespace

bool ReadImageFile(const std::string& path, std::vector<uint8_t>& bytes)
{
    if (ReadRegularFile(path, kMaximumImageFileBytes, false, bytes) == ReadFileResult::kRead && !bytes.empty())
        return true;
    bytes.clear();
    return false;
}

bool DecodeImage(const uint8_t* bytes, size_t length, IImagePixelSink& sink)
{
    if (!bytes) return false;
    if (IsPNG(bytes, length)) return DecodePNG(bytes, length, sink);
    if (IsJPEG(bytes, length)) return DecodeJPEG(bytes, length, sink);
    return false;
}

bool EncodePNG(const std::string& path, const uint8_t* pixels, uint32_t width, uint32_t height, size_t stride)
{
    if (!pixels || !SizeAllowed(width, height) || stride < static_cast<size_t>(width) * 4) return false;
    std::vector<uint8_t> straight(static_cast<size_t>(width) * height * 4);
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < width; ++x)
        {
            const uint32_t word = WordAt(pixels, stride, x, y);
            const uint32_t a = word >> 24;
            uint8_t* out = straight.data() + (static_cast<size_t>(y) * width + x) * 4;
            auto unscale = [a](uint32_t c) {
                // Alpha 0 holds no colour to recover and would divide by zero, so it becomes
                // black.
                if (a == 0) return uint8_t{0};
                // Rounds to nearest: 100 at alpha 128 gives 25564 / 128 = 199, so a 200 that was
                // premultiplied to 100 comes back one lower. A colour above its alpha, such as 200
                // at alpha 100, would give 510 and is held at 255.
                const uint32_t v = (c * 255 + a / 2) / a;
                return static_cast<uint8_t>(v > 255 ? 255 : v);
            };
            out[0] = unscale((word >> 16) & 0xFF);
            out[1] = unscale((word >> 8) & 0xFF);
            out[2] = unscale(word & 0xFF);
            out[3] = static_cast<uint8_t>(a);
        }
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = width;
    image.height = height;
    image.format = PNG_FORMAT_RGBA;
    // A row stride of 0 tells libpng that the rows are packed, as they are in straight, whatever
    // stride the caller's pixels have.
    const bool ok = png_image_write_to_file(&image, path.c_str(), 0, straight.data(), 0, nullptr) != 0;
    png_image_free(&image);
    if (!ok) std::remove(path.c_str());
    return ok;
}

namespace {

// No object with a destructor lives in this frame: longjmp leaves it.
bool WriteJPEG(FILE* file, const uint8_t* pixels, uint32_t width, uint32_t height, size_t stride, int quality)
{
    jpeg_compress_struct info;
    JPEGError error;
    info.err = jpeg_std_error(&error.manager);
    error.manager.error_exit = JPEGErrorExit;
    error.manager.emit_message = JPEGQuiet;
    if (setjmp(error.jump))
    {
        jpeg_destroy_compress(&info);
        return false;
    }
    jpeg_create_compress(&info);
    jpeg_stdio_dest(&info, file);
    info.image_width = width;
    info.image_height = height;
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    // Needs the input colour space set above and resets the quality, so it stands between the two.
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, quality < 1 ? 1 : (quality > 100 ? 100 : quality), TRUE);
    jpeg_start_compress(&info, TRUE);
    JSAMPARRAY row =
        (*info.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&info), JPOOL_IMAGE, width * 3, 1);
    while (info.next_scanline < height)
    {
        const uint32_t y = info.next_scanline;
        // Premultiplied colour is the colour over black.
        for (uint32_t x = 0; x < width; ++x)
        {
            const uint32_t word = WordAt(pixels, stride, x, y);
            row[0][x * 3] = static_cast<JSAMPLE>((word >> 16) & 0xFF);
            row[0][x * 3 + 1] = static_cast<JSAMPLE>((word >> 8) & 0xFF);
            row[0][x * 3 + 2] = static_cast<JSAMPLE>(word & 0xFF);
        }
        jpeg_write_scanlines(&info, row, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    return true;
}

} // namespace

bool EncodeJPEG(const std::string& path, const uint8_t* pixels, uint32_t width, uint32_t height, size_t stride,
                int quality)
{
    if (!pixels || !SizeAllowed(width, height) || stride < static_cast<size_t>(width) * 4) return false;
    // Opened only after the arguments pass, so a refused call leaves an existing file untouched;
    // once it is open, the old content is gone.
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return false;
    bool ok = WriteJPEG(file, pixels, width, height, stride, quality);
    // The flush and the close stand left of && so that they run even after a failed write; a full
    // disk may show only here.
    ok = (std::fflush(file) == 0) && ok;
    ok = (std::fclose(file) == 0) && ok;
    if (!ok) std::remove(path.c_str());
    return ok;
}

} // namespace Platform

} // namespace VFoundation
