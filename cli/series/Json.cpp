/*
 * Builds one JSON object by setting keys on an ordered nlohmann value, each setter handing the
 * object back so that calls chain until Text writes the line. The value sits behind a pointer
 * because the header sees only the library's forward declarations. What is added is copied in, and
 * setting a key that is already there replaces its value but keeps its place.
 */
#include "cli/series/Json.h"

#include <nlohmann/json.hpp>

#include <cmath>

using Json = nlohmann::ordered_json;

JsonObject::JsonObject() : value(std::make_unique<Json>(Json::object())) {}
JsonObject::JsonObject(const nlohmann::ordered_json& object) : value(std::make_unique<Json>(object)) {}
// Defined here, where the JSON type is complete, because deleting the value needs that.
JsonObject::~JsonObject() = default;
// Copies the whole value, so that two objects never share one. A move copies too, since no move is
// declared, and so the pointer is never left null.
JsonObject::JsonObject(const JsonObject& other) : value(std::make_unique<Json>(*other.value)) {}
JsonObject& JsonObject::operator=(const JsonObject& other) {
    *value = *other.value;
    return *this;
}

JsonObject& JsonObject::Add(std::string_view key, std::string_view text) {
    (*value)[std::string(key)] = std::string(text);
    return *this;
}

JsonObject& JsonObject::Add(std::string_view key, int64_t number) {
    (*value)[std::string(key)] = number;
    return *this;
}

JsonObject& JsonObject::Add(std::string_view key, bool flag) {
    (*value)[std::string(key)] = flag;
    return *this;
}

// 1.23456 is scaled to 1234.56, rounded to 1235 and stored as 1.235.
JsonObject& JsonObject::AddFixed(std::string_view key, double number) {
    (*value)[std::string(key)] = std::round(number * 1000.0) / 1000.0;
    return *this;
}

JsonObject& JsonObject::AddNull(std::string_view key) {
    (*value)[std::string(key)] = nullptr;
    return *this;
}

JsonObject& JsonObject::Add(std::string_view key, const std::vector<std::string>& texts) {
    (*value)[std::string(key)] = texts;
    return *this;
}

JsonObject& JsonObject::Add(std::string_view key, const std::vector<std::optional<std::string>>& texts) {
    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    for (const std::optional<std::string>& text : texts) list.push_back(text ? nlohmann::ordered_json(*text) : nullptr);
    (*value)[std::string(key)] = std::move(list);
    return *this;
}

JsonObject& JsonObject::Add(std::string_view key, const JsonObject& object) {
    (*value)[std::string(key)] = *object.value;
    return *this;
}

JsonObject& JsonObject::Add(std::string_view key, const std::vector<JsonObject>& objects) {
    Json array = Json::array();
    for (const JsonObject& object : objects) array.push_back(*object.value);
    (*value)[std::string(key)] = std::move(array);
    return *this;
}

// A key that both objects have keeps its place here and takes the other's value; only new keys go
// to the end.
JsonObject& JsonObject::Merge(const JsonObject& other) {
    for (const auto& [key, item] : other.value->items()) (*value)[key] = item;
    return *this;
}

std::string JsonObject::Text() const {
    // Invalid UTF-8 is replaced, never thrown on: a line must always be written.
    return value->dump(-1, ' ', false, Json::error_handler_t::replace);
}
