#include "KeySteps.h"
#include "UiFixture.h"

#include "Brivane.h"
#include "platform/device/Device.h"
#include "platform/navigation/ScreenStack.h"

#include <QAccessible>
#include <QQuickItem>
#include <QQuickWindow>
#include <QtTest>

namespace {
// What a viewer can act on: each needs a name a screen reader says.
bool isInteractive(QAccessible::Role role) {
    switch (role) {
    case QAccessible::Button:
    case QAccessible::CheckBox:
    case QAccessible::RadioButton:
    case QAccessible::ListItem:
    case QAccessible::List:
    case QAccessible::EditableText:
    case QAccessible::ComboBox:
    case QAccessible::Slider:
    case QAccessible::SpinBox:
    case QAccessible::Link:
    case QAccessible::MenuItem:
    case QAccessible::ButtonMenu:
        return true;
    default:
        return false;
    }
}

// What a reader says an element is: its name; a password field, which Qt leaves unnamed, by its
// description.
QString nameOf(QAccessibleInterface* node) {
    const QString name = node->text(QAccessible::Name);
    return name.isEmpty() && node->state().passwordEdit ? node->text(QAccessible::Description) : name;
}

// The screen reader's tree of the window, with what is wrong in it.
struct TreeReport {
    QStringList faults;
    int interactive = 0;
    int named = 0;

    void walk(QAccessibleInterface* node, const QString& path) {
        if (!node || !node->isValid())
            return;
        QHash<QString, int> names;
        for (int i = 0; i < node->childCount(); ++i) {
            QAccessibleInterface* child = node->child(i);
            if (!child || child->state().invisible)
                continue;
            const QString line = path + QStringLiteral(" > ") + KeySteps::describe(child);
            const QString name = nameOf(child);
            if (child->role() == QAccessible::NoRole || child->role() == QAccessible::Client)
                faults.append(QStringLiteral("no role: ") + line);
            if (isInteractive(child->role())) {
                ++interactive;
                if (name.trimmed().isEmpty())
                    faults.append(QStringLiteral("no name: ") + line);
                else
                    ++named;
            }
            if (!name.isEmpty() && child->text(QAccessible::Description).isEmpty() && names[name]++ == 1)
                faults.append(QStringLiteral("two siblings named alike: ") + line);
            walk(child, line);
        }
    }
};
} // namespace

// Every screen of the walk as a screen reader and a keyboard meet it, on the real QML against the demo
// service. Each case goes from a fresh home screen to its screen by keys alone.
class TestUiAccessibility : public QObject {
    Q_OBJECT
    UiFixture ui;
    KeySteps keys{ui};

    void routes() {
        QTest::addColumn<QString>("route");
        for (const QString& route : KeySteps::routes())
            QTest::newRow(qPrintable(route)) << route;
    }
    void go(const QString& route) {
        QVERIFY2(keys.route(route), qPrintable(route + QStringLiteral(": ") + keys.where()));
        QTest::qWait(100); // the rows' pictures and late bindings settle
    }

private slots:
    void initTestCase() { QVERIFY2(ui.start(), qPrintable(ui.error())); }
    void cleanup() { Brivane::cd_dominio.reset(); }

    // Every shown element has a role, every interactive one a name, and no two siblings share a name
    // without a description to tell them apart.
    void tree_data() { routes(); }
    void tree() {
        QFETCH(QString, route);
        go(route);
        TreeReport report;
        report.walk(QAccessible::queryAccessibleInterface(ui.window()), QStringLiteral("window"));
        // What Tab reaches must be in the tree as well, named (an element that only makes itself
        // accessible when a reader is already running would be missing above).
        const QStringList stops = keys.tabRound();
        for (int i = 0; i < stops.size(); ++i) {
            QAccessibleInterface* node = KeySteps::accessibleOf(keys.focused());
            if (!node || !isInteractive(node->role()) || nameOf(node).isEmpty())
                report.faults.append(QStringLiteral("tab stop %1 unnamed: %2")
                                         .arg(keys.focusedName(), KeySteps::describe(node)));
            QTest::keyClick(ui.window(), Qt::Key_Tab);
        }
        QVERIFY2(report.faults.isEmpty(), qPrintable(report.faults.join('\n')));
        QVERIFY(report.interactive > 0);
        qInfo("%s: %d interactive in the tree, %d named; %d tab stops: %s", qPrintable(route),
              report.interactive, report.named, int(stops.size()), qPrintable(stops.join(' ')));
    }

