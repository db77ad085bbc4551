#pragma once

#include "ServerPlacement.h"

#include <QString>

class BackendOperations;
class CallLog;
class DemoCatalogue;
class Faults;

// What the parts of the demo service share: where it listens, its data folder, the fault settings,
// the catalogue and its counters, the table of backend operations and the log of calls.
struct DemoContext {
    QString host;
    int port = 0;
    QString baseUrl; // http://HOST:PORT
    QString dataDir; // media cache and other files; nothing is read or written outside it
    Faults& faults;
    DemoCatalogue& catalogue;
    BackendOperations& operations;
    CallLog& calls; // what the backend has seen (admin route)
    // The login validaLogin accepts: the user name and the MD5 digest of its password (--login-file).
    QString loginUsuario;
    QString loginSenhaMd5;
    // Where the replies say the content servers are, and the live channels' start identifier.
    ServerPlacement placement;
};
