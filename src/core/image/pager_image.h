#pragma once
// The pager's configuration memory: bytes indexed by pager address.
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace ql480 {

// A field value whose shifted form does not fit a byte, or an address outside the image.
class ImageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class PagerImage {
public:
    // The sizes come from the pager model (model::PagerModel::size and oldSize).
    PagerImage() = default;
    explicit PagerImage(int size) : bytes_(static_cast<std::size_t>(size), 0) {}
    explicit PagerImage(std::vector<std::uint8_t> bytes) : bytes_(std::move(bytes)) {}

    int size() const { return static_cast<int>(bytes_.size()); }
    // Current upper bound: the last address of the image (smaller after an old-format read).
    int last() const { return size() - 1; }

    // Bounds-checked access; an address outside the image throws ImageError.
    std::uint8_t& operator[](int address) { return bytes_.at(check(address)); }
    std::uint8_t operator[](int address) const { return bytes_.at(check(address)); }

    // (byte >> firstBit) & (2^width - 1)
    std::uint8_t getField(int address, int firstBit, int width) const;
    // Clears the field, then ORs in value << firstBit. A shifted value above 255 throws
    // ImageError after the clear (the field is left cleared): the byte cannot hold it.
    void setField(int address, int firstBit, int value, int width);

    // Big-endian multi-byte numbers.
    std::uint32_t getBE(int address, int count) const;
    void setBE(int address, int count, std::uint32_t value);

    std::string text(int address, int count) const;
    void setText(int address, const std::string& text);

    const std::vector<std::uint8_t>& bytes() const { return bytes_; }
    std::vector<std::uint8_t>& bytes() { return bytes_; }
    void resize(int size) { bytes_.assign(static_cast<std::size_t>(size), 0); }

    bool operator==(const PagerImage& other) const = default;

private:
    std::size_t check(int address) const;
    std::vector<std::uint8_t> bytes_;
};

// Stores a checksum big-endian into the last two bytes.
void storeChecksum(PagerImage& image, std::uint16_t sum);

}  // namespace ql480
