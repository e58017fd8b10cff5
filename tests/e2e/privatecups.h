#pragma once
// A cupsd of the test's own, as root: its configuration, spool, cache, logs and Unix socket in a
// temporary folder (nothing on the network), the machine's own CUPS and /etc/cups untouched. Its
// queues are cups-pdf queues, each slip a PDF in one folder. cups-pdf reads its configuration
// only from /etc/cups, so cupsd runs in a mount namespace of its own in which the test's
// cups-pdf.conf is bound over the machine's file; outside it nothing changes.
//
// The process's CUPS_SERVER points at the socket from the constructor on: make it before anything
// in the process asks CUPS (libcups keeps the server it found first), and the CUPS commands run
// by Command() and the programs the test starts talk to this cupsd too.
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "support/tempfolder.h"

namespace kiosk::test {

class PrivateCups {
public:
    // Starts cupsd; Why() says what kept it from running.
    PrivateCups();
    // Stops cupsd and its jobs.
    ~PrivateCups();
    PrivateCups(const PrivateCups&) = delete;
    PrivateCups& operator=(const PrivateCups&) = delete;

    bool Running() const { return pid_ > 0; }
    // Stops cupsd and starts it again on the same folder, as a PC's reboot does; false (with
    // Why()) when it does not come back.
    bool Restart();
    const std::string& Why() const { return why_; }
    std::string Socket() const { return (folder_ / "cups.sock").string(); }
    // The folder cups-pdf writes every queue's PDFs to.
    std::filesystem::path Out() const { return folder_ / "pdf"; }

    // Runs a CUPS command line against this cupsd; its output, or "" with the test failed when
    // it exits with an error.
    std::string Command(const std::string& commandLine) const;
    // A cups-pdf queue that accepts and prints, made from the cups-pdf driver. Its PostScript is
    // made with the Cairo renderer, which keeps the text of the slip's embedded fonts readable in
    // the PDF it writes.
    void AddPdfQueue(const std::string& name) const;

    // Job ids of the queue, in order, that are not finished (pending, held or printing), and of
    // those done.
    std::vector<int> WaitingJobs(const std::string& queue) const;
    std::vector<int> FinishedJobs(const std::string& queue) const;
    // Waits until none of the queue's jobs waits any more; false on the time-out.
    bool WaitUntilDone(const std::string& queue, std::chrono::seconds timeout) const;
    // The PDF that cups-pdf wrote for a job ("<title>-job_<id>.pdf"), or an empty path.
    std::filesystem::path PdfOfJob(int job) const;

    // The end of cupsd's error log and of the cups-pdf logs, for a failure's message.
    std::string Logs() const;

private:
    bool Prepare();
    bool Start();
    void Stop();

    TempFolder temp_;
    std::filesystem::path folder_;
    int pid_ = -1;
    std::string why_;
};

} // namespace kiosk::test
