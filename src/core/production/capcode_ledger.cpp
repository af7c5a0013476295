/*
 * Keeps a SQL record of which capcodes went to which pagers during production, so that a capcode
 * is not issued twice. A sequence ties a capcode source to a template, and a run is one writing
 * session from a sequence. Each pager row is one numbered slot of a sequence with a state, and the
 * capcode table holds one row per claimed capcode under its primary key. bindRun finds or creates
 * the sequence and run, allocate takes the next slot, and the marking methods move slots between
 * states, each move adding an event row. Writes go through db_.inTurn, reads through db_.read, and
 * schema setup through db_.transaction.
 */
#include "core/production/capcode_ledger.h"

#include <algorithm>
#include <sstream>

#include "core/link/production_log.h"
#include "core/messages.h"
#include "core/production/run_journal.h"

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

// These texts are what pager.state and event.state hold. The SQL in this file compares against the
// same literals ('free', 'unknown', 'verified', 'allocated'), so the two must stay in step. A
// value outside the enum gives an empty text.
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

// Tries each state's name in turn. Any other text, including an empty one, gives nullopt.
std::optional<SlotState> slotStateFromName(std::string_view name) {
    for (SlotState s : {SlotState::Allocated, SlotState::Unknown, SlotState::Verified, SlotState::Free, SlotState::Skipped})
        if (name == slotStateName(s)) return s;
    return std::nullopt;
}

// Both capcodes are set from the row whatever issued1 and issued2 say. An unissued capcode
// therefore carries the template capcode that allocate stored in its place.
PagerCapcodes LedgerPager::capcodes() const {
    PagerCapcodes c;
    c.capcode1 = capcode1;
    c.capcode2 = capcode2;
    c.label = label;
    return c;
}

// An empty clock falls back to productionLogTime. Each method reads the clock once before its
// turn, so every row and event that one call writes carries the same time.
CapcodeLedger::CapcodeLedger(LedgerDatabase& db, std::function<std::string()> now)
    : db_(db), now_(now ? std::move(now) : std::function<std::string()>(productionLogTime)) {}

