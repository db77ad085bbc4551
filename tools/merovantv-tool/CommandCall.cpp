// merovantv-tool call [--backend URL] [--timeout S] [--tries N] [--text] ACTION [NAME=VALUE ...]:
// one backend call of the class Conteudo; prints "ok" and the reply's compact XML, or
// "error CODE: MESSAGE" and the extra information.
#include "BuildConfig.h"
#include "ToolCommand.h"
#include "communication/BackendCall.h"
#include "communication/BackendForm.h"
#include "framework/async/events/ExtraInfoError.h"

#include <QCoreApplication>
#include <QTextStream>
#include <optional>

namespace {
const char* const USAGE = "call [--backend URL] [--timeout S] [--tries N] [--text] ACTION [NAME=VALUE ...]";

// The initial values are the defaults that hold when an option is left out; action has none, and
// parse() fails without it.
struct CallArguments {
    QString backend = QString::fromLatin1(BuildConfig::backendUrl);
    int timeout = 30;
    int tries = 1;
    bool text = false;
    QString action;
    QVariantMap parameters;
};

// The whole text has to be a number: "30" gives 30, while "30s" and an empty text give none.
std::optional<int> numberOf(const QString& text) {
    bool ok = false;
    const int n = text.toInt(&ok);
    return ok ? std::optional<int>(n) : std::nullopt;
}

std::optional<CallArguments> parse(const QStringList& args) {
    CallArguments parsed;
    qsizetype i = 0;
    // Options count only before the action. The first argument without a leading "--" ends this
    // loop, and everything after the action is read as NAME=VALUE.
    for (; i < args.size() && args.at(i).startsWith(QStringLiteral("--")); ++i) {
        const QString& option = args.at(i);
        if (option == QLatin1String("--text")) {
            parsed.text = true;
            continue;
        }
        if (i + 1 >= args.size())
            return std::nullopt;
        const QString value = args.at(++i);
        std::optional<int> number = numberOf(value);
        // A known option with an unusable number falls through to the last branch, just like an
        // unknown option, so "--timeout 0" is a usage error.
        if (option == QLatin1String("--backend"))
            parsed.backend = value;
        else if (option == QLatin1String("--timeout") && number && *number > 0)
            parsed.timeout = *number;
        else if (option == QLatin1String("--tries") && number)
            parsed.tries = *number;
        else
            return std::nullopt;
    }
    if (i >= args.size())
        return std::nullopt;
    parsed.action = args.at(i++);
    for (; i < args.size(); ++i) {
        // The first equals sign splits the pair, so "a=b=c" gives the name "a" and the value
        // "b=c". "a=" is an empty value, while "=b" and a bare "a" are refused. A repeated name
        // keeps its last value.
        const qsizetype equals = args.at(i).indexOf(QLatin1Char('='));
        if (equals <= 0)
            return std::nullopt;
        parsed.parameters.insert(args.at(i).left(equals), args.at(i).mid(equals + 1));
    }
    return parsed;
}

// Prints the reply and turns it into the exit status, 0 for success and 1 for an error. The extra
// information is printed only when the error is of the type that carries it.
int report(const BackendResponsePtr& response) {
    QTextStream out(stdout);
    if (response->success()) {
        out << "ok\n" << BackendForm::compactXml(response->root()) << "\n";
        return 0;
    }
    out << "error " << response->errorCode() << ": " << response->errorMessage() << "\n";
    if (auto extra = std::dynamic_pointer_cast<ExtraInfoError>(response->error());
        extra && !extra->extraInfo().isEmpty())
        out << extra->extraInfo();
    return 1;
}

int runCall(const QStringList& args) {
    const std::optional<CallArguments> parsed = parse(args);
    if (!parsed) {
        QTextStream(stderr) << "usage: merovantv-tool " << USAGE << "\n";
        return 2;
    }
    // QCoreApplication keeps references to argc and argv, so these locals must outlive app; they
    // are declared before it for that reason.
    int argc = 1;
    char name[] = "merovantv-tool";
    char* argv[] = {name, nullptr};
    QCoreApplication app(argc, argv);
    BackendCall::url = parsed->backend;
    BackendCall::subPackage = QStringLiteral("mobile");
    // Counts as failed until a reply says otherwise. The callback writes to this local by
    // reference, which holds because the function stays in app.exec() until the loop is told to
    // exit.
    int status = 1;
    BackendCall call(QStringLiteral("Conteudo"), parsed->action, [&](const BackendResponsePtr& response) {
        status = report(response);
        QCoreApplication::exit(status);
    });
    call.settings.requestTimeout = parsed->timeout;
    call.settings.requestTries = parsed->tries;
    call.settings.dataFormat = parsed->text ? BackendCall::REQUEST_TEXT : BackendCall::REQUEST_BINARY;
    call.parameters = parsed->parameters;
    call.send();
    app.exec();
    return status;
}

const ToolCommand::Register reg("call", USAGE, runCall);
} // namespace
