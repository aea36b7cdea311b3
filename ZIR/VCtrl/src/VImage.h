#pragma once
// A picture held by reference: its width, height and pixels, 32-bit ARGB
// premultiplied, one row after another with no padding (the layout of a
// Cairo image surface, which will back it once the toolkit draws). Editor
// thread.

#include "VObject.h"

#include <cstdint>
#include <vector>

namespace VCtrl {

class VImage : public VFoundation::VObject
{
public:
    V_DECLARE_CLASS(VImage)

    // Empty: no pixels.
    VImage();
    // Every pixel transparent.
    VImage(unsigned width, unsigned height);
    ~VImage() override;

    unsigned GetWidth() const noexcept { return m_width; }
    unsigned GetHeight() const noexcept { return m_height; }
    bool IsEmpty() const noexcept { return m_pixels.empty(); }
    // 0 outside the picture.
    uint32_t GetPixel(unsigned x, unsigned y) const noexcept;
    const uint32_t* GetPixels() const noexcept { return m_pixels.data(); }
    uint32_t* GetPixels() noexcept { return m_pixels.data(); }
    // The part of the rectangle inside the picture takes the colour.
    void FillRect(unsigned x, unsigned y, unsigned width, unsigned height, uint32_t argb) noexcept;

private:
    unsigned m_width = 0;
    unsigned m_height = 0;
    std::vector<uint32_t> m_pixels;
};

} // namespace VCtrl
