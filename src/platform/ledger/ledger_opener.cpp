/*
 * Decides where the capcode ledger lives and opens it with the PostgreSQL or the SQLite opener,
 * chosen by the form of the name. It also appends production-log lines that are on the disk before
 * success is reported. openLedgerDatabase creates a folder only for the defaultLedgerPath file,
 * and shownLedgerName hides a URI's password for display.
 */
#include "platform/ledger/ledger_opener.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>

#include "core/link/production_log.h"
#include "platform/files/durable_files.h"

#include "platform/ledger/postgres_ledger.h"
#include "platform/ledger/sqlite_ledger.h"

namespace ql480::platform {

std::string defaultLedgerPath() {
    std::filesystem::path base;
    // XDG_DATA_HOME counts only as an absolute path. HOME=/home/op with XDG_DATA_HOME unset gives
    // /home/op/.local/share/ql480/ledger.sqlite, and with neither set the ledger sits in the
    // current folder.
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg == '/') base = xdg;
    else if (const char* home = std::getenv("HOME"); home && *home) base = std::filesystem::path(home) / ".local/share";
    else base = ".";
    return (base / "ql480" / "ledger.sqlite").string();
}

bool appendLogLineDurably(const std::string& path, const std::string& line) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NONBLOCK, 0644);
    if (fd < 0) return false;
    struct stat st{};
    // Freshness is read after the open, so a file just created and an existing empty one both get
    // the header. When fstat fails, st stays zeroed: no header and no sync.
    const bool fresh = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size == 0;
    const std::string text = (fresh ? std::string(kProductionLogHeader) + "\n" : std::string()) + line + "\n";
    bool ok = true;
    for (std::size_t done = 0; ok && done < text.size();) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        // A signal before any byte is retried; a zero or failed write ends the loop as a failure,
        // and a short write resumes at done.
        if (n < 0 && errno == EINTR) continue;
        ok = n > 0;
        if (ok) done += static_cast<std::size_t>(n);
    }
    // A regular file is synced; a device (/dev/null) has nothing to keep.
    if (ok && S_ISREG(st.st_mode)) ok = syncDescriptor(fd) && (!fresh || syncPath(std::filesystem::absolute(path).parent_path().string()));
    ::close(fd);
    return ok;
}

std::string shownLedgerName(const std::string& where) {
    return isPostgresUri(where) ? uriWithoutPassword(where) : where;
}

std::unique_ptr<LedgerDatabase> openLedgerDatabase(const std::string& where, Outcome& why) {
    if (isPostgresUri(where)) return openPostgresLedger(where, why);
    // Errors from create_directories are ignored here; a missing folder is refused later by
    // openSqliteLedger's folder check.
    if (where == defaultLedgerPath()) {
        std::error_code ec;
        std::filesystem::create_directories(std::filesystem::path(where).parent_path(), ec);
    }
    return openSqliteLedger(where, why);
}

}  // namespace ql480::platform
