/*
 * Translates between typed text and port values for a gain control and a Q control, each on its
 * own curved law. For each converter the two directions are inverses, so a change to one formula
 * needs the same change in the other. Incoming text goes through Trimmed before it is parsed, and
 * outgoing text through CopyText, which respects the caller's buffer size.
 */
#include "VConvertSSL.h"

#include "VDSPNumberText.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace VDSP {

V_IMPLEMENT_CLASS(VConvertSSLDecibel, VDSPPortConvert)
V_IMPLEMENT_CLASS(VConvertSSLQ, VDSPPortConvert)

VConvertSSLDecibel::VConvertSSLDecibel(VClass* cls) : VDSPPortConvert(cls ? cls : VConvertSSLDecibel::TheClass()) {}
VConvertSSLDecibel::~VConvertSSLDecibel() = default;
const char* VConvertSSLDecibel::GetTypeName() const { return "dB"; }
const char* VConvertSSLDecibel::GetTypeDescription() const { return "(gain)"; }

VConvertSSLQ::VConvertSSLQ(VClass* cls) : VDSPPortConvert(cls ? cls : VConvertSSLQ::TheClass()) {}
VConvertSSLQ::~VConvertSSLQ() = default;
const char* VConvertSSLQ::GetTypeName() const { return "Q"; }
const char* VConvertSSLQ::GetTypeDescription() const { return "(quality)"; }

namespace {

// Scales the arctangent so that 20 dB sits at 1: atan(20 / 8) is about 1.19029. Both directions
// share it.
constexpr double kSlope = 1.19029;

// The text without white space at either end, in upper case.
void Trimmed(StringFixed<64>& out, const char* text)
{
    StringFixed<64> copy;
    CopyTextForParsing(copy, text, false);
    const char* s = copy.CString();
    size_t begin = 0, end = std::strlen(s);
    while (begin < end && IsWhiteSpaceChar(s[begin])) ++begin;
    while (end > begin && IsWhiteSpaceChar(s[end - 1])) --end;
    char buffer[64];
    size_t n = 0;
    // Stops at 63 characters to leave room for the terminator. Upper case lets a typed "-oo" match
    // the "-OO" test later on.
    for (size_t i = begin; i < end && n < sizeof buffer - 1; ++i)
        buffer[n++] = static_cast<char>(std::toupper(static_cast<unsigned char>(s[i])));
    buffer[n] = '\0';
    out.Set(buffer);
}

// At most size - 1 characters, always terminated.
void CopyText(const char* text, char* buffer, int size)
{
    if (!buffer || size < 1) return;
    std::snprintf(buffer, static_cast<size_t>(size), "%s", text);
}

} // namespace

// A value of 0 gives 0 dB and 1 gives about 20 dB. The tangent has its pole near a value of 1.32,
// so values must stay inside that on either side.
double VConvertSSLDecibel::DecibelsOf(float value) noexcept { return 8.0 * std::tan(kSlope * value); }

float VConvertSSLDecibel::ConvertFromText(const char* text, float, ConvertType) const
{
    StringFixed<64> t;
    Trimmed(t, text);
    // Only the first three characters are compared, so "-oo dB" as written by ConvertToText is
    // recognised too. The -144 dB used for it becomes a value of about -1.273.
    const double d = (std::strncmp(t.CString(), "-OO", 3) == 0 || std::strncmp(t.CString(), "-00", 3) == 0)
                         ? -144.0
                         : static_cast<double>(ConvertFromTextExpression(t.CString()));
    return static_cast<float>(std::atan(d * 0.125) / kSlope);
}

void VConvertSSLDecibel::ConvertToText(float value, char* buffer, int size, float, ConvertType) const
{
    const float d = static_cast<float>(DecibelsOf(value));
    char text[64];
    // Values very near zero get a plain "0 dB", which also avoids a text such as "-0.0000 dB".
    if (d < -144.0f)
        std::snprintf(text, sizeof text, "-oo dB");
    else if (std::fabs(d) < 1e-8f)
        std::snprintf(text, sizeof text, "0 dB");
    else
        std::snprintf(text, sizeof text, "%0.4f dB", static_cast<double>(d));
    CopyText(text, buffer, size);
}

float VConvertSSLQ::ConvertFromText(const char* text, float, ConvertType) const
{
    StringFixed<64> t;
    Trimmed(t, text);
    const double q = ConvertFromTextExpression(t.CString());
    // The floor keeps the logarithm finite for zero or negative input, and the comparison sends
    // NaN there as well. Q 1 gives 0, Q 0.5 about 0.693, and the floor about 13.8.
    return static_cast<float>(-std::log(q > 1e-6 ? q : 1e-6));
}

void VConvertSSLQ::ConvertToText(float value, char* buffer, int size, float, ConvertType) const
{
    char text[64];
    std::snprintf(text, sizeof text, "%0.4f", std::exp(-static_cast<double>(value)));
    CopyText(text, buffer, size);
}

} // namespace VDSP
