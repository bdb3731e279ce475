// The tray icon: its tip, its menu and hiding the main window into it.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QMenu>
#include <QRegularExpression>
#include <QStyleHints>
#include <QSystemTrayIcon>
#include <QTest>
#include <QTextDocument>
#include <QTimer>
#include <QWidget>
#include <QXmlStreamReader>
#include <cstdlib>
#include <utility>

#include "desktop/TIconForm.h"
#include "desktop/TrayHost.h"

namespace {
class TrayTest : public ::testing::Test {
  protected:
    void SetUp() override {
        TrayIcon = new TIconForm(nullptr);
        TrayIcon->forceTrayAvailable(true);
        window.setWindowTitle("Calepin V1.04 (2026)");
        TrayIcon->setMainWindow(&window, [this] {
            ++queries;
            return true;
        });
    }
    void TearDown() override { delete TrayIcon; }
    // Null until a notification area is there.
    static QSystemTrayIcon* IconOf(const TIconForm* tray) {
        return tray->findChild<QSystemTrayIcon*>("TrayIcon", Qt::FindDirectChildrenOnly);
    }
    QSystemTrayIcon* Icon() const { return IconOf(TrayIcon); }
    // Whether a start's wait for a notification area is still on.
    bool Waiting() const {
        return TrayIcon->findChild<QTimer*>("TrayWait", Qt::FindDirectChildrenOnly)->isActive();
    }
    QAction* Item(const QString& text) {
        for (QAction* a : TrayIcon->PopupMenu->actions())
            if (a->text() == text) return a;
        return nullptr;
    }
    QWidget window;
    int queries = 0;
    TIconForm* TrayIcon = nullptr;
};

TEST_F(TrayTest, FirstTipIsTheTitleOrTheOwnersCaption) {
    EXPECT_EQ(Icon()->toolTip(), QCoreApplication::applicationName());
    EXPECT_EQ(TrayIcon->TipText, "");
    // Kept until a notification area comes.
    TIconForm owned(&window);
    ASSERT_EQ(IconOf(&owned), nullptr);
    owned.forceTrayAvailable(true);
    EXPECT_EQ(IconOf(&owned)->toolTip(), "Calepin V1.04 (2026)");
}

TEST_F(TrayTest, TipIsCutTo63CharactersAndTipTextKeptWhole) {
    std::string tip = "15H  R\xE9union ";
    tip += std::string(80 - tip.size(), 'x');
    TrayIcon->SetTip(tip);
    EXPECT_EQ(TrayIcon->TipText, tip);
    const QString shown = Icon()->toolTip();
    EXPECT_EQ(shown.size(), 63);
    EXPECT_TRUE(shown.startsWith("15H  Réunion x"));
}

// What GNOME's AppIndicator extension shows of a menu label, as seen there:
// Qt sends the first '&' as the mnemonic mark '_', and the extension drops the
// first '_' that stands before another character.
QString ShownByGnomeMenu(QString label) {
    if (const qsizetype amp = label.indexOf('&'); amp >= 0 && amp + 1 < label.size()) {
        label[amp] = '_';
    }
    static const QRegularExpression mark("_([^_])");
    if (const qsizetype at = label.indexOf(mark); at >= 0) label.remove(at, 1);
    return label;
}

// What the reader of each kind of host shows is the record's text, as written.
TEST_F(TrayTest, TipReadsAsWrittenWhateverReadsIt) {
    const QString awkward[] = {"15H  <b>gras</b> &amp;",
                               "Déjeuner Pierre & Marie",
                               "a < b > c \"cité\" 'x'",
                               "<i>",
                               "Café crème",
                               "15H  a_b __c &&d",
                               "_x"};
    for (const QString& text : awkward) {
        SCOPED_TRACE(text.toStdString());
        // Qt's tooltip: rich text when Qt guesses so, then read as HTML.
        const QString qt = TipFor(text, TipReader::QtGuess);
        QTextDocument document;
        if (Qt::mightBeRichText(qt)) {
            document.setHtml(qt);
        } else {
            document.setPlainText(qt);
        }
        EXPECT_EQ(document.toPlainText(), text);
        // A markup host: Pango markup is XML character data.
        QXmlStreamReader markup("<m>" + TipFor(text, TipReader::Markup) + "</m>");
        markup.readNextStartElement();
        EXPECT_EQ(markup.readElementText(), text);
        EXPECT_FALSE(markup.hasError());
        EXPECT_EQ(TipFor(text, TipReader::Plain), text);
        // No tooltip: the menu's first line carries it.
        EXPECT_EQ(ShownByGnomeMenu(MenuLineFor(text)), text);
    }
    TrayIcon->SetTip("15H  <b>gras</b> &amp;");
    QTextDocument shown;
    shown.setHtml(Icon()->toolTip());
    EXPECT_EQ(shown.toPlainText(), "15H  <b>gras</b> &amp;");
}

// Each host seen, by the process that owns its watcher.
TEST_F(TrayTest, HostsByTheirProcess) {
    using Reader = TipReader;
    const std::pair<QString, Reader> hosts[] = {{"waybar", Reader::Markup},
                                                {"lxqt-panel", Reader::QtGuess},
                                                {"gnome-shell", Reader::NoTooltip},
                                                {"kded5", Reader::Plain},
                                                {"xfce4-panel", Reader::Plain},
                                                {"unknown-host", Reader::Plain},
                                                {"", Reader::Plain}};
    for (const auto& [process, reader] : hosts) {
        EXPECT_EQ(TipReaderOf(process), reader) << process.toStdString();
    }
}

// The entries a menu shows, separators left out.
QStringList Shown(const QMenu* menu) {
    QStringList texts;
    for (const QAction* a : menu->actions())
        if (a->isVisible() && !a->isSeparator()) texts << a->text();
    return texts;
}

TEST_F(TrayTest, MenuItemsInOrder) {
    EXPECT_EQ(Shown(TrayIcon->PopupMenu),
              (QStringList{"Fermer menu", "Restaurer", "Son de l'alarme", "Quitter"}));
    EXPECT_TRUE(Item("Son de l'alarme")->isCheckable());
    EXPECT_TRUE(Item("Son de l'alarme")->isChecked());
}

TEST_F(TrayTest, DueRecordsComeFirstToAcknowledgeOrPutOff) {
    const std::vector<std::string> due = {"26/03/10 15H  R\xE9union budget",
                                          "26/03/10 16H  R&D\tplan " + std::string(80, 'x')};
    std::vector<std::string> acknowledged;
    std::vector<std::pair<std::vector<std::string>, int>> snoozed;
    std::vector<bool> sound;
    QObject::connect(TrayIcon, &TIconForm::acknowledgeRequested,
                     [&](const std::string& line) { acknowledged.push_back(line); });
    QObject::connect(TrayIcon, &TIconForm::snoozeRequested,
                     [&](const std::vector<std::string>& lines, int minutes) {
                         snoozed.emplace_back(lines, minutes);
                     });
    QObject::connect(TrayIcon, &TIconForm::soundToggled, [&](bool on) { sound.push_back(on); });

    TrayIcon->showDueRecords(due);
    // Plain text: a "&" is no key mark, a tab no shortcut; long texts are cut.
    const QString second =
        QStringLiteral("Acquitter : 16H R&&D plan ") + QString(46, 'x') + QChar(0x2026);
    EXPECT_EQ(
        Shown(TrayIcon->PopupMenu),
        (QStringList{QStringLiteral("Acquitter : 15H R\u00e9union budget"), second, "Rappeler dans",
                     "Fermer menu", "Restaurer", "Son de l'alarme", "Quitter"}));
    const QMenu* later = Item("Rappeler dans")->menu();
    ASSERT_NE(later, nullptr);
    EXPECT_EQ(Shown(later),
              (QStringList{"5 minutes", "10 minutes", "15 minutes", "30 minutes", "1 heure"}));

    Item(second)->trigger();
    later->actions().back()->trigger();
    Item("Son de l'alarme")->trigger();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !sound.empty(); }));
    EXPECT_EQ(acknowledged, std::vector<std::string>{due[1]});
    ASSERT_EQ(snoozed.size(), 1U);
    EXPECT_EQ(snoozed[0].first, due);
    EXPECT_EQ(snoozed[0].second, 60);
    EXPECT_EQ(sound, std::vector<bool>{false});

    // The state's word, without a signal.
    TrayIcon->showSoundOn(true);
    EXPECT_TRUE(Item("Son de l'alarme")->isChecked());
    TrayIcon->showDueRecords({});
    EXPECT_EQ(Shown(TrayIcon->PopupMenu),
              (QStringList{"Fermer menu", "Restaurer", "Son de l'alarme", "Quitter"}));
    QCoreApplication::processEvents();
    EXPECT_EQ(sound.size(), 1U);
}

