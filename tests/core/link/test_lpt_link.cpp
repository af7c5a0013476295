// The parallel-port link against the two-wire EEPROM model, bit by bit through the board's port.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "core/editor/language_logo.h"
#include "core/editor/startup.h"
#include "core/image/address_map.h"
#include "core/link/parallel_board.h"
#include "core/link/transfer_workflow.h"
#include "core/messages.h"
#include "sim/model/eeprom_24c16.h"
#include "sim/model/eeprom_port.h"
#include "support/test_support.h"
#include "core/model/pager_model.h"

namespace ql480 {
namespace {

using sim::Eeprom24c16;
using sim::EepromFault;
using sim::EepromPort;
using test::FakeClock;
using test::RecordingOperator;

// Every look at the microsecond clock moves it on by one: a bit wait then takes 51 µs of
// fake time and a whole image runs in milliseconds of real time.
class TickingClock : public FakeClock {
public:
    std::int64_t nowUs() override { return ++us; }
};

// What went over the wire, as a bus analyser would show it: the bytes of each transaction
// between a START and the next START or STOP, each with whether it was acknowledged.
class Sniffer : public PortIo {
public:
    Sniffer(PortIo& inner, Eeprom24c16& chip) : inner_(inner), chip_(chip) {}
    void out(std::uint16_t address, std::uint8_t value) override {
        inner_.out(address, value);
        observe();
    }
    std::uint8_t in(std::uint16_t address) override { return inner_.in(address); }

    struct Byte {
        std::uint8_t value;
        bool acked;
    };
    std::vector<std::vector<Byte>> transactions;

private:
    void observe() {
        const bool scl = chip_.clockLine(), sda = chip_.dataLine();
        if (sclPrev_ && scl && sdaPrev_ != sda) {
            if (!sda) {  // START
                transactions.emplace_back();
                bits_ = 0;
                value_ = 0;
            }
        } else if (!sclPrev_ && scl && !transactions.empty()) {
            if (bits_ < 8) {
                value_ = static_cast<std::uint8_t>((value_ << 1) | (sda ? 1 : 0));
                ++bits_;
            } else {
                transactions.back().push_back({value_, !sda});
                bits_ = 0;
                value_ = 0;
            }
        }
        sclPrev_ = scl;
        sdaPrev_ = sda;
    }
    PortIo& inner_;
    Eeprom24c16& chip_;
    bool sclPrev_ = true, sdaPrev_ = true;
    int bits_ = 0;
    std::uint8_t value_ = 0;
};

// A pager as the board sees it: the editor's start-up image with an identity, a firmware
// byte, the "programmed" marker and its checksum.
PagerImage pagerImage(const ProgramState& editor, const std::string& identity, std::uint8_t firmware) {
    PagerImage p = editor.image;
    p.setText(addr::kIdentity, identity);
    p[addr::kFirmwareVersion] = firmware;
    p[addr::kProgrammedMarker] = 1;
    storeChecksum(p, model::ql480Model().pagerChecksum(p));
    return p;
}

struct Bench {
    explicit Bench(std::uint16_t base = 0x378) : port(chip, base) {}
    TickingClock clock;
    Eeprom24c16 chip{clock};
    EepromPort port;
    Sniffer sniffer{port, chip};
    LptTimer timer{clock};
    ProgramState state = startupState(model::ql480Model(), SiteSettings{});
    RecordingOperator op;

