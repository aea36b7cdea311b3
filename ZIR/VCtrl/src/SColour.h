#pragma once
// An RGBA colour of four integers, each kept within 0 .. 255, its text forms
// (a registered colour name, "#RRGGBB", or "r, g, b, a" as stored in files)
// and the lighten, darken, hue and saturation changes styles make of it.
// Editor thread where a text names a registered colour.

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
    // trunc(alpha * 255), kept within 0 .. 255.
    void fSetAlpha(float alpha);

    // Each of red, green and blue moves toward 255 (or 0) by 1 - 1 / (1 + amount);
    // alpha stays.
    void Lighten(float amount);
    void Darken(float amount);
    SColour GetLighterCopy(float amount) const;
    SColour GetDarkerCopy(float amount) const;
    // Alpha becomes trunc(factor * 255).
    SColour GetAlphaCopy(float factor) const;
    SColour GetHueShiftedCopy(float degrees) const;

    // Hue and saturation on a circle of 359 units; each sets the hue or the
    // saturation outright (the old one plays no part) and makes the colour opaque.
    void fSetH(float hue);
    void HueShift(float degrees);
    void fSetS(float saturation);

    // Hue, lightness and saturation, in this order, each within 0 .. 1.
    static void ConvertRGBToHLS(const SColour& colour, float& hue, float& lightness, float& saturation);
    // Alpha stays.
    static void ConvertHLSToRGB(SColour& colour, float& hue, float& lightness, float& saturation);

    // true: "%d, %d, %d, %d" of red, green, blue and alpha (the stored form);
    // false: "0x%x" of the packed red + 256 green + 65536 blue.
    VFoundation::SString GetAsString(bool components) const;
    // First rule that applies: the exact name of a registered colour (its four
    // components); "0x"/"#" hexadecimal (0xRRGGBB, alpha 255); up to four
    // comma-separated components, brackets and "r:", "g:", "b:", "a:" allowed
    // (a missing alpha is 255). Never fails: what cannot be read reads 0.
    void SetWithString(const VFoundation::SString& text);

    bool operator==(const SColour& other) const;
    bool operator!=(const SColour& other) const { return !(*this == other); }

private:
    // Red, green and blue from the hue-sector factors of value `top` (0 .. 255).
    void SetFromSector(float x, float saturation, float top);

    int m_red;
    int m_green;
    int m_blue;
    int m_alpha;
};

} // namespace VCtrl
