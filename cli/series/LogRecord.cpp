#include "cli/series/LogRecord.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <cstring>
#include <limits>
#include <variant>

#include "cli/series/Crc32.h"
#include "dongle/DongleBlocks.h"

namespace {

using Json = nlohmann::ordered_json;

// When a key is written: always (null when it has no value), only for a
// failed dongle, or only when it has a value.
enum class When { Always, Failed, Set };

using Member = std::variant<int64_t LogRecord::*, std::string LogRecord::*, std::optional<int64_t> LogRecord::*,
                            std::optional<std::string> LogRecord::*, std::optional<double> LogRecord::*,
                            std::vector<std::optional<std::string>> LogRecord::*>;

struct Field {
    const char* key;
    Member member;
    When when = When::Always;
};

// The log's keys, in the order every record writes them: the one place they are named.
const Field kFields[] = {
    {"seq", &LogRecord::seq},
    {"time", &LogRecord::time},
    {"station", &LogRecord::station},
    {"run", &LogRecord::run},
    {"file", &LogRecord::file},
    {"configCrc32", &LogRecord::configCrc32},
    {"productCrc32", &LogRecord::productCrc32},
    {"hid", &LogRecord::hid},
    {"hidHex", &LogRecord::hidHex},
    {"uid", &LogRecord::uid},
    {"protect", &LogRecord::protect},
    {"blockCrc32", &LogRecord::blockCrc32},
    {"result", &LogRecord::result},
    {"step", &LogRecord::step, When::Failed},
    {"block", &LogRecord::block, When::Failed},
    {"code", &LogRecord::code, When::Failed},
    {"codeHex", &LogRecord::codeHex, When::Failed},
    {"reason", &LogRecord::reason, When::Failed},
    {"redoes", &LogRecord::redoes, When::Set},
    {"seconds", &LogRecord::seconds},
};

template <class T>
Json Value(const T& value) {
    return Json(value);
}
template <class T>
Json Value(const std::optional<T>& value) {
    return value ? Json(*value) : Json(nullptr);
}
// Seconds and the like to the thousandth, as the log has always written them.
Json Value(const std::optional<double>& value) {
    return value ? Json(std::round(*value * 1000.0) / 1000.0) : Json(nullptr);
}
Json Value(const std::vector<std::optional<std::string>>& texts) {
    Json list = Json::array();
    for (const std::optional<std::string>& text : texts) list.push_back(Value(text));
    return list;
}

template <class T>
bool HasValue(const T&) {
    return true;
}
template <class T>
bool HasValue(const std::optional<T>& value) {
    return value.has_value();
}

[[noreturn]] void Refuse(const char* key, const char* what) {
    throw LogRecordError(std::string("the key \"") + key + "\" is " + what);
}

// A whole number as JSON holds it; a fraction or a number beyond 64 bits is
// no count, sequence or code of the log.
std::optional<int64_t> WholeNumber(const Json& value) {
    if (value.is_number_integer() && !value.is_number_unsigned()) return value.get<int64_t>();
    if (value.is_number_unsigned() && value.get<uint64_t>() <= static_cast<uint64_t>(INT64_MAX))
        return static_cast<int64_t>(value.get<uint64_t>());
    return std::nullopt;
}

// A key that is missing or null is no value; one of another type makes the
// line no record.
void Read(const Json& value, const char* key, int64_t& target) {
    const std::optional<int64_t> number = WholeNumber(value);
    if (!number) Refuse(key, "no whole number");
    target = *number;
}
void Read(const Json& value, const char* key, std::optional<int64_t>& target) {
    if (value.is_null()) return;
    target = WholeNumber(value);
    if (!target) Refuse(key, "no whole number");
}
void Read(const Json& value, const char* key, std::string& target) {
    if (value.is_null()) return;
    if (!value.is_string()) Refuse(key, "no text");
    target = value.get<std::string>();
}
void Read(const Json& value, const char* key, std::optional<std::string>& target) {
    if (value.is_null()) return;
    if (!value.is_string()) Refuse(key, "no text");
    target = value.get<std::string>();
}
void Read(const Json& value, const char* key, std::optional<double>& target) {
    if (value.is_null()) return;
    // A number the parser could not hold (1e999) is no duration.
    if (!value.is_number() || !std::isfinite(value.get<double>())) Refuse(key, "no number");
    target = value.get<double>();
}
void Read(const Json& value, const char* key, std::vector<std::optional<std::string>>& target) {
    if (value.is_null()) return;
    if (!value.is_array()) Refuse(key, "no list");
    for (const Json& item : value) {
        if (!item.is_null() && !item.is_string()) Refuse(key, "no list of texts");
        target.push_back(item.is_null() ? std::nullopt : std::optional<std::string>(item.get<std::string>()));
    }
}

}  // namespace

