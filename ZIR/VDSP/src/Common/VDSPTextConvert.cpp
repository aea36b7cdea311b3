/*
 * Converts between numbers and text without regard to the process locale, so a decimal point stays
 * a point. The converter classes are thin fronts: both output classes go through
 * FormatGeneralNumber with their own precision, and both input classes go through
 * ParseNumberWithDivisor.
 */
#include "VDSPTextConvert.h"

#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <locale.h>

namespace VDSP {

namespace {

locale_t CLocale()
{
    // Created once on first use and kept for the life of the process.
    static const locale_t s_locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return s_locale;
}

} // namespace

// Here size includes the terminator, and all size bytes are written. A precision too long for the
// work array makes to_chars fail, which yields an empty text.
void FormatGeneralNumber(double value, int precision, char* buffer, int size)
{
    if (!buffer || size < 1) return;
    char text[64];
    int length = 0;
    if (std::isnan(value))
        length = static_cast<int>(std::strlen(std::strcpy(text, std::signbit(value) ? "-nan" : "nan")));
    else if (std::isinf(value))
        length = static_cast<int>(std::strlen(std::strcpy(text, value < 0 ? "-inf" : "inf")));
    else
    {
        // to_chars with a precision behaves as printf's "%.*g" in the C locale.
        const auto result = std::to_chars(text, text + sizeof text - 1, value, std::chars_format::general,
                                          precision < 0 ? 6 : precision);
        length = result.ec == std::errc() ? static_cast<int>(result.ptr - text) : 0;
    }
    text[length] = '\0';
    // Cut to size - 1 and pad with terminators, as strncpy does.
    std::strncpy(buffer, text, static_cast<size_t>(size - 1));
    buffer[size - 1] = '\0';
}

double ParseLeadingNumber(const char* text, const char** end)
{
    if (!text)
    {
        if (end) *end = text;
        return 0.0;
    }
    char* stop = nullptr;
    const double value = strtod_l(text, &stop, CLocale());
    if (end) *end = stop;
    return value;
}

// "3/4" gives 0.75 and "1/8t" gives 0.125, since characters after a number are ignored. A missing,
// unreadable or zero divisor leaves the first number as it is: "3/" gives 3. Text without a
// leading number counts as 0.
double ParseNumberWithDivisor(const char* text)
{
    if (!text) return 0.0;
    double a = ParseLeadingNumber(text);
    if (const char* slash = std::strchr(text, '/'))
    {
        const double b = ParseLeadingNumber(slash + 1);
        if (b != 0.0) a = a / b;
    }
    return a;
}

void VConvertFloatToText::ConvertToText(float value, char* buffer, int size) const
{
    FormatGeneralNumber(static_cast<double>(value), m_precision, buffer, size);
}

void VConvertDoubleToText::ConvertToText(double value, char* buffer, int size) const
{
    FormatGeneralNumber(value, m_precision, buffer, size);
}

float VConvertTextToFloat::ConvertFromText(const char* text) const
{
    return static_cast<float>(ParseNumberWithDivisor(text));
}

double VConvertTextToDouble::ConvertFromText(const char* text) const
{
    return ParseNumberWithDivisor(text);
}

} // namespace VDSP
