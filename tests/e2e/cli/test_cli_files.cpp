// The `ql480` file commands, run as the operator runs them.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "support/program_run.h"
#include "support/test_support.h"

using namespace ql480::test;
namespace fs = std::filesystem;

namespace {

// Each test gets a fresh TempDir and runs the program with that folder as its working folder, so
// the short names the tests pass, such as "x.tbl", are the same files the helpers reach as dir /
// name.
class CliFiles : public ::testing::Test {
protected:
    // A command that hangs (on a FIFO, say) is killed rather than holding the suite.
    ProgramRun ql480(const std::vector<std::string>& args) {
        RunOptions options;
        options.folder = dir.path();
        // A run stopped this way ends with status 137, which the FIFO test would then see in place
        // of 1.
        options.killAfterSeconds = 60;
        return runProgram(QL480_BINARY_DIR "/src/cli/ql480", args, options);
    }
    std::vector<std::uint8_t> bytes(const std::string& name) { return readFileBytes(dir / name); }
    void write(const std::string& name, const std::vector<std::uint8_t>& b) { writeFileBytes(dir / name, b); }
    // Recomputes the image checksum after a test has edited bytes, so that `check` gets past the
    // checksum test to the test the case aims at. It adds bytes 0..2045 modulo 65536 and stores
    // the sum high byte first: a sum of 0x1234 puts 0x12 at 2046 and 0x34 at 2047. b must hold at
    // least 2048 bytes.
    static void fixChecksum(std::vector<std::uint8_t>& b) {
        unsigned s = 0;
        // Masking at each step keeps s within 16 bits, the same as taking the total modulo 65536
        // at the end.
        for (int i = 0; i < 2046; ++i) s = (s + b[static_cast<std::size_t>(i)]) & 0xFFFF;
        b[2046] = static_cast<std::uint8_t>(s >> 8);
        b[2047] = static_cast<std::uint8_t>(s & 0xFF);
    }
    // The absolute path, as the program writes it inside its messages, so expected texts can be
    // built exactly.
    std::string full(const std::string& name) const { return (dir / name).string(); }

    TempDir dir;
};

const std::string kSizeMsg = "The file size is not correct! It may be old version.\n";
const std::string kSumMsg = "The CheckSum of the file is error! It may be old version.\n";

}  // namespace

TEST_F(CliFiles, NewThenCheckPrintsOk) {
    ProgramRun n = ql480({"new", "x.tbl"});
    ASSERT_EQ(n.rc, 0) << n.err;
    EXPECT_EQ(fs::file_size(dir / "x.tbl"), 2048u);
    ProgramRun c = ql480({"check", "x.tbl"});
    EXPECT_EQ(c.rc, 0) << c.err;
    EXPECT_EQ(c.out, "ok\n");
    EXPECT_EQ(c.err, "");
}

// ADDRESS may be hex with 0x in either case or decimal (0x3E1 and 993 are the same byte); COUNT
// defaults to one byte, and bytes print as upper-case hex separated by spaces.
TEST_F(CliFiles, GetPrintsIdentityBytes) {
    ASSERT_EQ(ql480({"new", "x.tbl"}).rc, 0);
    const std::string identity = "51 4C 34 38 30 56 31 2E 30 56 35 2E 33 30\n";  // "QL480V1.0V5.30"
    ProgramRun g = ql480({"get", "x.tbl", "0x3E1", "14"});
    EXPECT_EQ(g.rc, 0) << g.err;
    EXPECT_EQ(g.out, identity);
    EXPECT_EQ(ql480({"get", "x.tbl", "993", "14"}).out, identity);
    EXPECT_EQ(ql480({"get", "x.tbl", "0x3e0"}).out, "0C\n");

    // 0x7FF is 2047, so two bytes would reach 2048, one past the end: a run-time refusal with exit
    // 1, not a usage error.
    ProgramRun outside = ql480({"get", "x.tbl", "0x7FF", "2"});
    EXPECT_EQ(outside.rc, 1);
    EXPECT_NE(outside.err.find("outside the file"), std::string::npos) << outside.err;
    EXPECT_EQ(ql480({"get", "x.tbl", "0x3G1"}).rc, 2);
    EXPECT_EQ(ql480({"get", "x.tbl", "1", "0"}).rc, 2);
}

