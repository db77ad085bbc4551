// The command lines of merovantv, merovantv-demo and merovantv-tool, run as a person runs them: help
// and version without a display, a clear message when no display can be opened, every option and
// command explained. And how the client's command line splits options from the link.
#include "BuildConfig.h"
#include "CommandLine.h"
#include "SingleInstance.h"
#include "ToolRun.h"

#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

namespace {
// The environment of a session without any display.
QProcessEnvironment noDisplay() {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // QT_QPA_PLATFORM has to go as well: a test run that sets it to offscreen would pass it on,
    // and the client would then start without needing a display.
    for (const char* name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"})
        environment.remove(QString::fromLatin1(name));
    return environment;
}

// Runs the client to its end, by default without a display, so a run that gets as far as opening a
// window ends with an error instead of showing one.
ToolRun client(const QStringList& args, const QProcessEnvironment& environment = noDisplay()) {
    return ToolRun::runProgram(ToolRun::program("merovantv"), args, environment, 30000);
}
} // namespace

// Qt Test runs each private slot as a test of its own; a slot named with the suffix _data only
// fills the table whose rows the slot of the same name then runs through, one call per row.
class TestCommandLines : public QObject {
    Q_OBJECT

private slots:
    // Each row gives the arguments without the program name, the action expected, the data folder,
    // and what is left as the invocation once the options are taken out. In the rows that expect
    // UsageError the last two columns are fillers, as parse() returns before comparing them.
    void parse_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("action");
        QTest::addColumn<QString>("dataDir");
        QTest::addColumn<QStringList>("invocation");
        using A = CommandLine::Action;
        QTest::newRow("nothing") << QStringList() << int(A::Run) << "" << QStringList();
        QTest::newRow("a link") << QStringList({"merovantv://abrir/canal_101"}) << int(A::Run) << ""
                                << QStringList({"merovantv://abrir/canal_101"});
        QTest::newRow("options then a link")
            << QStringList({"--backend", "http://h/sistema/backend", "--data-dir", "/d", "/midia_2"})
            << int(A::Run) << "/d" << QStringList({"/midia_2"});
        // -platform and -qwindowtitle take a value and -reverse takes none. Treating all three
        // alike would either leave "offscreen" and "x" among the links or swallow "/canal_1" as
        // the value of -reverse.
        QTest::newRow("Qt's options are not links")
            << QStringList({"-platform", "offscreen", "-qwindowtitle", "x", "-reverse", "/canal_1"})
            << int(A::Run) << "" << QStringList({"/canal_1"});
        // The double dash ends the options, so an argument that starts with a dash is kept as it
        // is, and the double dash itself is dropped.
        QTest::newRow("after --") << QStringList({"--", "-x/canal_1"}) << int(A::Run) << ""
                                  << QStringList({"-x/canal_1"});
        // Control characters, a trailing line break and a very long argument pass through
        // unchanged: parsing neither trims, cuts nor rejects them.
        QTest::newRow("odd characters")
            << QStringList({QString::fromLatin1("\x01\x1b/canal_1\n"), QString(10000, QLatin1Char('z'))})
            << int(A::Run) << ""
            << QStringList({QString::fromLatin1("\x01\x1b/canal_1\n"), QString(10000, 'z')});
        // Help is chosen even when a link comes first, and the link is still collected.
        QTest::newRow("help") << QStringList({"/canal_1", "--help"}) << int(A::Help) << ""
                              << QStringList({"/canal_1"});
        QTest::newRow("-h") << QStringList({"-h"}) << int(A::Help) << "" << QStringList();
        QTest::newRow("version") << QStringList({"--version"}) << int(A::Version) << "" << QStringList();
        QTest::newRow("unknown option")
            << QStringList({"--bogus"}) << int(A::UsageError) << "" << QStringList();
        // The option is the last argument, so nothing is left to serve as its value.
        QTest::newRow("value missing")
            << QStringList({"--data-dir"}) << int(A::UsageError) << "" << QStringList();
    }
    void parse() {
        QFETCH(QStringList, arguments);
        QFETCH(int, action);
        QFETCH(QString, dataDir);
        QFETCH(QStringList, invocation);
        const CommandLine line = CommandLine::parse(arguments);
        QCOMPARE(int(line.action), action);
        // The error text and the action must agree in both directions: a usage error has a text,
        // and any other action has none.
        QCOMPARE(line.error.isEmpty(), action != int(CommandLine::Action::UsageError));
        if (action == int(CommandLine::Action::UsageError))
            return;
        QCOMPARE(line.dataDir, dataDir);
        QCOMPARE(line.invocation, invocation);
    }