TEST_F(TrayTest, HideAndRestore) {
    window.show();
    TrayIcon->HideToTray();
    EXPECT_FALSE(window.isVisible());
    EXPECT_TRUE(Icon()->isVisible());

    // Queued: the entry may be chosen from inside the icon's own handler.
    Item("Restaurer")->trigger();
    EXPECT_TRUE(QTest::qWaitFor([this] { return window.isVisible(); }, 1000));
    EXPECT_FALSE(window.isMinimized());
    EXPECT_FALSE(Icon()->isVisible());

    window.showMinimized();
    TrayIcon->HideToTray();
    emit Icon()->activated(QSystemTrayIcon::Trigger);
    EXPECT_TRUE(QTest::qWaitFor([this] { return window.isVisible(); }, 1000));
    EXPECT_FALSE(window.isMinimized());
    EXPECT_FALSE(Icon()->isVisible());

    // "Fermer menu" does nothing but close the menu.
    Item("Fermer menu")->trigger();
    EXPECT_TRUE(window.isVisible());
}

// Where minimizing may be ignored the icon stays beside the shown window and
// a click on it hides the window again. Some hosts activate on each click of
// a double click: the window shown by the first must stay.
TEST_F(TrayTest, ADoubleClickReportedTwiceRestoresOnce) {
    qputenv("WAYLAND_DISPLAY", "wayland-test");
    QStyleHints* hints = QGuiApplication::styleHints();
    const int interval = hints->mouseDoubleClickInterval();
    hints->setMouseDoubleClickInterval(60000);
    TrayIcon->HideToTray();
    emit Icon()->activated(QSystemTrayIcon::Trigger);
    emit Icon()->activated(QSystemTrayIcon::Trigger);
    // Both queued: once the first is handled, so is the second.
    QCoreApplication::processEvents();
    EXPECT_TRUE(window.isVisible());
    EXPECT_TRUE(Icon()->isVisible());

    // A click of its own, later, puts the window back into the tray.
    hints->setMouseDoubleClickInterval(0);
    emit Icon()->activated(QSystemTrayIcon::Trigger);
    EXPECT_TRUE(QTest::qWaitFor([this] { return !window.isVisible(); }, 1000));
    hints->setMouseDoubleClickInterval(interval);
    qunsetenv("WAYLAND_DISPLAY");
}

