// Production runs in the core: order lists, the journal, and the run engine over fake boards
// (the real boards run against the simulator in the end-to-end tests).
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <set>
#include <thread>

#include "core/editor/capcodes.h"
#include "core/image/address_map.h"
#include "core/messages.h"
#include "core/production/capcode_source.h"
#include "core/production/production_run.h"
#include "core/production/run_journal.h"
#include "core/production/ledger_fixture.h"
#include "sim/model/usb_board.h"
#include "support/row_names.h"
#include "core/model/pager_model.h"

namespace ql480 {
namespace {

// ---- order lists ---------------------------------------------------------------------

TEST(OrderList, RowsWithOptionalHeaderSecondCapcodeAndLabel) {
    std::vector<OrderRow> rows;
    const Outcome o = parseOrderList("capcode1,capcode2,label\r\n1000,2000,\"Order 7, line 1\"\n\n1001\n 1002 , ,x\n",
                                     "o.csv", rows);
    ASSERT_TRUE(o.ok) << o.message;
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].line, 2);
    EXPECT_EQ(rows[0].capcodes.capcode1, 1000);
    EXPECT_EQ(rows[0].capcodes.capcode2, 2000);
    EXPECT_EQ(rows[0].capcodes.label, "Order 7, line 1");
    EXPECT_EQ(rows[1].line, 4);
    EXPECT_FALSE(rows[1].capcodes.capcode2.has_value());
    EXPECT_EQ(rows[2].capcodes.capcode1, 1002);
    EXPECT_FALSE(rows[2].capcodes.capcode2.has_value());
    EXPECT_EQ(rows[2].capcodes.label, "x");
}

struct BadList {
    const char* name;
    const char* text;
    std::vector<std::string> expected;  // parts of the message, one per bad row
};

class OrderListRefusal : public ::testing::TestWithParam<BadList> {};

TEST_P(OrderListRefusal, NamesEveryBadLineAndGivesNoRows) {
    std::vector<OrderRow> rows;
    const Outcome o = parseOrderList(GetParam().text, "o.csv", rows);
    EXPECT_FALSE(o.ok);
    EXPECT_TRUE(rows.empty());
    for (const std::string& part : GetParam().expected) EXPECT_NE(o.message.find(part), std::string::npos) << o.message;
}

INSTANTIATE_TEST_SUITE_P(
    Rows, OrderListRefusal,
    ::testing::Values(
        BadList{"not_numeric", "1000\n10x1\n1002\n", {"o.csv line 2: capcode 1 '10x1': Please insert a numeric!"}},
        BadList{"over_the_limit", "1000\n1001,2097152\n", {"o.csv line 2: capcode 2 '2097152': Please insert a number between 0000007 to 2097151"}},
        BadList{"missing_capcode", "1000\n,2000\n", {"o.csv line 2: capcode 1 is missing"}},
        BadList{"two_bad_rows", "abc\n1000\n-5\n", {"o.csv line 1:", "o.csv line 3:"}},
        BadList{"duplicate", "1000\n1001\n1000\n", {"o.csv line 3: capcode 0001000 is also on line 1"}},
        BadList{"too_many_fields", "1000,1,a,b\n", {"o.csv line 1: more than three fields"}},
        BadList{"empty", "capcode1\n\n", {"no rows"}}),
    test::RowName());

TEST(OrderList, ADecimalCapcodeIsRefusedAndAByteOrderMarkAccepted) {
    std::vector<OrderRow> rows;
    const Outcome decimal = parseOrderList("1300100.6\n1300101\n", "o.csv", rows);
    EXPECT_FALSE(decimal.ok);
    EXPECT_NE(decimal.message.find("o.csv line 1: capcode 1 '1300100.6': a capcode is a whole number"), std::string::npos)
        << decimal.message;
    EXPECT_TRUE(rows.empty());
    ASSERT_TRUE(parseOrderList("\xEF\xBB\xBF" "capcode1,capcode2\n1300100,5\n", "o.csv", rows).ok);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].capcodes.capcode1, 1300100);
}

