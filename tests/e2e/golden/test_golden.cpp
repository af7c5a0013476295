// `ql480` against the reference files: for every configuration of configurations.txt the table
// files it writes and the pagers it programs (single writes, read-backs, series with capcode
// auto increase and production runs, into pagers of legacy and current firmware) are byte for byte those of the
// fixtures (made by make_golden.sh). A failure names the row, the file and the first differing
// address.
#include <gtest/gtest.h>

#include "support/golden_rows.h"
#include "support/row_names.h"
#include "support/sim_process.h"

namespace ql480 {
namespace {

using test::CliResult;
using test::runCli;
using test::Sim;
using test::TempDir;
namespace golden = test::golden;
using Bytes = std::vector<std::uint8_t>;

std::string joined(const std::vector<std::string>& args) {
    std::string out;
    for (const auto& a : args) out += (out.empty() ? "" : " ") + a;
    return out;
}

// Runs `ql480 ARGS`; a failure names the command and what it said.
::testing::AssertionResult ran(const std::vector<std::string>& args) {
    const CliResult r = runCli(args);
    if (r.code == 0) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "ql480 " << joined(args) << " ended with " << r.code << ":\n"
                                         << r.out << r.err;
}

::testing::AssertionResult sameAsFixture(const std::string& fixtureName, const Bytes& now) {
    const std::string diff = golden::difference(fixtureName, test::readFileBytes(golden::fixture(fixtureName)), now);
    if (diff.empty()) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << diff;
}

class TableFiles : public ::testing::TestWithParam<golden::Row> {};

// `ql480 new` then `ql480 set` with the row's settings, in their order.
TEST_P(TableFiles, NewThenSet) {
    const golden::Row& row = GetParam();
    TempDir dir;
    const std::string file = (dir / "t.tbl").string();
    ASSERT_TRUE(ran({"new", file}));
    if (!row.settings.empty()) {
        std::vector<std::string> args = {"set", file};
        args.insert(args.end(), row.settings.begin(), row.settings.end());
        ASSERT_TRUE(ran(args));
    }
    EXPECT_TRUE(sameAsFixture(row.name + ".tbl", test::readFileBytes(file)));
}

// `ql480 new` then `ql480 apply` with the row's settings as `name = value` lines.
TEST_P(TableFiles, NewThenApply) {
    const golden::Row& row = GetParam();
    TempDir dir;
    const std::string file = (dir / "t.tbl").string();
    std::string text;
    for (const std::string& s : row.settings) {
        const auto eq = s.find('=');
        text += s.substr(0, eq) + " = " + s.substr(eq + 1) + "\n";
    }
    test::writeFileText(dir / "settings.txt", text);
    ASSERT_TRUE(ran({"new", file}));
    ASSERT_TRUE(ran({"apply", file, (dir / "settings.txt").string()}));
    EXPECT_TRUE(sameAsFixture(row.name + ".apply.tbl", test::readFileBytes(file)));
}

INSTANTIATE_TEST_SUITE_P(Golden, TableFiles, ::testing::ValuesIn(golden::loadRows()), test::RowName());

class PagerWrites : public ::testing::TestWithParam<golden::RowWrite> {};

// `ql480 write` of the row's reference table file into a simulated pager of the row's firmware:
// the pager, then `ql480 read` of it; for a series, every pager and the table file afterwards.
TEST_P(PagerWrites, PagersAndFiles) {
    const golden::RowWrite& w = GetParam();
    TempDir dir;
    const std::string file = (dir / "t.tbl").string();
    test::writeFileBytes(file, test::readFileBytes(golden::fixture(w.row.name + ".tbl")));
    Sim sim(dir, {"--no-pace", "--firmware", std::to_string(w.firmware)});
    ASSERT_TRUE(sim.running());
    const std::string port = sim.link.string();
    if (w.row.seriesCount > 0) {
        std::vector<std::string> args = {"write", "--port", port, file, "--read-pause", "0",
                                         "--count", std::to_string(w.row.seriesCount)};
        args.insert(args.end(), w.row.writeOptions.begin(), w.row.writeOptions.end());
        ASSERT_TRUE(ran(args));
        EXPECT_TRUE(sameAsFixture(w.prefix() + ".pagers.bin", test::readFileBytes(sim.stateDir / "pagers.bin")));
        EXPECT_TRUE(sameAsFixture(w.prefix() + ".after.tbl", test::readFileBytes(file)));
        return;
    }
    ASSERT_TRUE(ran({"write", "--port", port, file, "--read-pause", "0"}));
    EXPECT_TRUE(sameAsFixture(w.prefix() + ".pager.bin", sim.memory()));
    const std::string read = (dir / "read.tbl").string();
    ASSERT_TRUE(ran({"read", "--port", port, read, "--read-pause", "0"}));
    EXPECT_TRUE(sameAsFixture(w.prefix() + ".read.tbl", test::readFileBytes(read)));
}

INSTANTIATE_TEST_SUITE_P(Golden, PagerWrites, ::testing::ValuesIn(golden::rowWrites(golden::Rows::All)),
                         test::RowName());

class ProductionRuns : public ::testing::TestWithParam<golden::RowWrite> {};

// `ql480 run` of the row's reference table file on one board: every pager it programmed, and
// the table file afterwards.
TEST_P(ProductionRuns, PagersAndFile) {
    const golden::RowWrite& w = GetParam();
    TempDir dir;
    const std::string file = (dir / "t.tbl").string();
    test::writeFileBytes(file, test::readFileBytes(golden::fixture(w.row.name + ".tbl")));
    Sim sim(dir, {"--no-pace", "--firmware", std::to_string(w.firmware)});
    ASSERT_TRUE(sim.running());
    std::vector<std::string> args = {"run", file, "--ledger", (dir / "ledger.sqlite").string(), "--port",
                                     sim.link.string(), "--read-pause", "0", "--count",
                                     std::to_string(w.row.runCount)};
    args.insert(args.end(), w.row.runOptions.begin(), w.row.runOptions.end());
    ASSERT_TRUE(ran(args));
    EXPECT_TRUE(sameAsFixture(w.prefix() + ".run.pagers.bin", test::readFileBytes(sim.stateDir / "pagers.bin")));
    EXPECT_TRUE(sameAsFixture(w.prefix() + ".run.after.tbl", test::readFileBytes(file)));
}

INSTANTIATE_TEST_SUITE_P(Golden, ProductionRuns, ::testing::ValuesIn(golden::rowWrites(golden::Rows::ProductionRun)),
                         test::RowName());

}  // namespace
}  // namespace ql480
