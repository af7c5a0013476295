/*
 * Tests three stores behind RegistryAccess: FileRegistryStore, which keeps its tree in a file;
 * MemoryRegistryStore's serialize and parse pair; and SerialCommRegistryStore, which lays a list
 * of serial ports over another store. Two FileRegistryStore objects on one path see each other's
 * changes. A save goes through a ".tmp" file beside the target and calls a sync hook on that file
 * and then its folder. A damaged file on disk makes writes fail and is left byte for byte as
 * found. The serial store asks its callback for the ports again, so later calls see changes to the
 * fixture's vector.
 */
#include <gtest/gtest.h>


#include "core/files/registry_access.h"
#include "core/files/registry_store.h"
#include "support/test_support.h"

using namespace ql480;
using ql480::test::TempDir;

namespace {

// The store file sits in a subfolder that does not exist yet. Line breaks, quotes, backslashes,
// "=" and ";" in strings must survive a reload, as must zero and line-break bytes in binary data,
// a nameless DWORD and a key with a space and no values.
TEST(FileRegistryStore, KeepsEverythingAcrossInstances) {
    TempDir dir;
    auto file = dir / "data" / "registry.dat";
    {
        FileRegistryStore store(file);
        RegistryAccess reg(store);
        ASSERT_EQ(reg.writeString("HKCU\\Software\\A", "s", "line\nbreak \"quoted\" \\ = ;"), 1);
        ASSERT_EQ(reg.writeBinary("HKCU\\Software\\A", "b", "00 0A 0D FF"), 1);
        ASSERT_EQ(reg.writeDword("HKLM\\X", "", 7), 1);
        ASSERT_NE(reg.createKey("HKCC\\Empty Key"), 0);
    }
    FileRegistryStore store(file);
    RegistryAccess reg(store);
    auto s = store.queryValue(RegRoot::CurrentUser, "Software\\A", "s", RegAccess::Read);
    ASSERT_TRUE(s);
    EXPECT_EQ(s->data, std::string("line\nbreak \"quoted\" \\ = ;") + '\0');
    EXPECT_EQ(reg.readBinary("HKCU\\Software\\A", "b", "-"), "00 0A 0D FF");
    EXPECT_EQ(reg.readDword("HKLM\\X", "", 0), 7u);
    EXPECT_TRUE(reg.keyExists("HKCC\\Empty Key"));
    // lastError stays empty after a clean load and read.
    EXPECT_TRUE(store.lastError().empty());
}

// Neither instance is rebuilt between steps, yet each reads what the other wrote. Writes from both
// end up in the one file.
TEST(FileRegistryStore, SeesChangesOfAnotherInstance) {
    TempDir dir;
    FileRegistryStore first(dir / "r.dat"), second(dir / "r.dat");
    RegistryAccess a(first), b(second);
    EXPECT_EQ(b.readString("HKCU\\K", "v", "-"), "-");
    ASSERT_EQ(a.writeString("HKCU\\K", "v", "1"), 1);
    EXPECT_EQ(b.readString("HKCU\\K", "v", "-"), "1");
    ASSERT_EQ(b.writeString("HKCU\\K", "w", "2"), 1);
    EXPECT_EQ(a.readString("HKCU\\K", "v", "-"), "1");
    EXPECT_EQ(a.readString("HKCU\\K", "w", "-"), "2");
}

// A crash between writing the temporary file and renaming it leaves the temporary file
// behind, whole or cut short; the store must read the last complete content.
TEST(FileRegistryStore, CrashLeavesTheLastGoodContent) {
    TempDir dir;
    auto file = dir / "registry.dat";
    {
        FileRegistryStore store(file);
        RegistryAccess reg(store);
        ASSERT_EQ(reg.writeString("HKCU\\K", "v", "good"), 1);
    }
    const std::string good = test::readFileText(file);

    // What the next save would have written.
    MemoryRegistryStore next;
    // MemoryRegistryStore parses the same text the file store writes. Applying the change to a
    // copy in memory gives, through serialize, the bytes a real save would have put in the
    // temporary file.
    ASSERT_TRUE(next.parse(good));
    RegistryAccess nextReg(next);
    ASSERT_EQ(nextReg.writeString("HKCU\\K", "v", "newer"), 1);
    const std::string newer = next.serialize();
    auto tmp = file;
    tmp += ".tmp";

    // The temporary file is left whole, cut in half or empty. Each time, a fresh store must read
    // the old file and leave it unchanged.
    for (std::size_t cut : {newer.size(), newer.size() / 2, std::size_t{0}}) {
        test::writeFileText(tmp, newer.substr(0, cut));
        FileRegistryStore store(file);
        RegistryAccess reg(store);
        EXPECT_EQ(reg.readString("HKCU\\K", "v", "-"), "good") << cut;
        EXPECT_EQ(test::readFileText(file), good);
    }

    // The next change replaces the stale temporary file and lands whole.
    FileRegistryStore store(file);
    RegistryAccess reg(store);
    // The next real save overwrites the leftover ".tmp" and renames it into place, so none remains
    // and both the old and the new value read back.
    ASSERT_EQ(reg.writeString("HKCU\\K", "w", "after"), 1);
    EXPECT_FALSE(std::filesystem::exists(tmp));
    FileRegistryStore again(file);
    RegistryAccess reg2(again);
    EXPECT_EQ(reg2.readString("HKCU\\K", "v", "-"), "good");
    EXPECT_EQ(reg2.readString("HKCU\\K", "w", "-"), "after");
}

TEST(FileRegistryStore, FailedSyncKeepsTheOldFile) {
    TempDir dir;
    auto file = dir / "registry.dat";
    {
        FileRegistryStore store(file);
        RegistryAccess reg(store);
        ASSERT_EQ(reg.writeString("HKCU\\K", "v", "good"), 1);
    }
    const std::string good = test::readFileText(file);
    // The second constructor argument is the sync hook. Returning false makes every save fail
    // after the temporary file is written.
    FileRegistryStore store(file, [](const std::filesystem::path&) { return false; });
    RegistryAccess reg(store);
    EXPECT_EQ(reg.writeString("HKCU\\K", "v", "lost"), 0);
    EXPECT_FALSE(store.lastError().empty());
    EXPECT_EQ(test::readFileText(file), good);
    // After the failed save the in-memory tree matches the file again, so the refused value is not
    // visible either.
    EXPECT_EQ(reg.readString("HKCU\\K", "v", "-"), "good");  // memory matches the file
}

TEST(FileRegistryStore, SyncHookSeesTheTemporaryFileThenTheFolder) {
    TempDir dir;
    auto file = dir / "registry.dat";
    std::vector<std::filesystem::path> synced;
    FileRegistryStore store(file, [&](const std::filesystem::path& p) {
        synced.push_back(p);
        return true;
    });
    // Creating the key first keeps its own saves out of the count. Clearing the list leaves only
    // the syncs of the one write being checked.
    RegistryAccess reg(store);
    ASSERT_NE(reg.createKey("HKCU\\K"), 0);
    synced.clear();
    ASSERT_EQ(reg.writeString("HKCU\\K", "v", "x"), 1);
    ASSERT_EQ(synced.size(), 2u);
    EXPECT_EQ(synced[0].filename(), "registry.dat.tmp");
    EXPECT_EQ(synced[1], dir.path());
}

TEST(FileRegistryStore, DamagedFileIsLeftAloneAndWritesFail) {
    TempDir dir;
    auto file = dir / "registry.dat";
    {
        FileRegistryStore store(file);
        RegistryAccess reg(store);
        ASSERT_EQ(reg.writeString("HKCU\\K", "v", "good"), 1);
        ASSERT_EQ(reg.writeString("HKCU\\K", "w", "more"), 1);
    }
    const std::string good = test::readFileText(file);
    // Each text is written over the good file in turn: cut short, missing its final newline,
    // foreign, or with one record changed. Every one must read as empty, refuse writes, set
    // lastError and stay on disk exactly as written.
    const std::string damaged[] = {
        good.substr(0, good.size() / 2),               // cut short
        good.substr(0, good.size() - 1),               // last newline missing
        "garbage\n",                                   // not ours
        std::string(good).replace(good.find("K 0"), 3, "K 9"),  // a changed byte
    };
    for (const auto& text : damaged) {
        test::writeFileText(file, text);
        FileRegistryStore store(file);
        RegistryAccess reg(store);
        EXPECT_EQ(reg.readString("HKCU\\K", "v", "-"), "-");
        EXPECT_EQ(reg.writeString("HKCU\\K", "v", "x"), 0);
        EXPECT_FALSE(store.lastError().empty());
        EXPECT_EQ(test::readFileText(file), text);
    }
}

// The read-only flag and a zero-length binary value under another root must come through serialize
// and parse. parse must return false for the short two-line text at the end.
TEST(MemoryRegistryStore, SerializeParseRoundTrip) {
    MemoryRegistryStore a;
    RegistryAccess reg(a);
    ASSERT_EQ(reg.writeString("HKCU\\A\\B", "x", "y"), 1);
    ASSERT_EQ(reg.writeBinary("HKUS\\C", "", ""), 1);
    a.setReadOnly(RegRoot::CurrentUser, "A", true);
    MemoryRegistryStore b;
    ASSERT_TRUE(b.parse(a.serialize()));
    // RegRoot values run from 0 to kRegRootCount minus 1, so the loop compares every root's whole
    // tree.
    for (int r = 0; r < kRegRootCount; ++r)
        EXPECT_EQ(b.rootKey(static_cast<RegRoot>(r)), a.rootKey(static_cast<RegRoot>(r)));
    EXPECT_FALSE(b.parse("QL480-REGISTRY 1\nEND 0 1\n"));
}

// --- the live serial port list ---------------------------------------------------------------

class SerialCommTest : public ::testing::Test {
protected:
    // Each pair becomes one value: the first part is the value name and the second its text. Tests
    // change this vector to stand for ports being plugged in or removed.
    std::vector<std::pair<std::string, std::string>> ports{{"\\Device\\ttyUSB0", "COM3"}, {"\\Device\\sim", "COM4"}};
    MemoryRegistryStore inner;
    // The lambda captures this and returns ports by value, so each call sees the vector as it is
    // now. inner holds everything outside the port list.
    SerialCommRegistryStore store{inner, [this] { return ports; }};
    RegistryAccess reg{store};
};

TEST_F(SerialCommTest, ListsThePresentPorts) {
    std::vector<std::string> names, values;
    EXPECT_EQ(reg.valuesOf(kSerialCommPath, names, values, -1), 2);
    EXPECT_EQ(names, (std::vector<std::string>{"\\Device\\ttyUSB0", "\\Device\\sim"}));
    EXPECT_EQ(values, (std::vector<std::string>{"COM3", "COM4"}));
    // Any spelling of the path reaches the list, and type filter 1 matches both entries, as
    // strings.
    EXPECT_EQ(reg.valuesOf("hkey_local_machine\\hardware\\devicemap\\serialcomm", names, values, 1), 2);
    EXPECT_EQ(reg.readString(kSerialCommPath, "\\Device\\sim", "-"), "COM4");
    EXPECT_EQ(countSerialPorts(reg), 2);

    // countSerialPorts follows the vector right away, with no step to refresh it.
    ports.pop_back();  // unplugged
    EXPECT_EQ(countSerialPorts(reg), 1);
    ports.clear();
    EXPECT_EQ(countSerialPorts(reg), 0);
}

// The keys on the way to the port list exist only in the overlay. Listing HKLM merges them with
// the keys in inner, and the result is ordered by name.
TEST_F(SerialCommTest, TheKeysLeadingThereAreListed) {
    std::vector<std::string> names;
    ASSERT_NE(reg.createKey("HKLM\\SOFTWARE"), 0);
    EXPECT_EQ(reg.subkeyNames("HKLM", names), 2);
    EXPECT_EQ(names, (std::vector<std::string>{"HARDWARE", "SOFTWARE"}));
    EXPECT_EQ(reg.subkeyNames("HKLM\\HARDWARE", names), 1);
    EXPECT_EQ(names, std::vector<std::string>{"DEVICEMAP"});
    EXPECT_EQ(reg.subkeyNames(kSerialCommPath, names), 0);
    EXPECT_FALSE(reg.hasSubkeys(kSerialCommPath));
    EXPECT_TRUE(reg.hasSubkeys("HKLM\\HARDWARE\\DEVICEMAP"));
    // Other keys under HARDWARE live in the store beneath.
    ASSERT_EQ(reg.writeString("HKLM\\HARDWARE\\DESCRIPTION", "a", "b"), 1);
    // DESCRIPTION lives in inner, and HARDWARE now lists it alongside the overlay's DEVICEMAP.
    EXPECT_EQ(reg.subkeyNames("HKLM\\HARDWARE", names), 2);
    EXPECT_EQ(reg.readString("HKLM\\HARDWARE\\DESCRIPTION", "a", "-"), "b");
}

// Everything that needs full or write access on the port list or the keys above it fails,
// including a .reg import. The list keeps both ports.
TEST_F(SerialCommTest, TheListIsReadOnly) {
    EXPECT_FALSE(reg.keyExists(kSerialCommPath));  // no full access
    EXPECT_EQ(reg.writeString(kSerialCommPath, "\\Device\\fake", "COM9"), 0);
    EXPECT_EQ(reg.writeDword(kSerialCommPath, "x", 1), 0);
    EXPECT_EQ(reg.deleteValue(kSerialCommPath, "\\Device\\sim"), 0);
    EXPECT_EQ(reg.deleteKey(kSerialCommPath), 0);
    EXPECT_EQ(reg.deleteKey("HKLM\\HARDWARE"), 0);
    EXPECT_EQ(reg.createKey(std::string(kSerialCommPath) + "\\Sub"), 0);
    EXPECT_EQ(reg.importRegText("REGEDIT4\r\n[HKLM\\HARDWARE\\DEVICEMAP\\SERIALCOMM]\r\n\"x\"=\"COM9\"\r\n"), 0);
    std::vector<std::string> names, values;
    EXPECT_EQ(reg.valuesOf(kSerialCommPath, names, values, -1), 2);
}

// Exporting reads the overlay like any key, with CRLF line ends and the long root name in the
// section header.
TEST_F(SerialCommTest, ExportsLikeAnyKey) {
    TempDir dir;
    ASSERT_EQ(reg.exportToRegFile(kSerialCommPath, dir / "ports.reg", true), 1);
    EXPECT_EQ(test::readFileText(dir / "ports.reg"),
              "REGEDIT4\r\n\r\n[HKEY_LOCAL_MACHINE\\HARDWARE\\DEVICEMAP\\SERIALCOMM]\r\n"
              "\"\\Device\\ttyUSB0\"=\"COM3\"\r\n\"\\Device\\sim\"=\"COM4\"\r\n\r\n");
}

// A plain store with no serial-port key gives a count of 0, not an error.
TEST(SerialCommCount, MissingKeyCountsNone) {
    MemoryRegistryStore store;
    RegistryAccess reg(store);
    EXPECT_EQ(countSerialPorts(reg), 0);
}

}  // namespace
