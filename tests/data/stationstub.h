#pragma once
// A small station server on 127.0.0.1 for the transport tests, answering each path with what the
// test tells it and recording every request.
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "support/loopbackserver.h"

namespace kiosk::test {

struct RecordedRequest {
    std::string method;
    std::string path;
    std::string body;
    std::string contentType;
    std::string authorization;
    int remotePort = 0;
};

class StationStub {
public:
    using Handler = std::function<void(const httplib::Request&, httplib::Response&)>;

    int Port() const { return server_.Port(); }
    // The server itself, for handlers of other verbs.
    httplib::Server& Raw() { return server_.Raw(); }
    // The base address of the kiosk's connection: http://127.0.0.1:port/KtBusWeb/
    std::string URLHost() const { return server_.URLHost(); }

    // Answers `path` with status 200 and the JSON `body`.
    void Answer(const std::string& path, const std::string& body)
    {
        On(path, [body](const httplib::Request&, httplib::Response& res) {
            res.set_content(body, "application/json;charset=utf-8");
        });
    }
    void On(const std::string& path, Handler handler)
    {
        std::lock_guard lock(mutex_);
        handlers_[path] = std::move(handler);
    }
    std::vector<RecordedRequest> Requests() const
    {
        std::lock_guard lock(mutex_);
        return requests_;
    }
    RecordedRequest Last() const
    {
        std::lock_guard lock(mutex_);
        return requests_.empty() ? RecordedRequest{} : requests_.back();
    }

private:
    void Dispatch(const httplib::Request& req, httplib::Response& res)
    {
        Handler handler;
        {
            std::lock_guard lock(mutex_);
            requests_.push_back({req.method, req.path, req.body, req.get_header_value("Content-Type"),
                                 req.get_header_value("Authorization"), req.remote_port});
            const auto it = handlers_.find(req.path);
            if (it != handlers_.end()) handler = it->second;
        }
        if (handler)
            handler(req, res);
        else
            res.status = 404;
    }

    mutable std::mutex mutex_;
    std::map<std::string, Handler> handlers_;
    std::vector<RecordedRequest> requests_;
    LoopbackServer server_{[this](httplib::Server& server) {
        server.set_keep_alive_max_count(100000);
        server.Post(".*", [this](const httplib::Request& req, httplib::Response& res) { Dispatch(req, res); });
    }};
};

} // namespace kiosk::test
