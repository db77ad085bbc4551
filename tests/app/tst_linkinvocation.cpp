// The link flow of Main on the manual clock, against a loopback peer that records the lookups: what a
// link names, the delay and its replacement, the record built from the reply, the player on top, the
// home screen's messages, and leaving a player that a link opened.
#include "Brivane.h"
#include "BuildConfig.h"
#include "CaptureServer.h"
#include "Main.h"
#include "communication/BackendCall.h"
#include "communication/BackendForm.h"
#include "communication/Zlib.h"
#include "platform/navigation/ScreenStack.h"
#include "platform/time/ManualTimeSource.h"
#include "util/DadosLocais.h"
#include "views/MainView.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

namespace {
using Behaviour = CaptureServer::Behaviour;

// Wraps body in the reply envelope and compresses it, the reverse of what fieldsOf does to a
// request. The body goes in unescaped, so it can carry item markup as well as plain text; an empty
// one still gives a well-formed reply, <r><body></body></r>.
QByteArray reply(const QString& body) {
    return Zlib::compress(QStringLiteral("<r><body>%1</body></r>").arg(body).toUtf8());
}
// This record has id_transmissao_aovivo and MIDIA_7 does not; lookupOpensPlayer relies on that
// difference when it compares has("id_transmissao_aovivo") with isCanal.
const QString CANAL_42 = QStringLiteral(
    "<item cd_canal=\"42\" descricao=\"Canal 42\" mensagem=\"Ao vivo\" cd_arquivo_logo=\"3101\" "
    "id_transmissao_aovivo=\"S\"/>");
// The accented description shows that text outside ASCII survives the way through UTF-8,
// compression and the XML reading.
const QString MIDIA_7 = QStringLiteral(
    "<item cd_midia=\"7\" descricao=\"Mídia 7\" mensagem=\"Gravada\" cd_arquivo_logo=\"3201\"/>");

// A screen that counts the stack's stop requests, as the player screen kills its player on them.
class StopProbe : public ScreenController {
public:
    // Counts from construction on. The cases build the probe after setStack, so stop requests made
    // while arranging the stack are not counted.
    int stops = 0;

protected:
    void onStopRequested() override { ++stops; }
};
} // namespace

// QtTest runs init and cleanup around each case and each data row. That matters here, because
// Main, Brivane, BackendCall, TimeSource and the screen stack hold static state that would
// otherwise pass from one case to the next. Delays run on the manual clock while the network runs
// in real time, so a case advances the clock to start a lookup and then waits for the peer to see
// it.
class TestLinkInvocation : public QObject {
    Q_OBJECT

    std::unique_ptr<CaptureServer> m_server;
    // Owned here, while TimeSource is given only the raw pointer; it must stay alive until cleanup
    // has detached it.
    std::unique_ptr<ManualTimeSource> m_clock;
    std::unique_ptr<QTemporaryDir> m_store;