TEST_F(TrayTest, WithoutANotificationAreaTheWindowIsNeverHidden) {
    TrayIcon->forceTrayAvailable(false);
    window.showMinimized();
    TrayIcon->HideToTray();
    EXPECT_TRUE(window.isVisible());
    EXPECT_TRUE(window.isMinimized());
}

TEST_F(TrayTest, ALateNotificationAreaIsWaitedFor) {
    using namespace std::chrono_literals;
    int givenUp = 0;
    // One there at start: nothing to wait for.
    TrayIcon->waitForTray(300ms, [&] { ++givenUp; });
    EXPECT_FALSE(Waiting());

    // One that comes within the wait: the no-tray step never runs.
    TrayIcon->forceTrayAvailable(false);
    TrayIcon->waitForTray(1000ms, [&] { ++givenUp; });
    EXPECT_TRUE(Waiting());
    QTest::qWait(300);
    TrayIcon->forceTrayAvailable(true);
    EXPECT_TRUE(QTest::qWaitFor([this] { return !Waiting(); }, 1000));
    QTest::qWait(1000);
    EXPECT_EQ(givenUp, 0);

    // None at all: the no-tray step runs once, when the wait is over.
    TrayIcon->forceTrayAvailable(false);
    QElapsedTimer clock;
    clock.start();
    TrayIcon->waitForTray(500ms, [&] { ++givenUp; });
    EXPECT_TRUE(QTest::qWaitFor([&] { return givenUp > 0; }, 2000));
    EXPECT_GE(clock.elapsed(), 500);
    QTest::qWait(500);
    EXPECT_EQ(givenUp, 1);
    EXPECT_FALSE(Waiting());
}

