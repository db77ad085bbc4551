#include "KeySteps.h"
#include "UiFixture.h"

#include "Brivane.h"
#include "platform/navigation/ScreenStack.h"
#include "util/DadosLocais.h"

#include <QAccessible>
#include <QQuickWindow>
#include <QtTest>

class TestUiAccessibility : public QObject {
    Q_OBJECT
    UiFixture ui;
    KeySteps keys{ui};

    void dump(QAccessibleInterface* node, int depth) {
        if (!node || depth > 40)
            return;
        qInfo().noquote() << QString(depth * 2, ' ') + KeySteps::describe(node)
                          << (node->state().focusable ? "focusable" : "") << (node->state().invisible ? "invisible" : "");
        for (int i = 0; i < node->childCount(); ++i)
            dump(node->child(i), depth + 1);
    }

private slots:
    void initTestCase() { QVERIFY2(ui.start(), qPrintable(ui.error())); }
    void probe() {
        ui.restart({{"listaProdutorasFavoritos", QStringList{"13", "11"}}});
        QVERIFY(ui.waitForPage("MainView"));
        QVERIFY(ui.waitIdle());
        QTest::qWait(300);
        dump(QAccessible::queryAccessibleInterface(ui.window()), 0);
        qInfo() << keys.where();
        qInfo() << keys.tabRound();
        qInfo() << keys.tabRound(true);
        QVERIFY(keys.keyTo(Qt::Key_Return, "CanalMidia"));
        QTest::qWait(500);
        dump(QAccessible::queryAccessibleInterface(ui.window()), 0);
        qInfo() << keys.where() << keys.tabRound();
    }
};

QTEST_MAIN(TestUiAccessibility)
#include "tst_ui_accessibility.moc"
