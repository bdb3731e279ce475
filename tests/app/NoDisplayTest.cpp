// Without a window system the program says so in one line and quits with
// status 1, instead of Qt's abort.
#include <gtest/gtest.h>

#include <QProcess>
#include <QTemporaryDir>

namespace {
struct NoDisplayCase {
    const char* name;
    const char* display;  // nullptr: unset
    const char* expected;
};

class NoDisplayTest : public ::testing::TestWithParam<NoDisplayCase> {};

TEST_P(NoDisplayTest, OneClearLineAndStatusOne) {
    QTemporaryDir folder;  // no data file is written beside the copy
    ASSERT_TRUE(folder.isValid());
    const QString program = folder.filePath("calepin");
    ASSERT_TRUE(QFile::copy(CALEPIN_PROGRAM, program));

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) {
        environment.remove(name);
    }
    if (GetParam().display != nullptr) environment.insert("DISPLAY", GetParam().display);
    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(program, {});
    ASSERT_TRUE(process.waitForFinished(10000));

    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(process.exitCode(), 1);
    const QString error = QString::fromUtf8(process.readAllStandardError());
    EXPECT_EQ(error.count('\n'), 1) << error.toStdString();
    EXPECT_TRUE(error.contains(QString::fromUtf8(GetParam().expected))) << error.toStdString();
    EXPECT_FALSE(QFile::exists(folder.filePath("calepin.dat")));
}

INSTANTIATE_TEST_SUITE_P(
    Sessions, NoDisplayTest,
    ::testing::Values(NoDisplayCase{"NoVariable", nullptr, "aucune session graphique"},
                      NoDisplayCase{"EmptyVariable", "", "aucune session graphique"},
                      // A display number nothing listens on.
                      NoDisplayCase{"UnreachableDisplay", ":97",
                                    "impossible d'ouvrir l'affichage « :97 »"}),
    [](const auto& info) { return std::string(info.param.name); });
}  // namespace
