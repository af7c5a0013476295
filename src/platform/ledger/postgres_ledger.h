#pragma once
// The capcode ledger on a PostgreSQL server that several stations share: SERIALIZABLE
// transactions run again from the start on a serialization failure or a deadlock, values always
// bound, a lost server reported as "the ledger cannot be reached" and reconnected to on the next
// transaction. A URI's password is never shown: not in name(), not in a relayed server text.
#include <memory>
#include <string>
#include <string_view>

#include "core/outcome.h"
#include "core/production/capcode_ledger.h"

namespace ql480::platform {

// True for a postgresql:// or postgres:// URI.
bool isPostgresUri(std::string_view where);

// Connects to the ledger on the server `uri` names. Refused with the reason when the server
// cannot be reached; nothing is written here (the schema is created by CapcodeLedger::open).
std::unique_ptr<LedgerDatabase> openPostgresLedger(const std::string& uri, Outcome& why);

// `uri` as it may be shown: the password (user:PASSWORD@ or a password= parameter) left out.
std::string uriWithoutPassword(const std::string& uri);

// `sql` with its `?` placeholders numbered `$1`, `$2` ... in order; a `?` inside a string
// literal, a quoted name or a comment is left as it is. `count` gets the number of placeholders.
std::string numberedPlaceholders(std::string_view sql, int* count = nullptr);

}  // namespace ql480::platform
