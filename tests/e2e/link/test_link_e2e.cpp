// The serial link end to end: the QSerialPort adapter and the `ql480` transfer commands against
// `ql480-sim` on a real pseudo-terminal.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <regex>
#include <sstream>
#include <functional>
#include <thread>

#include "core/editor/capcodes.h"
#include "core/image/address_map.h"
#include "core/link/detection.h"
#include "core/link/transfer_workflow.h"
#include "core/messages.h"
#include "platform/clock_system.h"
#include "platform/ports_list.h"
#include "platform/serial_qt.h"
#include "sim/model/usb_board.h"
#include "support/sim_process.h"
#include "support/row_names.h"
#include "core/model/pager_model.h"

namespace ql480 {
namespace {

using test::CliResult;
using test::runCli;
using test::Sim;
using test::TempDir;
using Bytes = std::vector<std::uint8_t>;

// Turns off the simulator's pacing; PacedWriteAndVerify and the series-edit test leave it on, the
// latter because it needs a write to take seconds.
const std::vector<std::string> kFast = {"--no-pace"};

// Runs `ql480 new PATH EDITS...` as one process; a failure is recorded but not fatal, and the path
// is returned all the same, so later steps fail with their own messages.
std::string newTable(const TempDir& dir, const std::string& name, std::vector<std::string> edits = {}) {
    const std::string path = (dir / name).string();
    edits.insert(edits.begin(), {"new", path});
    const CliResult r = runCli(edits);
    EXPECT_EQ(r.code, 0) << r.err;
    return path;
}

// What a write leaves in the pager: the marker, the pager's own firmware byte, the pager checksum.
Bytes expectedPager(Bytes file, int firmware = 55) {
    PagerImage image(std::move(file));
    image[addr::kProgrammedMarker] = 1;
    image[addr::kFirmwareVersion] = static_cast<std::uint8_t>(firmware);
    // The pager checksum, not the file checksum, is what a written pager holds; it is computed
    // last so it sees the two bytes just changed.
    storeChecksum(image, model::ql480Model().pagerChecksum(image));
    return image.bytes();
}

// A table file with another firmware byte, as one read from another pager holds.
void setFileFirmwareByte(const std::string& file, std::uint8_t byte) {
    PagerImage image(test::readFileBytes(file));
    image[addr::kFirmwareVersion] = byte;
    // The file checksum is stored again so `check` and the commands that load the file still
    // accept it.
    storeChecksum(image, model::ql480Model().fileChecksum(image));
    test::writeFileBytes(file, image.bytes());
}

CliResult cliWrite(const Sim& sim, const std::string& file, std::vector<std::string> extra = {}) {
    // Every write here skips the read pause; extra options go after the file name.
    std::vector<std::string> args = {"write", "--port", sim.link.string(), file, "--read-pause", "0"};
    args.insert(args.end(), extra.begin(), extra.end());
    return runCli(args);
}

bool has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

TEST(CliLink, WriteLeavesTheFileImageInThePager) {
    TempDir dir;
    Sim sim(dir, kFast);
    ASSERT_TRUE(sim.running());
    const std::string file = newTable(dir, "a.tbl", {"capcode1=1000", "freq=1550000"});
    const Bytes before = test::readFileBytes(file);
    const CliResult r = cliWrite(sim, file);
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_TRUE(has(r.out, msg::kVerifySuccess));
    EXPECT_EQ(sim.memory(), expectedPager(before));
    EXPECT_EQ(test::readFileBytes(file), before);  // a single write leaves the file alone
}

TEST(CliLink, PacedWriteAndVerify) {
    TempDir dir;
    // No kFast: the simulator paces the transfer, and the commands run without --read-pause 0, as
    // an operator would run them.
    Sim sim(dir, {});
    const std::string file = newTable(dir, "a.tbl");
    const CliResult w = runCli({"write", "--port", sim.link.string(), file});
    EXPECT_EQ(w.code, 0) << w.err;
    EXPECT_EQ(sim.memory(), expectedPager(test::readFileBytes(file)));
    const CliResult v = runCli({"verify", "--port", sim.link.string(), file});
    EXPECT_EQ(v.code, 0) << v.err;
    EXPECT_TRUE(has(v.out, msg::kVerifySuccess));
}

TEST(CliLink, VerifyFindsADifference) {
    TempDir dir;
    Sim sim(dir, kFast);
    const std::string file = newTable(dir, "a.tbl");
    // A verify right after the write succeeds, so the failure below comes from the edit alone.
    ASSERT_EQ(cliWrite(sim, file).code, 0);
    CliResult v = runCli({"verify", "--port", sim.link.string(), file, "--read-pause", "0"});
    EXPECT_EQ(v.code, 0) << v.err;
    // Changing capcode3 in the file alone makes file and pager differ: verify exits 1 with the
    // verify error and never prints success.
    ASSERT_EQ(runCli({"set", file, "capcode3=4242"}).code, 0);
    v = runCli({"verify", "--port", sim.link.string(), file, "--read-pause", "0"});
    EXPECT_EQ(v.code, 1);
    EXPECT_TRUE(has(v.err, msg::kVerifyError)) << v.err;
    EXPECT_FALSE(has(v.out, "Success"));
}

// A pager written from a file with national characters in its texts verifies against the same
// file: verify prepares the image in the pager's characters, as the write did.
TEST(CliLink, VerifyAfterWriteWithNationalTexts) {
    struct Case {
        const char* language;
        const char* prompt;
    };
    const Case cases[] = {
        {"English", "NO PAGES"}, {"German", "\xC3\x84\xC3\x96\xC3\x9C \xC3\xA4\xC3\xB6\xC3\xBC"},
        {"Swedish", "\xC3\x85\xC3\xA9 [x]"}, {"Spainish", "\xC3\x91\xC2\xBF"},
    };
    // Each language gets its own folder and simulator, so no case sees a pager another case wrote.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.language);
        TempDir dir;
        Sim sim(dir, kFast);
        const std::string file =
            newTable(dir, "n.tbl", {std::string("language=") + c.language, std::string("prompt.1=") + c.prompt});
        ASSERT_EQ(cliWrite(sim, file).code, 0);
        const CliResult v = runCli({"verify", "--port", sim.link.string(), file, "--read-pause", "0"});
        EXPECT_EQ(v.code, 0) << v.err;
        EXPECT_TRUE(has(v.out, msg::kVerifySuccess)) << v.out << v.err;
    }
}

// A write leaves the pager's firmware byte as it is, whatever the file holds there (a file
// read from a 5.5 pager, a new file with 0xFF): the next write computes the synthesizer for
// the pager's own firmware generation again, and both verify against the file.
TEST(CliLink, WriteKeepsThePagersFirmwareByte) {
    // Each file byte is tried against a pager whose firmware byte is 45, which `firmware` prints
    // as 4.5.
    for (int fileByte : {55, 255}) {
        SCOPED_TRACE(fileByte);
        TempDir dir;
        Sim sim(dir, {"--no-pace", "--firmware", "45"});
        const std::string file = newTable(dir, "f.tbl", {"step=6.25KHz", "freq=1530125"});
        setFileFirmwareByte(file, static_cast<std::uint8_t>(fileByte));
        // The same configuration with the synthesizer values of a pager below 5.0.
        const std::string legacy = newTable(dir, "legacy.tbl", {"step=6.25KHz", "freq=1530125", "legacy=1"});
        const Bytes pagerAfter = expectedPager(test::readFileBytes(legacy), 45);
        // The two images must differ, or the test could not tell whether the write used the
        // pager's firmware or the file's.
        ASSERT_NE(pagerAfter, expectedPager(test::readFileBytes(file), 45));

        CliResult r = cliWrite(sim, file);
        EXPECT_EQ(r.code, 0) << r.err;
        // The pager ends up with the legacy synthesizer values and its own byte 45, whichever byte
        // the file had.
        EXPECT_EQ(sim.memory(), pagerAfter);
        r = runCli({"firmware", "--port", sim.link.string(), "--read-pause", "0"});
        EXPECT_EQ(r.code, 0) << r.err;
        EXPECT_EQ(r.out, "Version = 4.5\n");

        // A second write into the same pager gives the same bytes and verifies, so the result does
        // not drift from write to write.
        r = cliWrite(sim, file);
        EXPECT_EQ(r.code, 0) << r.err;
        EXPECT_TRUE(has(r.out, msg::kVerifySuccess));
        EXPECT_EQ(sim.memory(), pagerAfter);
        r = runCli({"verify", "--port", sim.link.string(), file, "--read-pause", "0"});
        EXPECT_EQ(r.code, 0) << r.err;
        EXPECT_EQ(r.out, "Verify Success!\n");
    }
}

// The identity is read before the first byte: a pager the image does not fit is refused with
// Read's message and keeps what it held.
TEST(CliLink, WriteRefusesAPagerTheImageDoesNotFit) {
    // Each identity makes the simulator a pager the image cannot go into: another model, or the
    // 2016-byte old format.
    const std::pair<const char*, const char*> cases[] = {
        {"QL481V1.0V5.30", "This pager is not QL480 !\n\nIt is QL481 ( PCB V1.0, Software V5.30 )\n"},
        {"QL480V1.0V4.90", "This pager keeps the old memory format (2016 bytes, Software V4.90) !\n\nThe image has the "
                           "current format (2048 bytes) and does not fit it. Read the pager, then write what was read.\n"},
    };
    for (const auto& [identity, message] : cases) {
        SCOPED_TRACE(identity);
        TempDir dir;
        Sim sim(dir, {"--no-pace", "--identity", identity});
        const Bytes before = sim.memory();
        const std::string file = newTable(dir, "f.tbl", {"capcode1=1234"});
        const CliResult r = cliWrite(sim, file);
        EXPECT_EQ(r.code, 1);
        // The whole stderr is the refusal followed by the line saying nothing was written; stdout
        // stays empty and the memory keeps what it held.
        EXPECT_EQ(r.err, std::string(message) + "Nothing was written to the pager.\n");
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(sim.memory(), before);
    }
}

// A frequency off the grid of the pager's firmware generation stops the write before its
// first byte, and the operator is told so (the same file writes into a 5.5 pager).
TEST(CliLink, RefusedSynthesizerSaysNothingWasWritten) {
    TempDir dir;
    Sim sim(dir, {"--no-pace", "--firmware", "45"});
    const Bytes before = sim.memory();
    const std::string file = newTable(dir, "f.tbl", {"band=3", "step=6.25KHz", "freq=1530250"});
    const CliResult r = cliWrite(sim, file);
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.err, "Channel Spacing Error!\nNothing was written to the pager.\n");
    EXPECT_EQ(sim.memory(), before);

