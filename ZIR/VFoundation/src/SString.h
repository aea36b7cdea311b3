#pragma once
// Value string of the whole system: bytes passed, copied and compared by
// value; UTF-8 wherever text crosses to the platform.

#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <string>

namespace VFoundation {

class SString
{
public:
    enum WhiteSpaceMode : unsigned int
    {
        kWhiteSpaceLeading = 0,
        kWhiteSpaceTrailing = 1,
        kWhiteSpaceBoth = 2,
        kWhiteSpaceAll = 3,
    };

    // Construction and assignment.
    SString();
    explicit SString(unsigned int capacity);
    SString(const SString& other);
    SString(SString&& other) noexcept;
    SString(const std::string& text);
    SString(std::string&& text) noexcept;
    SString(const char* text);
    // The first n bytes of text, or all of it when shorter; room for n
    // bytes is reserved. Empty for a null text.
    SString(const char* text, unsigned int n);
    virtual ~SString();

    SString& operator=(char c);
    SString& operator=(const char* text);
    SString& operator=(const SString& other);
    SString& operator=(SString&& other) noexcept;
    SString& operator=(const std::string& text);
    SString& operator=(std::string&& text) noexcept;
    SString& operator=(int value);
    SString& operator=(float value);
    SString& operator=(double value);

    SString& Set(const char* text, unsigned int n);
    void Clear();
    SString& Truncate(unsigned int n);

    // Raw access: the text is always followed by a NUL.
    const char* CString() const { return m_text.c_str(); }
    unsigned int GetLength() const { return static_cast<unsigned int>(m_text.size()); }
    bool IsEmpty() const { return m_text.empty(); }
    // Well-formed UTF-8 only: no overlong forms, surrogates, code points past
    // U+10FFFF or cut-off sequences. Text that fails is refused by the
    // platform's text calls.
    bool IsValidUTF8() const;
    const std::string& StdString() const { return m_text; }

    char GetCharAtIndex(unsigned int i) const;
    SString CopyLeft(unsigned int n) const;
    SString CopyRight(unsigned int n) const;
    void CopyLeft(unsigned int n, SString& out) const;
    void CopyRight(unsigned int n, SString& out) const;
    SString CopyMid(unsigned int start, unsigned int count) const;

    // Searching; -1 means not found.
    int GetIndexOfChar(char c, unsigned int start, bool forward) const;
    int GetIndexOfCharReverse(char c) const;
    int GetIndexOfSubString(const SString& sub, unsigned int start) const;
    int GetIndexOfSubString(const char* sub, unsigned int start) const;
    int GetIndexOfSubStringIgnoringCase(const SString& sub, unsigned int start) const;
    int GetIndexOfSubStringIgnoringCase(const char* sub, unsigned int start) const;

    // Prefixes, suffixes, case (ASCII letters only).
    bool HasPrefix(const char* prefix, bool ignoreCase) const;
    bool HasPrefix(const SString& prefix, bool ignoreCase) const;
    bool HasSuffix(const char* suffix, bool ignoreCase) const;
    SString& DeletePrefix(const char* prefix);
    SString& DeletePrefix(const SString& prefix);
    SString& DeleteSuffix(const char* suffix);
    SString& DeleteSuffix(const SString& suffix);
    SString CopyWithPrefixRemoved(const SString& prefix) const;
    SString CopyWithPrefixRemoved(const char* prefix) const;
    SString CopyWithSuffixRemoved(const SString& suffix) const;
    bool IsEqualCaseInsensitive(const SString& other) const;
    bool IsEqualCaseInsensitive(const char* other) const;
    SString& UpperCase();
    SString& LowerCase();
    SString CopyWithUpperCase() const;
    SString CopyWithLowerCase() const;
    SString& ReplaceChar(char from, char to);
    SString CopyWithCharReplaced(char from, char to) const;

    // Concatenation.
    SString& Append(const char* text);
    SString& Append(const SString& text);
    SString& Append(char c);
    SString& operator+=(const char* text);
    SString& operator+=(const SString& text);
    SString& operator<<(const char* text);
    SString& operator<<(const SString& text);
    SString& operator<<(char c);
    SString& operator<<(int value);
    SString CopyWithAppended(const SString& text) const;
    SString CopyWithAppended(const char* text) const;

