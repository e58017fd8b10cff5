// The connection test and the staff login against the demo station server (and a stub for the
// answers the demo server never gives).
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>

#include "core/connectcfg.h"
#include "core/coreservices.h"
#include "core/dmpublic.h"
#include "core/login.h"
#include "core/sharedops.h"
#include "core/sysservice.h"
#include "data/stationstub.h"
#include "platform/inifile.h"
#include "support/recordingdialog.h"
#include "support/registryreset.h"
#include "support/stationd_fixture.h"

using namespace kiosk;

namespace {

class StatusForm : public IMainForm {
public:
    bool Implements(const TGUID& iid) const override { return iid == IMainForm::IID || iid == IInterface::IID; }
    void ShowStatus(int i, const std::string& text) override { panels[i] = text; }
    void ExitApplication() override { ++exits; }
    void setLblloginname(const std::string&) override {}
    std::map<int, std::string> panels;
    int exits = 0;
};

class Session : public testing::Test {
protected:
    void SetUp() override
    {
        test::ResetRegistry();
        RegisterCoreServices(home.str());
        dialogs = test::RegisterRecordingDialog();
        formFactory = TObjFactoryEx::Create({IMainForm::IID}, &form);
        SetClockSetter([this](const DateTime& d) {
            clockSetTo = d;
            return true;
        });
        SetHostLookup([] { return LocalHost{"PC01", "10.0.0.5"}; });
    }
    void TearDown() override
    {
        SetClockSetter({});
        SetHostLookup({});
        formFactory.reset();
        test::ResetRegistry();
    }
    void WriteAppIni(int port, const std::string& extra = "[userinfo]\nusername=kiosk01\npassword=123456\nautomin=30\n"
                                                          "[ticketoutlet]\ncode=ZZ01\n")
    {
        home.Write("App.ini", "[server]\nip=127.0.0.1\nport=" + std::to_string(port) + "\npath=elsewhere\n" + extra);
    }
    bool Connect() { return GetSysInfo() && QueryService<IConnectCFG>()->connectToServer(); }
    std::vector<std::string> Calls() const
    {
        std::vector<std::string> out;
        for (const auto& c : dialogs->calls) out.push_back(c.op + ":" + c.text);
        return out;
    }

    test::TempFolder home;
    TDMPublic dm;
    StatusForm form;
    std::shared_ptr<TObjFactoryEx> formFactory;
    std::shared_ptr<test::TRecordingDialog::Script> dialogs;
    DateTime clockSetTo;
};

} // namespace

TEST_F(Session, connectionTestAndStaffLoginAgainstTheDemoServer)
{
    stationd::test::Stationd server;
    WriteAppIni(server.Port());
    ASSERT_TRUE(Connect()) << home.Read("error/" + DateTime::Today().DateText() + ".txt");
    auto info = GetSysInfo();
    EXPECT_EQ(info->serverURL(), "http://127.0.0.1:" + std::to_string(server.Port()) + "/KtBusWeb/");
    EXPECT_EQ(dm.jcon.URLHost(), info->serverURL());
    EXPECT_EQ(info->serverSecretKey(), "");
    EXPECT_EQ(info->LocalHostAddress(), "10.0.0.5");
    EXPECT_EQ(info->LocalHostName(), " PC01");
    EXPECT_EQ(clockSetTo.DateText(), stationd::test::kDemoDay);

    auto login = QueryService<ILogin>();
    login->Login();
    ASSERT_TRUE(login->IsSuccess()) << testing::PrintToString(Calls());
    auto user = info->LoginUserInfo();
    ASSERT_NE(user, nullptr);
    EXPECT_EQ(user->StationID, 101);
    EXPECT_EQ(user->_automin, 30);
    EXPECT_FALSE(user->OrgName.empty());
    EXPECT_EQ(form.panels[1], "当前机构：" + user->OrgName);
    EXPECT_EQ(form.panels[5], "登录用户：" + user->UserName);
    EXPECT_NE(form.panels[3].find(" 星期"), std::string::npos);
    EXPECT_EQ(info->BillLength().at("Ticket"), 10);
    EXPECT_EQ(info->BillLength().at("BalanceBill"), 8);
    EXPECT_EQ(FindParameterValue("3009", user->OrgID), "1");
    EXPECT_EQ(FindParameterValue("3007", 0), "30");
    EXPECT_TRUE(dialogs->calls.empty());
}

