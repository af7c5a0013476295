// `ql480 run`: a production run on one or more USB-serial programmer boards, its capcodes
// increased from the template or taken from an order list, every pager in the capcode ledger.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <QThread>
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <mutex>
#include <sstream>
#include <thread>

#include "cli/cli_file_support.h"
#include "cli/cli_link_support.h"
#include "cli/cli_series.h"
#include "cli/commands.h"
#include "core/editor/binding.h"
#include "core/editor/capcodes.h"
#include "core/link/serial_board.h"
#include "core/messages.h"
#include "core/production/production_run.h"
#include "platform/clock_system.h"
#include "platform/files/durable_files.h"
#include "platform/files/system_files.h"
#include "platform/ledger/ledger_opener.h"
#include "platform/serial_qt.h"

namespace ql480::cli {

namespace {

// Self-pipe: onInterrupt writes 'i' and the worker writes 'd' when the run ends. The main loop
// polls the read end. Both ends are -1 until pipe() is called in runProduction.
int g_wakePipe[2] = {-1, -1};

// The handler does only write() and signal(), both allowed inside a signal handler. A failed write
// is ignored. SIGTERM shares this handler, but only SIGINT is reset to its default.
void onInterrupt(int) {
    const char c = 'i';
    [[maybe_unused]] ssize_t r = ::write(g_wakePipe[1], &c, 1);
    // A second Ctrl-C ends the program at once.
    ::signal(SIGINT, SIG_DFL);
}

// Example: 3725000 ms gives s = 3725, shown as "01:02:05". Hours do not wrap, so 100 hours shows
// as "100:00:00".
std::string elapsedText(std::int64_t ms) {
    const std::int64_t s = ms / 1000;
    char buf[32];
    std::snprintf(buf, sizeof buf, "%02lld:%02lld:%02lld", static_cast<long long>(s / 3600),
                  static_cast<long long>(s / 60 % 60), static_cast<long long>(s % 60));
    return buf;
}

// Test hook: QL480_RUN_PAUSE_AT=POINT[@N] holds the run at the N-th time (default the first) a
// pager step named POINT is reached, so a test can kill it there. Every other board is held at its
// own next step (or has ended) before the pause is said on stderr: nothing is half done at the kill.
struct PausePoint {
    // point is the step name compared in checkpoint; nth comes from "@N"; seen counts hits of that
    // step; reached is set once, on the nth hit.
    std::string point;
    int nth = 1;
    int seen = 0;
    bool reached = false;
    int held = 0;  // other boards held at a step
};

class RunConsole;

// A board's transfer messages: named with the board; progress goes into its status line.
class BoardConsoleOperator : public Operator {
public:
    // board is 1-based, matching RunConsole's board numbers.
    BoardConsoleOperator(RunConsole& console, int board) : console_(console), board_(board) {}
    void message(const std::string& text, Icon) override;
    // No question is ever answered yes during a run.
    bool askYesNo(const std::string&) override { return false; }
    void progress(int maximum, int position, ProgressColour) override;
    void status(const std::string& text) override { (void)text; }

private:
    RunConsole& console_;
    int board_;
};

// The operator's side of a run at a terminal: status lines redrawn in place (plain lines when
// stderr is not a terminal), key k starts the next pager on board k, Enter with one board.
class RunConsole : public RunFrontEnd {
public:
    // tty_ follows stderr, not stdin. percent_ starts at -1, meaning no percentage shown yet.
    // "POINT@3" gives point "POINT" and nth 3. A non-numeric N makes atoi return 0, which max
    // lifts to 1.
    RunConsole(std::vector<std::string> ports, bool continuous)
        : tty_(::isatty(STDERR_FILENO) == 1), continuous_(continuous), status_(ports.size()),
          go_(ports.size(), 0), percent_(ports.size(), -1), started_(std::chrono::steady_clock::now()) {
        for (std::size_t k = 0; k < ports.size(); ++k) {
            status_[k].port = ports[k];
            operators_.push_back(std::make_unique<BoardConsoleOperator>(*this, static_cast<int>(k + 1)));
        }
        if (const char* p = std::getenv("QL480_RUN_PAUSE_AT"); p && *p) {
            pause_.point = p;
            const auto at = pause_.point.find('@');
            if (at != std::string::npos) {
                pause_.nth = std::max(1, std::atoi(pause_.point.c_str() + at + 1));
                pause_.point.resize(at);
            }
        }
    }

