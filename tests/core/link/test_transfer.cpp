// Range routines, transfer sequences and detection against an in-memory port with a fake
// clock: a simulated board, a silent line, a port that fails every call, and garbage.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/editor/capcodes.h"
#include "support/fake_serial_port.h"
#include "core/image/address_map.h"
#include "core/image/default_images.h"
#include "core/link/detection.h"
#include "core/link/serial_board.h"
#include "core/link/transfer_workflow.h"
#include "core/messages.h"
#include "support/row_names.h"
#include "core/model/pager_model.h"

namespace ql480 {
namespace {

using test::FakeClock;
using test::FakePort;
using test::RecordingOperator;
using Mode = FakePort::Mode;

// Builds the simulated pager's memory for the QL480 model with the given identity text and
// firmware byte. The defaults give a current-format pager. The identity "QL480V1.0V4.90" gives the
// old 2016-byte layout, as Read.OldFormatStopsAt2015AndSkipsTheChecksum asserts.
std::vector<std::uint8_t> pagerMemory(const std::string& identity = "QL480V1.0V5.30", int firmware = 55) {
    return sim::makePagerMemory(model::ql480Model(), {}, identity, firmware);
}

// Wires one program state to a fake port and clock through a UsbLink and a SerialBoard. Members
// are built in declaration order, and link takes port, clock, op and state by reference, so those
// must stay declared above it. Each test builds its own Rig, so no state crosses tests.
struct Rig {
    explicit Rig(Mode mode = Mode::Board, std::vector<std::uint8_t> memory = pagerMemory(),
                 std::vector<sim::Fault> faults = {})
        : port(clock, mode) {
        // Replaces the port's board with one holding the given memory, which answers packets and
        // applies the listed faults by packet number.
        port.board = std::make_unique<sim::UsbBoard>(std::move(memory), std::move(faults), true);
        // Starts on port 3 so a link failure shows up as the reset to -1 checked in PortFaults and
        // HungUpPortIsClosedAtOnce.
        state.link.programmerPort = 3;
        state.image = buildDefaultImage();
        // Counts recomputations and records the legacy flag as it stood at that moment. That lets
        // tests prove the firmware byte was settled before recomputation ran.
        hooks.recomputeSynthesizer = [this](ProgramState& s) {
            ++recomputes;
            legacyAtRecompute = s.editor.legacyFirmware;
            return Outcome::done();
        };
        // Applies the real capcode increase and shows a message only when it is refused.
        // Series.BothCapcodesIncreaseAfterEachVerifiedWrite relies on this to see
        // capcodeAtLimit(2).
        hooks.increaseCapcode = [](ProgramState& s, Operator& op, int index) {
            Outcome o = increaseCapcode(s.image, index);
            if (!o.ok) op.message(o.message, o.icon);
        };
    }

    // Texts of every message the operator was shown, in the order shown.
    std::vector<std::string> messages() const {
        std::vector<std::string> m;
        for (const auto& r : op.messages) m.push_back(r.text);
        return m;
    }
    // Empty string when nothing was shown, so comparisons never index an empty list.
    std::string lastMessage() const { return op.messages.empty() ? "" : op.messages.back().text; }

    FakeClock clock;
    RecordingOperator op;
    ProgramState state{model::ql480Model()};
    FakePort port;
    int disconnects = 0;
    // The adapter-count callback always returns 4, which PortFaults expects in adapterCount after
    // a link failure. The disconnect callback only counts calls.
    UsbLink link{port, clock, op, state, [] { return 4; }, [this] { ++disconnects; }};
    // Opens "COM3", which matches the programmer port set in the constructor.
    SerialBoard board{link, "COM3"};
    TransferHooks hooks;
    int recomputes = 0;
    bool legacyAtRecompute = false;

