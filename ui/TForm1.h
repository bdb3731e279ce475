#pragma once
// The main window: twelve month grids of one year, their context menu, the
// alarm timer, and the handlers that run at creation, close and destruction.

#include <QWidget>
#include <filesystem>
#include <memory>

#include "core/AgendaStore.h"
#include "ui/AgendaPreload.h"
#include "ui/ExportCommand.h"

class AgendaList;
class QAction;
class QMenu;
class QTimer;
class TCalendrier;
class YearView;

// Whether the main window is shown when the event loop starts.
extern bool ShowAtStart;

class TForm1 : public QWidget {
    Q_OBJECT

  public:
    // The data file and the mode come from the start decision (app/StartMode).
    // Without `preload` the window reads the file at its creation. With it,
    // the file is being read on a worker thread: argument mode waits for it
    // at creation, since it decides from the records whether to stay; a
    // window in normal mode takes the list once it is read, in its first
    // paint when it is by then, and shows the marks.
    TForm1(std::filesystem::path agendaFile, bool argumentMode,
           std::unique_ptr<AgendaPreload> preload = nullptr, QWidget* parent = nullptr);
    ~TForm1() override;

    QMenu* PopupMenu1 = nullptr;
    QAction* MenuInscrireaction = nullptr;
    QAction* N1 = nullptr;
    QAction* MEnuChangerAnnee = nullptr;
    QAction* MenuExporter = nullptr;
    QTimer* TimerAlarme = nullptr;
    // The twelve month grids and their labels; made at creation.
    YearView* months = nullptr;

    void FormCreate(QObject* Sender);
    void MenuInscrireactionClick(QObject* Sender);
    void MEnuChangerAnneeClick(QObject* Sender);
    void MenuExporterClick(QObject* Sender);
    void FormDestroy(QObject* Sender);
    void GridEnter(QObject* Sender);
    void FormClose(QObject* Sender);
    void TimerAlarmeTimer(QObject* Sender);
    // Whether the window may close; asks when an alarm is pending.
    bool FormCloseQuery(QObject* Sender);

    // The data file this window loads and the day editor saves to.
    AgendaStore& store() { return store_; }
    // Where the export asks for its file: a save dialog; tests answer instead.
    ExportPathQuestion askExportPath = AskExportPath;
    // True when the start was not in argument mode (the window is to be shown).
    bool normalMode() const { return normalMode_; }
    // True when creation posted a quit (argument mode with nothing pending).
    bool quitPosted() const { return quitPosted_; }

  protected:
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

  private:
    // Creates the controls with their fixed texts, sizes and places.
    void buildControls();
    void layOutMonths(int year);
    void linkGrids(const AgendaList* lines);
    // Reads the data file into the list, or takes what the worker read,
    // once; every command that reads or writes the list calls it first, so
    // none runs on a list not yet read. Repaints the grids unless they are
    // about to be painted.
    void loadAgenda(bool repaintGrids = true);

    AgendaStore store_;
    bool argumentMode_ = false;
    // Joined before the window goes: its notice is queued to this window.
    std::unique_ptr<AgendaPreload> preload_;
    bool loadPending_ = false;
    bool normalMode_ = false;
    bool quitPosted_ = false;
};
