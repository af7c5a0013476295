// Table files against what other programs and users can put in their place: FIFOs, device nodes,
// huge sparse files, read-only files, files of other owners, leftovers of interrupted saves, and
// whether a save reaches the disk before it is trusted.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "core/files/table_file.h"
#include "core/image/default_images.h"
#include "core/messages.h"
#include "platform/files/durable_files.h"
#include "platform/files/system_files.h"
#include "support/test_support.h"
#include "core/model/pager_model.h"

using namespace ql480;
using namespace ql480::test;
namespace fs = std::filesystem;

// ---- what the file layer flushes and renames, in order --------------------------------------
// The test program's own fsync and rename stand in for the C library's, so a test sees which
// paths reach the disk and in which order; both do the real work.
namespace {
// Stays off except around the one save whose steps are checked, so the many other fsync and rename
// calls in the suite, including calls in forked children, add nothing to events.
bool recording = false;
// Each entry reads "sync <path>" or "rename <source file name> <destination>", in the order in
// which the calls were made.
std::vector<std::string> events;

// Resolves a descriptor to its path through the /proc/self/fd link; readlink does not end the text
// with a null byte, so only the n bytes returned are used, and a failure gives "?" so that an
// entry is still recorded.
std::string pathOf(int fd) {
    char buf[4096];
    const std::string link = "/proc/self/fd/" + std::to_string(fd);
    const ssize_t n = ::readlink(link.c_str(), buf, sizeof buf - 1);
    return n > 0 ? std::string(buf, static_cast<std::size_t>(n)) : std::string("?");
}
}  // namespace

// Calls the kernel through syscall, because calling fsync here would call this same function
// again.
extern "C" int fsync(int fd) {
    if (recording) events.push_back("sync " + pathOf(fd));
    return static_cast<int>(::syscall(SYS_fsync, fd));
}

// Records only the file name of the source but the full destination, which is what
// SaveSyncsTheFileBeforeTheRenameAndTheFolderAfter matches; renameat with AT_FDCWD on both sides
// resolves relative paths the way rename does.
extern "C" int rename(const char* from, const char* to) {
    if (recording) events.push_back(std::string("rename ") + fs::path(from).filename().string() + " " + to);
    return static_cast<int>(::syscall(SYS_renameat, AT_FDCWD, from, AT_FDCWD, to));
}