    // Builds a fresh workflow on every call over the same board, operator and hooks. Anything one
    // call leaves for the next must therefore live in ProgramState.
    TransferWorkflow flow() { return TransferWorkflow(board, op, hooks); }
};

// 0..129 is 130 bytes: one block of 128 and one of 2. Each packet is the data plus 17 bytes, so
// 145 and 19. Byte 12 holds n + 2 (here 2 + 2 = 4), and bytes 13..14 hold the address big-endian,
// so 0x0080 is 0 then 128.
TEST(Range, SplitsIntoBlocksOf128AndTheRest) {
    Rig rig;
    PagerImage image(model::ql480Model().size);
    ASSERT_TRUE(writeSerialRange(rig.link, image, 0, 129));
    ASSERT_EQ(rig.port.written.size(), 2u);
    EXPECT_EQ(rig.port.written[0].size(), 145u);
    ASSERT_EQ(rig.port.written[1].size(), 19u);
    EXPECT_EQ(rig.port.written[1][12], 4);    // length byte n + 2
    EXPECT_EQ(rig.port.written[1][14], 128);  // address 0x0080
    EXPECT_FALSE(rig.port.isOpen());
    EXPECT_TRUE(rig.op.messages.empty());
}

// An end below the start is an empty range: both calls succeed and send nothing. Each call still
// opens, flushes and closes the port once.
TEST(Range, EmptyRangeOpensFlushesAndCloses) {
    Rig rig;
    PagerImage image(model::ql480Model().size);
    EXPECT_TRUE(writeSerialRange(rig.link, image, 10, 9));
    EXPECT_TRUE(readSerialRange(rig.link, 10, 9));
    EXPECT_TRUE(rig.port.written.empty());
    EXPECT_EQ(rig.port.opens, 2);
    EXPECT_EQ(rig.port.flushes, 2);
    EXPECT_FALSE(rig.port.isOpen());
}

// 0..2047 goes out as 16 requests of 128 bytes. The default pause after each request is at least
// 300 ms, so the clock passes 16 × 300. Progress ends at 2048 in purple.
TEST(Range, ReadPausesAfterEachRequestAndFillsTheBuffer) {
    Rig rig;
    const auto memory = rig.port.board->memory();
    ASSERT_TRUE(readSerialRange(rig.link, 0, 2047));
    EXPECT_EQ(rig.state.link.readBuffer, memory);
    EXPECT_EQ(rig.port.written.size(), 16u);
    EXPECT_GE(rig.clock.nowMs(), 16 * 300);
    EXPECT_EQ(rig.op.lastPosition, 2048);
    EXPECT_EQ(rig.op.lastColour, ProgressColour::Purple);
}

// 993..1006 is the 14-byte identity. The buffer is indexed by pager address, so it is sized end +
// 1 = 1007 and byte 0 stays zero. A read starting at 993 reports no progress.
TEST(Range, ReadAt993LeavesTheProgressAlone) {
    Rig rig;
    ASSERT_TRUE(readSerialRange(rig.link, 993, 1006));
    EXPECT_EQ(rig.op.progressCalls, 0);
    EXPECT_EQ(rig.state.link.readBuffer.size(), 1007u);
    EXPECT_EQ(rig.state.link.readBuffer[0], 0);
    EXPECT_EQ(model::ql480Model().identityText(rig.state.link.readBuffer), "QL480V1.0V5.30");
}

// With a 50 ms pause, 16 requests take far less than the default 16 × 300 ms.
TEST(Range, PauseAfterReadRequestFollowsTheSetting) {
    Rig rig;
    rig.state.settings.readRequestPauseMs = 50;
    ASSERT_TRUE(readSerialRange(rig.link, 0, 2047));
    EXPECT_LT(rig.clock.nowMs(), 16 * 300);
}

// Every operation against ports that never answer, fail every call, answer garbage or a few
// bytes: its failure message, false, and no longer than its time-outs.
struct FaultCase {
    // Used in the scoped trace.
    const char* name;
    Mode mode;
    std::string message;  // the last message shown
    bool disconnect;      // handled as a link failure
};

// Runs the same operations once for each FaultCase row.
class PortFaults : public ::testing::TestWithParam<FaultCase> {};

// kOpNames is indexed by the enum's value, so both must keep the same order.
enum class Op { Write, Read, Verify, Firmware };
const char* const kOpNames[] = {"write", "read", "verify", "firmware check"};

// Each operation gets a new Rig, so a disconnect or a failed flag from one operation cannot leak
// into the next.
TEST_P(PortFaults, EveryOperationFailsCleanlyAndInTime) {
    const FaultCase& c = GetParam();
    for (Op op : {Op::Write, Op::Read, Op::Verify, Op::Firmware}) {
        Rig rig(c.mode);
        // Snapshot used to prove a failed read leaves the editor image unchanged.
        const PagerImage before = rig.state.image;
        bool ok = true;
        switch (op) {
        case Op::Write: ok = rig.flow().write(rig.state); break;
        case Op::Read: ok = rig.flow().read(rig.state); break;
        case Op::Verify: ok = rig.flow().verify(rig.state); break;
        // The firmware check counts as success only when it returns a byte.
        case Op::Firmware: ok = rig.flow().checkFirmware(rig.state).has_value(); break;
        }
        // Declared after the call, so the trace labels only the expectations below it.
        SCOPED_TRACE(std::string(c.name) + ", " + kOpNames[static_cast<int>(op)]);
        EXPECT_FALSE(ok);
        EXPECT_EQ(rig.lastMessage(), c.message);
        EXPECT_TRUE(rig.state.link.transferFailed);
        EXPECT_FALSE(rig.port.isOpen());
        // One read: the pause and one 2000 ms limit, and a little more for the last poll.
        EXPECT_LE(rig.clock.nowMs(), 300 + 2000 + 60);
        // Only a port failing every call is handled as a link failure. The disconnect callback
        // then runs once, the programmer port becomes -1, and the adapter count is refreshed from
        // the callback's 4.
        EXPECT_EQ(rig.disconnects, c.disconnect ? 1 : 0);
        EXPECT_EQ(rig.state.link.programmerPort, c.disconnect ? -1 : 3);
        if (c.disconnect) {
            EXPECT_EQ(rig.state.link.adapterCount, 4);
        }
        if (op == Op::Read) {
            EXPECT_EQ(rig.state.image, before);
        }
        // No operation reaches recomputation when the first exchange already fails.
        EXPECT_EQ(rig.recomputes, 0);
    }
}

// A silent line and a short reply end in a time-out; a port that fails every call and a garbage
// reply end in a read error.
INSTANTIATE_TEST_SUITE_P(
    Link, PortFaults,
    ::testing::Values(FaultCase{"silent", Mode::Silent, msg::kReadTimeOut, false},
                      FaultCase{"fails", Mode::FailsEverything, msg::kReadError, true},
                      FaultCase{"garbage", Mode::Garbage, msg::kReadError, false},
                      FaultCase{"short", Mode::ShortGarbage, msg::kReadTimeOut, false}),
    test::RowName());

// The range routine records the write error in link.failures instead of showing it. The bound is
// one 2000 ms wait plus a poll. Only the failing port records no packet, because its write call
// itself fails; the others record exactly the first block.
TEST(Range, WriteFailuresAgainstSilentAndGarbagePorts) {
    for (Mode mode : {Mode::Silent, Mode::Garbage, Mode::ShortGarbage, Mode::FailsEverything}) {
        Rig rig(mode);
        PagerImage image(model::ql480Model().size);
        EXPECT_FALSE(writeSerialRange(rig.link, image, 0, 2047));
        // The failure comes back with its text; showing it is the caller's part.
        ASSERT_EQ(rig.link.failures.size(), 1u);
        EXPECT_EQ(rig.link.failures[0].message, msg::kWriteError);
        EXPECT_TRUE(rig.op.messages.empty());
        EXPECT_FALSE(rig.port.isOpen());
        EXPECT_LE(rig.clock.nowMs(), 2000 + 60);
        EXPECT_EQ(rig.port.written.size(), mode == Mode::FailsEverything ? 0u : 1u);  // nothing retried
    }
}

// The 0x77 in the marker is replaced by 1, and the checksum lands big-endian in 2046..2047. The
// editor image becomes exactly what the pager holds. The first request covers 993..1113 (121
// bytes), the identity with the firmware byte.
TEST(Write, SetsMarkerAndChecksumAndVerifies) {
    Rig rig;
    rig.state.image[addr::kProgrammedMarker] = 0x77;
    ASSERT_TRUE(rig.flow().write(rig.state));
    EXPECT_FALSE(rig.state.link.transferFailed);
    EXPECT_EQ(rig.messages(), std::vector<std::string>{msg::kVerifySuccess});
    const auto& memory = rig.port.board->memory();
    ASSERT_EQ(memory.size(), 2048u);
    PagerImage written(memory);
    EXPECT_EQ(written[addr::kProgrammedMarker], 1);
    const std::uint16_t sum = model::ql480Model().pagerChecksum(written);
    EXPECT_EQ(written[2046], sum >> 8);
    EXPECT_EQ(written[2047], sum & 0xFF);
    EXPECT_EQ(rig.state.image.bytes(), memory);
    EXPECT_EQ(rig.recomputes, 1);
    // identity and firmware read, 12..13 read, 16 write blocks, 16 verify blocks
    EXPECT_EQ(rig.port.written.size(), 2u + 16u + 16u);
    EXPECT_EQ(rig.port.written[0], makeReadRequest(993, 121));
}

// The programmed marker is left out of the pager checksum, so setting it during a write cannot
// change the sum.
TEST(Write, MarkerDoesNotChangeTheChecksum) {
    PagerImage a = buildDefaultImage(), b = a;
    a[addr::kProgrammedMarker] = 0;
    b[addr::kProgrammedMarker] = 200;
    EXPECT_EQ(model::ql480Model().pagerChecksum(a), model::ql480Model().pagerChecksum(b));
}

struct FirmwareCase {
    int pagerByte;
    bool legacy;
};

// The firmware byte is the pager's own: whatever the image held there, the pager keeps it.
TEST(Write, FirmwareByteDecidesLegacyAndStaysThePagers) {
    // In these cases, pager bytes 45, 49 and 255 count as legacy firmware and 50 and 55 do not.
    // Each is tried under three different image bytes.
    for (const FirmwareCase& c : {FirmwareCase{45, true}, FirmwareCase{49, true}, FirmwareCase{255, true},
                                  FirmwareCase{50, false}, FirmwareCase{55, false}}) {
        for (int imageByte : {42, 55, 255}) {
            SCOPED_TRACE(std::to_string(c.pagerByte) + " over " + std::to_string(imageByte));
            Rig rig(Mode::Board, pagerMemory("QL480V1.0V5.30", c.pagerByte));
            rig.state.image[addr::kFirmwareVersion] = static_cast<std::uint8_t>(imageByte);
            // Starts the flag at the opposite value so the assertion proves the write set it.
            rig.state.editor.legacyFirmware = !c.legacy;
            ASSERT_TRUE(rig.flow().write(rig.state));
            EXPECT_EQ(rig.state.editor.legacyFirmware, c.legacy);
            // The flag was already final when the recompute hook ran.
            EXPECT_EQ(rig.legacyAtRecompute, c.legacy);
            EXPECT_EQ(rig.state.image[addr::kFirmwareVersion], c.pagerByte);
            EXPECT_EQ(rig.port.board->memory()[addr::kFirmwareVersion], c.pagerByte);
        }
    }
}

// A refused recomputation shows its own text and the nothing-written status, and leaves the
// pager's memory unchanged.
TEST(Write, RefusedRecomputationWritesNothingAndSaysSo) {
    Rig rig;
    rig.hooks.recomputeSynthesizer = [](ProgramState&) { return Outcome::refused("Frequency Error!"); };
    const auto memory = rig.port.board->memory();
    EXPECT_FALSE(rig.flow().write(rig.state));
    EXPECT_TRUE(rig.state.link.transferFailed);
    EXPECT_EQ(rig.messages(), std::vector<std::string>{"Frequency Error!"});
    EXPECT_EQ(rig.op.statuses, std::vector<std::string>{msg::kNothingWritten});
    EXPECT_EQ(rig.port.board->memory(), memory);
}

// Before its first byte a write reads the identity with the firmware byte and refuses a
// pager the image does not fit: another model with Read's message, an old-format pager with
// what it is.
TEST(Write, RefusesAnotherModelAndAnOldFormatPager) {
    // Two other model identities (including the near-miss QL481) and one old-format pager with
    // Software V4.90.
    const std::pair<const char*, const char*> cases[] = {
        {"XR200P2.0V5.00", "This pager is not QL480 !\r\n\r\nIt is XR200 ( PCB P2.0, Software V5.00 )"},
        {"QL481V1.0V5.30", "This pager is not QL480 !\r\n\r\nIt is QL481 ( PCB V1.0, Software V5.30 )"},
        {"QL480V1.0V4.90", "This pager keeps the old memory format (2016 bytes, Software V4.90) !\r\n\r\n"
                           "The image has the current format (2048 bytes) and does not fit it. "
                           "Read the pager, then write what was read."},
    };
    // Each case builds a new rig whose pager carries that identity.
    for (const auto& [identity, message] : cases) {
        SCOPED_TRACE(identity);
        Rig rig(Mode::Board, pagerMemory(identity));
        const auto memory = rig.port.board->memory();
        const PagerImage editor = rig.state.image;
        EXPECT_FALSE(rig.flow().write(rig.state));
        EXPECT_TRUE(rig.state.link.transferFailed);
        ASSERT_EQ(rig.op.messages.size(), 1u);
        EXPECT_EQ(rig.op.messages[0].text, message);
        EXPECT_EQ(rig.op.messages[0].icon, Icon::Exclamation);
        EXPECT_EQ(rig.op.statuses, std::vector<std::string>{msg::kNothingWritten});
        EXPECT_EQ(rig.port.board->memory(), memory);
        EXPECT_EQ(rig.recomputes, 0);
        EXPECT_EQ(rig.state.image, editor);
        // One read request (993..1113) and nothing else went out.
        ASSERT_EQ(rig.port.written.size(), 1u);
        EXPECT_EQ(rig.port.written[0], makeReadRequest(993, 121));
    }
}

// The addresses of the write blocks that went out, and the read requests (address, count).
std::vector<int> writeAddresses(const FakePort& port) {
    std::vector<int> out;
    for (const auto& p : port.written)
        if (p.size() > 14 && p[11] == kCommandStore) out.push_back((p[13] << 8) | p[14]);
    return out;
}
// Only packets of exactly the read-request size count; byte 15 holds the byte count.
std::vector<std::pair<int, int>> readRequests(const FakePort& port) {
    std::vector<std::pair<int, int>> out;
    for (const auto& p : port.written)
        if (p.size() == kReadRequestSize && p[11] == kCommandRead) out.emplace_back((p[13] << 8) | p[14], p[15]);
    return out;
}

// An old-format pager takes the image read from it, whether the editor holds the 2016 bytes of
// the read or a table file keeps them padded to 2048: 0..2015 are written and verified, with
// the pager checksum at 2014..2015; the file's padding is never sent.
TEST(Write, OldFormatPagerTakesAnImageOfItsOwnFormat) {
    // Runs once with the 2016 bytes as read and once padded with zeros to 2048, as a file would
    // hold them.
    for (bool padded : {false, true}) {
        SCOPED_TRACE(padded ? "padded to 2048" : "2016 bytes");
        Rig rig(Mode::Board, pagerMemory("QL480V1.0V4.90", 45));
        ASSERT_TRUE(rig.flow().read(rig.state));
        // Reading the old pager gives the editor a 2016-byte image.
        ASSERT_EQ(rig.state.image.size(), 2016);
        ASSERT_TRUE(storeCapcode(rig.state.image, 0, "1234567").ok);
        if (padded) {
            std::vector<std::uint8_t> bytes = rig.state.image.bytes();
            bytes.resize(2048, 0);
            rig.state.image = PagerImage(std::move(bytes));
        }
        // Cleared so the counts and messages below refer to the write alone.
        rig.port.written.clear();
        rig.op.messages.clear();
        ASSERT_TRUE(rig.flow().write(rig.state));
        EXPECT_EQ(rig.messages(), std::vector<std::string>{msg::kVerifySuccess});

        const auto& memory = rig.port.board->memory();
        // The write keeps the pager's memory at 2016 bytes in both cases.
        ASSERT_EQ(memory.size(), 2016u);
        PagerImage pager(memory);
        EXPECT_EQ(capcodeValue(pager, 0), 1234567);
        EXPECT_EQ(pager[addr::kProgrammedMarker], 1);
        EXPECT_EQ(pager[addr::kFirmwareVersion], 45);
        // The old layout keeps its checksum big-endian at 2014..2015.
        EXPECT_EQ(pager.getBE(2014, 2), model::ql480Model().pagerChecksum(pager));
        // Compares only the pager's 2016 bytes, so padding past them is not part of the check.
        EXPECT_TRUE(std::equal(memory.begin(), memory.end(), rig.state.image.bytes().begin()));
        const std::vector<int> blocks = writeAddresses(rig.port);
        ASSERT_EQ(blocks.size(), 16u);
        // Packets 0 and 1 are the two reads, so packet 2 is the first write block: 128 data bytes
        // plus 17.
        EXPECT_EQ(rig.port.written[2].size(), 128u + 17u);
        // 16 blocks with the last at 15 × 128 = 1920, carrying 96 bytes to end at 2015.
        EXPECT_EQ(blocks.back(), 1920);
        const auto reads = readRequests(rig.port);
        ASSERT_FALSE(reads.empty());
        EXPECT_EQ(reads.back(), std::make_pair(1920, 96));  // the verification ends at 2015

        rig.op.messages.clear();
        // A verification as written also matches the image just written.
        EXPECT_TRUE(rig.flow().verifyAsWritten(rig.state));
        EXPECT_EQ(rig.messages(), std::vector<std::string>{msg::kVerifySuccess});
    }
}

// The image read from an old-format pager does not go into a current one: its identity and
// checksum place would make that pager an old one.
TEST(Write, CurrentPagerRefusesAnOldFormatImage) {
    // The image comes from an old-format pager read by a separate rig, then is written to a
    // current pager.
    Rig old(Mode::Board, pagerMemory("QL480V1.0V4.90", 45));
    ASSERT_TRUE(old.flow().read(old.state));
    Rig rig(Mode::Board, pagerMemory("QL480V1.0V5.30", 55));
    rig.state.image = old.state.image;
    const auto memory = rig.port.board->memory();
    EXPECT_FALSE(rig.flow().write(rig.state));
    EXPECT_EQ(rig.messages(), std::vector<std::string>{
                                  "This pager keeps the current memory format (2048 bytes, Software V5.30) !\r\n\r\n"
                                  "The image was read from an old-format pager (2016 bytes) and does not fit it."});
    EXPECT_EQ(rig.op.statuses, std::vector<std::string>{msg::kNothingWritten});
    EXPECT_EQ(rig.port.board->memory(), memory);
    // Refused before any store packet went out.
    EXPECT_TRUE(writeAddresses(rig.port).empty());
}

// Text language 8 makes byte 196 at 300 go to the pager as 91. The editor keeps 196.
TEST(Write, TextAreasAreConvertedForThePagerAndBack) {
    Rig rig;
    rig.state.image[addr::kTextLanguage] = 8;
    rig.state.image[300] = 196;
    ASSERT_TRUE(rig.flow().write(rig.state));
    EXPECT_EQ(rig.port.board->memory()[300], 91);
    EXPECT_EQ(rig.state.image[300], 196);
}

struct SimFaultCase {
    const char* name;
    sim::Fault fault;
    std::string message;
};

class BoardFaults : public ::testing::TestWithParam<SimFaultCase> {};

// Each row injects one board fault at a packet number. With both auto-increase flags on, the
// failure must leave capcodes 100 and 200 as they were and must never report a verified write.
TEST_P(BoardFaults, WriteSeriesStopsWithTheMessageAndNoIncrease) {
    const SimFaultCase& c = GetParam();
    Rig rig(Mode::Board, pagerMemory(), {c.fault});
    rig.state.link.autoIncrease1 = rig.state.link.autoIncrease2 = true;
    ASSERT_TRUE(storeCapcode(rig.state.image, 0, "100").ok);
    ASSERT_TRUE(storeCapcode(rig.state.image, 1, "200").ok);
    EXPECT_FALSE(rig.flow().writeAndVerify(rig.state));
    EXPECT_TRUE(rig.state.link.transferFailed);
    EXPECT_EQ(rig.lastMessage(), c.message);
    EXPECT_EQ(capcodeValue(rig.state.image, 0), 100);
    EXPECT_EQ(capcodeValue(rig.state.image, 1), 200);
    EXPECT_FALSE(rig.port.isOpen());
    for (const auto& m : rig.messages()) EXPECT_NE(m, msg::kVerifySuccess);
}

// Read blocks: 1 = identity and firmware byte, 2 = bytes 12..13, 3.. = verification; write blocks 1..16.
INSTANTIATE_TEST_SUITE_P(
    Link, BoardFaults,
    ::testing::Values(SimFaultCase{"wrong_ack", {sim::FaultKind::WrongAck, 5}, msg::kWriteError},
                      SimFaultCase{"no_ack", {sim::FaultKind::NoAck, 16}, msg::kWriteError},
                      SimFaultCase{"bad_checksum", {sim::FaultKind::BadChecksum, 7}, msg::kReadError},
                      SimFaultCase{"late_reply", {sim::FaultKind::LateReply, 18}, msg::kReadTimeOut},
                      SimFaultCase{"noise", {sim::FaultKind::Noise, 4}, msg::kWriteError},
                      SimFaultCase{"firmware_read", {sim::FaultKind::BadChecksum, 1}, msg::kReadError}),
    test::RowName());

// A line that hangs up mid-transfer reports itself unusable but holds the device (and its
// lock) until closed: the failure closes it at once.
TEST(Link, HungUpPortIsClosedAtOnce) {
    // Packet 1 is the pre-read, 2 reads 12..13, 3..18 are the 16 write blocks, and 19 on are
    // verification reads.
    for (int packet : {1, 2, 5, 20}) {  // the pre-read, 12..13, a write block, a verify block
        SCOPED_TRACE(packet);
        Rig rig(Mode::Board, pagerMemory(), {{sim::FaultKind::HangUp, packet}});
        EXPECT_FALSE(rig.flow().write(rig.state));
        EXPECT_FALSE(rig.port.isOpen());
        EXPECT_EQ(rig.disconnects, 1);
        EXPECT_EQ(rig.state.link.programmerPort, -1);
        // A hang-up during a write block gives the write error; one during any read gives the read
        // error.
        EXPECT_EQ(rig.lastMessage(), packet >= 3 && packet <= 18 ? msg::kWriteError : msg::kReadError);
    }
}

// Flipping one byte after a good write makes the plain verification fail with the verify error.
TEST(Verify, DifferenceIsReported) {
    Rig rig;
    ASSERT_TRUE(rig.flow().write(rig.state));
    rig.op.messages.clear();
    rig.state.image[1500] ^= 0xFF;
    EXPECT_FALSE(rig.flow().verify(rig.state));
    EXPECT_EQ(rig.messages(), std::vector<std::string>{msg::kVerifyError});
    EXPECT_TRUE(rig.state.link.transferFailed);
}

// A file's image (no marker, another firmware byte, no pager checksum) matches the pager its
// write left, and the comparison changes nothing in the editor.
TEST(Verify, AsWrittenMatchesTheWrittenPagerAndLeavesTheEditorAlone) {
    // The pager has firmware 45, while the file image carries 0xFF there, marker 0 and language-8
    // text. The write changes all of these on the pager. Restoring the file state then checks that
    // verifyAsWritten applies the same changes before comparing.
    Rig rig(Mode::Board, pagerMemory("QL480V1.0V5.30", 45));
    rig.state.image[addr::kTextLanguage] = 8;
    rig.state.image[300] = 196;
    rig.state.image[addr::kFirmwareVersion] = 0xFF;
    rig.state.image[addr::kProgrammedMarker] = 0;
    const ProgramState file = rig.state;
    ASSERT_TRUE(rig.flow().write(rig.state));

    rig.state = file;
    rig.op.messages.clear();
    EXPECT_TRUE(rig.flow().verifyAsWritten(rig.state));
    EXPECT_EQ(rig.messages(), std::vector<std::string>{msg::kVerifySuccess});
    EXPECT_FALSE(rig.state.link.transferFailed);
    EXPECT_EQ(rig.state.image, file.image);
    EXPECT_EQ(rig.state.editor.legacyFirmware, file.editor.legacyFirmware);
    EXPECT_EQ(rig.state.editor.freqEntry, file.editor.freqEntry);
    // A plain comparison of the file's image cannot match.
    rig.op.messages.clear();
    // The raw file image differs from the pager in marker, firmware byte, checksum and text.
    EXPECT_FALSE(rig.flow().verify(rig.state));
    EXPECT_EQ(rig.messages(), std::vector<std::string>{msg::kVerifyError});
}

// Verify reads the pager once, whole, and takes the identity and firmware byte from that
// read: no read before it, whatever the outcome.
TEST(Verify, AsWrittenReadsThePagerOnce) {
    // Editor selects how the editor image is set up before verifying.
    enum class Editor { Written, Changed, ReadFromPager, Untouched };
    struct Case {
        const char* identity;
        Editor editor;  // the editor's image: as written, changed after, as read, the start-up one
        std::string message;
        int lastBlock;  // the count of the last read request
    };
    // The last request's count follows the editor image: 96 for the 2016-byte image read from the
    // old pager, 128 for a 2048-byte one, even against the 2016-byte old pager.
    const Case cases[] = {
        {"QL480V1.0V5.30", Editor::Written, msg::kVerifySuccess, 128},
        {"QL480V1.0V5.30", Editor::Changed, msg::kVerifyError, 128},
        {"QL480V1.0V4.90", Editor::ReadFromPager, msg::kVerifySuccess, 96},
        {"XR200P2.0V5.00", Editor::Untouched, "This pager is not QL480 !\r\n\r\nIt is XR200 ( PCB P2.0, Software V5.00 )", 128},
        {"QL480V1.0V4.90", Editor::Untouched, msg::currentImageForOldPager("V4.90"), 128},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.identity) + " " + c.message);
        // Every case uses firmware byte 55, whatever the identity.
        Rig rig(Mode::Board, pagerMemory(c.identity, 55));
        if (c.editor == Editor::ReadFromPager) ASSERT_TRUE(rig.flow().read(rig.state));
        if (c.editor == Editor::Written || c.editor == Editor::Changed) ASSERT_TRUE(rig.flow().write(rig.state));
        if (c.editor == Editor::Changed) rig.state.image[1500] ^= 0xFF;
        const PagerImage editor = rig.state.image;
        rig.port.written.clear();
        rig.op.messages.clear();
        // The result is true exactly when the success message is shown.
        EXPECT_EQ(rig.flow().verifyAsWritten(rig.state), c.message == msg::kVerifySuccess);
        EXPECT_EQ(rig.messages(), std::vector<std::string>{c.message});
        EXPECT_EQ(rig.state.image, editor);
        const auto reads = readRequests(rig.port);
        ASSERT_EQ(reads.size(), 16u);
        EXPECT_EQ(reads.front(), std::make_pair(0, 128));
        EXPECT_EQ(reads.back().second, c.lastBlock);
        // All 16 packets are verification reads, so nothing was read beforehand.
        EXPECT_EQ(rig.port.written.size(), 16u);  // nothing else went out
    }
}

