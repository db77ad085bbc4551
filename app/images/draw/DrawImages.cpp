// Draws the application's pictures at 160, 240 and 320 dpi (scale 1, 1.5 and 2) into a folder:
//   merovantv-draw-images app/images
// Every picture is drawn in a 160-dpi coordinate system and scaled, so the three densities match.
#include <QDir>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QtMath>
#include <cstdio>
#include <functional>

namespace {
// The wizard background and the halo of the wizard logo repeat the numbers of kTeal and kTealLight
// with an alpha added, so a change of shade has to be made there too.
const QColor kTeal(0x26, 0xa6, 0x9a);
const QColor kTealLight(0x80, 0xcb, 0xc4);
const QColor kWhite(0xf5, 0xf5, 0xf5);
const QColor kStar(0xff, 0xc1, 0x07);
const QColor kRed(0xe5, 0x39, 0x35);

using Drawing = std::function<void(QPainter&)>;

// The width is in 160-dpi units and grows with the painter's scale: 2.6 becomes 5.2 pixels at 320
// dpi.
QPen strokePen(const QColor& colour, qreal width) {
    QPen pen(colour, width);
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    return pen;
}

QPainterPath star(QPointF centre, qreal outer, qreal inner) {
    QPainterPath path;
    // Ten corners, 36 degrees apart, alternate between the outer and the inner radius. The first
    // is straight up, since y grows downwards: centre (16, 17) with outer radius 13.5 starts at
    // (16, 3.5), and the next corner, at radius 6, is near (19.5, 12.1).
    for (int i = 0; i < 10; ++i) {
        const qreal radius = i % 2 == 0 ? outer : inner;
        const qreal angle = -M_PI / 2 + i * M_PI / 5;
        const QPointF point(centre.x() + radius * qCos(angle), centre.y() + radius * qSin(angle));
        if (i == 0)
            path.moveTo(point);
        else
            path.lineTo(point);
    }
    path.closeSubpath();
    return path;
}

QPainterPath playTriangle(QRectF box) {
    QPainterPath path;
    path.moveTo(box.left(), box.top());
    path.lineTo(box.right(), box.center().y());
    path.lineTo(box.left(), box.bottom());
    path.closeSubpath();
    return path;
}

// The mark: a rounded teal tile with a white play triangle.
void drawMark(QPainter& p, QRectF box) {
    QLinearGradient tile(box.topLeft(), box.bottomRight());
    tile.setColorAt(0, kTealLight);
    tile.setColorAt(1, kTeal.darker(130));
    p.setPen(Qt::NoPen);
    p.setBrush(tile);
    p.drawRoundedRect(box, box.width() * 0.22, box.height() * 0.22);
    const qreal w = box.width();
    p.setBrush(kWhite);
    // Both directions are measured with the width, so the box has to be square. The triangle spans
    // 36% to 72% across, which puts its centre of mass at 48%, close to the middle of the tile.
    p.drawPath(playTriangle(QRectF(box.left() + w * 0.36, box.top() + w * 0.27, w * 0.36, w * 0.46)));
}

void drawWordmark(QPainter& p, QRectF box) {
    drawMark(p, QRectF(box.left(), box.top(), box.height(), box.height()));
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setBold(true);
    // A size in pixels does not depend on the resolution of the image, so the painter's scale
    // alone enlarges the text. A height of 24 gives int(17.28) = 17.
    font.setPixelSize(int(box.height() * 0.72));
    p.setFont(font);
    // The tile takes one height and the gap a quarter of it: with a height of 24 the text starts
    // at x = 30.
    const QRectF text(box.left() + box.height() * 1.25, box.top(), box.width(), box.height());
    p.setPen(kWhite);
    p.drawText(text, Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Merovan"));
    // The two parts differ in colour and so are drawn separately; the measured advance of the
    // first places the second right after it.
    const qreal merovan = QFontMetricsF(font).horizontalAdvance(QStringLiteral("Merovan"));
    p.setPen(kTealLight);
    p.drawText(text.translated(merovan, 0), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("TV"));
}

// A horizontal arrow across the 32 x 32 box, pointing left (back) or right (advance).
void drawArrow(QPainter& p, bool left) {
    p.save();
    // The shape below is the left arrow. For the right one x becomes 32 - x, so the tip at 9 lands
    // on 23; save and restore keep the mirroring from the caller's later drawing.
    if (!left) {
        p.translate(32, 0);
        p.scale(-1, 1);
    }
    p.setPen(strokePen(kWhite, 3.2));
    QPainterPath arrow;
    arrow.moveTo(18, 7);
    arrow.lineTo(9, 16);
    arrow.lineTo(18, 25);
    // The path is open, but a brush would still fill it. This relies on the caller having set no
    // brush, as drawIcon does before its branches.
    p.drawPath(arrow);
    p.drawLine(QPointF(10, 16), QPointF(26, 16));
    p.restore();
}

// Chooses the drawing by name. A name without a branch draws nothing, and write would then save a
// transparent picture without an error. Branches may leave pen and brush changed, because write
// makes a new painter for each image.
void drawIcon(const QString& name, QPainter& p) {
    // A 32 x 32 box, strokes 2.6 wide.
    const QPen pen = strokePen(kWhite, 2.6);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    if (name == QLatin1String("pesquisar")) {
        p.drawEllipse(QPointF(13.5, 13.5), 8, 8);
        p.setPen(strokePen(kWhite, 3.4));
        // The lens edge lies at about 19.2 on the diagonal (13.5 + 8 × 0.707), so a handle
        // starting at 19.5 joins its stroke.
        p.drawLine(QPointF(19.5, 19.5), QPointF(27, 27));
    } else if (name == QLatin1String("configurar")) {
        QPainterPath gear;
        const QPointF c(16, 16);
        for (int i = 0; i < 8; ++i) {
            const qreal a = i * M_PI / 4;
            QPainterPath tooth;
            // The tooth lies around the origin, between 7 and 13 units above it, so that turning
            // it carries it round the centre. The transform turns first and moves to the centre
            // last, although the calls stand in the other order.
            tooth.addRoundedRect(QRectF(-3, -13, 6, 7), 1.5, 1.5);
            QTransform t;
            t.translate(c.x(), c.y());
            t.rotateRadians(a);
            gear.addPath(t.map(tooth));
        }
        QPainterPath ring;
        ring.addEllipse(c, 9.5, 9.5);
        // Teeth and ring overlap between radius 7 and 9.5. Merging them matters because a path is
        // filled by the odd-even rule, which would leave the overlaps empty.
        gear = gear.united(ring);
        QPainterPath hole;
        hole.addEllipse(c, 4, 4);
        p.setPen(Qt::NoPen);
        p.setBrush(kWhite);
        // Subtracting the hole leaves the middle transparent instead of painting it in some
        // background colour.
        p.drawPath(gear.subtracted(hole));
    } else if (name == QLatin1String("ajuda")) {
        p.drawEllipse(QPointF(16, 16), 12.5, 12.5);
        QPainterPath q;
        q.moveTo(11.8, 12.5);
        q.cubicTo(11.8, 6.5, 20.5, 6.5, 20.5, 12.3);
        q.cubicTo(20.5, 16, 16, 16.2, 16, 19.5);
        p.drawPath(q);
        // The dot is filled without a pen; a stroke would enlarge it beyond its radius of 1.9.
        p.setPen(Qt::NoPen);
        p.setBrush(kWhite);
        p.drawEllipse(QPointF(16, 23.8), 1.9, 1.9);
    } else if (name == QLatin1String("favorito_on")) {
        p.setPen(strokePen(kStar.darker(115), 1.5));
        p.setBrush(kStar);
        // The centre is at 17 because a star reaches further up than down: it spans about 3.5 to
        // 27.9, nearly even margins in the 32-unit box.
        p.drawPath(star(QPointF(16, 17), 13.5, 6));
    } else if (name == QLatin1String("favorito_off")) {
        p.setPen(strokePen(kWhite, 2.2));
        // The radius is smaller than that of the filled star, but the stroke is wider: 13 + 1.1
        // against 13.5 + 0.75, so the two states look about the same size.
        p.drawPath(star(QPointF(16, 17), 13, 5.8));
    } else if (name == QLatin1String("info") || name == QLatin1String("info_vermelho")) {
        const bool red = name == QLatin1String("info_vermelho");
        p.setPen(Qt::NoPen);
        p.setBrush(red ? kRed : QColor(0x42, 0x8b, 0xca));
        p.drawEllipse(QPointF(16, 16), 13.5, 13.5);
        p.setBrush(kWhite);
        p.drawEllipse(QPointF(16, 9.5), 2.3, 2.3);
        p.drawRoundedRect(QRectF(13.9, 13.5, 4.2, 11.5), 1.6, 1.6);
    } else if (name == QLatin1String("voltar") || name == QLatin1String("avancar")) {
        drawArrow(p, name == QLatin1String("voltar"));
    } else if (name == QLatin1String("play")) {
        p.setPen(Qt::NoPen);
        p.setBrush(kTeal);
        p.drawEllipse(QPointF(16, 16), 14, 14);
        p.setBrush(kWhite);
        // The box is off centre on purpose of balance: the centre of mass is at 12.5 + 11 / 3,
        // about 16.2, almost the centre of the disc.
        p.drawPath(playTriangle(QRectF(12.5, 9, 11, 14)));
    } else if (name == QLatin1String("pausa")) {
        p.setPen(Qt::NoPen);
        p.setBrush(kTeal);
        p.drawEllipse(QPointF(16, 16), 14, 14);
        p.setBrush(kWhite);
        p.drawRoundedRect(QRectF(10.5, 9, 4, 14), 1, 1);
        p.drawRoundedRect(QRectF(17.5, 9, 4, 14), 1, 1);
    } else if (name == QLatin1String("som") || name == QLatin1String("mudo")) {
        // A loudspeaker; with sound waves, or crossed out when muted.
        QPainterPath speaker;
        speaker.moveTo(4, 12);
        speaker.lineTo(10, 12);
        speaker.lineTo(17, 5.5);
        speaker.lineTo(17, 26.5);
        speaker.lineTo(10, 20);
        speaker.lineTo(4, 20);
        speaker.closeSubpath();
        p.setPen(Qt::NoPen);
        p.setBrush(kWhite);
        p.drawPath(speaker);
        p.setBrush(Qt::NoBrush);
        if (name == QLatin1String("som")) {
            p.setPen(strokePen(kWhite, 2.4));
            // Arc angles are in sixteenths of a degree, counted from three o'clock. From -60 over
            // 120 degrees the wave opens to the right, evenly about y = 16.
            p.drawArc(QRectF(13, 10, 10, 12), -60 * 16, 120 * 16);
            p.drawArc(QRectF(12, 5, 16, 22), -60 * 16, 120 * 16);
        } else {
            p.setPen(strokePen(kRed, 2.8));
            p.drawLine(QPointF(20.5, 11), QPointF(28.5, 21));
            p.drawLine(QPointF(28.5, 11), QPointF(20.5, 21));
        }
    } else if (name == QLatin1String("repetir")) {
        // Play again: a teal disc with a white arrow going round most of a circle.
        p.setPen(Qt::NoPen);
        p.setBrush(kTeal);
        p.drawEllipse(QPointF(16, 16), 14, 14);
        p.setPen(strokePen(kWhite, 2.6));
        p.setBrush(Qt::NoBrush);
        // Runs counter-clockwise from 100 degrees over 290 to 390, that is 30, which leaves a gap
        // of 70 degrees at the upper right.
        p.drawArc(QRectF(8.5, 8.5, 15, 15), 100 * 16, 290 * 16);
        p.setPen(Qt::NoPen);
        p.setBrush(kWhite);
        QPainterPath head;
        // The head covers the start of the arc, near (14.7, 8.6), and points into the gap, so the
        // arrow reads as going clockwise.
        head.moveTo(9.2, 5.8);
        head.lineTo(17.2, 8.6);
        head.lineTo(11.4, 13.6);
        head.closeSubpath();
        p.drawPath(head);
    } else if (name == QLatin1String("site")) {
        p.setPen(strokePen(kTealLight, 2.2));
        p.drawEllipse(QPointF(16, 16), 12.5, 12.5);
        p.drawEllipse(QRectF(10.5, 3.5, 11, 25));
        p.drawLine(QPointF(3.5, 16), QPointF(28.5, 16));
        // At 6.5 units from the centre the circle is about 10.7 wide to each side, so lines from 6
        // to 26 end within its stroke.
        p.drawLine(QPointF(6, 9.5), QPointF(26, 9.5));
        p.drawLine(QPointF(6, 22.5), QPointF(26, 22.5));
    }
}

// Placeholders of 48 x 48: a producer (a studio building with an antenna) and a medium (a film frame).
void drawPlaceholder(const QString& name, QPainter& p) {
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x37, 0x47, 0x4f));
    p.drawRoundedRect(QRectF(1, 1, 46, 46), 8, 8);
    p.setPen(strokePen(kWhite, 2.6));
    p.setBrush(Qt::NoBrush);
    // Any name other than this one gets the film frame.
    if (name == QLatin1String("produtora")) {
        p.drawRect(QRectF(12, 22, 24, 16));
        p.drawLine(QPointF(24, 22), QPointF(24, 10));
        p.drawArc(QRectF(16, 6, 16, 12), 30 * 16, 120 * 16);
        p.drawLine(QPointF(18, 30), QPointF(30, 30));
    } else {
        p.drawRoundedRect(QRectF(9, 12, 30, 24), 3, 3);
        p.setPen(Qt::NoPen);
        p.setBrush(kWhite);
        p.drawPath(playTriangle(QRectF(20, 18, 10, 12)));
    }
}

