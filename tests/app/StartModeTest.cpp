// The start decision from a command line: made before the toolkit starts
// unless the toolkit may take something out of the line, and the window
// system options the display check reads.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "StartMode.h"

namespace {
struct LineCase {
    const char* name;
    std::vector<std::string> arguments;
    bool decidedBeforeToolkit;
    StartMode mode;  // when decided before the toolkit
    bool platformNamed;
    std::optional<std::string> display;
};
void PrintTo(const LineCase& c, std::ostream* os) { *os << c.name; }

class StartLine : public ::testing::TestWithParam<LineCase> {};

TEST_P(StartLine, DecidesOnceFromOneRead) {
    const LineCase& c = GetParam();
    std::vector<std::string> line{"calepin"};
    line.insert(line.end(), c.arguments.begin(), c.arguments.end());
    std::vector<char*> argv;
    for (std::string& argument : line) argv.push_back(argument.data());
    const StartCommandLine start(static_cast<int>(argv.size()), argv.data());

    EXPECT_EQ(start.decided(), c.decidedBeforeToolkit);
    if (start.decided()) {
        EXPECT_EQ(start.decision().mode, c.mode);
        EXPECT_EQ(start.decision().agendaFile.filename(), "start_mode_tests.dat");
    }
    EXPECT_EQ(start.windowSystem().platformNamed, c.platformNamed);
    EXPECT_EQ(start.windowSystem().display, c.display);
}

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
    ASSERT_FALSE(start.decided());
    EXPECT_EQ(start.decideAfterToolkit({"calepin"}).mode, StartMode::Window);
    EXPECT_EQ(start.decideAfterToolkit({"calepin", "x"}).mode, StartMode::Window);

    StartCommandLine withArgument(3, argv);
    EXPECT_EQ(withArgument.decideAfterToolkit({"calepin", "x"}).mode, StartMode::ArgumentMode);
}

TEST(ModeOfArguments, AnyNonEmptyArgument) {
    EXPECT_EQ(ModeOfArguments({}), StartMode::Window);
    EXPECT_EQ(ModeOfArguments({"", ""}), StartMode::Window);
    EXPECT_EQ(ModeOfArguments({"", "a"}), StartMode::ArgumentMode);
}
}  // namespace
