#include "Main.h"

#include "Brivane.h"
#include "BuildConfig.h"
#include "communication/BackendCall.h"
#include "communication/Conteudo.h"
#include "components/AppImages.h"
#include "platform/device/Device.h"
#include "platform/navigation/ScreenStack.h"
#include "platform/time/TimeSource.h"
#include "tv/player/KeepAlive.h"
#include "views/MainView.h"
#include "views/Player.h"
#include "views/ScreenRegistry.h"

#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QRegularExpression>
#include <malloc.h>

// Decoded frames of a few hundred kilobytes are made on the engine's decode threads and freed on the GUI
// thread. By default every thread may get a heap of its own and the allocator raises its threshold for
// mapping large blocks after the first ones are freed, so that later frames come from those heaps and
// stay resident once freed: the client would grow by every stream it ever played. A few shared heaps
// and large blocks always mapped (and so returned when freed) keep it at what it has in use.
void Main::tuneAllocator() {
    constexpr int kHeaps = 2;
    constexpr int kMappedFromBytes = 128 * 1024;
    mallopt(M_ARENA_MAX, kHeaps);
    mallopt(M_MMAP_THRESHOLD, kMappedFromBytes);
}

void Main::startUp(const Options& options) {
    tuneAllocator();
    const QString backend =
        options.backend.isEmpty() ? QString::fromLatin1(BuildConfig::backendUrl) : options.backend;
    const QString site = options.site.isEmpty() ? QString::fromLatin1(BuildConfig::siteUrl) : options.site;
    BackendCall::url = backend;
    BackendCall::subPackage = QStringLiteral("mobile");
    // The operations ask the state for who the user is at each call: a login, language, network or
    // code changed since is what the next request carries.
    Conteudo::setIdentitySource(&Brivane::backendIdentity);
    Brivane::startUp(backend, site);
    // Touch arrives as gestures: the device layer recognises swipes on the window it is given.
    QGuiApplication::setAttribute(Qt::AA_SynthesizeMouseForUnhandledTouchEvents, true);
    Brivane::imgTitulo = AppImages::source(QStringLiteral("titulo"));
    Brivane::imgTituloBack = AppImages::source(QStringLiteral("titulo_back"));
    Brivane::imgAssistenteBackground = AppImages::source(QStringLiteral("assistente_fundo"));
    Brivane::imgAssistenteLogo = AppImages::source(QStringLiteral("assistente_logo"));
}

void Main::prepareEngine(QQmlApplicationEngine& engine) {
    QQuickStyle::setStyle(QStringLiteral("Material"));
    engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
    ScreenRegistry::install();
}

QQuickWindow* Main::showFirstScreen(QQmlApplicationEngine& engine) {
    engine.load(QUrl(QStringLiteral("qrc:/qt/qml/MerovanTV/Views/AppWindow.qml")));
    auto* window =
        engine.rootObjects().isEmpty() ? nullptr : qobject_cast<QQuickWindow*>(engine.rootObjects().first());
    if (!window)
        return nullptr;
    ScreenStack* stack = ScreenStack::instance();
    Device* device = Device::instance();
    device->attachWindow(window);
    device->setBackDefault([stack] { stack->pop(); });
    static bool exitConnected = false;
    if (!exitConnected)
        QObject::connect(stack, &ScreenStack::exitRequested, QCoreApplication::instance(),
                         [] { quitAfterFinalReports(); });
    exitConnected = true;
    showHome();
    return window;
}

void Main::showHome() {
    ScreenStack* stack = ScreenStack::instance();
    const QString firstRun = MainView::firstRunScreen();
    if (firstRun.isEmpty())
        stack->setFirst(FIRST_SCREEN);
    else
        stack->setFirstBelow(FIRST_SCREEN, firstRun);
}

// A player still on the stack is stopped first, so that it sends its final viewing report now; the
// application then waits for the report's answer (of its first send), at most kFinalReportWaitMs: a report
// still queued when the event loop ends is never sent.
void Main::quitAfterFinalReports() {
    ScreenStack::instance()->requestStop();
    KeepAlive::whenFinalsAnswered(linkContext(), kFinalReportWaitMs, [] { QCoreApplication::quit(); });
}

