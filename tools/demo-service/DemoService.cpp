/*
 * Turns the command line and the login's source into options, then runs the demo's HTTP service
 * with them. parseArguments gives complete options or nothing with a reason, and the constructor
 * takes them over. run() applies the fault settings, prepares the data folder, binds the port,
 * builds the shared context, installs the routes and then blocks while serving, until stop() is
 * called. The context refers to members of the service and lives on the stack of run(), so it
 * lasts exactly as long as the serving does.
 */
#include "DemoService.h"

#include "AdminRoute.h"
#include "BackendRoute.h"
#include "CatalogueOperations.h"
#include "DemoContext.h"
#include "FileRoute.h"
#include "GuardedServer.h"
#include "SitePages.h"
#include "content/ContentServers.h"
#include "util/Cripto.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <cstdio>
#include <httplib.h>

namespace {
QString usage() {
    return QStringLiteral(
               "usage: merovantv-demo [--host 127.0.0.1] [--port N|0] [--data DIR] [--faults FAULTS]"
               " [--login-file PATH] [--log-secrets]"
               " [--server-url NAME=URL]... [--start-id N]\n"
               "the login (USER:PASSWORD, default demo:demo) comes from --login-file or %1")
        .arg(QLatin1String(DemoService::LOGIN_VARIABLE));
}
} // namespace

std::optional<QString> DemoService::readLoginFile(const QString& path, QString* error) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("cannot read the login file %1: %2").arg(path, file.errorString());
        return std::nullopt;
    }
    // The size cap keeps a wrongly named large file out of memory. Trimming drops the line end
    // that editors leave, and with it any blanks around the login.
    const QString login = QString::fromUtf8(file.read(MAX_LOGIN_FILE)).trimmed();
    // isLogin wants a colon after at least one character: "ana:x" passes, ":x" does not.
    if (!isLogin(login)) {
        *error = QStringLiteral("the login file %1 does not hold USER:PASSWORD").arg(path);
        return std::nullopt;
    }
    return login;
}

// The login from its file when one is named, else from the environment, else the default.
std::optional<QString> DemoService::readLogin(const QString& loginFile, const QString& defaultLogin,
                                              QString* error) {
    // A named file settles the matter: if it cannot be used, the start fails and neither the
    // variable nor the default steps in.
    if (!loginFile.isEmpty())
        return readLoginFile(loginFile, error);
    const QString fromEnvironment = qEnvironmentVariable(LOGIN_VARIABLE);
    // An unset variable and an empty one are treated alike.
    if (fromEnvironment.isEmpty())
        return defaultLogin;
    if (!isLogin(fromEnvironment)) {
        *error = QStringLiteral("%1 does not hold USER:PASSWORD").arg(QLatin1String(LOGIN_VARIABLE));
        return std::nullopt;
    }
    return fromEnvironment;
}

// Expects the arguments without the program name, which would otherwise be read as an option.
// Options come as name and value pairs, except those handled before the value is fetched. The
// first error ends the parsing, and of a repeated --host or --port the last one holds.
std::optional<DemoService::Options> DemoService::parseArguments(const QStringList& args, QString* error) {
    Options options;
    QString loginFile;
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString& name = args.at(i);
        if (name == QLatin1String("--log-secrets")) {
            options.logSecrets = true;
            continue;
        }
        if (name == QLatin1String("--login")) {
            *error =
                QStringLiteral("--login is not taken: a password on the command line shows in the process "
                               "list. Put USER:PASSWORD in a file named by --login-file, or in %1.")
                    .arg(QLatin1String(LOGIN_VARIABLE));
            return std::nullopt;
        }
        // --help has no value, so as the last argument it ends up here, and the usage text travels
        // back through error like a failure.
        if (i + 1 >= args.size()) {
            *error = name == QLatin1String("--help")
                         ? usage()
                         : QStringLiteral("missing value of %1\n%2").arg(name, usage());
            return std::nullopt;
        }
        // Steps over the value whatever it looks like: "--host --port" makes "--port" the host.
        const QString value = args.at(++i);
        if (name == QLatin1String("--host")) {
            options.host = value;
        } else if (name == QLatin1String("--port")) {
            bool ok = false;
            options.port = value.toInt(&ok);
            // 0 is allowed: run() uses the port that bindTo returns, not the one asked for.
            if (!ok || options.port < 0 || options.port > 65535) {
                *error = QStringLiteral("bad port \"%1\"").arg(value);
                return std::nullopt;
            }
        } else if (name == QLatin1String("--data")) {
            options.dataDir = value;
        } else if (name == QLatin1String("--faults")) {
            options.faults = value;
        } else if (name == QLatin1String("--login-file")) {
            loginFile = value;
        } else if (name == QLatin1String("--server-url")) {
            if (!options.placement.addUrl(value, error))
                return std::nullopt;
        } else if (name == QLatin1String("--start-id")) {
            if (!options.placement.setStartId(value, error))
                return std::nullopt;
        } else {
            *error = QStringLiteral("unknown option %1\n%2").arg(name, usage());
            return std::nullopt;
        }
    }
    // Done after the loop, so that --login-file may stand anywhere and options.login still holds
    // the default to fall back on.
    const std::optional<QString> login = readLogin(loginFile, options.login, error);
    if (!login)
        return std::nullopt;
    options.login = *login;
    if (options.dataDir.isEmpty())
        options.dataDir = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation) +
                          QStringLiteral("/merovantv-demo");
    return options;
}

