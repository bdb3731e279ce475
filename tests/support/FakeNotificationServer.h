#pragma once
// A notification server that records what it is asked; a test answers the
// latest post with an id and plays the user by emitting the server's signals.

#include <functional>
#include <vector>

#include "desktop/NotificationServer.h"

class FakeNotificationServer : public NotificationServer {
  public:
    struct Posted {
        quint32 replacesId;
        Notice notice;
        std::function<void(quint32)> answer;
    };
    void notify(quint32 replacesId, const Notice& notice,
                std::function<void(quint32)> posted) override {
        posts.push_back({replacesId, notice, std::move(posted)});
    }
    void close(quint32 id) override { closes.push_back(id); }
    void answer(quint32 id) { posts.back().answer(id); }

    std::vector<Posted> posts;
    std::vector<quint32> closes;
};
