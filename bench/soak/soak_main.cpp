// bench_soak [MINUTES]: the real client UI offscreen against merovantv-demo with faults for MINUTES
// (default 30); prints a sample every 10 s, the memory and descriptor curve and the counts; status 0
// passed, 1 failed, 2 usage. bench/soak/run starts it and tells a crash apart.
#include "LoopWatchdog.h"
#include "SoakDriver.h"
#include "UiFixture.h"

#include <QGuiApplication>
#include <QQuickWindow>
#include <cstdio>

int main(int argc, char* argv[]) {
    QGuiApplication app(argc, argv);
    int minutes = 30;
    const QStringList arguments = QCoreApplication::arguments().mid(1);
    if (arguments.size() > 1 || (arguments.size() == 1 && (minutes = arguments.first().toInt()) <= 0)) {
        std::fputs("usage: bench_soak [MINUTES]\n", stderr);
        return 2;
    }
    UiFixture ui;
    if (!ui.start()) {
        std::printf("FAIL the client did not start: %s\nresult: FAIL\n", qPrintable(ui.error()));
        return 1;
    }
    const LoopWatchdog watchdog(SoakDriver::HANG_MS / 1000);
    SoakDriver driver(ui, minutes);
    return driver.run();
}
