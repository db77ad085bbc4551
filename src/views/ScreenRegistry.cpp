/*
 * Maps a screen's name to its QML page in the resources, for the stack's existence check and for
 * loading.
 */
#include "views/ScreenRegistry.h"

#include "platform/navigation/ScreenStack.h"

#include <QFile>

bool ScreenRegistry::exists(const QString& name) {
    return QFile::exists(kScreensPath + name + QStringLiteral(".qml"));
}

QUrl ScreenRegistry::url(const QString& name) {
    // QFile takes the path from ":/", a URL needs "qrc:/" in front.
    return QUrl(QStringLiteral("qrc") + kScreensPath + name + QStringLiteral(".qml"));
}

void ScreenRegistry::install() {
    ScreenStack::instance()->setScreenResolver(&ScreenRegistry::exists);
}
