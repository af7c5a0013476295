#pragma once
// The reference configurations of tests/e2e/golden: the rows of configurations.txt, where their
// fixtures are, and a byte comparison that names the first differing address.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace ql480::test::golden {

struct Row {
    std::string name;
    std::vector<int> firmwares;         // firmware bytes of the simulated pagers written
    int seriesCount = 0;                // 0: a single write
    std::vector<std::string> writeOptions;  // more options of `ql480 write` for the series
    int runCount = 0;                   // 0: no production run
    std::vector<std::string> runOptions;  // more options of `ql480 run`
    bool window = false;                // the window writes this row too
    std::vector<std::string> settings;  // "name=value", in order
};

inline std::filesystem::path folder() { return std::filesystem::path(QL480_SOURCE_DIR) / "tests/e2e/golden"; }
inline std::filesystem::path fixture(const std::string& name) { return folder() / "fixtures" / name; }

inline std::vector<std::string> words(const std::string& text) {
    std::istringstream in(text);
    std::vector<std::string> out;
    for (std::string w; in >> w;) out.push_back(w);
    return out;
}

// The rows of configurations.txt; throws on a line it cannot read.
inline std::vector<Row> loadRows() {
    std::ifstream in(folder() / "configurations.txt");
    if (!in) throw std::runtime_error("cannot read " + (folder() / "configurations.txt").string());
    std::vector<Row> rows;
    int number = 0;
    for (std::string line; std::getline(in, line);) {
        ++number;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty() || line[0] == '#') continue;
        const auto bad = [&] {
            return std::runtime_error("configurations.txt line " + std::to_string(number) + ": " + line);
        };
        if (line.front() == '[' && line.back() == ']') {
            rows.push_back({});
            rows.back().name = line.substr(1, line.size() - 2);
            continue;
        }
        if (rows.empty()) throw bad();
        Row& row = rows.back();
        if (line.rfind("firmware ", 0) == 0) {
            for (const auto& w : words(line.substr(9))) row.firmwares.push_back(std::stoi(w));
        } else if (line.rfind("series ", 0) == 0) {
            row.writeOptions = words(line.substr(7));
            row.seriesCount = std::stoi(row.writeOptions.front());
            row.writeOptions.erase(row.writeOptions.begin());
        } else if (line.rfind("run ", 0) == 0) {
            row.runOptions = words(line.substr(4));
            row.runCount = std::stoi(row.runOptions.front());
            row.runOptions.erase(row.runOptions.begin());
        } else if (line == "window") {
            row.window = true;
        } else if (line.find('=') != std::string::npos) {
            row.settings.push_back(line);
        } else {
            throw bad();
        }
    }
    return rows;
}

// One row written into pagers of one firmware byte.
struct RowWrite {
    Row row;
    int firmware = 0;
    std::string name;  // "german_fw45"
    std::string prefix() const { return row.name + ".fw" + std::to_string(firmware); }
};

// A failing case is printed by its name, not by its bytes.
inline void PrintTo(const Row& row, std::ostream* os) { *os << row.name; }
inline void PrintTo(const RowWrite& write, std::ostream* os) { *os << write.name; }

enum class Rows { All, Window, ProductionRun };

inline std::vector<RowWrite> rowWrites(Rows which) {
    std::vector<RowWrite> out;
    for (const Row& r : loadRows()) {
        if ((which == Rows::Window && !r.window) || (which == Rows::ProductionRun && r.runCount == 0)) continue;
        for (int fw : r.firmwares) out.push_back({r, fw, r.name + "_fw" + std::to_string(fw)});
    }
    return out;
}

// Empty when `now` equals `fixture`; otherwise where they first part, e.g.
// "german.tbl: first difference at address 0x0123: fixture 41, now 42; 3 differing bytes". A file of
// several pagers (2048 bytes each) names the pager too.
inline std::string difference(const std::string& fixtureName, const std::vector<std::uint8_t>& fixture,
                              const std::vector<std::uint8_t>& now) {
    if (fixture.empty()) return fixtureName + ": the fixture is missing or empty";
    const std::size_t common = std::min(fixture.size(), now.size());
    std::size_t first = common, count = 0;
    for (std::size_t i = 0; i < common; ++i) {
        if (fixture[i] == now[i]) continue;
        if (first == common) first = i;
        ++count;
    }
    if (first == common && fixture.size() == now.size()) return {};
    char text[200];
    if (first == common) {
        std::snprintf(text, sizeof text, ": %zu bytes now, the fixture has %zu", now.size(), fixture.size());
        return fixtureName + text;
    }
    std::snprintf(text, sizeof text, ": first difference at address 0x%04zX", first % 2048);
    std::string out = fixtureName + text;
    if (fixture.size() > 2048) out += " of pager " + std::to_string(first / 2048 + 1);
    std::snprintf(text, sizeof text, ": fixture %02X, now %02X; %zu differing bytes", fixture[first], now[first], count);
    out += text;
    if (fixture.size() != now.size())
        out += "; " + std::to_string(now.size()) + " bytes now, the fixture has " + std::to_string(fixture.size());
    return out;
}

}  // namespace ql480::test::golden
