#include "cli/Tool.h"

#include <cstring>
#include <optional>

#include "cli/Arguments.h"
#include "cli/Json.h"
#include "cli/Provision.h"
#include "cli/Texts.h"

#ifndef VELTOR_VERSION
#define VELTOR_VERSION "0"
#endif

namespace {

const char kDefaultLog[] = "provision.jsonl";

// One command's run: its arguments, the host, and how its outcome is printed.
class Command {
public:
    Command(const Arguments& args, Host& host) : args(args), host(host) {}

    // Ends the command with a message for people (or an error object with
    // --json). `extra` adds facts for JSON, such as the failure code.
    int Fail(int exitCode, const std::string& message, const JsonObject& extra = JsonObject()) {
        if (args.json) {
            host.console.Out(Header(false).Add("exitCode", exitCode).Add("error", message).Merge(extra).Text() +
                             "\n");
        } else {
            host.console.Err(std::string("veltor-cli: ") + message);
        }
        return exitCode;
    }

    // A library call that failed: the step, the block when one, and the code.
    int FailCall(const std::string& step, int block, int32_t code) {
        std::string message = step;
        if (block >= 0) message += " of block " + std::to_string(block);
        message += " failed with code " + CodeHex(code);
        JsonObject extra;
        extra.Add("step", step);
        if (block >= 0) extra.Add("block", block);
        extra.Add("code", code).Add("codeHex", CodeHex(code));
        return Fail(kExitFailed, message, extra);
    }

    JsonObject Header(bool ok) const {
        JsonObject object;
        object.Add("command", args.command->name).Add("ok", ok);
        return object;
    }

    // The text as UTF-8 for JSON (null when it is no valid text of the ANSI
    // code page) beside its exact bytes in hex.
    void AddText(JsonObject& object, const std::string& text) {
        if (const std::optional<std::string> utf8 = host.platform.AnsiToUtf8(text)) object.Add("text", *utf8);
        else object.AddNull("text");
        object.Add("hex", HexBytes(text)).Add("bytes", static_cast<int64_t>(text.size()));
    }

    std::optional<int32_t> Uid(int& exitCode) {
        const std::optional<std::string> text = args.Value("--uid");
        if (!text) {
            exitCode = Fail(kExitUsage, std::string(args.command->name) + " needs --uid UID");
            return std::nullopt;
        }
        const std::optional<int32_t> uid = ParseUserIdArgument(*text);
        if (!uid) exitCode = Fail(kExitUsage, "the user ID '" + *text + "' is not a whole number in the 32-bit range");
        return uid;
    }

    // The --block option; `required` or nothing when absent.
    std::optional<int> Block(bool required, int& exitCode) {
        const std::optional<std::string> text = args.Value("--block");
        if (!text) {
            if (required) exitCode = Fail(kExitUsage, std::string(args.command->name) + " needs --block N");
            return std::nullopt;
        }
        const std::optional<int> block = ParseCount(*text, kBlockCount - 1);
        if (!block) exitCode = Fail(kExitUsage, "the block '" + *text + "' is not 0 to " + std::to_string(kBlockCount - 1));
        return block;
    }

    // The library, or the exit code after saying why it failed.
    DongleCalls* Library(int& exitCode) {
        LoadedLibrary loaded = host.platform.LoadLibrary(args.library);
        if (!loaded.calls) exitCode = Fail(kExitLibrary, loaded.error);
        return loaded.calls;
    }

    // 0 when a dongle is attached; otherwise the exit code after saying why.
    int NeedDongle(DongleCalls& dongle) {
        const int32_t count = dongle.Find();
        if (count < 0) return FailCall("RY2_Find", -1, count);
        if (count == 0) return Fail(kExitNoDongle, "no dongle attached");
        return 0;
    }

