#pragma once
// A PostgreSQL ledger for one test: a schema of its own on the server QL480_TEST_PG names
// (scripts/pg-test-server.sh starts a private one), dropped when the test program ends.
#include <cctype>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "core/production/capcode_ledger.h"
#include "platform/ledger/postgres_ledger.h"

namespace ql480::test {

// The server for the PostgreSQL tests; empty when none is given (the tests are skipped).
inline std::string testPostgresUri() {
    const char* uri = std::getenv("QL480_TEST_PG");
    return uri ? uri : "";
}

// `uri` with the connection's schema set to `schema` (a name of lower-case letters, digits and _).
inline std::string withSchema(const std::string& uri, const std::string& schema) {
    return uri + (uri.find('?') == std::string::npos ? "?" : "&") + "options=-csearch_path%3D" + schema;
}

class TestSchemas {
public:
    static TestSchemas& instance() {
        static TestSchemas schemas;
        return schemas;
    }
    // Creates (once) the schema named after `key` (a test's folder); its name.
    bool create(const std::string& key, std::string& schema, Outcome& why) {
        schema = "ql480_test";
        for (char c : key)
            if (std::isalnum(static_cast<unsigned char>(c))) schema += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        std::lock_guard lock(mutex_);
        if (!admin_) admin_ = platform::openPostgresLedger(testPostgresUri(), why);
        if (!admin_) return false;
        why = admin_->transaction([&](LedgerStatements& st) {
            return st.run("CREATE SCHEMA IF NOT EXISTS " + schema, {}) ? Outcome::done() : Outcome::refused(st.error());
        });
        if (why.ok) created_.push_back(schema);
        return why.ok;
    }
    ~TestSchemas() {
        if (!admin_) return;
        for (const std::string& schema : created_)
            admin_->transaction([&](LedgerStatements& st) {
                st.run("DROP SCHEMA IF EXISTS " + schema + " CASCADE", {});
                return Outcome::done();
            });
    }

private:
    std::mutex mutex_;
    std::unique_ptr<LedgerDatabase> admin_;
    std::vector<std::string> created_;
};

// Opens (a new connection to) the PostgreSQL ledger of the test whose folder is `folder`.
inline std::unique_ptr<LedgerDatabase> openTestPostgresLedger(const std::string& folder, Outcome& why) {
    std::string schema;
    if (!TestSchemas::instance().create(folder, schema, why)) return nullptr;
    return platform::openPostgresLedger(withSchema(testPostgresUri(), schema), why);
}

}  // namespace ql480::test
