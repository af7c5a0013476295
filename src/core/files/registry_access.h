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

    // Let/Get. Should key will be created if no exists (when writting data to registry)
    bool CreateKeyIfDoesntExists() const { return createKeyIfDoesntExists_; }
    void CreateKeyIfDoesntExists(bool offon) { createKeyIfDoesntExists_ = offon; }

    struct KeyPath {
        std::optional<RegRoot> root;  // nullopt: the path names no root key
        std::string subKey;           // "" = the root key itself
    };
    // Long root names become short ones, the root is the first four characters (or the whole
    // path when it has no "\"), compared without regard to case.
    static KeyPath SplitKeyPath(std::string_view sPath);

    // Creates key in registry...  (non-zero on success)
    int CreateKey(const std::string& sPath);
    // Deletes key from registry... (non-zero when the key and everything under it was deleted)
    int KillKey(const std::string& sPath);
    // Checks if some key exists... (with full access: a key the user may not change counts as absent)
    bool KeyExists(const std::string& sPath);
    // Enumerates subkeys of some key... (their count, or -1 when the key cannot be opened)
    int EnumKeys(const std::string& sPath, std::vector<std::string>& names);
    // Checks for subkeys in some key...
    bool HaveSubkey(const std::string& sPath);

    // Writes data of string type... The name "@" stands for the key's default value.
    int WriteString(const std::string& sPath, const std::string& sName, const std::string& sValue);
    // Reads data of string type...
    std::string ReadString(const std::string& sPath, const std::string& sName, const std::string& sDefault);
    // Writes data of dword type...
    int WriteDWORD(const std::string& sPath, const std::string& sName, std::uint32_t lValue);
    // Reads data of dword type...
    std::uint32_t ReadDWORD(const std::string& sPath, const std::string& sName, std::uint32_t lDefault);
    // Writes data of binary type... (sValue is hex text such as "41 42 0A"; text that is not
    // hex is refused with 0)
    int WriteBinary(const std::string& sPath, const std::string& sName, const std::string& sValue);
    // Reads data of binary type... (hex text without a trailing blank)
    std::string ReadBinary(const std::string& sPath, const std::string& sName, const std::string& sDefault);
    // Deletes value from registry... (non-zero when the key could be opened for writing)
    int KillValue(const std::string& sPath, const std::string& sName);
    // Checks if some value exists in registry
    bool ValueExists(const std::string& sPath, const std::string& sName);

    // Enumerates all values from specified key... Takes the values whose type is OnlyType (or
    // every value for -1) and returns how many it took, or -1 when the key cannot be opened
    // (values then holds one empty element and names is left as it was). Each value is given
    // as text: a string value as ReadString reads it, a REG_BINARY value (and any other type)
    // as hex text as ReadBinary reads it, a DWORD as its unsigned decimal number.
    int EnumValues(const std::string& sPath, std::vector<std::string>& names, std::vector<std::string>& values,
                   int OnlyType = -1);

    // Exports contents of some key (and it's subkeys) to .reg file... 1 on success, 0 on
    // failure; an existing file is never overwritten and a failed export leaves no file.
    // Output, when given, is told each key path as it is written.
    int ExportToReg(const std::string& sPath, const std::filesystem::path& sRegFile, bool IncludeSubkeys,
                    const std::function<void(const std::string&)>& Output = {});
    // Imports .reg file into registry... 1 on success, 0 on failure. A file with a line it
    // cannot read changes nothing.
    int ImportFromReg(const std::filesystem::path& sRegFile);
    // The same from text already in memory.
    int ImportFromRegText(const std::string& text);
    // Why the last import changed nothing when a key was nested too deep (empty otherwise).
    const std::string& importRefusal() const { return importRefusal_; }

    // Converts hex (string) into it's binary value... Blanks are ignored and the digits are
    // taken in pairs from the left; a lone last digit is a byte of its own; only the leading
    // hex digits of a pair count (none: the zero byte).
    static std::string StrToBin(std::string_view sBin);
    // Converts binary data into string... ("AB" gives "41 42 ")
    static std::string BinToStr(std::string_view sStr);
    // Checks if given binary data is in valid hex format (used for writting binary)
    static bool isBinValid(std::string_view sBin);

private:
    bool exportKey(const std::string& sPath, std::string& out, bool includeSubkeys,
                   const std::function<void(const std::string&)>& output);
    int writeValue(const std::string& sPath, const RegValue& value);

    RegistryStore& store_;
    bool createKeyIfDoesntExists_ = true;
    std::string importRefusal_;
};

// The number of serial ports listed under "HKLM\HARDWARE\DEVICEMAP\SERIALCOMM" (0 when the
// key cannot be read): what the link's failure handling stores in AdapterCount.
int countSerialPorts(RegistryAccess& registry);

}  // namespace ql480
