/*
 * Runs the dialog that makes one record repeat: the widgets hold the choices, and a series is
 * composed from them afresh at each change. showChoice fills the widgets from a RepeatChoice,
 * choice reads them back, and composed adds the first day, hour and text given at construction.
 * update and accept both put that series through SeriesRule::Make; update shows the outcome in the
 * preview, while accept refuses or stores it. The stored series and notice therefore have meaning
 * once OK has been accepted.
 */
#include "ui/RepeatDialog.h"

#include <unicode/rbnf.h>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDate>
#include <QDateEdit>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>
#include <cstdint>
#include <variant>

#include "bridge/RecordText.h"
#include "grid/LayoutFont.h"
#include "interchange/SeriesDescription.h"
#include "interchange/SeriesRule.h"

namespace {

QDate ToQDate(TDateTime day) {
    const DateParts parts = SplitDate(day);
    return QDate(parts.year, parts.month, parts.day);
}
TDateTime FromQDate(const QDate& date) {
    return BuildDate(static_cast<std::uint16_t>(date.year()),
                     static_cast<std::uint16_t>(date.month()),
                     static_cast<std::uint16_t>(date.day()));
}

const QLocale& French() {
    static const QLocale locale(QLocale::French, QLocale::France);
    return locale;
}

QString Utf8(const std::string& text) { return QString::fromStdString(text); }

// « 1er », « 3e » : ICU's French ordinals, as the series' words have them.
QString Ordinal(int n) {
    UErrorCode status = U_ZERO_ERROR;
    const icu::RuleBasedNumberFormat format(icu::URBNF_ORDINAL, icu::Locale("fr"), status);
    // If ICU cannot supply the French ordinals, the bare number is shown instead.
    if (U_FAILURE(status)) return QString::number(n);
    icu::UnicodeString text;
    format.format(static_cast<std::int32_t>(n), text);
    // Both classes hold UTF-16 and this constructor copies, so the result outlives the buffer of
    // text.
    return QString(reinterpret_cast<const QChar*>(text.getBuffer()), text.length());
}

// « Certains mois ... » as a sentence of its own.
QString Sentence(const std::string& text) {
    QString sentence = Utf8(text);
    if (!sentence.isEmpty()) sentence[0] = sentence[0].toUpper();
    return sentence + QLatin1Char('.');
}

// Blocks until the box is closed. Plain text keeps a message holding < or & from being read as
// markup, and the button is added by hand so its label stays OK whatever translation Qt has
// loaded.
void Warn(QWidget* parent, const QString& text) {
    QMessageBox box(QMessageBox::Warning, QStringLiteral("Répéter"), text, QMessageBox::NoButton,
                    parent);
    box.setTextFormat(Qt::PlainText);
    box.addButton(QStringLiteral("OK"), QMessageBox::AcceptRole);
    box.exec();
}

}  // namespace

