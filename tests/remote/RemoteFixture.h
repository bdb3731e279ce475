#pragma once
// What the followed-calendar tests share: a local HTTP server (started here,
// stopped by its process id), a secret store in memory in place of the
// desktop's, and calendars' texts.

#include <QProcess>
#include <QString>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "remote/SecretStore.h"
#include "tests/support/TestFiles.h"

// The desktop's store stands in here as a map; answers come from the event
// loop, as the real store's do.
class MemorySecretStore : public SecretStore {
  public:
    void read(const QString& key, ReadDone done) override;
    void write(const QString& key, const FetchCredentials& credentials, WriteDone done) override;
    void remove(const QString& key) override;
    std::map<QString, FetchCredentials> secrets;
};

class CalendarServer {
  public:
    CalendarServer();  // started, serving an empty folder
    ~CalendarServer();
    CalendarServer(const CalendarServer&) = delete;
    CalendarServer& operator=(const CalendarServer&) = delete;

    QString address(const std::string& name) const;
    // A served file, or a side file beside it (".status", ".auth", ".huge").
    void put(const std::string& name, const std::string& bytes);
    void drop(const std::string& name);
    // The requests so far, "path If-None-Match" each.
    std::vector<std::string> requests() const;
    void stop();

  private:
    TempFolder root_;
    QProcess process_;
    int port_ = 0;
};

// A VEVENT at a local date and time ("20261215T140000"), with a UID.
std::string Event(const std::string& uid, const std::string& start, const std::string& summary);
// A VCALENDAR around events, with lines of its own before them.
std::string Calendar(const std::vector<std::string>& events, const std::string& header = {});
