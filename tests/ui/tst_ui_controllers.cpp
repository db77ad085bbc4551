/*
 * Exercises view controllers and helpers directly: colour text, access counts, programme rows, the
 * QML module and the player screen. The table-driven slots take their rows from the matching _data
 * slot, and the XML cases go through one parsing helper. The player test instead works on
 * process-wide state, the screen stack, the device and the selected record, so it sets these up
 * itself and calls the screen's steps in a fixed order.
 */
#include "Brivane.h"
#include "CatalogueRecord.h"
#include "platform/device/Device.h"
#include "platform/navigation/ScreenStack.h"
#include "platform/video/VideoStream.h"
#include "platform/video/VideoSurface.h"
#include "views/CanalMidia.h"
#include "views/ColorText.h"
#include "views/InfoCanal.h"
#include "views/Player.h"
#include "views/ScreenRegistry.h"

#include <QDomDocument>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QtTest>

namespace {
// A QDomElement does not keep its document's tree alive, so each document is stored for the life
// of the process. Malformed XML is not reported: the result is then whatever root the failed parse
// leaves, possibly a null element.
QDomElement element(const QString& xml) {
    static QList<QDomDocument> documents; // the elements outlive the call
    documents.append(QDomDocument());
    documents.last().setContent(xml);
    return documents.last().documentElement();
}
} // namespace

