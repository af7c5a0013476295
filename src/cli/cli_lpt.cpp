#include "cli_lpt.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <iostream>
#include <optional>

#include "cli_file_support.h"
#include "core/files/table_file.h"
#include "core/link/lpt_link.h"
#include "platform/clock_system.h"
#include "platform/ppdev_port.h"

namespace ql480::cli {

namespace {

// Messages on stderr (the results of success on stdout), progress as a bar on a terminal.
class TerminalOperator : public Operator {
public:
    TerminalOperator() : tty_(::isatty(STDERR_FILENO) == 1) {}
    ~TerminalOperator() override { endBar(); }

    void message(const std::string& text, Icon) override {
        endBar();
        const bool result = text == "Read success!" || text == "Verify Success!" || text.rfind("Version = ", 0) == 0;
        (result ? std::cout : std::cerr) << text << std::endl;
    }
    bool askYesNo(const std::string& text) override {
        endBar();
        std::cerr << text << " [y/N] " << std::flush;
        std::string line;
        return std::getline(std::cin, line) && (line == "y" || line == "Y" || line == "yes");
    }
    void progress(int maximum, int position, ProgressColour) override {
        if (!tty_ || maximum <= 0) return;
        const int percent = std::clamp(position * 100 / maximum, 0, 100);
        const int filled = percent * 30 / 100;
        std::cerr << "\r[" << std::string(static_cast<std::size_t>(filled), '#')
                  << std::string(static_cast<std::size_t>(30 - filled), '.') << "] " << percent << "%" << std::flush;
        barShown_ = true;
    }
    void status(const std::string& text) override {
        endBar();
        if (!text.empty()) std::cerr << text << std::endl;
    }

private:
    void endBar() {
        if (barShown_) std::cerr << "\n";
        barShown_ = false;
    }
    bool tty_;
    bool barShown_ = false;
};

struct Options {
    std::string file;
    std::string parport;
    int count = 1;
    bool auto1 = false;
    bool auto2 = false;
};

// Parses the arguments; prints the problem and returns nullopt on a usage error.
std::optional<Options> parse(std::vector<std::string> args, bool wantFile, bool series, const char* usage) {
    Options o;
    std::vector<std::string> rest;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        const bool hasValue = i + 1 < args.size();
        if (a == "--link" && hasValue && (args[i + 1] == "lpt" || args[i + 1] == "LPT")) {
            ++i;
        } else if ((a == "--parport" || a == "--port") && hasValue) {
            o.parport = args[++i];
        } else if (series && a == "--count" && hasValue) {
            const auto n = parseAddressNumber(args[++i]);
            if (!n || *n < 1 || *n > 100000) {
                std::cerr << "ql480: --count wants a number of pagers from 1\n";
                return std::nullopt;
            }
            o.count = static_cast<int>(*n);
        } else if (series && a == "--auto1") {
            o.auto1 = true;
        } else if (series && a == "--auto2") {
            o.auto2 = true;
        } else if (a.size() > 1 && a[0] == '-') {
            std::cerr << "ql480: unknown option '" << a << "'\nusage: ql480 " << usage << "\n";
            return std::nullopt;
        } else {
            rest.push_back(a);
        }
    }
    if (rest.size() != (wantFile ? 1u : 0u)) {
        std::cerr << "usage: ql480 " << usage << "\n";
        return std::nullopt;
    }
    if (wantFile) o.file = rest[0];
    return o;
}

// The board's port, opened and claimed for the command.
bool openPort(PpdevPort& port, const Options& o) {
    if (port.open(o.parport)) return true;
    std::cerr << port.error() << "\n";
    return false;
}

bool saveFile(ProgramState& s, const std::string& path) {
    const Outcome o = saveTableFile(s, path);
    if (!o) std::cerr << o.message << "\n";
    return o.ok;
}

}  // namespace

int runLptRead(const std::vector<std::string>& args) {
    const auto o = parse(args, true, false, "read --link lpt FILE [--parport DEVICE]");
    if (!o) return 2;
    ProgramState s = startupConfiguration();
    PpdevPort port;
    if (!openPort(port, *o)) return 1;
    platform::SystemClock clock;
    LptTimer timer(clock);
    TerminalOperator op;
    if (!lptReadImage(s, port, timer, op)) return 1;
    port.close();
    return saveFile(s, o->file) ? 0 : 1;
}

int runLptWrite(const std::vector<std::string>& args) {
    const auto o = parse(args, true, true,
                         "write --link lpt FILE [--count N] [--auto1] [--auto2] [--parport DEVICE]");
    if (!o) return 2;
    ProgramState s = startupConfiguration();
    if (!loadTableFile(s, o->file, false)) return 1;
    s.autoIncrease1 = o->auto1;
    s.autoIncrease2 = o->auto2;
    PpdevPort port;
    if (!openPort(port, *o)) return 1;
    platform::SystemClock clock;
    LptTimer timer(clock);
    TerminalOperator op;
    for (int n = 1; n <= o->count; ++n) {
        if (n > 1) {
            std::cerr << "Put pager " << n << " of " << o->count
                      << " in the board and press Enter (q and Enter to stop): " << std::flush;
            std::string line;
            if (!std::getline(std::cin, line) || line == "q" || line == "Q") return 0;
        }
        if (o->count > 1) std::cerr << "Pager " << n << " of " << o->count << "\n";
        if (!lptWriteImage(s, port, timer, op)) return 1;
        // The increased capcodes go back into the file, so a stopped series resumes there.
        if ((o->auto1 || o->auto2) && !saveFile(s, o->file)) return 1;
    }
    return 0;
}

int runLptVerify(const std::vector<std::string>& args) {
    const auto o = parse(args, true, false, "verify --link lpt FILE [--parport DEVICE]");
    if (!o) return 2;
    ProgramState s = startupConfiguration();
    if (!loadTableFile(s, o->file, false)) return 1;
    PpdevPort port;
    if (!openPort(port, *o)) return 1;
    platform::SystemClock clock;
    LptTimer timer(clock);
    TerminalOperator op;
    return lptVerifyImage(s, port, timer, op) ? 0 : 1;
}

int runLptFirmware(const std::vector<std::string>& args) {
    const auto o = parse(args, false, false, "firmware --link lpt [--parport DEVICE]");
    if (!o) return 2;
    ProgramState s = startupConfiguration();
    PpdevPort port;
    if (!openPort(port, *o)) return 1;
    platform::SystemClock clock;
    LptTimer timer(clock);
    TerminalOperator op;
    return lptReadFirmware(s, port, timer, op) ? 0 : 1;
}

}  // namespace ql480::cli
