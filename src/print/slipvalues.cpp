#include "print/slipvalues.h"

#include <cstdint>
#include <cstdio>

#include "platform/exception.h"

namespace kiosk {

namespace {

// An amount worked out here, as the shortest decimal text of up to 15 significant digits.
std::string AmountText(double value)
{
    char text[40];
    std::snprintf(text, sizeof text, "%.15g", value == 0 ? 0.0 : value);
    return text;
}

double Number(const TDataSet& ds, const char* field) { return ds.FieldByName(field).AsFloat(); }
std::string Text(const TDataSet& ds, const char* field) { return ds.FieldByName(field).AsString(); }

// Passenger counts and distances of the slip's details are the server's numbers: their sums and
// products are refused when they leave the 64-bit range instead of printing a wrapped number.
[[noreturn]] void CountsOutOfRange() { throw Exception("结算单明细的人数或里程超出范围"); }
std::int64_t AddCounts(std::int64_t a, std::int64_t b)
{
    std::int64_t sum = 0;
    if (__builtin_add_overflow(a, b, &sum)) CountsOutOfRange();
    return sum;
}
std::int64_t MultiplyCounts(std::int64_t a, std::int64_t b)
{
    std::int64_t product = 0;
    if (__builtin_mul_overflow(a, b, &product)) CountsOutOfRange();
    return product;
}

} // namespace

void FillPrintValues(const TDataSet& slip, TDataSet& deductfees, TDataSet& details, const TSlipSchedule& schedule,
                     TSlipKind kind, const TSlipPrinting& printing, TPrintValues& single, TPrintRows& rows)
{
    TPrintValues& v = single;
    v.clear();
    rows.clear();
    auto put = [&v](const std::string& key, const std::string& value) { v.emplace(key, value); };
    put("vehicleno", Text(slip, "vehicleno"));
    put("seats", Text(slip, "seatnum"));
    put("brandmodel", Text(slip, "brandname"));
    put("vehicletype", Text(slip, "vehicletype"));
    put("route", schedule.routename);
    put("routedistance", Text(slip, "distance"));
    put("schedulecode", schedule.code);
    put("departdate", schedule.departdate);
    put("departtime", schedule.departtime);
    put("departstation", schedule.departstation);
    put("checkedname", Text(slip, "checkedname"));
    put("endstation", schedule.endstation);
    for (const char* field : {"freetickets", "armtickets", "invoicesno", "unit", "ticketnum", "driver1", "driver2",
                              "driver3", "driver4", "steward", "remarks"})
        put(field, Text(slip, field));
    put("ticketoutlet", Text(slip, "ticketoutname"));
    put("ticketoutletshort", Text(slip, "ticketoutshort"));
    put("balanceunit", Text(slip, "balanceunit"));
    put("unitfullname", Text(slip, "fullname"));

    for (deductfees.First(); !deductfees.Eof(); deductfees.Next())
        put(Text(deductfees, "code"), Text(deductfees, "deductmoney"));

    const double total = Number(slip, "totalamount"), agent = Number(slip, "agentfee");
    const double balance = Number(slip, "balanceamount"), station = Number(slip, "stationfee");
    const double tickets = Number(slip, "ticketnum");
    put("stationfee", Text(slip, "stationfee"));
    put("noagentbalanceprice", AmountText(agent + balance));
    put("totalfee", AmountText(total - agent - balance));
    put("nostationbalanceprice", AmountText(tickets < 1 ? 0.0 : (total - station) / tickets));
    put("nostationtotalbalanceprice", AmountText(total - station));
    put("reprint", kind == TSlipKind::Reprint ? "重打" : kind == TSlipKind::Supplement ? "补打" : "");
    for (const char* field : {"agentfee", "fueladditionfee", "otherfee", "totalamount", "balanceamount"})
        put(field, Text(slip, field));
    put("isovertime", slip.FieldByName("isovertime").AsBoolean() ? "加班" : "");
    put("printby", printing.userName);
    put("printstation", printing.orgName);
    put("printertime", printing.at.Format("yyyy-mm-dd hh:nn"));

    std::int64_t fulls = 0, halfs = 0, discounts = 0, totalDistance = 0;
    for (details.First(); !details.Eof(); details.Next()) {
        const TDataSet& d = details;
        const std::int64_t full = d.FieldByName("fullpeople").AsLargeInt(),
                           half = d.FieldByName("halfpeople").AsLargeInt();
        const std::int64_t discount = d.FieldByName("discountpeople").AsLargeInt();
        const std::int64_t people = AddCounts(AddCounts(full, half), kind == TSlipKind::Supplement ? 0 : discount);
        const std::int64_t psdistance = MultiplyCounts(people, d.FieldByName("distance").AsLargeInt());
        fulls = AddCounts(fulls, full);
        halfs = AddCounts(halfs, half);
        discounts = AddCounts(discounts, discount);
        totalDistance = AddCounts(totalDistance, psdistance);
        rows.push_back({{"fromstation", Text(d, "fromstation")},
                        {"reachstation", Text(d, "reachstation")},
                        {"fullpeople", Text(d, "fullpeople")},
                        {"price", Text(d, "price")},
                        {"halfpeople", Text(d, "halfpeople")},
                        {"studentpeople", "0"},
                        {"discountpeople", Text(d, "discountpeople")},
                        {"distance", Text(d, "distance")},
                        {"psdistance", std::to_string(psdistance)},
                        {"totalamount", Text(d, "totalamount")},
                        {"balanceprice", Text(d, "balanceprice")},
                        {"balanceamount", Text(d, "balanceamount")},
                        {"noservicestationfee", Text(d, "noservicestationfee")},
                        {"noagentbalanceamount", Text(d, "noagentbalanceamount")}});
    }
    put("fulls", std::to_string(fulls));
    put("halfs", std::to_string(halfs));
    put("students", "0");
    put("discounts", kind == TSlipKind::Supplement ? "0" : std::to_string(discounts));
    put("totalpsdistance", std::to_string(totalDistance));
}

} // namespace kiosk