TEST(CapcodeSource, IncreaseStopsAtTheLimitWithTheEditorsText) {
    const CapcodeSource s = CapcodeSource::increase(true, true, 1000, 2097150);
    ASSERT_TRUE(s.item(1).has_value());
    EXPECT_EQ(s.item(1)->capcode1, 1001);
    EXPECT_EQ(s.item(1)->capcode2, 2097151);
    EXPECT_FALSE(s.item(2).has_value());
    EXPECT_TRUE(s.pastLimit(2));
    EXPECT_EQ(s.endReason(2), msg::capcodeAtLimit(2));
}

// ---- journal -------------------------------------------------------------------------

struct JournalText {
    const char* name;
    const char* text;
    bool ok;
    const char* part;  // of the refusal
};

class JournalReading : public ::testing::TestWithParam<JournalText> {};

TEST_P(JournalReading, AcceptsOnlyAConsistentHistory) {
    RunJournal journal;
    const Outcome o = journal.read(GetParam().text, "mem.journal");
    EXPECT_EQ(o.ok, GetParam().ok) << o.message;
    if (!o.ok) {
        EXPECT_NE(o.message.find(GetParam().part), std::string::npos) << o.message;
    }
}

constexpr char kHead[] = "ql480 production journal 1\nsource increase capcode1=0001000\n";

INSTANTIATE_TEST_SUITE_P(
    Histories, JournalReading,
    ::testing::Values(
        JournalText{"torn_last_line_is_ignored",
                    "ql480 production journal 1\nsource increase capcode1=0001000\nalloc 0 board=1 port=a capcode1=0001000 label=\nwriting 0\nverif",
                    true, ""},
        JournalText{"not_a_journal", "hello\n", false, "not a production journal"},
        JournalText{"verified_without_writing",
                    "ql480 production journal 1\nsource increase capcode1=0001000\nalloc 0 board=1 port=a label=\nverified 0\n",
                    false, "line 4"},
        JournalText{"handed_out_again_after_verified",
                    "ql480 production journal 1\nsource increase capcode1=0001000\nalloc 0 board=1 port=a label=\n"
                    "writing 0\nverified 0\nalloc 0 board=2 port=b label=\n",
                    false, "line 6"},
        JournalText{"unknown_event", "ql480 production journal 1\nsource increase capcode1=0001000\nerase 0\n", false,
                    "not understood"}),
    test::RowName());

// ---- the run engine ------------------------------------------------------------------

// Every pager a fake board wrote, across all boards.
struct Station {
    std::mutex mutex;
    std::condition_variable boardClosed;
    std::vector<std::int32_t> written;  // capcode 1 of every pager verified by a board
    int failedBoardsClosed = 0;         // boards closed by the run after one of their writes failed
    std::set<std::string> newPager;     // boards (by port) the operator put a new pager into

    // The operator takes the pager out of the board on `port` and puts a fresh one in.
    void putInANewPager(const std::string& port) {
        std::lock_guard lock(mutex);
        newPager.insert(port);
    }
    // Whether the board on `port` has a new pager in it since it last looked.
    bool takeNewPager(const std::string& port) {
        std::lock_guard lock(mutex);
        return newPager.erase(port) > 0;
    }
    int boardsToMeet = 0;               // with n > 0, no board writes before n boards stand at their first write
    int boardsMet = 0;
    std::condition_variable boardMet;