    // Bytes that are not UTF-8 become replacement characters; the link in them is still found.
    void argumentsOfRawBytes() {
        char program[] = "merovantv";
        // The bytes ff, fe and c0 never occur in valid UTF-8. They stand on both sides of the
        // link, so the decoder has to recover after bad bytes and also cope with one at the very
        // end.
        char raw[] = "\xff\xfe/canal_7\xc0";
        char* argv[] = {program, raw, nullptr};
        const QStringList arguments = CommandLine::argumentsOf(2, argv);
        // Two entries go in and one comes out: the program name is dropped.
        QCOMPARE(arguments.size(), 1);
        QVERIFY(arguments.first().contains(QStringLiteral("/canal_7")));
        QVERIFY(arguments.first().contains(QChar::ReplacementCharacter));
    }

    void clientHelpAndVersionWithoutDisplay_data() {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QStringList>("expected");
        const QStringList help{"Usage: merovantv",
                               "--backend URL",
                               "--site URL",
                               "--data-dir DIR",
                               "--version",
                               "LINK",
                               "merovantv://abrir/canal_101"};
        QTest::newRow("--help") << QStringList({"--help"}) << help;
        QTest::newRow("-h") << QStringList({"-h"}) << help;
        // This row expects the whole line with its line break, while the -v row below only looks
        // for the version number somewhere in the output.
        QTest::newRow("--version") << QStringList({"--version"})
                                   << QStringList(
                                          {QStringLiteral("merovantv %1\n").arg(BuildConfig::version)});
        QTest::newRow("-v") << QStringList({"-v"})
                            << QStringList({QString::fromLatin1(BuildConfig::version)});
    }
    void clientHelpAndVersionWithoutDisplay() {
        QFETCH(QStringList, args);
        QFETCH(QStringList, expected);
        const ToolRun run = client(args);
        QCOMPARE(run.status, 0);
        for (const QString& text : expected)
            QVERIFY2(run.out.contains(text), qPrintable(text + " in:\n" + run.out));
    }

    // No display, or one that cannot be reached: a message saying how to run it, status 1, no crash.
    void clientWithoutDisplay_data() {
        QTest::addColumn<QString>("display");
        QTest::newRow("none") << "";
        // The test counts on no X server listening as display 4711 on the machine that runs it.
        QTest::newRow("unreachable") << ":4711";
    }
    void clientWithoutDisplay() {
        QFETCH(QString, display);
        QTemporaryDir data;
        // An empty column leaves DISPLAY unset rather than set to an empty text, so the two rows
        // cover a missing variable and one that leads nowhere.
        QProcessEnvironment environment = noDisplay();
        if (!display.isEmpty())
            environment.insert("DISPLAY", display);
        const ToolRun run = client({"--data-dir", data.path(), "merovantv://abrir/canal_101"}, environment);
        QCOMPARE(run.status, 1);
        QVERIFY2(run.err.contains("no display could be opened"), qPrintable(run.err));
        QVERIFY(run.err.contains("xvfb-run"));
        QVERIFY(run.err.contains("QT_QPA_PLATFORM=offscreen"));
    }

    // A folder where the data folder's instance socket belongs: refused before anything else, status 1.
    void clientRefusesAFolderAtItsSocket() {
        QTemporaryDir data;
        const QString socket = SingleInstance::socketPathFor(data.path());
        QVERIFY(QDir().mkdir(socket));
        // The guard also runs when a failed check returns early. QTemporaryDir deletes only its
        // own tree, so it could not be relied on for a socket path outside that folder.
        const auto removeIt = qScopeGuard([&] { QDir().rmdir(socket); });
        const ToolRun run = client({"--data-dir", data.path(), "merovantv://abrir/canal_101"});
        QCOMPARE(run.status, 1);
        QVERIFY2(run.err.contains(socket) && run.err.contains("not a socket"), qPrintable(run.err));
        // The environment has no display either, so the absence of that message shows that the
        // socket is checked before a display is opened.
        QVERIFY(!run.err.contains("no display"));
        // The client must leave the folder in place and not clear it away as it might a stale
        // socket.
        QVERIFY(QFileInfo(socket).isDir());
    }

    void clientUsageError() {
        const ToolRun run = client({"--no-such-option"});
        // Status 2 marks a wrong command line, apart from the status 1 that a client unable to
        // start gives.
        QCOMPARE(run.status, 2);
        QVERIFY(run.err.contains("no-such-option"));
        QVERIFY(run.err.contains("--help"));
    }

