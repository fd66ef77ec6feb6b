#include "Processes.h"

#include <windows.h>

#include <cstdio>

namespace {

// A handle closed when it goes out of scope.
class Handle {
public:
    Handle() = default;
    explicit Handle(HANDLE h) : h(h == INVALID_HANDLE_VALUE ? nullptr : h) {}
    ~Handle() { Close(); }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    HANDLE get() const { return h; }
    HANDLE* out() { return &h; }
    void Close() {
        if (h) ::CloseHandle(h);
        h = nullptr;
    }

private:
    HANDLE h = nullptr;
};

// The reason goes to the test log, and with what the program wrote to `output`.
int Failed(const std::string& why, std::string* output, const std::string& written = {}) {
    std::fprintf(stderr, "%s\n", why.c_str());
    if (output) *output = written.empty() ? why : why + "; its output:\n" + written;
    return -1;
}

std::string LastError() { return " (error " + std::to_string(::GetLastError()) + ")"; }

}  // namespace

int RunConsole(const std::string& commandLine, std::string* output, const std::string& workingDir,
               unsigned timeoutMs) {
    SECURITY_ATTRIBUTES inheritable{sizeof inheritable, nullptr, TRUE};
    Handle readEnd, writeEnd;
    if (!::CreatePipe(readEnd.out(), writeEnd.out(), &inheritable, 0))
        return Failed("cannot create a pipe for " + commandLine + LastError(), output);
    // Only the child's end is inherited; the child reads from the null device.
    ::SetHandleInformation(readEnd.get(), HANDLE_FLAG_INHERIT, 0);
    Handle nothing(::CreateFileA("NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &inheritable,
                                 OPEN_EXISTING, 0, nullptr));

    STARTUPINFOA si{};
    si.cb = sizeof si;
    si.dwFlags = STARTF_USESTDHANDLES;
    si.hStdInput = nothing.get();
    si.hStdOutput = writeEnd.get();
    si.hStdError = writeEnd.get();
    PROCESS_INFORMATION pi{};
    std::string cmd = commandLine;
    if (!::CreateProcessA(nullptr, cmd.data(), nullptr, nullptr, TRUE, CREATE_NO_WINDOW, nullptr,
                          workingDir.empty() ? nullptr : workingDir.c_str(), &si, &pi))
        return Failed("cannot start " + commandLine + LastError(), output);
    Handle process(pi.hProcess);
    ::CloseHandle(pi.hThread);
    // Our copy of the writing end goes, so that the pipe breaks once the child
    // (and whatever inherited the end from it) has closed its copies.
    writeEnd.Close();

    // Reads only what is there, so that a child that hangs cannot hold the
    // test beyond its time.
    std::string out;
    const DWORD start = ::GetTickCount();
    auto end = [&](const std::string& why) {
        ::TerminateProcess(process.get(), 1);
        ::WaitForSingleObject(process.get(), 5000);
        return Failed(commandLine + why, output, out);
    };
    for (;;) {
        if (::GetTickCount() - start > timeoutMs)
            return end(" did not end within " + std::to_string(timeoutMs) + " ms");
        DWORD available = 0;
        if (!::PeekNamedPipe(readEnd.get(), nullptr, 0, nullptr, &available, nullptr)) break;  // all written
        if (available == 0) {
            ::WaitForSingleObject(process.get(), 10);
            continue;
        }
        char buffer[4096];
        DWORD n = 0;
        if (!::ReadFile(readEnd.get(), buffer, available < sizeof buffer ? available : sizeof buffer, &n, nullptr))
            break;
        out.append(buffer, n);
    }
    // The output is complete; the process ends at the latest a moment later.
    const DWORD elapsed = ::GetTickCount() - start;
    if (::WaitForSingleObject(process.get(), elapsed < timeoutMs ? timeoutMs - elapsed + 1000 : 1000) != WAIT_OBJECT_0)
        return end(" closed its output but did not end");
    DWORD code = 0;
    if (!::GetExitCodeProcess(process.get(), &code))
        return Failed("no exit code for " + commandLine + LastError(), output);
    if (output) *output = out;
    return static_cast<int>(code);
}
