// `ql480 run` end to end: several simulated boards in one simulator, the capcode ledger in an
// SQLite file, and the run killed at each step of a pager and resumed.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>

#include "core/editor/capcodes.h"
#include "core/production/postgres_test_ledger.h"
#include "support/row_names.h"
#include "support/sim_process.h"

namespace ql480 {
namespace {

using test::CliResult;
using test::runCli;
using test::SimStation;
using test::TempDir;

const std::vector<std::string> kFast = {"--no-pace"};

bool has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

std::string newTable(const TempDir& dir, const std::string& name, std::vector<std::string> edits) {
    const std::string path = (dir / name).string();
    edits.insert(edits.begin(), {"new", path});
    const CliResult r = runCli(edits);
    EXPECT_EQ(r.code, 0) << r.err;
    return path;
}

std::vector<std::string> lines(const std::string& path) {
    std::ifstream in(path);
    std::vector<std::string> out;
    for (std::string l; std::getline(in, l);) out.push_back(l);
    return out;
}

enum class Engine { SQLite, PostgreSQL };

std::string engineName(Engine e) { return e == Engine::SQLite ? "sqlite" : "postgresql"; }

// The test's ledger: an SQLite file in its folder, or a schema of its own on the test server.
std::string ledgerIn(const TempDir& dir, Engine engine) {
    if (engine == Engine::SQLite) return (dir / "ledger.sqlite").string();
    std::string schema;
    Outcome why;
    if (!test::TestSchemas::instance().create(dir.path().filename().string(), schema, why)) {
        ADD_FAILURE() << "cannot make a schema for the test: " << why.message;
        return {};
    }
    return test::withSchema(test::testPostgresUri(), schema);
}

#define SKIP_WITHOUT_SERVER(engine)                                                \
    if ((engine) == Engine::PostgreSQL && test::testPostgresUri().empty())        \
    GTEST_SKIP() << "QL480_TEST_PG names no PostgreSQL server"

// `ql480 run` with the template, ledger and log in `dir` and one --port per board; `ledger`
// names another ledger than the SQLite file in `dir`.
std::vector<std::string> runArgs(const TempDir& dir, const SimStation& st, int boards, std::vector<std::string> extra,
                                 const std::string& ledger = {}) {
    std::vector<std::string> args = {"run",      (dir / "t.tbl").string(),
                                     "--ledger", ledger.empty() ? (dir / "ledger.sqlite").string() : ledger,
                                     "--log",    (dir / "log.csv").string(), "--read-pause", "0", "--continuous"};
    for (int k = 0; k < boards; ++k) args.insert(args.end(), {"--port", st.link(k)});
    args.insert(args.end(), extra.begin(), extra.end());
    return args;
}

// Capcode 1 of every pager the boards programmed whole.
std::vector<std::int32_t> programmed(const SimStation& st, int boards) {
    std::vector<std::int32_t> out;
    for (int k = 0; k < boards; ++k)
        for (const auto& pager : st.pagers(k)) out.push_back(capcodeValue(PagerImage(pager), 0));
    return out;
}

std::vector<std::int32_t> sorted(std::vector<std::int32_t> v) {
    std::sort(v.begin(), v.end());
    return v;
}

std::vector<std::int32_t> consecutive(std::int32_t first, int n) {
    std::vector<std::int32_t> v;
    for (int i = 0; i < n; ++i) v.push_back(first + i);
    return v;
}

// `ql480 ledger list` of the test's ledger: capcode 1 of each pager slot in `state`.
std::vector<std::int32_t> ledgerSlots(const TempDir& dir, const std::string& state,
                                      const std::vector<std::string>& extra = {}, const std::string& ledger = {}) {
    std::vector<std::string> args = {"ledger", "--ledger", ledger.empty() ? (dir / "ledger.sqlite").string() : ledger,
                                     "list"};
    args.insert(args.end(), extra.begin(), extra.end());
    const CliResult r = runCli(args);
    EXPECT_EQ(r.code, 0) << r.err;
    std::vector<std::int32_t> out;
    std::istringstream in(r.out);
    for (std::string l; std::getline(in, l);)
        if (has(l, "  " + state + "  ")) out.push_back(std::stoi(l.substr(0, 7)));
    return out;
}

std::vector<std::int32_t> journalVerified(const TempDir& dir, const std::string& ledger = {}) {
    return ledgerSlots(dir, "verified", {}, ledger);
}

std::vector<std::int32_t> logVerified(const TempDir& dir) {
    std::vector<std::int32_t> out;
    for (const std::string& l : lines((dir / "log.csv").string())) {
        if (!has(l, ",written and verified,")) continue;
        std::vector<std::string> fields;
        std::stringstream in(l);
        for (std::string f; std::getline(in, f, ',');) fields.push_back(f);
        out.push_back(std::stoi(fields.at(2)));
    }
    return out;
}

// Runs `ql480 run` until it says it paused at its step, then kills it with SIGKILL. It says so
// only once every other board stands at a step of its own or has ended, so the kill never lands
// in the middle of another board's work, however late it comes. The board that paused (from 1),
// or 0 when it never paused.
int runUntilPausedAndKill(const std::vector<std::string>& args, const std::string& point) {
    test::ensureApp();
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QL480_RUN_PAUSE_AT", QString::fromStdString(point));
    p.setProcessEnvironment(env);
    p.start(QL480_BINARY_DIR "/src/cli/ql480", test::qargs(args));
    p.waitForStarted(5000);
    p.closeWriteChannel();
    std::string err;
    const std::regex paused("paused at [a-z-]+ on board (\\d+)");
    std::smatch m;
    for (int i = 0; i < 600 && !std::regex_search(err, m, paused); ++i) {
        if (p.state() == QProcess::NotRunning) break;
        p.waitForReadyRead(100);
        err += p.readAllStandardError().toStdString();
    }
    const bool found = std::regex_search(err, m, paused);
    p.kill();  // SIGKILL: no handler, no flush, as a power cut would leave it
    p.waitForFinished(5000);
    EXPECT_TRUE(found) << err;
    return found ? std::stoi(m[1]) : 0;
}

// The boards a run stopped because the pager in them holds a verified capcode: it is not written
// again, the operator puts in a new pager (boards from 0).
std::set<int> boardsAskingForANewPager(const std::string& err) {
    std::set<int> out;
    const std::regex asking("board (\\d+) \\([^)]*\\): the pager in the board already holds capcode \\d{7}, issued "
                            "[^\n]*it is not written again: put in a new pager");
    for (auto it = std::sregex_iterator(err.begin(), err.end(), asking); it != std::sregex_iterator(); ++it)
        out.insert(std::stoi((*it)[1]) - 1);
    return out;
}

// The operator's resume: the same command with the pagers left in the boards (each settled, and
// a pager that holds a verified capcode never written again: its board stops and asks for a new
// one), then, while the count is not reached, new pagers into the boards that asked and the same
// command again. The first run's stderr goes to `firstErr`; returns the last run, whose code is
// 0 when the count was reached with only those boards stopped.
CliResult resumeAsAnOperator(const std::vector<std::string>& args, const SimStation& st, int boards,
                             std::string* firstErr = nullptr) {
    std::vector<std::size_t> before;
    for (int k = 0; k < boards; ++k) before.push_back(st.pagers(k).size());
    CliResult r = runCli(args);
    if (firstErr) *firstErr = r.err;
    const std::set<int> asking = boardsAskingForANewPager(r.err);
    if (asking.empty()) return r;
    EXPECT_EQ(r.code, 1) << r.err;
    std::vector<std::size_t> atSwap = before;
    for (int k : asking) {
        // Refused before any write block: the settled pager is as it was, or, when it was left
        // half written with its slot's capcode, written again with that slot and nothing else.
        const std::size_t now = st.pagers(k).size(), was = before[static_cast<std::size_t>(k)];
        EXPECT_TRUE(now == was || now == was + 1) << "board " << k + 1 << ": " << was << " -> " << now;
        if (!st.pagers(k).empty()) EXPECT_EQ(st.memory(k), st.pagers(k).back()) << "board " << k + 1;
        atSwap[static_cast<std::size_t>(k)] = now;
    }
    if (has(r.out, "is reached")) {
        // The other boards finished the count: nothing more to write, no new pager needed.
        EXPECT_FALSE(has(r.err, "still unknown")) << r.err;
        r.code = 0;
        return r;
    }
    for (int k : asking) st.newPager(k);
    r = runCli(args);
    for (int k : asking) {
        EXPECT_FALSE(st.newPagerPending(k)) << "board " << k + 1 << " never took its new pager";
        EXPECT_EQ(st.swaps(k), std::vector<std::size_t>{atSwap[static_cast<std::size_t>(k)]}) << "board " << k + 1;
    }
    EXPECT_TRUE(boardsAskingForANewPager(r.err).empty()) << r.err;
    return r;
}

struct KillPoint {
    const char* name;
    const char* point;  // QL480_RUN_PAUSE_AT
    bool unknown;       // the paused pager's outcome is not in the journal
};

class RunLedger : public ::testing::TestWithParam<Engine> {};

class RunCrash : public ::testing::TestWithParam<std::tuple<KillPoint, Engine>> {};

// Killed at a step of a pager on one of two boards, then resumed as an operator does: every
// capcode is programmed exactly once, and the ledger, the log and the table file tell the same story.
TEST_P(RunCrash, ResumeIssuesEveryCapcodeOnce) {
    const auto [point, engine] = GetParam();
    SKIP_WITHOUT_SERVER(engine);
    constexpr int kCount = 8;
    TempDir dir;
    SimStation st(dir, 2, kFast);
    ASSERT_TRUE(st.running());
    newTable(dir, "t.tbl", {"capcode1=1000"});
    const std::string ledger = ledgerIn(dir, engine);
    const auto args = runArgs(dir, st, 2, {"--increase", "1", "--count", std::to_string(kCount)}, ledger);
    ASSERT_NE(runUntilPausedAndKill(args, point.point), 0);
    std::string first;
    const CliResult r = resumeAsAnOperator(args, st, 2, &first);
    EXPECT_EQ(r.code, 0) << r.out << r.err;
    if (point.unknown) {
        EXPECT_TRUE(has(first, "when the run stopped: verifying the pager")) << first;
    }
    EXPECT_EQ(sorted(programmed(st, 2)), consecutive(1000, kCount)) << r.err;
    EXPECT_EQ(sorted(journalVerified(dir, ledger)), consecutive(1000, kCount));
    EXPECT_EQ(sorted(logVerified(dir)), consecutive(1000, kCount));
    EXPECT_EQ(capcodeValue(PagerImage(test::readFileBytes(dir / "t.tbl")), 0), 1000 + kCount);
    EXPECT_EQ(runCli({"check", (dir / "t.tbl").string()}).code, 0);
}

INSTANTIATE_TEST_SUITE_P(Points, RunCrash,
                         ::testing::Combine(::testing::Values(KillPoint{"before_writing", "before-write@3", true},
                                                              KillPoint{"in_the_middle_of_the_write", "mid-write@3", true},
                                                              KillPoint{"between_verify_and_journal", "after-verify@3", true},
                                                              KillPoint{"after_the_write_before_the_verify", "after-write@3", true},
                                                              KillPoint{"between_commit_and_log_line", "after-commit@3", false},
                                                              KillPoint{"first_pager_mid_write", "mid-write@1", true}),
                                            ::testing::Values(Engine::SQLite, Engine::PostgreSQL)),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param).name) + "_" + engineName(std::get<1>(info.param));
                         });

