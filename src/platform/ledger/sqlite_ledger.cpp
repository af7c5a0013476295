/*
 * Opens an SQLite file as the capcode ledger only after checking, without writing, that it is a
 * writable regular file in a writable folder and is either empty or already holds ledger_version.
 * It then switches the file to WAL with full sync. SqliteLedger wraps the connection: each
 * transaction or read locks a mutex, runs BEGIN, passes itself to the work as LedgerStatements,
 * then commits or rolls back. Statements are prepared once per SQL text and cached until
 * destruction, and error_ keeps the last statement failure for error(). waitForLock stands in for
 * SQLite's busy timeout, retrying in millisecond steps.
 */
#include "platform/ledger/sqlite_ledger.h"

#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <thread>

namespace ql480::platform {

namespace {

// The whole time one wait may last, enforced by waitForLock.
constexpr int kBusyTimeoutMs = 30000;
constexpr char kSqliteHeader[] = "SQLite format 3";  // and a NUL: the first 16 bytes of every database

class SqliteLedger : public LedgerDatabase, private LedgerStatements {
public:
    SqliteLedger(sqlite3* db, std::string path) : db_(db), path_(std::move(path)) {}
    // Cached statements are finalized first, because sqlite3_close does not close a connection
    // that still has unfinalized statements.
    ~SqliteLedger() override {
        for (auto& [sql, statement] : statements_) sqlite3_finalize(statement);
        sqlite3_close(db_);
    }

    // A ledger in memory has no name to show.
    std::string name() const override { return path_ == ":memory:" ? std::string() : path_; }
    std::string idColumn() const override { return "INTEGER PRIMARY KEY"; }

    Outcome transaction(const std::function<Outcome(LedgerStatements&)>& work) override {
        // IMMEDIATE takes the write lock at BEGIN, so any wait for another writer happens here and
        // not on the first write inside work.
        return inTransaction("BEGIN IMMEDIATE", work);
    }
    // A deferred transaction that only reads takes no lock in WAL mode: readers never wait on
    // a writer, and writers (other boards, other programs) never wait on them.
    Outcome read(const std::function<Outcome(LedgerStatements&)>& work) override {
        return inTransaction("BEGIN DEFERRED", work);
    }

private:
    // The mutex lets one transaction at a time use this connection. error_ is cleared so an
    // earlier failure is not reported for this one.
    Outcome inTransaction(const char* begin, const std::function<Outcome(LedgerStatements&)>& work) {
        std::lock_guard lock(mutex_);
        error_.clear();
        if (!exec(begin)) return Outcome::refused(problem("cannot start a transaction in"));
        Outcome o = work(*this);
        if (o.ok && exec("COMMIT")) return o;
        // A refusal from work keeps its own message; only a failed COMMIT builds one from the
        // connection. ROLLBACK runs in both cases and its result is ignored.
        const std::string why = o.ok ? problem("cannot commit to") : o.message;
        exec("ROLLBACK");
        return Outcome::refused(why);
    }

    // Values bind by position from 1: int64 as an integer, a string as text that SQLite copies
    // (SQLITE_TRANSIENT), anything else as NULL. Rows are kept only when rows is given. The
    // statement is reset and unbound after success, ready for the next call on the same text.
    bool run(std::string_view sql, const std::vector<LedgerValue>& values, std::vector<LedgerRow>* rows) override {
        sqlite3_stmt* st = prepared(std::string(sql));
        if (!st) return false;
        for (std::size_t i = 0; i < values.size(); ++i) {
            const int at = static_cast<int>(i + 1);
            int rc = SQLITE_OK;
            if (const auto* n = std::get_if<std::int64_t>(&values[i])) rc = sqlite3_bind_int64(st, at, *n);
            else if (const auto* t = std::get_if<std::string>(&values[i]))
                rc = sqlite3_bind_text(st, at, t->data(), static_cast<int>(t->size()), SQLITE_TRANSIENT);
            else rc = sqlite3_bind_null(st, at);
            if (rc != SQLITE_OK) return fail(st);
        }
        for (;;) {
            const int rc = sqlite3_step(st);
            if (rc == SQLITE_DONE) break;
            if (rc != SQLITE_ROW) return fail(st);
            if (!rows) continue;
            LedgerRow row;
            for (int c = 0; c < sqlite3_column_count(st); ++c) {
                switch (sqlite3_column_type(st, c)) {
                case SQLITE_NULL: row.emplace_back(); break;
                case SQLITE_INTEGER: row.emplace_back(static_cast<std::int64_t>(sqlite3_column_int64(st, c))); break;
                // REAL and BLOB columns are also read as text, of sqlite3_column_bytes length, so
                // bytes after an embedded NUL are kept.
                default: {
                    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(st, c));
                    row.emplace_back(std::string(text ? text : "", static_cast<std::size_t>(sqlite3_column_bytes(st, c))));
                }
                }
            }
            rows->push_back(std::move(row));
        }
        sqlite3_reset(st);
        sqlite3_clear_bindings(st);
        return true;
    }
    std::string error() const override { return error_; }
    bool tableNames(std::vector<std::string>& names) override {
        std::vector<LedgerRow> rows;
        // The escape makes the underscore literal, so only names starting with "sqlite_" are left
        // out and a table such as "sqliteX" is still listed.
        if (!run("SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\'", {},
                 &rows))
            return false;
        names.clear();
        for (const LedgerRow& r : rows)
            if (const auto* t = std::get_if<std::string>(&r[0])) names.push_back(*t);
        return true;
    }

