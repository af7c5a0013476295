#include <gtest/gtest.h>

#include "core/files/registry_access.h"
#include "core/files/registry_store.h"

using namespace ql480;

namespace {

struct PathCase {
    const char* path;
    std::optional<RegRoot> root;
    const char* subKey;
};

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
        auto k = RegistryAccess::SplitKeyPath(c.path);
        EXPECT_EQ(k.root, c.root) << c.path;
        EXPECT_EQ(k.subKey, c.subKey) << c.path;
    }
}

class RegistryAccessTest : public ::testing::Test {
protected:
    MemoryRegistryStore store;
    RegistryAccess reg{store};
};

TEST_F(RegistryAccessTest, SpellingsOfOnePathAddressTheSameKey) {
    ASSERT_EQ(reg.WriteString("hkcu\\Software\\X", "a", "1"), 1);
    EXPECT_EQ(reg.ReadString("HKCU\\Software\\X", "a", "-"), "1");
    EXPECT_EQ(reg.ReadString("HKEY_CURRENT_USER\\software\\x", "A", "-"), "1");
    EXPECT_EQ(reg.ReadString("HKLM\\Software\\X", "a", "-"), "-");
}

TEST_F(RegistryAccessTest, UnknownRootFailsEveryOperation) {
    const std::string p = "HKXX\\Software";
    std::vector<std::string> names{"kept"}, values;
    EXPECT_EQ(reg.CreateKey(p), 0);
    EXPECT_EQ(reg.KillKey(p), 0);
    EXPECT_FALSE(reg.KeyExists(p));
    EXPECT_EQ(reg.EnumKeys(p, names), -1);
    EXPECT_FALSE(reg.HaveSubkey(p));
    EXPECT_EQ(reg.WriteString(p, "a", "b"), 0);
    EXPECT_EQ(reg.ReadString(p, "a", "def"), "def");
    EXPECT_EQ(reg.WriteDWORD(p, "a", 1), 0u);
    EXPECT_EQ(reg.ReadDWORD(p, "a", 7), 7u);
    EXPECT_EQ(reg.WriteBinary(p, "a", "41"), 0);
    EXPECT_EQ(reg.ReadBinary(p, "a", "def"), "def");
    EXPECT_EQ(reg.KillValue(p, "a"), 0);
    EXPECT_FALSE(reg.ValueExists(p, "a"));
    names = {"kept"};
    EXPECT_EQ(reg.EnumValues(p, names, values, -1), -1);
    EXPECT_EQ(names, std::vector<std::string>{"kept"});
    EXPECT_EQ(values, std::vector<std::string>{""});
}

TEST_F(RegistryAccessTest, KeysCreateEnumerateAndDelete) {
    EXPECT_FALSE(reg.KeyExists("HKCU\\A"));
    EXPECT_NE(reg.CreateKey("HKCU\\A\\B\\C"), 0);  // missing parents too
    EXPECT_NE(reg.CreateKey("HKCU\\A\\B\\C"), 0);  // present: opened
    EXPECT_NE(reg.CreateKey("HKCU\\A\\a2"), 0);
    EXPECT_TRUE(reg.KeyExists("HKCU\\A\\B"));
    EXPECT_TRUE(reg.HaveSubkey("HKCU\\A"));
    EXPECT_FALSE(reg.HaveSubkey("HKCU\\A\\B\\C"));
    EXPECT_FALSE(reg.HaveSubkey("HKCU\\Missing"));

    std::vector<std::string> names{"old"};
    EXPECT_EQ(reg.EnumKeys("HKCU\\A", names), 2);
    EXPECT_EQ(names, (std::vector<std::string>{"a2", "B"}));
    EXPECT_EQ(reg.EnumKeys("HKCU\\A\\B\\C", names), 0);
    EXPECT_TRUE(names.empty());
    EXPECT_EQ(reg.EnumKeys("HKCU\\Missing", names), -1);
    EXPECT_EQ(reg.EnumKeys("HKCU", names), 1);

    EXPECT_NE(reg.KillKey("HKCU\\A\\B"), 0);  // with everything under it
    EXPECT_FALSE(reg.KeyExists("HKCU\\A\\B\\C"));
    EXPECT_TRUE(reg.KeyExists("HKCU\\A\\a2"));
    EXPECT_EQ(reg.KillKey("HKCU\\A\\B"), 0);  // already gone
    EXPECT_EQ(reg.KillKey("HKCU"), 0);        // a root key cannot be deleted
    EXPECT_TRUE(reg.KeyExists("HKCU"));
}

