// The ppdev adapter's view of the system: which ports it finds and what it tells the operator
// when it cannot use them. /dev and /proc are stood in for by temporary folders.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cerrno>
#include <filesystem>
#include <fstream>

#include "platform/ppdev_port.h"
#include "support/test_support.h"

namespace ql480 {
namespace {

// Builds a throwaway dev and proc pair under one temporary folder, so the adapter can be pointed
// at them instead of the real system paths.
struct FakeSystem {
    test::TempDir dir;
    std::filesystem::path dev = dir / "dev";
    std::filesystem::path proc = dir / "proc";
    FakeSystem() {
        std::filesystem::create_directories(dev);
        std::filesystem::create_directories(proc);
    }
    // A device node stand-in (a plain file) and its base-addr entry ("" leaves it out).
    void addPort(const std::string& name, const std::string& baseAddr) {
        // An empty regular file is enough for the port to be listed; it can be opened, but it
        // cannot be claimed as a port.
        std::ofstream(dev / name) << "";
        // An empty baseAddr writes no proc entry, which is how a port with no known base is
        // modelled.
        if (!baseAddr.empty()) {
            std::filesystem::create_directories(proc / name);
            std::ofstream(proc / name / "base-addr") << baseAddr;
        }
    }
};

// Only names of the form parport plus digits count, and they are ordered by number: parport10
// comes after parport3, not after parport0 as a plain name sort would put it.
TEST(PpdevPort, ListsPortsInNumberOrderWithTheirBases) {
    FakeSystem sys;
    // The first base-addr field is read as decimal: 888 is 0x378, 53264 is 0xD010 and 632 is
    // 0x278; the second field plays no part in the base.
    sys.addPort("parport10", "632\t0\n");
    sys.addPort("parport2", "53264\t53268\n");
    sys.addPort("parport0", "888\t1912\n");
    sys.addPort("parport", "888\t0\n");      // not a numbered port
    sys.addPort("parportx", "888\t0\n");
    sys.addPort("parport3", "");             // no base known
    PpdevPort port(sys.dev.string(), sys.proc.string());
    const auto list = port.ports();
    ASSERT_EQ(list.size(), 4u);
    EXPECT_EQ(list[0].number, 0);
    EXPECT_EQ(list[0].base, 0x378);
    EXPECT_EQ(list[0].device, (sys.dev / "parport0").string());
    EXPECT_EQ(list[1].number, 2);
    EXPECT_EQ(list[1].base, 0xD010);
    EXPECT_EQ(list[2].number, 3);
    // With no base-addr entry the port is still listed, and its base reads as -1.
    EXPECT_EQ(list[2].base, -1);
    EXPECT_EQ(list[3].number, 10);
    EXPECT_EQ(list[3].base, 0x278);
}

// Each case makes open() fail for a different reason, and the error text must contain every listed
// phrase.
TEST(PpdevPort, ExplainsWhyNoPortCanBeUsed) {
    struct Case {
        const char* name;
        std::vector<std::pair<std::string, std::string>> ports;
        std::vector<std::string> phrases;
    };
    const Case cases[] = {
        {"no port at all", {}, {"No parallel port found", "modprobe parport_pc ppdev"}},
        {"only an add-in card", {{"parport1", "53264\t0\n"}}, {"0x378, 0x278 or 0x3BC", "parport1 at 0xD010", "--parport"}},
        // A plain file opens but is no parallel port: the claim fails.
        {"claim refused", {{"parport0", "888\t0\n"}}, {"Cannot claim", "parport0"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakeSystem sys;
        for (const auto& [name, base] : c.ports) sys.addPort(name, base);
        PpdevPort port(sys.dev.string(), sys.proc.string());
        // isOpen() must also stay false, so a failed open leaves no half-open state behind.
        EXPECT_FALSE(port.open());
        EXPECT_FALSE(port.isOpen());
        for (const auto& phrase : c.phrases) EXPECT_NE(port.error().find(phrase), std::string::npos) << port.error();
    }
}

TEST(PpdevPort, PermissionMessageNamesOwnerGroupModeAndTheLpGroup) {
    FakeSystem sys;
    sys.addPort("parport0", "888\t0\n");
    const std::string device = (sys.dev / "parport0").string();
    ::chmod(device.c_str(), 0660);
    // openFailureText is static and works from the path and an errno value alone, with no open
    // attempt, so a permission error can be tested without real permissions.
    const std::string text = PpdevPort::openFailureText(device, EACCES);
    EXPECT_NE(text.find("Cannot open " + device), std::string::npos) << text;
    EXPECT_NE(text.find("owner "), std::string::npos) << text;
    EXPECT_NE(text.find(", group "), std::string::npos) << text;
    EXPECT_NE(text.find("mode -rw-rw----"), std::string::npos) << text;
    EXPECT_NE(text.find("group lp"), std::string::npos) << text;

    // ENOENT on a device that does not exist leads to the advice to load the kernel modules.
    const std::string missing = PpdevPort::openFailureText((sys.dev / "parport7").string(), ENOENT);
    EXPECT_NE(missing.find("modprobe"), std::string::npos) << missing;
}

// With nothing open, the write is dropped and every read gives 0xFF, whatever was written before.
TEST(PpdevPort, AddressesOfNoOpenPortReadAsEmpty) {
    FakeSystem sys;
    PpdevPort port(sys.dev.string(), sys.proc.string());
    port.out(0x378, 0x55);
    EXPECT_EQ(port.in(0x378), 0xFF);
    EXPECT_EQ(port.in(0x379), 0xFF);
}

}  // namespace
}  // namespace ql480
