#include "platform/device/BackKeyEvent.h"
#include "platform/device/Device.h"
#include "platform/device/SwipeRecognizer.h"
#include "platform/navigation/ScreenStack.h"

#include <QPointer>
#include <QSignalSpy>
#include <QtTest>
#include <memory>

class TestNavigation : public QObject {
    Q_OBJECT

    static ScreenStack::ScreenResolver known(QStringList names) {
        return [names](const QString& name) { return names.contains(name); };
    }

private slots:
    // The stack keeps each entry's data; pops return to the entry below, which the host rebuilds.
    void pushPop() {
        ScreenStack stack;
        stack.setScreenResolver(known({"MainView", "Pesquisa", "CanalMidia"}));
        QSignalSpy changed(&stack, &ScreenStack::topChanged);
        QVERIFY(stack.setFirst("MainView"));
        QVERIFY(stack.push("Pesquisa", {{"autoSearch", true}}));
        QVERIFY(stack.push("CanalMidia", {}, ScreenStack::Zoom));
        QCOMPARE(stack.names(), QStringList({"MainView", "Pesquisa", "CanalMidia"}));
        QCOMPARE(changed.last().at(0).value<ScreenStack::Operation>(), ScreenStack::Push);
        QCOMPARE(changed.last().at(1).value<ScreenStack::Transition>(), ScreenStack::Zoom);
        stack.pop(ScreenStack::Zoom);
        QCOMPARE(stack.topName(), QStringLiteral("Pesquisa"));
        QCOMPARE(stack.topData().value("autoSearch").toBool(), true);
        QCOMPARE(changed.last().at(0).value<ScreenStack::Operation>(), ScreenStack::Pop);
        stack.push("CanalMidia");
        stack.popToFirst();
        QCOMPARE(stack.names(), QStringList({"MainView"}));
        QCOMPARE(changed.size(), 6);
    }

    // Every entry taken off is told, top first, before the new top is shown; a pop at the first screen
    // takes nothing off.
    void removedEntries() {
        ScreenStack stack;
        stack.setScreenResolver(known({"MainView", "Pesquisa", "CanalMidia", "Player"}));
        QStringList order;
        connect(&stack, &ScreenStack::removed, this,
                [&](const QStringList& names) { order.append("removed " + names.join(',')); });
        connect(&stack, &ScreenStack::topChanged, this, [&] { order.append("top " + stack.topName()); });
        stack.setFirst("MainView");
        stack.push("Pesquisa");
        stack.push("CanalMidia");
        stack.push("Player");
        order.clear();
        stack.pop();
        stack.popToFirst();
        stack.pop();
        stack.push("Player");
        stack.setFirst("MainView");
        QCOMPARE(order,
                 QStringList({"removed Player", "top CanalMidia", "removed CanalMidia,Pesquisa",
                              "top MainView", "top Player", "removed Player,MainView", "top MainView"}));
    }

    // What an entry keeps lives exactly as long as the entry: through covering and uncovering, until it
    // leaves the stack in any way, and it is gone by the time the removal is told.
    void keptObjectGoesWithItsEntry_data() {
        QTest::addColumn<QString>("way");
        QTest::newRow("popped") << "pop";
        QTest::newRow("popped to the first screen") << "popToFirst";
        QTest::newRow("replaced by a new first screen") << "setFirst";
    }
    void keptObjectGoesWithItsEntry() {
        QFETCH(QString, way);
        ScreenStack stack;
        stack.setScreenResolver(known({"MainView", "CanalMidia", "Player", "InfoCanal"}));
        stack.setFirst("MainView");
        stack.push("CanalMidia");
        stack.push("Player");
        QPointer<QObject> kept = new QObject();
        stack.keep(2, kept);
        QCOMPARE(stack.kept(2), kept.data());
        QCOMPARE(stack.kept(1), nullptr);

        stack.push("InfoCanal");
        stack.pop();
        QVERIFY(!kept.isNull());
        QCOMPARE(stack.kept(2), kept.data());
        // An entry pushed where a kept one was before starts with nothing.
        stack.push("InfoCanal");
        QCOMPARE(stack.kept(3), nullptr);
        stack.pop();

        bool goneWhenTold = false;
        connect(&stack, &ScreenStack::removed, this, [&] { goneWhenTold = kept.isNull(); });
        if (way == "pop")
            stack.pop();
        else if (way == "popToFirst")
            stack.popToFirst();
        else
            QVERIFY(stack.setFirst("MainView"));
        QVERIFY(kept.isNull());
        QVERIFY(goneWhenTold);
        QCOMPARE(stack.kept(2), nullptr);
        stack.push("CanalMidia");
        stack.push("Player");
        QCOMPARE(stack.kept(2), nullptr);
    }

