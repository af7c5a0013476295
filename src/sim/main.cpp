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
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "sim/model/usb_board.h"
#include "platform/files/durable_files.h"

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
    out << "usage: ql480-sim --link PATH [--image FILE.tbl] [--identity TEXT] [--firmware N] [--fault KIND@N]...\n"
           "                 [--link PATH2 [...]]... [--no-pace] [--state-dir DIR]\n"
           "       ql480-sim --help | --version\n"
           "Answers as a programmer board with a pager in it on a pseudo-terminal that PATH links to.\n"
           "Nothing may stand at PATH but a link an earlier run left to a pseudo-terminal that is gone.\n"
           "Each --link is one more board. --image, --identity, --firmware and --fault given after a --link\n"
           "belong to that board; given before the first --link, to every board. With one board the pager\n"
           "memory is kept in DIR/pager.bin; with several, in DIR/<name of its link>/pager.bin. Each pager\n"
           "programmed whole is also appended to pagers.bin there.\n"
           "A new pager: create a file named new-pager in the board's state folder; before answering\n"
           "its next packet the board takes it away and has a fresh pager in it (the --image, or the\n"
           "default one), and appends the length pagers.bin had then to swaps.txt there.\n"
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

bool isPseudoTerminalName(const std::string& path) {
    const std::string prefix = "/dev/pts/";
    if (path.size() <= prefix.size() || path.compare(0, prefix.size(), prefix) != 0) return false;
    return path.find_first_not_of("0123456789", prefix.size()) == std::string::npos;
}

// Why `link` may not be pointed at a new line: only nothing, this simulator's own link to
// `ownTarget`, or a stale link to a pseudo-terminal that is gone may be replaced. Empty: it may.
std::string linkPathProblem(const fs::path& link, const std::string& ownTarget) {
    struct stat st {};
    if (::lstat(link.c_str(), &st) != 0) return errno == ENOENT ? std::string() : std::strerror(errno);
    if (S_ISDIR(st.st_mode)) return "it is a folder";
    if (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode)) return "it is a device node";
    if (S_ISFIFO(st.st_mode)) return "it is a FIFO";
    if (S_ISSOCK(st.st_mode)) return "it is a socket";
    if (!S_ISLNK(st.st_mode)) return "it is a file";
    std::error_code ec;
    const std::string target = fs::read_symlink(link, ec).string();
    if (ec) return ec.message();
    if (!ownTarget.empty() && target == ownTarget) return {};
    if (!isPseudoTerminalName(target)) return "it is a link to " + target + ", not to a pseudo-terminal";
    struct stat pty {};
    if (::lstat(target.c_str(), &pty) == 0)
        return "it is a link to " + target + ", a pseudo-terminal still in use (another simulator?)";
    if (errno != ENOENT) return std::string("its pseudo-terminal cannot be examined: ") + std::strerror(errno);
    return {};
}

// Points `link` at `target`: made afresh where nothing stands, or put atomically in place of
// a link linkPathProblem allows. Anything else stays as it is and `problem` says why.
bool makeLink(const fs::path& link, const std::string& target, const std::string& ownTarget, std::string& problem) {
    problem = linkPathProblem(link, ownTarget);
    if (!problem.empty()) return false;
    std::error_code ec;
    if (!fs::exists(fs::symlink_status(link, ec))) {
        if (symlink(target.c_str(), link.c_str()) == 0) return true;
        problem = std::strerror(errno);
        return false;
    }
    fs::path tmp = link;
    tmp += ".tmp" + std::to_string(getpid());
    fs::remove(tmp, ec);
    if (symlink(target.c_str(), tmp.c_str()) != 0 || std::rename(tmp.c_str(), link.c_str()) != 0) {
        problem = std::strerror(errno);
        fs::remove(tmp, ec);
        return false;
    }
    return true;
}

// Appends one programmed pager to the board's history, so tests can see every pager it wrote.
// Opened without following a link, and only a regular file is appended to.
bool appendHistory(const fs::path& dir, const std::vector<std::uint8_t>& memory) {
    const int fd = ::open((dir / "pagers.bin").c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC,
                          0644);
    if (fd < 0) return false;
    struct stat st {};
    bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    for (std::size_t done = 0; ok && done < memory.size();) {
        const ssize_t n = ::write(fd, memory.data() + done, memory.size() - done);
        if (n < 0 && errno == EINTR) continue;
        ok = n > 0;
        if (ok) done += static_cast<std::size_t>(n);
    }
    ::close(fd);
    return ok;
}

// The pager memory goes into a fresh file in the state folder that is then renamed over
// pager.bin: nothing is ever written through a link someone planted there.
bool saveState(const fs::path& dir, const std::vector<std::uint8_t>& memory) {
    return ql480::platform::replaceFileDurably((dir / "pager.bin").string(), memory,
                                               {.followLink = false, .sync = false})
        .empty();
}

