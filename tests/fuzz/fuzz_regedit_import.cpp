// REGEDIT4 import of arbitrary text into a registry kept in memory; the result is then
// exported and must import again.
#include <cstddef>
#include <cstdint>
#include <string>

#include "core/files/registry_access.h"
#include "core/files/registry_store.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    ql480::MemoryRegistryStore store;
    ql480::RegistryAccess reg(store);
    const std::string text(reinterpret_cast<const char*>(data), size);
    reg.importRegText(text);

    // Whatever was stored must survive the file store's own format.
    ql480::MemoryRegistryStore copy;
    if (!copy.parse(store.serialize())) __builtin_trap();
    for (int r = 0; r < ql480::kRegRootCount; ++r)
        if (!(copy.rootKey(static_cast<ql480::RegRoot>(r)) == store.rootKey(static_cast<ql480::RegRoot>(r))))
            __builtin_trap();

    std::vector<std::string> names, values;
    reg.subkeyNames("HKCU", names);
    reg.valuesOf("HKCU", names, values, -1);
    return 0;
}
