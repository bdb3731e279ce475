// A window whose data file is read on a worker thread while it starts: the
// days with records first, which the first paint circles, then the list,
// which the window takes on its own thread once that paint is out; nothing
// runs on the list before it is taken.
#include <sys/stat.h>

#include <QImage>
#include <QTest>
#include <QTimer>
#include <atomic>
#include <future>
#include <optional>
#include <thread>

#include "core/AgendaLines.h"
#include "core/Alarm.h"
#include "core/SeriesFile.h"
#include "core/SeriesYearCache.h"
#include "grid/TCalendrier.h"
#include "grid/YearView.h"
#include "tests/support/MainWindowFixture.h"
#include "tests/support/ModalWatch.h"
#include "tests/support/TestFiles.h"
#include "ui/AgendaPreload.h"

namespace {
const Lines kRecords = {"26/03/10  9H  Dentiste", "26/03/11 15H  Garage"};

class FirstPaintLoad : public MainWindowFixture {
  protected:
    // The days the window keeps for its next start go to the test's folder.
    void SetUp() override {
        MainWindowFixture::SetUp();
        setenv("XDG_CACHE_HOME", (agendaPath().parent_path() / "cache").c_str(), 1);
    }
    void TearDown() override {
        MainWindowFixture::TearDown();
        unsetenv("XDG_CACHE_HOME");
    }
    // The list's read starts once `go` is set when `held`; `lists` counts
    // the reads of the list begun, `days` (when given) replaces the days read.
    TForm1& openPreloaded(bool argumentMode = false, bool held = false,
                          std::optional<Lines> days = std::nullopt) {
        AgendaPreload::Reader reader =
            [this, held, started = go.get_future().share()](const std::filesystem::path& file) {
                ++lists;
                if (held) started.wait();
                return ReadAgendaFile(file);
            };
        AgendaPreload::DaysReader daysReader;
        if (days) {
            daysReader = [days = *days](const std::filesystem::path&) {
                DayIndex index;
                for (const std::string& line : days) index.add(line);
                return index;
            };
        }
        // As the program starts it: argument mode shows nothing before the list.
        const auto order =
            argumentMode ? AgendaPreload::Order::ListAtOnce : AgendaPreload::Order::DaysFirst;
        auto read = std::make_unique<AgendaPreload>(agendaPath(), order, std::move(reader),
                                                    std::move(daysReader));
        preload = read.get();
        window = std::make_unique<TForm1>(agendaPath(), argumentMode, std::move(read));
        return *window;
    }
    // Whether the grid of `month` circles `day` of 2026.
    bool circled(int month, int day) const {
        return window->months->grid(month)->HasRecordMark(
            BuildDate(2026, static_cast<std::uint16_t>(month), static_cast<std::uint16_t>(day)));
    }
    // The text of the box the window shows as it starts.
    QString messageAtStart() {
        QString seen;
        PressInNextModal("OK", &seen, 20000);
        openPreloaded().show();
        EXPECT_TRUE(QTest::qWaitFor([&] { return !seen.isEmpty(); }, 10000));
        return seen;
    }
    QString NotRegularMessage(const std::string& kind) const {
        return QString::fromStdString("Impossible d'utiliser le fichier \"" +
                                      agendaPath().string() + "\". C'est " + kind +
                                      ", pas un fichier ordinaire.");
    }
    AgendaPreload* preload = nullptr;
    std::promise<void> go;
    std::atomic<int> lists = 0;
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

TEST_F(FirstPaintLoad, TheFirstPaintCirclesTheDaysReadAheadOfTheList) {
    writeAgenda(kRecords);
    TForm1& form = openPreloaded(/*argumentMode=*/false, /*held=*/true);
    while (preload->days() == nullptr) std::this_thread::yield();
    // The list's read waits for the first picture.
    QCoreApplication::processEvents();
    EXPECT_EQ(lists, 0);
    const QImage first = form.grab().toImage();
    EXPECT_TRUE(agendaLines()->empty());
    EXPECT_TRUE(HasPixel(first, qRgb(0, 255, 0)));  // a day's record mark
    EXPECT_TRUE(circled(3, 10));
    EXPECT_FALSE(circled(3, 12));
    // Let go once that picture is out; then the list takes the days' place.
    ASSERT_TRUE(QTest::qWaitFor([this] { return lists == 1; }, 10000));
    go.set_value();
    ASSERT_TRUE(QTest::qWaitFor([this] { return agendaLines()->size() == 2; }, 10000));
    EXPECT_EQ(form.months->DayPreview(), nullptr);
    EXPECT_TRUE(circled(3, 10));
}

// Repeated records are read ahead too, and marked before the list is there;
// the load keeps what was read ahead, and it alarms once the list is in.
TEST_F(FirstPaintLoad, SeriesReadAheadAreCircledBeforeTheListAndKept) {
    writeAgenda(kRecords);
    WriteBytes(SeriesFile(agendaPath()), "26/03/02 15H FREQ=WEEKLY;BYDAY=MO - R\xE9union\r\n");
    TForm1& form = openPreloaded(/*argumentMode=*/false, /*held=*/true);
    ASSERT_TRUE(QTest::qWaitFor([&] { return circled(3, 16); }, 5000));
    EXPECT_TRUE(HasPixel(form.grab().toImage(), qRgb(0, 255, 0)));
    EXPECT_TRUE(agendaLines()->empty());
    EXPECT_FALSE(circled(3, 17));
    ASSERT_TRUE(QTest::qWaitFor([this] { return lists == 1; }, 10000));
    go.set_value();
    ASSERT_TRUE(QTest::qWaitFor([this] { return agendaLines()->size() == 2; }, 10000));
    EXPECT_EQ(form.agenda().series().size(), 1u);
    EXPECT_TRUE(circled(3, 23));
    EXPECT_TRUE(circled(3, 10));
}

// A later start takes the series' days this machine worked out last time;
// a series changed meanwhile is worked out again.
TEST_F(FirstPaintLoad, ALaterStartShowsTheSeriesAsTheyAreNow) {
    writeAgenda(kRecords);
    const Series mondays{"26/03/02", "15H", "FREQ=WEEKLY;BYDAY=MO", false, {}, "R\xE9union"};
    Series fridays{"26/03/06", " 9H", "FREQ=WEEKLY;BYDAY=FR", false, {}, "March\xE9"};
    WriteBytes(SeriesFile(agendaPath()),
               ComposeSeriesLine(mondays) + "\r\n" + ComposeSeriesLine(fridays) + "\r\n");
    openPreloaded().show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return circled(3, 16) && circled(3, 20); }, 5000));
    const std::filesystem::path kept =
        SeriesYearCacheFile(agendaPath().parent_path() / "cache", agendaPath());
    EXPECT_TRUE(std::filesystem::exists(kept));
    window.reset();
    go = {};

    fridays.takenOut.push_back(BuildDate(2026, 3, 20));
    const Series wednesdays{"26/03/04", "18H", "FREQ=WEEKLY;BYDAY=WE", false, {}, "Chorale"};
    WriteBytes(SeriesFile(agendaPath()), ComposeSeriesLine(mondays) + "\r\n" +
                                             ComposeSeriesLine(fridays) + "\r\n" +
                                             ComposeSeriesLine(wednesdays) + "\r\n");
    openPreloaded().show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return circled(3, 18); }, 5000));
    EXPECT_TRUE(circled(3, 16));
    EXPECT_TRUE(circled(3, 27));
    EXPECT_FALSE(circled(3, 20));
    ASSERT_TRUE(QTest::qWaitFor(
        [this] { return agendaLines() != nullptr && agendaLines()->size() == 2; }, 10000));
    EXPECT_EQ(window->agenda().occurrencesOn(BuildDate(2026, 3, 16)).size(), 1u);
}

