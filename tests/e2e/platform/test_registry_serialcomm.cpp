// The serial-port key of the registry lists the simulator plugged in through QL480_PORTS, and
// stops listing it once it is gone.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include "platform/ports_list.h"
#include "platform/registry_system.h"
#include "support/test_support.h"

// posix_spawn needs the current environment, so the simulator inherits QL480_PORTS and the rest.
extern char** environ;

using namespace ql480;
namespace fs = std::filesystem;

namespace {

const char* kSim = QL480_BINARY_DIR "/src/sim/ql480-sim";

// Polls every 20 ms until the limit, then checks once more, so a condition that turns true right
// at the deadline still counts.
bool waitFor(const std::function<bool()>& ready, std::chrono::milliseconds limit) {
    auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
        if (ready()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return ready();
}

class Simulator {
public:
    explicit Simulator(const std::string& link) {
        std::vector<std::string> args = {kSim, "--link", link, "--no-pace"};
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        // A failed spawn leaves pid_ at -1, so running() is false and stop() does nothing.
        if (posix_spawn(&pid_, kSim, nullptr, nullptr, argv.data(), environ) != 0) pid_ = -1;
    }
    ~Simulator() { stop(); }
    // Can be called more than once: after SIGTERM the child is reaped with waitpid, and pid_ is
    // reset so the destructor does not signal it again.
    void stop() {
        if (pid_ <= 0) return;
        kill(pid_, SIGTERM);
        int status = 0;
        waitpid(pid_, &status, 0);
        pid_ = -1;
    }
    bool running() const { return pid_ > 0; }

private:
    pid_t pid_ = -1;
};

TEST(RegistrySerialComm, ListsTheSimulatorWhilePluggedIn) {
    if (!fs::exists(kSim)) GTEST_SKIP() << "ql480-sim is not built";
    test::TempDir dir;
    const std::string link = (dir / "ttyQL480").string();
    // The variable is saved before it is overwritten and put back at the end, so later tests in
    // the same process see the value they started with.
    const char* oldPorts = std::getenv("QL480_PORTS");
    const std::string savedPorts = oldPorts ? oldPorts : "";
    ::setenv("QL480_PORTS", link.c_str(), 1);

    platform::PortList ports;
    platform::SystemRegistry registry(ports, dir / "data" / "registry.dat");
    RegistryAccess& reg = registry.access();
    // Serial ports that already exist on the machine are counted first, so the checks below only
    // require exactly one more.
    const int before = countSerialPorts(reg);

    Simulator sim(link);
    ASSERT_TRUE(sim.running());
    ASSERT_TRUE(waitFor([&] { return fs::exists(link); }, std::chrono::seconds(10)));

    std::vector<std::string> names, values;
    // valuesOf fills names and values as parallel lists and returns how many entries it found.
    const int n = reg.valuesOf(kSerialCommPath, names, values, -1);
    ASSERT_EQ(n, before + 1);
    auto it = std::find(names.begin(), names.end(), link);
    ASSERT_NE(it, names.end());
    // The value is taken at the same index as the matching name.
    const std::string com = values[static_cast<std::size_t>(it - names.begin())];
    EXPECT_EQ(com, "COM" + std::to_string(ports.numberFor(link)));
    // The key path is given in lower case here, and it must still read the same entry.
    EXPECT_EQ(reg.readString("hklm\\hardware\\devicemap\\serialcomm", link, "-"), com);
    EXPECT_EQ(countSerialPorts(reg), before + 1);
    EXPECT_EQ(platform::systemSerialPortCount(ports), before + 1);
    // A write to the serial-port key returns 0, so the key cannot be changed through this access.
    EXPECT_EQ(reg.writeString(kSerialCommPath, link, "COM99"), 0);

    sim.stop();
    // The link vanishing after the simulator is stopped is what should drop the entry from the
    // key.
    ASSERT_TRUE(waitFor([&] { return !fs::exists(link); }, std::chrono::seconds(10)));
    EXPECT_EQ(reg.valuesOf(kSerialCommPath, names, values, -1), before);
    EXPECT_EQ(std::find(names.begin(), names.end(), link), names.end());
    // The list comes from live ports only, so none of the reads above may create the user file.
    EXPECT_FALSE(fs::exists(dir / "data" / "registry.dat"));  // reading the list writes nothing

    if (oldPorts) ::setenv("QL480_PORTS", savedPorts.c_str(), 1);
    else ::unsetenv("QL480_PORTS");
}

// A dword written by one registry instance must be read back by a new instance built on the same
// file.
TEST(RegistrySerialComm, UserFileStoreKeepsValues) {
    test::TempDir dir;
    platform::PortList ports;
    {
        platform::SystemRegistry registry(ports, dir / "data" / "registry.dat");
        ASSERT_EQ(registry.access().writeDword("HKCU\\Software\\QL480", "Runs", 3), 1);
    }
    platform::SystemRegistry registry(ports, dir / "data" / "registry.dat");
    EXPECT_EQ(registry.access().readDword("HKCU\\Software\\QL480", "Runs", 0), 3u);
}

TEST(RegistrySerialComm, UserFileFollowsXdgDataHome) {
    const char* old = std::getenv("XDG_DATA_HOME");
    const std::string saved = old ? old : "";
    ::setenv("XDG_DATA_HOME", "/tmp/xdg-data", 1);
    // An absolute XDG_DATA_HOME is used as given, with ql480/registry.dat appended.
    EXPECT_EQ(platform::userRegistryFile(), fs::path("/tmp/xdg-data/ql480/registry.dat"));
    ::setenv("XDG_DATA_HOME", "relative/path", 1);
    // A relative value is ignored; the fallback path ends in share/ql480/registry.dat.
    EXPECT_EQ(platform::userRegistryFile().parent_path().parent_path().filename(), "share");
    if (old) ::setenv("XDG_DATA_HOME", saved.c_str(), 1);
    else ::unsetenv("XDG_DATA_HOME");
}

}  // namespace
