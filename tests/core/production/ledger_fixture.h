#pragma once
// The capcode ledger's tests run against every engine the build can reach: an SQLite file in a
// temporary folder always; another engine joins by adding itself to ledgerEngines().
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/production/capcode_ledger.h"
#include "core/production/postgres_test_ledger.h"
#include "platform/ledger/sqlite_ledger.h"
#include "support/test_support.h"

namespace ql480::test {

struct LedgerEngine {
    std::string name;  // the row's name
    // Opens (a new connection to) the ledger of the test folder `dir`.
    std::function<std::unique_ptr<LedgerDatabase>(const TempDir& dir, Outcome& why)> open;
    std::string unavailable{};  // why the engine's tests are skipped here, if they are
};

inline std::vector<LedgerEngine> ledgerEngines() {
    return {{"sqlite",
             [](const TempDir& dir, Outcome& why) { return platform::openSqliteLedger((dir / "ledger.sqlite").string(), why); },
             ""},
            // A schema of its own on the test server for each test (postgres_test_ledger.h).
            {"postgresql",
             [](const TempDir& dir, Outcome& why) { return openTestPostgresLedger(dir.path().filename().string(), why); },
             testPostgresUri().empty() ? "QL480_TEST_PG names no PostgreSQL server (scripts/pg-test-server.sh starts one)"
                                       : ""}};
}

inline std::string engineName(const ::testing::TestParamInfo<LedgerEngine>& info) { return info.param.name; }

// An engine whose transactions fail from the n-th on (a full disk, a lost server).
class FailingDatabase : public LedgerDatabase {
public:
    FailingDatabase(LedgerDatabase& inner, int failFrom) : inner_(inner), left_(failFrom) {}
    std::string name() const override { return inner_.name(); }
    std::string idColumn() const override { return inner_.idColumn(); }
    Outcome transaction(const std::function<Outcome(LedgerStatements&)>& work) override {
        if (left_.fetch_sub(1) <= 0) return Outcome::refused("cannot write to the ledger " + name() + ": the disk is full");
        return inner_.transaction(work);
    }
    void failFrom(int n) { left_ = n; }

private:
    LedgerDatabase& inner_;
    std::atomic<int> left_;
};

class LedgerTest : public ::testing::TestWithParam<LedgerEngine> {
protected:
    void SetUp() override {
        if (!GetParam().unavailable.empty()) GTEST_SKIP() << GetParam().unavailable;
        db = connect();
        ASSERT_TRUE(db);
        ledger = std::make_unique<CapcodeLedger>(*db, [] { return std::string("2026-01-02T03:04:05+0000"); });
        ASSERT_TRUE(ledger->open().ok);
    }
    std::unique_ptr<LedgerDatabase> connect() {
        Outcome why;
        auto d = GetParam().open(dir, why);
        EXPECT_TRUE(d) << why.message;
        return d;
    }

    TempDir dir;
    std::unique_ptr<LedgerDatabase> db;
    std::unique_ptr<CapcodeLedger> ledger;
};

}  // namespace ql480::test
