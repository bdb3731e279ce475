/*
 * Hashes the file's resolved path, so that relative, dotted and linked spellings of it give one
 * name.
 */
#include "core/AgendaIdentity.h"

#include <system_error>

#include "core/StableHash.h"

std::string AgendaIdentity(const std::filesystem::path& file) {
    std::error_code error;
    std::filesystem::path real =
        std::filesystem::weakly_canonical(std::filesystem::absolute(file, error), error);
    if (error) real = file;
    return StableHashHex(real.string());
}
