/*
 * Checks RegistryAccess, the layer that takes text paths such as "HKCU\\Software\\X" and turns
 * them into calls on a registry store, using an in-memory MemoryRegistryStore so that nothing
 * touches disk. Path splitting and the hex helpers are static functions, so they are tested as
 * plain tables. The fixture tests drive key, value and enumeration calls through paths. Some of
 * them read the raw value back with store.queryValue to see how it was encoded. Failure shows as 0
 * from write and delete calls, -1 from enumerations of a key that cannot be opened, and the
 * caller's default from read calls.
 */
#include <gtest/gtest.h>

#include "core/files/registry_access.h"
#include "core/files/registry_store.h"

using namespace ql480;

namespace {

// One row of the split table: the input path, the root it should yield (nullopt when no root is
// recognised) and the sub-key left after the first backslash.
struct PathCase {
    const char* path;
    std::optional<RegRoot> root;
    const char* subKey;
};

// Root names match in short or long form and in any case. With a backslash, the part before it is
// tried. For example, "HKCUSTOM\\Software" splits into "HKCUSTOM" and "Software", and its first
// four letters, HKCU, pick CurrentUser. Without a backslash the whole text must be a root name, so
// "HKLMX" is refused. The sub-key is still cut after the first backslash when the root fails, as
// "Software\\X" giving "X" shows.
TEST(RegistryPath, SplitTable) {
    const PathCase cases[] = {
        {"HKCU\\Software\\X", RegRoot::CurrentUser, "Software\\X"},
        {"hkcu\\Software\\X", RegRoot::CurrentUser, "Software\\X"},
        {"HKEY_CURRENT_USER\\Software\\X", RegRoot::CurrentUser, "Software\\X"},
        {"hkey_current_user\\Software\\X", RegRoot::CurrentUser, "Software\\X"},
        {"HKEY_LOCAL_MACHINE\\HARDWARE", RegRoot::LocalMachine, "HARDWARE"},
        {"HKEY_CLASSES_ROOT\\.tbl", RegRoot::ClassesRoot, ".tbl"},
        {"HKEY_USERS\\.DEFAULT", RegRoot::Users, ".DEFAULT"},
        {"HKEY_PERFORMANCE_DATA\\a", RegRoot::PerformanceData, "a"},
        {"HKEY_DYN_DATA\\a", RegRoot::DynData, "a"},
        {"HKEY_CURRENT_CONFIG\\a", RegRoot::CurrentConfig, "a"},
        {"HKUS\\x\\y", RegRoot::Users, "x\\y"},
        {"HKCC\\x", RegRoot::CurrentConfig, "x"},
        // no "\": the root key itself
        {"HKLM", RegRoot::LocalMachine, ""},
        {"hklm", RegRoot::LocalMachine, ""},
        {"HKEY_LOCAL_MACHINE", RegRoot::LocalMachine, ""},
        {"HKLM\\", RegRoot::LocalMachine, ""},
        // the root is the first four characters when there is a "\"
        {"HKCUSTOM\\Software", RegRoot::CurrentUser, "Software"},
        {"HKC\\Software", std::nullopt, "Software"},
        {"HKXX\\Software", std::nullopt, "Software"},
        {"XHKCU\\Software", std::nullopt, "Software"},
        {"HKLMX", std::nullopt, ""},
        {"", std::nullopt, ""},
        {"Software\\X", std::nullopt, "X"},
        // a sub-key that contains a root's long name keeps it
        {"HKCU\\HKEY_LOCAL_MACHINE\\x", RegRoot::CurrentUser, "HKEY_LOCAL_MACHINE\\x"},
    };
    for (const auto& c : cases) {
        // Streaming c.path names the failing row, since one loop checks every case.
        auto k = RegistryAccess::splitKeyPath(c.path);
        EXPECT_EQ(k.root, c.root) << c.path;
        EXPECT_EQ(k.subKey, c.subKey) << c.path;
    }
}

// store is declared before reg, so it is built first and is alive when reg is constructed from it.
// Tests also reach store directly to change flags or inspect raw values behind reg.
class RegistryAccessTest : public ::testing::Test {
protected:
    MemoryRegistryStore store;
    RegistryAccess reg{store};
};

// Root, key and value names all match regardless of case. The same sub-key under a different root
// is a separate key, so the HKLM read falls back to the default.
TEST_F(RegistryAccessTest, SpellingsOfOnePathAddressTheSameKey) {
    ASSERT_EQ(reg.writeString("hkcu\\Software\\X", "a", "1"), 1);
    EXPECT_EQ(reg.readString("HKCU\\Software\\X", "a", "-"), "1");
    EXPECT_EQ(reg.readString("HKEY_CURRENT_USER\\software\\x", "A", "-"), "1");
    EXPECT_EQ(reg.readString("HKLM\\Software\\X", "a", "-"), "-");
}

// Each call on a path whose root is unknown returns its own failure value: 0, false, -1 or the
// default passed in.
TEST_F(RegistryAccessTest, UnknownRootFailsEveryOperation) {
    const std::string p = "HKXX\\Software";
    std::vector<std::string> names{"kept"}, values;
    EXPECT_EQ(reg.createKey(p), 0);
    EXPECT_EQ(reg.deleteKey(p), 0);
    EXPECT_FALSE(reg.keyExists(p));
    EXPECT_EQ(reg.subkeyNames(p, names), -1);
    EXPECT_FALSE(reg.hasSubkeys(p));
    EXPECT_EQ(reg.writeString(p, "a", "b"), 0);
    EXPECT_EQ(reg.readString(p, "a", "def"), "def");
    EXPECT_EQ(reg.writeDword(p, "a", 1), 0u);
    EXPECT_EQ(reg.readDword(p, "a", 7), 7u);
    EXPECT_EQ(reg.writeBinary(p, "a", "41"), 0);
    EXPECT_EQ(reg.readBinary(p, "a", "def"), "def");
    EXPECT_EQ(reg.deleteValue(p, "a"), 0);
    EXPECT_FALSE(reg.valueExists(p, "a"));
    names = {"kept"};
    EXPECT_EQ(reg.valuesOf(p, names, values, -1), -1);
    // A failed listing leaves the caller's names vector as it was.
    EXPECT_EQ(names, std::vector<std::string>{"kept"});
    EXPECT_EQ(values, std::vector<std::string>{""});
}

// createKey returns nonzero both when it creates a key and when it only opens one that is already
// there.
TEST_F(RegistryAccessTest, KeysCreateEnumerateAndDelete) {
    EXPECT_FALSE(reg.keyExists("HKCU\\A"));
    EXPECT_NE(reg.createKey("HKCU\\A\\B\\C"), 0);  // missing parents too
    EXPECT_NE(reg.createKey("HKCU\\A\\B\\C"), 0);  // present: opened
    EXPECT_NE(reg.createKey("HKCU\\A\\a2"), 0);
    EXPECT_TRUE(reg.keyExists("HKCU\\A\\B"));
    EXPECT_TRUE(reg.hasSubkeys("HKCU\\A"));
    EXPECT_FALSE(reg.hasSubkeys("HKCU\\A\\B\\C"));
    EXPECT_FALSE(reg.hasSubkeys("HKCU\\Missing"));

    std::vector<std::string> names{"old"};
    EXPECT_EQ(reg.subkeyNames("HKCU\\A", names), 2);
    // The listing replaces the old contents and is ordered without regard to case. "a2" comes
    // before "B" even though it was created later and 'a' sorts after 'B' in plain byte order.
    EXPECT_EQ(names, (std::vector<std::string>{"a2", "B"}));
    EXPECT_EQ(reg.subkeyNames("HKCU\\A\\B\\C", names), 0);
    EXPECT_TRUE(names.empty());
    EXPECT_EQ(reg.subkeyNames("HKCU\\Missing", names), -1);
    // HKCU holds only the "A" key made above.
    EXPECT_EQ(reg.subkeyNames("HKCU", names), 1);

    EXPECT_NE(reg.deleteKey("HKCU\\A\\B"), 0);  // with everything under it
    EXPECT_FALSE(reg.keyExists("HKCU\\A\\B\\C"));
    EXPECT_TRUE(reg.keyExists("HKCU\\A\\a2"));
    EXPECT_EQ(reg.deleteKey("HKCU\\A\\B"), 0);  // already gone
    // Deleting a root fails and leaves it in place.
    EXPECT_EQ(reg.deleteKey("HKCU"), 0);        // a root key cannot be deleted
    EXPECT_TRUE(reg.keyExists("HKCU"));
}

// The read-only mark is set on the store itself, below RegistryAccess. Operations that ask for
// full or write access then fail, and those that only read still succeed.
TEST_F(RegistryAccessTest, AccessRights) {
    ASSERT_NE(reg.createKey("HKLM\\Locked"), 0);
    ASSERT_EQ(reg.writeString("HKLM\\Locked", "v", "text"), 1);
    // setReadOnly takes the path relative to the root, without the "HKLM\\" prefix.
    ASSERT_TRUE(store.setReadOnly(RegRoot::LocalMachine, "Locked", true));

    // Full access is refused, so the key counts as absent and cannot be deleted.
    EXPECT_FALSE(reg.keyExists("HKLM\\Locked"));
    EXPECT_EQ(reg.deleteKey("HKLM\\Locked"), 0);
    // Write access is refused.
    EXPECT_EQ(reg.writeString("HKLM\\Locked", "v", "new"), 0);
    EXPECT_EQ(reg.writeDword("HKLM\\Locked", "d", 1), 0);
    EXPECT_EQ(reg.deleteValue("HKLM\\Locked", "v"), 0);
    // Reads and enumerations still work.
    EXPECT_EQ(reg.readString("HKLM\\Locked", "v", "-"), "text");
    EXPECT_TRUE(reg.valueExists("HKLM\\Locked", "v"));
    std::vector<std::string> names, values;
    EXPECT_EQ(reg.valuesOf("HKLM\\Locked", names, values), 1);
    EXPECT_EQ(reg.subkeyNames("HKLM\\Locked", names), 0);
}

// The flag decides whether writes may create the key they write into. It only matters for keys
// that do not exist yet.
TEST_F(RegistryAccessTest, CreateKeyIfDoesntExists) {
    EXPECT_TRUE(reg.createsMissingKeys());  // on at creation
    reg.setCreatesMissingKeys(false);
    // All three write kinds fail on a missing key while the flag is off, and none of them creates
    // the key.
    EXPECT_EQ(reg.writeString("HKCU\\New", "a", "b"), 0);
    EXPECT_EQ(reg.writeDword("HKCU\\New", "a", 1), 0);
    EXPECT_EQ(reg.writeBinary("HKCU\\New", "a", "41"), 0);
    EXPECT_FALSE(reg.keyExists("HKCU\\New"));
    reg.setCreatesMissingKeys(true);
    EXPECT_EQ(reg.writeString("HKCU\\New\\Deep", "a", "b"), 1);
    EXPECT_TRUE(reg.keyExists("HKCU\\New\\Deep"));
    reg.setCreatesMissingKeys(false);
    // Writing into an existing key succeeds even with the flag off.
    EXPECT_EQ(reg.writeString("HKCU\\New\\Deep", "c", "d"), 1);  // the key exists now
}

// A string is stored with the terminating zero it was given. Leading and trailing blanks are kept
// in the store and dropped only on reading.
TEST_F(RegistryAccessTest, StringValues) {
    ASSERT_EQ(reg.writeString("HKCU\\S", "name", "  padded text  "), 1);
    EXPECT_EQ(reg.readString("HKCU\\S", "name", "-"), "padded text");  // blanks trimmed
    auto raw = store.queryValue(RegRoot::CurrentUser, "S", "name", RegAccess::Read);
    ASSERT_TRUE(raw);
    EXPECT_EQ(raw->type, kRegSz);
    EXPECT_EQ(raw->data, std::string("  padded text  ") + '\0');  // terminating zero stored

    // "@" is the default value for writeString; the empty name reads it.
    ASSERT_EQ(reg.writeString("HKCU\\S", "@", "dflt"), 1);
    EXPECT_EQ(reg.readString("HKCU\\S", "", "-"), "dflt");
    // "@" is only a spelling for the default value when writing. As a value name it does not
    // exist.
    EXPECT_FALSE(reg.valueExists("HKCU\\S", "@"));
    EXPECT_TRUE(reg.valueExists("HKCU\\S", ""));

    // Empty text, missing value, too long for the read buffer.
    ASSERT_EQ(reg.writeString("HKCU\\S", "empty", ""), 1);
    EXPECT_EQ(reg.readString("HKCU\\S", "empty", "-"), "");
    EXPECT_EQ(reg.readString("HKCU\\S", "missing", "-"), "-");
    // The read limit falls between these two values. 253 characters plus the stored zero make 254
    // bytes, which read back. One more character makes the read fall back to the default.
    ASSERT_EQ(reg.writeString("HKCU\\S", "fits", std::string(253, 'x')), 1);
    EXPECT_EQ(reg.readString("HKCU\\S", "fits", "-"), std::string(253, 'x'));
    ASSERT_EQ(reg.writeString("HKCU\\S", "long", std::string(254, 'x')), 1);
    EXPECT_EQ(reg.readString("HKCU\\S", "long", "-"), "-");

    // Replacing a value keeps one value.
    ASSERT_EQ(reg.writeString("HKCU\\S", "NAME", "again"), 1);
    EXPECT_EQ(reg.readString("HKCU\\S", "name", "-"), "again");
}

// A DWORD is stored as four bytes, lowest first. 0x12345678 is kept as 78 56 34 12.
TEST_F(RegistryAccessTest, DwordValues) {
    ASSERT_EQ(reg.writeDword("HKCU\\D", "n", 0x12345678u), 1);
    EXPECT_EQ(reg.readDword("HKCU\\D", "n", 0), 0x12345678u);
    auto raw = store.queryValue(RegRoot::CurrentUser, "D", "n", RegAccess::Read);
    ASSERT_TRUE(raw);
    EXPECT_EQ(raw->type, kRegDword);
    EXPECT_EQ(raw->data, std::string("\x78\x56\x34\x12", 4));
    ASSERT_EQ(reg.writeDword("HKCU\\D", "max", 0xFFFFFFFFu), 1);
    EXPECT_EQ(reg.readDword("HKCU\\D", "max", 0), 0xFFFFFFFFu);
    EXPECT_EQ(reg.readDword("HKCU\\D", "missing", 42), 42u);
    EXPECT_EQ(reg.readDword("HKCU\\Nope", "n", 43), 43u);
    ASSERT_EQ(reg.writeString("HKCU\\D", "text", "a long string"), 1);
    // Reading a value as a DWORD falls back to the default when its data is not four bytes long.
    // This string is 13 characters plus a zero.
    EXPECT_EQ(reg.readDword("HKCU\\D", "text", 44), 44u);  // does not fit 4 bytes
}

// writeBinary parses hex text into bytes, so "41 42 0a" is stored as the three bytes "AB\n".
// readBinary gives upper-case pairs separated by single spaces, with no trailing space.
TEST_F(RegistryAccessTest, BinaryValues) {
    ASSERT_EQ(reg.writeBinary("HKCU\\B", "b", "41 42 0a"), 1);
    EXPECT_EQ(reg.readBinary("HKCU\\B", "b", "-"), "41 42 0A");
    auto raw = store.queryValue(RegRoot::CurrentUser, "B", "b", RegAccess::Read);
    ASSERT_TRUE(raw);
    EXPECT_EQ(raw->type, kRegBinary);
    EXPECT_EQ(raw->data, "AB\n");

    ASSERT_EQ(reg.writeBinary("HKCU\\B", "empty", ""), 1);  // a zero-length value
    EXPECT_TRUE(reg.valueExists("HKCU\\B", "empty"));
    EXPECT_EQ(reg.readBinary("HKCU\\B", "empty", "-"), "");
    EXPECT_EQ(reg.readBinary("HKCU\\B", "missing", "-"), "-");

    ASSERT_EQ(reg.writeBinary("HKCU\\B", "zero", "00 FF"), 1);
    EXPECT_EQ(reg.readBinary("HKCU\\B", "zero", "-"), "00 FF");

    // writeBinary checks the text before storing it. A refused text leaves no value behind, not
    // even an empty one.
    EXPECT_EQ(reg.writeBinary("HKCU\\B", "bad", "0G"), 0);  // not hex: refused, nothing stored
    EXPECT_FALSE(reg.valueExists("HKCU\\B", "bad"));
}

// deleteValue reports whether the key could be opened, not whether a value was removed.
TEST_F(RegistryAccessTest, KillValueAndValueExists) {
    ASSERT_EQ(reg.writeString("HKCU\\K", "a", "1"), 1);
    EXPECT_TRUE(reg.valueExists("HKCU\\K", "a"));
    EXPECT_NE(reg.deleteValue("HKCU\\K", "a"), 0);
    EXPECT_FALSE(reg.valueExists("HKCU\\K", "a"));
    EXPECT_NE(reg.deleteValue("HKCU\\K", "a"), 0);   // key opened; nothing left to delete
    EXPECT_EQ(reg.deleteValue("HKCU\\Nope", "a"), 0);  // key cannot be opened
    EXPECT_FALSE(reg.valueExists("HKCU\\Nope", "a"));
}

// valuesOf fills names and values side by side in the order the values were written. Each value is
// shown as text: strings are trimmed, binary data is given as hex pairs and DWORDs as unsigned
// decimal (4000000000 does not fit a signed 32-bit int).
TEST_F(RegistryAccessTest, EnumValuesReportsEachTypeAsText) {
    ASSERT_EQ(reg.writeString("HKCU\\E", "s", " text "), 1);
    ASSERT_EQ(reg.writeBinary("HKCU\\E", "b", "01 AB"), 1);
    ASSERT_EQ(reg.writeDword("HKCU\\E", "d", 4000000000u), 1);
    ASSERT_EQ(reg.writeString("HKCU\\E", "@", "def"), 1);

    std::vector<std::string> names{"old"}, values{"old"};
    EXPECT_EQ(reg.valuesOf("HKCU\\E", names, values, -1), 4);
    EXPECT_EQ(names, (std::vector<std::string>{"s", "b", "d", ""}));
    EXPECT_EQ(values, (std::vector<std::string>{"text", "01 AB", "4000000000", "def"}));

    // The last argument picks values by type. As the expectations show, 1 matches both string
    // values, 3 the binary one and 4 the DWORD. 7 matches none, and -1 lists all of them. Each
    // call replaces both vectors.
    EXPECT_EQ(reg.valuesOf("HKCU\\E", names, values, 1), 2);
    EXPECT_EQ(names, (std::vector<std::string>{"s", ""}));
    EXPECT_EQ(reg.valuesOf("HKCU\\E", names, values, 3), 1);
    EXPECT_EQ(values, std::vector<std::string>{"01 AB"});
    EXPECT_EQ(reg.valuesOf("HKCU\\E", names, values, 4), 1);
    EXPECT_EQ(values, std::vector<std::string>{"4000000000"});
    EXPECT_EQ(reg.valuesOf("HKCU\\E", names, values, 7), 0);
    EXPECT_TRUE(names.empty());
    EXPECT_TRUE(values.empty());

    // The root key itself: "HKLM" lists HKEY_LOCAL_MACHINE's values.
    ASSERT_EQ(reg.writeString("HKLM", "rootvalue", "r"), 1);
    EXPECT_EQ(reg.valuesOf("HKLM", names, values, -1), 1);
    EXPECT_EQ(names, std::vector<std::string>{"rootvalue"});
}

struct HexCase {
    const char* in;
    std::string out;
};

// hexFromBytes writes two upper-case digits and a space for every byte, including the last one, so
// n bytes give 3n characters. Zero bytes are written too.
TEST(RegistryHex, hexFromBytes) {
    const HexCase cases[] = {
        {"AB", "41 42 "},
        {"", ""},
        {"\n", "0A "},
    };
    for (const auto& c : cases) EXPECT_EQ(RegistryAccess::hexFromBytes(c.in), c.out) << c.in;
    EXPECT_EQ(RegistryAccess::hexFromBytes(std::string("\0\xFF", 2)), "00 FF ");
}

// bytesFromHex skips spaces and reads digit pairs. A lone final digit becomes a byte of its own
// ("4" gives 0x04). A pair that is not hex, like "ZZ", becomes a zero byte rather than an error,
// so callers check with isHexText first.
TEST(RegistryHex, bytesFromHex) {
    const HexCase cases[] = {
        {"41 42", "AB"},
        {"4142", "AB"},
        {" 41  42 ", "AB"},
        {"6a", "j"},
        {"", ""},
        {"   ", ""},
        {"00", std::string(1, '\0')},
        {"41 4", "A\x04"},  // a lone last digit is a byte of its own
        {"ZZ41", std::string("\0A", 2)},
    };
    for (const auto& c : cases) EXPECT_EQ(RegistryAccess::bytesFromHex(c.in), c.out) << c.in;
}

// isHexText accepts only hex digits of either case and plain spaces, with at least one digit. A
// tab, comma or the letter x makes the text invalid.
TEST(RegistryHex, IsBinValid) {
    const std::pair<const char*, bool> cases[] = {
        {"0a 1F", true}, {"41 42 0A", true}, {"abcdef0123456789", true}, {"", false},
        {"   ", false},  {"0G", false},      {"41,42", false},           {"0x41", false},
        {"4\t1", false},
    };
    for (const auto& [in, ok] : cases) EXPECT_EQ(RegistryAccess::isHexText(in), ok) << in;
}

// All 256 byte values survive hexFromBytes followed by bytesFromHex, trailing space included.
TEST(RegistryHex, RoundTrip) {
    std::string all;
    for (int i = 0; i < 256; ++i) all.push_back(static_cast<char>(i));
    EXPECT_EQ(RegistryAccess::bytesFromHex(RegistryAccess::hexFromBytes(all)), all);
}

}  // namespace
