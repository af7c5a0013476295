// The capcode ledger's rules against a real database, for every engine (ledger_fixture.h), and the
// SQLite file's own checks.
#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <map>
#include <set>
#include <thread>

#include "core/production/capcode_ledger.h"
#include "core/production/ledger_fixture.h"
#include "support/ledger_steps.h"

namespace ql480 {
namespace {

using test::LedgerTest;

RunBinding increaseFrom(std::int32_t start, const std::string& templ, bool fromTemplate = false) {
    RunBinding b;
    b.source = CapcodeSource::increase(true, false, start, 0);
    b.templateKey = templ;
    b.templateCapcode1 = start;
    b.templateCapcode2 = 500000;
    b.startFromTemplate = fromTemplate;
    b.ports = "b1";
    return b;
}

// Allocates, spends and verifies one pager; its capcode 1.
std::int32_t verifyOne(CapcodeLedger& l, const LedgerRun& run, std::vector<std::string>* skipped = nullptr) {
    Outcome why;
    const std::int32_t capcode = test::issueOnePager(l, run, "b1", why, skipped);
    EXPECT_TRUE(why.ok) << why.message;
    return capcode;
}

TEST_P(LedgerTest, StatesMoveOnlyTheAllowedWays) {
    LedgerRun run;
    ASSERT_TRUE(ledger->bindRun(increaseFrom(1000, "t"), run).ok);
    CapcodeLedger::Allocation a;
    ASSERT_TRUE(ledger->allocate(run, 1, "b1", a).ok);
    ASSERT_TRUE(a.pager);
    const std::int64_t id = a.pager->id;
    EXPECT_FALSE(ledger->markVerified(id).ok) << "verified without a write";
    ASSERT_TRUE(ledger->markSpent(id).ok);
    EXPECT_FALSE(ledger->markSpent(id).ok);
    ASSERT_TRUE(ledger->markVerified(id).ok);
    // A verified capcode never comes back: not freed, not released.
    EXPECT_FALSE(ledger->free(id, "x").ok);
    EXPECT_FALSE(ledger->release(1000).ok);
    std::optional<LedgerPager> holder;
    ASSERT_TRUE(ledger->verifiedHolder(1000, holder).ok);
    ASSERT_TRUE(holder);
    EXPECT_EQ(holder->port, "b1");
    EXPECT_EQ(verifyOne(*ledger, run), 1001);
}

TEST_P(LedgerTest, OnlyANeverSentOrReleasedOrReadBackCapcodeIsIssuedAgain) {
    LedgerRun run;
    ASSERT_TRUE(ledger->bindRun(increaseFrom(1000, "t"), run).ok);
    CapcodeLedger::Allocation a, b, c;
    ASSERT_TRUE(ledger->allocate(run, 1, "b1", a).ok);  // 1000: fails before any block
    ASSERT_TRUE(ledger->allocate(run, 2, "b2", b).ok);  // 1001: spent, outcome unknown
    ASSERT_TRUE(ledger->allocate(run, 3, "b3", c).ok);  // 1002: spent, pager read back holds another
    ASSERT_TRUE(ledger->markSpent(b.pager->id).ok);
    ASSERT_TRUE(ledger->markSpent(c.pager->id).ok);
    ASSERT_TRUE(ledger->noteFailure(b.pager->id, "Read error!").ok);
    ASSERT_TRUE(ledger->free(a.pager->id, "Write error!").ok);
    ASSERT_TRUE(ledger->free(c.pager->id, "Verify Error!").ok);
    // The freed slots come back first, lowest first; the unknown one never.
    EXPECT_EQ(verifyOne(*ledger, run), 1000);
    EXPECT_EQ(verifyOne(*ledger, run), 1002);
    EXPECT_EQ(verifyOne(*ledger, run), 1003);
    std::vector<LedgerPager> unknown;
    ASSERT_TRUE(ledger->list({true, std::nullopt}, unknown).ok);
    ASSERT_EQ(unknown.size(), 1u);
    EXPECT_EQ(unknown[0].capcode1, 1001);
    EXPECT_EQ(unknown[0].note, "Read error!");
    ASSERT_TRUE(ledger->release(1001).ok);
    EXPECT_EQ(verifyOne(*ledger, run), 1001);
}

// Two runs over one template draw from one sequence; a run over another template that reaches
// capcodes already issued skips each and names it.
TEST_P(LedgerTest, RunsShareTheirTemplatesSequenceAndSkipCapcodesHeldElsewhere) {
    LedgerRun first, second, other;
    ASSERT_TRUE(ledger->bindRun(increaseFrom(1000, "t.tbl", true), first).ok);
    EXPECT_EQ(verifyOne(*ledger, first), 1000);
    ASSERT_TRUE(ledger->endRun(first.id, true, "").ok);
    // The table file's copy said 1000 again (an older copy): the ledger's sequence goes on.
    ASSERT_TRUE(ledger->bindRun(increaseFrom(1000, "t.tbl", true), second).ok);
    EXPECT_EQ(second.sequence, first.sequence);
    EXPECT_EQ(verifyOne(*ledger, second), 1001);

    ASSERT_TRUE(ledger->bindRun(increaseFrom(1000, "u.tbl", true), other).ok);
    EXPECT_NE(other.sequence, first.sequence);
    std::vector<std::string> skipped;
    EXPECT_EQ(verifyOne(*ledger, other, &skipped), 1002);
    ASSERT_EQ(skipped.size(), 2u);
    EXPECT_NE(skipped[0].find("capcode 0001000 is already in the ledger (issued 2026-01-02T03:04:05+0000"),
              std::string::npos)
        << skipped[0];
    EXPECT_NE(skipped[1].find("0001001"), std::string::npos);
}

// A list row without capcode 2 takes the template's capcode 2 as it stood when the run began,
// however the table file changed since (duplicate case 1 of a resumed order list).
TEST_P(LedgerTest, AListRowWithoutCapcode2TakesTheRecordedTemplateCapcode2) {
    std::vector<OrderRow> rows;
    ASSERT_TRUE(parseOrderList("1000,600000\n1001\n1002\n1003,600003\n1004\n1005\n", "o.csv", rows).ok);
    RunBinding b;
    b.source = CapcodeSource::list(rows, "o.csv", textFingerprint("o"));
    b.templateKey = "t.tbl";
    b.templateCapcode1 = 1000;
    b.templateCapcode2 = 500000;
    LedgerRun run;
    ASSERT_TRUE(ledger->bindRun(b, run).ok);
    for (int i = 0; i < 3; ++i) verifyOne(*ledger, run);
    // The run stopped; the table file now holds row 4's capcodes.
    b.templateCapcode1 = 1003;
    b.templateCapcode2 = 600003;
    LedgerRun resumed;
    ASSERT_TRUE(ledger->bindRun(b, resumed).ok);
    EXPECT_TRUE(resumed.resumed);
    std::map<std::int32_t, std::int32_t> capcode2;
    for (;;) {
        CapcodeLedger::Allocation a;
        ASSERT_TRUE(ledger->allocate(resumed, 1, "b1", a).ok);
        if (!a.pager) break;
        capcode2[a.pager->capcode1] = a.pager->capcode2;
        EXPECT_EQ(a.pager->issued2, a.pager->capcode1 == 1003);
    }
    EXPECT_EQ(capcode2, (std::map<std::int32_t, std::int32_t>{{1003, 600003}, {1004, 500000}, {1005, 500000}}));
    std::vector<LedgerPager> found;
    ASSERT_TRUE(ledger->find(600003, found).ok);
    EXPECT_EQ(found.size(), 1u) << "capcode 2 of row 4 is in one pager only";
}

// Two connections (two stations or runs) allocating at once never get the same capcode.
TEST_P(LedgerTest, ConcurrentAllocationsOnTwoConnectionsNeverShareACapcode) {
    auto db2 = connect();
    ASSERT_TRUE(db2);
    CapcodeLedger second(*db2);
    LedgerRun run1, run2;
    ASSERT_TRUE(ledger->bindRun(increaseFrom(1000, "t.tbl", true), run1).ok);
    ASSERT_TRUE(second.bindRun(increaseFrom(1000, "t.tbl", true), run2).ok);
    std::vector<std::int32_t> got1, got2;
    auto work = [](CapcodeLedger& l, const LedgerRun& r, std::vector<std::int32_t>& got) {
        for (int i = 0; i < 40; ++i) got.push_back(verifyOne(l, r));
    };
    std::thread t1(work, std::ref(*ledger), std::cref(run1), std::ref(got1));
    std::thread t2(work, std::ref(second), std::cref(run2), std::ref(got2));
    t1.join();
    t2.join();
    std::set<std::int32_t> all(got1.begin(), got1.end());
    all.insert(got2.begin(), got2.end());
    EXPECT_EQ(all.size(), 80u);
    EXPECT_EQ(*all.begin(), 1000);
    EXPECT_EQ(*all.rbegin(), 1079);
}

TEST_P(LedgerTest, AnOldJournalKeepsItsVerifiedAndUnknownPagers) {
    const std::string journal =
        "ql480 production journal 1\nsource increase capcode1=0001000\n"
        "alloc 0 board=1 port=b1 capcode1=0001000 label=\nwriting 0\nverified 0\nlogged 0\n"
        "alloc 1 board=1 port=b1 capcode1=0001001 label=\nwriting 1\nfailed 1 Write error!\n"
        "alloc 2 board=2 port=b2 capcode1=0001002 label=\nwriting 2\n";
    int imported = 0;
    ASSERT_TRUE(ledger->importJournal(journal, "old.journal", "t.tbl", imported).ok);
    EXPECT_EQ(imported, 2);
    std::vector<LedgerPager> unknown;
    ASSERT_TRUE(ledger->list({true, std::nullopt}, unknown).ok);
    ASSERT_EQ(unknown.size(), 1u);
    EXPECT_EQ(unknown[0].capcode1, 1002);
    std::optional<LedgerPager> holder;
    ASSERT_TRUE(ledger->verifiedHolder(1000, holder).ok);
    EXPECT_TRUE(holder);
    // The run over that template goes on: the failed 1001 first, then 1003; never 1000 or 1002.
    LedgerRun run;
    ASSERT_TRUE(ledger->bindRun(increaseFrom(1000, "t.tbl", true), run).ok);
    EXPECT_EQ(verifyOne(*ledger, run), 1001);
    EXPECT_EQ(verifyOne(*ledger, run), 1003);
    // A second import of a journal whose capcodes the ledger holds is refused whole.
    const Outcome again = ledger->importJournal(journal, "copy.journal", "", imported);
    EXPECT_FALSE(again.ok);
    EXPECT_NE(again.message.find("already in the ledger"), std::string::npos) << again.message;
    std::vector<LedgerPager> all;
    ASSERT_TRUE(ledger->list({}, all).ok);
    EXPECT_EQ(all.size(), 4u);
    EXPECT_FALSE(ledger->importJournal("hello\n", "orders.csv", "", imported).ok);
}

INSTANTIATE_TEST_SUITE_P(Engines, LedgerTest, ::testing::ValuesIn(test::ledgerEngines()), test::engineName);

// ---- the SQLite file -----------------------------------------------------------------------

std::string bytesOf(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(SqliteLedgerFile, AnythingButALedgerIsRefusedAndLeftAsItIs) {
    test::TempDir dir;
    Outcome why;
    EXPECT_FALSE(platform::openSqliteLedger(dir.path().string(), why));
    EXPECT_NE(why.message.find("is a folder"), std::string::npos) << why.message;
    const auto fifo = dir / "fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_FALSE(platform::openSqliteLedger(fifo.string(), why));  // at once: never opened
    EXPECT_NE(why.message.find("not a regular file"), std::string::npos) << why.message;
    EXPECT_FALSE(platform::openSqliteLedger("/dev/null", why));

    // An order list, a journal without its last line end: not a byte changes.
    const auto list = dir / "orders.csv";
    std::ofstream(list) << "capcode1,capcode2\n1000,2000\n1001";
    const std::string before = bytesOf(list);
    EXPECT_FALSE(platform::openSqliteLedger(list.string(), why));
    EXPECT_NE(why.message.find("not a capcode ledger"), std::string::npos) << why.message;
    EXPECT_EQ(bytesOf(list), before);

    // Another program's SQLite database: untouched (not even switched to WAL).
    const auto other = dir / "other.db";
    sqlite3* raw = nullptr;
    ASSERT_EQ(sqlite3_open(other.c_str(), &raw), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(raw, "CREATE TABLE notes (t TEXT)", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(raw);
    const std::string otherBefore = bytesOf(other);
    EXPECT_FALSE(platform::openSqliteLedger(other.string(), why));
    EXPECT_NE(why.message.find("another program"), std::string::npos) << why.message;
    EXPECT_EQ(bytesOf(other), otherBefore);
    EXPECT_FALSE(std::filesystem::exists(dir / "other.db-wal"));
}

TEST(SqliteLedgerFile, ADamagedLedgerIsRefusedBeforeAnyChange) {
    test::TempDir dir;
    const auto path = dir / "ledger.sqlite";
    {
        Outcome why;
        auto db = platform::openSqliteLedger(path.string(), why);
        ASSERT_TRUE(db) << why.message;
        CapcodeLedger l(*db);
        ASSERT_TRUE(l.open().ok);
        LedgerRun run;
        ASSERT_TRUE(l.bindRun(increaseFrom(1000, "t"), run).ok);
        for (int i = 0; i < 50; ++i) verifyOne(l, run);
    }
    // Scribble over the pages after the header, keeping the header.
    {
        std::fstream f(path, std::ios::in | std::ios::out | std::ios::binary);
        f.seekp(4096);
        const std::string junk(8192, '\x5a');
        f.write(junk.data(), static_cast<std::streamsize>(junk.size()));
    }
    const std::string before = bytesOf(path);
    Outcome why;
    EXPECT_FALSE(platform::openSqliteLedger(path.string(), why));
    EXPECT_NE(why.message.find("damaged"), std::string::npos) << why.message;
    EXPECT_EQ(bytesOf(path), before);
}

TEST(SqliteLedgerFile, AReadOnlyFolderIsRefusedWithItsReason) {
    if (::geteuid() == 0) GTEST_SKIP() << "root writes into read-only folders";
    test::TempDir dir;
    const auto folder = dir / "ro";
    std::filesystem::create_directory(folder);
    ::chmod(folder.c_str(), 0555);
    Outcome why;
    EXPECT_FALSE(platform::openSqliteLedger((folder / "ledger.sqlite").string(), why));
    EXPECT_NE(why.message.find("read-only folder"), std::string::npos) << why.message;
    ::chmod(folder.c_str(), 0755);
}

}  // namespace
}  // namespace ql480
