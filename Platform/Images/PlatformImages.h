#pragma once
// PNG and JPEG files to and from 32-bit premultiplied ARGB pixels (one native
// 32-bit word per pixel, alpha in the top byte, rows `stride` bytes apart: the
// layout of a Cairo ARGB32 image surface). Images come from outside (skins,
// user style folders, drops from the desktop), so every size is checked before
// memory is taken, and any error or truncation gives false with nothing left
// allocated. Any thread; nothing is shared.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace VFoundation {

namespace Platform {

// Files larger than this are not read.
constexpr uint64_t kMaximumImageFileBytes = 32ull * 1024 * 1024;
// Decoded pictures larger than these are refused before any pixel memory.
constexpr uint32_t kMaximumImageSide = 16384;
constexpr uint64_t kMaximumImagePixels = 64ull * 1024 * 1024;

// Where the decoder puts the pixels: asked once, after the header is checked,
// for a buffer of width x height; null refuses. The sink owns the buffer, also
// when decoding fails afterwards.
class IImagePixelSink
{
public:
    virtual ~IImagePixelSink() = default;
    virtual uint8_t* AllocatePixels(uint32_t width, uint32_t height, size_t& stride) = 0;
};

// The whole file when it is a regular file of at most kMaximumImageFileBytes;
// false for anything else (a folder, a FIFO, a device) without waiting on it.
bool ReadImageFile(const std::string& path, std::vector<uint8_t>& bytes);

// PNG (any colour type, bit depth and interlacing) or JPEG (colour or grey),
// told apart by their signatures. False for anything else.
bool DecodeImage(const uint8_t* bytes, size_t length, IImagePixelSink& sink);

// Writes a PNG with the straight (unpremultiplied) colours of the pixels.
bool EncodePNG(const std::string& path, const uint8_t* pixels, uint32_t width, uint32_t height, size_t stride);
// Writes a JPEG of the picture as it shows over black, at the given quality
// (1 .. 100).
bool EncodeJPEG(const std::string& path, const uint8_t* pixels, uint32_t width, uint32_t height, size_t stride,
                int quality = 90);

} // namespace Platform

} // namespace VFoundation