TEST_F(CliFiles, CheckRefusesWithTheProgramsMessages) {
    ASSERT_EQ(ql480({"new", "x.tbl"}).rc, 0);
    const auto good = bytes("x.tbl");

    auto changed = good;
    // One flipped bit without a new checksum: size and model pass, the checksum does not.
    changed[0x200] ^= 0x01;
    write("changed.tbl", changed);
    auto shortFile = good;
    shortFile.pop_back();
    write("2047.tbl", shortFile);
    auto longFile = good;
    longFile.push_back(0);
    write("2049.tbl", longFile);
    // The model name in lower case with the checksum made right again, so only the format test can
    // refuse it; its message names the full path.
    auto lower = good;
    for (int i = 0; i < 5; ++i) lower[static_cast<std::size_t>(0x3E1 + i)] = static_cast<std::uint8_t>("ql480"[i]);
    fixChecksum(lower);
    write("lower.tbl", lower);

    struct Case {
        const char* file;
        std::string err;
    } cases[] = {
        {"changed.tbl", kSumMsg},
        {"2047.tbl", kSizeMsg},
        {"2049.tbl", kSizeMsg},
        {"lower.tbl", "The [" + full("lower.tbl") + "] is not correct format, the file will discard !\n"},
        {"missing.tbl", "This file is not exist!\n"},
    };
    for (const auto& c : cases) {
        ProgramRun r = ql480({"check", c.file});
        EXPECT_EQ(r.rc, 1) << c.file;
        EXPECT_EQ(r.err, c.err) << c.file;
        EXPECT_EQ(r.out, "") << c.file;
    }
    // The model test stays when the size and checksum tests are skipped.
    EXPECT_EQ(ql480({"check", "2049.tbl", "--ignore-file-check"}).out, "ok\n");
    EXPECT_EQ(ql480({"check", "changed.tbl", "--ignore-file-check"}).rc, 0);
    // --ignore-file-check accepts the flipped byte but still refuses lower.tbl, whose fault is the
    // model name.
    EXPECT_EQ(ql480({"check", "lower.tbl", "--ignore-file-check"}).rc, 1);
}

// Any existing file, even ten bytes that are no image, is kept byte for byte; only --force
// replaces it with a fresh image.
TEST_F(CliFiles, NewKeepsAnExistingFileUnlessForced) {
    write("x.tbl", std::vector<std::uint8_t>(10, 7));
    ProgramRun r = ql480({"new", "x.tbl"});
    EXPECT_EQ(r.rc, 1);
    EXPECT_EQ(bytes("x.tbl"), std::vector<std::uint8_t>(10, 7));
    EXPECT_EQ(ql480({"new", "x.tbl", "--force"}).rc, 0);
    EXPECT_EQ(ql480({"check", "x.tbl"}).out, "ok\n");
}

