#include "support/faultstation.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace kiosk::test {

namespace {

constexpr const char* kCheckAnswerStart = R"({"flag":1,"msg":"检票成功！13号座，到站：韶关","scheduleplanid":7001,)";
constexpr std::size_t kEnormousBytes = std::size_t(64) << 20;

} // namespace

FaultStation::FaultStation(int stationPort)
    : stationPort_(stationPort), server_([this](httplib::Server& server) {
          // Stopping waits for kept-alive connections to end: keep them a short while only.
          server.set_keep_alive_timeout(1);
          server.Post(R"(/KtBusWeb/(.*)\.action)",
                      [this](const httplib::Request& req, httplib::Response& res) { Handle(req, res); });
      })
{}

FaultStation::~FaultStation()
{
    {
        std::lock_guard lock(mutex_);
        faults_.clear();
        ++generation_;
    }
    released_.notify_all();
    StopResetting();
    server_.Stop();
}

void FaultStation::Set(TFault fault, const std::string& address)
{
    {
        std::lock_guard lock(mutex_);
        if (fault == TFault::None)
            faults_.erase(address);
        else
            faults_[address] = fault;
        ++generation_;
    }
    released_.notify_all();
    FollowPortFault();
}

void FaultStation::Answer(const std::string& address, const std::string& json)
{
    std::lock_guard lock(mutex_);
    answers_[address] = json;
}

void FaultStation::Clear()
{
    {
        std::lock_guard lock(mutex_);
        faults_.clear();
        answers_.clear();
        ++generation_;
    }
    released_.notify_all();
    FollowPortFault();
}

void FaultStation::SetStationPort(int port)
{
    std::lock_guard lock(mutex_);
    stationPort_ = port;
}

void FaultStation::FollowPortFault()
{
    TFault port = TFault::None;
    {
        std::lock_guard lock(mutex_);
        if (const auto every = faults_.find(""); every != faults_.end()) port = every->second;
    }
    StopResetting();
    if (port == TFault::Down || port == TFault::Refuse)
        server_.Stop();
    else
        server_.Listen();
    if (port == TFault::Refuse) StartResetting();
}

TFault FaultStation::FaultFor(const std::string& address)
{
    std::lock_guard lock(mutex_);
    if (const auto own = faults_.find(address); own != faults_.end()) return own->second;
    const auto every = faults_.find("");
    return every == faults_.end() ? TFault::None : every->second;
}

void FaultStation::Handle(const httplib::Request& req, httplib::Response& res)
{
    const std::string address = req.matches[1];
    {
        std::lock_guard lock(mutex_);
        if (const auto fixed = answers_.find(address); fixed != answers_.end()) {
            res.set_content(fixed->second, "application/json; charset=UTF-8");
            return;
        }
    }
    switch (FaultFor(address)) {
    case TFault::Stall: Stall(res); return;
    case TFault::Http500:
        res.status = 500;
        res.set_content(
            "<html>\n<head><title>HTTP Status 500</title></head>\n<body><h1>HTTP Status 500</h1>\n"
            "<pre>java.sql.SQLException: 数据库连接中断\n\tat station.CheckAction.check(CheckAction.java:88)\n"
            "</pre>\n</body>\n</html>\n",
            "text/html; charset=UTF-8");
        return;
    case TFault::NotJson:
        res.set_content("<html><body>系统维护中，请稍候</body></html>", "text/html; charset=UTF-8");
        return;
    case TFault::Truncated: res.set_content(kCheckAnswerStart, "application/json; charset=UTF-8"); return;
    case TFault::NoFlag:
        res.set_content(R"({"msg":"检票成功！13号座，到站：韶关","scheduleplanid":7001,"reportid":"5001"})",
                        "application/json; charset=UTF-8");
        return;
    case TFault::WrongTypes:
        res.set_content(R"({"flag":[1],"msg":{"text":"检票成功！"},"scheduleplanid":"七千零一","reportid":null})",
                        "application/json; charset=UTF-8");
        return;
    case TFault::Enormous:
        res.set_chunked_content_provider("application/json; charset=UTF-8",
                                         [sent = std::size_t(0)](std::size_t, httplib::DataSink& sink) mutable {
                                             static const std::string block(1 << 16, 'x');
                                             if (sent == 0 && !sink.write(kCheckAnswerStart, 20)) return false;
                                             if (sent >= kEnormousBytes + block.size()) {
                                                 sink.done();
                                                 return true;
                                             }
                                             sent += block.size();
                                             return sink.write(block.data(), block.size());
                                         });
        return;
    case TFault::None:
    case TFault::Down:
    case TFault::Refuse: Forward(req, res); return;
    }
}

void FaultStation::Forward(const httplib::Request& req, httplib::Response& res)
{
    int port;
    {
        std::lock_guard lock(mutex_);
        port = stationPort_;
    }
    LoopbackServer::Forward(port, req, res);
}

void FaultStation::Stall(httplib::Response& res)
{
    std::unique_lock lock(mutex_);
    const int generation = generation_;
    released_.wait(lock, [&] { return generation_ != generation; });
    res.status = 503;
}

// Listens on the port and resets every connection as soon as it is taken (SO_LINGER 0).
void FaultStation::StartResetting()
{
    const int listener = socket(AF_INET, SOCK_STREAM, 0);
    // The port's former connections were taken with SO_REUSEPORT; this socket shares the port with them.
    const int on = 1;
    setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    setsockopt(listener, SOL_SOCKET, SO_REUSEPORT, &on, sizeof on);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(server_.Port()));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || listen(listener, 16) != 0) {
        close(listener);
        throw std::runtime_error("cannot listen on port " + std::to_string(server_.Port()));
    }
    resetSocket_ = listener;
    resetThread_ = std::thread([socket = resetSocket_] {
        for (;;) {
            const int connection = accept(socket, nullptr, nullptr);
            if (connection < 0) return;
            const linger reset{1, 0};
            setsockopt(connection, SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
            close(connection);
        }
    });
}

void FaultStation::StopResetting()
{
    if (resetSocket_ < 0) return;
    shutdown(resetSocket_, SHUT_RDWR);
    resetThread_.join();
    close(resetSocket_);
    resetSocket_ = -1;
}

} // namespace kiosk::test
