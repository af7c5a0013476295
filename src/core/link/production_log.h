#pragma once
// The production record of a series or a run: one CSV line per pager written (time, the board's
// port, the capcodes written, "written and verified" or the failure message, the order list's
// label and the run's journal).
#include <string>

#include "core/image/pager_image.h"

namespace ql480 {

constexpr char kProductionLogHeader[] =
    "time,port,capcode1,capcode2,capcode3,capcode4,capcode5,capcode6,capcode7,capcode8,result,label,journal";
constexpr char kWrittenAndVerified[] = "written and verified";

// One line (without the line end). Capcodes that are switched off are left empty.
// The first `alwaysShown` capcodes are given even when switched off (a run's log: every capcode
// the pager received).
std::string productionLogLine(const std::string& time, const std::string& port, const PagerImage& written,
                              const std::string& result, const std::string& label = {},
                              const std::string& journal = {}, int alwaysShown = 0);
// Appends one line made by productionLogLine (header first when the file is new), unsynced.
bool appendProductionLogLine(const std::string& path, const std::string& line);
// Appends a line to `path`, with the header first when the file is new or empty.
bool appendProductionLog(const std::string& path, const std::string& time, const std::string& port,
                         const PagerImage& written, const std::string& result, const std::string& label = {},
                         const std::string& journal = {});
// Local time as 2026-12-13T00:37:32+0000.
std::string productionLogTime();

}  // namespace ql480
