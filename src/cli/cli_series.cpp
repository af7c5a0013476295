#include "cli_series.h"

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iostream>

#include "cli_file_support.h"
#include "core/editor/capcodes.h"
#include "core/files/table_file.h"
#include "core/link/production_log.h"
#include "platform/files/durable_files.h"
#include "platform/files/system_files.h"

namespace ql480::cli {

int saveReadImage(ProgramState& st, const std::string& file) {
    if (st.image.size() != PagerImage::kNormalSize) {
        // An old pager holds 2016 bytes; the table file keeps its 2048, the rest zero.
        std::vector<std::uint8_t> bytes = st.image.bytes();
        bytes.resize(PagerImage::kNormalSize, 0);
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

// Saves the capcodes of the pager just written into the table file as it is now: read again
// under the lock, only the two capcode records changed, so edits made meanwhile stay.
int saveSeriesCapcodes(const std::string& file, const PagerImage& written) {
    std::unique_ptr<FileHold> hold;
    if (!lockTableFile(file, hold)) return 1;
    ProgramState now;
    if (!loadTableFile(now, file, false)) {
        std::cerr << "ql480: the increased capcodes could not be saved into " << file << "; the series stops\n";
        return 1;
    }
    for (int i = 0; i < 2; ++i)
        for (int b = 0; b < 4; ++b) now.image[capcodeAddress(i) + b] = written[capcodeAddress(i) + b];
    return report(saveTableFile(now, file, platform::systemFileSystem()));
}

}  // namespace

int writeSeries(const SeriesJob& job, ProgramState& state, TerminalOperator& op, const std::function<bool()>& writeOne) {
    // A production log that cannot be written is found before any pager is programmed.
    if (!job.log.empty()) {
        if (const std::string problem = sideFileProblem(job.log, job.file); !problem.empty()) {
            std::cerr << "ql480: the log " << job.log << " " << problem << "; no pager was written\n";
            return 1;
        }
        if (!std::ofstream(job.log, std::ios::app)) {
            std::cerr << "ql480: cannot append to the log " << job.log << "; no pager was written\n";
            return 1;
        }
    }
    state.autoIncrease1 = job.auto1;
    state.autoIncrease2 = job.auto2;
    const bool interactive = ::isatty(STDIN_FILENO) == 1;
    for (int n = 1; n <= job.count; ++n) {
        if (n > 1 && interactive) {
            std::cerr << "Put pager " << n << " of " << job.count << " in the board and press Enter (Ctrl-D stops) "
                      << std::flush;
            std::string line;
            if (!std::getline(std::cin, line)) {
                std::cerr << "\n";
                return 0;
            }
        }
        if (job.count > 1) std::cerr << "Pager " << n << " of " << job.count << "\n";
        const PagerImage written = state.image;
        // A capcode at its limit cannot be increased: the next pager would get the same one.
        const bool atLimit = (job.auto1 && capcodeValue(state.image, 0) >= kCapcodeMax) ||
                             (job.auto2 && capcodeValue(state.image, 1) >= kCapcodeMax);
        op.last.clear();
        const bool ok = writeOne();
        const bool logged = job.log.empty() || appendProductionLog(job.log, productionLogTime(), job.portLabel,
                                                                   written, ok ? kWrittenAndVerified : op.last);
        if (!logged) std::cerr << "ql480: cannot append to the log " << job.log << "; the series stops\n";
        if (!ok) return 1;
        if ((job.auto1 || job.auto2) && saveSeriesCapcodes(job.file, state.image) != 0) return 1;
        if (!logged) return 1;  // the pager is written, but its record is missing
        if (atLimit) {
            if (n < job.count) std::cerr << "ql480: the series stops: the next pager would get the same capcode\n";
            return 1;
        }
    }
    return 0;
}

}  // namespace ql480::cli
