// A kind of board added as one row, the way a new kind's file adds it: the command line
// chooses it by name, takes its options, shows its usage and opens its connection, with no
// other change to the commands.
#include <gtest/gtest.h>

#include <array>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "cli/commands.h"
#include "platform/boards/board_kinds.h"

namespace ql480 {
namespace {

// What the made-up kind saw.
struct Seen {
    // The host taken from the command line by the kind's open function.
    std::string host;
    int boardsMade = 0;
    int reads = 0;
    bool released = false;
};
// Shared by the made-up kind's classes and the tests. run clears it before each command.
Seen seen;

class NoPagerBoard : public ProgrammerBoard {
public:
    std::string port() const override { return "net:" + seen.host; }
    bool detect() override { return true; }
    // Every read fails, so a command that needs the pager's answer ends with status 1.
    std::optional<std::vector<std::uint8_t>> readRange(int, int) override {
        ++seen.reads;
        return std::nullopt;  // no pager answers
    }
    bool writeRange(const PagerImage&, int, int) override { return false; }
    void close() override {}
};

class NetworkConnection : public BoardConnection {
public:
    // Counts boards made, so the tests can tell whether a command got past its option checks.
    std::unique_ptr<ProgrammerBoard> makeBoard(Operator&) override {
        ++seen.boardsMade;
        return std::make_unique<NoPagerBoard>();
    }
    std::string portLabel() const override { return "net:" + seen.host; }
    void release() override { seen.released = true; }
    // Never finds a board.
    bool detect(bool, const std::function<ProgrammerBoard&()>&) override { return false; }
};

bool needHost(KindValues& values, std::ostream& err) {
    // The command refuses with this line before printing its own usage line, as the
    // kind_completes_options case expects.
    if (!values["host"].empty()) return true;
    err << "ql480: give --host HOST\n";
    return false;
}

std::unique_ptr<BoardConnection> openForCommand(const CommandLinkRequest& r) {
    // Uses at(), so "host" must already be present; needHost has checked that it is given.
    seen.host = r.values.at("host");
    return std::make_unique<NetworkConnection>();
}

std::unique_ptr<BoardConnection> openForWindow(const WindowLinkRequest&) { return std::make_unique<NetworkConnection>(); }

// The second entry bounds --timeout at 60 and gives the message shown when the value is too large
// (61 in the number_option_checked case).
constexpr std::array<KindOption, 2> kOptions{{{"--host", "host"}, {"--timeout", "timeout", 60, "--timeout wants seconds 0..60"}}};

// The kind can be named "network" or by its link name "net". Its usage lines replace the built-in
// ones in the command's messages.
const BoardKindRow kNetworkRow{"network", "net", "Network board", "NET ", Detection::BeforeEachCommand, kOptions,
                               {"read --kind network FILE --host HOST", "write --kind network FILE --host HOST",
                                "verify --kind network FILE --host HOST", "firmware --kind network --host HOST"},
                               needHost, openForCommand, openForWindow, "the network board, with --host HOST"};

int run(const std::string& name, const std::vector<std::string>& args, std::string& err) {
    // Adding the row again keeps a single row, so each call may add it. seen is cleared
    // afterwards, so it holds only this command's effects.
    addBoardKind(kNetworkRow);
    seen = {};
    for (const cli::Command& c : cli::linkCommands())
        if (c.name == name) {
            // Captures stderr so the refusal lines can be compared in full.
            testing::internal::CaptureStderr();
            const int status = c.run(args);
            err = testing::internal::GetCapturedStderr();
            return status;
        }
    // -1 means no link command has this name.
    return -1;
}

TEST(AddedBoardKind, IsChosenByItsNameOrLinkName) {
    addBoardKind(kNetworkRow);
    // The lookup ignores case and accepts the link name too.
    ASSERT_TRUE(boardKindNamed("Network"));
    EXPECT_EQ(boardKindNamed("NET")->name, "network");
    EXPECT_EQ(boardKindRow(*boardKindNamed("net")).menuText, "Network board");
    EXPECT_EQ(boardKinds().back().name, "network");  // after the built-in kinds, in menu order
    // Still one row for the name when added again.
    addBoardKind(kNetworkRow);
    // Two built-in kinds plus this one.
    EXPECT_EQ(boardKinds().size(), 3u);
}

TEST(AddedBoardKind, HelpNamesItAfterTheBuiltInKinds) {
    addBoardKind(kNetworkRow);
    std::string firmwareUsage;
    for (const cli::Command& c : cli::linkCommands())
        if (c.name == "firmware") firmwareUsage = c.usage;
    // The added kind's wording is appended after the built-in kinds' in the --kind line of the
    // usage.
    EXPECT_NE(firmwareUsage.find("--kind serial|parallel|network (--link usb|lpt|net): the parallel-port board, with "
                                 "--parport DEVICE; the network board, with --host HOST."),
              std::string::npos)
        << firmwareUsage;
}

TEST(AddedBoardKind, CommandOpensItsConnectionWithItsOptions) {
    std::string err;
    // Passes the host through the option table, the open function and seen.host; the firmware
    // check then reads through NoPagerBoard.
    const int status = run("firmware", {"--kind", "network", "--host", "10.0.0.7"}, err);
    EXPECT_EQ(seen.host, "10.0.0.7");
    EXPECT_EQ(seen.boardsMade, 1);
    EXPECT_GE(seen.reads, 1) << "the firmware check reads through the kind's board";
    EXPECT_EQ(status, 1) << err;  // no pager answered
}

struct UsageCase {
    const char* name;
    std::string command;
    std::vector<std::string> args;
    int status;
    std::string err;
};

class AddedBoardKindUsage : public testing::TestWithParam<UsageCase> {};

TEST_P(AddedBoardKindUsage, RefusesWithItsOwnLines) {
    const UsageCase& c = GetParam();
    std::string err;
    EXPECT_EQ(run(c.command, c.args, err), c.status);
    EXPECT_EQ(err, c.err);
    // Every case is refused before any connection is opened.
    EXPECT_EQ(seen.boardsMade, 0);
}

// kind_completes_options chooses the kind by --link alone; another_kinds_option shows that an
// option belonging to another kind is refused as unknown.
INSTANTIATE_TEST_SUITE_P(
    Cases, AddedBoardKindUsage,
    testing::Values(
        UsageCase{"missing_file", "read", {"--kind", "net", "--host", "h"}, 2,
                  "usage: ql480 read --kind network FILE --host HOST\n"},
        UsageCase{"kind_completes_options", "firmware", {"--link", "net"}, 2,
                  "ql480: give --host HOST\nusage: ql480 firmware --kind network --host HOST\n"},
        UsageCase{"another_kinds_option", "firmware", {"--kind", "network", "--host", "h", "--trace", "t"}, 2,
                  "ql480: unknown option '--trace'\nusage: ql480 firmware --kind network --host HOST\n"},
        UsageCase{"number_option_checked", "firmware", {"--kind", "network", "--host", "h", "--timeout", "61"}, 2,
                  "ql480: --timeout wants seconds 0..60\nusage: ql480 firmware --kind network --host HOST\n"},
        UsageCase{"unknown_kind_lists_every_kind", "firmware", {"--kind", "carrier-pigeon"}, 2,
                  "ql480: --kind wants serial or parallel or network (usb or lpt or net)\n"}),
    [](const testing::TestParamInfo<UsageCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace ql480