TEST_F(CliFiles, SetAppliesEditsAndARefusalLeavesTheFileUntouched) {
    ASSERT_EQ(ql480({"new", "x.tbl"}).rc, 0);
    ASSERT_EQ(ql480({"new", "y.tbl"}).rc, 0);
    ProgramRun s = ql480({"set", "y.tbl", "password=1234", "contrast=6"});
    ASSERT_EQ(s.rc, 0) << s.err;
    EXPECT_EQ(ql480({"check", "y.tbl"}).out, "ok\n");
    // The password 1234 is stored at 0x3B0 one digit per byte, last digit first: 04 03 02 01.
    EXPECT_EQ(ql480({"get", "y.tbl", "0x3B0", "4"}).out, "04 03 02 01\n");
    ProgramRun d = ql480({"diff", "x.tbl", "y.tbl"});
    EXPECT_EQ(d.rc, 0);
    // diff names each changed setting with its old and new value; 5183 and 4 are what `new`
    // writes.
    EXPECT_NE(d.out.find("password: 5183 -> 1234"), std::string::npos) << d.out;
    EXPECT_NE(d.out.find("contrast: 4 -> 6"), std::string::npos) << d.out;
    EXPECT_EQ(ql480({"diff", "x.tbl", "x.tbl"}).out, "no differences\n");

    // The first edit is fine, the second refused: nothing is written.
    const auto before = bytes("y.tbl");
    ProgramRun refused = ql480({"set", "y.tbl", "contrast=2", "password=12a4"});
    EXPECT_EQ(refused.rc, 1);
    EXPECT_NE(refused.err, "");
    EXPECT_EQ(bytes("y.tbl"), before);
    EXPECT_EQ(ql480({"set", "y.tbl", "nosuch=1"}).rc, 2);
    EXPECT_EQ(bytes("y.tbl"), before);

    // A refused edit on `new` creates no file.
    EXPECT_EQ(ql480({"new", "z.tbl", "password=12a4"}).rc, 1);
    EXPECT_FALSE(fs::exists(dir / "z.tbl"));
}

TEST_F(CliFiles, DiffNamesTheFileItRefuses) {
    ASSERT_EQ(ql480({"new", "x.tbl"}).rc, 0);
    auto b = bytes("x.tbl");
    b[3] ^= 1;
    write("bad.tbl", b);
    ProgramRun d = ql480({"diff", "x.tbl", "bad.tbl"});
    EXPECT_EQ(d.rc, 1);
    // With two files the message is prefixed by the name of the refused one, as given on the
    // command line.
    EXPECT_EQ(d.err, "bad.tbl: " + kSumMsg);
    ProgramRun raw = ql480({"diff", "x.tbl", "bad.tbl", "--ignore-file-check"});
    EXPECT_EQ(raw.rc, 0);
    // Without the file tests diff lists raw bytes: address 3 of a fresh image holds FF, and the
    // flipped copy FE.
    EXPECT_NE(raw.out.find("0x003: FF -> FE"), std::string::npos) << raw.out;
}

TEST_F(CliFiles, ShowPrintsIdentityAndSettings) {
    ASSERT_EQ(ql480({"new", "x.tbl"}).rc, 0);
    ProgramRun s = ql480({"show", "x.tbl"});
    EXPECT_EQ(s.rc, 0) << s.err;
    EXPECT_NE(s.out.find("identity    QL480V1.0V5.30"), std::string::npos) << s.out;
    EXPECT_NE(s.out.find("130-180MHz"), std::string::npos);
    ProgramRun j = ql480({"show", "x.tbl", "--json"});
    EXPECT_EQ(j.rc, 0);
    EXPECT_NE(j.out.find("\"identity\": \"QL480V1.0V5.30\""), std::string::npos) << j.out;
    EXPECT_NE(j.out.find("\"bandText\": \"130-180MHz\""), std::string::npos);
}

TEST_F(CliFiles, UsageErrorsExitTwo) {
    EXPECT_EQ(ql480({}).rc, 2);
    EXPECT_EQ(ql480({"check"}).rc, 2);
    EXPECT_EQ(ql480({"check", "a", "b"}).rc, 2);
    EXPECT_EQ(ql480({"show", "x.tbl", "--yaml"}).rc, 2);
    EXPECT_EQ(ql480({"diff", "x.tbl"}).rc, 2);
}

// ---- hostile files ---------------------------------------------------------------------