void drawWizardBackground(QPainter& p, QSizeF size) {
    QLinearGradient sky(0, 0, 0, size.height());
    sky.setColorAt(0, QColor(0x0b, 0x2a, 0x33));
    sky.setColorAt(0.55, QColor(0x06, 0x14, 0x1a));
    sky.setColorAt(1, QColor(0x02, 0x05, 0x08));
    p.fillRect(QRectF(QPointF(0, 0), size), sky);
    p.setPen(Qt::NoPen);
    for (int i = 0; i < 6; ++i) {
        // The glows stand at 10%, 27% and so on to 95% of the width, while their heights cycle
        // through 18%, 29% and 40%. Where they overlap the tint adds up.
        QRadialGradient glow(
            QPointF(size.width() * (0.1 + 0.17 * i), size.height() * (0.18 + 0.11 * (i % 3))),
            size.width() * 0.35);
        glow.setColorAt(0, QColor(0x26, 0xa6, 0x9a, 46));
        // Beyond its radius the gradient goes on with its last colour. Alpha 0 there keeps each
        // glow from tinting the whole rectangle it is drawn on.
        glow.setColorAt(1, QColor(0x26, 0xa6, 0x9a, 0));
        p.setBrush(glow);
        p.drawRect(QRectF(QPointF(0, 0), size));
    }
    p.setPen(strokePen(QColor(0x80, 0xcb, 0xc4, 40), 1.2));
    for (int i = 0; i < 9; ++i) {
        // For a height of 800 the waves start at 496 and, 18 apart, go down to 640.
        const qreal y = size.height() * 0.62 + i * 18;
        QPainterPath wave;
        wave.moveTo(0, y);
        wave.cubicTo(size.width() * 0.3, y - 30, size.width() * 0.6, y + 30, size.width(), y - 8);
        p.drawPath(wave);
    }
}