DemoService::DemoService(Options options)
    : m_options(std::move(options)), m_server(std::make_unique<GuardedServer>()) {
    // Reads m_options, since the parameter has already been moved from.
    m_calls.setShowSecrets(m_options.logSecrets);
}

// Defined here because destroying the unique_ptr needs the complete GuardedServer, which the
// header only declares.
DemoService::~DemoService() = default;

bool DemoService::prepareDataDir(QString* error) {
    QDir dir(m_options.dataDir);
    if (!dir.mkpath(QStringLiteral("."))) {
        *error = QStringLiteral("cannot create the data folder %1").arg(m_options.dataDir);
        return false;
    }
    // canonicalPath resolves links but gives an empty string for a path that does not exist, so
    // the folder has to be created first. An absolute path also stays right if the working
    // directory changes.
    m_options.dataDir = QDir(dir.absolutePath()).canonicalPath();
    return true;
}

void DemoService::installRoutes(DemoContext& context) {
    CatalogueOperations::install(context);
    BackendRoute::install(*m_server, context);
    FileRoute::install(*m_server);
    SitePages::install(*m_server);
    AdminRoute::install(*m_server, context);
    installContentServers(*m_server, context);
}

int DemoService::run() {
    QString error;
    // Fault text is checked first, so a malformed one leaves no new folder behind. Bad settings
    // exit with 2, a failure to bind or listen with 1.
    if (!m_faults.parse(m_options.faults, &error) || !prepareDataDir(&error)) {
        std::fprintf(stderr, "merovantv-demo: %s\n", qPrintable(error));
        return 2;
    }
    GuardedServer& server = *m_server;
    server.set_keep_alive_timeout(5);
    server.set_tcp_nodelay(true); // headers and body go out in separate writes
    const std::string host = m_options.host.toStdString();
    // Binding comes before the context is built, because the base address given to the routes
    // needs the real port.
    const int port = server.bindTo(host, m_options.port);
    if (port <= 0) {
        std::fprintf(stderr, "merovantv-demo: cannot listen on %s:%d\n", host.c_str(), m_options.port);
        return 1;
    }
    const QString baseUrl = QStringLiteral("http://%1:%2").arg(m_options.host).arg(port);
    // The first colon splits the login, so a password may contain more of them: "ana:x:y" is user
    // "ana" with password "x:y".
    const qsizetype colon = m_options.login.indexOf(QLatin1Char(':'));
    // The initialisers follow the field order of DemoContext. Faults, catalogue, operations and
    // calls are bound by reference to this object's members, while the placement is copied.
    DemoContext context{m_options.host,
                        port,
                        baseUrl,
                        m_options.dataDir,
                        m_faults,
                        m_catalogue,
                        m_operations,
                        m_calls,
                        m_options.login.left(colon),
                        Cripto().wmd5(m_options.login.mid(colon + 1)),
                        m_options.placement};
    // Must come after the context is built, which takes the user name and the digest from this
    // string.
    m_options.login.clear(); // only the digest stays
    installRoutes(context);
    std::printf("listening on %s\n", qPrintable(baseUrl));
    // Output to a pipe is buffered, so without the flush a program waiting for this line would not
    // see it while the next call blocks.
    std::fflush(stdout);
    return server.listen_after_bind() ? 0 : 1;
}

void DemoService::stop() {
    m_server->stop();
}