    // A continuous run never waits and goes on until stopped. Otherwise each key press for the
    // board adds one to go_, and each call uses one, so extra presses queue up further pagers.
    bool waitForNextPager(int board, int number) override {
        std::unique_lock lock(mutex_);
        if (continuous_) return !stopping_;
        if (boards() == 1) {
            say("Put pager " + std::to_string(number) + " in the board and press Enter (q or Ctrl-D stops)", false);
        }
        // Woken by a stop, by a pause reached on any board, or by a pending key press for this
        // board.
        cv_.wait(lock, [&] { return stopping_ || pause_.reached || go_[static_cast<std::size_t>(board - 1)] > 0; });
        // holdForPause never returns, so this board stays parked at its wait.
        if (pause_.reached) holdForPause(lock);
        if (stopping_) return false;
        --go_[static_cast<std::size_t>(board - 1)];
        return true;
    }

    void boardChanged(int board, const BoardStatus& status) override {
        std::lock_guard lock(mutex_);
        const std::size_t k = static_cast<std::size_t>(board - 1);
        const BoardStatus before = status_[k];
        status_[k] = status;
        // Leaving the Writing state drops the percentage, so the next pager starts without a stale
        // figure.
        if (status.state != BoardState::Writing) percent_[k] = -1;
        // checkpoint's wait counts ended boards, so a board ending must wake it.
        if (pause_.reached) cv_.notify_all();  // a board that ends counts as still for a pause
        if (tty_) {
            redraw();
            return;
        }
        // Plain lines: one when a pager starts, when its outcome is known, and when the board ends.
        const bool counted = status.done != before.done || status.failed != before.failed;
        const bool started = status.state == BoardState::Writing && before.state != BoardState::Writing;
        const bool ended = status.state == BoardState::Stopped || status.state == BoardState::Finished;
        if (counted || started || (ended && status.state != before.state)) std::cerr << line(k) << std::endl;
    }

    // Board 0 gets the plain "ql480: " prefix, used for run-wide notes.
    void note(int board, const std::string& text, bool problem) override {
        std::lock_guard lock(mutex_);
        say(prefix(board) + text, problem);
    }

    Operator& operatorFor(int board) override { return *operators_[static_cast<std::size_t>(board - 1)]; }

    // A board already past a reached pause is parked at once. The nth hit of the named step sets
    // reached, wakes the others and waits until every other board is held or ended (held + ended
    // == boards - 1). It then reports the pause and sleeps until killed.
    void checkpoint(std::string_view point, int board) override {
        std::unique_lock lock(mutex_);
        if (pause_.reached) holdForPause(lock);
        if (pause_.point != point || ++pause_.seen != pause_.nth) return;
        pause_.reached = true;
        cv_.notify_all();
        cv_.wait(lock, [&] { return pause_.held + endedBoards() == boards() - 1; });
        std::cerr << "ql480: paused at " << point << " on board " << board << std::endl;
        lock.unlock();
        // pause() returns after any handled signal, so it is called in a loop.
        for (;;) ::pause();
    }

    // From the board's operator.
    void boardMessage(int board, const std::string& text) {
        std::lock_guard lock(mutex_);
        // Messages are compared as exact text, so only the exact success message is dropped.
        if (text == msg::kVerifySuccess) return;  // the status line counts it
        std::string shown;
        // A carriage return would move the terminal cursor back over the line, so it is shown as a
        // space.
        for (char c : text) shown += c == '\r' ? ' ' : c;
        say(prefix(board) + shown, true);
    }
    void boardProgress(int board, int maximum, int position) {
        // maximum <= 0 is skipped, which also keeps the division below from dividing by zero.
        if (!tty_ || maximum <= 0) return;
        std::lock_guard lock(mutex_);
        // Redraws happen in 5% steps. Example: position 37 of 200 gives 18; with 15 shown, 18/5 ==
        // 15/5 == 3, so there is no redraw. At 40 of 200 it is 20, a new step, so it redraws.
        // shown < 0 always draws.
        const int p = std::clamp(position * 100 / maximum, 0, 100);
        int& shown = percent_[static_cast<std::size_t>(board - 1)];
        if (p / 5 == shown / 5 && shown >= 0) return;
        shown = p;
        redraw();
    }

