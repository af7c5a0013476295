// Production runs in the core: order lists, the journal, and the run engine over fake boards
// (the real boards run against the simulator in the end-to-end tests).
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>

#include "core/editor/capcodes.h"
#include "core/image/address_map.h"
#include "core/messages.h"
#include "core/production/capcode_source.h"
#include "core/production/production_run.h"
#include "core/production/run_journal.h"
#include "sim/model/usb_board.h"
#include "support/row_names.h"

namespace ql480 {
namespace {

// A journal kept in a string; `failAfter` lines make append() fail (a full disk).
class MemoryJournal : public JournalStore {
public:
    explicit MemoryJournal(std::string initial = {}) : text(std::move(initial)) {}
    std::string name() const override { return "mem.journal"; }
    std::string contents() const override { return text; }
    bool append(const std::string& line) override {
        if (failAfter == 0) return false;
        if (failAfter > 0) --failAfter;
        text += line + "\n";
        return true;
    }
    std::string text;
    int failAfter = -1;
};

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

TEST(RunJournal, NewJournalRecordsItsSourceAndEveryEvent) {
    MemoryJournal store;
    RunJournal j(&store);
    ASSERT_TRUE(j.open("increase capcode1=0001000").ok);
    JournalItem item;
    item.item = 0;
    item.board = 2;
    item.port = "/dev/my board";
    item.capcodes.capcode1 = 1000;
    item.capcodes.label = "Order 7,\nline 1 100%";
    ASSERT_TRUE(j.allocate(item));
    ASSERT_TRUE(j.writing(0));
    ASSERT_TRUE(j.failed(0, "This pager is not QL480 !\r\n\r\nIt is X"));
    EXPECT_EQ(store.text,
              "ql480 production journal 1\nsource increase capcode1=0001000\n"
              "alloc 0 board=2 port=/dev/my%20board capcode1=0001000 label=Order 7,%0Aline 1 100%25\n"
              "writing 0\nfailed 0 This pager is not QL480 !%0D%0A%0D%0AIt is X\n");
    // Read back, the journal knows the same.
    RunJournal again(&store);
    ASSERT_TRUE(again.open("increase capcode1=0001000").ok);
    const JournalItem& back = again.items().at(0);
    EXPECT_EQ(back.port, "/dev/my board");
    EXPECT_EQ(back.capcodes.label, "Order 7,\nline 1 100%");
    EXPECT_EQ(back.outcome, PagerOutcome::Failed);
    EXPECT_EQ(back.failure, "This pager is not QL480 !\r\n\r\nIt is X");
}

struct JournalText {
    const char* name;
    const char* text;
    bool ok;
    const char* part;  // of the refusal
};

class JournalReading : public ::testing::TestWithParam<JournalText> {};

TEST_P(JournalReading, AcceptsOnlyAConsistentHistory) {
    MemoryJournal store(GetParam().text);
    RunJournal j(&store);
    const Outcome o = j.open("increase capcode1=0001000");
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
        JournalText{"other_source", "ql480 production journal 1\nsource increase capcode1=0005000\n", false,
                    "another capcode source"},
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
    ProgramState s;
    s.image = PagerImage(PagerImage::kNormalSize);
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
    storeChecksum(s.image, pagerChecksum(s.image));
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
          memory_(holds ? writtenPager(*holds) : PagerImage(sim::makePagerMemory({}, "QL480V1.0V5.30", 55))) {}
    std::string port() const override { return port_; }
    bool detect() override { return true; }
    std::optional<std::vector<std::uint8_t>> readRange(int, int last) override {
        std::vector<std::uint8_t> bytes = memory_.bytes();
        bytes.resize(static_cast<std::size_t>(last) + 1, 0);
        return bytes;
    }
    bool writeRange(const PagerImage& image, int, int) override {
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
    bool waitForNextPager(int, int) override { return true; }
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
    RunSetup s;
    s.templateState = templateState();
    s.source = CapcodeSource::increase(true, false, 1000, 0);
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

TEST(ProductionRunEngine, FourBoardsShareOneQueueWithoutDuplicates) {
    MemoryJournal store;
    RunJournal journal(&store);
    RecordingFrontEnd fe;
    Station station;
    station.boardsToMeet = 4;  // the four boards write side by side
    const auto slots = slotsFor(station, {{"b1"}, {"b2"}, {"b3"}, {"b4"}});
    ProductionRun run(increaseSetup(40), journal, fe);
    ASSERT_TRUE(run.prepare(slots).ok);
    const RunResult r = run.run(slots);
    EXPECT_TRUE(r.ok) << fe.allNotes();
    EXPECT_EQ(r.verified, 40);
    EXPECT_EQ(sorted(station.written), range(1000, 40));
    ASSERT_EQ(fe.last.size(), 4u);
    int total = 0;
    for (const auto& [board, s] : fe.last) {
        EXPECT_GE(s.done, 1) << "board " << board;
        total += s.done;
    }
    EXPECT_EQ(total, 40);
}

TEST(ProductionRunEngine, AFailingBoardStopsAloneAndItsCapcodeIsIssuedAgain) {
    MemoryJournal store;
    RunJournal journal(&store);
    RecordingFrontEnd fe;
    Station station;
    // b1 writes only once b2 has failed on its second pager and stopped, so the failed capcode is
    // back in the queue while b1 still has pagers to write, however the threads are scheduled.
    BoardPlan healthy("b1");
    healthy.waitForAFailure = true;
    const auto slots = slotsFor(station, {healthy, {"b2", 2}});
    ProductionRun run(increaseSetup(10), journal, fe);
    ASSERT_TRUE(run.prepare(slots).ok);
    const RunResult r = run.run(slots);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.verified, 10);
    EXPECT_EQ(r.failed, 1);
    EXPECT_EQ(sorted(station.written), range(1000, 10));
    EXPECT_EQ(fe.last[2].state, BoardState::Stopped);
    EXPECT_EQ(fe.last[2].done, 1);
    EXPECT_EQ(fe.last[2].failed, 1);
    EXPECT_EQ(fe.last[2].note, msg::kWriteError);
    EXPECT_EQ(fe.last[1].state, BoardState::Finished);
    EXPECT_EQ(fe.last[1].done, 9);  // the failed capcode among them
    EXPECT_NE(store.text.find(" Write error!\n"), std::string::npos) << store.text;
}

// What an earlier run left: items 0 and 1 verified, 2 failed, 3 and 4 stopped in the middle of
// their write on boards b1 and b2.
std::string interruptedJournal() {
    return std::string(kHead) +
           "alloc 0 board=1 port=b1 capcode1=0001000 label=\nwriting 0\nverified 0\nlogged 0\n"
           "alloc 1 board=2 port=b2 capcode1=0001001 label=\nwriting 1\nverified 1\n"
           "alloc 2 board=1 port=b1 capcode1=0001002 label=\nwriting 2\nfailed 2 Write error!\nlogged 2\n"
           "alloc 3 board=1 port=b1 capcode1=0001003 label=\nwriting 3\n"
           "alloc 4 board=2 port=b2 capcode1=0001004 label=\nwriting 4\n";
}

TEST(ProductionRunEngine, ResumeSettlesUnknownOutcomesOnTheirBoardsAndNeverReissues) {
    MemoryJournal store(interruptedJournal());
    RunJournal journal(&store);
    RecordingFrontEnd fe;
    Station station;
    // b1 still holds the pager of item 3 whole; the pager in b2 never got item 4.
    const auto slots = slotsFor(station, {{"b1", 0, 1003}, {"b2", 0, 1001}});
    ProductionRun run(increaseSetup(7), journal, fe);
    ASSERT_TRUE(run.prepare(slots).ok) << fe.allNotes();
    const RunResult r = run.run(slots);
    EXPECT_TRUE(r.ok) << fe.allNotes();
    // 0, 1 and 3 were verified before; 2 and 4 go back to the queue; 5 and 6 are new.
    EXPECT_EQ(sorted(station.written), (std::vector<std::int32_t>{1002, 1004, 1005, 1006}));
    EXPECT_EQ(run.verifiedInJournal(), 7);
    EXPECT_NE(store.text.find("verified 3\n"), std::string::npos) << store.text;
    EXPECT_NE(store.text.find("failed 4 Verify Error!"), std::string::npos) << store.text;
    // Item 1's log line was missing: written during the start.
    EXPECT_NE(store.text.find("verified 1\n" + std::string("alloc 2")), std::string::npos);
    EXPECT_NE(store.text.find("logged 1\n"), std::string::npos) << store.text;
}

TEST(ProductionRunEngine, UnknownOutcomeOnAnAbsentBoardStopsUntilReleased) {
    MemoryJournal store(interruptedJournal());
    Station station;
    {
        RunJournal journal(&store);
        RecordingFrontEnd fe;
        ProductionRun run(increaseSetup(7), journal, fe);
        const Outcome o = run.prepare(slotsFor(station, {{"b1", 0, 1003}}));
        EXPECT_FALSE(o.ok);
        EXPECT_NE(o.message.find("capcode 0001004 was being written on board b2"), std::string::npos) << o.message;
        EXPECT_NE(o.message.find("--release 0001004"), std::string::npos) << o.message;
    }
    RunJournal journal(&store);
    RecordingFrontEnd fe;
    RunSetup setup = increaseSetup(7);
    setup.release = {1004};
    const auto slots = slotsFor(station, {{"b1", 0, 1003}});
    ProductionRun run(setup, journal, fe);
    ASSERT_TRUE(run.prepare(slots).ok);
    const RunResult r = run.run(slots);
    EXPECT_TRUE(r.ok) << fe.allNotes();
    EXPECT_EQ(sorted(station.written), (std::vector<std::int32_t>{1002, 1004, 1005, 1006}));
    EXPECT_NE(store.text.find("released 4\n"), std::string::npos);
}

TEST(ProductionRunEngine, ReleasingACapcodeWithoutUnknownOutcomeIsRefused) {
    MemoryJournal store(interruptedJournal());
    RunJournal journal(&store);
    RecordingFrontEnd fe;
    Station station;
    RunSetup setup = increaseSetup(7);
    setup.release = {1001};  // verified: releasing it would issue it twice
    ProductionRun run(setup, journal, fe);
    const Outcome o = run.prepare(slotsFor(station, {{"b1"}, {"b2"}}));
    EXPECT_FALSE(o.ok);
    EXPECT_NE(o.message.find("no unknown outcome"), std::string::npos) << o.message;
}

TEST(ProductionRunEngine, AListThatRunsOutEndsTheRunWithoutFailure) {
    MemoryJournal store;
    RunJournal journal(&store);
    RecordingFrontEnd fe;
    Station station;
    std::vector<OrderRow> rows;
    ASSERT_TRUE(parseOrderList("5000\n7000\n6000\n", "o.csv", rows).ok);
    RunSetup setup = increaseSetup(10);
    setup.source = CapcodeSource::list(rows, "o.csv", 1);
    const auto slots = slotsFor(station, {{"b1"}, {"b2"}});
    ProductionRun run(setup, journal, fe);
    ASSERT_TRUE(run.prepare(slots).ok);
    const RunResult r = run.run(slots);
    EXPECT_TRUE(r.ok);
    EXPECT_EQ(r.verified, 3);
    EXPECT_EQ(sorted(station.written), (std::vector<std::int32_t>{5000, 6000, 7000}));
    EXPECT_NE(r.endReason.find("used up"), std::string::npos) << r.endReason;
}

TEST(ProductionRunEngine, AJournalThatCannotBeWrittenStopsBeforeTheNextPager) {
    MemoryJournal store;
    store.failAfter = 2 + 1 + 3;  // the head, the start note, then alloc, writing and verified of the first pager
    RunJournal journal(&store);
    RecordingFrontEnd fe;
    Station station;
    const auto slots = slotsFor(station, {{"b1"}});
    ProductionRun run(increaseSetup(5), journal, fe);
    ASSERT_TRUE(run.prepare(slots).ok);
    const RunResult r = run.run(slots);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(station.written, (std::vector<std::int32_t>{1000}));
    EXPECT_NE(fe.allNotes().find("cannot write the journal"), std::string::npos) << fe.allNotes();
}

}  // namespace
}  // namespace ql480
