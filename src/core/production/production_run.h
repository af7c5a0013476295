#pragma once
// A production run: a template configuration, a capcode source, one or more programmer boards
// and the capcode ledger. Each board runs its own write -> verify loop; every state change of a
// pager slot is committed to the ledger before the next step and before the operator is told:
// allocated before any byte, unknown (spent) from the first write block, verified when the
// read-back matches. A failure after the first block is settled by reading the pager in that
// board. A failing board stops only itself.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "core/files/file_system.h"
#include "core/link/programmer_board.h"
#include "core/link/transfer_workflow.h"
#include "core/operator.h"
#include "core/program_state.h"
#include "core/production/capcode_source.h"
#include "core/production/capcode_ledger.h"

namespace ql480 {

enum class BoardState {
    Starting,   // opening the board, settling an earlier run's unknown outcome
    Waiting,    // for the operator to start the next pager
    Writing,    // a pager is being written and verified
    Finished,   // nothing more to write (count reached, list used up, operator stopped)
    Stopped,    // stopped by a failure: the others carry on
};

const char* boardStateText(BoardState state);

// What a status line shows of one board.
struct BoardStatus {
    std::string port;
    BoardState state = BoardState::Starting;
    std::string capcodes;  // being written, or last written
    int done = 0;          // verified by this board in this run
    int failed = 0;
    std::string note;      // why it stopped or finished
};

// How the run talks to the operator. Called from the boards' threads; implementations lock.
class RunFrontEnd {
public:
    virtual ~RunFrontEnd() = default;
    // Blocks until the operator starts pager `number` (counted per board from 1) on board
    // `board` (from 1); false stops that board. Not asked for each board's first pager.
    virtual bool waitForNextPager(int board, int number) = 0;
    // A board's status changed.
    virtual void boardChanged(int board, const BoardStatus& status) = 0;
    // A message of the run (not of a transfer) about board `board` (0: the run).
    virtual void note(int board, const std::string& text, bool problem) = 0;
    // The operator that shows board `board`'s transfer messages and progress.
    virtual Operator& operatorFor(int board) = 0;
    // A named step of a pager was reached; tests stop the run there to see it resume.
    // Points: "before-write" (spent committed, no block sent), "mid-write", "after-write" (every
    // block sent, before the read-back), "after-verify" (before the commit), "after-commit"
    // (before the log line).
    virtual void checkpoint(std::string_view point, int board) { (void)point, (void)board; }
    // A new pager (board, its number on that board) is about to be written.
    virtual void pagerStarting(int board, int number, const PagerCapcodes& capcodes) {
        (void)board, (void)number, (void)capcodes;
    }
};

// One board of the run: its port, and how to make it in the thread that drives it.
struct BoardSlot {
    std::string port;
    std::function<std::unique_ptr<ProgrammerBoard>(Operator& op)> make;
};

struct RunSetup {
    explicit RunSetup(ProgramState templ) : templateState(std::move(templ)) {}

    ProgramState templateState;      // the template, as loaded (controls refreshed)
    CapcodeSource source;
    // The increase starts from the template's capcodes: a sequence of this template already in the
    // ledger goes on from its own start instead (the template's capcodes are only a copy of the
    // run's progress, never an input).
    bool startFromTemplate = false;
    std::string templateKey;         // the template's absolute path: runs over one template share a sequence
    std::optional<int> count;        // pagers verified in the whole run (resumes included); none: until the source ends
    std::optional<int> pagersNow;    // pagers this call writes at most (a window writes one per click)
    // The run has one board, which settles every unknown outcome whatever port the ledger names
    // (a window's board, whose port number may differ from one session to the next).
    bool singleBoard = false;
    std::string logPath;             // production log (CSV); empty: none
    // Appends one line to the log, on the disk before it returns true; empty: appended unsynced.
    std::function<bool(const std::string& path, const std::string& line)> appendLogLine;
    std::string tablePath;           // the template's file, whose capcodes follow the run; empty: none
    // Saves the capcodes of the next pager into the table file (only the capcode records change).
    std::function<Outcome(const PagerCapcodes&)> saveTableCopy;
    std::vector<std::int32_t> release;  // capcodes whose unknown outcome the operator checked
    bool stopOnCapcodeLimit = true;  // an increase past 2097151 ends the run with a failure
    // Runs the boards' loops at the same time and returns when all have ended; empty: a
    // std::thread each. (A program whose ports need threads of its own kind passes its own.)
    std::function<void(const std::vector<std::function<void()>>& loops)> runTogether;
    // The editor's rules the transfer workflow uses on each pager; the run hands out the
    // capcodes itself, so no increase.
    TransferHooks transferHooks = productionTransferHooks();
    // Sees each pager as its write left it (in PC characters), written and verified or not.
    std::function<void(const ProgramState& pager, bool ok)> pagerWritten;
    // Reads the pager's own capcodes before writing it: a pager that holds a capcode the ledger
    // shows verified (other than the one its board just wrote) is refused.
    bool checkPagerCapcodes = true;
    // Each board's line is drained of a killed run's late bytes before its first request (it
    // waits for the longest reply time). The line is always drained before a pager is settled
    // after a failure: a late reply must not be read as the settling one's.
    bool drainStaleBytes = false;
};

struct RunResult {
    int verified = 0;       // in this run
    int failed = 0;         // in this run
    bool ok = true;         // no board stopped by a failure, nothing refused
    std::string endReason;  // why the run ended (count reached, list used up ...)
};

class ProductionRun {
public:
    ProductionRun(RunSetup setup, CapcodeLedger& ledger, RunFrontEnd& frontEnd);
    ~ProductionRun();