namespace {

// Reads an integer column whether the engine returns it as a number or as text. Text that is not a
// number, and NULL, both read as 0.
std::int64_t i64(const LedgerValue& v) {
    if (const auto* n = std::get_if<std::int64_t>(&v)) return *n;
    if (const auto* t = std::get_if<std::string>(&v)) return std::atoll(t->c_str());
    return 0;
}
// Integers come back as decimal text, and NULL comes back as an empty text.
std::string str(const LedgerValue& v) {
    if (const auto* t = std::get_if<std::string>(&v)) return *t;
    if (const auto* n = std::get_if<std::int64_t>(&v)) return std::to_string(*n);
    return {};
}
bool isNull(const LedgerValue& v) { return std::holds_alternative<std::monostate>(v); }

// Through the const char* overload, literals and slotStateName results go in as text values.
LedgerValue val(std::int64_t n) { return LedgerValue(n); }
LedgerValue val(const std::string& t) { return LedgerValue(t); }
LedgerValue val(const char* t) { return LedgerValue(std::string(t)); }

// The column order here is the index order pagerFrom reads, 0 to 16, with the template key joined
// from the sequence. The trailing space lets callers append a JOIN or WHERE directly.
constexpr char kPagerColumns[] =
    "SELECT p.id, p.sequence, p.slot, p.run, p.board, p.port, p.capcode1, p.capcode2, p.issued1, p.issued2, "
    "p.label, p.state, p.note, p.allocated, p.changed, p.logged, s.template FROM pager p "
    "JOIN sequence s ON s.id = p.sequence ";

// A state text that is not one of slotStateName's reads as Unknown.
LedgerPager pagerFrom(const LedgerRow& r) {
    LedgerPager p;
    p.id = i64(r[0]);
    p.sequence = i64(r[1]);
    p.slot = i64(r[2]);
    p.run = i64(r[3]);
    p.board = static_cast<int>(i64(r[4]));
    p.port = str(r[5]);
    p.capcode1 = static_cast<std::int32_t>(i64(r[6]));
    p.capcode2 = static_cast<std::int32_t>(i64(r[7]));
    p.issued1 = i64(r[8]) != 0;
    p.issued2 = i64(r[9]) != 0;
    p.label = str(r[10]);
    p.state = slotStateFromName(str(r[11])).value_or(SlotState::Unknown);
    p.note = str(r[12]);
    p.allocated = str(r[13]);
    p.changed = str(r[14]);
    p.logged = i64(r[15]) != 0;
    p.templateKey = str(r[16]);
    return p;
}

// The refusal carries the engine's own error text with the default Exclamation icon.
Outcome failed(LedgerStatements& st) { return Outcome::refused(st.error()); }

// Runs one statement; a failure carries the engine's text.
#define LEDGER_RUN(st, ...)                          \
    do {                                             \
        if (!(st).run(__VA_ARGS__)) return failed(st); \
    } while (0)

// Every new slot and every state change adds one event row. A slot's history therefore survives
// when allocate later overwrites its pager row.
Outcome recordEvent(LedgerStatements& st, std::int64_t pager, const std::string& time, SlotState state,
                    const std::string& note) {
    LEDGER_RUN(st, "INSERT INTO event (pager, time, state, note) VALUES (?, ?, ?, ?)",
               {val(pager), val(time), val(slotStateName(state)), val(note)});
    return Outcome::done();
}

// Moves pager `id` from one of `from` to `to`; refused (with `refusal`) when it is in none of them.
Outcome moveState(LedgerStatements& st, std::int64_t id, std::initializer_list<SlotState> from, SlotState to,
                  const std::string& time, const std::string* note, const std::string& refusal) {
    std::vector<LedgerRow> rows;
    LEDGER_RUN(st, "SELECT state FROM pager WHERE id = ?", {val(id)}, &rows);
    // There is no pager row with this id.
    if (rows.empty()) return Outcome::refused(msg::noPagerSlot(id));
    const auto now = slotStateFromName(str(rows[0][0]));
    // A stored state that no longer parses, or one outside `from`, refuses without any change and
    // names the state found.
    if (!now || std::find(from.begin(), from.end(), *now) == from.end())
        return Outcome::refused(msg::slotStateRefused(refusal, str(rows[0][0])));
    // With no note the stored note is kept; markVerified passes an empty note to clear it.
    if (note) {
        LEDGER_RUN(st, "UPDATE pager SET state = ?, changed = ?, note = ? WHERE id = ?",
                   {val(slotStateName(to)), val(time), val(*note), val(id)});
    } else {
        LEDGER_RUN(st, "UPDATE pager SET state = ?, changed = ? WHERE id = ?", {val(slotStateName(to)), val(time), val(id)});
    }
    // Freeing hands the capcodes back. Once their capcode rows are gone, allocate's held check no
    // longer sees them, so a later slot may issue them again.
    if (to == SlotState::Free) LEDGER_RUN(st, "DELETE FROM capcode WHERE pager = ?", {val(id)});
    return recordEvent(st, id, time, to, note ? *note : std::string());
}

// Marks the log lines of `pagers` written, inside the caller's transaction.
Outcome markLoggedIn(LedgerStatements& st, const std::vector<std::int64_t>& pagers) {
    // Each id gets its own UPDATE. An empty list runs nothing, and an id with no row changes
    // nothing without refusing.
    for (std::int64_t id : pagers) LEDGER_RUN(st, "UPDATE pager SET logged = 1 WHERE id = ?", {val(id)});
    return Outcome::done();
}

// Reads columns 1-3 of the holder row: its allocated time, state and port.
std::string issuedText(const LedgerRow& holder) {
    // holder: pager id, allocated time, state, port, template
    return msg::capcodeIssuedWhen(str(holder[1]), str(holder[2]), str(holder[3]));
}

}  // namespace

// A database with no tables gets the whole schema and one version row. A database that has tables
// must hold ledger_version with exactly one row of format kFormat, and a version newer than
// kSchemaVersion is refused. Older or equal versions are accepted as they are.
Outcome CapcodeLedger::open() {
    return db_.transaction([&](LedgerStatements& st) -> Outcome {
        std::vector<std::string> tables;
        if (!st.tableNames(tables)) return failed(st);
        if (tables.empty()) {
            for (const char* statement : kSchema) {
                std::string sql = statement;
                // Replaces every `{id}` with the engine's key column text, searching again after
                // each replacement until none is left.
                for (std::size_t at; (at = sql.find("{id}")) != std::string::npos;) sql.replace(at, 4, db_.idColumn());
                LEDGER_RUN(st, sql, {});
            }
            LEDGER_RUN(st, "INSERT INTO ledger_version (format, version) VALUES (?, ?)",
                       {val(kFormat), val(std::int64_t{kSchemaVersion})});
            return Outcome::done();
        }
        if (std::find(tables.begin(), tables.end(), "ledger_version") == tables.end())
            return Outcome::refused(msg::notALedger(db_.name()));
        std::vector<LedgerRow> rows;
        LEDGER_RUN(st, "SELECT format, version FROM ledger_version", {}, &rows);
        if (rows.size() != 1 || str(rows[0][0]) != kFormat)
            return Outcome::refused(msg::notALedger(db_.name()));
        if (i64(rows[0][1]) > kSchemaVersion)
            return Outcome::refused(msg::ledgerTooNew(db_.name(), str(rows[0][1]), kSchemaVersion));
        return Outcome::done();
    });
}