// https=1 without a port goes to 443 with the station's CA beside App.ini; nothing listens
// there on the test machine, so the test fails, as a start-up against an absent server does.
TEST_F(Session, httpsServerIsReachedOnPort443WithTheStationsCaFile)
{
    home.Write("App.ini", "[server]\nip=127.0.0.1\nhttps=1\ncafile=station-ca.pem\nconnecttimeout=500\ntimeout=500\n");
    EXPECT_FALSE(Connect());
    EXPECT_EQ(GetSysInfo()->serverURL(), "https://127.0.0.1:443/KtBusWeb/");
    EXPECT_TRUE(dm.jcon.WebMode());
    EXPECT_EQ(dm.jcon.CaFile(), home.str() + "station-ca.pem");
    EXPECT_EQ(ServerURL(true, "10.1.1.1", 8443, "KtBusWeb"), "https://10.1.1.1:8443/KtBusWeb/");
    EXPECT_EQ(ServerURL(false, "10.1.1.1", 80, "KtBusWeb"), "http://10.1.1.1:80/KtBusWeb/");
}

TEST_F(Session, refusedLoginShowsTheServersMessage)
{
    stationd::test::Stationd server;
    WriteAppIni(server.Port(), "[userinfo]\nusername=kiosk01\npassword=wrong\n[ticketoutlet]\ncode=ZZ01\n");
    ASSERT_TRUE(Connect());
    auto login = QueryService<ILogin>();
    login->Login();
    EXPECT_FALSE(login->IsSuccess());
    ASSERT_EQ(dialogs->calls.size(), 1u);
    EXPECT_EQ(dialogs->calls[0].op, "ShowError");
    EXPECT_FALSE(dialogs->calls[0].text.empty());
    EXPECT_EQ(GetSysInfo()->LoginUserInfo(), nullptr);
}

TEST_F(Session, firstStartWithoutUserNameWritesTheKeysToFillIn)
{
    WriteAppIni(1, "");
    auto login = QueryService<ILogin>();
    login->Login();
    EXPECT_FALSE(login->IsSuccess());
    EXPECT_EQ(Calls(), (std::vector<std::string>{"ShowWarning:请输入用户名！"}));
    const TIniFile ini((home / "App.ini").string());
    EXPECT_EQ(ini.ReadSection("userinfo"),
              (std::vector<std::string>{"username", "password", "isautologin", "automin"}));
    EXPECT_EQ(ini.ReadInteger("userinfo", "automin", 0), 60);
    EXPECT_EQ(ini.ReadString("server", "path"), "elsewhere"); // the rest of the file is kept
}

TEST_F(Session, missingAppIniAndUnreachableServer)
{
    EXPECT_FALSE(Connect());
    EXPECT_EQ(Calls(), (std::vector<std::string>{"ShowError:找不到系统配置文件！App.ini"}));
    EXPECT_EQ(form.exits, 1);
    EXPECT_EQ(GetSysInfo()->serverURL(), "http://:0/KtBusWeb/");

    dialogs->calls.clear();
    home.Write("App.ini", "[server]\nip=127.0.0.1\nport=1\nconnecttimeout=500\n");
    EXPECT_FALSE(Connect());
    EXPECT_TRUE(dialogs->calls.empty()); // the start-up says "无法连接应用服务器"
    EXPECT_NE(home.Read("error/" + DateTime::Today().DateText() + ".txt").find("连接服务器失败：无法连接服务器:"),
              std::string::npos);
    EXPECT_EQ(clockSetTo, DateTime());
}

