// Parallel-port link: port operations and simulated wire time of a whole-image write and
// verify against the EEPROM model, compared with the floor of three 50 µs waits per bit
// (nine bit times per byte with its acknowledge).
#include <chrono>
#include <cstdio>

#include "core/editor/startup.h"
#include "core/image/address_map.h"
#include "core/link/parallel_board.h"
#include "sim/model/eeprom_24c16.h"
#include "sim/model/eeprom_port.h"

namespace {

using namespace ql480;

// Simulated time: each look at the microsecond clock moves it on by 1 µs, so a bit wait
// lasts 51 µs, the shortest wait of more than 50 µs.
class SimulatedClock : public Clock {
public:
    std::int64_t nowMs() override { return us / 1000; }
    std::int64_t nowUs() override { return ++us; }
    void sleepMs(int ms) override { us += static_cast<std::int64_t>(ms) * 1000; }
    std::int64_t us = 0;
};

// Counts what goes through the port.
class CountingPort : public PortIo {
public:
    explicit CountingPort(PortIo& inner) : inner_(inner) {}
    void out(std::uint16_t a, std::uint8_t v) override {
        ++outs;
        inner_.out(a, v);
    }
    std::uint8_t in(std::uint16_t a) override {
        ++ins;
        return inner_.in(a);
    }
    std::int64_t outs = 0, ins = 0;

private:
    PortIo& inner_;
};

struct Figures {
    std::int64_t outs = 0, ins = 0, waits = 0, wireUs = 0;
    double cpuMs = 0;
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

void print(const char* name, const Figures& f, int payloadBytes) {
    const double floorUs = payloadBytes * 9.0 * 3 * LptTimer::kBitWaitUs;
    std::printf("%-8s port writes %7lld  port reads %6lld  bit waits %7lld  wire time %8.1f ms  "
                "floor %8.1f ms  ratio %.3f  (simulated in %.1f ms)\n",
                name, static_cast<long long>(f.outs), static_cast<long long>(f.ins), static_cast<long long>(f.waits),
                f.wireUs / 1000.0, floorUs / 1000.0, f.wireUs / floorUs, f.cpuMs);
}

}  // namespace

int main() {
    SimulatedClock clock;
    sim::Eeprom24c16 chip(clock);
    chip.memory()[addr::kFirmwareVersion] = 55;
    sim::EepromPort board(chip, 0x378);
    CountingPort port(board);
    LptTimer timer(clock);
    SilentOperator op;
    ProgramState state = startupState(SiteSettings{});
    ParallelBoard link(port, timer, op, "LPT");
    const int last = state.image.last();
    const int bytes = last + 1;

    bool ok = true;
    const Figures detect = measure(port, timer, clock, [&] { ok = link.detect() && ok; });
    const Figures write = measure(port, timer, clock, [&] { ok = link.writeRange(state.image, 0, last) && ok; });
    const Figures verify = measure(port, timer, clock, [&] { ok = link.compareRange(state.image, 0, last) == ProgrammerBoard::Comparison::Same && ok; });
    if (!ok || chip.memory() != state.image.bytes()) {
        std::fprintf(stderr, "bench_lpt: the write or verify failed\n");
        return 1;
    }

    std::printf("Parallel-port link, %d-byte image, write cycle %d us, bit wait > %d us\n", bytes,
                sim::Eeprom24c16::kDefaultWriteCycleUs, LptTimer::kBitWaitUs);
    std::printf("floor: %d bytes x 9 bit times x 3 waits x %d us (a received bit takes two waits, so\n"
                "reading can come in under it; writing pays for addressing and write cycles)\n",
                bytes, LptTimer::kBitWaitUs);
    std::printf("detect   port writes %7lld  port reads %6lld  bit waits %7lld  wire time %8.1f ms\n",
                static_cast<long long>(detect.outs), static_cast<long long>(detect.ins),
                static_cast<long long>(detect.waits), detect.wireUs / 1000.0);
    print("write", write, bytes);
    print("verify", verify, bytes);
    Figures both{write.outs + verify.outs, write.ins + verify.ins, write.waits + verify.waits,
                 write.wireUs + verify.wireUs, write.cpuMs + verify.cpuMs};
    print("total", both, 2 * bytes);
    std::printf("pages written %d, addressing attempts refused during write cycles %d\n",
                chip.counters().pagesWritten, chip.counters().busyRefusals);
    return 0;
}
