/*
 * Drives the skinned player controls with simulated mouse input in a real window and reads back
 * their state names, colours, opacity and geometry. initTestCase loads one QML scene, and the
 * slots share it through the window member, finding controls by objectName. Because of that, what
 * one slot leaves behind is what the next one meets: slots re-enable what later steps use and move
 * the pointer off the buttons they hovered.
 */
#include "components/SnapHSlider.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QtTest>
#include <memory>

namespace {
// The objectName values are the keys the tests search by. The slider's width matters too: 318 less
// a thumb of 18 gives a track of 300 pixels, on which the drag positions are worked out.
const char* kScene = R"(
import QtQuick
import MerovanTV.Components
import MerovanTV.Skins

Window {
    width: 480
    height: 300
    visible: true
    PlayerButtonSkin { objectName: "button"; x: 10; y: 10; text: "ok" }
    PlayerToggleButton { objectName: "toggle"; x: 100; y: 10; text: "on" }
    PlayerHSlider {
        objectName: "slider"
        x: 10; y: 150; width: 318
        slider: SnapHSlider { objectName: "model"; maximum: 100; snapArray: [0, 50, 100] }
    }
    PlayerFormatoDropDownList { objectName: "formats"; x: 300; y: 250; model: ["360p", "720p"] }
}
)";
} // namespace

class TestSkins : public QObject {
    Q_OBJECT
    QQmlEngine engine;
    // Declared after the engine so that it is destroyed first; QML objects must not outlive their
    // engine.
    std::unique_ptr<QQuickWindow> window;

    // Searches the whole object tree and gives null when nothing has the name. formatListStates
    // relies on that null to tell that the list does not exist.
    QQuickItem* item(const char* name) { return window->findChild<QQuickItem*>(QLatin1String(name)); }
    // Mouse events sent to the window take window coordinates, so the item's own point is mapped
    // to the scene first. fx is the fraction of the width, 0.5 being the middle.
    QPoint centreOf(QQuickItem* target, qreal fx = 0.5) {
        return target->mapToScene(QPointF(target->width() * fx, target->height() / 2)).toPoint();
    }

private slots:
    void initTestCase() {
        // The style has to be chosen before any QML that uses Qt Quick Controls is loaded.
        QQuickStyle::setStyle(QStringLiteral("Material"));
        engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
        QQmlComponent component(&engine);
        component.setData(kScene, QUrl(QStringLiteral("qrc:/tst_skins.qml")));
        window.reset(qobject_cast<QQuickWindow*>(component.create()));
        // If the scene fails to load, the cast gives null and the QML errors are reported here; a
        // failure in initTestCase keeps the other slots from running on a null window.
        QVERIFY2(window, qPrintable(component.errorString()));
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    }

    // Up, over, down in greys; disabled at half opacity; at least 21 x 21.
    void buttonStates() {
        QQuickItem* button = item("button");
        QVERIFY(button->implicitWidth() >= 21 && button->implicitHeight() >= 21);
        QCOMPARE(button->property("skinState").toString(), QStringLiteral("up"));
        QTest::mouseMove(window.get(), centreOf(button));
        // Hover is delivered through the event loop, so the state is polled.
        QTRY_COMPARE(button->property("skinState").toString(), QStringLiteral("over"));
        QTest::mousePress(window.get(), Qt::LeftButton, {}, centreOf(button));
        QCOMPARE(button->property("skinState").toString(), QStringLiteral("down"));
        QTest::mouseRelease(window.get(), Qt::LeftButton, {}, centreOf(button));
        const QColor grey = button->property("faceColour").value<QColor>();
        // Equal red and blue stand for grey, whatever its shade.
        QCOMPARE(grey.red(), grey.blue());
        button->setEnabled(false);
        // The pointer still rests on the button, so disabled must win over the hover state.
        QCOMPARE(button->property("skinState").toString(), QStringLiteral("disabled"));
        QCOMPARE(button->opacity(), 0.5);
        button->setEnabled(true);
        QCOMPARE(button->opacity(), 1.0);
        // An empty corner of the window, so that no control stays hovered.
        QTest::mouseMove(window.get(), QPoint(470, 5));
    }

