#pragma once

#include "ui/UiFixture.h"

#include <QString>
#include <cstdio>

// The numbered screenshots of a walk: NN-name.png in the order taken, each named on the output.
class WalkShots {
public:
    explicit WalkShots(UiFixture& ui) : m_ui(ui) {}

    void take(const QString& name) {
        m_ui.screenshot(QStringLiteral("%1-%2").arg(++m_count, 2, 10, QLatin1Char('0')).arg(name));
        std::printf("  %02d %s\n", m_count, qPrintable(name));
        std::fflush(stdout);
    }

private:
    UiFixture& m_ui;
    int m_count = 0;
};
