/*
 * Runs a screen's life cycle and passes events from the stack and the device to the virtual hooks
 * a derived screen overrides. Building happens once, before the first activation; m_active then
 * decides whether swipes, back keys and refused pushes concern this screen. State setters signal
 * only on a real change.
 */
#include "views/ScreenController.h"

#include "components/RecordListModel.h"
#include "platform/device/BackKeyEvent.h"
#include "platform/device/Device.h"

ScreenController::ScreenController(QObject* parent) : QObject(parent) {
    connect(stack(), &ScreenStack::refused, this, &ScreenController::stackRefused);
    // Unlike the swipe and back key below, not tied to m_active: a live screen that is not active
    // is asked to stop as well.
    connect(stack(), &ScreenStack::stopRequested, this, [this] { onStopRequested(); });
    connect(device(), &Device::swipedRight, this, [this] {
        if (m_active)
            onSwipeRight();
    });
    connect(device(), &Device::backKeyReleased, this, [this](BackKeyEvent* event) {
        if (m_active)
            onBackKeyReleased(event);
    });
}

ScreenController::~ScreenController() = default;

Device* ScreenController::device() {
    return Device::instance();
}

void ScreenController::setScreenData(const QVariantMap& data) {
    if (m_screenData == data)
        return;
    m_screenData = data;
    emit screenDataChanged();
}

void ScreenController::build() {
    if (m_built)
        return;
    // Set before the hook runs, so a build() called from within onBuild returns at once.
    m_built = true;
    onBuild();
    emit built();
}

void ScreenController::activate() {
    // Does nothing if componentComplete has built the screen already; otherwise it ensures
    // onActivate finds it built.
    build();
    m_active = true;
    emit activeChanged();
    onActivate();
}

void ScreenController::deactivate() {
    // Makes onDeactivate run once per activation, so removing() after a deactivate() has no
    // further effect.
    if (!m_active)
        return;
    m_active = false;
    emit activeChanged();
    onDeactivate();
}

void ScreenController::removing() {
    deactivate();
}

void ScreenController::showBanner(const QString& message, bool notice) {
    // The same text with the other kind still counts as a change, since both properties share one
    // signal.
    if (m_error == message && m_notice == notice)
        return;
    m_error = message;
    m_notice = notice;
    emit lb_errorChanged();
}

void ScreenController::setBusy(bool busy) {
    if (m_busy == busy)
        return;
    m_busy = busy;
    emit bi_busyChanged();
}

// A push this screen asked for and the stack refused: say so in the banner rather than show nothing.
void ScreenController::stackRefused(const QString&, const QString& message) {
    // Each live controller hears the refusal, so only the active one shows it.
    if (m_active)
        showError(message);
}

void ScreenController::appendProdutoras(const QDomElement& listaProdutora, RecordList& list) {
    for (QDomElement item = listaProdutora.firstChildElement(QStringLiteral("item")); !item.isNull();
         item = item.nextSiblingElement(QStringLiteral("item")))
        list.append(CatalogueRecord::produtora(item));
}

int ScreenController::rowOf(const RecordListModel& model, const RecordPtr& record) {
    return record ? model.indexOf(record) : -1;
}
