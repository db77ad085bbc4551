/*
 * Passes on Device's keyboard state and its change signal, keeping no copy, and reorders sibling
 * items for Tab navigation.
 */
#include "components/KeyboardFocus.h"

#include "platform/device/Device.h"

KeyboardFocus::KeyboardFocus(QObject* parent) : QObject(parent) {
    connect(Device::instance(), &Device::keyboardInUseChanged, this, &KeyboardFocus::inUseChanged);
}

KeyboardFocus* KeyboardFocus::create(QQmlEngine*, QJSEngine*) {
    auto* focus = new KeyboardFocus();
    QQmlEngine::setObjectOwnership(focus, QQmlEngine::JavaScriptOwnership);
    return focus;
}

bool KeyboardFocus::inUse() const {
    return Device::instance()->keyboardInUse();
}

namespace {
// Two items without a parent would compare equal, so the parent is tested too; Qt warns when asked
// to stack items that are not siblings.
bool areSiblings(const QQuickItem* item, const QQuickItem* sibling) {
    return item && sibling && item != sibling && item->parentItem() &&
           item->parentItem() == sibling->parentItem();
}
} // namespace

// Child order also decides painting: at equal z, item is then drawn beneath sibling.
void KeyboardFocus::placeBefore(QQuickItem* item, QQuickItem* sibling) {
    if (areSiblings(item, sibling))
        item->stackBefore(sibling);
}

void KeyboardFocus::placeAfter(QQuickItem* item, QQuickItem* sibling) {
    if (areSiblings(item, sibling))
        item->stackAfter(sibling);
}
