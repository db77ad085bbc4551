#pragma once

#include "DemoProcess.h"

#include <memory>

// merovantv-demo for a benchmark run: looked for next to the benchmark unless MRV_BIN_DIR names its
// folder, started on loopback, and the backend calls (sub-package "mobile") pointed at it. Call after the
// application object is made.
namespace BenchDemo {
// The running service; null, with the reason printed to standard error, when it does not start.
std::unique_ptr<DemoProcess> start();
} // namespace BenchDemo