// Picks the sequence in up to three steps. For an Increase source that starts from the template,
// it takes the newest increase sequence of that template issuing the same capcodes, whatever that
// sequence's start. Otherwise it takes the sequence with exactly this description and template,
// which the schema keeps unique. Failing both, it creates a new sequence.
Outcome CapcodeLedger::bindRun(const RunBinding& b, LedgerRun& out) {
    const std::string time = now_();
    return db_.inTurn([&](LedgerStatements& st) -> Outcome {
        out = LedgerRun{};
        out.source = b.source;
        out.templateKey = b.templateKey;
        std::vector<LedgerRow> rows;
        const bool increase = b.source.kind() == CapcodeSource::Kind::Increase;
        const std::string description = b.source.describe();
        const auto flags = CapcodeSource::increaseFromDescription(description);
        // A description naming capcode1= or capcode2= is taken to mean the series issues that
        // capcode. These flags are stored and matched as 0 or 1.
        const bool inc1 = description.find("capcode1=") != std::string::npos;
        const bool inc2 = description.find("capcode2=") != std::string::npos;
        if (increase && b.startFromTemplate) {
            LEDGER_RUN(st,
                       "SELECT id, source, template_capcode1, template_capcode2 FROM sequence WHERE template = ? AND "
                       "kind = 'increase' AND increase1 = ? AND increase2 = ? ORDER BY id DESC LIMIT 1",
                       {val(b.templateKey), val(std::int64_t{inc1}), val(std::int64_t{inc2})}, &rows);
        }
        if (rows.empty())
            LEDGER_RUN(st,
                       "SELECT id, source, template_capcode1, template_capcode2 FROM sequence WHERE source = ? AND "
                       "template = ?",
                       {val(description), val(b.templateKey)}, &rows);
        if (rows.empty()) {
            const char* kind = increase ? "increase" : b.source.kind() == CapcodeSource::Kind::List ? "list" : "fixed";
            std::int64_t s1 = 0, s2 = 0;
            // For an increase source, the first item's capcodes are stored as the start; every
            // other kind stores 0.
            if (flags) {
                const auto first = flags->item(0);
                s1 = first && first->capcode1 ? *first->capcode1 : 0;
                s2 = first && first->capcode2 ? *first->capcode2 : 0;
            }
            LEDGER_RUN(st,
                       "INSERT INTO sequence (source, template, kind, increase1, increase2, start1, start2, "
                       "template_capcode1, template_capcode2, list_name, created) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?) "
                       "RETURNING id, source, template_capcode1, template_capcode2",
                       {val(description), val(b.templateKey), val(kind), val(std::int64_t{inc1}), val(std::int64_t{inc2}),
                        val(s1), val(s2), val(std::int64_t{b.templateCapcode1}), val(std::int64_t{b.templateCapcode2}),
                        val(std::string()), val(time)},
                       &rows);
            // RETURNING gives the new row in the same columns as the SELECTs above, so all three
            // paths continue from rows[0].
            if (rows.empty()) return Outcome::refused(msg::ledgerDidNot(db_.name(), "create the sequence"));
        }
        out.sequence = i64(rows[0][0]);
        if (increase) {
            // An existing increase sequence keeps the series recorded in it. A run bound to it
            // therefore continues that series, not the one just described.
            if (const auto recorded = CapcodeSource::increaseFromDescription(str(rows[0][1]))) out.source = *recorded;
        }
        // The template capcodes are the ones stored with the sequence, which for an existing
        // sequence may differ from b's.
        out.templateCapcode1 = static_cast<std::int32_t>(i64(rows[0][2]));
        out.templateCapcode2 = static_cast<std::int32_t>(i64(rows[0][3]));

        rows.clear();
        LEDGER_RUN(st, "SELECT id, finished FROM run WHERE sequence = ? ORDER BY id DESC LIMIT 1", {val(out.sequence)}, &rows);
        // When no count is given, NULL is stored.
        const LedgerValue count = b.count ? val(std::int64_t{*b.count}) : LedgerValue();
        // The sequence's newest run is resumed if it is unfinished: its ports and count are
        // replaced and its end time is cleared. A finished run, or no run at all, leads to a new
        // run.
        if (!rows.empty() && i64(rows[0][1]) == 0) {
            out.id = i64(rows[0][0]);
            out.resumed = true;
            LEDGER_RUN(st, "UPDATE run SET ports = ?, count = ?, ended = NULL WHERE id = ?",
                       {val(b.ports), count, val(out.id)});
        } else {
            rows.clear();
            LEDGER_RUN(st, "INSERT INTO run (sequence, started, ports, count) VALUES (?, ?, ?, ?) RETURNING id",
                       {val(out.sequence), val(time), val(b.ports), count}, &rows);
            if (rows.empty()) return Outcome::refused(msg::ledgerDidNot(db_.name(), "create the run"));
            out.id = i64(rows[0][0]);
        }
        return Outcome::done();
    });
}

// Marking the logged lines and closing the run happen in one turn. finished is stored as 0 or 1,
// and only a run left at 0 can be resumed by bindRun.
Outcome CapcodeLedger::endRun(std::int64_t run, bool finished, const std::string& summary,
                             const std::vector<std::int64_t>& logged) {
    const std::string time = now_();
    return db_.inTurn([&](LedgerStatements& st) -> Outcome {
        if (const Outcome o = markLoggedIn(st, logged); !o.ok) return o;
        LEDGER_RUN(st, "UPDATE run SET ended = ?, finished = ?, summary = ? WHERE id = ?",
                   {val(time), val(std::int64_t{finished}), val(summary), val(run)});
        return Outcome::done();
    });
}