// Capcode 1 goes from 1000 to 1001. Capcode 2 is already at 2097151, so it stays and the limit
// message for capcode 2 is shown last.
TEST(Series, BothCapcodesIncreaseAfterEachVerifiedWrite) {
    Rig rig;
    rig.state.link.autoIncrease1 = rig.state.link.autoIncrease2 = true;
    ASSERT_TRUE(storeCapcode(rig.state.image, 0, "1000").ok);
    ASSERT_TRUE(storeCapcode(rig.state.image, 1, "2097151").ok);
    ASSERT_TRUE(rig.flow().writeAndVerify(rig.state));
    EXPECT_EQ(capcodeValue(rig.state.image, 0), 1001);
    EXPECT_EQ(capcodeValue(rig.state.image, 1), 2097151);
    EXPECT_EQ(rig.lastMessage(), msg::capcodeAtLimit(2));
    // The pager got the capcodes as they were before the increase.
    EXPECT_EQ(capcodeValue(PagerImage(rig.port.board->memory()), 0), 1000);
}

// The pager holds language 8 with byte 91 at 300, and its checksum is restored so the read accepts
// it. The refresh hook checks it runs once, with refreshingFromImage set.
TEST(Read, CurrentFormatLoadsTheImageAndChecksTheSum) {
    Rig rig;
    auto memory = pagerMemory();
    memory[addr::kTextLanguage] = 8;
    memory[300] = 91;

    {
        // The checksum is recomputed after the edits above, otherwise the read would report a
        // checksum error.
        PagerImage m(memory);
        storeChecksum(m, model::ql480Model().pagerChecksum(m));
        memory = m.bytes();
    }
    // Replaces the board directly, since the memory is built after the Rig.
    rig.port.board = std::make_unique<sim::UsbBoard>(memory, std::vector<sim::Fault>{}, true);
    int refreshes = 0;
    rig.hooks.refreshControls = [&](ProgramState& s) {
        ++refreshes;
        EXPECT_TRUE(s.editor.refreshingFromImage);
    };
    ASSERT_TRUE(rig.flow().read(rig.state));
    EXPECT_EQ(rig.messages(), std::vector<std::string>{msg::kReadSuccess});
    EXPECT_EQ(rig.state.image.size(), 2048);
    // Converted back to the editor's text form; restoring 91 below shows every other byte arrived
    // unchanged.
    EXPECT_EQ(rig.state.image[300], 196);  // converted back
    rig.state.image[300] = 91;
    EXPECT_EQ(rig.state.image.bytes(), memory);
    EXPECT_EQ(refreshes, 1);
    EXPECT_FALSE(rig.state.editor.refreshingFromImage);
}

