#pragma once

#include <string>

namespace httplib {
class Server;
struct Request;
} // namespace httplib
struct DemoContext;

// The admin routes, answered to requests from this machine for this machine only (403 otherwise): the
// peer on loopback, and the Host (and the Origin, when sent) naming a loopback address or localhost.
// A web page the user opens can make the browser send requests to the demo's port on loopback, by a
// form or by a name that resolves to 127.0.0.1 once the page is loaded; the browser then names the
// page's site in Origin or Host, so such a request can neither change the faults nor read the calls.
//   GET /admin/faults               the fault settings as FAULTS text
//   POST /admin/faults  body=FAULTS   replaces them (?merge=true keeps the others); 400 on a malformed FAULTS
//   DELETE /admin/faults            switches every fault off
//   GET /admin/calls                JSON: the last backend calls and the closed call codes reported
//   DELETE /admin/calls             forgets them
class AdminRoute {
public:
    static void install(httplib::Server& server, DemoContext& context);
    // Whether the request may use the admin routes (see above).
    static bool isLoopback(const httplib::Request& http);
    // Whether an address literal (127.0.0.0/8, ::1, an IPv4 address mapped to IPv6) is loopback.
    static bool isLoopbackAddress(const std::string& address);
    // Whether a Host header (a host and any port) names loopback: a loopback address or localhost.
    static bool isLoopbackHost(const std::string& host);
    // Whether an Origin header (scheme://host[:port]) names loopback.
    static bool isLoopbackOrigin(const std::string& origin);
};
