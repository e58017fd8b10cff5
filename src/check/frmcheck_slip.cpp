// The settlement slip of the check screen: the bill number, the issue of the slip by the
// server, its print data and its printing through the template engine; the supplementary
// slip of a schedule that has departed; the reprint of a slip chosen in the slip list.
#include <QApplication>
#include <QTimer>

#include "check/frmcheck.h"
#include "check/frmcheck_p.h"
#include "check/frmdialogs.h"
#include "core/dmpublic.h"
#include "data/answerflag.h"
#include "platform/exception.h"
#include "platform/textutil.h"
#include "print/qt/qtprintplatform.h"
#include "widgets/screentext.h"

namespace kiosk {

using namespace checkscreen;

namespace {

constexpr const char* kBalanceBill = "BalanceBill";

// The user's next slip number ("" before one is handed out).
std::string BalanceBillNo()
{
    const auto& numbers = User().curBillNo;
    const auto found = numbers.find(kBalanceBill);
    return found == numbers.end() ? std::string() : found->second;
}

std::string Text(const TDataSet& ds, const char* field) { return ds.FieldByName(field).AsString(); }

} // namespace

void TFrmCheck::DeclareSlipDataSets()
{
    TjsonConnection* jcon = &DMPublic()->jcon;
    for (TjsonClientDataSet* ds :
         {&jcdscurbillinuse, &jcdsDepartinvoice, &jcdsResultSave, &jscdQryDeductfees, &jcdsQryDetail})
        ds->SetRemoteServer(jcon);

    jcdscurbillinuse.SetSaveAddress("bill/initBillNo");
    jcdscurbillinuse.SetDataSourceName("dataSet");
    AddParam(jcdscurbillinuse, ftString, "billtypecode", ptInput);
    AddParam(jcdscurbillinuse, ftString, "billinuse.nextno", ptInput);
    AddAnswerFlagParams(jcdscurbillinuse, ftInteger);
    AddParam(jcdscurbillinuse, ftLargeint, "curbillno", ptOutput);
    AddParam(jcdscurbillinuse, ftLargeint, "curbillnum", ptOutput);
    AddParam(jcdscurbillinuse, ftInteger, "billlength", ptOutput);

    jcdsDepartinvoice.SetQueryAddress("checkticket/selfVehicleDepartinvoice");
    jcdsDepartinvoice.SetDataSourceName("invoiceslist");
    for (const char* name : {"departstationid", "scheduleplanid", "departinvoicesno", "vehiclereportid", "iscomputeno",
                             "departdate", "isreprint", "isprintbynewticketno", "ip", "originaldepartinvoicesno"})
        AddParam(jcdsDepartinvoice, ftString, name, ptInput);
    AddAnswerFlagParams(jcdsDepartinvoice, ftBCD);
    AddParam(jcdsDepartinvoice, ftString, "msg1", ptOutput, 1000);

    jcdsResultSave.SetQueryAddress("checkticket/qryprintinvoices");
    jcdsResultSave.SetDataSourceName("departinvoicesMap");
    for (const char* name : {"ip", "departstationid", "scheduleplanid", "departinvoicesno", "vehiclereportid"})
        AddParam(jcdsResultSave, ftString, name, ptInput);
    AddAnswerFlagParams(jcdsResultSave, ftBCD);

    jscdQryDeductfees.SetQueryAddress("checkticket/qryDeductfees");
    jscdQryDeductfees.SetDataSourceName("invoicesdetaillist");
    AddParam(jscdQryDeductfees, ftString, "departinvoicesid", ptInput);
    jcdsQryDetail.SetQueryAddress("checkticket/qryInvoicesDetailPrintInfo");
    jcdsQryDetail.SetDataSourceName("invoicesdetaillist");
    AddParam(jcdsQryDetail, ftString, "departinvoicesid", ptInput);
}

// ---------------------------------------------------------------- bill numbers

bool TFrmCheck::initBillNo(const std::string& billtypecode)
{
    jcdscurbillinuse.Close();
    jcdscurbillinuse.ParamByName("billtypecode").SetAsString(billtypecode);
    jcdscurbillinuse.ParamByName("billinuse.nextno").SetAsString("-1");
    jcdscurbillinuse.Execute();
    const TParam& number = jcdscurbillinuse.ParamByName("curbillno");
    const TAnswerFlag answer = AnswerFlagOf(jcdscurbillinuse);
    if (!answer.succeeded && (number.IsNull() || number.AsLargeInt() <= 0)) {
        lbl2->setText(ScreenText(answer.msg));
        return false;
    }
    auto user = GetSysInfo()->LoginUserInfo();
    user->curBillNo[billtypecode] =
        leftAddZero(std::to_string(number.AsLargeInt()), jcdscurbillinuse.ParamByName("billlength").AsInteger());
    user->curBillNum[billtypecode] = jcdscurbillinuse.ParamByName("curbillnum").AsLargeInt();
    return true;
}

void TFrmCheck::WarnAboutBills(const std::string& code)
{
    const TLoginUserInfo& user = User();
    const std::int64_t left = user.curBillNum.at(code);
    if (left != 0 && user.curBillNo.at(code).empty())
        GetDialog()->ShowWarning("您当前领用的单据未重置，请管理员重置单据号之后重新打开本模块！");
    if (left == 0) GetDialog()->ShowWarning("您当前的单据已用完，请重新领取单票！");
}

bool TFrmCheck::checkBalanceBill()
{
    const TLoginUserInfo& user = User();
    const bool known = user.curBillNo.count(kBalanceBill) > 0 && user.curBillNum.count(kBalanceBill) > 0;
    if (!known && !initBillNo(kBalanceBill)) return false;
    WarnAboutBills(kBalanceBill);
    return true;
}

void TFrmCheck::AdvanceBillNo(const std::string& code)
{
    auto user = GetSysInfo()->LoginUserInfo();
    std::string& number = user->curBillNo[code];
    std::int64_t value = 0;
    // A number that is not one (never handed out) cannot advance; the server numbers the slip.
    if (TryStrToInt64(number, value)) number = leftAddZero(std::to_string(value + 1), static_cast<int>(number.size()));
    user->curBillNum[code] -= 1;
}

// ---------------------------------------------------------------- the print button

bool TFrmCheck::HasCheckedUnprintedTicket()
{
    if (jscdQryCheckeds.IsEmpty()) return false;
    const ControlsDisabled quiet(jscdQryCheckeds);
    bool found = false;
    for (jscdQryCheckeds.First(); !jscdQryCheckeds.Eof() && !found; jscdQryCheckeds.Next())
        found = Text(jscdQryCheckeds, "printstatus") == "未打单" && Text(jscdQryCheckeds, "dticketstatus") == "已检票";
    return found;
}

void TFrmCheck::BitBtn1Click()
{
    stopminute = 0;
    ReportingErrors([this] {
        if (printedClosing_ || !checkBalanceBill()) return;
        TFrmDialogs confirm(this);
        if (!jscdQryCheckeds.Active()) return;
        if (!HasCheckedUnprintedTicket()) {
            lbl2->setText("该班次无已检票,不能打印!");
            return;
        }
        if (confirm.exec() != QDialog::Accepted) {
            KestEdtTicketNO->setFocus();
            return;
        }
        if (jscdQrySchVehicle.Active() && !jscdQrySchVehicle.IsEmpty() &&
            jscdQrySchVehicle.FieldByName("isdeparted").AsBoolean())
            printSupplement();
        else
            printInvoice(BalanceBillNo(), false);
        refreshCheckInfo();
        CloseAfterPrint();
    });
}

void TFrmCheck::CloseAfterPrint()
{
    // The driver reads the result for a while; the screen takes no input meanwhile.
    printedClosing_ = true;
    TabSheet1->setEnabled(false);
    QTimer::singleShot(closeDelayAfterPrint_, this, [this] {
        if (isVisible() && (QApplication::activeWindow() == this || !QApplication::activeWindow())) close();
    });
}

// ---------------------------------------------------------------- issue and print

TKestPrint& TFrmCheck::SlipPrinter()
{
    const std::string name = TKestPrint::GetTicketModelName(GetSysInfo()->AppPath(), "结算单", "默认结算单");
    if (!billPrint) {
        if (!printers_) {
            ownPrinters_ = std::make_unique<TQtPrintPlatform>(GetSysInfo()->AppPath());
            printers_ = ownPrinters_.get();
        }
        billPrint = new TKestPrint(this, name, DMPublic()->jcon, *printers_);
        printValue = std::make_shared<TPrintValues>();
        multiplelist = std::make_shared<TPrintRows>();
    }
    return *billPrint;
}

void TFrmCheck::printInvoice(const std::string& departinvoicesno, bool isreprint)
{
    stopminute = 0;
    TSlipSchedule schedule;
    if (isreprint) {
        schedule = {std::to_string(scheduleplanidrep),
                    std::to_string(vehiclereportidrep),
                    schedulecoderep,
                    departdaterep,
                    departtimerep,
                    departstationrep,
                    endstationrep,
                    routenamerep};
    } else {
        if (!jscdQrySchVehicle.Active() || jscdQrySchVehicle.IsEmpty()) return;
        const TDataSet& plan = jscdQrySchVehicle;
        schedule = {Text(plan, "id"),         Text(plan, "vehiclereportid"), Text(plan, "code"),
                    Text(plan, "departdate"), Text(plan, "departtime"),      Text(plan, "departstation"),
                    Text(plan, "endstation"), Text(plan, "routename")};
    }
    SlipPrinter();
    try {
        jcdsDepartinvoice.Close();
        jcdsDepartinvoice.ParamByName("departstationid").SetAsString(std::to_string(User().StationID));
        jcdsDepartinvoice.ParamByName("scheduleplanid").SetAsString(schedule.planId);
        jcdsDepartinvoice.ParamByName("departinvoicesno").SetAsString(departinvoicesno);
        jcdsDepartinvoice.ParamByName("vehiclereportid").SetAsString(schedule.reportId);
        jcdsDepartinvoice.ParamByName("ip").SetAsString(GetSysInfo()->LocalHostAddress());
        jcdsDepartinvoice.ParamByName("isreprint").SetAsBoolean(isreprint);
        jcdsDepartinvoice.ParamByName("iscomputeno").SetAsBoolean(true);
        jcdsDepartinvoice.ParamByName("departdate").SetAsString(DepartDate().DateText());
        jcdsDepartinvoice.ParamByName("isprintbynewticketno").SetAsBoolean(!isreprint);
        jcdsDepartinvoice.ParamByName("originaldepartinvoicesno").SetAsString(originaldepartinvoicesno);
        jcdsDepartinvoice.Open();
        const auto [succeeded, msg] = AnswerFlagOf(jcdsDepartinvoice);
        if (!succeeded) {
            if (!isreprint) {
                lbl2->setText(ScreenText(msg));
                GetDialog()->ShowWarning("打印失败：" + msg);
                return;
            }
            GetDialog()->ShowMessage(msg);
        } else {
            PrintSlips(jcdsDepartinvoice, schedule, isreprint ? TSlipKind::Reprint : TSlipKind::Issue);
            lbl2->setText(ScreenText(msg));
            refreshCheckInfo();
        }
        if (KestEdtTicketNO->isEnabled() && KestEdtTicketNO->isVisible()) KestEdtTicketNO->setFocus();
    } catch (const std::exception& e) {
        WriteLogLine("发班操作失败：", e);
    }
}

void TFrmCheck::printSupplement()
{
    if (!jscdQrySchVehicle.Active() || jscdQrySchVehicle.IsEmpty()) return;
    const TDataSet& plan = jscdQrySchVehicle;
    // The schedule code is the one the check tab shows.
    const TSlipSchedule schedule{Text(plan, "id"),         Text(plan, "vehiclereportid"), KestEdtSch->Text(),
                                 Text(plan, "departdate"), Text(plan, "departtime"),      Text(plan, "departstation"),
                                 Text(plan, "endstation"), Text(plan, "routename")};
    SlipPrinter();
    try {
        jcdsResultSave.Close();
        jcdsResultSave.ParamByName("departstationid").SetAsString(std::to_string(User().StationID));
        jcdsResultSave.ParamByName("scheduleplanid").SetAsString(schedule.planId);
        jcdsResultSave.ParamByName("ip").SetAsString(GetSysInfo()->LocalHostAddress());
        jcdsResultSave.ParamByName("departinvoicesno").SetAsString(BalanceBillNo());
        jcdsResultSave.ParamByName("vehiclereportid").SetAsString(schedule.reportId);
        jcdsResultSave.Open();
        const TAnswerFlag answer = AnswerFlagOf(jcdsResultSave);
        if (answer.succeeded)
            PrintSlips(jcdsResultSave, schedule, TSlipKind::Supplement);
        else
            GetDialog()->ShowWarning(answer.msg);
    } catch (const std::exception& e) {
        WriteLogLine("补开操作失败：", e);
    }
}

void TFrmCheck::PrintSlips(TjsonClientDataSet& slips, const TSlipSchedule& schedule, TSlipKind kind)
{
    for (slips.First(); !slips.Eof(); slips.Next()) {
        QuerySlipDetails(Text(slips, "id"));
        FillPrintValues(slips, jscdQryDeductfees, jcdsQryDetail, schedule, kind,
                        {User().UserName, User().OrgName, DateTime::Now()}, *printValue, *multiplelist);
        billPrint->SingleValue = printValue;
        billPrint->MultipleValue = multiplelist;
        billPrint->Print();
        if (kind != TSlipKind::Reprint) AdvanceBillNo(kBalanceBill);
    }
}

// The deducted fees and the detail rows of the slip `slipId`, which its print values take.
void TFrmCheck::QuerySlipDetails(const std::string& slipId)
{
    jscdQryDeductfees.Close();
    jscdQryDeductfees.ParamByName("departinvoicesid").SetAsString(slipId);
    jscdQryDeductfees.Open();
    jcdsQryDetail.Close();
    jcdsQryDetail.ParamByName("departinvoicesid").SetAsString(slipId);
    jcdsQryDetail.Open();
}

// ---------------------------------------------------------------- from the slip list

void TFrmCheck::repickprintClick()
{
    stopminute = 0;
    ReportingErrors([this] {
        if (checkBalanceBill()) printInvoice(BalanceBillNo(), true);
    });
}

void TFrmCheck::BitBtn5Click()
{
    stopminute = 0;
    ReportingErrors([this] {
        if (!jscdqryDepartinvoicesByorg.Active() || jscdqryDepartinvoicesByorg.IsEmpty() || !checkBalanceBill()) return;
        TFrmDialogs confirm(this);
        confirm.Label1->setText("确认要进行补打操作？");
        if (confirm.exec() != QDialog::Accepted || !jscdQryCheckeds.Active()) return;
        bool unprinted = false;
        for (jscdQryCheckeds.First(); !jscdQryCheckeds.Eof() && !unprinted; jscdQryCheckeds.Next())
            unprinted = Text(jscdQryCheckeds, "printstatus") == "未打单";
        if (unprinted && jscdQrySchVehicle.Active() && !jscdQrySchVehicle.IsEmpty() &&
            jscdQrySchVehicle.FieldByName("isdeparted").AsBoolean()) {
            printSupplement();
            refreshCheckInfo();
        }
    });
}

} // namespace kiosk