// The board of an unknown outcome is not in the resumed run: it stops and names the capcode and
// the board; once the operator releases the capcode it is issued again, and only once.
TEST(RunResume, UnknownOutcomeWithoutItsBoardWaitsForRelease) {
    TempDir dir;
    SimStation st(dir, 2, kFast);
    newTable(dir, "t.tbl", {"capcode1=1000"});
    const int paused =
        runUntilPausedAndKill(runArgs(dir, st, 2, {"--increase", "1", "--count", "6"}), "mid-write@2");
    ASSERT_NE(paused, 0);
    const int other = paused == 1 ? 1 : 0;  // index of the board that did not pause
    // Resume on the other board alone.
    std::vector<std::string> args = {"run", (dir / "t.tbl").string(), "--ledger", (dir / "ledger.sqlite").string(),
                                     "--log", (dir / "log.csv").string(), "--read-pause", "0", "--continuous",
                                     "--increase", "1", "--count", "6", "--port", st.link(other)};
    CliResult r = runCli(args);
    EXPECT_EQ(r.code, 1);
    const std::regex named("capcode (\\d{7}) was being written on board (\\S+) when the run stopped");
    std::smatch m;
    ASSERT_TRUE(std::regex_search(r.err, m, named)) << r.err;
    EXPECT_EQ(m[2].str(), std::filesystem::absolute(st.link(paused - 1)).lexically_normal().string());
    const std::string capcode = m[1];
    // Released; the other board still holds the pager it verified: it asks for a new one.
    std::vector<std::string> releasing = args;
    releasing.insert(releasing.end(), {"--release", capcode});
    r = runCli(releasing);
    const std::set<int> asking = boardsAskingForANewPager(r.err);
    if (!asking.empty()) {
        EXPECT_EQ(r.code, 1) << r.err;
        EXPECT_EQ(asking, std::set<int>{0}) << r.err;  // the only board of this run
        st.newPager(other);
        r = runCli(args);
    }
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(sorted(programmed(st, 2)), consecutive(1000, 6));
    EXPECT_TRUE(ledgerSlots(dir, "unknown").empty());
}

