// Parallel-port link: port operations and simulated wire time of a whole-image write and
// verify against the EEPROM model, compared with the protocol's floor: every line wait of the
// exchange at exactly 50 µs, with its STARTs, STOPs, device and word addresses and
// acknowledges, plus the part of each page's write cycle the next addressing cannot cover.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "core/editor/startup.h"
#include "core/image/address_map.h"
#include "core/link/parallel_board.h"
#include "sim/model/eeprom_24c16.h"
#include "sim/model/eeprom_port.h"
#include "core/model/pager_model.h"

namespace {

using namespace ql480;

// Line waits from the STOP condition that starts a page's write cycle to the moment the chip
// answers the next device address: the STOP's last wait, the START's three and eight bits.
constexpr int kWaitsFromStopToAnswer = 1 + 3 + 8 * 3 - 1;

// Simulated time: each look at the microsecond clock moves it on by 1 µs.
class SimulatedClock : public Clock {
public:
    std::int64_t nowMs() override { return us / 1000; }
    std::int64_t nowUs() override { return ++us; }
    void sleepMs(int ms) override { us += static_cast<std::int64_t>(ms) * 1000; }
    std::int64_t us = 0;
};

// Counts what goes through the port; each access takes `accessUs` of the simulated clock, as
// a port access through the system's driver takes a few microseconds.
class CountingPort : public PortIo {
public:
    CountingPort(PortIo& inner, SimulatedClock& clock, int accessUs) : inner_(inner), clock_(clock), accessUs_(accessUs) {}
    void out(std::uint16_t a, std::uint8_t v) override {
        ++outs;
        clock_.us += accessUs_;
        inner_.out(a, v);
    }
    std::uint8_t in(std::uint16_t a) override {
        ++ins;
        clock_.us += accessUs_;
        return inner_.in(a);
    }
    std::int64_t outs = 0, ins = 0;

private:
    PortIo& inner_;
    SimulatedClock& clock_;
    int accessUs_;
};

struct Figures {
    std::int64_t outs = 0, ins = 0, waits = 0, wireUs = 0;
    double cpuMs = 0;
    double floorUs = 0;
};

template <typename Step>
Figures measure(CountingPort& port, LptTimer& timer, SimulatedClock& clock, Step step) {
    const std::int64_t outs = port.outs, ins = port.ins, waits = timer.bitWaits(), us = clock.us;
    const auto begin = std::chrono::steady_clock::now();
    step();
    const auto end = std::chrono::steady_clock::now();
    Figures f;
    f.outs = port.outs - outs;
    f.ins = port.ins - ins;
    f.waits = timer.bitWaits() - waits;
    f.wireUs = clock.us - us;
    f.cpuMs = std::chrono::duration<double, std::milli>(end - begin).count();
    return f;
}

void print(const char* name, const Figures& f) {
    std::printf("%-8s port writes %7lld  port reads %6lld  bit waits %7lld  wire time %8.1f ms  "
                "floor %8.1f ms  ratio %.3f  (simulated in %.1f ms)\n",
                name, static_cast<long long>(f.outs), static_cast<long long>(f.ins), static_cast<long long>(f.waits),
                f.wireUs / 1000.0, f.floorUs / 1000.0, f.wireUs / f.floorUs, f.cpuMs);
}

}  // namespace

int main(int argc, char** argv) {
    const int accessUs = argc > 1 ? std::atoi(argv[1]) : 4;
    ProgramState state = startupState(model::ql480Model(), SiteSettings{});
    const int last = state.image.last();
    const int bytes = last + 1;
    const int pages = (bytes + sim::Eeprom24c16::kPageSize - 1) / sim::Eeprom24c16::kPageSize;
    const int cycleUs = sim::Eeprom24c16::kDefaultWriteCycleUs;

    // The floor's line waits: the same exchanges with a chip that never sits in a write
    // cycle, so that no addressing is repeated.
    std::int64_t writeWaits = 0, verifyWaits = 0;
    {
        SimulatedClock clock;
        sim::Eeprom24c16 chip(clock);
        chip.setWriteCycleUs(0);
        sim::EepromPort board(chip, 0x378);
        LptTimer timer(clock);
        SilentOperator op;
        ParallelBoard link(board, timer, op, "LPT");
        std::int64_t w = timer.bitWaits();
        link.writeRange(state.image, 0, last);
        writeWaits = timer.bitWaits() - w;
        w = timer.bitWaits();
        link.compareRange(state.image, 0, last);
        verifyWaits = timer.bitWaits() - w;
    }
    const double waitUs = LptTimer::kBitWaitUs;
    const double cycleLeftUs = std::max(0.0, cycleUs - kWaitsFromStopToAnswer * waitUs);

    SimulatedClock clock;
    sim::Eeprom24c16 chip(clock);
    chip.memory()[addr::kFirmwareVersion] = 55;
    sim::EepromPort board(chip, 0x378);
    CountingPort port(board, clock, accessUs);
    LptTimer timer(clock);
    SilentOperator op;
    ParallelBoard link(port, timer, op, "LPT");

    bool ok = true;
    const Figures detect = measure(port, timer, clock, [&] { ok = link.detect() && ok; });
    Figures write = measure(port, timer, clock, [&] { ok = link.writeRange(state.image, 0, last) && ok; });
    clock.sleepMs(cycleUs / 1000 + 1);  // the last page's write cycle ends before the verify
    Figures verify = measure(port, timer, clock, [&] { ok = link.compareRange(state.image, 0, last) == ProgrammerBoard::Comparison::Same && ok; });
    if (!ok || chip.memory() != state.image.bytes()) {
        std::fprintf(stderr, "bench_lpt: the write or verify failed\n");
        return 1;
    }
    write.floorUs = static_cast<double>(writeWaits) * waitUs + (pages - 1) * cycleLeftUs;
    verify.floorUs = static_cast<double>(verifyWaits) * waitUs;

    std::printf("Parallel-port link, %d-byte image in %d pages, write cycle %d us, bit wait > %d us, "
                "port access %d us\n",
                bytes, pages, cycleUs, LptTimer::kBitWaitUs, accessUs);
    std::printf("floor: the line waits of the exchange at %d us each (write %lld, verify %lld: STARTs, STOPs,\n"
                "addresses, data and acknowledges, no addressing repeated), plus per page after the first the\n"
                "write cycle less the %d waits from its STOP to the next device address (%.1f us)\n",
                LptTimer::kBitWaitUs, static_cast<long long>(writeWaits), static_cast<long long>(verifyWaits),
                kWaitsFromStopToAnswer, cycleLeftUs);
    std::printf("payload alone: %d bytes x 9 bit times x 3 waits x %d us = %.1f ms\n", bytes, LptTimer::kBitWaitUs,
                bytes * 27.0 * waitUs / 1000.0);
    std::printf("detect   port writes %7lld  port reads %6lld  bit waits %7lld  wire time %8.1f ms\n",
                static_cast<long long>(detect.outs), static_cast<long long>(detect.ins),
                static_cast<long long>(detect.waits), detect.wireUs / 1000.0);
    print("write", write);
    print("verify", verify);
    Figures both{write.outs + verify.outs, write.ins + verify.ins, write.waits + verify.waits,
                 write.wireUs + verify.wireUs, write.cpuMs + verify.cpuMs, write.floorUs + verify.floorUs};
    print("total", both);
    std::printf("pages written %d, addressing attempts refused during write cycles %d\n",
                chip.counters().pagesWritten, chip.counters().busyRefusals);
    return 0;
}
