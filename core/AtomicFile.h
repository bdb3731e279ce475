#pragma once
// Writing a file so that a failure never leaves a cut or mixed file, and
// removing the temporaries of killed saves.

#include <filesystem>
#include <string>
#include <string_view>

#include "core/FileSystem.h"

// Replaces the file's content: a temporary file in the same folder, every
// write checked, flushed and synced, renamed over the file, folder synced;
// the old file's permissions and owner are kept, a new file is the user's
// alone (0600); anything else than a regular file in its place is refused and
// left as it is. Returns the new file's stamp. On any failure the old file stays as it
// was, the temporary file is removed and the error is thrown
// ("Impossible de créer le fichier ..." or "Erreur d'écriture dans le fichier
// ...", with the path and the system's reason).
FileStamp ReplaceFileContents(const std::filesystem::path& file, std::string_view bytes);

// The name of a save's temporary file starts with "~<file name>." and ends
// with ".tmp", which sync engines leave alone.
bool IsTemporaryOf(const std::filesystem::path& file, const std::string& name);

// Removes temporary files that a killed save left beside `file` (never one a
// running save holds), of this naming and of the older ".<file name>.tmp-".
void RemoveStaleTemporaries(const std::filesystem::path& file);