TEST(RunOrderList, ABadRowIsRefusedBeforeAnyPager) {
    TempDir dir;
    SimStation st(dir, 2, kFast);
    newTable(dir, "t.tbl", {"capcode1=1000"});
    std::ofstream(dir / "orders.csv") << "capcode1,capcode2,label\n5000,6000,A\n5001,,B\n50x2,,C\n5003,,D\n";
    const auto before0 = st.memory(0), before1 = st.memory(1);
    const CliResult r = runCli(runArgs(dir, st, 2, {"--list", (dir / "orders.csv").string()}));
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(has(r.err, "orders.csv line 4: capcode 1 '50x2': Please insert a numeric!")) << r.err;
    EXPECT_TRUE(has(r.err, "no pager was written")) << r.err;
    EXPECT_EQ(st.memory(0), before0);
    EXPECT_EQ(st.memory(1), before1);
    EXPECT_TRUE(ledgerSlots(dir, "allocated").empty());
}

TEST(RunOrderList, AListThatRunsOutEndsWithTheCountWritten) {
    TempDir dir;
    SimStation st(dir, 2, kFast);
    newTable(dir, "t.tbl", {"capcode1=1000", "capcode2=3", "capcode2.on=1"});
    std::ofstream(dir / "orders.csv") << "7000,8000,Order 1\n7005\n7002,,\"Order 3, line 2\"\n";
    const CliResult r = runCli(runArgs(dir, st, 2, {"--list", (dir / "orders.csv").string(), "--count", "10"}));
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_TRUE(has(r.out, "3 pagers written and verified")) << r.out;
    EXPECT_TRUE(has(r.out, "is used up")) << r.out;
    // Handed out in list order; capcode 2 from the row, else the template's.
    EXPECT_EQ(ledgerSlots(dir, "verified"), (std::vector<std::int32_t>{7000, 7005, 7002}));
    std::map<std::int32_t, std::int32_t> second;
    for (int k = 0; k < 2; ++k)
        for (const auto& pager : st.pagers(k))
            second[capcodeValue(PagerImage(pager), 0)] = capcodeValue(PagerImage(pager), 1);
    EXPECT_EQ(second, (std::map<std::int32_t, std::int32_t>{{7000, 8000}, {7002, 3}, {7005, 3}}));
    const auto log = lines((dir / "log.csv").string());
    ASSERT_EQ(log.size(), 4u);
    EXPECT_EQ(log[0], "time,port,capcode1,capcode2,capcode3,capcode4,capcode5,capcode6,capcode7,capcode8,result,label,journal");
    bool labelled = false;
    for (const auto& l : log)
        labelled = labelled || has(l, ",written and verified,\"Order 3, line 2\"," + (dir / "ledger.sqlite").string());
    EXPECT_TRUE(labelled);
}

