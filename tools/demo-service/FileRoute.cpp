/*
 * Answers image requests with PNGs drawn on the spot from the file number; no picture is read from
 * disk. The GET handler turns the query into an Ask and refuses bad numbers or sizes, render
 * settles the area and the size of the picture in it, and logo or panoFundo paints that picture
 * before it is encoded in memory. Colours, shapes and dot counts come from remainders of the
 * number, so the same request gives the same picture, and the code here keeps no state between
 * requests.
 */
#include "FileRoute.h"

#include "DemoCatalogue.h"

#include <QBuffer>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <cmath>
#include <httplib.h>

namespace {
// Natural sizes in pixels: used when the request names neither side, and the source of the
// proportions kept without fill.
constexpr int LOGO_SIDE = 96;
constexpr int PANO_WIDTH = 960;
constexpr int PANO_HEIGHT = 600;

// A size field: a positive number (fractions round), limited to MAX_SIDE; 0 when absent.
std::optional<int> sideOf(const httplib::Request& http, const char* name) {
    if (!http.has_param(name))
        return 0;
    bool ok = false;
    const double value = QString::fromStdString(http.get_param_value(name)).toDouble(&ok);
    // An empty result means a malformed size, which the handler refuses, while 0 means an absent
    // one. Text such as "nan" or "inf" can convert to a double, hence the finite test; 0.6 is
    // refused rather than rounded up to 1.
    if (!ok || !std::isfinite(value) || value < 1)
        return std::nullopt;
    // The limit comes before the rounding, so a huge value cannot overflow the int: 1e9 gives
    // 2048, 99.5 gives 100.
    return int(std::lround(qMin(value, double(FileRoute::MAX_SIDE))));
}

// Needs n of at least 0, since a hue runs from 0 to 359. Reducing n first keeps the product small:
// n = 10 with step 47 gives 470 % 360 = 110.
QColor hueColor(qint64 n, int step, int saturation, int value) {
    return QColor::fromHsv(int((n % 360) * step % 360), saturation, value);
}

// A file number as asked: digits only, within the range of files; none otherwise.
std::optional<qint64> fileNumberOf(const httplib::Request& http) {
    bool ok = false;
    // An absent field reads as empty text, which does not convert, so it ends like a malformed
    // number.
    const qint64 number =
        QString::fromStdString(http.get_param_value("fileNumber")).trimmed().toLongLong(&ok);
    if (!ok || number <= 0 || number > FileRoute::MAX_FILE_NUMBER)
        return std::nullopt;
    return number;
}

void drawShape(QPainter& painter, qint64 n, const QRectF& box) {
    switch (n % 5) {
    case 0:
        painter.drawEllipse(box);
        break;
    case 1:
        painter.drawRoundedRect(box, box.width() * 0.15, box.height() * 0.15);
        break;
    case 2: {
        QPainterPath path;
        path.moveTo(box.center().x(), box.top());
        path.lineTo(box.right(), box.bottom());
        path.lineTo(box.left(), box.bottom());
        path.closeSubpath();
        painter.drawPath(path);
        break;
    }
    case 3: {
        QPainterPath path;
        path.moveTo(box.center().x(), box.top());
        path.lineTo(box.right(), box.center().y());
        path.lineTo(box.center().x(), box.bottom());
        path.lineTo(box.left(), box.center().y());
        path.closeSubpath();
        painter.drawPath(path);
        break;
    }
    default: {
        // The path's default odd-even fill leaves the inner ellipse, half as wide and half as
        // high, as a hole that shows the background.
        QPainterPath ring;
        ring.addEllipse(box);
        ring.addEllipse(
            box.adjusted(box.width() * 0.25, box.height() * 0.25, -box.width() * 0.25, -box.height() * 0.25));
        painter.drawPath(ring);
        break;
    }
    }
}
} // namespace

// A tile coloured by the number, a shape chosen by it, and a row of dots that counts it, so that no two
// numbers look alike.
QImage FileRoute::logo(qint64 n, int side) {
    QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
    image.fill(hueColor(n, 47, 160, 110));
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(hueColor(n + 3, 47, 60, 250));
    drawShape(painter, n, QRectF(side * 0.2, side * 0.12, side * 0.6, side * 0.6));
    // One to seven dots: n = 9 gives 9 % 7 + 1 = 3. With seven, the last dot ends at about 0.86 of
    // the side, so the row stays inside the tile.
    const qint64 dots = n % 7 + 1;
    const double dot = side / 12.0;
    painter.setBrush(hueColor(n, 101, 255, 255));
    for (qint64 i = 0; i < dots; ++i)
        painter.drawEllipse(QRectF(side * 0.08 + i * dot * 1.4, side * 0.8, dot, dot));
    return image;
}

