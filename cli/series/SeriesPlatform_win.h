#pragma once
// What a series needs of Windows, for both front ends (the console tool and
// the station's window): the configuration file, the log and its history, the
// one-series-per-station claim, the clock, the user interface language.

#include <windows.h>

#include <string>
#include <string_view>

#include "cli/series/SeriesHost.h"
#include "cli/series/Station.h"
#include "dongle/DongleLibrary_win.h"

// A system error as text: its number and, for the common causes, plain
// English words (the system's own texts are in the user's language).
std::string ErrorText(DWORD error);
// The reason of the thread's last failure.
std::string LastErrorText();
// Writes every byte to the handle, or returns false with the reason.
bool WriteAll(HANDLE handle, std::string_view bytes, std::string& reason);
// A path as the profile functions need it (they look for a bare name in the
// Windows folder); the path as given when it cannot be made full.
std::string FullPath(const std::string& path);

// Korean when the user interface language is Korean, else English.
Lang SystemLang();
// The local time of day as "14:05:07".
std::string LocalClock();

// Loads the vendor library into `library` by this name or path; missing entry
// points make it fail with their names.
LoadedLibrary LoadVendorLibrary(DongleLibrary& library, const std::string& path);

class WinClock final : public Clock {
public:
    WinClock();
    double Seconds() override;
    std::string UtcTimestamp() override;
    std::string LocalTimeOfDay() override;
    void SleepMilliseconds(int milliseconds) override;

private:
    LARGE_INTEGER frequency{};
};

class WinSeriesPlatform : public virtual SeriesPlatform {
public:
    bool ReadConfig(const std::string& path, ConfigRecord& record, std::string& reason) override;
    std::optional<std::string> ReadFile(const std::string& path, std::string& reason) override;
    bool IsMissing(const std::string& path) override;
    std::unique_ptr<LogSink> OpenLog(const std::string& path, std::string& reason) override;
    std::string ComputerName() override;
    std::optional<std::string> AnsiToUtf8(std::string_view text) override;
    std::unique_ptr<StationClaim> ClaimStation(std::string_view holder, std::string& held) override;
};