TEST(RunArguments, TheSameBoardAsItsLinkAndItsTargetIsRefused) {
    TempDir dir;
    SimStation st(dir, 1, kFast);
    newTable(dir, "t.tbl", {"capcode1=1000"});
    const std::string target = std::filesystem::canonical(st.link(0)).string();
    const CliResult r = runCli(runArgs(dir, st, 1, {"--port", target, "--increase", "1", "--count", "2"}));
    EXPECT_EQ(r.code, 2);
    EXPECT_TRUE(has(r.err, "is named twice")) << r.err;
    EXPECT_TRUE(st.pagers(0).empty());
}

// A --ledger that names an order list, a FIFO or a folder is refused, and the file is unchanged.
TEST(RunArguments, ALedgerArgumentThatIsNoLedgerIsRefusedAndLeftAsItIs) {
    TempDir dir;
    SimStation st(dir, 1, kFast);
    newTable(dir, "t.tbl", {"capcode1=1000"});
    std::ofstream(dir / "orders.csv") << "1000\n1001";  // no last line end
    std::ofstream(dir / "other.csv") << "7000\n7001";
    ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
    for (const std::string& ledger : {(dir / "other.csv").string(), (dir / "fifo").string(), dir.path().string(),
                                      (dir / "t.tbl").string()}) {
        const auto before = test::readFileBytes(dir / "other.csv");
        std::vector<std::string> args = {"run", (dir / "t.tbl").string(), "--ledger", ledger, "--read-pause", "0",
                                         "--continuous", "--port", st.link(0), "--list", (dir / "orders.csv").string()};
        const CliResult r = runCli(args);
        EXPECT_EQ(r.code, 1) << ledger;
        EXPECT_TRUE(has(r.err, "no pager was written")) << r.err;
        EXPECT_EQ(test::readFileBytes(dir / "other.csv"), before);
    }
    EXPECT_TRUE(st.pagers(0).empty());
}

