#pragma once
// The desktop's alarm sound (the sound theme's alarm-clock-elapsed), played
// once per call through the sound server. On a thread of its own: a slow or
// missing server never holds up the window, and without one nothing plays.

#include <QStringList>
#include <QVariantMap>
#include <memory>

class AlarmSound {
  public:
    AlarmSound();
    // Stops a sound still playing.
    ~AlarmSound();
    AlarmSound(const AlarmSound&) = delete;
    AlarmSound& operator=(const AlarmSound&) = delete;

    void play();
    // Every sound asked for is playing, done, or found without a server.
    bool idle() const;

  private:
    struct Player;
    std::unique_ptr<Player> player_;
};

// For a notification server that plays sounds itself (the "sound"
// capability): the hint naming the alarm sound, to add to the notification's
// hints; empty for any other, which leaves the sound to AlarmSound.
QVariantMap AlarmSoundHint(const QStringList& capabilities);
