// The check screen offscreen against a server that fails in the ways a station's network and
// application server fail. For every fault: the screen stays up, the fault's text is shown or
// logged, nothing counts as checked that the server did not check, and once the fault is gone the
// next check passes.
#include <gtest/gtest.h>

#include <QTest>
#include <memory>
#include <sqlite3.h>

#include "seatplan/seatpichelp.h"
#include "support/checkdesk.h"
#include "support/faultstation.h"
#include "support/stationd_fixture.h"

namespace kiosk::test {
namespace {

constexpr const char* kCheck = "checkticket/checkbyTicketno";
constexpr const char* kEveryAddress = "";

struct Scenario {
    const char* name;
    TFault fault;
    const char* address;  // the address the fault hits; "" every address
    const char* text;     // what the kiosk's log or its message boxes must show
    bool restart = false; // stationd and the front server restart before the check (no fault)
};

std::ostream& operator<<(std::ostream& out, const Scenario& s) { return out << s.name; }

const Scenario kScenarios[] = {
    {"ServerDown", TFault::Down, kEveryAddress, "检票操作失败：无法连接服务器:"},
    {"ConnectionsReset", TFault::Refuse, kEveryAddress, "检票操作失败：无法连接服务器:"},
    {"StopsAnswering", TFault::Stall, kEveryAddress, "检票操作失败：无法连接服务器:"},
    {"ErrorPage", TFault::Http500, kCheck, "检票操作失败："},
    {"NotJson", TFault::NotJson, kCheck, "检票操作失败："},
    {"TruncatedJson", TFault::Truncated, kCheck, "检票操作失败："},
    {"NoFlag", TFault::NoFlag, kCheck, "检票操作失败："},
    {"WrongTypes", TFault::WrongTypes, kCheck, "检票操作失败："},
    {"Enormous", TFault::Enormous, kCheck, "检票操作失败：服务器返回的数据超过64MB，已拒绝接收"},
    {"RestartBetweenChecks", TFault::None, kEveryAddress, "", true},
};

class FaultyStation : public testing::Test {
protected:
    void SetUp() override
    {
        desk = std::make_unique<CheckDesk>("[server]\ncom=/dev/no-scanner-here\nconnecttimeout=1000\ntimeout=1000\n");
        desk->Module().jcon.ReadTimeouts(TIniFile(desk->Home().str() + "App.ini"));
        desk->SetServer(front.URLHost());
        desk->Open(kBusK0830);
        ASSERT_EQ(Checks(), 10);
    }
    void TearDown() override { desk.reset(); }

    int Checks() const { return desk->Form().LabChecks->text().toInt(); }
    std::string SeatState(int seat) const { return (*desk->Form().SeatPicHelp()->seatsStatus)[seat]; }
    bool ShowsSuccess() const { return desk->Form().lbl2->text().contains("成功"); }
    std::string Shown() const
    {
        std::string all = desk->Log();
        for (const auto& call : desk->Dialogs().calls) all += call.op + ": " + call.text + "\n";
        return all;
    }
    // Whether stationd itself still takes the ticket (asked directly, not through the front).
    bool StillCheckable(const std::string& ticketno) const
    {
        const auto answer =
            station->Post("checkticket/checkisschedule",
                          {{"ticketno", ticketno}, {"vehiclereportid", "5001"}, {"departdate", "2024-05-01"}});
        return answer.value("flag", 0) == 1;
    }
    void RestartServers()
    {
        const std::string port = std::to_string(station->Port());
        station->Stop();
        station = std::make_unique<stationd::test::Stationd>(
            *station, stationd::test::Stationd::Options{.fresh = false, .extra = {"--port", port}});
        front.Restart();
    }