void drawWizardLogo(QPainter& p, QSizeF size) {
    const qreal side = qMin(size.width(), size.height());
    QRadialGradient halo(QPointF(side / 2, side / 2), side / 2);
    // Up to 0.55 of the radius the halo has an even tint, and from there it fades out. The sides
    // of the tile are at 0.6 of the radius at their middle, so what shows around it is the fading
    // part.
    halo.setColorAt(0.55, QColor(0x26, 0xa6, 0x9a, 90));
    halo.setColorAt(1, QColor(0x26, 0xa6, 0x9a, 0));
    p.setPen(Qt::NoPen);
    p.setBrush(halo);
    p.drawEllipse(QRectF(0, 0, side, side));
    drawMark(p, QRectF(side * 0.2, side * 0.2, side * 0.6, side * 0.6));
}

// Renders one picture at the three densities, as name-160.png and so on. It stops at the first
// file that cannot be saved; those already written stay.
bool write(const QString& folder, const QString& name, QSizeF size, const Drawing& draw) {
    const struct {
        const char* suffix;
        qreal scale;
    } densities[] = {{"160", 1.0}, {"240", 1.5}, {"320", 2.0}};
    for (const auto& density : densities) {
        // A size of 146 x 24 becomes 219 x 36 at scale 1.5. Even sizes stay whole at that scale,
        // while an odd one would be rounded.
        QImage image((size * density.scale).toSize(), QImage::Format_ARGB32_Premultiplied);
        // A new image holds undefined pixels, so it has to be cleared before anything is blended
        // onto it.
        image.fill(Qt::transparent);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::TextAntialiasing);
        painter.scale(density.scale, density.scale);
        draw(painter);
        // Painting has to be finished before the image is saved.
        painter.end();
        const QString path = folder + QLatin1Char('/') + name + QLatin1Char('-') + density.suffix + ".png";
        if (!image.save(path)) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
            return false;
        }
    }
    return true;
}
} // namespace

