/*
 * Defines the tool's commands and runs the one named on the command line. Each command function
 * registers its options on the parser and returns a pair: an optional check and the run itself,
 * which share one options object on the heap. RunTool parses the arguments, builds the Output and
 * the Session, and hands over to RunCommand, which calls the check, loads the dongle library if
 * the command's row asks for it, and then calls the run. Several runs rely on what their check
 * stored, so the order matters. Functions return an exit code, and a nonzero one from a helper is
 * passed straight up.
 */
#include "cli/Tool.h"

#include <cstring>
#include <memory>
#include <optional>

#include "cli/series/Series.h"
#include "cli/series/SeriesOutput.h"
#include "cli/report/Report.h"
#include "cli/series/SeriesStart.h"
#include "cli/Values.h"
#include "cli/Verify.h"

#ifndef VELTOR_VERSION
// The fallback applies when the build defines no version; --version prints this text after the
// tool's name.
#define VELTOR_VERSION "0"
#endif

namespace {


// 0 when a dongle is attached; otherwise the exit code after saying why. The
// library's count means only "none" or "at least one".
int NeedDongle(Output& out, DongleCalls& dongle) {
    // A failing search and an empty one are kept apart, since they lead to different refusals. The
    // -1 stands where other calls pass a block number, as this call concerns no block.
    const FindAnswer found = AskAttached(dongle);
    if (found.attached == Attached::FindFailed) return out.FailCall("RY2_Find", -1, found.result);
    if (found.attached == Attached::None) return out.Fail(kExitNoDongle, "no dongle attached");
    return 0;
}

// Opens the dongle with this UID. A negative result of an open by UID means,
// by the library's contract, that no attached dongle has it: exit 4, as for
// check; a failing library shows in RY2_Find before (exit 1).
int OpenByUid(Output& out, DongleHandle& opened, int32_t uid) {
    int32_t filled = 0;  // the library's to fill; it may mean nothing
    const int32_t handle = opened.Open(kOpenByUserId, uid, &filled);
    // Handle 0 counts as open, so the test is for negative values and not for zero. On success the
    // handle stays in the caller's DongleHandle, which must live as long as the dongle is used.
    if (handle >= 0) return 0;
    JsonObject extra;
    extra.Add("step", "open").Add("uid", uid).Add("code", handle).Add("codeHex", CodeHex(handle));
    return out.Fail(kExitNoDongle,
                    "no attached dongle has user ID " + std::to_string(uid) + " (RY2_Open code " + CodeHex(handle) + ")",
                    extra);
}

// Needs neither options nor a check. It asks the library directly instead of through NeedDongle,
// because a count of 0 is an answer to report here and not a refusal.
CommandRun Find(CLI::App&) {
    return {nullptr, [](Session& session, DongleCalls* dongle) -> int {
        Output& out = session.out;
        // The count as the library gives it: 0 is none, a positive number at
        // least one (a library may count two dongles as one).
        const int32_t count = dongle->Find();
        if (count < 0) return out.FailCall("RY2_Find", -1, count);
        return out.Result(JsonObject().Add("dongles", count),
                          std::to_string(count) + (count == 1 ? " dongle" : " dongles") + " attached\n");
    }};
}

CommandRun Check(CLI::App& command) {
    // Held by a shared pointer that the lambda copies, because the value is read after this
    // function has returned. The option is marked as required, so the run dereferences it without
    // a test.
    auto uid = std::make_shared<std::optional<int32_t>>();
    AddOption(command, "UID", "", "the user ID to look for", *uid, NumberRule::UserId, true);
    return {nullptr, [uid](Session& session, DongleCalls* dongle) -> int {
        Output& out = session.out;
        if (const int missing = NeedDongle(out, *dongle)) return missing;

        int32_t filled = 0;
        // OpenByUid is not used here: an absent user ID is one of the two answers this command
        // gives, so it has to reach the result with its facts instead of ending as a failure.
        // Opening is the whole test; nothing is read from the dongle.
        const int32_t handle = dongle->Open(kOpenByUserId, **uid, &filled);
        // The close's result is not looked at, here or after any other call:
        // the library's contract gives it no meaning, and there is nothing left to undo.
        if (handle >= 0) dongle->Close(handle);
        const bool present = handle >= 0;
        JsonObject facts;
        facts.Add("uid", **uid).Add("attached", present);
        // A negative handle is itself the library's code, so these two fields appear only when the
        // open did not succeed.
        if (!present) facts.Add("code", handle).Add("codeHex", CodeHex(handle));
        const std::string text = "user ID " + std::to_string(**uid) +
                                 (present ? ": attached\n"
                                          : ": no attached dongle has it (RY2_Open code " + CodeHex(handle) + ")\n");
        // Both answers go out through Result; the exit code alone tells a script which one it was.
        return out.Result(facts, text, present ? kExitOk : kExitNoDongle);
    }};
}

// What the command line gave for a read. The block and the output file exclude each other, which
// the check enforces before the library is loaded.
struct ReadOptions {
    std::optional<int32_t> uid;
    std::optional<int> block;
    std::optional<std::string> out;
};

CommandRun Read(CLI::App& command) {
    auto options = std::make_shared<ReadOptions>();
    AddOption(command, "--uid", "UID", "the user ID of the dongle (required)", options->uid, NumberRule::UserId, true);
    AddOption(command, "--block", "N", "only block N (0 to 4)", options->block, NumberRule::Block);
    AddFile(command, "--out", "FILE.RK2", "write all five blocks into this configuration file instead", options->out);
    const auto check = [options](Session& session) -> int {
        const ReadOptions& o = *options;
        // A configuration file takes the texts of all the blocks. With a single block read, the
        // others would go into the file as empty texts.
        if (o.out && o.block)
            return session.out.Fail(kExitUsage,
                                    "--out writes all " + std::to_string(kBlockCount) + " blocks; leave out --block");
        return 0;
    };
    return {check, [options](Session& session, DongleCalls* dongle) -> int {
        Output& out = session.out;
        const ReadOptions& o = *options;
        if (const int missing = NeedDongle(out, *dongle)) return missing;

        // Indexed by block number, not by order of reading. With --block 2 only texts[2] is
        // filled, and the output loop below has to skip the same entries.
        std::array<std::string, kBlockCount> texts;
        {
            // The inner scope ends the handle's life before any file is written or any result is
            // shown.
            DongleHandle opened(*dongle);
            if (const int failed = OpenByUid(out, opened, *o.uid)) return failed;
            for (int block = 0; block < kBlockCount; ++block) {
                if (o.block && block != *o.block) continue;
                // A fresh zeroed buffer for each block, so nothing of the previous block can show
                // up in this one's text.
                char buffer[kBlockBufferSize] = {};
                const int32_t result = dongle->Read(opened.Get(), block, buffer);
                // A failed read ends the command at once. Texts already read from earlier blocks
                // are dropped, so no partial result is shown or written.
                if (result < 0) return out.FailCall("read", block, result);
                texts[block] = BlockText(buffer);
            }
        }

        if (o.out) {
            ConfigRecord record;
            // The record is cleared before the user ID and the block texts are filled in. The seed
            // is not filled afterwards, because it isn't among the things read from the dongle.
            ClearRecord(record);
            FillField(record.userIdBytes, std::to_string(*o.uid));
            for (int block = 0; block < kBlockCount; ++block) FillField(record.blockBytes[block], texts[block]);
            std::string reason;
            // The dongle has been read by now and is not changed by this command, so after a
            // failed file write the command can simply be run again.
            if (!session.host.platform.WriteConfig(*o.out, record, reason))
                return out.Fail(kExitUsage, "cannot write " + *o.out + ": " + reason);
            return out.ResultNote(JsonObject().Add("uid", *o.uid).Add("out", out.ForJson(*o.out)),
                                  "the " + std::to_string(kBlockCount) + " blocks of user ID " +
                                      std::to_string(*o.uid) + " written to " + Output::ForLine(*o.out));
        }

        std::vector<JsonObject> blocks;
        std::string text;
        for (int block = 0; block < kBlockCount; ++block) {
            // The same filter as in the reading loop. Without it, blocks that were never read
            // would be listed as if they were empty.
            if (o.block && block != *o.block) continue;
            JsonObject entry;
            entry.Add("block", block);
            out.AddCodePageText(entry, "text", texts[block]);
            // Digits and length cover the text up to its first zero byte, not the whole block: a
            // block holding "AB" gives "4142" and 2. The digits keep the exact bytes, whatever the
            // conversion for the text field does.
            entry.Add("hex", HexBytes(texts[block])).Add("bytes", static_cast<int64_t>(texts[block].size()));
            blocks.push_back(entry);
            // One block goes out as its bytes; all five as one escaped line each.
            text += o.block ? texts[block] : "block " + std::to_string(block) + ": " + OneLine(texts[block]) + "\n";
        }
        return out.Result(JsonObject().Add("uid", *o.uid).Add("blocks", blocks), text);
    }};
}

// The options of a write, followed by what the check makes of them. The length is kept beside the
// data because the data is padded to a full block and no longer shows how long the text was.
struct WriteOptions {
    std::optional<int32_t> uid;
    std::optional<int> block;
    std::optional<std::string> text;
    std::optional<std::string> textFile;
    bool noVerify = false;
    bool raw = false;
    // Found by the check: what goes into the block.
    size_t bytes = 0;
    BlockBytes data{};
};

CommandRun Write(CLI::App& command) {
    auto options = std::make_shared<WriteOptions>();
    WriteOptions& o = *options;
    AddOption(command, "--uid", "UID", "the user ID of the dongle (required)", o.uid, NumberRule::UserId, true);
    AddOption(command, "--block", "N", "the block, 0 to 4 (required)", o.block, NumberRule::Block, true);
    AddText(command, "--text", "TEXT", "the text to write", o.text);
    AddFile(command, "--text-file", "PATH", "the text to write, the file's bytes as they are", o.textFile);
    AddFlag(command, "--no-verify", o.noVerify, "do not read the block back");
    AddFlag(command, "--raw", o.raw, "write the bytes even when they are no text of the ANSI code page (949)");
    const auto check = [options](Session& session) -> int {
        Output& out = session.out;
        WriteOptions& o = *options;
        // True when both are given and also when neither is, so exactly one source gets past this
        // line.
        if (o.text.has_value() == o.textFile.has_value())
            return out.Fail(kExitUsage, "write needs either --text or --text-file");
        std::string bytes;
        if (o.text) {
            bytes = *o.text;
        } else {
            std::string reason;
            const std::optional<std::string> read = session.host.platform.ReadFile(*o.textFile, reason);
            if (!read) return out.Fail(kExitUsage, "cannot read " + *o.textFile + ": " + reason);
            // The bytes are taken as read, so a line break at the end of the file becomes part of
            // the text and counts towards the block's limit.
            bytes = *read;
        }
        // --raw skips only this code page test. The length and zero byte rules in BlockFromText
        // below still hold for raw bytes.
        if (!o.raw)
            if (const std::optional<Words> why = AnsiTextProblem(session.host.platform, bytes))
                return out.Fail(kExitUsage, "refused, nothing written: " + why->Text(Lang::En));
        std::string reason;
        const std::optional<BlockBytes> data = BlockFromText(bytes, reason);
        if (!data) return out.Fail(kExitUsage, "refused, nothing written: " + reason);
        // The result is stored once everything has been accepted. The run depends on it and does
        // not look at --text or --text-file again.
        o.bytes = bytes.size();
        o.data = *data;
        return 0;
    };
    return {check, [options](Session& session, DongleCalls* dongle) -> int {
        Output& out = session.out;
        const WriteOptions& o = *options;
        const bool verify = !o.noVerify;
        if (const int missing = NeedDongle(out, *dongle)) return missing;

        DongleHandle opened(*dongle);
        if (const int failed = OpenByUid(out, opened, *o.uid)) return failed;
        // The library gets a buffer of its own, while o.data stays as the reference for the
        // comparison after the write.
        BlockBuffer buffer = BlockBufferFor(o.data);
        const int32_t written = dongle->Write(opened.Get(), *o.block, buffer.data());
        if (written < 0) return out.FailCall("write", *o.block, written);
        if (verify) {
            if (const std::optional<BlockMismatch> mismatch = ReadAndCompare(*dongle, opened.Get(), *o.block, o.data)) {
                // A mismatch has two forms. With a code, the read itself failed and there is
                // nothing to compare; without one, the read worked and byte holds the first
                // differing offset. That is why the code is tested before byte is dereferenced.
                if (mismatch->code) return out.FailCall("read-back", *o.block, *mismatch->code);
                JsonObject extra;
                extra.Add("step", "verify").Add("block", *o.block).Add("byte", static_cast<int64_t>(*mismatch->byte));
                return out.Fail(kExitFailed,
                                "verify of block " + std::to_string(*o.block) +
                                    " failed: the block differs at byte " + std::to_string(*mismatch->byte),
                                extra);
            }
        }
        // For --block 1 --text "serial 0001" the line reads "block 1: 11 bytes written and
        // verified": the length of the text, not of the padded block. With --no-verify the last
        // two words go and the verified field is false.
        return out.Result(JsonObject()
                              .Add("uid", *o.uid)
                              .Add("block", *o.block)
                              .Add("bytes", static_cast<int64_t>(o.bytes))
                              .Add("verified", verify),
                          "block " + std::to_string(*o.block) + ": " + std::to_string(o.bytes) +
                              " bytes written" + (verify ? " and verified" : "") + "\n");
    }};
}

// The provision options as given, then the series and display settings the check derives from
// them. The run works from the derived part, so a value changed after the check would not reach
// the series.
struct ProvisionOptions {
    std::string config;
    ProtectMode protect = ProtectMode::ReadWrite;
    std::optional<int> count;
    std::optional<std::string> log;
    std::optional<double> timeoutSeconds;
    bool yes = false;
    std::optional<Lang> lang;  // the system's user interface language when not given
    bool quiet = false;
    bool verbose = false;
    bool raw = false;
    // Made by the check: the series ready to run, and how the station shows it.
    StartedSeries series;
    StationOptions display;
};

// --protect ro cannot be undone: a person confirms it at the console, in the
// operator's language, a script with --yes. Nothing when confirmed, else the refusal.
std::optional<Words> ReadOnlyRefusal(Console& console, bool yes, Lang lang) {
    // Comes before the console test, so that a script without a console can confirm. Without --yes
    // such a script is refused and not left waiting for an answer.
    if (yes) return std::nullopt;
    if (!console.IsInteractive()) return Words(Msg::ReadOnlyNoConsole);
    const std::optional<std::string> answer = console.Ask(Text(lang, Msg::ConfirmReadOnly));
    // No answer at all is treated like any answer other than yes: the refusal stands, because the
    // step is permanent.
    if (answer && IsYes(*answer)) return std::nullopt;
    return Words(Msg::ConfirmRefused);
}

CommandRun ProvisionCommand(CLI::App& command) {
    auto options = std::make_shared<ProvisionOptions>();
    ProvisionOptions& o = *options;
    AddOperand(command, "CONFIG.RK2", "the configuration file", o.config);
    AddChoice(command, "--protect", "the data stays writable (rw, default) or becomes read-only (ro)", o.protect);
    AddOption(command, "--count", "N", "stop once N dongles passed (default: until Ctrl+C)", o.count,
              NumberRule::Count);
    AddFile(command, "--log", "FILE", "the log file (default: provision.jsonl in the working directory)", o.log);
    AddSeconds(command, "--timeout", "give up a wait for the operator after this long (default: never)",
               o.timeoutSeconds);
    AddFlag(command, "--yes", o.yes, "confirm --protect ro without asking (for scripts)");
    AddChoice(command, "--lang",
              "the operator's texts in Korean or English (default: the system's user interface language)", o.lang);
    AddFlag(command, "--quiet", o.quiet, "no error beep when a dongle fails");
    AddFlag(command, "--verbose", o.verbose, "the hardware value, the UID and the blocks' CRC-32s under each result");
    AddFlag(command, "--raw", o.raw, "write the file's texts even when they are no text of the ANSI code page (949)");
    const auto check = [options](Session& session) -> int {
        Output& out = session.out;
        Host& host = session.host;
        ProvisionOptions& o = *options;
        // The request carries what the series needs and the display what the operator sees. The
        // check fills both, so the run finds every default already settled.
        SeriesRequest request;
        request.config = o.config;
        request.protect = o.protect;
        request.count = o.count;
        request.log = o.log.value_or(kDefaultLog);
        request.timeoutSeconds = o.timeoutSeconds;
        request.raw = o.raw;
        StationOptions& display = o.display;
        // --lang wins over the system's language. Every refusal below is given in this language.
        display.lang = o.lang.value_or(host.console.UiLanguage());
        display.quiet = o.quiet;
        display.verbose = o.verbose;
        display.colour = host.console.ColourWanted();
        // Here 0 means that no count was given; request.count keeps the optional itself.
        display.wanted = o.count.value_or(0);
        // RunCommand words a refusal for a library that doesn't load in the session's language.
        // Set before anything below can return, so that message follows --lang as well.
        session.lang = display.lang;

        if (const std::optional<Refusal> refusal = PrepareSeries(request, host.platform, host.clock, host.stop, o.series))
            return out.Refuse(refusal->exitCode, refusal->words, display.lang);
        // Asked last, once the series has been prepared, so nobody is made to confirm a series
        // that would be refused anyway.
        if (o.series.plan.protect == ProtectMode::ReadOnly) {
            // The console is switched before the question is printed. The run does it again,
            // because this branch is passed over for writable series.
            host.console.UseLanguage(display.lang);
            if (const std::optional<Words> refusal = ReadOnlyRefusal(host.console, o.yes, display.lang))
                return out.Refuse(kExitUsage, *refusal, display.lang);
        }
        return 0;
    };
    return {check, [options](Session& session, DongleCalls* dongle) -> int {
        Output& out = session.out;
        Host& host = session.host;
        ProvisionOptions& o = *options;
        StartedSeries& series = o.series;
        const StationOptions& display = o.display;
        // Comes after the check and the loading of the library, so a refusal in either ends the
        // command before this call. It must succeed before RunSeries, which dereferences
        // series.log.
        if (const std::optional<Refusal> refusal = OpenSeriesLog(host.platform, series))
            return out.Refuse(refusal->exitCode, refusal->words, display.lang);

        host.console.UseLanguage(display.lang);
        PlainStationConsole plain(host.console);
        // May be null, in which case the station falls back on the plain console made one line
        // above.
        StationConsole* screen = host.console.Screen();
        JsonSeriesEvents json([&host](std::string_view line) { host.console.Out(line); }, host.clock);
        StationSeriesEvents station(screen ? *screen : plain, display);
        // Both listeners exist until the run returns, so the reference stays valid, and only the
        // chosen one receives the events. The cast gives the two branches a common type, as
        // neither class converts to the other.
        SeriesEvents& events = out.Json() ? static_cast<SeriesEvents&>(json) : station;
        return ExitCodeOf(RunSeries(*dongle, series.plan, host.clock, host.stop, *series.log, events));
    }};
}

// The platform's files as the report sees them; names in the ANSI code page
// reach its outputs as UTF-8 through the output's one conversion.
class PlatformReportFiles final : public ReportFiles {
public:
    // Keeps references only, so the platform and the output must outlive this object. The report
    // command makes it as a local inside its run, where both do.
    PlatformReportFiles(Platform& platform, Output& out) : platform(platform), out(out) {}
    std::optional<std::string> Read(const std::string& path, std::string& reason) override {
        return platform.ReadFile(path, reason);
    }
    bool Write(const std::string& path, std::string_view bytes, std::string& reason) override {
        return platform.WriteFile(path, bytes, reason);
    }
    bool IsSameFile(const std::string& a, const std::string& b) override { return platform.IsSameFile(a, b); }
    std::optional<std::vector<std::string>> ListFiles(const std::string& folder, std::string& reason) override {
        return platform.ListFiles(folder, reason);
    }
    std::string Utf8Name(const std::string& name) override { return out.ForJson(name); }

private:
    Platform& platform;
    Output& out;
};

CommandRun ReportCommand(CLI::App& command) {
    auto options = std::make_shared<ReportOptions>();
    ReportOptions& o = *options;
    AddOperands(command, "LOG.jsonl", "the provisioning logs, one or more; * and ? in a name are expanded", o.logs);
    AddFile(command, "--html", "FILE", "also write the report as one self-contained page", o.html);
    AddFile(command, "--csv", "FILE", "also write every record as a CSV table", o.csv);
    // The library pointer is left unnamed because it is null here: this command's row in the table
    // asks for no library.
    return {nullptr, [options](Session& session, DongleCalls*) -> int {
        Output& out = session.out;
        Host& host = session.host;
        PlatformReportFiles files(host.platform, out);
        const ReportResult report = MakeReport(*options, files);
        // A refused report ends here, before anything reaches the result; the refusal text already
        // says why.
        if (!report.made) return out.Fail(kExitUsage, report.refusal);
        const int exitCode = out.Result(JsonObject(report.json), report.text);
        // These notes go through Err, which keeps the report on Out free of them. With --json they
        // are left out.
        if (!out.Json()) {
            if (options->html) host.console.Err("the page is in " + Output::ForLine(*options->html));
            if (options->csv) host.console.Err("the table is in " + Output::ForLine(*options->csv));
        }
        return exitCode;
    }};
}

// The options of an audit, followed by the file and log contents the check reads. The run works
// from these copies and does not open the files again, so both steps judge the same bytes.
struct VerifyOptions {
    std::string config;
    std::optional<int32_t> uid;
    std::optional<std::string> log;
    // Read by the check.
    ConfigRecord record{};
    std::optional<AuditLog> logRead;
};

CommandRun VerifyCommand(CLI::App& command) {
    auto options = std::make_shared<VerifyOptions>();
    VerifyOptions& o = *options;
    AddOperand(command, "CONFIG.RK2", "the configuration file", o.config);
    AddOption(command, "--uid", "UID", "open the dongle by this user ID instead of the file's", o.uid,
              NumberRule::UserId);
    AddFile(command, "--log", "FILE",
            "the series' log: when the file has no user ID, the UID its records logged for the file's product",
            o.log);
    const auto check = [options](Session& session) -> int {
        Output& out = session.out;
        Host& host = session.host;
        VerifyOptions& o = *options;
        ConfigRecord& record = o.record;
        ClearRecord(record);
        std::string reason;
        if (!host.platform.ReadConfig(o.config, record, reason))
            return out.Fail(kExitUsage, "cannot audit by " + o.config + ": " + reason);
        // A log named is read whether or not its UID is needed: a wrong name is told, not passed over.
        if (o.log) {
            const std::optional<std::string> text = host.platform.ReadFile(*o.log, reason);
            if (!text) return out.Fail(kExitUsage, "cannot read the log " + *o.log + ": " + reason);
            o.logRead = AuditLog{*o.log, *text};
        }
        // A file that cannot be audited is told as such, whatever the library.
        reason = VerifyFileProblem(record, o.uid, o.logRead ? &*o.logRead : nullptr);
        if (!reason.empty()) return out.Fail(kExitUsage, "cannot audit by " + o.config + ": " + reason);
        return 0;
    };
    return {check, [options](Session& session, DongleCalls* dongle) -> int {
        const VerifyOptions& o = *options;
        // The log is passed as a pointer into the shared options, which the lambda keeps alive for
        // the whole call.
        return RunVerify(*dongle, o.record, o.uid, session.out, o.logRead ? &*o.logRead : nullptr);
    }};
}

}  // namespace

