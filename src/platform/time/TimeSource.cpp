/*
 * Holds the process-wide choice of time source, with a real one built on first use.
 */
#include "platform/time/TimeSource.h"

#include "platform/time/RealTimeSource.h"

namespace {
TimeSource* installed = nullptr;
}

TimeSource& TimeSource::instance() {
    static RealTimeSource real;
    return installed ? *installed : real;
}

void TimeSource::setInstance(TimeSource* source) { installed = source; }