// Nothing runs while nothing is awaited: no timer once the icon is there, nor
// while an icon waits for a notification area (the watch is told when one
// comes); only the limit of a start's wait.
TEST_F(TrayTest, NoTimerRunsWhileNothingIsAwaited) {
    using namespace std::chrono_literals;
    const auto running = [](const TIconForm& tray) {
        QStringList names;
        for (const QTimer* timer : tray.findChildren<QTimer*>(Qt::FindDirectChildrenOnly))
            if (timer->isActive()) names << timer->objectName();
        return names;
    };
    EXPECT_EQ(running(*TrayIcon), QStringList());
    const TIconForm waitingIcon;
    ASSERT_EQ(IconOf(&waitingIcon), nullptr);
    EXPECT_EQ(running(waitingIcon), QStringList());

    TrayIcon->forceTrayAvailable(false);
    TrayIcon->waitForTray(60s, [] {});
    EXPECT_EQ(running(*TrayIcon), QStringList{"TrayWait"});
    TrayIcon->forceTrayAvailable(true);
    EXPECT_EQ(running(*TrayIcon), QStringList());
}

// A notification area that comes after the wait gave up takes the window
// left minimized, as one there in time would have.
TEST_F(TrayTest, ALateNotificationAreaTakesTheMinimizedWindow) {
    using namespace std::chrono_literals;
    TrayIcon->forceTrayAvailable(false);
    TrayIcon->HideToTray();
    TrayIcon->waitForTray(200ms, [this] { window.showMinimized(); });
    ASSERT_TRUE(QTest::qWaitFor([this] { return window.isVisible(); }, 2000));
    EXPECT_TRUE(window.isMinimized());
    TrayIcon->forceTrayAvailable(true);
    EXPECT_FALSE(window.isVisible());
    EXPECT_TRUE(Icon()->isVisible());
    Item("Restaurer")->trigger();
    EXPECT_TRUE(QTest::qWaitFor([this] { return window.isVisible(); }, 1000));
    EXPECT_FALSE(window.isMinimized());

    // A shown window stays shown when a notification area comes.
    TrayIcon->forceTrayAvailable(false);
    TrayIcon->forceTrayAvailable(true);
    EXPECT_TRUE(window.isVisible());
}

TEST_F(TrayTest, RightClickOpensTheMenuAtTheCursor) {
    QPoint seenAt;
    QTimer::singleShot(50, [&] {
        if (QWidget* popup = QApplication::activePopupWidget()) {
            seenAt = popup->pos();
            popup->close();
        }
    });
    QCursor::setPos(300, 200);
    emit Icon()->activated(QSystemTrayIcon::Context);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !seenAt.isNull(); }, 1000));
    EXPECT_EQ(seenAt, QCursor::pos());
    EXPECT_EQ(queries, 0);
}

// In a child process: ending the loop ends every later loop of the process.
TEST_F(TrayTest, QuitEndsTheLoopWithoutTheCloseQuery) {
    EXPECT_EXIT(
        {
            QEventLoop loop;
            QTimer::singleShot(0, [this] { Item("Quitter")->trigger(); });
            QTimer::singleShot(3000, &loop, [&loop] { loop.exit(7); });
            const int code = loop.exec();
            std::exit(code == 0 && queries == 0 ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}
}  // namespace
