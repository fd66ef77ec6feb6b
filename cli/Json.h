#pragma once
// One JSON object on one line, built key by key in the order given. Enough for
// the tool's output and log: strings, numbers, booleans, null, arrays of
// strings and nested objects. Keys are camelCase ASCII.

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class JsonObject {
public:
    // `text` must be UTF-8; control characters, quotes and backslashes are escaped.
    JsonObject& Add(std::string_view key, std::string_view text);
    JsonObject& Add(std::string_view key, const char* text) { return Add(key, std::string_view(text)); }
    JsonObject& Add(std::string_view key, int64_t number);
    JsonObject& Add(std::string_view key, int32_t number) { return Add(key, static_cast<int64_t>(number)); }
    JsonObject& Add(std::string_view key, bool value);
    // Seconds and the like, with three decimals.
    JsonObject& AddFixed(std::string_view key, double number);
    JsonObject& AddNull(std::string_view key);
    JsonObject& Add(std::string_view key, const std::vector<std::string>& texts);
    JsonObject& Add(std::string_view key, const JsonObject& object);
    JsonObject& Add(std::string_view key, const std::vector<JsonObject>& objects);

    // Appends the other object's keys after this one's.
    JsonObject& Merge(const JsonObject& other);

    // "{...}" without a line break.
    std::string Text() const { return "{" + body + "}"; }

private:
    void Key(std::string_view key);
    std::string body;
};

// The string as a JSON string literal, quotes included.
std::string JsonString(std::string_view utf8);
