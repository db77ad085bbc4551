#pragma once

#include "Brivane.h"
#include "platform/device/Device.h"
#include "ui/UiFixture.h"

#include <QString>
#include <QTest>
#include <cstdio>

// The numbered screenshots of a walk: NN-name.png in the order taken, each named on the output; and
// what every step of a walk does first and last.
class WalkShots {
public:
    explicit WalkShots(UiFixture& ui) : m_ui(ui) {}

    // The step's name on the output, as the walk goes.
    static void announceStep() {
        std::printf("%s\n", QTest::currentTestFunction());
        std::fflush(stdout);
    }
    // What a step may leave for the next: another build domain, the stand-in soft keyboard.
    static void endStep() {
        Brivane::cd_dominio.reset();
        Device::instance()->emulateSoftKeyboard(0);
    }

    void take(const QString& name) {
        m_ui.screenshot(QStringLiteral("%1-%2").arg(++m_count, 2, 10, QLatin1Char('0')).arg(name));
        std::printf("  %02d %s\n", m_count, qPrintable(name));
        std::fflush(stdout);
    }

private:
    UiFixture& m_ui;
    int m_count = 0;
};