    static ScreenStack* stack() { return ScreenStack::instance(); }
    // Waits in real time, up to 10 s, without moving the manual clock. It is satisfied by count or
    // more requests, so cases that allow no extra lookup also compare the exact size afterwards.
    bool waitForRequests(int count) {
        return QTest::qWaitFor([&] { return m_server->requests.size() >= count; }, 10000);
    }
    // Lets answers and other network work run without moving the clock.
    static void settle() { QTest::qWait(30); }
    // request counts from 0 and must have arrived already, as at() does not accept an index past
    // the end; call waitForRequests first. A body that does not decompress is decoded as an empty
    // one.
    BackendForm::Fields fieldsOf(int request) const {
        return BackendForm::decode(
            Zlib::decompress(m_server->requests.at(request).body).value_or(QByteArray()));
    }
    // Returns the first match. The marker for a missing field keeps "not sent" apart from "sent
    // empty", which a plain empty string would not.
    static QString field(const BackendForm::Fields& fields, const QString& name) {
        for (const auto& [key, value] : fields)
            if (key == name)
                return value;
        return QStringLiteral("<absent>");
    }
    // The first name becomes the bottom of the stack and the rest are pushed in order, so the last
    // one ends on top. names must hold at least one entry.
    void setStack(const QStringList& names) {
        stack()->setFirst(names.first());
        for (qsizetype i = 1; i < names.size(); ++i)
            stack()->push(names.at(i));
    }
    // The lookup of a link, answered with body once it is sent.
    void answerLookup(const QString& link, const QString& body) {
        // Counted before the link, so that the helper also works in a case that has already made
        // lookups.
        const int before = int(m_server->requests.size());
        // Queued before the link is invoked: the peer's default is Hold, so the answer has to be
        // in place when the request arrives.
        m_server->queue(Behaviour::Answer, reply(body));
        Main::onInvoke({link});
        m_clock->advance(Main::kLinkDelayMs);
        // A failed check here returns from this helper only and the calling case goes on, so a
        // caller that needs the result checks it again.
        QVERIFY(waitForRequests(before + 1));
        settle();
    }

private slots:
    void init() {
        m_server = std::make_unique<CaptureServer>();
        // Only answers that a case queues are given.
        m_server->setDefault(Behaviour::Hold);
        m_clock = std::make_unique<ManualTimeSource>();
        // Installed before startUp and before any link, so that the delays are measured on the
        // clock the case advances.
        TimeSource::setInstance(m_clock.get());
        m_store = std::make_unique<QTemporaryDir>();
        // A fresh folder for each case keeps locally saved data from reaching the next one.
        DadosLocais::setDirectory(m_store->path());
        // Comes before startUp, which sets Brivane::urlApp; the other order could undo what
        // startUp has set.
        Brivane::reset();
        Main::startUp({m_server->url(), QStringLiteral("http://127.0.0.1:1")});
        // Accepts any screen name, so the cases can stack screens purely by name.
        stack()->setScreenResolver([](const QString&) { return true; });
        stack()->setFirst(Main::FIRST_SCREEN);
    }
    // The start-up aims every backend call at the backend given, or at the build's address.
    void startUpAimsTheBackendCalls() {
        QCOMPARE(BackendCall::url, m_server->url());
        QCOMPARE(BackendCall::subPackage, QStringLiteral("mobile"));
        QCOMPARE(Brivane::urlApp, QStringLiteral("http://127.0.0.1:1"));
        // Cleared so that the second check proves startUp sets it again, rather than finding the
        // value left by init.
        BackendCall::subPackage.clear();
        // With no arguments both addresses fall back to the build's own.
        Main::startUp({});
        QCOMPARE(BackendCall::url, QString::fromLatin1(BuildConfig::backendUrl));
        QCOMPARE(BackendCall::subPackage, QStringLiteral("mobile"));
        QCOMPARE(Brivane::urlApp, QString::fromLatin1(BuildConfig::siteUrl));
        // Aims the calls at the loopback peer again, so the build's address is not left in the
        // static settings.
        Main::startUp({m_server->url(), QStringLiteral("http://127.0.0.1:1")});
    }
    void cleanup() {
        // Whatever is still pending belongs to this case only.
        Main::onInvoke({QStringLiteral("/canal_0")});
        // The link just sent replaced any older one, and a reply still under way for that one is
        // dropped. Clearing the value as well leaves nothing to look up when the delay ends on the
        // next line.
        Brivane::argumentosBrowser.reset();
        m_clock->advance(Main::kLinkDelayMs);
        // TimeSource has to let go of the clock before the clock is destroyed.
        TimeSource::setInstance(nullptr);
        m_clock.reset();
        m_server.reset();
    }

