/*
 * Converts modulation rates between a normalised control value and text, for free rates in hertz
 * and synced rates as note lengths. Value to text asks the modulator for the frequency or entry
 * index and formats the answer; text to value strips the unit and blanks, then inverts the curve
 * or searches the table. The synced functions share one table, built on first use.
 */
#include "QuellixRateConversions.h"

#include "ConversionFunctions.h"
#include "Modulator.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <string>

using VFoundation::SString;

namespace QuellixRateConversions {

namespace {

using Table = std::array<SString, kNumberOfSyncEntries>;

const Table& Entries()
{
    // Three entries per length give 9 x 3 + 8 x 3 = 51, the array's size. The order fixes the
    // index: 24 is "1", 27 is "1/2", 33 is "1/8".
    static const Table table = [] {
        Table t;
        size_t k = 0;
        for (int n : {256, 128, 64, 32, 16, 8, 4, 2, 1})
        {
            t[k++] = SString::WithFormat<32>("%d", n);
            t[k++] = SString::WithFormat<32>("%d D", n);
            t[k++] = SString::WithFormat<32>("%d T", n);
        }
        for (int n : {2, 4, 8, 16, 32, 64, 128, 256})
        {
            t[k++] = SString::WithFormat<32>("1/%d", n);
            t[k++] = SString::WithFormat<32>("1/%d D", n);
            t[k++] = SString::WithFormat<32>("1/%d T", n);
        }
        return t;
    }();
    return table;
}

// Blanks out and upper case: "1/4 d", "1/4D" and "1/4 D" name one entry.
std::string Folded(const std::string& text)
{
    std::string out;
    for (char c : text)
        if (!std::isspace(static_cast<unsigned char>(c))) out.push_back(static_cast<char>(std::toupper(static_cast<unsigned char>(c))));
    return out;
}

// The text without the unit at its end (any case) and without blanks.
std::string WithoutUnit(const SString& text, const char* unit)
{
    std::string s = Folded(text.StdString());
    std::string u = Folded(unit);
    if (s.size() >= u.size() && s.compare(s.size() - u.size(), u.size(), u) == 0) s.resize(s.size() - u.size());
    return s;
}

} // namespace

float FreeRateInHertz(float value) { return Modulator::GetFrequencyInHertz(value, 0.0f, 120.0f); }

SString FreeRateText(float value)
{
    const float hertz = FreeRateInHertz(value);
    return ConversionFunctions::FixedText(hertz, hertz >= 1.0f ? 2 : 5);
}

float FreeRateValue(const SString& text)
{
    const std::string number = WithoutUnit(text, "Hz");
    const double read = ConversionFunctions::ReadNumber(SString(number.c_str()));
    const double hertz = std::clamp(read, 0.00001, 250.0);
    // Undoes the fifth power: 1 Hz gives 99999^0.2, about 10, so about 0.331. The inner max keeps
    // a rounding error at the lowest rate from giving pow a negative base, which would yield NaN.
    const double value = 0.03314454 * std::pow(std::max(hertz * 100000.0 - 1.0, 0.0), 0.2);
    return static_cast<float>(std::clamp(value, 0.0, 1.0));
}

const SString& SyncEntryText(int entry)
{
    static const SString none;
    return entry >= 0 && entry < kNumberOfSyncEntries ? Entries()[static_cast<size_t>(entry)] : none;
}

SString SyncRateText(float value) { return SyncEntryText(Modulator::GetSyncRateIndex(value)); }

float SyncRateValue(const SString& text)
{
    // "1/4 d note" becomes "1/4D" and matches entry 31, giving 0.62.
    const std::string typed = WithoutUnit(text, "note");
    const Table& table = Entries();
    for (size_t k = 0; k < table.size(); ++k)
        if (Folded(table[k].StdString()) == typed) return static_cast<float>(k) / 50.0f;
    return kUnknownSyncValue;
}

} // namespace QuellixRateConversions
