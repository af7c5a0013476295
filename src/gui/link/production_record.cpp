#include "gui/link/production_record.h"

#include <algorithm>
#include <filesystem>
#include <set>
#include <utility>

#include "core/editor/capcodes.h"
#include "core/link/pager_charset.h"
#include "core/link/production_log.h"
#include "core/messages.h"
#include "platform/ledger/ledger_opener.h"

namespace ql480::gui {

namespace {

// Shows "Verify Success!" only once the ledger has committed `verified`: the operator swaps the
// pager when the box is up. Everything else passes at once.
class CommittedOperator : public Operator {
public:
    explicit CommittedOperator(Operator& inner) : inner_(inner) {}
    void message(const std::string& text, Icon icon) override {
        if (text == msg::kVerifySuccess) {
            held_ = icon;
            return;
        }
        inner_.message(text, icon);
    }
    void refusal(const std::string& text, Icon icon, const std::string& consequence) override {
        inner_.refusal(text, icon, consequence);
    }
    bool askYesNo(const std::string& text) override { return inner_.askYesNo(text); }
    void progress(int maximum, int position, ProgressColour colour) override { inner_.progress(maximum, position, colour); }
    void status(const std::string& text) override { inner_.status(text); }
    void pumpEvents() override { inner_.pumpEvents(); }

    // The verification is committed: the held message is shown.
    void release() {
        if (const auto icon = std::exchange(held_, std::nullopt)) inner_.message(msg::kVerifySuccess, *icon);
    }
    // It was not committed: the message is never shown.
    void drop() { held_.reset(); }

private:
    Operator& inner_;
    std::optional<Icon> held_;
};

// A window's series pager: one pager per click, the operator's click is the only wait.
class SeriesFrontEnd : public RunFrontEnd {
public:
    SeriesFrontEnd(Operator& op, std::function<void(const PagerCapcodes&)> starting)
        : op_(op), held_(op), starting_(std::move(starting)) {}
    ~SeriesFrontEnd() override { held_.drop(); }