    // The demo's help names every option and every fault setting.
    void demoHelp() {
        const ToolRun run = ToolRun::runProgram(ToolRun::program("merovantv-demo"), {"--help"}, noDisplay());
        QCOMPARE(run.status, 0);
        // The texts are matched literally, placeholders such as N or MS included. A new option or
        // setting of the demo is covered only once it is added to this list.
        for (const char* text : {"--host",
                                 "--port N|0",
                                 "--data DIR",
                                 "--faults FAULTS",
                                 "--login-file PATH",
                                 "MRV_DEMO_LOGIN",
                                 "--log-secrets",
                                 "separated by \";\"",
                                 "backend.delay=MS",
                                 "backend.error=CODE",
                                 "backend.message",
                                 "backend.debug",
                                 "backend.garbage",
                                 "backend.drop",
                                 "backend.reply=XML",
                                 "backend.update",
                                 "backend.action=NAME",
                                 "backend.times=N",
                                 "SERVER.unavailable=S",
                                 "SERVER.slow=K",
                                 "SERVER.stall",
                                 "stallms",
                                 "SERVER.truncate",
                                 "SERVER.magic",
                                 "SERVER.drop",
                                 "SERVER.endless=chunked",
                                 "SERVER.endless=length",
                                 "SERVER.hang",
                                 "SERVER.redirect=loop",
                                 "SERVER.anypiece",
                                 "backend.status=CODE",
                                 "backend.endless",
                                 "reply.ELEMENT.ATTRIBUTE=VALUE",
                                 "SERVER.times=N",
                                 "/admin/faults",
                                 "/admin/calls",
                                 "/admin/content"})
            QVERIFY2(run.out.contains(QString::fromUtf8(text)), text);
    }

    // The client's help gives the login the demo service accepts by default, as the demo's help says it.
    void clientHelpGivesTheDemoLogin() {
        const ToolRun demo = ToolRun::runProgram(ToolRun::program("merovantv-demo"), {"--help"}, noDisplay());
        // The login is read from the demo's own help, so no copy of it is kept here. The two
        // groups take the words around the colon: "else ann:xyz." gives "ann" and "xyz", and the
        // text looked for below becomes "user ann, password xyz".
        const QRegularExpressionMatch login =
            QRegularExpression(QStringLiteral("else (\\w+):(\\w+)\\.")).match(demo.out);
        QVERIFY2(login.hasMatch(), qPrintable(demo.out));
        const ToolRun run = client({"--help"});
        QCOMPARE(run.status, 0);
        const QString said = QStringLiteral("user %1, password %2").arg(login.captured(1), login.captured(2));
        // simplified() turns line breaks and runs of spaces into single spaces, so the phrase is
        // found even where the help wraps it.
        QVERIFY2(run.out.simplified().contains(said), qPrintable(said + " in:\n" + run.out));
    }

    // Every command of the tool is listed and explained beyond its usage line.
    void toolHelp() {
        const ToolRun listing = ToolRun::run({"help"});
        QCOMPARE(listing.status, 0);
        QStringList commands;
        for (const QString& line : listing.lines())
            if (line.startsWith("  merovantv-tool "))
                commands.append(line.section(' ', 3, 3));
        // These names also keep the loop below from passing on an empty list, should the layout of
        // the listing change.
        for (const char* name : {"md5", "piece-name", "boxes", "convert", "call", "play", "help"})
            QVERIFY2(commands.contains(name), name);
        for (const QString& name : commands) {
            const ToolRun run = ToolRun::run({"help", name});
            QCOMPARE(run.status, 0);
            QVERIFY2(run.out.startsWith("usage: merovantv-tool " + name), qPrintable(run.out));
            // lines() skips empty lines, so a usage line followed by blank ones does not count as
            // an explanation.
            QVERIFY2(run.lines().size() >= 2, qPrintable(name + " has no explanation"));
        }
        // The option and the command must print exactly the same listing.
        QCOMPARE(ToolRun::run({"--help"}).out, listing.out);
        const ToolRun unknown = ToolRun::run({"help", "no-such-command"});
        QCOMPARE(unknown.status, 2);
        QVERIFY(unknown.err.contains("no-such-command"));
    }
};

// The class is declared in a source file, so the moc output included below is needed for its slots
// to be found and linked.
QTEST_MAIN(TestCommandLines)
#include "tst_commandlines.moc"
