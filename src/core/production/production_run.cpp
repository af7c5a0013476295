#include "core/messages.h"
#include "core/production/production_run.h"

#include <fstream>
#include <thread>

#include "core/editor/capcodes.h"
#include "core/files/table_file.h"
#include "core/link/production_log.h"

namespace ql480 {

namespace {


// The transfer's operator of one board: passes everything on, keeps the last message (the
// failure the journal and the log record) and tells when a write is half done.
class BoardOperator : public Operator {
public:
    BoardOperator(Operator& inner, std::function<void()> midWrite) : inner_(inner), midWrite_(std::move(midWrite)) {}

    void message(const std::string& text, Icon icon) override {
        last = text;
        inner_.message(text, icon);
    }
    void refusal(const std::string& text, Icon icon, const std::string& consequence) override {
        last = text;
        inner_.refusal(text, icon, consequence);
    }
    bool askYesNo(const std::string& text) override { return inner_.askYesNo(text); }
    void progress(int maximum, int position, ProgressColour colour) override {
        inner_.progress(maximum, position, colour);
        if (status_ == msg::kWritingNow && !halfway_ && maximum > 0 && position * 2 >= maximum) {
            halfway_ = true;
            midWrite_();
        }
    }
    void status(const std::string& text) override {
        status_ = text;
        inner_.status(text);
    }
    void pumpEvents() override { inner_.pumpEvents(); }

    void newPager() {
        last.clear();
        halfway_ = false;
    }

