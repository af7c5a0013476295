#pragma once
// Where registry keys and values live. RegistryAccess speaks to one of these: an in-memory
// store (tests, fuzzing), a file-backed store (Linux), a decorator that mounts the live list
// of serial ports, or the system registry (Windows).
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/files/file_system.h"

namespace ql480 {

// The predefined root keys, in the order of their short names HKCU, HKLM, HKCR, HKUS, HKPD, HKDD, HKCC.
enum class RegRoot : int { CurrentUser, LocalMachine, ClassesRoot, Users, PerformanceData, DynData, CurrentConfig };
inline constexpr int kRegRootCount = 7;

// Keys nest at most this many levels below their root key, as in the system registry; a
// deeper key is never created, read from a store file or imported.
inline constexpr std::size_t kRegMaxKeyDepth = 512;

// Access asked for when a key is opened. Default is what a plain open grants.
enum class RegAccess { Default, Read, Write, Full };

// Value type codes as the registry numbers them.
inline constexpr std::uint32_t kRegNone = 0;
inline constexpr std::uint32_t kRegSz = 1;
inline constexpr std::uint32_t kRegExpandSz = 2;
inline constexpr std::uint32_t kRegBinary = 3;
inline constexpr std::uint32_t kRegDword = 4;

struct RegValue {
    std::string name;  // empty = the key's default value
    std::uint32_t type = kRegSz;
    std::string data;  // raw bytes (a string value carries its terminating zero byte)
    bool operator==(const RegValue&) const = default;
};

// Key names and value names compare without regard to ASCII case, as the registry does.
bool regNameEquals(const std::string& a, const std::string& b);
struct RegNameLess {
    bool operator()(const std::string& a, const std::string& b) const;
};

// Splits a sub-key path ("A\B\C") into its names. A single trailing "\" is tolerated; any
// other empty name makes the path invalid (nullopt). The empty path is the root key itself.
std::optional<std::vector<std::string>> splitSubKey(const std::string& subKey);

// Every call names the key by root and sub-key path ("" = the root key). Calls on a key that
// does not exist, or that the access asked for is not granted on, fail.
class RegistryStore {
public:
    virtual ~RegistryStore() = default;

    // True when the key exists and grants the access.
    virtual bool openKey(RegRoot root, const std::string& subKey, RegAccess access) = 0;
    // Creates the key and any missing parents; true also when it already existed.
    virtual bool createKey(RegRoot root, const std::string& subKey) = 0;
    // Deletes the key with everything under it. A root key cannot be deleted.
    virtual bool deleteKey(RegRoot root, const std::string& subKey) = 0;
    // Direct subkey names, in enumeration order.
    virtual std::optional<std::vector<std::string>> subKeys(RegRoot root, const std::string& subKey,
                                                            RegAccess access) = 0;
    // Every value of the key, in enumeration order.
    virtual std::optional<std::vector<RegValue>> values(RegRoot root, const std::string& subKey,
                                                        RegAccess access) = 0;
    virtual std::optional<RegValue> queryValue(RegRoot root, const std::string& subKey, const std::string& name,
                                               RegAccess access) = 0;
    // Needs write access on an existing key; replaces a value of the same name.
    virtual bool setValue(RegRoot root, const std::string& subKey, const RegValue& value) = 0;
    // Needs write access; false when the value is not there.
    virtual bool deleteValue(RegRoot root, const std::string& subKey, const std::string& name) = 0;
};

// A tree of keys kept in memory. Keys can be marked read-only to stand for keys the user may
// read but not change.
class MemoryRegistryStore : public RegistryStore {
public:
    MemoryRegistryStore();

    bool openKey(RegRoot root, const std::string& subKey, RegAccess access) override;
    bool createKey(RegRoot root, const std::string& subKey) override;
    bool deleteKey(RegRoot root, const std::string& subKey) override;
    std::optional<std::vector<std::string>> subKeys(RegRoot root, const std::string& subKey,
                                                    RegAccess access) override;
    std::optional<std::vector<RegValue>> values(RegRoot root, const std::string& subKey,
                                                RegAccess access) override;
    std::optional<RegValue> queryValue(RegRoot root, const std::string& subKey, const std::string& name,
                                       RegAccess access) override;
    bool setValue(RegRoot root, const std::string& subKey, const RegValue& value) override;
    bool deleteValue(RegRoot root, const std::string& subKey, const std::string& name) override;

    // Marks an existing key (not its subkeys) read-only; false when the key is missing.
    bool setReadOnly(RegRoot root, const std::string& subKey, bool readOnly);

