#pragma once

#include "components/PlayerMidia.h"
#include "content_demo.h"
#include "tv/player/HttpGetter.h"

#include <functional>
#include <memory>

// The test programs' shared start: one merovantv-demo for all their cases.
class MidiaDemoCase : public QObject {
    Q_OBJECT
protected:
    std::unique_ptr<ContentDemo> m_demo;

private slots:
    void initTestCase();
    void cleanupTestCase() { m_demo.reset(); }
};

// The same fault on every content server of the demo ("endless=chunked": srv1.endless=chunked;...).
QString onEveryContentServer(const QString& fault);

// The network getter, counting the piece requests made through it while installed.
class CountingHttpGetter : public HttpGetter {
public:
    CountingHttpGetter() : m_network(HttpGetter::instance()) { HttpGetter::setInstance(this); }
    ~CountingHttpGetter() override { HttpGetter::setInstance(nullptr); }
    HttpReply* get(const QUrl& url, qint64 maxBodyBytes, QObject* parent) override {
        ++m_requests;
        return m_network.get(url, maxBodyBytes, parent);
    }
    int requests() const { return m_requests; }

private:
    HttpGetter& m_network;
    int m_requests = 0;
};

// One on-demand viewing against merovantv-demo in real time: the real player, headless, its backend
// calls and pieces going to the demo on loopback, and the pictures it shows counted.
class MidiaViewing {
public:
    explicit MidiaViewing(ContentDemo& demo);
    ~MidiaViewing();

    PlayerMidia& player() { return *m_player; }
    void start(const QString& cd_midia);

    // Runs the event loop until pred holds; false after ms.
    static bool waitFor(const std::function<bool()>& pred, int ms);
    static void run(int ms);
    // Pictures shown since the start.
    qint64 frames() const { return m_frames; }
    // Pictures keep coming for ms (at least `count` of them).
    bool picturesFlow(int ms, int count = 10);
    // Playing resumed after a seek to seconds: pictures flow from the time asked for.
    bool resumedAt(double seconds, int ms);
    // This process's resident memory now and at its peak, in kilobytes.
    static qint64 residentKb(const char* field = "VmRSS:");

private:
    std::unique_ptr<PlayerMidia> m_player;
    qint64 m_frames = 0;
};
