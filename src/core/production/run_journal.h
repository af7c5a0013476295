#pragma once
// The text journal production runs kept before the capcode ledger, one line per event. Only read,
// by `ql480 ledger import`.
//
//   ql480 production journal 1
//   source increase capcode1=0001000
//   alloc 0 board=1 port=/dev/ttyUSB0 capcode1=0001000 label=
//   writing 0
//   verified 0                      (or: failed 0 Write error!)
//   logged 0
//   released 3                      (an unknown outcome put back by the operator)
#include <cstdint>
#include <map>
#include <string>

#include "core/outcome.h"
#include "core/production/capcode_source.h"

namespace ql480 {

enum class PagerOutcome {
    Allocated,  // handed to a board, nothing sent yet
    Writing,    // bytes may have gone to the pager: the outcome is unknown until recorded
    Verified,
    Failed,
    Released,   // an unknown outcome the operator checked and put back
};

// What the journal knows of one item of the capcode source.
struct JournalItem {
    std::int64_t item = 0;
    int board = 0;     // from 1
    std::string port;  // the board's port
    PagerCapcodes capcodes;
    PagerOutcome outcome = PagerOutcome::Allocated;
    std::string failure;  // the failure's message
    bool logged = false;  // its production-log line is written
};

// Reads an old text journal (before the capcode ledger) for its import into the ledger.
class RunJournal {
public:
    // Reads the journal's complete lines; refused with the line and the reason when it is not a
    // journal or its history does not hold together.
    Outcome read(const std::string& text, const std::string& name);
    // The description of the source the journal was started for.
    const std::string& source() const { return source_; }
    const std::map<std::int64_t, JournalItem>& items() const { return items_; }

    // Applies one line; refused when it does not fit what came before.
    Outcome apply(const std::string& line);

private:
    std::map<std::int64_t, JournalItem> items_;
    std::string source_;
};

// Text with '%', line ends (and blanks, for `blanks`) as %XX, so it stays one field of a line.
std::string journalEscape(const std::string& text, bool blanks);
std::string journalUnescape(const std::string& text);

}  // namespace ql480