TEST(RunArguments, AReadOnlyTemplateStopsTheRunWithTheRealReason) {
    if (::geteuid() == 0) GTEST_SKIP() << "root writes read-only files";
    TempDir dir;
    SimStation st(dir, 1, kFast);
    newTable(dir, "t.tbl", {"capcode1=1000"});
    std::filesystem::permissions(dir / "t.tbl", std::filesystem::perms::owner_read);
    const CliResult r = runCli(runArgs(dir, st, 1, {"--increase", "1", "--count", "3"}));
    EXPECT_EQ(r.code, 1);
    EXPECT_FALSE(has(r.out, "stopped by the operator")) << r.out;
    EXPECT_TRUE(has(r.out, "1 pagers written and verified")) << r.out;
}

class RunBoards : public ::testing::TestWithParam<int> {};

TEST_P(RunBoards, ContinuousRunVerifiesDistinctConsecutiveCapcodes) {
    const int boards = GetParam();
    const int count = 5 * boards;
    TempDir dir;
    SimStation st(dir, boards, kFast);
    ASSERT_TRUE(st.running());
    newTable(dir, "t.tbl", {"capcode1=1000", "capcode2=500000", "capcode2.on=1"});
    const CliResult r = runCli(runArgs(dir, st, boards, {"--increase", "1,2", "--count", std::to_string(count)}));
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(sorted(programmed(st, boards)), consecutive(1000, count));
    for (int k = 0; k < boards; ++k) {
        EXPECT_FALSE(st.pagers(k).empty()) << "board " << k + 1 << " wrote nothing";
        for (const auto& pager : st.pagers(k))
            EXPECT_EQ(capcodeValue(PagerImage(pager), 1), 500000 - 1000 + capcodeValue(PagerImage(pager), 0));
    }
    EXPECT_EQ(sorted(logVerified(dir)), consecutive(1000, count));
}

INSTANTIATE_TEST_SUITE_P(Station, RunBoards, ::testing::Values(2, 4),
                         [](const auto& info) { return std::to_string(info.param) + "_boards"; });

// A board that hangs up part-way through a write stops alone, and the others finish. Its pager
// carries its slot's capcode but does not verify, so that capcode stays unknown, never issued
// to another board.
TEST(RunBoards, AFaultyBoardStopsAloneAndTheOthersFinish) {
    TempDir dir;
    SimStation st(dir, 3, kFast, {{}, {"--fault", "hangup@5"}, {}});
    newTable(dir, "t.tbl", {"capcode1=1000"});
    const CliResult r = runCli(runArgs(dir, st, 3, {"--increase", "1", "--count", "12"}));
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(has(r.err, "board 2 (" + std::filesystem::absolute(st.link(1)).lexically_normal().string() +
                               "): Write error!"))
        << r.err;
    EXPECT_TRUE(st.pagers(1).empty());
    const std::vector<std::int32_t> unknown = ledgerSlots(dir, "unknown", {"--unknown"});
    ASSERT_EQ(unknown.size(), 1u) << r.err;
    EXPECT_TRUE(has(r.err, "the outcome of capcode " + capcodeDigits(unknown[0]) + " on board ")) << r.err;
    // The unknown pager counts towards the count: it may be a good pager.
    std::vector<std::int32_t> expected = consecutive(1000, 12);
    expected.erase(std::find(expected.begin(), expected.end(), unknown[0]));
    EXPECT_EQ(sorted(programmed(st, 3)), expected);
    EXPECT_TRUE(has(r.out, "11 pagers written and verified, 1 failed")) << r.out;
}

