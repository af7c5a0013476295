/*
 * Holds registry key trees in three layered stores. MemoryRegistryStore keeps a tree of keys per
 * root, with values, read-only flags and name matching that ignores ASCII case, and turns it into
 * a checksummed line format and back. FileRegistryStore caches a MemoryRegistryStore loaded from
 * one file; reads reload it only when the file's write time or size changed, and each change goes
 * through change(): optional lock, forced reload, edit, then an atomic save by temporary file and
 * rename. SerialCommRegistryStore wraps any store and shows a read-only key under LocalMachine
 * whose values come from a port lister.
 */
#include "core/files/registry_store.h"
#include "core/messages.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <system_error>

#include "core/fnv1a.h"

namespace ql480 {

namespace {

// Folds only 'A' to 'Z'; every other byte, non-ASCII included, is compared as it is.
char lowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

const char* kHexDigits = "0123456789abcdef";

// Two lower-case digits per byte with no separators: "Run" gives "52756e". The file format writes
// every name and byte string this way, so no content can hold a newline or a blank.
std::string toHex(const std::string& bytes) {
    std::string out;
    out.reserve(bytes.size() * 2);
    for (unsigned char c : bytes) {
        out.push_back(kHexDigits[c >> 4]);
        out.push_back(kHexDigits[c & 15]);
    }
    return out;
}

// Only lower-case digits count, the ones toHex writes; an upper-case digit gives -1, so a file
// with "A" in a hex field fails to parse.
int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// nullopt on odd length or any digit hexValue refuses. Empty input gives an empty string, which is
// how an empty name or empty data survives a round trip.
std::optional<std::string> fromHex(const std::string& hex) {
    if (hex.size() % 2 != 0) return std::nullopt;
    std::string out;
    out.reserve(hex.size() / 2);
    for (std::size_t i = 0; i < hex.size(); i += 2) {
        int hi = hexValue(hex[i]), lo = hexValue(hex[i + 1]);
        if (hi < 0 || lo < 0) return std::nullopt;
        out.push_back(static_cast<char>(hi * 16 + lo));
    }
    return out;
}

// Version 1 named every key by its whole path (a file quadratic in the depth of the keys);
// version 2 names a key by its depth and own name. Both are read; version 2 is written.
const char* kFileHeaderV1 = "QL480-REGISTRY 1";
const char* kFileHeader = "QL480-REGISTRY 2";

}  // namespace

// Lengths must match and each byte must be equal after ASCII folding, so "Run" equals "RUN" but
// not "Run ".
bool regNameEquals(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (lowerAscii(a[i]) != lowerAscii(b[i])) return false;
    return true;
}

// Folds both sides, then compares as unsigned bytes, so bytes from 0x80 sort after all ASCII.
// Example: "abc" against "ABD" is equal through "ab", then 'c' < 'd' gives true.
bool RegNameLess::operator()(const std::string& a, const std::string& b) const {
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        return static_cast<unsigned char>(lowerAscii(x)) < static_cast<unsigned char>(lowerAscii(y));
    });
}

