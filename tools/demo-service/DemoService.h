#pragma once

#include "BackendOperations.h"
#include "CallLog.h"
#include "DemoCatalogue.h"
#include "Faults.h"
#include "ServerPlacement.h"

#include <QString>
#include <QStringList>
#include <memory>

class GuardedServer;

// merovantv-demo: the local stand-in of the service. Binds, installs every route, prints
// "listening on http://HOST:PORT" and serves until SIGINT or SIGTERM.
class DemoService {
public:
    struct Options {
        QString host = QStringLiteral("127.0.0.1");
        int port = 18080;
        QString dataDir;
        QString faults;
        // USER:PASSWORD of the one login (from --login-file or MRV_DEMO_LOGIN, never the command
        // line, where every user of the machine would see it); only its digest is kept once the
        // service runs.
        QString login = QStringLiteral("demo:demo");
        // Whether the call log shows password digests and access codes (--log-secrets).
        bool logSecrets = false;
        // The content servers' addresses in the replies and the channels' start identifier.
        ServerPlacement placement;
    };

    static constexpr const char* LOGIN_VARIABLE = "MRV_DEMO_LOGIN";
    static constexpr qint64 MAX_LOGIN_FILE = 4096;

    // Reads the command line (and the login's file or variable); nothing (with the reason) on a usage
    // error.
    static std::optional<Options> parseArguments(const QStringList& args, QString* error);

    explicit DemoService(Options options);
    ~DemoService();
    // Serves until stopped; the exit status.
    int run();
    void stop();

private:
    static std::optional<QString> readLogin(const QString& loginFile, const QString& defaultLogin,
                                            QString* error);
    static std::optional<QString> readLoginFile(const QString& path, QString* error);
    static bool isLogin(const QString& login) { return login.indexOf(QLatin1Char(':')) > 0; }
    bool prepareDataDir(QString* error);
    void installRoutes(struct DemoContext& context);

    Options m_options;
    Faults m_faults;
    DemoCatalogue m_catalogue;
    BackendOperations m_operations;
    CallLog m_calls;
    std::unique_ptr<GuardedServer> m_server;
};