// Ctrl-C while pagers are being written: they finish, no new one starts, and the journal has an
// outcome for every pager it sent to a board.
TEST(RunStop, InterruptFinishesThePagersInProgressAndLeavesACleanJournal) {
    TempDir dir;
    SimStation st(dir, 2, {});  // paced: a pager takes seconds
    newTable(dir, "t.tbl", {"capcode1=1000"});
    test::ensureApp();
    QProcess p;
    p.start(QL480_BINARY_DIR "/src/cli/ql480", test::qargs(runArgs(dir, st, 2, {"--increase", "1", "--count", "100"})));
    p.waitForStarted(5000);
    p.closeWriteChannel();
    std::string err;
    for (int i = 0; i < 100 && !has(err, "writing"); ++i) {
        p.waitForReadyRead(100);
        err += p.readAllStandardError().toStdString();
    }
    ASSERT_TRUE(has(err, "writing")) << err;
    ::kill(static_cast<pid_t>(p.processId()), SIGINT);
    ASSERT_TRUE(p.waitForFinished(60000));
    err += p.readAllStandardError().toStdString();
    const std::string out = p.readAllStandardOutput().toStdString();
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(p.exitCode(), 0) << err;
    EXPECT_TRUE(has(out, "stopped by the operator")) << out;
    // Every pager sent to a board has its outcome.
    EXPECT_TRUE(ledgerSlots(dir, "unknown").empty());
    EXPECT_TRUE(ledgerSlots(dir, "allocated").empty());
    const auto done = programmed(st, 2);
    EXPECT_GE(done.size(), 1u);  // the pagers in progress were finished
    EXPECT_EQ(sorted(done), consecutive(1000, static_cast<int>(done.size())));
}

// A fault of board 1 after its pager was written whole (the issue's duplicate case 2 among them):
// the capcode is spent, its outcome unknown until the pager in that board is read; it is never
// handed to another pager. When the board answers again the run settles it at once; a board
// pulled out leaves it unknown and named, and it is settled when the board is back.
struct AfterWriteFault {
    const char* name;
    const char* fault;   // on board 1
    const char* said;    // what board 1's failure says
    bool boardGone;      // the board stays away: settled only by the next run
};

class RunFault : public ::testing::TestWithParam<std::tuple<AfterWriteFault, Engine>> {};

TEST_P(RunFault, AfterACompleteWriteTheCapcodeIsSettledInItsOwnBoard) {
    const auto [fault, engine] = GetParam();
    SKIP_WITHOUT_SERVER(engine);
    constexpr int kCount = 6;
    TempDir dir;
    newTable(dir, "t.tbl", {"capcode1=1000"});
    const std::string ledger = ledgerIn(dir, engine);
    auto st = std::make_unique<SimStation>(dir, 2, kFast, std::vector<std::vector<std::string>>{{"--fault", fault.fault}, {}});
    ASSERT_TRUE(st->running());
    const auto args = runArgs(dir, *st, 2, {"--increase", "1", "--count", std::to_string(kCount)}, ledger);
    CliResult r = runCli(args);
    EXPECT_TRUE(has(r.err, fault.said)) << r.err;
    // The pager that board 1 wrote whole before its fault: its capcode is nobody else's.
    std::smatch m;
    const std::string err = r.err;
    ASSERT_TRUE(std::regex_search(err, m, std::regex("board 1 \\([^)]*\\): capcode (\\d{7}): [^\n]* after the write began")))
        << r.err;
    const std::int32_t faulted = std::stoi(m[1]);
    if (fault.boardGone) {
        EXPECT_EQ(r.code, 1) << r.err;
        EXPECT_TRUE(has(r.err, "the outcome of capcode " + capcodeDigits(faulted) + " on board ")) << r.err;
        EXPECT_EQ(ledgerSlots(dir, "unknown", {"--unknown"}, ledger), std::vector<std::int32_t>{faulted});
        // The board is plugged in again (its pager as it was): the same command settles it.
        st.reset();
        st = std::make_unique<SimStation>(dir, 2, kFast);
        ASSERT_TRUE(st->running());
        std::string first;
        r = resumeAsAnOperator(args, *st, 2, &first);
        EXPECT_TRUE(has(first, "capcode " + capcodeDigits(faulted) + ": the pager in the board holds it, verified")) << first;
    } else {
        EXPECT_TRUE(has(r.err, "capcode " + capcodeDigits(faulted) + ": the pager in the board holds it, verified")) << r.err;
    }
    EXPECT_EQ(r.code, 0) << r.out << r.err;
    EXPECT_EQ(sorted(programmed(*st, 2)), consecutive(1000, kCount));
    for (const auto& pager : st->pagers(1)) EXPECT_NE(capcodeValue(PagerImage(pager), 0), faulted);
    int inBoard1 = 0;
    for (const auto& pager : st->pagers(0)) inBoard1 += capcodeValue(PagerImage(pager), 0) == faulted ? 1 : 0;
    EXPECT_EQ(inBoard1, 1);
    EXPECT_EQ(sorted(journalVerified(dir, ledger)), consecutive(1000, kCount));
    EXPECT_TRUE(ledgerSlots(dir, "unknown", {}, ledger).empty());
}

