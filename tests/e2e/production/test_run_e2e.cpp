// `ql480 run` end to end: several simulated boards in one simulator, the capcode ledger in an
// SQLite file, and the run killed at each step of a pager and resumed.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>

#include "support/sim_process.h"
#include "core/editor/capcodes.h"
#include "support/row_names.h"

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

// `ql480 run` with the template, journal and log in `dir` and one --port per board.
std::vector<std::string> runArgs(const TempDir& dir, const SimStation& st, int boards, std::vector<std::string> extra) {
    std::vector<std::string> args = {"run",      (dir / "t.tbl").string(), "--ledger", (dir / "ledger.sqlite").string(),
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
                                      const std::vector<std::string>& extra = {}) {
    std::vector<std::string> args = {"ledger", "--ledger", (dir / "ledger.sqlite").string(), "list"};
    args.insert(args.end(), extra.begin(), extra.end());
    const CliResult r = runCli(args);
    EXPECT_EQ(r.code, 0) << r.err;
    std::vector<std::int32_t> out;
    std::istringstream in(r.out);
    for (std::string l; std::getline(in, l);)
        if (has(l, "  " + state + "  ")) out.push_back(std::stoi(l.substr(0, 7)));
    return out;
}

std::vector<std::int32_t> journalVerified(const TempDir& dir) { return ledgerSlots(dir, "verified"); }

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

struct KillPoint {
    const char* name;
    const char* point;  // QL480_RUN_PAUSE_AT
    bool unknown;       // the paused pager's outcome is not in the journal
};

class RunCrash : public ::testing::TestWithParam<KillPoint> {};

// Killed at a step of a pager on one of two boards, then resumed: every capcode is programmed
// exactly once, and the journal, the log and the table file tell the same story.
TEST_P(RunCrash, ResumeIssuesEveryCapcodeOnce) {
    constexpr int kCount = 8;
    TempDir dir;
    SimStation st(dir, 2, kFast);
    ASSERT_TRUE(st.running());
    newTable(dir, "t.tbl", {"capcode1=1000"});
    const auto args = runArgs(dir, st, 2, {"--increase", "1", "--count", std::to_string(kCount)});
    ASSERT_NE(runUntilPausedAndKill(args, GetParam().point), 0);
    const CliResult r = runCli(args);
    EXPECT_EQ(r.code, 0) << r.out << r.err;
    if (GetParam().unknown) {
        EXPECT_TRUE(has(r.err, "when the run stopped: verifying the pager")) << r.err;
    }
    EXPECT_EQ(sorted(programmed(st, 2)), consecutive(1000, kCount)) << r.err;
    EXPECT_EQ(sorted(journalVerified(dir)), consecutive(1000, kCount));
    EXPECT_EQ(sorted(logVerified(dir)), consecutive(1000, kCount));
    EXPECT_EQ(capcodeValue(PagerImage(test::readFileBytes(dir / "t.tbl")), 0), 1000 + kCount);
    EXPECT_EQ(runCli({"check", (dir / "t.tbl").string()}).code, 0);
}

INSTANTIATE_TEST_SUITE_P(Points, RunCrash,
                         ::testing::Values(KillPoint{"before_writing", "before-write@3", true},
                                           KillPoint{"in_the_middle_of_the_write", "mid-write@3", true},
                                           KillPoint{"between_verify_and_journal", "after-verify@3", true},
                                           KillPoint{"after_the_write_before_the_verify", "after-write@3", true},
                                           KillPoint{"between_commit_and_log_line", "after-commit@3", false},
                                           KillPoint{"first_pager_mid_write", "mid-write@1", true}),
                         test::RowName());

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
    args.insert(args.end(), {"--release", capcode});
    r = runCli(args);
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
    EXPECT_EQ(sorted(programmed(st, 3)), consecutive(1000, 12));
    EXPECT_TRUE(has(r.out, "12 pagers written and verified, 1 failed")) << r.out;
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

}  // namespace
}  // namespace ql480