    // Selected states are blue; they come and go with each tap.
    void toggleButtonStates() {
        QQuickItem* toggle = item("toggle");
        QTest::mouseClick(window.get(), Qt::LeftButton, {}, centreOf(toggle));
        QVERIFY(toggle->property("checked").toBool());
        // The click also leaves the pointer on the button, hence over and selected together.
        QCOMPARE(toggle->property("skinState").toString(), QStringLiteral("overAndSelected"));
        const QColor blue = toggle->property("faceColour").value<QColor>();
        // The margin of 60 rules out a grey with a faint blue tint.
        QVERIFY(blue.blue() > blue.red() + 60);
        toggle->setEnabled(false);
        QCOMPARE(toggle->property("skinState").toString(), QStringLiteral("disabledAndSelected"));
        QCOMPARE(toggle->opacity(), 0.5);
        toggle->setEnabled(true);
        QTest::mouseClick(window.get(), Qt::LeftButton, {}, centreOf(toggle));
        QVERIFY(!toggle->property("checked").toBool());
        QCOMPARE(toggle->property("skinState").toString(), QStringLiteral("over"));
        QTest::mouseMove(window.get(), QPoint(470, 5));
    }

    // Dragging shows the data tip over the thumb and snaps; the value is taken on release.
    void sliderDrag() {
        QQuickItem* slider = item("slider");
        auto* model = window->findChild<SnapHSlider*>(QStringLiteral("model"));
        QQuickItem* tip = item("dataTip");
        QQuickItem* thumb = item("thumb");
        // Taken before the tip appears and compared again during the drag: the tip must not change
        // the slider's layout height.
        const qreal height = slider->implicitHeight();
        QVERIFY(height >= 11);
        QVERIFY(!tip->isVisible());

        // The track spans width - thumb size = 300 pixels: 40 % of it is nearest to 50.
        QTest::mousePress(window.get(), Qt::LeftButton, {}, slider->mapToScene({9 + 120, 9}).toPoint());
        QVERIFY(model->changing());
        QVERIFY(tip->isVisible());
        QCOMPARE(tip->property("text").toString(), QStringLiteral("50.00"));
        QCOMPARE(thumb->x(), 150.0);
        // Scene y grows downwards: the tip's bottom edge must be at or above the thumb's top.
        QVERIFY(tip->mapToScene({0, tip->height()}).y() <= thumb->mapToScene({0, 0}).y());
        QCOMPARE(model->value(), 0.0);
        QTest::mouseMove(window.get(), slider->mapToScene({9 + 290, 9}).toPoint());
        // 290 of 300 is 96.7, which snaps to 100, the end of the track.
        QCOMPARE(thumb->x(), 300.0);
        QCOMPARE(slider->implicitHeight(), height);
        QTest::mouseRelease(window.get(), Qt::LeftButton, {}, slider->mapToScene({9 + 290, 9}).toPoint());
        QVERIFY(!model->changing());
        QVERIFY(!tip->isVisible());
        QCOMPARE(model->value(), 100.0);

        // Disables the model, not the item, and the skin must follow. A click at 10 of 300 would
        // move the value close to 0 if it were accepted, so an unchanged 100 shows it was ignored.
        model->setEnabled(false);
        QCOMPARE(slider->property("skinState").toString(), QStringLiteral("disabled"));
        QCOMPARE(slider->opacity(), 0.5);
        QTest::mouseClick(window.get(), Qt::LeftButton, {}, slider->mapToScene({9 + 10, 9}).toPoint());
        QCOMPARE(model->value(), 100.0);
        model->setEnabled(true);
    }

    // Closed, open (the list made on opening, dropped after closing), disabled at half opacity.
    void formatListStates() {
        QQuickItem* formats = item("formats");
        QCOMPARE(formats->property("skinState").toString(), QStringLiteral("normal"));
        QCOMPARE(item("label")->property("text").toString(), QStringLiteral("360p"));
        QVERIFY(!item("formatList"));
        QTest::mouseClick(window.get(), Qt::LeftButton, {}, centreOf(formats));
        QTRY_COMPARE(formats->property("skinState").toString(), QStringLiteral("open"));
        QTRY_VERIFY(item("formatList"));
        // The popup is reached as a plain QObject and closed by method name, so the test needs no
        // C++ type for it.
        QObject* popup = formats->property("popup").value<QObject*>();
        QMetaObject::invokeMethod(popup, "close");
        QTRY_COMPARE(formats->property("skinState").toString(), QStringLiteral("normal"));
        // Polled separately from the state, since the list may go a moment after the state is back
        // to normal.
        QTRY_VERIFY(!item("formatList"));
        // The control is left disabled; a slot added after this one would have to enable it first.
        formats->setEnabled(false);
        QCOMPARE(formats->property("skinState").toString(), QStringLiteral("disabled"));
        QCOMPARE(formats->opacity(), 0.5);
    }
};

QTEST_MAIN(TestSkins)
#include "tst_skins.moc"
