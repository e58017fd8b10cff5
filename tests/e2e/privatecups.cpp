#include "e2e/privatecups.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <thread>

namespace kiosk::test {

namespace {

namespace fs = std::filesystem;

constexpr const char* kCupsd = "/usr/sbin/cupsd";
constexpr const char* kUnshare = "/usr/bin/unshare";
constexpr const char* kPdfBackend = "/usr/lib/cups/backend/cups-pdf";
constexpr const char* kPdfDriver = "/usr/share/ppd/cups-pdf/CUPS-PDF_opt.ppd";
// The only place cups-pdf reads its configuration from.
constexpr const char* kPdfConf = "/etc/cups/cups-pdf.conf";

void WriteText(const fs::path& file, const std::string& text)
{
    FILE* out = std::fopen(file.c_str(), "w");
    if (!out) return;
    std::fwrite(text.data(), 1, text.size(), out);
    std::fclose(out);
}

bool Accepts(const std::string& socketPath)
{
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, socketPath.c_str(), sizeof(address.sun_path) - 1);
    const bool ok = connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0;
    close(fd);
    return ok;
}

// lpstat names a queue in its job ids as the queue's URI does: bytes beyond ASCII as %XX.
std::string UriName(const std::string& queue)
{
    std::string name;
    for (const unsigned char c : queue) {
        if (c < 0x80) {
            name += char(c);
        } else {
            char hex[4];
            std::snprintf(hex, sizeof hex, "%%%02X", c);
            name += hex;
        }
    }
    return name;
}

// The job ids of the queue's lines in an lpstat -o listing ("<queue>-<id> <user> <size> <date>"),
// in order.
std::vector<int> JobIds(const std::string& listing, const std::string& queue)
{
    std::vector<int> ids;
    std::istringstream lines(listing);
    for (std::string line; std::getline(lines, line);) {
        const std::string job = line.substr(0, line.find(' '));
        const auto dash = job.rfind('-');
        if (dash == std::string::npos) continue;
        const std::string name = job.substr(0, dash);
        if (name == queue || name == UriName(queue)) ids.push_back(std::atoi(job.c_str() + dash + 1));
    }
    std::sort(ids.begin(), ids.end());
    return ids;
}

std::string Tail(const fs::path& file, std::size_t lines)
{
    const std::string text = ReadFile(file);
    std::size_t at = text.size();
    for (std::size_t n = 0; n <= lines && at != std::string::npos && at > 0; ++n) at = text.rfind('\n', at - 1);
    return at == std::string::npos ? text : text.substr(at + 1);
}

std::string Quoted(const std::string& text) { return "'" + text + "'"; }

} // namespace

PrivateCups::PrivateCups() : folder_(temp_.path())
{
    if (Prepare()) Start();
}

PrivateCups::~PrivateCups() { Stop(); }

bool PrivateCups::Prepare()
{
    if (geteuid() != 0) {
        why_ = "a cupsd of the test's own and its cups-pdf backend need root";
        return false;
    }
    for (const char* needed : {kCupsd, kUnshare, kPdfBackend, kPdfDriver, kPdfConf}) {
        if (!fs::exists(needed)) {
            why_ = std::string(needed) + " is not installed (packages cups, printer-driver-cups-pdf, util-linux)";
            return false;
        }
    }
    // The filters run as the user lp and must reach the spool inside.
    fs::permissions(folder_, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                 fs::perms::others_read | fs::perms::others_exec);
    for (const char* sub : {"root", "root/ppd", "spool", "spool/tmp", "cache", "state", "log", "pdf", "pdf-spool"})
        fs::create_directories(folder_ / sub);
    const std::string dir = folder_.string();
    WriteText(folder_ / "root/cupsd.conf",
              "LogLevel info\n"
              "Listen " +
                  Socket() +
                  "\n"
                  "Browsing No\nWebInterface No\nDefaultAuthType None\n"
                  "<Location />\n  Order allow,deny\n  Allow all\n</Location>\n"
                  "<Policy default>\n  <Limit All>\n    Order deny,allow\n  </Limit>\n</Policy>\n");
    WriteText(folder_ / "root/cups-files.conf", "ServerRoot " + dir +
                                                    "/root\n"
                                                    "RequestRoot " +
                                                    dir +
                                                    "/spool\n"
                                                    "TempDir " +
                                                    dir +
                                                    "/spool/tmp\n"
                                                    "CacheDir " +
                                                    dir +
                                                    "/cache\n"
                                                    "StateDir " +
                                                    dir +
                                                    "/state\n"
                                                    "AccessLog " +
                                                    dir +
                                                    "/log/access_log\n"
                                                    "ErrorLog " +
                                                    dir +
                                                    "/log/error_log\n"
                                                    "PageLog " +
                                                    dir +
                                                    "/log/page_log\n"
                                                    "Printcap " +
                                                    dir +
                                                    "/printcap\n"
                                                    "SystemGroup root\n");
    // Every user's PDFs in one folder, each named after its job ("<title>-job_<id>.pdf").
    WriteText(folder_ / "cups-pdf.conf", "Out " + dir +
                                             "/pdf\n"
                                             "AnonDirName " +
                                             dir +
                                             "/pdf\n"
                                             "Spool " +
                                             dir +
                                             "/pdf-spool\n"
                                             "Log " +
                                             dir +
                                             "/log\n"
                                             "LogType 3\n"
                                             "Grp root\n"
                                             "Label 2\n");
    setenv("CUPS_SERVER", Socket().c_str(), 1);
    return true;
}

