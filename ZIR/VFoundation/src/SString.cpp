/*
 * Wraps a std::string in a value type with searching, editing, comparison, number, path and UTF-8
 * operations. The text lives in m_text; m_utf16Cache is a separately owned array that
 * FreeUTF16Buffer releases, which the destructor and Clear rely on. File-local helpers do the byte
 * work, so case folding, white space and digits mean ASCII regardless of locale, while C library
 * calls that depend on a locale are given CLocale. Mutating methods edit in place and return
 * *this, and most CopyWith methods run the matching mutator on a copy. Path methods hand the
 * string to VPath.
 */
#include "SString.h"

#include "VObject.h"
#include "VPath.h"

#include <charconv>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <locale.h>
#include <strings.h>

namespace VFoundation {

namespace {

// Byte classes of the POSIX locale; bytes 0x80..0xFF belong to none.
inline bool IsSpace(char c)
{
    // Tab, line feed, vertical tab, form feed and carriage return are contiguous in ASCII, so one
    // range test covers all five.
    return c == ' ' || (c >= '\t' && c <= '\r');
}

inline bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

inline char ToUpper(char c)
{
    // Only ASCII letters change. Bytes of a multi-byte UTF-8 sequence pass through untouched, so
    // changing case keeps both the length and the validity of the text.
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

inline char ToLower(char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// Made once; uselocale() with it makes formatting and parsing independent
// of whatever locale the host application has set.
locale_t CLocale()
{
    // A function-local static is initialised on first use, so a static initialiser elsewhere that
    // gets here before s_warmCLocale still receives a finished locale.
    static const locale_t s_locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return s_locale;
}

// Creating the locale early keeps a first call on the audio thread free of
// allocation.
[[maybe_unused]] const locale_t s_warmCLocale = CLocale();

// Unsigned byte ordering of two byte ranges; shorter is lesser on a tie.
int CompareBytes(const char* a, size_t na, const char* b, size_t nb)
{
    const size_t common = na < nb ? na : nb;
    if (common != 0)
    {
        const int r = std::memcmp(a, b, common);
        if (r != 0) return r;
    }
    if (na == nb) return 0;
    return na < nb ? -1 : 1;
}

// Both ranges must hold at least n bytes; callers compare lengths first. Embedded NULs are
// compared like other bytes.
bool BytesEqualIgnoringCase(const char* a, const char* b, size_t n)
{
    for (size_t i = 0; i < n; ++i)
        if (ToUpper(a[i]) != ToUpper(b[i])) return false;
    return true;
}

// Returns the byte offset of the first match at or after start, or -1. An empty or null sub is
// never found, unlike std::string::find, which reports an empty pattern as a match.
int FindSub(const std::string& text, const char* sub, size_t subLength, unsigned int start, bool ignoreCase)
{
    if (sub == nullptr) return -1;
    const size_t length = text.size();
    if (start > length || subLength == 0 || subLength > length) return -1;
    // The bound keeps each comparison inside the text: with 5 bytes of text and a sub of 2, the
    // last offset tried is 3.
    for (size_t i = start; i + subLength <= length; ++i)
    {
        const bool match = ignoreCase ? BytesEqualIgnoringCase(text.data() + i, sub, subLength)
                                      : std::memcmp(text.data() + i, sub, subLength) == 0;
        if (match) return static_cast<int>(i);
    }
    return -1;
}

// Digit runs with a leading zero compare as fractions: left-aligned.
int CompareLeftAligned(const char* a, const char* b)
{
    for (;; ++a, ++b)
    {
        const bool da = IsDigit(*a), db = IsDigit(*b);
        if (!da && !db) return 0;
        if (!da) return -1;
        if (!db) return 1;
        if (*a < *b) return -1;
        if (*a > *b) return 1;
    }
}

// Plain digit runs compare by value: the longer run wins, else the first
// differing digit.
int CompareRightAligned(const char* a, const char* b)
{
    // Holds the verdict of the first differing digit, used only if both runs end together. For
    // "12" against "9" it becomes -1 on the first digit, but the second step finds a digit only in
    // a and returns 1, so 12 sorts after 9.
    int bias = 0;
    for (;; ++a, ++b)
    {
        const bool da = IsDigit(*a), db = IsDigit(*b);
        if (!da && !db) return bias;
        if (!da) return -1;
        if (!db) return 1;
        if (bias == 0)
        {
            if (*a < *b) bias = -1;
            else if (*a > *b) bias = 1;
        }
    }
}

} // namespace

// ---------------------------------------------------------------------------
// Construction and assignment

SString::SString() = default;

// Reserves room only; the string is still empty. An integer argument is therefore a size here,
// whereas assigning an int writes its decimal text.
SString::SString(unsigned int capacity)
{
    m_text.reserve(capacity);
}

// The UTF-16 buffer is not taken along: the copy starts with a null cache, so two objects never
// delete the same array.
SString::SString(const SString& other)
    : m_text(other.m_text)
{
}

SString::SString(SString&& other) noexcept
    : m_text(std::move(other.m_text))
    , m_utf16Cache(other.m_utf16Cache)
    , m_utf16Length(other.m_utf16Length)
{
    // A moved-from std::string holds an unspecified value, so it is cleared to make other reliably
    // empty. Nulling its cache pointer leaves this object as the sole owner; otherwise both
    // destructors would delete the array.
    other.m_text.clear();
    other.m_utf16Cache = nullptr;
    other.m_utf16Length = 0;
}

SString::SString(const std::string& text)
    : m_text(text)
{
}

SString::SString(std::string&& text) noexcept
    : m_text(std::move(text))
{
}

SString::SString(const char* text)
{
    if (text) m_text = text;
}

SString::SString(const char* text, unsigned int n)
{
    m_text.reserve(n);
    // strnlen stops at n, so text needs no terminator within its first n bytes. An earlier NUL
    // ends the copy.
    if (text) m_text.assign(text, strnlen(text, n));
}

SString::~SString()
{
    FreeUTF16Buffer();
}

SString& SString::operator=(char c)
{
    // Always gives a one-byte string, even for '\0', which is stored as an embedded NUL and not
    // treated as empty.
    m_text.assign(1, c);
    return *this;
}

SString& SString::operator=(const char* text)
{
    if (text == nullptr) m_text.clear();
    else m_text = text; // std::string handles a source inside itself
    return *this;
}

SString& SString::operator=(const SString& other)
{
    if (this != &other) m_text = other.m_text;
    return *this;
}

// Swaps instead of discarding: other ends up with this object's former text and cache, and frees
// that cache in its own destructor. Unlike after move construction, other is not necessarily empty
// afterwards.
SString& SString::operator=(SString&& other) noexcept
{
    if (this != &other)
    {
        m_text.swap(other.m_text);
        std::swap(m_utf16Cache, other.m_utf16Cache);
        std::swap(m_utf16Length, other.m_utf16Length);
    }
    return *this;
}

SString& SString::operator=(const std::string& text)
{
    m_text = text;
    return *this;
}

SString& SString::operator=(std::string&& text) noexcept
{
    m_text = std::move(text);
    return *this;
}

SString& SString::operator=(int value)
{
    // The longest value, "-2147483648", takes 11 characters. to_chars writes no terminator, so
    // result.ptr marks the end of the text.
    char buffer[16];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    m_text.assign(buffer, result.ptr);
    return *this;
}

SString& SString::operator=(float value)
{
    // Eight significant digits hide the widening error: 0.1f becomes about 0.1000000015 as a
    // double and still prints as "0.1".
    return *this = static_cast<double>(value);
}

SString& SString::operator=(double value)
{
    // Same text as %.8g in the POSIX locale.
    char buffer[40];
    // Trailing zeros are dropped and large values switch to an exponent: 0.5 gives "0.5" and
    // 1234567890 gives "1.2345679e+09". The buffer easily holds sign, eight digits, point and
    // exponent.
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 8);
    m_text.assign(buffer, result.ptr);
    return *this;
}

SString& SString::Set(const char* text, unsigned int n)
{
    if (text == nullptr)
    {
        m_text.clear();
        return *this;
    }
    m_text.assign(text, ::strnlen(text, n));
    return *this;
}

void SString::Clear()
{
    m_text.clear();
    FreeUTF16Buffer();
}

// Only ever shortens. The cut is counted in bytes, so it can fall inside a multi-byte UTF-8
// sequence.
SString& SString::Truncate(unsigned int n)
{
    if (n < m_text.size()) m_text.resize(n);
    return *this;
}

// Const because the cache fields are mutable. Resetting the pointer makes repeated calls harmless,
// such as Clear followed by the destructor.
void SString::FreeUTF16Buffer() const
{
    delete[] m_utf16Cache;
    m_utf16Cache = nullptr;
    m_utf16Length = 0;
}

// ---------------------------------------------------------------------------
// Access and substrings

char SString::GetCharAtIndex(unsigned int i) const
{
    // An index past the end reads as NUL, which a caller cannot tell apart from a NUL stored in
    // the text.
    return i < m_text.size() ? m_text[i] : '\0';
}

SString SString::CopyLeft(unsigned int n) const
{
    return SString(m_text.substr(0, n));
}

SString SString::CopyRight(unsigned int n) const
{
    const size_t length = m_text.size();
    // The test comes before the subtraction because length - n would wrap for n > length: asking
    // for 5 bytes of a 3-byte string returns all 3.
    return SString(n >= length ? m_text : m_text.substr(length - n));
}

void SString::CopyLeft(unsigned int n, SString& out) const
{
    // The result is complete before out is assigned, so out may be this same string.
    out = CopyLeft(n);
}

void SString::CopyRight(unsigned int n, SString& out) const
{
    out = CopyRight(n);
}

SString SString::CopyMid(unsigned int start, unsigned int count) const
{
    // A start past the end gives the empty string rather than throwing.
    if (start > m_text.size()) return SString();
    return SString(m_text.substr(start, count));
}

// ---------------------------------------------------------------------------
// Searching

int SString::GetIndexOfChar(char c, unsigned int start, bool forward) const
{
    const size_t length = m_text.size();
    if (forward)
    {
        for (size_t i = start; i < length; ++i)
            if (m_text[i] == c) return static_cast<int>(i);
        return -1;
    }
    if (length == 0) return -1;
    // A start past the end is pulled back to the last byte. The empty text was handled above,
    // since length - 1 would wrap.
    size_t i = start < length ? start : length - 1;
    for (;; --i)
    {
        if (m_text[i] == c) return static_cast<int>(i);
        // The index is unsigned, so the end test must come after looking at index 0 and before the
        // decrement, which would wrap.
        if (i == 0) return -1;
    }
}

int SString::GetIndexOfCharReverse(char c) const
{
    const size_t pos = m_text.rfind(c);
    return pos == std::string::npos ? -1 : static_cast<int>(pos);
}

int SString::GetIndexOfSubString(const SString& sub, unsigned int start) const
{
    return FindSub(m_text, sub.m_text.data(), sub.m_text.size(), start, false);
}

int SString::GetIndexOfSubString(const char* sub, unsigned int start) const
{
    return FindSub(m_text, sub, sub ? std::strlen(sub) : 0, start, false);
}

int SString::GetIndexOfSubStringIgnoringCase(const SString& sub, unsigned int start) const
{
    return FindSub(m_text, sub.m_text.data(), sub.m_text.size(), start, true);
}

int SString::GetIndexOfSubStringIgnoringCase(const char* sub, unsigned int start) const
{
    return FindSub(m_text, sub, sub ? std::strlen(sub) : 0, start, true);
}

// ---------------------------------------------------------------------------
// Prefixes, suffixes, case

bool SString::HasPrefix(const char* prefix, bool ignoreCase) const
{
    // A null prefix counts as empty and therefore matches every string; HasSuffix treats null the
    // same way.
    if (prefix == nullptr) return true;
    const size_t n = std::strlen(prefix);
    if (n > m_text.size()) return false;
    return ignoreCase ? BytesEqualIgnoringCase(m_text.data(), prefix, n)
                      : std::memcmp(m_text.data(), prefix, n) == 0;
}

bool SString::HasPrefix(const SString& prefix, bool ignoreCase) const
{
    const size_t n = prefix.m_text.size();
    if (n > m_text.size()) return false;
    return ignoreCase ? BytesEqualIgnoringCase(m_text.data(), prefix.m_text.data(), n)
                      : std::memcmp(m_text.data(), prefix.m_text.data(), n) == 0;
}

bool SString::HasSuffix(const char* suffix, bool ignoreCase) const
{
    if (suffix == nullptr) return true;
    const size_t n = std::strlen(suffix);
    if (n > m_text.size()) return false;
    const char* tail = m_text.data() + (m_text.size() - n);
    return ignoreCase ? BytesEqualIgnoringCase(tail, suffix, n) : std::memcmp(tail, suffix, n) == 0;
}

SString& SString::DeletePrefix(const char* prefix)
{
    // The null test is needed here although HasPrefix accepts null: it would answer true, and
    // strlen would then read a null pointer. At most one occurrence goes, so "aab" without "a" is
    // "ab".
    if (prefix && HasPrefix(prefix, false)) m_text.erase(0, std::strlen(prefix));
    return *this;
}

SString& SString::DeletePrefix(const SString& prefix)
{
    if (HasPrefix(prefix, false)) m_text.erase(0, prefix.m_text.size());
    return *this;
}

SString& SString::DeleteSuffix(const char* suffix)
{
    if (suffix && HasSuffix(suffix, false)) m_text.resize(m_text.size() - std::strlen(suffix));
    return *this;
}

SString& SString::DeleteSuffix(const SString& suffix)
{
    const size_t n = suffix.m_text.size();
    // The length test must come first; without it the start offset would wrap and compare would
    // throw.
    if (n <= m_text.size() && m_text.compare(m_text.size() - n, n, suffix.m_text) == 0)
        m_text.resize(m_text.size() - n);
    return *this;
}

SString SString::CopyWithPrefixRemoved(const SString& prefix) const
{
    SString copy(*this);
    copy.DeletePrefix(prefix);
    return copy;
}

SString SString::CopyWithPrefixRemoved(const char* prefix) const
{
    SString copy(*this);
    copy.DeletePrefix(prefix);
    return copy;
}

SString SString::CopyWithSuffixRemoved(const SString& suffix) const
{
    SString copy(*this);
    copy.DeleteSuffix(suffix);
    return copy;
}

bool SString::IsEqualCaseInsensitive(const SString& other) const
{
    return m_text.size() == other.m_text.size()
        && BytesEqualIgnoringCase(m_text.data(), other.m_text.data(), m_text.size());
}

bool SString::IsEqualCaseInsensitive(const char* other) const
{
    if (other == nullptr) return m_text.empty();
    const size_t n = m_text.size();
    for (size_t i = 0; i < n; ++i)
    {
        // Stopping at the terminator keeps the loop from reading past the end of a shorter other.
        // It also means a text with an embedded NUL never equals a C string.
        if (other[i] == '\0') return false;
        if (ToUpper(other[i]) != ToUpper(m_text[i])) return false;
    }
    // All of this text matched, so the two are equal only if other ends here too: "ab" against
    // "ABC" fails at this point.
    return other[n] == '\0';
}

SString& SString::UpperCase()
{
    for (char& c : m_text) c = ToUpper(c);
    return *this;
}

SString& SString::LowerCase()
{
    for (char& c : m_text) c = ToLower(c);
    return *this;
}

SString SString::CopyWithUpperCase() const
{
    SString copy(*this);
    return copy.UpperCase();
}

SString SString::CopyWithLowerCase() const
{
    SString copy(*this);
    return copy.LowerCase();
}

SString& SString::ReplaceChar(char from, char to)
{
    for (char& c : m_text)
        if (c == from) c = to;
    return *this;
}

SString SString::CopyWithCharReplaced(char from, char to) const
{
    SString copy(*this);
    return copy.ReplaceChar(from, to);
}

// ---------------------------------------------------------------------------
// Concatenation

SString& SString::Append(const char* text)
{
    if (text) m_text.append(text);
    return *this;
}

SString& SString::Append(const SString& text)
{
    m_text.append(text.m_text);
    return *this;
}

SString& SString::Append(char c)
{
    m_text.push_back(c);
    return *this;
}

SString& SString::operator+=(const char* text)
{
    return Append(text);
}

SString& SString::operator+=(const SString& text)
{
    return Append(text);
}

SString& SString::operator<<(const char* text)
{
    return Append(text);
}

SString& SString::operator<<(const SString& text)
{
    return Append(text);
}

SString& SString::operator<<(char c)
{
    return Append(c);
}

SString& SString::operator<<(int value)
{
    char buffer[16];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    m_text.append(buffer, result.ptr);
    return *this;
}

SString SString::CopyWithAppended(const SString& text) const
{
    // Room for both parts is reserved up front, so neither append has to grow the buffer.
    SString copy(static_cast<unsigned int>(m_text.size() + text.m_text.size()));
    copy.m_text.append(m_text).append(text.m_text);
    return copy;
}

SString SString::CopyWithAppended(const char* text) const
{
    const size_t n = text ? std::strlen(text) : 0;
    SString copy(static_cast<unsigned int>(m_text.size() + n));
    copy.m_text.append(m_text).append(text ? text : "", n);
    return copy;
}

SString operator+(const SString& a, const char* b)
{
    return a.CopyWithAppended(b);
}

SString operator+(const SString& a, const SString& b)
{
    return a.CopyWithAppended(b);
}

SString operator+(const char* a, const SString& b)
{
    const size_t n = a ? std::strlen(a) : 0;
    SString result(static_cast<unsigned int>(n + b.GetLength()));
    result.Append(a).Append(b);
    return result;
}

// Edits a separate string and assigns it last, so find or replacement may be the same object as
// text. For "aaa" with "a" replaced by "aa", matches fall at 0, 2 and 4, and the search from 6
// ends with six letters.
void ReplaceStringInPlace(SString& text, const SString& find, const SString& replacement)
{
    const std::string& search = find.StdString();
    if (search.empty() || text.StdString().find(search) == std::string::npos) return;
    std::string result = text.StdString();
    for (size_t at = result.find(search); at != std::string::npos;
         at = result.find(search, at + replacement.StdString().size()))
        result.replace(at, search.size(), replacement.StdString());
    text = SString(std::move(result));
}

// ---------------------------------------------------------------------------
// Comparison

bool SString::operator==(const SString& other) const
{
    return m_text.size() == other.m_text.size()
        && std::memcmp(m_text.data(), other.m_text.data(), m_text.size()) == 0;
}

bool SString::operator==(const char* other) const
{
    // Null compares as the empty string in all the C-string operators: only an empty text equals
    // it, nothing is less, and each non-empty text is greater.
    if (other == nullptr) return m_text.empty();
    const size_t n = std::strlen(other);
    return n == m_text.size() && std::memcmp(m_text.data(), other, n) == 0;
}

bool SString::operator!=(const SString& other) const
{
    return !(*this == other);
}

bool SString::operator!=(const char* other) const
{
    // Goes through the virtual operator==, as the other negated forms go through theirs, so a
    // subclass that overrides ==, < or > also changes !=, >= or <=.
    return !operator==(other);
}

bool SString::operator<(const SString& other) const
{
    return CompareBytes(m_text.data(), m_text.size(), other.m_text.data(), other.m_text.size()) < 0;
}

bool SString::operator<(const char* other) const
{
    if (other == nullptr) return false;
    return CompareBytes(m_text.data(), m_text.size(), other, std::strlen(other)) < 0;
}

bool SString::operator>(const SString& other) const
{
    return CompareBytes(m_text.data(), m_text.size(), other.m_text.data(), other.m_text.size()) > 0;
}

bool SString::operator>(const char* other) const
{
    if (other == nullptr) return !m_text.empty();
    return CompareBytes(m_text.data(), m_text.size(), other, std::strlen(other)) > 0;
}

bool SString::operator<=(const SString& other) const
{
    return !operator>(other);
}

bool SString::operator<=(const char* other) const
{
    return !operator>(other);
}

bool SString::operator>=(const SString& other) const
{
    return !operator<(other);
}

bool SString::operator>=(const char* other) const
{
    return !operator<(other);
}

// Walks both strings in step, skipping white space and comparing digit runs as units, so "take 9"
// sorts before "take 12". Works on the C strings, so an embedded NUL ends the walk.
bool SString::naturalStringCompareFn(const SString& a, const SString& b, bool ignoreCase)
{
    const char* pa = a.CString();
    const char* pb = b.CString();
    size_t ia = 0, ib = 0;
    for (;;)
    {
        char ca = pa[ia];
        char cb = pb[ib];
        while (IsSpace(ca)) ca = pa[++ia];
        while (IsSpace(cb)) cb = pb[++ib];

        if (IsDigit(ca) && IsDigit(cb))
        {
            // A leading zero on either side selects the fraction-like comparison. A result of 0
            // means the runs are identical, so stepping on through them one digit at a time cannot
            // bring up a new difference.
            const int r = (ca == '0' || cb == '0') ? CompareLeftAligned(pa + ia, pb + ib)
                                                   : CompareRightAligned(pa + ia, pb + ib);
            if (r != 0) return r < 0;
        }

        // Strings that differ only in skipped white space, or in case when it is ignored, are
        // ordered by their exact bytes, so they do not count as equal.
        if (ca == '\0' && cb == '\0') return a.operator<(b);

        if (ignoreCase)
        {
            ca = ToUpper(ca);
            cb = ToUpper(cb);
        }
        // As signed values, bytes from 0x80 up are negative and sort before ASCII, the reverse of
        // operator<, which compares unsigned bytes.
        const signed char sa = static_cast<signed char>(ca);
        const signed char sb = static_cast<signed char>(cb);
        if (sa < sb) return true;
        if (sa > sb) return false;
        ++ia;
        ++ib;
    }
}

// ---------------------------------------------------------------------------
// Numbers

double SString::ValueAsDouble() const
{
    // Reads the longest leading number and ignores what follows: "3.5 dB" gives 3.5, and text with
    // no number gives 0.
    return ::strtod_l(m_text.c_str(), nullptr, CLocale());
}

// The flag changes how text is parsed, not just how it is rounded: "2.9" gives 3 with it and 2
// without, and "1e3" gives 1000 or 1, because strtol stops at the first non-digit.
int SString::ValueAsInteger(bool roundFromFloat) const
{
    if (roundFromFloat)
    {
        const double rounded = std::round(ValueAsDouble()); // halves away from zero
        // NaN must be caught first, since it fails both range tests below. Those tests in turn
        // precede the cast because converting an out-of-range double to int is undefined.
        if (std::isnan(rounded)) return 0;
        if (rounded >= static_cast<double>(INT_MAX)) return INT_MAX;
        if (rounded <= static_cast<double>(INT_MIN)) return INT_MIN;
        return static_cast<int>(rounded);
    }
    const long value = ::strtol_l(m_text.c_str(), nullptr, 10, CLocale());
    if (value > INT_MAX) return INT_MAX;
    if (value < INT_MIN) return INT_MIN;
    return static_cast<int>(value);
}

// ---------------------------------------------------------------------------
// White space

SString& SString::StripWhiteSpace(WhiteSpaceMode mode)
{
    switch (mode)
    {
    case kWhiteSpaceLeading:
    case kWhiteSpaceTrailing:
    case kWhiteSpaceBoth:
    {
        size_t begin = 0, end = m_text.size();
        if (mode != kWhiteSpaceTrailing)
            while (begin < end && IsSpace(m_text[begin])) ++begin;
        // The begin < end limits stop the two scans from crossing: an all-blank text leaves an
        // empty range. For "  a b " they settle at 2 and 5, giving "a b".
        if (mode != kWhiteSpaceLeading)
            while (end > begin && IsSpace(m_text[end - 1])) --end;
        m_text = m_text.substr(begin, end - begin);
        break;
    }
    case kWhiteSpaceAll:
    {
        size_t out = 0;
        // Compacts in place. The write index never passes the read position, so no unread byte is
        // overwritten.
        for (char c : m_text)
            if (!IsSpace(c)) m_text[out++] = c;
        m_text.resize(out);
        break;
    }
    default:
        // A mode outside the enumeration empties the string.
        m_text.clear();
        break;
    }
    return *this;
}

SString SString::CopyWithWhiteSpaceStripped(WhiteSpaceMode mode) const
{
    SString copy(*this);
    return copy.StripWhiteSpace(mode);
}

void SString::CopyWithWhiteSpaceStripped(WhiteSpaceMode mode, SString& out) const
{
    out = CopyWithWhiteSpaceStripped(mode);
}

bool SString::IsStringAllWhiteSpace() const
{
    for (char c : m_text)
        if (!IsSpace(c)) return false;
    // The empty string counts as all white space.
    return true;
}

// ---------------------------------------------------------------------------
// Paths

SString SString::GetPathExtension() const
{
    return VPath::GetPathExtension(*this);
}

void SString::GetPathExtension(SString& out) const
{
    VPath::GetPathExtension(*this, out);
}

bool SString::HasPathExtension(const char* extension, bool ignoreCase) const
{
    return VPath::CStringHasPathExtension(CString(), extension, ignoreCase);
}

bool SString::HasPathExtension() const
{
    return VPath::CStringHasPathExtension(CString());
}

// Edits this string's own text and returns it for chaining; CopyWithPathExtensionDeleted applies
// the same call to a copy and leaves the source alone.
SString& SString::DeletePathExtension()
{
    VPath::DeletePathExtension(*this);
    return *this;
}

SString SString::CopyWithPathExtensionDeleted() const
{
    SString copy(*this);
    return copy.DeletePathExtension();
}

SString& SString::AppendPathExtension(const SString& extension)
{
    VPath::AppendPathExtension(*this, extension);
    return *this;
}

SString& SString::AppendPathExtension(const char* extension)
{
    VPath::AppendPathExtension(*this, extension);
    return *this;
}

SString SString::CopyWithPathExtensionAppended(const SString& extension) const
{
    SString copy(*this);
    return copy.AppendPathExtension(extension);
}

SString SString::CopyWithPathExtensionAppended(const char* extension) const
{
    SString copy(*this);
    return copy.AppendPathExtension(extension);
}

SString& SString::DeleteLastPathComponent()
{
    VPath::DeleteLastPathComponent(*this);
    return *this;
}

SString& SString::AppendPathComponent(const char* component)
{
    VPath::AppendPathComponent(*this, component);
    return *this;
}

SString& SString::AppendPathComponent(const SString& component)
{
    VPath::AppendPathComponent(*this, component);
    return *this;
}

SString SString::CopyWithPathComponentAppended(const SString& component) const
{
    SString copy(*this);
    return copy.AppendPathComponent(component);
}

SString SString::CopyWithPathComponentAppended(const char* component) const
{
    SString copy(*this);
    return copy.AppendPathComponent(component);
}

SString SString::GetLastPathComponent() const
{
    return VPath::GetLastPathComponent(*this);
}

SString SString::GetDirectoryComponent() const
{
    return VPath::GetDirectoryComponent(*this);
}

void SString::GetDirectoryComponent(SString& out) const
{
    VPath::GetDirectoryComponent(*this, out);
}

// ---------------------------------------------------------------------------
// UTF-8 and zero-terminated helpers

SString SString::SStringFromUint16Char(unsigned short c)
{
    SString result;
    if (c == 0) return result;
    // The thresholds are the largest ranges that fit one, two and three bytes. 0xE9 takes two, C3
    // A9; 0x20AC takes three, E2 82 AC. Each unit is converted alone, so surrogate pairs are not
    // combined.
    if (c < 0x80)
    {
        result.m_text.push_back(static_cast<char>(c));
    }
    else if (c < 0x800)
    {
        result.m_text.push_back(static_cast<char>(0xC0 | (c >> 6)));
        result.m_text.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
    else
    {
        result.m_text.push_back(static_cast<char>(0xE0 | (c >> 12)));
        result.m_text.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        result.m_text.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
    return result;
}

char* SString::strdup(const char* s)
{
    VObject__CheckIsNotForbiddenThreadID_Release();
    // The extra byte is the terminator, which memcpy copies with the text. s must not be null.
    const size_t n = std::strlen(s) + 1;
    char* copy = new char[n];
    std::memcpy(copy, s, n);
    return copy;
}

int SString::stricmp(const char* a, const char* b)
{
    // The fixed locale limits folding to ASCII letters, in line with the class's other
    // case-insensitive comparisons.
    return ::strcasecmp_l(a, b, CLocale());
}

int SString::strnicmp(const char* a, const char* b, size_t n)
{
    return ::strncasecmp_l(a, b, n, CLocale());
}

char* SString::strncpy(char* dst, const char* src, size_t n)
{
    // The leading :: is required: inside the class the bare name means this member, which would
    // call itself. As in the C library, dst gets no terminator when src has n or more bytes, and
    // is zero-padded when src is shorter.
    return ::strncpy(dst, src, n);
}

bool SString::strncat(char* dst, const char* src, size_t n)
{
    if (dst && src) ::strncat(dst, src, n);
    return true;
}

bool SString::snprintf(char* buf, size_t size, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    FormatV(buf, size, format, args);
    va_end(args);
    // Guarantees a terminator even if formatting fails, so size must be at least 1. Text that was
    // cut short still returns true; FormatV is the one that reports the length.
    buf[size - 1] = '\0';
    return true;
}

int SString::FormatV(char* buf, size_t size, const char* format, va_list args)
{
    // uselocale affects only the calling thread, so other threads keep their locale. The previous
    // one must be restored before returning, or the host's later formatting on this thread would
    // change.
    const locale_t previous = ::uselocale(CLocale());
    const int result = ::vsnprintf(buf, size, format, args);
    ::uselocale(previous);
    // This is vsnprintf's count: the full length without the terminator, which is size or more
    // when the text was cut, or negative on failure.
    return result;
}

bool SString::IsValidUTF8() const
{
    const auto* p = reinterpret_cast<const unsigned char*>(m_text.data());
    const auto* end = p + m_text.size();
    while (p < end)
    {
        const unsigned char c = *p;
        if (c < 0x80)
        {
            ++p;
            continue;
        }
        int length = 0;
        uint32_t code = 0;
        // The smallest code point that needs this many bytes. It exposes overlong forms: C0 80
        // decodes to 0, below 0x80, and is refused.
        uint32_t least = 0;
        if ((c & 0xE0) == 0xC0)
        {
            length = 2;
            code = c & 0x1F;
            least = 0x80;
        }
        else if ((c & 0xF0) == 0xE0)
        {
            length = 3;
            code = c & 0x0F;
            least = 0x800;
        }
        else if ((c & 0xF8) == 0xF0)
        {
            length = 4;
            code = c & 0x07;
            least = 0x10000;
        }
        else
        {
            return false; // a continuation byte without a lead, or 0xF8 and up
        }
        // Checked before any continuation byte is read, so a sequence cut off at the end of the
        // text never causes a read beyond it.
        if (end - p < length) return false;
        for (int i = 1; i < length; ++i)
        {
            if ((p[i] & 0xC0) != 0x80) return false;
            // Each continuation byte adds six bits: C3 A9 starts as 3 and becomes 0xE9.
            code = (code << 6) | (p[i] & 0x3F);
        }
        // These tests need the complete code point: ED A0 80 has well-formed bytes but decodes to
        // 0xD800, a surrogate.
        if (code < least || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return false;
        p += length;
    }
    return true;
}

} // namespace VFoundation
