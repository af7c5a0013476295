// The USB-serial board: the packet link over the programmer adapter's serial port, found by
// probing each adapter present, with a poll that watches adapters come and go.
#include "platform/boards/serial_kind.h"

#include <algorithm>
#include <array>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <utility>

#include "core/link/detection.h"
#include "core/link/serial_board.h"
#include "core/link/serial_trace.h"
#include "core/link/usb_link.h"
#include "core/messages.h"
#include "platform/boards/board_kinds.h"
#include "platform/clock_system.h"
#include "platform/ports_list.h"
#include "platform/serial_qt.h"

namespace ql480 {

namespace platform {

std::optional<std::string> onlyAdapterPath(std::ostream& err) {
    std::vector<PresentPort> adapters;
    for (const auto& p : portList().present())
        if (p.description == kAdapterDescription) adapters.push_back(p);
    if (adapters.size() == 1) {
        err << "ql480: using the programmer adapter " << adapters[0].path << " (COM" << adapters[0].number << ")\n";
        return adapters[0].path;
    }
    if (adapters.empty())
        err << "ql480: no programmer adapter is plugged in; give --port PORT (a device path or a COM "
               "number; see `ql480 ports`)\n";
    else
        err << "ql480: " << adapters.size()
            << " programmer adapters are plugged in; choose one with --port PORT (see `ql480 ports`)\n";
    return std::nullopt;
}

std::optional<int> portNumberFor(const std::string& text, std::ostream& err) {
    PortList& ports = portList();
    ports.present();  // numbers the present ports first, so the numbers are those `ports` shows
    std::string digits = text;
    if (digits.rfind("COM", 0) == 0 || digits.rfind("com", 0) == 0) digits = digits.substr(3);
    if (!digits.empty() && digits.size() <= 5 && std::all_of(digits.begin(), digits.end(), ::isdigit)) {
        const int n = std::stoi(digits);
        if (!ports.pathFor(n)) {
            err << "ql480: there is no serial port COM" << n << " (see `ql480 ports`)\n";
            return std::nullopt;
        }
        return n;
    }
    // A relative path from here is made absolute; a bare name is a device under /dev.
    const std::string path = devicePath(text);
    std::error_code ec;
    if (!std::filesystem::exists(path, ec)) {
        err << "ql480: " << text << ": no such device\n";
        return std::nullopt;
    }
    return ports.numberFor(path);
}

}  // namespace platform

namespace {

int serialPortCount() { return platform::portList().serialPortCount(); }

// The serial port (with its byte trace when asked) and the packet link over it. A command
// keeps to the port it named; the window finds the board's port by probing the adapters.
class SerialConnection : public BoardConnection {
public:
    // For a command: `portName` as the operator gave it, the link state in `state`.
    SerialConnection(ProgramState& state, std::string portName)
        : qtPort_([](int n) { return platform::portList().pathFor(n); }), clock_(system_), state_(state),
          name_(std::move(portName)), forCommand_(true) {}

    // For the window: waits that keep its events flowing.
    explicit SerialConnection(const WindowLinkRequest& r)
        : qtPort_([](int n) { return platform::portList().pathFor(n); }), clock_(r.clock), state_(r.state),
          devices_(r.devices), onDisconnect_(r.onDisconnect) {
        if (!devices_) {
            platform::portList().setExtraPorts(r.state.settings.extraPorts);
            devices_ = &platform::portList();
        }
        if (r.waitingPort) waiting_ = r.waitingPort(qtPort_);
    }

    // Starts the trace of the bytes in `path`; false when it cannot be written.
    bool traceTo(const std::string& path) {
        traceOut_.open(path, std::ios::app);
        if (!traceOut_) return false;
        tracing_ = std::make_unique<TracingSerialPort>(basePort(), clock_, traceOut_);
        return true;
    }

    // The link the window's detection and boards share; its disconnect shows in the window.
    UsbLink& link(Operator& op) {
        if (!link_) link_ = std::make_unique<UsbLink>(UsbLink{port(), clock_, op, state_, serialPortCount, onDisconnect_});
        return *link_;
    }

    std::unique_ptr<ProgrammerBoard> makeBoard(Operator& op) override {
        const UsbLink link{port(), clock_, op, state_, serialPortCount, forCommand_ ? nullptr : onDisconnect_};
        std::optional<int> fixed;
        if (forCommand_) fixed = state_.link.programmerPort;
        return std::make_unique<SerialBoard>(link, portLabel(), fixed);
    }

    std::string portLabel() const override {
        if (forCommand_) return name_;
        const int n = state_.link.programmerPort;
        if (n < 0) return "none";
        std::string text = "COM" + std::to_string(n);
        if (auto path = platform::portList().pathFor(n)) text += " " + *path;
        return text;
    }

    bool detect(bool report, const std::function<ProgrammerBoard&()>&) override {
        // The serial adapters present are probed in turn; the one that answers is noted.
        UsbLink& usb = *link_;
        const bool found = detectSerialBoard(usb, *devices_, report);
        showFailures(usb.op, std::exchange(usb.failures, {}));
        if (found) rememberAdapter(devices_->presentDevices());
        return found;
    }

