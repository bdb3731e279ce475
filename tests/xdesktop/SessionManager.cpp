// A minimal XSMP session manager for the desktop tests.
//
// Prints "SESSION_MANAGER=<ids>" once it listens, then one line per event
// from its client. A line "shutdown" on stdin asks the client to save for a
// log-off (shutdown true, any interaction allowed); interaction is granted at
// once. When the client is done, the log-off is cancelled if the client asked
// for it, otherwise the client is told to die. Local connections only, no
// authentication: the tests run it on a private display as the same user.
#include <X11/ICE/ICElib.h>
#include <X11/ICE/ICEutil.h>
#include <X11/SM/SMlib.h>
#include <sys/select.h>
#include <unistd.h>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

// NewClient sets this during protocol setup, and the main loop sets clientIce once the connection
// is accepted. Both are cleared together when the client goes, which lets the next one in.
static SmsConn client;
static IceConn clientIce;
// Carries the client's answer from InteractDone to SaveYourselfDone, where the log-off is decided.
static int cancelAsked;
// Written by the signal handler and read by the main loop, hence this type.
static volatile sig_atomic_t stopAsked;

// Flushed line by line, because stdout to a pipe is block-buffered and a test waiting for an event
// would not see it.
static void Say(const char* line) {
    printf("%s\n", line);
    fflush(stdout);
}

static Bool AllowLocalHost(char*) { return True; }

// An id from an earlier session is ignored and a new one is generated; the library allocates it,
// so it is freed here after the reply.
static Status RegisterClient(SmsConn conn, SmPointer, char*) {
    char* id = SmsGenerateClientID(conn);
    const Status ok = SmsRegisterClientReply(conn, id);
    free(id);
    Say("registered");
    return ok;
}

static void InteractRequest(SmsConn conn, SmPointer, int) {
    Say("interact-request");
    SmsInteract(conn);
}

static void InteractDone(SmsConn, SmPointer, Bool cancelShutdown) {
    cancelAsked = cancelShutdown ? 1 : 0;
    Say(cancelShutdown ? "interact-done cancel=1" : "interact-done cancel=0");
}

// A save asked for by the client starts nothing; only the "shutdown" line on stdin does.
static void SaveYourselfRequest(SmsConn, SmPointer, int, Bool, int, Bool, Bool) {}

// Phase 2 waits for the other clients to finish phase 1, and with a single client there are none,
// so it is granted at once.
static void SaveYourselfPhase2Request(SmsConn conn, SmPointer) { SmsSaveYourselfPhase2(conn); }

// The success flag is only reported. What happens next depends on cancelAsked alone.
static void SaveYourselfDone(SmsConn conn, SmPointer, Bool success) {
    Say(success ? "save-done success=1" : "save-done success=0");
    if (cancelAsked) {
        SmsShutdownCancelled(conn);
        Say("shutdown-cancelled");
    } else {
        SmsDie(conn);
        Say("die");
    }
}

static void CloseConnection(SmsConn conn, SmPointer, int count, char** reasons) {
    SmFreeReasons(count, reasons);
    Say("closed");
    // Fetched before SmsCleanUp, which frees the SmsConn it is read from.
    IceConn ice = SmsGetIceConnection(conn);
    SmsCleanUp(conn);
    // Without negotiation the close takes effect at once instead of waiting for the other side to
    // agree.
    IceSetShutdownNegotiation(ice, False);
    IceCloseConnection(ice);
    client = nullptr;
    clientIce = nullptr;
}

// The handler owns the properties and the array, so both are freed. Nothing is stored, which is
// why GetProperties returns none.
static void SetProperties(SmsConn, SmPointer, int count, SmProp** props) {
    for (int i = 0; i < count; ++i) SmFreeProperty(props[i]);
    free(props);
}

static void DeleteProperties(SmsConn, SmPointer, int count, char** names) {
    for (int i = 0; i < count; ++i) free(names[i]);
    free(names);
}

static void GetProperties(SmsConn conn, SmPointer) { SmsReturnProperties(conn, 0, nullptr); }

static Status NewClient(SmsConn conn, SmPointer, unsigned long* mask, SmsCallbacks* callbacks,
                        char** failure) {
    // The reason is allocated with strdup because the library takes ownership of it.
    if (client != nullptr) {
        *failure = strdup("one client only");
        return 0;
    }
    client = conn;
    // Clears the client_data pointers as well; the handlers leave that argument unused.
    memset(callbacks, 0, sizeof *callbacks);
    // Each callback set here needs its bit in the mask below, and each bit there needs its
    // callback.
    callbacks->register_client.callback = RegisterClient;
    callbacks->interact_request.callback = InteractRequest;
    callbacks->interact_done.callback = InteractDone;
    callbacks->save_yourself_request.callback = SaveYourselfRequest;
    callbacks->save_yourself_phase2_request.callback = SaveYourselfPhase2Request;
    callbacks->save_yourself_done.callback = SaveYourselfDone;
    callbacks->close_connection.callback = CloseConnection;
    callbacks->set_properties.callback = SetProperties;
    callbacks->delete_properties.callback = DeleteProperties;
    callbacks->get_properties.callback = GetProperties;
    *mask = SmsRegisterClientProcMask | SmsInteractRequestProcMask | SmsInteractDoneProcMask |
            SmsSaveYourselfRequestProcMask | SmsSaveYourselfP2RequestProcMask |
            SmsSaveYourselfDoneProcMask | SmsCloseConnectionProcMask | SmsSetPropertiesProcMask |
            SmsDeletePropertiesProcMask | SmsGetPropertiesProcMask;
    return 1;
}

