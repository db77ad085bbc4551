/*
 * Serves the fault settings and the call log over HTTP, each handler wrapped in a check that runs
 * before it. The wrapper answers 403 unless the peer address, the Host header and an Origin
 * header, if one is sent, point to loopback; only then does the inner lambda touch the context.
 * The checks build on one another: an origin is cut down to a host, and a host to an address
 * literal or localhost. The lambdas keep a pointer to the context, so it must outlive the server's
 * routes.
 */
#include "AdminRoute.h"

#include "CallLog.h"
#include "DemoContext.h"
#include "Faults.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>
#include <arpa/inet.h>
#include <cctype>
#include <cstring>
#include <httplib.h>

namespace {
using Handler = std::function<void(const httplib::Request&, httplib::Response&)>;

// The handler, behind the check that the request comes from this machine and names it.
Handler loopbackOnly(Handler handler) {
    // The closure owns the moved handler, since the server keeps the wrapper long after
    // loopbackOnly has returned.
    return [handler = std::move(handler)](const httplib::Request& http, httplib::Response& response) {
        if (!AdminRoute::isLoopback(http)) {
            response.status = 403;
            response.set_content("forbidden\n", "text/plain");
            return;
        }
        handler(http, response);
    };
}

void text(httplib::Response& response, const QString& body) {
    response.set_content(body.toStdString() + "\n", "text/plain; charset=utf-8");
}
} // namespace

bool AdminRoute::isLoopbackAddress(const std::string& address) {
    in_addr v4{};
    if (::inet_pton(AF_INET, address.c_str(), &v4) == 1)
        return (ntohl(v4.s_addr) >> 24) == 127;
    in6_addr v6{};
    if (::inet_pton(AF_INET6, address.c_str(), &v6) != 1)
        return false;
    if (IN6_IS_ADDR_LOOPBACK(&v6))
        return true;
    return IN6_IS_ADDR_V4MAPPED(&v6) && v6.s6_addr[12] == 127;
}

bool AdminRoute::isLoopbackHost(const std::string& host) {
    std::string name = host;
    // The last colon starts the port unless the text ends in a bracket: "[::1]:8080" is split,
    // "[::1]" is not. An empty host has no colon, so back() is not reached for it.
    if (const std::size_t colon = host.rfind(':'); colon != std::string::npos && host.back() != ']') {
        const std::string port = host.substr(colon + 1);
        if (port.empty() || port.size() > 5 || port.find_first_not_of("0123456789") != std::string::npos)
            return false;
        name = host.substr(0, colon);
    }
    if (name.size() > 2 && name.front() == '[' && name.back() == ']')
        return isLoopbackAddress(name.substr(1, name.size() - 2));
    // A bare IPv6 address has colons of its own; only its bracketed form is a Host.
    if (name.find_first_of(":[]") != std::string::npos)
        return false;
    std::string lower = name;
    // The lambda takes unsigned char because tolower is undefined for negative values, which a
    // plain char can hold. Host names ignore case, so "LocalHost" matches too.
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return std::tolower(c); });
    return lower == "localhost" || isLoopbackAddress(name);
}

bool AdminRoute::isLoopbackOrigin(const std::string& origin) {
    for (const char* scheme : {"http://", "https://"})
        if (origin.rfind(scheme, 0) == 0)
            return isLoopbackHost(origin.substr(std::strlen(scheme)));
    return false; // "null" (a sandboxed page, a local file) or another scheme
}

bool AdminRoute::isLoopback(const httplib::Request& http) {
    // Exactly one Host is required, because get_header_value reads a single value and a second one
    // would go unchecked.
    if (!isLoopbackAddress(http.remote_addr) || http.get_header_value_count("Host") != 1 ||
        !isLoopbackHost(http.get_header_value("Host")))
        return false;
    // Clients other than browsers commonly send no Origin, so its absence passes; a repeated one
    // is refused.
    const std::size_t origins = http.get_header_value_count("Origin");
    return origins == 0 || (origins == 1 && isLoopbackOrigin(http.get_header_value("Origin")));
}

void AdminRoute::install(httplib::Server& server, DemoContext& context) {
    DemoContext* ctx = &context;
    server.Get("/admin/faults", loopbackOnly([ctx](const httplib::Request&, httplib::Response& response) {
                   text(response, ctx->faults.text());
               }));
    server.Post(
        "/admin/faults", loopbackOnly([ctx](const httplib::Request& http, httplib::Response& response) {
            const QString faultText = QString::fromStdString(http.body);
            QString error;
            // Either call reports its reason through error, which becomes the 400 body; on success
            // the reply shows the settings now in force.
            const bool ok = http.get_param_value("merge") == "true" ? ctx->faults.merge(faultText, &error)
                                                                    : ctx->faults.parse(faultText, &error);
            if (!ok)
                response.status = 400;
            text(response, ok ? ctx->faults.text() : error);
        }));
    server.Delete("/admin/faults", loopbackOnly([ctx](const httplib::Request&, httplib::Response& response) {
                      ctx->faults.clear();
                      text(response, QString());
                  }));
    server.Get("/admin/calls", loopbackOnly([ctx](const httplib::Request&, httplib::Response& response) {
                   const QJsonObject all{
                       {"calls", ctx->calls.calls()},
                       {"closedCallCodes", QJsonArray::fromStringList(ctx->calls.closedCodes())}};
                   response.set_content(QJsonDocument(all).toJson(QJsonDocument::Compact).toStdString(),
                                        "application/json");
               }));
    server.Delete("/admin/calls", loopbackOnly([ctx](const httplib::Request&, httplib::Response& response) {
                      ctx->calls.clear();
                      text(response, QString());
                  }));
}