TEST_F(Session, defaultsAndRefusalOfTheConnectionTest)
{
    home.Write("App.ini", "[server]\nsecretKey=abc\n");
    test::StationStub stub;
    stub.Answer("/KtBusWeb/system/testConn.action",
                R"({"connmsg":0,"sresult":"本机未登记","curDatetime":"2024-05-01 08:00:00"})");
    EXPECT_FALSE(Connect()); // nothing listens on port 80
    EXPECT_EQ(GetSysInfo()->serverURL(), "http://127.0.0.1:80/KtBusWeb/");

    WriteAppIni(stub.Port(), "secretKey=abc\n");
    EXPECT_FALSE(Connect());
    EXPECT_EQ(Calls(), (std::vector<std::string>{"ShowInfo:本机未登记"}));
    EXPECT_EQ(clockSetTo, DateTime());
    const auto requests = stub.Requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].body, "&secretKey=KESTKEY&hostAddress=10.0.0.5&hostName= PC01");
}

TEST_F(Session, repeatedBillTypeCodeFailsTheLoginSilently)
{
    test::StationStub stub;
    stub.Answer(
        "/KtBusWeb/system/login.action",
        R"({"flag":1,"msg":"","global":{"userinfo":{"id":1,"name":"自助","orgid":11,"code":"kiosk01"},)"
        R"("organization":{"name":"广州站","station":{"id":101},"organ":{"id":null,"name":null}},"orgIDs":"11",)"
        R"("department":{"id":3,"name":"客运部"},"ticketoutlets":{"id":4,"name":"自助检票"}}})");
    stub.Answer(
        "/KtBusWeb/bill/listbilltype.action",
        R"({"flag":1,"msg":"","billtypemap":[{"code":"Ticket","ticketnolength":10},{"code":"Ticket","ticketnolength":12}],)"
        R"("billtypemap_type":{"code":"String","ticketnolength":"Integer"}})");
    WriteAppIni(stub.Port());
    dm.jcon.SetURLHost(stub.URLHost());
    auto login = QueryService<ILogin>();
    login->Login();
    EXPECT_FALSE(login->IsSuccess());
    EXPECT_TRUE(dialogs->calls.empty());
    EXPECT_EQ(GetSysInfo()->LoginUserInfo()->POrgID, 0); // a null parent organisation is not taken
}

TEST_F(Session, logoutEndsTheProgramEvenWhenTheRequestFails)
{
    dm.jcon.SetURLHost("http://127.0.0.1:1/KtBusWeb/");
    dialogs->answers = {false, true};
    TLogin login;
    login.userLogout();
    EXPECT_EQ(form.exits, 0);
    login.userLogout();
    EXPECT_EQ(form.exits, 1);
    EXPECT_EQ(dialogs->calls[0].caption, "退出系统");
    EXPECT_NE(home.Read("error/" + DateTime::Today().DateText() + ".txt").find("该用户退出失败："), std::string::npos);
}

// A kiosk that may not set the clock (a unit without CAP_SYS_TIME) starts all the same; the log
// says so once with the reason, however often the connection test runs.
TEST_F(Session, refusedClockIsLoggedOnceWithItsReason)
{
    stationd::test::Stationd server;
    WriteAppIni(server.Port());
    SetClockSetter([](const DateTime&) {
        errno = EPERM;
        return false;
    });
    ASSERT_TRUE(Connect());
    ASSERT_TRUE(Connect());
    const std::string log = home.Read("error/" + DateTime::Today().DateText() + ".txt");
    const std::string line = "设置系统时间失败：Operation not permitted（进程没有设置系统时间的权限CAP_SYS_TIME）";
    EXPECT_NE(log.find(line), std::string::npos) << log;
    EXPECT_EQ(log.find(line), log.rfind(line)) << log;
    EXPECT_TRUE(dialogs->calls.empty());
}
