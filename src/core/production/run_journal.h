#pragma once
// The journal of a production run: an append-only text file, one line per event, each line on
// the disk before the run takes its next step. Capcodes are handed out from what it records, so
// that no capcode is issued twice, even across a crash.
//
//   ql480 production journal 1
//   source increase capcode1=0001000
//   alloc 0 board=1 port=/dev/ttyUSB0 capcode1=0001000 label=
//   writing 0
//   verified 0                      (or: failed 0 Write error!)
//   logged 0
//   released 3                      (an unknown outcome put back by the operator)
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "core/outcome.h"
#include "core/production/capcode_source.h"

namespace ql480 {

// Where the journal's lines go. The program implements it over a file: append() writes the line
// and a line end, then flushes and syncs it (and the folder when the file was created) before it
// returns; the file is held exclusively while the run uses it.
class JournalStore {
public:
    virtual ~JournalStore() = default;
    // The file as the operator knows it (the production log names it).
    virtual std::string name() const = 0;
    // The complete lines it held when it was opened.
    virtual std::string contents() const = 0;
    // Appends `line` and a line end; true once it is on the disk.
    virtual bool append(const std::string& line) = 0;
};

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

class RunJournal {
public:
    // Without a store the journal lives in memory only (a series from the command line).
    explicit RunJournal(JournalStore* store = nullptr);

    // Reads what the store holds. A new journal gets its first lines for `source`; an existing
    // one must have been started for the same source, or for one `accepts` takes instead (its
    // description is then in source()). Refused with the reason otherwise.
    Outcome open(const std::string& sourceDescription,
                 const std::function<bool(const std::string& recorded)>& accepts = nullptr);
    // The description of the source the journal was started for.
    const std::string& source() const { return source_; }

    // Each event is recorded (on the disk, with a store) before these return true.
    bool allocate(const JournalItem& item);
    bool writing(std::int64_t item);
    bool verified(std::int64_t item);
    bool failed(std::int64_t item, const std::string& message);
    bool logged(std::int64_t item);
    bool released(std::int64_t item);
    bool note(const std::string& text);  // a comment line for the reader

    const std::map<std::int64_t, JournalItem>& items() const { return items_; }
    std::string name() const { return store_ ? store_->name() : std::string(); }
    bool persistent() const { return store_ != nullptr; }

    // Applies one line as open() does; refused when it does not fit what came before.
    Outcome apply(const std::string& line);

private:
    bool record(const std::string& line);

    JournalStore* store_;
    std::map<std::int64_t, JournalItem> items_;
    std::string source_;
};

// Text with '%', line ends (and blanks, for `blanks`) as %XX, so it stays one field of a line.
std::string journalEscape(const std::string& text, bool blanks);
std::string journalUnescape(const std::string& text);

}  // namespace ql480
