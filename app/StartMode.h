#pragma once
// The start decision: the command line and the executable's path are read
// once, here, and what this start is to do is decided once, from them.

#include <QStringList>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

// What a start does. A first argument naming a readable .ics file imports it
// (a file manager's "Open with"), then ends; a webcal:// address (a link
// clicked in a browser) asks to follow that calendar, then ends. Any other
// argument means argument mode: the icon in the notification area only,
// quitting at once when nothing is pending today.
enum class StartMode { Window, ArgumentMode, ImportFile, FollowAddress };

struct StartDecision {
    StartMode mode = StartMode::Window;
    // Beside the real executable, whatever link started it.
    std::filesystem::path agendaFile;
    // The title of every box, from the executable's real file name.
    std::string title;
    // The calendar file to import (ImportFile), absolute.
    std::filesystem::path importFile;
    // The address to follow (FollowAddress), as given.
    std::string followAddress;
};

// What the command line tells the toolkit about the window system.
struct WindowSystemOptions {
    bool platformNamed = false;  // -platform: the toolkit's business then
    std::optional<std::string> display;
};

// The mode from the program's own arguments (without the program's name). An
// empty argument counts as none, like a blank between arguments. A calendar
// file to import is the command line's own finding (NamesCalendarFile).
StartMode ModeOfArguments(const std::vector<std::string>& arguments);

// Whether an argument names a calendar file to import: an existing, readable
// regular file whose name ends in ".ics", in any case; a file:// address
// (a launcher's %u) names the file it points to.
bool NamesCalendarFile(const std::string& argument);

// Whether an argument is a calendar's address to follow: webcal:// or
// webcals://, in any case.
bool NamesFollowAddress(const std::string& argument);

class StartCommandLine {
  public:
    StartCommandLine(int argc, char** argv);

    // The decision is known before the toolkit starts unless the toolkit may
    // take some arguments out of the line (QApplication removes `-session <id>`
    // and its other options): it is made after the toolkit then.
    bool decided() const { return decision_.has_value(); }
    // Decides from what the toolkit left (arguments()[0] is the program) unless
    // decided already; returns the decision.
    const StartDecision& decideAfterToolkit(const QStringList& remaining);
    const StartDecision& decision() const { return *decision_; }

    const WindowSystemOptions& windowSystem() const { return windowSystem_; }

  private:
    StartDecision decide(const std::vector<std::string>& arguments) const;

    std::filesystem::path executable_;
    WindowSystemOptions windowSystem_;
    std::optional<StartDecision> decision_;
};