    // Holds the caller until the run has closed a board whose write failed: by then the run has
    // put that pager's capcode back in the queue. (The bound only keeps a broken run from hanging.)
    void awaitAFailedBoardClosed() {
        std::unique_lock lock(mutex);
        boardClosed.wait_for(lock, std::chrono::seconds(60), [this] { return failedBoardsClosed > 0; });
    }
    // Holds a board at its first write until `boardsToMeet` boards are there, so every board
    // takes pagers from the shared queue whatever the thread scheduling.
    void meetAtTheFirstWrite() {
        std::unique_lock lock(mutex);
        if (boardsToMeet == 0) return;
        ++boardsMet;
        boardMet.notify_all();
        boardMet.wait_for(lock, std::chrono::seconds(60), [this] { return boardsMet >= boardsToMeet; });
    }
};

// The image the runs below start from: an empty configuration of a current QL480.
ProgramState templateState() {
    ProgramState s{model::ql480Model()};
    s.image = PagerImage(model::ql480Model().size);
    s.image.setText(addr::kIdentity, "QL480V1.0V5.30");
    return s;
}

// What a write of the template with capcode 1 = `capcode` leaves in a pager of firmware 5.5.
PagerImage writtenPager(std::int32_t capcode) {
    ProgramState s = templateState();
    applyCapcodes(s.image, {capcode, std::nullopt, {}});
    s.image[addr::kFirmwareVersion] = 55;
    (void)productionTransferHooks().recomputeSynthesizer(s);
    s.image[addr::kProgrammedMarker] = 1;
    storeChecksum(s.image, model::ql480Model().pagerChecksum(s.image));
    return s.image;
}

// A board with a current QL480 in it, holding what was last written to it, or the template
// written with capcode `holds`, or a fresh pager's memory; it fails the write of
// pager `failOn` (from 1). With `waitForAFailure` its first write waits until another board has
// failed and been closed. The run's transfer workflow drives it.
class FakeBoard : public ProgrammerBoard {
public:
    FakeBoard(Station& station, Operator& op, std::string port, int failOn, std::optional<std::int32_t> holds,
              bool waitForAFailure)
        : station_(station), op_(op), port_(std::move(port)), failOn_(failOn), holds_(holds),
          waitForAFailure_(waitForAFailure),
          memory_(holds ? writtenPager(*holds) : PagerImage(sim::makePagerMemory(model::ql480Model(), {}, "QL480V1.0V5.30", 55))) {}
    std::string port() const override { return port_; }
    bool detect() override { return true; }
    std::optional<std::vector<std::uint8_t>> readRange(int, int last) override {
        takeNewPager();
        std::vector<std::uint8_t> bytes = memory_.bytes();
        bytes.resize(static_cast<std::size_t>(last) + 1, 0);
        return bytes;
    }
    bool writeRange(const PagerImage& image, int, int) override {
        takeNewPager();
        if (pagers_ == 0) station_.meetAtTheFirstWrite();
        if (waitForAFailure_ && pagers_ == 0) station_.awaitAFailedBoardClosed();
        if (++pagers_ == failOn_) {
            failed_ = true;
            op_.message(msg::kWriteError, Icon::None);
            return false;
        }
        holds_ = capcodeValue(image, 0);
        memory_ = image;
        std::lock_guard lock(station_.mutex);
        station_.written.push_back(*holds_);
        return true;
    }
    Comparison compareRange(const PagerImage& image, int, int) override {
        return holds_ == capcodeValue(image, 0) ? Comparison::Same : Comparison::Differs;
    }
    void close() override {
        if (!failed_) return;
        {
            std::lock_guard lock(station_.mutex);
            ++station_.failedBoardsClosed;
        }
        station_.boardClosed.notify_all();
    }

private:
    void takeNewPager() {
        if (!station_.takeNewPager(port_)) return;
        memory_ = PagerImage(sim::makePagerMemory(model::ql480Model(), {}, "QL480V1.0V5.30", 55));
        holds_.reset();
    }

    Station& station_;
    Operator& op_;
    std::string port_;
    int failOn_;
    int pagers_ = 0;
    std::optional<std::int32_t> holds_;
    bool waitForAFailure_;
    bool failed_ = false;
    PagerImage memory_;
};