// A wrong sum at 2014 does not stop an old-format read. The read sends 17 packets: the identity,
// then 15 blocks of 128 and a last one of 96.
TEST(Read, OldFormatStopsAt2015AndSkipsTheChecksum) {
    auto memory = pagerMemory("QL480V1.0V4.90");
    ASSERT_EQ(memory.size(), 2016u);
    memory[2014] ^= 0xFF;  // a wrong sum does not matter here
    Rig rig(Mode::Board, memory);
    ASSERT_TRUE(rig.flow().read(rig.state));
    EXPECT_EQ(rig.state.image.size(), 2016);
    EXPECT_EQ(rig.state.image.bytes(), memory);
    // 1 identity block, then 15 blocks of 128 and one of 96
    ASSERT_EQ(rig.port.written.size(), 17u);
    EXPECT_EQ(rig.port.written.back()[15], 96);
}

// The firmware bytes are set to 55 and 3, but the stored sum is computed as if they were blank. A
// read still accepts it.
TEST(Read, ChecksumComputedWithBlankFirmwareBytesIsAccepted) {
    PagerImage m(pagerMemory());
    m[addr::kFirmwareVersion] = 55;
    m[addr::kFirmwareVersion + 1] = 3;
    storeChecksum(m, model::ql480Model().pagerChecksumFirmwareBlank(m));
    Rig rig(Mode::Board, m.bytes());
    EXPECT_TRUE(rig.flow().read(rig.state));
    EXPECT_EQ(rig.lastMessage(), msg::kReadSuccess);
}