const std::vector<CommandSpec>& Commands() {
    // Built on the first call and kept until the program ends. RunTool holds a pointer to a row
    // while the command runs, so the rows must stay where they are. The flag before each function
    // says whether RunCommand loads the library; a command that uses its DongleCalls pointer needs
    // it true.
    static const std::vector<CommandSpec> commands = {
        {"find", "the number of attached dongles",
         "The library's count: 0 is none, a positive number at least one (a library may count two\n"
         "dongles as one).\n",
         "veltor-cli find", true, Find},
        {"check", "whether an attached dongle has this user ID", "Exit code 0 when one has, 4 when none has.\n",
         "veltor-cli check -2", true, Check},
        {"read", "the text of one block, or of all five",
         "With --block the block's text goes to standard output as it is (code page 949 bytes);\n"
         "without it one line per block, control characters escaped. --out writes all five\n"
         "block texts and the user ID (empty seed) into a configuration file the window opens.\n",
         "veltor-cli read --uid 755785572 --block 0 > block0.txt", true, Read},
        {"write", "write one block, read it back and compare",
         "A text is at most 512 bytes in code page 949 (a Hangul syllable counts two); a\n"
         "longer one is refused, never cut, and so is one that is no text of the code page\n"
         "(a UTF-8 file, say) unless --raw. The rest of the block is filled with zero bytes.\n",
         "veltor-cli write --uid 755785572 --block 1 --text \"serial 0001\"", true, Write},
        {"provision", "prepare a series of dongles from one configuration file",
         "For each dongle, with exactly one attached: open it and read its blocks; a dongle that\n"
         "holds the file's five blocks is finished (read-only too, with --protect ro) and is sent\n"
         "away unchanged. Otherwise write block 4 with a mark of this dongle, then blocks 0-3, read\n"
         "them back, generate the UID from the file's seed, ask for a re-plug unless the new UID\n"
         "answers at once, find the dongle in hand by its new UID and its mark, write block 4,\n"
         "read all five back; with --protect ro generate the UID read-only and check that the\n"
         "dongle refuses a write. The record goes to the log (JSON Lines, flushed) before the\n"
         "dongle is shown OK; then it is asked out, the last one too. Ctrl+C once finishes the\n"
         "dongle in hand; a second press abandons it. A file whose texts are no code page 949\n"
         "text is refused unless --raw. --protect ro asks for \"yes\" at the console first (--yes\n"
         "in scripts). One series per machine at a time. Exit 4 only when the series ended\n"
         "before its count; 1 when a failed dongle is still to be put aside or the log failed.\n",
         "veltor-cli provision product.RK2 --count 100 --log product.jsonl", true, ProvisionCommand},
        {"report", "the provisioning logs summed up, as text, a page or a table",
         "Dongles provisioned and failed in all, per configuration file, per station and per run;\n"
         "failures by step and by code; each failed dongle and each warning with its log and line;\n"
         "dongles per hour of work, given only over at least 10 minutes of work and 10 dongles\n"
         "(else \"too little working time for a rate\"); the median and slowest seconds. Needs no\n"
         "library. * and ? in a log's name are expanded by the tool (a pattern that matches\n"
         "nothing is refused); a log named twice is read once. A line that is no record, or a last\n"
         "line cut short, is named and passed over. Every text from a log is shown as text: control\n"
         "characters escaped, and in the CSV a text that starts like a formula behind an apostrophe.\n"
         "--html writes one page that opens from disk; --csv one row per record (UTF-8).\n"
         "Exit code 2 when a log cannot be read or the page or the table cannot be written.\n",
         "veltor-cli report line*.jsonl --html day.html --csv day.csv", false, ReportCommand},
        {"verify", "one attached dongle compared with a configuration file",
         "Opens the dongle by --uid, else by the file's user ID, else, with --log, by the UID the\n"
         "series' log recorded \"ok\" for the file's product (each such UID in turn, the last logged\n"
         "first); a log named is read in any case. Reads its five blocks and compares each with\n"
         "the file's block, zero-padded to 512 bytes. Writes nothing. Exit code 0 when all are\n"
         "equal, 1 when one differs (its first differing byte is named), 2 when no user ID is known.\n",
         "veltor-cli verify product.RK2", true, VerifyCommand},
    };
    return commands;
}