TEST_F(CliFiles, FileCommandsRefuseAFifoOrDeviceAtOnce) {
    // A FIFO would block a plain open or read, and /dev/zero, reached through a symbolic link,
    // never ends; each command must refuse both from the file's type.
    ASSERT_EQ(::mkfifo(full("fifo.tbl").c_str(), 0644), 0);
    fs::create_symlink("/dev/zero", dir / "zero.tbl");
    const std::vector<std::vector<std::string>> commands = {
        {"check", "F"}, {"show", "F"}, {"set", "F", "contrast=3"}, {"get", "F", "0", "4"}, {"diff", "F", "F"},
        {"check", "F", "--ignore-file-check"}};
    for (const char* name : {"fifo.tbl", "zero.tbl"}) {
        for (auto args : commands) {
            // args is a copy, so replacing "F" here leaves commands as it was for the next name.
            for (auto& a : args)
                if (a == "F") a = name;
            SCOPED_TRACE(args[0] + " " + name);
            const ProgramRun r = ql480(args);
            EXPECT_EQ(r.rc, 1) << r.err;  // 137 when it hung and was killed
            EXPECT_NE(r.err.find("[" + full(name) + "] cannot be read: it is not a regular file."),
                      std::string::npos) << r.err;
        }
    }
    EXPECT_TRUE(fs::is_fifo(dir / "fifo.tbl"));
    EXPECT_TRUE(fs::is_symlink(dir / "zero.tbl"));
}

TEST_F(CliFiles, HugeSparseFileIsRefusedWithoutReadingIt) {
    ASSERT_EQ(ql480({"new", "x.tbl"}).rc, 0);
    // 20 << 30 bytes is 20 GiB; resize_file extends the file without writing the data, so the test
    // needs little disk.
    fs::resize_file(dir / "x.tbl", 20ULL << 30);
    const ProgramRun r = ql480({"check", "x.tbl"});
    EXPECT_EQ(r.rc, 1);
    EXPECT_EQ(r.err, kSizeMsg);
}

