#pragma once
// Which notification area is there and how it shows the tip. Asked of the
// session bus and the X server directly: Qt's own question would settle its
// choice of tray for the life of the process. And a watch that tells when
// one may have come, so that nothing is asked while nothing changes.

#include <QObject>
#include <QString>
#include <cstddef>
#include <memory>

class QTimer;

// Whether a StatusNotifierItem host is there (the watcher, with a host
// registered with it), on the desktop platforms where Qt would use one.
bool StatusNotifierHostPresent();

// Whether an XEmbed notification area owns its selection on the first
// screen. KDE's proxy from XEmbed to StatusNotifierItems owns it too, but
// only hands icons on to the StatusNotifierItem host, and never retries a
// failed registration: it is no notification area of its own, so the icon
// waits for the host as for a late tray.
bool XEmbedTrayPresent();

// The name of the process that owns the StatusNotifierItem watcher (the
// host's own process), empty when unknown.
QString StatusNotifierHostProcess();

// A plain tip as a host shows it: Qt's own tooltip guesses rich text (and so
// does LXQt's panel, which puts the title in a widget's tooltip); some
// StatusNotifierItem hosts read the title as Pango markup, others as text;
// GNOME's AppIndicator extension shows no tooltip at all.
enum class TipReader { QtGuess, Markup, Plain, NoTooltip };
QString TipFor(const QString& plain, TipReader reader);
// How the StatusNotifierItem host whose process is named `process` reads
// the tip; Plain for hosts not known.
TipReader TipReaderOf(const QString& process);
// The text of the menu's first, inactive line where the host shows no
// tooltip: the menu's mnemonic marks make it read as `plain` there.
QString MenuLineFor(const QString& plain);

// Emits changed() when a notification area may have come: the watcher's name
// changes owner, a host registers with the watcher, or an XEmbed tray takes
// its selection (the MANAGER message it broadcasts on the root window).
// Plasma's watcher says nothing when a host registers with it: while a
// watcher has no host, a host's name coming onto the bus, and the watcher's
// own coming, are followed by a few checks over the next seconds. Nothing
// runs otherwise: no timer, no question asked.
class TrayHostWatch : public QObject {
    Q_OBJECT

  public:
    explicit TrayHostWatch(QObject* parent = nullptr);
    ~TrayHostWatch() override;

  signals:
    void changed();

  private slots:
    void hostRegistered();
    void nameOwnerChanged(const QString& name, const QString& oldOwner, const QString& newOwner);

  private:
    void watcherChanged();
    // Follows every name on the bus only while a watcher has no host.
    void followHostNames();
    void checkSoon();
    void checkNow();

    class ManagerFilter;
    std::unique_ptr<ManagerFilter> manager_;
    bool followingNames_ = false;
    QTimer* check_ = nullptr;
    std::size_t checksDone_ = 0;
};
