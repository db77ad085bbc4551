#pragma once

namespace httplib {
class Server;
struct Request;
} // namespace httplib
struct DemoContext;

// The admin routes, answered to loopback peers only (403 otherwise):
//   GET /admin/faults               the fault settings as FAULTS text
//   POST /admin/faults  body=FAULTS   replaces them (?merge=true keeps the others); 400 on a malformed FAULTS
//   DELETE /admin/faults            switches every fault off
//   GET /admin/calls                JSON: the last backend calls and the closed call codes reported
//   DELETE /admin/calls             forgets them
class AdminRoute {
public:
    static void install(httplib::Server& server, DemoContext& context);
    static bool isLoopback(const httplib::Request& http);
};