static void Stop(int) { stopAsked = 1; }

int main(void) {
    char error[256] = "";
    // Registers the session protocol with ICE, so it comes before any connection can be accepted.
    if (!SmsInitialize("calepin-tests", "1", NewClient, nullptr, AllowLocalHost, sizeof error,
                       error)) {
        fprintf(stderr, "SmsInitialize: %s\n", error);
        return 1;
    }
    int count = 0;
    IceListenObj* listeners = nullptr;
    if (!IceListenForConnections(&count, &listeners, sizeof error, error)) {
        fprintf(stderr, "IceListenForConnections: %s\n", error);
        return 1;
    }
    // Only the local socket: nothing on the network.
    char ids[1024] = "";
    int local = -1;
    for (int i = 0; i < count; ++i) {
        IceSetHostBasedAuthProc(listeners[i], AllowLocalHost);
        char* id = IceGetListenConnectionString(listeners[i]);
        // The first local listener is kept and its id published. The others stay open until the
        // end, but the loop never watches them.
        if (local < 0 && strncmp(id, "local/", 6) == 0) {
            local = i;
            snprintf(ids, sizeof ids, "%s", id);
        }
        free(id);
    }
    if (local < 0) {
        fprintf(stderr, "no local transport\n");
        return 1;
    }
    signal(SIGTERM, Stop);
    signal(SIGINT, Stop);
    // Printed only once the socket is listening, so a reader can start its client as soon as it
    // sees this line.
    printf("SESSION_MANAGER=%s\n", ids);
    fflush(stdout);

    IceConn pending = nullptr;  // accepted, not yet set up
    int result = 0;
    while (!stopAsked) {
        fd_set readable;
        // select() overwrites the set with its result, so it is rebuilt on every turn.
        FD_ZERO(&readable);
        FD_SET(STDIN_FILENO, &readable);
        int top = STDIN_FILENO;
        const int listenFd = IceGetListenConnectionNumber(listeners[local]);
        FD_SET(listenFd, &readable);
        if (listenFd > top) top = listenFd;
        // At most one of the two is set, since a connection is accepted only when both are null;
        // one descriptor therefore covers both stages.
        IceConn watched = pending != nullptr ? pending : clientIce;
        if (watched != nullptr) {
            const int fd = IceConnectionNumber(watched);
            FD_SET(fd, &readable);
            if (fd > top) top = fd;
        }
        if (select(top + 1, &readable, nullptr, nullptr, nullptr) < 0) {
            // A signal interrupts select(), and going round again lets the loop condition see
            // stopAsked.
            if (errno == EINTR) continue;
            result = 1;
            break;
        }
        if (FD_ISSET(listenFd, &readable) && pending == nullptr && clientIce == nullptr) {
            IceAcceptStatus status;
            pending = IceAcceptConnection(listeners[local], &status);
            if (status != IceAcceptSuccess) pending = nullptr;
        }
        // watched was chosen before the accept above, so a connection accepted in this turn is
        // first read in the next one.
        if (watched != nullptr && FD_ISSET(IceConnectionNumber(watched), &readable)) {
            const IceProcessMessagesStatus status = IceProcessMessages(watched, nullptr, nullptr);
            // The client went away without a close message, so CloseConnection did not run and its
            // cleanup is done here. "closed" is printed only if the connection had been set up.
            if (status == IceProcessMessagesIOError) {
                IceSetShutdownNegotiation(watched, False);
                IceCloseConnection(watched);
                if (client != nullptr && watched == clientIce) SmsCleanUp(client);
                if (watched == clientIce) Say("closed");
                client = nullptr;
                clientIce = nullptr;
                pending = nullptr;
            } else if (pending != nullptr && IceConnectionStatus(pending) == IceConnectAccepted) {
                // Setup takes several messages, so the connection stays pending over some turns
                // until ICE reports it accepted.
                clientIce = pending;
                pending = nullptr;
            } else if (pending != nullptr && IceConnectionStatus(pending) == IceConnectRejected) {
                IceCloseConnection(pending);
                pending = nullptr;
            }
        }
        if (FD_ISSET(STDIN_FILENO, &readable)) {
            char line[64];
            // End of input stops the manager too, so it does not outlive the test that holds its
            // stdin.
            if (fgets(line, sizeof line, stdin) == nullptr) break;
            if (strncmp(line, "shutdown", 8) == 0 && client != nullptr) {
                // Reset for each log-off: a client that saves without interacting sends no
                // InteractDone, and an earlier cancel would otherwise still count.
                cancelAsked = 0;
                SmsSaveYourself(client, SmSaveBoth, True, SmInteractStyleAny, False);
                Say("save-yourself");
            }
        }
    }
    IceFreeListenObjs(count, listeners);
    return result;
}
