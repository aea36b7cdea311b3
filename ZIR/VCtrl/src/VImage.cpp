#include "VImage.h"

#include "GraphicsContext.h"

#include <algorithm>

namespace VCtrl {

V_IMPLEMENT_CLASS(VImage, VFoundation::VObject)

VImage::VImage() : VFoundation::VObject(TheClass()) {}

VImage::VImage(unsigned width, unsigned height)
    : VFoundation::VObject(TheClass()), m_width(width), m_height(height),
      m_pixels(static_cast<size_t>(width) * height, 0u)
{
}

VImage::~VImage()
{
    // Every context forgets what it made from these pixels before they go.
    for (GraphicsContext* context : GraphicsContext::ms_graphicsContexts) context->RemoveImageFromCache(*this);
}

uint32_t VImage::GetPixel(unsigned x, unsigned y) const noexcept
{
    if (x >= m_width || y >= m_height) return 0;
    return m_pixels[static_cast<size_t>(y) * m_width + x];
}

void VImage::FillRect(unsigned x, unsigned y, unsigned width, unsigned height, uint32_t argb) noexcept
{
    if (x >= m_width || y >= m_height) return;
    const unsigned right = x + std::min(width, m_width - x);
    const unsigned bottom = y + std::min(height, m_height - y);
    for (unsigned row = y; row < bottom; ++row)
        std::fill(m_pixels.begin() + static_cast<std::ptrdiff_t>(static_cast<size_t>(row) * m_width + x),
                  m_pixels.begin() + static_cast<std::ptrdiff_t>(static_cast<size_t>(row) * m_width + right), argb);
}

} // namespace VCtrl
