#include "core/production/capcode_ledger.h"

#include "core/link/production_log.h"

namespace ql480 {

namespace {

// The schema, in SQL both engines read. `{id}` is replaced by the engine's key column.
const char* const kSchema[] = {
    "CREATE TABLE ledger_version (format TEXT NOT NULL, version INTEGER NOT NULL)",
    "CREATE TABLE sequence (id {id}, source TEXT NOT NULL, template TEXT NOT NULL, kind TEXT NOT NULL, "
    "increase1 INTEGER NOT NULL, increase2 INTEGER NOT NULL, start1 INTEGER NOT NULL, start2 INTEGER NOT NULL, "
    "template_capcode1 INTEGER NOT NULL, template_capcode2 INTEGER NOT NULL, list_name TEXT NOT NULL, "
    "created TEXT NOT NULL, UNIQUE (source, template))",
    "CREATE TABLE run (id {id}, sequence BIGINT NOT NULL REFERENCES sequence (id), started TEXT NOT NULL, "
    "ports TEXT NOT NULL, count INTEGER, ended TEXT, finished INTEGER NOT NULL DEFAULT 0, summary TEXT)",
    "CREATE TABLE pager (id {id}, sequence BIGINT NOT NULL REFERENCES sequence (id), slot BIGINT NOT NULL, "
    "run BIGINT NOT NULL REFERENCES run (id), board INTEGER NOT NULL, port TEXT NOT NULL, "
    "capcode1 INTEGER NOT NULL, capcode2 INTEGER NOT NULL, issued1 INTEGER NOT NULL, issued2 INTEGER NOT NULL, "
    "label TEXT NOT NULL, state TEXT NOT NULL, note TEXT NOT NULL, allocated TEXT NOT NULL, changed TEXT NOT NULL, "
    "logged INTEGER NOT NULL DEFAULT 0, UNIQUE (sequence, slot))",
    "CREATE TABLE capcode (capcode INTEGER PRIMARY KEY, pager BIGINT NOT NULL REFERENCES pager (id))",
    "CREATE TABLE event (id {id}, pager BIGINT NOT NULL REFERENCES pager (id), time TEXT NOT NULL, "
    "state TEXT NOT NULL, note TEXT NOT NULL)",
    "CREATE INDEX pager_state ON pager (state)",
    "CREATE INDEX pager_capcode1 ON pager (capcode1)",
    "CREATE INDEX pager_capcode2 ON pager (capcode2)",
};

}  // namespace

const char* slotStateName(SlotState state) {
    switch (state) {
    case SlotState::Allocated: return "allocated";
    case SlotState::Unknown: return "unknown";
    case SlotState::Verified: return "verified";
    case SlotState::Free: return "free";
    case SlotState::Skipped: return "skipped";
    }
    return "";
}

std::optional<SlotState> slotStateFromName(std::string_view name) {
    for (SlotState s : {SlotState::Allocated, SlotState::Unknown, SlotState::Verified, SlotState::Free, SlotState::Skipped})
        if (name == slotStateName(s)) return s;
    return std::nullopt;
}

PagerCapcodes LedgerPager::capcodes() const {
    PagerCapcodes c;
    c.capcode1 = capcode1;
    c.capcode2 = capcode2;
    c.label = label;
    return c;
}

CapcodeLedger::CapcodeLedger(LedgerDatabase& db, std::function<std::string()> now)
    : db_(db), now_(now ? std::move(now) : std::function<std::string()>(productionLogTime)) {}

}  // namespace ql480
