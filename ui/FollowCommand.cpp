/*
 * Takes the user from an address to a followed calendar in a chain of modal steps: address and
 * name, download, login if the server wants one, parsing, preview, password storage, then the new
 * entry. The slow steps share one waiting box, which runs its own event loop until a callback
 * reports the end or the user cancels. Adding to the list is the last act, so a step that is
 * cancelled or refused returns an empty id and leaves the list as it was. Callbacks refer to
 * locals of these steps, which is why each cancel path takes care that a late one finds nothing to
 * touch.
 */
#include "ui/FollowCommand.h"

#include <QDialogButtonBox>
#include <QEventLoop>
#include <QFutureWatcher>
#include <QLabel>
#include <QMessageBox>
#include <QNetworkAccessManager>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

#include "core/Clock.h"
#include "remote/CalendarFetch.h"
#include "remote/FollowedContent.h"
#include "remote/FollowedList.h"
#include "remote/SecretStore.h"
#include "ui/ErrorReport.h"
#include "ui/FollowDialogs.h"
#include "ui/ImportDialog.h"

namespace {

using Done = std::function<void()>;

// A box that waits for work done elsewhere, the window live meanwhile;
// « Annuler » gives up on it. True when the work was done.
bool Wait(const QString& label, QWidget* parent, const std::function<void(Done)>& begin) {
    // The box and `done` live in this stack frame and the callback given to `begin` refers to
    // both. After a false return the caller must see to it that the callback is never run.
    QDialog box(parent);
    box.setObjectName(QStringLiteral("followWait"));
    box.setWindowTitle(QStringLiteral("Lecture de l'agenda"));
    auto* layout = new QVBoxLayout(&box);
    auto* text = new QLabel(label, &box);
    text->setTextFormat(Qt::PlainText);
    layout->addWidget(text);
    auto* bar = new QProgressBar(&box);
    // An empty range turns the bar into a busy indicator, as no total is known.
    bar->setRange(0, 0);
    layout->addWidget(bar);
    auto* buttons = new QDialogButtonBox(&box);
    buttons->addButton(QStringLiteral("Annuler"), QDialogButtonBox::RejectRole);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &box, &QDialog::reject);
    layout->addWidget(buttons);
    bool done = false;
    begin([&done, &box] {
        done = true;
        box.accept();
    });
    // Work that ended inside `begin` has already accepted the box. Running exec() after that would
    // show it again with nothing left to close it.
    if (!done) box.exec();
    return done;
}

void Refuse(const QString& text, QWidget* parent) { ShowOkBox(QMessageBox::Warning, text, parent); }

}  // namespace

