#pragma once
// Keeps an exception of the seat views' drawing inside the paint event that ran it (their input
// handlers run through ReportingErrors).
#include <exception>

#include "core/sysservice.h"

namespace kiosk {

// Runs drawing work; a failure is only logged (no dialog in the middle of a paint).
template <typename F>
void GuardPaint(F&& work)
{
    try {
        work();
    } catch (const std::exception& e) {
        if (auto log = QueryService<ILog>()) log->WriteLog(e.what());
    }
}

} // namespace kiosk
