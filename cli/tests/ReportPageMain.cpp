// Runs `veltor-cli report` natively on logs on disk, through the same command
// table as the tool, for tests that open the page in a real browser.
//   report_page [--json] [--html FILE] [--csv FILE] LOG...

#include <chrono>
#include <fstream>
#include <iostream>
#include <sstream>
#include <thread>

#include "cli/Tool.h"

namespace {

// Out passes bytes on exactly as given, so the caller supplies any line end, while Err adds one
// itself. The flush hands each piece on at once instead of leaving it in the buffer.
struct StdConsole final : Console {
    void Out(std::string_view bytes) override { std::cout << bytes << std::flush; }
    void Err(std::string_view line) override { std::cerr << line << '\n'; }
};

// Time stands still here: two readings of Seconds differ by 0, and the timestamp is the same in
// every run. SleepMilliseconds still blocks for real.
struct NoClock final : Clock {
    double Seconds() override { return 0; }
    std::string UtcTimestamp() override { return "1970-01-01T00:00:00Z"; }
    void SleepMilliseconds(int ms) override { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }
};

struct NeverStop final : StopFlag {
    bool IsSet() const override { return false; }
};

// Reads and writes files; the report needs nothing else of the platform.
struct DiskFiles final : Platform {
    LoadedLibrary LoadDongleLibrary(const std::string&) override { return {nullptr, Words(Msg::Verbatim, {"no library here"})}; }
    bool ReadConfig(const std::string&, ConfigRecord&, std::string& reason) override {
        reason = "not here";
        return false;
    }
    bool WriteConfig(const std::string&, const ConfigRecord&, std::string& reason) override {
        reason = "not here";
        return false;
    }
    std::optional<std::string> ReadFile(const std::string& path, std::string& reason) override {
        // Binary mode keeps CRLF line ends and trailing zero bytes as they are on disk.
        std::ifstream file(path, std::ios::binary);
        if (!file) {
            reason = "cannot be opened";
            return std::nullopt;
        }
        std::ostringstream bytes;
        bytes << file.rdbuf();
        return bytes.str();
    }
    bool WriteFile(const std::string& path, std::string_view bytes, std::string& reason) override {
        std::ofstream file(path, std::ios::binary | std::ios::trunc);
        file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        // Closing flushes the buffer, so a disk error may show only now; the state is therefore
        // tested after it. A failed open also leaves the stream failed, and one test covers open,
        // write and close.
        file.close();
        if (!file) reason = "cannot be written";
        return static_cast<bool>(file);
    }
    std::unique_ptr<LogSink> OpenLog(const std::string&, std::string& reason) override {
        reason = "not here";
        return nullptr;
    }
    // The text comes back unconverted, so only ASCII or text already in UTF-8 comes out right.
    std::optional<std::string> AnsiToUtf8(std::string_view text) override { return std::string(text); }
};

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args = {"report"};
    // Skips argv[0], the program's own name: "report" takes the first place, as the command.
    args.insert(args.end(), argv + 1, argv + argc);
    StdConsole console;
    NoClock clock;
    NeverStop stop;
    DiskFiles platform;
    Host host{console, clock, stop, platform};
    return RunTool(args, host);
}