// Looks among the 64 newest increase sequences of the template that issue the same capcodes as
// `next`. It wants one whose next pager would carry exactly `next`'s capcodes, and leaves source
// empty when none does. Nothing is written.
Outcome CapcodeLedger::sequenceGoingOnWith(const std::string& templateKey, const PagerCapcodes& next,
                                          std::optional<CapcodeSource>& source) {
    return db_.read([&](LedgerStatements& st) -> Outcome {
        source.reset();
        std::vector<LedgerRow> sequences;
        // The newest first: a series typed anew starts another sequence of the same template.
        LEDGER_RUN(st,
                   "SELECT id, source FROM sequence WHERE template = ? AND kind = 'increase' AND increase1 = ? AND "
                   "increase2 = ? ORDER BY id DESC LIMIT 64",
                   {val(templateKey), val(std::int64_t{next.capcode1.has_value()}),
                    val(std::int64_t{next.capcode2.has_value()})},
                   &sequences);
        for (const LedgerRow& row : sequences) {
            const auto recorded = CapcodeSource::increaseFromDescription(str(row[1]));
            if (!recorded) continue;
            // The slot allocate() hands out next: the lowest free one, else a new one.
            std::vector<LedgerRow> rows;
            LEDGER_RUN(st, "SELECT slot FROM pager WHERE sequence = ? AND state = 'free' ORDER BY slot LIMIT 1",
                       {row[0]}, &rows);
            std::int64_t slot = 0;
            if (!rows.empty()) {
                slot = i64(rows[0][0]);
            } else {
                LEDGER_RUN(st, "SELECT MAX(slot) FROM pager WHERE sequence = ?", {row[0]}, &rows);
                // With no free slot, the next slot is one past the highest, or 0 for a sequence
                // without pagers. For example, slots 0-4 all verified give slot 5, and the
                // sequence matches when item 5 of its series equals `next`.
                slot = rows.empty() || isNull(rows[0][0]) ? 0 : i64(rows[0][0]) + 1;
            }
            auto gives = [&](std::int64_t s) {
                const auto item = recorded->item(s);
                return item && item->capcode1 == next.capcode1 && item->capcode2 == next.capcode2;
            };
            // Binding to a sequence settles its outcomes still to be learned by reading the pager
            // in the board: only the one whose capcodes the window shows can still be there.
            rows.clear();
            LEDGER_RUN(st, "SELECT slot FROM pager WHERE sequence = ? AND state IN ('unknown', 'allocated')", {row[0]},
                       &rows);
            // Two or more slots still awaiting an outcome rule the sequence out, and so does a
            // single one that would not carry `next`. Exactly one matching pending slot accepts
            // the sequence; with none pending, the next slot must match.
            if (rows.size() > 1 || (rows.size() == 1 && !gives(i64(rows[0][0])))) continue;
            if (rows.size() == 1 || gives(slot)) {
                source = *recorded;
                return Outcome::done();
            }
        }
        return Outcome::done();
    });
}