// "A\B\" gives {"A","B"}: one trailing backslash is dropped and "" gives an empty list, meaning
// the root key itself. An empty component, as in "\A", "A\\B" or a lone "\" (which becomes ""),
// gives nullopt.
std::optional<std::vector<std::string>> splitSubKey(const std::string& subKey) {
    std::vector<std::string> names;
    if (subKey.empty()) return names;
    std::string path = subKey;
    if (path.back() == '\\') path.pop_back();
    std::size_t start = 0;
    while (true) {
        std::size_t end = path.find('\\', start);
        std::string name = path.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (name.empty()) return std::nullopt;
        names.push_back(std::move(name));
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return names;
}

// ---------------------------------------------------------------------------------------------
// MemoryRegistryStore

MemoryRegistryStore::MemoryRegistryStore() : roots_(kRegRootCount) {}

// Every root is reset to an empty key, which also drops its read-only flag.
void MemoryRegistryStore::clear() { roots_.assign(kRegRootCount, Key{}); }

// Follows the names from the root one child at a time. nullopt comes back for a root index out of
// range, a malformed path or any missing component.
MemoryRegistryStore::Key* MemoryRegistryStore::find(RegRoot root, const std::string& subKey) {
    int r = static_cast<int>(root);
    if (r < 0 || r >= kRegRootCount) return nullptr;
    auto names = splitSubKey(subKey);
    if (!names) return nullptr;
    Key* key = &roots_[r];
    for (const auto& n : *names) {
        auto it = key->children.find(n);
        if (it == key->children.end()) return nullptr;
        key = &it->second;
    }
    return key;
}

// A read-only key allows only Read and Default access and refuses any other access, Write
// included. A writable key allows everything.
bool MemoryRegistryStore::grants(const Key& key, RegAccess access) {
    return !key.readOnly || access == RegAccess::Read || access == RegAccess::Default;
}

bool MemoryRegistryStore::openKey(RegRoot root, const std::string& subKey, RegAccess access) {
    Key* key = find(root, subKey);
    return key && grants(*key, access);
}

// Walks the path and adds each missing key. An existing key succeeds without change. More than
// kRegMaxKeyDepth names is refused, and so is adding a child under a read-only key, but passing
// through existing children of a read-only key is allowed. A failure partway leaves the keys added
// before it.
bool MemoryRegistryStore::createKey(RegRoot root, const std::string& subKey) {
    int r = static_cast<int>(root);
    if (r < 0 || r >= kRegRootCount) return false;
    auto names = splitSubKey(subKey);
    if (!names || names->size() > kRegMaxKeyDepth) return false;
    Key* key = &roots_[r];
    for (const auto& n : *names) {
        auto it = key->children.find(n);
        if (it == key->children.end()) {
            if (key->readOnly) return false;
            it = key->children.emplace(n, Key{}).first;
        }
        key = &it->second;
    }
    return true;
}

// Rebuilds the parent path from the split names, so a trailing backslash makes no difference, then
// erases the target with its whole subtree at once. The root itself (an empty path) cannot be
// deleted, and a read-only target is refused.
bool MemoryRegistryStore::deleteKey(RegRoot root, const std::string& subKey) {
    auto names = splitSubKey(subKey);
    if (!names || names->empty()) return false;
    std::string last = names->back();
    names->pop_back();
    std::string parentPath;
    for (const auto& n : *names) parentPath += (parentPath.empty() ? "" : "\\") + n;
    Key* parent = find(root, parentPath);
    if (!parent) return false;
    auto it = parent->children.find(last);
    if (it == parent->children.end() || it->second.readOnly) return false;
    parent->children.erase(it);
    return true;
}

// Returns names in the order the children container iterates.
std::optional<std::vector<std::string>> MemoryRegistryStore::subKeys(RegRoot root, const std::string& subKey,
                                                                     RegAccess access) {
    Key* key = find(root, subKey);
    if (!key || !grants(*key, access)) return std::nullopt;
    std::vector<std::string> names;
    for (const auto& [name, child] : key->children) names.push_back(name);
    return names;
}

std::optional<std::vector<RegValue>> MemoryRegistryStore::values(RegRoot root, const std::string& subKey,
                                                                 RegAccess access) {
    Key* key = find(root, subKey);
    if (!key || !grants(*key, access)) return std::nullopt;
    return key->values;
}

// Returns a copy of the first value whose name matches while ignoring case.
std::optional<RegValue> MemoryRegistryStore::queryValue(RegRoot root, const std::string& subKey,
                                                        const std::string& name, RegAccess access) {
    Key* key = find(root, subKey);
    if (!key || !grants(*key, access)) return std::nullopt;
    for (const auto& v : key->values)
        if (regNameEquals(v.name, name)) return v;
    return std::nullopt;
}

// An existing name is overwritten in place and a new one is appended, so values keep the order
// they were first set. A read-only key refuses.
bool MemoryRegistryStore::setValue(RegRoot root, const std::string& subKey, const RegValue& value) {
    Key* key = find(root, subKey);
    if (!key || !grants(*key, RegAccess::Write)) return false;
    for (auto& v : key->values) {
        if (regNameEquals(v.name, value.name)) {
            std::string keptName = v.name;  // the name keeps the spelling it was created with
            v = value;
            v.name = keptName;
            return true;
        }
    }
    key->values.push_back(value);
    return true;
}

// false both when the key refuses Write and when no value matches the name.
bool MemoryRegistryStore::deleteValue(RegRoot root, const std::string& subKey, const std::string& name) {
    Key* key = find(root, subKey);
    if (!key || !grants(*key, RegAccess::Write)) return false;
    auto it = std::find_if(key->values.begin(), key->values.end(),
                           [&](const RegValue& v) { return regNameEquals(v.name, name); });
    if (it == key->values.end()) return false;
    key->values.erase(it);
    return true;
}

// Sets the flag without any access check. This is how a key becomes read-only, since grants then
// guards every later write.
bool MemoryRegistryStore::setReadOnly(RegRoot root, const std::string& subKey, bool readOnly) {
    Key* key = find(root, subKey);
    if (!key) return false;
    key->readOnly = readOnly;
    return true;
}

// File format, one record a line, every name and byte string in lower-case hex so that no
// content can break a line:
//   QL480-REGISTRY 2
//   K <root> <depth> <hex of the key's own name> <0|1 read-only>   (depth 0: the root key; a key
//                                                  of depth d belongs to the last key of depth d-1)
//   V <type> <hex name> <hex data>          (values of the key above)
//   END <record count> <FNV-1a of every line before this one>
// Version 1 has "K <root> <hex of the sub-key path> <0|1>" instead.
std::string MemoryRegistryStore::serialize() const {
    // The header line is part of the hashed body, but records counts only K and V lines.
    std::string body = std::string(kFileHeader) + "\n";
    std::size_t records = 0;
    // Depth first: a key's line, then its values, then its children at depth + 1. parse relies on
    // this order, reading each V line as belonging to the last K line and each child as belonging
    // to the last key one level up. Example: root index 1 with a child "Run" gives "K 1 0 x 0" and
    // then "K 1 1 x52756e 0".
    std::function<void(int, std::size_t, const std::string&, const Key&)> walk =
        [&](int r, std::size_t depth, const std::string& name, const Key& key) {
            body += "K " + std::to_string(r) + " " + std::to_string(depth) + " x" + toHex(name) + " " +
                    (key.readOnly ? "1" : "0") + "\n";
            ++records;
            for (const auto& v : key.values) {
                body += "V " + std::to_string(v.type) + " x" + toHex(v.name) + " x" + toHex(v.data) + "\n";
                ++records;
            }
            for (const auto& [childName, child] : key.children) walk(r, depth + 1, childName, child);
        };
    // Every root is written, even an empty one, so an empty store still gives kRegRootCount K
    // lines.
    for (int r = 0; r < kRegRootCount; ++r) walk(r, 0, "", roots_[r]);
    // The END line is left out of its own checksum: the 32-bit FNV-1a covers only the header and
    // the records.
    return body + "END " + std::to_string(records) + " " + std::to_string(fnv1a<std::uint32_t>(body)) + "\n";
}

bool MemoryRegistryStore::parse(const std::string& text) {
    // The last line must be a complete END record that matches everything before it.
    if (text.empty() || text.back() != '\n') return false;
    // The search starts at size - 2 to pass over the final newline and find where the last line
    // begins. npos means the text is one line, which cannot hold both a header and END.
    std::size_t lastStart = text.rfind('\n', text.size() - 2);
    if (lastStart == std::string::npos) return false;
    // The body keeps its trailing newline, the same bytes serialize hashed.
    std::string body = text.substr(0, lastStart + 1);
    std::istringstream tail(text.substr(lastStart + 1, text.size() - lastStart - 2));
    std::string endWord, countText, sumText, extra;
    // The END line must have exactly three fields.
    if (!(tail >> endWord >> countText >> sumText) || (tail >> extra) || endWord != "END") return false;
    // At most ten digits with no sign, so stoull below can neither throw nor overflow.
    auto allDigits = [](const std::string& t) {
        return !t.empty() && t.size() <= 10 && std::all_of(t.begin(), t.end(), [](char ch) { return ch >= '0' && ch <= '9'; });
    };
    if (!allDigits(countText) || !allDigits(sumText)) return false;
    std::size_t count = static_cast<std::size_t>(std::stoull(countText));
    // Compared as unsigned long long, so a sum above the 32-bit range never matches.
    if (std::stoull(sumText) != fnv1a<std::uint32_t>(body)) return false;

    // Builds into a local tree and replaces roots_ only at the very end, so any early false return
    // leaves the store unchanged.
    std::vector<Key> roots(kRegRootCount);
    std::istringstream in(body);
    std::string line;
    if (!std::getline(in, line) || (line != kFileHeader && line != kFileHeaderV1)) return false;
    const bool byDepth = line == kFileHeader;
    Key* current = nullptr;
    // open[d] points at the last key read at depth d in the current root. Each depth-0 line resets
    // it.
    std::vector<Key*> open;  // version 2: the last key read at each depth
    int openRoot = -1;
    std::size_t records = 0;
    auto hexField = [](const std::string& field) -> std::optional<std::string> {
        if (field.empty() || field[0] != 'x') return std::nullopt;
        return fromHex(field.substr(1));
    };
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::string kind, a, b, c, d, extra;
        // Every record needs four fields, and a version-2 K line needs a fifth. A field beyond
        // these is refused.
        if (!(fields >> kind >> a >> b >> c)) return false;
        if (kind == "K" && byDepth && !(fields >> d)) return false;
        if (fields >> extra) return false;
        ++records;
        if (kind == "K") {
            // The root is one digit below kRegRootCount.
            if (a.size() != 1 || a[0] < '0' || a[0] >= '0' + kRegRootCount) return false;
            const int root = a[0] - '0';
            const std::string& readOnly = byDepth ? d : c;
            if (readOnly != "0" && readOnly != "1") return false;
            Key* key = nullptr;
            if (byDepth) {
                // A depth of at most four digits keeps stoul in range before the kRegMaxKeyDepth
                // check.
                if (!allDigits(b) || b.size() > 4) return false;
                const std::size_t depth = static_cast<std::size_t>(std::stoul(b));
                auto name = hexField(c);
                if (!name || depth > kRegMaxKeyDepth) return false;
                // A depth-0 line names nothing and opens a new root; later deeper lines must
                // belong to it.
                if (depth == 0) {
                    if (!name->empty()) return false;
                    key = &roots[static_cast<std::size_t>(root)];
                    openRoot = root;
                    open.assign(1, key);
                } else {
                    // A key must be in the open root and can go at most one level below the
                    // deepest open key. Example: after depths 0, 1 and 2, a depth-2 line takes the
                    // place of open[2] and a depth-4 line fails. A name holding a backslash is
                    // refused because splitSubKey would later read it as two keys.
                    if (root != openRoot || depth > open.size() || name->empty() ||
                        name->find('\\') != std::string::npos)
                        return false;
                    // operator[] reuses an existing child, so two K lines for the same name merge
                    // into one key, and the values of both are appended to it.
                    key = &open[depth - 1]->children[*name];
                    open.resize(depth);
                    open.push_back(key);
                }
            } else {
                auto path = hexField(b);
                if (!path) return false;
                auto names = splitSubKey(*path);
                if (!names || names->size() > kRegMaxKeyDepth) return false;
                key = &roots[static_cast<std::size_t>(root)];
                // Version 1 gives the whole path from the root and creates each missing name on
                // the way.
                for (const auto& n : *names) key = &key->children[n];
            }
            // A later K line for the same key sets the flag again, and the last one read wins.
            key->readOnly = readOnly == "1";
            current = key;
        } else if (kind == "V") {
            // A V line needs an earlier K line. Its type has at most ten digits and must also fit
            // in 32 bits.
            if (!current || a.empty() || a.size() > 10 ||
                !std::all_of(a.begin(), a.end(), [](char ch) { return ch >= '0' && ch <= '9'; }))
                return false;
            unsigned long long type = std::stoull(a);
            if (type > 0xFFFFFFFFull) return false;
            auto name = hexField(b);
            auto data = hexField(c);
            if (!name || !data) return false;
            current->values.push_back(RegValue{*name, static_cast<std::uint32_t>(type), *data});
        } else {
            return false;
        }
    }
    // The count must match the number of K and V lines read, so a dropped or added record fails
    // even when the checksum was made over it.
    if (records != count) return false;
    roots_ = std::move(roots);
    return true;
}