    // A second simulator named "current" gets its own link and state folder in the same dir; with
    // firmware 55 the same file writes.
    Sim current(dir, {"--no-pace", "--firmware", "55"}, "current");
    EXPECT_EQ(cliWrite(current, file).code, 0);
}

TEST(CliLink, ReadCurrentPager) {
    TempDir dir;
    Sim sim(dir, kFast);
    const std::string out = (dir / "read.tbl").string();
    const CliResult r = runCli({"read", "--port", sim.link.string(), out, "--read-pause", "0"});
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_TRUE(has(r.out, msg::kReadSuccess));
    const Bytes file = test::readFileBytes(out);
    const Bytes pager = sim.memory();
    ASSERT_EQ(file.size(), 2048u);
    // The first 2046 bytes match; the last two are checksums, which come from separate functions
    // for pager and file.
    EXPECT_TRUE(std::equal(pager.begin(), pager.end() - 2, file.begin()));
    EXPECT_EQ(runCli({"check", out}).code, 0);
}

TEST(CliLink, ReadOldFormatPager) {
    TempDir dir;
    Sim sim(dir, {"--no-pace", "--identity", "QL480V1.0V4.90"});
    const Bytes pager = sim.memory();
    // An old-format pager holds 2016 bytes; the file read from it is padded to the 2048 of an
    // image.
    ASSERT_EQ(pager.size(), 2016u);
    const std::string out = (dir / "old.tbl").string();
    const CliResult r = runCli({"read", "--port", sim.link.string(), out, "--read-pause", "0"});
    EXPECT_EQ(r.code, 0) << r.err;
    const Bytes file = test::readFileBytes(out);
    ASSERT_EQ(file.size(), 2048u);
    EXPECT_TRUE(std::equal(pager.begin(), pager.end(), file.begin()));
    // Bytes 2016..2045 of the padding are zero; the last two are left out of this comparison.
    EXPECT_TRUE(std::all_of(file.begin() + 2016, file.end() - 2, [](auto b) { return b == 0; }));
    EXPECT_TRUE(has(r.err, "old-format"));
}

// An old-format pager written with the file read from it, edited: its 2016 bytes take the
// image with the pager checksum at 2014..2015, and Verify compares that range.
TEST(CliLink, OldFormatPagerTakesTheFileReadFromIt) {
    TempDir dir;
    Sim sim(dir, {"--no-pace", "--identity", "QL480V1.0V4.90", "--firmware", "45"});
    const std::string file = (dir / "old.tbl").string();
    // The file comes from this pager, so its firmware byte is already the pager's 45 and the
    // expected image below need not set it.
    ASSERT_EQ(runCli({"read", "--port", sim.link.string(), file, "--read-pause", "0"}).code, 0);
    ASSERT_EQ(runCli({"set", file, "capcode1=1234567"}).code, 0);
    const Bytes edited = test::readFileBytes(file);

    const CliResult w = cliWrite(sim, file);
    EXPECT_EQ(w.code, 0) << w.err;
    EXPECT_TRUE(has(w.out, msg::kVerifySuccess)) << w.out;
    const Bytes pager = sim.memory();
    ASSERT_EQ(pager.size(), 2016u);
    // Only the first 2016 bytes of the edited file go into the pager; then the marker and the
    // pager checksum are set as in expectedPager.
    Bytes expected(edited.begin(), edited.begin() + 2016);
    PagerImage written(expected);
    written[addr::kProgrammedMarker] = 1;
    storeChecksum(written, model::ql480Model().pagerChecksum(written));
    EXPECT_EQ(pager, written.bytes());
    EXPECT_EQ(capcodeValue(PagerImage(pager), 0), 1234567);
    EXPECT_EQ(test::readFileBytes(file), edited);  // a single write leaves the file alone

    const CliResult v = runCli({"verify", "--port", sim.link.string(), file, "--read-pause", "0"});
    EXPECT_EQ(v.code, 0) << v.err;
    EXPECT_EQ(v.out, "Verify Success!\n");

    // A current pager refuses that file, and says why.
    Sim current(dir, {"--no-pace"}, "current");
    const Bytes before = current.memory();
    const CliResult r = cliWrite(current, file);
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.err, "This pager keeps the current memory format (2048 bytes, Software V5.30) !\n\nThe image was read "
                     "from an old-format pager (2016 bytes) and does not fit it.\nNothing was written to the pager.\n");
    EXPECT_EQ(current.memory(), before);
}

TEST(CliLink, SeriesOfThreeIncreasesCapcodesAndSavesTheFile) {
    TempDir dir;
    Sim sim(dir, kFast);
    // Capcode 1 starts at 1000 and capcode 2, switched on, at 2097000; --auto1 and --auto2
    // increase both after each pager.
    const std::string file = newTable(dir, "s.tbl", {"capcode1=1000", "capcode2=2097000", "capcode2.on=1"});
    const std::string log = (dir / "log.csv").string();
    const CliResult r = cliWrite(sim, file, {"--count", "3", "--auto1", "--auto2", "--log", log});
    EXPECT_EQ(r.code, 0) << r.err;
    PagerImage saved(test::readFileBytes(file));
    // Three pagers took 1000, 1001 and 1002; the file is saved holding the next capcodes, 1003 and
    // 2097003, and still passes `check`.
    EXPECT_EQ(capcodeValue(saved, 0), 1003);
    EXPECT_EQ(capcodeValue(saved, 1), 2097003);
    EXPECT_EQ(runCli({"check", file}).code, 0);
    PagerImage pager(sim.memory());
    EXPECT_EQ(capcodeValue(pager, 0), 1002);  // the third pager got the third capcode
    EXPECT_EQ(capcodeValue(pager, 1), 2097002);
    std::ifstream in(log);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    // One line before the three pagers' lines; capcodes appear as seven digits with leading zeros,
    // so 1000 is written 0001000.
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_TRUE(has(lines[1], ",0001000,2097000,"));
    EXPECT_TRUE(has(lines[3], ",0001002,2097002,"));
    EXPECT_TRUE(has(lines[3], "written and verified"));
}