RepeatDialog::RepeatDialog(TDateTime firstDay, std::string hourField, std::string text,
                           int thisYear, QWidget* parent)
    : QDialog(parent),
      firstDay_(firstDay),
      hourField_(std::move(hourField)),
      text_(std::move(text)),
      thisYear_(thisYear) {
    setFont(LayoutFont());
    setWindowTitle(QStringLiteral("Répéter"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    const QDate first = ToQDate(firstDay);

    kind = new QComboBox(this);
    // The items must keep the order of RepeatKind: showChoice and choice cast between the index
    // and the enum, so index 3 is EveryTwoWeeks.
    kind->addItems({QStringLiteral("Tous les jours"), QStringLiteral("Du lundi au vendredi"),
                    QStringLiteral("Toutes les semaines"),
                    QStringLiteral("Toutes les deux semaines"), QStringLiteral("Tous les mois"),
                    QStringLiteral("Tous les ans")});
    kind->setAccessibleName(QStringLiteral("Répétition"));
    skipHolidays = new QCheckBox(QStringLiteral("sauf jours &fériés"), this);
    skipHolidays->setAccessibleName(QStringLiteral("sauf jours fériés"));

    auto* days = new QHBoxLayout;
    for (std::size_t i = 0; i < weekdays.size(); ++i) {
        const int qtDay = static_cast<int>(i) + 1;  // Qt counts from Monday = 1
        weekdays[i] = new QCheckBox(French().dayName(qtDay, QLocale::ShortFormat), this);
        weekdays[i]->setAccessibleName(French().dayName(qtDay, QLocale::LongFormat));
        days->addWidget(weekdays[i]);
    }

    // The monthly labels are worked out from firstDay: for Monday the 15th they read « le même
    // jour (le 15) » and « le 3e lundi ».
    const int position = WeekdayPosition(firstDay);
    const QString weekday = French().dayName(first.dayOfWeek(), QLocale::LongFormat);
    sameDayNumber =
        new QRadioButton(QStringLiteral("le même &jour (le %1)").arg(first.day()), this);
    nthWeekday = new QRadioButton(QStringLiteral("le %1 %2").arg(Ordinal(position), weekday), this);
    lastDay = new QRadioButton(QStringLiteral("le &dernier jour"), this);
    // Radio buttons with the same parent exclude one another, so without a group for each question
    // choosing an end would unselect the monthly choice.
    auto* monthly = new QButtonGroup(this);
    for (QRadioButton* button : {sameDayNumber, nthWeekday, lastDay}) monthly->addButton(button);
    auto* monthlyRow = new QHBoxLayout;
    for (QRadioButton* button : {sameDayNumber, nthWeekday, lastDay}) monthlyRow->addWidget(button);

    endsNever = new QRadioButton(QStringLiteral("ja&mais"), this);
    endsOnDate = new QRadioButton(QStringLiteral("&le"), this);
    endsOnDate->setAccessibleName(QStringLiteral("le jour"));
    endsAfter = new QRadioButton(QStringLiteral("a&près"), this);
    auto* ends = new QButtonGroup(this);
    for (QRadioButton* button : {endsNever, endsOnDate, endsAfter}) ends->addButton(button);
    untilDate = new QDateEdit(first, this);
    untilDate->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
    untilDate->setCalendarPopup(true);
    untilDate->setAccessibleName(QStringLiteral("Dernier jour"));
    count = new QSpinBox(this);
    // setValue clamps to this range, so choice cannot return 0, which the rule text would leave
    // out as no COUNT at all.
    count->setRange(1, 1'000'000);
    count->setSuffix(QStringLiteral(" fois"));
    count->setAccessibleName(QStringLiteral("Nombre de fois"));
    auto* endRow = new QHBoxLayout;
    endRow->addWidget(endsNever);
    endRow->addWidget(endsOnDate);
    endRow->addWidget(untilDate);
    endRow->addWidget(endsAfter);
    endRow->addWidget(count);
    endRow->addStretch();

    preview = new QLabel(this);
    preview->setTextFormat(Qt::PlainText);
    preview->setWordWrap(true);
    preview->setAccessibleName(QStringLiteral("Répétition choisie"));

    auto* buttons = new QDialogButtonBox(this);
    // The buttons act through their roles: OK reaches the accept override below, which may keep
    // the dialog open, and « Annuler » goes straight to reject.
    okButton = buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
    cancelButton = buttons->addButton(QStringLiteral("Annuler"), QDialogButtonBox::RejectRole);
    okButton->setDefault(true);
    connect(buttons, &QDialogButtonBox::accepted, this, &RepeatDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &RepeatDialog::reject);

    // Which record repeats, from which day.
    auto* record = new QLabel(this);
    record->setTextFormat(Qt::PlainText);
    // The members are read here because the parameters were moved from. One arg call with three
    // strings replaces the markers in a single pass, so a %1 or %3 typed in the record stays as
    // typed.
    record->setText(QStringLiteral("%1  %2, à partir du %3")
                        .arg(QString::fromLatin1(hourField_.c_str()).trimmed(), RecordText(text_),
                             French().toString(first, QLocale::LongFormat)));

    auto* form = new QFormLayout;
    auto* kindLabel = new QLabel(QStringLiteral("&Répéter :"), this);
    kindLabel->setBuddy(kind);
    form->addRow(kindLabel, kind);
    form->addRow(QString(), skipHolidays);
    form->addRow(QStringLiteral("Les :"), days);
    form->addRow(QStringLiteral("Chaque mois :"), monthlyRow);
    form->addRow(QStringLiteral("Fin :"), endRow);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(record);
    layout->addLayout(form);
    layout->addWidget(preview);
    layout->addWidget(buttons);

    // The defaults go in before the signals are connected, so update runs once, from showChoice;
    // it needs the preview and the other widgets built by then.
    showChoice(DefaultRepeatChoice(firstDay));
    connect(kind, &QComboBox::currentIndexChanged, this, [this] { update(); });
    // Selecting another radio button toggles two of them, so update runs twice; it rereads the
    // widgets each time and does not depend on which one fired.
    for (QAbstractButton* button : std::initializer_list<QAbstractButton*>{
             skipHolidays, sameDayNumber, nthWeekday, lastDay, endsNever, endsOnDate, endsAfter})
        connect(button, &QAbstractButton::toggled, this, [this] { update(); });
    for (QCheckBox* box : weekdays) connect(box, &QCheckBox::toggled, this, [this] { update(); });
    connect(untilDate, &QDateEdit::dateChanged, this, [this] { update(); });
    connect(count, &QSpinBox::valueChanged, this, [this] { update(); });
    kind->setFocus();
}

void RepeatDialog::showChoice(const RepeatChoice& choice) {
    kind->setCurrentIndex(static_cast<int>(choice.kind));
    skipHolidays->setChecked(choice.skipHolidays);
    for (std::size_t i = 0; i < weekdays.size(); ++i) weekdays[i]->setChecked(choice.weekdays[i]);
    (choice.monthly == MonthlyBy::NthWeekday ? nthWeekday
     : choice.monthly == MonthlyBy::LastDay  ? lastDay
                                             : sameDayNumber)
        ->setChecked(true);
    (choice.end == RepeatEnd::OnDate       ? endsOnDate
     : choice.end == RepeatEnd::AfterCount ? endsAfter
                                           : endsNever)
        ->setChecked(true);
    // The day and the count are set even when the end does not use them, so the fields are filled
    // if the user switches to that end.
    untilDate->setDate(ToQDate(choice.until));
    count->setValue(choice.count);
    // Signals fire just for values that change, and none is connected yet when the constructor
    // calls this, so the preview is refreshed explicitly.
    update();
}

// Disabled widgets are read too: ticked weekdays survive a detour through another kind, and
// ComposeRepeatRule takes what the kind uses.
RepeatChoice RepeatDialog::choice() const {
    RepeatChoice choice;
    choice.kind = static_cast<RepeatKind>(kind->currentIndex());
    choice.skipHolidays = skipHolidays->isChecked();
    for (std::size_t i = 0; i < weekdays.size(); ++i) choice.weekdays[i] = weekdays[i]->isChecked();
    choice.monthly = nthWeekday->isChecked() ? MonthlyBy::NthWeekday
                     : lastDay->isChecked()  ? MonthlyBy::LastDay
                                             : MonthlyBy::DayNumber;
    choice.end = endsOnDate->isChecked()  ? RepeatEnd::OnDate
                 : endsAfter->isChecked() ? RepeatEnd::AfterCount
                                          : RepeatEnd::Never;
    choice.until = FromQDate(untilDate->date());
    choice.count = count->value();
    return choice;
}

// The result is unchecked: its rule may be empty or refused, so update and accept test it before
// use.
Series RepeatDialog::composed() const {
    return ComposeRepeatSeries(choice(), firstDay_, hourField_, text_);
}

void RepeatDialog::update() {
    // The enabled states come first because a missing weekday or a refused rule returns early
    // below.
    const RepeatKind chosen = static_cast<RepeatKind>(kind->currentIndex());
    skipHolidays->setEnabled(chosen == RepeatKind::WorkingDays);
    const bool weekly = chosen == RepeatKind::Weekly || chosen == RepeatKind::EveryTwoWeeks;
    for (QCheckBox* box : weekdays) box->setEnabled(weekly);
    for (QRadioButton* button : {sameDayNumber, nthWeekday, lastDay})
        button->setEnabled(chosen == RepeatKind::Monthly);
    untilDate->setEnabled(endsOnDate->isChecked());
    count->setEnabled(endsAfter->isChecked());

    const Series series = composed();
    // Tested before Make so that the user reads what to tick rather than a message about an empty
    // rule. OK stays enabled; accept makes the same test.
    if (series.rule.empty()) {
        preview->setText(QStringLiteral("Cocher au moins un jour de la semaine."));
        return;
    }
    const std::variant<SeriesRule, std::string> made = SeriesRule::Make(series, thisYear_);
    if (const auto* message = std::get_if<std::string>(&made)) {
        preview->setText(Utf8(*message));
        return;
    }
    QString text = Utf8(DescribeSeries(std::get<SeriesRule>(made)));
    if (const auto missing = MissingDayNotice(std::get<SeriesRule>(made)))
        text += QLatin1Char('\n') + Sentence(*missing);
    preview->setText(text);
}

// Returning without QDialog::accept leaves the dialog open with the choices as they were, ready to
// be changed.
void RepeatDialog::accept() {
    const Series series = composed();
    if (series.rule.empty()) {
        Warn(this, QStringLiteral("Cocher au moins un jour de la semaine."));
        return;
    }
    const std::variant<SeriesRule, std::string> made = SeriesRule::Make(series, thisYear_);
    if (const auto* message = std::get_if<std::string>(&made)) {
        Warn(this, Utf8(*message));
        return;
    }
    // Stored once the rule has passed, so a refused attempt leaves series and notice untouched.
    series_ = series;
    notice_ = MissingDayNotice(std::get<SeriesRule>(made));
    // The notice does not stop the acceptance: however the box is closed, QDialog::accept follows.
    // notice_ keeps the text for the caller.
    if (notice_) {
        QMessageBox box(QMessageBox::Information, QStringLiteral("Répéter"),
                        QStringLiteral("La répétition est créée.\n") + Sentence(*notice_),
                        QMessageBox::NoButton, this);
        box.setTextFormat(Qt::PlainText);
        box.addButton(QStringLiteral("OK"), QMessageBox::AcceptRole);
        box.exec();
    }
    QDialog::accept();
}
