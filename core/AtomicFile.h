#pragma once
// Writing the data file so that a failure never leaves a cut or mixed file.

#include <filesystem>
#include <string>
#include <string_view>

// Reads a whole file; throws the "Impossible d'ouvrir le fichier" error.
std::string ReadWholeFile(const std::filesystem::path& file);

// Replaces the file's content: a temporary file in the same folder, every
// write checked, flushed and synced, renamed over the file, folder synced;
// the old file's permissions are kept. On any failure the old file stays as it
// was, the temporary file is removed and the error is thrown
// ("Impossible de créer le fichier ..." or "Erreur d'écriture dans le flux").
void ReplaceFileContents(const std::filesystem::path& file, std::string_view bytes);

// Removes temporary files that a killed save left beside `file` (never one a
// running save holds).
void RemoveStaleTemporaries(const std::filesystem::path& file);