// One simulator, two boards: each has its own pager memory and its own faults, and keeps
// every pager it programmed whole.
TEST(SimStation, EachBoardHasItsOwnPagerAndFaults) {
    TempDir dir;
    // Two boards in one simulator, board 1 with a hangup fault and board 0 with none; each has its
    // own link, memory and list of programmed pagers.
    test::SimStation station(dir, 2, kFast, {{}, {"--fault", "hangup@4"}});
    ASSERT_TRUE(station.running());
    const std::string a = newTable(dir, "a.tbl", {"capcode1=1000"});
    const std::string b = newTable(dir, "b.tbl", {"capcode1=2000"});
    // Board 1's memory before the failed write, to show the write did reach it in part.
    const Bytes untouched = station.memory(1);
    CliResult r = runCli({"write", "--port", station.link(0), a, "--read-pause", "0"});
    EXPECT_EQ(r.code, 0) << r.err;
    r = runCli({"write", "--port", station.link(1), b, "--read-pause", "0"});
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(has(r.err, msg::kWriteError)) << r.err;
    EXPECT_EQ(station.memory(0), expectedPager(test::readFileBytes(a)));
    EXPECT_NE(station.memory(1), untouched);  // one block went in before the line dropped
    // pagers(i) lists each image board i took whole: one for board 0, none for board 1 after the
    // dropped line.
    ASSERT_EQ(station.pagers(0).size(), 1u);
    EXPECT_EQ(station.pagers(0)[0], station.memory(0));
    EXPECT_TRUE(station.pagers(1).empty());
    r = runCli({"write", "--port", station.link(1), b, "--read-pause", "0"});  // the fault was packet 4 only
    EXPECT_EQ(r.code, 0) << r.err;
    // After the retry each board holds its own file's capcode: writing board 1 did not touch board
    // 0.
    EXPECT_EQ(capcodeValue(PagerImage(station.memory(1)), 0), 2000);
    EXPECT_EQ(capcodeValue(PagerImage(station.memory(0)), 0), 1000);
    ASSERT_EQ(station.pagers(1).size(), 1u);
}

TEST(CliLink, SeriesStopsAtTheCapcodeLimit) {
    TempDir dir;
    Sim sim(dir, kFast);
    // capcode2 starts one below 2097151, the last capcode, so pager 1 takes 2097150 and pager 2
    // takes 2097151, leaving no value for pager 3.
    const std::string file = newTable(dir, "s.tbl", {"capcode1=1000", "capcode2=2097150", "capcode2.on=1"});
    const CliResult r = cliWrite(sim, file, {"--count", "4", "--auto1", "--auto2"});
    EXPECT_EQ(r.code, 1) << r.err;
    // The second pager got the last capcode; no third pager gets it again.
    EXPECT_TRUE(has(r.err, "Pager 2 of 4")) << r.err;
    EXPECT_FALSE(has(r.err, "Pager 3 of 4")) << r.err;
    const std::string refusal = msg::capcodeAtLimit(2);
    const auto at = r.err.find(refusal);
    ASSERT_NE(at, std::string::npos) << r.err;
    // The refusal appears once: the series stops at it rather than refusing pager after pager.
    EXPECT_EQ(r.err.find(refusal, at + 1), std::string::npos);
    EXPECT_TRUE(has(r.err, "the series stops")) << r.err;
    EXPECT_EQ(capcodeValue(PagerImage(sim.memory()), 1), 2097151);
    PagerImage saved(test::readFileBytes(file));
    // Capcode 1 went 1000, 1001 into the two pagers and is saved as 1002; capcode 2 stays at the
    // limit, having no next value.
    EXPECT_EQ(capcodeValue(saved, 0), 1002);
    EXPECT_EQ(capcodeValue(saved, 1), 2097151);

    // A single write at the limit says so by its exit status too.
    const CliResult one = cliWrite(sim, file, {"--auto2"});
    EXPECT_EQ(one.code, 1);
    EXPECT_TRUE(has(one.out, msg::kVerifySuccess));
    EXPECT_TRUE(has(one.err, refusal));
}

// A series re-reads its table file under the file's lock before saving each new capcode, so an
// edit made while it runs is kept.
TEST(CliLink, SeriesKeepsAnEditMadeToItsFileMeanwhile) {
    TempDir dir;
    Sim sim(dir, {});  // paced: each pager takes seconds
    const std::string file = newTable(dir, "s.tbl", {"capcode1=1000"});
    const std::vector<std::uint8_t> before = sim.memory();
    test::ensureApp();
    QProcess series;
    // Started directly rather than through runCli so the test can act while the series runs;
    // --link usb is added by hand, as runCli adds it.
    series.start(QL480_BINARY_DIR "/src/cli/ql480",
                 test::qargs({"write", "--port", sim.link.string(), file, "--count", "2", "--auto1", "--read-pause",
                              "0", "--link", "usb"}));
    ASSERT_TRUE(series.waitForStarted(5000));
    series.closeWriteChannel();
    // Waits until the pager's memory changes, that is, until the first pager's write is under way;
    // the series must still be running when the edit is made.
    ASSERT_TRUE(sim.waitForMemoryOtherThan(before));  // inside the first pager's write
    ASSERT_EQ(series.state(), QProcess::Running);
    const CliResult edit = runCli({"set", file, "prompt.1=EDITED", "contrast=7"});
    EXPECT_EQ(edit.code, 0) << edit.err;
    ASSERT_TRUE(series.waitForFinished(120000));
    EXPECT_EQ(series.exitCode(), 0) << series.readAllStandardError().toStdString();
    const CliResult show = runCli({"show", file});
    EXPECT_TRUE(has(show.out, "EDITED")) << show.out;
    // The listing may print the value as "contrast 7" or "contrast = 7"; either is accepted.
    EXPECT_TRUE(std::regex_search(show.out, std::regex("contrast +(= )?7"))) << show.out;
    // Two pagers took 1000 and 1001, so a saved 1002 shows the series saved its increase on top of
    // the edit rather than over it.
    EXPECT_EQ(capcodeValue(PagerImage(test::readFileBytes(file)), 0), 1002);
}

// One row of the board-kind table; its name also names the test instance.
struct KindCase {
    const char* name;
    std::vector<std::string> args;  // "%" stands for the test's folder
    int code;
    std::string err;  // a part of what the command says on stderr
};

// Lets googletest print a case by its name instead of its raw bytes.
void PrintTo(const KindCase& c, std::ostream* os) { *os << c.name; }

class CliBoardKinds : public ::testing::TestWithParam<KindCase> {};

// The transfer commands choose the board kind with --kind (or --link): each kind takes its own
// options, and the parallel-port board opens the port it is given.
TEST_P(CliBoardKinds, ChooseTheBoardAndItsOptions) {
    const KindCase& c = GetParam();
    TempDir dir;
    std::vector<std::string> args;
    for (std::string a : c.args) {
        // Only the first % in an argument is replaced, which is all the cases use.
        if (const auto at = a.find('%'); at != std::string::npos) a.replace(at, 1, dir.path().string());
        args.push_back(a);
    }
    const CliResult r = runCli(args);
    EXPECT_EQ(r.code, c.code) << r.err;
    std::string expected = c.err;
    if (const auto at = expected.find('%'); at != std::string::npos) expected.replace(at, 1, dir.path().string());
    EXPECT_TRUE(has(r.err, expected)) << r.err;
}

// Unknown or doubled kinds and an option the chosen kind does not take are usage errors (2); the
// parallel board with a port that is not there fails at run time (1), naming that port.
INSTANTIATE_TEST_SUITE_P(
    Kinds, CliBoardKinds,
    ::testing::Values(
        KindCase{"unknown_kind", {"firmware", "--kind", "network"}, 2, "--kind wants serial or parallel (usb or lpt)"},
        KindCase{"two_kinds", {"firmware", "--kind", "serial", "--link", "lpt"}, 2, "two board kinds are named"},
        KindCase{"parallel_takes_no_trace", {"firmware", "--kind", "parallel", "--trace", "%/t"}, 2,
                 "unknown option '--trace'\nusage: ql480 firmware --link lpt [--parport DEVICE]"},
        KindCase{"lpt_names_the_parallel_kind", {"read", "--link", "LPT", "%/r.tbl", "--read-pause", "0"}, 2,
                 "usage: ql480 read --link lpt FILE [--force] [--parport DEVICE]"},
        KindCase{"serial_takes_no_parport", {"verify", "--kind", "serial", "--parport", "%/p", "%/v.tbl"}, 2,
                 "unknown option '--parport'"},
        KindCase{"parallel_opens_the_port_named", {"firmware", "--kind", "parallel", "--parport", "%/parport9"}, 1,
                 "%/parport9"}),
    test::RowName());

