#pragma once
// FNV-1a: the same value in every build and on every machine, unlike
// std::hash; for names derived from a text (the lock's, an export's UIDs).

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

inline std::uint64_t StableHash(std::string_view text) {
    std::uint64_t hash = 14695981039346656037ull;
    for (const char c : text) {
        hash ^= static_cast<unsigned char>(c);
        hash *= 1099511628211ull;
    }
    return hash;
}

// The same as sixteen lowercase hex digits.
inline std::string StableHashHex(std::string_view text) {
    char hex[17];
    std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(StableHash(text)));
    return hex;
}
