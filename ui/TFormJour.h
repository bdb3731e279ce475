#pragma once
// The day editor: one row per hour from 7H to 24H, each with an acknowledge
// flag, the hour and an action text, then a row of its own for every line of
// the day that no hour row can hold. Created, filled, shown modally and
// written back by the main window's day command.

#include <QDialog>
#include <QString>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "ui/DayEditorColumns.h"

class DayEditorGrid;
class DesktopMessage;
class QBrush;
class QFrame;
class QLabel;
class QLineEdit;
class QPainter;
class QPushButton;
class QRect;
class QTableWidgetItem;

class TFormJour : public QDialog, public DayEditorColumns {
    Q_OBJECT

  public:
    // The acknowledge button erases `alarmText`, when there is one.
    explicit TFormJour(QWidget* parent = nullptr, DesktopMessage* alarmText = nullptr);
    ~TFormJour() override;

    DayEditorGrid* StringGrid1 = nullptr;
    QFrame* Panel1 = nullptr;
    QLabel* ImageCheck = nullptr;
    QPushButton* ButtonAcquiter = nullptr;
    QLabel* Label1 = nullptr;
    QLineEdit* EditPrevenir = nullptr;
    QLabel* Label2 = nullptr;
    QPushButton* ButtonRepeter = nullptr;

    void StringGrid1DrawCell(QObject* Sender, int ACol, int ARow, const QRect& Rect,
                             QPainter& Canvas, const QBrush& Background);
    void StringGrid1SelectCell(QObject* Sender, int ACol, int ARow, bool& CanSelect);
    void ButtonAcquiterClick(QObject* Sender);
    void FormResize(QObject* Sender);
    void FormCreate(QObject* Sender);

    // Draws the editor `scale` times its layout's size (fonts, controls,
    // rows, window); 1 or less leaves the layout as it is. Either way the
    // editor is placed wholly on the screen. The day command passes its
    // grid's scale.
    void setScale(double scale);

    // « Avertir [5] mm avant »: the alarm's lead in minutes of each row. The
    // field shows the selected row's; a number of minutes typed there becomes
    // it, anything else gets a message at the field and changes nothing.
    void setRowLead(int row, int minutes);
    int rowLead(int row) const;
    // The rows whose lead the user changed.
    std::vector<int> changedLeadRows() const;
    // Takes a number still being typed in the field as the row's lead.
    void commitTypedLead();

    // Rows as the user sees them: row 0 is the header, rows 1..18 the hours,
    // then the added rows.
    static constexpr int kHourRows = 18;
    int rowCount() const;
    // Appends a row after the last one, growing the window while the screen
    // has room; returns its number.
    int addRow();
    bool isAddedRow(int row) const { return row > kHourRows && row < rowCount(); }
    // Empties the row's action cell as the Delete key does. An added row
    // cleared this way leaves the file even when its line had no text.
    void clearRow(int row);
    bool rowCleared(int row) const;
    QString cell(int col, int row) const;
    void setCell(int col, int row, const QString& text);
    // Cells as Windows-1252 bytes. A cell filled from bytes and not changed
    // since gives back those very bytes, even ones that do not survive a
    // round trip through Unicode; other text is converted, "?" standing for
    // what Windows-1252 cannot hold.
    void setCellBytes(int col, int row, std::string_view bytes);
    std::string cellBytes(int col, int row) const;

    // « Répéter... » calls `handler` with the current row: an hour row with
    // action text, or one marked as repeating. Without a handler the button
    // stays hidden.
    void setRepeatHandler(std::function<void(int row)> handler);
    // Marks `row` as one of a series that `description` says in words: a
    // mark in its flag cell while not acknowledged, the words in its tooltip and, for a screen
    // reader, in its cells' description. An empty description takes it away.
    void setRowRepeat(int row, const QString& description);
    bool rowRepeats(int row) const;
    QString rowRepeatDescription(int row) const;

  protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    // Creates the controls with their fixed texts, sizes and places.
    void buildControls();
    void buildPanel();
    void buildGrid();
    void createRowItems(int gridRow);
    // The item behind a cell: the header's for row 0, null outside the grid.
    QTableWidgetItem* cellItem(int col, int row) const;
    void updateRepeatButton();

    void leadEdited(const QString& text);
    void leadFinished();

    DesktopMessage* alarmText_ = nullptr;
    std::map<int, int> leads_;
    std::set<int> changedLeads_;
    int leadRow_ = 1;
    std::function<void(int row)> repeat_;
};
