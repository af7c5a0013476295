// Several stations share one PostgreSQL ledger: three `ql480 run` processes with three simulated
// boards each, killed (SIGKILL) at random moments and restarted at once. The boards' own history
// of every pager they programmed whole (pagers.bin) is the ground truth: no capcode in two
// pagers, none lost, every capcode the ledger holds verified in a pager. Skipped without a
// server (QL480_TEST_PG; scripts/pg-test-server.sh starts one).
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <iostream>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <thread>

#include "core/editor/capcodes.h"
#include "core/messages.h"
#include "core/production/postgres_test_ledger.h"
#include "support/sim_process.h"

namespace ql480 {
namespace {

using test::SimStation;
using test::TempDir;

constexpr int kStations = 3;
constexpr int kBoards = 3;
constexpr int kCountPerStation = 45;
constexpr int kKills = 9;
constexpr std::uint32_t kDefaultSeed = 20240611;

struct Station {
    std::unique_ptr<TempDir> dir;
    std::unique_ptr<SimStation> sim;
    std::unique_ptr<QProcess> run;
    std::vector<std::string> args;
    int starts = 0;
    int kills = 0;
    int swaps = 0;

    // The operator puts new pagers into the boards; each board takes its own before it answers
    // the next run, the history of the pagers programmed so far kept.
    void swapPagers() {
        for (int k = 0; k < kBoards; ++k) sim->newPager(k);
        ++swaps;
    }

