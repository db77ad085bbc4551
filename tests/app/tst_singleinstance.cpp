// One running client per data folder: the invocation message, the running client's socket against
// good, garbage, silent and too many peers, a burst of launches, stale sockets, and the claim of a
// launch. Hand-offs block, as a second launch does, so they run on threads of their own while the
// client's event loop answers.
#include "InstanceServer.h"
#include "InvocationMessage.h"
#include "SingleInstance.h"
#include "platform/time/ManualTimeSource.h"

#include <QDir>
#include <QEventLoop>
#include <QLocalSocket>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>
#include <future>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {
using HandOff = SingleInstance::HandOff;

std::future<HandOff> handOffLater(const QString& path, const QStringList& arguments, int waitMs = 5000) {
    return std::async(std::launch::async,
                      [path, arguments, waitMs] { return SingleInstance::handOff(path, arguments, waitMs); });
}

// Runs the client's event loop as its exec() does (QTest::qWaitFor sleeps 10 ms between turns, which
// the client never does), until done or timeoutMs pass.
bool runUntil(const std::function<bool()>& done, int timeoutMs) {
    bool finished = done();
    if (finished)
        return true;
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        finished = done();
        if (finished)
            loop.quit();
    });
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    poll.start(1);
    loop.exec();
    return finished;
}

bool waitReady(std::future<HandOff>& future, int timeoutMs = 10000) {
    return runUntil([&] { return future.wait_for(std::chrono::seconds(0)) == std::future_status::ready; },
                    timeoutMs);
}

QByteArray number(quint32 value) {
    QByteArray bytes(4, '\0');
    qToBigEndian(value, bytes.data());
    return bytes;
}

sockaddr_un addressOf(const QString& path) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray file = QFile::encodeName(path);
    std::memcpy(address.sun_path, file.constData(), size_t(file.size()));
    return address;
}

// A socket file that nothing listens on, as a killed client leaves it.
bool makeStaleSocket(const QString& path) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    const sockaddr_un address = addressOf(path);
    const bool bound = ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0;
    ::close(fd);
    return bound && QFile::exists(path);
}

// A socket descriptor closed when it goes.
struct Descriptor {
    int fd = -1;
    ~Descriptor() {
        if (fd >= 0)
            ::close(fd);
    }
};

// A peer that connects and never sends. While the client's queue of connections is full, the client's
// event loop runs between tries, for up to 5 s.
bool connectIdle(const QString& path, Descriptor* peer) {
    peer->fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    const sockaddr_un address = addressOf(path);
    return runUntil(
        [&] {
            return ::connect(peer->fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0;
        },
        5000);
}

QStringList oddArguments() {
    return {QString(10000, QLatin1Char('x')) + "/canal_5",
            QString::fromLatin1("\x01\x02\x1b[0m\r\n\t\x7f"),
            QString::fromUtf8("\xff\xfe\xc0\xaf/midia_3"),
            "/canal_" + QString(40, QLatin1Char('9')),
            QString(),
            QString::fromUtf8("ação 日本語 \xf0\x9f\x93\xba")};
}
} // namespace

class TestSingleInstance : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<InstanceServer> m_server;
    std::unique_ptr<QSignalSpy> m_invoked;

    QString path() const { return m_dir->filePath(QStringLiteral("instance")); }
    QList<QStringList> invocations() const {
        QList<QStringList> list;
        for (const QList<QVariant>& signal : *m_invoked)
            list.append(signal.at(0).toStringList());
        return list;
    }
    // A peer of the test's own, which sends bytes and waits for the server to drop it.
    std::unique_ptr<QLocalSocket> connectPeer() {
        auto socket = std::make_unique<QLocalSocket>();
        socket->connectToServer(path());
        return socket->waitForConnected(5000) ? std::move(socket) : nullptr;
    }
    void expectServing() {
        const int before = int(m_invoked->count());
        auto future = handOffLater(path(), {QStringLiteral("/canal_1")});
        QVERIFY(waitReady(future));
        QCOMPARE(future.get(), HandOff::Accepted);
        QCOMPARE(m_invoked->count(), before + 1);
    }

