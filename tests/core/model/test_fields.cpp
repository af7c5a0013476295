// The typed fields: each encoding writes exactly its bits and bytes, reads back what it wrote,
// and leaves every neighbouring bit as it was.
#include <functional>
#include <vector>

#include <gtest/gtest.h>

#include "core/model/fields.h"
#include "support/row_names.h"
#include "core/model/pager_model.h"

namespace ql480 {
namespace {

// Checks the pager image's typed fields one encoding at a time. Each FieldRow gives a start
// address, the bytes there before and after a write, the write itself, a read, and the value that
// read must return. The parameterized test fills a fresh QL480-sized image with a pattern and
// plants the row's "before" bytes. It runs the write, then requires the whole image to equal a
// copy that differs only in the "after" bytes, so a stray bit anywhere fails the row. The read
// must then give the row's value, and a separate test checks that a value a field cannot hold
// throws ImageError.
struct FieldRow {
    const char* name;
    int address;                                   // first byte the field touches
    std::vector<std::uint8_t> before;              // those bytes before the write
    // Performs the write under test; rows that only test reading pass an empty lambda, so their
    // "before" and "after" bytes are the same.
    std::function<void(PagerImage&)> write;
    std::vector<std::uint8_t> after;               // the same bytes after it
    // Widens every result to long so bools, items, integers and parsed text compare alike; in the
    // big-endian four-byte row 1530000 is 0x00175890, hence the bytes 00 17 58 90.
    std::function<long(const PagerImage&)> read;   // the value read back
    long value;
};

// Turns an absent item into -1 so the "no item" case compares like any other value; the
// unknown-code row expects exactly -1.
long itemOr(std::optional<int> item) { return item.value_or(-1); }

// Empty fixture: all the work is in the parameterized test body and the rows below.
class TypedField : public ::testing::TestWithParam<FieldRow> {};

TEST_P(TypedField, WritesOnlyItsBitsAndReadsBackTheValue) {
    const FieldRow& row = GetParam();
    PagerImage image(model::ql480Model().size);
    // XOR with the address gives neighbouring bytes different values, so a write that lands on the
    // wrong byte changes something the expected copy does not; the row's own bytes are overwritten
    // next.
    for (int a = 0; a < image.size(); ++a) image[a] = static_cast<std::uint8_t>(0x5A ^ a);
    for (std::size_t i = 0; i < row.before.size(); ++i) image[row.address + static_cast<int>(i)] = row.before[i];
    // Copied before the write, so the only bytes allowed to differ afterwards are those the row's
    // "after" list covers.
    PagerImage expected = image;
    for (std::size_t i = 0; i < row.after.size(); ++i) expected[row.address + static_cast<int>(i)] = row.after[i];

    row.write(image);

    // Compares the whole image rather than just the row's bytes, which is what catches a write
    // spilling outside its field.
    EXPECT_EQ(image, expected);
    EXPECT_EQ(row.read(image), row.value);
}

using namespace fields;

// The rows trace the encodings; for example, in inverted_bit_on_clears_it 0xFF becomes 0xEF, so
// setting oneMessageOnly true clears bit 4 of 0x31 while the read still gives 1. In
// frequency_lock_and_its_switch_share_a_bit, setting frequencyLocked turns 0xF0 into 0xF1 and
// frequencyModification reads 0 from that same bit.
INSTANTIATE_TEST_SUITE_P(
    Encodings, TypedField,
    ::testing::Values(
        FieldRow{"bit_set", 0x36, {0x00}, [](PagerImage& im) { passwordRequired.set(im, true); }, {0x02},
                 [](const PagerImage& im) { return long(passwordRequired.get(im)); }, 1},
        FieldRow{"bit_cleared", 0x36, {0xFF}, [](PagerImage& im) { pushKeyLamp.set(im, false); }, {0x7F},
                 [](const PagerImage& im) { return long(pushKeyLamp.get(im)); }, 0},
        FieldRow{"inverted_bit_on_clears_it", 0x31, {0xFF}, [](PagerImage& im) { oneMessageOnly.set(im, true); },
                 {0xEF}, [](const PagerImage& im) { return long(oneMessageOnly.get(im)); }, 1},
        FieldRow{"inverted_bit_off_sets_it", 0x3D, {0x00}, [](PagerImage& im) { manualWrite.set(im, false); },
                 {0x10}, [](const PagerImage& im) { return long(manualWrite.get(im)); }, 0},
        FieldRow{"frequency_lock_and_its_switch_share_a_bit", 0x36, {0xF0},
                 [](PagerImage& im) { frequencyLocked.set(im, true); }, {0xF1},
                 [](const PagerImage& im) { return long(frequencyModification.get(im)); }, 0},
        FieldRow{"bit_group_high_bits", 0x3C, {0x3F}, [](PagerImage& im) { reminderDuration.setItem(im, 2); },
                 {0xBF}, [](const PagerImage& im) { return long(itemOr(reminderDuration.item(im))); }, 2},
        FieldRow{"bit_group_low_bits", 0x3C, {0xFC}, [](PagerImage& im) { lockoutTime.set(im, 3); }, {0xFF},
                 [](const PagerImage& im) { return long(lockoutTime.get(im)); }, 3},
        FieldRow{"index_list_single_bit", 0x457, {0x00}, [](PagerImage& im) { bandwidth.setItem(im, 1); }, {0x40},
                 [](const PagerImage& im) { return long(itemOr(bandwidth.item(im))); }, 1},
        FieldRow{"code_list_byte", 0x90, {0x20}, [](PagerImage& im) { personalAlertLength.setItem(im, 4); }, {0x00},
                 [](const PagerImage& im) { return long(itemOr(personalAlertLength.item(im))); }, 4},
        FieldRow{"code_list_tone", 0x2E, {0x01}, [](PagerImage& im) { alertTone.setItem(im, 4); }, {0x20},
                 [](const PagerImage& im) { return long(itemOr(alertTone.item(im))); }, 4},
        FieldRow{"code_list_nibble", 0x3E, {0xF0}, [](PagerImage& im) { promptLanguage.setItem(im, 3); }, {0xF8},
                 [](const PagerImage& im) { return long(itemOr(promptLanguage.item(im))); }, 3},
        FieldRow{"code_list_low_code_reads_first_item", 0x3E, {0x01}, [](PagerImage&) {}, {0x01},
                 [](const PagerImage& im) { return long(itemOr(promptLanguage.item(im))); }, 0},
        FieldRow{"code_list_unknown_code_reads_no_item", 0x3F, {0x03}, [](PagerImage&) {}, {0x03},
                 [](const PagerImage& im) { return long(itemOr(logo.item(im))); }, -1},
        FieldRow{"code_list_logo_large", 0x3F, {0xAF}, [](PagerImage& im) { logo.setItem(im, 0); }, {0xA0},
                 [](const PagerImage& im) { return long(itemOr(logo.item(im))); }, 0},
        FieldRow{"code_list_top_bits", 0x63, {0x3F}, [](PagerImage& im) { baudHighCode.setItem(im, 1); }, {0xBF},
                 [](const PagerImage& im) { return long(itemOr(baudHighCode.item(im))); }, 1},
        FieldRow{"big_endian_four_bytes", 0x68, {0xFF, 0xFF, 0xFF, 0xFF},
                 [](PagerImage& im) { frequency.set(im, 1530000); }, {0x00, 0x17, 0x58, 0x90},
                 [](const PagerImage& im) { return long(frequency.get(im)); }, 1530000},
        FieldRow{"big_endian_two_bytes", 0x0C, {0x00, 0x00}, [](PagerImage& im) { synthIncrement.set(im, 0x0180); },
                 {0x01, 0x80}, [](const PagerImage& im) { return long(synthIncrement.get(im)); }, 0x0180},
        FieldRow{"unpacked_bcd_first_digit_highest", 0x3B0, {9, 9, 9, 9},
                 [](PagerImage& im) { password.set(im, 5183); }, {3, 8, 1, 5},
                 [](const PagerImage& im) { return std::stol(password.text(im)); }, 5183},
        FieldRow{"unpacked_bcd_leading_zeros", 0x3B0, {9, 9, 9, 9}, [](PagerImage& im) { password.set(im, 7); },
                 {7, 0, 0, 0}, [](const PagerImage& im) { return long(password.text(im) == "0007"); }, 1},
        FieldRow{"priority_of_odd_capcode_high_nibble", 0x33, {0x00},
                 [](PagerImage& im) { priority(3, 2).set(im, true); }, {0x40},
                 [](const PagerImage& im) { return long(priority(3, 2).get(im)); }, 1},
        FieldRow{"mail_drop_enable_second_byte", 0x38, {0xFF},
                 [](PagerImage& im) { mailDropAlertEnabled.at(9).set(im, false); }, {0xFD},
                 [](const PagerImage& im) { return long(mailDropAlertEnabled.at(9).get(im)); }, 0},
        FieldRow{"message_type_of_last_function_bit", 0x38F, {0x00},
                 [](PagerImage& im) { messageType(7, 3).set(im, kGroupMessageType); }, {0xFF},
                 [](const PagerImage& im) { return long(messageType(7, 3).get(im)); }, 0xFF},
        FieldRow{"packed_capcode_keeps_byte_zero_and_top_bits", 0x44, {0xA5, 0xFF, 0x00, 0x00},
                 [](PagerImage& im) { capcode(1).set(im, 2097151); }, {0xA5, 0xFF, 0xFF, 0xFF},
                 [](const PagerImage& im) { return long(capcode(1).get(im)); }, 2097151},
        FieldRow{"packed_capcode_low_bits_in_byte_one", 0x40, {0x01, 0xE0, 0xFF, 0xFF},
                 [](PagerImage& im) { capcode(0).set(im, 0x1234D); }, {0x01, 0xF4, 0x24, 0x69},
                 [](const PagerImage& im) { return long(capcode(0).get(im)); }, 0x1234D},
        FieldRow{"capcode_on_bit_of_third_record", 0x48, {0xFE}, [](PagerImage& im) { capcodeOn(2).set(im, true); },
                 {0xFF}, [](const PagerImage& im) { return long(capcodeOn(2).get(im)); }, 1}),
    test::RowName{});

TEST(TypedFieldRefusal, AValueTheFieldCannotHoldIsRefused) {
    PagerImage image(model::ql480Model().size);
    // The starting byte must survive the refused call, proving a value with no matching item
    // writes nothing.
    image[0x90] = 8;
    EXPECT_THROW(personalAlertLength.setItem(image, 5), ImageError);
    EXPECT_EQ(image[0x90], 8) << "a missing item writes nothing";
    // lockoutTime holds only the low two bits of 0x3C (the low-bits row writes 3 as 0xFC to 0xFF),
    // so 4 cannot fit; reminderDuration is expected to refuse item 4 the same way.
    image[0x3C] = 0xFF;
    EXPECT_THROW(reminderDuration.setItem(image, 4), ImageError);
    EXPECT_THROW(lockoutTime.set(image, 4), ImageError);
}

}  // namespace
}  // namespace ql480