TEST_F(FirstPaintLoad, TheListReplacesDaysThatChangedMeanwhile) {
    // Another copy wrote the file between the two reads.
    writeAgenda(kRecords);
    TForm1& form = openPreloaded(false, false, Lines{"26/04/01  8H  Ancien"});
    form.show();
    ASSERT_TRUE(QTest::qWaitFor([this] { return agendaLines()->size() == 2; }, 10000));
    EXPECT_FALSE(circled(4, 1));
    EXPECT_TRUE(circled(3, 11));
}

TEST_F(FirstPaintLoad, AWindowGoneBeforeItsFirstPaintNeverReadsTheList) {
    writeAgenda(kRecords);
    openPreloaded();
    while (preload->days() == nullptr) std::this_thread::yield();
    window.reset();
    EXPECT_EQ(lists, 0);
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
    ASSERT_TRUE(form.agenda().acknowledge(kRecords[0], BuildDate(2026, 3, 10)));
    const Lines acknowledged = {"26/03/10  9HV Dentiste", kRecords[1]};
    ASSERT_EQ(sortedListLines(), acknowledged);
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    QCoreApplication::processEvents();
    EXPECT_EQ(sortedListLines(), acknowledged);
}

TEST_F(FirstPaintLoad, ArgumentModeDecidesFromTheReadFileAtCreation) {
    writeAgenda(kRecords);
    TForm1& form = openPreloaded(/*argumentMode=*/true);
    EXPECT_EQ(sortedListLines(), kRecords);
    EXPECT_EQ(preload->days(), nullptr);  // no days read ahead: nothing to show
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

// A named pipe or a folder in the data file's place is told at start, not
// taken for a missing file.
TEST_F(FirstPaintLoad, ANamedPipeInPlaceOfTheFileIsToldAtStart) {
    ASSERT_EQ(::mkfifo(agendaPath().c_str(), 0600), 0);
    EXPECT_EQ(messageAtStart(), NotRegularMessage("un tube nommé"));
}

TEST_F(FirstPaintLoad, AFolderInPlaceOfTheFileIsToldAtStart) {
    std::filesystem::create_directory(agendaPath());
    EXPECT_EQ(messageAtStart(), NotRegularMessage("un dossier"));
}
}  // namespace