// Takes the next slot of the run's sequence and records it, passing over slots whose capcodes are
// held elsewhere. out holds no pager when the count is reached or pending, or when the source has
// no item for the slot.
Outcome CapcodeLedger::allocate(const LedgerRun& run, int board, const std::string& port, Allocation& out,
                                const AllocateOptions& options) {
    const std::string time = now_();
    return db_.inTurn([&](LedgerStatements& st) -> Outcome {
        out = Allocation{};
        // Log lines that the caller has already written are marked in the same turn as the
        // allocation.
        if (const Outcome o = markLoggedIn(st, options.logged); !o.ok) return o;
        // Allocations of one sequence take turns (a row lock where the engine has them).
        LEDGER_RUN(st, "UPDATE sequence SET created = created WHERE id = ?", {val(run.sequence)});
        if (options.count) {
            // Pagers whose outcome may still be verified count with those verified: the run never
            // writes past its count.
            std::vector<LedgerRow> rows;
            // Only this run's pagers count, and Allocated pagers do not count at all.
            LEDGER_RUN(st,
                       "SELECT state, COUNT(*) FROM pager WHERE sequence = ? AND run = ? AND state IN "
                       "('verified', 'unknown') GROUP BY state",
                       {val(run.sequence), val(run.id)}, &rows);
            std::int64_t verified = 0, unknown = 0;
            for (const LedgerRow& r : rows) (str(r[0]) == "verified" ? verified : unknown) = i64(r[1]);
            // With a count of 10, for example: 10 verified reach it; 8 verified and 2 unknown
            // leave it pending until those outcomes are known; 8 verified and 1 unknown allow
            // another allocation.
            if (verified >= *options.count) {
                out.countReached = true;
                return Outcome::done();
            }
            if (verified + unknown >= *options.count) {
                out.countPending = true;
                return Outcome::done();
            }
        }
        for (;;) {
            std::vector<LedgerRow> rows;
            std::optional<std::int64_t> reuse;
            std::int64_t slot = 0;
            // The lowest free slot is reused before a new slot is opened past the highest.
            LEDGER_RUN(st, "SELECT id, slot FROM pager WHERE sequence = ? AND state = 'free' ORDER BY slot LIMIT 1",
                       {val(run.sequence)}, &rows);
            if (!rows.empty()) {
                reuse = i64(rows[0][0]);
                slot = i64(rows[0][1]);
            } else {
                LEDGER_RUN(st, "SELECT MAX(slot) FROM pager WHERE sequence = ?", {val(run.sequence)}, &rows);
                slot = rows.empty() || isNull(rows[0][0]) ? 0 : i64(rows[0][0]) + 1;
            }
            const auto item = run.source.item(slot);
            // A slot past the source's end returns without a pager, reporting why the source ended
            // and whether a limit was passed.
            if (!item) {
                out.endReason = run.source.endReason(slot);
                out.pastLimit = run.source.pastLimit(slot);
                return Outcome::done();
            }
            LedgerPager p;
            p.sequence = run.sequence;
            p.slot = slot;
            p.run = run.id;
            p.board = board;
            p.port = port;
            // A capcode the item does not set is not issued. The template capcode is stored in its
            // place and is never claimed in the capcode table.
            p.issued1 = item->capcode1.has_value();
            p.issued2 = item->capcode2.has_value();
            p.capcode1 = item->capcode1.value_or(run.templateCapcode1);
            p.capcode2 = item->capcode2.value_or(run.templateCapcode2);
            p.label = item->label;
            p.state = SlotState::Allocated;
            p.allocated = p.changed = time;
            p.templateKey = run.templateKey;

            // A capcode another slot holds is skipped and named, never issued again.
            std::string held;
            // Each issued capcode is looked up in turn, and the first one held by another pager
            // settles the skip text.
            for (int k = 0; k < 2 && held.empty(); ++k) {
                if (!(k == 0 ? p.issued1 : p.issued2)) continue;
                const std::int32_t c = k == 0 ? p.capcode1 : p.capcode2;
                rows.clear();
                LEDGER_RUN(st,
                           "SELECT p.id, p.allocated, p.state, p.port FROM capcode c JOIN pager p ON p.id = c.pager "
                           "WHERE c.capcode = ?",
                           {val(std::int64_t{c})}, &rows);
                if (!rows.empty())
                    held = msg::capcodeSkipped(capcodeDigits(c), issuedText(rows[0]));
            }
            // The same capcode issued as both capcode1 and capcode2 is skipped as well.
            if (held.empty() && p.issued1 && p.issued2 && p.capcode1 == p.capcode2)
                held = msg::capcodeBothOfOnePager(capcodeDigits(p.capcode1));
            // options.spent records the slot straight as Unknown instead of Allocated.
            p.state = !held.empty() ? SlotState::Skipped : options.spent ? SlotState::Unknown : SlotState::Allocated;
            p.note = held;
            // These values follow the column order of the UPDATE below, and of the INSERT after
            // its sequence and slot. Reordering one list without the other would mix up the
            // columns.
            const std::vector<LedgerValue> values = {
                val(run.id), val(std::int64_t{board}), val(port), val(std::int64_t{p.capcode1}), val(std::int64_t{p.capcode2}),
                val(std::int64_t{p.issued1}), val(std::int64_t{p.issued2}), val(p.label), val(slotStateName(p.state)),
                val(p.note), val(time), val(time)};
            rows.clear();
            // A reused row is overwritten in full, and its logged flag is reset.
            if (reuse) {
                std::vector<LedgerValue> v = values;
                v.push_back(val(*reuse));
                LEDGER_RUN(st,
                           "UPDATE pager SET run = ?, board = ?, port = ?, capcode1 = ?, capcode2 = ?, issued1 = ?, "
                           "issued2 = ?, label = ?, state = ?, note = ?, allocated = ?, changed = ?, logged = 0 "
                           "WHERE id = ? RETURNING id",
                           v, &rows);
            } else {
                std::vector<LedgerValue> v = {val(run.sequence), val(slot)};
                v.insert(v.end(), values.begin(), values.end());
                LEDGER_RUN(st,
                           "INSERT INTO pager (sequence, slot, run, board, port, capcode1, capcode2, issued1, issued2, "
                           "label, state, note, allocated, changed) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?) "
                           "RETURNING id",
                           v, &rows);
            }
            if (rows.empty()) return Outcome::refused(msg::ledgerDidNot(db_.name(), "record the pager slot"));
            p.id = i64(rows[0][0]);
            if (const Outcome o = recordEvent(st, p.id, time, p.state, p.note); !o.ok) return o;
            if (!held.empty()) {
                out.skipped.push_back(held);
                // The skipped slot is no longer free. The next pass therefore takes the next free
                // slot or one past the new highest, and the loop ends at the first slot that is
                // not skipped or at the source's end.
                continue;
            }
            for (int k = 0; k < 2; ++k) {
                if (!(k == 0 ? p.issued1 : p.issued2)) continue;
                const std::int32_t c = k == 0 ? p.capcode1 : p.capcode2;
                // The key on `capcode` is what keeps it unique, whoever else allocates at the same time.
                LEDGER_RUN(st, "INSERT INTO capcode (capcode, pager) VALUES (?, ?)", {val(std::int64_t{c}), val(p.id)});
            }
            out.pager = p;
            return Outcome::done();
        }
    });
}