    // The rows fix the rule: a slash, then canal_ or midia_ in lower case, then at least one ASCII
    // digit. The first complete match in the text wins, whichever kind it is, and the item ends at
    // the first character that is not such a digit.
    void itemDoLink_data() {
        QTest::addColumn<QString>("argument");
        QTest::addColumn<QString>("item"); // "" = none
        QTest::newRow("channel link") << "merovantv://abrir/canal_101"
                                      << "canal_101";
        QTest::newRow("medium link") << "merovantv://abrir/midia_201"
                                     << "midia_201";
        QTest::newRow("medium before channel") << "x/midia_12/canal_5"
                                               << "midia_12";
        QTest::newRow("channel before medium") << "/canal_5 /midia_12"
                                               << "canal_5";
        QTest::newRow("no digits") << "merovantv://abrir/canal_"
                                   << "";
        // A prefix without digits does not end the search; the later /midia_3 is still found.
        QTest::newRow("no digits, then a medium") << "/canal_/midia_3"
                                                  << "midia_3";
        QTest::newRow("letters after the digits") << "/canal_12abc"
                                                  << "canal_12";
        QTest::newRow("no slash") << "canal_5"
                                  << "";
        QTest::newRow("upper case") << "/CANAL_5"
                                    << "";
        QTest::newRow("sign") << "/midia_-1"
                              << "";
        QTest::newRow("other digits") << QString::fromUtf8("/canal_\u0663\u0664") << "";
        // The code is kept as text and never turned into a number here, so its length cannot
        // overflow anything.
        QTest::newRow("beyond 32 bits") << "/canal_99999999999999999999"
                                        << "canal_99999999999999999999";
        QTest::newRow("control characters")
            << QString::fromLatin1("\x01\x1b[2J\t/canal_9\n\x7f") << "canal_9";
        // Bytes that are not UTF-8 become replacement characters, which end the digits like any
        // other character: midia_3 and no more.
        QTest::newRow("invalid UTF-8") << QString::fromUtf8("\xff\xfe\xc3/midia_3\xc0") << "midia_3";
        QTest::newRow("10 000 characters") << QString(9990, QLatin1Char('a')) + "/canal_7"
                                           << "canal_7";
        QTest::newRow("10 000 digits")
            << "/canal_" + QString(10000, QLatin1Char('1')) << "canal_" + QString(10000, QLatin1Char('1'));
        QTest::newRow("empty") << ""
                               << "";
    }
    void itemDoLink() {
        QFETCH(QString, argument);
        QFETCH(QString, item);
        // An empty optional is compared as an empty string, which is how the rows write "none".
        QCOMPARE(Main::itemDoLink(argument).value_or(QString()), item);
    }

    // An empty argument list is an ordinary launch and leaves even a player on top alone. A list
    // holding one empty string is different: invocationStopsPlayerOnTop has a row in which that
    // stops the player.
    void ordinaryLaunchChangesNothing() {
        setStack({"MainView", "CanalMidia", "Player"});
        QSignalSpy stops(stack(), &ScreenStack::stopRequested);
        Main::onInvoke({});
        // Twice the delay, so that a lookup started by mistake would have gone out by now.
        m_clock->advance(2 * Main::kLinkDelayMs);
        settle();
        QVERIFY(!Brivane::argumentosBrowser.has_value());
        QCOMPARE(stack()->names(), QStringList({"MainView", "CanalMidia", "Player"}));
        QCOMPARE(stops.count(), 0);
        QCOMPARE(m_server->requests.size(), 0);
    }