TEST_F(RegistryAccessTest, AccessRights) {
    ASSERT_NE(reg.CreateKey("HKLM\\Locked"), 0);
    ASSERT_EQ(reg.WriteString("HKLM\\Locked", "v", "text"), 1);
    ASSERT_TRUE(store.setReadOnly(RegRoot::LocalMachine, "Locked", true));

    // Full access is refused, so the key counts as absent and cannot be deleted.
    EXPECT_FALSE(reg.KeyExists("HKLM\\Locked"));
    EXPECT_EQ(reg.KillKey("HKLM\\Locked"), 0);
    // Write access is refused.
    EXPECT_EQ(reg.WriteString("HKLM\\Locked", "v", "new"), 0);
    EXPECT_EQ(reg.WriteDWORD("HKLM\\Locked", "d", 1), 0);
    EXPECT_EQ(reg.KillValue("HKLM\\Locked", "v"), 0);
    // Reads and enumerations still work.
    EXPECT_EQ(reg.ReadString("HKLM\\Locked", "v", "-"), "text");
    EXPECT_TRUE(reg.ValueExists("HKLM\\Locked", "v"));
    std::vector<std::string> names, values;
    EXPECT_EQ(reg.EnumValues("HKLM\\Locked", names, values), 1);
    EXPECT_EQ(reg.EnumKeys("HKLM\\Locked", names), 0);
}

TEST_F(RegistryAccessTest, CreateKeyIfDoesntExists) {
    EXPECT_TRUE(reg.CreateKeyIfDoesntExists());  // on at creation
    reg.CreateKeyIfDoesntExists(false);
    EXPECT_EQ(reg.WriteString("HKCU\\New", "a", "b"), 0);
    EXPECT_EQ(reg.WriteDWORD("HKCU\\New", "a", 1), 0);
    EXPECT_EQ(reg.WriteBinary("HKCU\\New", "a", "41"), 0);
    EXPECT_FALSE(reg.KeyExists("HKCU\\New"));
    reg.CreateKeyIfDoesntExists(true);
    EXPECT_EQ(reg.WriteString("HKCU\\New\\Deep", "a", "b"), 1);
    EXPECT_TRUE(reg.KeyExists("HKCU\\New\\Deep"));
    reg.CreateKeyIfDoesntExists(false);
    EXPECT_EQ(reg.WriteString("HKCU\\New\\Deep", "c", "d"), 1);  // the key exists now
}

