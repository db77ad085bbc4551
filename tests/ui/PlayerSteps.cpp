/*
 * Reads the player screen by following the shown page to its controller, then to that controller's
 * player and its stream. Each call looks the chain up afresh and gives nullptr at the first
 * missing link, so results follow screen changes. The waits poll these same lookups.
 */
#include "PlayerSteps.h"

#include "UiFixture.h"

#include "platform/video/VideoStream.h"
#include "platform/video/VideoSurface.h"

#include <QQuickWindow>
#include <QTest>

QObject* PlayerSteps::controller() const {
    QQuickItem* page = m_ui.page();
    return page ? page->property("controller").value<QObject*>() : nullptr;
}

QObject* PlayerSteps::player() const {
    QObject* ctl = controller();
    return m_ui.pageName() == QLatin1String("Player") && ctl ? ctl->property("videoPlayer").value<QObject*>()
                                                             : nullptr;
}

VideoStream* PlayerSteps::stream() const {
    QObject* shown = player();
    return shown ? shown->property("stream").value<VideoStream*>() : nullptr;
}

qint64 PlayerSteps::picturesDrawn() const {
    auto* surface = qobject_cast<VideoSurface*>(m_ui.item(QStringLiteral("videoSurface")));
    // Without a surface the count is 0, so waitForPictures() keeps polling until one appears.
    return surface ? surface->picturesDrawn() : 0;
}

bool PlayerSteps::waitForPictures() {
    // The waits run in turn, each with its own 30 s, so failure can take about 60 s; a missing
    // player counts as not ready.
    return QTest::qWaitFor([this] { return picturesDrawn() > 0; }, 30000) &&
           QTest::qWaitFor([this] { return player() && !player()->property("infoVisible").toBool(); }, 30000);
}

// The tap goes above the middle of the picture, where the play-again control may be.
bool PlayerSteps::showBars() {
    m_ui.tap(m_ui.item(QStringLiteral("cv_bg")), 0.5, 0.25);
    return QTest::qWaitFor(
        [this] {
            QQuickItem* bar = m_ui.item(QStringLiteral("vg_controle"));
            QQuickItem* info = m_ui.item(QStringLiteral("vg_info"));
            // Exact positions reject a bar still sliding: in a window 800 high, a control bar 100
            // high passes only at y 700.
            return bar && info && info->y() == 0 &&
                   bar->y() + bar->height() == qreal(m_ui.window()->height());
        },
        10000);
}
