#pragma once

#include "platform/navigation/ScreenStack.h"

#include <QQmlEngine>

// The screen stack as the QML singleton Screens.
struct ScreensForeign {
    Q_GADGET
    QML_FOREIGN(ScreenStack)
    QML_NAMED_ELEMENT(Screens)
    QML_SINGLETON
public:
    static ScreenStack* create(QQmlEngine*, QJSEngine*) {
        QQmlEngine::setObjectOwnership(ScreenStack::instance(), QQmlEngine::CppOwnership);
        return ScreenStack::instance();
    }
};
