#pragma once
// Failures travel as exceptions up to the one place that shows the error box.
// Messages are UTF-8 French text, exactly as the user sees them.

#include <filesystem>
#include <stdexcept>
#include <string>

class AgendaError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// Raised by BuildDate for numbers that are not a date.
class DateConversionError : public AgendaError {
  public:
    DateConversionError();
};

// The system's reason for an errno value, in French for the common cases.
std::string SystemReason(int errorNumber);

// "Impossible d'ouvrir le fichier \"<path>\". <reason>"
AgendaError FileOpenError(const std::filesystem::path& file, int errorNumber);
// "Impossible de créer le fichier \"<path>\". <reason>"
AgendaError FileCreateError(const std::filesystem::path& file, int errorNumber);
// "Impossible d'enregistrer le fichier \"<path>\". Le dossier \"<folder>\"
// n'accepte pas l'écriture. <reason>"
AgendaError FolderWriteError(const std::filesystem::path& file, const std::filesystem::path& folder,
                             int errorNumber);
// "Impossible d'utiliser le fichier \"<path>\". C'est un dossier, pas un
// fichier ordinaire." (or a named pipe, a device...), from the file's st_mode.
AgendaError NotRegularFileError(const std::filesystem::path& file, unsigned mode);
// "Erreur d'écriture dans le fichier \"<path>\". <reason>"
AgendaError StreamWriteError(const std::filesystem::path& file, int errorNumber);
