/*
 * Tests how the 2048-byte pager table files are opened and saved, and the helpers that go with
 * them. openTableFile checks size, then checksum, then model. It changes ProgramState only when a
 * file is accepted, and selectBandFromImage then sets the editor's band from image bytes.
 * saveTableFile stores the image's checksum in its last two bytes before writing. A failed save
 * leaves the existing file as it was. The tests use the real file system in temporary folders, and
 * some depend on permission bits or process file-size limits. The caption and overwrite-question
 * helpers are checked at the end.
 */
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <functional>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/files/table_file.h"
#include "core/image/band_recognition.h"
#include "core/image/default_images.h"
#include "core/messages.h"
#include "platform/files/system_files.h"
#include "support/test_support.h"
#include "core/model/pager_model.h"

using namespace ql480;
using namespace ql480::test;
namespace fs = std::filesystem;

namespace {

// Goes to the real file system, so open and save meet actual permissions, symlinks and errno
// texts.
FileSystem& files() { return platform::systemFileSystem(); }

// Recomputes the file checksum after a case edits a byte, so the file gets past the checksum test
// and reaches the model test. Bytes 0 to 2045 are summed with 16-bit wraparound, and the sum is
// stored high byte first: a sum of 0x1234 puts 0x12 at 2046 and 0x34 at 2047.
void restoreChecksum(Bytes& b) {
    std::uint16_t s = 0;
    for (int i = 0; i < 2046; ++i) s = static_cast<std::uint16_t>(s + b[static_cast<std::size_t>(i)]);
    b[2046] = static_cast<std::uint8_t>(s >> 8);
    b[2047] = static_cast<std::uint8_t>(s & 0xFF);
}

// A state that differs from anything a file could bring, to see whether Open touched it.
ProgramState markedState() {
    // Each marked field can be checked after a refused open to prove nothing was replaced.
    ProgramState s{model::ql480Model()};
    s.image = PagerImage(2048);
    s.image[0] = 0x5A;
    s.editor.band = 1;
    s.editor.channelStep = 1;
    s.tablePath = "/before";
    return s;
}

// Root passes write checks regardless of mode bits, so a read-only folder only blocks saves for
// other users.
bool folderIsEnforced(const fs::path& dir) {
    // Root ignores permission bits; tests that rely on them are skipped there.
    return ::geteuid() != 0 && ::access(dir.c_str(), W_OK) != 0;
}

}  // namespace

// The content is built by a function, so each case gets a fresh copy of the valid file to change.
struct OpenCase {
    const char* name;
    std::function<Bytes()> content;
    bool ignoreFileCheck;
    std::string expected;  // "" = accepted; "MODEL" = the model-test message with the file's path
};

