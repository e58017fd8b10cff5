#include "support/loopbackserver.h"

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>
#include <utility>

namespace kiosk::test {

LoopbackServer::LoopbackServer(Routes routes) : routes_(std::move(routes)) { Listen(); }

LoopbackServer::LoopbackServer(Routes routes, std::string certFile, std::string keyFile)
    : routes_(std::move(routes)), certFile_(std::move(certFile)), keyFile_(std::move(keyFile))
{
    Listen();
}

LoopbackServer::~LoopbackServer() { Stop(); }

std::string LoopbackServer::URLHost() const
{
    return (certFile_.empty() ? "http://127.0.0.1:" : "https://127.0.0.1:") + std::to_string(port_) + "/KtBusWeb/";
}

void LoopbackServer::Listen()
{
    if (server_) return;
    auto server = certFile_.empty() ? std::make_unique<httplib::Server>()
                                    : std::make_unique<httplib::SSLServer>(certFile_.c_str(), keyFile_.c_str());
    if (!server->is_valid()) throw std::runtime_error("cannot make a TLS server of " + certFile_);
    server->set_tcp_nodelay(true);
    routes_(*server);
    if (port_ == 0)
        port_ = server->bind_to_any_port("127.0.0.1");
    else if (!server->bind_to_port("127.0.0.1", port_))
        throw std::runtime_error("cannot listen again on port " + std::to_string(port_));
    if (port_ <= 0) throw std::runtime_error("cannot listen on 127.0.0.1");
    server_ = std::move(server);
    thread_ = std::thread([server = server_.get()] { server->listen_after_bind(); });
    while (!server_->is_running()) std::this_thread::yield();
}

void LoopbackServer::Stop()
{
    if (!server_) return;
    server_->stop();
    thread_.join();
    server_.reset();
}

void LoopbackServer::Restart()
{
    Stop();
    Listen();
}

void LoopbackServer::Forward(int port, const httplib::Request& req, httplib::Response& res)
{
    httplib::Client station("127.0.0.1", port);
    station.set_tcp_nodelay(true);
    httplib::Headers session;
    if (req.has_header("Cookie")) session.emplace("Cookie", req.get_header_value("Cookie"));
    auto answer = station.Post(req.path, session, req.body, req.get_header_value("Content-Type"));
    if (!answer) {
        res.status = 502;
        return;
    }
    res.status = answer->status;
    if (answer->has_header("Set-Cookie")) res.set_header("Set-Cookie", answer->get_header_value("Set-Cookie"));
    res.set_content(answer->body, answer->get_header_value("Content-Type"));
}

int FreeLoopbackPort()
{
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    const bool bound = fd >= 0 && bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
                       getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0;
    if (fd >= 0) close(fd);
    if (!bound) throw std::runtime_error("no free port");
    return ntohs(address.sin_port);
}

} // namespace kiosk::test
