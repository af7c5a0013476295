// `ql480-sim`: a programmer board with a pager in it, on a pseudo-terminal, for tests and
// demonstrations without hardware.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

#include "model/usb_board.h"

namespace fs = std::filesystem;
using ql480::sim::BoardAction;
using ql480::sim::Fault;
using ql480::sim::UsbBoard;

namespace {

int g_signalPipe[2] = {-1, -1};

void onSignal(int) {
    const char c = 1;
    [[maybe_unused]] ssize_t r = ::write(g_signalPipe[1], &c, 1);
}

std::int64_t nowUs() {
    using namespace std::chrono;
    return duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count();
}

void usage(std::ostream& out) {
    out << "usage: ql480-sim --link PATH [--image FILE.tbl] [--identity TEXT] [--firmware N]\n"
           "                 [--no-pace] [--fault KIND@N]... [--state-dir DIR]\n"
           "       ql480-sim --help | --version\n"
           "Answers as a programmer board with a pager in it on a pseudo-terminal that PATH links to.\n"
           "Faults:\n"
        << ql480::sim::faultKindsHelp();
}

struct Pty {
    int master = -1;
    int slave = -1;  // held open so the line stays up between the PC's sessions
    std::string slaveName;
};

bool openPty(Pty& pty) {
    pty.master = posix_openpt(O_RDWR | O_NOCTTY);
    if (pty.master < 0 || grantpt(pty.master) != 0 || unlockpt(pty.master) != 0) return false;
    const char* name = ptsname(pty.master);
    if (!name) return false;
    pty.slaveName = name;
    pty.slave = ::open(name, O_RDWR | O_NOCTTY);
    if (pty.slave < 0) return false;
    termios t{};
    tcgetattr(pty.slave, &t);
    cfmakeraw(&t);
    cfsetispeed(&t, B9600);
    cfsetospeed(&t, B9600);
    tcsetattr(pty.slave, TCSANOW, &t);
    fcntl(pty.master, F_SETFL, fcntl(pty.master, F_GETFL) | O_NONBLOCK);
    return true;
}

void closePty(Pty& pty) {
    if (pty.slave >= 0) ::close(pty.slave);
    if (pty.master >= 0) ::close(pty.master);
    pty = Pty{};
}

// Points `link` at `target`, replacing an earlier link atomically.
bool makeLink(const fs::path& link, const std::string& target) {
    fs::path tmp = link;
    tmp += ".tmp" + std::to_string(getpid());
    std::error_code ec;
    fs::remove(tmp, ec);
    if (symlink(target.c_str(), tmp.c_str()) != 0) return false;
    if (std::rename(tmp.c_str(), link.c_str()) != 0) {
        fs::remove(tmp, ec);
        return false;
    }
    return true;
}

bool saveState(const fs::path& dir, const std::vector<std::uint8_t>& memory) {
    const fs::path file = dir / "pager.bin";
    const fs::path tmp = dir / "pager.bin.tmp";
    {
        std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(memory.data()), static_cast<std::streamsize>(memory.size()));
        if (!out) return false;
    }
    return std::rename(tmp.c_str(), file.c_str()) == 0;
}

std::vector<std::uint8_t> readFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

struct Pending {
    std::int64_t dueUs;
    std::uint8_t byte;
};

}  // namespace