// Flipping the low bit of checksum byte 2047 gives the checksum error and leaves the editor image
// untouched.
TEST(Read, WrongChecksumLeavesTheImage) {
    PagerImage m(pagerMemory());
    m[2047] ^= 1;
    Rig rig(Mode::Board, m.bytes());
    const PagerImage before = rig.state.image;
    EXPECT_FALSE(rig.flow().read(rig.state));
    EXPECT_EQ(rig.messages(), std::vector<std::string>{msg::kChecksumError});
    EXPECT_EQ(rig.state.image, before);
    EXPECT_TRUE(rig.state.link.transferFailed);
}

// Another model is refused after the identity request alone.
TEST(Read, AnotherModelIsRefused) {
    Rig rig(Mode::Board, pagerMemory("XR200P2.0V5.00"));
    EXPECT_FALSE(rig.flow().read(rig.state));
    ASSERT_EQ(rig.op.messages.size(), 1u);
    EXPECT_EQ(rig.op.messages[0].text, "This pager is not QL480 !\r\n\r\nIt is XR200 ( PCB P2.0, Software V5.00 )");
    EXPECT_EQ(rig.op.messages[0].icon, Icon::Exclamation);
    EXPECT_EQ(rig.port.written.size(), 1u);  // only the identity was read
}

