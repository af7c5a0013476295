// The PostgreSQL engine's own duties: placeholders numbered outside literals, the password never
// shown, conflicts run again from the start, an aborted transaction never reported committed, a
// lost server reported and reconnected to. The ledger's rules run on it in test_capcode_ledger.cpp.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "core/messages.h"
#include "core/production/capcode_ledger.h"
#include "core/production/postgres_test_ledger.h"
#include "platform/ledger/ledger_opener.h"
#include "platform/ledger/postgres_ledger.h"
#include "support/test_support.h"

namespace ql480 {
namespace {

using platform::numberedPlaceholders;
using platform::uriWithoutPassword;

struct Placeholders {
    const char* name;
    const char* sql;
    const char* numbered;
    int count;
};
void PrintTo(const Placeholders& p, std::ostream* os) { *os << p.name; }

const Placeholders kPlaceholders[] = {
    {"plain", "SELECT a FROM t WHERE b = ? AND c = ?", "SELECT a FROM t WHERE b = $1 AND c = $2", 2},
    {"none", "SELECT 1", "SELECT 1", 0},
    {"in_literal", "SELECT '?' || ? FROM t", "SELECT '?' || $1 FROM t", 1},
    {"doubled_quote", "SELECT 'it''s ?', ?", "SELECT 'it''s ?', $1", 1},
    {"escape_literal", "SELECT E'a\\'?', ?", "SELECT E'a\\'?', $1", 1},
    {"backslash_plain_literal", "SELECT 'a\\', ?", "SELECT 'a\\', $1", 1},
    {"quoted_name", "SELECT \"wh?\" FROM t WHERE x = ?", "SELECT \"wh?\" FROM t WHERE x = $1", 1},
    {"line_comment", "SELECT ? -- why?\n, ?", "SELECT $1 -- why?\n, $2", 2},
    {"block_comment", "SELECT /* a /* ? */ ? */ ?", "SELECT /* a /* ? */ ? */ $1", 1},
    {"dollar_quote", "SELECT $q$ ? $q$, $$?$$, ?", "SELECT $q$ ? $q$, $$?$$, $1", 1},
    {"unterminated_literal", "SELECT ?, 'a ?", "SELECT $1, 'a ?", 1},
    {"ten_and_more", "VALUES (?,?,?,?,?,?,?,?,?,?,?)", "VALUES ($1,$2,$3,$4,$5,$6,$7,$8,$9,$10,$11)", 11},
};

class NumberedPlaceholders : public ::testing::TestWithParam<Placeholders> {};

TEST_P(NumberedPlaceholders, OnlyThoseOutsideLiteralsNamesAndComments) {
    int count = -1;
    EXPECT_EQ(numberedPlaceholders(GetParam().sql, &count), GetParam().numbered);
    EXPECT_EQ(count, GetParam().count);
}

INSTANTIATE_TEST_SUITE_P(Statements, NumberedPlaceholders, ::testing::ValuesIn(kPlaceholders),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(PostgresLedgerName, NeverShowsThePassword) {
    const struct {
        const char* uri;
        const char* shown;
    } cases[] = {
        {"postgresql://clerk:s3cret@db.example/ledger", "postgresql://clerk@db.example/ledger"},
        {"postgres://clerk:p%40ss@db:5433/ledger?sslmode=require", "postgres://clerk@db:5433/ledger?sslmode=require"},
        {"postgresql://db/ledger?password=s3cret&sslmode=require", "postgresql://db/ledger?sslmode=require"},
        {"postgresql://db/ledger?sslmode=require&pass%77ord=s3cret", "postgresql://db/ledger?sslmode=require"},
        {"postgresql:///ledger?host=/run/pg&user=clerk", "postgresql:///ledger?host=/run/pg&user=clerk"},
        {"postgresql://clerk@db/ledger", "postgresql://clerk@db/ledger"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(uriWithoutPassword(c.uri), c.shown) << c.uri;
        EXPECT_EQ(platform::shownLedgerName(c.uri), c.shown) << c.uri;
    }
}

TEST(PostgresLedgerName, AnUnreachableServersRefusalLeavesThePasswordOut) {
    test::TempDir dir;  // no server listens in it
    for (const std::string& uri :
         {"postgresql://clerk:Zq7pW4xv@/ledger?host=" + dir.path().string(),
          "postgresql:///ledger?host=" + dir.path().string() + "&password=Zq7pW4xv",
          std::string("postgresql://clerk:Zq7pW4xv@[::1")}) {
        Outcome why;
        EXPECT_FALSE(platform::openLedgerDatabase(uri, why));
        EXPECT_FALSE(why.ok);
        EXPECT_EQ(why.message.find("Zq7pW4xv"), std::string::npos) << why.message;
    }
    Outcome why;
    EXPECT_FALSE(platform::openLedgerDatabase("postgresql:///ledger?host=" + dir.path().string(), why));
    EXPECT_EQ(why.message.rfind(msg::kLedgerUnreachable, 0), 0u) << why.message;
}

// The engine on a schema of its own, for the tests below.
class PostgresEngine : public ::testing::Test {
protected:
    void SetUp() override {
        if (test::testPostgresUri().empty()) GTEST_SKIP() << "QL480_TEST_PG names no PostgreSQL server";
        db = connect();
        ASSERT_TRUE(db);
    }
    // A one-row table to change from two connections.
    void makeCounter() {
        ASSERT_TRUE(ok(*db, "CREATE TABLE counter (id INTEGER PRIMARY KEY, n INTEGER NOT NULL)"));
        ASSERT_TRUE(ok(*db, "INSERT INTO counter VALUES (1, 0)"));
    }
    std::unique_ptr<LedgerDatabase> connect(const std::string& extra = "") {
        Outcome why;
        std::string schema;
        EXPECT_TRUE(test::TestSchemas::instance().create(dir.path().filename().string(), schema, why)) << why.message;
        auto d = platform::openPostgresLedger(test::withSchema(test::testPostgresUri(), schema) + extra, why);
        EXPECT_TRUE(d) << why.message;
        return d;
    }
    static Outcome ok(LedgerDatabase& d, const std::string& sql) {
        return d.transaction([&](LedgerStatements& st) { return st.run(sql, {}) ? Outcome::done() : Outcome::refused(st.error()); });
    }
    static std::int64_t counter(LedgerDatabase& d) {
        std::int64_t n = -1;
        d.transaction([&](LedgerStatements& st) {
            std::vector<LedgerRow> rows;
            if (st.run("SELECT n FROM counter WHERE id = ?", {std::int64_t{1}}, &rows) && rows.size() == 1)
                n = std::get<std::int64_t>(rows[0][0]);
            return Outcome::done();
        });
        return n;
    }

    test::TempDir dir;
    std::unique_ptr<LedgerDatabase> db;
};

TEST_F(PostgresEngine, ValuesAreBoundNeverPasted) {
    makeCounter();
    const std::string hostile = "x'); DROP TABLE counter; --?";
    ASSERT_TRUE(ok(*db, "CREATE TABLE note (t TEXT NOT NULL)"));
    ASSERT_TRUE(db->transaction([&](LedgerStatements& st) {
                      return st.run("INSERT INTO note (t) VALUES (?)", {hostile}) ? Outcome::done()
                                                                                  : Outcome::refused(st.error());
                  }).ok);
    std::vector<LedgerRow> rows;
    ASSERT_TRUE(db->transaction([&](LedgerStatements& st) {
                      return st.run("SELECT t, ? FROM note", {LedgerValue()}, &rows) ? Outcome::done()
                                                                                    : Outcome::refused(st.error());
                  }).ok);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(std::get<std::string>(rows[0][0]), hostile);
    EXPECT_TRUE(std::holds_alternative<std::monostate>(rows[0][1]));
    EXPECT_EQ(counter(*db), 0) << "the table is still there";
}

TEST_F(PostgresEngine, AConflictWithAnotherStationRunsTheTransactionAgainFromTheStart) {
    makeCounter();
    auto other = connect();
    ASSERT_TRUE(other);
    int attempts = 0;
    const Outcome o = db->transaction([&](LedgerStatements& st) {
        ++attempts;
        std::vector<LedgerRow> rows;
        if (!st.run("SELECT n FROM counter WHERE id = 1", {}, &rows)) return Outcome::refused(st.error());
        // Another station changes the row between this transaction's read and its write, once.
        if (attempts == 1) {
            EXPECT_TRUE(ok(*other, "UPDATE counter SET n = n + 10 WHERE id = 1").ok);
        }
        const std::int64_t n = std::get<std::int64_t>(rows.at(0)[0]);
        if (!st.run("UPDATE counter SET n = ? WHERE id = 1", {n + 1})) return Outcome::refused(st.error());
        return Outcome::done();
    });
    EXPECT_TRUE(o.ok) << o.message;
    EXPECT_EQ(attempts, 2);
    EXPECT_EQ(counter(*db), 11) << "the other station's change is kept, and this one made on top of it";
}

TEST_F(PostgresEngine, ConflictsWithoutEndAreRefusedAfterABoundedNumberOfAttempts) {
    makeCounter();
    auto other = connect();
    ASSERT_TRUE(other);
    int attempts = 0;
    const Outcome o = db->transaction([&](LedgerStatements& st) {
        ++attempts;
        if (!st.run("SELECT n FROM counter WHERE id = 1", {})) return Outcome::refused(st.error());
        EXPECT_TRUE(ok(*other, "UPDATE counter SET n = n + 1 WHERE id = 1").ok);
        return st.run("UPDATE counter SET n = n + 100 WHERE id = 1", {}) ? Outcome::done() : Outcome::refused(st.error());
    });
    EXPECT_FALSE(o.ok);
    EXPECT_GT(attempts, 1);
    EXPECT_LT(attempts, 100);
    EXPECT_EQ(counter(*db), attempts) << "none of the refused attempts left its change";
}

TEST_F(PostgresEngine, ATransactionWithAFailedStatementIsNeverReportedCommitted) {
    makeCounter();
    // `work` ignores its failed statement and says done: the server aborted the transaction anyway.
    const Outcome o = db->transaction([&](LedgerStatements& st) {
        st.run("UPDATE counter SET n = 5 WHERE id = 1", {});
        st.run("INSERT INTO counter VALUES (1, 1)", {});  // the key is taken
        return Outcome::done();
    });
    EXPECT_FALSE(o.ok);
    EXPECT_EQ(counter(*db), 0);
    EXPECT_TRUE(ok(*db, "UPDATE counter SET n = 7 WHERE id = 1").ok) << "the connection is usable again";
    EXPECT_EQ(counter(*db), 7);
}

TEST_F(PostgresEngine, ALostConnectionIsReportedThenTheNextTransactionReconnects) {
    makeCounter();
    std::int64_t pid = 0;
    ASSERT_TRUE(db->transaction([&](LedgerStatements& st) {
                      std::vector<LedgerRow> rows;
                      if (!st.run("SELECT pg_backend_pid()", {}, &rows)) return Outcome::refused(st.error());
                      pid = std::get<std::int64_t>(rows.at(0)[0]);
                      return Outcome::done();
                  }).ok);
    auto admin = connect();
    ASSERT_TRUE(admin->transaction([&](LedgerStatements& st) {
                         return st.run("SELECT pg_terminate_backend(?::int, 10000)", {pid}) ? Outcome::done()
                                                                                             : Outcome::refused(st.error());
                     }).ok);
    const Outcome lost = ok(*db, "UPDATE counter SET n = 1 WHERE id = 1");
    EXPECT_FALSE(lost.ok);
    EXPECT_EQ(lost.message.rfind(msg::kLedgerUnreachable, 0), 0u) << lost.message;
    EXPECT_EQ(counter(*admin), 0);
    EXPECT_TRUE(ok(*db, "UPDATE counter SET n = 2 WHERE id = 1").ok);
    EXPECT_EQ(counter(*admin), 2);
}

TEST_F(PostgresEngine, TheNameLeavesOutAPasswordGivenAsAParameter) {
    makeCounter();
    auto d = connect("&password=Zq7pW4xv");  // the test server trusts its local users
    ASSERT_TRUE(d);
    EXPECT_EQ(d->name().find("Zq7pW4xv"), std::string::npos) << d->name();
    const Outcome refused = ok(*d, "SELECT no_such_column FROM counter");
    EXPECT_FALSE(refused.ok);
    EXPECT_EQ(refused.message.find("Zq7pW4xv"), std::string::npos) << refused.message;
}

TEST_F(PostgresEngine, StationsOpeningAnEmptyLedgerAtOnceCreateItsSchemaOnce) {
    std::vector<std::unique_ptr<LedgerDatabase>> stations;
    for (int i = 0; i < 4; ++i) stations.push_back(connect());
    std::atomic<int> opened{0};
    std::vector<std::thread> threads;
    std::vector<std::string> refusals(stations.size());
    for (std::size_t i = 0; i < stations.size(); ++i)
        threads.emplace_back([&, i] {
            CapcodeLedger ledger(*stations[i]);
            const Outcome o = ledger.open();
            if (o.ok) ++opened;
            else refusals[i] = o.message;
        });
    for (auto& t : threads) t.join();
    EXPECT_EQ(opened.load(), 4) << refusals[0] << refusals[1] << refusals[2] << refusals[3];
}

TEST_F(PostgresEngine, TheCapcodeKeyHoldsWhateverTheProgramDoes) {
    CapcodeLedger ledger(*db);
    ASSERT_TRUE(ledger.open().ok);
    RunBinding b;
    b.source = CapcodeSource::increase(true, false, 1000, 0);
    b.templateKey = "t";
    b.ports = "b1";
    LedgerRun run;
    ASSERT_TRUE(ledger.bindRun(b, run).ok);
    CapcodeLedger::Allocation a;
    ASSERT_TRUE(ledger.allocate(run, 1, "b1", a).ok);
    ASSERT_TRUE(a.pager);
    // Straight past the rules: the database itself refuses a second claim of the capcode.
    const Outcome o = db->transaction([&](LedgerStatements& st) {
        return st.run("INSERT INTO capcode (capcode, pager) VALUES (?, ?)", {std::int64_t{a.pager->capcode1}, a.pager->id})
                   ? Outcome::done()
                   : Outcome::refused(st.error());
    });
    EXPECT_FALSE(o.ok);
    EXPECT_NE(o.message.find("refused"), std::string::npos) << o.message;
}

}  // namespace
}  // namespace ql480