QString RunFollowCommand(FollowedList& list, SecretStore& secrets, QNetworkAccessManager& network,
                         const QString& address, QWidget* parent,
                         const std::function<void(QWidget&)>& placeAsk) {
    FollowAddressDialog ask(address, parent);
    // The zero timer fires from the event loop that exec() starts, so after the dialog is up. With
    // `ask` as its context it is dropped if the dialog goes first.
    if (placeAsk) QTimer::singleShot(0, &ask, [&ask, &placeAsk] { placeAsk(ask); });
    if (ask.exec() != QDialog::Accepted) return {};
    const std::optional<QUrl> url = FollowAddress(ask.address());
    if (!url) return {};
    // toDisplayString() leaves out a password written in the address, so neither the messages nor
    // the name handed to the parser carry it.
    const QString shown = url->toDisplayString();

    // A first read, then one more for each login the user gives.
    std::optional<FetchCredentials> credentials;
    FetchResult result;
    // The first pass sends no credentials. If it ends in NeedsLogin without a message, the login
    // dialog fills them and the next pass sends them; this repeats until the kind is another one
    // or the user cancels.
    for (;;) {
        std::unique_ptr<CalendarFetch> fetch;  // destroyed, it stops the read
        const bool read =
            Wait(QStringLiteral("Lecture de « %1 »...").arg(shown), parent, [&](Done done) {
                fetch =
                    std::make_unique<CalendarFetch>(network, *url, FetchValidators{}, credentials);
                QObject::connect(fetch.get(), &CalendarFetch::finished,
                                 [&result, done](const FetchResult& r) {
                                     result = r;
                                     done();
                                 });
            });
        if (!read) return {};
        if (result.kind != FetchResult::Kind::NeedsLogin) break;
        if (!result.message.isEmpty()) {
            // Both values go into a single arg() call. An address can hold an escape such as %2F,
            // and a second chained call would take its %2 for a place marker.
            Refuse(QStringLiteral("« %1 » : %2.").arg(shown, result.message), parent);
            return {};
        }
        FollowLoginDialog login(shown, result.loginRefused, parent);
        if (login.exec() != QDialog::Accepted) return {};
        credentials = FetchCredentials{login.login(), login.password()};
    }
    switch (result.kind) {
        case FetchResult::Kind::Fresh:
            break;
        case FetchResult::Kind::Gone:
            Refuse(QStringLiteral("« %1 » n'est plus publié (le serveur répond 410).").arg(shown),
                   parent);
            return {};
        // Other kinds end here too, with the fetch's own message or a general one when it gave
        // none.
        default:
            Refuse(QStringLiteral("« %1 » n'a pas pu être lu : %2.")
                       .arg(shown, result.message.isEmpty()
                                       ? QStringLiteral("réponse inattendue du serveur")
                                       : result.message),
                   parent);
            return {};
    }

    // Planned beside the window, as a big calendar takes a while.
    FollowedRead outcome;
    QFutureWatcher<FollowedRead> watcher;
    const QByteArray body = result.body;
    const TDateTime today = Today();
    const std::string name = shown.toStdString();
    if (!Wait(QStringLiteral("Lecture de « %1 »...").arg(shown), parent, [&](Done done) {
            // Connected before setFuture(), so that a task ending at once is not missed. The slot
            // runs in this thread, from the box's event loop, so `outcome` needs no lock.
            QObject::connect(&watcher, &QFutureWatcherBase::finished, [&outcome, &watcher, done] {
                outcome = watcher.result();
                done();
            });
            // The task captures copies, so the worker thread reads nothing of this frame.
            watcher.setFuture(QtConcurrent::run(
                [body, name, today] { return TryReadFollowedContent(body, name, today); }));
        })) {
        // The slot refers to a box that is gone after a cancel, hence the disconnect first. A task
        // started by QtConcurrent::run cannot be stopped, so the call then blocks until the
        // parsing ends.
        watcher.disconnect();
        watcher.waitForFinished();
        return {};
    }
    if (!outcome.content) {
        Refuse(QStringLiteral("Cet agenda ne peut pas être suivi : %1.").arg(outcome.error),
               parent);
        return {};
    }
    // The typed name wins, then the one the calendar gives itself, then the host of the address.
    QString calendarName = ask.name();
    if (calendarName.isEmpty())
        calendarName = QString::fromStdString(outcome.content->calendarName);
    if (calendarName.isEmpty()) calendarName = url->host();
    {
        ImportDialog look(outcome.content->plan, calendarName, ImportDialog::Purpose::Follow,
                          parent);
        if (look.exec() != QDialog::Accepted) return {};
    }
    // The password is stored before the calendar is listed, so a refusal by the store leaves no
    // entry without its login.
    if (credentials) {
        // The store may answer after a cancel: what it answers outlives this call.
        struct Answer {
            QString refused;
            Done done;
        };
        const auto answer = std::make_shared<Answer>();
        const bool kept =
            Wait(QStringLiteral("Enregistrement du mot de passe..."), parent, [&](Done done) {
                // Set before write() is called, as the store might answer within that call.
                answer->done = std::move(done);
                secrets.write(LoginKey(*url), *credentials, [answer](const QString& error) {
                    answer->refused = error;
                    // exchange() empties the callback before running it, so a second answer would
                    // do nothing.
                    if (answer->done) std::exchange(answer->done, nullptr)();
                });
            });
        // From here on a late answer finds no callback and only writes to `Answer`, which the
        // store's lambda keeps alive.
        answer->done = nullptr;
        if (!kept) return {};
        if (!answer->refused.isEmpty()) {
            Refuse(
                QStringLiteral("« %1 » n'est pas suivi : %2.").arg(calendarName, answer->refused),
                parent);
            return {};
        }
    }
    return list.add(*url, calendarName, body, result.validators, outcome.content->refreshSeconds,
                    credentials.has_value());
}

bool FollowFromLink(const std::filesystem::path& agendaFile, const QString& address) {
    bool done = false;
    RunReportingErrors([&] {
        FollowedList list(FollowedFolder(agendaFile));
        KeychainStore secrets;
        QNetworkAccessManager network;
        network.setCache(nullptr);
        RunFollowCommand(list, secrets, network, address, nullptr);
        // Reached only if nothing above threw.
        done = true;
    });
    return done;
}
