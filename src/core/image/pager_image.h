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
    static constexpr int kNormalSize = 2048;  // addresses 0..2047
    static constexpr int kOldSize = 2016;     // old-format pagers end at 2015

    PagerImage() : bytes_(kNormalSize, 0) {}
    explicit PagerImage(int size) : bytes_(static_cast<std::size_t>(size), 0) {}
    explicit PagerImage(std::vector<std::uint8_t> bytes) : bytes_(std::move(bytes)) {}

    int size() const { return static_cast<int>(bytes_.size()); }
    // Current upper bound: 2047 normally, 2015 after an old-format read.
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

// The QL480's checksums (see model::PagerModel).
// 16-bit sum of bytes 0..last-2 (the table-file checksum).
std::uint16_t fileChecksum(const PagerImage& image);
// The same without address 992 (the "programmed" marker): the checksum written to a pager.
std::uint16_t pagerChecksum(const PagerImage& image);
// The pager checksum with addresses 1113 and 1114 counted as 255 each (accepted on read).
std::uint16_t pagerChecksumFirmwareBlank(const PagerImage& image);
// Stores a checksum big-endian into the last two bytes.
void storeChecksum(PagerImage& image, std::uint16_t sum);

}  // namespace ql480
