#include "core/AgendaIdentity.h"

#include <cstdio>
#include <system_error>

#include "core/StableHash.h"

std::string AgendaIdentity(const std::filesystem::path& file) {
    std::error_code error;
    std::filesystem::path real =
        std::filesystem::weakly_canonical(std::filesystem::absolute(file, error), error);
    if (error) real = file;
    char hex[17];
    std::snprintf(hex, sizeof hex, "%016llx",
                  static_cast<unsigned long long>(StableHash(real.string())));
    return hex;
}