    std::string last;

private:
    Operator& inner_;
    std::function<void()> midWrite_;
    std::string status_;
    bool halfway_ = false;
};

std::string itemCapcodeText(const PagerCapcodes& c) {
    if (c.capcode1) return capcodeDigits(*c.capcode1);
    if (c.capcode2) return capcodeDigits(*c.capcode2);
    return capcodesText(c);
}

}  // namespace

const char* boardStateText(BoardState state) {
    switch (state) {
    case BoardState::Starting: return "starting";
    case BoardState::Waiting: return "waiting";
    case BoardState::Writing: return "writing";
    case BoardState::Finished: return "finished";
    case BoardState::Stopped: return "stopped";
    }
    return "";
}

ProductionRun::ProductionRun(RunSetup setup, RunJournal& journal, RunFrontEnd& frontEnd)
    : setup_(std::move(setup)), journal_(journal), frontEnd_(frontEnd) {}

ProductionRun::~ProductionRun() = default;

void ProductionRun::stop() { stop_ = true; }

int ProductionRun::verifiedInJournal() const {
    int n = 0;
    for (const auto& [item, j] : journal_.items())
        if (j.outcome == PagerOutcome::Verified) ++n;
    return n;
}

Outcome ProductionRun::prepare(const std::vector<BoardSlot>& boards) {
    std::lock_guard lock(mutex_);
    std::optional<CapcodeSource> recorded;
    const auto sameIncrease = [&](const std::string& description) {
        if (!setup_.startFromTemplate) return false;
        recorded = CapcodeSource::increaseFromDescription(description);
        return recorded && recorded->increasesAlike(setup_.source);
    };
    const Outcome opened = journal_.open(setup_.source.describe(), sameIncrease);
    if (!opened.ok) return opened;
    if (journal_.source() != setup_.source.describe() && recorded) setup_.source = *recorded;

    // The operator has checked these pagers: their capcodes go back to the queue.
    for (std::int32_t capcode : setup_.release) {
        bool found = false;
        for (const auto& [item, j] : journal_.items()) {
            if (j.outcome != PagerOutcome::Writing) continue;
            if (j.capcodes.capcode1 != capcode && !(!j.capcodes.capcode1 && j.capcodes.capcode2 == capcode)) continue;
            if (!journal_.released(item)) return Outcome::refused("cannot write the journal " + journal_.name());
            found = true;
            break;
        }
        if (!found)
            return Outcome::refused("capcode " + capcodeDigits(capcode) + " has no unknown outcome in the journal " +
                                    journal_.name() + "; nothing to release");
    }

    if (!setup_.logPath.empty() && !std::ofstream(setup_.logPath, std::ios::app))
        return Outcome::refused("cannot append to the log " + setup_.logPath + "; no pager was written");

    // An outcome that was never learned is settled on its own board, never handed out again.
    for (const auto& [item, j] : journal_.items()) {
        if (j.outcome != PagerOutcome::Writing) continue;
        bool present = setup_.singleBoard && boards.size() == 1;
        for (const BoardSlot& b : boards) present = present || b.port == j.port;
        if (!present)
            return Outcome::refused("capcode " + itemCapcodeText(j.capcodes) + " was being written on board " + j.port +
                                    " when the run stopped, so its outcome is unknown. Run again with that board (--port " +
                                    j.port + ") to verify the pager in it, or check that pager and give --release " +
                                    itemCapcodeText(j.capcodes));
    }

    // Outcomes recorded just before a stop may still miss their log line.
    bool known = false;
    for (const auto& [item, j] : journal_.items()) {
        known = true;
        if ((j.outcome == PagerOutcome::Verified || j.outcome == PagerOutcome::Failed) && !j.logged &&
            !writeLog(item, j.outcome == PagerOutcome::Verified ? kWrittenAndVerified : j.failure))
            return Outcome::refused("cannot append to the log " + setup_.logPath + "; no pager was written");
    }
    if (known) updateTableCopy();
    return Outcome::done();
}

RunResult ProductionRun::run(const std::vector<BoardSlot>& boards) {
    if (journal_.persistent()) {
        std::string ports;
        for (const BoardSlot& b : boards) ports += " " + b.port;
        std::lock_guard lock(mutex_);
        journal_.note("run started with" + ports);
    }
    if (boards.size() == 1) {
        driveBoard(1, boards[0]);
    } else {
        std::vector<std::function<void()>> loops;
        for (std::size_t k = 0; k < boards.size(); ++k)
            loops.push_back([this, k, &boards] { driveBoard(static_cast<int>(k + 1), boards[k]); });
        if (setup_.runTogether) {
            setup_.runTogether(loops);
        } else {
            std::vector<std::thread> threads;
            for (auto& loop : loops) threads.emplace_back(loop);
            for (std::thread& t : threads) t.join();
        }
    }
    std::lock_guard lock(mutex_);
    if (result_.endReason.empty() && stop_) result_.endReason = "stopped by the operator";
    if (journal_.persistent() && !journalBroken_)
        journal_.note("run ended: " + std::to_string(result_.verified) + " verified, " +
                      std::to_string(result_.failed) + " failed" +
                      (result_.endReason.empty() ? std::string() : "; " + result_.endReason));
    return result_;
}

void ProductionRun::driveBoard(int board, const BoardSlot& slot) {
    BoardStatus status;
    status.port = slot.port;
    frontEnd_.boardChanged(board, status);
    BoardOperator op(frontEnd_.operatorFor(board), [this, board] { frontEnd_.checkpoint("mid-write", board); });
    std::unique_ptr<ProgrammerBoard> pb = slot.make ? slot.make(op) : nullptr;
    auto stopBoard = [&](const std::string& why) {
        status.state = BoardState::Stopped;
        status.note = why;
        frontEnd_.boardChanged(board, status);
        std::lock_guard lock(mutex_);
        result_.ok = false;
    };
    if (!pb) {
        stopBoard("the board cannot be used");
        return;
    }
    if (!settleUnknown(board, *pb, op, status)) {
        pb->close();
        return;
    }
    for (int number = 1;; ++number) {
        if (stop_) break;
        if (number > 1) {
            status.state = BoardState::Waiting;
            frontEnd_.boardChanged(board, status);
            if (!frontEnd_.waitForNextPager(board, number) || stop_) break;
        }
        const auto a = allocate(board, slot.port);
        if (!a) break;
        status.state = BoardState::Writing;
        status.capcodes = capcodesText(a->capcodes);
        frontEnd_.boardChanged(board, status);
        frontEnd_.pagerStarting(board, number, a->capcodes);
        {
            std::lock_guard lock(mutex_);
            if (!journal_.writing(a->item)) {
                journalBroken_ = true;
                stop_ = true;
                inFlight_.erase(a->item);
            }
        }
        if (journalBroken_) {
            frontEnd_.note(board, "cannot write the journal " + journal_.name() + "; the run stops", true);
            stopBoard("the journal cannot be written");
            break;
        }
        frontEnd_.checkpoint("before-write", board);
        ProgramState pager = setup_.templateState;
        applyCapcodes(pager.image, a->capcodes);
        op.newPager();
        const bool ok = TransferWorkflow(*pb, op, setup_.transferHooks).write(pager);
        if (setup_.pagerWritten) setup_.pagerWritten(pager, ok);
        if (ok) frontEnd_.checkpoint("after-verify", board);
        if (!finishPager(board, a->item, ok, ok ? std::string() : op.last, status)) {
            if (status.state != BoardState::Stopped) stopBoard(ok ? status.note : op.last);
            break;
        }
    }
    pb->close();
    if (status.state != BoardState::Stopped) {
        status.state = BoardState::Finished;
        frontEnd_.boardChanged(board, status);
    }
}

bool ProductionRun::settleUnknown(int board, ProgrammerBoard& pb, Operator& op, BoardStatus& status) {
    std::vector<JournalItem> unknown;
    {
        std::lock_guard lock(mutex_);
        for (const auto& [item, j] : journal_.items())
            if (j.outcome == PagerOutcome::Writing && (j.port == pb.port() || setup_.singleBoard)) unknown.push_back(j);
    }
    auto* bop = static_cast<BoardOperator*>(&op);
    for (const JournalItem& j : unknown) {
        const std::string capcode = itemCapcodeText(j.capcodes);
        frontEnd_.note(board, "capcode " + capcode + " was being written on board " + j.port +
                                  " when the run stopped: verifying the pager in that board against it", false);
        ProgramState pager = setup_.templateState;
        applyCapcodes(pager.image, j.capcodes);
        bop->newPager();
        const bool ok = TransferWorkflow(pb, op, setup_.transferHooks).verifyAsWritten(pager);
        if (!ok && bop->last != msg::kVerifyError) {
            // No answer from the board: whether that pager holds the capcode stays unknown.
            const std::string why = "the outcome of capcode " + capcode + " on board " + j.port +
                                    " is still unknown; check that pager, then give --release " + capcode;
            frontEnd_.note(board, why, true);
            status.state = BoardState::Stopped;
            status.note = why;
            frontEnd_.boardChanged(board, status);
            std::lock_guard lock(mutex_);
            result_.ok = false;
            return false;
        }
        // The pager in the board does not hold it: it was never written whole, so it goes back.
        if (!finishPager(board, j.item, ok, ok ? std::string() : bop->last, status, true)) {
            status.state = BoardState::Stopped;
            frontEnd_.boardChanged(board, status);
            return false;
        }
    }
    return true;
}

std::optional<ProductionRun::Allocation> ProductionRun::allocate(int board, const std::string& port) {
    std::lock_guard lock(mutex_);
    if (stop_ || journalBroken_) return std::nullopt;
    const int verified = verifiedInJournal();
    if (setup_.pagersNow && result_.verified + static_cast<int>(inFlight_.size()) >= *setup_.pagersNow)
        return std::nullopt;
    // Pagers whose outcome may still be verified: those in progress here, and the unknown
    // outcomes of an earlier run that a board is settling.
    int pending = 0;
    for (const auto& [item, j] : journal_.items())
        if (j.outcome == PagerOutcome::Writing || (j.outcome == PagerOutcome::Allocated && inFlight_.count(item)))
            ++pending;
    if (setup_.count && verified + pending >= *setup_.count) {
        if (verified >= *setup_.count) finishReason("the count of " + std::to_string(*setup_.count) + " is reached");
        return std::nullopt;
    }
    const auto item = nextItem();
    const auto capcodes = item ? setup_.source.item(*item) : std::nullopt;
    if (!capcodes) {
        if (!inFlight_.empty()) return std::nullopt;  // a pager in progress may still fail and come back
        const std::string reason = item ? setup_.source.endReason(*item) : std::string("nothing left to write");
        if (item && setup_.source.pastLimit(*item) && setup_.stopOnCapcodeLimit) {
            if (!limitReported_) frontEnd_.note(board, reason, true);
            limitReported_ = true;
            result_.ok = false;
            finishReason(reason);
        } else {
            finishReason(reason);
        }
        return std::nullopt;
    }
    JournalItem j;
    j.item = *item;
    j.board = board;
    j.port = port;
    j.capcodes = *capcodes;
    if (!journal_.allocate(j)) {
        journalBroken_ = true;
        stop_ = true;
        frontEnd_.note(board, "cannot write the journal " + journal_.name() + "; the run stops", true);
        result_.ok = false;
        return std::nullopt;
    }
    inFlight_.insert(*item);
    return Allocation{*item, *capcodes};
}

bool ProductionRun::finishPager(int board, std::int64_t item, bool ok, const std::string& failure,
                                BoardStatus& status, bool settling) {
    {
        std::lock_guard lock(mutex_);
        inFlight_.erase(item);
        const bool recorded = ok ? journal_.verified(item) : journal_.failed(item, failure.empty() ? "failed" : failure);
        if (!recorded) {
            journalBroken_ = true;
            stop_ = true;
            result_.ok = false;
            frontEnd_.note(board, "cannot write the journal " + journal_.name() + "; the run stops", true);
            status.note = "the journal cannot be written";
            return false;
        }
        if (ok) {
            ++result_.verified;
            ++status.done;
        } else {
            ++result_.failed;
            ++status.failed;
        }
    }
    frontEnd_.checkpoint("after-journal", board);
    std::lock_guard lock(mutex_);
    bool carryOn = ok || settling;
    if (!writeLog(item, ok ? std::string(kWrittenAndVerified) : failure)) {
        if (journalBroken_) {
            frontEnd_.note(board, "cannot write the journal " + journal_.name() + "; the run stops", true);
            status.note = "the journal cannot be written";
        } else {
            frontEnd_.note(board, "cannot append to the log " + setup_.logPath + "; the series stops", true);
            status.note = "the log cannot be written";
        }
        result_.ok = false;
        carryOn = false;
    }
    if (ok) {
        updateTableCopy();
        checkCapcodeLimit(board);
    }
    if (!ok && !settling) {
        status.note = failure;
        result_.ok = false;
    }
    frontEnd_.boardChanged(board, status);
    return carryOn && !journalBroken_;
}

bool ProductionRun::writeLog(std::int64_t item, const std::string& result) {
    const auto it = journal_.items().find(item);
    if (it == journal_.items().end()) return false;
    if (!setup_.logPath.empty()) {
        PagerImage written = setup_.templateState.image;
        applyCapcodes(written, it->second.capcodes);
        if (!appendProductionLog(setup_.logPath, productionLogTime(), it->second.port, written, result,
                                 it->second.capcodes.label, journal_.name()))
            return false;
    }
    if (journal_.persistent() && !journal_.logged(item)) {
        journalBroken_ = true;
        stop_ = true;
        return false;
    }
    return true;
}

void ProductionRun::updateTableCopy() {
    if (!setup_.saveTableCopy) return;
    const auto item = nextItem();
    auto capcodes = item ? setup_.source.item(*item) : std::nullopt;
    // Past the limit the file keeps 2097151 for that capcode; the other one still moves on.
    if (!capcodes && item) capcodes = setup_.source.itemAtLimit(*item);
    if (!capcodes || (!capcodes->capcode1 && !capcodes->capcode2)) return;
    const Outcome o = setup_.saveTableCopy(*capcodes);
    if (!o.ok) {
        if (!o.message.empty()) frontEnd_.note(0, o.message, true);
        result_.ok = false;
        stop_ = true;
    }
}

std::optional<std::int64_t> ProductionRun::nextItem() const {
    std::int64_t fresh = 0;
    for (const auto& [item, j] : journal_.items()) {
        fresh = std::max(fresh, item + 1);
        if (inFlight_.count(item)) continue;
        // Failed, released, or handed out but never sent: back at the front of the queue.
        if (j.outcome == PagerOutcome::Failed || j.outcome == PagerOutcome::Released ||
            j.outcome == PagerOutcome::Allocated)
            return item;
    }
    return fresh;
}

void ProductionRun::checkCapcodeLimit(int board) {
    const auto item = nextItem();
    if (!item || !setup_.source.pastLimit(*item) || !setup_.stopOnCapcodeLimit) return;
    const std::string reason = setup_.source.endReason(*item);
    if (!limitReported_) {
        limitReported_ = true;
        frontEnd_.note(board, reason, true);
        if (!setup_.count || verifiedInJournal() < *setup_.count)
            frontEnd_.note(board, "the series stops: the next pager would get the same capcode", true);
    }
    result_.ok = false;
    stop_ = true;
    finishReason(reason);
}

void ProductionRun::finishReason(const std::string& reason) {
    if (result_.endReason.empty()) result_.endReason = reason;
}

Outcome saveCapcodesIntoTableFile(const std::string& path, const PagerCapcodes& capcodes, FileSystem& files) {
    const std::string full = fullTablePath(path);
    std::string why;
    const std::unique_ptr<FileHold> hold = files.lock(full, why);
    if (!hold) return Outcome::refused(msg::cannotLock(full, why));
    ProgramState file;
    const Outcome opened = openTableFile(file, full, files);
    if (!opened.ok) return opened;
    applyCapcodes(file.image, capcodes);
    return saveTableFile(file, full, files);
}

}  // namespace ql480
