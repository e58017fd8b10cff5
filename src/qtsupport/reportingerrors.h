#pragma once
// An exception must never leave a Qt event handler: the handlers of the kiosk's controls, views
// and screens run their work through ReportingErrors, which shows a failure in the application's
// error box and leaves the screen usable.
#include <exception>

namespace kiosk {

// Reports a failure inside an event handler in the application's error box, or in the log when
// no error box is registered (a view used before the program body has set the services up).
void ReportHandlerError(const std::exception& e);

// Runs a handler's work so that no exception leaves it: a failure goes to the error box.
template <typename Step>
void ReportingErrors(Step step)
{
    try {
        step();
    } catch (const std::exception& e) {
        ReportHandlerError(e);
    }
}

} // namespace kiosk
