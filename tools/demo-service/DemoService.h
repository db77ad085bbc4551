#pragma once

#include "BackendOperations.h"
#include "CallLog.h"
#include "DemoCatalogue.h"
#include "Faults.h"

#include <QString>
#include <QStringList>
#include <memory>

namespace httplib {
class Server;
}

// merovantv-demo: the local stand-in of the service. Binds, installs every route, prints
// "listening on http://HOST:PORT" and serves until SIGINT or SIGTERM.
class DemoService {
public:
    struct Options {
        QString host = QStringLiteral("127.0.0.1");
        int port = 18080;
        QString dataDir;
        QString faults;
        // USER:PASSWORD of the one login; only its digest is kept once the service runs.
        QString login = QStringLiteral("demo:demo");
    };

    // Reads the command line; nothing (with the reason) on a usage error.
    static std::optional<Options> parseArguments(const QStringList& args, QString* error);

    explicit DemoService(Options options);
    ~DemoService();
    // Serves until stopped; the exit status.
    int run();
    void stop();

private:
    bool prepareDataDir(QString* error);
    void installRoutes(struct DemoContext& context);

    Options m_options;
    Faults m_faults;
    DemoCatalogue m_catalogue;
    BackendOperations m_operations;
    CallLog m_calls;
    std::unique_ptr<httplib::Server> m_server;
};
