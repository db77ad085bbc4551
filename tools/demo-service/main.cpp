// merovantv-demo: the local stand-in of the service (backend, image files, site pages, content servers).
#include "DemoService.h"

#include <QCoreApplication>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <malloc.h>
#include <mutex>
#include <pthread.h>
#include <thread>

namespace {
// How long the stopping thread waits, after stop(), for run() to return before it ends the process
// itself.
constexpr auto STOP_GRACE = std::chrono::milliseconds(500);
// Bodies of megabytes come and go on many workers. By default each worker thread may get a heap of
// its own, and the allocator raises its threshold for mapping large blocks after freeing one, so
// that the next ones come from those heaps and stay resident after use: the service would grow by
// the largest bodies times the heaps. A few shared heaps, and large blocks always mapped (and so
// returned when freed), keep it at what the requests in flight need.
constexpr int MALLOC_HEAPS = 4;
// Blocks of 262144 bytes or more get a mapping of their own. Setting the threshold explicitly also
// turns off the allocator's own raising of it.
constexpr int MAPPED_FROM_BYTES = 256 * 1024;

// A raw string, printed as it stands. Its defaults and ranges are typed in by hand, e.g. the 60000
// of SERVER.stallms, which is ServerFaults::stallMs; change both together.
const char* const HELP = R"(usage: merovantv-demo [--host ADDRESS] [--port N|0] [--data DIR] [--faults FAULTS]
                      [--login-file PATH] [--log-secrets] [--server-url NAME=URL]...
                      [--start-id N]
The local stand-in of the MerovanTV service: backend, image files, site pages and content servers.
Prints "listening on http://HOST:PORT" when ready and serves until SIGINT or SIGTERM.

Options:
  --host ADDRESS         address to listen on (default 127.0.0.1, loopback only)
  --port N|0             port (default 18080; 0 picks a free one)
  --data DIR             folder of the generated media (default: the user's cache folder)
  --faults FAULTS        fault settings from the start (also POST /admin/faults while running)
  --login-file PATH      a file holding USER:PASSWORD, the one login validaLogin accepts; without it
                         the environment variable MRV_DEMO_LOGIN, else demo:demo. Only the password's
                         MD5 digest is kept (a password on the command line would show in the
                         process list, so --login is refused)
  --log-secrets          the call log (/admin/calls) shows passwords and access codes as sent;
                         without it they are masked
  --server-url NAME=URL  the base address (http://HOST:PORT) the replies give for content server
                         NAME (srv1, srv2, srv3, or srv0: the refused one that refusedFirst lists);
                         repeatable. Without it every server is named at this process's own address.
                         With one process per content server, each on a host of its own, the
                         backend's process names them all and each server's process serves its pieces
  --start-id N           every live channel's start identifier (1 to 2147483647) instead of a random
                         one, so that processes started from the same --data folder name the same
                         pieces alike
  --help                 this text

FAULTS: "name=value" items separated by ";" (values may be percent-encoded), e.g.
  backend.delay=2000;srv2.unavailable=0.5
Backend:
  backend.delay=MS        every backend reply waits MS milliseconds first
  backend.error=CODE      answer an error reply with this code (backend.message=TEXT, backend.debug=true)
  backend.garbage=true    answer bytes that neither decompress nor parse
  backend.drop=true       close the connection without a whole reply
  backend.reply=XML       answer this reply envelope as it stands
  backend.status=CODE     answer HTTP CODE (200 to 599) with an empty body
  backend.endless=true    answer a body that never ends (chunked, sent as fast as it is taken)
  reply.ELEMENT.ATTRIBUTE=VALUE
                          the reply as usual, with ATTRIBUTE=VALUE on every ELEMENT of it, e.g.
                          reply.config.maxBufferTime=1e9, reply.stream.pieces=2147483647,
                          reply.servidor.url=file%3A%2F%2F%2Fdev%2Fzero%3F, reply.body.headPiece=1
  backend.update=true     selectProdutora says the client should be updated
  backend.action=NAME     the backend faults hit only this action
  backend.times=N         the backend faults hit the next N calls only
Content servers (SERVER is srv1, srv2 or srv3):
  SERVER.unavailable=S    a share S (0 to 1) of its pieces is answered 503
  SERVER.fail=S           a share S of its pieces fails: half answered 500, half cut short
  SERVER.slow=K           bodies go out at K kilobytes a second
  SERVER.stall=true       requests get no answer for SERVER.stallms (default 60000) ms, then close
  SERVER.truncate=true    the connection closes after half of the body
  SERVER.magic=true       the first byte of the body is wrong
  SERVER.drop=true        the connection closes after the headers
  SERVER.endless=chunked  a piece's body never ends: chunked, as fast as the client takes it
  SERVER.endless=length   the same, with "Content-Length: 1073741824" declared
  SERVER.hang=true        every request is accepted and never answered until the client goes away
  SERVER.redirect=loop    every request is answered 302 to its own address
  SERVER.anypiece=true    every live piece name, made yet or not, answered 200 at once with 1 MB in
                          the channel's layout that holds nothing to play
  SERVER.times=N          the faults hit its next N pieces only
  (at most 16 stalled or hanging requests are held at once; the connection of a further one closes)

Admin routes (only from this machine: a loopback peer, with Host and any Origin naming 127.x, ::1 or
localhost): GET/POST/DELETE /admin/faults, GET/DELETE /admin/calls,
GET/POST /admin/content (pieceSeconds=N;programmeSeconds=N;keepSeconds=N).
The site page (GET /) links to every channel and medium as merovantv:// links.
)";

// Looks at the raw arguments before anything is set up, so --help answers even beside arguments
// that parseArguments() would refuse.
bool wantsHelp(int argc, char** argv) {
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0)
            return true;
    return false;
}

// Guards done, which main() sets once run() has returned. The stopping thread reads it to tell a
// real signal from main()'s wake-up call, and to learn that the server came down within the grace.
std::mutex doneMutex;
std::condition_variable doneChanged;
bool done = false;

// SIGINT and SIGTERM are taken by one thread that stops the server, so that no handler runs inside a
// worker. Idle keep-alive connections would hold the workers for seconds: after a short grace the
// process leaves without them.
std::thread stopOnSignal(DemoService& service, const sigset_t& stopSignals) {
    // The signal set is captured by copy, the service by reference: the service must outlive this
    // thread, which main() ensures by joining it before returning.
    return std::thread([&service, stopSignals] {
        int received = 0;
        sigwait(&stopSignals, &received);
        // The lock is held from the check of done until wait_for() releases it. If run() returns
        // while stop() is still at work, main() has to wait at its own lock before it can report
        // done.
        std::unique_lock lock(doneMutex);
        if (done)
            return;
        service.stop();
        // Returns the value of done, so a spurious wake-up does not end the wait. False means that
        // 500 ms passed and run() has still not returned.
        if (!doneChanged.wait_for(lock, STOP_GRACE, [] { return done; })) {
            // _Exit() runs no destructors or exit handlers and need not flush stdio, so pending
            // output is flushed by hand first. The status is 0, since a requested stop is not a
            // failure.
            std::fflush(stdout);
            std::_Exit(0);
        }
    });
}
} // namespace

