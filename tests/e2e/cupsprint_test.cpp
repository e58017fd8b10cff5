// Slips through a real print spooler. The check screen, offscreen against stationd, prints the
// settlement slip through Qt's CUPS support to cups-pdf queues of a cupsd of the test's own: on
// the printer the slip's template names, or on the default printer when the template's is not
// there. The slip's text is read back from the PDF the queue wrote. A stopped queue keeps the
// slips (the kiosk has nothing to report: the spooler took them), also over a restart of cupsd,
// and prints them all once it is started again; a queue that takes no jobs makes the print fail in the kiosk's log instead of
// losing the slip unseen. `kiosk --check` lists the same printers. Where this machine cannot run
// the cupsd (not root, CUPS or cups-pdf missing, no mount namespace), the test is skipped with
// the reason (exit status 77).
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/wait.h>

#include <QApplication>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <array>
#include <cstdio>
#include <thread>

#include "check/frmdialogs.h"
#include "e2e/privatecups.h"
#include "support/checkdesk.h"
#include "support/pdftext.h"
#include "support/stationd_fixture.h"

namespace kiosk::test {
namespace {

PrivateCups* cups = nullptr;

// The printer of the demo's slip template, and the PC's default printer.
const std::string kTemplatePrinter = "结算单打印机";
const std::string kDefaultPrinter = "Office";

struct Slip {
    std::int64_t vehicle;
    QString ticket;
    std::vector<std::string> texts; // what the printed slip says
};
// The driver's slip of K0830 after ticket 11011 (its balance in capitals), and the line bus's.
const Slip kK0830Slip{kBusK0830, "11011", {"粤A12345", "K0830", "伍佰叁拾壹元柒"}};
const Slip kLineSlip{kLineBus, LineTicket(0), {"粤A23456", "LS01"}};

class CupsSlip : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        cups->AddPdfQueue(kTemplatePrinter);
        cups->AddPdfQueue(kDefaultPrinter);
        cups->Command("lpadmin -d " + kDefaultPrinter);
    }

    void SetUp() override
    {
        desk = std::make_unique<CheckDesk>();
        desk->SetServer(station.URLHost());
    }
    void TearDown() override { desk.reset(); }

    // Opens the screen for the slip's vehicle, checks its ticket, presses "打印" and confirms.
    void PrintSlip(const Slip& slip)
    {
        TFrmCheck& form = desk->Open(slip.vehicle);
        form.SetCloseDelayAfterPrint(50);
        desk->Check(slip.ticket);
        ASSERT_TRUE(form.lbl2->text().contains("成功")) << form.lbl2->text().toStdString();
        bool confirmed = false;
        QTimer::singleShot(0, &form, [&confirmed] {
            if (auto* box = qobject_cast<TFrmDialogs*>(QApplication::activeModalWidget())) {
                confirmed = true;
                box->BitBtn1->click();
            }
        });
        form.BitBtn1->click();
        ASSERT_TRUE(confirmed);
    }

    // The kiosk took the print as done: no box, no failure of the slip in its log, no PDF
    // stand-in in its folder, and the screen closes as after every printed slip.
    void ExpectNothingWrongSaid() const
    {
        for (const auto& call : desk->Dialogs().calls) ADD_FAILURE() << call.op << ": " << call.text;
        const std::string log = desk->Log();
        EXPECT_EQ(log.find("发班操作失败"), std::string::npos) << log;
        EXPECT_FALSE(std::filesystem::exists(desk->Home() / "prints"));
        EXPECT_TRUE(QTest::qWaitFor([this] { return !desk->Form().isVisible(); }, 5000));
    }

    // The jobs of the queue that were not there before.
    static std::vector<int> NewJobs(const std::vector<int>& now, const std::vector<int>& before)
    {
        std::vector<int> added;
        for (int job : now)
            if (std::find(before.begin(), before.end(), job) == before.end()) added.push_back(job);
        return added;
    }

    // The text of the job's PDF holds what the slip says.
    void ExpectPrinted(int job, const Slip& slip) const
    {
        const auto pdf = cups->PdfOfJob(job);
        ASSERT_FALSE(pdf.empty()) << "no PDF of job " << job << "\n" << cups->Logs();
        const std::string text = PdfText(pdf.string());
        for (const auto& said : slip.texts) EXPECT_NE(text.find(said), std::string::npos) << said << " in\n" << text;
    }

    void SetTemplatePrinter(const std::string& name) const
    {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(station.Database().c_str(), &db), SQLITE_OK);
        const std::string sql = "UPDATE printtemplate SET printername = '" + name + "'";
        EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(db);
    }

    stationd::test::Stationd station;
    std::unique_ptr<CheckDesk> desk;
};

TEST_F(CupsSlip, printsTheSlipOnTheTemplatesPrinter)
{
    const auto before = cups->FinishedJobs(kTemplatePrinter);
    const auto defaultBefore = cups->FinishedJobs(kDefaultPrinter);
    PrintSlip(kK0830Slip);
    ExpectNothingWrongSaid();
    ASSERT_TRUE(cups->WaitUntilDone(kTemplatePrinter, std::chrono::seconds(120))) << cups->Logs();
    const auto jobs = NewJobs(cups->FinishedJobs(kTemplatePrinter), before);
    ASSERT_EQ(jobs.size(), 1u) << cups->Logs();
    ExpectPrinted(jobs[0], kK0830Slip);
    EXPECT_EQ(cups->FinishedJobs(kDefaultPrinter), defaultBefore);
}

