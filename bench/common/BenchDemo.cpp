/*
 * Starts the demo service and writes its address into BackendCall's static settings, which later
 * calls share. Those settings stay untouched when the service is not running.
 */
#include "BenchDemo.h"

#include "communication/BackendCall.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <cstdio>

namespace BenchDemo {

std::unique_ptr<DemoProcess> start() {
    // A folder already named in the environment is kept.
    if (qEnvironmentVariableIsEmpty("MRV_BIN_DIR"))
        qputenv("MRV_BIN_DIR",
                QFileInfo(QCoreApplication::applicationFilePath()).absolutePath().toLocal8Bit());
    auto demo = std::make_unique<DemoProcess>();
    if (!demo->isRunning()) {
        std::fprintf(stderr, "%s\n", qPrintable(demo->error()));
        return nullptr;
    }
    BackendCall::url = demo->backendUrl();
    BackendCall::subPackage = QStringLiteral("mobile");
    return demo;
}

} // namespace BenchDemo