namespace {
bool linkRunning() {
    return Brivane::argumentosBrowser && !Brivane::argumentosBrowser->isEmpty();
}
} // namespace

QObject* Main::linkContext() {
    static QObject* context = new QObject();
    return context;
}

std::optional<QString> Main::itemDoLink(const QString& argument) {
    // ASCII digits only: the code goes to the backend as it stands.
    static const QRegularExpression link(QStringLiteral("/((?:midia|canal)_[0-9]+)"));
    const QRegularExpressionMatch match = link.match(argument);
    if (!match.hasMatch())
        return std::nullopt;
    return match.captured(1);
}

void Main::onInvoke(const QStringList& arguments) {
    watchLinkPlayer();
    if (arguments.isEmpty())
        return;
    stopPlayerOnTop();
    const std::optional<QString> item = itemDoLink(arguments.first());
    if (!item)
        return;
    Brivane::argumentosBrowser = *item;
    showLinkWait();
    ++s_linkEpoch;
    s_lookupSent = false;
    TimeSource::instance().callLater(linkContext(), kLinkDelayMs, [] { carregaMidiaCanalBrowser(); });
}

// The player is killed before the stack is cleared, so that its removal finds nothing playing and the
// application stays for the new link.
void Main::stopPlayerOnTop() {
    ScreenStack* stack = ScreenStack::instance();
    if (stack->topName() != PLAYER_SCREEN)
        return;
    stack->requestStop();
    s_clearingForLink = true;
    stack->popToFirst();
    s_clearingForLink = false;
}

// The home screen shows the wait for the link and, should it lead nowhere, the not-found message. A link
// that comes while the client runs brings it back, built anew so that it sees the link; at launch it is
// not shown yet and sees the link when it first comes.
void Main::showLinkWait() {
    ScreenStack* stack = ScreenStack::instance();
    if (stack->depth() == 0)
        return;
    s_clearingForLink = true;
    if (stack->depth() > 1)
        stack->popToFirst();
    else
        stack->setFirst(stack->names().first(), stack->topData());
    s_clearingForLink = false;
}

// Leaving a player opened by a link ends the application; the player screen's removal is seen on the
// stack, whoever pops it (back control, back key, the player's own back).
void Main::watchLinkPlayer() {
    static bool watching = false;
    if (watching)
        return;
    watching = true;
    ScreenStack* stack = ScreenStack::instance();
    QObject::connect(stack, &ScreenStack::removed, linkContext(), [stack](const QStringList& names) {
        if (!s_clearingForLink && linkRunning() && names.contains(PLAYER_SCREEN))
            emit stack->exitRequested();
    });
}

// The lookup of the newest link, once per invocation burst: the delayed steps of older invocations
// find it sent.
void Main::carregaMidiaCanalBrowser() {
    if (!Brivane::argumentosBrowser || s_lookupSent)
        return;
    s_lookupSent = true;
    const QString text = *Brivane::argumentosBrowser;
    const bool midia = text.contains(QLatin1String("midia_"));
    const quint64 epoch = s_linkEpoch;
    Conteudo::selectCanalMidiaBrowser(
        midia ? Conteudo::Item::Midia : Conteudo::Item::Canal, text.mid(6),
        [epoch, midia](const BackendResponsePtr& response) { hs_browser_result(epoch, midia, response); },
        nullptr); // the call goes once answered; a newer link's epoch drops an older reply
}

void Main::hs_browser_result(quint64 epoch, bool midia, const BackendResponsePtr& response) {
    if (epoch != s_linkEpoch)
        return;
    // A body without an item has nothing to play: the item does not exist or the user may not see it.
    const QDomElement item =
        response->success() ? response->body().firstChildElement(QStringLiteral("item")) : QDomElement();
    if (item.isNull()) {
        Brivane::argumentosBrowser.reset();
        return;
    }
    Brivane::canalMidiaSelecionado = midia ? CatalogueRecord::midia(item) : CatalogueRecord::canal(item);
    Player::open();
}
