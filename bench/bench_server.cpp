// The road of one ticket check as the kiosk walks it, against a real stationd with the demo data
// on loopback over one kept-alive connection: pre-check, check, ticket list, seat states, report
// check. Reports the median milliseconds per request, per endpoint and over the road, beside the
// round trip of the lightest endpoint (the connection test) for scale.
#include <benchmark/benchmark.h>
#include <httplib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "support/stationd_fixture.h"

namespace {

// One stationd for the whole run, on a fresh database of the demo day.
stationd::test::Stationd& TheServer()
{
    static stationd::test::Stationd server({.program = STATIOND_PATH});
    return server;
}

// A kept-alive connection in the session of the staff login, which every request of the check
// road wants.
struct Kiosk {
    httplib::Client client;
    explicit Kiosk(const stationd::test::Stationd& server) : client(server.Client())
    {
        if (server.SessionCookie().empty()) throw std::runtime_error("the staff login opened no session");
    }
    // One request; answers its milliseconds and fails the run on anything but a 200.
    double Post(const std::string& address, const std::string& body)
    {
        const auto start = std::chrono::steady_clock::now();
        const auto result = client.Post(("/KtBusWeb/" + address + ".action").c_str(), body,
                                        "application/x-www-form-urlencoded;charset=utf-8");
        const std::chrono::duration<double, std::milli> ms = std::chrono::steady_clock::now() - start;
        if (!result || result->status != 200) throw std::runtime_error(address + " failed");
        return ms.count();
    }
};

double Median(std::vector<double> values)
{
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

std::string Ticket(int i)
{
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%010d", 13011 + i);
    return buffer;
}

void BM_CheckRoad(benchmark::State& state)
{
    Kiosk kiosk(TheServer());
    std::map<std::string, std::vector<double>> times;
    std::vector<double> all;
    int n = 0;
    for (auto _ : state) {
        const std::string ticket = Ticket(n++);
        const std::pair<const char*, std::string> road[] = {
            {"checkticket/checkisschedule", "&ticketno=" + ticket + "&vehiclereportid=5003&departdate=2024-05-01"},
            {"checkticket/checkbyTicketno", "&checkstationid=101&vehiclereportid=5003&ticketno=" + ticket +
                                                "&ticketentrance=1号检票口&ip=127.0.0.1&islazycheck=False"},
            {"checkticket/queryCheckedticket", "&filter_EQL_sp!id=7001"},
            {"checkticket/qrySeatstatus", "&scheduleplanid=7001"},
            {"checkticket/qryIssamerep",
             "&vehiclereportid=5003&ticketno=" + ticket + "&checkstationid=101&departdate=2024-05-01"},
        };
        for (const auto& [address, body] : road) {
            const double ms = kiosk.Post(address, body);
            times[address].push_back(ms);
            all.push_back(ms);
        }
    }
    state.counters["median_ms"] = Median(all);
    for (const auto& [address, values] : times)
        state.counters[std::string(address).substr(std::string(address).find('/') + 1)] = Median(values);
}
BENCHMARK(BM_CheckRoad)->Iterations(200)->Unit(benchmark::kMillisecond);

void BM_ConnectionTest(benchmark::State& state)
{
    Kiosk kiosk(TheServer());
    std::vector<double> times;
    for (auto _ : state)
        times.push_back(kiosk.Post("system/testConn", "&secretKey=KESTKEY&hostAddress=127.0.0.1&hostName= bench"));
    state.counters["median_ms"] = Median(times);
}
BENCHMARK(BM_ConnectionTest)->Iterations(1000)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