bool PrivateCups::Start()
{
    const std::string out = (folder_ / "cupsd.out").string();
    const std::string conf = (folder_ / "cups-pdf.conf").string();
    const std::string cupsdConf = (folder_ / "root/cupsd.conf").string();
    const std::string filesConf = (folder_ / "root/cups-files.conf").string();
    const pid_t pid = fork();
    if (pid == 0) {
        // cupsd goes with the test also when the test is killed or stops on a sanitizer report.
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        if (!freopen(out.c_str(), "w", stdout) || !freopen(out.c_str(), "a", stderr)) _exit(126);
        execl(kUnshare, kUnshare, "--mount", "--propagation", "private", "--", "/bin/sh", "-c",
              "mount --bind \"$1\" \"$2\" && exec \"$3\" -f -c \"$4\" -s \"$5\"", "sh", conf.c_str(), kPdfConf, kCupsd,
              cupsdConf.c_str(), filesConf.c_str(), nullptr);
        _exit(127);
    }
    if (pid < 0) {
        why_ = "cannot start cupsd: " + std::string(std::strerror(errno));
        return false;
    }
    pid_ = pid;
    for (int i = 0; i < 300; ++i) {
        if (Accepts(Socket())) return true;
        int status = 0;
        if (waitpid(pid_, &status, WNOHANG) == pid_) {
            pid_ = -1;
            why_ = "cupsd did not start: " + ReadFile(out) + Tail(folder_ / "log/error_log", 5);
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    Stop();
    why_ = "cupsd did not open its socket in 30 s: " + Tail(folder_ / "log/error_log", 5);
    return false;
}

bool PrivateCups::Restart()
{
    Stop();
    return Start();
}

void PrivateCups::Stop()
{
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    for (int i = 0; i < 100; ++i) {
        if (waitpid(pid_, nullptr, WNOHANG) == pid_) {
            pid_ = -1;
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
    pid_ = -1;
}

std::string PrivateCups::Command(const std::string& commandLine) const
{
    FILE* pipe = popen((commandLine + " 2>&1").c_str(), "r");
    if (!pipe) {
        ADD_FAILURE() << "cannot run " << commandLine;
        return {};
    }
    std::string output;
    std::array<char, 4096> buf;
    for (std::size_t n; (n = std::fread(buf.data(), 1, buf.size(), pipe)) > 0;) output.append(buf.data(), n);
    const int status = pclose(pipe);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        ADD_FAILURE() << commandLine << " failed:\n" << output;
        return {};
    }
    return output;
}

void PrivateCups::AddPdfQueue(const std::string& name) const
{
    Command("lpadmin -p " + Quoted(name) + " -E -v cups-pdf:/ -P " + kPdfDriver +
            " -o pdftops-renderer-default=pdftocairo");
}

std::vector<int> PrivateCups::WaitingJobs(const std::string& queue) const
{
    return JobIds(Command("lpstat -o"), queue);
}

std::vector<int> PrivateCups::FinishedJobs(const std::string& queue) const
{
    return JobIds(Command("lpstat -W completed -o"), queue);
}

bool PrivateCups::WaitUntilDone(const std::string& queue, std::chrono::seconds timeout) const
{
    const auto until = std::chrono::steady_clock::now() + timeout;
    while (!WaitingJobs(queue).empty()) {
        if (std::chrono::steady_clock::now() > until) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    return true;
}

fs::path PrivateCups::PdfOfJob(int job) const
{
    const std::string suffix = "job_" + std::to_string(job) + ".pdf";
    for (const auto& entry : fs::directory_iterator(Out())) {
        const std::string name = entry.path().filename().string();
        if (name == suffix || (name.size() > suffix.size() &&
                               name.compare(name.size() - suffix.size() - 1, std::string::npos, "-" + suffix) == 0))
            return entry.path();
    }
    return {};
}

std::string PrivateCups::Logs() const
{
    std::string logs = "cupsd:\n" + Tail(folder_ / "log/error_log", 20);
    for (const auto& entry : fs::directory_iterator(folder_ / "log"))
        if (entry.path().filename().string().rfind("cups-pdf", 0) == 0)
            logs += entry.path().filename().string() + ":\n" + Tail(entry.path(), 10);
    return logs;
}

} // namespace kiosk::test