class RecordingFrontEnd : public RunFrontEnd {
public:
    // With `swapping`, the operator puts a new pager into the board each time it waits for one.
    explicit RecordingFrontEnd(Station* swapping = nullptr) : swapping_(swapping) {}
    bool waitForNextPager(int board, int) override {
        if (swapping_) {
            std::string port;
            {
                std::lock_guard lock(mutex);
                port = last[board].port;
            }
            swapping_->putInANewPager(port);
        }
        return true;
    }
    void boardChanged(int board, const BoardStatus& s) override {
        std::lock_guard lock(mutex);
        last[board] = s;
    }
    void note(int, const std::string& text, bool) override {
        std::lock_guard lock(mutex);
        notes.push_back(text);
    }
    Operator& operatorFor(int) override { return quiet; }
    std::string allNotes() {
        std::string all;
        for (const auto& n : notes) all += n + "\n";
        return all;
    }
    std::mutex mutex;
    std::map<int, BoardStatus> last;
    std::vector<std::string> notes;
    SilentOperator quiet;

private:
    Station* swapping_;
};

struct BoardPlan {
    BoardPlan(std::string p, int fail = 0, std::optional<std::int32_t> h = std::nullopt)
        : port(std::move(p)), failOn(fail), holds(h) {}
    std::string port;
    int failOn = 0;
    std::optional<std::int32_t> holds;  // capcode 1 of the pager in the board at the start
    bool waitForAFailure = false;       // its first write waits until a failed board is closed
};

std::vector<BoardSlot> slotsFor(Station& station, const std::vector<BoardPlan>& plans) {
    std::vector<BoardSlot> slots;
    for (const BoardPlan& p : plans)
        slots.push_back({p.port, [&station, p](Operator& op) -> std::unique_ptr<ProgrammerBoard> {
                             return std::make_unique<FakeBoard>(station, op, p.port, p.failOn, p.holds,
                                                                p.waitForAFailure);
                         }});
    return slots;
}

RunSetup increaseSetup(int count) {
    RunSetup s(templateState());
    s.source = CapcodeSource::increase(true, false, 1000, 0);
    s.templateKey = "t.tbl";
    s.count = count;
    return s;
}

std::vector<std::int32_t> sorted(std::vector<std::int32_t> v) {
    std::sort(v.begin(), v.end());
    return v;
}

std::vector<std::int32_t> range(std::int32_t first, int n) {
    std::vector<std::int32_t> v;
    for (int i = 0; i < n; ++i) v.push_back(first + i);
    return v;
}

// The run engine over fake boards, against each ledger engine.
class RunEngine : public test::LedgerTest {
protected:
    std::vector<LedgerPager> slots(std::vector<SlotState> states = {SlotState::Verified}) {
        std::vector<LedgerPager> all, out;
        EXPECT_TRUE(ledger->list({}, all).ok);
        for (const LedgerPager& p : all)
            if (std::find(states.begin(), states.end(), p.state) != states.end()) out.push_back(p);
        return out;
    }
    std::vector<std::int32_t> capcodes(SlotState state) {
        std::vector<std::int32_t> v;
        for (const LedgerPager& p : slots({state})) v.push_back(p.capcode1);
        return sorted(v);
    }
    // What an earlier run left: 1000 and 1001 verified, 1002 failed before any block, 1003 and
    // 1004 stopped in the middle of their write on boards b1 and b2.
    void interrupted() {
        const std::string journal =
            "ql480 production journal 1\nsource increase capcode1=0001000\n"
            "alloc 0 board=1 port=b1 capcode1=0001000 label=\nwriting 0\nverified 0\nlogged 0\n"
            "alloc 1 board=2 port=b2 capcode1=0001001 label=\nwriting 1\nverified 1\n"
            "alloc 2 board=1 port=b1 capcode1=0001002 label=\nwriting 2\nfailed 2 Write error!\nlogged 2\n"
            "alloc 3 board=1 port=b1 capcode1=0001003 label=\nwriting 3\n"
            "alloc 4 board=2 port=b2 capcode1=0001004 label=\nwriting 4\n";
        int n = 0;
        ASSERT_TRUE(ledger->importJournal(journal, "old.journal", "t.tbl", n).ok);
    }
};

