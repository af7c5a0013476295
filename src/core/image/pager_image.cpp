/*
 * Implements PagerImage's accessors. Every byte read or write goes through operator[], whose check
 * throws ImageError for any address outside 0..last(). Bit fields, big-endian numbers and text are
 * all built on that indexing, and storeChecksum writes into the final two bytes.
 */
#include "core/image/pager_image.h"

#include "core/messages.h"

namespace ql480 {

std::size_t PagerImage::check(int address) const {
    if (address < 0 || address >= size())
        throw ImageError(msg::addressOutsideImage(address, last()));
    return static_cast<std::size_t>(address);
}

std::uint8_t PagerImage::getField(int address, int firstBit, int width) const {
    // A mask of width low bits: width 2 gives ~(0xFF<<2) cut to a byte, which is 0x03.
    const std::uint8_t mask = static_cast<std::uint8_t>(~(0xFFu << width));
    return static_cast<std::uint8_t>(((*this)[address] >> firstBit) & mask);
}

void PagerImage::setField(int address, int firstBit, int value, int width) {
    const unsigned mask = static_cast<std::uint8_t>(~(0xFFu << width));
    std::uint8_t& b = (*this)[address];
    b = static_cast<std::uint8_t>(b & ~(mask << firstBit));
    // The shift is done in long so a large value cannot wrap before the test: 200 at bit 1 gives
    // 400 and throws.
    const long shifted = static_cast<long>(value) << firstBit;
    if (value < 0 || shifted > 255)
        throw ImageError(msg::fieldValueDoesNotFitAtBit(value, firstBit));
    b = static_cast<std::uint8_t>(b | shifted);
}

std::uint32_t PagerImage::getBE(int address, int count) const {
    std::uint32_t v = 0;
    // Each byte shifts the total left by 8: bytes 12 34 with count 2 give 0x1234. With a count
    // over 4, the earliest bytes are pushed out of the 32 bits.
    for (int i = 0; i < count; ++i) v = (v << 8) | (*this)[address + i];
    return v;
}

void PagerImage::setBE(int address, int count, std::uint32_t value) {
    // Writes from the last byte backwards, taking the low byte each time, so 0x1234 with count 2
    // stores 12 then 34 in address order.
    for (int i = count - 1; i >= 0; --i) {
        (*this)[address + i] = static_cast<std::uint8_t>(value & 0xFF);
        value >>= 8;
    }
}

std::string PagerImage::text(int address, int count) const {
    std::string s;
    for (int i = 0; i < count; ++i) s.push_back(static_cast<char>((*this)[address + i]));
    return s;
}

void PagerImage::setText(int address, const std::string& text) {
    for (std::size_t i = 0; i < text.size(); ++i)
        (*this)[address + static_cast<int>(i)] = static_cast<std::uint8_t>(text[i]);
}

void storeChecksum(PagerImage& image, std::uint16_t sum) {
    // The high byte goes to last()-1 and the low byte to last(). An image under two bytes long
    // throws from the bounds check.
    image[image.last() - 1] = static_cast<std::uint8_t>(sum >> 8);
    image[image.last()] = static_cast<std::uint8_t>(sum & 0xFF);
}

}  // namespace ql480
