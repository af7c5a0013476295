#include "cli/cli_series.h"

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iostream>

#include "cli/cli_file_support.h"
#include "core/editor/capcodes.h"
#include "core/files/table_file.h"
#include "core/editor/binding.h"
#include "core/link/production_log.h"
#include "core/link/transfer_workflow.h"
#include "core/production/production_run.h"
#include "platform/files/durable_files.h"
#include "platform/files/system_files.h"
#include "platform/ledger/sqlite_ledger.h"

namespace ql480::cli {

bool loadForTransfer(CommandLink& session, const std::string& file) {
    if (!loadTableFile(session.state, file, false)) return false;
    refreshFromImage(session.state);
    return true;
}

int readPagerInto(CommandLink& session, const std::string& file) {
    const auto board = session.makeBoard(session.op);
    const bool read = TransferWorkflow(*board, session.op).read(session.state);
    session.op.finishRead(read);
    if (!read) return 1;
    session.releasePort();
    return saveReadImage(session.state, file);
}

int verifyPagerAgainst(CommandLink& session) {
    const auto board = session.makeBoard(session.op);
    return TransferWorkflow(*board, session.op).verifyAsWritten(session.state) ? 0 : 1;
}

int showFirmware(CommandLink& session) {
    const auto board = session.makeBoard(session.op);
    return TransferWorkflow(*board, session.op).checkFirmware(session.state) ? 0 : 1;
}

int saveReadImage(ProgramState& st, const std::string& file) {
    if (st.image.size() != st.model().size) {
        // An old pager holds 2016 bytes; the table file keeps its 2048, the rest zero.
        std::vector<std::uint8_t> bytes = st.image.bytes();
        bytes.resize(static_cast<std::size_t>(st.model().size), 0);
        st.image = PagerImage(std::move(bytes));
        std::cerr << "ql480: an old-format pager: its 2016 bytes fill the file, the rest is zero\n";
    }
    return report(saveTableFile(st, file, platform::systemFileSystem()));
}

bool takeForce(std::vector<std::string>& args) {
    const auto it = std::find(args.begin(), args.end(), "--force");
    if (it == args.end()) return false;
    args.erase(it);
    return true;
}

bool readTargetFree(const std::string& file, bool force) {
    std::error_code ec;
    if (!std::filesystem::exists(file, ec)) return true;
    if (!force) {
        std::cerr << "ql480: " << file << " already exists; add --force to replace it\n";
        return false;
    }
    // Even with --force only a regular file is replaced, found before the pager is read.
    const Outcome o = replaceableTableFile(fullTablePath(file), platform::systemFileSystem());
    if (!o) std::cerr << o.message << "\n";
    return o.ok;
}

std::string sideFileProblem(const std::string& path, const std::string& table) {
    const platform::PathFacts f = platform::examinePath(path);
    using Kind = platform::PathFacts::Kind;
    // A FIFO would hold the command until someone reads it; a device such as /dev/null is fine.
    if (f.kind != Kind::Missing && f.kind != Kind::Regular && f.kind != Kind::CharDevice)
        return "is not a regular file";
    if (!table.empty() && platform::sameFile(path, table)) return "is the table file itself";
    return {};
}

namespace {

// A series at the terminal: "Pager n of N", the question for the next pager when a person is
// there, the messages of the transfer through the terminal operator.
class SeriesConsole : public RunFrontEnd {
public:
    SeriesConsole(TerminalOperator& op, int count) : op_(op), count_(count), interactive_(::isatty(STDIN_FILENO) == 1) {}
    bool waitForNextPager(int, int number) override {
        if (!interactive_) return true;
        std::cerr << "Put pager " << number << " of " << count_ << " in the board and press Enter (Ctrl-D stops) "
                  << std::flush;
        std::string line;
        if (std::getline(std::cin, line)) return true;
        std::cerr << "\n";
        return false;
    }
    void boardChanged(int, const BoardStatus&) override {}
    void note(int, const std::string& text, bool) override { std::cerr << "ql480: " << text << "\n"; }
    Operator& operatorFor(int) override { return op_; }
    void pagerStarting(int, int number, const PagerCapcodes&) override {
        op_.last.clear();
        if (count_ > 1) std::cerr << "Pager " << number << " of " << count_ << "\n";
    }

private:
    TerminalOperator& op_;
    int count_;
    bool interactive_;
};

}  // namespace

int writeSeries(const SeriesJob& job, CommandLink& session) {
    ProgramState& state = session.state;
    TerminalOperator& op = session.op;
    // A log that would hang the series (a FIFO) or overwrite the table file is refused first.
    if (!job.log.empty()) {
        if (const std::string problem = sideFileProblem(job.log, job.file); !problem.empty()) {
            std::cerr << "ql480: the log " << job.log << " " << problem << "; no pager was written\n";
            return 1;
        }
    }
    RunSetup setup(state);
    setup.source = job.auto1 || job.auto2
                       ? CapcodeSource::increase(job.auto1, job.auto2, capcodeValue(state.image, 0),
                                                 capcodeValue(state.image, 1))
                       : CapcodeSource::fixed();
    setup.count = job.count;
    setup.logPath = job.log;
    const std::string file = job.file;
    if (job.auto1 || job.auto2)
        setup.saveTableCopy = [file, &pager = state.model()](const PagerCapcodes& next) {
            return saveCapcodesIntoTableFile(pager, file, next, platform::systemFileSystem());
        };
    // A series keeps its place in memory only; `ql480 run` keeps it in the site's ledger. Its
    // wire bytes stay a series' own: no read of the pager's capcodes first.
    setup.checkPagerCapcodes = false;
    Outcome why;
    const std::unique_ptr<LedgerDatabase> memory = platform::openSqliteLedger(":memory:", why);
    if (!memory) {
        std::cerr << "ql480: " << why.message << "\n";
        return 1;
    }
    CapcodeLedger ledger(*memory);
    SeriesConsole console(op, job.count);
    ProductionRun run(setup, ledger, console);
    const std::vector<BoardSlot> boards = {
        {job.portLabel, [&session](Operator& boardOp) { return session.makeBoard(boardOp); }}};
    if (const Outcome ready = run.prepare(boards); !ready.ok) {
        std::cerr << "ql480: " << ready.message << "\n";
        return 1;
    }
    return run.run(boards).ok ? 0 : 1;
}

}  // namespace ql480::cli
