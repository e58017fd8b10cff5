#include "support/checkdesk.h"

#include <QTest>
#include <filesystem>
#include <fstream>
#include <regex>
#include <unistd.h>

#include "core/coreservices.h"
#include "core/sysservice.h"
#include "seatplan/seatpichelp.h"
#include "seatplan/seatplanloader.h"
#include "support/qtapp.h"
#include "support/registryreset.h"
#include "support/staffsession.h"

namespace kiosk::test {

namespace {

const char* PlateOf(std::int64_t vehicle)
{
    switch (vehicle) {
    case kLineBus: return "粤A23456";
    case kDepartedBus: return "粤A34567";
    default: return "粤A12345";
    }
}

} // namespace

CheckDesk::CheckDesk(const std::string& appIni)
{
    EnsureApplication();
    DateTime::SetNowSource([] { return DateTime::FromParts(2024, 5, 1, 10, 0, 0); });
    ResetRegistry();
    RegisterCoreServices(home.str());
    dialogs = RegisterRecordingDialog();
    module = std::make_unique<TDMPublic>();
    auto user = std::make_shared<TLoginUserInfo>();
    user->OrgID = 11;
    user->StationID = 101;
    user->_automin = 60;
    user->UserName = "kiosk01";
    user->OrgName = "广州市汽车客运站";
    GetSysInfo()->setLoginUserInfo(user);
    GetSysInfo()->setBillLength({{"Ticket", 10}, {"BalanceBill", 8}});
    GetSysInfo()->setLocalHostAddress("127.0.0.1");
    home.Write("App.ini", appIni);
}

CheckDesk::~CheckDesk()
{
    form.reset();
    module.reset();
    ResetRegistry();
    DateTime::SetNowSource({});
}

void CheckDesk::SetServer(const std::string& urlHost)
{
    PointAt(urlHost);
    StaffLogin(module->jcon);
}

void CheckDesk::PointAt(const std::string& urlHost) { module->jcon.SetURLHost(urlHost); }

TFrmCheck& CheckDesk::Open(std::int64_t vehicle)
{
    form.reset();
    form = std::make_unique<TFrmCheck>(nullptr);
    form->KestEdtVehicleNo->SetText(PlateOf(vehicle));
    form->vehicleid = vehicle;
    form->resize(1600, 900);
    form->show();
    return *form;
}

void CheckDesk::Check(const QString& ticketno)
{
    form->KestEdtTicketNO->setFocus();
    form->KestEdtTicketNO->setText(ticketno);
    QTest::keyClick(form->KestEdtTicketNO, Qt::Key_Return);
}

void CheckDesk::Type(const QString& digits)
{
    form->KestEdtTicketNO->setFocus();
    QTest::keyClicks(form->KestEdtTicketNO, digits);
    QTest::keyClick(form->KestEdtTicketNO, Qt::Key_Return);
}

std::string CheckDesk::Log() const
{
    std::string all;
    if (std::filesystem::exists(home / "error"))
        for (const auto& file : std::filesystem::directory_iterator(home / "error")) all += ReadFile(file.path());
    return all;
}

int CheckDesk::Checks() const { return form->LabChecks->text().toInt(); }

std::string CheckDesk::SeatState(int seat) const { return (*form->SeatPicHelp()->seatsStatus)[seat]; }

QString LineTicket(int n)
{
    const int number = n < kDemoLineTickets ? 13004 + n : 1000001 + (n - kDemoLineTickets);
    return QString("%1").arg(number, 10, 10, QChar('0'));
}

int Count(const std::string& text, const std::string& what)
{
    int n = 0;
    for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size())) ++n;
    return n;
}

std::vector<std::string> MalformedLogLines(const std::string& log)
{
    static const std::regex wellFormed(R"(\[\d\d:\d\d:\d\d\]  [^\r\n]+)");
    std::vector<std::string> bad;
    std::size_t from = 0;
    while (from < log.size()) {
        const auto end = log.find("\r\n", from);
        const std::string line = log.substr(from, end == std::string::npos ? std::string::npos : end - from);
        if (end == std::string::npos || !std::regex_match(line, wellFormed)) bad.push_back(line);
        if (end == std::string::npos) break;
        from = end + 2;
    }
    return bad;
}

std::size_t ResidentBytes()
{
    std::ifstream statm("/proc/self/statm");
    std::size_t pages = 0, resident = 0;
    statm >> pages >> resident;
    return resident * static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
}

} // namespace kiosk::test
