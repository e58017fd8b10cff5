#pragma once
// The answer flag: most requests say how they went in two output parameters, "flag" (1 for
// success, anything else a refusal) and "msg" (the server's text for the user: the reason of a
// refusal, or a note on success).
#include <string>

#include "platform/dataset.h"

namespace kiosk {

// Declares "flag", read as `flagType` (an ftBCD flag must be a number), and "msg" as output
// parameters of `ds`.
void AddAnswerFlagParams(TDataSet& ds, TFieldType flagType);

struct TAnswerFlag {
    bool succeeded = false; // "flag" is 1
    std::string msg;
};

// The flag and message of the answer `ds` received last.
TAnswerFlag AnswerFlagOf(const TDataSet& ds);

} // namespace kiosk