    // Keeping again replaces (and destroys) the old object; taking hands it over; no entry, no keeping.
    void keptObjectHandedOver() {
        ScreenStack stack;
        stack.setScreenResolver(known({"MainView", "Player"}));
        stack.setFirst("MainView");
        stack.push("Player");
        QPointer<QObject> first = new QObject();
        QPointer<QObject> second = new QObject();
        stack.keep(1, first);
        stack.keep(1, first); // the same object again stays
        QVERIFY(!first.isNull());
        stack.keep(1, second);
        QVERIFY(first.isNull());
        std::unique_ptr<QObject> taken(stack.takeKept(1));
        QCOMPARE(taken.get(), second.data());
        QCOMPARE(stack.kept(1), nullptr);
        stack.pop();
        QVERIFY(!second.isNull());
        QCOMPARE(stack.takeKept(1), nullptr);

        QPointer<QObject> orphan = new QObject();
        stack.keep(5, orphan);
        QVERIFY(orphan.isNull());
    }

    // A screen that does not exist is refused with a message; nothing changes.
    void refused_data() {
        QTest::addColumn<QString>("name");
        QTest::newRow("not written yet") << "Player";
        QTest::newRow("a path") << "../MainView";
        QTest::newRow("empty") << "";
    }
    void refused() {
        QFETCH(QString, name);
        ScreenStack stack;
        QStringList asked;
        stack.setScreenResolver([&asked](const QString& n) {
            asked.append(n);
            return n == "MainView";
        });
        stack.setFirst("MainView");
        QSignalSpy refusedSpy(&stack, &ScreenStack::refused);
        QSignalSpy changed(&stack, &ScreenStack::topChanged);
        QVERIFY(!stack.push(name));
        QCOMPARE(refusedSpy.size(), 1);
        QCOMPARE(refusedSpy.first().at(1).toString(), ScreenStack::refusalMessage(name));
        QVERIFY(ScreenStack::refusalMessage("Player").contains("Player"));
        QCOMPARE(changed.size(), 0);
        QCOMPARE(stack.depth(), 1);
        // Only plain names reach the resolver.
        QCOMPARE(asked.contains(name), name == "Player");
    }

    // Popping the first screen asks the application to leave.
    void popAtFirst() {
        ScreenStack stack;
        stack.setScreenResolver(known({"MainView"}));
        stack.setFirst("MainView");
        QSignalSpy exit(&stack, &ScreenStack::exitRequested);
        stack.pop();
        QCOMPARE(exit.size(), 1);
        QCOMPARE(stack.depth(), 1);
        stack.popToFirst();
        QCOMPARE(exit.size(), 1);
    }

    // The back key: listeners first; the default (the stack's pop) runs on release unless prevented.
    void backKey_data() {
        QTest::addColumn<bool>("prevent");
        QTest::addColumn<int>("defaults");
        QTest::newRow("default") << false << 1;
        QTest::newRow("prevented") << true << 0;
    }
    void backKey() {
        QFETCH(bool, prevent);
        QFETCH(int, defaults);
        Device device;
        int ran = 0;
        device.setBackDefault([&ran] { ++ran; });
        QSignalSpy pressed(&device, &Device::backKeyPressed);
        connect(&device, &Device::backKeyReleased, this, [prevent](BackKeyEvent* event) {
            QVERIFY(event->released());
            if (prevent)
                event->preventDefault();
        });
        QVERIFY(device.backKey(false));
        QCOMPARE(pressed.size(), 1);
        QCOMPARE(ran, 0);
        QVERIFY(device.backKey(true));
        QCOMPARE(ran, defaults);
    }

