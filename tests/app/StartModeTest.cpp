// The start decision from a command line: made before the toolkit starts
// unless the toolkit may take something out of the line, and the window
// system options the display check reads.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "app/StartMode.h"

namespace {
// One row of the table: the arguments after the program name, and what the constructor alone must
// make of them. A row expecting no display holds nullopt, which differs from a display option with
// an empty value.
struct LineCase {
    const char* name;
    std::vector<std::string> arguments;
    bool decidedBeforeToolkit;
    // Rows with decidedBeforeToolkit false fill in Window here, but no expectation reads it.
    StartMode mode;  // when decided before the toolkit
    // Kept apart from the decision: "--platform xcb" names a platform, while "-platform=xcb" names
    // none, although both leave the start undecided.
    bool platformNamed;
    std::optional<std::string> display;
};
// GoogleTest finds this by argument-dependent lookup and prints the row's name in a failure
// instead of a dump of its bytes.
void PrintTo(const LineCase& c, std::ostream* os) { *os << c.name; }

class StartLine : public ::testing::TestWithParam<LineCase> {};

TEST_P(StartLine, DecidesOnceFromOneRead) {
    const LineCase& c = GetParam();
    // The strings own the characters that argv points into. The vector must be complete before any
    // pointer is taken: a later insertion could move the strings and leave the pointers dangling.
    std::vector<std::string> line{"calepin"};
    line.insert(line.end(), c.arguments.begin(), c.arguments.end());
    std::vector<char*> argv;
    for (std::string& argument : line) argv.push_back(argument.data());
    const StartCommandLine start(static_cast<int>(argv.size()), argv.data());

    EXPECT_EQ(start.decided(), c.decidedBeforeToolkit);
    // The decision is read only once made; an undecided row is checked for its window system
    // options alone.
    if (start.decided()) {
        EXPECT_EQ(start.decision().mode, c.mode);
        // Argument zero is "calepin", yet the expected file name is another, so the agenda's path
        // must not be derived from the command line.
        EXPECT_EQ(start.decision().agendaFile.filename(), "start_mode_tests.dat");
    }
    EXPECT_EQ(start.windowSystem().platformNamed, c.platformNamed);
    EXPECT_EQ(start.windowSystem().display, c.display);
}

// Empty arguments count as absent: {""} opens the window, {"", "x"} is argument mode. A single
// dash does not by itself leave the start open: "-tray" is decided at once, "-session" is not. The
// lambda turns the row names into test names, so they must be unique and hold only letters, digits
// or underscores.
INSTANTIATE_TEST_SUITE_P(
    Lines, StartLine,
    ::testing::Values(
        LineCase{"None", {}, true, StartMode::Window, false, std::nullopt},
        LineCase{"Empty", {""}, true, StartMode::Window, false, std::nullopt},
        LineCase{"One", {"--tray"}, true, StartMode::ArgumentMode, false, std::nullopt},
        LineCase{"EmptyThenOne", {"", "x"}, true, StartMode::ArgumentMode, false, std::nullopt},
        LineCase{"DashAlone", {"-"}, true, StartMode::ArgumentMode, false, std::nullopt},
        LineCase{"Session", {"-session", "1234"}, false, StartMode::Window, false, std::nullopt},
        LineCase{"Platform", {"--platform", "xcb"}, false, StartMode::Window, true, std::nullopt},
        LineCase{
            "PlatformWithEquals", {"-platform=xcb"}, false, StartMode::Window, false, std::nullopt},
        LineCase{"Display", {"-display", ":5", "x"}, false, StartMode::Window, false, ":5"},
        LineCase{"StyleSheetWithEquals",
                 {"-stylesheet=a.qss"},
                 false,
                 StartMode::Window,
                 false,
                 std::nullopt},
        LineCase{
            "MacProcessSerial", {"-psn_0_1234"}, false, StartMode::Window, false, std::nullopt},
        LineCase{"UnknownOption", {"-tray"}, true, StartMode::ArgumentMode, false, std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

// After the toolkit took its options, what it left decides; a decision made
// before it stays.
TEST(StartLineAfterToolkit, DecidesFromWhatTheToolkitLeft) {
    std::string program = "calepin", session = "-session", id = "1234";
    char* argv[] = {program.data(), session.data(), id.data()};
    StartCommandLine start(3, argv);
    // Stops the test here if the constructor has decided, since the calls below are about a
    // decision still open.
    ASSERT_FALSE(start.decided());
    EXPECT_EQ(start.decideAfterToolkit({"calepin"}).mode, StartMode::Window);
    // Alone, "x" would mean argument mode, as the fresh object below shows. Here the Window from
    // the call before is kept.
    EXPECT_EQ(start.decideAfterToolkit({"calepin", "x"}).mode, StartMode::Window);

    // A second object is needed because the first one's decision is already fixed.
    StartCommandLine withArgument(3, argv);
    EXPECT_EQ(withArgument.decideAfterToolkit({"calepin", "x"}).mode, StartMode::ArgumentMode);
}

// A first argument naming a readable .ics file imports it; any other
// argument, a missing file or a folder so named included, is argument mode.
struct CalendarCase {
    // Also part of the temporary folder's name, so rows run in parallel processes do not delete
    // each other's files.
    const char* name;
    std::vector<std::string> arguments;  // "@" stands for the folder
    StartMode mode;
    // Null when no import is expected; importFile is then left unchecked.
    const char* importFile;  // within the folder, when importing
};
void PrintTo(const CalendarCase& c, std::ostream* os) { *os << c.name; }

class CalendarArgument : public ::testing::TestWithParam<CalendarCase> {
  protected:
    void SetUp() override {
        folder = std::filesystem::temp_directory_path() /
                 (std::string("calepin-start-") + GetParam().name);
        // One call makes both the test's folder and, inside it, a directory with a calendar's
        // extension, which the "Folder" row needs.
        std::filesystem::create_directories(folder / "dossier.ics");
        for (const char* name : {"invitation.ics", "MAJUSCULES.ICS", "notes.txt"})
            std::ofstream(folder / name) << "BEGIN:VCALENDAR\r\n";
    }
    void TearDown() override { std::filesystem::remove_all(folder); }
    std::filesystem::path folder;
};

TEST_P(CalendarArgument, ImportsOnlyAnExistingFile) {
    const CalendarCase& c = GetParam();
    std::vector<std::string> line{"calepin"};
    // Taken by value because the "@" is replaced in place and the row itself is const.
    for (std::string argument : c.arguments) {
        if (const std::size_t at = argument.find('@'); at != std::string::npos)
            argument.replace(at, 1, folder.string());
        line.push_back(argument);
    }
    std::vector<char*> argv;
    for (std::string& argument : line) argv.push_back(argument.data());
    const StartCommandLine start(static_cast<int>(argv.size()), argv.data());

    // None of these rows may wait for the toolkit, so the decision can be read without a guard.
    ASSERT_TRUE(start.decided());
    EXPECT_EQ(start.decision().mode, c.mode);
    if (c.importFile != nullptr) {
        EXPECT_EQ(start.decision().importFile, folder / c.importFile);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Lines, CalendarArgument,
    ::testing::Values(
        CalendarCase{"Existing", {"@/invitation.ics"}, StartMode::ImportFile, "invitation.ics"},
        CalendarCase{"UpperCase", {"@/MAJUSCULES.ICS"}, StartMode::ImportFile, "MAJUSCULES.ICS"},
        CalendarCase{
            "AfterEmpty", {"", "@/invitation.ics"}, StartMode::ImportFile, "invitation.ics"},
        CalendarCase{"Missing", {"@/absent.ics"}, StartMode::ArgumentMode, nullptr},
        CalendarCase{"Folder", {"@/dossier.ics"}, StartMode::ArgumentMode, nullptr},
        CalendarCase{"OtherExtension", {"@/notes.txt"}, StartMode::ArgumentMode, nullptr},
        CalendarCase{"NotFirst", {"--tray", "@/invitation.ics"}, StartMode::ArgumentMode, nullptr},
        // A launcher's %u may give the file as an address.
        CalendarCase{
            "FileAddress", {"file://@/invitation.ics"}, StartMode::ImportFile, "invitation.ics"},
        CalendarCase{
            "Webcal", {"webcal://example.org/club.ics"}, StartMode::FollowAddress, nullptr},
        CalendarCase{
            "Webcals", {"WEBCALS://example.org/club.ics"}, StartMode::FollowAddress, nullptr},
        CalendarCase{"WebcalNotFirst",
                     {"--tray", "webcal://example.org/club.ics"},
                     StartMode::ArgumentMode,
                     nullptr},
        CalendarCase{"Https", {"https://example.org/club.ics"}, StartMode::ArgumentMode, nullptr}),
    [](const auto& info) { return std::string(info.param.name); });

// A relative name is taken from the folder the program was started in.
TEST(CalendarArgumentPath, RelativeNameBecomesAbsolute) {
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / "calepin-start-relative";
    std::filesystem::create_directories(folder);
    std::ofstream(folder / "rdv.ics") << "BEGIN:VCALENDAR\r\n";
    // The current folder belongs to the whole process, so it is put back before the expectations,
    // whatever they give.
    const std::filesystem::path before = std::filesystem::current_path();
    std::filesystem::current_path(folder);
    std::string program = "calepin", name = "rdv.ics";
    char* argv[] = {program.data(), name.data()};
    // Must be built while the current folder is the temporary one. By the time the result is
    // compared, that folder is gone, so the file's existence and its absolute path have to be
    // settled in the constructor.
    const StartCommandLine start(2, argv);
    std::filesystem::current_path(before);
    std::filesystem::remove_all(folder);

    EXPECT_EQ(start.decision().mode, StartMode::ImportFile);
    EXPECT_EQ(start.decision().importFile, folder / "rdv.ics");
}

// Takes the arguments without the program name, unlike decideAfterToolkit, whose list begins with
// it.
TEST(ModeOfArguments, AnyNonEmptyArgument) {
    EXPECT_EQ(ModeOfArguments({}), StartMode::Window);
    EXPECT_EQ(ModeOfArguments({"", ""}), StartMode::Window);
    EXPECT_EQ(ModeOfArguments({"", "a"}), StartMode::ArgumentMode);
}
}  // namespace
