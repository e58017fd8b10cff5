#include "qtsupport/reportingerrors.h"

#include "core/sysservice.h"

namespace kiosk {

void ReportHandlerError(const std::exception& e)
{
    if (auto dialog = QueryService<IDialog>())
        dialog->ShowException(e);
    else if (auto log = QueryService<ILog>())
        log->WriteLog(e.what());
}

} // namespace kiosk
