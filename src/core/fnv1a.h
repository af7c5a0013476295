#pragma once
// FNV-1a, the small non-cryptographic hash the files use to notice a changed or cut content:
// 32 bits (the registry file's closing sum) or 64 bits (an order list's fingerprint).
#include <cstdint>
#include <string_view>
#include <type_traits>

namespace ql480 {

template <class Word>
Word fnv1a(std::string_view text) {
    static_assert(std::is_same_v<Word, std::uint32_t> || std::is_same_v<Word, std::uint64_t>);
    constexpr bool wide = std::is_same_v<Word, std::uint64_t>;
    Word h = wide ? static_cast<Word>(1469598103934665603ULL) : static_cast<Word>(2166136261u);
    const Word prime = wide ? static_cast<Word>(1099511628211ULL) : static_cast<Word>(16777619u);
    for (unsigned char c : text) {
        h ^= c;
        h *= prime;
    }
    return h;
}

}  // namespace ql480
