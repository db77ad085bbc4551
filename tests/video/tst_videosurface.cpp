// The video surface draws pictures in their true colours, scaled to the item: through the shader
// material under OpenGL (run under Xvfb) and through libswscale under the software renderer
// (offscreen platform, and OpenGL rasterised on the CPU unless MRV_VIDEO_SHADER=1 asks for the shader).
// MRV_EXPECT_SHADER=1 says which path the run must take.
#include "VideoTestMedia.h"
#include "platform/time/ManualTimeSource.h"
#include "platform/video/VideoConnection.h"
#include "platform/video/VideoStream.h"
#include "platform/video/VideoSurface.h"

#include <QQuickWindow>
#include <QtTest>

extern "C" {
#include <libavutil/frame.h>
}

struct Yuv {
    int y, u, v;
};
Q_DECLARE_METATYPE(Yuv)

namespace {
// A 4:2:0 picture whose left half is `left` and right half `right`.
VideoFrame picture(QSize size, Yuv left, Yuv right, bool fullRange, AVColorSpace space) {
    AvFramePtr frame(av_frame_alloc());
    frame->format = AV_PIX_FMT_YUV420P;
    frame->width = size.width();
    frame->height = size.height();
    frame->color_range = fullRange ? AVCOL_RANGE_JPEG : AVCOL_RANGE_MPEG;
    frame->colorspace = space;
    if (av_frame_get_buffer(frame.get(), 0) < 0)
        qFatal("no frame buffer");
    for (int plane = 0; plane < 3; ++plane) {
        const int w = plane == 0 ? size.width() : size.width() / 2;
        const int h = plane == 0 ? size.height() : size.height() / 2;
        for (int row = 0; row < h; ++row)
            for (int x = 0; x < w; ++x) {
                const Yuv& c = x < w / 2 ? left : right;
                frame->data[plane][row * frame->linesize[plane] + x] = uint8_t(plane == 0   ? c.y
                                                                               : plane == 1 ? c.u
                                                                                            : c.v);
            }
    }
    return VideoFrame(std::move(frame), 0);
}

bool near(QRgb pixel, QColor expected, int tolerance = 14) {
    return qAbs(qRed(pixel) - expected.red()) <= tolerance &&
           qAbs(qGreen(pixel) - expected.green()) <= tolerance &&
           qAbs(qBlue(pixel) - expected.blue()) <= tolerance;
}

QString describe(QRgb pixel) {
    return QStringLiteral("(%1, %2, %3)").arg(qRed(pixel)).arg(qGreen(pixel)).arg(qBlue(pixel));
}
} // namespace

class TestVideoSurface : public QObject {
    Q_OBJECT

    QQuickWindow* m_window = nullptr;
    VideoSurface* m_surface = nullptr;

    VideoSurface::Path expectedPath() const {
        return qEnvironmentVariableIntValue("MRV_EXPECT_SHADER") ? VideoSurface::Path::Shader
                                                                 : VideoSurface::Path::Software;
    }