    // The operator's key: 1..9 starts the next pager on that board, Enter with one board.
    void key(char c) {
        std::lock_guard lock(mutex_);
        int board = 0;
        // '0' maps to board 0 and is rejected below, like any board past the count.
        if (c >= '1' && c <= '9') board = c - '0';
        // Enter starts a pager only when there is one board; with several, a board must be named
        // by its digit.
        if ((c == '\n' || c == '\r') && boards() == 1) board = 1;
        if (board < 1 || board > boards()) return;
        ++go_[static_cast<std::size_t>(board - 1)];
        cv_.notify_all();
    }
    void stop() {
        std::lock_guard lock(mutex_);
        // Every waiting board wakes, sees stopping_ and declines its next pager.
        stopping_ = true;
        cv_.notify_all();
    }
    void tick() {
        std::lock_guard lock(mutex_);
        if (tty_) redraw();
    }
    // drawn_ is reset without clearing, so the final status lines stay on screen under later
    // output.
    void finish() {
        std::lock_guard lock(mutex_);
        if (tty_) redraw();
        drawn_ = 0;
    }
    bool tty() const { return tty_; }

private:
    int boards() const { return static_cast<int>(status_.size()); }
    int endedBoards() const {
        return static_cast<int>(std::count_if(status_.begin(), status_.end(), [](const BoardStatus& s) {
            return s.state == BoardState::Stopped || s.state == BoardState::Finished;
        }));
    }
    // Another board has reached the pause: this one stays at the step it is at.
    [[noreturn]] void holdForPause(std::unique_lock<std::mutex>& lock) {
        // held is raised before unlocking, so checkpoint's wait condition can count this board
        // when it wakes.
        ++pause_.held;
        cv_.notify_all();
        lock.unlock();
        for (;;) ::pause();
    }
    std::string prefix(int board) const {
        // Board numbers below 1 are messages for the whole run.
        if (board < 1) return "ql480: ";
        return "board " + std::to_string(board) + " (" + status_[static_cast<std::size_t>(board - 1)].port + "): ";
    }
    std::string line(std::size_t k) const {
        const BoardStatus& s = status_[k];
        const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started_);
        std::ostringstream o;
        o << "board " << k + 1 << "  " << s.port << "  " << boardStateText(s.state);
        if (!s.capcodes.empty()) o << "  " << s.capcodes;
        if (s.state == BoardState::Writing && percent_[k] >= 0) o << " " << percent_[k] << "%";
        o << "  done " << s.done << "  failed " << s.failed << "  " << elapsedText(ms.count());
        // A board's note is shown only once it has stopped or finished.
        if (!s.note.empty() && (s.state == BoardState::Stopped || s.state == BoardState::Finished))
            o << "  (" << s.note << ")";
        return o.str();
    }
    // A message goes above the status lines, which are drawn again below it.
    void say(const std::string& text, bool problem) {
        (void)problem;
        // The drawn status lines are erased first, so the message lands above them, and they are
        // drawn again below it.
        if (tty_) clearDrawn();
        std::cerr << text << std::endl;
        if (tty_) redraw();
    }
    void clearDrawn() {
        // For each drawn line: cursor up one line, back to column 0, then erase that line.
        for (int i = 0; i < drawn_; ++i) std::cerr << "\033[1A\r\033[K";
        drawn_ = 0;
    }
    void redraw() {
        clearDrawn();
        for (std::size_t k = 0; k < status_.size(); ++k) std::cerr << line(k) << "\n";
        std::cerr << std::flush;
        // Records how many lines the next clearDrawn must erase.
        drawn_ = boards();
    }

    bool tty_;
    bool continuous_;
    std::mutex mutex_;
    std::condition_variable cv_;
    std::vector<BoardStatus> status_;
    // go_ holds the pending key presses for each board; percent_ is -1 when no percentage is
    // shown.
    std::vector<int> go_;
    std::vector<int> percent_;
    std::vector<std::unique_ptr<BoardConsoleOperator>> operators_;
    std::chrono::steady_clock::time_point started_;
    bool stopping_ = false;
    int drawn_ = 0;
    PausePoint pause_;
};

// Forwards to the console with this operator's board number; the icon is ignored.
void BoardConsoleOperator::message(const std::string& text, Icon) { console_.boardMessage(board_, text); }
void BoardConsoleOperator::progress(int maximum, int position, ProgressColour) {
    console_.boardProgress(board_, maximum, position);
}

// The terminal in single-key mode while the run reads keys; put back as it was after.
class KeyMode {
public:
    // Takes effect only when stdin is a terminal and its settings could be read. Turning off
    // canonical mode and echo delivers each key at once without Enter. VMIN 1 with VTIME 0 makes
    // read wait for a single byte.
    KeyMode() {
        if (::isatty(STDIN_FILENO) != 1 || ::tcgetattr(STDIN_FILENO, &saved_) != 0) return;
        termios raw = saved_;
        raw.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO));  // Ctrl-C still interrupts
        raw.c_cc[VMIN] = 1;
        raw.c_cc[VTIME] = 0;
        // active_ is set only if the change took, so the destructor restores only settings it
        // actually changed.
        active_ = ::tcsetattr(STDIN_FILENO, TCSANOW, &raw) == 0;
    }
    ~KeyMode() {
        if (active_) ::tcsetattr(STDIN_FILENO, TCSANOW, &saved_);
    }