TEST(CliLink, KindSerialIsTheSerialBoard) {
    TempDir dir;
    Sim sim(dir, {"--no-pace", "--firmware", "55"});
    // Firmware byte 55 is printed as 5.5, the same version the default simulator reports.
    const CliResult r = runCli({"firmware", "--kind", "serial", "--port", sim.link.string(), "--read-pause", "0"});
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_TRUE(has(r.out, "Version = 5.5")) << r.out;
}

TEST(CliLink, ReadForceReplacesOnlyARegularFile) {
    TempDir dir;
    Sim sim(dir, kFast);
    const std::string fifo = (dir / "fifo.tbl").string();
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
    // --force does not extend to a FIFO: exit 1 with the not-a-regular-file message, and the FIFO
    // stays a FIFO.
    const CliResult r = runCli({"read", "--port", sim.link.string(), fifo, "--force", "--read-pause", "0"});
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(has(r.err, "The file [" + fifo + "] cannot be written: it is not a regular file.")) << r.err;
    EXPECT_FALSE(has(r.out, msg::kReadSuccess)) << r.out;  // refused before the pager is read
    EXPECT_TRUE(std::filesystem::is_fifo(fifo));
}

struct SideFileCase {
    const char* name;
    const char* option;  // "--log" or "--trace"
    const char* kind;    // "fifo", "table", "link", "hardlink"
    std::string message;
};

void PrintTo(const SideFileCase& c, std::ostream* os) { *os << c.name; }

class CliSideFiles : public ::testing::TestWithParam<SideFileCase> {};

// A log or trace that would hang the command (a FIFO) or overwrite the table file is refused
// before any pager is written.
TEST_P(CliSideFiles, RefusedBeforeAnyPager) {
    const SideFileCase& c = GetParam();
    TempDir dir;
    Sim sim(dir, kFast);
    const std::string file = newTable(dir, "s.tbl", {"capcode1=1000"});
    const Bytes fileBefore = test::readFileBytes(file);
    const Bytes pagerBefore = sim.memory();
    // side starts as a fresh path in dir; the kinds below make it a FIFO, the table file itself, a
    // symbolic link to it or a second hard link to it.
    std::string side = (dir / "side").string();
    const std::string kind = c.kind;
    if (kind == "fifo") ASSERT_EQ(::mkfifo(side.c_str(), 0644), 0);
    if (kind == "table") side = file;
    if (kind == "link") std::filesystem::create_symlink(file, side);
    if (kind == "hardlink") std::filesystem::create_hard_link(file, side);
    // A series of two with a 30 s limit: a command that blocked on the FIFO would be killed and
    // fail the status check.
    const CliResult r = runCli({"write", "--port", sim.link.string(), file, "--count", "2", "--auto1", c.option,
                                side, "--read-pause", "0"},
                               {}, 30000);
    EXPECT_EQ(r.code, 1) << r.err;
    EXPECT_TRUE(has(r.err, c.message)) << r.err;
    EXPECT_FALSE(has(r.out, "Success")) << r.out;
    // Neither the table file nor the pager changed: the refusal came before the first transfer and
    // before any capcode was saved.
    EXPECT_EQ(test::readFileBytes(file), fileBefore);
    EXPECT_EQ(sim.memory(), pagerBefore);
}

INSTANTIATE_TEST_SUITE_P(
    Sim, CliSideFiles,
    ::testing::Values(SideFileCase{"log_fifo", "--log", "fifo", "is not a regular file; no pager was written"},
                      SideFileCase{"trace_fifo", "--trace", "fifo", "is not a regular file; no pager was read or written"},
                      SideFileCase{"log_is_table", "--log", "table", "is the table file itself; no pager was written"},
                      SideFileCase{"log_links_table", "--log", "link", "is the table file itself; no pager was written"},
                      SideFileCase{"trace_is_table", "--trace", "table",
                                   "is the table file itself; no pager was read or written"},
                      SideFileCase{"trace_hard_link", "--trace", "hardlink",
                                   "is the table file itself; no pager was read or written"}),
    test::RowName());

TEST(CliLink, ReadReplacesAnExistingFileOnlyWithForce) {
    TempDir dir;
    Sim sim(dir, kFast);
    const std::string file = newTable(dir, "master.tbl", {"capcode1=1000"});
    const Bytes before = test::readFileBytes(file);
    CliResult r = runCli({"read", "--port", sim.link.string(), file, "--read-pause", "0"});
    EXPECT_EQ(r.code, 1);
    // Without --force an existing file is refused and kept; with it the file takes the pager's
    // capcode.
    EXPECT_TRUE(has(r.err, "already exists; add --force to replace it")) << r.err;
    EXPECT_EQ(test::readFileBytes(file), before);
    r = runCli({"read", "--port", sim.link.string(), file, "--force", "--read-pause", "0"});
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(capcodeValue(PagerImage(test::readFileBytes(file)), 0), capcodeValue(PagerImage(sim.memory()), 0));
}

TEST(CliLink, UnwritableLogStopsTheSeriesBeforeAnyPager) {
    TempDir dir;
    Sim sim(dir, kFast);
    const std::string file = newTable(dir, "s.tbl", {"capcode1=1000"});
    const std::vector<std::uint8_t> before = sim.memory();
    // The log's folder does not exist, so the log cannot be appended to; the series stops before
    // the first pager and the file keeps capcode 1000.
    const CliResult r = cliWrite(sim, file, {"--count", "2", "--auto1", "--log", (dir / "no/such/log.csv").string()});
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(has(r.err, "cannot append to the log")) << r.err;
    EXPECT_TRUE(has(r.err, "no pager was written")) << r.err;
    EXPECT_EQ(sim.memory(), before);
    EXPECT_EQ(capcodeValue(PagerImage(test::readFileBytes(file)), 0), 1000);
}

struct FaultCase {
    const char* name;
    std::vector<std::string> simArgs;
    const char* command;  // "write" (a series with auto increase) or "read"
    std::string message;
};

class CliFaults : public ::testing::TestWithParam<FaultCase> {};

// Packets of a write: read 1 (identity and firmware byte), read 2 (12..13), write blocks 1..16, then the
// verification reads 3..18. Packets of a read: read 1 (identity), then reads 2..17.
TEST_P(CliFaults, FailureGivesItsMessageAndNoSuccess) {
    const FaultCase& c = GetParam();
    TempDir dir;
    std::vector<std::string> args = c.simArgs;
    args.push_back("--no-pace");
    Sim sim(dir, args);
    ASSERT_TRUE(sim.running());
    // Two capcodes are switched on, so a failed series that saved an increase would show in
    // either.
    const std::string file = newTable(dir, "f.tbl", {"capcode1=500", "capcode2=600", "capcode2.on=1"});
    const Bytes before = test::readFileBytes(file);
    const std::string trace = (dir / "trace.txt").string();
    CliResult r;
    if (std::string(c.command) == "write") {
        // A write is a series of two with both increases and a trace; a read replaces the same
        // file with --force, so any file written would show.
        r = cliWrite(sim, file, {"--count", "2", "--auto1", "--auto2", "--trace", trace});
    } else {
        r = runCli({"read", "--port", sim.link.string(), file, "--force", "--read-pause", "0", "--trace", trace});
    }
    EXPECT_EQ(r.code, 1) << r.out << r.err;
    EXPECT_TRUE(has(r.err, c.message)) << r.err;
    // Both spellings are checked because the success lines of verify and read differ in case.
    EXPECT_FALSE(has(r.out, "Success")) << r.out;
    EXPECT_FALSE(has(r.out, "success")) << r.out;
    EXPECT_EQ(test::readFileBytes(file), before);  // no capcode increase, no file written
    EXPECT_FALSE(has(r.err, "Pager 2 of 2"));     // the series stops at the failure
}

