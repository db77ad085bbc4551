#include "player_viewing_set.h"

bool LiveViewingSet::start(const QList<Setup>& setups, QString* error) {
    // No programme change within the viewing: its switch is not what is looked at here.
    const QString quiet = QStringLiteral("programmeSeconds=3600;keepSeconds=7200");
    for (const Setup& setup : setups) {
        m_demos.push_back(std::make_unique<ContentDemo>());
        ContentDemo& demo = *m_demos.back();
        if (!demo.isRunning()) {
            *error = demo.error();
            return false;
        }
        // The channel's media are made before anything is timed.
        if (demo.channel(101).isEmpty() || !demo.setContent(quiet + QLatin1Char(';') + setup.content) ||
            (!setup.faults.isEmpty() && !demo.setFaults(setup.faults))) {
            *error = QStringLiteral("the demo did not take its settings: ") + setup.content +
                     QLatin1Char(' ') + setup.faults;
            return false;
        }
    }
    // Each viewing talks to its own service: the backend address is read when each call starts.
    for (const auto& demo : m_demos) {
        LiveViewing::useBackend(demo->baseUrl() + QStringLiteral("/sistema/backend"));
        m_viewings.push_back(std::make_unique<LiveViewing>(QStringLiteral("101")));
        m_all << m_viewings.back().get();
        // The lookup and the start point are answered before the next viewing moves the address.
        if (!m_viewings.back()->runUntilFeeding(20000)) {
            *error = m_viewings.back()->describe();
            return false;
        }
    }
    return true;
}