    void load(const PagerImage& pager) {
        chip.memory().assign(pager.bytes().begin(), pager.bytes().end());
        chip.memory().resize(Eeprom24c16::kCapacity, 0xFF);
    }
    std::vector<std::string> messages() const {
        std::vector<std::string> out;
        for (const auto& m : op.messages) out.push_back(m.text);
        return out;
    }
};

using Messages = std::vector<std::string>;

// The Pager commands over a parallel board on `port`, as the command line runs them.
bool writeOver(ProgramState& s, PortIo& port, LptTimer& timer, Operator& op) {
    ParallelBoard board(port, timer, op, "LPT");
    return TransferWorkflow(board, op).write(s);
}
bool verifyAsWrittenOver(ProgramState& s, PortIo& port, LptTimer& timer, Operator& op) {
    ParallelBoard board(port, timer, op, "LPT");
    return TransferWorkflow(board, op).verifyAsWritten(s);
}
bool verifyOver(ProgramState& s, PortIo& port, LptTimer& timer, Operator& op) {
    ParallelBoard board(port, timer, op, "LPT");
    return TransferWorkflow(board, op).verify(s);
}
bool readOver(ProgramState& s, PortIo& port, LptTimer& timer, Operator& op) {
    ParallelBoard board(port, timer, op, "LPT");
    return TransferWorkflow(board, op).read(s);
}
std::optional<std::uint8_t> firmwareOver(ProgramState& s, PortIo& port, LptTimer& timer, Operator& op) {
    ParallelBoard board(port, timer, op, "LPT");
    return TransferWorkflow(board, op).checkFirmware(s);
}

TEST(LptDeviceAddress, BankBitsGoToBitsOneToThree) {
    const std::pair<int, int> cases[] = {{0x000, 0xA0}, {0x0FF, 0xA0}, {0x100, 0xA2}, {0x3E1, 0xA6},
                                         {0x459, 0xA8}, {0x5A3, 0xAA}, {0x7FF, 0xAE}};
    for (auto [address, device] : cases) EXPECT_EQ(lptDeviceAddress(address), device) << address;
}

TEST(ParallelBoard, ReadByteAddressesBankFiveForAddress0x5A3) {
    Bench b;
    b.chip.memory()[0x5A3] = 0x42;
    b.chip.memory()[0x0A3] = 0x11;
    ParallelBoard board(b.sniffer, b.timer, b.op, "LPT");
    EXPECT_EQ(board.readByte(0x5A3), std::optional<std::uint8_t>(0x42));
    EXPECT_FALSE(b.state.link.transferFailed);
    ASSERT_EQ(b.sniffer.transactions.size(), 2u);
    const auto& set = b.sniffer.transactions[0];
    const auto& get = b.sniffer.transactions[1];
    ASSERT_EQ(set.size(), 2u);
    EXPECT_EQ(set[0].value, 0xAA);
    EXPECT_TRUE(set[0].acked);
    EXPECT_EQ(set[1].value, 0xA3);
    ASSERT_EQ(get.size(), 2u);
    EXPECT_EQ(get[0].value, 0xAB);
    EXPECT_EQ(get[1].value, 0x42);
    EXPECT_FALSE(get[1].acked);  // a single byte is read without acknowledge
    EXPECT_EQ(b.port.in(0x378), kLptIdle);  // the bus ends stopped
}

TEST(ParallelBoard, WholeImageWrittenThenVerified) {
    Bench b;
    b.load(pagerImage(b.state, "QL480V1.0V5.30", 55));
    std::fill(b.chip.memory().begin(), b.chip.memory().end(), 0x00);
    const std::string identity = "QL480V1.0V5.30";
    std::copy(identity.begin(), identity.end(), b.chip.memory().begin() + addr::kIdentity);
    b.chip.memory()[addr::kFirmwareVersion] = 55;
    b.state.image[0x200] = 'Z';
    ASSERT_TRUE(writeOver(b.state, b.sniffer, b.timer, b.op));

    EXPECT_EQ(b.messages(), Messages{msg::kVerifySuccess});
    EXPECT_FALSE(b.state.link.transferFailed);
    EXPECT_EQ(b.state.image[addr::kFirmwareVersion], 55);
    EXPECT_EQ(b.state.image[addr::kProgrammedMarker], 1);
    EXPECT_EQ(b.state.image.getBE(2046, 2), model::ql480Model().pagerChecksum(b.state.image));
    EXPECT_EQ(b.chip.memory(), b.state.image.bytes());
    EXPECT_EQ(b.chip.counters().pagesWritten, 128);
    // Each page after the first had to wait for the previous page's write cycle.
    EXPECT_GT(b.chip.counters().busyRefusals, 127);
    EXPECT_EQ(b.op.statuses, (Messages{msg::kWritingNow, msg::kVerifyingNow}));
}

TEST(ParallelBoard, FileVerifiesAgainstThePagerItsWriteLeft) {
    // National texts are stored in the pager's characters and the checksum is taken over
    // those; the file's image must be compared in the same form.
    for (int language : {0, 3, 5}) {  // English, German, Swedish
        SCOPED_TRACE(language);
        Bench b;
        ASSERT_TRUE(applyLanguageChoice(b.state, language).ok);
        const PagerImage file = b.state.image;
        b.load(pagerImage(b.state, "QL480V1.0V5.30", 55));
        ASSERT_TRUE(writeOver(b.state, b.port, b.timer, b.op));

        ProgramState fromFile = b.state;
        fromFile.image = file;
        b.op.messages.clear();
        EXPECT_TRUE(verifyAsWrittenOver(fromFile, b.port, b.timer, b.op));
        EXPECT_EQ(b.messages(), Messages{msg::kVerifySuccess});
        EXPECT_EQ(fromFile.image.text(0x3B8, 20), file.text(0x3B8, 20));  // texts back in PC characters
    }
}

// The steps before a write are shared with the serial link: a pager the image does not fit
// is refused before its first byte, and the firmware byte stays the pager's.
TEST(ParallelBoard, WriteRefusesAnotherModelAndAnOldFormatPager) {
    const std::pair<const char*, std::string> cases[] = {
        {"QL481V1.0V5.30", "This pager is not QL480 !\r\n\r\nIt is QL481 ( PCB V1.0, Software V5.30 )"},
        {"QL480V1.0V4.90", msg::currentImageForOldPager("V4.90")},
    };
    for (const auto& [identity, message] : cases) {
        SCOPED_TRACE(identity);
        Bench b;
        b.load(pagerImage(b.state, identity, 55));
        const std::vector<std::uint8_t> before = b.chip.memory();
        EXPECT_FALSE(writeOver(b.state, b.port, b.timer, b.op));
        EXPECT_EQ(b.messages(), Messages{message});
        EXPECT_EQ(b.op.statuses, Messages{msg::kNothingWritten});
        EXPECT_TRUE(b.state.link.transferFailed);
        EXPECT_EQ(b.chip.counters().pagesWritten, 0);
        EXPECT_EQ(b.chip.memory(), before);
    }
}

// An old-format pager written with what was read from it: addresses 0..2015 only, with the
// pager checksum at 2014..2015, then verified over the same range.
TEST(ParallelBoard, OldFormatPagerTakesWhatWasReadFromIt) {
    Bench b;
    PagerImage pager = pagerImage(b.state, "QL480V1.0V4.90", 45);
    b.load(pager);
    b.chip.setSize(model::ql480Model().oldSize);
    ASSERT_TRUE(readOver(b.state, b.port, b.timer, b.op));
    ASSERT_EQ(b.state.image.size(), model::ql480Model().oldSize);
    b.state.image[0x200] = 'Z';
    b.op.messages.clear();
    ASSERT_TRUE(writeOver(b.state, b.sniffer, b.timer, b.op));
    EXPECT_EQ(b.messages(), Messages{msg::kVerifySuccess});
    EXPECT_EQ(b.chip.counters().pagesWritten, 126);
    EXPECT_TRUE(std::equal(b.state.image.bytes().begin(), b.state.image.bytes().end(), b.chip.memory().begin()));
    EXPECT_EQ(b.chip.memory()[0x200], 'Z');
    EXPECT_EQ(b.state.image.getBE(2014, 2), model::ql480Model().pagerChecksum(b.state.image));
    for (const auto& t : b.sniffer.transactions)  // no page opened past 2015
        if (t.size() >= 2 && t[0].value == 0xAE) EXPECT_LT(t[1].value, 0xE0);
}

TEST(ParallelBoard, LegacyFirmwareByteStaysThePagers) {
    for (int imageByte : {55, 255}) {
        SCOPED_TRACE(imageByte);
        Bench b;
        b.load(pagerImage(b.state, "QL480V1.0V5.30", 45));
        b.state.image[addr::kFirmwareVersion] = static_cast<std::uint8_t>(imageByte);
        ASSERT_TRUE(writeOver(b.state, b.port, b.timer, b.op));
        EXPECT_TRUE(b.state.editor.legacyFirmware);
        EXPECT_EQ(b.chip.memory()[addr::kFirmwareVersion], 45);
        EXPECT_EQ(b.messages(), Messages{msg::kVerifySuccess});
    }
}

TEST(ParallelBoard, WriteFromAddressFiveOpensPagesAtFiveAndSixteen) {
    Bench b;
    b.load(pagerImage(b.state, "QL480V1.0V5.30", 55));
    std::vector<std::uint8_t> before = b.chip.memory();
    for (int a = 0; a < 48; ++a) b.state.image[a] = static_cast<std::uint8_t>(0x80 + a);
    ParallelBoard board(b.sniffer, b.timer, b.op, "LPT");
    b.sniffer.transactions.clear();
    ASSERT_TRUE(board.writeRange(b.state.image, 5, 40));

    std::vector<std::pair<int, int>> opened;  // word address and number of data bytes
    for (const auto& t : b.sniffer.transactions)
        if (t.size() >= 3 && t[0].value == 0xA0) opened.emplace_back(t[1].value, static_cast<int>(t.size()) - 2);
    EXPECT_EQ(opened, (std::vector<std::pair<int, int>>{{5, 11}, {16, 16}, {32, 9}}));
    for (int a = 0; a < 64; ++a) {
        const std::uint8_t expected = a >= 5 && a <= 40 ? b.state.image[a] : before[static_cast<std::size_t>(a)];
        EXPECT_EQ(b.chip.memory()[static_cast<std::size_t>(a)], expected) << a;
    }
}

TEST(ParallelBoard, ReadsCurrentPagerWhole) {
    Bench b;
    PagerImage pager = pagerImage(b.state, "QL480V1.0V5.30", 55);
    pager[0x240] = 'Q';
    storeChecksum(pager, model::ql480Model().pagerChecksum(pager));
    b.load(pager);
    ASSERT_TRUE(readOver(b.state, b.sniffer, b.timer, b.op));
    EXPECT_EQ(b.messages(), Messages{msg::kReadSuccess});
    EXPECT_EQ(b.state.image, pager);
    EXPECT_EQ(b.state.editor.band, 2);
    EXPECT_EQ(b.op.lastColour, ProgressColour::Purple);
    EXPECT_EQ(b.op.lastMaximum, 2047 - 16);
    EXPECT_EQ(b.op.lastPosition, 2047);
}

TEST(ParallelBoard, ReadsOldPagerUpTo2015WithoutChecksumTest) {
    Bench b;
    PagerImage pager = pagerImage(b.state, "QL480V1.0V4.90", 45);
    pager[2046] ^= 0xFF;  // no checksum test for the old format
    b.load(pager);
    b.chip.setSize(model::ql480Model().oldSize);
    ASSERT_TRUE(readOver(b.state, b.sniffer, b.timer, b.op));
    EXPECT_EQ(b.messages(), Messages{msg::kReadSuccess});
    ASSERT_EQ(b.state.image.size(), model::ql480Model().oldSize);
    EXPECT_TRUE(std::equal(b.state.image.bytes().begin(), b.state.image.bytes().end(), pager.bytes().begin()));
    // The last byte read went without acknowledge and the bus was stopped after it.
    EXPECT_EQ(b.chip.counters().bytesRead, 14 + model::ql480Model().oldSize);
}

TEST(ParallelBoard, RefusedReadsPutTheEditorImageBack) {
    struct Case {
        const char* name;
        std::string identity;
        int address;  // a pager byte to change (-1: none)
        bool checksumFollows;  // the checksum is recomputed after the change
        Messages messages;
    };
    const Case cases[] = {
        {"other model", "XX481V2.1V5.30", -1, true, {"This pager is not QL480 !\r\n\r\nIt is XX481 ( PCB V2.1, Software V5.30 )"}},
        {"checksum", "QL480V1.0V5.30", 0x300, false, {msg::kChecksumError}},
        {"head differs", "QL480V1.0V5.30", 2, true, {msg::kReadSuccess, msg::kPagerDataWrong}},
        {"middle differs", "QL480V1.0V5.30", 1015, true, {msg::kReadSuccess, msg::kPagerDataWrong}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Bench b;
        PagerImage pager = pagerImage(b.state, c.identity, 55);
        if (c.address >= 0) {
            pager[c.address] ^= 0x5A;
            if (c.checksumFollows) storeChecksum(pager, model::ql480Model().pagerChecksum(pager));
        }
        b.load(pager);
        const PagerImage editor = b.state.image;
        EXPECT_FALSE(readOver(b.state, b.sniffer, b.timer, b.op));
        EXPECT_EQ(b.messages(), c.messages);
        EXPECT_TRUE(b.state.link.transferFailed);
        EXPECT_EQ(b.state.image, editor);
    }
}

TEST(ParallelBoard, ChecksumWithBlankFirmwareBytesIsAccepted) {
    Bench b;
    PagerImage pager = pagerImage(b.state, "QL480V1.0V5.30", 55);
    storeChecksum(pager, model::ql480Model().pagerChecksumFirmwareBlank(pager));
    b.load(pager);
    EXPECT_TRUE(readOver(b.state, b.sniffer, b.timer, b.op));
    EXPECT_EQ(b.messages(), Messages{msg::kReadSuccess});
}

TEST(ParallelBoard, DetectFindsBoardOnlyOn0x278) {
    Bench b(0x278);
    ParallelBoard board(b.port, b.timer, b.op, "LPT");
    ASSERT_TRUE(board.detect());
    EXPECT_EQ(board.bus().base(), 0x278);
    EXPECT_GE(b.clock.us, 400'000);  // four 50 ms pauses at 0x378, four at 0x278
    EXPECT_TRUE(b.op.messages.empty());

    // Every later transfer uses that base.
    b.chip.memory()[1113] = 55;
    ProgramState state = b.state;
    EXPECT_EQ(firmwareOver(state, b.port, b.timer, b.op), 55);
    EXPECT_EQ(b.messages(), Messages{"Version = 5.5"});
}

TEST(ParallelBoard, NoBoardStopsBeforeAnyTransfer) {
    Bench b;
    b.port.setConnected(false);
    const PagerImage editor = b.state.image;
    EXPECT_FALSE(writeOver(b.state, b.port, b.timer, b.op));
    ASSERT_EQ(b.op.messages.size(), 1u);
    EXPECT_EQ(b.op.messages[0].text, msg::kBoardNotResponding);
    EXPECT_EQ(b.op.messages[0].icon, Icon::Exclamation);
    EXPECT_TRUE(b.state.link.transferFailed);
    EXPECT_EQ(b.state.image, editor);  // text areas converted back, nothing prepared
    EXPECT_FALSE(firmwareOver(b.state, b.port, b.timer, b.op).has_value());
}

TEST(ParallelBoard, MissingAcknowledgeFailsWithItsMessage) {
    // Before the data the write reads 993..1113 in runs (993, then from each multiple of 16)
    // and 12..13: nine word addresses and eighteen device addresses (write and read form each).
    struct Case {
        const char* name;
        EepromFault fault;
        bool read;
        Messages messages;
        int pagesWritten;
    };
    const Case cases[] = {
        {"device address of the first page", {EepromFault::Kind::DeviceAddress, 19, -1}, false, {msg::kWriteError}, 0},
        {"word address of the first page", {EepromFault::Kind::WordAddress, 10, 1}, false, {msg::kWriteError}, 0},
        {"word address of the third page", {EepromFault::Kind::WordAddress, 12, 1}, false, {msg::kWriteError}, 2},
        // The bytes of the third page before the refused one are stored by the closing STOP.
        {"data byte 40", {EepromFault::Kind::DataByte, 40, 1}, false, {msg::kWriteError}, 3},
        {"device address before the identity", {EepromFault::Kind::DeviceAddress, 1, -1}, false, {msg::kReadError}, 0},
        {"device address on read", {EepromFault::Kind::DeviceAddress, 1, -1}, true, {msg::kReadError}, 0},
        {"device address in the data read", {EepromFault::Kind::DeviceAddress, 29, -1}, true, {msg::kReadError}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Bench b;
        b.load(pagerImage(b.state, "QL480V1.0V5.30", 55));
        b.chip.addFault(c.fault);
        const PagerImage editor = b.state.image;
        const bool ok = c.read ? readOver(b.state, b.port, b.timer, b.op)
                               : writeOver(b.state, b.port, b.timer, b.op);
        EXPECT_FALSE(ok);
        EXPECT_TRUE(b.state.link.transferFailed);
        EXPECT_EQ(b.messages(), c.messages);
        EXPECT_EQ(b.chip.counters().pagesWritten, c.pagesWritten);
        if (c.read) {
            EXPECT_EQ(b.state.image, editor);
        }
        EXPECT_EQ(b.port.in(0x378), kLptIdle);  // stopped whatever the outcome
    }
}

// Up to ten STARTs go out; the tenth only ends the wait and fails whatever its acknowledge.
TEST(ParallelBoard, AddressingTriesTenStartsAtMost) {
    struct Case {
        int refused;  // device addresses refused before the chip answers
        bool addressed;
        int starts;
    };
    for (const Case& c : {Case{0, true, 1}, Case{8, true, 9}, Case{9, false, 10}, Case{10, false, 10}}) {
        SCOPED_TRACE(c.refused);
        Bench b;
        if (c.refused > 0) b.chip.addFault({EepromFault::Kind::DeviceAddress, 1, c.refused});
        LptBus bus(b.port, b.timer);
        EXPECT_EQ(bus.addressWithRetry(0x123), c.addressed);
        EXPECT_EQ(b.chip.counters().starts, c.starts);
    }
}

// A read byte whose device address is answered only at the tenth START is a read error.
TEST(ParallelBoard, AnswerAtTheTenthStartFailsTheRead) {
    Bench b;
    b.chip.memory()[addr::kFirmwareVersion] = 55;
    b.chip.addFault({EepromFault::Kind::DeviceAddress, 1, 9});
    ProgramState state = b.state;
    EXPECT_FALSE(firmwareOver(state, b.port, b.timer, b.op).has_value());
    EXPECT_EQ(b.messages(), Messages{msg::kReadError});
    EXPECT_TRUE(state.link.transferFailed);
}

TEST(ParallelBoard, RetriesWaitOutTheWriteCycle) {
    Bench b;
    b.load(pagerImage(b.state, "QL480V1.0V5.30", 55));
    b.chip.setWriteCycleUs(10'000);  // the slowest the part allows
    ASSERT_TRUE(writeOver(b.state, b.port, b.timer, b.op));
    EXPECT_EQ(b.messages(), Messages{msg::kVerifySuccess});
    EXPECT_EQ(b.chip.memory(), b.state.image.bytes());

    // A part that stays busy longer than ten STARTs last fails at its second page.
    Bench slow;
    slow.load(pagerImage(slow.state, "QL480V1.0V5.30", 55));
    slow.chip.setWriteCycleUs(40'000);
    EXPECT_FALSE(writeOver(slow.state, slow.port, slow.timer, slow.op));
    EXPECT_EQ(slow.messages(), Messages{msg::kWriteError});
    EXPECT_EQ(slow.chip.counters().pagesWritten, 1);
}

TEST(ParallelBoard, VerifyStopsAtFirstDifferenceAndLeavesBusUsable) {
    Bench b;
    b.load(pagerImage(b.state, "QL480V1.0V5.30", 55));
    b.state.image = pagerImage(b.state, "QL480V1.0V5.30", 55);
    b.chip.memory()[1500] ^= 0x01;
    EXPECT_FALSE(verifyOver(b.state, b.port, b.timer, b.op));
    EXPECT_EQ(b.messages(), Messages{msg::kVerifyError});
    EXPECT_TRUE(b.state.link.transferFailed);
    EXPECT_LT(b.chip.counters().bytesRead, 1520);

    b.chip.memory()[1500] ^= 0x01;
    b.op.messages.clear();
    EXPECT_TRUE(verifyOver(b.state, b.port, b.timer, b.op));
    EXPECT_EQ(b.messages(), Messages{msg::kVerifySuccess});
    EXPECT_FALSE(b.state.link.transferFailed);
}

TEST(LptTimer, BitWaitOutlastsFiftyMicroseconds) {
    TickingClock clock;
    LptTimer timer(clock);
    const std::int64_t begin = clock.us;
    timer.bitWait();
    EXPECT_GT(clock.us - begin, 50);
    EXPECT_EQ(timer.bitWaits(), 1);
}

// Each bit wait ends more than 50 µs after the previous one ended, so the time the port takes
// between two waits is part of the bit time, not added to it; a wait that starts a whole bit
// time late lasts a whole bit time from its own start.
TEST(LptTimer, BitWaitsKeepTheirDeadlinesWhateverThePortTakes) {
    // From one wait's end to the next: 51 µs, however long the port access before the wait.
    TickingClock clock;
    LptTimer timer(clock);
    std::vector<std::int64_t> ends;
    for (int access : {4, 4, 20, 0, 4, 45}) {
        clock.advanceUs(access);
        const std::int64_t started = clock.us;
        timer.bitWait();
        ends.push_back(clock.us);
        EXPECT_GT(clock.us - started, 0);
    }
    for (std::size_t i = 1; i < ends.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_GT(ends[i] - ends[i - 1], 50);
        EXPECT_LE(ends[i] - ends[i - 1], 52);  // one look at the clock past the deadline at most
    }

    // A port access longer than a bit time, or a pause: the next wait counts from its start.
    for (int late : {51, 60, 50'000}) {
        SCOPED_TRACE(late);
        clock.advanceUs(late);
        const std::int64_t started = clock.us;
        timer.bitWait();
        EXPECT_GT(clock.us - started, 50);
        EXPECT_LE(clock.us - started, 53);
    }
    EXPECT_EQ(timer.bitWaits(), 9);
}

// A port that takes 4 µs a call: a whole byte with its acknowledge costs its 27 bit times,
// not 27 bit times and every port access on top.
TEST(LptTimer, PortAccessDoesNotAddUpOverAByte) {
    class SlowPort : public PortIo {
    public:
        explicit SlowPort(FakeClock& clock) : clock_(clock) {}
        void out(std::uint16_t, std::uint8_t) override { clock_.advanceUs(4); }
        std::uint8_t in(std::uint16_t) override {
            clock_.advanceUs(4);
            return 8;  // the line held low: acknowledged
        }

    private:
        FakeClock& clock_;
    };
    TickingClock clock;
    SlowPort port(clock);
    LptTimer timer(clock);
    LptBus bus(port, timer);
    timer.bitWait();
    const std::int64_t begin = clock.us;
    EXPECT_TRUE(bus.sendByte(0xA5));
    EXPECT_EQ(timer.bitWaits(), 1 + 27);
    EXPECT_LE(clock.us - begin, 27 * 52);
    EXPECT_GE(clock.us - begin, 27 * 51);
}

// Each look at the millisecond clock moves it on by one millisecond.
class MillisecondTicker : public FakeClock {
public:
    std::int64_t nowMs() override {
        us += 1000;
        return us / 1000;
    }
    std::int64_t nowUs() override {
        ++readsUs;
        return us;
    }
    int readsUs = 0;
};

TEST(LptTimer, CountedLoopCalibratesAgainstMillisecondClock) {
    MillisecondTicker clock;
    LptTimer timer(clock, LptTimer::Source::CountedLoop);
    // 1000 passes per look; the 27th look is the first more than 25 ms after the first.
    EXPECT_EQ(timer.loopLength(), 26);
    const std::int64_t before = clock.us;
    timer.bitWait();
    EXPECT_EQ(clock.us, before);  // the counted wait does not need the clock
    EXPECT_EQ(clock.readsUs, 0);
}

}  // namespace
}  // namespace ql480
