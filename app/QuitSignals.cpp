/*
 * Turns SIGTERM and SIGHUP into a call made from the event loop. The handler writes to one end of
 * a socket pair and a notifier watches the other; a byte written before the notifier exists waits
 * in the socket. The pair is global because a handler receives no object, so only one QuitSignals
 * may live at a time.
 */
#include "app/QuitSignals.h"

#include <sys/socket.h>
#include <unistd.h>

#include <QSocketNotifier>
#include <array>
#include <csignal>
#include <cstdio>

namespace {

// The handler's end and the loop's end of one socket pair.
std::array<int, 2> gPair = {-1, -1};

void WakeTheLoop(int) {
    const char byte = 1;
    // Nothing else is safe in a handler; a full pair already holds a wake-up.
    [[maybe_unused]] const ssize_t written = ::write(gPair[0], &byte, 1);
}

}  // namespace

QuitSignals::QuitSignals() {
    // Non-blocking at both ends: the handler can never stall on a full socket, and the draining
    // read stops once it is empty.
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, gPair.data()) != 0) {
        std::perror("socketpair");
        return;
    }
    struct sigaction action {};
    action.sa_handler = WakeTheLoop;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int signal : {SIGTERM, SIGHUP}) ::sigaction(signal, &action, nullptr);
}

// The default actions come back before the ends are closed, so no handler writes to a closed
// descriptor.
QuitSignals::~QuitSignals() {
    struct sigaction action {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    for (const int signal : {SIGTERM, SIGHUP}) ::sigaction(signal, &action, nullptr);
    notifier_.reset();
    for (int& end : gPair) {
        if (end >= 0) ::close(end);
        end = -1;
    }
}

void QuitSignals::onSignal(std::function<void()> quit) {
    quit_ = std::move(quit);
    // A second call only replaces `quit`; the notifier stays and uses the new one.
    if (gPair[1] < 0 || notifier_ != nullptr) return;
    notifier_ = std::make_unique<QSocketNotifier>(gPair[1], QSocketNotifier::Read);
    connect(notifier_.get(), &QSocketNotifier::activated, this, [this] {
        char bytes[16];
        // Emptied first, so that several waiting signals make one call.
        while (::read(gPair[1], bytes, sizeof bytes) > 0) {
        }
        if (quit_) quit_();
    });
}
