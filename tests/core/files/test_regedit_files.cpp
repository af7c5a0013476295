/*
 * Tests RegistryAccess over an in-memory MemoryRegistryStore: fillSample writes a known tree of
 * keys and values, exportToRegFile writes a key as REGEDIT4 text, and importRegFile or
 * importRegText read that text back into a store. Registry calls signal success with 1, while
 * createKey returns non-zero. The expected text kSampleExport shows the exact layout: long root
 * names, CRLF line ends, a blank line after each key, and each parent written before its subkeys.
 * The import tests pin down the header rules and the line rules, and show that an unreadable line
 * or a refused write changes nothing and returns 0.
 */
#include <gtest/gtest.h>


#include "core/files/registry_access.h"
#include "core/files/registry_store.h"
#include "support/test_support.h"

using namespace ql480;
using ql480::test::TempDir;

namespace {

// A key with a default value, string, binary and DWORD values and two levels of subkeys.
void fillSample(RegistryAccess& reg) {
    // "@" as the value name writes the default value, which readString later reads with an empty
    // name.
    ASSERT_EQ(reg.writeString("HKCU\\Software\\Test", "@", "default text"), 1);
    ASSERT_EQ(reg.writeString("HKCU\\Software\\Test", "Name", "Pager 480"), 1);
    ASSERT_EQ(reg.writeString("HKCU\\Software\\Test", "Path", "C:\\ql480\\default.tbl"), 1);
    // Binary data is given as space-separated hex bytes; export writes it as comma-separated
    // upper-case hex.
    ASSERT_EQ(reg.writeBinary("HKCU\\Software\\Test", "Blob", "00 41 FF 0A"), 1);
    ASSERT_EQ(reg.writeDword("HKCU\\Software\\Test", "Count", 0xDEADBEEFu), 1);
    ASSERT_EQ(reg.writeString("HKCU\\Software\\Test\\Sub", "Inner", "x"), 1);
    ASSERT_EQ(reg.writeDword("HKCU\\Software\\Test\\Sub\\Deeper", "Zero", 0), 1);
    // "Another" gets no values, so the export writes only its header line.
    ASSERT_NE(reg.createKey("HKCU\\Software\\Test\\Another"), 0);
}

// Values appear in the order they were written. "Another" comes before "Sub" even though Sub was
// written first, and each parent comes before its children. The backslashes in Path are written as
// they are, not doubled.
const char* kSampleExport =
    "REGEDIT4\r\n"
    "\r\n"
    "[HKEY_CURRENT_USER\\Software\\Test]\r\n"
    "@=\"default text\"\r\n"
    "\"Name\"=\"Pager 480\"\r\n"
    "\"Path\"=\"C:\\ql480\\default.tbl\"\r\n"
    "\"Blob\"=hex:00,41,FF,0A\r\n"
    "\"Count\"=dword:DEADBEEF\r\n"
    "\r\n"
    "[HKEY_CURRENT_USER\\Software\\Test\\Another]\r\n"
    "\r\n"
    "[HKEY_CURRENT_USER\\Software\\Test\\Sub]\r\n"
    "\"Inner\"=\"x\"\r\n"
    "\r\n"
    "[HKEY_CURRENT_USER\\Software\\Test\\Sub\\Deeper]\r\n"
    "\"Zero\"=dword:00000000\r\n"
    "\r\n";

TEST(RegeditExport, KeyWithValuesAndSubkeys) {
    MemoryRegistryStore store;
    RegistryAccess reg(store);
    fillSample(reg);
    TempDir dir;
    std::vector<std::string> shown;
    // The root is accepted in lower case, and the callback runs once for each exported key: Test,
    // Another, Sub and Deeper give 4.
    ASSERT_EQ(reg.exportToRegFile("hkcu\\Software\\Test", dir / "out.reg", true,
                              [&](const std::string& p) { shown.push_back(p); }),
              1);
    EXPECT_EQ(test::readFileText(dir / "out.reg"), kSampleExport);
    EXPECT_EQ(shown.size(), 4u);

    // With subkeys off, only the named key's own values are written.
    ASSERT_EQ(reg.exportToRegFile("HKCU\\Software\\Test", dir / "flat.reg", false), 1);
    std::string flat = test::readFileText(dir / "flat.reg");
    EXPECT_EQ(flat.find("Sub"), std::string::npos);
    EXPECT_NE(flat.find("dword:DEADBEEF"), std::string::npos);
}

TEST(RegeditExport, NeverOverwritesAFile) {
    MemoryRegistryStore store;
    RegistryAccess reg(store);
    fillSample(reg);
    TempDir dir;
    test::writeFileText(dir / "exists.reg", "precious\r\n");
    // An existing target is refused with 0, and its content stays as it was.
    EXPECT_EQ(reg.exportToRegFile("HKCU\\Software\\Test", dir / "exists.reg", true), 0);
    EXPECT_EQ(test::readFileText(dir / "exists.reg"), "precious\r\n");
}

TEST(RegeditExport, FailuresLeaveNoFile) {
    MemoryRegistryStore store;
    RegistryAccess reg(store);
    TempDir dir;
    // A missing key, an unknown root and a missing folder each return 0 without leaving a file.
    EXPECT_EQ(reg.exportToRegFile("HKCU\\Missing", dir / "a.reg", true), 0);
    EXPECT_FALSE(std::filesystem::exists(dir / "a.reg"));
    EXPECT_EQ(reg.exportToRegFile("HKXX\\Software", dir / "b.reg", true), 0);
    EXPECT_FALSE(std::filesystem::exists(dir / "b.reg"));
    EXPECT_EQ(reg.exportToRegFile("HKCU", dir / "no-such-folder" / "c.reg", true), 0);
}

TEST(RegeditImport, ExportThenImportRestoresTheValues) {
    MemoryRegistryStore source;
    RegistryAccess from(source);
    fillSample(from);
    TempDir dir;
    ASSERT_EQ(from.exportToRegFile("HKCU\\Software\\Test", dir / "t.reg", true), 1);

    MemoryRegistryStore target;
    RegistryAccess to(target);
    // Turned off first, to show that a successful import turns it back on.
    to.setCreatesMissingKeys(false);  // the import turns it on
    ASSERT_EQ(to.importRegFile(dir / "t.reg"), 1);
    EXPECT_TRUE(to.createsMissingKeys());
    // Compares the whole tree under the current-user root in both stores, so a lost key or value
    // anywhere fails here.
    EXPECT_EQ(target.rootKey(RegRoot::CurrentUser), source.rootKey(RegRoot::CurrentUser));
    EXPECT_EQ(to.readBinary("HKCU\\Software\\Test", "Blob", "-"), "00 41 FF 0A");
    EXPECT_EQ(to.readDword("HKCU\\Software\\Test", "Count", 0), 0xDEADBEEFu);
    EXPECT_EQ(to.readString("HKCU\\Software\\Test", "", "-"), "default text");
    EXPECT_TRUE(to.keyExists("HKCU\\Software\\Test\\Another"));
}

TEST(RegeditImport, QuotesInNamesAndTextsAreLost) {
    MemoryRegistryStore source;
    RegistryAccess from(source);
    // Quotes inside names and data are not escaped on export, and the import drops them, so 'say
    // "hi"' comes back as 'say hi'.
    ASSERT_EQ(from.writeString("HKCU\\Q", "say \"hi\"", "a \"quoted\" text"), 1);
    TempDir dir;
    ASSERT_EQ(from.exportToRegFile("HKCU\\Q", dir / "q.reg", false), 1);
    MemoryRegistryStore target;
    RegistryAccess to(target);
    ASSERT_EQ(to.importRegFile(dir / "q.reg"), 1);
    EXPECT_EQ(to.readString("HKCU\\Q", "say hi", "-"), "a quoted text");
}

TEST(RegeditImport, HeaderRules) {
    TempDir dir;
    // The header must be the very first line and match REGEDIT4 without regard to case. A leading
    // space, a leading blank line, REGEDIT5 or the version 5.00 header refuse the file, as does an
    // empty file.
    const std::pair<std::string, int> cases[] = {
        {"regedit4\r\n\r\n[HKCU\\H]\r\n\"a\"=\"b\"\r\n", 1},
        {"ReGeDiT4\r\n[HKCU\\H]\r\n\"a\"=\"b\"\r\n", 1},
        {"REGEDIT4\n[HKCU\\H]\n\"a\"=\"b\"\n", 1},  // bare line feeds end lines too
        {"REGEDIT5\r\n[HKCU\\H]\r\n\"a\"=\"b\"\r\n", 0},
        {"Windows Registry Editor Version 5.00\r\n[HKCU\\H]\r\n\"a\"=\"b\"\r\n", 0},
        {" REGEDIT4\r\n[HKCU\\H]\r\n\"a\"=\"b\"\r\n", 0},
        {"\r\nREGEDIT4\r\n[HKCU\\H]\r\n\"a\"=\"b\"\r\n", 0},
        {"", 0},
    };
    int n = 0;
    for (const auto& [text, expected] : cases) {
        auto file = dir / ("h" + std::to_string(n++) + ".reg");
        test::writeFileText(file, text);
        MemoryRegistryStore store;
        RegistryAccess reg(store);
        EXPECT_EQ(reg.importRegFile(file), expected) << text;
        // A refused header also writes no values.
        EXPECT_EQ(reg.readString("HKCU\\H", "a", "-"), expected ? "b" : "-") << text;
    }
    MemoryRegistryStore store;
    RegistryAccess reg(store);
    // A missing file returns 0.
    EXPECT_EQ(reg.importRegFile(dir / "missing.reg"), 0);
}

TEST(RegeditImport, LineRules) {
    MemoryRegistryStore store;
    RegistryAccess reg(store);
    ASSERT_EQ(reg.writeString("HKCU\\Old", "x", "1"), 1);
    ASSERT_EQ(reg.writeString("HKCU\\Old\\Child", "y", "2"), 1);
    ASSERT_EQ(reg.writeString("HKCU\\Keep", "gone", "1"), 1);
    ASSERT_EQ(reg.writeString("HKCU\\Keep", "@", "default"), 1);

    // Values before any key header are ignored; [-key] deletes a key with its children, and
    // deleting a key that is not there does not fail. Spaces around a header line are allowed, and
    // lines starting with ";" or lacking "=" are skipped. "=-", even with spaces around the dash,
    // deletes a value, and HEX: and DWORD: are read without regard to case.
    const std::string text =
        "REGEDIT4\r\n"
        "\"before\"=\"any header\"\r\n"
        "[-HKEY_CURRENT_USER\\Old]\r\n"
        "\"after\"=\"a deleted key\"\r\n"
        "[-HKCU\\NeverThere]\r\n"
        "  [HKEY_CURRENT_USER\\Keep]  \r\n"
        "; \"comment\"=\"ignored\"\r\n"
        "no equals sign here\r\n"
        "\"gone\"=-\r\n"
        "\"gone2\"= - \r\n"
        "@=\"\"\r\n"
        "\"Bin\"=HEX:de,ad\r\n"
        "\"Empty\"=hex:\r\n"
        "\"Num\"=DWORD:0000002a\r\n"
        "\"eq\"=\"a=b\"\r\n"
        "\"spaced\"=\"  in  \"\r\n"
        "\r\n"
        "[HKCU\\Second]\r\n"
        "\"v\"=\"w\"\r\n";
    ASSERT_EQ(reg.importRegText(text), 1);

    EXPECT_FALSE(reg.keyExists("HKCU\\Old"));
    EXPECT_FALSE(reg.keyExists("HKCU\\Old\\Child"));
    EXPECT_FALSE(reg.valueExists("HKCU\\Keep", "before"));
    std::vector<std::string> names, values;
    // Only Keep and Second remain under HKCU: no values came before the first header or after the
    // deleted key, and NeverThere was not created.
    EXPECT_EQ(reg.subkeyNames("HKCU", names), 2);  // Keep, Second
    EXPECT_FALSE(reg.valueExists("HKCU\\Keep", "gone"));
    EXPECT_FALSE(reg.valueExists("HKCU\\Keep", ""));  // @="" deletes the default value
    EXPECT_FALSE(reg.valueExists("HKCU\\Keep", "comment"));
    EXPECT_EQ(reg.readBinary("HKCU\\Keep", "Bin", "-"), "DE AD");
    EXPECT_TRUE(reg.valueExists("HKCU\\Keep", "Empty"));
    EXPECT_EQ(reg.readBinary("HKCU\\Keep", "Empty", "-"), "");
    EXPECT_EQ(reg.readDword("HKCU\\Keep", "Num", 0), 42u);
    EXPECT_EQ(reg.readString("HKCU\\Keep", "eq", "-"), "a");  // data ends at a further "="
    // The raw store query shows that the string data keeps its inner spaces and is stored with a
    // trailing null byte.
    auto spaced = store.queryValue(RegRoot::CurrentUser, "Keep", "spaced", RegAccess::Read);
    ASSERT_TRUE(spaced);
    EXPECT_EQ(spaced->data, std::string("  in  ") + '\0');
    EXPECT_EQ(reg.readString("HKCU\\Second", "v", "-"), "w");
}

TEST(RegeditImport, UnreadableLineChangesNothing) {
    // Each text has a good line before its bad one: a dword that is not hex, one of nine digits,
    // one that is empty, or hex data with a letter that is not a hex digit.
    const char* bad[] = {
        "REGEDIT4\r\n[HKCU\\A]\r\n\"ok\"=\"1\"\r\n\"n\"=dword:xyz\r\n",
        "REGEDIT4\r\n[HKCU\\A]\r\n\"ok\"=\"1\"\r\n\"n\"=dword:123456789\r\n",
        "REGEDIT4\r\n[HKCU\\A]\r\n\"ok\"=\"1\"\r\n\"n\"=dword:\r\n",
        "REGEDIT4\r\n[HKCU\\A]\r\n\"ok\"=\"1\"\r\n\"b\"=hex:4g\r\n",
    };
    for (const char* text : bad) {
        MemoryRegistryStore store;
        RegistryAccess reg(store);
        EXPECT_EQ(reg.importRegText(text), 0) << text;
        // Not even the key from the header is created, so the import checks every line before it
        // writes anything.
        EXPECT_FALSE(reg.keyExists("HKCU\\A")) << text;
    }
}

TEST(RegeditImport, RefusedWriteIsReported) {
    MemoryRegistryStore store;
    RegistryAccess reg(store);
    ASSERT_NE(reg.createKey("HKLM\\Locked"), 0);
    // Making the key read-only in the store makes both the value write and the key delete below
    // fail, and an unknown root fails the same way.
    store.setReadOnly(RegRoot::LocalMachine, "Locked", true);
    EXPECT_EQ(reg.importRegText("REGEDIT4\r\n[HKLM\\Locked]\r\n\"a\"=\"b\"\r\n"), 0);
    EXPECT_EQ(reg.importRegText("REGEDIT4\r\n[-HKLM\\Locked]\r\n"), 0);
    EXPECT_EQ(reg.importRegText("REGEDIT4\r\n[HKXX\\Nowhere]\r\n\"a\"=\"b\"\r\n"), 0);
}

}  // namespace