// Base frequency 0xFFFFFFFF carries a valid checksum, so only the image's own check catches it.
// The hook clears imageCheckCode, yet error code 3 is still reported and the image ends
// zero-filled at 2048. The success message comes first, and the refresh runs twice.
TEST(Read, InconsistentImageIsZeroFilled) {
    // A base frequency too high to show: the image's own check refuses it, whatever the
    // refresh records.
    PagerImage m(pagerMemory());
    m.setBE(addr::kBaseFrequency, 4, 0xFFFFFFFF);
    storeChecksum(m, model::ql480Model().pagerChecksum(m));
    Rig rig(Mode::Board, m.bytes());
    int calls = 0;
    rig.hooks.refreshControls = [&](ProgramState& s) {
        ++calls;
        s.editor.imageCheckCode = 0;
    };
    EXPECT_FALSE(rig.flow().read(rig.state));
    EXPECT_EQ(rig.messages(), (std::vector<std::string>{msg::kReadSuccess, "The data in this pager is wrong!(Error Code = 3)"}));
    EXPECT_EQ(rig.state.image, PagerImage(2048));
    EXPECT_EQ(calls, 2);
}

// An editor holding a 2016-byte image still reads a current pager at its full 2048 bytes.
TEST(Read, CurrentPagerAfterAnOldOneReadsTheWholeImage) {
    Rig rig;
    rig.state.image = PagerImage(2016);
    ASSERT_TRUE(rig.flow().read(rig.state));
    EXPECT_EQ(rig.state.image.size(), 2048);
}