namespace {

// Every test uses the real file system, so the checks meet actual FIFOs, devices, links and
// permissions.
FileSystem& files() { return platform::systemFileSystem(); }

// Runs `body` in a child process and reports whether it finished, and passed, within `limit`;
// a call that hangs on a FIFO is killed instead of hanging the suite.
::testing::AssertionResult finishesAndPasses(const std::function<bool()>& body,
                                             std::chrono::seconds limit = std::chrono::seconds(20)) {
    const pid_t pid = ::fork();
    // The child leaves through _exit, so it skips exit handlers and gtest's own teardown; only its
    // exit code carries the result, and gtest expectations raised inside body are not seen by the
    // parent.
    if (pid == 0) ::_exit(body() ? 0 : 1);
    const auto deadline = std::chrono::steady_clock::now() + limit;
    int status = 0;
    // Polls every 10 ms without blocking, because a blocking waitpid would hang on a child that is
    // stuck opening a FIFO.
    while (::waitpid(pid, &status, WNOHANG) == 0) {
        // After the deadline the child is killed and then reaped, so no zombie process is left
        // behind.
        if (std::chrono::steady_clock::now() > deadline) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
            return ::testing::AssertionFailure() << "still waiting after " << limit.count() << " s";
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "the check failed in the child";
}

// A character device node like /dev/null, made in the test's folder; only root may.
bool makeNullDevice(const fs::path& p) { return ::mknod(p.c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0; }

// Forks a child that exits at once and reaps it, which returns a process id that no longer runs,
// unless the system hands it out again.
pid_t goneProcess() {
    const pid_t pid = ::fork();
    if (pid == 0) ::_exit(0);
    ::waitpid(pid, nullptr, 0);
    return pid;
}

// One planted object, the way to make it, and the refusal expected for it.
struct HostileCase {
    const char* name;
    std::function<bool(const fs::path&)> make;  // false = cannot be made here (skipped)
    std::string expected;                        // the refusal, "%" standing for the full path
};

// Replaces only the first '%', which is enough because each expected message names the path once.
std::string withPath(std::string text, const fs::path& p) {
    const auto at = text.find('%');
    if (at != std::string::npos) text.replace(at, 1, p.string());
    return text;
}

}  // namespace

TEST(TableFileHostile, OpenRefusesAtOnceAnythingButARegularFileOfTheRightSize) {
    const HostileCase cases[] = {
        {"fifo", [](const fs::path& p) { return ::mkfifo(p.c_str(), 0644) == 0; },
         "The file [%] cannot be read: it is not a regular file."},
        {"link to /dev/zero", [](const fs::path& p) { fs::create_symlink("/dev/zero", p); return true; },
         "The file [%] cannot be read: it is not a regular file."},
        {"device node", makeNullDevice, "The file [%] cannot be read: it is not a regular file."},
        {"20 GB sparse file",
         [](const fs::path& p) {
             // The first 2048 bytes are a valid table, and resize_file then extends the file to
             // 20ULL << 30 = 21474836480 bytes without writing them.
             writeFileBytes(p, validTableFile());
             fs::resize_file(p, 20ULL << 30);
             return true;
         },
         std::string(msg::kFileSize)},
    };
    for (const auto& c : cases) {
        // Each object is tried with the file check on and off, so that turning the check off
        // cannot let a FIFO, a link to a device or a device node through.
        for (bool ignore : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (ignore ? " ignoring the file check" : ""));
            TempDir dir;
            const fs::path file = dir / "t.tbl";
            // Cases that cannot be made here, such as a device node without root, are skipped with
            // a note instead of failing.
            if (!c.make(file)) {
                std::cout << "cannot make a " << c.name << " here\n";
                continue;
            }
            // With the checks off the sparse file opens, read no further than its first 2048 bytes.
            const bool accepted = ignore && c.expected == msg::kFileSize;
            const std::string expected = withPath(c.expected, file);
            // Runs in a child process, so an open that blocks on the FIFO is killed after the time
            // limit instead of hanging the suite.
            EXPECT_TRUE(finishesAndPasses([&] {
                ProgramState s{model::ql480Model()};
                // The marker byte shows that a refused open leaves the current image untouched.
                s.image[0] = 0x5A;
                s.settings.ignoreFileCheck = ignore;
                const Outcome o = openTableFile(s, file.string(), files());
                if (accepted) return o.ok && s.image.bytes() == validTableFile();
                return !o.ok && o.message == expected && s.image[0] == 0x5A;
            }));
        }
    }
}

TEST(TableFileHostile, SaveReplacesOnlyARegularOrMissingFile) {
    const HostileCase cases[] = {
        {"fifo", [](const fs::path& p) { return ::mkfifo(p.c_str(), 0644) == 0; },
         "The file [%] cannot be written: it is not a regular file."},
        {"device node", makeNullDevice, "The file [%] cannot be written: it is not a regular file."},
        {"link to a device node",
         [](const fs::path& p) {
             if (!makeNullDevice(p.parent_path() / "null")) return false;
             fs::create_symlink(p.parent_path() / "null", p);
             return true;
         },
         "The file [%] cannot be written: it is not a regular file."},
        {"folder", [](const fs::path& p) { return fs::create_directory(p); },
         "The file [%] cannot be written: Is a directory."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const fs::path file = dir / "t.tbl";
        if (!c.make(file)) {
            std::cout << "cannot make a " << c.name << " here\n";
            continue;
        }
        // The type of the planted object is recorded, to show afterwards that the save did not
        // replace it with a regular file.
        const auto kindBefore = fs::status(file).type();
        EXPECT_TRUE(finishesAndPasses([&] {
            ProgramState s{model::ql480Model()};
            s.image = buildDefaultImage();
            const Outcome o = saveTableFile(s, file.string(), files());
            return !o.ok && o.message == withPath(c.expected, file);
        }));
        EXPECT_EQ(fs::status(file).type(), kindBefore);
        // Only the planted entries may remain (two for the link case, which also has its device
        // node), so a refused save leaves no temporary file behind.
        EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()),
                  std::string(c.name) == "link to a device node" ? 2 : 1);
    }
}

