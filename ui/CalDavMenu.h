#pragma once
// « Synchroniser avec un serveur CalDAV... » in the month grids' menu: the
// account's dialog, the line under it that says how the last sync went, and
// the sync itself (remote/CalDavSync), started once the records are read.

#include <QObject>
#include <QString>
#include <memory>

class Agenda;
class CalDavSync;
class QAction;
class QMenu;
class QWidget;
struct CalDavAccount;
struct CalDavPlace;

class CalDavMenu : public QObject {
    Q_OBJECT

  public:
    CalDavMenu(QMenu* menu, Agenda& agenda, QWidget* window);
    ~CalDavMenu() override;

    // Once the records are read: a saved account starts syncing.
    void start();
    // After a save: a sync soon.
    void afterSave();

    QAction* action = nullptr;
    // Disabled, shown only while an account is set: the last sync's state.
    QAction* stateLine = nullptr;
    CalDavSync& sync() { return *sync_; }

  signals:
    void recordsChanged();

  private:
    void configure();
    void showState();
    void save(const CalDavAccount& account);

    Agenda& agenda_;
    QWidget* window_;
    std::unique_ptr<CalDavPlace> place_;
    std::unique_ptr<CalDavSync> sync_;
    bool started_ = false;
};

// The account's dialog; the fields start from `account`. Returns false when
// cancelled; `forget` is set when « Ne plus synchroniser » was chosen.
bool AskAccount(CalDavAccount& account, QString& password, bool& forget, bool known,
                QWidget* parent);