TEST_P(RunEngine, FourBoardsShareOneQueueWithoutDuplicates) {
    RecordingFrontEnd fe;
    Station station;
    station.boardsToMeet = 4;  // the four boards write side by side
    const auto slots = slotsFor(station, {{"b1"}, {"b2"}, {"b3"}, {"b4"}});
    ProductionRun run(increaseSetup(40), *ledger, fe);
    ASSERT_TRUE(run.prepare(slots).ok);
    const RunResult r = run.run(slots);
    EXPECT_TRUE(r.ok) << fe.allNotes();
    EXPECT_EQ(r.verified, 40);
    EXPECT_EQ(sorted(station.written), range(1000, 40));
    EXPECT_EQ(capcodes(SlotState::Verified), range(1000, 40));
    ASSERT_EQ(fe.last.size(), 4u);
    int total = 0;
    for (const auto& [board, s] : fe.last) {
        EXPECT_GE(s.done, 1) << "board " << board;
        total += s.done;
    }
    EXPECT_EQ(total, 40);
}

TEST_P(RunEngine, AFailingBoardStopsAloneAndItsCapcodeIsIssuedAgainOnlyWhenNothingWasSent) {
    RecordingFrontEnd fe;
    Station station;
    // b1 writes only once b2 has failed on its second pager and stopped. b2's write error comes
    // after its blocks went out: the pager in b2 is read back, holds the earlier capcode, so the
    // capcode is free again and b1 writes it.
    BoardPlan healthy("b1");
    healthy.waitForAFailure = true;
    const auto slots = slotsFor(station, {healthy, {"b2", 2}});
    ProductionRun run(increaseSetup(10), *ledger, fe);
    ASSERT_TRUE(run.prepare(slots).ok);
    const RunResult r = run.run(slots);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.verified, 10);
    EXPECT_EQ(r.failed, 1);
    EXPECT_EQ(sorted(station.written), range(1000, 10));
    EXPECT_EQ(fe.last[2].state, BoardState::Stopped);
    EXPECT_EQ(fe.last[2].done, 1);
    EXPECT_EQ(fe.last[2].failed, 1);
    EXPECT_EQ(fe.last[1].state, BoardState::Finished);
    EXPECT_EQ(fe.last[1].done, 9);  // the freed capcode among them
    EXPECT_EQ(capcodes(SlotState::Verified), range(1000, 10));
}

TEST_P(RunEngine, ResumeSettlesUnknownOutcomesOnTheirBoardsAndNeverReissues) {
    interrupted();
    Station station;
    RecordingFrontEnd fe(&station);  // the operator puts new pagers in once the boards settled theirs
    // b1 still holds the pager of 1003 whole; the pager in b2 never got 1004.
    const auto slots = slotsFor(station, {{"b1", 0, 1003}, {"b2", 0, 1001}});
    ProductionRun run(increaseSetup(7), *ledger, fe);
    ASSERT_TRUE(run.prepare(slots).ok) << fe.allNotes();
    const RunResult r = run.run(slots);
    EXPECT_TRUE(r.ok) << fe.allNotes();
    // 1000, 1001 and 1003 are verified; 1002 and 1004 go back to the queue; 1005 and 1006 are new.
    EXPECT_EQ(sorted(station.written), (std::vector<std::int32_t>{1002, 1004, 1005, 1006}));
    EXPECT_EQ(run.verifiedInRun(), 7);
    EXPECT_EQ(capcodes(SlotState::Verified), range(1000, 7));
}

