#pragma once
// « Suivre un agenda... »: an address and a name asked, the calendar read
// (the window stays live meanwhile), what it holds shown as an import shows
// it, and on « Suivre » added to the followed calendars. A login the server
// asks for is asked of the user and kept in the desktop's secret store.

#include <QString>
#include <filesystem>
#include <functional>

class FollowedList;
class QNetworkAccessManager;
class QWidget;
class SecretStore;

// `address` fills the address field (a webcal:// link). Returns the id of
// the calendar now followed, or an empty string. Failures are shown here.
// `placeAsk` places the first question once it is shown.
QString RunFollowCommand(FollowedList& list, SecretStore& secrets, QNetworkAccessManager& network,
                         const QString& address, QWidget* parent,
                         const std::function<void(QWidget&)>& placeAsk = {});

// A webcal:// link opened with the program: the same questions with no main
// window, into the list of the agenda `agendaFile`. False when a failure
// was shown.
bool FollowFromLink(const std::filesystem::path& agendaFile, const QString& address);