namespace {

// The command's check, the library when its row uses one, then the command.
int RunCommand(const CommandSpec& command, const CommandRun& run, Session& session) {
    // Runs before the library is loaded, so a wrong argument is reported even on a machine where
    // the library is absent. Commands with nothing to check leave it null.
    if (run.check)
        if (const int refused = run.check(session)) return refused;
    // Stays null for a command whose row asks for no library; such a run must not touch it.
    DongleCalls* dongle = nullptr;
    if (command.usesLibrary) {
        const LoadedLibrary loaded = session.host.platform.LoadDongleLibrary(session.library);
        if (!loaded.calls) return session.out.Refuse(kExitLibrary, loaded.why, session.lang);
        dongle = loaded.calls;
    }
    return run.run(session, dongle);
}

}  // namespace

int RunTool(const std::vector<std::string>& args, Host& host, bool* json) {
    const CommandLine line = ParseCommandLine(Commands(), args);
    // Set right after parsing, so the caller learns the output form even when the command fails
    // later. The caller may pass null.
    if (json) *json = line.json;
    Output out(host.console, host.platform, line.json, line.command ? line.command->name : "");
    int exitCode = kExitOk;
    // An error wins over help, and help over the version. The last branch dereferences
    // line.command, so it relies on the parser having set a command whenever the other three are
    // empty.
    if (!line.error.empty()) {
        exitCode = out.Fail(kExitUsage, line.error);
    } else if (!line.help.empty()) {
        host.console.Out(line.help);
    } else if (line.version) {
        host.console.Out(std::string("veltor-cli ") + VELTOR_VERSION + "\n");
    } else {
        Session session{host, out, line.library};
        exitCode = RunCommand(*line.command, line.run, session);
    }
    // Looked at after the command has finished, so that a failure in any of its writes is seen.
    if (const std::string failure = host.console.OutFailure(); !failure.empty()) {
        host.console.Err("veltor-cli: the result could not be written to standard output: " + failure);
        // Only a success is turned into a failure. A command that already ended with its own code,
        // such as 4 for an absent dongle, keeps it.
        if (exitCode == kExitOk) exitCode = kExitFailed;
    }
    return exitCode;
}