    // The whole SQL text is the cache key. A failed prepare records a "cannot read" problem and
    // caches nothing.
    sqlite3_stmt* prepared(const std::string& sql) {
        const auto it = statements_.find(sql);
        if (it != statements_.end()) return it->second;
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db_, sql.c_str(), static_cast<int>(sql.size()), &st, nullptr) != SQLITE_OK) {
            error_ = problem("cannot read");
            return nullptr;
        }
        statements_[sql] = st;
        return st;
    }
    // The message is taken before the reset; the reset and unbinding leave the cached statement
    // usable for the next run.
    bool fail(sqlite3_stmt* st) {
        error_ = problem("cannot write");
        sqlite3_reset(st);
        sqlite3_clear_bindings(st);
        return false;
    }
    bool exec(const char* sql) { return sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) == SQLITE_OK; }
    // Extended result codes are switched off at open, so these are primary codes. SQLITE_BUSY on
    // /x.sqlite gives "cannot write the ledger /x.sqlite: another program holds it too long", and
    // any other code keeps SQLite's own message.
    std::string problem(const std::string& what) const {
        const int code = sqlite3_errcode(db_);
        std::string why = sqlite3_errmsg(db_);
        if (code == SQLITE_FULL) why = "the disk is full";
        else if (code == SQLITE_BUSY) why = "another program holds it too long";
        else if (code == SQLITE_READONLY) why = "it is read-only";
        else if (code == SQLITE_CORRUPT || code == SQLITE_NOTADB) why = "the file is damaged";
        return what + " the ledger " + path_ + ": " + why;
    }

    sqlite3* db_;
    std::string path_;
    std::mutex mutex_;
    std::map<std::string, sqlite3_stmt*> statements_;
    std::string error_;
};

// Waits for another connection's write lock in short steps, up to kBusyTimeoutMs. SQLite's own
// timeout backs off to 100 ms sleeps, so a board often slept long after the lock came free: with
// several programs on one file that idle time added up to a good part of a pager's time.
int waitForLock(void*, int attempt) {
    using namespace std::chrono;
    // One wait runs in one thread from its attempt 0 on.
    thread_local steady_clock::time_point since;
    // since is thread_local and restarts at attempt 0, so each thread measures only its own
    // current wait.
    if (attempt == 0) since = steady_clock::now();
    if (steady_clock::now() - since >= milliseconds(kBusyTimeoutMs)) return 0;
    // The first 50 retries sleep 1 ms and later ones 2 ms. Returning 0 once 30000 ms have passed
    // makes the statement fail with SQLITE_BUSY.
    std::this_thread::sleep_for(milliseconds(attempt < 50 ? 1 : 2));
    return 1;
}

// One value of a PRAGMA or query with one text result; empty on an error.
std::string single(sqlite3* db, const char* sql, int* rcOut = nullptr) {
    // rcOut is written only on failure, so the caller starts it at SQLITE_OK and can share it
    // across calls. A query that yields no row counts as success with an empty result.
    sqlite3_stmt* st = nullptr;
    std::string out;
    int rc = sqlite3_prepare_v2(db, sql, -1, &st, nullptr);
    if (rc == SQLITE_OK) {
        rc = sqlite3_step(st);
        if (rc == SQLITE_ROW) {
            const auto* t = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
            out = t ? t : "";
            rc = SQLITE_OK;
        } else if (rc == SQLITE_DONE) {
            rc = SQLITE_OK;
        }
    }
    if (rc != SQLITE_OK && rcOut) *rcOut = rc;
    sqlite3_finalize(st);
    return out;
}

// Used while opening, before a SqliteLedger exists. SQLITE_CANTOPEN is reported in the same words
// as read-only.
std::string reasonOf(sqlite3* db) {
    const int code = sqlite3_errcode(db);
    if (code == SQLITE_FULL) return "the disk is full";
    if (code == SQLITE_READONLY || code == SQLITE_CANTOPEN) return "it cannot be written (read-only file or folder?)";
    if (code == SQLITE_CORRUPT || code == SQLITE_NOTADB) return "the file is damaged";
    return sqlite3_errmsg(db);
}

}  // namespace

