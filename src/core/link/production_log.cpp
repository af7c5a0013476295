/*
 * Builds and appends production-log CSV lines. csvField makes each free-text field one CSV cell,
 * and productionLogLine joins time, port, the capcode columns, result, label and journal. Both
 * append functions open the file for appending, write the header when the file is missing or
 * empty, and report whether the flush succeeded.
 */
#include "core/link/production_log.h"

#include <ctime>
#include <filesystem>
#include <fstream>

#include "core/editor/capcodes.h"

namespace ql480 {

namespace {

std::string csvField(const std::string& text) {
    std::string flat = text;
    // CR LF pairs become single blanks first, so a multi-line text stays on one line; a field is
    // quoted only when it holds a comma, a quote or a bare newline, e.g. a"b becomes "a""b".
    for (std::size_t p; (p = flat.find("\r\n")) != std::string::npos;) flat.replace(p, 2, " ");
    if (flat.find_first_of(",\"\n") == std::string::npos) return flat;
    std::string quoted = "\"";
    for (char c : flat) quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
    return quoted + "\"";
}

}  // namespace

std::string productionLogLine(const std::string& time, const std::string& port, const PagerImage& written,
                              const std::string& result, const std::string& label, const std::string& journal,
                              int alwaysShown) {
    std::string line = csvField(time) + "," + csvField(port);
    for (int i = 0; i < kCapcodeCount; ++i) {
        // A capcode column is filled when its index is below alwaysShown or when bit 0 of its
        // field at capcodeAddress(i) is set.
        const bool on = i < alwaysShown || written.getField(capcodeAddress(i), 0, 1) == 1;
        line += "," + (on ? capcodeText(written, i) : std::string());
    }
    return line + "," + csvField(result) + "," + csvField(label) + "," + csvField(journal);
}

bool appendProductionLog(const std::string& path, const std::string& time, const std::string& port,
                         const PagerImage& written, const std::string& result, const std::string& label,
                         const std::string& journal) {
    std::error_code ec;
    // The error_code overloads keep a missing or unreadable file from throwing.
    const bool fresh = !std::filesystem::exists(path, ec) || std::filesystem::file_size(path, ec) == 0;
    std::ofstream out(path, std::ios::app);
    if (!out) return false;
    if (fresh) out << kProductionLogHeader << "\n";
    out << productionLogLine(time, port, written, result, label, journal) << "\n";
    return static_cast<bool>(out.flush());
}

bool appendProductionLogLine(const std::string& path, const std::string& line) {
    std::error_code ec;
    const bool fresh = !std::filesystem::exists(path, ec) || std::filesystem::file_size(path, ec) == 0;
    std::ofstream out(path, std::ios::app);
    if (!out) return false;
    if (fresh) out << kProductionLogHeader << "\n";
    out << line << "\n";
    return static_cast<bool>(out.flush());
}

std::string productionLogTime() {
    const std::time_t t = std::time(nullptr);
    std::tm local{};
    localtime_r(&t, &local);
    char buf[40];
    // %z gives the numeric offset from UTC, e.g. +0100, right after the seconds.
    std::strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%S%z", &local);
    return buf;
}

}  // namespace ql480
