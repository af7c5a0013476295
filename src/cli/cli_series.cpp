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

namespace ql480::cli {

int saveReadImage(ProgramState& st, const std::string& file) {
    if (st.image.size() != PagerImage::kNormalSize) {
        // An old pager holds 2016 bytes; the table file keeps its 2048, the rest zero.
        std::vector<std::uint8_t> bytes = st.image.bytes();
        bytes.resize(PagerImage::kNormalSize, 0);
        st.image = PagerImage(std::move(bytes));
        std::cerr << "ql480: an old-format pager: its 2016 bytes fill the file, the rest is zero\n";
    }
    return report(saveTableFile(st, file));
}

bool takeForce(std::vector<std::string>& args) {
    const auto it = std::find(args.begin(), args.end(), "--force");
    if (it == args.end()) return false;
    args.erase(it);
    return true;
}

bool readTargetFree(const std::string& file, bool force) {
    std::error_code ec;
    if (force || !std::filesystem::exists(file, ec)) return true;
    std::cerr << "ql480: " << file << " already exists; add --force to replace it\n";
    return false;
}

int writeSeries(const SeriesJob& job, ProgramState& state, TerminalOperator& op, const std::function<bool()>& writeOne) {
    ProgramState fileState;  // the file as it is, for saving the increased capcodes back
    if ((job.auto1 || job.auto2) && !loadTableFile(fileState, job.file, false)) return 1;
    // A production log that cannot be written is found before any pager is programmed.
    if (!job.log.empty() && !std::ofstream(job.log, std::ios::app)) {
        std::cerr << "ql480: cannot append to the log " << job.log << "; no pager was written\n";
        return 1;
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
        op.last.clear();
        const bool ok = writeOne();
        const bool logged = job.log.empty() || appendProductionLog(job.log, productionLogTime(), job.portLabel,
                                                                   written, ok ? kWrittenAndVerified : op.last);
        if (!logged) std::cerr << "ql480: cannot append to the log " << job.log << "; the series stops\n";
        if (!ok) return 1;
        if (job.auto1 || job.auto2) {
            // Only the two capcode records change in the file.
            for (int i = 0; i < 2; ++i)
                for (int b = 0; b < 4; ++b)
                    fileState.image[capcodeAddress(i) + b] = state.image[capcodeAddress(i) + b];
            if (report(saveTableFile(fileState, job.file)) != 0) return 1;
        }
        if (!logged) return 1;  // the pager is written, but its record is missing
    }
    return 0;
}

}  // namespace ql480::cli
