/*
 * Maps text key paths such as "HKEY_CURRENT_USER\Soft\X" onto a RegistryStore, reading and writing
 * string, DWORD and binary values and turning keys to and from REGEDIT4 text. Every public call
 * starts with splitKeyPath, which shortens a long root name and splits off the sub-key; a path
 * with no known root makes the call fail or return its default. Export walks a key's values in a
 * fixed type order and recurses into sub-keys. Import first reads the whole text into a list of
 * actions, then applies them in order through the same write and delete methods, with
 * createsMissingKeys_ switched on so writes create missing keys.
 */
#include "core/files/registry_access.h"
#include "core/messages.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <fstream>
#include <system_error>
#include <variant>

namespace ql480 {

namespace {

// One registry root with its long and short spellings.
struct RootName {
    const char* longName;
    const char* shortName;
    RegRoot root;
};
// longRootName indexes this table by the RegRoot value, so the entries must stay in RegRoot's
// order.
constexpr std::array<RootName, kRegRootCount> kRoots = {{
    {"HKEY_CURRENT_USER", "HKCU", RegRoot::CurrentUser},
    {"HKEY_LOCAL_MACHINE", "HKLM", RegRoot::LocalMachine},
    {"HKEY_CLASSES_ROOT", "HKCR", RegRoot::ClassesRoot},
    {"HKEY_USERS", "HKUS", RegRoot::Users},
    {"HKEY_PERFORMANCE_DATA", "HKPD", RegRoot::PerformanceData},
    {"HKEY_DYN_DATA", "HKDD", RegRoot::DynData},
    {"HKEY_CURRENT_CONFIG", "HKCC", RegRoot::CurrentConfig},
}};

// ASCII only, with no locale, so bytes outside a-z pass unchanged.
char upperAscii(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

std::string upper(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = upperAscii(c);
    return out;
}

bool startsWithNoCase(std::string_view s, std::string_view prefix) {
    if (s.size() < prefix.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i)
        if (upperAscii(s[i]) != upperAscii(prefix[i])) return false;
    return true;
}

// Removes leading and trailing blanks (spaces only, as the file format means it).
std::string trim(std::string_view s) {
    // Only spaces count as blanks: "  ab " gives "ab", an all-space string gives "", and tabs are
    // kept.
    std::size_t b = s.find_first_not_of(' ');
    if (b == std::string_view::npos) return {};
    std::size_t e = s.find_last_not_of(' ');
    return std::string(s.substr(b, e - b + 1));
}

std::string removeChar(std::string_view s, char drop) {
    std::string out;
    out.reserve(s.size());
    for (char c : s)
        if (c != drop) out.push_back(c);
    return out;
}

// Returns -1 for any character that is not a hex digit in either case.
int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    c = upperAscii(c);
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

const char* longRootName(RegRoot root) { return kRoots[static_cast<int>(root)].longName; }

// A string value's bytes as text: without the terminating zero byte.
std::string textOfData(const std::string& data) {
    // Only one trailing zero byte is removed, the one writeString appends.
    if (!data.empty() && data.back() == '\0') return data.substr(0, data.size() - 1);
    return data;
}

// Hex text of stored bytes as readBinary returns it (no trailing blank).
std::string hexOfData(const std::string& data) {
    // hexFromBytes ends every byte with a blank; dropping the last one turns bytes 01 AB into "01
    // AB".
    std::string hex = RegistryAccess::hexFromBytes(data);
    if (!hex.empty()) hex.pop_back();
    return hex;
}

std::string dwordData(std::uint32_t v) {
    std::string d(4, '\0');
    // Little-endian: 0x12345678 is stored as bytes 78 56 34 12.
    for (int i = 0; i < 4; ++i) d[i] = static_cast<char>((v >> (8 * i)) & 0xFF);
    return d;
}

std::uint32_t dwordOfData(const std::string& d) {
    std::uint32_t v = 0;
    // Reads exactly d[0] to d[3]; every caller first checks the data is four bytes long.
    for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(d[i]);
    return v;
}

// Text that, once its blanks are gone, is empty or hex.
bool isHexOrEmpty(std::string_view s) {
    // isHexText refuses blank or empty text, so the empty case is accepted here separately.
    return removeChar(s, ' ').empty() || RegistryAccess::isHexText(s);
}

// One to eight hex digits, blanks around them allowed.
std::optional<std::uint32_t> parseDword(std::string_view s) {
    std::string t = trim(s);
    // At most eight digits, so the value fits in 32 bits: " 0000ff10 " gives 0xFF10, while "0x10"
    // is refused because x is not a hex digit.
    if (t.empty() || t.size() > 8) return std::nullopt;
    std::uint32_t v = 0;
    for (char c : t) {
        int d = hexDigit(c);
        if (d < 0) return std::nullopt;
        v = (v << 4) | static_cast<std::uint32_t>(d);
    }
    return v;
}

// String data of this many bytes or more is treated as unreadable: readString returns its default
// and valuesOf an empty string.
constexpr std::size_t kStringBufferSize = 255;

}  // namespace

RegistryAccess::RegistryAccess(RegistryStore& store) : store_(store) {}

// Example: "hkey_local_machine\Soft\X" becomes "HKLM\Soft\X", giving root LocalMachine and sub-key
// "Soft\X". With a backslash, the root is read from the first four characters; without one, the
// whole path is compared, so "hkcu" alone names CurrentUser with an empty sub-key. An unmatched
// root leaves out.root empty.
RegistryAccess::KeyPath RegistryAccess::splitKeyPath(std::string_view sPath) {
    // Only the leading root name is rewritten, so a sub-key that happens to contain a root's
    // long name keeps its own name.
    std::string path(sPath);
    for (const auto& r : kRoots) {
        if (startsWithNoCase(path, r.longName)) {
            path = std::string(r.shortName) + path.substr(std::string_view(r.longName).size());
            break;
        }
    }
    KeyPath out;
    std::string rootText;
    std::size_t slash = path.find('\\');
    if (slash != std::string::npos) {
        rootText = upper(path.substr(0, 4));
        out.subKey = path.substr(slash + 1);
    } else {
        rootText = upper(path);
    }
    for (const auto& r : kRoots)
        if (rootText == r.shortName) out.root = r.root;
    return out;
}

int RegistryAccess::createKey(const std::string& sPath) {
    KeyPath k = splitKeyPath(sPath);
    // Returns 1 when the store created or opened the key, else 0.
    if (!k.root) return 0;
    return store_.createKey(*k.root, k.subKey) ? 1 : 0;
}

int RegistryAccess::deleteKey(const std::string& sPath) {
    KeyPath k = splitKeyPath(sPath);
    // A key is deleted only if it opens with full access; otherwise 0 is returned without trying.
    if (!k.root || !store_.openKey(*k.root, k.subKey, RegAccess::Full)) return 0;
    return store_.deleteKey(*k.root, k.subKey) ? 1 : 0;
}

bool RegistryAccess::keyExists(const std::string& sPath) {
    KeyPath k = splitKeyPath(sPath);
    // A key that exists but cannot be opened with full access counts as missing here.
    return k.root && store_.openKey(*k.root, k.subKey, RegAccess::Full);
}

int RegistryAccess::subkeyNames(const std::string& sPath, std::vector<std::string>& names) {
    // Cleared first, so that after a failure (-1) the caller sees no names.
    names.clear();
    KeyPath k = splitKeyPath(sPath);
    if (!k.root) return -1;
    auto keys = store_.subKeys(*k.root, k.subKey, RegAccess::Default);
    if (!keys) return -1;
    names = std::move(*keys);
    return static_cast<int>(names.size());
}

bool RegistryAccess::hasSubkeys(const std::string& sPath) {
    KeyPath k = splitKeyPath(sPath);
    if (!k.root) return false;
    auto keys = store_.subKeys(*k.root, k.subKey, RegAccess::Default);
    return keys && !keys->empty();
}

int RegistryAccess::writeValue(const std::string& sPath, const RegValue& value) {
    // A missing key is created only while createsMissingKeys_ is set, and this file only ever sets
    // it to true. The result of createKey is ignored because the open below decides.
    if (!keyExists(sPath)) {
        if (!createsMissingKeys_) return 0;
        createKey(sPath);
    }
    KeyPath k = splitKeyPath(sPath);
    if (!k.root || !store_.openKey(*k.root, k.subKey, RegAccess::Write)) return 0;
    return store_.setValue(*k.root, k.subKey, value) ? 1 : 0;
}

int RegistryAccess::writeString(const std::string& sPath, const std::string& sName, const std::string& sValue) {
    // "@" names the key's default (unnamed) value. The data is stored with a terminating zero
    // byte, which textOfData strips again on reading.
    std::string name = sName == "@" ? std::string() : sName;
    return writeValue(sPath, RegValue{name, kRegSz, sValue + std::string(1, '\0')});
}

std::string RegistryAccess::readString(const std::string& sPath, const std::string& sName,
                                       const std::string& sDefault) {
    KeyPath k = splitKeyPath(sPath);
    if (!k.root) return sDefault;
    auto v = store_.queryValue(*k.root, k.subKey, sName, RegAccess::Read);
    // A missing value, or one too long for the string buffer, gives the default; otherwise the
    // text loses its zero byte and surrounding spaces.
    if (!v || v->data.size() >= kStringBufferSize) return sDefault;
    return trim(textOfData(v->data));
}

int RegistryAccess::writeDword(const std::string& sPath, const std::string& sName, std::uint32_t lValue) {
    return writeValue(sPath, RegValue{sName, kRegDword, dwordData(lValue)});
}

std::uint32_t RegistryAccess::readDword(const std::string& sPath, const std::string& sName,
                                        std::uint32_t lDefault) {
    KeyPath k = splitKeyPath(sPath);
    if (!k.root) return lDefault;
    auto v = store_.queryValue(*k.root, k.subKey, sName, RegAccess::Read);
    // Data that is not exactly four bytes gives the default rather than a partial number.
    if (!v || v->data.size() != 4) return lDefault;
    return dwordOfData(v->data);
}

int RegistryAccess::writeBinary(const std::string& sPath, const std::string& sName, const std::string& sValue) {
    // Text that is not hex stores nothing; empty text stores a value with no bytes.
    if (!isHexOrEmpty(sValue)) return 0;
    return writeValue(sPath, RegValue{sName, kRegBinary, bytesFromHex(sValue)});
}

std::string RegistryAccess::readBinary(const std::string& sPath, const std::string& sName,
                                       const std::string& sDefault) {
    KeyPath k = splitKeyPath(sPath);
    if (!k.root) return sDefault;
    auto v = store_.queryValue(*k.root, k.subKey, sName, RegAccess::Read);
    if (!v) return sDefault;
    // Any value type is returned as hex of its stored bytes, for example "01 AB".
    return hexOfData(v->data);
}

int RegistryAccess::deleteValue(const std::string& sPath, const std::string& sName) {
    KeyPath k = splitKeyPath(sPath);
    if (!k.root || !store_.openKey(*k.root, k.subKey, RegAccess::Write)) return 0;
    // The store's answer is ignored, so 1 means only that the key opened for writing, whether or
    // not the value existed.
    store_.deleteValue(*k.root, k.subKey, sName);
    return 1;
}

bool RegistryAccess::valueExists(const std::string& sPath, const std::string& sName) {
    KeyPath k = splitKeyPath(sPath);
    return k.root && store_.queryValue(*k.root, k.subKey, sName, RegAccess::Read).has_value();
}

int RegistryAccess::valuesOf(const std::string& sPath, std::vector<std::string>& names,
                               std::vector<std::string>& values, int onlyType) {
    // Set before any check, so that on a -1 result values holds one empty string and names is left
    // as it was.
    values.assign(1, std::string());
    KeyPath k = splitKeyPath(sPath);
    if (!k.root) return -1;
    auto list = store_.values(*k.root, k.subKey, RegAccess::Default);
    if (!list) return -1;
    names.clear();
    values.clear();
    for (const auto& v : *list) {
        // onlyType -1 keeps every type; any other number keeps only values of that type.
        if (onlyType != -1 && static_cast<std::int64_t>(v.type) != onlyType) continue;
        names.push_back(trim(v.name));
        // Strings are trimmed text (empty if too long), four-byte DWORDs are decimal text such as
        // "255", and everything else is hex. names and values stay the same length, entry for
        // entry.
        if (v.type == kRegSz || v.type == kRegExpandSz)
            values.push_back(v.data.size() >= kStringBufferSize ? std::string() : trim(textOfData(v.data)));
        else if (v.type == kRegDword && v.data.size() == 4)
            values.push_back(std::to_string(dwordOfData(v.data)));
        else
            values.push_back(hexOfData(v.data));
    }
    return static_cast<int>(names.size());
}

bool RegistryAccess::exportKey(const std::string& sPath, std::string& out, bool includeSubkeys,
                               const std::function<void(const std::string&)>& output) {
    KeyPath k = splitKeyPath(sPath);
    if (!k.root) return false;
    // Key lines always carry the long root name.
    std::string header = longRootName(*k.root);
    if (!k.subKey.empty()) {
        std::string sub = k.subKey;
        if (sub.back() == '\\') sub.pop_back();
        header += "\\" + sub;
    }
    // The header reaches the progress callback before the values are read, so it is reported even
    // for a key that then fails.
    if (output) output(header);
    auto list = store_.values(*k.root, k.subKey, RegAccess::Default);
    if (!list) return false;

    const std::string q = "\"";
    out += "[" + header + "]\r\n";
    // Fixed order: the default string first, then named strings, binary values, then DWORDs;
    // values of other types are not written.
    for (const auto& v : *list)
        if (v.name.empty() && v.type == kRegSz) out += "@=" + q + textOfData(v.data) + q + "\r\n";
    for (const auto& v : *list)
        if (!v.name.empty() && v.type == kRegSz) out += q + v.name + q + "=" + q + textOfData(v.data) + q + "\r\n";
    for (const auto& v : *list) {
        if (v.type != kRegBinary) continue;
        std::string hex = hexOfData(v.data);
        // Bytes 01 AB are written as hex:01,AB, the comma form importRegText turns back into
        // blanks.
        std::replace(hex.begin(), hex.end(), ' ', ',');
        out += q + v.name + q + "=hex:" + hex + "\r\n";
    }
    for (const auto& v : *list) {
        if (v.type != kRegDword || v.data.size() != 4) continue;
        char digits[9];
        // Always eight upper-case digits: 255 is written as dword:000000FF.
        std::snprintf(digits, sizeof digits, "%08X", static_cast<unsigned>(dwordOfData(v.data)));
        out += q + v.name + q + "=dword:" + digits + "\r\n";
    }
    out += "\r\n";

    if (includeSubkeys) {
        auto keys = store_.subKeys(*k.root, k.subKey, RegAccess::Default);
        if (!keys) return false;
        // Sub-key paths are built from the caller's own path, not the header, so each keeps the
        // caller's root spelling.
        std::string base = sPath;
        if (!base.empty() && base.back() == '\\') base.pop_back();
        for (const auto& name : *keys)
            if (!exportKey(base + "\\" + name, out, true, output)) return false;
    }
    return true;
}

int RegistryAccess::exportToRegFile(const std::string& sPath, const std::filesystem::path& sRegFile,
                                bool withSubkeys, const std::function<void(const std::string&)>& progress) {
    std::error_code ec;
    // symlink_status also catches a dangling symbolic link, so nothing that already has this name
    // is written through.
    if (std::filesystem::exists(std::filesystem::symlink_status(sRegFile, ec))) return 0;
    std::string text = "REGEDIT4\r\n\r\n";
    if (!exportKey(sPath, text, withSubkeys, progress)) return 0;
    // "x": create only; a file that appeared meanwhile is not overwritten either.
    std::FILE* f = std::fopen(sRegFile.string().c_str(), "wbx");
    if (!f) return 0;
    // Each step runs even after an earlier one failed, so the file is always closed before ok is
    // checked.
    bool ok = std::fwrite(text.data(), 1, text.size(), f) == text.size();
    ok = std::fflush(f) == 0 && ok;
    ok = std::fclose(f) == 0 && ok;
    if (!ok) {
        std::filesystem::remove(sRegFile, ec);  // ours, and incomplete
        return 0;
    }
    return 1;
}

int RegistryAccess::importRegFile(const std::filesystem::path& sRegFile) {
    // Set before the file checks, so it stays set even when the import fails early.
    createsMissingKeys_ = true;
    std::error_code ec;
    // Only a regular file is opened; a folder or device gives 0.
    if (!std::filesystem::is_regular_file(sRegFile, ec)) return 0;
    std::ifstream in(sRegFile, std::ios::binary);
    if (!in) return 0;
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) return 0;
    return importRegText(text);
}

namespace {

struct KillKeyAction {
    std::string path;
};
struct CreateKeyAction {
    std::string path;
};
struct KillValueAction {
    std::string path, name;
};
struct WriteStringAction {
    std::string path, name, data;
};
struct WriteBinaryAction {
    std::string path, name, hex;
};
struct WriteDwordAction {
    std::string path, name;
    std::uint32_t value;
};
using ImportAction = std::variant<KillKeyAction, CreateKeyAction, KillValueAction, WriteStringAction, WriteBinaryAction, WriteDwordAction>;

// Lines end in CR LF; a bare LF ends a line too.
std::vector<std::string> splitLines(const std::string& text) {
    // "a\r\nb" gives "a" and "b"; text ending in a newline gives a final empty line, and empty
    // text gives one empty line.
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t nl = text.find('\n', start);
        std::string line = text.substr(start, nl == std::string::npos ? std::string::npos : nl - start);
        // Only one carriage return is taken off, and only when a newline follows.
        if (nl != std::string::npos && !line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(std::move(line));
        if (nl == std::string::npos) break;
        start = nl + 1;
    }
    return lines;
}

}  // namespace

int RegistryAccess::importRegText(const std::string& text) {
    createsMissingKeys_ = true;
    importRefusal_.clear();
    std::vector<std::string> lines = splitLines(text);
    // The first line must be exactly REGEDIT4 in any case, with no blanks around it.
    if (lines.empty() || upper(lines[0]) != "REGEDIT4") return 0;

    // Read the whole file first, so that a line that cannot be read changes nothing.
    std::vector<ImportAction> actions;
    std::optional<std::string> key;  // the key value lines belong to; none before a header or after "[-..."
    for (std::size_t i = 1; i < lines.size(); ++i) {
        // Every double quote is dropped, so "Name"="Text" is read as Name=Text and quotes inside
        // the text vanish too.
        std::string line = removeChar(trim(lines[i]), '"');
        if (!line.empty() && line[0] == '[') {
            // The last character is dropped whatever it is, so "[HKCU\Soft]" gives "HKCU\Soft".
            std::string path = line.size() >= 2 ? line.substr(1, line.size() - 2) : std::string();
            if (!path.empty() && path[0] == '-') {
                actions.push_back(KillKeyAction{path.substr(1)});
                // Value lines after a deleted key are skipped until the next key header.
                key.reset();
            } else {
                // Nesting is limited, so that a hostile file cannot exhaust the store.
                const auto names = splitSubKey(splitKeyPath(path).subKey);
                if (names && names->size() > kRegMaxKeyDepth) {
                    // The message gives the one-based line number of the offending header.
                    importRefusal_ = msg::registryKeyTooDeep(i + 1, names->size(), kRegMaxKeyDepth);
                    return 0;
                }
                key = path;
                actions.push_back(CreateKeyAction{path});  // a key without values is kept too
            }
            continue;
        }
        // Lines before any header, blank lines, comment lines and lines without '=' are ignored.
        if (!key || line.empty() || line[0] == ';') continue;
        std::size_t eq = line.find('=');
        if (eq == std::string::npos) continue;
        std::string name = line.substr(0, eq);
        std::size_t eq2 = line.find('=', eq + 1);
        // Data ends at a second '=', so "a=b=c" gives name "a" and data "b".
        std::string data = line.substr(eq + 1, eq2 == std::string::npos ? std::string::npos : eq2 - eq - 1);
        if (trim(data) == "-") {
            actions.push_back(KillValueAction{*key, name});
        } else if (startsWithNoCase(data, "hex:")) {
            std::string hex = data.substr(4);
            std::replace(hex.begin(), hex.end(), ',', ' ');
            // One bad hex or DWORD line ends the import with 0 before any action has been applied.
            if (!isHexOrEmpty(hex)) return 0;
            actions.push_back(WriteBinaryAction{*key, name, hex});
        } else if (startsWithNoCase(data, "dword:")) {
            auto v = parseDword(std::string_view(data).substr(6));
            if (!v) return 0;
            actions.push_back(WriteDwordAction{*key, name, *v});
        } else {
            actions.push_back(WriteStringAction{*key, name, data});
            // Because of the dropped quotes, @="" reaches here as "@="; the empty default written
            // just before is then deleted, so the line removes the default value.
            if (name == "@" && data.empty()) actions.push_back(KillValueAction{*key, ""});
        }
    }

    // Actions run in file order and stop at the first failure; those already applied stay applied.
    for (const auto& a : actions) {
        bool ok = true;
        if (auto* kk = std::get_if<KillKeyAction>(&a)) {
            // Deleting a key that is not there is no failure; one that could not be deleted is.
            if (!deleteKey(kk->path)) {
                KeyPath k = splitKeyPath(kk->path);
                // The delete counts as done if the key can no longer be opened for reading,
                // including when it never existed.
                ok = !(k.root && store_.openKey(*k.root, k.subKey, RegAccess::Read));
            }
        } else if (auto* ck = std::get_if<CreateKeyAction>(&a)) {
            ok = createKey(ck->path) != 0;
        } else if (auto* kv = std::get_if<KillValueAction>(&a)) {
            deleteValue(kv->path, kv->name);  // a value (or key) that is not there is already gone
        } else if (auto* ws = std::get_if<WriteStringAction>(&a)) {
            ok = writeString(ws->path, ws->name, ws->data) != 0;
        } else if (auto* wb = std::get_if<WriteBinaryAction>(&a)) {
            ok = writeBinary(wb->path, wb->name, wb->hex) != 0;
        } else if (auto* wd = std::get_if<WriteDwordAction>(&a)) {
            ok = writeDword(wd->path, wd->name, wd->value) != 0;
        }
        if (!ok) return 0;
    }
    return 1;
}

std::string RegistryAccess::bytesFromHex(std::string_view sBin) {
    // Blanks are removed and the digits are read in pairs: "AB C" gives bytes AB and 0C, since a
    // lone last digit is one byte.
    std::string hex = trim(removeChar(sBin, ' '));
    std::string out;
    out.reserve(hex.size() / 2 + 1);
    for (std::size_t i = 0; i < hex.size(); i += 2) {
        std::string_view pair = std::string_view(hex).substr(i, 2);
        // As a number conversion reads it: the leading hex digits count, the rest is ignored.
        unsigned value = 0;
        for (char c : pair) {
            int d = hexDigit(c);
            // "G1" gives 0 and "1G" gives 1: reading stops at the first non-hex character of the
            // pair.
            if (d < 0) break;
            value = value * 16 + static_cast<unsigned>(d);
        }
        out.push_back(static_cast<char>(value));
    }
    return out;
}

std::string RegistryAccess::hexFromBytes(std::string_view sStr) {
    static const char* digits = "0123456789ABCDEF";
    std::string out;
    out.reserve(sStr.size() * 3);
    for (unsigned char c : sStr) {
        // Two upper-case digits and a blank for each byte: bytes 01 AB give "01 AB ".
        out.push_back(digits[c >> 4]);
        out.push_back(digits[c & 15]);
        out.push_back(' ');
    }
    return out;
}

bool RegistryAccess::isHexText(std::string_view sBin) {
    std::string t = trim(upper(removeChar(sBin, ' ')));
    // Blank or empty text is not hex; since blanks are already removed, the blank in the accepted
    // set below never matters.
    if (t.empty()) return false;
    return std::all_of(t.begin(), t.end(), [](char c) { return std::string_view("0123456789ABCDEF ").find(c) != std::string_view::npos; });
}

int countSerialPorts(RegistryAccess& registry) {
    std::vector<std::string> names, values;
    // The count of all values under the serial port key, of any type; a key that cannot be read
    // gives 0.
    int n = registry.valuesOf(kSerialCommPath, names, values, -1);
    return n < 0 ? 0 : n;
}

}  // namespace ql480
