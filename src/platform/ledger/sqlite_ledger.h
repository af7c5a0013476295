#pragma once
// The capcode ledger in one SQLite file: WAL, full sync, a busy timeout so that several runs on
// one machine take turns. The file is checked before anything is written to it.
#include <memory>
#include <string>

#include "core/outcome.h"
#include "core/production/capcode_ledger.h"

namespace ql480::platform {

// Opens (or creates) the SQLite ledger at `path` (":memory:" for one that lives in memory).
// Refused with the reason, nothing written, when `path` is a folder, a FIFO or a device, a
// file that is not an SQLite database, an SQLite database of another program, a damaged
// database, or a file or folder the ledger cannot write.
std::unique_ptr<LedgerDatabase> openSqliteLedger(const std::string& path, Outcome& why);

}  // namespace ql480::platform