    std::unique_ptr<stationd::test::Stationd> station = std::make_unique<stationd::test::Stationd>();
    FaultStation front{station->Port()};
    std::unique_ptr<CheckDesk> desk;
};

class CheckFaults : public FaultyStation, public testing::WithParamInterface<Scenario> {};

TEST_P(CheckFaults, TheScreenStaysUpTellsTheFaultAndChecksAgainAfterIt)
{
    const Scenario& s = GetParam();
    desk->Check("11012");
    ASSERT_TRUE(desk->Form().lbl2->text().startsWith("检票成功！12号座"));
    desk->Form().lbl2->clear(); // the stale status line has a test of its own below
    if (s.restart) RestartServers();
    if (s.fault == TFault::Enormous) {
        // The 64 MB must arrive in full before the kiosk refuses them: on a busy machine that
        // takes longer than the one second the stalled cases wait.
        desk->Home().Write("slow.ini", "[server]\nconnecttimeout=1000\ntimeout=60000\n");
        desk->Module().jcon.ReadTimeouts(TIniFile(desk->Home().str() + "slow.ini"));
    }
    front.Set(s.fault, s.address);
    desk->Check("11013");
    front.Clear();

    EXPECT_TRUE(desk->Form().isVisible());
    if (s.restart) {
        EXPECT_EQ(Checks(), 12);
        EXPECT_EQ(SeatState(13), "7");
        EXPECT_FALSE(StillCheckable("0000011013"));
    } else {
        EXPECT_NE(Shown().find(s.text), std::string::npos) << Shown();
        EXPECT_EQ(MalformedLogLines(desk->Log()), std::vector<std::string>{});
        EXPECT_EQ(Checks(), 11);
        EXPECT_EQ(SeatState(13), "2");
        EXPECT_FALSE(ShowsSuccess()) << desk->Form().lbl2->text().toStdString();
        EXPECT_TRUE(StillCheckable("0000011013"));
    }

    desk->Dialogs().calls.clear();
    desk->Check("11014");
    EXPECT_TRUE(desk->Form().lbl2->text().startsWith("检票成功！14号座")) << desk->Form().lbl2->text().toStdString();
    EXPECT_EQ(Checks(), s.restart ? 13 : 12);
    EXPECT_EQ(SeatState(14), "7");
    EXPECT_TRUE(desk->Dialogs().calls.empty()) << Shown();
    EXPECT_TRUE(desk->Form().KestEdtTicketNO->text().isEmpty());
}

// The session of the staff login rides on every request (stationd refuses any check without it);
// a kiosk whose session the server has dropped gets the server's refusal text, and the screen
// stays up.
TEST_F(FaultyStation, ALostSessionGetsTheServersRefusalAndTheScreenStaysUp)
{
    desk->Check("11012");
    ASSERT_TRUE(desk->Form().lbl2->text().startsWith("检票成功！12号座"));
    EXPECT_NE(desk->Module().jcon.Cookies().find("JSESSIONID"), std::string::npos);

    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(station->Database().c_str(), &db), SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(db, "DELETE FROM httpsession", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);
    desk->Check("11013");

    EXPECT_TRUE(desk->Form().isVisible());
    EXPECT_NE(Shown().find("服务器返回出错：httpStatus:401 Unauthorized 用户未登录或登录已超时，请重新登录！"),
              std::string::npos)
        << Shown();
    EXPECT_EQ(MalformedLogLines(desk->Log()), std::vector<std::string>{});
    EXPECT_EQ(Checks(), 11);
    EXPECT_TRUE(StillCheckable("0000011013"));
}

// After a check that passed, a check that fails on the way must not leave "检票成功！…" of the
// former ticket in the status line, where it reads as this ticket's success (for line work the
// text names no seat, so nothing tells the two apart).
TEST_F(FaultyStation, AFailedCheckLeavesNoSuccessOfTheTicketBeforeInTheStatusLine)
{
    int seat = 11;
    for (const Scenario& s : kScenarios) {
        if (s.restart) continue;
        desk->Check(QString::number(11000 + ++seat));
        ASSERT_TRUE(desk->Form().lbl2->text().startsWith("检票成功！")) << s.name;
        front.Set(s.fault, s.address);
        desk->Check(QString::number(11000 + ++seat));
        front.Clear();
        EXPECT_FALSE(ShowsSuccess()) << s.name << ": " << desk->Form().lbl2->text().toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(Faults, CheckFaults, testing::ValuesIn(kScenarios),
                         [](const testing::TestParamInfo<Scenario>& info) { return info.param.name; });

} // namespace
} // namespace kiosk::test
