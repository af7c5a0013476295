#pragma once
// A production run: a template configuration, a capcode source, one or more programmer boards
// and a journal. Each board runs its own write -> verify loop; capcodes are handed out from the
// journal under one lock, and every step is in the journal before the next one starts:
// allocated to board k -> writing -> verified / failed. A failing board stops only itself.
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
#include "core/production/run_journal.h"
#include "core/files/file_system.h"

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
    // Points: "before-write", "mid-write", "after-verify", "after-journal".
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
    ProgramState templateState;      // the template, as loaded (controls refreshed)
    CapcodeSource source;
    // The increase starts from the template's capcodes: a journal already started goes on from
    // its own start instead (the template's capcodes are only a copy of the run's progress).
    bool startFromTemplate = false;
    std::optional<int> count;        // pagers verified in the whole run (journal); none: until the source ends
    std::optional<int> pagersNow;    // pagers this call writes at most (a window writes one per click)
    // The run has one board, which settles every unknown outcome whatever port the journal names
    // (a window's board, whose port number may differ from one session to the next).
    bool singleBoard = false;
    std::string logPath;             // production log (CSV); empty: none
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
};

struct RunResult {
    int verified = 0;       // in this run
    int failed = 0;         // in this run
    bool ok = true;         // no board stopped by a failure, nothing refused
    std::string endReason;  // why the run ended (count reached, list used up ...)
};

class ProductionRun {
public:
    ProductionRun(RunSetup setup, RunJournal& journal, RunFrontEnd& frontEnd);
    ~ProductionRun();

    // Reads the journal, applies the releases, settles what an earlier run left unlogged, and
    // checks that every unknown outcome can be settled on a board of this run. Refused (with the
    // text) when the run must not start; nothing is written to a pager then.
    Outcome prepare(const std::vector<BoardSlot>& boards);

    // Runs the boards: one board in the calling thread, several in a thread each. Returns when
    // every board has finished or stopped.
    RunResult run(const std::vector<BoardSlot>& boards);

    // The operator stopped the run (Ctrl-C): pagers in progress finish, no new one starts.
    void stop();
    bool stopping() const { return stop_; }

    // Verified pagers in the whole journal.
    int verifiedInJournal() const;

private:
    struct Allocation {
        std::int64_t item;
        PagerCapcodes capcodes;
    };
    void driveBoard(int board, const BoardSlot& slot);
    bool settleUnknown(int board, ProgrammerBoard& pb, Operator& op, BoardStatus& status);
    std::optional<Allocation> allocate(int board, const std::string& port);
    // Records a pager's outcome, then its log line and the table copy. False when the board stops.
    // `settling`: the outcome of an earlier run's pager, whose failure does not stop the board.
    bool finishPager(int board, std::int64_t item, bool ok, const std::string& failure, BoardStatus& status,
                     bool settling = false);
    bool writeLog(std::int64_t item, const std::string& result);
    void updateTableCopy();
    std::optional<std::int64_t> nextItem() const;
    void finishReason(const std::string& reason);
    // After a verified pager: when the next capcode would pass 2097151, says so and ends the run.
    void checkCapcodeLimit(int board);

    RunSetup setup_;
    RunJournal& journal_;
    RunFrontEnd& frontEnd_;

    mutable std::mutex mutex_;  // journal, allocation, log, table copy, result
    std::set<std::int64_t> inFlight_;
    RunResult result_;
    std::atomic<bool> stop_{false};
    bool journalBroken_ = false;
    bool limitReported_ = false;
};

// Saves `capcodes` into the table file at `path`: the file is read again, only the capcode
// records change, and it is replaced whole, all under the file's advisory lock. For runs whose
// front end has nothing better.
Outcome saveCapcodesIntoTableFile(const std::string& path, const PagerCapcodes& capcodes, FileSystem& files);

}  // namespace ql480