// A fault in the read-back comes after the pager was written whole: the series reads the pager in
// the board again, finds its capcode verified and goes on; the capcode goes into no other pager.
class CliReadBackFaults : public ::testing::TestWithParam<FaultCase> {};

TEST_P(CliReadBackFaults, ThePagerIsSettledAndTheSeriesGoesOn) {
    const FaultCase& c = GetParam();
    TempDir dir;
    std::vector<std::string> args = c.simArgs;
    args.push_back("--no-pace");
    Sim sim(dir, args);
    ASSERT_TRUE(sim.running());
    const std::string file = newTable(dir, "f.tbl", {"capcode1=500", "capcode2=600", "capcode2.on=1"});
    const CliResult r = cliWrite(sim, file, {"--count", "2", "--auto1", "--auto2"});
    EXPECT_EQ(r.code, 0) << r.out << r.err;
    EXPECT_TRUE(has(r.err, c.message)) << r.err;
    // The message names the capcode in seven digits; the series then finds it verified in the
    // pager and goes on to pager 2.
    EXPECT_TRUE(has(r.err, "capcode 0000500: the pager in the board holds it, verified")) << r.err;
    EXPECT_TRUE(has(r.err, "Pager 2 of 2")) << r.err;
    const auto all = test::readFileBytes(sim.stateDir / "pagers.bin");
    // pagers.bin holds each image programmed whole, 2048 bytes apiece: exactly two, with capcodes
    // 500 and 501, so 500 went into one pager only.
    ASSERT_EQ(all.size(), 2u * 2048);
    EXPECT_EQ(capcodeValue(PagerImage(Bytes(all.begin(), all.begin() + 2048)), 0), 500);
    EXPECT_EQ(capcodeValue(PagerImage(Bytes(all.begin() + 2048, all.end())), 0), 501);
}

// bad-checksum@5 and late-reply@3 fall among the verification reads 3..18 of the packet list
// above.
INSTANTIATE_TEST_SUITE_P(
    Sim, CliReadBackFaults,
    ::testing::Values(FaultCase{"bad_checksum_verify", {"--fault", "bad-checksum@5"}, "write", msg::kReadError},
                      FaultCase{"late_reply_verify", {"--fault", "late-reply@3"}, "write", msg::kReadTimeOut}),
    test::RowName());

// Faults in the writes, in the reads and in read 1 itself, which holds the identity and firmware
// byte; a foreign identity is refused by the read with its own message.
INSTANTIATE_TEST_SUITE_P(
    Sim, CliFaults,
    ::testing::Values(
        FaultCase{"wrong_ack", {"--fault", "wrong-ack@3"}, "write", msg::kWriteError},
        FaultCase{"no_ack", {"--fault", "no-ack@1"}, "write", msg::kWriteError},
        FaultCase{"hangup_write", {"--fault", "hangup@4"}, "write", msg::kWriteError},
        FaultCase{"noise_write", {"--fault", "noise@3"}, "write", msg::kWriteError},
        FaultCase{"noise_read", {"--fault", "noise@1"}, "read", msg::kReadError},
        FaultCase{"bad_checksum_read", {"--fault", "bad-checksum@4"}, "read", msg::kReadError},
        FaultCase{"late_reply_read", {"--fault", "late-reply@2"}, "read", msg::kReadTimeOut},
        FaultCase{"hangup_read", {"--fault", "hangup@2"}, "read", msg::kReadError},
        FaultCase{"not_ql480", {"--identity", "XR200P2.0V5.00"}, "read",
                  "This pager is not QL480 !\n\nIt is XR200 ( PCB P2.0, Software V5.00 )"},
        FaultCase{"firmware_read_fails", {"--fault", "bad-checksum@1"}, "write", msg::kReadError}),
    test::RowName());

// The simulator keeps its pager memory by a fresh file renamed into place in its own folder:
// a link planted in that folder is never written through.
TEST(Simulator, StateIsNeverWrittenThroughAPlantedLink) {
    TempDir dir;
    const Bytes secret(2048, 0x77);
    test::writeFileBytes(dir / "victim", secret);
    const auto state = dir / "board-state";
    std::filesystem::create_directory(state);
    // Links planted under two temporary names, both pointing at the file whose bytes must not
    // change.
    for (const char* name : {"pager.bin.tmp", ".pager.bin.tmp"})
        std::filesystem::create_symlink(dir / "victim", state / name);
    Sim sim(dir, kFast);
    ASSERT_TRUE(sim.running());
    const std::string file = newTable(dir, "w.tbl", {"capcode1=4321"});
    ASSERT_EQ(cliWrite(sim, file).code, 0);
    EXPECT_EQ(test::readFileBytes(dir / "victim"), secret);
    // pager.bin ends as a regular file holding the written capcode, and the linked file keeps its
    // 0x77 bytes.
    EXPECT_FALSE(std::filesystem::is_symlink(state / "pager.bin"));
    EXPECT_EQ(capcodeValue(PagerImage(sim.memory()), 0), 4321);
}

