#pragma once
// One running copy per data file: the first copy owns a session-bus name
// made from the data file's path and answers org.freedesktop.Application;
// a later start of the same agenda hands over to it and ends.

#include <QObject>
#include <QString>
#include <filesystem>

// What the launcher gave this start so that the window it brings forward
// may take the focus: a Wayland activation token, an X11 startup id.
struct LauncherTokens {
    QString activationToken;
    QString startupId;
};

// Read from the environment; before the toolkit starts, which takes them.
LauncherTokens ReadLauncherTokens();

// The bus name for an agenda: the same for every path naming the same file.
QString AgendaBusName(const std::filesystem::path& agendaFile);
// The object path org.freedesktop.Application asks for: the name's dots as slashes.
QString AgendaObjectPath(const QString& busName);

class ApplicationService : public QObject {
    Q_OBJECT

  public:
    explicit ApplicationService(const std::filesystem::path& agendaFile);
    ~ApplicationService() override;

    enum class Start {
        First,       // this copy owns the name: run
        HandedOver,  // another copy runs this agenda: end
        NoBus,       // no session bus: run as before, beside any other copy
    };
    // Takes the name, or, when another copy holds it, asks that copy to
    // bring its window forward (when `bringForward`) and says HandedOver.
    Start start(bool bringForward, const LauncherTokens& tokens);

    // Hands a calendar file to import to the copy running this agenda, which
    // shows the import dialog itself; false when none runs or it did not
    // answer, and this start imports the file on its own. Takes no name.
    bool handOverImport(const std::filesystem::path& calendarFile, const LauncherTokens& tokens);
    // The same with a calendar's address to follow (a webcal:// link): the
    // running copy asks for it with the address filled in.
    bool handOverFollow(const QString& address, const LauncherTokens& tokens);

    // Whether this copy owns its agenda's name on a connected session bus.
    bool ownsName() const { return owned_; }

    // Called through the bus by a later start.
    void activate(const QVariantMap& platformData);
    // The same with files to open: local .ics files to import, and
    // calendars' addresses (webcal, webcals, https, http) to follow.
    void open(const QStringList& uris, const QVariantMap& platformData);

  signals:
    // A later start asks for the window.
    void activated(const LauncherTokens& tokens);
    // A later start hands over a calendar file to import, absolute.
    void importRequested(const QString& calendarFile, const LauncherTokens& tokens);
    // A later start hands over a calendar's address to follow, as given.
    void followRequested(const QString& address, const LauncherTokens& tokens);

  private:
    bool handOver(const QStringList& uris, const LauncherTokens& tokens);

    QString name_;
    bool owned_ = false;
};