TEST(TableFileHostile, ReadOnlyFileIsRefusedAndKept) {
    TempDir dir;
    const fs::path file = dir / "ro.tbl";
    const Bytes old = validTableFile();
    writeFileBytes(file, old);
    fs::permissions(file, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    ProgramState s{model::ql480Model()};
    s.image = buildDefaultImage();
    // Changes one byte, so any write that got through would make the file differ from `old`.
    s.image[0x2E] = 3;
    const Outcome o = saveTableFile(s, file.string(), files());
    EXPECT_FALSE(o.ok);
    EXPECT_EQ(o.message, file.string() + " is read-only");
    EXPECT_EQ(readFileBytes(file), old);

    // Any write bit makes it writable, for root too.
    fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_TRUE(saveTableFile(s, file.string(), files()));
}

TEST(TableFileHostile, SaveKeepsOwnerGroupAndModeOfTheReplacedFile) {
    TempDir dir;
    const fs::path file = dir / "user.tbl";
    writeFileBytes(file, validTableFile());
    ::chmod(file.c_str(), 0640);
    const bool root = ::geteuid() == 0;
    // Only root may give the file to other ids, so a non-root run uses its own ids, which chown
    // accepts.
    const uid_t owner = root ? 4321 : ::geteuid();
    const gid_t group = root ? 8765 : ::getegid();
    ASSERT_EQ(::chown(file.c_str(), owner, group), 0);
    ProgramState s{model::ql480Model()};
    s.image = buildDefaultImage();
    ASSERT_TRUE(saveTableFile(s, file.string(), files()));
    struct stat st {};
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, owner);
    EXPECT_EQ(st.st_gid, group);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    // The file size after the save equals the 2048 bytes of a table.
    EXPECT_EQ(st.st_size, 2048);
}