// The state folder must be this user's own: nobody else may put files into it.
std::string stateFolderProblem(const fs::path& dir) {
    struct stat st {};
    if (::stat(dir.c_str(), &st) != 0) return std::strerror(errno);
    if (!S_ISDIR(st.st_mode)) return "it is not a folder";
    if (st.st_uid != ::geteuid()) return "it belongs to another user";
    if (st.st_mode & S_IWOTH) return "other users may write into it";
    return {};
}

// A regular file's bytes (at most 4096); a link (when not followed), FIFO or device is refused.
bool readFile(const fs::path& p, bool followLink, std::vector<std::uint8_t>& bytes) {
    ql480::platform::ReadResult r = ql480::platform::readRegularFile(p.string(), 0, 4096, followLink);
    if (!r.error.empty() || r.facts.kind != ql480::platform::PathFacts::Kind::Regular) {
        std::cerr << "ql480-sim: cannot read " << p.string() << ": "
                  << (r.error.empty() ? std::string("it does not exist") : r.error) << "\n";
        return false;
    }
    bytes = std::move(r.bytes);
    return true;
}

// The length of the board's history: where the next pager programmed whole will start.
std::int64_t historyLength(const fs::path& dir) {
    std::error_code ec;
    const auto status = fs::symlink_status(dir / "pagers.bin", ec);
    if (ec || !fs::is_regular_file(status)) return 0;
    const auto size = fs::file_size(dir / "pagers.bin", ec);
    return ec ? 0 : static_cast<std::int64_t>(size);
}

// Appends one line to swaps.txt: the history's length when a new pager was put in.
bool appendSwap(const fs::path& dir, std::int64_t at) {
    const int fd = ::open((dir / "swaps.txt").c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC,
                          0644);
    if (fd < 0) return false;
    struct stat st {};
    const std::string line = std::to_string(at) + "\n";
    const bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) &&
                    ::write(fd, line.data(), line.size()) == static_cast<ssize_t>(line.size());
    ::close(fd);
    return ok;
}

struct Pending {
    std::int64_t dueUs;
    std::uint8_t byte;
};

// What the command line says of one board.
struct BoardOptions {
    std::string link, image, identity;
    int firmware = -1;
    std::vector<Fault> faults;
};

// One board on its own line: its pager, its pseudo-terminal and the bytes on their way to the PC.
struct SimBoard {
    std::string linkPath;
    fs::path stateDir;  // empty: the memory is not kept
    std::unique_ptr<UsbBoard> board;
    Pty pty;
    std::deque<Pending> out;
    const ql480::model::PagerModel* pager = nullptr;  // the model of the pagers it holds
    std::vector<std::uint8_t> freshImage;  // --image, or empty: what a new pager holds
    std::string identity;
    int firmware = -1;
    std::int64_t rxFreeUs = 0;  // when the line from the PC is free again
    std::int64_t txFreeUs = 0;  // when the line to the PC is free again
};

// The operator asked for a new pager in this board (a file new-pager in its state folder): the
// pager in it is taken out and a fresh one put in, before the board answers another packet.
void takeNewPager(SimBoard& b) {
    const fs::path request = b.stateDir / "new-pager";
    std::error_code ec;
    if (!fs::exists(fs::symlink_status(request, ec))) return;
    if (!fs::remove(request, ec) || ec) {
        std::cerr << "ql480-sim: cannot take " << request.string() << ": " << ec.message() << "\n";
        return;
    }
    b.board->insertPager(ql480::sim::makePagerMemory(*b.pager, b.freshImage, b.identity, b.firmware));
    if (!appendSwap(b.stateDir, historyLength(b.stateDir)))
        std::cerr << "ql480-sim: cannot write the pager history into " << b.stateDir.string() << "\n";
    std::cout << "ql480-sim: " << b.linkPath << ": a new pager is in the board" << std::endl;
}

}  // namespace