// The cases show the order of the tests. 2047 bytes of 0x11 would also fail the checksum, yet the
// size message wins. A model byte changed without restoring the checksum gives the checksum
// message. An all-zero file sums to zero and so passes the checksum, failing only on the model.
TEST(TableFileOpen, TestsRunInOrderWithExactMessages) {
    const std::string size(msg::kFileSize), sum(msg::kFileChecksum);
    const OpenCase cases[] = {
        {"valid", [] { return validTableFile(); }, false, ""},
        {"2047 bytes", [] { Bytes b = validTableFile(); b.pop_back(); return b; }, false, size},
        {"2049 bytes", [] { Bytes b = validTableFile(); b.push_back(0); return b; }, false, size},
        {"empty", [] { return Bytes{}; }, false, size},
        {"size before checksum and model", [] { return Bytes(2047, 0x11); }, false, size},
        {"one byte changed", [] { Bytes b = validTableFile(); b[0x123] ^= 1; return b; }, false, sum},
        {"first byte changed", [] { Bytes b = validTableFile(); b[0] ^= 0x80; return b; }, false, sum},
        {"byte 2045 changed", [] { Bytes b = validTableFile(); b[2045] ^= 4; return b; }, false, sum},
        {"checksum high byte", [] { Bytes b = validTableFile(); b[2046] ^= 1; return b; }, false, sum},
        {"checksum low byte", [] { Bytes b = validTableFile(); b[2047] ^= 1; return b; }, false, sum},
        {"checksum before model", [] { Bytes b = validTableFile(); b[0x3E1] = 'q'; return b; }, false, sum},
        {"all zero passes checksum, fails model", [] { return Bytes(2048, 0); }, false, "MODEL"},
        {"model in lower case", [] { Bytes b = validTableFile(); for (int i = 0; i < 2; ++i) b[0x3E1 + i] = "ql"[i];
                                     restoreChecksum(b); return b; }, false, "MODEL"},
        {"model last letter", [] { Bytes b = validTableFile(); b[0x3E5] = '1'; restoreChecksum(b); return b; }, false,
         "MODEL"},
        {"rest of identity is free", [] { Bytes b = validTableFile(); b[0x3E6] = 'X'; b[0x3EE] = 0; restoreChecksum(b);
                                          return b; }, false, ""},
        // IgnoreFileCheck skips size and checksum, never the model test.
        {"ignore: 2049 bytes", [] { Bytes b = validTableFile(); b.push_back(0x77); return b; }, true, ""},
        {"ignore: changed byte", [] { Bytes b = validTableFile(); b[0x10] ^= 1; return b; }, true, ""},
        {"ignore: short file", [] { Bytes b = validTableFile(); b.resize(1000); return b; }, true, ""},
        {"ignore: file ends inside model", [] { Bytes b = validTableFile(); b.resize(995); return b; }, true, "MODEL"},
        {"ignore: bad model", [] { Bytes b = validTableFile(); b[0x3E1] = 'q'; return b; }, true, "MODEL"},
    };
    // Each case gets its own folder and a marked state with the case's ignoreFileCheck setting.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const fs::path file = dir / "t.tbl";
        writeFileBytes(file, c.content());
        ProgramState s = markedState();
        s.settings.ignoreFileCheck = c.ignoreFileCheck;
        const PagerImage before = s.image;
        Outcome o = openTableFile(s, file.string(), files());
        // "MODEL" is swapped for the real message, which holds this case's file path.
        const std::string expected = c.expected == "MODEL" ? badFormatMessage(file.string()) : c.expected;
        EXPECT_EQ(o.ok, expected.empty());
        EXPECT_EQ(o.message, expected);
        EXPECT_EQ(o.icon, Icon::None);
        // A refused file changes nothing, not even the current file name (Save would
        // otherwise overwrite the refused file); an accepted one becomes the current file.
        EXPECT_EQ(s.tablePath, o.ok ? file.string() : "/before");
        // A refused file must leave the image and the selected band untouched.
        if (!o.ok) {
            EXPECT_EQ(s.image, before);
            EXPECT_EQ(s.editor.band, 1);
        }
    }
}

// A file name relative to the working folder still yields the full path in the message. The
// working folder is put back straight after the call, so later tests run where they started.
TEST(TableFileOpen, ModelMessageCarriesTheFullPath) {
    TempDir dir;
    writeFileBytes(dir / "zero.tbl", Bytes(2048, 0));
    const fs::path old = fs::current_path();
    fs::current_path(dir.path());
    ProgramState s{model::ql480Model()};
    Outcome o = openTableFile(s, "zero.tbl", files());
    fs::current_path(old);
    EXPECT_EQ(o.message, "The [" + (dir / "zero.tbl").string() + "] is not correct format, the file will discard !");
}

// 0x8D at 0x65 selects band 0, as in the band table below. The old-size image is replaced by the
// full 2048 bytes read, and events are not left suppressed.
TEST(TableFileOpen, AcceptedFileReplacesImageAndSelectsBand) {
    TempDir dir;
    Bytes b = validTableFile();
    b[0x65] = 0x8D;  // base frequency in the 929 MHz band
    restoreChecksum(b);
    writeFileBytes(dir / "a.tbl", b);
    ProgramState s = markedState();
    s.image = PagerImage(model::ql480Model().oldSize);  // an old-format image is replaced by a full one
    ASSERT_TRUE(openTableFile(s, (dir / "a.tbl").string(), files()));
    EXPECT_EQ(s.image.bytes(), b);
    EXPECT_EQ(s.editor.band, 0);
    EXPECT_FALSE(s.editor.suppressEvents);
}

// With checks ignored, a short file fills the start of a 2048-byte image and the rest stays zero.
// A long file supplies only its first 2048 bytes.
TEST(TableFileOpen, IgnoreFileCheckShortFileLeavesZeroTailLongFileIgnoresRest) {
    TempDir dir;
    Bytes b = validTableFile();
    Bytes shortFile(b.begin(), b.begin() + 1200);
    writeFileBytes(dir / "short.tbl", shortFile);
    Bytes longFile = b;
    longFile.insert(longFile.end(), 3000, 0xEE);
    writeFileBytes(dir / "long.tbl", longFile);

    ProgramState s{model::ql480Model()};
    s.settings.ignoreFileCheck = true;
    ASSERT_TRUE(openTableFile(s, (dir / "short.tbl").string(), files()));
    ASSERT_EQ(s.image.size(), 2048);
    for (int a = 0; a < 1200; ++a) ASSERT_EQ(s.image[a], b[static_cast<std::size_t>(a)]);
    for (int a = 1200; a < 2048; ++a) ASSERT_EQ(s.image[a], 0) << a;

    ASSERT_TRUE(openTableFile(s, (dir / "long.tbl").string(), files()));
    EXPECT_EQ(s.image.bytes(), b);
}