    // Byte-exact comparison; a null text counts as empty where noted.
    virtual bool operator==(const SString& other) const;
    virtual bool operator==(const char* other) const;
    virtual bool operator!=(const SString& other) const;
    virtual bool operator!=(const char* other) const;
    virtual bool operator<(const SString& other) const;
    virtual bool operator<(const char* other) const;
    virtual bool operator>(const SString& other) const;
    virtual bool operator>(const char* other) const;
    virtual bool operator<=(const SString& other) const;
    virtual bool operator<=(const char* other) const;
    virtual bool operator>=(const SString& other) const;
    virtual bool operator>=(const char* other) const;

    // True when a sorts before b with numbers compared by value.
    static bool naturalStringCompareFn(const SString& a, const SString& b, bool ignoreCase);

    // Numbers, always in the POSIX locale.
    double ValueAsDouble() const;
    int ValueAsInteger(bool roundFromFloat) const;

    // White space: space, \t, \n, \v, \f, \r.
    SString& StripWhiteSpace(WhiteSpaceMode mode);
    SString CopyWithWhiteSpaceStripped(WhiteSpaceMode mode) const;
    void CopyWithWhiteSpaceStripped(WhiteSpaceMode mode, SString& out) const;
    bool IsStringAllWhiteSpace() const;

    // Path operations on the string's own text.
    SString GetPathExtension() const;
    void GetPathExtension(SString& out) const;
    bool HasPathExtension(const char* extension, bool ignoreCase) const;
    bool HasPathExtension() const;
    SString& DeletePathExtension();
    SString CopyWithPathExtensionDeleted() const;
    SString& AppendPathExtension(const SString& extension);
    SString& AppendPathExtension(const char* extension);
    SString CopyWithPathExtensionAppended(const SString& extension) const;
    SString CopyWithPathExtensionAppended(const char* extension) const;
    SString& DeleteLastPathComponent();
    SString& AppendPathComponent(const char* component);
    SString& AppendPathComponent(const SString& component);
    SString CopyWithPathComponentAppended(const SString& component) const;
    SString CopyWithPathComponentAppended(const char* component) const;
    SString GetLastPathComponent() const;
    SString GetDirectoryComponent() const;
    void GetDirectoryComponent(SString& out) const;

    // UTF-8 of one 16-bit unit (0 gives the empty string).
    static SString SStringFromUint16Char(unsigned short c);

    // Zero-terminated helpers.
    static char* strdup(const char* s); // release with delete[]
    static int stricmp(const char* a, const char* b);
    static int strnicmp(const char* a, const char* b, size_t n);
    static char* strncpy(char* dst, const char* src, size_t n);
    // Appends at most n bytes of src and a NUL (the C library's strncat:
    // dst needs room for them); true.
    static bool strncat(char* dst, const char* src, size_t n);
    static bool snprintf(char* buf, size_t size, const char* format, ...)
        __attribute__((format(printf, 3, 4)));

    // printf-style text cut after exactly N bytes; formatted on the stack.
    template <unsigned int N>
    static SString WithFormat(const char* format, ...) __attribute__((format(printf, 1, 2)));
    template <unsigned int N>
    SString& Format(const char* format, ...) __attribute__((format(printf, 2, 3)));

    // vsnprintf in the POSIX locale, whatever the process locale is.
    static int FormatV(char* buf, size_t size, const char* format, va_list args)
        __attribute__((format(printf, 3, 0)));

    void FreeUTF16Buffer() const;

private:
    std::string m_text;
    mutable uint16_t* m_utf16Cache = nullptr;
    mutable uint32_t m_utf16Length = 0;
};

SString operator+(const SString& a, const char* b);
SString operator+(const SString& a, const SString& b);
SString operator+(const char* a, const SString& b);

// Replaces every occurrence of find in text, left to right, continuing after
// each inserted replacement (a replacement holding find is not replaced
// again). An empty find changes nothing.
void ReplaceStringInPlace(SString& text, const SString& find, const SString& replacement);

template <unsigned int N>
SString SString::WithFormat(const char* format, ...)
{
    char buffer[N + 1];
    va_list args;
    va_start(args, format);
    FormatV(buffer, sizeof buffer, format, args);
    va_end(args);
    buffer[N] = '\0';
    return SString(buffer);
}

template <unsigned int N>
SString& SString::Format(const char* format, ...)
{
    char buffer[N + 1];
    va_list args;
    va_start(args, format);
    FormatV(buffer, sizeof buffer, format, args);
    va_end(args);
    buffer[N] = '\0';
    *this = static_cast<const char*>(buffer);
    return *this;
}

} // namespace VFoundation
