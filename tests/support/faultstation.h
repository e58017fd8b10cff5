#pragma once
// The one fault proxy of the tests: a loopback server between the kiosk and stationd that passes
// every request on to stationd, except the addresses given a fixed answer and those a set fault
// hits (one address, or every address). The faults are the ones a kiosk meets in a station:
// nothing listening, connections torn down, a server that stops answering, an error page, and
// answers that are not what was declared.
#include <condition_variable>
#include <map>
#include <mutex>
#include <string>
#include <thread>

#include "support/loopbackserver.h"

namespace kiosk::test {

enum class TFault {
    None,
    Down,       // nothing listens on the port
    Refuse,     // every connection is taken and reset at once
    Stall,      // the request is taken and never answered (until the fault is cleared)
    Http500,    // HTTP 500 with the detail in <pre>, as a crashing application server answers
    NotJson,    // 200 with an HTML page
    Truncated,  // 200 with a check answer cut off in the middle
    NoFlag,     // 200 with a check answer that lacks "flag"
    WrongTypes, // 200 with "flag" an array, "msg" an object
    Enormous,   // 200 with a 64 MB answer, sent in chunks
};

class FaultStation {
public:
    explicit FaultStation(int stationPort);
    ~FaultStation();
    FaultStation(const FaultStation&) = delete;
    FaultStation& operator=(const FaultStation&) = delete;

    std::string URLHost() const { return server_.URLHost(); }
    // Requests to `address` (e.g. "checkticket/checkbyTicketno") get `fault` from now on, beside
    // the faults of other addresses; an empty address: every address without a fault of its own.
    // Down and Refuse take the whole port, so they go with the empty address only.
    void Set(TFault fault, const std::string& address = "");
    // The address answers `json` (a whole answer) from now on, whatever fault is set.
    void Answer(const std::string& address, const std::string& json);
    // Back to passing everything on; a stalled request is let go.
    void Clear();
    // stationd moved to another port (a restart).
    void SetStationPort(int port);
    // Closes every connection and listens anew on the same port, as a restarted server does.
    void Restart() { server_.Restart(); }

private:
    void Handle(const httplib::Request& req, httplib::Response& res);
    TFault FaultFor(const std::string& address);
    void Forward(const httplib::Request& req, httplib::Response& res);
    void Stall(httplib::Response& res);
    // Listens, stops listening or resets connections as the fault of every address says.
    void FollowPortFault();
    void StartResetting();
    void StopResetting();

    std::mutex mutex_;
    std::condition_variable released_;
    int stationPort_;
    std::map<std::string, TFault> faults_;       // by address, "" for every address
    std::map<std::string, std::string> answers_; // fixed answers by address
    int generation_ = 0;                         // counts Set() and Clear(); a stalled request waits for the next one
    int resetSocket_ = -1;
    std::thread resetThread_;
    LoopbackServer server_;
};

} // namespace kiosk::test