private:
    termios saved_{};
    bool active_ = false;
};

struct RunOptions {
    std::string templatePath, ledger, list, log;
    std::vector<std::string> ports;
    bool increase1 = false, increase2 = false;
    std::optional<std::int32_t> start1, start2;
    std::optional<int> count;
    bool continuous = false;
    std::vector<std::int32_t> release;
    int readPauseMs = kDefaultReadPauseMs;
};

constexpr char kRunUsage[] =
    "run TEMPLATE.tbl (--increase 1[,2] [--start C1[,C2]] | --list ORDERS.csv) --port PORT... [--ledger DB] "
    "[--count N] [--log CSV] [--continuous] [--release CAPCODE]... [--read-pause MS]";

// Rejects anything parseAddressNumber refuses and any value above kCapcodeMax.
std::optional<std::int32_t> capcodeArgument(const std::string& text) {
    const auto n = parseAddressNumber(text);
    if (!n || *n > kCapcodeMax) return std::nullopt;
    return static_cast<std::int32_t>(*n);
}

std::optional<RunOptions> parseRun(const std::vector<std::string>& args) {
    RunOptions o;
    std::vector<std::string> positional;
    auto bad = [](const std::string& text) -> std::optional<RunOptions> {
        std::cerr << "ql480: " << text << "\n";
        return std::nullopt;
    };
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // A following argument that starts with "--" is taken as the next option, not as this
        // one's value.
        const bool hasValue = i + 1 < args.size() && args[i + 1].rfind("--", 0) != 0;
        const bool valued = a == "--journal" || a == "--ledger" || a == "--increase" || a == "--start" || a == "--list" || a == "--port" ||
                            a == "--count" || a == "--log" || a == "--release" || a == "--read-pause" || a == "--link";
        if (valued && !hasValue) return bad(a + " wants a value");
        // The last --ledger given wins.
        if (a == "--ledger") o.ledger = args[++i];
        else if (a == "--journal")
            return bad("runs keep their capcodes in the ledger now (--ledger DB); import the journal " + args[i + 1] +
                       " once with 'ql480 ledger import " + args[i + 1] + "'");
        else if (a == "--list") o.list = args[++i];
        else if (a == "--log") o.log = args[++i];
        else if (a == "--port") o.ports.push_back(args[++i]);
        else if (a == "--link") {
            // Only the value "usb" is accepted; any other value ends parsing with an error.
            if (args[++i] != "usb") return bad("a run drives USB-serial programmer boards (--link usb)");
        } else if (a == "--increase") {
            const std::string v = args[++i];
            if (v == "1") o.increase1 = true;
            else if (v == "2") o.increase2 = true;
            else if (v == "1,2" || v == "2,1") o.increase1 = o.increase2 = true;
            else return bad("--increase wants 1, 2 or 1,2");
        } else if (a == "--start") {
            // Without a comma, substr(0, npos) takes the whole text as C1. With a comma, both
            // parts must be valid capcodes.
            const std::string v = args[++i];
            const auto comma = v.find(',');
            o.start1 = capcodeArgument(v.substr(0, comma));
            if (comma != std::string::npos) o.start2 = capcodeArgument(v.substr(comma + 1));
            if (!o.start1 || (comma != std::string::npos && !o.start2)) return bad("--start wants capcodes 0..2097151");
        } else if (a == "--count") {
            const auto n = parseAddressNumber(args[++i]);
            // A run is limited to 1 to 1000000 pagers.
            if (!n || *n < 1 || *n > 1000000) return bad("--count wants a number of pagers from 1");
            o.count = static_cast<int>(*n);
        } else if (a == "--release") {
            const auto c = capcodeArgument(args[++i]);
            if (!c) return bad("--release wants a capcode 0..2097151");
            o.release.push_back(*c);
        } else if (a == "--read-pause") {
            const auto ms = parseAddressNumber(args[++i]);
            // The read pause is limited to 0..10000 ms.
            if (!ms || *ms > 10000) return bad("--read-pause wants milliseconds 0..10000");
            o.readPauseMs = static_cast<int>(*ms);
        } else if (a == "--continuous") o.continuous = true;
        else if (!a.empty() && a[0] == '-') return bad("unknown option '" + a + "'");
        else positional.push_back(a);
    }
    // Exactly one template path is required. Anything else gives nullopt without a message, and
    // the caller prints the usage line.
    if (positional.size() != 1) return std::nullopt;
    o.templatePath = positional[0];
    const bool increase = o.increase1 || o.increase2;
    // Exactly one capcode source is allowed: increase == !list.empty() is true both when both
    // sources are given and when neither is.
    if (increase == !o.list.empty()) return bad("give the capcode source: --increase 1[,2] or --list ORDERS.csv");
    if (o.start1 && !increase) return bad("--start goes with --increase");
    // Keys 1 to 9 start the next pager on a board; a continuous run needs no key.
    if (o.ports.size() > 9 && !o.continuous)
        return bad("an interactive run drives at most 9 boards (keys 1 to 9); give --continuous for more");
    return o;
}