private slots:
    void init() {
        m_dir = std::make_unique<QTemporaryDir>();
        m_server = std::make_unique<InstanceServer>();
        QString error;
        QVERIFY2(m_server->listen(path(), &error), qPrintable(error));
        m_invoked = std::make_unique<QSignalSpy>(m_server.get(), &InstanceServer::invoked);
    }
    void cleanup() {
        TimeSource::setInstance(nullptr);
        m_invoked.reset();
        m_server.reset();
        m_dir.reset();
    }

    void messageRoundTrip_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::newRow("none") << QStringList();
        QTest::newRow("a link") << QStringList({"merovantv://abrir/canal_101"});
        QTest::newRow("odd ones") << oddArguments();
        QStringList many;
        for (int i = 0; i < 1000; ++i)
            many.append(QString::number(i));
        QTest::newRow("a thousand") << many;
    }
    void messageRoundTrip() {
        QFETCH(QStringList, arguments);
        const QByteArray message = InvocationMessage::encode(arguments);
        QStringList read;
        QCOMPARE(InvocationMessage::decode(message, &read), InvocationMessage::State::Complete);
        QCOMPARE(read, arguments);
        for (qsizetype cut = 0; cut < qMin<qsizetype>(message.size(), 64); ++cut)
            QCOMPARE(InvocationMessage::decode(message.left(cut), &read),
                     InvocationMessage::State::Incomplete);
    }

    void messageRefused_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("an HTTP request") << QByteArray("GET / HTTP/1.0\r\n\r\n");
        QTest::newRow("one wrong byte") << QByteArray("X");
        QTest::newRow("too many arguments")
            << QByteArray("MRVI") + number(InvocationMessage::kMaxArguments + 1);
        QTest::newRow("an argument too long") << QByteArray("MRVI") + number(1) + number(0xffffffffu);
        QTest::newRow("bytes after the end") << InvocationMessage::encode({"/canal_1"}) + "!";
        QTest::newRow("more than the bound")
            << QByteArray("MRVI") + QByteArray(InvocationMessage::kMaxBytes, 'a');
    }
    void messageRefused() {
        QFETCH(QByteArray, bytes);
        QStringList read{"untouched"};
        QCOMPARE(InvocationMessage::decode(bytes, &read), InvocationMessage::State::Invalid);
        QCOMPARE(read, QStringList({"untouched"}));
    }
    void messageTooLongForTheBound() {
        QVERIFY(
            InvocationMessage::encode({QString(InvocationMessage::kMaxBytes, QLatin1Char('a'))}).isEmpty());
        QVERIFY(InvocationMessage::encode(QStringList(InvocationMessage::kMaxArguments + 1, "a")).isEmpty());
        QCOMPARE(
            SingleInstance::handOff(path(), {QString(InvocationMessage::kMaxBytes, QLatin1Char('a'))}, 1000),
            HandOff::TooLong);
    }

    void handOffDelivers_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::newRow("no arguments") << QStringList();
        QTest::newRow("a link and more") << QStringList({"merovantv://abrir/midia_201", "--x", "y"});
        for (const QString& odd : oddArguments())
            QTest::newRow(qPrintable("odd " + QString::number(odd.size()))) << QStringList({odd});
    }
    void handOffDelivers() {
        QFETCH(QStringList, arguments);
        auto future = handOffLater(path(), arguments);
        QVERIFY(waitReady(future));
        QCOMPARE(future.get(), HandOff::Accepted);
        QCOMPARE(invocations(), QList<QStringList>({arguments}));
        QTRY_COMPARE(m_server->peers(), 0);
    }

    // Nothing listens: no socket, or a socket a killed client left. The next client listens there.
    void noClient() {
        QCOMPARE(SingleInstance::handOff(m_dir->filePath("none"), {"/canal_1"}, 1000), HandOff::NoClient);
        const QString stale = m_dir->filePath("stale");
        QVERIFY(makeStaleSocket(stale));
        QCOMPARE(SingleInstance::handOff(stale, {"/canal_1"}, 1000), HandOff::NoClient);
        InstanceServer next;
        QString error;
        QVERIFY2(next.listen(stale, &error), qPrintable(error));
        QSignalSpy invoked(&next, &InstanceServer::invoked);
        auto future = handOffLater(stale, {"/canal_2"});
        QVERIFY(waitReady(future));
        QCOMPARE(future.get(), HandOff::Accepted);
        QCOMPARE(invoked.count(), 1);
    }

    // A peer that sends anything but a message is dropped at once and the client goes on serving.
    void garbagePeerDropped_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("an HTTP request") << QByteArray("GET / HTTP/1.0\r\n\r\n");
        QByteArray noise(4096, '\0');
        for (int i = 0; i < noise.size(); ++i)
            noise[i] = char((i * 7919 + 13) % 251);
        QTest::newRow("noise") << noise;
        QTest::newRow("a huge count") << QByteArray("MRVI") + number(0x7fffffff);
        QTest::newRow("a huge length") << QByteArray("MRVI") + number(1) + number(0x7fffffff);
        QTest::newRow("bytes after a message") << InvocationMessage::encode({"/canal_1"}) + "tail";
    }
    void garbagePeerDropped() {
        QFETCH(QByteArray, bytes);
        auto peer = connectPeer();
        QVERIFY(peer);
        peer->write(bytes);
        QVERIFY(peer->waitForBytesWritten(5000));
        QTRY_COMPARE(peer->state(), QLocalSocket::UnconnectedState);
        QCOMPARE(m_invoked->count(), 0);
        QCOMPARE(m_server->peers(), 0);
        expectServing();
    }

    // A peer that never finishes is dropped when its deadline passes; meanwhile others are served.
    void silentPeerDroppedAtDeadline() {
        ManualTimeSource clock;
        TimeSource::setInstance(&clock);
        auto silent = connectPeer();
        auto halfway = connectPeer();
        QVERIFY(silent && halfway);
        halfway->write(InvocationMessage::encode({"/canal_1"}).left(9));
        QVERIFY(halfway->waitForBytesWritten(5000));
        QTRY_COMPARE(m_server->peers(), 2);
        expectServing();
        clock.advance(InstanceServer::kPeerDeadlineMs - 1);
        QTest::qWait(20);
        QCOMPARE(silent->state(), QLocalSocket::ConnectedState);
        clock.advance(1);
        QTRY_COMPARE(silent->state(), QLocalSocket::UnconnectedState);
        QTRY_COMPARE(halfway->state(), QLocalSocket::UnconnectedState);
        QCOMPARE(m_server->peers(), 0);
        QCOMPARE(m_invoked->count(), 1);
    }

    // Past kMaxPeers silent peers at once, a launch is still answered at once: the peer heard from
    // longest ago makes room, one that sent part of a message lately stays. No deadline passes here.
    void idlePeersMakeRoom() {
        ManualTimeSource clock;
        TimeSource::setInstance(&clock);
        std::vector<std::unique_ptr<QLocalSocket>> peers;
        for (int i = 0; i < InstanceServer::kMaxPeers; ++i) {
            peers.push_back(connectPeer());
            QVERIFY(peers.back());
            QTRY_COMPARE(m_server->peers(), i + 1);
        }
        peers.front()->write(InvocationMessage::encode({"/canal_1"}).left(9));
        QVERIFY(peers.front()->waitForBytesWritten(5000));
        QTest::qWait(20);
        auto launch = handOffLater(path(), {"/canal_2"}, 10000);
        QVERIFY(waitReady(launch, 15000));
        QCOMPARE(launch.get(), HandOff::Accepted);
        QCOMPARE(invocations(), QList<QStringList>({{"/canal_2"}}));
        QTRY_COMPARE(peers.at(1)->state(), QLocalSocket::UnconnectedState);
        QCOMPARE(peers.front()->state(), QLocalSocket::ConnectedState);
        QCOMPARE(peers.at(2)->state(), QLocalSocket::ConnectedState);
        QCOMPARE(m_server->peers(), InstanceServer::kMaxPeers - 1);
    }

    // Far more idle peers than the client reads and its queue of connections holds, none of them ever
    // timed out: every one gets in, and a launch behind them is answered.
    void launchAfterHundredsOfIdlePeers() {
        ManualTimeSource clock;
        TimeSource::setInstance(&clock);
        constexpr int kIdle = 600;
        std::vector<Descriptor> idle(kIdle);
        for (Descriptor& peer : idle)
            QVERIFY2(connectIdle(path(), &peer),
                     qPrintable(QStringLiteral("%1 idle peers got in").arg(&peer - idle.data())));
        QElapsedTimer took;
        took.start();
        auto launch = handOffLater(path(), {"/canal_1"}, 10000);
        QVERIFY(waitReady(launch, 15000));
        QCOMPARE(launch.get(), HandOff::Accepted);
        qInfo("a launch behind %d idle peers answered in %lld ms", kIdle, took.elapsed());
        QCOMPARE(m_invoked->count(), 1);
        QVERIFY(m_server->peers() <= InstanceServer::kMaxPeers);
    }

    // A hundred launches at once: each is answered, each invocation arrives whole.
    void burstOfLaunches() {
        std::vector<std::future<HandOff>> futures;
        for (int i = 0; i < 100; ++i)
            futures.push_back(handOffLater(path(), {QStringLiteral("merovantv://abrir/canal_%1").arg(i)}));
        for (auto& future : futures) {
            QVERIFY(waitReady(future));
            QCOMPARE(future.get(), HandOff::Accepted);
        }
        QCOMPARE(m_invoked->count(), 100);
        QSet<QString> links;
        for (const QStringList& arguments : invocations())
            links.insert(arguments.value(0));
        QCOMPARE(links.size(), 100);
        QTRY_COMPARE(m_server->peers(), 0);
    }

    // Whatever is at a data folder's socket path: a socket a killed client left is taken over; anything
    // else stops the launch with a message naming it, and stays as it was.
    void claimWithSomethingAtTheSocket_data() {
        QTest::addColumn<QString>("thing");
        QTest::addColumn<SingleInstance::Claim>("claim");
        QTest::newRow("a stale socket") << "socket" << SingleInstance::Claim::Primary;
        QTest::newRow("a folder") << "folder" << SingleInstance::Claim::Failed;
        QTest::newRow("a plain file") << "file" << SingleInstance::Claim::Failed;
        QTest::newRow("a pipe") << "pipe" << SingleInstance::Claim::Failed;
        QTest::newRow("a link to nowhere") << "dangling link" << SingleInstance::Claim::Failed;
        QTest::newRow("a link to a stale socket") << "socket link" << SingleInstance::Claim::Failed;
    }
    void claimWithSomethingAtTheSocket() {
        QFETCH(QString, thing);
        QFETCH(SingleInstance::Claim, claim);
        QTemporaryDir folder;
        SingleInstance launch(folder.path());
        const QString at = launch.socketPath();
        const QString target = m_dir->filePath("target");
        const auto removeIt = qScopeGuard([&] {
            if (!QDir().rmdir(at))
                QFile::remove(at);
        });
        QVERIFY(!QFileInfo::exists(at) && !QFileInfo(at).isSymLink());
        if (thing == "socket")
            QVERIFY(makeStaleSocket(at));
        else if (thing == "folder")
            QVERIFY(QDir().mkdir(at));
        else if (thing == "file")
            QVERIFY(QFile(at).open(QIODevice::WriteOnly));
        else if (thing == "pipe")
            QCOMPARE(::mkfifo(QFile::encodeName(at).constData(), 0600), 0);
        else if (thing == "dangling link")
            QVERIFY(QFile::link(target, at));
        else if (thing == "socket link")
            QVERIFY(makeStaleSocket(target) && QFile::link(target, at));

        QString error;
        QCOMPARE(launch.claim({"/canal_1"}, &error), claim);
        QObject owner;
        if (claim == SingleInstance::Claim::Primary) {
            QVERIFY2(launch.listen(&owner, &error), qPrintable(error));
            return;
        }
        QVERIFY2(error.contains(at) && error.contains("not a socket"), qPrintable(error));
        InstanceServer server;
        QVERIFY(!server.listen(at, &error));
        QVERIFY2(error.contains("not a socket"), qPrintable(error));
        QVERIFY(QFileInfo(at).isSymLink() || QFileInfo::exists(at));
        QCOMPARE(QFileInfo(at).isDir(), thing == "folder");
    }

    // A launch becomes the client when none runs for its folder, and hands over when one does; other
    // folders are other clients.
    void claimPerDataFolder() {
        QTemporaryDir folder;
        QTemporaryDir other;
        QCOMPARE(SingleInstance::socketPathFor(folder.path()),
                 SingleInstance::socketPathFor(folder.path() + "/."));
        QVERIFY(SingleInstance::socketPathFor(folder.path()) != SingleInstance::socketPathFor(other.path()));
        const QString link = other.filePath("link");
        QVERIFY(QFile::link(folder.path(), link));
        QCOMPARE(SingleInstance::socketPathFor(link), SingleInstance::socketPathFor(folder.path()));

        SingleInstance first(folder.path());
        QString error;
        QCOMPARE(first.claim({}, &error), SingleInstance::Claim::Primary);
        QObject owner;
        InstanceServer* server = first.listen(&owner, &error);
        QVERIFY2(server, qPrintable(error));
        QSignalSpy invoked(server, &InstanceServer::invoked);

        auto second = std::async(std::launch::async, [&folder] {
            QString why;
            return SingleInstance(folder.path()).claim({"merovantv://abrir/midia_201"}, &why);
        });
        QVERIFY(QTest::qWaitFor(
            [&] { return second.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }, 15000));
        QCOMPARE(second.get(), SingleInstance::Claim::HandedOver);
        QCOMPARE(invoked.count(), 1);
        QCOMPARE(invoked.first().at(0).toStringList(), QStringList({"merovantv://abrir/midia_201"}));

        SingleInstance elsewhere(other.path());
        QCOMPARE(elsewhere.claim({}, &error), SingleInstance::Claim::Primary);
    }

    // The desktop's link handler starts the client with no data folder of its own: with no client on
    // the default folder, its link goes to the client that took the user's links (one started on a
    // folder of its own, as scripts/run starts it), which keeps them while it runs. A launch without a
    // link, or given a folder, stays a client of its own.
    void linkToTheClientOnAnotherFolder() {
        QTemporaryDir runtime;
        const QByteArray previousRuntime = qgetenv("XDG_RUNTIME_DIR");
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime.path()));
        const auto restore = qScopeGuard([&] { qputenv("XDG_RUNTIME_DIR", previousRuntime); });
        QTemporaryDir running;
        QTemporaryDir defaults;
        SingleInstance first(running.path());
        QString error;
        QCOMPARE(first.claim({}, &error), SingleInstance::Claim::Primary);
        QObject owner;
        QVERIFY2(first.listen(&owner, &error), qPrintable(error));
        InstanceServer* links = first.listenForLinks(&owner);
        QVERIFY(links);
        QCOMPARE(links->path(), SingleInstance::linksSocketPath());
        QSignalSpy invoked(links, &InstanceServer::invoked);
        // A second client does not take the links over while the first one holds them.
        SingleInstance other(running.path() + "/other");
        QVERIFY(!other.listenForLinks(&owner));

        const auto launch = [&defaults](bool fallback, const QStringList& arguments) {
            return std::async(std::launch::async, [&defaults, fallback, arguments] {
                SingleInstance instance(defaults.path());
                instance.setLinkFallback(fallback);
                QString why;
                return instance.claim(arguments, &why);
            });
        };
        const auto finished = [](std::future<SingleInstance::Claim>& future) {
            return runUntil(
                [&] { return future.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }, 15000);
        };
        auto handler = launch(true, {"merovantv://abrir/midia_201"});
        QVERIFY(finished(handler));
        QCOMPARE(handler.get(), SingleInstance::Claim::HandedOver);
        QCOMPARE(invoked.count(), 1);
        QCOMPARE(invoked.first().at(0).toStringList(), QStringList({"merovantv://abrir/midia_201"}));

        auto plain = launch(true, {});
        QVERIFY(finished(plain));
        QCOMPARE(plain.get(), SingleInstance::Claim::Primary);
        auto ownFolder = launch(false, {"merovantv://abrir/midia_201"});
        QVERIFY(finished(ownFolder));
        QCOMPARE(ownFolder.get(), SingleInstance::Claim::Primary);
        QCOMPARE(invoked.count(), 1);
    }
};

QTEST_MAIN(TestSingleInstance)
#include "tst_singleinstance.moc"
