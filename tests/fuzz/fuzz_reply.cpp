// Reply handling: whatever the board sends back, every link operation ends (no hang, no crash)
// with true or false. The first input byte picks the operation, the rest is what the line delivers.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/link/detection.h"
#include "core/link/serial_board.h"
#include "core/link/transfer_workflow.h"
#include "core/link/usb_link.h"
#include "core/model/pager_model.h"

namespace {

using namespace ql480;

class FuzzClock : public Clock {
public:
    std::int64_t nowMs() override { return us / 1000; }
    std::int64_t nowUs() override { return us; }
    void sleepMs(int ms) override { us += ms * 1000LL; }
    std::int64_t us = 0;
};

// Delivers the input bytes a slice at a time as the link waits.
class FuzzPort : public SerialPort {
public:
    FuzzPort(FuzzClock& c, const std::uint8_t* d, std::size_t n) : clock(c), data(d, d + n) {}
    int open(int) override { return open_ ? -1 : (open_ = true, 0); }
    int setLine9600_8N1() override { return 0; }
    int status() override { return open_ ? 0 : -1; }
    int flush() override { return open_ ? 0 : -1; }
    int write(const std::uint8_t*, int count) override {
        if (!open_) return -1;
        release += 40;  // each packet sent lets some more of the answer arrive
        return count;
    }
    int bytesWaiting() override { return open_ ? static_cast<int>(avail()) : -1; }
    int read(std::uint8_t* out, int count) override {
        if (!open_) return -1;
        int n = 0;
        while (n < count && avail() > 0) out[n++] = data[pos++];
        return n;
    }
    int getByte() override { return open_ && avail() > 0 ? data[pos++] : -1; }
    int close() override { return open_ ? (open_ = false, 0) : -1; }
    int waitForBytes(int count, int timeoutMs) override {
        if (!open_) return -1;
        clock.sleepMs(timeoutMs);
        if (avail() < static_cast<std::size_t>(count)) release += 7;
        return static_cast<int>(avail());
    }

private:
    std::size_t avail() const {
        const std::size_t end = std::min(data.size(), release);
        return end > pos ? end - pos : 0;
    }
    FuzzClock& clock;
    std::vector<std::uint8_t> data;
    std::size_t pos = 0, release = 0;
    bool open_ = false;
};

class OneAdapter : public DeviceList {
public:
    std::vector<DeviceEntry> presentDevices() override { return {{kAdapterDescription, "x (COM3)"}}; }
    int serialPortCount() override { return 1; }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    FuzzClock clock;
    FuzzPort port(clock, data + 1, size - 1);
    SilentOperator op;
    ProgramState state{model::ql480Model()};
    state.link.programmerPort = 3;
    UsbLink link{port, clock, op, state, [] { return 1; }, nullptr};
    SerialBoard board(link, "COM3");
    TransferWorkflow flow(board, op, TransferHooks{});  // no editor: only the link and the checks
    switch (data[0] % 6) {
    case 0: readSerialRange(link, 0, 2047); break;
    case 1: writeSerialRange(link, state.image, 0, 300); break;
    case 2: flow.read(state); break;
    case 3: flow.verify(state); break;
    case 4: { OneAdapter a; detectSerialBoard(link, a, false); break; }
    default: flow.checkFirmware(state); break;
    }
    // Direct checks over the same bytes.
    std::span<const std::uint8_t> bytes(data + 1, size - 1);
    (void)isWriteAck(bytes);
    (void)isProbeReply(bytes);
    (void)readReplyChecksumOk(bytes, static_cast<int>(size % 130));
    return 0;
}