// The capcode source the options ask for; nullopt (with the message) when refused.
std::optional<CapcodeSource> sourceFor(const RunOptions& o, const PagerImage& templ) {
    // The whole order list is read and parsed first. Any bad row refuses the run before a pager is
    // written, and a fingerprint of the list's text goes into the source.
    if (!o.list.empty()) {
        std::ifstream in(o.list, std::ios::binary);
        if (!in) {
            std::cerr << "ql480: cannot read the order list " << o.list << "\n";
            return std::nullopt;
        }
        std::ostringstream text;
        text << in.rdbuf();
        std::vector<OrderRow> rows;
        const Outcome parsed = parseOrderList(text.str(), o.list, rows);
        if (!parsed.ok) {
            std::cerr << parsed.message << "\n";
            std::cerr << "ql480: the order list " << o.list << " has bad rows; no pager was written\n";
            return std::nullopt;
        }
        return CapcodeSource::list(std::move(rows), o.list, textFingerprint(text.str()));
    }
    // --start gives the increased capcodes in order: capcode 1 first when both are increased.
    std::int32_t s1 = capcodeValue(templ, 0), s2 = capcodeValue(templ, 1);
    if (o.start1) {
        if (o.increase1) {
            s1 = *o.start1;
            if (o.start2) s2 = *o.start2;
        } else {
            s2 = *o.start1;
        }
    }
    return CapcodeSource::increase(o.increase1, o.increase2, s1, s2);
}

