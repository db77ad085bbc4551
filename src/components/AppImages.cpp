/*
 * Builds the addresses of the application's pictures and picks one by the device's current
 * density. The getters work out their address on each read; the constructor forwards Device's
 * density signal as the properties' notification, which makes QML bindings read them again.
 */
#include "components/AppImages.h"

#include "Brivane.h"
#include "platform/device/Device.h"

#include <QQmlEngine>

AppImages::AppImages(QObject* parent) : QObject(parent) {
    connect(Device::instance(), &Device::densityChanged, this, &AppImages::densityChanged);
}

// The QML engine calls this factory for the singleton; JavaScriptOwnership leaves the deletion of
// the object to the engine.
AppImages* AppImages::create(QQmlEngine*, QJSEngine*) {
    auto* images = new AppImages();
    QQmlEngine::setObjectOwnership(images, QQmlEngine::JavaScriptOwnership);
    return images;
}

ImageSource AppImages::source(const QString& name) {
    const QString base = QStringLiteral("qrc:/images/") + name;
    return ImageSource(base + QStringLiteral("-160.png"), base + QStringLiteral("-240.png"),
                       base + QStringLiteral("-320.png"));
}

QUrl AppImages::at(const ImageSource& image) {
    const QString address = image.forDensity(Device::instance()->density());
    return address.isEmpty() ? QUrl() : QUrl(address);
}

QUrl AppImages::imgTitulo() const {
    return at(Brivane::imgTitulo);
}
QUrl AppImages::imgTituloBack() const {
    return at(Brivane::imgTituloBack);
}
QUrl AppImages::imgAssistenteBackground() const {
    return at(Brivane::imgAssistenteBackground);
}
QUrl AppImages::imgAssistenteLogo() const {
    return at(Brivane::imgAssistenteLogo);
}