int main(int argc, char* argv[]) {
    // Fonts need the application object. It also takes Qt's own options out of argc and argv, so
    // "-platform offscreen FOLDER" still passes the count below.
    QGuiApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: merovantv-draw-images FOLDER\n");
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]);
    // If the folder cannot be made, this shows when the first picture fails to save.
    QDir().mkpath(folder);
    bool ok =
        write(folder, "titulo", QSizeF(146, 24), [](QPainter& p) { drawWordmark(p, QRectF(0, 0, 146, 24)); });
    // The &= does not short-circuit: after a failure the other pictures are still tried, and the
    // exit status is 1 at the end.
    ok &=
        write(folder, "titulo_back", QSizeF(24, 24), [](QPainter& p) { drawMark(p, QRectF(0, 0, 24, 24)); });
    ok &= write(folder, "assistente_fundo", QSizeF(480, 800),
                [](QPainter& p) { drawWizardBackground(p, QSizeF(480, 800)); });
    ok &= write(folder, "assistente_logo", QSizeF(160, 160),
                [](QPainter& p) { drawWizardLogo(p, QSizeF(160, 160)); });
    // Each name has to match a branch of drawIcon exactly; it is also the start of the file name.
    for (const char* icon : {"pesquisar", "configurar", "ajuda", "favorito_on", "favorito_off", "info",
                             "info_vermelho", "voltar", "play", "pausa", "avancar", "site", "som", "mudo", "repetir"}) {
        const QString name = QString::fromLatin1(icon);
        ok &= write(folder, name, QSizeF(32, 32), [name](QPainter& p) { drawIcon(name, p); });
    }
    for (const char* placeholder : {"produtora", "midia"}) {
        const QString name = QString::fromLatin1(placeholder);
        ok &= write(folder, name, QSizeF(48, 48), [name](QPainter& p) { drawPlaceholder(name, p); });
    }
    return ok ? 0 : 1;
}