// ---------------------------------------------------------------------------------------------
// FileRegistryStore

FileRegistryStore::FileRegistryStore(std::filesystem::path file, SyncHook sync, LockHook lock)
    : file_(std::move(file)), sync_(std::move(sync)), lock_(std::move(lock)) {}

// A missing file counts as an empty, loaded registry. Otherwise the cached tree is reused while
// both the write time and the size equal those recorded after the last read or save.
bool FileRegistryStore::load() {
    std::error_code ec;
    auto status = std::filesystem::status(file_, ec);
    if (!std::filesystem::exists(status)) {
        // No file yet: an empty registry. A leftover temporary file is never read.
        tree_.clear();
        loaded_ = true;
        stamp_.reset();
        size_ = 0;
        error_.clear();
        return true;
    }
    auto stamp = std::filesystem::last_write_time(file_, ec);
    auto size = std::filesystem::file_size(file_, ec);
    if (ec) {
        error_ = msg::registryCannotRead(file_.string(), ec.message());
        loaded_ = false;
        return false;
    }
    if (loaded_ && stamp_ && *stamp_ == stamp && size_ == size) return true;
    std::ifstream in(file_, std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Reaching end of file is expected. Any other stream failure fails the load.
    if (!in.good() && !in.eof()) {
        error_ = msg::registryCannotRead(file_.string());
        loaded_ = false;
        return false;
    }
    // A failed parse keeps the old tree but clears loaded_, so the next call reads the file again.
    if (!tree_.parse(text)) {
        error_ = msg::registryDamaged(file_.string());
        loaded_ = false;
        return false;
    }
    loaded_ = true;
    stamp_ = stamp;
    size_ = size;
    error_.clear();
    return true;
}

// Writes the serialized tree to file_ plus ".tmp", flushes it, runs the optional sync hook, then
// renames it over file_. Each failure sets error_, removes the temporary file and leaves file_ as
// it was.
bool FileRegistryStore::save() {
    std::error_code ec;
    // Errors here are ignored; a directory that could not be made shows up as the write failure
    // below.
    if (file_.has_parent_path()) std::filesystem::create_directories(file_.parent_path(), ec);
    std::filesystem::path tmp = file_;
    tmp += ".tmp";
    std::string text = tree_.serialize();
    {
        std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
        out.write(text.data(), static_cast<std::streamsize>(text.size()));
        out.flush();
        if (!out) {
            error_ = msg::registryCannotWrite(tmp.string());
            out.close();
            std::filesystem::remove(tmp, ec);
            return false;
        }
    }
    if (sync_ && !sync_(tmp)) {
        error_ = msg::registryCannotFlush(tmp.string());
        std::filesystem::remove(tmp, ec);
        return false;
    }
    // The rename replaces file_ in one step, so a reader sees either all of the old content or all
    // of the new.
    std::filesystem::rename(tmp, file_, ec);
    if (ec) {
        error_ = msg::registryCannotReplace(file_.string(), ec.message());
        std::filesystem::remove(tmp, ec);
        return false;
    }
    if (sync_ && file_.has_parent_path()) sync_(file_.parent_path());  // makes the rename itself durable
    // Records the new time and size so the next load does not reparse this store's own write. If
    // either cannot be read, the stamp is cleared so the next load reads the file.
    stamp_ = std::filesystem::last_write_time(file_, ec);
    size_ = std::filesystem::file_size(file_, ec);
    if (ec) stamp_.reset();
    error_.clear();
    return true;
}

// Each change takes the lock from the hook when one is set and keeps it until return, reloads,
// applies f to the cached tree and saves. When f fails nothing is saved. When the save fails the
// tree is put back from the copy.
template <class F>
bool FileRegistryStore::change(F&& f) {
    // Another writer may have saved since the last read: read again under the lock.
    std::unique_ptr<FileHold> hold;
    if (lock_) {
        hold = lock_(file_);
        if (!hold) {
            error_ = msg::registryLocked(file_.string());
            return false;
        }
        // Clearing loaded_ makes load ignore the cache and read the file under the lock. Without a
        // lock hook, the time-and-size check decides.
        loaded_ = false;
    }
    if (!load()) return false;
    MemoryRegistryStore before = tree_;
    if (!f(tree_)) return false;
    if (!save()) {
        tree_ = std::move(before);  // the file still holds the old content
        return false;
    }
    return true;
}

// Reads go through load, so they see saves made by other writers since the last read.
bool FileRegistryStore::openKey(RegRoot root, const std::string& subKey, RegAccess access) {
    return load() && tree_.openKey(root, subKey, access);
}

bool FileRegistryStore::createKey(RegRoot root, const std::string& subKey) {
    if (!load()) return false;
    // An existing key, read-only or not, succeeds with no lock and no write.
    if (tree_.openKey(root, subKey, RegAccess::Default)) return true;  // nothing to write
    return change([&](MemoryRegistryStore& t) { return t.createKey(root, subKey); });
}

bool FileRegistryStore::deleteKey(RegRoot root, const std::string& subKey) {
    return change([&](MemoryRegistryStore& t) { return t.deleteKey(root, subKey); });
}

std::optional<std::vector<std::string>> FileRegistryStore::subKeys(RegRoot root, const std::string& subKey,
                                                                   RegAccess access) {
    if (!load()) return std::nullopt;
    return tree_.subKeys(root, subKey, access);
}

std::optional<std::vector<RegValue>> FileRegistryStore::values(RegRoot root, const std::string& subKey,
                                                               RegAccess access) {
    if (!load()) return std::nullopt;
    return tree_.values(root, subKey, access);
}

std::optional<RegValue> FileRegistryStore::queryValue(RegRoot root, const std::string& subKey,
                                                      const std::string& name, RegAccess access) {
    if (!load()) return std::nullopt;
    return tree_.queryValue(root, subKey, name, access);
}

bool FileRegistryStore::setValue(RegRoot root, const std::string& subKey, const RegValue& value) {
    return change([&](MemoryRegistryStore& t) { return t.setValue(root, subKey, value); });
}

bool FileRegistryStore::deleteValue(RegRoot root, const std::string& subKey, const std::string& name) {
    return change([&](MemoryRegistryStore& t) { return t.deleteValue(root, subKey, name); });
}

// ---------------------------------------------------------------------------------------------
// SerialCommRegistryStore

namespace {
const std::vector<std::string> kMountPath = {"HARDWARE", "DEVICEMAP", "SERIALCOMM"};
}

SerialCommRegistryStore::SerialCommRegistryStore(RegistryStore& inner, SerialPortLister lister)
    : inner_(inner), lister_(std::move(lister)) {}

// Classifies a LocalMachine path against HARDWARE\DEVICEMAP\SERIALCOMM, ignoring case. "HARDWARE"
// (or "", the root) is Above, the full path is Mount, "...\SERIALCOMM\X" is Below, and
// "HARDWARE\Foo" or any other root is Outside.
SerialCommRegistryStore::Place SerialCommRegistryStore::place(RegRoot root, const std::string& subKey) const {
    if (root != RegRoot::LocalMachine) return Place::Outside;
    auto names = splitSubKey(subKey);
    if (!names) return Place::Outside;  // the store beneath refuses it as well
    std::size_t common = 0;
    while (common < names->size() && common < kMountPath.size() && regNameEquals((*names)[common], kMountPath[common]))
        ++common;
    if (common == names->size()) return common == kMountPath.size() ? Place::Mount : Place::Above;
    if (common == kMountPath.size()) return Place::Below;
    return Place::Outside;
}

// One REG_SZ value per lister pair, named by the device, with a NUL appended to the data, so
// "COM3" is stored as five bytes. With no lister the key has no values.
std::vector<RegValue> SerialCommRegistryStore::portValues() const {
    std::vector<RegValue> out;
    if (!lister_) return out;
    for (const auto& [device, com] : lister_()) out.push_back(RegValue{device, kRegSz, com + std::string(1, '\0')});
    return out;
}

// Keys on the way to the mount can be read even when the store beneath lacks them, while any other
// access to them is passed on. The mount allows only reading, and nothing below it exists.
bool SerialCommRegistryStore::openKey(RegRoot root, const std::string& subKey, RegAccess access) {
    switch (place(root, subKey)) {
    case Place::Outside: return inner_.openKey(root, subKey, access);
    case Place::Above:
        if (access == RegAccess::Read || access == RegAccess::Default) return true;
        return inner_.openKey(root, subKey, access);
    case Place::Mount: return access == RegAccess::Read || access == RegAccess::Default;
    case Place::Below: return false;
    }
    return false;
}

bool SerialCommRegistryStore::createKey(RegRoot root, const std::string& subKey) {
    switch (place(root, subKey)) {
    case Place::Outside: return inner_.createKey(root, subKey);
    case Place::Above: return inner_.createKey(root, subKey);  // so that it can hold values
    // Reports success but stores nothing; the mount's content comes only from the lister.
    case Place::Mount: return true;                           // always there
    case Place::Below: return false;
    }
    return false;
}

bool SerialCommRegistryStore::deleteKey(RegRoot root, const std::string& subKey) {
    // No key at, above or below the mount can be deleted, so the path to the port list cannot be
    // removed.
    if (place(root, subKey) != Place::Outside) return false;
    return inner_.deleteKey(root, subKey);
}

std::optional<std::vector<std::string>> SerialCommRegistryStore::subKeys(RegRoot root, const std::string& subKey,
                                                                         RegAccess access) {
    Place p = place(root, subKey);
    if (p == Place::Outside) return inner_.subKeys(root, subKey, access);
    // This uses the overlay's own openKey, so a key above the mount that the store beneath lacks
    // still lists its next name.
    if (!openKey(root, subKey, access)) return std::nullopt;
    if (p == Place::Mount) return std::vector<std::string>{};
    // Above the mount: the keys beneath plus the next name on the way to the mount.
    auto names = inner_.subKeys(root, subKey, access).value_or(std::vector<std::string>{});
    // Above means a proper prefix of the three mount names, so depth is 0 to 2 and within
    // kMountPath. Example: "HARDWARE" gives depth 1 and next "DEVICEMAP".
    std::size_t depth = splitSubKey(subKey)->size();
    const std::string& next = kMountPath[depth];
    if (std::none_of(names.begin(), names.end(), [&](const std::string& n) { return regNameEquals(n, next); })) {
        names.push_back(next);
        // Sorts only when a name is added; otherwise the order of the store beneath is kept.
        std::sort(names.begin(), names.end(), RegNameLess{});
    }
    return names;
}

std::optional<std::vector<RegValue>> SerialCommRegistryStore::values(RegRoot root, const std::string& subKey,
                                                                     RegAccess access) {
    Place p = place(root, subKey);
    if (p == Place::Outside) return inner_.values(root, subKey, access);
    if (!openKey(root, subKey, access)) return std::nullopt;
    if (p == Place::Mount) return portValues();
    // A key above the mount that the store beneath lacks shows no values.
    return inner_.values(root, subKey, access).value_or(std::vector<RegValue>{});
}

std::optional<RegValue> SerialCommRegistryStore::queryValue(RegRoot root, const std::string& subKey,
                                                            const std::string& name, RegAccess access) {
    Place p = place(root, subKey);
    if (p == Place::Outside) return inner_.queryValue(root, subKey, name, access);
    if (!openKey(root, subKey, access)) return std::nullopt;
    if (p == Place::Mount) {
        // Runs the lister again for each lookup, so a query sees the current ports.
        for (auto& v : portValues())
            if (regNameEquals(v.name, name)) return v;
        return std::nullopt;
    }
    return inner_.queryValue(root, subKey, name, access);
}

bool SerialCommRegistryStore::setValue(RegRoot root, const std::string& subKey, const RegValue& value) {
    Place p = place(root, subKey);
    // Values at or below the mount cannot be changed. Above the mount the store beneath decides,
    // and its key must already exist, which createKey for an Above path provides.
    if (p == Place::Mount || p == Place::Below) return false;
    return inner_.setValue(root, subKey, value);
}

bool SerialCommRegistryStore::deleteValue(RegRoot root, const std::string& subKey, const std::string& name) {
    Place p = place(root, subKey);
    if (p == Place::Mount || p == Place::Below) return false;
    return inner_.deleteValue(root, subKey, name);
}

}  // namespace ql480