// Firmware byte 55 is shown as "Version = 5.5", without any progress reports.
TEST(Firmware, ShowsTheVersion) {
    Rig rig(Mode::Board, pagerMemory("QL480V1.0V5.30", 55));
    EXPECT_EQ(rig.flow().checkFirmware(rig.state), std::optional<std::uint8_t>(55));
    EXPECT_EQ(rig.messages(), std::vector<std::string>{"Version = 5.5"});
    EXPECT_EQ(rig.op.progressCalls, 0);
}

// Device list for detection: returns whatever entries the test sets, and always reports 9 serial
// ports.
class Adapters : public DeviceList {
public:
    std::vector<DeviceEntry> presentDevices() override { return devices; }
    int serialPortCount() override { return 9; }
    std::vector<DeviceEntry> devices;
};

// The board answers only on port 7. The "Other" entry is never opened, so ports 4 and 7 are tried
// in list order and 7 is kept.
TEST(Detect, FindsTheBoardOnTheSecondAdapter) {
    Rig rig;
    rig.port.boardPort = 7;
    Adapters adapters;
    adapters.devices = {{kAdapterDescription, "Prolific USB-to-Serial Comm Port (COM4)"},
                        {"Other", "Other (COM5)"},
                        {kAdapterDescription, "Prolific USB-to-Serial Comm Port (COM7)"}};
    // Cleared first so the assertion proves detection set it.
    rig.state.link.programmerPort = -1;
    EXPECT_TRUE(detectSerialBoard(rig.link, adapters, true));
    EXPECT_EQ(rig.state.link.programmerPort, 7);
    EXPECT_EQ(rig.port.openedPorts, (std::vector<int>{4, 7}));
    EXPECT_FALSE(rig.port.isOpen());
    EXPECT_TRUE(rig.op.messages.empty());
    // The first adapter was given at most its two 500 ms waits.
    EXPECT_LE(rig.clock.nowMs(), 1000 + 60 + 20);
}

