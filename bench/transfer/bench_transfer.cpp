// Write + verify of one pager against the paced simulator: wall time against the floor the
// line and the board allow (bytes on the wire at 9600 bit/s, the pause after each read
// request, the EEPROM page writes), and the tool's CPU time against the wall time. Then a
// Verify of the same pager against the file's image, as the Pager menu runs it.
#include <sys/resource.h>

#include <QCoreApplication>
#include <QProcess>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <algorithm>
#include <vector>
#include <thread>

#include "core/editor/startup.h"
#include "core/link/serial_board.h"
#include "core/link/transfer_workflow.h"
#include "platform/clock_system.h"
#include "platform/ports_list.h"
#include "platform/serial_qt.h"
#include "sim/model/usb_board.h"
#include "core/model/pager_model.h"

using namespace ql480;

namespace {

// Counts what goes over the line.
class CountingPort : public SerialPort {
public:
    // Every call is forwarded to `inner`. The write, read and getByte overrides also count bytes
    // in both directions, read requests and EEPROM pages touched.
    explicit CountingPort(SerialPort& p) : inner(p) {}
    int open(int port) override { return inner.open(port); }
    int setLine9600_8N1() override { return inner.setLine9600_8N1(); }
    int status() override { return inner.status(); }
    int flush() override { return inner.flush(); }
    int write(const std::uint8_t* data, int count) override {
        const int r = inner.write(data, count);
        if (r > 0) {
            bytes += r;
            // A frame of at least 17 bytes with '3','R' at offsets 10 and 11 counts as a read
            // request. Its wire bytes are count + data[15] + 15. For example, a 17-byte request
            // with data[15] = 16 counts 48.
            if (count >= 17 && data[10] == '3' && data[11] == 'R') {
                ++readRequests;
                readWireBytes.push_back(count + data[15] + 15);  // the request and its reply
            }
            if (count >= 17 && data[10] == '3' && data[11] == 'S') {
                // The address is big-endian in bytes 13 and 14, and the data is whatever follows
                // the 17 fixed bytes. For example, with a 16-byte page, address 14 and 4 bytes
                // span (17 / 16) − (14 / 16) + 1 = 2 pages.
                const int address = (data[13] << 8) | data[14];
                const int n = count - 17;
                pages += (address + n - 1) / sim::kPageSize - address / sim::kPageSize + 1;
            }
        }
        return r;
    }
    int bytesWaiting() override { return inner.bytesWaiting(); }
    int read(std::uint8_t* data, int count) override {
        const int r = inner.read(data, count);
        // Received bytes count toward the same total as sent ones.
        if (r > 0) bytes += r;
        return r;
    }
    int getByte() override {
        const int b = inner.getByte();
        if (b >= 0) ++bytes;
        return b;
    }
    int close() override { return inner.close(); }
    int waitForBytes(int count, int timeoutMs) override { return inner.waitForBytes(count, timeoutMs); }

    SerialPort& inner;
    long bytes = 0, readRequests = 0, pages = 0;
    std::vector<long> readWireBytes;
};

// User plus system CPU of this process so far. Differences of two calls time a stretch of work.
double cpuSeconds() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    // Without an argument, the simulator is taken from the build layout next to this program.
    const std::string simPath = argc > 1 ? argv[1] : (QCoreApplication::applicationDirPath() + "/../src/sim/ql480-sim").toStdString();
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / ("ql480-bench-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    const std::string link = (dir / "link").string();

    QProcess simProcess;
    simProcess.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    simProcess.start(QString::fromStdString(simPath), {"--link", QString::fromStdString(link)});
    if (!simProcess.waitForStarted(5000)) {
        std::fprintf(stderr, "cannot start %s\n", simPath.c_str());
        return 1;
    }
    // Waits up to 250 × 20 ms = 5 s for the simulator to create the link path.
    for (int i = 0; i < 250 && !std::filesystem::exists(link); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));

    platform::PortList ports;
    platform::QtSerialPort qtPort([&](int n) { return ports.pathFor(n); });
    CountingPort port(qtPort);
    platform::SystemClock clock;
    SilentOperator op;
    ProgramState state = startupState(model::ql480Model(), SiteSettings{});
    // The programmer port is whatever number the port list gives the link path.
    state.link.programmerPort = ports.numberFor(link);
    UsbLink usb{port, clock, op, state, nullptr, nullptr};
    SerialBoard board(usb, link);
    TransferWorkflow transfer(board, op);

