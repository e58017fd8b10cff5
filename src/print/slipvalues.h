#pragma once
// The values of the departure settlement slip that its print template fills in, worked out from
// the slip the server issued (a record of checkticket/selfVehicleDepartinvoice or
// checkticket/qryprintinvoices), the slip's deducted fees and its detail rows. No Qt and no
// server here: the check screen queries the datasets and prints the values.
#include <string>

#include "platform/dataset.h"
#include "platform/datetime.h"
#include "print/printvalues.h"

namespace kiosk {

// The schedule a slip is for: the current plan, or the slip chosen in the slip list.
struct TSlipSchedule {
    std::string planId;
    std::string reportId;
    std::string code;
    std::string departdate;
    std::string departtime;
    std::string departstation;
    std::string endstation;
    std::string routename;
};

// A slip issued at departure, printed again from the slip list, or the supplementary slip of a
// departed schedule (which counts no discounted passengers).
enum class TSlipKind { Issue, Reprint, Supplement };

// Who prints the slip, where and when.
struct TSlipPrinting {
    std::string userName;
    std::string orgName;
    DateTime at;
};

// Fills `single` and `rows` (emptied first) for the current record of `slip`, reading
// `deductfees` (code, deductmoney) and `details` (one list row each) from their first record.
// Passenger counts and distances whose sums or products leave the 64-bit range raise
// "结算单明细的人数或里程超出范围". A key keeps the first value put to it, so the code of a
// deducted fee never replaces a text of the slip put before the fees.
void FillPrintValues(const TDataSet& slip, TDataSet& deductfees, TDataSet& details, const TSlipSchedule& schedule,
                     TSlipKind kind, const TSlipPrinting& printing, TPrintValues& single, TPrintRows& rows);

} // namespace kiosk