TEST(TableFileHostile, NewFileGetsTheUsualModeNotAPrivateOne) {
    TempDir dir;
    // With a umask of 022 a new file is expected as 0666 & ~022 = 0644; the old mask is put back
    // before any assertion can stop the test.
    const mode_t mask = ::umask(022);
    ProgramState s{model::ql480Model()};
    s.image = buildDefaultImage();
    const bool saved = saveTableFile(s, (dir / "new.tbl").string(), files()).ok;
    ::umask(mask);
    ASSERT_TRUE(saved);
    struct stat st {};
    ASSERT_EQ(::stat((dir / "new.tbl").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0644u);
}

TEST(TableFileHostile, SaveSyncsTheFileBeforeTheRenameAndTheFolderAfter) {
    TempDir dir;
    const fs::path file = dir / "s.tbl";
    ProgramState s{model::ql480Model()};
    s.image = buildDefaultImage();
    // Recording is turned on only around the save, so every event recorded belongs to it.
    events.clear();
    recording = true;
    const Outcome o = saveTableFile(s, file.string(), files());
    recording = false;
    ASSERT_TRUE(o.ok) << o.message;
    ASSERT_EQ(events.size(), 3u) << ::testing::PrintToString(events);
    // The temporary file is synced under its own name, then renamed, then the folder is synced.
    EXPECT_EQ(events[0].rfind("sync " + (dir / ".s.tbl.tmp-").string(), 0), 0u) << events[0];
    EXPECT_EQ(events[1].rfind("rename .s.tbl.tmp-", 0), 0u) << events[1];
    // The end of the rename entry must be the full path of the target, so the temporary file
    // replaces it in one step.
    EXPECT_EQ(events[1].substr(events[1].size() - file.string().size()), file.string());
    EXPECT_EQ(events[2], "sync " + dir.path().string());
}

TEST(TableFileHostile, SaveRemovesStaleTemporaryFilesOfItsOwnNamingOnly) {
    TempDir dir;
    const std::string gone = std::to_string(goneProcess());
    const fs::path file = dir / "s.tbl";
    writeFileBytes(file, validTableFile());
    struct Leftover {
        std::string name;
        bool removed;
    };
    const Leftover leftovers[] = {
        {".s.tbl.tmp-" + gone + "-Ab12Cd", true},   // its writer has gone
        {".s.tbl.tmp-1-Zz9yY8", false},              // pid 1 still runs: a save may be under way
        {".s.tbl.tmp-1-Old000", true},               // ... but not for over an hour
        {".s.tbl.tmp-" + gone + "-", false},         // not of our naming
        {".s.tbl.tmp-x" + gone + "-Ab12Cd", false},
        {".s.tbl.tmpx-" + gone + "-Ab12Cd", false},
        {".other.tbl.tmp-" + gone + "-Ab12Cd", false},  // another file's
        {"s.tbl.tmp-" + gone + "-Ab12Cd", false},
    };
    for (const auto& l : leftovers) writeFileBytes(dir / l.name, Bytes(7, 1));
    // Backdating by two hours puts this leftover of pid 1, which still runs, past the one-hour
    // limit.
    fs::last_write_time(dir / ".s.tbl.tmp-1-Old000", fs::file_time_type::clock::now() - std::chrono::hours(2));
    ProgramState s{model::ql480Model()};
    s.image = buildDefaultImage();
    ASSERT_TRUE(saveTableFile(s, file.string(), files()));
    for (const auto& l : leftovers) EXPECT_EQ(fs::exists(dir / l.name), !l.removed) << l.name;
    // Cleaning up leftovers must not stop the save itself, so the target afterwards holds the new
    // image.
    EXPECT_EQ(readFileBytes(file), s.image.bytes());
}

TEST(DurableFiles, ReplacementWithoutFollowingReplacesThePlantedLinkNotItsTarget) {
    TempDir dir;
    const fs::path victim = dir / "victim";
    writeFileBytes(victim, Bytes(5, 0x77));
    fs::create_symlink(victim, dir / "state.bin");
    const Bytes data(16, 0x11);
    // An empty string means success; with followLink off, the link named state.bin is itself
    // replaced by a regular file.
    ASSERT_EQ(platform::replaceFileDurably((dir / "state.bin").string(), data, {.followLink = false}), "");
    EXPECT_EQ(readFileBytes(victim), Bytes(5, 0x77));
    EXPECT_FALSE(fs::is_symlink(dir / "state.bin"));
    EXPECT_EQ(readFileBytes(dir / "state.bin"), data);
}

TEST(DurableFiles, ReadingWithoutFollowingRefusesALink) {
    TempDir dir;
    writeFileBytes(dir / "secret", Bytes(5, 0x77));
    fs::create_symlink(dir / "secret", dir / "state.bin");
    // Reading without following returns no bytes and an error message for a link, even though the
    // file it points at is readable.
    const platform::ReadResult r = platform::readRegularFile((dir / "state.bin").string(), 0, 100, false);
    EXPECT_TRUE(r.bytes.empty());
    EXPECT_EQ(r.error, msg::kSymbolicLink);
}

// Two processes take the lock in turn; a holder that replaces the file does not let a waiter
// lock the old, replaced file.
TEST(DurableFiles, LockIsExclusiveAcrossProcessesAndFollowsAReplacement) {
    TempDir dir;
    const std::string file = (dir / "l.tbl").string();
    writeFileBytes(file, Bytes(4, 0));
    // toParent tells the parent whether the child took the lock ('L' or 'E'); toChild holds the
    // child until the parent writes to it.
    int toChild[2], toParent[2];
    ASSERT_EQ(::pipe(toChild), 0);
    ASSERT_EQ(::pipe(toParent), 0);
    const pid_t child = ::fork();
    if (child == 0) {
        std::string why;
        auto held = platform::FileLock::acquire(file, why);
        char c = held ? 'L' : 'E';
        if (::write(toParent[1], &c, 1) != 1) ::_exit(2);
        // The child blocks here while holding the lock, so the parent's short attempt below meets
        // a lock that is held.
        if (::read(toChild[0], &c, 1) != 1) ::_exit(2);  // hold until told
        const Bytes next(4, 9);
        // The child replaces the file while it still holds the lock, and then exits, which gives
        // the lock up.
        if (!platform::replaceFileDurably(file, next).empty()) ::_exit(3);
        ::_exit(0);  // the lock goes with the process
    }
    char c = 0;
    ASSERT_EQ(::read(toParent[0], &c, 1), 1);
    ASSERT_EQ(c, 'L');
    std::string why;
    // A 100 ms wait runs out while the child holds the lock, and the failure reason is expected as
    // kLockedByAnother.
    EXPECT_FALSE(platform::FileLock::acquire(file, why, std::chrono::milliseconds(100)));
    EXPECT_EQ(why, msg::kLockedByAnother);
    ASSERT_EQ(::write(toChild[1], "g", 1), 1);
    // The long wait spans the child's replacement and exit, and the lock taken must then be on the
    // file in place.
    auto mine = platform::FileLock::acquire(file, why, std::chrono::seconds(20));
    EXPECT_TRUE(mine) << why;
    int status = 0;
    ::waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    // The lock is on the file now in place, so a third party is kept out of that one.
    const pid_t probe = ::fork();
    // A third process tries for 100 ms and exits 0 only when its attempt fails, which shows the
    // parent holds the lock on the new file.
    if (probe == 0) {
        std::string w;
        ::_exit(platform::FileLock::acquire(file, w, std::chrono::milliseconds(100)) ? 1 : 0);
    }
    ::waitpid(probe, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the new file was not locked";
    // Closes all four pipe ends, so no descriptors outlive the test.
    for (int fd : {toChild[0], toChild[1], toParent[0], toParent[1]}) ::close(fd);
}

TEST(DurableFiles, LockRefusesAFifo) {
    TempDir dir;
    ASSERT_EQ(::mkfifo((dir / "f").c_str(), 0644), 0);
    std::string why;
    // A FIFO is refused as not a regular file, with the reason given in `why`.
    EXPECT_FALSE(platform::FileLock::acquire((dir / "f").string(), why));
    EXPECT_EQ(why, msg::kNotRegularFile);
}
