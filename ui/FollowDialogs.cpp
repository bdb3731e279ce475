/*
 * Builds the two small forms used when following a calendar, one for its address and name, one for
 * a login. Both get their buttons from the same helper, which hands back the accept button so that
 * the form can enable it only while its text is acceptable. The check runs at each change of the
 * text and once at the end of construction. Callers run the dialog, then read the fields through
 * the accessors while it still exists.
 */
#include "ui/FollowDialogs.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "remote/CalendarFetch.h"

namespace {

// Return presses the default button, and does nothing while that button is disabled, so the checks
// of the two forms hold for the keyboard as well. The button written to `accept` belongs to the
// box; callers must not delete it.
QDialogButtonBox* Buttons(const QString& acceptText, QDialog* dialog, QPushButton** accept) {
    auto* buttons = new QDialogButtonBox(dialog);
    *accept = buttons->addButton(acceptText, QDialogButtonBox::AcceptRole);
    (*accept)->setObjectName(QStringLiteral("accept"));
    (*accept)->setDefault(true);
    buttons->addButton(QStringLiteral("Annuler"), QDialogButtonBox::RejectRole)
        ->setObjectName(QStringLiteral("cancel"));
    QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    return buttons;
}

}  // namespace

// The focus starts where typing is needed: in the address field when it is empty, in the name
// field when a link has already filled the address.
FollowAddressDialog::FollowAddressDialog(const QString& address, QWidget* parent)
    : QDialog(parent) {
    setWindowTitle(QStringLiteral("Suivre un agenda"));
    setMinimumWidth(480);
    auto* layout = new QVBoxLayout(this);
    auto* note = new QLabel(
        QStringLiteral("L'agenda publié est relu toutes les heures ; ses rendez-vous sont "
                       "montrés à côté des vôtres, sans être écrits dans votre agenda."),
        this);
    note->setTextFormat(Qt::PlainText);
    note->setWordWrap(true);
    layout->addWidget(note);
    auto* form = new QFormLayout;
    address_ = new QLineEdit(address, this);
    address_->setObjectName(QStringLiteral("address"));
    address_->setPlaceholderText(QStringLiteral("https://... ou webcal://..."));
    name_ = new QLineEdit(this);
    name_->setObjectName(QStringLiteral("name"));
    // The name may stay empty, so it has no part in the check below; the placeholder says what is
    // used then.
    name_->setPlaceholderText(QStringLiteral("celui que donne l'agenda"));
    form->addRow(QStringLiteral("&Adresse :"), address_);
    form->addRow(QStringLiteral("&Nom :"), name_);
    layout->addLayout(form);
    // This call sets `follow_`, so it has to come before the first run of `check`.
    layout->addWidget(Buttons(QStringLiteral("Suivre"), this, &follow_));
    const auto check = [this] { follow_->setEnabled(FollowAddress(address_->text()).has_value()); };
    connect(address_, &QLineEdit::textChanged, this, check);
    // The initial text was set before the connection, so no signal has reported it: without this
    // call the button would be enabled even for an empty address.
    check();
    (address.isEmpty() ? address_ : name_)->setFocus();
}

QString FollowAddressDialog::address() const { return address_->text().trimmed(); }
// A name made of blanks becomes empty, which lets RunFollowCommand fall back on the calendar's own
// name.
QString FollowAddressDialog::name() const { return name_->text().trimmed(); }

FollowLoginDialog::FollowLoginDialog(const QString& calendar, bool refused, QWidget* parent)
    : QDialog(parent) {
    setWindowTitle(QStringLiteral("Identifiant"));
    auto* layout = new QVBoxLayout(this);
    // arg() applies to the first sentence only; the second is appended afterwards.
    auto* note =
        new QLabel((refused ? QStringLiteral("Identifiant ou mot de passe refusé pour « %1 ».")
                            : QStringLiteral("« %1 » demande un identifiant."))
                           .arg(calendar) +
                       QStringLiteral(" Le mot de passe est gardé dans le trousseau du bureau."),
                   this);
    note->setTextFormat(Qt::PlainText);
    note->setWordWrap(true);
    layout->addWidget(note);
    auto* form = new QFormLayout;
    login_ = new QLineEdit(this);
    login_->setObjectName(QStringLiteral("login"));
    password_ = new QLineEdit(this);
    password_->setObjectName(QStringLiteral("password"));
    password_->setEchoMode(QLineEdit::Password);
    form->addRow(QStringLiteral("&Identifiant :"), login_);
    form->addRow(QStringLiteral("&Mot de passe :"), password_);
    layout->addLayout(form);
    // A local is enough here, as the lambda below captures the pointer by value and the button
    // lives as long as the dialog.
    QPushButton* accept = nullptr;
    layout->addWidget(Buttons(QStringLiteral("OK"), this, &accept));
    // A login holds no line break (nor a colon, in HTTP's basic scheme).
    const auto check = [this, accept] {
        const QString login = login_->text();
        // The password is not looked at, so an empty one is accepted. A login such as "ann:x"
        // keeps OK disabled.
        accept->setEnabled(!login.isEmpty() && !login.contains(QLatin1Char('\n')) &&
                           !login.contains(QLatin1Char(':')));
    };
    connect(login_, &QLineEdit::textChanged, this, check);
    check();
    login_->setFocus();
}

// Login and password are returned as typed, without the trimming done for the address, since
// blanks may be part of them.
QString FollowLoginDialog::login() const { return login_->text(); }
QString FollowLoginDialog::password() const { return password_->text(); }
