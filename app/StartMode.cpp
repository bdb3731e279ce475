/*
 * Works out from the command line what this start is to do. The constructor scans the arguments
 * once, noting the window-system options, and decides at once if the toolkit can have no claim on
 * any of them. Otherwise the decision waits for decideAfterToolkit, which gets the arguments that
 * are left; decision() may be read only once one of the two has decided. Both ways go through
 * decide, which looks at the first argument that is not empty to tell an address or a calendar
 * file from the rest.
 */
#include "app/StartMode.h"

#include <QFile>
#include <QFileInfo>
#include <QUrl>
#include <algorithm>
#include <string_view>

#include "core/AgendaFile.h"
#include "core/AsciiCase.h"
#include "core/FileSystem.h"

namespace {

// Options that the toolkit (or one of its window-system plugins) may take out
// of the arguments, some with the argument after them. Generous on purpose:
// one listed here that the toolkit leaves alone only delays the decision.
constexpr std::string_view kToolkitOptions =
    "background bg btn button cmap dialogs display dograb fg fn font foreground geometry"
    " graphicssystem icon im inputstyle name ncols nograb noxim platform platformpluginpath"
    " platformtheme plugin qdebug qdevel qmljsdebugger qwindowgeometry qwindowicon"
    " qwindowtitle reverse session style stylesheet sync testability title visual"
    " widgetcount xim";

// The name of an argument written as an option ("-name", "--name", with
// "=value" or without); empty for any other argument.
std::string_view OptionName(std::string_view argument) {
    // "--platform=xcb" and "-platform" both give "platform"; "-" and "--" give an empty name,
    // which counts as no option.
    if (argument.size() < 2 || argument[0] != '-') return {};
    argument.remove_prefix(argument[1] == '-' ? 2 : 1);
    return argument.substr(0, argument.find('='));
}

bool MayBeToolkitOption(std::string_view argument) {
    const std::string_view name = OptionName(argument);
    if (name.empty()) return false;
    if (name.starts_with("psn_")) return true;
    for (std::string_view list = kToolkitOptions; !list.empty();) {
        const std::size_t end = std::min(list.find(' '), list.size());
        // Whole words are compared: "displays" does not match "display".
        if (list.substr(0, end) == name) return true;
        // At the last word `end` is already the list's size; removing one character more than
        // there are would be undefined.
        list.remove_prefix(std::min(end + 1, list.size()));
    }
    return false;
}

// The toolkit reads its own options exactly as "-name" or "--name".
bool IsExactOption(std::string_view argument, std::string_view name) {
    return OptionName(argument) == name && argument.find('=') == std::string_view::npos;
}

std::filesystem::path ExecutablePath(const char* argv0) {
    if (std::optional<std::filesystem::path> running = RunningExecutable()) return *running;
    // No /proc: the name it was started by is the best there is.
    std::error_code error;
    // With an error code passed, a file-system failure does not throw; the path is then cleaned of
    // "." and ".." by its text alone, without following links.
    std::filesystem::path typed = std::filesystem::absolute(argv0 != nullptr ? argv0 : "", error);
    return typed.lexically_normal();
}

}  // namespace

StartMode ModeOfArguments(const std::vector<std::string>& arguments) {
    // {"", ""} gives Window, {"", "x"} gives ArgumentMode.
    const bool anyArgument =
        std::any_of(arguments.begin(), arguments.end(), [](const auto& a) { return !a.empty(); });
    return anyArgument ? StartMode::ArgumentMode : StartMode::Window;
}

namespace {

// The prefix is cut by bytes, so `start` must be plain ASCII. Text shorter than it never matches.
bool StartsWithIgnoringCase(std::string_view text, std::string_view start) {
    return text.size() >= start.size() &&
           QString::fromUtf8(text.substr(0, start.size()))
                   .compare(QLatin1String(start), Qt::CaseInsensitive) == 0;
}

// A file:// address as the file's path; any other argument as it is.
std::string LocalPath(const std::string& argument) {
    if (!StartsWithIgnoringCase(argument, "file://")) return argument;
    return QFile::encodeName(QUrl(QString::fromUtf8(argument)).toLocalFile()).toStdString();
}

}  // namespace

bool NamesCalendarFile(const std::string& argument) {
    const std::string path = LocalPath(argument);
    // The ending is tested first, so the disk is asked only about names that end in .ics.
    if (path.empty() || !EndsWithIgnoringAsciiCase(path, ".ics")) return false;
    const QFileInfo file(QFile::decodeName(path.c_str()));
    return file.isFile() && file.isReadable();
}

bool NamesFollowAddress(const std::string& argument) {
    return StartsWithIgnoringCase(argument, "webcal://") ||
           StartsWithIgnoringCase(argument, "webcals://");
}

StartCommandLine::StartCommandLine(int argc, char** argv)
    : executable_(ExecutablePath(argc > 0 ? argv[0] : nullptr)) {
    std::vector<std::string> arguments;
    bool toolkitMayTakeSome = false;
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        arguments.emplace_back(argument);
        // One such argument is enough to delay the decision. "-session abc" decided here would
        // mean argument mode; once the toolkit has removed both words, nothing is left and the
        // window opens.
        if (MayBeToolkitOption(argument)) toolkitMayTakeSome = true;
        if (IsExactOption(argument, "platform")) windowSystem_.platformNamed = true;
        // The value is the argument that follows; a last "-display" without one leaves the display
        // unset, and of several the last counts.
        if (IsExactOption(argument, "display") && i + 1 < argc) windowSystem_.display = argv[i + 1];
    }
    if (!toolkitMayTakeSome) decision_ = decide(arguments);
}

const StartDecision& StartCommandLine::decideAfterToolkit(const QStringList& remaining) {
    // A decision made in the constructor stands, and `remaining` is then not looked at. Later
    // calls return the same object.
    if (!decision_) {
        std::vector<std::string> arguments;
        for (qsizetype i = 1; i < remaining.size(); ++i) {
            // Back to the bytes of a file name, the form in which the constructor passes its
            // arguments.
            arguments.push_back(QFile::encodeName(remaining[i]).toStdString());
        }
        decision_ = decide(arguments);
    }
    return *decision_;
}

// Starts from the mode ModeOfArguments gives and replaces it when the first argument that is not
// empty is an address or a calendar file. Later arguments are not examined for either: {"x",
// "a.ics"} stays in argument mode.
StartDecision StartCommandLine::decide(const std::vector<std::string>& arguments) const {
    StartDecision decision{
        ModeOfArguments(arguments), AgendaFile(executable_), ApplicationTitle(executable_), {}, {}};
    const auto first = std::find_if(arguments.begin(), arguments.end(),
                                    [](const std::string& a) { return !a.empty(); });
    // Addresses come before files, as this test needs only the text and no access to the disk.
    if (first != arguments.end() && NamesFollowAddress(*first)) {
        decision.mode = StartMode::FollowAddress;
        decision.followAddress = *first;
    } else if (first != arguments.end() && NamesCalendarFile(*first)) {
        decision.mode = StartMode::ImportFile;
        const std::string path = LocalPath(*first);
        std::error_code error;
        // Made absolute here because main may hand the path to a running copy, whose working
        // directory can differ. If that fails, the path is kept as given.
        decision.importFile = std::filesystem::absolute(path, error);
        if (error) decision.importFile = path;
    }
    return decision;
}
