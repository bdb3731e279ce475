/*
 * Adds two actions to a menu and ties them to one sync object. A click on the first runs
 * configure(), which asks until the account is usable, stores a newly typed password, then has
 * save() write the account and restart the sync. Each finished cycle comes back through
 * showState(), which rewrites the second action's text, and changed records are passed on as this
 * class's own signal.
 */
#include "ui/CalDavMenu.h"

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/Agenda.h"
#include "core/AgendaError.h"
#include "interchange/LocalZone.h"
#include "remote/CalDavAccount.h"
#include "remote/CalDavSync.h"
#include "remote/PasswordStore.h"
#include "ui/ErrorReport.h"

CalDavMenu::CalDavMenu(QMenu* menu, Agenda& agenda, QWidget* window)
    : QObject(window), agenda_(agenda), window_(window) {
    // Made before the sync, which is given a reference to it; the members' order in the class also
    // destroys the sync first.
    place_ = std::make_unique<CalDavPlace>(agenda.path());
    sync_ = std::make_unique<CalDavSync>(agenda, *place_, LocalZone::OfMachine());
    // Records change only while no box and no day editor is open.
    sync_->setMayChangeRecords([] { return QApplication::activeModalWidget() == nullptr; });
    action = menu->addAction(QStringLiteral("Synchroniser avec un serveur CalDAV..."));
    action->setObjectName(QStringLiteral("MenuCalDav"));
    stateLine = menu->addAction(QString());
    stateLine->setEnabled(false);
    stateLine->setVisible(false);
    connect(action, &QAction::triggered, this,
            [this] { RunReportingErrors([this] { configure(); }); });
    connect(sync_.get(), &CalDavSync::cycleFinished, this, [this] { showState(); });
    connect(sync_.get(), &CalDavSync::recordsChanged, this, &CalDavMenu::recordsChanged);
}

// Defined here because the header only declares the types its unique pointers delete.
CalDavMenu::~CalDavMenu() = default;

void CalDavMenu::start() {
    if (started_) return;
    started_ = true;
    sync_->start();
    showState();
}

void CalDavMenu::afterSave() { sync_->requestSync(); }

// The line is emptied and hidden while the sync is inactive. An active sync with no state text yet
// reads "synchronisation en cours".
void CalDavMenu::showState() {
    stateLine->setVisible(sync_->active());
    if (!sync_->active()) {
        stateLine->setText(QString());
        return;
    }
    // An action's text is never read as markup.
    stateLine->setText(
        QStringLiteral("CalDAV : ") +
        (sync_->state().isEmpty() ? QStringLiteral("synchronisation en cours") : sync_->state()));
}

void CalDavMenu::configure() {
    const std::optional<CalDavAccount> known = ReadAccount(*place_);
    CalDavAccount account = known.value_or(CalDavAccount{"https://", QString(), "calepin"});
    QString password;
    bool forget = false;
    // A refused entry brings the dialog back with the account's fields as typed, but its password
    // field empty again.
    for (;;) {
        if (!AskAccount(account, password, forget, known.has_value(), window_)) return;
        if (forget) {
            // The sync stops before the password and the account it works from are removed.
            sync_->stop();
            ForgetPassword(place_->secretKey);
            RemoveAccount(*place_);
            showState();
            return;
        }
        const std::optional<QString> problem = AccountProblem(account);
        // An empty password is accepted only when an account was already known, where it means no
        // change.
        if (!problem && (known || !password.isEmpty())) break;
        ShowOkBox(QMessageBox::Warning,
                  problem.value_or(QStringLiteral("Le mot de passe est vide.")), window_);
    }
    if (password.isEmpty()) {  // the one in the secret store stays
        save(account);
        return;
    }
    // The account is captured by copy, so the callback does not depend on this call's locals. When
    // storing fails, nothing is saved and the previous account stays.
    StorePassword(place_->secretKey, password, this, [this, account](const QString& failure) {
        if (!failure.isEmpty()) {
            ShowOkBox(QMessageBox::Warning, failure, window_);
            return;
        }
        // The callback may run after configure() has returned, out of reach of the error reporting
        // around the click, so it brings its own.
        RunReportingErrors([this, &account] { save(account); });
    });
}

void CalDavMenu::save(const CalDavAccount& account) {
    sync_->stop();
    SaveAccount(account, *place_, SecretStoreCommand(place_->secretKey));
    // The sync is started directly, as start() does nothing on a second call; the flag keeps a
    // later start() from starting it again.
    started_ = true;
    sync_->start();
    showState();
}

bool AskAccount(CalDavAccount& account, QString& password, bool& forget, bool known,
                QWidget* parent) {
    QDialog box(parent);
    box.setWindowTitle(QStringLiteral("Synchroniser avec un serveur CalDAV"));
    auto* address = new QLineEdit(account.url, &box);
    address->setObjectName(QStringLiteral("adresse"));
    auto* login = new QLineEdit(account.login, &box);
    login->setObjectName(QStringLiteral("identifiant"));
    auto* secret = new QLineEdit(&box);
    secret->setObjectName(QStringLiteral("motDePasse"));
    secret->setEchoMode(QLineEdit::Password);
    if (known) secret->setPlaceholderText(QStringLiteral("inchangé"));
    auto* calendar = new QLineEdit(account.calendar, &box);
    calendar->setObjectName(QStringLiteral("calendrier"));
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Adresse du serveur :"), address);
    form->addRow(QStringLiteral("Identifiant :"), login);
    form->addRow(QStringLiteral("Mot de passe :"), secret);
    form->addRow(QStringLiteral("Calendrier :"), calendar);
    auto* note =
        new QLabel(QStringLiteral("Le mot de passe est rangé dans le trousseau du bureau."), &box);
    note->setTextFormat(Qt::PlainText);
    auto* buttons = new QDialogButtonBox(&box);
    buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
    buttons->addButton(QStringLiteral("Annuler"), QDialogButtonBox::RejectRole);
    if (known) {
        QPushButton* stop = buttons->addButton(QStringLiteral("Ne plus synchroniser"),
                                               QDialogButtonBox::DestructiveRole);
        stop->setObjectName(QStringLiteral("neplus"));
        // A button with the destructive role does not close the box by itself. Accepting makes the
        // function return true, so the caller goes on to look at the flag.
        QObject::connect(stop, &QPushButton::clicked, &box, [&box, &forget] {
            forget = true;
            box.accept();
        });
    }
    QObject::connect(buttons, &QDialogButtonBox::accepted, &box, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &box, &QDialog::reject);
    auto* layout = new QVBoxLayout(&box);
    layout->addLayout(form);
    layout->addWidget(note);
    layout->addWidget(buttons);
    address->setMinimumWidth(320);
    if (box.exec() != QDialog::Accepted) return false;
    // Written only on acceptance, so cancelling leaves the caller's values alone. Spaces around
    // the address and the calendar are dropped; the login and the password are kept exactly as
    // typed.
    account = {address->text().trimmed(), login->text(), calendar->text().trimmed()};
    password = secret->text();
    return true;
}