// A noise fault on packet 1 precedes the probe reply, and detection still finds the board on COM2.
TEST(Detect, NoiseBeforeTheReplyIsSkipped) {
    Rig rig(Mode::Board, pagerMemory(), {{sim::FaultKind::Noise, 1}});
    Adapters adapters;
    adapters.devices = {{kAdapterDescription, "x (COM2)"}};
    EXPECT_TRUE(detectSerialBoard(rig.link, adapters, false));
    EXPECT_EQ(rig.state.link.programmerPort, 2);
}

struct DetectFailCase {
    const char* name;
    Mode mode;
    std::vector<sim::Fault> faults;
};

// Every case must end without a board, one recorded board-not-responding failure and the port
// closed.
TEST(Detect, FailuresEndWithoutABoard) {
    const DetectFailCase cases[] = {
        {"silent", Mode::Silent, {}},
        {"fails", Mode::FailsEverything, {}},
        {"garbage", Mode::Garbage, {}},
        {"short", Mode::ShortGarbage, {}},  // "K" followed by too few bytes
        {"no reply", Mode::Board, {{sim::FaultKind::NoProbeReply, 0}}},
    };
    for (const auto& c : cases) {
        Rig rig(c.mode, pagerMemory(), c.faults);
        Adapters adapters;
        // Both entries carry the adapter description, so adapterCount is 2. "COMx" has no readable
        // port number and is never opened, hence one open.
        adapters.devices = {{kAdapterDescription, "a (COM1)"}, {kAdapterDescription, "b (COMx)"}};
        EXPECT_FALSE(detectSerialBoard(rig.link, adapters, true)) << c.name;
        EXPECT_EQ(rig.state.link.programmerPort, -1);
        EXPECT_EQ(rig.state.link.adapterCount, 2);
        ASSERT_EQ(rig.link.failures.size(), 1u) << c.name;
        EXPECT_EQ(rig.link.failures[0].message, msg::kBoardNotResponding);
        EXPECT_FALSE(rig.port.isOpen());
        EXPECT_LE(rig.clock.nowMs(), 1000 + 60 + 20) << c.name;
        EXPECT_EQ(rig.port.opens, 1) << c.name;  // the unreadable entry is not probed
    }
}

// With no devices and reporting off, detection fails without recording a failure or showing a
// message.
TEST(Detect, SilentWhenNotReporting) {
    Rig rig(Mode::Silent);
    Adapters adapters;
    EXPECT_FALSE(detectSerialBoard(rig.link, adapters, false));
    EXPECT_TRUE(rig.link.failures.empty());
    EXPECT_TRUE(rig.op.messages.empty());
}

}  // namespace
}  // namespace ql480