// Moves a slot from Allocated to Unknown and keeps its note; any other state is refused.
Outcome CapcodeLedger::markSpent(std::int64_t pager) {
    const std::string time = now_();
    return db_.inTurn([&](LedgerStatements& st) {
        return moveState(st, pager, {SlotState::Allocated}, SlotState::Unknown, time, nullptr,
                         msg::kSlotNotAllocated);
    });
}

// Moves a slot from Unknown to Verified and clears its note. The capcode rows stay, so the
// capcodes remain claimed.
Outcome CapcodeLedger::markVerified(std::int64_t pager) {
    const std::string time = now_();
    return db_.inTurn([&](LedgerStatements& st) {
        const std::string none;
        return moveState(st, pager, {SlotState::Unknown}, SlotState::Verified, time, &none,
                         msg::kSlotNotBeingWritten);
    });
}

// Moves a slot from Allocated or Unknown to Free, with the reason as its note; its capcode rows
// are deleted with it.
Outcome CapcodeLedger::free(std::int64_t pager, const std::string& reason) {
    const std::string time = now_();
    return db_.inTurn([&](LedgerStatements& st) {
        return moveState(st, pager, {SlotState::Allocated, SlotState::Unknown}, SlotState::Free, time, &reason,
                         msg::kSlotCannotBeFreed);
    });
}

// The slot stays Unknown, but its note and change time are replaced and an event is recorded. It
// is refused unless the slot is Unknown.
Outcome CapcodeLedger::noteFailure(std::int64_t pager, const std::string& failure) {
    const std::string time = now_();
    return db_.inTurn([&](LedgerStatements& st) {
        return moveState(st, pager, {SlotState::Unknown}, SlotState::Unknown, time, &failure,
                         msg::kSlotNotBeingWritten);
    });
}

// An empty list returns at once without opening a turn.
Outcome CapcodeLedger::markLogged(const std::vector<std::int64_t>& pagers) {
    if (pagers.empty()) return Outcome::done();
    return db_.inTurn([&](LedgerStatements& st) { return markLoggedIn(st, pagers); });
}

// Frees the slot holding `capcode`, but only while its outcome is Unknown. `released` receives the
// pager as it was before the move.
Outcome CapcodeLedger::release(std::int32_t capcode, LedgerPager* released) {
    const std::string time = now_();
    return db_.inTurn([&](LedgerStatements& st) -> Outcome {
        std::vector<LedgerRow> rows;
        LEDGER_RUN(st, std::string(kPagerColumns) + "JOIN capcode c ON c.pager = p.id WHERE c.capcode = ?",
                   {val(std::int64_t{capcode})}, &rows);
        if (rows.empty() || pagerFrom(rows[0]).state != SlotState::Unknown)
            return Outcome::refused(msg::nothingToRelease(capcodeDigits(capcode), db_.name()));
        const LedgerPager p = pagerFrom(rows[0]);
        if (released) *released = p;
        const std::string why = msg::kReleasedByOperator;
        // The state was checked just above in the same turn, so no refusal text is passed on.
        return moveState(st, p.id, {SlotState::Unknown}, SlotState::Free, time, &why, "");
    });
}

// Matches the pager columns, not the capcode table. It therefore also finds freed and skipped
// slots, and slots storing the capcode only as a template capcode, newest first.
Outcome CapcodeLedger::find(std::int32_t capcode, std::vector<LedgerPager>& out) {
    return db_.read([&](LedgerStatements& st) -> Outcome {
        out.clear();
        std::vector<LedgerRow> rows;
        LEDGER_RUN(st, std::string(kPagerColumns) + "WHERE p.capcode1 = ? OR p.capcode2 = ? ORDER BY p.id DESC",
                   {val(std::int64_t{capcode}), val(std::int64_t{capcode})}, &rows);
        for (const LedgerRow& r : rows) out.push_back(pagerFrom(r));
        return Outcome::done();
    });
}

// out is also nullopt when the read leaves the list empty.
Outcome CapcodeLedger::verifiedHolder(std::int32_t capcode, std::optional<LedgerPager>& out) {
    std::vector<std::optional<LedgerPager>> holders;
    const Outcome o = verifiedHolders({capcode}, holders);
    out = holders.empty() ? std::nullopt : holders[0];
    return o;
}