std::unique_ptr<LedgerDatabase> openSqliteLedger(const std::string& path, Outcome& why) {
    why = Outcome::done();
    auto refuse = [&](const std::string& text) -> std::unique_ptr<LedgerDatabase> {
        // Each refusal names the path and says that no pager was written.
        why = Outcome::refused("the ledger " + path + " " + text + "; no pager was written");
        return nullptr;
    };
    const bool memory = path == ":memory:";
    bool existing = false;
    if (!memory) {
        // An empty name is refused because SQLite would open a private temporary database for it.
        if (path.empty()) return refuse("has no name");
        struct stat st{};
        if (::stat(path.c_str(), &st) == 0) {
            // A FIFO, a device or a folder is refused before anything opens it.
            if (S_ISDIR(st.st_mode)) return refuse("is a folder, not a ledger file");
            if (!S_ISREG(st.st_mode)) return refuse("is not a regular file (a FIFO or a device?)");
            // Only a non-empty file is checked for the header and for foreign tables; a
            // zero-length file is handled like a new one.
            existing = st.st_size > 0;
            if (existing) {
                char head[16] = {};
                std::ifstream in(path, std::ios::binary);
                if (!in) return refuse(std::string("cannot be read: ") + std::strerror(errno));
                in.read(head, sizeof head);
                // All 16 bytes are compared, including the terminating NUL, and a file shorter
                // than 16 bytes is refused.
                if (in.gcount() != 16 || std::memcmp(head, kSqliteHeader, sizeof kSqliteHeader) != 0)
                    return refuse("is not a capcode ledger (another kind of file); it was left as it is");
            }
            if (::access(path.c_str(), W_OK) != 0) return refuse("is read-only");
        } else if (errno != ENOENT) {
            return refuse(std::string("cannot be used: ") + std::strerror(errno));
        }
        // absolute() gives a bare name a real folder: "ledger.sqlite" run from /srv checks /srv.
        std::filesystem::path folder = std::filesystem::absolute(path).parent_path();
        std::error_code ec;
        if (!std::filesystem::is_directory(folder, ec)) return refuse("is in a folder that does not exist (" + folder.string() + ")");
        // The WAL and its index live beside the file: the folder must take new files.
        if (::access(folder.c_str(), W_OK) != 0) return refuse("is in a read-only folder (" + folder.string() + ")");
    }

    sqlite3* db = nullptr;
    // CREATE makes the file only when stat reported ENOENT; every other stat failure has already
    // been refused.
    const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX;
    if (sqlite3_open_v2(path.c_str(), &db, flags, nullptr) != SQLITE_OK) {
        // A failed open can still return a handle that carries the reason; without one, memory ran
        // out. sqlite3_close on a null handle does nothing.
        const std::string reason = db ? reasonOf(db) : "out of memory";
        sqlite3_close(db);
        return refuse("cannot be opened: " + reason);
    }
    auto close = [&](const std::string& text) {
        sqlite3_close(db);
        return refuse(text);
    };
    sqlite3_busy_handler(db, waitForLock, nullptr);
    // With extended codes off, problem() and reasonOf() compare primary codes such as SQLITE_BUSY.
    sqlite3_extended_result_codes(db, 0);
    // Catches a file that opened read-only despite the READWRITE flag.
    if (sqlite3_db_readonly(db, "main") == 1) return close("is read-only");
    if (existing) {
        // Read before anything is written: another program's database stays untouched.
        int rc = SQLITE_OK;
        // An existing database with 0 tables, or one holding ledger_version, goes on. A database
        // with tables but no ledger_version is refused before any write.
        const std::string tables = single(db, "SELECT count(*) FROM sqlite_master WHERE type = 'table'", &rc);
        if (rc != SQLITE_OK) return close("cannot be read: " + reasonOf(db));
        const std::string ours = single(db, "SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name = 'ledger_version'", &rc);
        if (tables != "0" && ours != "1")
            return close("is an SQLite database of another program, not a capcode ledger; it was left as it is");
        // quick_check yields "ok" for a sound file; otherwise its first problem line goes into the
        // message.
        const std::string check = single(db, "PRAGMA quick_check", &rc);
        if (rc != SQLITE_OK || check != "ok") return close("is damaged (" + (check.empty() ? reasonOf(db) : check) + ")");
    }
    if (!memory) {
        int rc = SQLITE_OK;
        const std::string mode = single(db, "PRAGMA journal_mode=WAL", &rc);
        if (rc != SQLITE_OK || mode != "wal") return close("cannot be written: " + reasonOf(db));
    }
    // Both settings last only for this connection, so they are set on every open.
    if (sqlite3_exec(db, "PRAGMA synchronous=FULL; PRAGMA foreign_keys=ON", nullptr, nullptr, nullptr) != SQLITE_OK)
        return close("cannot be set up: " + reasonOf(db));
    return std::make_unique<SqliteLedger>(db, path);
}

}  // namespace ql480::platform
