#pragma once
// Text of at most N - 1 bytes kept inside the object, so that copying or
// assigning a name never allocates (names are copied on the audio thread).

#include "SString.h"
#include "SerializationNode.h"
#include "VObject.h"

#include <atomic>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>

namespace VFoundation {

template <unsigned int N>
class TFixedString
{
    static_assert(N >= 1, "a fixed string needs room for its NUL");

public:
    // Every byte starts cleared: a reader copying beside a longer rename
    // (LoadRelaxedInto) may run ahead of the writer, and must meet old text or
    // a NUL there, never bytes no one wrote.
    TFixedString() : chars{} {}
    explicit TFixedString(const char* text) : chars{} { SetText(text); }
    TFixedString(const TFixedString& other) : chars{} { SetText(other.chars); }
    TFixedString& operator=(const TFixedString& other)
    {
        if (this != &other) SetText(other.chars);
        return *this;
    }
    virtual ~TFixedString() {}
    virtual void SerializeToData(SerializationNode&) {}
    virtual void SerializeFromData(SerializationNode&) {}

    // Keeps the first N - 1 bytes of text; null gives the empty text.
    void SetText(const char* text)
    {
        const size_t n = text ? ::strnlen(text, N - 1) : 0;
        if (n != 0) std::memmove(chars, text, n);
        chars[n] = '\0';
        length = n;
    }

    const char* CString() const { return chars; }
    unsigned int GetLength() const { return static_cast<unsigned int>(length); }
    bool IsEmpty() const { return length == 0; }
    static constexpr unsigned int Capacity() { return N - 1; }

    bool operator==(const char* text) const { return text ? std::strcmp(chars, text) == 0 : length == 0; }
    bool operator!=(const char* text) const { return !operator==(text); }

    // For a text one thread rewrites while another reads it: every byte and
    // the length go through atomic views (relaxed), so a reader meets whole
    // bytes and a terminated text, at worst a mix of the old and new. Any
    // thread; no allocation.
    void StoreRelaxed(const TFixedString& from) noexcept
    {
        const size_t n = ::strnlen(from.chars, N - 1);
        for (size_t i = 0; i < n; ++i) std::atomic_ref<char>(chars[i]).store(from.chars[i], std::memory_order_relaxed);
        std::atomic_ref<char>(chars[n]).store('\0', std::memory_order_relaxed);
        std::atomic_ref<uint64_t>(length).store(n, std::memory_order_relaxed);
    }
    void LoadRelaxedInto(TFixedString& to) const noexcept
    {
        size_t n = 0;
        for (; n < N - 1; ++n)
        {
            const char c = std::atomic_ref<char>(const_cast<char&>(chars[n])).load(std::memory_order_relaxed);
            if (c == '\0') break;
            to.chars[n] = c;
        }
        to.chars[n] = '\0';
        to.length = n;
    }

protected:
    uint64_t length = 0;
    char chars[N];
};

template <unsigned int N>
class VFixedString : public TFixedString<N>, public VObject
{
public:
    explicit VFixedString(VClass* cls = nullptr)
        : VObject(cls ? cls : TheClass())
    {
    }
    VFixedString(const char* text, VClass* cls = nullptr)
        : TFixedString<N>(text)
        , VObject(cls ? cls : TheClass())
    {
    }
    VFixedString(const SString& text, VClass* cls = nullptr)
        : TFixedString<N>(text.CString())
        , VObject(cls ? cls : TheClass())
    {
    }
    VFixedString(const VFixedString& other, VClass* cls = nullptr)
        : TFixedString<N>(other)
        , VObject(cls ? cls : other.Class())
    {
    }
    // Changes the text only; class record and count stay.
    VFixedString& operator=(const VFixedString& other)
    {
        TFixedString<N>::operator=(other);
        return *this;
    }
    VFixedString& operator=(const char* text)
    {
        this->SetText(text);
        return *this;
    }
    ~VFixedString() override {}

    using TFixedString<N>::operator==;
    using TFixedString<N>::operator!=;

    void SerializeToData(SerializationNode& node) override
    {
        node.SetAttribute(SString("string"), this->chars);
    }
    void SerializeFromData(SerializationNode& node) override
    {
        this->SetText(node.GetAttributeAsString(SString("string")).CString());
    }

    // Formatted in a 64-byte buffer, so at most 63 bytes.
    __attribute__((format(printf, 1, 2))) static VFixedString WithFormat(const char* format, ...)
        requires(N == 64)
    {
        char buffer[64];
        va_list args;
        va_start(args, format);
        SString::FormatV(buffer, sizeof buffer, format, args);
        va_end(args);
        buffer[sizeof buffer - 1] = '\0';
        return VFixedString(buffer);
    }

    static VClass* TheClass()
    {
        if (VClass* c = ms_theClass.load(std::memory_order_acquire)) return c;
        char name[32];
        std::snprintf(name, sizeof name, "VFixedString_%u", N);
        return VClass::MakeTemplateClassRecord(ms_theClass, name, &VObject::TheClass, &New);
    }
    static VObjectRef<VObject> New() { return VObjectRefCast<VObject>(MakeRef<VFixedString>()); }
    static VObjectRef<VFixedString> NewTyped() { return VObjectRefCast<VFixedString>(New()); }
    static void InitializeClass() {}
    static void UninitializeClass() {}

    static inline VClassHolder ms_theClass{nullptr};
};

} // namespace VFoundation
