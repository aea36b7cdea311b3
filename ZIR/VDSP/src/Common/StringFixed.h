#pragma once
// Fixed-capacity text of the DSP library: parameter texts are built in these
// so that making a text never allocates.

#include <cstring>

namespace VDSP {

template <int N>
class StringFixed
{
public:
    static constexpr int kCapacity = N - 1;

    StringFixed() { m_text[0] = '\0'; }
    StringFixed(const char* text) { Set(text); }
    StringFixed(const StringFixed& other) { *this = other; }
    StringFixed& operator=(const StringFixed& other)
    {
        if (this != &other)
        {
            m_length = other.m_length;
            std::memcpy(m_text, other.m_text, static_cast<size_t>(m_length) + 1);
        }
        return *this;
    }
    StringFixed& operator=(const char* text)
    {
        Set(text);
        return *this;
    }

    void Clear()
    {
        m_length = 0;
        m_text[0] = '\0';
    }
    // Copies at most kCapacity characters; none counts as empty.
    void Set(const char* text)
    {
        Clear();
        Append(text);
    }
    void Set(const char* text, int count)
    {
        Clear();
        Append(text, count);
    }
    void Append(const char* text) { Append(text, text ? static_cast<int>(std::strlen(text)) : 0); }
    void Append(const char* text, int count)
    {
        if (!text) return;
        for (int i = 0; i < count && text[i] != '\0' && m_length < kCapacity; ++i)
            m_text[m_length++] = text[i];
        m_text[m_length] = '\0';
    }
    void Append(char c)
    {
        if (m_length < kCapacity)
        {
            m_text[m_length++] = c;
            m_text[m_length] = '\0';
        }
    }
    // Cuts the text to at most n characters.
    void Truncate(int n)
    {
        if (n < 0) n = 0;
        if (n < m_length)
        {
            m_length = n;
            m_text[m_length] = '\0';
        }
    }

    const char* CString() const { return m_text; }
    operator const char*() const { return m_text; }
    char* Buffer() { return m_text; }
    int Length() const { return m_length; }
    bool IsEmpty() const { return m_length == 0; }
    char operator[](int i) const { return m_text[i]; }

    // Writes the text into a caller's buffer, cut to size - 1 characters and
    // terminated; a missing buffer or a size below 1 gets nothing.
    void CopyTo(char* buffer, int size) const
    {
        if (!buffer || size < 1) return;
        const int n = m_length < size - 1 ? m_length : size - 1;
        std::memcpy(buffer, m_text, static_cast<size_t>(n));
        buffer[n] = '\0';
    }

private:
    char m_text[N];
    int m_length = 0;
};

} // namespace VDSP