TEST_F(CupsSlip, printsOnTheDefaultPrinterWhenTheTemplatesIsNotInstalled)
{
    SetTemplatePrinter("3号窗口打印机");
    const auto before = cups->FinishedJobs(kDefaultPrinter);
    const auto templateBefore = cups->FinishedJobs(kTemplatePrinter);
    PrintSlip(kK0830Slip);
    ExpectNothingWrongSaid();
    ASSERT_TRUE(cups->WaitUntilDone(kDefaultPrinter, std::chrono::seconds(120))) << cups->Logs();
    const auto jobs = NewJobs(cups->FinishedJobs(kDefaultPrinter), before);
    ASSERT_EQ(jobs.size(), 1u) << cups->Logs();
    ExpectPrinted(jobs[0], kK0830Slip);
    EXPECT_EQ(cups->FinishedJobs(kTemplatePrinter), templateBefore);
}

TEST_F(CupsSlip, aStoppedPrinterKeepsTheSlipsUntilItIsStartedAgain)
{
    const auto before = cups->FinishedJobs(kTemplatePrinter);
    cups->Command("cupsdisable '" + kTemplatePrinter + "'");
    PrintSlip(kK0830Slip);
    ExpectNothingWrongSaid();
    PrintSlip(kLineSlip);
    ExpectNothingWrongSaid();

    // Both wait in the spooler, neither came out.
    const auto waiting = cups->WaitingJobs(kTemplatePrinter);
    EXPECT_EQ(waiting.size(), 2u) << cups->Command("lpstat -l -o");
    std::this_thread::sleep_for(std::chrono::seconds(2));
    EXPECT_EQ(cups->WaitingJobs(kTemplatePrinter), waiting);
    for (int job : waiting) EXPECT_TRUE(cups->PdfOfJob(job).empty()) << job;
    // They stay there when the spooler restarts, as after a reboot of the PC.
    ASSERT_TRUE(cups->Restart()) << cups->Why();
    EXPECT_EQ(cups->WaitingJobs(kTemplatePrinter), waiting);

    cups->Command("cupsenable '" + kTemplatePrinter + "'");
    ASSERT_TRUE(cups->WaitUntilDone(kTemplatePrinter, std::chrono::seconds(180))) << cups->Logs();
    const auto jobs = NewJobs(cups->FinishedJobs(kTemplatePrinter), before);
    ASSERT_EQ(jobs, waiting);
    ExpectPrinted(jobs[0], kK0830Slip);
    ExpectPrinted(jobs[1], kLineSlip);
}

// A printer that takes no jobs (cupsreject): the slip is not there to wait for, and the kiosk's
// log says so instead of taking the print as done.
TEST_F(CupsSlip, aPrinterRefusingJobsIsLoggedNotTakenAsPrinted)
{
    const auto before = cups->FinishedJobs(kTemplatePrinter);
    cups->Command("cupsreject '" + kTemplatePrinter + "'");
    PrintSlip(kK0830Slip);
    cups->Command("cupsaccept '" + kTemplatePrinter + "'");
    EXPECT_TRUE(cups->WaitingJobs(kTemplatePrinter).empty());
    EXPECT_EQ(cups->FinishedJobs(kTemplatePrinter), before);
    const std::string log = desk->Log();
    EXPECT_NE(log.find("发班操作失败：打印机不接受打印任务：" + kTemplatePrinter + "（"), std::string::npos) << log;
    EXPECT_FALSE(std::filesystem::exists(desk->Home() / "prints"));
}

// The technician's check as the kiosk's own process, against the same station and CUPS.
TEST_F(CupsSlip, kioskCheckListsTheSpoolersPrinters)
{
    desk.reset();
    TempFolder home;
    home.Write("App.ini", "[server]\nip=127.0.0.1\nport=" + std::to_string(station.Port()) +
                              "\ncom=/dev/no-scanner-here\n[userinfo]\nusername=kiosk01\npassword=123456\n"
                              "[ticketoutlet]\ncode=ZZ01\n");
    const std::string command =
        "'" + std::string(std::getenv("KIOSK_BIN_DIR")) + "/kiosk' --home '" + home.str() + "' --check 2>/dev/null";
    FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string out;
    std::array<char, 4096> buf;
    for (std::size_t n; (n = std::fread(buf.data(), 1, buf.size(), pipe)) > 0;) out.append(buf.data(), n);
    pclose(pipe);
    const auto at = out.find("\n打印机: OK ");
    ASSERT_NE(at, std::string::npos) << out;
    const std::string printers = out.substr(at + 1, out.find('\n', at + 1) - at - 1);
    EXPECT_NE(printers.find(kTemplatePrinter), std::string::npos) << out;
    EXPECT_NE(printers.find(kDefaultPrinter + "（默认：" + kDefaultPrinter + "）"), std::string::npos) << out;
    EXPECT_NE(out.find("\n结算单打印机: OK 模板“默认结算单”：" + kTemplatePrinter + "\n"), std::string::npos) << out;
}

} // namespace
} // namespace kiosk::test

// cupsd is started before anything in the process asks CUPS for its printers.
int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    kiosk::test::PrivateCups cups;
    if (!cups.Running()) {
        std::printf("Skipped: %s\n", cups.Why().c_str());
        return 77;
    }
    kiosk::test::cups = &cups;
    const int status = RUN_ALL_TESTS();
    kiosk::test::cups = nullptr;
    return status;
}