int main(int argc, char** argv) {
    std::string linkPath, imagePath, identity, stateDir;
    int firmware = -1;
    bool paced = true;
    std::vector<Fault> faults;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        auto value = [&]() -> std::string {
            if (i + 1 >= argc) {
                std::cerr << "ql480-sim: " << a << " needs a value\n";
                std::exit(2);
            }
            return argv[++i];
        };
        if (a == "--link") linkPath = value();
        else if (a == "--image") imagePath = value();
        else if (a == "--identity") identity = value();
        else if (a == "--firmware") {
            const std::string v = value();
            char* end = nullptr;
            long n = std::strtol(v.c_str(), &end, 10);
            if (v.empty() || *end || n < 0 || n > 255) {
                std::cerr << "ql480-sim: --firmware takes 0..255\n";
                return 2;
            }
            firmware = static_cast<int>(n);
        } else if (a == "--no-pace") paced = false;
        else if (a == "--fault") {
            const std::string v = value();
            auto f = ql480::sim::parseFault(v);
            if (!f) {
                std::cerr << "ql480-sim: unknown fault '" << v << "'\n";
                usage(std::cerr);
                return 2;
            }
            faults.push_back(*f);
        } else if (a == "--state-dir") stateDir = value();
        else if (a == "--help" || a == "-h") {
            usage(std::cout);
            return 0;
        } else if (a == "--version") {
            std::cout << "ql480-sim " << QL480_VERSION << "\n";
            return 0;
        } else {
            std::cerr << "ql480-sim: unknown argument '" << a << "'\n";
            usage(std::cerr);
            return 2;
        }
    }
    if (linkPath.empty()) {
        usage(std::cerr);
        return 2;
    }
    if (identity.size() > 14) {
        std::cerr << "ql480-sim: the identity has at most 14 characters\n";
        return 2;
    }

    std::vector<std::uint8_t> image;
    if (!imagePath.empty()) {
        image = readFile(imagePath);
        if (image.size() != 2048) {
            std::cerr << "ql480-sim: " << imagePath << ": not a 2048-byte table file\n";
            return 1;
        }
    } else if (!stateDir.empty() && fs::exists(fs::path(stateDir) / "pager.bin")) {
        image = readFile(fs::path(stateDir) / "pager.bin");
        if (image.size() != 2048 && image.size() != 2016) image.clear();
    }
    UsbBoard board(ql480::sim::makePagerMemory(std::move(image), identity, firmware), faults, paced);
    if (!stateDir.empty()) {
        std::error_code ec;
        fs::create_directories(stateDir, ec);
        if (!saveState(stateDir, board.memory())) {
            std::cerr << "ql480-sim: cannot write the pager memory into " << stateDir << "\n";
            return 1;
        }
    }

    if (pipe(g_signalPipe) != 0) return 1;
    struct sigaction sa{};
    sa.sa_handler = onSignal;
    sigemptyset(&sa.sa_mask);
    sigaction(SIGTERM, &sa, nullptr);
    sigaction(SIGINT, &sa, nullptr);
    signal(SIGPIPE, SIG_IGN);

    Pty pty;
    if (!openPty(pty)) {
        std::cerr << "ql480-sim: cannot open a pseudo-terminal: " << std::strerror(errno) << "\n";
        return 1;
    }
    if (!makeLink(linkPath, pty.slaveName)) {
        std::cerr << "ql480-sim: cannot create the link " << linkPath << ": " << std::strerror(errno) << "\n";
        closePty(pty);
        return 1;
    }
    std::cout << "ql480-sim: " << linkPath << " -> " << pty.slaveName << std::endl;

    const double byteUs = paced ? 1e6 * ql480::sim::kBitsPerByte / ql480::sim::kBitRate : 0.0;
    std::int64_t rxFreeUs = 0;  // when the line from the PC is free again
    std::int64_t txFreeUs = 0;  // when the line to the PC is free again
    std::deque<Pending> out;
    bool running = true;
    int status = 0;
    std::vector<std::uint8_t> buf(4096);

    while (running) {
        int timeout = -1;
        const std::int64_t now = nowUs();
        if (!out.empty()) {
            const std::int64_t wait = out.front().dueUs - now;
            timeout = wait <= 0 ? 0 : static_cast<int>((wait + 999) / 1000);
        }
        pollfd fds[2] = {{pty.master, POLLIN, 0}, {g_signalPipe[0], POLLIN, 0}};
        const int r = poll(fds, 2, timeout);
        if (r < 0 && errno != EINTR) {
            status = 1;
            break;
        }
        if (r > 0 && (fds[1].revents & POLLIN)) break;
        if (r > 0 && (fds[0].revents & POLLIN)) {
            const ssize_t n = ::read(pty.master, buf.data(), buf.size());
            if (n > 0) {
                const std::int64_t t = nowUs();
                rxFreeUs = std::max(rxFreeUs, t) + static_cast<std::int64_t>(byteUs * static_cast<double>(n));
                for (const BoardAction& act : board.receive({buf.data(), static_cast<std::size_t>(n)})) {
                    if (act.hangUp) {
                        // The line drops: the PC's port fails; a fresh line comes up at the same path.
                        out.clear();
                        closePty(pty);
                        if (!openPty(pty) || !makeLink(linkPath, pty.slaveName)) {
                            std::cerr << "ql480-sim: cannot bring the line up again\n";
                            running = false;
                            status = 1;
                        }
                        break;
                    }
                    std::int64_t start = std::max(rxFreeUs, t) + static_cast<std::int64_t>(act.delayMs) * 1000;
                    start = std::max(start, txFreeUs);
                    for (std::size_t i = 0; i < act.bytes.size(); ++i) {
                        const std::int64_t due = start + static_cast<std::int64_t>(byteUs * static_cast<double>(i + 1));
                        out.push_back({due, act.bytes[i]});
                    }
                    if (!act.bytes.empty()) txFreeUs = out.back().dueUs;
                }
                if (!stateDir.empty() && board.takeChanged() && !saveState(stateDir, board.memory()))
                    std::cerr << "ql480-sim: cannot write the pager memory into " << stateDir << "\n";
            }
        }
        // Send what is due.
        std::vector<std::uint8_t> chunk;
        const std::int64_t t = nowUs();
        while (!out.empty() && out.front().dueUs <= t) {
            chunk.push_back(out.front().byte);
            out.pop_front();
        }
        if (!chunk.empty() && pty.master >= 0) {
            std::size_t done = 0;
            while (done < chunk.size()) {
                const ssize_t w = ::write(pty.master, chunk.data() + done, chunk.size() - done);
                if (w <= 0) break;  // nobody listening and the buffer full: the bytes are lost, as on a wire
                done += static_cast<std::size_t>(w);
            }
        }
    }

    // Remove the link only if it still points at this simulator's line.
    std::error_code ec;
    if (fs::is_symlink(linkPath, ec) && fs::read_symlink(linkPath, ec) == pty.slaveName) fs::remove(linkPath, ec);
    closePty(pty);
    return status;
}