TEST_F(RegistryAccessTest, StringValues) {
    ASSERT_EQ(reg.WriteString("HKCU\\S", "name", "  padded text  "), 1);
    EXPECT_EQ(reg.ReadString("HKCU\\S", "name", "-"), "padded text");  // blanks trimmed
    auto raw = store.queryValue(RegRoot::CurrentUser, "S", "name", RegAccess::Read);
    ASSERT_TRUE(raw);
    EXPECT_EQ(raw->type, kRegSz);
    EXPECT_EQ(raw->data, std::string("  padded text  ") + '\0');  // terminating zero stored

    // "@" is the default value for WriteString; the empty name reads it.
    ASSERT_EQ(reg.WriteString("HKCU\\S", "@", "dflt"), 1);
    EXPECT_EQ(reg.ReadString("HKCU\\S", "", "-"), "dflt");
    EXPECT_FALSE(reg.ValueExists("HKCU\\S", "@"));
    EXPECT_TRUE(reg.ValueExists("HKCU\\S", ""));

    // Empty text, missing value, too long for the read buffer.
    ASSERT_EQ(reg.WriteString("HKCU\\S", "empty", ""), 1);
    EXPECT_EQ(reg.ReadString("HKCU\\S", "empty", "-"), "");
    EXPECT_EQ(reg.ReadString("HKCU\\S", "missing", "-"), "-");
    ASSERT_EQ(reg.WriteString("HKCU\\S", "fits", std::string(253, 'x')), 1);
    EXPECT_EQ(reg.ReadString("HKCU\\S", "fits", "-"), std::string(253, 'x'));
    ASSERT_EQ(reg.WriteString("HKCU\\S", "long", std::string(254, 'x')), 1);
    EXPECT_EQ(reg.ReadString("HKCU\\S", "long", "-"), "-");

    // Replacing a value keeps one value.
    ASSERT_EQ(reg.WriteString("HKCU\\S", "NAME", "again"), 1);
    EXPECT_EQ(reg.ReadString("HKCU\\S", "name", "-"), "again");
}

TEST_F(RegistryAccessTest, DwordValues) {
    ASSERT_EQ(reg.WriteDWORD("HKCU\\D", "n", 0x12345678u), 1);
    EXPECT_EQ(reg.ReadDWORD("HKCU\\D", "n", 0), 0x12345678u);
    auto raw = store.queryValue(RegRoot::CurrentUser, "D", "n", RegAccess::Read);
    ASSERT_TRUE(raw);
    EXPECT_EQ(raw->type, kRegDword);
    EXPECT_EQ(raw->data, std::string("\x78\x56\x34\x12", 4));
    ASSERT_EQ(reg.WriteDWORD("HKCU\\D", "max", 0xFFFFFFFFu), 1);
    EXPECT_EQ(reg.ReadDWORD("HKCU\\D", "max", 0), 0xFFFFFFFFu);
    EXPECT_EQ(reg.ReadDWORD("HKCU\\D", "missing", 42), 42u);
    EXPECT_EQ(reg.ReadDWORD("HKCU\\Nope", "n", 43), 43u);
    ASSERT_EQ(reg.WriteString("HKCU\\D", "text", "a long string"), 1);
    EXPECT_EQ(reg.ReadDWORD("HKCU\\D", "text", 44), 44u);  // does not fit 4 bytes
}

TEST_F(RegistryAccessTest, BinaryValues) {
    ASSERT_EQ(reg.WriteBinary("HKCU\\B", "b", "41 42 0a"), 1);
    EXPECT_EQ(reg.ReadBinary("HKCU\\B", "b", "-"), "41 42 0A");
    auto raw = store.queryValue(RegRoot::CurrentUser, "B", "b", RegAccess::Read);
    ASSERT_TRUE(raw);
    EXPECT_EQ(raw->type, kRegBinary);
    EXPECT_EQ(raw->data, "AB\n");

    ASSERT_EQ(reg.WriteBinary("HKCU\\B", "empty", ""), 1);  // a zero-length value
    EXPECT_TRUE(reg.ValueExists("HKCU\\B", "empty"));
    EXPECT_EQ(reg.ReadBinary("HKCU\\B", "empty", "-"), "");
    EXPECT_EQ(reg.ReadBinary("HKCU\\B", "missing", "-"), "-");

    ASSERT_EQ(reg.WriteBinary("HKCU\\B", "zero", "00 FF"), 1);
    EXPECT_EQ(reg.ReadBinary("HKCU\\B", "zero", "-"), "00 FF");

    EXPECT_EQ(reg.WriteBinary("HKCU\\B", "bad", "0G"), 0);  // not hex: refused, nothing stored
    EXPECT_FALSE(reg.ValueExists("HKCU\\B", "bad"));
}

