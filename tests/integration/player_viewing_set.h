#pragma once

#include "content_demo.h"
#include "player_viewing.h"

#include <QList>
#include <QString>
#include <memory>
#include <vector>

// Several live viewings of channel 101 at once, each against a demo service of its own set up with its
// content settings and faults: the channel's media made and the viewing fed before anything is timed.
class LiveViewingSet {
public:
    struct Setup {
        QString content; // the demo's content settings, besides one programme for the whole run
        QString faults;  // from the start; empty for none
    };

    // False, with what went wrong, when a service or a viewing did not come up.
    bool start(const QList<Setup>& setups, QString* error);

    ContentDemo& demo(size_t i) { return *m_demos.at(i); }
    const LiveViewing& viewing(size_t i) const { return *m_viewings.at(i); }
    size_t size() const { return m_viewings.size(); }
    void runFor(qint64 ms) { LiveViewing::runFor(ms, m_all); }
    // Ends the viewings (before what they use goes); the services stay.
    void stopViewings() {
        m_all.clear();
        m_viewings.clear();
    }

private:
    std::vector<std::unique_ptr<ContentDemo>> m_demos;
    std::vector<std::unique_ptr<LiveViewing>> m_viewings;
    QList<LiveViewing*> m_all;
};
