/*
 * Unit tests for PagerImage bit-field reads and writes, address bounds, big-endian numbers and the
 * model's checksums, plus parsing of text field tags into address, first bit, width and kind. Each
 * case builds a fresh image from a model size, so no state is shared between cases.
 */
#include <gtest/gtest.h>

#include "core/image/field_tag.h"
#include "core/image/pager_image.h"
#include "core/model/pager_model.h"

using namespace ql480;

// One read case: the stored byte, the field's lowest bit, its width and the value expected.
struct GetCase {
    std::uint8_t byte;
    int bit, width;
    std::uint8_t expected;
};

// getField returns width bits starting at bit, shifted down; 0x2A is 00101010, so bits 3..4 read 1
// and 0xA5 at bit 4, width 4 reads 0xA.
TEST(PagerImage, GetFieldTable) {
    const GetCase cases[] = {
        {0xC0, 6, 2, 3}, {0x3F, 6, 2, 0}, {0xFF, 0, 8, 255}, {0x2A, 3, 2, 1},
        {0x2A, 0, 2, 2}, {0x80, 7, 1, 1}, {0x7F, 7, 1, 0},   {0xA5, 4, 4, 0xA},
    };
    for (const auto& c : cases) {
        PagerImage img(model::ql480Model().size);
        img[0x3C] = c.byte;
        EXPECT_EQ(img.getField(0x3C, c.bit, c.width), c.expected)
            << "byte " << int(c.byte) << " bit " << c.bit << " width " << c.width;
    }
}

struct SetCase {
    std::uint8_t before;
    int bit, value, width;
    std::uint8_t after;
};

// Only the field's bits change; e.g. 0x2A with bits 3..4 cleared is 0x22, and ORing in 2 << 3
// gives 0x32.
TEST(PagerImage, SetFieldKeepsOtherBits) {
    const SetCase cases[] = {
        {0x2A, 3, 2, 2, 0x32},  // bits 3..4 from 1 to 2
        {0x55, 0, 1, 8, 0x01},  // whole byte
        {0xFF, 4, 0, 1, 0xEF},  // clear one inverted bit
        {0x00, 6, 3, 2, 0xC0},
        {0xF0, 0, 0xF, 4, 0xFF},
    };
    for (const auto& c : cases) {
        PagerImage img(model::ql480Model().size);
        img[0x61] = c.before;
        img.setField(0x61, c.bit, c.value, c.width);
        EXPECT_EQ(img[0x61], c.after) << "before " << int(c.before);
    }
}

// 4 does not fit in 2 bits; the call throws ImageError, and bits 6..7 are already cleared while
// the lower six bits stay set.
TEST(PagerImage, SetFieldOverflowLeavesFieldCleared) {
    PagerImage img(model::ql480Model().size);
    img[0x10] = 0xFF;
    EXPECT_THROW(img.setField(0x10, 6, 4, 2), ImageError);
    EXPECT_EQ(img[0x10], 0x3F);
}

// With the older size the last address is 2015, and both one past it and -1 throw.
TEST(PagerImage, OutOfRangeAddressThrows) {
    PagerImage img(model::ql480Model().oldSize);
    EXPECT_EQ(img.last(), 2015);
    EXPECT_THROW(img[2016], ImageError);
    EXPECT_THROW(img[-1], ImageError);
}

// With every byte 1, the file sum covers bytes 0..2013, leaving out the two checksum bytes at the
// top; the pager sum also skips byte 992. storeChecksum writes the high byte first.
TEST(PagerImage, ChecksumsUseCurrentUpperBound) {
    PagerImage img(model::ql480Model().oldSize);
    for (int a = 0; a <= img.last(); ++a) img[a] = 1;
    EXPECT_EQ(model::ql480Model().fileChecksum(img), 2014);  // bytes 0..2013
    EXPECT_EQ(model::ql480Model().pagerChecksum(img), 2013);  // without 992
    storeChecksum(img, 0x1234);
    EXPECT_EQ(img[2014], 0x12);
    EXPECT_EQ(img[2015], 0x34);
}

