#pragma once
// One kiosk at the check screen, offscreen: the services of the logged-in staff user kiosk01 of
// organisation 11 / station 101 on the demo day 2024-05-01, the recording dialog, a data module
// whose connection goes to a given server, an application folder with an App.ini (by default
// naming a scanner that does not exist), and the check screen of one vehicle. The one check-screen
// fixture of the check tests (CheckScreen, its gtest wrapper), the end-to-end tests and the check
// benchmark.
#include <QString>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "check/frmcheck.h"
#include "core/dmpublic.h"
#include "support/recordingdialog.h"
#include "support/tempfolder.h"

namespace kiosk::test {

// The demo station's buses, by vehicle id.
inline constexpr std::int64_t kBusK0830 =
    71; // 粤A12345: K0830 (tickets 0000011011-0000011030 unchecked) and the extra run J1400
inline constexpr std::int64_t kLineBus = 72;     // 粤A23456: line work LS01, 0000013004-0000013240 unchecked
inline constexpr std::int64_t kDepartedBus = 73; // 粤A34567: K0700, departed with slip 00030001

class CheckDesk {
public:
    // `appIni` is written as the kiosk's App.ini before anything reads it.
    explicit CheckDesk(const std::string& appIni = "[server]\ncom=/dev/no-scanner-here\n");
    ~CheckDesk();
    CheckDesk(const CheckDesk&) = delete;
    CheckDesk& operator=(const CheckDesk&) = delete;

    // Points the data module's connection (and the seat plan's) at `urlHost` and makes the
    // kiosk's staff login there, so the connection holds the server's session.
    void SetServer(const std::string& urlHost);
    // Points the connections at `urlHost` and keeps the session: a proxy in front of the same
    // server (cookies go by host, not by port).
    void PointAt(const std::string& urlHost);
    // A new check screen for the vehicle with its plate, shown at 1600×900 (the former one is
    // closed first).
    TFrmCheck& Open(std::int64_t vehicle);
    // Closes and deletes the screen (before its server goes away).
    void Close() { form.reset(); }
    // Puts the number into the ticket field and presses Enter in it, as a scan does.
    void Check(const QString& ticketno);
    // Types the digits key by key into the ticket field and presses Enter, as the driver does.
    void Type(const QString& digits);

    TFrmCheck& Form() const { return *form; }
    TDMPublic& Module() const { return *module; }
    TRecordingDialog::Script& Dialogs() const { return *dialogs; }
    const TempFolder& Home() const { return home; }
    // Every log file of <home>/error, one after the other.
    std::string Log() const;
    // The screen's count of checked tickets, and a seat's state in its seat plan.
    int Checks() const;
    std::string SeatState(int seat) const;

protected:
    TempFolder home;
    std::shared_ptr<TRecordingDialog::Script> dialogs;
    std::unique_ptr<TDMPublic> module;
    std::unique_ptr<TFrmCheck> form;
};

// "0000013004"-style number of the n-th line-work ticket that can be checked onto 粤A23456: the
// demo's 0000013004-0000013240 first, then the ones stationd --line-tickets sold.
QString LineTicket(int n);
inline constexpr int kDemoLineTickets = 237;

// How often `what` stands in `text`.
int Count(const std::string& text, const std::string& what);

// The lines of a log that are not "[hh:mm:ss]  text" ended by CR LF.
std::vector<std::string> MalformedLogLines(const std::string& log);

// The resident set size of this process in bytes (from /proc/self/statm).
std::size_t ResidentBytes();

} // namespace kiosk::test