    // The lookup goes out 500 ms after the link, with the identity and the code; the reply's item
    // becomes the selected record and the player opens past the catalogue.
    void lookupOpensPlayer_data() {
        QTest::addColumn<QString>("link");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("other");
        QTest::addColumn<QString>("body");
        QTest::addColumn<bool>("isCanal");
        QTest::newRow("channel") << "merovantv://abrir/canal_42"
                                 << "cd_canal"
                                 << "cd_midia" << CANAL_42 << true;
        QTest::newRow("medium") << "merovantv://abrir/midia_7"
                                << "cd_midia"
                                << "cd_canal" << MIDIA_7 << false;
    }
    void lookupOpensPlayer() {
        QFETCH(QString, link);
        QFETCH(QString, field);
        QFETCH(QString, other);
        QFETCH(QString, body);
        QFETCH(bool, isCanal);
        // Set after init has reset Brivane, so the request can be checked for carrying exactly
        // this identity.
        Brivane::usuario = QStringLiteral("demo");
        Brivane::senha = QStringLiteral("fe01ce2a7fbac8fafaed7c982a04e229");
        m_server->queue(Behaviour::Answer, reply(body));
        setStack({"MainView", "Configuracao"});

        // The second argument also names a channel; only the first may count.
        Main::onInvoke({link, QStringLiteral("ignored/canal_1")});
        const QString item = link.section(QLatin1Char('/'), -1);
        QCOMPARE(Brivane::argumentosBrowser.value_or(QString()), item);
        // The home screen comes back to wait for the link.
        QCOMPARE(stack()->names(), QStringList({"MainView"}));
        // Stops 1 ms short of the delay to show that nothing is sent early; the single millisecond
        // further down then releases the lookup.
        m_clock->advance(Main::kLinkDelayMs - 1);
        settle();
        QCOMPARE(m_server->requests.size(), 0);
        m_clock->advance(1);
        QVERIFY(waitForRequests(1));

        const CaptureServer::Request& request = m_server->requests.first();
        QCOMPARE(request.header("Backend-Action"), QByteArray("selectCanalMidiaBrowser"));
        const BackendForm::Fields fields = fieldsOf(0);
        // Both prefixes, canal_ and midia_, have six characters, so mid(6) leaves the code:
        // canal_42 gives 42. The this-> is needed because the fetched variable field hides the
        // method of that name.
        QCOMPARE(this->field(fields, field), item.mid(6));
        // The request names one kind only; the other field is left out, not sent empty.
        QCOMPARE(this->field(fields, other), QStringLiteral("<absent>"));
        QCOMPARE(this->field(fields, "cd_dominio"), QStringLiteral("<absent>"));
        QCOMPARE(this->field(fields, "versaoMobile"), Brivane::versaoMobile);
        QCOMPARE(this->field(fields, "cd_idioma_preferencia"), QStringLiteral("1"));
        QCOMPARE(this->field(fields, "usuario"), QStringLiteral("demo"));
        QCOMPARE(this->field(fields, "senha"), Brivane::senha);

        // The reply comes over the network in real time, so the player is waited for.
        QTRY_COMPARE(stack()->topName(), Main::PLAYER_SCREEN);
        QCOMPARE(stack()->names(), QStringList({"MainView", "Player"}));
        const RecordPtr record = Brivane::canalMidiaSelecionado;
        QVERIFY(record);
        QCOMPARE(record->isCanal(), isCanal);
        QCOMPARE(record->value(field), item.mid(6));
        QVERIFY(!record->has(other));
        QCOMPARE(record->value("descricao"),
                 isCanal ? QStringLiteral("Canal 42") : QStringLiteral("Mídia 7"));
        QCOMPARE(record->has("id_transmissao_aovivo"), isCanal);
        QVERIFY(!record->icone.isEmpty());
        QCOMPARE(record->xml.tagName(), QStringLiteral("item"));
        QCOMPARE(record->xml.attribute(field), item.mid(6));
        // The value outlives the opening of the player. It is what later marks that player as
        // opened by a link, so that leaving it ends the application.
        QCOMPARE(Brivane::argumentosBrowser.value_or(QString()), item);
    }

    // Any invocation while the player is on top stops it and goes home, even one that names nothing;
    // that player's removal does not end the application.
    void invocationStopsPlayerOnTop_data() {
        QTest::addColumn<QString>("argument");
        QTest::addColumn<QString>("argumentosBrowser");
        QTest::newRow("names nothing") << "https://example.com/"
                                       << "canal_1";
        QTest::newRow("empty") << ""
                               << "canal_1";
        QTest::newRow("a new link") << "merovantv://abrir/midia_201"
                                    << "midia_201";
    }
    // The value set first makes the player look opened by a link, so an ordinary pop would end the
    // application, as leavingLinkPlayerEndsApplication shows. An invocation must take the same
    // player away without that exit. If it names nothing, the old canal_1 stays; a new link
    // overwrites it.
    void invocationStopsPlayerOnTop() {
        QFETCH(QString, argument);
        QFETCH(QString, argumentosBrowser);
        Brivane::argumentosBrowser = QStringLiteral("canal_1"); // the player was opened by a link
        setStack({"MainView", "CanalMidia", "Player"});
        StopProbe player;
        QSignalSpy exits(stack(), &ScreenStack::exitRequested);
        Main::onInvoke({argument});
        QCOMPARE(player.stops, 1);
        QCOMPARE(stack()->names(), QStringList({"MainView"}));
        QCOMPARE(exits.count(), 0);
        QCOMPARE(Brivane::argumentosBrowser.value_or(QString()), argumentosBrowser);
    }
    // The counterpart of invocationStopsPlayerOnTop: without a player on top, an argument that
    // names nothing neither stops nor removes a screen.
    void invocationLeavesOtherScreens() {
        setStack({"MainView", "CanalMidia"});
        StopProbe screen;
        Main::onInvoke({QStringLiteral("nada")});
        QCOMPARE(screen.stops, 0);
        QCOMPARE(stack()->names(), QStringList({"MainView", "CanalMidia"}));
        QVERIFY(!Brivane::argumentosBrowser.has_value());
    }

