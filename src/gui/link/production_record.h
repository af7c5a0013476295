#pragma once
// The window's production record: the site's capcode ledger and the production log. With
// auto-increase on, every pager of a series draws its capcodes from the ledger (the site's
// ProductionLedger, else the default file); a plain write is checked against it; every pager
// written gets its production-log line.
#include <QObject>

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "core/link/transfer_workflow.h"
#include "core/operator.h"
#include "core/production/capcode_ledger.h"
#include "core/production/production_run.h"
#include "core/site_settings.h"

namespace ql480::gui {

class ProductionRecord : public QObject {
    Q_OBJECT
public:
    // The key under which the window's series are kept in the ledger.
    static constexpr const char* kSeriesTemplate = "window series";

    // `op` shows the record's messages and questions and the transfer's progress.
    ProductionRecord(const SiteSettings& settings, Operator& op, QObject* parent = nullptr);

    // The site's ledger: ProductionLedger (ProductionJournal, its old name), else the default file.
    std::string ledgerPlace() const;

    // Checks a series' start (the increased capcodes of `image`) against the ledger. A start the
    // ledger has not issued is taken. An issued one is named with when and to which pager, and
    // the next free capcodes are offered: on a yes they are announced (seriesCapcodesChanged) and
    // go into `image`. False when there is no start to write from; the operator was told why.
    bool takeSeriesStart(PagerImage& image, bool increase1, bool increase2);

    // One pager of a series, from the capcodes of `state`'s image (in the pager's characters, as
    // while the transfer window is open): the start is checked again, the ledger allocates, the
    // pager is written and verified, the outcome is committed, then the operator is told.
    // `hooks` are the editor's rules for the transfer (no increase: the ledger hands out).
    bool writeSeriesPager(ProgramState& state, const BoardSlot& board, TransferHooks hooks);

    // Before a plain write: for each capcode of `image` that the ledger shows verified in another
    // pager, `beforeFirstBlock` is set to read the pager's capcodes and ask the operator, unless
    // the pager already holds that capcode. Left empty when no capcode is in the ledger (the
    // write's bytes stay as they were). False when the ledger cannot be opened (told).
    bool checkPlainWrite(const PagerImage& image, std::function<bool(ProgrammerBoard&)>& beforeFirstBlock);
    // The operator said no to the last plain write's question.
    bool plainWriteDeclined() const { return declined_; }

    // Appends a plain write's line to the production log: every capcode the pager received.
    void logPlainWrite(const std::string& port, const PagerImage& written, const std::string& result);

signals:
    // The capcodes the pager about to be written gets: the series window announces them.
    void seriesPagerStarting(const ql480::PagerCapcodes& capcodes);
    // The capcodes the series goes on with (after each pager, or a free start the operator took):
    // the entries show them and the file is changed.
    void seriesCapcodesChanged(const ql480::PagerCapcodes& capcodes);
    // A series pager as its write left it (PC characters), written and verified or not.
    void seriesPagerWritten(const ql480::ProgramState& pager);

private:
    // The site's ledger, opened and checked; nullptr after telling the operator why not.
    struct OpenLedger {
        explicit OpenLedger(std::unique_ptr<LedgerDatabase> database) : db(std::move(database)), ledger(*db) {}
        std::unique_ptr<LedgerDatabase> db;
        CapcodeLedger ledger;
    };
    std::unique_ptr<OpenLedger> openLedger();
    bool takeSeriesStart(CapcodeLedger& ledger, PagerImage& image, bool increase1, bool increase2);

    const SiteSettings& settings_;
    Operator& op_;
    bool declined_ = false;
};

}  // namespace ql480::gui
