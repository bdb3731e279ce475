/*
 * Gives the tests a secret store held in a map and an HTTP server run as a Python child process.
 * The server's constructor returns once the script has printed its port, which the addresses are
 * then built from. The tests and the script share one temporary folder: put() and drop() change
 * files there, and requests() reads back the log found in it.
 */
#include "tests/remote/RemoteFixture.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <QTimer>
#include <fstream>

void MemorySecretStore::read(const QString& key, ReadDone done) {
    const auto it = secrets.find(key);
    std::optional<FetchCredentials> found;
    if (it != secrets.end()) found = it->second;
    // The result is copied into the timer's callback, so a later write or remove does not alter an
    // answer already on its way. It arrives only once the event loop runs.
    QTimer::singleShot(0, [done = std::move(done), found] { done(found); });
}

void MemorySecretStore::write(const QString& key, const FetchCredentials& credentials,
                              WriteDone done) {
    // Stored at once; only the answer waits for the event loop.
    secrets[key] = credentials;
    QTimer::singleShot(0, [done = std::move(done)] { done({}); });
}

void MemorySecretStore::remove(const QString& key) { secrets.erase(key); }

CalendarServer::CalendarServer() {
    process_.setProgram(QStringLiteral("python3"));
    process_.setArguments(
        {QStringLiteral(CALEPIN_CALENDAR_SERVER), QString::fromStdString(root_.path().string())});
    process_.start();
    EXPECT_TRUE(process_.waitForStarted(10000));
    // The first output is the port line, so waiting for it also waits for the script to be up.
    EXPECT_TRUE(process_.waitForReadyRead(10000)) << process_.readAllStandardError().toStdString();
    port_ = process_.readLine().trimmed().toInt();
    EXPECT_GT(port_, 0);
}

CalendarServer::~CalendarServer() { stop(); }

void CalendarServer::stop() {
    // A test may stop the server early; the destructor's call then does nothing.
    if (process_.state() == QProcess::NotRunning) return;
    // By the id this test started it with, and waited for.
    ::kill(static_cast<pid_t>(process_.processId()), SIGTERM);
    process_.waitForFinished(10000);
}

QString CalendarServer::address(const std::string& name) const {
    return QStringLiteral("http://127.0.0.1:%1/%2").arg(port_).arg(QString::fromStdString(name));
}

void CalendarServer::put(const std::string& name, const std::string& bytes) {
    WriteBytes(root_.path() / name, bytes);
}

void CalendarServer::drop(const std::string& name) { std::filesystem::remove(root_.path() / name); }

std::vector<std::string> CalendarServer::requests() const {
    std::vector<std::string> lines;
    std::ifstream log(root_.path() / "requests.log");
    for (std::string line; std::getline(log, line);) lines.push_back(line);
    return lines;
}

std::string Event(const std::string& uid, const std::string& start, const std::string& summary) {
    return "BEGIN:VEVENT\r\nUID:" + uid + "\r\nDTSTAMP:20261201T000000Z\r\nDTSTART:" + start +
           "\r\nSUMMARY:" + summary + "\r\nEND:VEVENT\r\n";
}

std::string Calendar(const std::vector<std::string>& events, const std::string& header) {
    std::string text = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//test//EN\r\n" + header;
    for (const std::string& event : events) text += event;
    return text + "END:VCALENDAR\r\n";
}