    // A copy of the state as loaded, taken before the write changes `state`. The verify is given a
    // copy of it, as a file's image would be.
    const ProgramState file = state;
    const double cpu0 = cpuSeconds();
    const auto t0 = std::chrono::steady_clock::now();
    const bool ok = transfer.write(state);
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    const double cpu = cpuSeconds() - cpu0;
    // Snapshot after the write. The verify's figures are the differences from here.
    const long writeBytes = port.bytes, writeRequests = port.readRequests;

    ProgramState verifyState = file;
    const auto t1 = std::chrono::steady_clock::now();
    const bool verified = transfer.verifyAsWritten(verifyState);
    const double verifyWall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t1).count();
    const long verifyBytes = port.bytes - writeBytes, verifyRequests = port.readRequests - writeRequests;

    simProcess.terminate();
    simProcess.waitForFinished(5000);
    // The folder is removed before the results are checked, so a failure does not leave it behind.
    std::filesystem::remove_all(dir);
    if (!ok || !verified) {
        std::fprintf(stderr, ok ? "verify failed\n" : "write + verify failed\n");
        return 1;
    }
    // The board answers while the tool still pauses after its request, so a read block costs
    // the longer of the pause and its request and reply on the wire; the rest is serial.
    const double byteSeconds = static_cast<double>(sim::kBitsPerByte) / sim::kBitRate;
    const double pauseSeconds = state.settings.readRequestPauseMs / 1000.0;
    // Request i costs the larger of the pause and its own wire time, and all other bytes are added
    // serially. For example, a 0.1 s pause and 48 bytes at about 1.04 ms cost 0.1 s.
    const auto overlapped = [&](long bytesOnWire, std::size_t fromRequest, std::size_t toRequest) {
        double seconds = 0;
        long readBytes = 0;
        for (std::size_t i = fromRequest; i < toRequest; ++i) {
            readBytes += port.readWireBytes[i];
            seconds += std::max(pauseSeconds, static_cast<double>(port.readWireBytes[i]) * byteSeconds);
        }
        return seconds + static_cast<double>(bytesOnWire - readBytes) * byteSeconds;
    };
    const double line = static_cast<double>(writeBytes) * byteSeconds;
    const double pauses = static_cast<double>(writeRequests) * pauseSeconds;
    const double pageWrites = static_cast<double>(port.pages) * sim::kPageWriteMs / 1000.0;
    const double floor = line + pauses + pageWrites;
    // Page writes are added in full because the overlap model covers only read requests.
    const double tight = pageWrites + overlapped(writeBytes, 0, static_cast<std::size_t>(writeRequests));
    // readWireBytes holds the write's requests first, so the verify's requests are the entries
    // after writeRequests.
    const double verifyTight = overlapped(verifyBytes, static_cast<std::size_t>(writeRequests),
                                          static_cast<std::size_t>(writeRequests + verifyRequests));
    std::printf("write + verify of one pager (paced simulator)\n");
    std::printf("  bytes on the wire   %ld (%.3f s at 9600 bit/s)\n", writeBytes, line);
    std::printf("  read pauses         %ld x %d ms = %.3f s\n", writeRequests, state.settings.readRequestPauseMs, pauses);
    std::printf("  page writes         %ld x %d ms = %.3f s\n", port.pages, sim::kPageWriteMs, pageWrites);
    std::printf("  seconds             %.3f\n", wall);
    std::printf("  floor (all serial)  %.3f   ratio %.4f\n", floor, wall / floor);
    std::printf("  floor (overlapped)  %.3f   ratio %.4f (goal <= 1.03)\n", tight, wall / tight);
    std::printf("  CPU                 %.3f s = %.2f%% of wall (goal <= 5%%)\n", cpu, 100.0 * cpu / wall);
    std::printf("verify of the same pager against the file\n");
    std::printf("  read requests       %ld, bytes on the wire %ld\n", verifyRequests, verifyBytes);
    std::printf("  seconds             %.3f\n", verifyWall);
    std::printf("  floor (overlapped)  %.3f   ratio %.4f\n", verifyTight, verifyWall / verifyTight);
    return 0;
}
