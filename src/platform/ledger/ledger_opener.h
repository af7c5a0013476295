#pragma once
// The site's capcode ledger: which one, and opening it whatever its engine.
#include <memory>
#include <string>

#include "core/outcome.h"
#include "core/production/capcode_ledger.h"

namespace ql480::platform {

// $XDG_DATA_HOME/ql480/ledger.sqlite ($HOME/.local/share when XDG_DATA_HOME is not set).
std::string defaultLedgerPath();

// Opens the ledger `where` names: a postgresql:// URI, else an SQLite file (its folder is created
// for the default ledger). Refused with the reason, nothing written, when it cannot be used.
std::unique_ptr<LedgerDatabase> openLedgerDatabase(const std::string& where, Outcome& why);

// Appends one production-log line (the header first when the file is new or empty), on the disk
// before it returns true.
bool appendLogLineDurably(const std::string& path, const std::string& line);

// A ledger's name as it may be shown: a URI's password is replaced by "***".
std::string shownLedgerName(const std::string& where);

}  // namespace ql480::platform
