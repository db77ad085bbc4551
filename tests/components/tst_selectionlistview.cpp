#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QtTest>
#include <memory>

namespace {
// A list 200 high of rows 40 high: five rows show at a time.
const char* kScene = R"(
import QtQuick
import MerovanTV.Components

Window {
    width: 200
    height: 200
    visible: true
    property alias list: list
    SelectionListView {
        id: list
        objectName: "list"
        anchors.fill: parent
        selectedIndex: 60
        model: 100
        delegate: Rectangle { width: 200; height: 40; color: index % 2 ? "grey" : "white" }
    }
}
)";
} // namespace

// The list shared by the home, search, settings and producer screens keeps its selected row in view.
class TestSelectionListView : public QObject {
    Q_OBJECT
    QQmlEngine engine;

    std::unique_ptr<QQuickWindow> show() {
        engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
        QQmlComponent component(&engine);
        component.setData(kScene, QUrl(QStringLiteral("qrc:/tst_selectionlistview.qml")));
        std::unique_ptr<QQuickWindow> window(qobject_cast<QQuickWindow*>(component.create()));
        if (!window)
            qWarning() << component.errorString();
        return window;
    }
    static bool rowInView(QQuickItem* list, int row) {
        const qreal top = list->property("contentY").toReal();
        return row * 40 >= top && (row + 1) * 40 <= top + list->height();
    }

private slots:
    void selectedRowIsScrolledIntoView() {
        auto window = show();
        QVERIFY(window);
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        auto* list = window->findChild<QQuickItem*>(QStringLiteral("list"));
        QTRY_VERIFY(rowInView(list, 60));

        // A new selection, and rows that come later.
        list->setProperty("selectedIndex", 3);
        QTRY_VERIFY(rowInView(list, 3));
        list->setProperty("selectedIndex", 90);
        list->setProperty("model", 0);
        QTest::qWait(20);
        list->setProperty("model", 100);
        QTRY_VERIFY(rowInView(list, 90));
        // No selection, or one past the rows: the list stays where it is.
        const qreal top = list->property("contentY").toReal();
        list->setProperty("selectedIndex", 500);
        list->setProperty("selectedIndex", -1);
        QTest::qWait(20);
        QCOMPARE(list->property("contentY").toReal(), top);
    }
};

QTEST_MAIN(TestSelectionListView)
#include "tst_selectionlistview.moc"