TEST_F(RegistryAccessTest, KillValueAndValueExists) {
    ASSERT_EQ(reg.WriteString("HKCU\\K", "a", "1"), 1);
    EXPECT_TRUE(reg.ValueExists("HKCU\\K", "a"));
    EXPECT_NE(reg.KillValue("HKCU\\K", "a"), 0);
    EXPECT_FALSE(reg.ValueExists("HKCU\\K", "a"));
    EXPECT_NE(reg.KillValue("HKCU\\K", "a"), 0);   // key opened; nothing left to delete
    EXPECT_EQ(reg.KillValue("HKCU\\Nope", "a"), 0);  // key cannot be opened
    EXPECT_FALSE(reg.ValueExists("HKCU\\Nope", "a"));
}

TEST_F(RegistryAccessTest, EnumValuesReportsEachTypeAsText) {
    ASSERT_EQ(reg.WriteString("HKCU\\E", "s", " text "), 1);
    ASSERT_EQ(reg.WriteBinary("HKCU\\E", "b", "01 AB"), 1);
    ASSERT_EQ(reg.WriteDWORD("HKCU\\E", "d", 4000000000u), 1);
    ASSERT_EQ(reg.WriteString("HKCU\\E", "@", "def"), 1);

    std::vector<std::string> names{"old"}, values{"old"};
    EXPECT_EQ(reg.EnumValues("HKCU\\E", names, values, -1), 4);
    EXPECT_EQ(names, (std::vector<std::string>{"s", "b", "d", ""}));
    EXPECT_EQ(values, (std::vector<std::string>{"text", "01 AB", "4000000000", "def"}));

    EXPECT_EQ(reg.EnumValues("HKCU\\E", names, values, 1), 2);
    EXPECT_EQ(names, (std::vector<std::string>{"s", ""}));
    EXPECT_EQ(reg.EnumValues("HKCU\\E", names, values, 3), 1);
    EXPECT_EQ(values, std::vector<std::string>{"01 AB"});
    EXPECT_EQ(reg.EnumValues("HKCU\\E", names, values, 4), 1);
    EXPECT_EQ(values, std::vector<std::string>{"4000000000"});
    EXPECT_EQ(reg.EnumValues("HKCU\\E", names, values, 7), 0);
    EXPECT_TRUE(names.empty());
    EXPECT_TRUE(values.empty());

    // The root key itself: "HKLM" lists HKEY_LOCAL_MACHINE's values.
    ASSERT_EQ(reg.WriteString("HKLM", "rootvalue", "r"), 1);
    EXPECT_EQ(reg.EnumValues("HKLM", names, values, -1), 1);
    EXPECT_EQ(names, std::vector<std::string>{"rootvalue"});
}

struct HexCase {
    const char* in;
    std::string out;
};

TEST(RegistryHex, BinToStr) {
    const HexCase cases[] = {
        {"AB", "41 42 "},
        {"", ""},
        {"\n", "0A "},
    };
    for (const auto& c : cases) EXPECT_EQ(RegistryAccess::BinToStr(c.in), c.out) << c.in;
    EXPECT_EQ(RegistryAccess::BinToStr(std::string("\0\xFF", 2)), "00 FF ");
}

TEST(RegistryHex, StrToBin) {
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
    for (const auto& c : cases) EXPECT_EQ(RegistryAccess::StrToBin(c.in), c.out) << c.in;
}

TEST(RegistryHex, IsBinValid) {
    const std::pair<const char*, bool> cases[] = {
        {"0a 1F", true}, {"41 42 0A", true}, {"abcdef0123456789", true}, {"", false},
        {"   ", false},  {"0G", false},      {"41,42", false},           {"0x41", false},
        {"4\t1", false},
    };
    for (const auto& [in, ok] : cases) EXPECT_EQ(RegistryAccess::isBinValid(in), ok) << in;
}

TEST(RegistryHex, RoundTrip) {
    std::string all;
    for (int i = 0; i < 256; ++i) all.push_back(static_cast<char>(i));
    EXPECT_EQ(RegistryAccess::StrToBin(RegistryAccess::BinToStr(all)), all);
}

}  // namespace