    // The whole tree as text, and back; used by the file store. parse() returns false (and
    // leaves the tree as it was) on any malformed content.
    std::string serialize() const;
    bool parse(const std::string& text);
    void clear();

    struct Key {
        std::map<std::string, Key, RegNameLess> children;
        std::vector<RegValue> values;  // insertion order
        bool readOnly = false;
        bool operator==(const Key&) const = default;
    };
    const Key& rootKey(RegRoot root) const { return roots_[static_cast<int>(root)]; }

private:
    Key* find(RegRoot root, const std::string& subKey);
    static bool grants(const Key& key, RegAccess access);

    std::vector<Key> roots_;
};

// Keeps the tree in one file, rewritten whole on every change: written to "<file>.tmp", made
// durable by the sync hook, then renamed over the file, so the file always holds the last
// complete content. Reads pick up changes another process made to the file. Each change reads
// the file again and saves it under the lock hook's lock, so two writers lose no update. The
// file grows with the keys and values it holds (each key names only its parent's depth).
class FileRegistryStore : public RegistryStore {
public:
    // Called with a file (and then with its folder) that must reach the disk before the rename
    // is trusted; returns false when it could not. Empty = no syncing.
    using SyncHook = std::function<bool(const std::filesystem::path&)>;
    // Takes an exclusive lock that every writer of `file` takes, held while the returned object
    // lives; nullptr when it cannot be had. Empty = no locking (one writer only).
    using LockHook = std::function<std::unique_ptr<FileHold>(const std::filesystem::path& file)>;

    explicit FileRegistryStore(std::filesystem::path file, SyncHook sync = {}, LockHook lock = {});

    bool openKey(RegRoot root, const std::string& subKey, RegAccess access) override;
    bool createKey(RegRoot root, const std::string& subKey) override;
    bool deleteKey(RegRoot root, const std::string& subKey) override;
    std::optional<std::vector<std::string>> subKeys(RegRoot root, const std::string& subKey,
                                                    RegAccess access) override;
    std::optional<std::vector<RegValue>> values(RegRoot root, const std::string& subKey,
                                                RegAccess access) override;
    std::optional<RegValue> queryValue(RegRoot root, const std::string& subKey, const std::string& name,
                                       RegAccess access) override;
    bool setValue(RegRoot root, const std::string& subKey, const RegValue& value) override;
    bool deleteValue(RegRoot root, const std::string& subKey, const std::string& name) override;

    const std::filesystem::path& file() const { return file_; }
    // Why the last load or save failed; empty when it did not.
    const std::string& lastError() const { return error_; }

private:
    bool load();  // false when the file exists but cannot be read or is damaged
    template <class F>
    bool change(F&& f);
    bool save();

    std::filesystem::path file_;
    SyncHook sync_;
    LockHook lock_;
    MemoryRegistryStore tree_;
    bool loaded_ = false;
    std::optional<std::filesystem::file_time_type> stamp_;
    std::uintmax_t size_ = 0;
    std::string error_;
};

// The value list of "HKLM\HARDWARE\DEVICEMAP\SERIALCOMM" as the system would show it:
// (device name, "COMn") pairs of the serial ports present now.
using SerialPortLister = std::function<std::vector<std::pair<std::string, std::string>>()>;

// Answers "HKLM\HARDWARE\DEVICEMAP\SERIALCOMM" live from a lister and passes every other key
// to the store beneath. The mounted key and the keys above it always exist; the mounted key
// is read-only (it has no subkeys, cannot be written or deleted) and the keys above it
// cannot be deleted.
class SerialCommRegistryStore : public RegistryStore {
public:
    SerialCommRegistryStore(RegistryStore& inner, SerialPortLister lister);

    bool openKey(RegRoot root, const std::string& subKey, RegAccess access) override;
    bool createKey(RegRoot root, const std::string& subKey) override;
    bool deleteKey(RegRoot root, const std::string& subKey) override;
    std::optional<std::vector<std::string>> subKeys(RegRoot root, const std::string& subKey,
                                                    RegAccess access) override;
    std::optional<std::vector<RegValue>> values(RegRoot root, const std::string& subKey,
                                                RegAccess access) override;
    std::optional<RegValue> queryValue(RegRoot root, const std::string& subKey, const std::string& name,
                                       RegAccess access) override;
    bool setValue(RegRoot root, const std::string& subKey, const RegValue& value) override;
    bool deleteValue(RegRoot root, const std::string& subKey, const std::string& name) override;

private:
    enum class Place { Outside, Above, Mount, Below };
    Place place(RegRoot root, const std::string& subKey) const;
    std::vector<RegValue> portValues() const;

    RegistryStore& inner_;
    SerialPortLister lister_;
};

}  // namespace ql480