TEST(Simulator, RefusesAPlantedMemoryLinkAndAFolderOthersMayWrite) {
    struct Case {
        const char* name;
        // plant prepares the state folder before the simulator starts; message is a part of what
        // the simulator must print.
        std::function<void(const std::filesystem::path& state, const std::filesystem::path& victim)> plant;
        std::string message;
    } cases[] = {
        {"memory is a link",
         [](const auto& state, const auto& victim) { std::filesystem::create_symlink(victim, state / "pager.bin"); },
         msg::kSymbolicLink},
        {"memory is a fifo",
         [](const auto& state, const auto&) { ASSERT_EQ(::mkfifo((state / "pager.bin").c_str(), 0600), 0); },
         msg::kNotRegularFile},
        {"folder others may write", [](const auto& state, const auto&) { ::chmod(state.c_str(), 0777); },
         "is not private: other users may write into it"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const Bytes secret(2048, 0x77);
        test::writeFileBytes(dir / "victim", secret);
        const auto state = dir / "state";
        std::filesystem::create_directory(state);
        c.plant(state, dir / "victim");
        test::ensureApp();
        QProcess sim;
        sim.start(QL480_BINARY_DIR "/src/sim/ql480-sim",
                  test::qargs({"--link", (dir / "link").string(), "--state-dir", state.string(), "--no-pace"}));
        // The simulator must end on its own within 10 s; one that started serving fails here.
        ASSERT_TRUE(sim.waitForFinished(10000)) << "the simulator started";
        EXPECT_EQ(sim.exitCode(), 1);
        EXPECT_TRUE(has(sim.readAllStandardError().toStdString(), c.message));
        EXPECT_EQ(test::readFileBytes(dir / "victim"), secret);
    }
}

TEST(CliLink, CheckSumErrorOnRead) {
    TempDir dir;
    // An image built by the model, with its last byte flipped so that the read's checksum test
    // fails.
    Bytes image = sim::makePagerMemory(model::ql480Model(), {}, "", -1);
    image[2047] ^= 0x01;
    test::writeFileBytes(dir / "bad.tbl", image);
    Sim sim(dir, {"--no-pace", "--image", (dir / "bad.tbl").string()});
    const std::string out = (dir / "out.tbl").string();
    const CliResult r = runCli({"read", "--port", sim.link.string(), out, "--read-pause", "0"});
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(has(r.err, msg::kChecksumError)) << r.err;
    EXPECT_FALSE(std::filesystem::exists(out));
}

TEST(CliLink, InconsistentPagerIsReportedAndNotSaved) {
    TempDir dir;
    const std::string file = newTable(dir, "bad-baud.tbl");
    Bytes image = test::readFileBytes(file);
    image[addr::kBaudCodes] |= 0x18;  // a baud rate the list does not have
    test::writeFileBytes(file, image);
    Sim sim(dir, {"--no-pace", "--image", file, "--firmware", "55"});
    const std::string out = (dir / "out.tbl").string();
    const CliResult r = runCli({"read", "--port", sim.link.string(), out, "--read-pause", "0"});
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(has(r.err, "The data in this pager is wrong!(Error Code = 1)")) << r.err;
    EXPECT_EQ(r.out, "");  // only the outcome: no "Read success!" before the error
    EXPECT_FALSE(std::filesystem::exists(out));
}

TEST(CliLink, LateReplyIsMarkedInTheTrace) {
    TempDir dir;
    Sim sim(dir, {"--no-pace", "--fault", "late-reply@1"});
    const std::string trace = (dir / "t.txt").string();
    // late-reply@1 delays the answer to the first read, so `firmware` times out and the trace
    // keeps both the request and the wait.
    const CliResult r = runCli({"firmware", "--port", sim.link.string(), "--read-pause", "0", "--trace", trace});
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(has(r.err, msg::kReadTimeOut));
    std::ifstream in(trace);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_TRUE(has(text.str(), " TX 4B 65 73 74 72 6F 76 61 6E 65 33 52 03 04 59 01")) << text.str();
    // The timeout line gives the time waited, any value from 2000 to 2099 ms, and the length of
    // the reply it waited for.
    EXPECT_TRUE(std::regex_search(text.str(), std::regex("TIMEOUT after 20[0-9][0-9] ms waiting for 16 bytes")))
        << text.str();
}

TEST(CliLink, FirmwareAndPortsByComNumber) {
    TempDir dir;
    Sim sim(dir, {"--no-pace", "--firmware", "49"});
    // The second argument of runCli sets QL480_PORTS, so the list holds the simulator's link.
    const CliResult ports = runCli({"ports"}, sim.link.string());
    EXPECT_EQ(ports.code, 0);
    std::smatch m;
    const std::string line_re = "COM([0-9]+)\t" + sim.link.string() + "\tProlific USB-to-Serial Comm Port \\(COM[0-9]+\\)\tboard answers";
    // The listing gives a COM number, the path, the adapter description and whether the board
    // answers, separated by tabs; the number is captured for the next command.
    ASSERT_TRUE(std::regex_search(ports.out, m, std::regex(line_re))) << ports.out;
    // COM followed by that number names the same port as its path.
    const CliResult fw = runCli({"firmware", "--port", "COM" + m[1].str(), "--read-pause", "0"}, sim.link.string());
    EXPECT_EQ(fw.code, 0) << fw.err;
    EXPECT_EQ(fw.out, "Version = 4.9\n");
}

TEST(CliLink, PortsShowsABoardThatDoesNotAnswer) {
    TempDir dir;
    // no-probe-reply@0 makes the board silent to the probe; its port is still listed, marked "no
    // answer".
    Sim sim(dir, {"--no-pace", "--fault", "no-probe-reply@0"});
    const CliResult ports = runCli({"ports"}, sim.link.string());
    EXPECT_EQ(ports.code, 0);
    EXPECT_TRUE(has(ports.out, sim.link.string() + "\tProlific USB-to-Serial Comm Port (COM")) << ports.out;
    EXPECT_TRUE(has(ports.out, "\tno answer")) << ports.out;
}

TEST(CliLink, WithoutPortTheOnlyAdapterIsTaken) {
    TempDir dir;
    Sim sim(dir, kFast);
    // With one port in QL480_PORTS and no --port, that port is taken and stderr names it.
    const CliResult one = runCli({"firmware", "--read-pause", "0"}, sim.link.string());
    EXPECT_EQ(one.code, 0) << one.err;
    EXPECT_EQ(one.out, "Version = 5.5\n");
    EXPECT_TRUE(has(one.err, "using the programmer adapter " + sim.link.string())) << one.err;

    const std::string other = (dir / "other-adapter").string();
    // An empty regular file as a second entry is enough to count as a second adapter.
    std::ofstream(other) << "";
    const CliResult two = runCli({"firmware", "--read-pause", "0"}, sim.link.string() + ":" + other);
    EXPECT_EQ(two.code, 2);
    EXPECT_TRUE(has(two.err, "2 programmer adapters are plugged in; choose one with --port PORT")) << two.err;
}

// A relative port path is taken from the current folder, given with --port or in
// QL480_PORTS; a bare name is a device under /dev.
TEST(CliLink, RelativePortPathsAreTakenFromTheCurrentFolder) {
    TempDir dir;
    std::filesystem::create_directories(dir / "rel");
    Sim sim(dir, kFast, "rel/board");
    ASSERT_TRUE(sim.running());
    const std::string here = dir.path().string();
    // Three spellings of the same relative path all reach the board from here.
    for (const std::string port : {"rel/board-link", "./rel/board-link", "rel/../rel/board-link"}) {
        const CliResult r = runCli({"firmware", "--port", port, "--read-pause", "0"}, {}, 120000, here);
        EXPECT_EQ(r.code, 0) << port << ": " << r.err;
        EXPECT_EQ(r.out, "Version = 5.5\n") << port;
    }
    CliResult r = runCli({"firmware", "--read-pause", "0"}, "rel/board-link", 120000, here);
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_TRUE(has(r.err, "using the programmer adapter " + sim.link.string() + " (COM")) << r.err;
    r = runCli({"ports"}, "rel/board-link", 120000, here);
    EXPECT_TRUE(has(r.out, "\t" + sim.link.string() + "\tProlific USB-to-Serial Comm Port (COM")) << r.out;
    EXPECT_TRUE(has(r.out, "\tboard answers")) << r.out;
    // A bare name is looked up under /dev, not here, so it is reported as no such device.
    r = runCli({"firmware", "--port", "ql480-no-such-tty"}, {}, 120000, here);
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.err, "ql480: ql480-no-such-tty: no such device\n");
}

TEST(CliLink, OptionWithoutItsValueIsNamed) {
    // Each option is last, so its value is missing; each run is a usage error naming that option.
    for (const std::vector<std::string>& args : {std::vector<std::string>{"firmware", "--port"},
                                                std::vector<std::string>{"read", "x.tbl", "--trace"},
                                                std::vector<std::string>{"write", "x.tbl", "--count"}}) {
        const CliResult r = runCli(args);
        EXPECT_EQ(r.code, 2) << args[0];
        EXPECT_TRUE(has(r.err, args.back() + " wants a value")) << r.err;
    }
}

TEST(CliLink, UnknownPortAndUsage) {
    // A port that cannot be found is a run-time failure (1), as is COM99; read with no --port is a
    // usage error (2).
    EXPECT_EQ(runCli({"read", "--port", "/nonexistent/tty", "x.tbl"}).code, 1);
    EXPECT_EQ(runCli({"read", "x.tbl"}).code, 2);
    EXPECT_EQ(runCli({"write", "--port", "COM99", "x.tbl"}).code, 1);
}

// ---- the adapter and detection in this process ----

class Env {
public:
    // Sets the environment variable for the lifetime of the object and unsets it on destruction.
    Env(const char* name, const std::string& value) : name_(name) { setenv(name, value.c_str(), 1); }
    ~Env() { unsetenv(name_); }

private:
    const char* name_;
};

// The adapter, clock, operator, program state and link inside this test process; link comes last
// because it takes references to the members above it.
struct InProcess {
    InProcess() { test::ensureApp(); }
    platform::PortList ports;
    // The port turns a COM number into a path through ports.
    platform::QtSerialPort port{[this](int n) { return ports.pathFor(n); }};
    platform::SystemClock clock;
    test::RecordingOperator op;
    ProgramState state{model::ql480Model()};
    UsbLink link{port, clock, op, state, [this] { return ports.serialPortCount(); }, nullptr};
};

