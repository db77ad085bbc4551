#pragma once

#include "framework/util/ImageSource.h"

#include <QObject>
#include <QString>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

class QQmlEngine;
class QJSEngine;

// The application's own pictures (logos, icons, wizard pictures), kept at three densities as
// qrc:/images/<name>-160.png, -240.png and -320.png. QML asks for a name and gets the address at the
// screen's density.
class AppImages : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QUrl imgTitulo READ imgTitulo NOTIFY densityChanged)
    Q_PROPERTY(QUrl imgTituloBack READ imgTituloBack NOTIFY densityChanged)
    Q_PROPERTY(QUrl imgAssistenteBackground READ imgAssistenteBackground NOTIFY densityChanged)
    Q_PROPERTY(QUrl imgAssistenteLogo READ imgAssistenteLogo NOTIFY densityChanged)
public:
    explicit AppImages(QObject* parent = nullptr);
    static AppImages* create(QQmlEngine*, QJSEngine*);

    // The multi-density source of an application picture.
    static ImageSource source(const QString& name);
    // An image source at the current screen density, as a QML image address.
    static QUrl at(const ImageSource& image);

    Q_INVOKABLE QUrl icon(const QString& name) const { return at(source(name)); }
    QUrl imgTitulo() const;
    QUrl imgTituloBack() const;
    QUrl imgAssistenteBackground() const;
    QUrl imgAssistenteLogo() const;

signals:
    void densityChanged();
};