    // A newer link within the delay replaces the older: one lookup, for the newer.
    void newerLinkReplacesOlder() {
        m_server->queue(Behaviour::Answer, reply(MIDIA_7));
        Main::onInvoke({QStringLiteral("merovantv://abrir/canal_42")});
        // The links come at 0 and 200 ms, so their delays end at 500 and 700 ms. The lookup goes
        // out at 500 with the newer link, and the end at 700 must not send a second one.
        m_clock->advance(200);
        Main::onInvoke({QStringLiteral("merovantv://abrir/midia_7")});
        m_clock->advance(300); // the first delay ends: the lookup names the newer link
        QVERIFY(waitForRequests(1));
        QCOMPARE(field(fieldsOf(0), "cd_midia"), QStringLiteral("7"));
        QCOMPARE(field(fieldsOf(0), "cd_canal"), QStringLiteral("<absent>"));
        QTRY_COMPARE(stack()->topName(), Main::PLAYER_SCREEN);
        m_clock->advance(200); // the second delay ends
        settle();
        QCOMPARE(m_server->requests.size(), 1);
        QCOMPARE(stack()->names(), QStringList({"MainView", "Player"}));
        QCOMPARE(Brivane::canalMidiaSelecionado->value("cd_midia"), QStringLiteral("7"));
    }

    // A link that comes after the lookup went out: the older reply is dropped, the newer one counts.
    void replyOfReplacedLinkDropped() {
        // Answers are used in the order queued: the channel for the first lookup, the medium for
        // the second.
        m_server->queue(Behaviour::Answer, reply(CANAL_42));
        m_server->queue(Behaviour::Answer, reply(MIDIA_7));
        Main::onInvoke({QStringLiteral("/canal_42")});
        m_clock->advance(Main::kLinkDelayMs);
        // Sent right after the delay has ended and before the case waits on the network, so the
        // first lookup is under way but its reply has not been handled.
        Main::onInvoke({QStringLiteral("/midia_7")});
        QVERIFY(waitForRequests(1));
        settle();
        // The channel's answer has had time to arrive, yet no player opened: a reply counts only
        // while its link is still the current one.
        QCOMPARE(stack()->names(), QStringList({"MainView"}));
        m_clock->advance(Main::kLinkDelayMs);
        QVERIFY(waitForRequests(2));
        QTRY_COMPARE(stack()->topName(), Main::PLAYER_SCREEN);
        QCOMPARE(stack()->names(), QStringList({"MainView", "Player"}));
        QCOMPARE(Brivane::canalMidiaSelecionado->value("cd_midia"), QStringLiteral("7"));
    }

    // A hundred links in a burst: one lookup, for the last, and one player.
    void burstOfInvocations() {
        m_server->queue(Behaviour::Answer, reply(CANAL_42));
        // Starts with a player on top, which the first link removes; the player found at the end
        // is the one opened by the reply.
        setStack({"MainView", "Player"});
        for (int i = 0; i < 100; ++i) {
            Main::onInvoke({QStringLiteral("merovantv://abrir/canal_%1").arg(i)});
            // A hundred steps of 3 ms make 300 ms, less than one delay, so no lookup can go out
            // during the loop. The last link comes at 297 ms, before the first delay ends at 500,
            // which is why the lookup names 99.
            m_clock->advance(3);
        }
        m_clock->advance(2 * Main::kLinkDelayMs);
        QVERIFY(waitForRequests(1));
        // The queued answer describes channel 42 whatever is asked, so the link that won can be
        // told only from the request.
        QCOMPARE(field(fieldsOf(0), "cd_canal"), QStringLiteral("99"));
        QTRY_COMPARE(stack()->names(), QStringList({"MainView", "Player"}));
        settle();
        QCOMPARE(m_server->requests.size(), 1);
    }