// A sky, a sun and two ranges of hills, tinted by the number.
QImage FileRoute::panoFundo(qint64 n, int width, int height) {
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    QLinearGradient sky(0, 0, 0, height);
    sky.setColorAt(0, hueColor(n, 53, 120, 90));
    sky.setColorAt(1, hueColor(n + 2, 53, 80, 230));
    painter.fillRect(image.rect(), sky);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(255, 230, 150));
    painter.drawEllipse(QPointF(width * 0.75, height * 0.3), height * 0.1, height * 0.1);
    // The farther range is drawn first and the nearer one over it. Since y grows downwards, the
    // nearer one sits lower: at height 600 the base lines are 372 and 456, with waves of 48 either
    // way.
    for (int range = 0; range < 2; ++range) {
        QPainterPath hills;
        hills.moveTo(0, height);
        const double base = height * (0.62 + 0.14 * range);
        // About 48 steps across, 20 pixels each at width 960. The minimum of 1 keeps the loop
        // moving when the width is below 48 and the division gives 0.
        for (int x = 0; x <= width; x += qMax(1, width / 48))
            hills.lineTo(x, base - height * 0.08 * std::sin(x * (0.01 + 0.004 * range) + double(n % 11)));
        hills.lineTo(width, height);
        hills.closeSubpath();
        painter.setBrush(hueColor(n + range * 5, 53, 140, 70 + 40 * range));
        painter.drawPath(hills);
    }
    return image;
}

// Without fill, a panorama asked at 200 by 200 is drawn at 200 by 125 and placed 37 pixels down.
// The picture is kept at least one pixel each way, because a panorama asked 1 wide and 2048 high
// would otherwise get height 600 / 960 = 0 in whole numbers.
QImage FileRoute::render(const Ask& ask) {
    const bool pano = DemoCatalogue::isPanoFundo(QString::number(ask.fileNumber));
    const QSize natural = pano ? QSize(PANO_WIDTH, PANO_HEIGHT) : QSize(LOGO_SIDE, LOGO_SIDE);
    // A single given side serves for both, so width=200 alone asks for a 200 by 200 area, even for
    // a panorama.
    const QSize area(ask.width > 0 ? ask.width : (ask.height > 0 ? ask.height : natural.width()),
                     ask.height > 0 ? ask.height : (ask.width > 0 ? ask.width : natural.height()));
    // With fill the picture is drawn at the area's size; without, at the largest size of its own
    // proportions that fits, centred.
    const QSize size = ask.fill ? area : natural.scaled(area, Qt::KeepAspectRatio).expandedTo(QSize(1, 1));
    // A logo is drawn square at the shorter side, then stretched: an area of 200 by 100 with fill
    // takes a 100-pixel logo widened to 200.
    const QImage picture = pano ? panoFundo(ask.fileNumber, size.width(), size.height())
                                : logo(ask.fileNumber, qMin(size.width(), size.height()))
                                      .scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    QImage out(area, QImage::Format_ARGB32_Premultiplied);
    out.fill(ask.background.value_or(QColor(Qt::transparent)));
    QPainter painter(&out);
    painter.drawImage(QPoint((area.width() - size.width()) / 2, (area.height() - size.height()) / 2),
                      picture);
    painter.end();
    return out;
}

void FileRoute::install(httplib::Server& server) {
    server.Get("/sistema/file", [](const httplib::Request& http, httplib::Response& response) {
        const std::optional<qint64> fileNumber = fileNumberOf(http);
        const std::optional<int> width = sideOf(http, "width");
        const std::optional<int> height = sideOf(http, "height");
        if (!fileNumber || !width || !height) {
            // A bad file number decides the status even when a size is bad too: 404 for the
            // number, 400 for a size alone.
            response.status = fileNumber ? 400 : 404;
            response.set_content("no such file\n", "text/plain");
            return;
        }
        Ask ask;
        ask.fileNumber = *fileNumber;
        ask.width = *width;
        ask.height = *height;
        // Only the exact text "false" turns fill off; an absent field leaves it on.
        ask.fill = http.get_param_value("fill") != "false";
        if (http.has_param("background")) {
            const QColor colour(QString::fromStdString(http.get_param_value("background")));
            // A colour that does not parse is ignored, not refused, so the background stays
            // transparent.
            if (colour.isValid())
                ask.background = colour;
        }
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        render(ask).save(&buffer, "PNG");
        // The length is passed explicitly because PNG data holds zero bytes, which would end a C
        // string early.
        response.set_content(png.constData(), std::size_t(png.size()), "image/png");
    });
}