    void start() {
        run = std::make_unique<QProcess>();
        run->setStandardOutputFile(QString::fromStdString((*dir / "run.out").string()), QIODevice::Append);
        run->setStandardErrorFile(QString::fromStdString((*dir / "run.err").string()), QIODevice::Append);
        run->start(QL480_BINARY_DIR "/src/cli/ql480", test::qargs(args));
        run->waitForStarted(5000);
        ++starts;
    }
    bool running() {
        run->waitForFinished(1);
        return run->state() != QProcess::NotRunning;
    }
    void kill() {
        run->kill();  // SIGKILL: no handler, no flush, as a power cut would leave it
        run->waitForFinished(5000);
        ++kills;
    }
    int exitCode() const { return run->exitStatus() == QProcess::NormalExit ? run->exitCode() : -1; }
    std::string errTail() const {
        const std::string e = test::readFileText(*dir / "run.err");
        return e.size() > 1500 ? e.substr(e.size() - 1500) : e;
    }
};

// The ledger's pager slots: capcode 1 and state of each slot that issued one.
std::vector<std::pair<std::int32_t, std::string>> ledgerSlots(LedgerDatabase& db) {
    std::vector<std::pair<std::int32_t, std::string>> out;
    const Outcome o = db.transaction([&](LedgerStatements& st) {
        out.clear();
        std::vector<LedgerRow> rows;
        if (!st.run("SELECT capcode1, state FROM pager WHERE issued1 = ?", {std::int64_t{1}}, &rows))
            return Outcome::refused(st.error());
        for (const LedgerRow& r : rows)
            out.emplace_back(static_cast<std::int32_t>(std::get<std::int64_t>(r[0])), std::get<std::string>(r[1]));
        return Outcome::done();
    });
    EXPECT_TRUE(o.ok) << o.message;
    return out;
}

// Capcodes claimed in the ledger (its unique key): allocated, unknown or verified.
std::set<std::int32_t> ledgerClaims(LedgerDatabase& db) {
    std::set<std::int32_t> out;
    db.transaction([&](LedgerStatements& st) {
        out.clear();
        std::vector<LedgerRow> rows;
        if (!st.run("SELECT capcode FROM capcode", {}, &rows)) return Outcome::refused(st.error());
        for (const LedgerRow& r : rows) out.insert(static_cast<std::int32_t>(std::get<std::int64_t>(r[0])));
        return Outcome::done();
    });
    return out;
}

// Whether a pager slot on one of the station's boards has an unknown outcome.
bool unknownOn(const std::unique_ptr<LedgerDatabase>& db, Station& st) {
    bool found = false;
    db->transaction([&](LedgerStatements& s) {
        found = false;
        for (int k = 0; k < kBoards && !found; ++k) {
            std::vector<LedgerRow> rows;
            if (!s.run("SELECT id FROM pager WHERE state = 'unknown' AND port = ?", {st.sim->link(k)}, &rows))
                return Outcome::refused(s.error());
            found = !rows.empty();
        }
        return Outcome::done();
    });
    return found;
}

// What the ledger recorded of a capcode: each slot's port and its state changes.
std::string history(LedgerDatabase& db, std::int32_t capcode) {
    std::string out;
    db.transaction([&](LedgerStatements& st) {
        std::vector<LedgerRow> rows;
        if (!st.run("SELECT p.id, p.port, e.time, e.state, e.note FROM pager p JOIN event e ON e.pager = p.id "
                    "WHERE p.capcode1 = ? ORDER BY e.id",
                    {std::int64_t{capcode}}, &rows))
            return Outcome::refused(st.error());
        for (const LedgerRow& r : rows)
            out += "\n  slot " + std::to_string(std::get<std::int64_t>(r[0])) + " " + std::get<std::string>(r[1]) + " " +
                   std::get<std::string>(r[2]) + " " + std::get<std::string>(r[3]) + " " + std::get<std::string>(r[4]);
        return Outcome::done();
    });
    return out;
}

TEST(SeveralStations, ShareOnePostgresLedgerThroughKillsAndRestarts) {
    if (test::testPostgresUri().empty()) GTEST_SKIP() << "QL480_TEST_PG names no PostgreSQL server";
    std::uint32_t seed = kDefaultSeed;
    if (const char* s = std::getenv("QL480_STATION_SEED")) seed = static_cast<std::uint32_t>(std::strtoul(s, nullptr, 10));
    std::cout << "several stations: seed " << seed << " (QL480_STATION_SEED repeats a run)" << std::endl;
    std::mt19937 random(seed);

    TempDir ledgerKey;
    std::string schema;
    Outcome why;
    ASSERT_TRUE(test::TestSchemas::instance().create(ledgerKey.path().filename().string(), schema, why)) << why.message;
    const std::string ledger = test::withSchema(test::testPostgresUri(), schema);

    // Each station has a template of its own, all starting at capcode 1000: their sequences
    // overlap, and only the ledger's key keeps a capcode in one pager.
    std::vector<Station> stations(kStations);
    for (int s = 0; s < kStations; ++s) {
        Station& st = stations[static_cast<std::size_t>(s)];
        st.dir = std::make_unique<TempDir>();
        st.sim = std::make_unique<SimStation>(*st.dir, kBoards, std::vector<std::string>{"--no-pace"});
        ASSERT_TRUE(st.sim->running());
        const std::string templ = (*st.dir / "t.tbl").string();
        const test::CliResult made = test::runCli({"new", templ, "capcode1=1000"});
        ASSERT_EQ(made.code, 0) << made.err;
        st.args = {"run", templ, "--ledger", ledger, "--log", (*st.dir / "log.csv").string(), "--read-pause", "0",
                   "--continuous", "--increase", "1", "--count", std::to_string(kCountPerStation)};
        for (int k = 0; k < kBoards; ++k) st.args.insert(st.args.end(), {"--port", st.sim->link(k)});
    }
    for (Station& st : stations) st.start();

    // Random kills, each followed at once by a restart of the same station.
    std::uniform_int_distribution<int> pause(100, 900);
    std::uniform_int_distribution<int> pick(0, kStations - 1);
    for (int kill = 0; kill < kKills; ++kill) {
        std::this_thread::sleep_for(std::chrono::milliseconds(pause(random)));
        Station& st = stations[static_cast<std::size_t>(pick(random))];
        if (!st.running()) continue;
        st.kill();
        st.start();
    }
    Outcome opened;
    auto ledgerDb = platform::openPostgresLedger(ledger, opened);
    ASSERT_TRUE(ledgerDb) << opened.message;
    int settleAgain = 0;
    // A resumed run settles the pagers left in its boards and never writes them again: its boards
    // stop for new pagers. The operator puts them in and runs the same command again, until the
    // count is reached.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(150);
    for (bool busy = true; busy && std::chrono::steady_clock::now() < deadline;) {
        busy = false;
        for (Station& st : stations) {
            if (st.running()) {
                busy = true;
                st.run->waitForFinished(100);
            } else if (st.exitCode() != 0 && st.starts < 60) {
                busy = true;
                // A pager whose outcome is still unknown is never taken out: the run tries it again.
                if (unknownOn(ledgerDb, st)) ++settleAgain;
                else st.swapPagers();
                st.start();
            }
        }
    }

    int runs = 0, kills = 0, pagers = 0, swaps = 0;
    for (Station& st : stations) {
        runs += st.starts;
        kills += st.kills;
        swaps += st.swaps;
        EXPECT_FALSE(st.running()) << "a station did not finish in time";
        EXPECT_EQ(st.exitCode(), 0) << st.errTail();
    }

    // Ground truth: every pager programmed whole, on every board of every station.
    std::map<std::int32_t, int> inPagers;
    std::map<std::int32_t, std::string> where;
    for (int s = 0; s < kStations; ++s)
        for (int k = 0; k < kBoards; ++k) {
            const auto all = stations[static_cast<std::size_t>(s)].sim->pagers(k);
            for (std::size_t i = 0; i < all.size(); ++i) {
                const std::int32_t c = capcodeValue(PagerImage(all[i]), 0);
                ++inPagers[c];
                where[c] += " station " + std::to_string(s + 1) + " board " + std::to_string(k + 1) + " pager " +
                            std::to_string(i + 1) + ";";
                ++pagers;
            }
        }
    auto db = platform::openPostgresLedger(ledger, why);
    ASSERT_TRUE(db) << why.message;
    int duplicates = 0;
    for (const auto& [capcode, n] : inPagers)
        if (n > 1) {
            ++duplicates;
            ADD_FAILURE() << "capcode " << capcode << " is in " << n << " pagers:" << where[capcode] << " ledger: "
                          << history(*db, capcode);
        }

    int lost = 0, verified = 0, unknown = 0;
    std::set<std::int32_t> verifiedCapcodes;
    for (const auto& [capcode, state] : ledgerSlots(*db)) {
        if (state == "unknown") ++unknown;
        if (state != "verified") continue;
        ++verified;
        verifiedCapcodes.insert(capcode);
        if (!inPagers.count(capcode)) {
            ++lost;
            ADD_FAILURE() << "capcode " << capcode << " is verified in the ledger but in no pager";
        }
    }
    // A pager whose capcode the ledger lets go could be issued again; a claim without a pager is lost.
    for (const auto& [capcode, n] : inPagers)
        if (!verifiedCapcodes.count(capcode)) {
            ++lost;
            ADD_FAILURE() << "capcode " << capcode << " is in a pager but not verified in the ledger";
        }
    for (std::int32_t capcode : ledgerClaims(*db))
        if (!inPagers.count(capcode)) {
            ++lost;
            ADD_FAILURE() << "capcode " << capcode << " is claimed in the ledger but in no pager";
        }
    // A run killed between its last commit and its exit is run again, and does its count once more.
    EXPECT_GE(verified, kStations * kCountPerStation);
    EXPECT_EQ(unknown, 0);

    std::cout << "several stations: " << kStations << " stations x " << kBoards << " boards, seed " << seed << ": "
              << runs << " runs, " << kills << " kills, " << swaps << " pager swaps, " << settleAgain << " runs again to settle an unknown outcome, " << pagers << " pagers, " << duplicates << " duplicates, "
              << lost << " lost capcodes" << std::endl;
}

// A private server of the test's own, stopped and started by it (scripts/pg-test-server.sh).
class OwnServer {
public:
    OwnServer() {
        const test::CliResult r = shell({"start"});
        const std::string key = "QL480_TEST_PG_DIR=";
        const auto at = r.out.find(key);
        if (r.code != 0 || at == std::string::npos) {
            ADD_FAILURE() << "cannot start a PostgreSQL server: " << r.err;
            return;
        }
        dir_ = r.out.substr(at + key.size());
        dir_ = dir_.substr(0, dir_.find_first_of(" \n"));
        uri_ = "postgresql:///postgres?host=" + dir_ + "&user=postgres";
    }
    ~OwnServer() {
        if (!dir_.empty()) shell({"stop", dir_});
    }
    const std::string& uri() const { return uri_; }
    bool pause() { return shell({"pause", dir_}).code == 0; }
    bool resume() { return shell({"resume", dir_}).code == 0; }

private:
    static test::CliResult shell(std::vector<std::string> args) {
        QProcess p;
        args.insert(args.begin(), QL480_SOURCE_DIR "/scripts/pg-test-server.sh");
        p.start("bash", test::qargs(args));
        p.waitForFinished(120000);
        return {p.exitCode(), p.readAllStandardOutput().toStdString(), p.readAllStandardError().toStdString()};
    }
    std::string dir_, uri_;
};

int logLines(const TempDir& dir) {
    const std::string log = test::readFileText(dir / "log.csv");
    return static_cast<int>(std::count(log.begin(), log.end(), '\n'));
}

// The server stops while three boards are at work: each board stops before its next pager,
// no pager gets a capcode whose allocation was not committed, the run says the ledger cannot be
// reached and exits 1. With the server back, the same command settles what was left and finishes.
TEST(LedgerServer, StoppedMidRunNoCapcodeGoesOutWithoutItsAllocation) {
    if (test::testPostgresUri().empty()) GTEST_SKIP() << "QL480_TEST_PG names no PostgreSQL server";
    constexpr int kCount = 15;
    OwnServer server;
    ASSERT_FALSE(server.uri().empty());
    TempDir dir;
    SimStation sim(dir, kBoards, {"--no-pace"});
    ASSERT_TRUE(sim.running());
    const std::string templ = (dir / "t.tbl").string();
    ASSERT_EQ(test::runCli({"new", templ, "capcode1=1000"}).code, 0);
    std::vector<std::string> args = {"run", templ, "--ledger", server.uri(), "--log", (dir / "log.csv").string(),
                                     "--read-pause", "0", "--continuous", "--increase", "1", "--count",
                                     std::to_string(kCount)};
    for (int k = 0; k < kBoards; ++k) args.insert(args.end(), {"--port", sim.link(k)});

    QProcess run;
    run.start(QL480_BINARY_DIR "/src/cli/ql480", test::qargs(args));
    ASSERT_TRUE(run.waitForStarted(5000));
    run.closeWriteChannel();
    // A few pagers are logged (each after its commit): the server goes away mid-run.
    for (int i = 0; i < 600 && logLines(dir) < 4 && run.state() != QProcess::NotRunning; ++i) run.waitForFinished(100);
    ASSERT_GE(logLines(dir), 4);
    // The run is held while the server goes away, so it cannot finish its count first.
    ASSERT_EQ(::kill(static_cast<pid_t>(run.processId()), SIGSTOP), 0);
    const bool paused = server.pause();
    ASSERT_EQ(::kill(static_cast<pid_t>(run.processId()), SIGCONT), 0);
    ASSERT_TRUE(paused);
    ASSERT_TRUE(run.waitForFinished(60000));
    const std::string err = run.readAllStandardError().toStdString() + run.readAllStandardOutput().toStdString();
    EXPECT_EQ(run.exitCode(), 1) << err;
    EXPECT_NE(err.find(msg::kLedgerUnreachable), std::string::npos) << err;

    // Every pager programmed so far has its capcode claimed in the ledger, none twice.
    ASSERT_TRUE(server.resume());
    Outcome why;
    auto db = platform::openPostgresLedger(server.uri(), why);
    ASSERT_TRUE(db) << why.message;
    const std::set<std::int32_t> claims = ledgerClaims(*db);
    std::map<std::int32_t, int> inPagers;
    for (int k = 0; k < kBoards; ++k)
        for (const auto& pager : sim.pagers(k)) ++inPagers[capcodeValue(PagerImage(pager), 0)];
    ASSERT_FALSE(inPagers.empty());
    for (const auto& [capcode, n] : inPagers) {
        EXPECT_EQ(n, 1) << "capcode " << capcode;
        EXPECT_TRUE(claims.count(capcode)) << "capcode " << capcode << " went out without a committed allocation";
    }

    // The server is back: the same command settles the pagers left in the boards (and stops for
    // new ones); with new pagers in, it finishes the count.
    test::CliResult again = test::runCli(args);
    EXPECT_EQ(again.err.find("still unknown"), std::string::npos) << again.err;
    for (int i = 0; i < 5 && again.code != 0; ++i) {
        for (int k = 0; k < kBoards; ++k) sim.newPager(k);
        again = test::runCli(args);
    }
    EXPECT_EQ(again.code, 0) << again.err << again.out;
    inPagers.clear();
    for (int k = 0; k < kBoards; ++k)
        for (const auto& pager : sim.pagers(k)) ++inPagers[capcodeValue(PagerImage(pager), 0)];
    std::set<std::int32_t> verified;
    for (const auto& [capcode, state] : ledgerSlots(*db))
        if (state == "verified") verified.insert(capcode);
    EXPECT_EQ(static_cast<int>(verified.size()), kCount);
    for (const auto& [capcode, n] : inPagers) {
        EXPECT_EQ(n, 1) << "capcode " << capcode;
        EXPECT_TRUE(verified.count(capcode)) << "capcode " << capcode << " is in a pager but not verified";
    }
    for (std::int32_t capcode : verified) EXPECT_TRUE(inPagers.count(capcode)) << capcode;
}

}  // namespace
}  // namespace ql480
