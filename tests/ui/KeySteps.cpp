/*
 * Walks the application with synthetic key presses to named screens and reports where the focus
 * landed. A route restarts the application through the fixture, then chains key presses, waiting
 * after those that change the screen or load rows, and the first failing step makes the whole
 * route false. Some routes start from another route, so the focus that one leaves behind matters
 * to the next key. The focus helpers ask the window for its current focus item on each use and
 * keep no state of their own; the shared state is the fixture, the screen stack and the store.
 */
#include "KeySteps.h"

#include "PlayerSteps.h"
#include "UiFixture.h"

#include "Brivane.h"
#include "platform/navigation/ScreenStack.h"
#include "util/DadosLocais.h"

#include <QAccessible>
#include <QQuickItem>
#include <QQuickWindow>
#include <QtTest>

// Null both before a window exists and when nothing in it holds the focus; the other helpers
// accept that null.
QQuickItem* KeySteps::focused() const {
    return m_ui.window() ? m_ui.window()->activeFocusItem() : nullptr;
}

// Climbs from the item to its nearest named ancestor, passing over "focusFrame" as if it had no
// name. With no name on the way up, the class name of the starting item is given.
QString KeySteps::nameOf(QQuickItem* item) {
    for (QQuickItem* at = item; at; at = at->parentItem())
        if (!at->objectName().isEmpty() && at->objectName() != QLatin1String("focusFrame"))
            return at->objectName();
    return item ? QStringLiteral("<unnamed %1>").arg(QString::fromLatin1(item->metaObject()->className()))
                : QStringLiteral("<none>");
}

// Compares the focused item and then its ancestors, so focus on an inner part counts for the
// enclosing control. Without focus the loop does not run and the answer is false.
bool KeySteps::focusIsIn(const QString& objectName) const {
    for (QQuickItem* at = focused(); at; at = at->parentItem())
        if (at->objectName() == objectName)
            return true;
    return false;
}

// The check comes before the press, so a control that already has the focus takes no key at all.
// The cap is 40 presses, and the last return covers where the fortieth one landed.
bool KeySteps::tabTo(const QString& objectName, bool backwards) {
    for (int presses = 0; presses < 40; ++presses) {
        if (focusIsIn(objectName))
            return true;
        QTest::keyClick(m_ui.window(), backwards ? Qt::Key_Backtab : Qt::Key_Tab,
                        backwards ? Qt::ShiftModifier : Qt::NoModifier);
    }
    return focusIsIn(objectName);
}

QStringList KeySteps::tabRound(bool backwards, int limit) {
    QStringList stops{focusedName()};
    // The end of the round is found by item, not by name, so two stops sharing a name do not end
    // it early. From A with stops A, B and C, the third press returns to A and the result is A, B,
    // C.
    QQuickItem* first = focused();
    for (int presses = 0; presses < limit; ++presses) {
        QTest::keyClick(m_ui.window(), backwards ? Qt::Key_Backtab : Qt::Key_Tab,
                        backwards ? Qt::ShiftModifier : Qt::NoModifier);
        if (focused() == first)
            return stops;
        stops.append(focusedName());
    }
    // The marker makes a focus trap, or a round longer than the limit, visible in the list a test
    // compares.
    stops.append(QStringLiteral("<no way round>"));
    return stops;
}

bool KeySteps::pressTo(const QString& control, const QString& screen) {
    if (!tabTo(control))
        return false;
    return keyTo(Qt::Key_Return, screen);
}

// Sends the keys without checking that the focus is in a list or that it moved; callers make sure
// of both through the steps around it.
void KeySteps::down(int count) {
    for (int i = 0; i < count; ++i)
        QTest::keyClick(m_ui.window(), Qt::Key_Down);
}

// When the named screen is already shown, the page wait can succeed at once, so a key that stays
// on the same screen needs a further wait on its content, such as rows().
bool KeySteps::keyTo(int key, const QString& screen) {
    QTest::keyClick(m_ui.window(), Qt::Key(key));
    return m_ui.waitForPage(screen) && m_ui.waitIdle();
}

QString KeySteps::where() const {
    // The three texts go into one arg() call, so a percent sign in a screen or item name is not
    // taken for a placeholder.
    return QStringLiteral("shown: %1; stack: %2; focus: %3")
        .arg(m_ui.pageName(), ScreenStack::instance()->names().join(QStringLiteral(" > ")), focusedName());
}

