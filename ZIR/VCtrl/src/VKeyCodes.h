#pragma once
// The key numbering of the toolkit's key events: letters and digits are their
// upper-case ASCII codes, the other keys the numbers below. On X the toolkit
// maps keysyms to these; Ctrl gives the Command bit, Super Control and Alt
// Option.

#include <cstdint>

namespace VCtrl {

enum VKeyCode : int32_t
{
    kKeyNone = -1,
    kKeyReturn = 13,
    kKeySpace = 32,
    kKeyLeft = 37,
    kKeyUp = 38,
    kKeyRight = 39,
    kKeyDown = 40,
    kKeyComma = 44,
    kKeyDelete = 46, // the forward-delete key
};

// The code of a letter (either case) or digit key.
constexpr int32_t KeyCodeFor(char c) noexcept
{
    return (c >= 'a' && c <= 'z') ? c - 'a' + 'A' : c;
}

// The bits of a key event's modifier word.
enum VModifierBit : int32_t
{
    kModifierShift = 1,
    kModifierControl = 2,
    kModifierOption = 4,
    kModifierCommand = 8,
};

} // namespace VCtrl