// The screens' rules that need no window and no service.
class TestUiControllers : public QObject {
    Q_OBJECT

private slots:
    void colorText_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QColor>("colour");
        QTest::addColumn<int>("number");
        // Values are streamed in the order of the columns, and the types named in QFETCH must
        // match those given to addColumn.
        QTest::newRow("0x") << "0x1a2b3c" << QColor("#1a2b3c") << 0x1a2b3c;
        // A hash form yields a colour but no number, so a 0 from toNumber does not mean that the
        // text was unreadable.
        QTest::newRow("hash") << "#E50000" << QColor("#e50000") << 0;
        QTest::newRow("short hash") << "#fff" << QColor("#ffffff") << 0;
        // Decimal text is read as a packed RGB value: 255 is 0x0000ff, pure blue.
        QTest::newRow("decimal") << "255" << QColor("#0000ff") << 255;
        // QColor() is an invalid colour, distinct from black; unreadable text must give it
        // together with the number 0.
        QTest::newRow("empty") << "" << QColor() << 0;
        QTest::newRow("a word") << "azul" << QColor() << 0;
        QTest::newRow("bad hash") << "#12" << QColor() << 0;
        QTest::newRow("bad hex") << "0xzz" << QColor() << 0;
    }
    void colorText() {
        QFETCH(QString, text);
        QFETCH(QColor, colour);
        QFETCH(int, number);
        QCOMPARE(ColorText::parse(text), colour);
        QCOMPARE(ColorText::toNumber(text), number);
    }

    void textoAcessos_data() {
        QTest::addColumn<QString>("xml");
        QTest::addColumn<QString>("text");
        // The total is passed through as text, so the separator in "1.234" survives.
        QTest::newRow("both") << "<p quantidade_acesso_total=\"1.234\" quantidade_acesso_momento=\"7\"/>"
                              << "Total de acessos: 1.234 e agora: 7";
        // A current count of "0" drops the "e agora" part just as a missing attribute does.
        QTest::newRow("now 0") << "<p quantidade_acesso_total=\"10\" quantidade_acesso_momento=\"0\"/>"
                               << "Total de acessos: 10";
        QTest::newRow("no now") << "<p quantidade_acesso_total=\"10\"/>"
                                << "Total de acessos: 10";
        QTest::newRow("nothing") << "<p/>"
                                 << "Total de acessos: ";
    }
    void textoAcessos() {
        QFETCH(QString, xml);
        QFETCH(QString, text);
        QCOMPARE(CanalMidia::textoAcessos(element(xml)), text);
        // A null element must give the same text as an element without attributes.
        QCOMPARE(CanalMidia::textoAcessos(QDomElement()), QStringLiteral("Total de acessos: "));
    }

    void programa_data() {
        QTest::addColumn<QString>("xml");
        QTest::addColumn<QString>("hora");
        QTest::addColumn<QString>("descricao");
        QTest::addColumn<bool>("aoVivo");
        QTest::newRow("live")
            << "<atual descricao=\"Jornal\" data_inicio=\"23/12/2025 14:05:00\" id_reproducao=\"V\"/>"
            << "14:05"
            << "Jornal" << true;
        QTest::newRow("recorded")
            << "<proximo descricao=\"Filme\" data_inicio=\"23/12/2025 09:30:00\" id_reproducao=\"G\"/>"
            << "09:30"
            << "Filme" << false;
        // An unreadable date costs only the hour, which falls back to "--"; the description is
        // still taken from the element.
        QTest::newRow("bad date") << "<proximo descricao=\"Filme\" data_inicio=\"ontem\"/>"
                                  << "--"
                                  << "Filme" << false;
        // Without a description the whole fallback row is used: the valid 09:30 and the "V" that
        // marks the live row above are both ignored.
        QTest::newRow("no description") << "<atual data_inicio=\"23/12/2025 09:30:00\" id_reproducao=\"V\"/>"
                                        << "--"
                                        << "(Sem transmissão)" << false;
    }
    void programa() {
        QFETCH(QString, xml);
        QFETCH(QString, hora);
        QFETCH(QString, descricao);
        QFETCH(bool, aoVivo);
        const QVariantMap row =
            InfoCanal::programa(element(xml), InfoCanal::row("--", "(Sem transmissão)", false));
        QCOMPARE(row.value("hora").toString(), hora);
        QCOMPARE(row.value("descricao").toString(), descricao);
        QCOMPARE(row.value("aoVivo").toBool(), aoVivo);
        QVERIFY(row.value("visivel").toBool());
    }

    // The screens' QML reaches the video surface and the screens' pages through the views' module.
    void qmlTypesOfTheViews() {
        QQmlEngine engine;
        engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
        QQmlComponent component(&engine);
        component.setData("import QtQuick\nimport MerovanTV.Views\n"
                          "VideoSurface { property url page: ScreenRegistry.pageUrl(\"MainView\") }",
                          QUrl(QStringLiteral("qrc:/tst_ui_controllers.qml")));
        // The caller owns the created object. Being declared after the engine, it is destroyed
        // before it.
        std::unique_ptr<QObject> object(component.create());
        QVERIFY2(object, qPrintable(component.errorString()));
        auto* surface = qobject_cast<VideoSurface*>(object.get());
        QVERIFY(surface);
        // The QML sets no width, so 320 comes from the type itself.
        QCOMPARE(surface->width(), 320.0);
        QCOMPARE(surface->property("stream").value<QObject*>(), nullptr);
        const QUrl page = object->property("page").toUrl();
        QCOMPARE(page, ScreenRegistry::url(QStringLiteral("MainView")));
        // QFile wants a resource as ":/path" while the URL reads "qrc:/path"; path() drops the
        // scheme and the colon is put back.
        QVERIFY(QFile::exists(QLatin1Char(':') + page.path()));
    }

    // The player screen's rules on the stack, without a window: the display turns before the player is
    // made, "backClick" leaves only while active, and leaving gives the display back also when there was
    // nothing to play.
    void playerScreen_data() {
        QTest::addColumn<QString>("cd_canal");
        QTest::addColumn<bool>("makesPlayer");
        QTest::newRow("a channel") << "101" << true;
        QTest::newRow("nothing selected") << QString() << false;
    }
    void playerScreen() {
        QFETCH(QString, cd_canal);
        QFETCH(bool, makesPlayer);
        ScreenRegistry::install();
        ScreenStack* stack = ScreenStack::instance();
        Device* device = Device::instance();
        device->setScreenSizeOverride(Device::kPortraitSize); // a phone's display, which the screen takes
        QVERIFY(stack->setFirst(QStringLiteral("MainView")));
        // The selection is static and outlives a row; without the reset, "nothing selected" would
        // still find channel 101.
        Brivane::canalMidiaSelecionado.reset();
        if (!cd_canal.isEmpty()) {
            Brivane::canalMidiaSelecionado = std::make_shared<CatalogueRecord>();
            Brivane::canalMidiaSelecionado->set(QStringLiteral("cd_canal"), cd_canal);
        }
        // This puts the stack at depth 2, but the controller under test is the local one below,
        // driven by hand through build, activate and removing.
        QVERIFY(Player::open());
        Player screen;
        screen.build();
        // A backClick before the screen is active stays where it is.
        screen.player_backClick();
        QCOMPARE(stack->depth(), 2);

        // Starts true so that the check also fails if the orientation signal never comes.
        bool playerBeforeTurn = true;
        // Ends the connection when the test returns, since the device outlives the locals the
        // lambda captures by reference.
        QObject context;
        connect(device, &Device::orientationChanged, &context,
                [&] { playerBeforeTurn = screen.videoPlayer() != nullptr; });
        screen.activate();
        QVERIFY(!playerBeforeTurn);
        QCOMPARE(device->orientation(), Device::RotatedRight);
        QVERIFY(device->fullScreen());
        QCOMPARE(screen.videoPlayer() != nullptr, makesPlayer);
        QCOMPARE(screen.lb_error(), makesPlayer ? QString() : Player::NOTHING_SELECTED);

        // Now active, the same call pops the entry. The display is given back in removing, which
        // has to be called here for the local controller.
        screen.player_backClick();
        QCOMPARE(stack->names(), QStringList{QStringLiteral("MainView")});
        screen.removing(); // the page leaves the top
        QVERIFY(!screen.videoPlayer());
        QCOMPARE(device->orientation(), Device::Portrait);
        QVERIFY(!device->fullScreen());
    }
};

// A Q_OBJECT class defined in a .cpp file needs its generated moc code included at the end of that
// same file.
QTEST_MAIN(TestUiControllers)
#include "tst_ui_controllers.moc"
