// merovantv-demo: the local stand-in of the service (backend, image files, site pages, content servers).
#include "DemoService.h"

#include <QCoreApplication>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <malloc.h>
#include <mutex>
#include <pthread.h>
#include <thread>

namespace {
constexpr auto STOP_GRACE = std::chrono::milliseconds(500);
// Bodies of megabytes come and go on many workers. By default each worker thread may get a heap of
// its own, and the allocator raises its threshold for mapping large blocks after freeing one, so
// that the next ones come from those heaps and stay resident after use: the service would grow by
// the largest bodies times the heaps. A few shared heaps, and large blocks always mapped (and so
// returned when freed), keep it at what the requests in flight need.
constexpr int MALLOC_HEAPS = 4;
constexpr int MAPPED_FROM_BYTES = 256 * 1024;

std::mutex doneMutex;
std::condition_variable doneChanged;
bool done = false;

// SIGINT and SIGTERM are taken by one thread that stops the server, so that no handler runs inside a
// worker. Idle keep-alive connections would hold the workers for seconds: after a short grace the
// process leaves without them.
std::thread stopOnSignal(DemoService& service, const sigset_t& stopSignals) {
    return std::thread([&service, stopSignals] {
        int received = 0;
        sigwait(&stopSignals, &received);
        std::unique_lock lock(doneMutex);
        if (done)
            return;
        service.stop();
        if (!doneChanged.wait_for(lock, STOP_GRACE, [] { return done; })) {
            std::fflush(stdout);
            std::_Exit(0);
        }
    });
}
} // namespace

int main(int argc, char** argv) {
    mallopt(M_ARENA_MAX, MALLOC_HEAPS);
    mallopt(M_MMAP_THRESHOLD, MAPPED_FROM_BYTES);
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
    std::signal(SIGPIPE, SIG_IGN);

    QCoreApplication app(argc, argv);
    QString error;
    const std::optional<DemoService::Options> options =
        DemoService::parseArguments(app.arguments().mid(1), &error);
    if (!options) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 2;
    }
    DemoService service(*options);
    std::thread stopper = stopOnSignal(service, stopSignals);
    const int status = service.run();
    {
        std::lock_guard lock(doneMutex);
        done = true;
    }
    doneChanged.notify_all();
    pthread_kill(stopper.native_handle(), SIGTERM);
    stopper.join();
    return status;
}