TEST_P(RunEngine, UnknownOutcomeOnAnAbsentBoardStopsUntilReleased) {
    interrupted();
    Station station;
    {
        RecordingFrontEnd fe;
        ProductionRun run(increaseSetup(7), *ledger, fe);
        const Outcome o = run.prepare(slotsFor(station, {{"b1", 0, 1003}}));
        EXPECT_FALSE(o.ok);
        EXPECT_NE(o.message.find("capcode 0001004 was being written on board b2"), std::string::npos) << o.message;
        EXPECT_NE(o.message.find("--release 0001004"), std::string::npos) << o.message;
    }
    RecordingFrontEnd fe(&station);
    RunSetup setup = increaseSetup(7);
    setup.release = {1004};
    const auto slots = slotsFor(station, {{"b1", 0, 1003}});
    ProductionRun run(setup, *ledger, fe);
    ASSERT_TRUE(run.prepare(slots).ok);
    const RunResult r = run.run(slots);
    EXPECT_TRUE(r.ok) << fe.allNotes();
    EXPECT_EQ(sorted(station.written), (std::vector<std::int32_t>{1002, 1004, 1005, 1006}));
}

TEST_P(RunEngine, ReleasingACapcodeWithoutUnknownOutcomeIsRefused) {
    interrupted();
    RecordingFrontEnd fe;
    Station station;
    RunSetup setup = increaseSetup(7);
    setup.release = {1001};  // verified: releasing it would issue it twice
    ProductionRun run(setup, *ledger, fe);
    const Outcome o = run.prepare(slotsFor(station, {{"b1"}, {"b2"}}));
    EXPECT_FALSE(o.ok);
    EXPECT_NE(o.message.find("no unknown outcome"), std::string::npos) << o.message;
}

TEST_P(RunEngine, AListThatRunsOutEndsTheRunWithoutFailure) {
    RecordingFrontEnd fe;
    Station station;
    std::vector<OrderRow> rows;
    ASSERT_TRUE(parseOrderList("5000\n7000\n6000\n", "o.csv", rows).ok);
    RunSetup setup = increaseSetup(10);
    setup.source = CapcodeSource::list(rows, "o.csv", 1);
    const auto slots = slotsFor(station, {{"b1"}, {"b2"}});
    ProductionRun run(setup, *ledger, fe);
    ASSERT_TRUE(run.prepare(slots).ok);
    const RunResult r = run.run(slots);
    EXPECT_TRUE(r.ok);
    EXPECT_EQ(r.verified, 3);
    EXPECT_EQ(sorted(station.written), (std::vector<std::int32_t>{5000, 6000, 7000}));
    EXPECT_NE(r.endReason.find("used up"), std::string::npos) << r.endReason;
}

TEST_P(RunEngine, ALedgerThatCannotBeWrittenStopsBeforeTheNextPager) {
    test::FailingDatabase failing(*db, 1000);
    CapcodeLedger broken(failing);
    RecordingFrontEnd fe;
    Station station;
    const auto slots = slotsFor(station, {{"b1"}});
    RunSetup setup = increaseSetup(5);
    setup.checkPagerCapcodes = false;
    ProductionRun run(setup, broken, fe);
    ASSERT_TRUE(run.prepare(slots).ok);
    // From here: the first pager's allocation (spent at once, its count checked) and verified;
    // then nothing.
    failing.failFrom(2);
    const RunResult r = run.run(slots);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(station.written, (std::vector<std::int32_t>{1000}));
    EXPECT_NE(fe.allNotes().find("cannot write the ledger"), std::string::npos) << fe.allNotes();
    EXPECT_NE(r.endReason.find("ledger"), std::string::npos) << r.endReason;
}

INSTANTIATE_TEST_SUITE_P(Engines, RunEngine, ::testing::ValuesIn(test::ledgerEngines()), test::engineName);

}  // namespace
}  // namespace ql480
