/*
 * Converts numbers to display text and typed text back to numbers. On the way out, f2s writes
 * fixed-point digits, and time2s and note2s build on it. On the way in, NextNonNumberPos finds
 * where a number ends, NextConvertFromTextSI applies a suffix or exponent, and
 * ConvertFromTextExpression chains such numbers with operators. Positions are passed along as byte
 * indices into the same text.
 */
#include "VDSPNumberText.h"

#include "VDSPTextConvert.h"

#include <cmath>
#include <cstdint>
#include <cstring>

namespace VDSP {

namespace {

// Covers exponents 0 to 16, the range to which f2s clamps its decimals.
constexpr double kPowersOfTen[17] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7, 1e8,
                                     1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15, 1e16};

char LowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// Needs a size of at least 1. The text is cut to fit, so a size of 3 gives "+b" and returns 2.
int WriteBig(char* buffer, int size, bool negative)
{
    const int room = (size < 64 ? size : 64) - 1;
    const char* big = negative ? "-big" : "+big";
    const int n = room < 4 ? room : 4;
    std::memcpy(buffer, big, static_cast<size_t>(n));
    buffer[n] = '\0';
    return n;
}

} // namespace

bool IsWhiteSpaceChar(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

void CopyTextForParsing(StringFixed<64>& out, const char* text, bool stripWhiteSpace)
{
    out.Clear();
    if (!text) return;
    // The limit counts characters read, not characters kept, so stripped white space uses up part
    // of it too.
    for (int i = 0; i < StringFixed<64>::kCapacity && text[i] != '\0'; ++i)
        if (!stripWhiteSpace || !IsWhiteSpaceChar(text[i])) out.Append(text[i]);
}

int FindIgnoringCase(const char* text, const char* word)
{
    if (!text || !word) return -1;
    const size_t n = std::strlen(text);
    const size_t m = std::strlen(word);
    if (m > n) return -1;
    // Tries each start at which the word still fits. An empty word matches at 0.
    for (size_t p = 0; p + m <= n; ++p)
    {
        size_t k = 0;
        while (k < m && LowerAscii(text[p + k]) == LowerAscii(word[k])) ++k;
        if (k == m) return static_cast<int>(p);
    }
    return -1;
}

// An empty prefix matches any text. The test for the terminator stops the scan when the text is
// shorter than the prefix.
bool HasPrefixIgnoringCase(const char* text, const char* prefix)
{
    if (!text || !prefix) return false;
    for (; *prefix; ++prefix, ++text)
        if (*text == '\0' || LowerAscii(*text) != LowerAscii(*prefix)) return false;
    return true;
}

int f2s(char* buffer, int size, double value, int decimals, bool plus)
{
    if (!buffer || size <= 0) return 0;
    const int d = decimals < 0 ? 0 : (decimals > 16 ? 16 : decimals);
    // Works on a scaled integer: 3.14159 with 2 decimals becomes 314. Halves round upward, so -2.5
    // with no decimals gives -2, and a small negative such as -0.004 with 2 decimals prints as
    // 0.00 without a minus sign.
    const double scaled = std::floor(value * kPowersOfTen[d] + 0.5);
    // Beyond the 64-bit range (and for a value that is no number) the text is big.
    if (!(scaled > -9.2e18 && scaled < 9.2e18)) return WriteBig(buffer, size, scaled < 0);
    // The range check above makes this cast and the negation below well defined.
    const int64_t n = static_cast<int64_t>(scaled);
    uint64_t magnitude = n < 0 ? static_cast<uint64_t>(-n) : static_cast<uint64_t>(n);

    // Digits are stored lowest first and padded with zeros to d + 1 places, so there is a digit
    // before the point: 0.05 with 2 decimals is 5, padded to 005, printed as 0.05.
    char digits[32];
    int count = 0;
    do
    {
        digits[count++] = static_cast<char>('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0);
    while (count < d + 1) digits[count++] = '0';

    char text[40];
    int length = 0;
    if (n < 0)
        text[length++] = '-';
    else if (plus)
        text[length++] = '+';
    for (int i = count - 1; i >= 0; --i)
    {
        text[length++] = digits[i];
        // Index d holds the units digit, so the point follows it.
        if (i == d && d > 0) text[length++] = '.';
    }
    text[length] = '\0';

    const int room = size < 64 ? size : 64;
    // A number that does not fit is replaced as a whole, because a shortened one would read as a
    // different value. "123.45" in 5 bytes becomes "+big".
    if (length + 1 > room) return WriteBig(buffer, size, n < 0);
    std::memcpy(buffer, text, static_cast<size_t>(length) + 1);
    return length;
}

void time2s(StringFixed<64>& text, double seconds, bool exact)
{
    const int decimals = exact ? 8 : 2;
    char number[64];
    // The unit is chosen before rounding: 0.25 gives "250.00 ms", 1.5 gives "1.50 s", and 0.999999
    // gives "1000.00 ms".
    if (seconds >= 1.0)
    {
        f2s(number, sizeof number, seconds, decimals, false);
        text.Set(number);
        text.Append(" s");
    }
    else
    {
        f2s(number, sizeof number, seconds * 1000.0, decimals, false);
        text.Set(number);
        text.Append(" ms");
    }
}

void note2s(StringFixed<64>& text, double note, bool /*flag*/)
{
    static const char* const notenamestr[24] = {" C", "C#", " D", "D#", " E", " F", "F#", " G",
                                                "G#", " A", "A#", " B", " C", "C#", " D", "D#",
                                                " E", " F", "F#", " G", "G#", " A", "A#", " B"};
    // Halves round away from zero, so 2.5 gives 3 and -2.5 gives -3.
    double rounded = note < 0 ? std::ceil(note - 0.5) : std::floor(note + 0.5);
    // NaN and huge values become note 0, since casting them to an integer would be undefined.
    if (!(rounded > -9.0e18 && rounded < 9.0e18)) rounded = 0.0;
    const int64_t n = static_cast<int64_t>(rounded);
    // The remainder runs from -11 to 11, so adding 12 keeps the index within 1 to 23 of the
    // doubled table. Note 61 gives index 13, "C#", and note -1 gives index 11, " B".
    text.Append(notenamestr[n % 12 + 12]);
    char octave[64];
    // Counts the space left plus the terminator, so the octave text cannot overrun the string it
    // is appended to.
    const int room = StringFixed<64>::kCapacity - text.Length() + 1;
    if (room > 0)
    {
        f2s(octave, room, static_cast<double>(n / 12), 0, false);
        text.Append(octave);
    }
}

// Skips blanks, a sign, digits with an optional fraction, and trailing blanks. For "12.5 k" it
// returns 5, the position of the k. With no digits it returns the start, which is how callers see
// that nothing was read.
int NextNonNumberPos(int position, const char* text)
{
    if (!text || position < 0) return position;
    const int start = position;
    int p = position;
    while (IsBlank(text[p])) ++p;
    if (text[p] == '+' || text[p] == '-') ++p;
    bool anyDigit = false;
    while (IsDigit(text[p]))
    {
        ++p;
        anyDigit = true;
    }
    // A point counts only with a digit after it, so "3." stops at the point while ".5" is
    // accepted.
    if (text[p] == '.' && IsDigit(text[p + 1]))
    {
        ++p;
        while (IsDigit(text[p])) ++p;
        anyDigit = true;
    }
    if (!anyDigit) return start;
    while (IsBlank(text[p])) ++p;
    return p;
}

namespace {

// The plain number between two positions (sign, digits, point), read in the C
// locale; no exponent part.
double NumberBetween(const char* text, int from, int to)
{
    char number[80];
    int length = 0;
    // Copies at most 79 characters, leaving room for the terminator, and drops the rest.
    for (int i = from; i < to && length < static_cast<int>(sizeof number) - 1; ++i) number[length++] = text[i];
    number[length] = '\0';
    return ParseLeadingNumber(number);
}

bool ExponentFollows(const char* text, int p)
{
    while (IsBlank(text[p])) ++p;
    if (text[p] == '+' || text[p] == '-') ++p;
    if (text[p] == '.') ++p;
    return IsDigit(text[p]);
}

} // namespace

float NextConvertFromTextSI(int position, int& next, const char* text)
{
    if (!text || position < 0)
    {
        next = position;
        return 0.0f;
    }
    const int p = NextNonNumberPos(position, text);
    const double number = p > position ? NumberBetween(text, position, p) : 0.0;
    double multiplier = 1.0;
    // Assumes a one-character suffix, so "2.5k" gives 2500 with next at 4. Cases without a suffix
    // set next back to p. Letter case matters for some: m is a thousandth, M a million.
    next = p + 1;
    switch (text[p])
    {
    case '%': multiplier = 0.01; break;
    case 'k':
    case 'K': multiplier = 1e3; break;
    case 'M': multiplier = 1e6; break;
    case 'G': multiplier = 1e9; break;
    case 'T': multiplier = 1e12; break;
    case 'P': multiplier = 1e15; break;
    case 'Z': multiplier = 1e21; break;
    case 'Y': multiplier = 1e24; break;
    case 'm': multiplier = 1e-3; break;
    case 'u': multiplier = 1e-6; break;
    case 'n': multiplier = 1e-9; break;
    case 'p': multiplier = 1e-12; break;
    case 'f': multiplier = 1e-15; break;
    case 'a': multiplier = 1e-18; break;
    case 'z': multiplier = 1e-21; break;
    case 'y': multiplier = 1e-24; break;
    case 'e':
    case 'E':
        if (ExponentFollows(text, p + 1))
        {
            // The exponent is read as a number itself, so "1e-3" takes "-3" and ends at 4, and a
            // fractional exponent works through pow.
            const int end = NextNonNumberPos(p + 1, text);
            multiplier = std::pow(10.0, NumberBetween(text, p + 1, end));
            next = end;
        }
        else
            next = p; // a lone "e" leaves the number alone
        break;
    default: next = p; break;
    }
    return static_cast<float>(number * multiplier);
}

// Evaluates strictly from left to right without precedence, so "2+3*4" gives 20.
float ConvertFromTextExpression(const char* text)
{
    if (!text) return 0.0f;
    int next = 0;
    float value = NextConvertFromTextSI(0, next, text);
    const int length = static_cast<int>(std::strlen(text));
    for (;;)
    {
        // A next of 0 means the text did not start with a number or suffix, so the value 0 is
        // returned.
        if (next <= 0 || next > length) return value;
        int i = next;
        while (IsBlank(text[i])) ++i;
        const char c = text[i];
        if (c != '*' && c != '+' && c != '-' && c != '/' && c != '^' && c != 't' && c != 'd') return value;
        // Stops at a decibel unit, so "-6 dB" gives -6 and the d is not taken as a factor.
        if (c == 'd' && (text[i + 1] == 'b' || text[i + 1] == 'B')) return value;
        if (c == 't')
        {
            // The letters t and d act on the value so far and take no operand: "1/4t" gives about
            // 0.167 and "1/4d" gives 0.375.
            value = value * (2.0f / 3.0f);
            next = i + 1;
            continue;
        }
        if (c == 'd' && text[i + 1] != 'e' && text[i + 1] != 'E')
        {
            value = value * 1.5f;
            next = i + 1;
            continue;
        }
        // The operand may carry its own sign and suffix, so "5--3" gives 8 and "1k+50%" gives
        // 1000.5.
        const float operand = NextConvertFromTextSI(i + 1, next, text);
        switch (c)
        {
        case '*': value = value * operand; break;
        case '+': value = value + operand; break;
        case '-': value = value - operand; break;
        case '/':
            // Division by zero, which includes a missing operand, leaves the value as it was.
            if (operand != 0.0f) value = value / operand;
            break;
        case '^': value = ::powf(value, operand); break;
        default: break; // "de...": the value stays
        }
    }
}

} // namespace VDSP
