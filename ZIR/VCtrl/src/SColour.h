#pragma once
// An RGBA colour of four integers, each kept within 0 .. 255, and its text
// form as stored in files ("r, g, b, a").

#include "SString.h"

namespace VCtrl {

class SColour
{
public:
    // Opaque black.
    SColour();
    SColour(int red, int green, int blue, int alpha);
    // Each component times 255, truncated toward zero, then kept within 0 .. 255.
    SColour(float red, float green, float blue, float alpha);
    // Packed 0xBBGGRR; alpha 255.
    explicit SColour(unsigned packed);
    // All components 0, then SetWithString.
    explicit SColour(const VFoundation::SString& text);
    SColour(const SColour&) = default;
    SColour& operator=(const SColour&) = default;
    virtual ~SColour() = default;

    int iRed() const { return m_red; }
    int iGreen() const { return m_green; }
    int iBlue() const { return m_blue; }
    int iAlpha() const { return m_alpha; }
    float fRed() const { return static_cast<float>(m_red) / 255.0f; }
    float fGreen() const { return static_cast<float>(m_green) / 255.0f; }
    float fBlue() const { return static_cast<float>(m_blue) / 255.0f; }
    float fAlpha() const { return static_cast<float>(m_alpha) / 255.0f; }

    void iSetRGBA(int red, int green, int blue, int alpha);
    void iSetAlpha(int alpha);

    // true: "%d, %d, %d, %d" of red, green, blue and alpha (the stored form);
    // false: "0x%x" of the packed red + 256 green + 65536 blue.
    VFoundation::SString GetAsString(bool components) const;
    // Reads "0x"/"#" hexadecimal (0xRRGGBB, alpha 255) or up to four
    // comma-separated components, brackets and "r:", "g:", "b:", "a:" allowed
    // (a missing alpha is 255). Every component ends up within 0 .. 255.
    void SetWithString(const VFoundation::SString& text);

    bool operator==(const SColour& other) const;
    bool operator!=(const SColour& other) const { return !(*this == other); }

private:
    int m_red;
    int m_green;
    int m_blue;
    int m_alpha;
};

} // namespace VCtrl
