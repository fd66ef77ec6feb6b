#pragma once
// One JSON object on one line, built key by key in the order given: the tool's
// output and its log. Strings are UTF-8; bytes that are no valid UTF-8 come
// out as U+FFFD, so that a line is always valid JSON (callers turn code page
// text into UTF-8 first, see Output). Keys are camelCase ASCII.

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class JsonObject {
public:
    JsonObject();
    // An object built elsewhere, such as a log record's (LogRecord.h).
    explicit JsonObject(const nlohmann::ordered_json& object);
    ~JsonObject();
    JsonObject(const JsonObject& other);
    JsonObject& operator=(const JsonObject& other);

    JsonObject& Add(std::string_view key, std::string_view text);
    JsonObject& Add(std::string_view key, const char* text) { return Add(key, std::string_view(text)); }
    JsonObject& Add(std::string_view key, const std::string& text) { return Add(key, std::string_view(text)); }
    JsonObject& Add(std::string_view key, int64_t number);
    JsonObject& Add(std::string_view key, int32_t number) { return Add(key, static_cast<int64_t>(number)); }
    JsonObject& Add(std::string_view key, bool value);
    // Seconds and the like, to the thousandth.
    JsonObject& AddFixed(std::string_view key, double number);
    JsonObject& AddNull(std::string_view key);
    JsonObject& Add(std::string_view key, const std::vector<std::string>& texts);
    // Texts where some may be missing: null for each missing one.
    JsonObject& Add(std::string_view key, const std::vector<std::optional<std::string>>& texts);
    JsonObject& Add(std::string_view key, const JsonObject& object);
    JsonObject& Add(std::string_view key, const std::vector<JsonObject>& objects);

    // Appends the other object's keys after this one's.
    JsonObject& Merge(const JsonObject& other);

    // "{...}" without a line break.
    std::string Text() const;

    const nlohmann::ordered_json& Value() const { return *value; }

private:
    std::unique_ptr<nlohmann::ordered_json> value;
};