INSTANTIATE_TEST_SUITE_P(
    Faults, RunFault,
    ::testing::Combine(::testing::Values(AfterWriteFault{"bad_checksum_in_the_read_back", "bad-checksum@5", "Read error!", false},
                                         AfterWriteFault{"late_reply_in_the_read_back", "late-reply@5", "Read Time Out!", false},
                                         AfterWriteFault{"hang_up_in_the_read_back", "hangup@24", "Read error!", false},
                                         AfterWriteFault{"board_pulled_out_in_the_read_back", "unplug@24", "Read error!", true}),
                       ::testing::Values(Engine::SQLite, Engine::PostgreSQL)),
    [](const auto& info) { return std::string(std::get<0>(info.param).name) + "_" + engineName(std::get<1>(info.param)); });

// The issue's duplicate case 4: a resumed run at a terminal settles the pager left in the board,
// then waits for the operator's key before it writes; the key comes once a new pager is in, and
// the settled pager is never written again.
TEST(RunResume, ASettledPagerWaitsForTheKeyBeforeTheNextIsWritten) {
    TempDir dir;
    SimStation st(dir, 1, kFast);
    newTable(dir, "t.tbl", {"capcode1=1000"});
    std::vector<std::string> args = {"run", (dir / "t.tbl").string(), "--ledger", (dir / "ledger.sqlite").string(),
                                     "--log", (dir / "log.csv").string(), "--read-pause", "0", "--increase", "1",
                                     "--count", "3", "--port", st.link(0)};
    std::vector<std::string> continuous = args;
    continuous.push_back("--continuous");
    ASSERT_EQ(runUntilPausedAndKill(continuous, "after-write@2"), 1);
    ASSERT_EQ(st.pagers(0).size(), 2u);

    // The operator's terminal: a pseudo-terminal whose other end the test types on.
    const int keys = ::posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(keys, 0);
    ASSERT_EQ(::grantpt(keys), 0);
    ASSERT_EQ(::unlockpt(keys), 0);
    const std::string terminal = ::ptsname(keys);
    QProcess p;
    p.setStandardInputFile(QString::fromStdString(terminal));
    p.start(QL480_BINARY_DIR "/src/cli/ql480", test::qargs(args));
    ASSERT_TRUE(p.waitForStarted(5000));
    std::string err;
    auto waitFor = [&](const std::string& text) {
        for (int i = 0; i < 600 && !has(err, text) && p.state() != QProcess::NotRunning; ++i) {
            p.waitForReadyRead(100);
            err += p.readAllStandardError().toStdString();
        }
        err += p.readAllStandardError().toStdString();
        return has(err, text);
    };
    ASSERT_TRUE(waitFor("Put pager 1 in the board and press Enter")) << err;
    EXPECT_TRUE(has(err, "capcode 0001001: the pager in the board holds it, verified")) << err;
    // Nothing written while the board waits for the key.
    EXPECT_EQ(st.pagers(0).size(), 2u);
    EXPECT_EQ(capcodeValue(PagerImage(st.memory(0)), 0), 1001);
    st.newPager(0);
    ASSERT_EQ(::write(keys, "\n", 1), 1);
    ASSERT_TRUE(waitFor("Put pager 2 in the board and press Enter")) << err;
    ASSERT_EQ(::write(keys, "q", 1), 1);
    ASSERT_TRUE(p.waitForFinished(30000));
    ::close(keys);
    EXPECT_EQ(p.exitCode(), 0) << err;
    ASSERT_EQ(st.pagers(0).size(), 3u);
    EXPECT_EQ(capcodeValue(PagerImage(st.pagers(0)[2]), 0), 1002);
    EXPECT_EQ(st.swaps(0), std::vector<std::size_t>{2});  // the new pager went in before the third write
    EXPECT_EQ(journalVerified(dir), (std::vector<std::int32_t>{1000, 1001, 1002}));
}

