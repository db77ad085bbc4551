/*
 * Builds query addresses for the file endpoint from the shared backendUrl, which must be set
 * before any address is built. Both public builders start from endpoint() and percent-encode the
 * file code, so its characters cannot break up the query.
 */
#include "framework/util/FileAddress.h"

#include <QUrl>

namespace {

// Sizes are written as whole numbers when whole, with their fraction otherwise (25 x 1.5 = 37.5).
QString sizeText(double size) {
    if (size == double(qint64(size)))
        return QString::number(qint64(size));
    return QString::number(size, 'g', 15);
}

QString encoded(const QString& text) {
    return QString::fromLatin1(QUrl::toPercentEncoding(text));
}
} // namespace

QString FileAddress::endpoint() {
    // The clamp matters for an address shorter than seven characters: left() with a negative count
    // would keep all of it.
    return backendUrl.left(qMax<qsizetype>(0, backendUrl.size() - 7)) + "file?";
}

ImageSource FileAddress::acessarImagem(const QString& fileCode, double width, double height, bool fill,
                                       int background) {
    if (fileCode.isEmpty())
        return ImageSource();
    QString fixed = QStringLiteral("fileNumber=") + encoded(fileCode) +
                    QStringLiteral("&temp=false&fileName=&fill=") +
                    (fill ? QStringLiteral("true") : QStringLiteral("false"));
    // A negative background leaves the parameter out. Otherwise the colour is six hex digits, so
    // 255 gives "#0000ff"; higher digits are dropped. The "#" has to be encoded, or it would start
    // the URL's fragment.
    if (background >= 0) {
        const QString hex = QString::number(background, 16).rightJustified(6, QLatin1Char('0')).right(6);
        fixed += QStringLiteral("&background=") + encoded(QStringLiteral("#") + hex);
    }
    const QString base = endpoint();
    auto address = [&](double scale) {
        return base + fixed + QStringLiteral("&width=") + sizeText(width * scale) +
               QStringLiteral("&height=") + sizeText(height * scale);
    };
    // The scales are 160, 240 and 320 dpi over 160: a width of 48 is requested as 48, 72 and 96.
    return ImageSource(address(1), address(1.5), address(2));
}

QString FileAddress::enderecoArquivo(const QString& fileNumber) {
    bool ok = false;
    // The number serves only as a check; the trimmed text is sent, so leading zeros survive.
    const double number = fileNumber.trimmed().toDouble(&ok);
    if (!ok || number <= 0)
        return QString();
    return endpoint() + QStringLiteral("fileNumber=") + encoded(fileNumber.trimmed()) +
           QStringLiteral("&temp=false&fileName=");
}