const std::vector<std::string_view>& LogRecordKeys() {
    static const std::vector<std::string_view> keys = [] {
        std::vector<std::string_view> names;
        for (const Field& field : kFields) names.emplace_back(field.key);
        return names;
    }();
    return keys;
}

void to_json(nlohmann::ordered_json& json, const LogRecord& record) {
    json = Json::object();
    for (const Field& field : kFields) {
        std::visit(
            [&](auto member) {
                const auto& value = record.*member;
                if (field.when == When::Failed && record.Ok()) return;
                if (field.when == When::Set && !HasValue(value)) return;
                json[field.key] = Value(value);
            },
            field.member);
    }
}

void from_json(const nlohmann::ordered_json& json, LogRecord& record) {
    if (!json.is_object()) throw LogRecordError("no JSON object");
    record = LogRecord();
    for (const Field& field : kFields) {
        const auto it = json.find(field.key);
        const bool required = std::holds_alternative<int64_t LogRecord::*>(field.member);
        if (it == json.end()) {
            if (required) throw LogRecordError(std::string("no key \"") + field.key + "\"");
            continue;
        }
        std::visit([&](auto member) { Read(*it, field.key, record.*member); }, field.member);
    }
    if (record.result != kResultOk && record.result != kResultFailed)
        throw LogRecordError("the key \"result\" is neither \"ok\" nor \"failed\"");
    // Logs that carry only the numbers are read with the hex forms the tool writes.
    if (!record.hidHex && record.hid) record.hidHex = CodeHex(static_cast<int32_t>(*record.hid));
    if (!record.codeHex && record.code) record.codeHex = CodeHex(static_cast<int32_t>(*record.code));
}

std::string LogRecordLine(const LogRecord& record) {
    // Invalid UTF-8 is replaced, never thrown on: a record must always be written.
    return Json(record).dump(-1, ' ', false, Json::error_handler_t::replace);
}

std::vector<LogLine> ReadLogLines(std::string_view text) {
    if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
    // A log never holds a zero byte: these are room made for a record.
    while (!text.empty() && text.back() == '\0') text.remove_suffix(1);
    std::vector<LogLine> lines;
    int number = 0;
    size_t at = 0;
    while (at < text.size()) {
        const size_t end = text.find('\n', at);
        const bool whole = end != std::string_view::npos;
        std::string_view line = text.substr(at, whole ? end - at : std::string_view::npos);
        at = whole ? end + 1 : text.size();
        ++number;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (line.find_first_not_of(" \t") == std::string_view::npos) continue;

        LogLine read;
        read.number = number;
        const Json object = Json::parse(line, nullptr, false);
        if (object.is_discarded()) {
            // A crash while the record was written leaves its start without the line's end.
            read.problem = whole ? "not JSON" : "cut short";
        } else {
            if (object.is_object() && object.contains("seq") && object["seq"].is_number_integer())
                read.seq = object["seq"].get<int64_t>();
            try {
                read.record = object.get<LogRecord>();
            } catch (const LogRecordError& error) {
                read.problem = std::string("no provisioning record (") + error.what() + ")";
            }
        }
        lines.push_back(std::move(read));
    }
    return lines;
}

ConfigIdentity IdentityOf(const ConfigRecord& record) {
    const auto crc = [](const ConfigRecord& bytes) {
        return CodeHex(
            static_cast<int32_t>(Crc32(std::string_view(reinterpret_cast<const char*>(&bytes), sizeof bytes))));
    };
    ConfigRecord product = record;
    std::memset(product.userIdBytes, 0, sizeof product.userIdBytes);
    return {crc(record), crc(product)};
}

bool IsOfProduct(const LogRecord& record, const ConfigIdentity& identity) {
    if (!record.productCrc32.empty())
        return !identity.productCrc32.empty() && record.productCrc32 == identity.productCrc32;
    return !identity.configCrc32.empty() && record.configCrc32 == identity.configCrc32;
}