int main(int argc, char** argv) {
    // The simulator's boards hold QL480 pagers.
    const ql480::model::PagerModel& pager = ql480::model::ql480Model();
    BoardOptions common;
    std::vector<BoardOptions> boardOptions;
    std::string stateDir;
    bool paced = true;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        auto value = [&]() -> std::string {
            if (i + 1 >= argc) {
                std::cerr << "ql480-sim: " << a << " needs a value\n";
                std::exit(2);
            }
            return argv[++i];
        };
        // Board options belong to the last board named, or to every board before the first.
        BoardOptions& target = boardOptions.empty() ? common : boardOptions.back();
        if (a == "--link") {
            boardOptions.push_back(common);
            boardOptions.back().link = value();
        } else if (a == "--image") target.image = value();
        else if (a == "--identity") target.identity = value();
        else if (a == "--firmware") {
            const std::string v = value();
            char* end = nullptr;
            long n = std::strtol(v.c_str(), &end, 10);
            if (v.empty() || *end || n < 0 || n > 255) {
                std::cerr << "ql480-sim: --firmware takes 0..255\n";
                return 2;
            }
            target.firmware = static_cast<int>(n);
        } else if (a == "--no-pace") paced = false;
        else if (a == "--fault") {
            const std::string v = value();
            auto f = ql480::sim::parseFault(v);
            if (!f) {
                std::cerr << "ql480-sim: unknown fault '" << v << "'\n";
                usage(std::cerr);
                return 2;
            }
            target.faults.push_back(*f);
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
    if (boardOptions.empty()) {
        usage(std::cerr);
        return 2;
    }

    std::vector<SimBoard> boards;
    for (const BoardOptions& options : boardOptions) {
        if (options.identity.size() > 14) {
            std::cerr << "ql480-sim: the identity has at most 14 characters\n";
            return 2;
        }
        SimBoard b;
        b.pager = &pager;
        b.linkPath = options.link;
        if (!stateDir.empty())
            b.stateDir = boardOptions.size() == 1 ? fs::path(stateDir) : fs::path(stateDir) / fs::path(options.link).filename();
        std::vector<std::uint8_t> image;
        if (!options.image.empty()) {
            if (!readFile(options.image, true, image)) return 1;
            if (image.size() != static_cast<std::size_t>(pager.size)) {
                std::cerr << "ql480-sim: " << options.image << ": not a " << pager.size << "-byte table file\n";
                return 1;
            }
        }
        if (!b.stateDir.empty()) {
            std::error_code ec;
            fs::create_directories(b.stateDir, ec);
            for (const fs::path& folder : {fs::path(stateDir), b.stateDir}) {
                if (const std::string problem = stateFolderProblem(folder); !problem.empty()) {
                    std::cerr << "ql480-sim: the state folder " << folder.string() << " is not private: " << problem
                              << "\n";
                    return 1;
                }
            }
            const fs::path kept = b.stateDir / "pager.bin";
            std::error_code none;
            if (options.image.empty() && fs::exists(fs::symlink_status(kept, none))) {
                if (!readFile(kept, false, image)) return 1;
                if (image.size() != static_cast<std::size_t>(pager.size) &&
                    image.size() != static_cast<std::size_t>(pager.oldSize))
                    image.clear();
            }
        }
        if (!options.image.empty()) b.freshImage = image;
        b.identity = options.identity;
        b.firmware = options.firmware;
        b.board = std::make_unique<UsbBoard>(ql480::sim::makePagerMemory(pager, std::move(image), options.identity, options.firmware),
                                             options.faults, paced);
        if (!b.stateDir.empty()) {
            if (!saveState(b.stateDir, b.board->memory())) {
                std::cerr << "ql480-sim: cannot write the pager memory into " << b.stateDir.string() << "\n";
                return 1;
            }
        }
        boards.push_back(std::move(b));
    }

    if (pipe(g_signalPipe) != 0) return 1;
    struct sigaction sa{};
    sa.sa_handler = onSignal;
    sigemptyset(&sa.sa_mask);
    sigaction(SIGTERM, &sa, nullptr);
    sigaction(SIGINT, &sa, nullptr);
    signal(SIGPIPE, SIG_IGN);

    auto closeAll = [&] {
        for (SimBoard& b : boards) {
            // Remove the link only if it still points at this simulator's line.
            std::error_code ec;
            if (!b.pty.slaveName.empty() && fs::is_symlink(b.linkPath, ec) &&
                fs::read_symlink(b.linkPath, ec) == b.pty.slaveName)
                fs::remove(b.linkPath, ec);
            closePty(b.pty);
        }
    };
    for (SimBoard& b : boards) {
        if (!openPty(b.pty)) {
            std::cerr << "ql480-sim: cannot open a pseudo-terminal: " << std::strerror(errno) << "\n";
            closeAll();
            return 1;
        }
        std::string problem;
        if (!makeLink(b.linkPath, b.pty.slaveName, {}, problem)) {
            std::cerr << "ql480-sim: cannot create the link " << b.linkPath << ": " << problem
                      << "; only a link this simulator left behind is replaced\n";
            closeAll();
            return 1;
        }
        std::cout << "ql480-sim: " << b.linkPath << " -> " << b.pty.slaveName << std::endl;
    }

    const double byteUs = paced ? 1e6 * ql480::sim::kBitsPerByte / ql480::sim::kBitRate : 0.0;
    bool running = true;
    int status = 0;
    std::vector<std::uint8_t> buf(4096);
    std::vector<pollfd> fds(boards.size() + 1);

    while (running) {
        int timeout = -1;
        const std::int64_t now = nowUs();
        for (const SimBoard& b : boards) {
            if (b.out.empty()) continue;
            const std::int64_t wait = b.out.front().dueUs - now;
            const int ms = wait <= 0 ? 0 : static_cast<int>((wait + 999) / 1000);
            timeout = timeout < 0 ? ms : std::min(timeout, ms);
        }
        for (std::size_t k = 0; k < boards.size(); ++k) fds[k] = {boards[k].pty.master, POLLIN, 0};
        fds.back() = {g_signalPipe[0], POLLIN, 0};
        const int r = poll(fds.data(), static_cast<nfds_t>(fds.size()), timeout);
        if (r < 0 && errno != EINTR) {
            status = 1;
            break;
        }
        if (r > 0 && (fds.back().revents & POLLIN)) break;
        for (std::size_t k = 0; r > 0 && k < boards.size() && running; ++k) {
            SimBoard& b = boards[k];
            if (!(fds[k].revents & POLLIN)) continue;
            const ssize_t n = ::read(b.pty.master, buf.data(), buf.size());
            if (n <= 0) continue;
            if (!b.stateDir.empty()) takeNewPager(b);
            const std::int64_t t = nowUs();
            b.rxFreeUs = std::max(b.rxFreeUs, t) + static_cast<std::int64_t>(byteUs * static_cast<double>(n));
            for (const BoardAction& act : b.board->receive({buf.data(), static_cast<std::size_t>(n)})) {
                if (act.unplug) {
                    // Pulled out: the line and its link are gone; the pager keeps what it holds.
                    b.out.clear();
                    std::error_code ec;
                    if (fs::is_symlink(b.linkPath, ec) && fs::read_symlink(b.linkPath, ec) == b.pty.slaveName)
                        fs::remove(b.linkPath, ec);
                    closePty(b.pty);
                    std::cout << "ql480-sim: " << b.linkPath << ": the board is pulled out" << std::endl;
                    break;
                }
                if (act.hangUp) {
                    // The line drops: the PC's port fails; a fresh line comes up at the same path.
                    b.out.clear();
                    const std::string previous = b.pty.slaveName;
                    closePty(b.pty);
                    std::string problem;
                    if (!openPty(b.pty) || !makeLink(b.linkPath, b.pty.slaveName, previous, problem)) {
                        std::cerr << "ql480-sim: cannot bring the line up again"
                                  << (problem.empty() ? std::string() : " at " + b.linkPath + ": " + problem) << "\n";
                        running = false;
                        status = 1;
                    }
                    break;
                }
                // Said when the request arrives: a test can stop the PC while the reply is on its way.
                if (act.delayMs >= ql480::sim::kLateReplyMs)
                    std::cout << "ql480-sim: " << b.linkPath << ": read block " << b.board->readBlocks()
                              << " is answered late" << std::endl;
                std::int64_t start = std::max(b.rxFreeUs, t) + static_cast<std::int64_t>(act.delayMs) * 1000;
                start = std::max(start, b.txFreeUs);
                for (std::size_t i = 0; i < act.bytes.size(); ++i) {
                    const std::int64_t due = start + static_cast<std::int64_t>(byteUs * static_cast<double>(i + 1));
                    b.out.push_back({due, act.bytes[i]});
                }
                if (!act.bytes.empty()) b.txFreeUs = b.out.back().dueUs;
            }
            if (b.stateDir.empty()) continue;
            if (b.board->takeChanged() && !saveState(b.stateDir, b.board->memory()))
                std::cerr << "ql480-sim: cannot write the pager memory into " << b.stateDir.string() << "\n";
            if (b.board->takeCompletedWrite() && !appendHistory(b.stateDir, b.board->memory()))
                std::cerr << "ql480-sim: cannot write the pager history into " << b.stateDir.string() << "\n";
        }
        // Send what is due.
        const std::int64_t t = nowUs();
        for (SimBoard& b : boards) {
            std::vector<std::uint8_t> chunk;
            while (!b.out.empty() && b.out.front().dueUs <= t) {
                chunk.push_back(b.out.front().byte);
                b.out.pop_front();
            }
            if (chunk.empty() || b.pty.master < 0) continue;
            std::size_t done = 0;
            while (done < chunk.size()) {
                const ssize_t w = ::write(b.pty.master, chunk.data() + done, chunk.size() - done);
                if (w <= 0) break;  // nobody listening and the buffer full: the bytes are lost, as on a wire
                done += static_cast<std::size_t>(w);
            }
        }
    }

    closeAll();
    return status;
}