    bool poll(const std::function<bool()>& detectAgain) override {
        const std::vector<DeviceEntry> devices = devices_->presentDevices();
        const std::vector<std::string> list = adapterNames(devices, kAdapterDescription);
        const int count = static_cast<int>(list.size());
        bool connected = false;
        if (count > state_.link.adapterCount && state_.link.programmerPort < 0) {
            // A new adapter and no board known: probe it.
            adapterReplaced(devices);  // this probe also covers the board's adapter coming back
            connected = detectAgain();
        } else if (state_.link.programmerPort < 0 && adapterReplaced(devices)) {
            // The board's adapter went and came back between two ticks (a short drop): the
            // count did not move, so look for the board on it again.
            connected = detectAgain();
        } else {
            for (const std::string& entry : list)
                if (auto n = parseComNumber(entry); n && *n == state_.link.programmerPort) connected = true;
            if (connected) rememberAdapter(devices);
        }
        if (!connected) state_.link.programmerPort = -1;
        state_.link.adapterCount = count;
        return connected;
    }

private:
    SerialPort& basePort() { return waiting_ ? *waiting_ : static_cast<SerialPort&>(qtPort_); }
    SerialPort& port() { return tracing_ ? static_cast<SerialPort&>(*tracing_) : basePort(); }

    // Notes the instance of the adapter the board answers on.
    void rememberAdapter(const std::vector<DeviceEntry>& devices) {
        const int port = state_.link.programmerPort;
        if (auto instance = adapterInstance(devices, port)) usedAdapter_ = UsedAdapter{port, *instance};
    }

    // True once when the adapter the board was last found on has been replaced (it went and
    // came back, or another device took its name) since it was noted.
    bool adapterReplaced(const std::vector<DeviceEntry>& devices) {
        if (!usedAdapter_) return false;
        const auto now = adapterInstance(devices, usedAdapter_->port);
        // Gone: when it comes back the adapter count has grown and the new adapter is probed.
        if (!now || *now == usedAdapter_->instance) return false;
        usedAdapter_->instance = *now;  // one probe for each replacement
        return true;
    }

    platform::QtSerialPort qtPort_;
    platform::SystemClock system_;  // a command's clock
    Clock& clock_;
    ProgramState& state_;
    std::string name_;
    bool forCommand_ = false;
    DeviceList* devices_ = nullptr;
    std::function<void()> onDisconnect_;
    std::unique_ptr<SerialPort> waiting_;
    std::ofstream traceOut_;
    std::unique_ptr<TracingSerialPort> tracing_;
    std::unique_ptr<UsbLink> link_;

    // The adapter the board was last found on: its COM number and instance.
    struct UsedAdapter {
        int port = -1;
        std::string instance;
    };
    std::optional<UsedAdapter> usedAdapter_;
};

// Without --port the only programmer adapter plugged in is taken, as the window finds its board.
bool completeSerialOptions(KindValues& values, std::ostream& err) {
    if (!values["port"].empty()) return true;
    auto sole = platform::onlyAdapterPath(err);
    if (!sole) return false;
    values["port"] = *sole;
    return true;
}

std::string valueOf(const KindValues& values, std::string_view key) {
    const auto it = values.find(key);
    return it == values.end() ? std::string() : it->second;
}

// The trace and the port checked before the pager is touched.
std::unique_ptr<BoardConnection> openSerialForCommand(const CommandLinkRequest& r) {
    const std::string trace = valueOf(r.values, "trace");
    const std::string portName = valueOf(r.values, "port");
    // A trace that is a FIFO or the table file itself is refused before the pager is touched.
    if (!trace.empty() && r.sideFileProblem) {
        if (const std::string problem = r.sideFileProblem(trace, r.tableFile); !problem.empty()) {
            r.err << "ql480: the trace " << trace << " " << problem << "; no pager was read or written\n";
            return nullptr;
        }
    }
    const auto number = platform::portNumberFor(portName, r.err);
    if (!number) return nullptr;
    auto c = std::make_unique<SerialConnection>(r.state, portName);
    if (!trace.empty() && !c->traceTo(trace)) {
        r.err << "ql480: cannot write the trace file " << trace << "\n";
        return nullptr;
    }
    r.state.link.programmerPort = *number;
    const std::string pause = valueOf(r.values, "read-pause");
    r.state.settings.readRequestPauseMs = pause.empty() ? kDefaultReadPauseMs : std::stoi(pause);
    return c;
}

std::unique_ptr<BoardConnection> openSerialForWindow(const WindowLinkRequest& r) {
    auto c = std::make_unique<SerialConnection>(r);
    const std::string& trace = r.state.settings.traceFile;
    if (!trace.empty() && !c->traceTo(trace))
        r.op.message("Cannot write the link trace to " + trace + ".", Icon::Exclamation);
    c->link(r.op);
    return c;
}

constexpr std::array<KindOption, 3> kSerialOptions{{
    {"--port", "port"},
    {"--trace", "trace"},
    {"--read-pause", "read-pause", 10000, "--read-pause wants milliseconds 0..10000"},
}};

}  // namespace

const BoardKindRow& serialBoardKind() {
    static const BoardKindRow row{
        "serial",
        "usb",
        msg::kBoardKindSerial,
        "USB ",
        Detection::AdapterPoll,
        kSerialOptions,
        {"read [--port PORT] FILE [--force] [--trace FILE] [--read-pause MS]",
         "write [--port PORT] FILE [--count N] [--auto1] [--auto2] [--log FILE] [--trace FILE] [--read-pause MS]",
         "verify [--port PORT] FILE [--trace FILE] [--read-pause MS]",
         "firmware [--port PORT] [--trace FILE] [--read-pause MS]"},
        completeSerialOptions,
        openSerialForCommand,
        openSerialForWindow,
        "",
    };
    return row;
}

}  // namespace ql480
