// The change-year command driven through its input box.
#include <QAbstractButton>
#include <QFontMetrics>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>

#include "core/Calendar.h"
#include "grid/TCalendrier.h"
#include "tests/support/MainWindowFixture.h"
#include "tests/support/ModalWatch.h"
#include "ui/IntegerText.h"

namespace {
// Types `text` into the next input box and presses `button`; reports the box's settings.
struct InputBoxSeen {
    QString caption, label, ok, cancel;
    // Stays -1 when no input box came or it had no line edit.
    int maxLength = -1;
};
// Only arms the watch, so it must be called before the command is triggered, and *seen must
// outlive the box.
void AnswerYearBox(const QString& text, const QString& button, InputBoxSeen* seen) {
    AnswerNextModal([text, button, seen](QWidget* modal) {
        auto* box = qobject_cast<QInputDialog*>(modal);
        // *seen keeps its defaults here, so the caller's check of the caption fails.
        if (box == nullptr) {
            modal->close();
            return;
        }
        auto* edit = box->findChild<QLineEdit*>();
        seen->caption = box->windowTitle();
        seen->label = box->labelText();
        seen->ok = box->okButtonText();
        seen->cancel = box->cancelButtonText();
        if (edit != nullptr) {
            seen->maxLength = edit->maxLength();
            edit->setText(text);
        }
        for (QAbstractButton* b : box->findChildren<QAbstractButton*>()) {
            // The text must match exactly: unlike the helpers in ModalWatch, this one does not
            // drop '&'.
            if (b->text() == button) {
                b->click();
                return;
            }
        }
        box->reject();
    });
}

// The typed text counts twice: it is read as a number for the grids and goes unchanged into the
// window's caption.
struct YearCase {
    const char* name;
    const char* typed;
    int year;  // every grid's year afterwards; 0: unchanged (2026)
};
// gtest finds this by overload and prints the case's name instead of its raw bytes.
void PrintTo(const YearCase& c, std::ostream* os) { *os << c.name; }

class ChangeYear : public MainWindowFixture, public ::testing::WithParamInterface<YearCase> {};

TEST_P(ChangeYear, ReadsTheNumberAndSetsTheCaption) {
    const YearCase& c = GetParam();
    TForm1& form = open();
    // January gets a day and May a selection of their own, to show what a change of year keeps and
    // what it clears.
    monthGrid(1)->setDay(31);
    monthGrid(5)->setSelection(GridRect{2, 2, 2, 2});
    InputBoxSeen seen;
    AnswerYearBox(QString::fromUtf8(c.typed), "OK", &seen);
    form.MEnuChangerAnnee->trigger();

    EXPECT_EQ(seen.caption, "Changer l'année");
    EXPECT_EQ(seen.label, "");
    EXPECT_EQ(seen.ok, "OK");
    EXPECT_EQ(seen.cancel, "Annuler");
    EXPECT_EQ(seen.maxLength, 255);
    // The caption takes the text as typed even when it is no number: "$7D4" gives "Calepin $7D4",
    // and empty input leaves "Calepin " with its blank.
    EXPECT_EQ(form.windowTitle(), "Calepin " + QString::fromUtf8(c.typed));
    const int year = c.year == 0 ? 2026 : c.year;
    for (int month = 1; month <= 12; ++month) {
        SCOPED_TRACE(month);
        EXPECT_EQ(monthGrid(month)->Year(), year);
        EXPECT_EQ(monthGrid(month)->Month(), month);
        // The day survives the change: January stays on the 31st, the other months on the 1st.
        EXPECT_EQ(monthGrid(month)->Day(), month == 1 ? 31 : 1);
    }
    // A successful change clears the selection; input that is no number leaves it alone.
    EXPECT_EQ(monthGrid(5)->selection(), c.year == 0 ? (GridRect{2, 2, 2, 2}) : NoSelection);
}

// "$7D4" is 7*256 + 13*16 + 4 = 2004. "67540" fits 32 bits and is then cut to 16, while
// "4294969300", which is 2^32 + 2004, is refused instead of wrapping round to 2004.
INSTANTIATE_TEST_SUITE_P(
    Inputs, ChangeYear,
    ::testing::Values(YearCase{"Decimal", "2004", 2004}, YearCase{"Blanks", "  +2004", 2004},
                      YearCase{"Dollar", "$7D4", 2004}, YearCase{"ZeroX", "0x7D4", 2004},
                      YearCase{"LowerX", "x7d4", 2004},
                      YearCase{"CutTo16Bits", "67540", 2004},  // 65536 + 2004
                      YearCase{"Empty", "", 0}, YearCase{"Letters", "deux mille", 0},
                      YearCase{"TrailingBlank", "2004 ", 0},
                      YearCase{"Beyond32Bits", "4294969300", 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(MainWindowFixture, CancelChangesNothing) {
    TForm1& form = open();
    InputBoxSeen seen;
    AnswerYearBox("2004", "Annuler", &seen);
    form.MEnuChangerAnnee->trigger();
    // After Cancel even the caption keeps its starting form, although the text had been typed in.
    EXPECT_EQ(form.windowTitle(), "Calepin V1.04 (2026)");
    EXPECT_EQ(monthGrid(1)->Year(), 2026);
}

TEST_F(MainWindowFixture, YearBoxWideEnoughForItsTitle) {
    TForm1& form = open();
    int width = 0;
    int caption = 0;
    // Capturing by reference works because the trigger below returns only after the box has
    // closed.
    AnswerNextModal([&](QWidget* box) {
        QFont bold = box->font();
        bold.setBold(true);
        caption = QFontMetrics(bold).horizontalAdvance(box->windowTitle());
        width = box->width();
        box->close();
    });
    form.MEnuChangerAnnee->trigger();
    // Zero would mean that the box did not appear or had no title to measure.
    ASSERT_GT(caption, 0);
    // The caption in bold beside an icon and three title-bar buttons of 24 pixels.
    EXPECT_GE(width, caption + 4 * 24);
}

// The error part-way through: grids before the failing one keep the new year.
struct FailCase {
    const char* name;
    const char* typed;
    int failingMonth;  // months before it move to `year`
    int year;
};
void PrintTo(const FailCase& c, std::ostream* os) { *os << c.name; }

class ChangeYearFails : public MainWindowFixture, public ::testing::WithParamInterface<FailCase> {};

TEST_P(ChangeYearFails, StopsAtTheFailingGrid) {
    const FailCase& c = GetParam();
    TForm1& form = open();
    // Puts February on 29 February 2024. For "2025" January moves first, then February fails
    // because 2025 has no such day, so February stays in 2024 and March to December in 2026. For
    // "-1" the year becomes 65535 and January already fails, so no grid moves.
    monthGrid(2)->setCalendardate(BuildDate(2024, 2, 29));
    const QString caption = form.windowTitle();
    InputBoxSeen seen;
    QString error;
    AnswerNextModal([&](QWidget* modal) {
        auto* box = qobject_cast<QInputDialog*>(modal);
        if (box == nullptr) {
            ADD_FAILURE() << "not the input box";
            modal->close();  // never leave a modal open: the test would hang
            return;
        }
        box->setTextValue(c.typed);
        // The error box comes once the input box has gone.
        PressInNextModal("OK", &error);
        // No event loop runs between arming the second watch and this call, so that watch cannot
        // catch the input box itself.
        box->accept();
    });
    form.MEnuChangerAnnee->trigger();

    EXPECT_EQ(error, "Argument incorrect pour l'encodage de date.");
    // The caption keeps its old text even when January has already moved.
    EXPECT_EQ(form.windowTitle(), caption);
    for (int month = 1; month <= 12; ++month) {
        SCOPED_TRACE(month);
        const int before = month == 2 ? 2024 : 2026;
        EXPECT_EQ(monthGrid(month)->Year(), month < c.failingMonth ? c.year : before);
    }
}

INSTANTIATE_TEST_SUITE_P(Errors, ChangeYearFails,
                         ::testing::Values(FailCase{"MinusOneIsYear65535", "-1", 1, 0},
                                           FailCase{"LeapDayIntoCommonYear", "2025", 2, 2025}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ReadInteger, Forms) {
    struct Row {
        const char* text;
        std::optional<std::int32_t> value;
    };
    // Leading spaces come first, then a sign, then decimal digits or hexadecimal ones after "$",
    // "x" or "0x", and nothing may follow: " -$10" is -16, but "x-1" has its sign too late. The
    // value must fit a signed 32-bit integer, so "$FFFFFFFF" is refused, not read as -1. The
    // lowest value is written as a subtraction because 2147483648 does not fit an int.
    const Row rows[] = {
        {"0", 0},
        {"2147483647", 2147483647},
        {"2147483648", std::nullopt},
        {"-2147483648", -2147483647 - 1},
        {"-2147483649", std::nullopt},
        {" -$10", -16},
        {"0X1f", 31},
        {"X1F", 31},
        {"$7FFFFFFF", 2147483647},
        {"$FFFFFFFF", std::nullopt},
        {"$", std::nullopt},
        {"0x", std::nullopt},
        {"+", std::nullopt},
        {"", std::nullopt},
        {"   ", std::nullopt},
        {"12a", std::nullopt},
        {"1 2", std::nullopt},
        {"\t5", std::nullopt},
        {"0012", 12},
        {"x-1", std::nullopt},
        {"٣", std::nullopt},  // digits of other scripts are no number
    };
    for (const Row& row : rows) {
        EXPECT_EQ(ReadInteger(QString::fromUtf8(row.text)), row.value) << row.text;
    }
}
}  // namespace
