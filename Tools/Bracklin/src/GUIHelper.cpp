/*
 * Turns constants, durations and byte counts into display text for the panels. The two static
 * pointers start null and are filled in from elsewhere; Translate works before that and gives
 * empty text, while the converters use neither pointer.
 */
#include "GUIHelper.h"

#include "Language.h"

#include <cmath>
#include <cstdint>
#include <limits>

using VFoundation::SString;
using VFoundation::VString;

Language* GUIHelper::ms_language = nullptr;

VFoundation::VString GUIHelper::Translate(const char* constant)
{
    return ms_language ? ms_language->ConvertConstantToString(constant) : VFoundation::VString("");
}
BracklinDialog* GUIHelper::ms_dialog = nullptr;

VString GUIHelper::ConvertTimeToString(double seconds)
{
    // Negating the comparison sends NaN here too, along with zero and negative times.
    if (!(seconds > 0.0)) return VString("Calculating...");
    // Beyond this the count would not fit; nobody waits that long.
    constexpr double kLongest = 9.0e15;
    // Clamped before the cast, since converting an out-of-range double or infinity to an integer
    // is undefined.
    const int64_t ms = static_cast<int64_t>(std::min(seconds * 1000.0, kLongest));
    const long long d = ms / 86400000;
    const long long h = (ms / 3600000) % 24;
    const long long m = (ms / 60000) % 60;
    const long long s = (ms / 1000) % 60;
    if (d >= 2) return VString(SString::WithFormat<64>("About %lld days", d));
    if (d == 1) return VString(SString::WithFormat<64>("About %lld days and %lld hours", d, h + (m > 30 ? 1 : 0)));
    // The next smaller unit rounds up only above 30: 5400 s (1 h 30 min) gives 1 hours, 5460 s
    // gives 2.
    if (h > 0) return VString(SString::WithFormat<64>("About %lld hours", h + (m > 30 ? 1 : 0)));
    if (m > 0) return VString(SString::WithFormat<64>("About %lld minutes", m + (s > 30 ? 1 : 0)));
    return VString(SString::WithFormat<64>("About %lld seconds", static_cast<long long>(seconds)));
}

VString GUIHelper::ConvertBytesToString(double done, double total)
{
    constexpr double kMB = 1048576.0;
    constexpr double kGB = 1073741824.0;
    if (total > 1024.0 * kMB) return VString(SString::WithFormat<64>("%0.1f/%0.1f GB", done / kGB, total / kGB));
    if (total > 0.0) return VString(SString::WithFormat<64>("%0.1f/%0.1f MB", done / kMB, total / kMB));
    return VString(SString::WithFormat<64>("%0.1f/? MB", done / kMB));
}