    void swipe_data() {
        QTest::addColumn<QPointF>("from");
        QTest::addColumn<QPointF>("to");
        QTest::addColumn<int>("ms");
        QTest::addColumn<bool>("swipe");
        QTest::newRow("left to right") << QPointF(20, 300) << QPointF(200, 320) << 200 << true;
        QTest::newRow("right to left") << QPointF(200, 300) << QPointF(20, 300) << 200 << false;
        QTest::newRow("too short") << QPointF(20, 300) << QPointF(60, 300) << 100 << false;
        QTest::newRow("too steep") << QPointF(20, 300) << QPointF(120, 400) << 200 << false;
        QTest::newRow("too slow") << QPointF(20, 300) << QPointF(300, 300) << 2000 << false;
    }
    void swipe() {
        QFETCH(QPointF, from);
        QFETCH(QPointF, to);
        QFETCH(int, ms);
        QFETCH(bool, swipe);
        QCOMPARE(SwipeRecognizer::isSwipeRight(from, to, quint64(ms)), swipe);
    }

    // The window keeps the phone's shape where it fits with its frame; a 1280 x 800 monitor with a title
    // bar gets a shorter one, never below the smallest the screens lay out in.
    void fitToScreen_data() {
        QTest::addColumn<QSize>("phone");
        QTest::addColumn<QRect>("available");
        QTest::addColumn<QMargins>("frame");
        QTest::addColumn<QSize>("size");
        const QSize portrait = Device::kPortraitSize;
        const QSize landscape = portrait.transposed();
        QTest::newRow("room enough") << portrait << QRect(0, 0, 1920, 1080) << QMargins(2, 30, 2, 2)
                                     << portrait;
        QTest::newRow("1280 x 800, title bar")
            << portrait << QRect(0, 0, 1280, 800) << QMargins(0, 40, 0, 0) << QSize(480, 760);
        QTest::newRow("1280 x 800, a panel too")
            << portrait << QRect(0, 32, 1280, 768) << QMargins(1, 37, 1, 1) << QSize(480, 730);
        QTest::newRow("landscape on 1280 x 800")
            << landscape << QRect(0, 0, 1280, 800) << QMargins(0, 40, 0, 0) << landscape;
        QTest::newRow("no frame") << portrait << QRect(0, 0, 800, 600) << QMargins() << portrait;
        QTest::newRow("a tiny screen")
            << portrait << QRect(0, 0, 320, 400) << QMargins(0, 40, 0, 0) << Device::kMinimumSize;
    }
    void fitToScreen() {
        QFETCH(QSize, phone);
        QFETCH(QRect, available);
        QFETCH(QMargins, frame);
        QFETCH(QSize, size);
        QCOMPARE(Device::fitToScreen(phone, available, frame), size);
    }

    // The phone's screen follows the orientation; the stand-in keyboard shows only with an editor.
    void orientationAndKeyboard() {
        Device device;
        QCOMPARE(device.screenResolution(), Device::kPortraitSize * qApp->devicePixelRatio());
        device.setOrientation(Device::Landscape);
        QCOMPARE(device.screenResolution(), Device::kPortraitSize.transposed() * qApp->devicePixelRatio());
        QSignalSpy turned(&device, &Device::orientationChanged);
        device.setOrientation(Device::RotatedRight);
        QCOMPARE(turned.count(), 1);
        QCOMPARE(device.screenResolution(), Device::kPortraitSize.transposed() * qApp->devicePixelRatio());
        // Full screen keeps the phone's shape in either orientation.
        device.setFullScreen(true);
        QCOMPARE(device.fullScreenSize(), Device::kPortraitSize.transposed());
        device.setDefaultOrientation();
        QCOMPARE(turned.count(), 2);
        QCOMPARE(device.fullScreenSize(), Device::kPortraitSize);
        device.setFullScreen(false);
        QCOMPARE(device.orientation(), Device::Portrait);
        device.emulateSoftKeyboard(250);
        QCOMPARE(device.keyboardHeight(), 0); // nothing editable has the focus
        QUrl opened;
        device.setBrowserOpener([&opened](const QUrl& url) { opened = url; });
        device.openUrl(QUrl("http://127.0.0.1:9/maisinfomobile"));
        QCOMPARE(opened, QUrl("http://127.0.0.1:9/maisinfomobile"));
    }
};

QTEST_MAIN(TestNavigation)
#include "tst_navigation.moc"
