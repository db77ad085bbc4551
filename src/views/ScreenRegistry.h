#pragma once

#include <QObject>
#include <QString>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

// The screens the stack can show, found by name in this QML module.
//
// How to add a screen (nothing else needs editing):
//  1. Write its controller, src/views/<Name>.h/.cpp: a class deriving from ScreenController with
//     QML_NAMED_ELEMENT(<Name>Controller); override onBuild/onActivate/onSwipeRight/onBackKeyReleased
//     as the screen needs, and expose its controls as properties named after them (lb_..., bu_...).
//  2. Write its page, src/views/screens/<Name>.qml, rooted in ScreenPage:
//         ScreenPage {
//             controller: <Name>Controller { screenData: page.screenData }
//             ...
//         }
//     (the page gives the root the id "page"; bind lb_error and bi_busy with ErrorBanner and
//     BusyIndicator, give every control an objectName equal to its name for the UI tests).
//  3. Re-run cmake (the sources and the QML files of this folder are globbed), then push it by name:
//     ScreenStack::instance()->push("<Name>", data, transition).
// A push of a name without a page is refused with ScreenStack::refused, which the current screen shows
// in its error banner. The screen host finds the pages through the QML singleton ScreenRegistry.
class ScreenRegistry : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    static inline const QString kScreensPath = QStringLiteral(":/qt/qml/MerovanTV/Views/screens/");

    using QObject::QObject;

    static bool exists(const QString& name);
    static QUrl url(const QString& name);
    // Makes the screen stack build its screens from this registry.
    static void install();

    // The page of a screen, for the screen host.
    Q_INVOKABLE QUrl pageUrl(const QString& name) const { return url(name); }
};
