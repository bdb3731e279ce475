/*
 * Turns failures into the French sentences the user reads. The builders return an AgendaError
 * without throwing it, so the caller decides when it is raised. Those given an errno value name
 * the path and what failed, then end with SystemReason's sentence; NotRegularFileError works from
 * the file's mode bits instead. The error number comes in as an argument and the global errno is
 * never read here, so callers must capture it before another call changes it.
 */
#include "core/AgendaError.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>

DateConversionError::DateConversionError()
    : AgendaError("Argument incorrect pour l'encodage de date") {}

// Every result is meant to be a whole sentence with its final period, because the builders put it
// last and add nothing after it. Codes that mean the same to a user share one text, as EACCES and
// EPERM do.
std::string SystemReason(int errorNumber) {
    switch (errorNumber) {
        case ENOENT:
            return "Le fichier spécifié est introuvable.";
        case EACCES:
        case EPERM:
            return "Accès refusé.";
        case EROFS:
            return "Le support est protégé en écriture.";
        case ENOSPC:
            return "Plus de place sur le disque.";
        case EDQUOT:
            return "Quota de disque dépassé.";
        case EFBIG:
            return "Le fichier est trop volumineux.";
        case EISDIR:
            return "Le chemin désigne un dossier.";
        case ENOTDIR:
            return "Le chemin d'accès spécifié est introuvable.";
        case EBUSY:
        case ETXTBSY:
            return "Le fichier est utilisé par un autre processus.";
        case EIO:
            return "Erreur d'entrée/sortie sur le périphérique.";
        case ENAMETOOLONG:
            return "Le nom de fichier est trop long.";
        case EMFILE:
        case ENFILE:
            return "Trop de fichiers ouverts.";
        case ENOMEM:
            return "Mémoire insuffisante.";
        case EEXIST:
            return "Le fichier existe déjà.";
        case ELOOP:
            return "Trop de liens symboliques.";
        case ENXIO:
        case ENODEV:
            return "Aucun périphérique ou adresse.";
        case EINVAL:
            return "Argument invalide.";
        case ESTALE:
            return "Le fichier n'est plus disponible sur le serveur.";
        case ENOTCONN:
        case ETIMEDOUT:
            return "Le serveur de fichiers ne répond pas.";
        default:
            break;
    }
    // The system's text follows the process's locale and usually has no period. It is copied at
    // once, since a later strerror call may overwrite its buffer. In the C locale EPIPE gives
    // "Broken pipe", returned as "Broken pipe."
    std::string reason = std::strerror(errorNumber);
    if (!reason.empty() && reason.back() != '.') reason += '.';
    return reason;
}

AgendaError FileOpenError(const std::filesystem::path& file, int errorNumber) {
    return AgendaError("Impossible d'ouvrir le fichier \"" + file.string() + "\". " +
                       SystemReason(errorNumber));
}

AgendaError FileCreateError(const std::filesystem::path& file, int errorNumber) {
    return AgendaError("Impossible de créer le fichier \"" + file.string() + "\". " +
                       SystemReason(errorNumber));
}

AgendaError FolderWriteError(const std::filesystem::path& file, const std::filesystem::path& folder,
                             int errorNumber) {
    return AgendaError("Impossible d'enregistrer le fichier \"" + file.string() +
                       "\". Le dossier \"" + folder.string() + "\" n'accepte pas l'écriture. " +
                       SystemReason(errorNumber));
}

AgendaError NotRegularFileError(const std::filesystem::path& file, unsigned mode) {
    // The starting text serves every type not tested below, a regular file included, so callers
    // must have ruled that one out first.
    const char* what = "un fichier spécial";
    if (S_ISDIR(mode))
        what = "un dossier";
    else if (S_ISFIFO(mode))
        what = "un tube nommé";
    else if (S_ISSOCK(mode))
        what = "une socket";
    else if (S_ISCHR(mode) || S_ISBLK(mode))
        what = "un périphérique";
    return AgendaError("Impossible d'utiliser le fichier \"" + file.string() + "\". C'est " + what +
                       ", pas un fichier ordinaire.");
}

AgendaError StreamWriteError(const std::filesystem::path& file, int errorNumber) {
    return AgendaError("Erreur d'écriture dans le fichier \"" + file.string() + "\". " +
                       SystemReason(errorNumber));
}