// Runs one lookup per capcode. out has one entry per input, in the same order, left empty where no
// verified pager holds that capcode in the capcode table.
Outcome CapcodeLedger::verifiedHolders(const std::vector<std::int32_t>& capcodes,
                                       std::vector<std::optional<LedgerPager>>& out) {
    return db_.read([&](LedgerStatements& st) -> Outcome {
        out.assign(capcodes.size(), std::nullopt);
        for (std::size_t i = 0; i < capcodes.size(); ++i) {
            std::vector<LedgerRow> rows;
            LEDGER_RUN(st,
                       std::string(kPagerColumns) + "JOIN capcode c ON c.pager = p.id WHERE c.capcode = ? AND p.state = 'verified'",
                       {val(std::int64_t{capcodes[i]})}, &rows);
            if (!rows.empty()) out[i] = pagerFrom(rows[0]);
        }
        return Outcome::done();
    });
}

// In this file capcode rows are written only for Allocated, Unknown and Verified pagers and are
// deleted on freeing. out is the holder in any of those states.
Outcome CapcodeLedger::claimant(std::int32_t capcode, std::optional<LedgerPager>& out) {
    return db_.read([&](LedgerStatements& st) -> Outcome {
        out.reset();
        std::vector<LedgerRow> rows;
        LEDGER_RUN(st, std::string(kPagerColumns) + "JOIN capcode c ON c.pager = p.id WHERE c.capcode = ?",
                   {val(std::int64_t{capcode})}, &rows);
        if (!rows.empty()) out = pagerFrom(rows[0]);
        return Outcome::done();
    });
}

// Both ends are included, and the result is in ascending order.
Outcome CapcodeLedger::claimedBetween(std::int32_t first, std::int32_t last, std::vector<std::int32_t>& out) {
    return db_.read([&](LedgerStatements& st) -> Outcome {
        out.clear();
        std::vector<LedgerRow> rows;
        LEDGER_RUN(st, "SELECT capcode FROM capcode WHERE capcode >= ? AND capcode <= ? ORDER BY capcode",
                   {val(std::int64_t{first}), val(std::int64_t{last})}, &rows);
        for (const LedgerRow& r : rows) out.push_back(static_cast<std::int32_t>(i64(r[0])));
        return Outcome::done();
    });
}

Outcome CapcodeLedger::list(const LedgerFilter& filter, std::vector<LedgerPager>& out) {
    return db_.read([&](LedgerStatements& st) -> Outcome {
        out.clear();
        // '1 = 1' lets each filter append its own AND clause.
        std::string sql = std::string(kPagerColumns) + "WHERE 1 = 1";
        std::vector<LedgerValue> values;
        if (filter.unknownOnly) sql += " AND p.state = 'unknown'";
        if (filter.run) {
            sql += " AND p.run = ?";
            values.push_back(val(*filter.run));
        }
        sql += " ORDER BY p.id";
        std::vector<LedgerRow> rows;
        LEDGER_RUN(st, sql, values, &rows);
        for (const LedgerRow& r : rows) out.push_back(pagerFrom(r));
        return Outcome::done();
    });
}

// All slots of the sequence are read in slot order and filtered in code. An empty states list
// gives an empty result.
Outcome CapcodeLedger::slotsOf(std::int64_t sequence, std::vector<SlotState> states, std::vector<LedgerPager>& out) {
    return db_.read([&](LedgerStatements& st) -> Outcome {
        out.clear();
        std::vector<LedgerRow> rows;
        LEDGER_RUN(st, std::string(kPagerColumns) + "WHERE p.sequence = ? ORDER BY p.slot", {val(sequence)}, &rows);
        for (const LedgerRow& r : rows) {
            LedgerPager p = pagerFrom(r);
            if (std::find(states.begin(), states.end(), p.state) != states.end()) out.push_back(std::move(p));
        }
        return Outcome::done();
    });
}

// out is 0 when no count row comes back.
Outcome CapcodeLedger::verifiedInRun(std::int64_t run, int& out) {
    return db_.read([&](LedgerStatements& st) -> Outcome {
        std::vector<LedgerRow> rows;
        LEDGER_RUN(st, "SELECT COUNT(*) FROM pager WHERE run = ? AND state = 'verified'", {val(run)}, &rows);
        out = rows.empty() ? 0 : static_cast<int>(i64(rows[0][0]));
        return Outcome::done();
    });
}

