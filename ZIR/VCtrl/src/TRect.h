#pragma once
// Integer points, sizes and rectangles of the control tree, y growing
// downward from a top-left origin, with the text form that skins, styles and
// preferences use ("10, 20, 300, 40").

#include "SString.h"
#include "VString.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <string>

namespace VCtrl {

namespace GeometryText {

// Replaces each character of `toBlank` by a blank and each of `toComma` by a
// comma (one that would only open an empty field, directly after a comma or
// at the start, is dropped instead: a label, as in "x: 10, y: 20"), drops
// every white-space character, splits at commas and reads the
// first `count` fields as a stream reads an int: optional sign and digits,
// stopping at the first other character, 0 without digits, the largest int
// past the range. Negative results are stored as 0; fields the text lacks are 0.
inline void ReadFields(const std::string& text, const char* toBlank, const char* toComma, int* out, int count)
{
    for (int i = 0; i < count; ++i) out[i] = 0;
    int field = 0;
    bool inField = false; // a field has started (a trailing comma adds none)
    bool negative = false;
    bool digits = false;
    bool stopped = false; // the number ended before the field did
    long long value = 0;
    auto finish = [&] {
        if (field < count)
        {
            long long v = digits ? (negative ? -value : value) : 0;
            if (v > INT_MAX) v = INT_MAX;
            out[field] = v < 0 ? 0 : static_cast<int>(v);
        }
        ++field;
        inField = negative = digits = stopped = false;
        value = 0;
    };
    for (const char raw : text)
    {
        char c = raw;
        for (const char* b = toBlank; *b; ++b)
            if (c == *b) c = ' ';
        bool labelComma = false;
        for (const char* m = toComma; *m; ++m)
            if (c == *m) labelComma = true;
        if (labelComma)
        {
            if (!inField) continue;
            c = ',';
        }
        if (c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r') continue;
        if (c == ',')
        {
            finish();
            if (field >= count) return;
            continue;
        }
        if (stopped)
        {
            inField = true;
            continue;
        }
        if (!inField && !digits && (c == '+' || c == '-'))
        {
            inField = true;
            negative = c == '-';
            continue;
        }
        inField = true;
        if (c >= '0' && c <= '9')
        {
            digits = true;
            if (value <= INT_MAX) value = value * 10 + (c - '0'); // past INT_MAX it only needs to stay past
        }
        else
        {
            stopped = true;
        }
    }
    if (inField) finish();
}

inline VFoundation::VString Join(const long long* values, int count)
{
    char buffer[96];
    int at = 0;
    for (int i = 0; i < count; ++i)
        at += std::snprintf(buffer + at, sizeof(buffer) - static_cast<size_t>(at), i ? ", %lld" : "%lld", values[i]);
    return VFoundation::VString(buffer);
}

} // namespace GeometryText

template <class T>
struct TPoint
{
    T x = 0;
    T y = 0;

    TPoint() = default;
    TPoint(T x_, T y_) : x(x_), y(y_) {}
    bool operator==(const TPoint& other) const = default;

    VFoundation::VString GetAsString() const
    {
        const long long values[] = {static_cast<long long>(x), static_cast<long long>(y)};
        return GeometryText::Join(values, 2);
    }
    void SetWithString(const VFoundation::SString& text)
    {
        int v[2];
        GeometryText::ReadFields(text.StdString(), "[]{}():xy", "", v, 2);
        x = static_cast<T>(v[0]);
        y = static_cast<T>(v[1]);
    }
};

template <class T>
struct TSize
{
    T width = 0;
    T height = 0;

    TSize() = default;
    TSize(T width_, T height_) : width(width_), height(height_) {}
    bool operator==(const TSize& other) const = default;

    VFoundation::VString GetAsString() const
    {
        const long long values[] = {static_cast<long long>(width), static_cast<long long>(height)};
        return GeometryText::Join(values, 2);
    }
    void SetWithString(const VFoundation::SString& text)
    {
        int v[2];
        GeometryText::ReadFields(text.StdString(), "[]{}():wh", "", v, 2);
        width = static_cast<T>(v[0]);
        height = static_cast<T>(v[1]);
    }
};

template <class T>
struct TRect
{
    T x = 0;
    T y = 0;
    T width = 0;
    T height = 0;

    TRect() = default;
    TRect(T x_, T y_, T width_, T height_) : x(x_), y(y_), width(width_), height(height_) {}
    TRect(const TPoint<T>& origin, const TSize<T>& size) : x(origin.x), y(origin.y), width(size.width), height(size.height) {}
    bool operator==(const TRect& other) const = default;

    // Both exclusive.
    T Right() const { return x + width; }
    T Bottom() const { return y + height; }
    TPoint<T> Origin() const { return {x, y}; }
    TSize<T> Size() const { return {width, height}; }
    bool IsEmpty() const { return width <= 0 || height <= 0; }

    // All zero when the two do not overlap.
    TRect Intersection(const TRect& other) const
    {
        const T left = std::max(x, other.x);
        const T top = std::max(y, other.y);
        const T right = std::min(Right(), other.Right());
        const T bottom = std::min(Bottom(), other.Bottom());
        if (right - left <= 0 || bottom - top <= 0) return {};
        return {left, top, right - left, bottom - top};
    }
    // The smallest rectangle holding both, never of negative size.
    TRect Union(const TRect& other) const
    {
        const T left = std::min(x, other.x);
        const T top = std::min(y, other.y);
        const T right = std::max(Right(), other.Right());
        const T bottom = std::max(Bottom(), other.Bottom());
        return {left, top, std::max<T>(right - left, 0), std::max<T>(bottom - top, 0)};
    }

    VFoundation::VString GetAsString() const
    {
        const long long values[] = {static_cast<long long>(x), static_cast<long long>(y), static_cast<long long>(width),
                                    static_cast<long long>(height)};
        return GeometryText::Join(values, 4);
    }
    // Each of "y", "w" and "h" ends the field before it, so "x10 y20 w300 h40"
    // and "x: 10, y: 20, w: 300, h: 40" both read like "10, 20, 300, 40".
    void SetWithString(const VFoundation::SString& text)
    {
        int v[4];
        GeometryText::ReadFields(text.StdString(), "[]{}():x", "ywh", v, 4);
        *this = TRect(static_cast<T>(v[0]), static_cast<T>(v[1]), static_cast<T>(v[2]), static_cast<T>(v[3]));
    }
};

} // namespace VCtrl
