/*
 * Turns numbers into short display texts in buffers the caller owns. A note length arrives as a
 * base-2 logarithm and is split into a power of two and a remainder in thirds of an octave; the
 * first gives the digits, the second the suffix. Sizes here count characters without the
 * terminator.
 */
#include "VDSPTempo.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace VDSP {

// A width of 0 or less counts as 6 and one above 16 as 16, so the buffer must fit that many
// characters plus the terminator. A number that is too long is replaced, not cut: 1234567 at width
// 6 gives "large".
void long2string(long value, char* buffer, int width, bool padded, bool forcedSign)
{
    const int w = width <= 0 ? 6 : (width > 16 ? 16 : width);
    char text[40];
    if (forcedSign)
    {
        if (padded)
            std::snprintf(text, sizeof text, "%+*li", w - 1, value);
        else
            std::snprintf(text, sizeof text, "%+li", value);
    }
    else
    {
        if (padded)
            std::snprintf(text, sizeof text, "%*li", w, value);
        else
            std::snprintf(text, sizeof text, "%li", value);
    }
    if (static_cast<int>(std::strlen(text)) > w) std::strcpy(text, forcedSign ? "+large" : "large");
    const size_t length = std::min(std::strlen(text), static_cast<size_t>(w));
    std::memcpy(buffer, text, length);
    buffer[length] = '\0';
}

namespace {

double RoundByTruncation(double a) { return a < 0 ? std::trunc(a - 0.5) : std::trunc(a + 0.5); }

void CopyCut(char* buffer, int size, const char* text)
{
    if (!buffer || size < 0) return;
    const size_t length = std::min(std::strlen(text), static_cast<size_t>(size));
    std::memcpy(buffer, text, length);
    buffer[length] = '\0';
}

} // namespace

void VTempo::BeatPowerToString(char* buffer, int size, double power, bool exact, double limit)
{
    if (!buffer || size < 0) return;
    if (power <= -limit)
    {
        if (size >= 1) CopyCut(buffer, size - 1, "0");
        else buffer[0] = '\0';
        return;
    }
    // One work buffer per thread: texts are made on the main thread, and a
    // second thread asking must not tear the first one's text.
    thread_local char s_work[32];
    // With power -1.667, a is -3.667, c rounds to -4 and f is 1, so d is 1: the suffix is "t", c
    // moves up to -3 and the text is "1/8t".
    const double a = power - 2.0;
    double c = RoundByTruncation(a);
    const double f = (a - c) * 3.0;
    const double d = RoundByTruncation(f);

    int length = 0;
    if (!exact && (std::fabs(f + 1.0) <= 0.1 || std::fabs(f) <= 0.1 || std::fabs(f - 1.0) <= 0.1))
        s_work[length++] = '=';
    const char* suffix = "";
    if (d == 1.0)
    {
        suffix = "t";
        c += 1.0;
    }
    else if (d == -1.0)
    {
        suffix = "d";
        c -= 1.0;
    }
    // Tested only after the suffix has moved c: a = -0.667 rounds to -1 but ends at 0, giving "1t"
    // and not "1/1t".
    if (c < 0)
    {
        s_work[length++] = '1';
        s_work[length++] = '/';
        c = -c;
    }
    const float valueOfC = std::exp2(static_cast<float>(c));
    // Far beyond any note length the text is "large" rather than an overflow.
    const long rounded = valueOfC < 9.0e18f ? static_cast<long>(valueOfC + 0.5f) : LONG_MAX;
    char number[17];
    long2string(rounded, number, 16, false, false);
    const size_t room = sizeof s_work - 1 - static_cast<size_t>(length);
    const size_t digits = std::min(std::strlen(number), room);
    std::memcpy(s_work + length, number, digits);
    length += static_cast<int>(digits);
    for (const char* p = suffix; *p && length < static_cast<int>(sizeof s_work) - 1; ++p) s_work[length++] = *p;
    s_work[length] = '\0';
    CopyCut(buffer, size, s_work);
}

} // namespace VDSP