    // A pager settled after a resume stays in the board until the operator's next click.
    bool waitForNextPager(int, int) override { return false; }
    void boardChanged(int, const BoardStatus&) override {}
    void note(int, const std::string& text, bool problem) override {
        if (problem) {
            held_.drop();  // a failure to commit comes as a problem
            op_.message(text, Icon::Exclamation);
        } else {
            held_.release();  // a settled pager's note follows its commit
            op_.status(text);
        }
    }
    Operator& operatorFor(int) override { return held_; }
    void checkpoint(std::string_view point, int) override {
        if (point == "after-commit") held_.release();
    }
    void pagerStarting(int, int, const PagerCapcodes& capcodes) override { starting_(capcodes); }

private:
    Operator& op_;
    CommittedOperator held_;
    std::function<void(const PagerCapcodes&)> starting_;
};

// The window's own pager of the series that starts at `start`, its outcome not learned yet: the
// series settles it rather than refuse its start.
bool settledByThisSeries(const LedgerPager& p, const PagerCapcodes& start) {
    if (p.templateKey != ProductionRecord::kSeriesTemplate || p.slot != 0) return false;
    if (p.state != SlotState::Unknown && p.state != SlotState::Allocated) return false;
    if (p.issued1 != start.capcode1.has_value() || p.issued2 != start.capcode2.has_value()) return false;
    return (!p.issued1 || p.capcode1 == *start.capcode1) && (!p.issued2 || p.capcode2 == *start.capcode2);
}

// The smallest step k > 0 at which every capcode of `start` plus k is free in the ledger; nullopt
// with `atLimit` (capcode 1 or 2) when 2097151 comes first.
Outcome nextFreeStep(CapcodeLedger& ledger, const PagerCapcodes& start, std::optional<std::int64_t>& step, int& atLimit) {
    constexpr std::int64_t kWindow = 4096;
    step.reset();
    for (std::int64_t from = 1;; from += kWindow) {
        std::set<std::int64_t> taken;
        std::int64_t room = kWindow;
        for (int i = 0; i < 2; ++i) {
            const auto& c = i == 0 ? start.capcode1 : start.capcode2;
            if (!c) continue;
            const std::int64_t first = *c + from;
            const std::int64_t here = std::max<std::int64_t>(0, std::min<std::int64_t>(kWindow, kCapcodeMax - first + 1));
            if (here < room) {
                room = here;
                atLimit = i + 1;
            }
            if (here == 0) continue;
            std::vector<std::int32_t> claimed;
            if (const Outcome o = ledger.claimedBetween(static_cast<std::int32_t>(first),
                                                        static_cast<std::int32_t>(first + here - 1), claimed);
                !o.ok)
                return o;
            for (std::int32_t x : claimed) taken.insert(x - *c);
        }
        for (std::int64_t k = from; k < from + room; ++k) {
            if (!taken.count(k)) {
                step = k;
                return Outcome::done();
            }
        }
        if (room < kWindow) return Outcome::done();  // the limit came first
    }
}

}  // namespace

ProductionRecord::ProductionRecord(const SiteSettings& settings, Operator& op, QObject* parent)
    : QObject(parent), settings_(settings), op_(op) {
    setObjectName(QStringLiteral("ProductionRecord"));
}

std::string ProductionRecord::ledgerPlace() const {
    return settings_.productionJournal.empty() ? platform::defaultLedgerPath() : settings_.productionJournal;
}

std::unique_ptr<ProductionRecord::OpenLedger> ProductionRecord::openLedger() {
    Outcome why;
    std::unique_ptr<LedgerDatabase> db = platform::openLedgerDatabase(ledgerPlace(), why);
    if (!db) {
        op_.message(why.message, Icon::Exclamation);
        return nullptr;
    }
    auto opened = std::make_unique<OpenLedger>(std::move(db));
    if (const Outcome o = opened->ledger.open(); !o.ok) {
        op_.message(o.message, Icon::Exclamation);
        return nullptr;
    }
    return opened;
}

bool ProductionRecord::takeSeriesStart(PagerImage& image, bool increase1, bool increase2) {
    const std::unique_ptr<OpenLedger> opened = openLedger();
    if (!opened) return false;
    CapcodeLedger& ledger = opened->ledger;
    return takeSeriesStart(ledger, image, increase1, increase2);
}

bool ProductionRecord::takeSeriesStart(CapcodeLedger& ledger, PagerImage& image, bool increase1, bool increase2) {
    PagerCapcodes start;
    if (increase1) start.capcode1 = capcodeValue(image, 0);
    if (increase2) start.capcode2 = capcodeValue(image, 1);
    // The capcodes a series of the ledger goes on with: the series continues it, and a capcode
    // another run holds meanwhile is skipped and named by the allocation.
    std::optional<CapcodeSource> going;
    if (const Outcome o = ledger.sequenceGoingOnWith(kSeriesTemplate, start, going); !o.ok) {
        op_.message(o.message, Icon::Exclamation);
        return false;
    }
    if (going) return true;
    std::optional<LedgerPager> holder;
    std::int32_t held = 0;
    for (int i = 0; i < 2 && !holder; ++i) {
        const auto& c = i == 0 ? start.capcode1 : start.capcode2;
        if (!c) continue;
        std::optional<LedgerPager> claim;
        if (const Outcome o = ledger.claimant(*c, claim); !o.ok) {
            op_.message(o.message, Icon::Exclamation);
            return false;
        }
        if (claim && !settledByThisSeries(*claim, start)) {
            holder = claim;
            held = *c;
        }
    }
    if (!holder) return true;
    std::optional<std::int64_t> step;
    int atLimit = 0;
    if (const Outcome o = nextFreeStep(ledger, start, step, atLimit); !o.ok) {
        op_.message(o.message, Icon::Exclamation);
        return false;
    }
    if (!step) {
        // No free capcode below 2097151: the series cannot go on from here.
        op_.message(msg::capcodeAtLimit(atLimit), Icon::Exclamation);
        return false;
    }
    PagerCapcodes offer;
    std::string offered;
    for (int i = 0; i < 2; ++i) {
        const auto& c = i == 0 ? start.capcode1 : start.capcode2;
        if (!c) continue;
        const auto next = static_cast<std::int32_t>(*c + *step);
        (i == 0 ? offer.capcode1 : offer.capcode2) = next;
        offered += (offered.empty() ? "" : " and ") + capcodeDigits(next);
    }
    if (!op_.askYesNo(msg::seriesStartIssued(capcodeDigits(held), holder->allocated, holder->port,
                                             slotStateName(holder->state), offered, increase1 && increase2)))
        return false;
    applyCapcodes(image, offer);
    emit seriesCapcodesChanged(offer);
    return true;
}

bool ProductionRecord::writeSeriesPager(ProgramState& state, const BoardSlot& board, TransferHooks hooks) {
    state.link.transferFailed = true;
    const std::unique_ptr<OpenLedger> opened = openLedger();
    if (!opened) return false;
    CapcodeLedger& ledger = opened->ledger;
    const bool increase1 = state.link.autoIncrease1, increase2 = state.link.autoIncrease2;
    // Another station may have issued the start since the series window announced it.
    if (!takeSeriesStart(ledger, state.image, increase1, increase2)) return false;
    PagerCapcodes shown;
    if (increase1) shown.capcode1 = capcodeValue(state.image, 0);
    if (increase2) shown.capcode2 = capcodeValue(state.image, 1);
    // A series that goes on from where one of the ledger's series stands is that one run: both
    // draw from one sequence. Capcodes typed anew start a sequence of their own.
    std::optional<CapcodeSource> going;
    if (const Outcome o = ledger.sequenceGoingOnWith(kSeriesTemplate, shown, going); !o.ok) {
        op_.message(o.message, Icon::Exclamation);
        return false;
    }

    // The template as a file holds it: the write converts it to the pager's characters once.
    RunSetup setup(state);
    fromPagerCharacters(setup.templateState.model(), setup.templateState.image);
    // The series goes on from the capcodes the window shows (checked above): the window
    // announces what the pager gets.
    setup.source = going ? *going
                         : CapcodeSource::increase(increase1, increase2, capcodeValue(state.image, 0),
                                                   capcodeValue(state.image, 1));
    setup.startFromTemplate = false;
    setup.templateKey = kSeriesTemplate;
    // The window's series pagers go back into one board without a swap the run could see: the
    // pager's own capcodes are not read first.
    setup.checkPagerCapcodes = false;
    // Each click is a run of one pager: at the capcode limit the next click is refused again
    // rather than the series being stopped.
    setup.count = 1;
    setup.pagersNow = 1;
    setup.singleBoard = true;
    setup.logPath = settings_.productionLog;
    setup.appendLogLine = platform::appendLogLineDurably;
    hooks.increaseCapcode = nullptr;
    setup.transferHooks = std::move(hooks);
    setup.pagerWritten = [this](const ProgramState& pager, bool) { emit seriesPagerWritten(pager); };
    setup.saveTableCopy = [this](const PagerCapcodes& next) {
        emit seriesCapcodesChanged(next);
        return Outcome::done();
    };
    SeriesFrontEnd frontEnd(op_, [this](const PagerCapcodes& c) { emit seriesPagerStarting(c); });
    ProductionRun run(setup, ledger, frontEnd);
    const std::vector<BoardSlot> boards = {board};
    if (const Outcome ready = run.prepare(boards); !ready.ok) {
        op_.message(ready.message, Icon::Exclamation);
        return false;
    }
    // A pager verified with the last capcode before the limit counts as written.
    const RunResult result = run.run(boards);
    state.link.transferFailed = result.verified == 0;
    return !state.link.transferFailed;
}

bool ProductionRecord::checkPlainWrite(const PagerImage& image, std::function<bool(ProgrammerBoard&)>& beforeFirstBlock) {
    declined_ = false;
    beforeFirstBlock = nullptr;
    const std::string place = ledgerPlace();
    std::error_code ec;
    // No ledger file yet: nothing has been issued.
    if (settings_.productionJournal.empty() && !std::filesystem::exists(place, ec)) return true;
    const std::unique_ptr<OpenLedger> opened = openLedger();
    if (!opened) return false;
    CapcodeLedger& ledger = opened->ledger;
    std::vector<std::pair<std::int32_t, LedgerPager>> holders;
    for (int i = 0; i < 2; ++i) {
        const std::int32_t c = capcodeValue(image, i);
        std::optional<LedgerPager> holder;
        if (const Outcome o = ledger.verifiedHolder(c, holder); !o.ok) {
            op_.message(o.message, Icon::Exclamation);
            return false;
        }
        if (holder && (holders.empty() || holders.front().first != c)) holders.emplace_back(c, *holder);
    }
    if (holders.empty()) return true;
    // Only now is the pager read first: its capcodes say whether it is being reprogrammed.
    beforeFirstBlock = [this, holders, templateImage = image](ProgrammerBoard& board) {
        const int first = std::min(capcodeAddress(0), capcodeAddress(1));
        const int last = std::max(capcodeAddress(0), capcodeAddress(1)) + 3;
        const auto bytes = board.readRange(first, last);
        if (!bytes || bytes->size() <= static_cast<std::size_t>(last)) {
            showFailures(op_, board.takeFailures());
            return false;
        }
        PagerImage inPager = templateImage;
        for (int a = first; a <= last; ++a) inPager[a] = (*bytes)[static_cast<std::size_t>(a)];
        for (const auto& [capcode, holder] : holders) {
            if (capcodeValue(inPager, 0) == capcode || capcodeValue(inPager, 1) == capcode) continue;
            if (!op_.askYesNo(msg::capcodeInAnotherPager(capcodeDigits(capcode), holder.allocated, holder.changed,
                                                         holder.port))) {
                declined_ = true;
                return false;
            }
        }
        return true;
    };
    return true;
}

void ProductionRecord::logPlainWrite(const std::string& port, const PagerImage& written, const std::string& result) {
    const std::string& path = settings_.productionLog;
    if (path.empty()) return;
    // Every capcode the pager received, capcode 2 too when it is switched off.
    const std::string line = productionLogLine(productionLogTime(), port, written, result, {}, {}, 2);
    if (!platform::appendLogLineDurably(path, line))
        op_.message("Cannot append to the production log " + path + ".", Icon::Exclamation);
}

}  // namespace ql480::gui
