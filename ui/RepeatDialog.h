#pragma once
// « Répéter » : makes one record of the day editor repeat, or changes the
// rule of the series it already belongs to. Every choice is reached with the
// keyboard (mnemonics, Tab) and named for a screen reader. OK checks the
// series as it will be read; a refused rule is said and the dialog stays.

#include <QDialog>
#include <array>
#include <optional>
#include <string>

#include "core/Calendar.h"
#include "core/SeriesFile.h"
#include "ui/RepeatChoice.h"

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;
class QPushButton;
class QRadioButton;
class QSpinBox;

class RepeatDialog : public QDialog {
    Q_OBJECT

  public:
    // The record `text` (Windows-1252) at `hourField` on `firstDay`.
    // `thisYear` places the series' two-digit years.
    RepeatDialog(TDateTime firstDay, std::string hourField, std::string text, int thisYear,
                 QWidget* parent = nullptr);

    // Opens on the choices of a series' rule, when the dialog can say it.
    void showChoice(const RepeatChoice& choice);
    RepeatChoice choice() const;
    // The series made, once accepted.
    const Series& series() const { return series_; }
    // What OK said besides: the days some months or years lack.
    const std::optional<std::string>& notice() const { return notice_; }

    void accept() override;

    QComboBox* kind = nullptr;
    QCheckBox* skipHolidays = nullptr;
    std::array<QCheckBox*, 7> weekdays{};  // Monday first
    QRadioButton* sameDayNumber = nullptr;
    QRadioButton* nthWeekday = nullptr;
    QRadioButton* lastDay = nullptr;
    QRadioButton* endsNever = nullptr;
    QRadioButton* endsOnDate = nullptr;
    QRadioButton* endsAfter = nullptr;
    QDateEdit* untilDate = nullptr;
    QSpinBox* count = nullptr;
    QLabel* preview = nullptr;
    QPushButton* okButton = nullptr;
    QPushButton* cancelButton = nullptr;

  private:
    // Enables what the kind uses and says what the series will be.
    void update();
    Series composed() const;

    TDateTime firstDay_;
    std::string hourField_;
    std::string text_;
    int thisYear_;
    Series series_;
    std::optional<std::string> notice_;
};
