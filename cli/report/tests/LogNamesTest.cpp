// The patterns a report's operands may hold, matched and ordered as people
// on Windows expect, without the platform.

#include <gtest/gtest.h>

#include <algorithm>

#include "cli/report/LogNames.h"

namespace {

TEST(LogNames, MatchesStarAndQuestionMarkByCharacters) {
    struct Case {
        const char* pattern;
        const char* name;
        bool matches;
    };
    const Case cases[] = {
        {"*.jsonl", "line1.jsonl", true},
        {"*.jsonl", "line1.jsonl.bak", false},
        {"*.JSONL", "line1.jsonl", true},  // letters of either case alike
        {"line?.jsonl", "line1.jsonl", true},
        {"line?.jsonl", "line10.jsonl", false},
        {"line*", "line", true},
        {"*", "", true},
        {"a*b*c", "aXbYbZc", true},  // the star gives back what a later part needs
        {"a*b*c", "aXbYbZ", false},
        {"*1*", "line10.jsonl", true},
        {"??.jsonl", "\xEB\x9D\xBC\xEC\x9D\xB8.jsonl", true},  // a Hangul syllable is one character
        {"?.jsonl", "\xEB\x9D\xBC\xEC\x9D\xB8.jsonl", false},
        {"\xEB\x9D\xBC*", "\xEB\x9D\xBC\xEC\x9D\xB8.jsonl", true},
        {"line1.jsonl", "line1.jsonl", true},
    };
    for (const Case& c : cases) EXPECT_EQ(MatchesPattern(c.pattern, c.name), c.matches) << c.pattern << " " << c.name;
}

TEST(LogNames, OrdersNumbersByValueAndLettersOfEitherCaseAlike) {
    std::vector<std::string> names = {"line10.jsonl", "Line2.jsonl", "line1.jsonl",     "line02.jsonl",
                                      "b.jsonl",      "A.jsonl",     "line1.jsonl.old", "line"};
    std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) { return NameBefore(a, b); });
    EXPECT_EQ(names, (std::vector<std::string>{"A.jsonl", "b.jsonl", "line", "line1.jsonl", "line1.jsonl.old",
                                               "Line2.jsonl", "line02.jsonl", "line10.jsonl"}));
    // Names alike but for case or leading zeros keep a fixed order, byte by byte.
    EXPECT_TRUE(NameBefore("Line2", "line02"));
    EXPECT_FALSE(NameBefore("line02", "Line2"));
    EXPECT_FALSE(NameBefore("a", "a"));
}

TEST(LogNames, SplitsAPathAtItsLastSeparator) {
    using Split = std::pair<std::string, std::string>;
    EXPECT_EQ(SplitFolder("*.jsonl"), Split("", "*.jsonl"));
    EXPECT_EQ(SplitFolder("logs\\day*.jsonl"), Split("logs\\", "day*.jsonl"));
    EXPECT_EQ(SplitFolder("C:\\line\\logs/*.jsonl"), Split("C:\\line\\logs/", "*.jsonl"));
    EXPECT_EQ(SplitFolder("C:*.jsonl"), Split("C:", "*.jsonl"));
}

}  // namespace