// A missing file gives the fixed not-exist message and changes nothing in the state.
TEST(TableFileOpen, MissingFileIsNotExistAndChangesNothing) {
    TempDir dir;
    ProgramState s = markedState();
    const PagerImage before = s.image;
    Outcome o = openTableFile(s, (dir / "none.tbl").string(), files());
    EXPECT_FALSE(o.ok);
    EXPECT_EQ(o.message, msg::kFileNotExist);
    EXPECT_EQ(s.tablePath, "/before");
    EXPECT_EQ(s.image, before);
}

// A folder named like a table file cannot be read, and the message names it. The root skip comes
// after that first part, so the folder case runs for every user.
TEST(TableFileOpen, UnreadableFileIsReportedNotSilent) {
    TempDir dir;
    fs::create_directory(dir / "folder.tbl");
    ProgramState s = markedState();
    Outcome o = openTableFile(s, (dir / "folder.tbl").string(), files());
    EXPECT_FALSE(o.ok);
    EXPECT_NE(o.message.find("cannot be read"), std::string::npos) << o.message;
    EXPECT_NE(o.message.find("folder.tbl"), std::string::npos);
    EXPECT_EQ(s.image[0], 0x5A);
    EXPECT_EQ(s.tablePath, "/before");

    writeFileBytes(dir / "locked.tbl", validTableFile());
    fs::permissions(dir / "locked.tbl", fs::perms::none);
    if (::geteuid() == 0) GTEST_SKIP() << "root reads files whatever their permissions";
    o = openTableFile(s, (dir / "locked.tbl").string(), files());
    EXPECT_FALSE(o.ok);
    EXPECT_NE(o.message.find("Permission denied"), std::string::npos) << o.message;
}

// openTableBytes applies the same tests to a buffer. "mem" stands where a path would appear in
// messages.
TEST(TableFileOpen, BufferOpenMatchesFileOpen) {
    ProgramState s{model::ql480Model()};
    Bytes b = validTableFile();
    EXPECT_TRUE(openTableBytes(s, b, "mem"));
    b[5] ^= 1;
    EXPECT_EQ(openTableBytes(s, b, "mem").message, msg::kFileChecksum);
}

// One row for selectBandFromImage: the two-byte value written at 0x0C, byte 0x65, byte 0x0E, then
// the band, step and step visibility expected.
struct BandCase {
    int increment;      // 0x0C..0x0D
    std::uint8_t b65;   // band base frequency, second byte
    std::uint8_t b0e;   // channel spacing kHz
    int band, step;     // expected; -1 = unchanged
    bool visible;
};

