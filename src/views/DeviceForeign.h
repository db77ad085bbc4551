#pragma once

#include "platform/device/Device.h"

#include <QQmlEngine>

// The device layer as the QML singleton Device.
struct DeviceForeign {
    Q_GADGET
    QML_FOREIGN(Device)
    QML_NAMED_ELEMENT(Device)
    QML_SINGLETON
public:
    static Device* create(QQmlEngine*, QJSEngine*) {
        QQmlEngine::setObjectOwnership(Device::instance(), QQmlEngine::CppOwnership);
        return Device::instance();
    }
};