// A run killed while a reply was on its way and restarted at once: the late bytes are drained
// before the first request, so the restart settles the pager in the board as it is (verified),
// not as a garbled read would have it (freed, and its capcode issued again).
TEST(RunResume, AKilledRunsLateReplyIsDrainedAndTheRestartSettles) {
    TempDir dir;
    SimStation st(dir, 1, kFast, {{"--fault", "late-reply@5"}});
    ASSERT_TRUE(st.running());
    newTable(dir, "t.tbl", {"capcode1=1000"});
    const auto args = runArgs(dir, st, 1, {"--increase", "1", "--count", "3"});
    QProcess p;
    p.start(QL480_BINARY_DIR "/src/cli/ql480", test::qargs(args));
    ASSERT_TRUE(p.waitForStarted(5000));
    p.closeWriteChannel();
    std::string said;
    for (int i = 0; i < 600 && !has(said, "is answered late"); ++i) {
        st.proc.waitForReadyRead(100);
        said += st.proc.readAllStandardOutput().toStdString();
    }
    ASSERT_TRUE(has(said, "read block 5 is answered late")) << said;
    p.kill();  // mid-read: the reply is still on its way
    p.waitForFinished(5000);
    std::string first;
    const CliResult r = resumeAsAnOperator(args, st, 1, &first);
    EXPECT_TRUE(has(first, "capcode 0001000: the pager in the board holds it, verified")) << first;
    EXPECT_FALSE(has(first, "Read error!")) << first;
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(programmed(st, 1), (std::vector<std::int32_t>{1000, 1001, 1002}));
    EXPECT_EQ(journalVerified(dir), (std::vector<std::int32_t>{1000, 1001, 1002}));
}

// One ledger per site: two runs over one template draw from one sequence, even when the table
// file was put back to an older copy between them (its capcodes are only a copy of the progress).
TEST_P(RunLedger, TwoRunsOverOneTemplateDrawOneSequence) {
    const Engine engine = GetParam();
    SKIP_WITHOUT_SERVER(engine);
    TempDir dir;
    SimStation st(dir, 2, kFast);
    newTable(dir, "t.tbl", {"capcode1=1000"});
    const auto older = test::readFileBytes(dir / "t.tbl");
    const std::string ledger = ledgerIn(dir, engine);
    std::vector<std::string> first = {"run", (dir / "t.tbl").string(), "--ledger", ledger, "--read-pause", "0",
                                      "--continuous", "--increase", "1", "--count", "3", "--port", st.link(0)};
    CliResult r = runCli(first);
    ASSERT_EQ(r.code, 0) << r.err;
    test::writeFileBytes(dir / "t.tbl", older);
    std::vector<std::string> second = first;
    second.back() = st.link(1);
    r = runCli(second);
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(sorted(programmed(st, 2)), consecutive(1000, 6));
    for (const auto& pager : st.pagers(1)) EXPECT_GE(capcodeValue(PagerImage(pager), 0), 1003);
    EXPECT_EQ(sorted(journalVerified(dir, ledger)), consecutive(1000, 6));
}

INSTANTIATE_TEST_SUITE_P(Engines, RunLedger, ::testing::Values(Engine::SQLite, Engine::PostgreSQL),
                         [](const auto& info) { return engineName(info.param); });

// More than nine boards: a continuous run takes them; keys 1 to 9 stay for the interactive mode.
TEST(RunBoards, MoreThanNineBoardsRunContinuouslyOnly) {
    constexpr int kBoards = 10;
    TempDir dir;
    SimStation st(dir, kBoards, kFast);
    ASSERT_TRUE(st.running());
    newTable(dir, "t.tbl", {"capcode1=1000"});
    auto args = runArgs(dir, st, kBoards, {"--increase", "1", "--count", "20"});
    std::vector<std::string> interactive = args;
    interactive.erase(std::find(interactive.begin(), interactive.end(), "--continuous"));
    const CliResult refused = runCli(interactive);
    EXPECT_EQ(refused.code, 2);
    EXPECT_TRUE(has(refused.err, "give --continuous for more")) << refused.err;
    const CliResult r = runCli(args);
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(sorted(programmed(st, kBoards)), consecutive(1000, 20));
    EXPECT_EQ(sorted(logVerified(dir)), consecutive(1000, 20));
    int used = 0;
    for (int k = 0; k < kBoards; ++k) used += st.pagers(k).empty() ? 0 : 1;
    EXPECT_GE(used, 2);
}

}  // namespace
}  // namespace ql480