    // Not found, not allowed or failed: argumentosBrowser goes, nothing opens.
    void lookupFindsNothing_data() {
        QTest::addColumn<int>("behaviour");
        QTest::addColumn<QByteArray>("answer");
        QTest::newRow("empty body") << int(Behaviour::Answer) << reply("");
        QTest::newRow("text without an item") << int(Behaviour::Answer) << reply("nada");
        // A readable reply that carries an error attribute and an empty body, unlike the next row,
        // which cannot even be decompressed.
        QTest::newRow("error reply") << int(Behaviour::Answer)
                                     << Zlib::compress(
                                            "<r error=\"3\"><message>Sem permissão.</message><body/></r>");
        QTest::newRow("undecodable reply") << int(Behaviour::Answer) << QByteArray("garbage");
        QTest::newRow("connection dropped") << int(Behaviour::Close) << QByteArray();
    }
    void lookupFindsNothing() {
        QFETCH(int, behaviour);
        QFETCH(QByteArray, answer);
        // A single try lets the failing rows end after one request instead of repeating it. The
        // setting is static, so it is put back at the end for the cases that follow.
        BackendCall::defaults.requestTries = 1;
        m_server->queue(Behaviour(behaviour), answer);
        Main::onInvoke({QStringLiteral("merovantv://abrir/canal_999")});
        m_clock->advance(Main::kLinkDelayMs);
        QVERIFY(waitForRequests(1));
        // Clearing the value is how the end of a fruitless lookup shows, and it happens only once
        // the reply or the failure has been handled.
        QTRY_VERIFY(!Brivane::argumentosBrowser.has_value());
        QCOMPARE(stack()->names(), QStringList({"MainView"}));
        BackendCall::defaults = BackendCall::Settings();
    }

    // The home screen waits for the link, then says it found nothing, 5 s after it was shown.
    void homeScreenWaitsThenSaysNotFound() {
        m_server->queue(Behaviour::Answer, reply(""));
        Main::onInvoke({QStringLiteral("merovantv://abrir/canal_999")});
        MainView home;
        // Activated after the link, so the screen finds argumentosBrowser set and waits instead of
        // loading its usual content.
        home.activate();
        QCOMPARE(home.lb_error(), QStringLiteral("Aguarde o carregamento"));
        QVERIFY(home.bi_busy());
        m_clock->advance(Main::kLinkDelayMs);
        QVERIFY(waitForRequests(1));
        QTRY_VERIFY(!Brivane::argumentosBrowser.has_value());
        // The lookup has already failed, but the message keeps to its own deadline. The clock
        // stood at 500 ms, and 5000 - 500 - 1 = 4499 more brings it to 4999; the last millisecond
        // makes the text change.
        m_clock->advance(MainView::kLinkWaitMs - Main::kLinkDelayMs - 1);
        QCOMPARE(home.lb_error(), QStringLiteral("Aguarde o carregamento"));
        QVERIFY(home.bi_busy());
        m_clock->advance(1);
        QCOMPARE(home.lb_error(), QStringLiteral("Conteúdo não encontrado ou sem permissão."));
        QVERIFY(!home.bi_busy());
        // No favourites were asked for while the link was handled.
        QCOMPARE(m_server->requests.size(), 1);
    }

    // Leaving the player that a link opened ends the application; one opened from the catalogue
    // does not, nor does leaving another screen.
    void leavingLinkPlayerEndsApplication() {
        answerLookup(QStringLiteral("merovantv://abrir/canal_42"), CANAL_42);
        // Checked here because a failure inside answerLookup would not stop this case.
        QCOMPARE(stack()->topName(), Main::PLAYER_SCREEN);
        QSignalSpy exits(stack(), &ScreenStack::exitRequested);
        stack()->pop();
        QCOMPARE(exits.count(), 1);
    }
    void leavingOtherPlayersKeepsApplication() {
        Main::onInvoke({});
        QSignalSpy exits(stack(), &ScreenStack::exitRequested);
        setStack({"MainView", "CanalMidia", "Player"});
        stack()->pop(); // a player opened from the catalogue
        QCOMPARE(exits.count(), 0);

        // The fruitless lookup clears argumentosBrowser, so the player stacked next counts as an
        // ordinary one.
        answerLookup(QStringLiteral("/canal_999"), ""); // a link that found nothing
        setStack({"MainView", "CanalMidia", "Player"});
        // Leaves the player together with the catalogue below it, to cover the way out that skips
        // several screens at once.
        stack()->popToFirst();
        QCOMPARE(exits.count(), 0);

        // The value alone is not enough: the screen being left here is not the player, so the
        // application goes on.
        Brivane::argumentosBrowser = QStringLiteral("canal_42");
        setStack({"MainView", "Pesquisa"});
        stack()->pop();
        QCOMPARE(exits.count(), 0);
    }
};

// Supplies main() with an application object, whose event loop the network and the waits need. The
// moc include after it is required because the Q_OBJECT class is declared in this source file and
// not in a header.
QTEST_MAIN(TestLinkInvocation)
#include "tst_linkinvocation.moc"
