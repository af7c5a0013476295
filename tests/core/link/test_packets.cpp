// Packet bytes, checksums, "(COMn)" parsing, device matching and the character tables.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/fake_serial_port.h"
#include "core/image/address_map.h"
#include "core/link/detection.h"
#include "core/link/transfer_workflow.h"
#include "core/link/usb_link.h"

namespace ql480 {
namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes magicThen(std::initializer_list<int> rest) {
    Bytes b = {'K', 'e', 's', 't', 'r', 'o', 'v', 'a', 'n', 'e'};
    for (int v : rest) b.push_back(static_cast<std::uint8_t>(v));
    return b;
}

// Each fixed packet is the ten-byte prefix, a class byte, a command byte, a length byte, the
// payload, then a big-endian 16-bit sum of the bytes after the prefix; the write acknowledge
// checks out as 0x33 + 0x53 + 1 + 0x06 = 0x8D, and the probe request as 0x35 + 0x52 + 3 = 0x8A.
TEST(Packets, FixedPacketsAreByteExact) {
    EXPECT_EQ(makeWriteAck(), magicThen({'3', 'S', 1, 0x06, 0x00, 0x8D}));
    EXPECT_EQ(makeProbeRequest(), magicThen({'5', 'R', 3, 0, 0, 0, 0x00, 0x8A}));
    // 0x33 + 0x52 + 3 + 0x07 + 0x80 + 0x80 = 0x18F
    EXPECT_EQ(makeReadRequest(0x0780, 128), magicThen({'3', 'R', 3, 0x07, 0x80, 0x80, 0x01, 0x8F}));
    // A probe reply is 17 bytes: the 10-byte prefix, class, command, length 2, two payload bytes
    // and the two checksum bytes.
    const Bytes probeReply = makeProbeReply(0x05, 0x05);
    EXPECT_EQ(probeReply.size(), 17u);
    EXPECT_TRUE(isProbeReply(probeReply));
}

// A write packet for 128 bytes is 145 long: 10 prefix bytes, class, command, a length of 130 (two
// address bytes plus 128 data), address high and low, the data from byte 15, and the checksum at
// 143..144 taken mod 0x10000 over bytes 10..142.
TEST(Packets, WritePacketForBlock0x0780) {
    Bytes data(128);
    for (int i = 0; i < 128; ++i) data[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(i * 3);
    const Bytes p = makeWritePacket(0x0780, data);
    ASSERT_EQ(p.size(), 145u);
    EXPECT_EQ(p[10], '3');
    EXPECT_EQ(p[11], 'S');
    EXPECT_EQ(p[12], 130);
    EXPECT_EQ(p[13], 0x07);
    EXPECT_EQ(p[14], 0x80);
    unsigned sum = '3' + 'S' + 130 + 0x07 + 0x80;
    for (auto b : data) sum += b;
    sum &= 0xFFFF;
    EXPECT_EQ(p[143], sum >> 8);
    EXPECT_EQ(p[144], sum & 0xFF);
    EXPECT_TRUE(std::equal(data.begin(), data.end(), p.begin() + 15));
}

// For 4 data bytes the reply is 19 bytes: prefix, class at 10, command at 11, length at 12, data
// at 13..16 and the checksum at 17..18; only that checksum decides.
TEST(Packets, ReadReplyOnlyChecksumIsTested) {
    Bytes data = {1, 2, 3, 4};
    Bytes reply = makeReadReply(data);
    EXPECT_TRUE(readReplyChecksumOk(reply, 4));
    // Prefix, command and data are all changed, then the checksum is recomputed over the first 17
    // bytes, so only the checksum test can reject the reply.
    reply[0] = 'X';  // any header is accepted
    reply[11] = 'Q';
    reply[13] = 9;   // but a changed data byte is not
    const std::uint16_t sum = packetChecksum(reply, 17);
    reply[17] = static_cast<std::uint8_t>(sum >> 8);
    reply[18] = static_cast<std::uint8_t>(sum & 0xFF);
    EXPECT_TRUE(readReplyChecksumOk(reply, 4));
    reply[14] ^= 1;
    EXPECT_FALSE(readReplyChecksumOk(reply, 4));
    // Five bytes cannot hold a reply with 4 data bytes, so it is refused rather than read out of
    // range.
    EXPECT_FALSE(readReplyChecksumOk(Bytes(5, 0), 4));  // too short
}

// Unlike a read reply, a probe reply is also refused for a wrong class even with a matching
// checksum, for a flipped checksum bit, and when one byte short.
TEST(Packets, ProbeReplyNeedsHeaderAndChecksum) {
    Bytes good = makeProbeReply(7, 9);
    Bytes wrongClass = good;
    wrongClass[10] = '3';
    const std::uint16_t sum = packetChecksum(wrongClass, 15);
    wrongClass[15] = static_cast<std::uint8_t>(sum >> 8);
    wrongClass[16] = static_cast<std::uint8_t>(sum & 0xFF);
    Bytes badSum = good;
    badSum[16] ^= 1;
    EXPECT_TRUE(isProbeReply(good));
    EXPECT_FALSE(isProbeReply(wrongClass));
    EXPECT_FALSE(isProbeReply(badSum));
    EXPECT_FALSE(isProbeReply(Bytes(good.begin(), good.end() - 1)));
}

struct ComCase {
    const char* entry;
    std::optional<int> number;
};

// The number must sit inside the first parentheses after "COM"; blanks around the digits are
// allowed, while a missing close, no digits, no parentheses or a number too large all give
// nullopt.
TEST(Detection, ParseComNumber) {
    const ComCase cases[] = {
        {"Prolific USB-to-Serial Comm Port (COM5)\r\n", 5},
        {"Prolific USB-to-Serial Comm Port (COM12)\r\n", 12},
        {"(COM1)", 1},
        {"Adapter (COM 7 )", 7},
        {"Adapter (COMx)", std::nullopt},
        {"Adapter (COM)", std::nullopt},
        {"Adapter COM3", std::nullopt},
        {"Adapter (COM3", std::nullopt},
        {"A (B) (COM4)", std::nullopt},  // the first "(" counts
        {"Adapter (COM99999)", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(parseComNumber(c.entry), c.number) << c.entry;
}

// A fixed device list: it reports exactly the entries it was built with, and its port count is
// their number.
class ListOf : public DeviceList {
public:
    explicit ListOf(std::vector<DeviceEntry> d) : devices(std::move(d)) {}
    std::vector<DeviceEntry> presentDevices() override { return devices; }
    int serialPortCount() override { return static_cast<int>(devices.size()); }
    std::vector<DeviceEntry> devices;
};

// Only three entries match: the Prolific description in its exact case and the three-blank
// Communications Port in either case, but not the lower-case Prolific or the one-blank form;
// matches keep the list's order and come back with CR LF appended to the second string.
TEST(Detection, GetDevInfoMatchesDescription) {
    ListOf devices({{"Prolific USB-to-Serial Comm Port", "Prolific USB-to-Serial Comm Port (COM3)"},
                    {"prolific usb-to-serial comm port", "lower (COM4)"},
                    {"Communications   Port", "three blanks (COM1)"},
                    {"COMMUNICATIONS   PORT", "upper three blanks (COM6)"},
                    {"Communications Port", "one blank (COM2)"},
                    {"USB-Serial Controller", "other (COM5)"}});
    const auto list = adapterNames(devices, kAdapterDescription);
    const std::vector<std::string> expected = {"Prolific USB-to-Serial Comm Port (COM3)\r\n",
                                               "three blanks (COM1)\r\n", "upper three blanks (COM6)\r\n"};
    EXPECT_EQ(list, expected);
}

// Pager code and PC character of every pair, per language.
struct Pair {
    int language;
    std::uint8_t pager, pc;
};

// Each pair must map both ways: toPagerChar turns the PC character into the pager code, and
// fromPagerChar turns it back, for language codes 5, 6, 8, 11 and 15.
TEST(Charset, EveryPairConvertsBothWays) {
    const Pair pairs[] = {
        {5, 35, 161}, {5, 91, 199},  {5, 92, 209},  {5, 93, 186},  {5, 94, 170},  {5, 96, 191},
        {5, 123, 231}, {5, 124, 241}, {5, 125, 220}, {5, 126, 252}, {6, 35, 163},  {6, 64, 224},
        {6, 91, 176},  {6, 92, 231},  {6, 93, 167},  {6, 123, 233}, {6, 124, 249}, {6, 125, 232},
        {6, 126, 175}, {8, 64, 167},  {8, 91, 196},  {8, 92, 214},  {8, 93, 220},  {8, 123, 228},
        {8, 124, 246}, {8, 125, 252}, {8, 126, 223}, {11, 64, 167}, {11, 91, 198}, {11, 92, 216},
        {11, 93, 197}, {11, 123, 230}, {11, 124, 248}, {11, 125, 229}, {11, 126, 175}, {15, 35, 163},
        {15, 64, 200}, {15, 91, 196}, {15, 92, 214}, {15, 93, 197}, {15, 94, 220}, {15, 96, 233},
        {15, 123, 228}, {15, 124, 246}, {15, 125, 229}, {15, 126, 252},
    };
    for (const auto& p : pairs) {
        EXPECT_EQ(toPagerChar(p.language, p.pc), p.pager) << p.language << " " << int(p.pc);
        EXPECT_EQ(fromPagerChar(p.language, p.pager), p.pc) << p.language << " " << int(p.pager);
    }
    // Positions without a pair pass unchanged: Spanish 64, French 94 and 96, German 35.
    EXPECT_EQ(fromPagerChar(5, 64), 64);
    EXPECT_EQ(fromPagerChar(6, 94), 94);
    EXPECT_EQ(fromPagerChar(8, 35), 35);
    // Language code 2 has no table, so a character passes unchanged in either direction.
    EXPECT_EQ(toPagerChar(2, 196), 196);  // English: no conversion
    EXPECT_EQ(fromPagerChar(2, 91), 91);
}

// With every byte set to 196 and language code 8, only the three text areas 256..875, 952..991 and
// 1344..1983 turn into 91; the language byte and all other bytes stay as they are.
TEST(Charset, ConvertsOnlyTheTextAreasByTheLanguageAtAddress58) {
    PagerImage image(model::ql480Model().size);
    for (int a = 0; a < image.size(); ++a) image[a] = 196;
    // 0xF8 is read as code 8, so the language is taken from the low bits of this byte alone.
    image[addr::kTextLanguage] = 0xF8;  // high bits ignored: code 8
    PagerImage before = image;
    toPagerCharacters(model::ql480Model(), image);
    for (int a = 0; a < image.size(); ++a) {
        const bool text = (a >= 256 && a <= 875) || (a >= 952 && a <= 991) || (a >= 1344 && a <= 1983);
        EXPECT_EQ(image[a], text ? 91 : (a == addr::kTextLanguage ? 0xF8 : 196)) << a;
    }
    fromPagerCharacters(model::ql480Model(), image);
    EXPECT_EQ(image, before);
    // The PC character 91 written with code 8 reads back as 196.
    PagerImage bracket(model::ql480Model().size);
    bracket[addr::kTextLanguage] = 8;
    bracket[300] = 91;
    toPagerCharacters(model::ql480Model(), bracket);
    EXPECT_EQ(bracket[300], 91);
    fromPagerCharacters(model::ql480Model(), bracket);
    EXPECT_EQ(bracket[300], 196);
}

// The identity text runs from kIdentity until a byte of 128 or more; the current format needs a
// numeric V5.xx version, so V4.90, a missing version and VX.YZ are all refused.
TEST(Transfer, IdentityAndFormat) {
    std::vector<std::uint8_t> buffer(2048, 0);
    const std::string id = "QL480V1.0V4.90";
    std::copy(id.begin(), id.end(), buffer.begin() + addr::kIdentity);
    EXPECT_EQ(model::ql480Model().identityText(buffer), id);
    EXPECT_FALSE(model::ql480Model().isCurrentFormat(id));
    EXPECT_TRUE(model::ql480Model().isCurrentFormat("QL480V1.0V5.00"));
    EXPECT_TRUE(model::ql480Model().isCurrentFormat("QL480V1.0V5.30"));
    EXPECT_FALSE(model::ql480Model().isCurrentFormat("QL480V1.0"));
    EXPECT_FALSE(model::ql480Model().isCurrentFormat("QL480V1.0VX.YZ"));
    buffer[addr::kIdentity + 5] = 0x80;  // stops at a byte of 128 or more
    EXPECT_EQ(model::ql480Model().identityText(buffer), "QL480");
    // The message splits the identity into its first five characters, the next four and the rest:
    // AB123, P2.0 and V5.00; an empty identity leaves all three blank.
    EXPECT_EQ(notQl480Message(model::ql480Model(), "AB123P2.0V5.00"),
              "This pager is not QL480 !\r\n\r\nIt is AB123 ( PCB P2.0, Software V5.00 )");
    EXPECT_EQ(notQl480Message(model::ql480Model(), ""), "This pager is not QL480 !\r\n\r\nIt is  ( PCB , Software  )");
}

// The byte is shown as tens, a point, then units, with a zero tens part left out: 55 gives 5.5, 5
// gives .5 and 255 gives 25.5.
TEST(Transfer, FirmwareVersionText) {
    EXPECT_EQ(firmwareVersionText(55), "Version = 5.5");
    EXPECT_EQ(firmwareVersionText(50), "Version = 5.0");
    EXPECT_EQ(firmwareVersionText(5), "Version = .5");
    EXPECT_EQ(firmwareVersionText(255), "Version = 25.5");
}

}  // namespace
}  // namespace ql480

#include "core/editor/capcodes.h"
#include "core/link/production_log.h"

namespace ql480 {
namespace {

// The line holds the tag, the port, eight capcode fields, the result, then two optional fields;
// capcode 1000 in slot 0 is padded to seven digits, while slot 2 is switched off and its field
// stays empty.
TEST(ProductionLog, LineHasTheWrittenCapcodesAndAQuotedResult) {
    PagerImage image(model::ql480Model().size);
    ASSERT_TRUE(storeCapcode(image, 0, "1000").ok);
    ASSERT_TRUE(storeCapcode(image, 2, "77").ok);
    image.setField(capcodeAddress(0), 0, 1, 1);
    image.setField(capcodeAddress(2), 0, 0, 1);  // off: left empty
    EXPECT_EQ(productionLogLine("T", "/dev/ttyUSB0", image, "written and verified"),
              "T,/dev/ttyUSB0,0001000,,,,,,,,written and verified,,");
    // Each CR LF in the result becomes one blank, embedded quotes are doubled, and a field holding
    // a quote or comma is put in quotes.
    EXPECT_EQ(productionLogLine("T", "COM3", PagerImage(model::ql480Model().size), "This pager is not QL480 !\r\n\r\nIt is \"X\", Y"),
              "T,COM3,,,,,,,,,\"This pager is not QL480 !  It is \"\"X\"\", Y\",,");
    EXPECT_EQ(productionLogLine("T", "/dev/b2", image, "written and verified", "Order 7, line 2", "run.journal"),
              "T,/dev/b2,0001000,,,,,,,,written and verified,\"Order 7, line 2\",run.journal");
}

}  // namespace
}  // namespace ql480

#include "sim/model/usb_board.h"
#include "core/model/pager_model.h"

namespace ql480 {
namespace {

// A fault is written kind@n with a non-negative decimal n; a missing @, an empty, non-numeric or
// negative number, or an unknown kind gives nullopt.
TEST(SimFaults, ParseKindAndNumber) {
    struct Case {
        const char* text;
        std::optional<sim::FaultKind> kind;
        int n;
    };
    const Case cases[] = {
        {"no-probe-reply@0", sim::FaultKind::NoProbeReply, 0}, {"wrong-ack@3", sim::FaultKind::WrongAck, 3},
        {"no-ack@16", sim::FaultKind::NoAck, 16},              {"bad-checksum@2", sim::FaultKind::BadChecksum, 2},
        {"late-reply@18", sim::FaultKind::LateReply, 18},      {"hangup@5", sim::FaultKind::HangUp, 5},
        {"noise@1", sim::FaultKind::Noise, 1},                 {"noise", std::nullopt, 0},
        {"noise@", std::nullopt, 0},                           {"noise@x", std::nullopt, 0},
        {"static@1", std::nullopt, 0},                         {"noise@-1", std::nullopt, 0},
    };
    for (const auto& c : cases) {
        const auto f = sim::parseFault(c.text);
        ASSERT_EQ(f.has_value(), c.kind.has_value()) << c.text;
        if (f) {
            EXPECT_EQ(f->kind, *c.kind) << c.text;
            EXPECT_EQ(f->n, c.n) << c.text;
        }
    }
}

// The board skips the junk, including a broken start of the prefix, answers nothing to the request
// whose checksum was altered, and replies only to the good read of two bytes from address 4.
TEST(SimBoard, SkipsJunkAndIgnoresBadChecksums) {
    sim::UsbBoard board(std::vector<std::uint8_t>(2048, 0xAA), {}, false);
    Packet bad = makeReadRequest(0, 4);
    bad.back() ^= 1;
    std::vector<std::uint8_t> stream;
    stream.reserve(64);
    for (std::uint8_t junk : {'x', 'K', 'e', '\0'}) stream.push_back(junk);
    stream.insert(stream.end(), bad.begin(), bad.end());
    const Packet good = makeReadRequest(4, 2);
    stream.insert(stream.end(), good.begin(), good.end());
    const auto actions = board.receive(stream);
    ASSERT_EQ(actions.size(), 1u);
    EXPECT_EQ(actions[0].bytes, makeReadReply(std::vector<std::uint8_t>{0xAA, 0xAA}));
    // A write past the end of an old pager's memory changes nothing there.
    sim::UsbBoard old(std::vector<std::uint8_t>(2016, 0), {}, true);
    // On the 2016-byte board, bytes 2010..2015 are stored and the four past the end are dropped,
    // so the memory stays 2016 long; 2010..2019 spans two 16-byte pages, 125 and 126.
    const auto w = old.receive(makeWritePacket(2010, std::vector<std::uint8_t>(10, 7)));
    ASSERT_EQ(w.size(), 1u);
    EXPECT_EQ(w[0].bytes, makeWriteAck());
    EXPECT_EQ(w[0].delayMs, 2 * sim::kPageWriteMs);  // 2010..2019 touches two pages
    EXPECT_EQ(old.memory().size(), 2016u);
    EXPECT_EQ(old.memory()[2015], 7);
}

// The board's side checked against hand-made bytes, not the packet builders it shares with
// the program: each request with its checksum written out, and what must come back.
TEST(SimBoard, AnswersHandMadeRequests) {
    struct Case {
        const char* name;
        std::initializer_list<int> request;  // after the magic
        std::initializer_list<int> head;     // expected answer bytes 10.. before the checksum
        bool headTested;                     // a read reply's class, command and length are free
    };
    // Hand-made checksums: 0x33 + 0x53 + 3 + 0x00 + 0x05 + 0xAB = 0x139 for the write, and 0x33 +
    // 0x52 + 3 + 0x00 + 0x10 + 0x02 = 0x9A for the read.
    const Case cases[] = {
        {"write 0x0005", {'3', 'S', 3, 0x00, 0x05, 0xAB, 0x01, 0x39}, {'3', 'S', 1, 0x06}, true},
        {"read 0x0010 n=2", {'3', 'R', 3, 0x00, 0x10, 0x02, 0x00, 0x9A}, {'3', 'R', 2, 0x10, 0x11}, false},
        {"probe", {'5', 'R', 3, 0, 0, 0, 0x00, 0x8A}, {'5', 'R', 2, -1, -1}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::uint8_t> memory(2048);
        // Each memory byte holds the low byte of its own address, so a read of two bytes from 0x10
        // must return 0x10 and 0x11.
        for (std::size_t i = 0; i < memory.size(); ++i) memory[i] = static_cast<std::uint8_t>(i);
        sim::UsbBoard board(memory, {}, false);
        const auto actions = board.receive(magicThen(c.request));
        ASSERT_EQ(actions.size(), 1u);
        const Bytes& answer = actions[0].bytes;
        ASSERT_EQ(answer.size(), 10 + c.head.size() + 2);
        EXPECT_TRUE(std::equal(answer.begin(), answer.begin() + 10, magicThen({}).begin()));
        unsigned sum = 0;
        std::size_t i = 10;
        // A -1 entry, or a read reply's class, command and length, is not checked, but every byte
        // still goes into the sum that the big-endian checksum after them must equal.
        for (int expected : c.head) {
            if (expected >= 0 && (c.headTested || i >= 13)) {
                EXPECT_EQ(answer[i], expected) << i;
            }
            sum += answer[i++];
        }
        EXPECT_EQ(answer[i], (sum >> 8) & 0xFF);
        EXPECT_EQ(answer[i + 1], sum & 0xFF);
        // Only the write request changes memory: the 0xAB sent to 0x0005 must now be stored there.
        if (c.request.begin()[1] == 'S') {
            EXPECT_EQ(board.memory()[5], 0xAB);
        }
    }
}

}  // namespace
}  // namespace ql480
