#pragma once
// The one base of the in-test HTTP servers (and the benchmarks' and fuzz targets'): cpp-httplib
// on 127.0.0.1 on a free port, Nagle off (a kept-alive request would otherwise wait for the
// client's delayed ACK), serving on a thread of its own from construction until destruction.
// The owner hands in its routes; it declares its LoopbackServer after everything the routes use,
// so the server has stopped before any of that goes.
#include <httplib.h>

#include <functional>
#include <memory>
#include <string>
#include <thread>

namespace kiosk::test {

class LoopbackServer {
public:
    // Sets the routes (and any option of its own) on a new server; called again on each Listen().
    using Routes = std::function<void(httplib::Server&)>;

    explicit LoopbackServer(Routes routes);
    // The same over HTTPS, with a server certificate (chain) and its private key, both PEM.
    LoopbackServer(Routes routes, std::string certFile, std::string keyFile);
    ~LoopbackServer();
    LoopbackServer(const LoopbackServer&) = delete;
    LoopbackServer& operator=(const LoopbackServer&) = delete;

    int Port() const { return port_; }
    // The kiosk's URLHost for this server: http(s)://127.0.0.1:<port>/KtBusWeb/
    std::string URLHost() const;
    // The running server, for routes added by a test after the start (lost on a Restart).
    httplib::Server& Raw() { return *server_; }

    // Stops listening and closes every connection; the port stays free for Listen().
    void Stop();
    // Listens again on the same port with the routes made anew (after Stop()).
    void Listen();
    // Closes every connection and listens anew on the same port, as a restarted server does.
    void Restart();

    // Passes a kiosk's POST on to the station on `port` and its answer back, the session cookie
    // travelling both ways as through any proxy; 502 when the station does not answer.
    static void Forward(int port, const httplib::Request& req, httplib::Response& res);

private:
    Routes routes_;
    std::string certFile_;
    std::string keyFile_;
    int port_ = 0;
    std::unique_ptr<httplib::Server> server_;
    std::thread thread_;
};

// A loopback port that nothing listens on at the moment of asking (for a server that comes later).
int FreeLoopbackPort();

} // namespace kiosk::test