    QImage grab() {
        const QImage image = m_window->grabWindow();
        return image.convertToFormat(QImage::Format_RGB32);
    }

private slots:
    void init() {
        m_window = new QQuickWindow;
        m_window->setColor(Qt::black);
        m_window->resize(320, 240);
        m_surface = new VideoSurface(m_window->contentItem());
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window));
    }
    void cleanup() {
        delete m_window;
        m_window = nullptr;
    }

    void startsAt320By240() {
        QCOMPARE(m_surface->size(), QSizeF(320, 240));
        QCOMPARE(m_surface->lastPath(), VideoSurface::Path::None);
    }

    void drawsTrueColours_data() {
        QTest::addColumn<Yuv>("yuv");
        QTest::addColumn<bool>("fullRange");
        QTest::addColumn<int>("space");
        QTest::addColumn<QColor>("rgb");
        QTest::newRow("BT.601 studio red")
            << Yuv{81, 90, 240} << false << int(AVCOL_SPC_BT470BG) << QColor(255, 0, 0);
        QTest::newRow("BT.709 studio green")
            << Yuv{173, 42, 26} << false << int(AVCOL_SPC_BT709) << QColor(0, 255, 0);
        QTest::newRow("BT.601 full-range blue")
            << Yuv{29, 255, 107} << true << int(AVCOL_SPC_BT470BG) << QColor(0, 0, 255);
        QTest::newRow("studio mid grey")
            << Yuv{126, 128, 128} << false << int(AVCOL_SPC_BT709) << QColor(128, 128, 128);
    }
    void drawsTrueColours() {
        QFETCH(Yuv, yuv);
        QFETCH(bool, fullRange);
        QFETCH(int, space);
        QFETCH(QColor, rgb);
        m_surface->showFrame(picture(QSize(64, 48), yuv, yuv, fullRange, AVColorSpace(space)));
        const QImage image = grab();
        QCOMPARE(m_surface->lastPath(), expectedPath());
        const QRgb centre = image.pixel(160, 120);
        QVERIFY2(near(centre, rgb), qPrintable(describe(centre)));
    }

    void scalesToTheItem() {
        // Red on the left, blue on the right, at a size other than the picture's.
        m_surface->setSize(QSizeF(200, 100));
        m_surface->setPosition(QPointF(60, 70));
        m_surface->showFrame(
            picture(QSize(64, 32), Yuv{81, 90, 240}, Yuv{41, 240, 110}, false, AVCOL_SPC_BT470BG));
        const QImage image = grab();
        QVERIFY2(near(image.pixel(60 + 40, 70 + 50), QColor(255, 0, 0)),
                 qPrintable(describe(image.pixel(100, 120))));
        QVERIFY2(near(image.pixel(60 + 160, 70 + 50), QColor(0, 0, 255)),
                 qPrintable(describe(image.pixel(220, 120))));
        // Outside the item: the window's black.
        QVERIFY(near(image.pixel(30, 30), QColor(0, 0, 0), 2));
        QVERIFY(near(image.pixel(300, 200), QColor(0, 0, 0), 2));
        QVERIFY(m_surface->picturesDrawn() >= 1);
    }

    void followsResizesAndOpacity() {
        m_surface->showFrame(
            picture(QSize(64, 32), Yuv{81, 90, 240}, Yuv{41, 240, 110}, false, AVCOL_SPC_BT470BG));
        QVERIFY(near(grab().pixel(300, 200), QColor(0, 0, 255)));
        // Resized after the picture came: drawn again at the new size.
        m_surface->setSize(QSizeF(100, 50));
        QImage image = grab();
        QVERIFY2(near(image.pixel(75, 25), QColor(0, 0, 255)), qPrintable(describe(image.pixel(75, 25))));
        QVERIFY(near(image.pixel(300, 200), QColor(0, 0, 0), 2));
        // The players dim the picture under their status texts.
        m_window->setColor(Qt::white);
        m_surface->setOpacity(0.3);
        image = grab();
        const QColor blend(255, int(255 * 0.7), int(255 * 0.7)); // 30 % red over white
        QVERIFY2(near(image.pixel(20, 25), blend), qPrintable(describe(image.pixel(20, 25))));
        m_surface->setVisible(false);
        QVERIFY(near(grab().pixel(20, 25), QColor(255, 255, 255), 2));
    }

    // Under OpenGL the picture's textures are written in place while its size stays (a texture made
    // for every picture is fresh memory for the GL to map and clear each time) and made again for a new
    // size; what the written texture shows is the new picture.
    void keepsItsTexturesWhileTheSizeStays() {
        const Yuv red{81, 90, 240}, blue{41, 240, 110}, green{145, 54, 34};
        m_surface->showFrame(picture(QSize(64, 48), red, red, false, AVCOL_SPC_BT470BG));
        QVERIFY(near(grab().pixel(160, 120), QColor(255, 0, 0)));
        if (m_window->rendererInterface()->graphicsApi() != QSGRendererInterface::OpenGL)
            QSKIP("the software renderer makes a texture of every picture");
        QCOMPARE(m_surface->texturesMade(), 1);
        m_surface->showFrame(picture(QSize(64, 48), blue, blue, false, AVCOL_SPC_BT470BG));
        QImage image = grab();
        QCOMPARE(m_surface->texturesMade(), 1);
        QVERIFY2(near(image.pixel(160, 120), QColor(0, 0, 255)), qPrintable(describe(image.pixel(160, 120))));
        // A new picture size (the shader path's textures) and a new item size (the software path's).
        m_surface->setSize(QSizeF(200, 100));
        m_surface->showFrame(picture(QSize(96, 48), green, green, false, AVCOL_SPC_BT470BG));
        image = grab();
        QCOMPARE(m_surface->texturesMade(), 2);
        QVERIFY2(near(image.pixel(100, 50), QColor(0, 255, 0)), qPrintable(describe(image.pixel(100, 50))));
        QVERIFY(near(image.pixel(300, 200), QColor(0, 0, 0), 2));
    }

    void showsTheStreamItIsGiven() {
        ManualTimeSource clock;
        TimeSource::setInstance(&clock);
        {
            VideoConnection connection;
            connection.setHeadless(true);
            connection.connect();
            clock.advance();
            VideoStream stream(&connection);
            m_surface->setStream(&stream);
            stream.play();
            stream.appendBytes(videotest::flv(videotest::options(1, true, false)));
            for (int i = 0; i < 50; ++i)
                clock.advance(10);
            QVERIFY(stream.framesPresented() > 0);
            const QImage image = grab();
            QCOMPARE(m_surface->lastPath(), expectedPath());
            // The test pattern: colour bars, far from a single colour.
            QVERIFY(!near(image.pixel(20, 120), QColor(image.pixel(300, 120)), 40));
            m_surface->setStream(nullptr);
            QVERIFY(near(grab().pixel(160, 120), QColor(0, 0, 0), 2));
            QCOMPARE(m_surface->stream(), nullptr);
        }
        TimeSource::setInstance(nullptr);
    }
};

QTEST_MAIN(TestVideoSurface)
#include "tst_videosurface.moc"
