// The registry store under hostile imports and several writers at once.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "core/files/registry_access.h"
#include "core/files/registry_store.h"
#include "platform/files/system_files.h"
#include "support/test_support.h"

using namespace ql480;
using ql480::test::TempDir;

namespace {

// "REGEDIT4", then one key `depth` levels below HKCU with a value in it.
std::string nestedImport(std::size_t depth) {
    std::string path = "HKEY_CURRENT_USER";
    for (std::size_t i = 0; i < depth; ++i) path += "\\k";
    return "REGEDIT4\r\n[" + path + "]\r\n\"v\"=\"deep\"\r\n";
}

std::string chain(std::size_t depth) {
    std::string path;
    for (std::size_t i = 0; i < depth; ++i) path += (i ? "\\k" : "k");
    return path;
}

std::unique_ptr<FileHold> lockBeside(const std::filesystem::path& file) {
    std::string why;
    return platform::holdLockFile(file.string() + ".lock", why);
}

}  // namespace

TEST(RegistryHostile, ImportOfKeysNestedTooDeepIsRefusedAndChangesNothing) {
    for (const std::size_t depth : {std::size_t{513}, std::size_t{30000}}) {
        SCOPED_TRACE(depth);
        TempDir dir;
        FileRegistryStore store(dir / "r.dat");
        RegistryAccess reg(store);
        ASSERT_EQ(reg.writeString("HKCU\\Before", "v", "1"), 1);
        EXPECT_EQ(reg.importRegText(nestedImport(depth)), 0);
        EXPECT_EQ(reg.importRefusal(), "Line 2: the key is nested " + std::to_string(depth) +
                                           " levels deep; at most 512 are allowed. Nothing was imported.");
        EXPECT_FALSE(reg.keyExists("HKCU\\k"));
        EXPECT_EQ(reg.readString("HKCU\\Before", "v", "-"), "1");
    }
    // The deepest key allowed is imported, kept and read back.
    TempDir dir;
    {
        FileRegistryStore store(dir / "r.dat");
        RegistryAccess reg(store);
        EXPECT_EQ(reg.importRegText(nestedImport(kRegMaxKeyDepth)), 1);
        EXPECT_EQ(reg.importRefusal(), "");
    }
    FileRegistryStore again(dir / "r.dat");
    RegistryAccess reg(again);
    EXPECT_EQ(reg.readString("HKCU\\" + chain(kRegMaxKeyDepth), "v", "-"), "deep");
    EXPECT_FALSE(again.createKey(RegRoot::CurrentUser, chain(kRegMaxKeyDepth + 1)));
}

// Each key names only its own name and depth, so the file grows with the keys, not with the
// square of their depth.
TEST(RegistryHostile, StoreFileGrowsWithTheDataNotTheSquareOfTheDepth) {
    auto sizeAt = [](std::size_t depth) {
        TempDir dir;
        FileRegistryStore store(dir / "r.dat");
        EXPECT_TRUE(store.createKey(RegRoot::CurrentUser, chain(depth)));
        return std::filesystem::file_size(dir / "r.dat");
    };
    const auto small = sizeAt(100), big = sizeAt(400);
    EXPECT_LT(big, small * 5) << small << " bytes for 100 levels, " << big << " for 400";
    EXPECT_LT(big, 400u * 40u);
}

TEST(RegistryHostile, FilesOfTheEarlierFormatAreStillRead) {
    // A store with HKCU\A\B (read-only) holding v = "ok", as the earlier version wrote it: every
    // key named by its whole path, the record count and the checksum of the lines above on the last line.
    const std::string text =
        "QL480-REGISTRY 1\n"
        "K 0 x 0\nK 0 x415c42 1\nV 1 x76 x6f6b00\n"
        "K 1 x 0\nK 2 x 0\nK 3 x 0\nK 4 x 0\nK 5 x 0\nK 6 x 0\n"
        "END 9 2980290816\n";
    TempDir dir;
    test::writeFileText(dir / "r.dat", text);
    FileRegistryStore store(dir / "r.dat");
    RegistryAccess reg(store);
    EXPECT_EQ(reg.readString("HKCU\\A\\B", "v", "-"), "ok");
    EXPECT_FALSE(store.setValue(RegRoot::CurrentUser, "A\\B", RegValue{"w", kRegSz, std::string("x\0", 2)}));
    ASSERT_EQ(reg.writeString("HKCU\\A", "w", "new"), 1);  // saved in the current format
    EXPECT_EQ(test::readFileText(dir / "r.dat").rfind("QL480-REGISTRY 2\n", 0), 0u);
    FileRegistryStore again(dir / "r.dat");
    RegistryAccess reread(again);
    EXPECT_EQ(reread.readString("HKCU\\A\\B", "v", "-"), "ok");
    EXPECT_EQ(reread.readString("HKCU\\A", "w", "-"), "new");
    EXPECT_FALSE(again.setValue(RegRoot::CurrentUser, "A\\B", RegValue{"w", kRegSz, std::string("x\0", 2)}));
}

// Two processes write values into one store at once: every value arrives, and neither ever
// finds the store damaged.
TEST(RegistryHostile, TwoWritersLoseNoUpdate) {
    TempDir dir;
    const auto file = dir / "r.dat";
    constexpr int kEach = 150;
    int go[2];
    ASSERT_EQ(::pipe(go), 0);
    pid_t writers[2];
    for (int w = 0; w < 2; ++w) {
        writers[w] = ::fork();
        if (writers[w] == 0) {
            char c;
            if (::read(go[0], &c, 1) != 1) ::_exit(2);  // both start together
            FileRegistryStore store(file, {}, lockBeside);
            RegistryAccess reg(store);
            int failures = 0;
            for (int i = 0; i < kEach; ++i) {
                const std::string name = "w" + std::to_string(w) + "-" + std::to_string(i);
                if (reg.writeString("HKCU\\Shared", name, name) != 1) ++failures;
                if (!store.values(RegRoot::CurrentUser, "Shared", RegAccess::Read)) ++failures;
            }
            ::_exit(failures == 0 ? 0 : 1);
        }
    }
    ASSERT_EQ(::write(go[1], "gg", 2), 2);
    for (pid_t p : writers) {
        int status = 0;
        ::waitpid(p, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "a writer failed or saw a damaged store";
    }
    FileRegistryStore store(file);
    const auto values = store.values(RegRoot::CurrentUser, "Shared", RegAccess::Read);
    ASSERT_TRUE(values);
    EXPECT_EQ(values->size(), 2u * kEach);
    ::close(go[0]);
    ::close(go[1]);
}
