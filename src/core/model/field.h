#pragma once
// The encodings a field of the pager image can have, each written once: a bit, an inverted
// bit, a group of bits, a list of codes, a big-endian number and unpacked BCD digits. A field
// is a small value (address and shape); reading and writing go through it and nothing else.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/image/pager_image.h"
#include "core/messages.h"

namespace ql480::model {

// Bits firstBit .. firstBit + width - 1 of one byte, as an unsigned number.
struct Bits {
    int address = 0;
    int firstBit = 0;
    int width = 8;

    int get(const PagerImage& image) const { return image.getField(address, firstBit, width); }
    // Throws ImageError for a value the bits cannot hold (nothing is written then).
    void set(PagerImage& image, int value) const {
        if (!fits(value)) throw ImageError(msg::valueDoesNotFitField(value));
        image.setField(address, firstBit, value, width);
    }
    bool fits(int value) const { return value >= 0 && value < (1 << width); }
};

// A whole byte.
constexpr Bits byteAt(int address) { return Bits{address, 0, 8}; }

// A switch stored as one bit: on when the bit is set.
struct Bit {
    int address = 0;
    int bit = 0;

    constexpr Bits bits() const { return Bits{address, bit, 1}; }
    bool get(const PagerImage& image) const { return bits().get(image) != 0; }
    void set(PagerImage& image, bool on) const { bits().set(image, on ? 1 : 0); }
};

// A switch stored as one bit the other way round: on when the bit is clear.
struct InvertedBit {
    int address = 0;
    int bit = 0;

    constexpr Bits bits() const { return Bits{address, bit, 1}; }
    bool get(const PagerImage& image) const { return bits().get(image) == 0; }
    void set(PagerImage& image, bool on) const { bits().set(image, on ? 0 : 1); }
};

// A list whose item i is stored as codes[i] in a group of bits. Codes 0..firstItemUpTo read
// as the first item as well; a code no item has reads as nullopt.
template <std::size_t N>
struct CodeList {
    Bits bits;
    std::array<int, N> codes{};
    int firstItemUpTo = -1;

    static constexpr int size() { return static_cast<int>(N); }
    int code(int item) const { return codes[static_cast<std::size_t>(item)]; }
    std::optional<int> itemOf(int code) const {
        if (code >= 0 && code <= firstItemUpTo) return 0;
        for (std::size_t i = 0; i < N; ++i)
            if (codes[i] == code) return static_cast<int>(i);
        return std::nullopt;
    }
    std::optional<int> item(const PagerImage& image) const { return itemOf(bits.get(image)); }
    // Throws ImageError for an item the list does not have (nothing is written then).
    void setItem(PagerImage& image, int item) const {
        if (item < 0 || item >= size()) throw ImageError(msg::noListItem(item));
        bits.set(image, codes[static_cast<std::size_t>(item)]);
    }
};

// A list stored as its item number in a group of bits.
struct IndexList {
    Bits bits;
    int items = 0;

    std::optional<int> item(const PagerImage& image) const {
        const int v = bits.get(image);
        return v < items ? std::optional<int>(v) : std::nullopt;
    }
    void setItem(PagerImage& image, int item) const {
        if (item < 0 || item >= items) throw ImageError(msg::noListItem(item));
        bits.set(image, item);
    }
};

// An unsigned number over `count` bytes, most significant byte first.
struct BigEndian {
    int address = 0;
    int count = 4;

    std::uint32_t get(const PagerImage& image) const { return image.getBE(address, count); }
    void set(PagerImage& image, std::uint32_t value) const { image.setBE(address, count, value); }
};

// Unpacked BCD: one decimal digit per byte, the most significant digit at the highest address.
struct UnpackedBcd {
    int address = 0;
    int digits = 4;

    // Each byte's value in decimal, most significant first ("5183").
    std::string text(const PagerImage& image) const {
        std::string s;
        for (int a = address + digits - 1; a >= address; --a) s += std::to_string(image[a]);
        return s;
    }
    // Stores the digits of `value`, one per byte, right-aligned.
    void set(PagerImage& image, unsigned value) const {
        for (int i = 0; i < digits; ++i) {
            image[address + i] = static_cast<std::uint8_t>(value % 10);
            value /= 10;
        }
    }
};

// A capcode (21 bits) in a four-byte record: its low three bits in bits 2..4 of byte 1, the
// rest in bits 0..1 of byte 1 and in bytes 2..3. Byte 0 and bits 5..7 of byte 1 are left alone.
struct PackedCapcode {
    int address = 0;  // the record's first byte

    std::int32_t get(const PagerImage& image) const {
        const std::int32_t b1 = image[address + 1], b2 = image[address + 2], b3 = image[address + 3];
        return ((b1 & 3) * 65536 + b2 * 256 + b3) * 8 + ((b1 >> 2) & 7);
    }
    // A value above 21 bits is refused with ImageError (nothing is written then).
    void set(PagerImage& image, std::int32_t value) const {
        if (value < 0 || value > 0x1FFFFF) throw ImageError(msg::capcodeDoesNotFit(value));
        image[address + 1] = static_cast<std::uint8_t>((value >> 19) | (image[address + 1] & 0xE0) | ((value & 7) << 2));
        const std::int32_t rest = value >> 3;
        image[address + 2] = static_cast<std::uint8_t>((rest >> 8) & 0xFF);
        image[address + 3] = static_cast<std::uint8_t>(rest & 0xFF);
    }
};

// Repeated fields: element i of a run of bits, or of a run of records `stride` bytes apart.
struct BitRun {
    int address = 0;
    constexpr Bit at(int i) const { return Bit{address + i / 8, i % 8}; }
};
struct ByteRun {
    int address = 0;
    int stride = 1;
    constexpr Bits at(int i) const { return byteAt(address + stride * i); }
};

// The descriptor text a bound control carries: "&H39,0,2,cbo" (address, first bit, width, kind).
std::string descriptorText(const Bits& bits, std::string_view kind);
inline std::string descriptorText(const Bit& b) { return descriptorText(b.bits(), "chk"); }
inline std::string descriptorText(const InvertedBit& b) { return descriptorText(b.bits(), "chkN"); }

}  // namespace ql480::model