// In these rows, an increment of 0, or of 128 and above, gives band 3 whatever byte 0x65 holds.
// For increments from 1 to 127, byte 0x65 picks the band. Only band 2 sets the channel step from
// byte 0x0E (5 gives 0, 6 gives 1, 25 and 0 give 2) and makes it visible.
TEST(BandRecognition, Table) {
    const BandCase cases[] = {
        {2, 0x14, 5, 2, 0, true},    {2, 0x14, 6, 2, 1, true},    {2, 0x14, 25, 2, 2, true},
        {1, 0x1F, 0, 2, 2, true},    {127, 0x10, 5, 2, 0, true},  {2, 0x8D, 5, 0, -1, false},
        {2, 0x3A, 5, 1, -1, false},  {2, 0x45, 6, 1, -1, false},  {0, 0x14, 5, 3, -1, false},
        {128, 0x14, 5, 3, -1, false}, {0x100, 0x14, 5, 3, -1, false}, {0xFFFF, 0x8D, 5, 3, -1, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("increment " + std::to_string(c.increment) + " byte65 " + std::to_string(c.b65));
        ProgramState s{model::ql480Model()};
        s.image = buildDefaultImage();
        // setBE writes the increment high byte first over 0x0C and 0x0D, so 0x100 puts 01 00
        // there.
        s.image.setBE(0x0C, 2, static_cast<std::uint32_t>(c.increment));
        s.image[0x65] = c.b65;
        s.image[0x0E] = c.b0e;
        // Starts at 0 when band 1 is expected and at 1 otherwise, so a call that did nothing
        // cannot pass.
        s.editor.band = 1 - (c.band == 1);  // something else than expected
        s.editor.channelStep = 1;
        s.editor.channelStepVisible = false;
        selectBandFromImage(s);
        EXPECT_EQ(s.editor.band, c.band);
        EXPECT_EQ(s.editor.channelStep, c.step < 0 ? 1 : c.step);
        EXPECT_EQ(s.editor.channelStepVisible, c.visible);
        EXPECT_FALSE(s.editor.suppressEvents);
    }
}

// The nibbles left out of this list, 1, 3, 4 and 8, are the high nibbles of the 0x65 values that
// pick a band in the table above. Any other value leaves all three selectors as they were.
TEST(BandRecognition, UnknownNibbleLeavesSelectorsUnchanged) {
    for (int nibble : {0, 2, 5, 6, 7, 9, 10, 11, 12, 13, 14, 15}) {
        ProgramState s{model::ql480Model()};
        s.image = buildDefaultImage();
        s.image[0x65] = static_cast<std::uint8_t>(nibble << 4);
        s.editor.band = 3;
        s.editor.channelStep = 2;
        s.editor.channelStepVisible = false;
        selectBandFromImage(s);
        EXPECT_EQ(s.editor.band, 3) << nibble;
        EXPECT_EQ(s.editor.channelStep, 2);
        EXPECT_FALSE(s.editor.channelStepVisible);
    }
}

// The save writes the checksum into the in-memory image as well, so memory and file match byte for
// byte. The saved path becomes the current file.
TEST(TableFileSave, WritesChecksumAndReopens) {
    TempDir dir;
    ProgramState s{model::ql480Model()};
    s.image = buildDefaultImage();
    const fs::path file = dir / "s.tbl";
    ASSERT_TRUE(saveTableFile(s, file.string(), files()));
    EXPECT_EQ(s.tablePath, file.string());
    const Bytes written = readFileBytes(file);
    ASSERT_EQ(written.size(), 2048u);
    EXPECT_EQ(written, s.image.bytes());  // the checksum is also in memory
    const std::uint16_t sum = model::ql480Model().fileChecksum(s.image);
    EXPECT_EQ(written[2046], sum >> 8);
    EXPECT_EQ(written[2047], sum & 0xFF);
    ProgramState t{model::ql480Model()};
    EXPECT_TRUE(openTableFile(t, file.string(), files()));
    EXPECT_EQ(t.image, s.image);
    // No temporary file is left beside it.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);
}

// A longer existing file ends up exactly 2048 bytes long and keeps its permission bits.
TEST(TableFileSave, OntoLongerFileLeavesExactly2048Bytes) {
    TempDir dir;
    const fs::path file = dir / "big.tbl";
    writeFileBytes(file, Bytes(10000, 0xAB));
    fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    ProgramState s{model::ql480Model()};
    s.image = buildDefaultImage();
    ASSERT_TRUE(saveTableFile(s, file.string(), files()));
    EXPECT_EQ(fs::file_size(file), 2048u);
    EXPECT_EQ(fs::status(file).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    ProgramState t{model::ql480Model()};
    EXPECT_TRUE(openTableFile(t, file.string(), files()));
}

// Saving through a link rewrites the file it points to and leaves the link a link.
TEST(TableFileSave, FollowsASymbolicLink) {
    TempDir dir;
    writeFileBytes(dir / "real.tbl", Bytes(3, 1));
    fs::create_symlink(dir / "real.tbl", dir / "link.tbl");
    ProgramState s{model::ql480Model()};
    s.image = buildDefaultImage();
    ASSERT_TRUE(saveTableFile(s, (dir / "link.tbl").string(), files()));
    EXPECT_TRUE(fs::is_symlink(dir / "link.tbl"));
    EXPECT_EQ(fs::file_size(dir / "real.tbl"), 2048u);
}

// An image of the old size is refused before anything is written. That holds for an existing file
// and for a new name, which is never created, and the image's checksum bytes and the current path
// stay as they were.
TEST(TableFileSave, OldFormatImageIsRefusedWithMessage) {
    TempDir dir;
    const fs::path file = dir / "keep.tbl";
    const Bytes old = validTableFile();
    writeFileBytes(file, old);
    ProgramState s{model::ql480Model()};
    s.image = PagerImage(model::ql480Model().oldSize);
    s.image[5] = 9;
    const PagerImage before = s.image;
    Outcome o = saveTableFile(s, file.string(), files());
    EXPECT_FALSE(o.ok);
    EXPECT_NE(o.message.find("2016 bytes"), std::string::npos) << o.message;
    EXPECT_EQ(s.image, before);            // checksum bytes not touched
    EXPECT_EQ(readFileBytes(file), old);   // existing file untouched
    EXPECT_EQ(s.tablePath, "");            // nor the current file name
    Outcome none = saveTableFile(s, (dir / "new.tbl").string(), files());
    EXPECT_FALSE(none.ok);
    EXPECT_FALSE(fs::exists(dir / "new.tbl"));
}

// The file-size limit makes the write fail partway through. SIGXFSZ is ignored so the process gets
// a write error instead of being killed. Both are restored before any check, so a failing check
// cannot leave the limit on for later tests.
TEST(TableFileSave, FailureHalfWayLeavesExistingFileUntouched) {
    TempDir dir;
    const fs::path file = dir / "keep.tbl";
    const Bytes old(3000, 0x42);
    writeFileBytes(file, old);
    ProgramState s{model::ql480Model()};
    s.image = buildDefaultImage();

    // Let the process write at most 1000 bytes per file: the save fails in the middle.
    rlimit saved{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved;
    small.rlim_cur = 1000;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    Outcome o = saveTableFile(s, file.string(), files());
    ::setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, oldHandler);

    EXPECT_FALSE(o.ok);
    EXPECT_NE(o.message.find("cannot be written"), std::string::npos) << o.message;
    EXPECT_EQ(readFileBytes(file), old);
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1)
        << "temporary file left behind";
}

// The errno text reaches the message. The current path is kept, so the next Save still goes to the
// file it named before.
TEST(TableFileSave, MissingFolderIsReported) {
    TempDir dir;
    ProgramState s{model::ql480Model()};
    s.image = buildDefaultImage();
    s.tablePath = "/before";
    Outcome o = saveTableFile(s, (dir / "no" / "such" / "x.tbl").string(), files());
    EXPECT_FALSE(o.ok);
    EXPECT_NE(o.message.find("No such file or directory"), std::string::npos) << o.message;
    EXPECT_EQ(s.tablePath, "/before");  // the next Save still goes to the current file
}

// Removing write access to the folder must make the save fail while the existing file inside stays
// as it was.
TEST(TableFileSave, ReadOnlyFolderKeepsExistingFile) {
    TempDir dir;
    const fs::path sub = dir / "ro";
    fs::create_directory(sub);
    const Bytes old = validTableFile();
    writeFileBytes(sub / "keep.tbl", old);
    fs::permissions(sub, fs::perms::owner_read | fs::perms::owner_exec);
    if (!folderIsEnforced(sub)) {
        fs::permissions(sub, fs::perms::owner_all);
        GTEST_SKIP() << "permission bits are not enforced for this user";
    }
    ProgramState s{model::ql480Model()};
    s.image = buildDefaultImage();
    s.image[0x2E] = 3;
    Outcome o = saveTableFile(s, (sub / "keep.tbl").string(), files());
    // Write access is given back before the checks, so a failing check does not leave the folder
    // unwritable.
    fs::permissions(sub, fs::perms::owner_all);
    EXPECT_FALSE(o.ok);
    EXPECT_NE(o.message.find("Permission denied"), std::string::npos) << o.message;
    EXPECT_EQ(readFileBytes(sub / "keep.tbl"), old);
}

// Everything from the first "[" onward is replaced by the bracketed path. A caption with no "["
// gets " - [path]" appended. So "X [a] [b]" becomes "X [p]".
TEST(TableFileCaption, PathReplacesTextAfterFirstBracket) {
    const std::string c0 = "QL480 Pager Programmer V5.5";
    const std::string c1 = captionWithPath(c0, "/a/one.tbl");
    EXPECT_EQ(c1, "QL480 Pager Programmer V5.5 - [/a/one.tbl]");
    EXPECT_EQ(captionWithPath(c1, "/b/two.tbl"), "QL480 Pager Programmer V5.5 - [/b/two.tbl]");
    EXPECT_EQ(captionWithPath("X [a] [b]", "p"), "X [p]");
}

// An empty path removes the bracketed part. The " - " in front of it goes too when present, but a
// caption without it keeps the space before "[", as "X [a]" becoming "X " shows.
TEST(TableFileCaption, NoPathTakesThePathAway) {
    EXPECT_EQ(captionWithPath("QL480 Pager Programmer V5.5 - [/a/one.tbl]", ""), "QL480 Pager Programmer V5.5");
    EXPECT_EQ(captionWithPath("QL480 Pager Programmer V5.5", ""), "QL480 Pager Programmer V5.5");
    EXPECT_EQ(captionWithPath("X [a]", ""), "X ");
}

// The question is the fixed text from the messages module.
TEST(TableFileMessages, OverwriteQuestion) {
    EXPECT_EQ(overwriteQuestion(), msg::kOverwriteQuestion);
}