// Byte 992 changes only the file sum. On a zero image, bytes 1113 = 50 and 1114 = 1 give a pager
// sum of 51, while the firmware-blank variant gives 510.
TEST(PagerImage, PagerChecksumIgnoresMarkerAndBlankFirmwareVariant) {
    const int size = model::ql480Model().size;
    PagerImage a(size), b(size);
    a[992] = 0;
    b[992] = 77;
    EXPECT_EQ(model::ql480Model().pagerChecksum(a), model::ql480Model().pagerChecksum(b));
    EXPECT_NE(model::ql480Model().fileChecksum(a), model::ql480Model().fileChecksum(b));
    a[1113] = 50;
    a[1114] = 1;
    EXPECT_EQ(model::ql480Model().pagerChecksum(a), 51);
    EXPECT_EQ(model::ql480Model().pagerChecksumFirmwareBlank(a), 510);
}

// 2046 bytes of 0xFF sum to 521730, which wraps to 62978 after masking to 16 bits.
TEST(PagerImage, ChecksumWrapsAt16Bits) {
    PagerImage img(model::ql480Model().size);
    for (int a = 0; a < 2046; ++a) img[a] = 0xFF;
    EXPECT_EQ(model::ql480Model().fileChecksum(img), (2046 * 255) & 0xFFFF);
}

// 1530000 is 0x00175890, written most significant byte first and read back the same way.
TEST(PagerImage, BigEndianNumbers) {
    PagerImage img(model::ql480Model().size);
    img.setBE(0x68, 4, 1530000);
    EXPECT_EQ(img[0x68], 0x00);
    EXPECT_EQ(img[0x69], 0x17);
    EXPECT_EQ(img[0x6A], 0x58);
    EXPECT_EQ(img[0x6B], 0x90);
    EXPECT_EQ(img.getBE(0x68, 4), 1530000u);
}

struct TagCase {
    const char* text;
    bool binds;
    int address, bit, width;
    FieldKind kind;
};

// Tags are "address,firstBit,width,kind" with optional extra text; the address is decimal or &H /
// &h hex. Fewer than four fields, or hex digits that don't parse, produce no tag, and a kind that
// doesn't match exactly, such as "CHK", becomes Other.
TEST(FieldTag, ParseTable) {
    const TagCase cases[] = {
        {"&H39,0,2,cbo", true, 0x39, 0, 2, FieldKind::Cbo},
        {"&H457,6,1,cbo", true, 0x457, 6, 1, FieldKind::Cbo},
        {"&h31,7,1,chkN", true, 0x31, 7, 1, FieldKind::ChkN},
        {"57,3,1,chkN", true, 57, 3, 1, FieldKind::ChkN},
        {"&H7C0,0,8,chkSource,#120#300#", true, 0x7C0, 0, 8, FieldKind::ChkSource},
        {"&H61,3,2,cboBaud", true, 0x61, 3, 2, FieldKind::CboBaud},
        {"&H3F,0,4,Lng", true, 0x3F, 0, 4, FieldKind::Lng},
        {"&H36,1,1,CHK", true, 0x36, 1, 1, FieldKind::Other},  // kind compared exactly
        {"&H100,1", false, 0, 0, 0, FieldKind::Other},
        {"&H3B8,0", false, 0, 0, 0, FieldKind::Other},
        {",#12#40#", false, 0, 0, 0, FieldKind::Other},
        {"", false, 0, 0, 0, FieldKind::Other},
        {"&HZZ,0,1,chk", false, 0, 0, 0, FieldKind::Other},
    };
    for (const auto& c : cases) {
        auto t = parseFieldTag(c.text);
        ASSERT_EQ(t.has_value(), c.binds) << c.text;
        // Unbound cases have no fields to compare.
        if (!t) continue;
        EXPECT_EQ(t->address, c.address) << c.text;
        EXPECT_EQ(t->firstBit, c.bit) << c.text;
        EXPECT_EQ(t->width, c.width) << c.text;
        EXPECT_EQ(t->kind, c.kind) << c.text;
    }
}

// Hex is read as a 16-bit signed value, so &HFFFF is -1; five hex digits are rejected, and plain
// decimal is accepted.
TEST(FieldTag, HexAddressIsSixteenBitSigned) {
    EXPECT_EQ(parseTagAddress("&HFFFF"), -1);
    EXPECT_EQ(parseTagAddress("&H7FF"), 2047);
    EXPECT_EQ(parseTagAddress("160"), 160);
    EXPECT_FALSE(parseTagAddress("&H12345").has_value());
}