    int Find();
    int Check();
    int Read();
    int Write();
    int ProvisionSeries();

private:
    const Arguments& args;
    Host& host;
};

int Command::Find() {
    int exitCode = 0;
    DongleCalls* dongle = Library(exitCode);
    if (!dongle) return exitCode;
    const int32_t count = dongle->Find();
    if (count < 0) return FailCall("RY2_Find", -1, count);
    if (args.json) {
        host.console.Out(Header(true).Add("dongles", count).Text() + "\n");
    } else {
        host.console.Out(std::to_string(count) + (count == 1 ? " dongle" : " dongles") + " attached\n");
    }
    return kExitOk;
}

int Command::Check() {
    const std::optional<int32_t> uid = ParseUserIdArgument(args.operands[0]);
    if (!uid) return Fail(kExitUsage, "the user ID '" + args.operands[0] + "' is not a whole number in the 32-bit range");
    int exitCode = 0;
    DongleCalls* dongle = Library(exitCode);
    if (!dongle) return exitCode;
    if (const int missing = NeedDongle(*dongle)) return missing;

    int32_t hid = 0;
    const int32_t handle = dongle->Open(kOpenByUserId, *uid, &hid);
    if (handle >= 0) dongle->Close(handle);
    const bool present = handle >= 0;
    if (args.json) {
        JsonObject object = Header(present);
        object.Add("uid", *uid).Add("attached", present);
        if (!present) object.Add("code", handle).Add("codeHex", CodeHex(handle));
        host.console.Out(object.Text() + "\n");
    } else if (present) {
        host.console.Out("user ID " + std::to_string(*uid) + ": attached\n");
    } else {
        host.console.Out("user ID " + std::to_string(*uid) + ": no attached dongle has it (RY2_Open code " +
                         CodeHex(handle) + ")\n");
    }
    return present ? kExitOk : kExitNoDongle;
}

int Command::Read() {
    int exitCode = 0;
    const std::optional<int32_t> uid = Uid(exitCode);
    if (!uid) return exitCode;
    const std::optional<int> only = Block(false, exitCode);
    if (exitCode) return exitCode;
    const std::optional<std::string> out = args.Value("--out");
    if (out && only)
        return Fail(kExitUsage, "--out writes all " + std::to_string(kBlockCount) + " blocks; leave out --block");
    if (out && out->empty()) return Fail(kExitUsage, "--out needs a file name");

    DongleCalls* dongle = Library(exitCode);
    if (!dongle) return exitCode;
    if (const int missing = NeedDongle(*dongle)) return missing;

    std::array<std::string, kBlockCount> texts;
    {
        DongleHandle opened(*dongle);
        int32_t hid = 0;
        const int32_t handle = opened.Open(kOpenByUserId, *uid, &hid);
        if (handle < 0) return FailCall("open by user ID " + std::to_string(*uid), -1, handle);
        for (int block = 0; block < kBlockCount; ++block) {
            if (only && block != *only) continue;
            char buffer[kBlockBufferSize] = {};
            const int32_t result = dongle->Read(handle, block, buffer);
            if (result < 0) return FailCall("read", block, result);
            texts[block] = BlockText(buffer);
        }
    }

    if (out) {
        ConfigRecord record;
        ClearRecord(record);
        FillField(record.userIdBytes, std::to_string(*uid));
        for (int block = 0; block < kBlockCount; ++block) FillField(record.blockBytes[block], texts[block]);
        std::string reason;
        if (!host.platform.WriteConfig(*out, record, reason))
            return Fail(kExitUsage, "cannot write " + *out + ": " + reason);
        if (args.json) {
            host.console.Out(Header(true).Add("uid", *uid).Add("out", *out).Text() + "\n");
        } else {
            host.console.Err("the " + std::to_string(kBlockCount) + " blocks of user ID " + std::to_string(*uid) +
                             " written to " + *out);
        }
        return kExitOk;
    }

    if (args.json) {
        JsonObject object = Header(true);
        object.Add("uid", *uid);
        std::vector<JsonObject> blocks;
        for (int block = 0; block < kBlockCount; ++block) {
            if (only && block != *only) continue;
            JsonObject entry;
            entry.Add("block", block);
            AddText(entry, texts[block]);
            blocks.push_back(entry);
        }
        object.Add("blocks", blocks);
        host.console.Out(object.Text() + "\n");
    } else if (only) {
        host.console.Out(texts[*only]);
    } else {
        for (int block = 0; block < kBlockCount; ++block)
            host.console.Out("block " + std::to_string(block) + ": " + OneLine(texts[block]) + "\n");
    }
    return kExitOk;
}

int Command::Write() {
    int exitCode = 0;
    const std::optional<int32_t> uid = Uid(exitCode);
    if (!uid) return exitCode;
    const std::optional<int> block = Block(true, exitCode);
    if (!block) return exitCode;
    const std::optional<std::string> text = args.Value("--text");
    const std::optional<std::string> file = args.Value("--text-file");
    if (text.has_value() == file.has_value()) return Fail(kExitUsage, "write needs either --text or --text-file");
    std::string bytes;
    if (text) {
        bytes = *text;
    } else {
        std::string reason;
        const std::optional<std::string> read = host.platform.ReadFile(*file, reason);
        if (!read) return Fail(kExitUsage, "cannot read " + *file + ": " + reason);
        bytes = *read;
    }
    std::string reason;
    const std::optional<BlockBytes> data = BlockFromText(bytes, reason);
    if (!data) return Fail(kExitUsage, "refused, nothing written: " + reason);
    const bool verify = !args.Has("--no-verify");

    DongleCalls* dongle = Library(exitCode);
    if (!dongle) return exitCode;
    if (const int missing = NeedDongle(*dongle)) return missing;

    DongleHandle opened(*dongle);
    int32_t hid = 0;
    const int32_t handle = opened.Open(kOpenByUserId, *uid, &hid);
    if (handle < 0) return FailCall("open by user ID " + std::to_string(*uid), -1, handle);
    char buffer[kBlockBufferSize] = {};
    std::memcpy(buffer, data->data(), kBlockBytes);
    const int32_t written = dongle->Write(handle, *block, buffer);
    if (written < 0) return FailCall("write", *block, written);
    if (verify) {
        char back[kBlockBufferSize] = {};
        const int32_t result = dongle->Read(handle, *block, back);
        if (result < 0) return FailCall("read-back", *block, result);
        if (const std::optional<size_t> at = FirstDifference(back, *data)) {
            JsonObject extra;
            extra.Add("step", "verify").Add("block", *block).Add("byte", static_cast<int64_t>(*at));
            return Fail(kExitFailed,
                        "verify of block " + std::to_string(*block) + " failed: the block differs at byte " +
                            std::to_string(*at),
                        extra);
        }
    }
    if (args.json) {
        host.console.Out(Header(true)
                             .Add("uid", *uid)
                             .Add("block", *block)
                             .Add("bytes", static_cast<int64_t>(bytes.size()))
                             .Add("verified", verify)
                             .Text() +
                         "\n");
    } else {
        host.console.Out("block " + std::to_string(*block) + ": " + std::to_string(bytes.size()) + " bytes written" +
                         (verify ? " and verified" : "") + "\n");
    }
    return kExitOk;
}

int Command::ProvisionSeries() {
    ProvisionPlan plan;
    const std::string& path = args.operands[0];
    if (const std::optional<std::string> protect = args.Value("--protect")) {
        if (*protect == "rw") plan.protect = kProtectReadWrite;
        else if (*protect == "ro") plan.protect = kProtectReadOnly;
        else return Fail(kExitUsage, "--protect takes rw or ro, not '" + *protect + "'");
    }
    if (const std::optional<std::string> count = args.Value("--count")) {
        const std::optional<int> n = ParseCount(*count, 1000000);
        if (!n || *n == 0) return Fail(kExitUsage, "--count takes a whole number from 1, not '" + *count + "'");
        plan.count = *n;
    }
    if (const std::optional<std::string> timeout = args.Value("--timeout")) {
        plan.timeoutSeconds = ParseSeconds(*timeout);
        if (!plan.timeoutSeconds) return Fail(kExitUsage, "--timeout takes seconds, not '" + *timeout + "'");
    }

    ConfigRecord record;
    ClearRecord(record);
    std::string reason;
    if (!host.platform.ReadConfig(path, record, reason))
        return Fail(kExitUsage, "refused " + path + ", nothing written: " + reason);
    if (!PlanFromRecord(record, plan, reason))
        return Fail(kExitUsage, "refused " + path + ", nothing written: " + reason);

    int exitCode = 0;
    DongleCalls* dongle = Library(exitCode);
    if (!dongle) return exitCode;

    const std::string logPath = args.Value("--log").value_or(kDefaultLog);
    std::unique_ptr<LogSink> log = host.platform.OpenLog(logPath, reason);
    if (!log) return Fail(kExitUsage, "cannot append to the log " + logPath + ": " + reason);

    PlainStationConsole screen(host.console);
    return ExitCodeOf(Provision(*dongle, plan, host, *log, args.json, screen));
}

}  // namespace

int RunTool(const std::vector<std::string>& argv, Host& host) {
    Arguments args;
    std::string error;
    if (!ParseArguments(argv, args, error)) {
        if (args.json) {
            host.console.Out(JsonObject().Add("ok", false).Add("exitCode", kExitUsage).Add("error", error).Text() +
                             "\n");
        } else {
            host.console.Err("veltor-cli: " + error);
        }
        return kExitUsage;
    }
    if (args.help) {
        host.console.Out(args.command ? CommandHelp(*args.command) : ToolHelp());
        return kExitOk;
    }
    if (args.version) {
        host.console.Out(std::string("veltor-cli ") + VELTOR_VERSION + "\n");
        return kExitOk;
    }

    Command command(args, host);
    const std::string name = args.command->name;
    if (name == "find") return command.Find();
    if (name == "check") return command.Check();
    if (name == "read") return command.Read();
    if (name == "write") return command.Write();
    return command.ProvisionSeries();
}
