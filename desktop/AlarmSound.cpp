#include "desktop/AlarmSound.h"

#include <canberra.h>

#include <condition_variable>
#include <mutex>
#include <thread>

namespace {
constexpr auto kEvent = "alarm-clock-elapsed";

// The sound server's own protocol (PulseAudio's, which PipeWire serves
// too): no sound card opened behind the user's desktop.
ca_context* OpenContext() {
    ca_context* context = nullptr;
    if (ca_context_create(&context) != CA_SUCCESS) return nullptr;
    if (ca_context_set_driver(context, "pulse") != CA_SUCCESS ||
        ca_context_change_props(context, CA_PROP_APPLICATION_NAME, "Calepin",
                                CA_PROP_APPLICATION_ID, "calepin", CA_PROP_APPLICATION_ICON_NAME,
                                "calepin", nullptr) != CA_SUCCESS ||
        ca_context_open(context) != CA_SUCCESS) {
        ca_context_destroy(context);
        return nullptr;
    }
    return context;
}
}  // namespace

struct AlarmSound::Player {
    std::mutex mutex;
    std::condition_variable_any wake;
    // Asked for and not yet handed to the server (or found without one).
    int pending = 0;
    // Last: started once the rest is there, stopped and joined first.
    std::jthread thread;

    void run(const std::stop_token& stop) {
        // Opened at the first sound and again after a failure: a server
        // started or restarted since is found.
        ca_context* context = nullptr;
        while (true) {
            {
                std::unique_lock lock(mutex);
                if (!wake.wait(lock, stop, [this] { return pending > 0; })) break;
            }
            if (context == nullptr) context = OpenContext();
            // Returns once the sound is on its way; the context plays it on.
            if (context != nullptr &&
                ca_context_play(context, 0, CA_PROP_EVENT_ID, kEvent, CA_PROP_EVENT_DESCRIPTION,
                                "Alarme calendrier", nullptr) != CA_SUCCESS) {
                ca_context_destroy(context);
                context = nullptr;
            }
            std::lock_guard lock(mutex);
            --pending;
        }
        if (context != nullptr) ca_context_destroy(context);
    }
};

AlarmSound::AlarmSound() : player_(std::make_unique<Player>()) {
    player_->thread =
        std::jthread([player = player_.get()](const std::stop_token& stop) { player->run(stop); });
}

AlarmSound::~AlarmSound() = default;

void AlarmSound::play() {
    {
        std::lock_guard lock(player_->mutex);
        ++player_->pending;
    }
    player_->wake.notify_one();
}

bool AlarmSound::idle() const {
    std::lock_guard lock(player_->mutex);
    return player_->pending == 0;
}

QVariantMap AlarmSoundHint(const QStringList& capabilities) {
    if (!capabilities.contains(QLatin1String("sound"))) return {};
    return {{QStringLiteral("sound-name"), QString::fromLatin1(kEvent)}};
}