TEST_F(CliFiles, NewForceReplacesOnlyARegularFile) {
    ASSERT_EQ(::mkfifo(full("fifo.tbl").c_str(), 0644), 0);
    const bool root = ::mknod(full("null").c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0;
    // The link case checks that --force judges what a link points to, not only the link itself.
    if (root) fs::create_symlink(dir / "null", dir / "to-null.tbl");
    for (const char* name : {"fifo.tbl", "null", "to-null.tbl"}) {
        if (!root && std::string(name) != "fifo.tbl") continue;  // only root makes device nodes
        SCOPED_TRACE(name);
        const ProgramRun r = ql480({"new", name, "--force"});
        EXPECT_EQ(r.rc, 1);
        EXPECT_EQ(r.err, "The file [" + full(name) + "] cannot be written: it is not a regular file.\n");
    }
    EXPECT_TRUE(fs::is_fifo(dir / "fifo.tbl"));
    if (root) EXPECT_TRUE(fs::is_character_file(dir / "null"));
}

// 0444 makes the file read-only for its owner too; set must refuse with that exact message and
// leave the bytes unchanged.
TEST_F(CliFiles, SetRefusesAReadOnlyFileAndKeepsOwnerAndMode) {
    ASSERT_EQ(ql480({"new", "ro.tbl"}).rc, 0);
    ::chmod(full("ro.tbl").c_str(), 0444);
    const auto before = bytes("ro.tbl");
    const ProgramRun r = ql480({"set", "ro.tbl", "contrast=3"});
    EXPECT_EQ(r.rc, 1);
    EXPECT_EQ(r.err, full("ro.tbl") + " is read-only\n");
    EXPECT_EQ(bytes("ro.tbl"), before);

    // A user's private file edited by root stays the user's.
    ASSERT_EQ(ql480({"new", "user.tbl"}).rc, 0);
    ::chmod(full("user.tbl").c_str(), 0600);
    // Only as root can the test give the file another owner; otherwise only the mode is checked.
    const bool root = ::geteuid() == 0;
    if (root) ASSERT_EQ(::chown(full("user.tbl").c_str(), 1234, 1234), 0);
    ASSERT_EQ(ql480({"set", "user.tbl", "contrast=3"}).rc, 0);
    struct stat st {};
    ASSERT_EQ(::stat(full("user.tbl").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    if (root) EXPECT_EQ(st.st_uid, 1234u);
    if (root) EXPECT_EQ(st.st_gid, 1234u);
}

// Starts kEdits runs of `set` at once, each changing its own prompt, so a run that saved over
// another run's edit shows up as a lost prompt.
TEST_F(CliFiles, ConcurrentSetsLoseNoEdit) {
    ASSERT_EQ(ql480({"new", "x.tbl"}).rc, 0);
    constexpr int kEdits = 32;
    // Each run's stderr is appended to errors; timeout kills bash after 120 s so a hang cannot
    // hold the suite.
    std::string script = "cd " + shellQuote(dir.path().string()) + " && for i in $(seq 0 " + std::to_string(kEdits - 1) +
                         "); do " + shellQuote(QL480_BINARY_DIR "/src/cli/ql480") +
                         " set x.tbl prompt.$i=EDIT$i >/dev/null 2>>errors & done; wait";
    ASSERT_EQ(std::system(("timeout -s KILL 120 bash -c " + shellQuote(script)).c_str()), 0);
    // wait without arguments returns 0 whatever the runs ended with, so the empty errors file is
    // what shows that no run complained.
    EXPECT_EQ(readFileText(dir / "errors"), "");
    const ProgramRun show = ql480({"show", "x.tbl"});
    ASSERT_EQ(show.rc, 0) << show.err;
    int kept = 0;
    for (int i = 0; i < kEdits; ++i) {
        // The two leading spaces and the space after the number keep "prompt.1" from matching the
        // lines of prompt.10 to prompt.19.
        const std::string key = "  prompt." + std::to_string(i) + " ";
        const auto at = show.out.find(key);
        ASSERT_NE(at, std::string::npos) << key;
        const std::string line = show.out.substr(at, show.out.find('\n', at) - at);
        if (line.find("EDIT" + std::to_string(i)) != std::string::npos) ++kept;
        else ADD_FAILURE() << "edit lost: " << line;
    }
    EXPECT_EQ(kept, kEdits);
}

// COUNT is checked against 2048 before anything is read; a range is reported by its first and last
// address, start + count - 1, so 999999999 with 2 gives 999999999 to 1000000000.
TEST_F(CliFiles, GetLimitsCountToTheImageBeforeReading) {
    ASSERT_EQ(ql480({"new", "x.tbl"}).rc, 0);
    const ProgramRun big = ql480({"get", "x.tbl", "0", "999999999"});
    EXPECT_EQ(big.rc, 2);
    EXPECT_EQ(big.err, "ql480: COUNT must be a number from 1 to 2048 (the size of an image), got '999999999'\n");
    EXPECT_EQ(ql480({"get", "x.tbl", "0", "2048"}).rc, 0);
    const ProgramRun outside = ql480({"get", "x.tbl", "999999999", "2"});
    EXPECT_EQ(outside.rc, 1);
    EXPECT_EQ(outside.err, "ql480: addresses 999999999 to 1000000000 lie outside the file (2048 bytes)\n");
}

TEST_F(CliFiles, ShowEscapesControlCharactersStoredInPrompts) {
    // AQQB is a marker easy to find in the raw bytes; its two middle letters are then overwritten
    // with control characters through the iterator, which changes b itself.
    ASSERT_EQ(ql480({"new", "x.tbl", "prompt.3=AQQB"}).rc, 0);
    auto b = bytes("x.tbl");
    const std::vector<std::uint8_t> marker = {'A', 'Q', 'Q', 'B'};
    const auto at = std::search(b.begin(), b.end(), marker.begin(), marker.end());
    ASSERT_NE(at, b.end());
    at[1] = 0x1B;  // ESC
    at[2] = '\n';
    fixChecksum(b);
    write("x.tbl", b);
    const ProgramRun s = ql480({"show", "x.tbl"});
    ASSERT_EQ(s.rc, 0) << s.err;
    EXPECT_EQ(s.out.find('\x1b'), std::string::npos);
    EXPECT_NE(s.out.find("\"A\\u001b\\nB"), std::string::npos) << s.out;
    // One line per setting: the stored newline does not break the listing.
    EXPECT_EQ(s.out.find("\nB"), std::string::npos);
}

// The command line's refresh limits the contrast byte to the slider's 1..8, as the window
// does: `show` prints the limited value and a save stores it.
TEST_F(CliFiles, ContrastOutsideTheSliderIsLimitedAsInTheWindow) {
    // Each case stores a contrast byte at 0x89 and runs show and then a save: 200 is shown and
    // saved as 8, 0 as 1, while 5, inside 1..8, stays 5.
    ASSERT_EQ(ql480({"new", "x.tbl"}).rc, 0);
    const struct {
        int stored, shown;
    } cases[] = {{0, 1}, {9, 8}, {200, 8}, {5, 5}};
    for (const auto& c : cases) {
        auto b = bytes("x.tbl");
        b[0x89] = static_cast<std::uint8_t>(c.stored);
        fixChecksum(b);
        write("c.tbl", b);
        ProgramRun show = ql480({"show", "c.tbl"});
        ASSERT_EQ(show.rc, 0) << show.err;
        const auto at = show.out.find("\n  contrast ");
        ASSERT_NE(at, std::string::npos) << show.out;
        const std::string line = show.out.substr(at + 1, show.out.find('\n', at + 1) - at - 1);
        EXPECT_NE(line.find("= " + std::to_string(c.shown) + " "), std::string::npos) << c.stored << ": " << line;
        // The save this password edit causes must also store the limited contrast at 0x89.
        ProgramRun set = ql480({"set", "c.tbl", "password=1234"});
        ASSERT_EQ(set.rc, 0) << set.err;
        EXPECT_EQ(bytes("c.tbl")[0x89], c.shown) << c.stored;
    }
}

// Control characters cannot come from the window's entry boxes and the pager cannot show
// them: a prompt text holding one is refused like any character without a pager code.
TEST_F(CliFiles, ControlCharactersInPromptsAreRefused) {
    ASSERT_EQ(ql480({"new", "x.tbl"}).rc, 0);
    const auto before = bytes("x.tbl");
    const struct {
        const char* text;
        const char* shown;
    } cases[] = {{"A\nB", "^J"}, {"A\rB", "^M"}, {"A\tB", "^I"}, {"A\x1b" "B", "^["}, {"A\aB", "^G"},
                 {"A\x7f" "B", "^?"}};
    for (const auto& c : cases) {
        ProgramRun set = ql480({"set", "x.tbl", std::string("prompt.3=") + c.text});
        EXPECT_EQ(set.rc, 1) << c.shown;
        EXPECT_NE(set.err.find(std::string("The character \"") + c.shown + "\""), std::string::npos) << set.err;
        EXPECT_NE(set.err.find("has no code in the pager's character set (Windows-1252)."), std::string::npos) << set.err;
        EXPECT_EQ(bytes("x.tbl"), before) << c.shown;
        ProgramRun made = ql480({"new", "p.tbl", std::string("prompt.3=") + c.text});
        EXPECT_EQ(made.rc, 1) << c.shown;
        EXPECT_FALSE(fs::exists(dir / "p.tbl")) << c.shown;
    }
    // A plain text and characters above DEL still go in.
    EXPECT_EQ(ql480({"set", "x.tbl", "prompt.3=A B \xC3\x84"}).rc, 0);
}