QAccessibleInterface* KeySteps::accessibleOf(QQuickItem* item) {
    return item ? QAccessible::queryAccessibleInterface(item) : nullptr;
}

QString KeySteps::describe(QAccessibleInterface* node) {
    if (!node)
        return QStringLiteral("<no interface>");
    const QString description = node->text(QAccessible::Description);
    // Gives role, quoted name and then the description in brackets, which is left out entirely
    // when empty.
    return QStringLiteral("%1 \"%2\"%3")
        .arg(QString::fromLatin1(QMetaEnum::fromType<QAccessible::Role>().valueToKey(node->role())),
             node->text(QAccessible::Name),
             description.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(description));
}

namespace {
// route, the screen it ends on
const QList<QPair<QString, QString>> kRoutes{
    {"home-empty", "MainView"},
    {"home", "MainView"},
    {"search", "Pesquisa"},
    {"search-all", "Pesquisa"},
    {"producer", "CanalMidia"},
    {"info-canal", "InfoCanal"},
    {"info-midia", "InfoMidia"},
    {"settings", "Configuracao"},
    {"login", "ConfiguracaoLogin"},
    {"language", "ConfiguracaoIdioma"},
    {"network", "ConfiguracaoRede"},
    {"help", "Ajuda"},
    {"wizard-welcome", "AssistenteInicialBemVindo"},
    {"wizard-network", "ConfiguracaoRede"},
    {"wizard-help", "Ajuda"},
    {"wizard-final", "AssistenteInicialFim"},
    {"access-code", "ConfiguracaoAcessoTemporario"},
    {"player-canal", "Player"},
    {"player-midia", "Player"},
};
} // namespace

QStringList KeySteps::routes() {
    QStringList names;
    for (const auto& route : kRoutes)
        names.append(route.first);
    return names;
}

// Several routes may end on one screen: "network" and "wizard-network" both give ConfiguracaoRede.
// An unknown route gives an empty string.
QString KeySteps::screenOf(const QString& route) {
    for (const auto& known : kRoutes)
        if (known.first == route)
            return known.second;
    return {};
}

bool KeySteps::home(const QStringList& favoritos, const QVariantMap& more) {
    QVariantMap values = more;
    // An empty list leaves the key out, so a value for it in more stands; a non-empty list
    // replaces that value.
    if (!favoritos.isEmpty())
        values.insert(QStringLiteral("listaProdutorasFavoritos"), favoritos);
    m_ui.restart(values);
    return m_ui.waitForPage(QStringLiteral("MainView")) && m_ui.waitIdle();
}

// The wizard as home opens it on a store without a wizard version; domain "3" asks for an access code.
bool KeySteps::wizard(const QString& domain) {
    if (!home({}))
        return false;
    // Set after home(), because the restart inside it calls Brivane::reset().
    if (!domain.isEmpty())
        Brivane::cd_dominio = domain;
    // The restart stored version "1.0", so it is blanked here, and the welcome screen is pushed on
    // top of MainView.
    DadosLocais::gravar(QStringLiteral("nr_versao_assistente"), QString());
    ScreenStack::instance()->push(QStringLiteral("AssistenteInicialBemVindo"));
    return m_ui.waitForPage(QStringLiteral("AssistenteInicialBemVindo")) && m_ui.waitIdle();
}

// Looks the list up again on each poll, so it may appear or be replaced during the 10 seconds. The
// count is a minimum; more rows also pass.
bool KeySteps::rows(int atLeast) {
    return QTest::qWaitFor(
        [&] {
            QQuickItem* list = m_ui.item(QStringLiteral("listagem"));
            return list && list->property("count").toInt() >= atLeast;
        },
        10000);
}

// From the producer page: Down to the row, Enter, the pictures; Tab takes the focus to the bars' first
// control, and the bars show while it is there.
bool KeySteps::player(int row) {
    down(row);
    if (!keyTo(Qt::Key_Return, QStringLiteral("Player")))
        return false;
    PlayerSteps steps(m_ui);
    // A property the player lacks, or one holding null, counts as enabled; a missing player does
    // not.
    const auto enabled = [&steps](const char* property) {
        QObject* player = steps.player();
        return player && (player->property(property).isNull() || player->property(property).toBool());
    };
    // Pictures come first, then both controls must be enabled before Tab is pressed, since the
    // focus is checked right after that key without a further wait.
    if (!steps.waitForPictures() || !QTest::qWaitFor([&] { return enabled("hs_time_enabled"); }, 20000) ||
        !QTest::qWaitFor([&] { return enabled("dl_formato_enabled"); }, 20000))
        return false;
    QTest::keyClick(m_ui.window(), Qt::Key_Tab);
    return focusIsIn(QStringLiteral("vg_voltar"));
}

