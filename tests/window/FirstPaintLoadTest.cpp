// A window whose data file is read on a worker thread while it starts: the
// window takes the list on its own thread, paints the marks once it has it,
// and nothing runs on the list before it is taken.
#include <QImage>
#include <QTest>
#include <QTimer>
#include <future>
#include <thread>

#include "core/AgendaLines.h"
#include "core/Alarm.h"
#include "tests/support/MainWindowFixture.h"
#include "tests/support/ModalWatch.h"
#include "ui/AgendaPreload.h"

namespace {
const Lines kRecords = {"26/03/10  9H  Dentiste", "26/03/11 15H  Garage"};

class FirstPaintLoad : public MainWindowFixture {
  protected:
    // The read starts once `go` is set when `held`.
    TForm1& openPreloaded(bool argumentMode = false, bool held = false) {
        AgendaPreload::Reader reader;
        if (held) {
            reader = [started = go.get_future().share()](const std::filesystem::path& file) {
                started.wait();
                return ReadAgendaFile(file);
            };
        }
        auto read = std::make_unique<AgendaPreload>(agendaPath(), std::move(reader));
        preload = read.get();
        window = std::make_unique<TForm1>(agendaPath(), argumentMode, std::move(read));
        return *window;
    }
    AgendaPreload* preload = nullptr;
    std::promise<void> go;
};

bool HasPixel(const QImage& image, QRgb colour) {
    const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < rgb.height(); ++y)
        for (int x = 0; x < rgb.width(); ++x)
            if ((rgb.pixel(x, y) & 0xFFFFFFu) == (colour & 0xFFFFFFu)) return true;
    return false;
}

TEST_F(FirstPaintLoad, TheWindowTakesTheListOnceItIsRead) {
    writeAgenda(kRecords);
    TForm1& form = openPreloaded();
    form.show();
    ASSERT_TRUE(QTest::qWaitFor([this] { return agendaLines()->size() == 2; }, 10000));
    EXPECT_EQ(sortedListLines(), kRecords);
    // The store knows the file as read: a record another copy adds shows at
    // the next tick.
    writeAgenda({kRecords[0], kRecords[1], "26/03/12 10H  Banque"});
    form.TimerAlarmeTimer(form.TimerAlarme);
    EXPECT_EQ(agendaLines()->size(), 3u);
}

TEST_F(FirstPaintLoad, AListReadBeforeTheFirstPaintIsInIt) {
    writeAgenda(kRecords);
    TForm1& form = openPreloaded(/*argumentMode=*/false, /*held=*/true);
    EXPECT_TRUE(agendaLines()->empty());
    go.set_value();
    // No turn of the event loop: only the paint itself can take the list.
    while (!preload->readWithoutError()) std::this_thread::yield();
    const QImage first = form.grab().toImage();
    EXPECT_EQ(agendaLines()->size(), 2u);
    EXPECT_TRUE(HasPixel(first, qRgb(0, 255, 0)));  // a day's record mark
}

TEST_F(FirstPaintLoad, ACommandBeforeTheListArrivesWaitsForIt) {
    writeAgenda(kRecords);
    TForm1& form = openPreloaded(/*argumentMode=*/false, /*held=*/true);
    clock.set(2026, 3, 10, 8, 56, 0);
    std::thread release([this] { go.set_value(); });
    form.TimerAlarmeTimer(form.TimerAlarme);
    release.join();
    EXPECT_EQ(sortedListLines(), kRecords);
    EXPECT_TRUE(alarmPending());
    // Taken once: the read's own notice later leaves the list alone.
    agendaLines()->clear();
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    QCoreApplication::processEvents();
    EXPECT_EQ(agendaLines()->size(), 0u);
}

TEST_F(FirstPaintLoad, ArgumentModeDecidesFromTheReadFileAtCreation) {
    writeAgenda(kRecords);
    TForm1& form = openPreloaded(/*argumentMode=*/true);
    EXPECT_EQ(sortedListLines(), kRecords);
    EXPECT_TRUE(alarmPending());
    EXPECT_FALSE(form.quitPosted());
}

TEST_F(FirstPaintLoad, AFailedReadShowsTheSameError) {
    // Opening succeeds but reading fails.
    std::filesystem::create_symlink("/proc/self/mem", agendaPath());
    QString seen;
    PressInNextModal("OK", &seen, 20000);
    TForm1& form = openPreloaded();
    form.show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !seen.isEmpty(); }, 10000));
    EXPECT_TRUE(seen.startsWith("Impossible d'ouvrir le fichier \"")) << seen.toStdString();
    ASSERT_NE(agendaLines(), nullptr);
    EXPECT_TRUE(agendaLines()->empty());
}
}  // namespace