TEST(Detection, FindsTheSimulatedBoardAndLosesItWhenUnplugged) {
    TempDir dir;
    // quiet never answers the probe, board does; both live on the heap so the test can unplug one
    // by destroying it.
    auto quiet = std::make_unique<Sim>(dir, std::vector<std::string>{"--no-pace", "--fault", "no-probe-reply@0"}, "quiet");
    auto board = std::make_unique<Sim>(dir, kFast, "board");
    Env env("QL480_PORTS", quiet->link.string() + ":" + board->link.string());
    InProcess p;
    const auto present = p.ports.present();
    int boardNumber = 0;
    for (const auto& port : present)
        if (port.path == board->link.string()) boardNumber = port.number;
    ASSERT_GT(boardNumber, 0);
    // Detection passes over the silent port and records the board's number, with no message to the
    // operator.
    EXPECT_TRUE(detectSerialBoard(p.link, p.ports, true));
    EXPECT_EQ(p.state.link.programmerPort, boardNumber);
    EXPECT_TRUE(p.op.messages.empty());

    // Unplugged: the path is gone from the list; plugged in again it keeps its number.
    board.reset();
    for (const auto& port : p.ports.present()) EXPECT_NE(port.path, dir / "board-link");
    board = std::make_unique<Sim>(dir, kFast, "board");
    bool listed = false;
    for (const auto& port : p.ports.present())
        if (port.path == board->link.string()) {
            listed = true;
            // The same path keeps the number it had, so a board plugged back in is the same COM
            // port.
            EXPECT_EQ(port.number, boardNumber);
        }
    EXPECT_TRUE(listed);

    quiet.reset();
    board.reset();
    p.op.messages.clear();
    p.link.failures.clear();
    // With both simulators gone detection fails: no port recorded, and exactly one failure, board
    // not responding.
    EXPECT_FALSE(detectSerialBoard(p.link, p.ports, true));
    EXPECT_EQ(p.state.link.programmerPort, -1);
    ASSERT_EQ(p.link.failures.size(), 1u);
    EXPECT_EQ(p.link.failures[0].message, msg::kBoardNotResponding);
}

TEST(Adapter, WriteAndReadThroughQSerialPort) {
    TempDir dir;
    Sim sim(dir, kFast);
    InProcess p;
    p.state.link.programmerPort = p.ports.numberFor(sim.link.string());
    p.state.settings.readRequestPauseMs = 0;
    PagerImage image(sim.memory());
    // Addresses 200..329 get their own low byte, 200 to 255 and then 0 to 73, so a misplaced byte
    // would show.
    for (int a = 200; a < 330; ++a) image[a] = static_cast<std::uint8_t>(a);
    // Both ranges name their last address: 200..329 is 130 bytes, 0..2047 the whole image.
    ASSERT_TRUE(writeSerialRange(p.link, image, 200, 329));
    ASSERT_TRUE(readSerialRange(p.link, 0, 2047));
    EXPECT_EQ(p.state.link.readBuffer, image.bytes());
    EXPECT_EQ(sim.memory(), image.bytes());
    EXPECT_EQ(p.port.status(), -1);  // closed after each range
}

TEST(Adapter, HangUpIsALinkFailure) {
    TempDir dir;
    Sim sim(dir, {"--no-pace", "--fault", "hangup@2"});
    InProcess p;
    p.state.link.programmerPort = p.ports.numberFor(sim.link.string());
    p.state.settings.readRequestPauseMs = 0;
    p.state.link.adapterCount = 0;
    int disconnects = 0;
    p.link.onDisconnect = [&] { ++disconnects; };
    PagerImage image(sim.memory());
    const auto start = p.clock.nowMs();
    // hangup@2 drops the line during the write; the failure must come within 2.5 s rather than
    // after long waits.
    EXPECT_FALSE(writeSerialRange(p.link, image, 0, 2047));
    EXPECT_LT(p.clock.nowMs() - start, 2500);
    ASSERT_FALSE(p.link.failures.empty());
    EXPECT_EQ(p.link.failures.back().message, msg::kWriteError);
    // Losing the line clears the programmer port and calls onDisconnect exactly once.
    EXPECT_EQ(p.state.link.programmerPort, -1);
    EXPECT_EQ(disconnects, 1);
    // The hung-up port was closed with its lock: another program takes the line that came back.
    const CliResult other = runCli({"firmware", "--port", sim.link.string(), "--read-pause", "0"});
    EXPECT_EQ(other.code, 0) << other.err;
}

// A port another program holds is reported as in use by that program, not as a permission
// problem; once it lets go the port opens.
TEST(Adapter, PortHeldByAnotherProgramNamesItsPid) {
    TempDir dir;
    Sim sim(dir, kFast);
    InProcess p;
    // This process opens the port; a return of 0 means it now holds it.
    ASSERT_EQ(p.port.open(p.ports.numberFor(sim.link.string())), 0);  // this process holds it
    const std::string inUse = "Cannot open the serial port " + sim.link.string() +
                              ": in use by another program (PID " + std::to_string(::getpid()) + ").";
    CliResult r = runCli({"firmware", "--port", sim.link.string(), "--read-pause", "0"});
    EXPECT_EQ(r.code, 1);
    // The command line names this process's PID and adds the read error; ports gives the same
    // reason and no permission wording.
    EXPECT_EQ(r.err, inUse + "\nRead error!\n");
    r = runCli({"ports"}, sim.link.string());
    EXPECT_TRUE(has(r.out, "\tcannot open: " + inUse + "\n")) << r.out;
    EXPECT_FALSE(has(r.out, "Permission")) << r.out;
    p.port.close();
    r = runCli({"firmware", "--port", sim.link.string(), "--read-pause", "0"});
    EXPECT_EQ(r.code, 0) << r.err;
}

// After the line went down in the middle of a transfer, the board that comes back on the same
// adapter is found by the next detection and takes transfers again.
TEST(Adapter, BoardIsFoundAgainAfterAHangUp) {
    TempDir dir;
    Sim sim(dir, {"--no-pace", "--fault", "hangup@2"});
    Env env("QL480_PORTS", sim.link.string());
    InProcess p;
    p.state.settings.readRequestPauseMs = 0;
    // The board is found once and its number kept, to compare after the hang-up.
    ASSERT_TRUE(detectSerialBoard(p.link, p.ports, true));
    const int number = p.state.link.programmerPort;
    PagerImage image(sim.memory());
    EXPECT_FALSE(writeSerialRange(p.link, image, 0, 2047));
    EXPECT_EQ(p.state.link.programmerPort, -1);
    p.op.messages.clear();
    EXPECT_TRUE(detectSerialBoard(p.link, p.ports, true));
    EXPECT_EQ(p.state.link.programmerPort, number);
    // A read of bytes 0..15 after the new detection succeeds with no message, and the port is
    // closed again.
    EXPECT_TRUE(readSerialRange(p.link, 0, 15));
    EXPECT_TRUE(p.op.messages.empty());
    EXPECT_EQ(p.port.status(), -1);
}

TEST(Adapter, PermissionMessageNamesOwnerGroupModeAndFix) {
    TempDir dir;
    const auto dev = dir / "ttyUSB9";
    test::writeFileBytes(dev, {});
    ::chmod(dev.c_str(), 0660);
    const std::string text = platform::openFailureMessage(dev.string(), "Permission denied", true);
    EXPECT_TRUE(has(text, dev.string())) << text;
    EXPECT_TRUE(has(text, "mode -rw-rw----")) << text;
    // \1 makes the group in usermod -aG the same as the group named earlier in the message.
    EXPECT_TRUE(std::regex_search(text, std::regex("group ([^ ,]+), .*usermod -aG \\1 "))) << text;
    // With false and a not-found error text the message carries no usermod advice.
    EXPECT_FALSE(has(platform::openFailureMessage(dev.string(), "No such file", false), "usermod"));
}

// A process number that is certainly gone: a child that has ended and been reaped.
long long endedProcess() {
    const pid_t child = ::fork();
    // The child ends at once with _exit, which skips the exit handlers it inherited from the
    // parent.
    if (child == 0) ::_exit(0);
    int status = 0;
    ::waitpid(child, &status, 0);
    return child;
}

// A lock file whose process is gone is stale whoever left it: removed when it can be, and when
// it cannot, the message says so (not a permission problem); a live process's lock is named.
TEST(SerialLock, AStaleLockIsRemovedOrSaidToBeStaleAndALiveOneIsNamed) {
    TempDir dir;
    const std::string device = "/dev/ttyUSB7";
    const auto lock = dir / "LCK..ttyUSB7";
    // failing takes unlink's place and always fails with EACCES, whose text is "Permission
    // denied".
    auto failing = [](const char*) {
        errno = EACCES;
        return -1;
    };
    bool removed = true;
    // Lock contents: the process number padded with spaces, then a program name line and a host
    // line.
    std::ofstream(lock) << "  " << endedProcess() << "\nminicom\notherhost\n";
    // The lock is found under the device's base name, LCK..ttyUSB7, in the folders given; removed
    // reports whether it was deleted.
    std::string text = platform::serialLockProblem(device, {dir.path().string()}, failing, removed);
    EXPECT_FALSE(removed);
    EXPECT_TRUE(has(text, "its lock file " + lock.string() + " is stale")) << text;
    EXPECT_TRUE(has(text, "cannot be removed: Permission denied")) << text;
    EXPECT_FALSE(has(text, "usermod")) << text;
    EXPECT_TRUE(std::filesystem::exists(lock));

    // With the real unlink the stale lock goes and nothing is reported.
    text = platform::serialLockProblem(device, {dir.path().string()}, ::unlink, removed);
    EXPECT_TRUE(text.empty()) << text;
    EXPECT_TRUE(removed);
    EXPECT_FALSE(std::filesystem::exists(lock));

    // getppid is the process that started this test binary, alive while it runs, so this lock is
    // live and its holder is named.
    std::ofstream(lock) << ::getppid() << "\n";
    text = platform::serialLockProblem(device, {dir.path().string()}, failing, removed);
    EXPECT_EQ(text, msg::serialPortInUse(device, ::getppid()));
    EXPECT_FALSE(removed);
}