int main(int argc, char** argv) {
    if (wantsHelp(argc, argv)) {
        // fputs rather than printf, because the text holds percent signs such as %3A that printf
        // would take for conversions.
        std::fputs(HELP, stdout);
        return 0;
    }
    // Both settings come before main() starts its own thread and builds the service, so that they
    // hold for the allocations made from there on.
    mallopt(M_ARENA_MAX, MALLOC_HEAPS);
    mallopt(M_MMAP_THRESHOLD, MAPPED_FROM_BYTES);
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    // Threads inherit the signal mask of their creator, so the block has to come before the first
    // one is started. A thread without it could take SIGTERM with the default action and end the
    // process at once. sigwait() also needs the signals blocked; one that arrives early stays
    // pending until it is called.
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
    // Writing to a connection the client has closed then fails with an error instead of ending the
    // process.
    std::signal(SIGPIPE, SIG_IGN);

    QCoreApplication app(argc, argv);
    QString error;
    // mid(1) drops the program name. Arguments that do not parse end the process with status 2 and
    // the reason on stderr.
    const std::optional<DemoService::Options> options =
        DemoService::parseArguments(app.arguments().mid(1), &error);
    if (!options) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 2;
    }
    DemoService service(*options);
    // Started before run(), which holds this thread until the server has stopped.
    std::thread stopper = stopOnSignal(service, stopSignals);
    const int status = service.run();
    {
        // done must be set before the SIGTERM below: the woken thread then sees it and returns
        // without calling stop() on a server that has already finished.
        std::lock_guard lock(doneMutex);
        done = true;
    }
    doneChanged.notify_all();
    // Aimed at the stopping thread alone. If run() returned without a signal, that thread still
    // sits in sigwait() and join() would wait for ever. If it is already past sigwait(), the
    // signal stays blocked there and does nothing.
    pthread_kill(stopper.native_handle(), SIGTERM);
    stopper.join();
    return status;
}
