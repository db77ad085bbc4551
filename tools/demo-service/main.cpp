// merovantv-demo: the local stand-in of the service (backend, image files, site pages, content servers).
#include "DemoService.h"

#include <QCoreApplication>
#include <csignal>
#include <cstdio>
#include <pthread.h>
#include <thread>

namespace {
// SIGINT and SIGTERM are taken by one thread that stops the server, so that no handler runs inside a
// worker.
std::thread stopOnSignal(DemoService& service, const sigset_t& stopSignals) {
    return std::thread([&service, stopSignals] {
        int received = 0;
        sigwait(&stopSignals, &received);
        service.stop();
    });
}
} // namespace

int main(int argc, char** argv) {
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
    if (stopper.joinable()) {
        pthread_kill(stopper.native_handle(), SIGTERM);
        stopper.join();
    }
    return status;
}