// Everything that can refuse the run is checked first: options, ports, log, ledger, template,
// capcode source, then run.prepare. Only after that are signals handled and the worker started.
int runProduction(const std::vector<std::string>& args) {
    auto parsed = parseRun(args);
    if (!parsed) {
        std::cerr << "usage: ql480 " << kRunUsage << "\n";
        return 2;
    }
    RunOptions o = *parsed;
    ensureQtApplication();
    if (o.ports.empty()) {
        // Without --port, the single plugged-in adapter is used; when there is none, or more than
        // one, the run stops.
        const auto sole = onlyAdapterPath();
        if (!sole) return 1;
        o.ports.push_back(*sole);
    }
    // Each board is named by its device path, in the journal and the log.
    std::vector<std::string> paths, devices;
    for (const std::string& p : o.ports) {
        // Each port name must be accepted by portNumberFor, which prints the reason when it is
        // not.
        if (!portNumberFor(p)) return 1;
        std::error_code ec;
        std::string path = p;
        // An existing path is made absolute and normalised; a name that is not a file is kept as
        // given.
        if (std::filesystem::exists(p, ec)) path = std::filesystem::absolute(p).lexically_normal().string();
        // A link and its target are one board: compared by the device they lead to.
        std::string device = path;
        // When canonical fails, the device stays the path, so the duplicate check compares paths
        // instead.
        if (const auto real = std::filesystem::canonical(p, ec); !ec) device = real.string();
        if (const auto twice = std::find(devices.begin(), devices.end(), device); twice != devices.end()) {
            std::cerr << "ql480: the board " << p << " is named twice (" << paths[static_cast<std::size_t>(twice - devices.begin())]
                      << " leads to the same device " << device << ")\n";
            return 2;
        }
        devices.push_back(device);
        paths.push_back(path);
    }

    // A log that would hang the run (a FIFO) or overwrite the template is refused first.
    if (!o.log.empty()) {
        // sideFileProblem returns a non-empty description when the log cannot be used; it is
        // checked against the template path.
        if (const std::string problem = sideFileProblem(o.log, o.templatePath); !problem.empty()) {
            std::cerr << "ql480: the log " << o.log << " " << problem << "; no pager was written\n";
            return 1;
        }
    }
    if (o.ledger.empty()) o.ledger = platform::defaultLedgerPath();
    // An order list or template that is the ledger file itself is refused before the ledger is
    // opened.
    if (!o.list.empty() && platform::sameFile(o.ledger, o.list)) {
        std::cerr << "ql480: the ledger " << o.ledger << " is the order list itself; no pager was written\n";
        return 1;
    }
    if (platform::sameFile(o.ledger, o.templatePath)) {
        std::cerr << "ql480: the ledger " << o.ledger << " is the table file itself; no pager was written\n";
        return 1;
    }
    // The ledger is checked (a FIFO, a device, a folder, another kind of file refused) before
    // anything is written to it or to a pager.
    Outcome why;
    const std::unique_ptr<LedgerDatabase> database = platform::openLedgerDatabase(o.ledger, why);
    if (!database) {
        std::cerr << "ql480: " << why.message << "\n";
        return 1;
    }
    CapcodeLedger ledger(*database);

    // The template's image is refreshed after loading, and the read pause is stored in its
    // settings before they go into the run setup.
    ProgramState templ = startupConfiguration();
    if (!loadTableFile(templ, o.templatePath, false)) return 1;
    refreshFromImage(templ);
    templ.settings.readRequestPauseMs = o.readPauseMs;
    const auto source = sourceFor(o, templ.image);
    if (!source) return 1;


    RunSetup setup(templ);
    setup.source = *source;
    // Capcodes start from the template only when increasing without --start.
    setup.startFromTemplate = o.list.empty() && !o.start1;
    setup.count = o.count;
    setup.logPath = o.log;
    setup.tablePath = o.templatePath;
    {
        std::error_code ec;
        const auto real = std::filesystem::canonical(o.templatePath, ec);
        // When canonical fails, the template key falls back to the absolute normalised path.
        setup.templateKey = ec ? std::filesystem::absolute(o.templatePath).lexically_normal().string() : real.string();
    }
    setup.appendLogLine = platform::appendLogLineDurably;
    const std::string tablePath = o.templatePath;
    // The path is copied into the callback, which writes the given capcodes into the table file.
    setup.saveTableCopy = [tablePath](const PagerCapcodes& c) {
        return saveCapcodesIntoTableFile(cliPagerModel(), tablePath, c, platform::systemFileSystem());
    };
    setup.release = o.release;
    setup.drainStaleBytes = true;
    // All loops are started, one QThread each, before any is waited on, so the boards run at once;
    // this returns only after every loop has ended.
    setup.runTogether = [](const std::vector<std::function<void()>>& loops) {
        std::vector<std::unique_ptr<QThread>> threads;
        for (const auto& loop : loops) {
            threads.emplace_back(QThread::create(loop));
            threads.back()->start();
        }
        for (auto& t : threads) t->wait();
    };

    platform::SystemClock clock;
    std::vector<BoardSlot> boardSlots;
    for (const std::string& path : paths) {
        const int readPause = o.readPauseMs;
        // Each board's factory captures its path and read pause by value and the clock by
        // reference; the clock outlives the worker, which is waited for below. The port resolver
        // ignores the number and always returns the board's path.
        boardSlots.push_back({path, [path, readPause, &clock](Operator& op) -> std::unique_ptr<ProgrammerBoard> {
                             auto port = std::make_unique<platform::QtSerialPort>(
                                 [path](int) { return std::optional<std::string>(path); });
                             return std::make_unique<SerialBoard>(std::move(port), 1, path, clock, op, cliPagerModel(), readPause);
                         }});
    }

    // Without a person at the keyboard each board goes on at once, as a series does.
    const bool continuous = o.continuous || ::isatty(STDIN_FILENO) != 1;
    RunConsole console(paths, continuous);
    ProductionRun run(setup, ledger, console);
    // prepare runs before any handler or thread exists, so a refusal leaves nothing to undo.
    if (const Outcome ready = run.prepare(boardSlots); !ready.ok) {
        std::cerr << "ql480: " << ready.message << "\n";
        return 1;
    }

    // FD_CLOEXEC keeps the pipe out of any child process started by exec.
    if (::pipe(g_wakePipe) != 0) return 1;
    ::fcntl(g_wakePipe[0], F_SETFD, FD_CLOEXEC);
    ::fcntl(g_wakePipe[1], F_SETFD, FD_CLOEXEC);
    // SIGINT and SIGTERM both go to onInterrupt, which asks the main loop to stop.
    struct sigaction sa{};
    sa.sa_handler = onInterrupt;
    sigemptyset(&sa.sa_mask);
    ::sigaction(SIGINT, &sa, nullptr);
    ::sigaction(SIGTERM, &sa, nullptr);

    // The serial ports live in the boards' threads, which must be Qt's for its port notifiers.
    RunResult result;
    // The run, and so the boards' threads, start from a QThread. result is written here and read
    // only after worker->wait().
    std::unique_ptr<QThread> worker(QThread::create([&] {
        result = run.run(boardSlots);
        const char c = 'd';
        [[maybe_unused]] ssize_t r = ::write(g_wakePipe[1], &c, 1);
    }));
    worker->start();
    {
        // Single-key mode lasts only while keys are read; it is undone at the end of this block,
        // before the summary is printed.
        KeyMode keys;
        bool readKeys = !continuous;
        for (bool done = false; !done;) {
            // A negative descriptor is ignored by poll, so once keys are no longer read only the
            // pipe is watched.
            pollfd fds[2] = {{g_wakePipe[0], POLLIN, 0}, {readKeys ? STDIN_FILENO : -1, POLLIN, 0}};
            // On a terminal the status lines show the elapsed time: redrawn each second.
            const int r = ::poll(fds, 2, console.tty() ? 1000 : -1);
            // A signal interrupting poll is not an error; the handler's byte is read on the next
            // pass.
            if (r < 0 && errno != EINTR) break;
            if (r == 0) console.tick();
            if (r > 0 && (fds[0].revents & POLLIN)) {
                char c = 0;
                if (::read(g_wakePipe[0], &c, 1) == 1) {
                    // 'd' means the run has ended. Any other byte comes from a signal and asks the
                    // boards to finish their current pagers and stop.
                    if (c == 'd') done = true;
                    else {
                        console.note(0, "stopping: the pagers in progress are finished first (Ctrl-C again ends at once)",
                                     false);
                        run.stop();
                        console.stop();
                    }
                }
            }
            // POLLHUP is included so a closed input is read as end of input.
            if (r > 0 && readKeys && (fds[1].revents & (POLLIN | POLLHUP))) {
                char c = 0;
                const ssize_t n = ::read(STDIN_FILENO, &c, 1);
                // With canonical mode off, Ctrl-D arrives as byte 4, not as end of file, so it is
                // checked here alongside q and read errors.
                if (n <= 0 || c == 4 || c == 'q') {
                    // End of input or q: no new pager starts.
                    readKeys = false;
                    run.stop();
                    console.stop();
                } else {
                    console.key(c);
                }
            }
        }
    }
    // The worker is waited for even when the loop ended on a poll error.
    worker->wait();
    console.finish();
    ::signal(SIGINT, SIG_DFL);
    ::signal(SIGTERM, SIG_DFL);
    // The counts come from this session's result; the run's verified count comes from the ledger.
    std::cout << result.verified << " pagers written and verified, " << result.failed << " failed";
    if (!result.endReason.empty()) std::cout << " (" << result.endReason << ")";
    std::cout << "; run " << run.ledgerRun().id << " in the ledger " << ledger.name() << " holds " << run.verifiedInRun()
              << " verified\n";
    // Exit status 0 only when the run reports success, whatever the counts.
    return result.ok ? 0 : 1;
}

}  // namespace

// The help text is built on kRunUsage, so the help and the usage message stay the same.
std::vector<Command> runCommands() {
    return {{"run",
             std::string(kRunUsage) +
                 "\n                                             a production run on several boards; the capcode ledger "
                 "never issues a capcode twice",
             runProduction}};
}

}  // namespace ql480::cli
