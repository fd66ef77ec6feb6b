/*
 * Builds an object's members as text in `body`, without the outer braces, which Text() puts around
 * them. The adders call Key first, for the comma and the name, then append one value, so an empty
 * body means no member yet. A key added twice appears twice: nothing looks for duplicates.
 */
#include "cli/Json.h"

#include <cstdio>

#include "cli/Texts.h"

std::string JsonString(std::string_view utf8) {
    std::string literal = "\"";
    literal += EscapeControls(utf8, "\\u%04x", true);
    literal += '"';
    return literal;
}

void JsonObject::Key(std::string_view key) {
    if (!body.empty()) body += ',';
    body += JsonString(key);
    body += ':';
}

JsonObject& JsonObject::Add(std::string_view key, std::string_view text) {
    Key(key);
    body += JsonString(text);
    return *this;
}

JsonObject& JsonObject::Add(std::string_view key, int64_t number) {
    Key(key);
    body += std::to_string(number);
    return *this;
}

JsonObject& JsonObject::Add(std::string_view key, bool value) {
    Key(key);
    body += value ? "true" : "false";
    return *this;
}

// Three decimals whatever the value: 2.5 is written as 2.500, a number without quotes.
JsonObject& JsonObject::AddFixed(std::string_view key, double number) {
    char text[32];
    std::snprintf(text, sizeof text, "%.3f", number);
    Key(key);
    body += text;
    return *this;
}

JsonObject& JsonObject::AddNull(std::string_view key) {
    Key(key);
    body += "null";
    return *this;
}

JsonObject& JsonObject::Add(std::string_view key, const std::vector<std::string>& texts) {
    Key(key);
    body += '[';
    for (size_t i = 0; i < texts.size(); ++i) {
        if (i) body += ',';
        body += JsonString(texts[i]);
    }
    body += ']';
    return *this;
}

// The nested object goes in as finished text, braces included, and is not escaped again; Merge
// joins members at the same level instead.
JsonObject& JsonObject::Add(std::string_view key, const JsonObject& object) {
    Key(key);
    body += object.Text();
    return *this;
}

JsonObject& JsonObject::Add(std::string_view key, const std::vector<JsonObject>& objects) {
    Key(key);
    body += '[';
    for (size_t i = 0; i < objects.size(); ++i) {
        if (i) body += ',';
        body += objects[i].Text();
    }
    body += ']';
    return *this;
}

// The comma is needed only between two non-empty bodies; merging an empty object changes nothing.
JsonObject& JsonObject::Merge(const JsonObject& other) {
    if (!body.empty() && !other.body.empty()) body += ',';
    body += other.body;
    return *this;
}