bool KeySteps::route(const QString& name) {
    // The row of the settings list to open, as text, so that empty can mean "not one of these
    // routes". For "network" it is "2": two Downs from the first row, then Enter on the third.
    const QString settingsLeaf = name == "login"      ? "0"
                                 : name == "language" ? "1"
                                 : name == "network"  ? "2"
                                                      : "";
    bool ok = false;
    if (name == "home-empty") {
        ok = home({});
    } else if (name == "home") {
        ok = home({"13", "11"}) && rows(2);
    } else if (name == "search") {
        // The field has the focus as the screen opens: typed letters go in, Enter searches.
        ok = home({"11"}) && pressTo("bu_pesquisar", "Pesquisa") && focusIsIn("ti_pesquisar");
        if (ok) {
            // Enter keeps the page name "Pesquisa", so it is rows(1) that shows the search brought
            // results.
            m_ui.typeText(QStringLiteral("Cultura"));
            ok = keyTo(Qt::Key_Return, "Pesquisa") && rows(1);
        }
    } else if (name == "search-all") {
        ok = home({"11"}) && pressTo("bu_pesquisarExtra", "Pesquisa") && rows(3);
    } else if (name == "producer") {
        ok = home({"11"}) && rows(1) && keyTo(Qt::Key_Return, "CanalMidia") && rows(4);
    } else if (name == "info-canal" || name == "info-midia") {
        // The producer route ends with its four rows loaded; from the first row, one Down reaches
        // the channel and three Downs the medium, and Right opens the information screen.
        ok = route("producer");
        if (ok) {
            down(name == "info-canal" ? 1 : 3);
            ok = keyTo(Qt::Key_Right, screenOf(name));
        }
    } else if (name == "settings") {
        ok = home({}) && pressTo("bu_configurar", "Configuracao") && rows(3);
    } else if (!settingsLeaf.isEmpty()) {
        ok = route("settings");
        if (ok) {
            down(settingsLeaf.toInt());
            // The login screen is not checked for rows; the language and network screens must show
            // at least three.
            ok = keyTo(Qt::Key_Return, screenOf(name)) && (name == "login" || rows(3));
        }
    } else if (name == "help") {
        ok = home({}) && pressTo("bu_ajuda", "Ajuda");
    } else if (name == "wizard-welcome") {
        ok = wizard();
    } else if (name == "wizard-network") {
        ok = wizard() && keyTo(Qt::Key_Return, "ConfiguracaoRede") && rows(3);
    } else if (name == "wizard-help") {
        // The wizard goes on only with a network chosen: the third row, then Tab to Avançar.
        ok = route("wizard-network") && tabTo("listagem");
        if (ok) {
            down(2);
            QTest::keyClick(m_ui.window(), Qt::Key_Return);
            // Row numbers start at 0, so row(2) is the third. Its selection is polled before Tab
            // and Enter go to bu_avancar.
            ok = QTest::qWaitFor([&] { return m_ui.row(2) && m_ui.row(2)->property("selected").toBool(); },
                                 5000) &&
                 pressTo("bu_avancar", "Ajuda");
        }
    } else if (name == "wizard-final") {
        ok = route("wizard-help") && keyTo(Qt::Key_Return, "AssistenteInicialFim");
    } else if (name == "access-code") {
        ok = wizard(QStringLiteral("3")) && keyTo(Qt::Key_Return, "ConfiguracaoAcessoTemporario");
    } else if (name == "player-canal") {
        // Producer 11's channel 101, playing, Tab to the bars.
        ok = route("producer") && player(1);
    } else if (name == "player-midia") {
        // Producer 12's medium 202, in two formats, playing with its slider enabled, Tab to the bars.
        ok = home({"12"}) && rows(1) && keyTo(Qt::Key_Return, "CanalMidia") && rows(4) && player(3);
    }
    // The page is compared with the route table once more, so a route whose steps and table entry
    // disagree fails. An unknown name matches no branch and leaves ok false.
    return ok && m_ui.pageName() == screenOf(name) && m_ui.waitIdle();
}
