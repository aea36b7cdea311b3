#pragma once
// The nibble stream that packs the bodies of the sample container's channel
// blocks: values of 4 to 32 bits, least significant nibble first, each one
// starting in whichever half of the current byte is free.

#include <cstdint>

namespace VAudio {

class BitStreamEncoder
{
public:
    // A fresh stream starts in the low half of its first byte.
    explicit BitStreamEncoder(uint8_t* bytes) noexcept : m_cursor(bytes) {}
    // Reading only: the bytes are never written through a reading stream.
    explicit BitStreamEncoder(const uint8_t* bytes) noexcept : m_cursor(const_cast<uint8_t*>(bytes)) {}

    void WriteBits4(uint32_t value) noexcept { Write<1>(value); }
    void WriteBits8(uint32_t value) noexcept { Write<2>(value); }
    void WriteBits12(uint32_t value) noexcept { Write<3>(value); }
    void WriteBits16(uint32_t value) noexcept { Write<4>(value); }
    void WriteBits24(uint32_t value) noexcept { Write<6>(value); }
    void WriteBits32(uint32_t value) noexcept { Write<8>(value); }

    // The raw bits; differences are sign-extended by the caller.
    uint32_t ReadBits4() noexcept { return Read<1>(); }
    uint32_t ReadBits8() noexcept { return Read<2>(); }
    uint32_t ReadBits12() noexcept { return Read<3>(); }
    uint32_t ReadBits16() noexcept { return Read<4>(); }
    uint32_t ReadBits24() noexcept { return Read<6>(); }
    uint32_t ReadBits32() noexcept { return Read<8>(); }

    // The byte the next value starts in, and which half of it: 0 the low
    // half, 4 the high half (the low half being taken).
    uint8_t* Cursor() const noexcept { return m_cursor; }
    unsigned Position() const noexcept { return m_position; }

    template <unsigned Nibbles>
    void Write(uint32_t value) noexcept
    {
        static_assert(Nibbles >= 1 && Nibbles <= 8);
        if (m_position)
        {
            *m_cursor = uint8_t((*m_cursor & 0x0F) | ((value & 0x0F) << 4));
            ++m_cursor;
            WriteAligned<Nibbles - 1>(value >> 4);
        }
        else
        {
            WriteAligned<Nibbles>(value);
        }
    }

    template <unsigned Nibbles>
    uint32_t Read() noexcept
    {
        static_assert(Nibbles >= 1 && Nibbles <= 8);
        if (m_position)
        {
            const uint32_t low = uint32_t(*m_cursor) >> 4;
            ++m_cursor;
            return low | (ReadAligned<Nibbles - 1>() << 4);
        }
        return ReadAligned<Nibbles>();
    }

private:
    template <unsigned Nibbles>
    void WriteAligned(uint32_t value) noexcept
    {
        for (unsigned i = 0; i < Nibbles / 2; ++i)
        {
            *m_cursor++ = uint8_t(value);
            value >>= 8;
        }
        if constexpr (Nibbles & 1)
        {
            *m_cursor = uint8_t(value & 0x0F);
            m_position = 4;
        }
        else
        {
            m_position = 0;
        }
    }

    template <unsigned Nibbles>
    uint32_t ReadAligned() noexcept
    {
        uint32_t value = 0;
        for (unsigned i = 0; i < Nibbles / 2; ++i)
            value |= uint32_t(*m_cursor++) << (8 * i);
        if constexpr (Nibbles & 1)
        {
            value |= uint32_t(*m_cursor & 0x0F) << (8 * (Nibbles / 2));
            m_position = 4;
        }
        else
        {
            m_position = 0;
        }
        return value;
    }

    uint8_t* m_cursor;
    unsigned m_position = 0;
};

} // namespace VAudio