    // Opens the ledger, binds the run to its sequence, applies the releases, writes the log lines
    // an earlier run left out, and checks that every unknown outcome can be settled on a board of
    // this run. Refused (with the text) when the run must not start; no pager is written then.
    Outcome prepare(const std::vector<BoardSlot>& boards);

    // Runs the boards: one board in the calling thread, several in a thread each. Returns when
    // every board has finished or stopped.
    RunResult run(const std::vector<BoardSlot>& boards);

    // The operator stopped the run (Ctrl-C): pagers in progress finish, no new one starts.
    void stop();
    bool stopping() const { return stop_; }

    // Verified pagers of this run in the ledger (resumes included).
    int verifiedInRun() const;
    // The ledger's run this one is bound to (after prepare).
    const LedgerRun& ledgerRun() const { return run_; }

private:
    enum class Settled { Verified, Freed, Unknown, LedgerBroken };
    void driveBoard(int board, const BoardSlot& slot);
    // Settles the unknown outcomes an earlier run left on this board; the number of pagers read.
    bool settleEarlier(int board, ProgrammerBoard& pb, Operator& op, BoardStatus& status, int& settled);
    // Reads the pager in the board back against `p`'s capcodes and commits what it shows.
    // When a slot is settled: on a board whose write has just failed (late replies are drained
    // first), or on a board's pager an earlier run left.
    enum class SettleAfter { FailureInThisRun, Resume };
    Settled settle(int board, ProgrammerBoard& pb, Operator& op, const LedgerPager& p, SettleAfter after);
    std::optional<LedgerPager> allocate(int board, const std::string& port);
    // Checks the pager's own capcodes before a write; false (with the reason) refuses it.
    // The template with the capcode bytes of the pager in the board; nullopt (with the board's
    // failure) when it does not answer.
    std::optional<PagerImage> readPagerCapcodes(ProgrammerBoard& pb, std::string& failure);
    // Whether the pager in the board carries one of the slot's issued capcodes; nullopt when
    // the board does not answer.
    std::optional<bool> pagerHoldsSlotCapcode(ProgrammerBoard& pb, const LedgerPager& p);
    bool pagerMayBeWritten(ProgrammerBoard& pb, const std::set<std::int32_t>& ownVerified, std::string& why);
    // Writes the log line of a committed outcome. A verified pager's line is marked logged with
    // the run's next commit; a failure's at once. False when the log fails.
    bool writeLog(const LedgerPager& p, const std::string& result);
    // The line of `p` as the log holds it, without its time.
    std::string logLineWithoutTime(const LedgerPager& p, const std::string& result) const;
    // Saves the next pager's capcodes into the table file. Called without mutex_ held.
    void updateTableCopy();
    // The ledger failed: the run stops and says why. Called with mutex_ held.
    void ledgerFailedLocked(int board, const Outcome& o);
    void ledgerFailed(int board, const Outcome& o, BoardStatus& status);
    void finishReason(const std::string& reason);

    RunSetup setup_;
    CapcodeLedger& ledger_;
    RunFrontEnd& frontEnd_;
    LedgerRun run_;

    // One of the counters below went down: the outcome of a pager is known, or a board started.
    void outcomeLearned(int& counter);

    mutable std::mutex mutex_;  // the counters, the result, the marks below
    std::mutex logMutex_;       // one log line at a time
    std::mutex tableMutex_;     // one save of the table copy at a time
    std::condition_variable outcomeKnown_;
    std::uint64_t outcomes_ = 0;  // goes up with each change a waiting board looks for
    // Verified pagers whose log lines are written, marked logged with the run's next commit.
    std::vector<std::int64_t> unmarkedLogs_;
    std::int64_t tableSaved_ = -1;  // the slot whose capcodes the table copy shows
    int inFlight_ = 0;   // pagers being written
    int settling_ = 0;   // pagers sent and failed, being read back in their board
    int starting_ = 0;   // boards still settling an earlier run's outcomes
    std::int64_t lastSlot_ = -1;  // the highest slot handed out: the table copy shows the next
    RunResult result_;
    std::atomic<bool> stop_{false};
    std::atomic<bool> ledgerBroken_{false};
    bool limitReported_ = false;
};

// Saves `capcodes` into the table file at `path`: the file is read again, only the capcode
// records change, and it is replaced whole, all under the file's advisory lock. For runs whose
// front end has nothing better.
Outcome saveCapcodesIntoTableFile(const model::PagerModel& pager, const std::string& path, const PagerCapcodes& capcodes,
                                  FileSystem& files);

}  // namespace ql480
