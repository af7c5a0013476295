/*
 * Implements the store interface over the ANSI Win32 registry calls. Every operation opens its key
 * afresh through the scoped Key wrapper, which maps RegRoot and RegAccess to a system handle and
 * access mask and closes the key on exit, so no handle survives between calls. Reads return
 * std::nullopt and writes return false when any call fails, and the system error code is not
 * passed on.
 */
#include "platform/registry_windows.h"

#ifdef _WIN32
#include <windows.h>

namespace ql480::platform {

namespace {

HKEY rootHandle(RegRoot root) {
    switch (root) {
    case RegRoot::CurrentUser: return HKEY_CURRENT_USER;
    case RegRoot::LocalMachine: return HKEY_LOCAL_MACHINE;
    case RegRoot::ClassesRoot: return HKEY_CLASSES_ROOT;
    case RegRoot::Users: return HKEY_USERS;
    case RegRoot::PerformanceData: return HKEY_PERFORMANCE_DATA;
    case RegRoot::DynData: return HKEY_DYN_DATA;
    case RegRoot::CurrentConfig: return HKEY_CURRENT_CONFIG;
    }
    // A value outside the listed cases yields nullptr, which each caller tests before using it.
    return nullptr;
}

REGSAM accessMask(RegAccess access) {
    switch (access) {
    case RegAccess::Read: return KEY_READ;
    case RegAccess::Write: return KEY_WRITE;
    case RegAccess::Full: return KEY_ALL_ACCESS;
    case RegAccess::Default: return MAXIMUM_ALLOWED;
    }
    // A value outside the listed cases falls back to read access.
    return KEY_READ;
}

// An open key, closed when it goes out of scope.
class Key {
public:
    Key() = default;
    Key(const Key&) = delete;
    Key& operator=(const Key&) = delete;
    ~Key() {
        if (h_) RegCloseKey(h_);
    }
    bool open(HKEY parent, const char* name, REGSAM sam) {
        return RegOpenKeyExA(parent, name, 0, sam, &h_) == ERROR_SUCCESS;
    }
    bool open(RegRoot root, const std::string& subKey, RegAccess access) {
        HKEY parent = rootHandle(root);
        return parent && open(parent, subKey.c_str(), accessMask(access));
    }
    HKEY get() const { return h_; }
    // Gives creating calls the handle slot, so the destructor still closes what they open.
    HKEY* out() { return &h_; }

private:
    HKEY h_ = nullptr;
};

// Deletes `name` under `parent` with everything beneath it, deepest keys first.
bool deleteTree(HKEY parent, const std::string& name) {
    {
        // The inner scope closes this key's handle before the key itself is deleted below.
        Key key;
        if (!key.open(parent, name.c_str(), KEY_ALL_ACCESS)) return false;
        char child[256];
        for (;;) {
            DWORD len = sizeof child;
            // Always reads index 0: each deleted child shifts the next one into the first slot, so
            // the loop ends only when none remain.
            LONG rc = RegEnumKeyExA(key.get(), 0, child, &len, nullptr, nullptr, nullptr, nullptr);
            if (rc == ERROR_NO_MORE_ITEMS) break;
            // The first failure stops the walk and returns false; keys already deleted stay
            // deleted.
            if (rc != ERROR_SUCCESS || !deleteTree(key.get(), std::string(child, len))) return false;
        }
    }
    return RegDeleteKeyA(parent, name.c_str()) == ERROR_SUCCESS;
}

}  // namespace

bool WindowsRegistryStore::openKey(RegRoot root, const std::string& subKey, RegAccess access) {
    Key key;
    return key.open(root, subKey, access);
}

bool WindowsRegistryStore::createKey(RegRoot root, const std::string& subKey) {
    HKEY parent = rootHandle(root);
    Key key;
    // RegCreateKeyA also opens a key that already exists, so an existing key counts as success.
    // The handle is closed when `key` goes out of scope.
    return parent && RegCreateKeyA(parent, subKey.c_str(), key.out()) == ERROR_SUCCESS;
}

bool WindowsRegistryStore::deleteKey(RegRoot root, const std::string& subKey) {
    HKEY parent = rootHandle(root);
    std::string path = subKey;
    // A single trailing backslash is dropped, so "Software\Foo\" becomes "Software\Foo". An empty
    // path is refused, so a root is never deleted as a whole.
    if (!path.empty() && path.back() == '\\') path.pop_back();
    if (!parent || path.empty()) return false;
    return deleteTree(parent, path);
}

std::optional<std::vector<std::string>> WindowsRegistryStore::subKeys(RegRoot root, const std::string& subKey,
                                                                      RegAccess access) {
    Key key;
    if (!key.open(root, subKey, access)) return std::nullopt;
    std::vector<std::string> names;
    char name[256];
    // Indexes count up until ERROR_NO_MORE_ITEMS; any other error discards the partial list.
    for (DWORD i = 0;; ++i) {
        DWORD len = sizeof name;
        LONG rc = RegEnumKeyExA(key.get(), i, name, &len, nullptr, nullptr, nullptr, nullptr);
        if (rc == ERROR_NO_MORE_ITEMS) break;
        if (rc != ERROR_SUCCESS) return std::nullopt;
        names.emplace_back(name, len);
    }
    return names;
}

std::optional<std::vector<RegValue>> WindowsRegistryStore::values(RegRoot root, const std::string& subKey,
                                                                  RegAccess access) {
    Key key;
    if (!key.open(root, subKey, access)) return std::nullopt;
    DWORD maxName = 0, maxData = 0;
    // The longest value name and data length are used to size both buffers once. The +1 leaves
    // room for the name's terminator.
    if (RegQueryInfoKeyA(key.get(), nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &maxName,
                         &maxData, nullptr, nullptr) != ERROR_SUCCESS)
        return std::nullopt;
    std::vector<RegValue> list;
    std::string name(maxName + 1, '\0');
    std::string data(maxData + 1, '\0');
    for (DWORD i = 0;; ++i) {
        // Both lengths are reset on each pass because the call overwrites them with the sizes it
        // wrote.
        DWORD nameLen = static_cast<DWORD>(name.size());
        DWORD dataLen = static_cast<DWORD>(data.size());
        DWORD type = 0;
        LONG rc = RegEnumValueA(key.get(), i, name.data(), &nameLen, nullptr, &type,
                                reinterpret_cast<BYTE*>(data.data()), &dataLen);
        if (rc == ERROR_NO_MORE_ITEMS) break;
        if (rc != ERROR_SUCCESS) return std::nullopt;
        // nameLen excludes the terminator, and the type is kept as the raw registry type.
        list.push_back(RegValue{name.substr(0, nameLen), type, data.substr(0, dataLen)});
    }
    return list;
}

std::optional<RegValue> WindowsRegistryStore::queryValue(RegRoot root, const std::string& subKey,
                                                         const std::string& name, RegAccess access) {
    Key key;
    if (!key.open(root, subKey, access)) return std::nullopt;
    DWORD type = 0, size = 0;
    // The first query passes no buffer and learns only the type and size.
    if (RegQueryValueExA(key.get(), name.c_str(), nullptr, &type, nullptr, &size) != ERROR_SUCCESS)
        return std::nullopt;
    std::string data(size, '\0');
    // A zero-size value skips the second read and comes back with empty data.
    if (size > 0 && RegQueryValueExA(key.get(), name.c_str(), nullptr, &type,
                                     reinterpret_cast<BYTE*>(data.data()), &size) != ERROR_SUCCESS)
        return std::nullopt;
    // Trims to the size the second read actually reports.
    data.resize(size);
    return RegValue{name, type, data};
}

bool WindowsRegistryStore::setValue(RegRoot root, const std::string& subKey, const RegValue& value) {
    Key key;
    // Both writers open the key with write access only.
    if (!key.open(root, subKey, RegAccess::Write)) return false;
    return RegSetValueExA(key.get(), value.name.c_str(), 0, value.type,
                          reinterpret_cast<const BYTE*>(value.data.data()),
                          static_cast<DWORD>(value.data.size())) == ERROR_SUCCESS;
}

bool WindowsRegistryStore::deleteValue(RegRoot root, const std::string& subKey, const std::string& name) {
    Key key;
    if (!key.open(root, subKey, RegAccess::Write)) return false;
    return RegDeleteValueA(key.get(), name.c_str()) == ERROR_SUCCESS;
}

}  // namespace ql480::platform
#endif