// Another program's lock left by a run that was killed a moment ago: the port opens all the same,
// and the stale lock is gone.
TEST(SerialLock, AStaleLockOnTheBoardsPortDoesNotKeepItClosed) {
    TempDir dir;
    Sim sim(dir, kFast);
    std::string folder;
    // Takes the first lock folder this user may write into; the test skips when there is none.
    for (const std::string& f : platform::serialLockFolders())
        if (::access(f.c_str(), W_OK) == 0) {
            folder = f;
            break;
        }
    if (folder.empty()) GTEST_SKIP() << "no lock folder this user may write into";
    std::string name = sim.link.string();
    // The lock is named after the link's whole path with each / turned into _, e.g.
    // /tmp/d/board-link gives LCK.._tmp_d_board-link.
    std::replace(name.begin(), name.end(), '/', '_');
    const std::filesystem::path lock = folder + "/LCK.." + name;
    std::ofstream(lock) << "      " << endedProcess() << "\n";
    const CliResult r = runCli({"read", "--port", sim.link.string(), (dir / "out.tbl").string(), "--read-pause", "0"});
    std::error_code ec;
    // The lock is removed here whatever the run did; ec absorbs the error when it is already gone.
    std::filesystem::remove(lock, ec);
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_FALSE(has(r.err, "ermission")) << r.err;
}

// Runs a test part in another current folder.
class InFolder {
public:
    // Moves the process's current folder for the lifetime of the object and moves it back on
    // destruction.
    explicit InFolder(const std::filesystem::path& folder) : before_(std::filesystem::current_path()) {
        std::filesystem::current_path(folder);
    }
    ~InFolder() { std::filesystem::current_path(before_); }

private:
    std::filesystem::path before_;
};

TEST(Adapter, PortNamesBecomeDevicePaths) {
    TempDir dir;
    std::filesystem::create_directories(dir / "rel");
    for (const char* name : {"rel/board", "board", "null"}) test::writeFileBytes(dir / name, {});
    const std::string here = dir.path().string();
    // Relative names with a / are taken from the current folder, present or not; a bare name goes
    // to /dev unless only the current folder has it, as null and board show.
    const std::pair<std::string, std::string> cases[] = {
        {"/dev/ttyUSB0", "/dev/ttyUSB0"},
        {"ttyUSB0", "/dev/ttyUSB0"},      // a bare name is a device under /dev
        {"null", "/dev/null"},            // ... also when the current folder has one too
        {"board", here + "/board"},       // only the current folder has it
        {"rel/board", here + "/rel/board"},
        {"./rel/board", here + "/rel/board"},
        {"rel/../board", here + "/board"},
        {"rel/none", here + "/rel/none"},
    };
    InFolder inside(dir.path());
    for (const auto& [name, path] : cases) EXPECT_EQ(platform::devicePath(name), path) << name;
    // The ExtraPorts setting's entries are read the same way.
    platform::PortList list("rel/board");
    bool listed = false;
    for (const auto& port : list.present()) listed = listed || port.path == here + "/rel/board";
    EXPECT_TRUE(listed);
    EXPECT_EQ(list.pathFor(list.numberFor("rel/board")), std::optional<std::string>(here + "/rel/board"));
}

TEST(Adapter, ProlificIdsAndNumbering) {
    // One vendor and product pair gets a fixed description, other ids keep the name given, and no
    // ids with no name give a generic one.
    EXPECT_EQ(platform::adapterDescription(0x067B, 0x2303, "USB-Serial Controller"), "Prolific USB-to-Serial Comm Port");
    EXPECT_EQ(platform::adapterDescription(0x0403, 0x6001, "FT232R"), "FT232R");
    EXPECT_EQ(platform::adapterDescription(-1, -1, ""), "Communications Port");
    platform::PortList list;
    // Numbers are given from 1 in the order paths are first seen, and a path keeps its number; a
    // number never given has no path.
    EXPECT_EQ(list.numberFor("/dev/a"), 1);
    EXPECT_EQ(list.numberFor("/dev/b"), 2);
    EXPECT_EQ(list.numberFor("/dev/a"), 1);
    EXPECT_EQ(list.pathFor(2), std::optional<std::string>("/dev/b"));
    EXPECT_EQ(list.pathFor(3), std::nullopt);
}

// `ql480-sim --link PATH` puts its link only where nothing stands or where an earlier run left
// a link to a pseudo-terminal that is gone; anything else is refused and left as it was.
TEST(SimLink, ReplacesOnlyAStaleLinkOfItsOwnKind) {
    namespace fs = std::filesystem;
    TempDir dir;
    // Runs the simulator with --link at path and expects it to exit 1 within 10 s with why in its
    // message.
    const auto refuse = [](const fs::path& path, const std::string& why) {
        test::ensureApp();
        QProcess sim;
        sim.start(QL480_BINARY_DIR "/src/sim/ql480-sim", test::qargs({"--no-pace", "--link", path.string()}));
        ASSERT_TRUE(sim.waitForFinished(10000));
        EXPECT_EQ(sim.exitCode(), 1);
        const std::string err = sim.readAllStandardError().toStdString();
        EXPECT_TRUE(has(err, "cannot create the link " + path.string() + ": " + why)) << err;
    };

    const fs::path file = dir / "file";
    test::writeFileBytes(file.string(), {1, 2, 3});
    refuse(file, "it is a file");
    EXPECT_EQ(test::readFileBytes(file.string()), (Bytes{1, 2, 3}));

    const fs::path fifo = dir / "fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    refuse(fifo, "it is a FIFO");
    EXPECT_TRUE(fs::is_fifo(fs::symlink_status(fifo)));

    const fs::path folder = dir / "folder";
    fs::create_directory(folder);
    refuse(folder, "it is a folder");
    EXPECT_TRUE(fs::is_directory(fs::symlink_status(folder)));

    const fs::path toFile = dir / "to-file";
    fs::create_symlink(file, toFile);
    refuse(toFile, "it is a link to " + file.string() + ", not to a pseudo-terminal");
    EXPECT_EQ(fs::read_symlink(toFile), file);

    // Another simulator's live line: refused, and that simulator still answers.
    Sim live(dir, kFast, "live");
    ASSERT_TRUE(live.running());
    // live.link points at the live simulator's pseudo-terminal; the refusal must name it and leave
    // the link pointing there.
    const fs::path liveTarget = fs::read_symlink(live.link);
    refuse(live.link, "it is a link to " + liveTarget.string() + ", a pseudo-terminal still in use");
    EXPECT_EQ(fs::read_symlink(live.link), liveTarget);
    EXPECT_EQ(runCli({"firmware", "--port", live.link.string(), "--read-pause", "0"}).code, 0);

    // A link an earlier run left behind, to a pseudo-terminal that is gone, is replaced.
    const fs::path stale = dir / "stale-link";
    // A link to a pseudo-terminal number that does not exist here, as a finished run would leave.
    fs::create_symlink("/dev/pts/987654", stale);
    Sim again(dir, kFast, "stale");
    ASSERT_TRUE(again.running());
    EXPECT_NE(fs::read_symlink(stale), fs::path("/dev/pts/987654"));
    EXPECT_EQ(runCli({"firmware", "--port", stale.string(), "--read-pause", "0"}).code, 0);
}

}  // namespace
}  // namespace ql480
