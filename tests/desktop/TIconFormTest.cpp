// The tray icon: its tip, its menu and hiding the main window into it.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QMenu>
#include <QTest>
#include <QTextDocument>
#include <QTimer>
#include <QWidget>
#include <QXmlStreamReader>
#include <cstdlib>

#include "desktop/TIconForm.h"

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
    void TearDown() override {
        delete TrayIcon;
        TrayIcon = nullptr;
    }
    QAction* Item(const QString& text) {
        for (QAction* a : TrayIcon->PopupMenu->actions())
            if (a->text() == text) return a;
        return nullptr;
    }
    QWidget window;
    int queries = 0;
};

TEST_F(TrayTest, FirstTipIsTheTitleOrTheOwnersCaption) {
    EXPECT_EQ(TrayIcon->shownTip(), QCoreApplication::applicationName());
    EXPECT_EQ(TrayIcon->TipText, "");
    TIconForm owned(&window);
    EXPECT_EQ(owned.shownTip(), "Calepin V1.04 (2026)");
}

TEST_F(TrayTest, TipIsCutTo63CharactersAndTipTextKeptWhole) {
    std::string tip = "15H  R\xE9union ";
    tip += std::string(80 - tip.size(), 'x');
    TrayIcon->SetTip(tip);
    EXPECT_EQ(TrayIcon->TipText, tip);
    const QString shown = TrayIcon->shownTip();
    EXPECT_EQ(shown.size(), 63);
    EXPECT_TRUE(shown.startsWith("15H  Réunion x"));
}

// What the reader of each kind of host shows is the record's text, as written.
TEST_F(TrayTest, TipReadsAsWrittenWhateverReadsIt) {
    const QString awkward[] = {"15H  <b>gras</b> &amp;", "Déjeuner Pierre & Marie",
                               "a < b > c \"cité\" 'x'", "<i>", "Café crème"};
    for (const QString& text : awkward) {
        // Qt's tooltip: rich text when Qt guesses so, then read as HTML.
        const QString qt = TIconForm::tipFor(text, TIconForm::TipReader::QtGuess);
        QTextDocument document;
        if (Qt::mightBeRichText(qt)) {
            document.setHtml(qt);
        } else {
            document.setPlainText(qt);
        }
        EXPECT_EQ(document.toPlainText(), text);
        // A markup host: Pango markup is XML character data.
        QXmlStreamReader markup("<m>" + TIconForm::tipFor(text, TIconForm::TipReader::Markup) +
                                "</m>");
        markup.readNextStartElement();
        EXPECT_EQ(markup.readElementText(), text);
        EXPECT_FALSE(markup.hasError());
        EXPECT_EQ(TIconForm::tipFor(text, TIconForm::TipReader::Plain), text);
    }
    TrayIcon->SetTip("15H  <b>gras</b> &amp;");
    QTextDocument shown;
    shown.setHtml(TrayIcon->shownTip());
    EXPECT_EQ(shown.toPlainText(), "15H  <b>gras</b> &amp;");
}

TEST_F(TrayTest, MenuItemsInOrder) {
    QStringList texts;
    for (QAction* a : TrayIcon->PopupMenu->actions()) texts << a->text();
    EXPECT_EQ(texts, (QStringList{"Fermer menu", "Restaurer", "Quitter"}));
}

TEST_F(TrayTest, HideAndRestore) {
    window.show();
    TrayIcon->HideToTray();
    EXPECT_FALSE(window.isVisible());
    EXPECT_TRUE(TrayIcon->icon()->isVisible());

    // Queued: the entry may be chosen from inside the icon's own handler.
    Item("Restaurer")->trigger();
    EXPECT_TRUE(QTest::qWaitFor([this] { return window.isVisible(); }, 1000));
    EXPECT_FALSE(window.isMinimized());
    EXPECT_FALSE(TrayIcon->icon()->isVisible());

    window.showMinimized();
    TrayIcon->HideToTray();
    emit TrayIcon->icon()->activated(QSystemTrayIcon::Trigger);
    EXPECT_TRUE(QTest::qWaitFor([this] { return window.isVisible(); }, 1000));
    EXPECT_FALSE(window.isMinimized());
    EXPECT_FALSE(TrayIcon->icon()->isVisible());

    // "Fermer menu" does nothing but close the menu.
    Item("Fermer menu")->trigger();
    EXPECT_TRUE(window.isVisible());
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
    EXPECT_FALSE(TrayIcon->waitingForTray());

    // One that comes within the wait: the no-tray step never runs.
    TrayIcon->forceTrayAvailable(false);
    TrayIcon->waitForTray(1000ms, [&] { ++givenUp; });
    EXPECT_TRUE(TrayIcon->waitingForTray());
    QTest::qWait(300);
    TrayIcon->forceTrayAvailable(true);
    EXPECT_TRUE(QTest::qWaitFor([] { return !TrayIcon->waitingForTray(); }, 1000));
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
    EXPECT_FALSE(TrayIcon->waitingForTray());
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
    emit TrayIcon->icon()->activated(QSystemTrayIcon::Context);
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