    // The first focus is on the screen's main list or control; Tab goes round every control in reading
    // order, each with a role and a name and a visible frame; Shift+Tab goes round the other way.
    void tabOrder_data() {
        QTest::addColumn<QString>("route");
        QTest::addColumn<QStringList>("stops");
        const auto stops = [](const char* list) { return QString::fromLatin1(list).split(' '); };
        QTest::newRow("home-empty")
            << "home-empty"
            << stops("listagem bu_pesquisarExtra im_site bu_pesquisar bu_configurar bu_ajuda");
        QTest::newRow("home") << "home"
                              << stops("row0 bu_pesquisarExtra im_site bu_pesquisar bu_configurar bu_ajuda");
        QTest::newRow("search") << "search" << stops("ti_pesquisar_field bu_pesquisar row0 bu_voltar");
        QTest::newRow("producer") << "producer" << stops("row0 bu_voltar bu_favoritar");
        QTest::newRow("info-canal") << "info-canal" << stops("bu_play bu_voltar");
        QTest::newRow("settings") << "settings" << stops("row0 bu_voltar");
        QTest::newRow("login") << "login"
                               << stops("ch_restrito ti_usuario_field ti_senha_field bu_avancar bu_voltar");
        QTest::newRow("language") << "language" << stops("row0 bu_avancar bu_voltar");
        QTest::newRow("help") << "help" << stops("lb_maisInformacoes bu_voltar");
        QTest::newRow("wizard-welcome") << "wizard-welcome" << stops("bu_avancar");
        QTest::newRow("wizard-help") << "wizard-help" << stops("bu_avancar bu_voltar lb_maisInformacoes");
        QTest::newRow("access-code") << "access-code"
                                     << stops("ti_senha_acesso_temporario_field bu_avancar bu_voltar");
        // The player's bars, from the back control on (the picture is left out of the round: Tab comes
        // from it, a back key goes back to it).
        QTest::newRow("player-canal") << "player-canal" << stops("vg_voltar bu_mudo hs_volume");
        QTest::newRow("player-midia")
            << "player-midia" << stops("vg_voltar bu_conectar hs_time bu_mudo hs_volume dl_formato");
    }
    void tabOrder() {
        QFETCH(QString, route);
        QFETCH(QStringList, stops);
        go(route);
        const QStringList round = keys.tabRound();
        QCOMPARE(round, stops);
        // Each stop as a screen reader hears it, with the frame on it.
        for (int i = 0; i < round.size(); ++i) {
            QQuickItem* focused = keys.focused();
            QAccessibleInterface* node = KeySteps::accessibleOf(focused);
            QVERIFY2(node && isInteractive(node->role()) && !nameOf(node).isEmpty(),
                     qPrintable(keys.focusedName() + QStringLiteral(": ") + KeySteps::describe(node)));
            QVERIFY2(Device::instance()->keyboardInUse(), qPrintable(keys.focusedName()));
            QTest::keyClick(ui.window(), Qt::Key_Tab);
        }
        QStringList backwards = stops.mid(1);
        std::reverse(backwards.begin(), backwards.end());
        backwards.prepend(stops.first());
        QCOMPARE(keys.tabRound(true), backwards);
    }

    // Enter opens a row, Right opens the row's information, Escape and Backspace go back.
    void enterOpensAndBackReturns() {
        QVERIFY2(keys.route("producer"), qPrintable(keys.where()));
        keys.down(1);
        QCOMPARE(keys.focusedName(), QStringLiteral("row1"));
        QVERIFY2(keys.keyTo(Qt::Key_Right, "InfoCanal"), qPrintable(keys.where()));
        QVERIFY2(keys.keyTo(Qt::Key_Escape, "CanalMidia"), qPrintable(keys.where()));
        QVERIFY2(keys.keyTo(Qt::Key_Backspace, "MainView"), qPrintable(keys.where()));
        // Space presses a title-bar button as Enter does.
        QVERIFY(keys.tabTo("bu_ajuda"));
        QVERIFY2(keys.keyTo(Qt::Key_Space, "Ajuda"), qPrintable(keys.where()));
    }

    // Backspace in a text field deletes a letter and the screen stays; Escape there goes back.
    void backspaceEditsAField() {
        QVERIFY2(keys.route("search"), qPrintable(keys.where()));
        QVERIFY(keys.tabTo("ti_pesquisar"));
        QCOMPARE(ui.item("ti_pesquisar")->property("text").toString(), QStringLiteral("Cultura"));
        QTest::keyClick(ui.window(), Qt::Key_End);
        QTest::keyClick(ui.window(), Qt::Key_Backspace);
        QTest::qWait(200);
        QCOMPARE(ui.pageName(), QStringLiteral("Pesquisa"));
        QCOMPARE(ui.item("ti_pesquisar")->property("text").toString(), QStringLiteral("Cultur"));
        QVERIFY2(keys.keyTo(Qt::Key_Escape, "MainView"), qPrintable(keys.where()));
    }

    // The password field is announced as a password field (a reader does not speak what is typed), and
    // still says what it is for.
    void passwordFieldIsNamed() {
        QVERIFY2(keys.route("login"), qPrintable(keys.where()));
        QVERIFY(keys.tabTo("ti_senha"));
        QAccessibleInterface* node = KeySteps::accessibleOf(keys.focused());
        QVERIFY(node);
        QVERIFY(node->state().passwordEdit);
        QCOMPARE(nameOf(node), QStringLiteral("Senha"));
    }

    // The frame shows on the focused row in keyboard use and goes with a tap.
    void focusFrameFollowsKeyboardUse() {
        QVERIFY2(keys.route("home"), qPrintable(keys.where()));
        keys.down(1);
        QQuickItem* row = ui.row(1);
        QVERIFY(row && row->hasActiveFocus());
        QQuickItem* frame = nullptr;
        for (QQuickItem* child : row->childItems())
            if (child->objectName() == QLatin1String("focusFrame"))
                frame = child;
        QVERIFY(frame);
        QTRY_VERIFY(frame->isVisible());
        ui.tap(ui.item("ab_rodape"));
        QTRY_VERIFY(!frame->isVisible());
    }
};

QTEST_MAIN(TestUiAccessibility)
#include "tst_ui_accessibility.moc"
