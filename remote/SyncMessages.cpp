/*
 * Sorts the merged output of a vdirsyncer run by searching it for known phrases, without regard to
 * case. SyncFailure tries its patterns from the top and the first match wins, so their order is
 * part of the result; the exit code counts only when no phrase is found.
 */
#include "remote/SyncMessages.h"

#include <QRegularExpression>

namespace {

bool Says(const QString& output, const char* pattern) {
    return output.contains(QRegularExpression(QString::fromLatin1(pattern),
                                              QRegularExpression::CaseInsensitiveOption));
}

}  // namespace

bool NeedsDiscovery(const QString& output) {
    return Says(output, "run `vdirsyncer discover|Detected change in config file");
}

bool MadeServerCalendar(const QString& output) {
    // The .* stops at a line end, so the phrase has to stand on one line.
    return Says(output, "No collection .* found for storage calepin_remote");
}

QString SyncFailure(int exitCode, const QString& output, int retryMinutes) {
    // Only the certificate, unreachable server, interrupted and unnamed failures promise a new
    // try; the other messages go without it.
    const QString retry = QStringLiteral(", nouvel essai dans %1 min").arg(retryMinutes);
    if (Says(output, "\\b401\\b|Unauthorized")) {
        return QStringLiteral("identifiant ou mot de passe refusé");
    }
    if (Says(output, "Failed to execute command|returned non-zero exit status")) {
        return QStringLiteral("mot de passe introuvable dans le trousseau du bureau");
    }
    if (Says(output, "certificate verify failed|SSLError|CERTIFICATE_VERIFY")) {
        return QStringLiteral("certificat du serveur refusé") + retry;
    }
    // "timed? ?out" takes both "timeout" and "timed out"; 50[234] takes 502, 503 and 504 but not
    // 500.
    if (Says(output,
             "Cannot connect to host|Connect call failed|Name or service not known|"
             "Temporary failure in name resolution|timed? ?out|Connection reset|"
             "Server disconnected|\\b50[234]\\b")) {
        return QStringLiteral("serveur injoignable") + retry;
    }
    // Tested before the 404 patterns, so output that holds both gets this more exact message.
    if (Says(output, "Unable to find or create collection")) {
        return QStringLiteral("calendrier introuvable sur le serveur, qui refuse de le créer");
    }
    if (Says(output, "completely emptied")) {
        return QStringLiteral(
            "un côté a été vidé entièrement : rien n'a été supprimé, "
            "vérifiez le calendrier du serveur");
    }
    if (Says(output, "\\b404\\b|does not exist|doesn't exist|Not Found")) {
        return QStringLiteral("calendrier introuvable sur le serveur");
    }
    if (Says(output, "\\b403\\b|Forbidden")) {
        return QStringLiteral("accès au calendrier refusé par le serveur");
    }
    if (exitCode == -1)
        return QStringLiteral("vdirsyncer n'a pas pu être lancé (paquet vdirsyncer)");
    if (exitCode < 0) return QStringLiteral("synchronisation interrompue") + retry;
    return QStringLiteral("échec de la synchronisation (vdirsyncer, code %1)").arg(exitCode) +
           retry;
}
