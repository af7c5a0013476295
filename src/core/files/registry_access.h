#pragma once
// Reads, writes, enumerates and deletes registry keys and values addressed by one text path
// ("HKCU\Software\X", long or short root names), and exports a key tree to, or imports it from,
// a REGEDIT4 text file. Works over any RegistryStore.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/files/registry_store.h"

namespace ql480 {

// The key whose values list the serial ports the system knows (device name = "COMn").
inline constexpr const char* kSerialCommPath = "HKLM\\HARDWARE\\DEVICEMAP\\SERIALCOMM";

class RegistryAccess {
public:
    explicit RegistryAccess(RegistryStore& store);

    // Whether writing a value creates its key when the key is missing (on by default).
    bool createsMissingKeys() const { return createsMissingKeys_; }
    void setCreatesMissingKeys(bool on) { createsMissingKeys_ = on; }

    struct KeyPath {
        std::optional<RegRoot> root;  // nullopt: the path names no root key
        std::string subKey;           // "" = the root key itself
    };
    // Long root names become short ones, the root is the first four characters (or the whole
    // path when it has no "\"), compared without regard to case.
    static KeyPath splitKeyPath(std::string_view keyPath);

    // Creates a key; non-zero on success.
    int createKey(const std::string& keyPath);
    // Deletes a key; non-zero when the key and everything under it was deleted.
    int deleteKey(const std::string& keyPath);
    // True when the key exists with full access (a key the user may not change counts as absent).
    bool keyExists(const std::string& keyPath);
    // The names of a key's subkeys: their count, or -1 when the key cannot be opened.
    int subkeyNames(const std::string& keyPath, std::vector<std::string>& names);
    // True when the key has subkeys.
    bool hasSubkeys(const std::string& keyPath);

    // Writes a string value. The name "@" stands for the key's default value.
    int writeString(const std::string& keyPath, const std::string& name, const std::string& value);
    // Reads a string value.
    std::string readString(const std::string& keyPath, const std::string& name, const std::string& fallback);
    // Writes a dword value.
    int writeDword(const std::string& keyPath, const std::string& name, std::uint32_t value);
    // Reads a dword value.
    std::uint32_t readDword(const std::string& keyPath, const std::string& name, std::uint32_t fallback);
    // Writes a binary value (value is hex text such as "41 42 0A"; text that is not
    // hex is refused with 0)
    int writeBinary(const std::string& keyPath, const std::string& name, const std::string& value);
    // Reads a binary value (hex text without a trailing blank)
    std::string readBinary(const std::string& keyPath, const std::string& name, const std::string& fallback);
    // Deletes a value (non-zero when the key could be opened for writing)
    int deleteValue(const std::string& keyPath, const std::string& name);
    // True when the value exists.
    bool valueExists(const std::string& keyPath, const std::string& name);

    // Every value of a key. Takes the values whose type is onlyType (or
    // every value for -1) and returns how many it took, or -1 when the key cannot be opened
    // (values then holds one empty element and names is left as it was). Each value is given
    // as text: a string value as readString reads it, a REG_BINARY value (and any other type)
    // as hex text as readBinary reads it, a DWORD as its unsigned decimal number.
    int valuesOf(const std::string& keyPath, std::vector<std::string>& names, std::vector<std::string>& values,
                   int onlyType = -1);

    // Exports a key (and its subkeys) to a .reg file: 1 on success, 0 on
    // failure; an existing file is never overwritten and a failed export leaves no file.
    // progress, when given, is told each key path as it is written.
    int exportToRegFile(const std::string& keyPath, const std::filesystem::path& regFile, bool withSubkeys,
                    const std::function<void(const std::string&)>& progress = {});
    // Imports a .reg file: 1 on success, 0 on failure. A file with a line it
    // cannot read changes nothing.
    int importRegFile(const std::filesystem::path& regFile);
    // The same from text already in memory.
    int importRegText(const std::string& text);
    // Why the last import changed nothing when a key was nested too deep (empty otherwise).
    const std::string& importRefusal() const { return importRefusal_; }

    // Hex text to bytes. Blanks are ignored and the digits are
    // taken in pairs from the left; a lone last digit is a byte of its own; only the leading
    // hex digits of a pair count (none: the zero byte).
    static std::string bytesFromHex(std::string_view hex);
    // Bytes to hex text ("AB" gives "41 42 ").
    static std::string hexFromBytes(std::string_view bytes);
    // True for hex text a binary value can be written from.
    static bool isHexText(std::string_view hex);

private:
    bool exportKey(const std::string& keyPath, std::string& out, bool includeSubkeys,
                   const std::function<void(const std::string&)>& output);
    int writeValue(const std::string& keyPath, const RegValue& value);

    RegistryStore& store_;
    bool createsMissingKeys_ = true;
    std::string importRefusal_;
};

// The number of serial ports listed under "HKLM\HARDWARE\DEVICEMAP\SERIALCOMM" (0 when the
// key cannot be read): what the link's failure handling stores in AdapterCount.
int countSerialPorts(RegistryAccess& registry);

}  // namespace ql480