// Records a run journal as a new sequence and run, with one pager row per journal item. The
// journal is parsed before the ledger is touched, and a parse refusal is returned as it is.
Outcome CapcodeLedger::importJournal(const std::string& text, const std::string& journalName,
                                     const std::string& templateKey, int& imported) {
    imported = 0;
    RunJournal journal;
    if (const Outcome o = journal.read(text, journalName); !o.ok) return o;
    const std::string time = now_();
    const std::string description = journal.source();
    const auto increase = CapcodeSource::increaseFromDescription(description);
    return db_.inTurn([&](LedgerStatements& st) -> Outcome {
        std::vector<LedgerRow> rows;
        const bool inc1 = description.find("capcode1=") != std::string::npos;
        const bool inc2 = description.find("capcode2=") != std::string::npos;
        std::int64_t s1 = 0, s2 = 0;
        if (increase) {
            const auto first = increase->item(0);
            s1 = first && first->capcode1 ? *first->capcode1 : 0;
            s2 = first && first->capcode2 ? *first->capcode2 : 0;
        }
        // The kind is increase when the description parses as one, list when it starts with
        // 'list', and fixed otherwise.
        const std::string kind = increase ? "increase" : description.rfind("list", 0) == 0 ? "list" : "fixed";
        // Without a template key, the journal's own name stands as the key. A sequence already
        // present with this description and key refuses the import.
        const std::string key = templateKey.empty() ? "journal " + journalName : templateKey;
        LEDGER_RUN(st, "SELECT id FROM sequence WHERE source = ? AND template = ?", {val(description), val(key)}, &rows);
        if (!rows.empty())
            return Outcome::refused(msg::journalAlreadyImported(db_.name(), journalName));
        LEDGER_RUN(st,
                   "INSERT INTO sequence (source, template, kind, increase1, increase2, start1, start2, "
                   "template_capcode1, template_capcode2, list_name, created) VALUES (?, ?, ?, ?, ?, ?, ?, 0, 0, ?, ?) "
                   "RETURNING id",
                   {val(description), val(key), val(kind), val(std::int64_t{inc1}), val(std::int64_t{inc2}), val(s1),
                    val(s2), val(journalName), val(time)},
                   &rows);
        // at(0) throws std::out_of_range if the insert returned no row.
        const std::int64_t sequence = i64(rows.at(0)[0]);
        rows.clear();
        // The run has no ports and no count, and it is left unfinished with no end time.
        LEDGER_RUN(st, "INSERT INTO run (sequence, started, ports, summary) VALUES (?, ?, ?, ?) RETURNING id",
                   {val(sequence), val(time), val(std::string()), val("imported from " + journalName)}, &rows);
        const std::int64_t run = i64(rows.at(0)[0]);
        for (const auto& [item, j] : journal.items()) {
            // Verified stays Verified, Writing becomes Unknown, and every other outcome becomes
            // Free; only the first two claim capcodes.
            SlotState state = SlotState::Free;
            if (j.outcome == PagerOutcome::Verified) state = SlotState::Verified;
            else if (j.outcome == PagerOutcome::Writing) state = SlotState::Unknown;
            const bool claims = state != SlotState::Free;
            // Failed keeps its failure text, Released and Allocated get fixed notes, and every
            // other outcome gets none.
            const std::string note = j.outcome == PagerOutcome::Failed     ? j.failure
                                     : j.outcome == PagerOutcome::Released ? msg::kReleasedByOperator
                                     : j.outcome == PagerOutcome::Allocated ? msg::kNeverSent
                                                                            : std::string();
            rows.clear();
            // The journal's item number becomes the slot. An absent capcode is stored as 0 with
            // its issued flag off.
            LEDGER_RUN(st,
                       "INSERT INTO pager (sequence, slot, run, board, port, capcode1, capcode2, issued1, issued2, "
                       "label, state, note, allocated, changed, logged) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?) "
                       "RETURNING id",
                       {val(sequence), val(item), val(run), val(std::int64_t{j.board}), val(j.port),
                        val(std::int64_t{j.capcodes.capcode1.value_or(0)}), val(std::int64_t{j.capcodes.capcode2.value_or(0)}),
                        val(std::int64_t{j.capcodes.capcode1.has_value()}), val(std::int64_t{j.capcodes.capcode2.has_value()}),
                        val(j.capcodes.label), val(slotStateName(state)), val(note), val(time), val(time),
                        val(std::int64_t{j.logged})},
                       &rows);
            const std::int64_t id = i64(rows.at(0)[0]);
            if (const Outcome o = recordEvent(st, id, time, state, "imported from " + journalName); !o.ok) return o;
            if (!claims) continue;
            for (const auto& c : {j.capcodes.capcode1, j.capcodes.capcode2}) {
                if (!c) continue;
                rows.clear();
                LEDGER_RUN(st, "SELECT pager FROM capcode WHERE capcode = ?", {val(std::int64_t{*c})}, &rows);
                // A capcode already claimed in the ledger stops the import with a refusal naming
                // it.
                if (!rows.empty())
                    return Outcome::refused(msg::journalCapcodeInLedger(capcodeDigits(*c), journalName, db_.name()));
                LEDGER_RUN(st, "INSERT INTO capcode (capcode, pager) VALUES (?, ?)", {val(std::int64_t{*c}), val(id)});
            }
            // imported counts only the pagers that claim capcodes.
            ++imported;
        }
        return Outcome::done();
    });
}

}  // namespace ql480
