// The departure settlement slip's values worked out from the issued slip, its deducted fees and
// its detail rows, as a table of slips: no server, no Qt.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <map>
#include <string>
#include <vector>

#include "print/slipvalues.h"

using namespace kiosk;

namespace {

// The numbers of a slip that the worked-out amounts depend on.
struct SlipAmounts {
    double total = 0, agent = 0, balance = 0, station = 0;
    std::int64_t tickets = 0;
};

// One detail row: passengers by kind and the distance they ride.
struct DetailRow {
    std::int64_t full = 0, half = 0, discount = 0, distance = 0;
};

// A slip as the server issues it, one record, with typed fields as its answer declares them.
void MakeSlip(TDataSet& ds, const SlipAmounts& a, bool overtime)
{
    for (const char* name :
         {"id", "vehicleno", "brandname", "vehicletype", "checkedname", "invoicesno", "unit", "driver1", "driver2",
          "driver3", "driver4", "steward", "remarks", "ticketoutname", "ticketoutshort", "balanceunit", "fullname"})
        ds.FieldDefs().Add(name, ftString, 100);
    for (const char* name : {"seatnum", "distance", "freetickets", "armtickets", "ticketnum"})
        ds.FieldDefs().Add(name, ftInteger);
    for (const char* name : {"totalamount", "agentfee", "balanceamount", "stationfee", "fueladditionfee", "otherfee"})
        ds.FieldDefs().Add(name, ftFloat);
    ds.FieldDefs().Add("isovertime", ftBoolean);
    ds.CreateDataSet();
    ASSERT_TRUE(ds.Append());
    ds.FieldByName("id").SetAsString("9001");
    ds.FieldByName("vehicleno").SetAsString("粤A12345");
    ds.FieldByName("brandname").SetAsString("宇通");
    ds.FieldByName("vehicletype").SetAsString("大型高一");
    ds.FieldByName("checkedname").SetAsString("张建国");
    ds.FieldByName("invoicesno").SetAsString("0000123");
    ds.FieldByName("unit").SetAsString("广州运输公司");
    ds.FieldByName("driver1").SetAsString("张建国");
    ds.FieldByName("driver2").SetAsString("刘洋");
    ds.FieldByName("ticketoutname").SetAsString("一号售票厅");
    ds.FieldByName("ticketoutshort").SetAsString("一厅");
    ds.FieldByName("balanceunit").SetAsString("站务结算");
    ds.FieldByName("fullname").SetAsString("广州市运输有限公司");
    ds.FieldByName("seatnum").SetAsInteger(45);
    ds.FieldByName("distance").SetAsInteger(180);
    ds.FieldByName("freetickets").SetAsInteger(1);
    ds.FieldByName("armtickets").SetAsInteger(0);
    ds.FieldByName("ticketnum").SetAsLargeInt(a.tickets);
    ds.FieldByName("totalamount").SetAsFloat(a.total);
    ds.FieldByName("agentfee").SetAsFloat(a.agent);
    ds.FieldByName("balanceamount").SetAsFloat(a.balance);
    ds.FieldByName("stationfee").SetAsFloat(a.station);
    ds.FieldByName("fueladditionfee").SetAsFloat(5);
    ds.FieldByName("otherfee").SetAsFloat(0);
    ds.FieldByName("isovertime").SetAsBoolean(overtime);
    ASSERT_TRUE(ds.Post());
}

void MakeDeductfees(TDataSet& ds, const std::vector<std::pair<std::string, std::string>>& fees)
{
    ds.FieldDefs().Add("code", ftString, 50);
    ds.FieldDefs().Add("deductmoney", ftString, 50);
    ds.CreateDataSet();
    for (const auto& [code, money] : fees) {
        ASSERT_TRUE(ds.Append());
        ds.FieldByName("code").SetAsString(code);
        ds.FieldByName("deductmoney").SetAsString(money);
        ASSERT_TRUE(ds.Post());
    }
}

void MakeDetails(TDataSet& ds, const std::vector<DetailRow>& rows)
{
    for (const char* name : {"fromstation", "reachstation", "noservicestationfee", "noagentbalanceamount"})
        ds.FieldDefs().Add(name, ftString, 50);
    for (const char* name : {"fullpeople", "halfpeople", "discountpeople", "distance"})
        ds.FieldDefs().Add(name, ftLargeint);
    for (const char* name : {"price", "totalamount", "balanceprice", "balanceamount"})
        ds.FieldDefs().Add(name, ftFloat);
    ds.CreateDataSet();
    for (const DetailRow& r : rows) {
        ASSERT_TRUE(ds.Append());
        ds.FieldByName("fromstation").SetAsString("广州");
        ds.FieldByName("reachstation").SetAsString("韶关");
        ds.FieldByName("fullpeople").SetAsLargeInt(r.full);
        ds.FieldByName("halfpeople").SetAsLargeInt(r.half);
        ds.FieldByName("discountpeople").SetAsLargeInt(r.discount);
        ds.FieldByName("distance").SetAsLargeInt(r.distance);
        ds.FieldByName("price").SetAsFloat(62.5);
        ASSERT_TRUE(ds.Post());
    }
}

const TSlipSchedule kSchedule{"7001", "5001", "K0830", "2026-12-13", "08:30", "广州", "韶关", "广州-韶关"};
const TSlipPrinting kPrinting{"王芳", "广州汽车站", DateTime::FromParts(2026, 12, 13, 8, 25, 40)};

struct SlipCase {
    const char* name;
    TSlipKind kind;
    SlipAmounts amounts;
    bool overtime;
    std::vector<DetailRow> details;
    std::map<std::string, std::string> expected; // single values that must read so
    std::vector<std::string> psdistances;        // per list row
    const char* error;                           // the failure instead, if any
};

class Slip : public ::testing::Test {
protected:
    TDataSet slip{"jcdsDepartinvoice"};
    TDataSet deductfees{"jscdQryDeductfees"};
    TDataSet details{"jcdsQryDetail"};
    TPrintValues single{{"stale", "from the slip before"}};
    TPrintRows rows{{{"stale", "row"}}};
};

class SlipValues : public Slip, public ::testing::WithParamInterface<SlipCase> {};

TEST_P(SlipValues, workedOutFromTheSlipItsFeesAndItsDetails)
{
    const SlipCase& c = GetParam();
    MakeSlip(slip, c.amounts, c.overtime);
    MakeDeductfees(deductfees, {});
    MakeDetails(details, c.details);
    if (c.error) {
        EXPECT_THAT([&] { FillPrintValues(slip, deductfees, details, kSchedule, c.kind, kPrinting, single, rows); },
                    testing::ThrowsMessage<Exception>(testing::StrEq(c.error)));
        return;
    }
    FillPrintValues(slip, deductfees, details, kSchedule, c.kind, kPrinting, single, rows);
    EXPECT_EQ(single.count("stale"), 0u) << "the values of the slip before are gone";
    for (const auto& [key, value] : c.expected) EXPECT_EQ(single[key], value) << key;
    ASSERT_EQ(rows.size(), c.psdistances.size());
    for (std::size_t i = 0; i < rows.size(); ++i) EXPECT_EQ(rows[i]["psdistance"], c.psdistances[i]) << "row " << i;
}

constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();

INSTANTIATE_TEST_SUITE_P(
    Slips, SlipValues,
    ::testing::Values(SlipCase{"issued",
                               TSlipKind::Issue,
                               {300, 30, 240, 20, 10},
                               false,
                               {{6, 2, 2, 100}, {1, 0, 0, 50}},
                               {{"reprint", ""},
                                {"noagentbalanceprice", "270"},
                                {"totalfee", "30"},
                                {"nostationbalanceprice", "28"},
                                {"nostationtotalbalanceprice", "280"},
                                {"fulls", "7"},
                                {"halfs", "2"},
                                {"students", "0"},
                                {"discounts", "2"},
                                {"totalpsdistance", "1050"},
                                {"isovertime", ""},
                                {"ticketnum", "10"}},
                               {"1000", "50"},
                               nullptr},
                      SlipCase{"reprinted",
                               TSlipKind::Reprint,
                               {300, 30, 240, 20, 10},
                               false,
                               {{6, 2, 2, 100}},
                               {{"reprint", "重打"}, {"discounts", "2"}, {"totalpsdistance", "1000"}},
                               {"1000"},
                               nullptr},
                      // The supplementary slip leaves the discounted passengers out of the distances and the sum.
                      SlipCase{"supplementary",
                               TSlipKind::Supplement,
                               {300, 30, 240, 20, 10},
                               false,
                               {{6, 2, 2, 100}, {1, 0, 3, 50}},
                               {{"reprint", "补打"}, {"discounts", "0"}, {"fulls", "7"}, {"totalpsdistance", "850"}},
                               {"800", "50"},
                               nullptr},
                      // No tickets: no price per ticket instead of a division by zero.
                      SlipCase{"overtimeWithoutTickets",
                               TSlipKind::Issue,
                               {0, 0, 0, 0, 0},
                               true,
                               {},
                               {{"isovertime", "加班"},
                                {"nostationbalanceprice", "0"},
                                {"totalfee", "0"},
                                {"fulls", "0"},
                                {"totalpsdistance", "0"}},
                               {},
                               nullptr},
                      // Amounts are the shortest text of 15 significant digits: 0.1 + 0.2 prints as 0.3.
                      SlipCase{"decimalAmounts",
                               TSlipKind::Issue,
                               {10.5, 0.1, 0.2, 0.5, 4},
                               false,
                               {},
                               {{"noagentbalanceprice", "0.3"},
                                {"nostationbalanceprice", "2.5"},
                                {"nostationtotalbalanceprice", "10"},
                                {"totalfee", "10.2"}},
                               {},
                               nullptr},
                      SlipCase{"passengerCountOutOfRange",
                               TSlipKind::Issue,
                               {300, 30, 240, 20, 10},
                               false,
                               {{kMax, 1, 0, 1}},
                               {},
                               {},
                               "结算单明细的人数或里程超出范围"},
                      SlipCase{"distanceOutOfRange",
                               TSlipKind::Issue,
                               {300, 30, 240, 20, 10},
                               false,
                               {{std::int64_t(1) << 40, 0, 0, std::int64_t(1) << 30}},
                               {},
                               {},
                               "结算单明细的人数或里程超出范围"},
                      SlipCase{"totalDistanceOutOfRange",
                               TSlipKind::Issue,
                               {300, 30, 240, 20, 10},
                               false,
                               {{1, 0, 0, kMax}, {1, 0, 0, 1}},
                               {},
                               {},
                               "结算单明细的人数或里程超出范围"}),
    [](const testing::TestParamInfo<SlipCase>& info) { return std::string(info.param.name); });

TEST_F(Slip, carriesTheSlipsTextsTheScheduleThePrinterAndEachDetailRow)
{
    MakeSlip(slip, {300, 30, 240, 20, 10}, false);
    MakeDeductfees(deductfees, {{"cleaningfee", "12"}, {"vehicleno", "99"}});
    MakeDetails(details, {{6, 2, 2, 100}});
    FillPrintValues(slip, deductfees, details, kSchedule, TSlipKind::Issue, kPrinting, single, rows);

    const std::map<std::string, std::string> expected{
        {"vehicleno", "粤A12345"},
        {"seats", "45"},
        {"brandmodel", "宇通"},
        {"vehicletype", "大型高一"},
        {"route", "广州-韶关"},
        {"routedistance", "180"},
        {"schedulecode", "K0830"},
        {"departdate", "2026-12-13"},
        {"departtime", "08:30"},
        {"departstation", "广州"},
        {"endstation", "韶关"},
        {"checkedname", "张建国"},
        {"freetickets", "1"},
        {"armtickets", "0"},
        {"invoicesno", "0000123"},
        {"unit", "广州运输公司"},
        {"driver1", "张建国"},
        {"driver2", "刘洋"},
        {"driver3", ""},
        {"ticketoutlet", "一号售票厅"},
        {"ticketoutletshort", "一厅"},
        {"balanceunit", "站务结算"},
        {"unitfullname", "广州市运输有限公司"},
        {"stationfee", "20"},
        {"agentfee", "30"},
        {"fueladditionfee", "5"},
        {"totalamount", "300"},
        {"balanceamount", "240"},
        {"printby", "王芳"},
        {"printstation", "广州汽车站"},
        {"printertime", "2026-12-13 08:25"},
        // A deducted fee is printed under its code; a code that names a text of the slip does not
        // replace it.
        {"cleaningfee", "12"}};
    for (const auto& [key, value] : expected) EXPECT_EQ(single[key], value) << key;

    ASSERT_EQ(rows.size(), 1u);
    const std::map<std::string, std::string> row{
        {"fromstation", "广州"},     {"reachstation", "韶关"},    {"fullpeople", "6"},  {"halfpeople", "2"},
        {"studentpeople", "0"},      {"discountpeople", "2"},     {"distance", "100"},  {"psdistance", "1000"},
        {"price", "62.5"},           {"totalamount", ""},         {"balanceprice", ""}, {"balanceamount", ""},
        {"noservicestationfee", ""}, {"noagentbalanceamount", ""}};
    EXPECT_EQ(TPrintValues(row.begin(), row.end()), rows[0]);
}

} // namespace
