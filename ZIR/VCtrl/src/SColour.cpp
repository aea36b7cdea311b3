#include "SColour.h"

#include <cctype>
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
    const std::string& source = text.StdString();
    if (source.rfind("0x", 0) == 0 || source.rfind("#", 0) == 0)
    {
        const uint32_t value = ReadHex(source[0] == '#' ? source.substr(1) : source);
        iSetRGBA(static_cast<int>((value >> 16) & 0xFF), static_cast<int>((value >> 8) & 0xFF),
                 static_cast<int>(value & 0xFF), 255);
        return;
    }

    std::string work = source;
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

    int values[4] = {0, 0, 0, 255};
    size_t start = 0;
    for (int i = 0; i < 4 && start <= compact.size(); ++i)
    {
        const size_t comma = compact.find(',', start);
        const std::string piece = compact.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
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
