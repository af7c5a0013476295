/*
 * Declares the Windows store, which carries out each RegistryStore operation directly against the
 * system registry, addressed by a RegRoot and a subkey path. It holds no state of its own, and the
 * whole declaration compiles only under _WIN32.
 */
#pragma once
// The system registry (advapi32), behind the same store interface as the file store. Built on
// Windows only.
#ifdef _WIN32
#include "core/files/registry_store.h"

namespace ql480::platform {

class WindowsRegistryStore : public RegistryStore {
public:
    bool openKey(RegRoot root, const std::string& subKey, RegAccess access) override;
    bool createKey(RegRoot root, const std::string& subKey) override;
    // Removes the key together with every subkey beneath it.
    bool deleteKey(RegRoot root, const std::string& subKey) override;
    std::optional<std::vector<std::string>> subKeys(RegRoot root, const std::string& subKey,
                                                    RegAccess access) override;
    std::optional<std::vector<RegValue>> values(RegRoot root, const std::string& subKey,
                                                RegAccess access) override;
    std::optional<RegValue> queryValue(RegRoot root, const std::string& subKey, const std::string& name,
                                       RegAccess access) override;
    bool setValue(RegRoot root, const std::string& subKey, const RegValue& value) override;
    bool deleteValue(RegRoot root, const std::string& subKey, const std::string& name) override;
};

}  // namespace ql480::platform
#endif
