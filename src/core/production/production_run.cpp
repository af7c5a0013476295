#include "core/messages.h"
#include "core/production/production_run.h"

#include <algorithm>
#include <fstream>
#include <set>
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

// The capcode that names a pager slot to the operator: its first issued capcode.
std::string slotCapcodeText(const LedgerPager& p) {
    if (p.issued1 || !p.issued2) return capcodeDigits(p.capcode1);
    return capcodeDigits(p.capcode2);
}

// The capcodes a slot's pager gets, as the transfer applies them: those the source leaves out
// are the template's as the sequence recorded them.
PagerCapcodes slotCapcodes(const LedgerPager& p) { return p.capcodes(); }

std::string shownCapcodes(const LedgerPager& p) {
    PagerCapcodes c;
    if (p.issued1) c.capcode1 = p.capcode1;
    if (p.issued2) c.capcode2 = p.capcode2;
    return capcodesText(c);
}

bool logWorthy(const LedgerPager& p) {
    if (p.logged) return false;
    if (p.state == SlotState::Verified) return true;
    return (p.state == SlotState::Unknown || p.state == SlotState::Free) && !p.note.empty() &&
           p.note != msg::kReleasedByOperator && p.note != msg::kNeverSent;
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

ProductionRun::ProductionRun(RunSetup setup, CapcodeLedger& ledger, RunFrontEnd& frontEnd)
    : setup_(std::move(setup)), ledger_(ledger), frontEnd_(frontEnd) {}

ProductionRun::~ProductionRun() = default;

void ProductionRun::stop() {
    {
        std::lock_guard lock(mutex_);
        stop_ = true;
        ++outcomes_;
    }
    outcomeKnown_.notify_all();
}

void ProductionRun::outcomeLearned(int& counter) {
    {
        std::lock_guard lock(mutex_);
        --counter;
        ++outcomes_;
    }
    outcomeKnown_.notify_all();
}

int ProductionRun::verifiedInRun() const {
    int n = 0;
    if (run_.id) ledger_.verifiedInRun(run_.id, n);
    return n;
}

Outcome ProductionRun::prepare(const std::vector<BoardSlot>& boards) {
    // Runs before the boards' threads start: nothing else touches the run yet.
    if (const Outcome o = ledger_.open(); !o.ok) return o;
    RunBinding binding;
    binding.source = setup_.source;
    binding.templateKey = setup_.templateKey;
    binding.templateCapcode1 = capcodeValue(setup_.templateState.image, 0);
    binding.templateCapcode2 = capcodeValue(setup_.templateState.image, 1);
    binding.startFromTemplate = setup_.startFromTemplate;
    binding.count = setup_.count;
    for (const BoardSlot& b : boards) binding.ports += (binding.ports.empty() ? "" : " ") + b.port;
    if (const Outcome o = ledger_.bindRun(binding, run_); !o.ok) return o;
    setup_.source = run_.source;

    // The operator has checked these pagers: their capcodes go back to the queue.
    for (std::int32_t capcode : setup_.release)
        if (const Outcome o = ledger_.release(capcode); !o.ok) return o;

    if (!setup_.logPath.empty() && !std::ofstream(setup_.logPath, std::ios::app))
        return Outcome::refused(msg::logNotAppendable(setup_.logPath));

    std::vector<LedgerPager> slots;
    if (const Outcome o = ledger_.slotsOf(run_.sequence, {SlotState::Allocated, SlotState::Unknown, SlotState::Verified,
                                                          SlotState::Free, SlotState::Skipped},
                                          slots);
        !o.ok)
        return o;
    auto onOurBoards = [&](const LedgerPager& p) {
        bool present = setup_.singleBoard && boards.size() == 1;
        for (const BoardSlot& b : boards) present = present || b.port == p.port;
        return present;
    };
    for (const LedgerPager& p : slots) {
        lastSlot_ = std::max(lastSlot_, p.slot);
        // An outcome that was never learned is settled on its own board, never handed out again.
        if (p.state == SlotState::Unknown && !onOurBoards(p))
            return Outcome::refused(msg::unknownOnAnotherBoard(slotCapcodeText(p), p.port));
    }
    // The lines already in the log, without their times: a verified pager's line may have been
    // written before the stop came, with its mark still uncommitted.
    std::optional<std::set<std::string>> inLog;
    auto alreadyLogged = [&](const LedgerPager& p, const std::string& result) {
        // Only a pager with an issued capcode has a line no other pager has.
        if (setup_.logPath.empty() || p.state != SlotState::Verified || (!p.issued1 && !p.issued2)) return false;
        if (!inLog) {
            inLog.emplace();
            std::ifstream in(setup_.logPath);
            for (std::string line; std::getline(in, line);) {
                if (!line.empty() && line.back() == '\r') line.pop_back();
                if (const auto comma = line.find(','); comma != std::string::npos) inLog->insert(line.substr(comma + 1));
            }
        }
        return inLog->count(logLineWithoutTime(p, result)) > 0;
    };
    for (const LedgerPager& p : slots) {
        if (!onOurBoards(p)) continue;  // another station's
        // Handed out to one of these boards but never sent: the capcodes go back.
        if (p.state == SlotState::Allocated) {
            if (const Outcome o = ledger_.free(p.id, msg::kNeverSent); !o.ok) return o;
            continue;
        }
        // Outcomes committed just before a stop may still miss their log line.
        if (!logWorthy(p)) continue;
        const std::string result = p.state == SlotState::Verified ? std::string(kWrittenAndVerified) : p.note;
        if (alreadyLogged(p, result)) {
            unmarkedLogs_.push_back(p.id);
            continue;
        }
        if (!writeLog(p, result)) return Outcome::refused(msg::logNotAppendable(setup_.logPath));
    }
    if (const Outcome o = ledger_.markLogged(std::exchange(unmarkedLogs_, {})); !o.ok) return o;
    if (!slots.empty()) updateTableCopy();
    return Outcome::done();
}

RunResult ProductionRun::run(const std::vector<BoardSlot>& boards) {
    {
        std::lock_guard lock(mutex_);
        starting_ = static_cast<int>(boards.size());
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
    if (result_.endReason.empty() && stop_ && !ledgerBroken_) result_.endReason = msg::kStoppedByOperator;
    if (!ledgerBroken_ && run_.id) {
        // A run that used its count or its list up is finished: the next one starts afresh.
        int verified = 0;
        ledger_.verifiedInRun(run_.id, verified);
        const bool finished = (setup_.count && verified >= *setup_.count) ||
                              (!setup_.count && !stop_ && result_.ok && !setup_.pagersNow);
        ledger_.endRun(run_.id, finished,
                       std::to_string(result_.verified) + " verified, " + std::to_string(result_.failed) + " failed" +
                           (result_.endReason.empty() ? std::string() : "; " + result_.endReason),
                       std::exchange(unmarkedLogs_, {}));
    }
    return result_;
}

void ProductionRun::ledgerFailedLocked(int board, const Outcome& o) {
    ledgerBroken_ = true;
    stop_ = true;
    ++outcomes_;
    frontEnd_.note(board, msg::cannotWriteLedger(o.message), true);
    result_.ok = false;
    finishReason(msg::kLedgerCannotBeWritten);
}

void ProductionRun::ledgerFailed(int board, const Outcome& o, BoardStatus& status) {
    status.note = msg::kLedgerCannotBeWritten;
    {
        std::lock_guard lock(mutex_);
        ledgerFailedLocked(board, o);
    }
    outcomeKnown_.notify_all();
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
        outcomeLearned(starting_);
        stopBoard(msg::kBoardCannotBeUsed);
        return;
    }
    // A killed run's reply may still be on its way: it must not be taken for an answer.
    if (setup_.drainStaleBytes) pb->drainStaleBytes();
    int settled = 0;
    const bool started = settleEarlier(board, *pb, op, status, settled);
    outcomeLearned(starting_);
    if (!started) {
        pb->close();
        return;
    }
    std::set<std::int32_t> ownVerified;  // capcodes this board verified in this run
    for (int number = 1;; ++number) {
        if (stop_) break;
        // After a resume the pager the board settled is still in it: the operator says when the
        // next one is in (--continuous is that consent given beforehand).
        if (number > 1 || settled > 0) {
            status.state = BoardState::Waiting;
            frontEnd_.boardChanged(board, status);
            if (!frontEnd_.waitForNextPager(board, number) || stop_) break;
        }
        const auto a = allocate(board, slot.port);
        if (!a) {
            if (ledgerBroken_) stopBoard(status.note);
            break;
        }
        const LedgerPager& p = *a;
        status.state = BoardState::Writing;
        status.capcodes = shownCapcodes(p);
        frontEnd_.boardChanged(board, status);
        frontEnd_.pagerStarting(board, number, slotCapcodes(p));

        // The slot was committed spent with its allocation: `spent` says whether a write block
        // may have gone out, and a failure before the first one frees it again.
        bool spent = false;
        std::string refusedPager;
        TransferHooks hooks = setup_.transferHooks;
        hooks.beforeFirstBlock = [&](ProgrammerBoard& b) {
            if (setup_.checkPagerCapcodes && !pagerMayBeWritten(b, ownVerified, refusedPager)) return false;
            spent = true;
            frontEnd_.checkpoint("before-write", board);
            return true;
        };
        hooks.afterLastBlock = [&] { frontEnd_.checkpoint("after-write", board); };
        ProgramState pager = setup_.templateState;
        applyCapcodes(pager.image, slotCapcodes(p));
        op.newPager();
        bool ok = TransferWorkflow(*pb, op, hooks).write(pager);
        if (setup_.pagerWritten) setup_.pagerWritten(pager, ok);
        // A written pager stays in flight until its verified state is committed, so the count
        // never misses it between the ledger's reads.
        bool verifying = ok;
        auto verifiedCommitted = [&] {
            if (verifying) outcomeLearned(inFlight_);
            verifying = false;
        };
        if (!ok) {
            {
                // A pager sent and failed stays counted until the pager in the board is read: its
                // capcode may still come back for another board.
                std::lock_guard lock(mutex_);
                --inFlight_;
                if (spent) ++settling_;
            }
            outcomeKnown_.notify_all();
        }
        if (ledgerBroken_) {
            verifiedCommitted();
            stopBoard(status.note);
            break;
        }
        std::string failure = ok ? std::string() : (!refusedPager.empty() ? refusedPager : op.last);
        if (failure.empty() && !ok) failure = msg::kPagerFailed;
        if (!ok && !spent) {
            // Nothing was sent: the capcodes go back.
            if (const Outcome o = ledger_.free(p.id, failure); !o.ok) {
                ledgerFailed(board, o, status);
                stopBoard(status.note);
                break;
            }
            if (!refusedPager.empty()) frontEnd_.note(board, refusedPager, true);
            ++status.failed;
            LedgerPager freed = p;
            freed.state = SlotState::Free;
            freed.note = failure;
            writeLog(freed, failure);
            std::lock_guard lock(mutex_);
            ++result_.failed;
            status.note = failure;
            result_.ok = false;
            status.state = BoardState::Stopped;
            frontEnd_.boardChanged(board, status);
            break;
        }
        if (ok) {
            frontEnd_.checkpoint("after-verify", board);
            const Outcome o = ledger_.markVerified(p.id);
            verifiedCommitted();
            if (!o.ok) {
                ledgerFailed(board, o, status);
                stopBoard(status.note);
                break;
            }
        } else {
            // Sent, then failed: the outcome is unknown until the pager in the board is read.
            ledger_.noteFailure(p.id, failure);
            frontEnd_.note(board, msg::failedAfterWriteBegan(slotCapcodeText(p), failure), true);
            LedgerPager unknown = p;
            unknown.state = SlotState::Unknown;
            const Settled s = settle(board, *pb, op, unknown, SettleAfter::FailureInThisRun);
            outcomeLearned(settling_);
            if (s == Settled::LedgerBroken) {
                stopBoard(status.note);
                break;
            }
            ok = s == Settled::Verified;
            if (!ok) {
                {
                    std::lock_guard lock(mutex_);
                    ++result_.failed;
                    result_.ok = false;
                }
                ++status.failed;
                status.note = s == Settled::Unknown ? msg::outcomeUnknownRelease(slotCapcodeText(p)) : failure;
                status.state = BoardState::Stopped;
                frontEnd_.boardChanged(board, status);
                break;
            }
        }
        frontEnd_.checkpoint("after-commit", board);
        ownVerified.clear();
        if (p.issued1) ownVerified.insert(p.capcode1);
        if (p.issued2) ownVerified.insert(p.capcode2);
        LedgerPager verified = p;
        verified.state = SlotState::Verified;
        {
            std::lock_guard lock(mutex_);
            ++result_.verified;
            ++status.done;
        }
        // The log and the table copy are written outside the run's lock: other boards allocate
        // meanwhile.
        const bool logged = writeLog(verified, kWrittenAndVerified);
        updateTableCopy();
        std::lock_guard lock(mutex_);
        if (!logged) {
            frontEnd_.note(board, msg::logNotAppendableSeriesStops(setup_.logPath), true);
            status.note = msg::kLogCannotBeWritten;
            result_.ok = false;
            stop_ = true;
            ++outcomes_;
            outcomeKnown_.notify_all();
        }
        frontEnd_.boardChanged(board, status);
        if (!logged) {
            status.state = BoardState::Stopped;
            frontEnd_.boardChanged(board, status);
            break;
        }
    }
    pb->close();
    if (status.state != BoardState::Stopped) {
        status.state = BoardState::Finished;
        frontEnd_.boardChanged(board, status);
    }
}

bool ProductionRun::pagerMayBeWritten(ProgrammerBoard& pb, const std::set<std::int32_t>& ownVerified, std::string& why) {
    std::string failure;
    const std::optional<PagerImage> read = readPagerCapcodes(pb, failure);
    if (!read) {
        why = failure.empty() ? std::string(msg::kReadError) : failure;
        return false;
    }
    const PagerImage& held = *read;
    std::vector<std::int32_t> inPager;
    for (int i = 0; i < 2; ++i)
        if (!ownVerified.count(capcodeValue(held, i))) inPager.push_back(capcodeValue(held, i));  // the pager this board just wrote: the operator swaps it
    std::vector<std::optional<LedgerPager>> holders;
    if (!ledger_.verifiedHolders(inPager, holders).ok) return true;
    for (std::size_t i = 0; i < inPager.size(); ++i) {
        const std::int32_t c = inPager[i];
        const std::optional<LedgerPager>& holder = holders[i];
        if (!holder) continue;
        why = msg::pagerHoldsVerifiedCapcode(capcodeDigits(c), holder->allocated, holder->changed, holder->port);
        return false;
    }
    return true;
}

std::optional<PagerImage> ProductionRun::readPagerCapcodes(ProgrammerBoard& pb, std::string& failure) {
    const int first = std::min(capcodeAddress(0), capcodeAddress(1));
    const int last = std::max(capcodeAddress(0), capcodeAddress(1)) + 3;
    const auto bytes = pb.readRange(first, last);
    if (!bytes || bytes->size() <= static_cast<std::size_t>(last)) {
        const std::vector<Outcome> failures = pb.takeFailures();
        if (!failures.empty()) failure = failures.back().message;
        return std::nullopt;
    }
    PagerImage held = setup_.templateState.image;
    for (int a = first; a <= last; ++a) held[a] = (*bytes)[static_cast<std::size_t>(a)];
    return held;
}

std::optional<bool> ProductionRun::pagerHoldsSlotCapcode(ProgrammerBoard& pb, const LedgerPager& p) {
    std::string failure;
    const std::optional<PagerImage> read = readPagerCapcodes(pb, failure);
    if (!read) return std::nullopt;
    return (p.issued1 && capcodeValue(*read, 0) == p.capcode1) || (p.issued2 && capcodeValue(*read, 1) == p.capcode2);
}

ProductionRun::Settled ProductionRun::settle(int board, ProgrammerBoard& pb, Operator& op, const LedgerPager& p,
                                             SettleAfter after) {
    const bool drainFirst = after == SettleAfter::FailureInThisRun;
    auto* bop = static_cast<BoardOperator*>(&op);
    // A reply that came too late for the failed request must not be read as the settling one's.
    if (drainFirst) pb.drainStaleBytes();
    ProgramState pager = setup_.templateState;
    applyCapcodes(pager.image, slotCapcodes(p));
    bop->newPager();
    bool ok = TransferWorkflow(pb, op, setup_.transferHooks).verifyAsWritten(pager);
    if (!ok && bop->last != msg::kVerifyError) {
        // No answer from the board: whether that pager holds the capcode stays unknown.
        frontEnd_.note(board, msg::outcomeStillUnknown(slotCapcodeText(p), p.port), true);
        return Settled::Unknown;
    }
    if (!ok) {
        // A pager that carries one of this slot's capcodes but does not verify was written in
        // part: freeing the slot would put its capcode into a second pager. A resumed run writes
        // the slot into it again; a board that has just failed stops with the slot unknown.
        const std::optional<bool> holds = pagerHoldsSlotCapcode(pb, p);
        if (!holds || *holds) {
            if (holds && after == SettleAfter::Resume) {
                bop->newPager();
                ok = TransferWorkflow(pb, op, setup_.transferHooks).write(pager);
            }
            if (!ok) {
                frontEnd_.note(board, msg::outcomeStillUnknown(slotCapcodeText(p), p.port), true);
                return Settled::Unknown;
            }
        }
    }
    BoardStatus dummy;
    const Outcome o = ok ? ledger_.markVerified(p.id)
                         : ledger_.free(p.id, p.note.empty() ? std::string(msg::kVerifyError) : p.note);
    if (!o.ok) {
        ledgerFailed(board, o, dummy);
        return Settled::LedgerBroken;
    }
    if (ok)
        frontEnd_.note(board, msg::settledVerified(slotCapcodeText(p)), false);
    LedgerPager done = p;
    done.state = ok ? SlotState::Verified : SlotState::Free;
    writeLog(done, ok ? std::string(kWrittenAndVerified) : (p.note.empty() ? std::string(msg::kVerifyError) : p.note));
    if (ok) updateTableCopy();
    return ok ? Settled::Verified : Settled::Freed;
}

bool ProductionRun::settleEarlier(int board, ProgrammerBoard& pb, Operator& op, BoardStatus& status, int& settled) {
    std::vector<LedgerPager> unknown;
    if (const Outcome o = ledger_.slotsOf(run_.sequence, {SlotState::Unknown}, unknown); !o.ok) {
        ledgerFailed(board, o, status);
        status.state = BoardState::Stopped;
        frontEnd_.boardChanged(board, status);
        return false;
    }
    for (const LedgerPager& p : unknown) {
        if (p.port != pb.port() && !setup_.singleBoard) continue;
        frontEnd_.note(board, msg::settlingEarlierOutcome(slotCapcodeText(p), p.port), false);
        const Settled s = settle(board, pb, op, p, SettleAfter::Resume);
        if (s == Settled::Unknown || s == Settled::LedgerBroken) {
            status.state = BoardState::Stopped;
            if (s == Settled::Unknown)
                status.note = msg::outcomeStillUnknown(slotCapcodeText(p), p.port);
            frontEnd_.boardChanged(board, status);
            std::lock_guard lock(mutex_);
            result_.ok = false;
            return false;
        }
        ++settled;
        std::lock_guard lock(mutex_);
        if (s == Settled::Verified) {
            ++result_.verified;
            ++status.done;
        } else {
            ++result_.failed;
            ++status.failed;
        }
        frontEnd_.boardChanged(board, status);
    }
    return true;
}

std::optional<LedgerPager> ProductionRun::allocate(int board, const std::string& port) {
    std::unique_lock lock(mutex_);
    // Pagers whose outcome is still being learned (written, settled, or a board still starting)
    // may give their capcodes back: a board waits for them rather than end short of the count.
    auto outcomesPending = [&] { return inFlight_ + settling_ + starting_ > 0; };
    for (;;) {
        if (stop_ || ledgerBroken_) return std::nullopt;
        if (setup_.pagersNow && result_.verified + inFlight_ >= *setup_.pagersNow) return std::nullopt;
        // Counted in flight while its allocation commits; the lock is not held meanwhile, so the
        // other boards write, log and allocate.
        ++inFlight_;
        const std::uint64_t seen = outcomes_;
        CapcodeLedger::AllocateOptions options;
        options.spent = true;
        options.count = setup_.count;
        options.logged = std::exchange(unmarkedLogs_, {});
        lock.unlock();
        CapcodeLedger::Allocation a;
        const Outcome o = ledger_.allocate(run_, board, port, a, options);
        lock.lock();
        if (!o.ok) {
            --inFlight_;
            unmarkedLogs_.insert(unmarkedLogs_.end(), options.logged.begin(), options.logged.end());
            ledgerFailedLocked(board, o);
            lock.unlock();
            outcomeKnown_.notify_all();
            return std::nullopt;
        }
        for (const std::string& skipped : a.skipped) frontEnd_.note(board, skipped, true);
        if (a.pager) {
            lastSlot_ = std::max(lastSlot_, a.pager->slot);
            return a.pager;
        }
        --inFlight_;
        ++outcomes_;
        outcomeKnown_.notify_all();
        if (a.countReached) {
            finishReason(msg::countReached(*setup_.count));
            return std::nullopt;
        }
        // A pager in progress may still fail and come back.
        if (outcomesPending()) {
            outcomeKnown_.wait(lock, [&] { return outcomes_ != seen + 1 || stop_ || ledgerBroken_; });
            continue;
        }
        if (a.countPending) return std::nullopt;
        if (a.pastLimit && setup_.stopOnCapcodeLimit) {
            if (!limitReported_) frontEnd_.note(board, a.endReason, true);
            limitReported_ = true;
            result_.ok = false;
        }
        finishReason(a.endReason.empty() ? std::string(msg::kNothingLeftToWrite) : a.endReason);
        return std::nullopt;
    }
}

std::string ProductionRun::logLineWithoutTime(const LedgerPager& p, const std::string& result) const {
    PagerImage written = setup_.templateState.image;
    applyCapcodes(written, slotCapcodes(p));
    // Every capcode the pager received, capcode 2 too when it is switched off.
    const std::string line = productionLogLine(std::string(), p.port, written, result, p.label, ledger_.name(), 2);
    return line.substr(1);  // after the empty time's comma
}

bool ProductionRun::writeLog(const LedgerPager& p, const std::string& result) {
    if (!setup_.logPath.empty()) {
        const std::string line = productionLogTime() + "," + logLineWithoutTime(p, result);
        std::lock_guard lock(logMutex_);
        const bool ok = setup_.appendLogLine ? setup_.appendLogLine(setup_.logPath, line)
                                             : appendProductionLogLine(setup_.logPath, line);
        if (!ok) return false;
    }
    if (p.state != SlotState::Verified) {
        ledger_.markLogged(p.id);  // a failure is rare: its mark is committed at once
    } else {
        // Marked with the run's next commit (an allocation or the run's end). A stop before then
        // leaves the mark out, and the next run finds the line in the log rather than add it again.
        std::lock_guard lock(mutex_);
        unmarkedLogs_.push_back(p.id);
    }
    return true;
}

void ProductionRun::updateTableCopy() {
    if (!setup_.saveTableCopy) return;
    std::int64_t item = 0;
    {
        std::lock_guard lock(mutex_);
        item = lastSlot_ + 1;
    }
    auto capcodes = setup_.source.item(item);
    // Past the limit the file keeps 2097151 for that capcode; the other one still moves on.
    if (!capcodes) capcodes = setup_.source.itemAtLimit(item);
    if (!capcodes || (!capcodes->capcode1 && !capcodes->capcode2)) return;
    Outcome o = Outcome::done();
    {
        // Saved outside the run's lock; a board that comes late with an older copy leaves the
        // newer one in the file.
        std::lock_guard lock(tableMutex_);
        if (item >= tableSaved_) {
            o = setup_.saveTableCopy(*capcodes);
            if (o.ok) tableSaved_ = item;
        }
    }
    std::lock_guard lock(mutex_);
    if (!o.ok) {
        if (!o.message.empty()) frontEnd_.note(0, o.message, true);
        result_.ok = false;
        stop_ = true;
        ++outcomes_;
        outcomeKnown_.notify_all();
        finishReason(o.message.empty() ? std::string(msg::kTableFileCannotBeSaved) : o.message);
    }
    // The next pager would pass 2097151: said once, and the run ends.
    if (setup_.stopOnCapcodeLimit && !setup_.source.item(item) && setup_.source.pastLimit(item) && !limitReported_) {
        limitReported_ = true;
        const std::string reason = setup_.source.endReason(item);
        frontEnd_.note(0, reason, true);
        if (!setup_.count || result_.verified < *setup_.count)
            frontEnd_.note(0, msg::kSeriesStopsSameCapcode, true);
        result_.ok = false;
        stop_ = true;
        ++outcomes_;
        outcomeKnown_.notify_all();
        finishReason(reason);
    }
}

void ProductionRun::finishReason(const std::string& reason) {
    if (result_.endReason.empty()) result_.endReason = reason;
}

Outcome saveCapcodesIntoTableFile(const model::PagerModel& pager, const std::string& path, const PagerCapcodes& capcodes,
                                  FileSystem& files) {
    const std::string full = fullTablePath(path);
    std::string why;
    const std::unique_ptr<FileHold> hold = files.lock(full, why);
    if (!hold) return Outcome::refused(msg::cannotLock(full, why));
    ProgramState file(pager);
    const Outcome opened = openTableFile(file, full, files);
    if (!opened.ok) return opened;
    applyCapcodes(file.image, capcodes);
    return saveTableFile(file, full, files);
}

}  // namespace ql480
