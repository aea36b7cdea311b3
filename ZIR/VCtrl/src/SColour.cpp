/*
 * Stores a colour as four integers from 0 to 255 and converts it to and from floats, packed
 * integers, hue-based forms and text. Setters clamp their input, and the colour arithmetic cuts
 * fractions off instead of rounding. The hue and saturation setters both rebuild the colour
 * through SetFromSector, which also makes it opaque. Text is tried as a colour name first, then as
 * hexadecimal, then as a list of decimal components.
 */
#include "SColour.h"

#include "VColour.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>

using VFoundation::SString;

namespace VCtrl {

namespace {

int Clamp(int value)
{
    return value < 0 ? 0 : (value > 255 ? 255 : value);
}

int FromFloat(float value)
{
    const float scaled = value * 255.0f;
    if (!(scaled > 0.0f)) return 0; // NaN too
    if (scaled >= 255.0f) return 255;
    // The fraction is dropped, so 0.5 gives 127.
    return static_cast<int>(scaled);
}

// In the manner of a stream set to hexadecimal; too large gives the largest
// 32-bit value, nothing readable gives 0.
uint32_t ReadHex(const std::string& text)
{
    std::istringstream in(text);
    unsigned long long value = 0;
    in >> std::hex >> value;
    if (in.fail())
    {
        // A value too large sets failbit and the largest value.
        return value == 0 ? 0u : 0xFFFFFFFFu;
    }
    return value > 0xFFFFFFFFull ? 0xFFFFFFFFu : static_cast<uint32_t>(value);
}

// Truncation after float arithmetic: a product that is an integer in exact
// arithmetic (128 / 255 * 255) must not land just below it.
int Truncate(double value)
{
    if (!(value > 0.0)) return 0;
    if (value >= 255.0) return 255;
    return static_cast<int>(value + 1e-9);
}

} // namespace

SColour::SColour() : m_red(0), m_green(0), m_blue(0), m_alpha(255) {}

SColour::SColour(int red, int green, int blue, int alpha)
    : m_red(Clamp(red)), m_green(Clamp(green)), m_blue(Clamp(blue)), m_alpha(Clamp(alpha))
{
}

SColour::SColour(float red, float green, float blue, float alpha)
    : m_red(FromFloat(red)), m_green(FromFloat(green)), m_blue(FromFloat(blue)), m_alpha(FromFloat(alpha))
{
}

// Red sits in the lowest byte: 0x112233 gives red 0x33, green 0x22 and blue 0x11. The top byte is
// ignored and alpha is 255.
SColour::SColour(unsigned packed)
    : m_red(static_cast<int>(packed & 0xFF)), m_green(static_cast<int>((packed >> 8) & 0xFF)),
      m_blue(static_cast<int>((packed >> 16) & 0xFF)), m_alpha(255)
{
}

SColour::SColour(const SString& text) : m_red(0), m_green(0), m_blue(0), m_alpha(0)
{
    SetWithString(text);
}

void SColour::iSetRGBA(int red, int green, int blue, int alpha)
{
    m_red = Clamp(red);
    m_green = Clamp(green);
    m_blue = Clamp(blue);
    m_alpha = Clamp(alpha);
}

void SColour::iSetAlpha(int alpha)
{
    m_alpha = Clamp(alpha);
}

void SColour::fSetAlpha(float alpha)
{
    m_alpha = FromFloat(alpha);
}

void SColour::Lighten(float amount)
{
    const double k = 1.0 / (1.0 + static_cast<double>(amount));
    // Shrinks the distance to white by 1 / (1 + amount). Amount 1 halves it, so 100 becomes 177
    // (from 177.5); amount 0 changes nothing. Alpha is kept.
    auto lighter = [k](int c) { return Truncate(255.0 - (255.0 - c) * k); };
    m_red = lighter(m_red);
    m_green = lighter(m_green);
    m_blue = lighter(m_blue);
}

void SColour::Darken(float amount)
{
    const double k = 1.0 / (1.0 + static_cast<double>(amount));
    // Scales towards black by the same factor, so amount 1 turns 100 into 50.
    auto darker = [k](int c) { return Truncate(c * k); };
    m_red = darker(m_red);
    m_green = darker(m_green);
    m_blue = darker(m_blue);
}

SColour SColour::GetLighterCopy(float amount) const
{
    SColour copy(*this);
    copy.Lighten(amount);
    return copy;
}

SColour SColour::GetDarkerCopy(float amount) const
{
    SColour copy(*this);
    copy.Darken(amount);
    return copy;
}

SColour SColour::GetAlphaCopy(float factor) const
{
    SColour copy(*this);
    // The factor replaces the alpha and is not multiplied into it: 0.5 gives 127 whatever the
    // colour had before.
    copy.fSetAlpha(factor);
    return copy;
}

SColour SColour::GetHueShiftedCopy(float degrees) const
{
    SColour copy(*this);
    copy.HueShift(degrees);
    return copy;
}

// Rebuilds the colour from a hue counted in sixths of the circle, a saturation from 0 to 1 and the
// largest channel on the 0 to 255 scale. With x 1.5, saturation 1 and top 200, the sector is 1 and
// f is 0.5, so q is 0.5 and the result is 100, 200, 0.
void SColour::SetFromSector(float x, float saturation, float top)
{
    const double xd = x;
    const int sector = static_cast<int>(std::trunc(xd));
    const double f = xd - sector;
    const double s = saturation;
    const double p = 1.0 - s, q = 1.0 - f * s, t = 1.0 - (1.0 - f) * s;
    double r = 0, g = 0, b = 0;
    switch (sector)
    {
    case 0: r = 1; g = t; b = p; break;
    case 1: r = q; g = 1; b = p; break;
    case 2: r = p; g = 1; b = t; break;
    case 3: r = p; g = q; b = 1; break;
    case 4: r = t; g = p; b = 1; break;
    case 5: r = 1; g = p; b = q; break;
    // A sector outside 0 to 5 leaves all three channels at 0, which is opaque black.
    default: break;
    }
    m_red = Truncate(r * top);
    m_green = Truncate(g * top);
    m_blue = Truncate(b * top);
    m_alpha = 255;
}

void SColour::fSetH(float hue)
{
    const int top = std::max({m_red, m_green, m_blue});
    const int bottom = std::min({m_red, m_green, m_blue});
    const float saturation = top > 0 ? static_cast<float>(top - bottom) / static_cast<float>(top) : 0.0f;
    // The factor 359 keeps hue 1 inside the last sector, at about 5.98; with 360 it would reach
    // sector 6 and come out black. A grey has saturation 0 and stays as it is, whatever the hue.
    SetFromSector(hue * 359.0f / 60.0f, saturation, static_cast<float>(top));
}

void SColour::HueShift(float degrees)
{
    // The degrees become the new hue and are not added to the present one: 120 sets hue 1/3
    // whatever the colour was.
    fSetH(degrees / 360.0f);
}

void SColour::fSetS(float saturation)
{
    const int top = std::max({m_red, m_green, m_blue});
    const int bottom = std::min({m_red, m_green, m_blue});
    // A grey has no hue and keeps 0, which is red: grey 128 with saturation 1 becomes 128, 0, 0.
    double hue = 0.0;
    if (top > 0 && top != bottom)
    {
        const double d = (top - bottom) / 255.0;
        const double r = m_red / 255.0, g = m_green / 255.0, b = m_blue / 255.0;
        if (top == m_red)
            hue = (g - b) / d;
        else if (top == m_green)
            hue = (b - r) / d + 2.0;
        else
            hue = (r - g) / d + 4.0;
        hue /= 6.0;
        // When red is largest and blue exceeds green, the hue comes out negative and is wrapped
        // round the circle.
        if (hue < 0.0) hue += 1.0;
        // The same 359 scale as in fSetH, so that the sector stays below 6.
        hue *= 359.0;
    }
    SetFromSector(static_cast<float>(hue / 60.0), saturation, static_cast<float>(top));
}

void SColour::ConvertRGBToHLS(const SColour& colour, float& hue, float& lightness, float& saturation)
{
    const double r = colour.m_red / 255.0, g = colour.m_green / 255.0, b = colour.m_blue / 255.0;
    const double top = std::max({r, g, b}), bottom = std::min({r, g, b});
    const double l = (top + bottom) / 2.0;
    const double d = top - bottom;
    lightness = static_cast<float>(l);
    // Greys leave here, since the saturation and hue formulas below divide by quantities that can
    // be zero for them.
    if (d == 0.0)
    {
        hue = saturation = 0.0f;
        return;
    }
    saturation = static_cast<float>(l < 0.5 ? d / (top + bottom) : d / (2.0 - top - bottom));
    auto delta = [top, d](double x) { return ((top - x) / 6.0 + d / 2.0) / d; };
    double h;
    // Exact comparison works because top is a copy of one of these three values. Pure green gives
    // 1/3 + delta(r) - delta(b), and as the deltas are equal the hue is 1/3.
    if (r == top)
        h = delta(b) - delta(g);
    else if (g == top)
        h = 1.0 / 3.0 + delta(r) - delta(b);
    else
        h = 2.0 / 3.0 + delta(g) - delta(r);
    if (h < 0.0) h += 1.0;
    if (h > 1.0) h -= 1.0;
    hue = static_cast<float>(h);
}

void SColour::ConvertHLSToRGB(SColour& colour, float& hue, float& lightness, float& saturation)
{
    const double h = hue, l = lightness, s = saturation;
    if (s == 0.0)
    {
        const int grey = Truncate(l * 255.0);
        colour.m_red = colour.m_green = colour.m_blue = grey;
        return;
    }
    // m2 is the largest channel and m1 the smallest. Hue 1/3, lightness 0.5 and saturation 1 give
    // m2 = 1 and m1 = 0, hence pure green. Alpha is not touched on either path.
    const double m2 = l < 0.5 ? l * (1.0 + s) : l + s - l * s;
    const double m1 = 2.0 * l - m2;
    auto channel = [m1, m2](double x) {
        // Red and blue are read a third of the circle away from the hue, which can leave the range
        // 0 to 1 by up to that much.
        if (x < 0.0) x += 1.0;
        if (x > 1.0) x -= 1.0;
        if (6.0 * x < 1.0) return m1 + (m2 - m1) * 6.0 * x;
        if (2.0 * x < 1.0) return m2;
        if (3.0 * x < 2.0) return m1 + (m2 - m1) * (2.0 / 3.0 - x) * 6.0;
        return m1;
    };
    colour.m_red = Truncate(channel(h + 1.0 / 3.0) * 255.0);
    colour.m_green = Truncate(channel(h) * 255.0);
    colour.m_blue = Truncate(channel(h - 1.0 / 3.0) * 255.0);
}

SString SColour::GetAsString(bool components) const
{
    char text[64];
    if (components)
        std::snprintf(text, sizeof text, "%d, %d, %d, %d", m_red, m_green, m_blue, m_alpha);
    else
        std::snprintf(text, sizeof text, "0x%x", static_cast<unsigned>(m_red + 256 * m_green + 65536 * m_blue));
    return SString(text);
}

void SColour::SetWithString(const SString& text)
{
    // The name table may not exist yet, so its pointer is tested before the lookup.
    if (!text.IsEmpty() && VColour::ms_namedObjects)
    {
        const auto found = VColour::ms_namedObjects->find(text);
        if (found != VColour::ms_namedObjects->end() && found->second)
        {
            const SColour& named = *found->second;
            *this = named;
            return;
        }
    }

    const std::string& source = text.StdString();
    if (source.rfind("0x", 0) == 0 || source.rfind("#", 0) == 0)
    {
        // The stream accepts a 0x prefix but not a #, so the # is cut off. "#FF8000" gives 255,
        // 128, 0.
        const uint32_t value = ReadHex(source[0] == '#' ? source.substr(1) : source);
        iSetRGBA(static_cast<int>((value >> 16) & 0xFF), static_cast<int>((value >> 8) & 0xFF),
                 static_cast<int>(value & 0xFF), 255);
        return;
    }

    std::string work = source;
    // In a text such as "r:10 g:20 b:30 a:40" spaces are the only separators. They must become
    // commas before whitespace is removed, or the numbers would run together as 10203040.
    if (work.find(" g:") != std::string::npos)
        for (char& c : work)
            if (c == ' ') c = ',';
    std::string compact;
    for (char c : work)
    {
        switch (c)
        {
        case '[': case ']': case '{': case '}': case '(': case ')':
        case 'r': case 'g': case 'b': case 'a': case ':':
            continue;
        default:
            break;
        }
        if (std::isspace(static_cast<unsigned char>(c))) continue;
        compact += c;
    }

    // Components left out keep these values: "10, 20" gives 10, 20, 0 and alpha 255, and an empty
    // text gives opaque black.
    int values[4] = {0, 0, 0, 255};
    size_t start = 0;
    for (int i = 0; i < 4 && start <= compact.size(); ++i)
    {
        const size_t comma = compact.find(',', start);
        const std::string piece = compact.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        // Nothing after a final comma counts as left out, so "10,20,30," keeps alpha 255. An empty
        // piece between commas is read as 0.
        if (piece.empty() && comma == std::string::npos && start == compact.size()) break;
        const long value = std::strtol(piece.c_str(), nullptr, 10);
        values[i] = value < 0 ? 0 : (value > 255 ? 255 : static_cast<int>(value));
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    iSetRGBA(values[0], values[1], values[2], values[3]);
}

bool SColour::operator==(const SColour& other) const
{
    return m_red == other.m_red && m_green == other.m_green && m_blue == other.m_blue && m_alpha == other.m_alpha;
}

} // namespace VCtrl
