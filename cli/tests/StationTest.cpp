// The station's display: the message table of both languages, the result
// line's form and what one series shows on the console.

#include <gtest/gtest.h>
#include <iconv.h>

#include <set>
#include <string>
#include <vector>

#include "ScriptedLibrary.h"
#include "cli/series/Station.h"

namespace {

constexpr Lang kLangs[] = {Lang::En, Lang::Ko};

// Relies on the messages being numbered from 0 without gaps and Count coming last, so a new
// message joins the table tests by itself.
std::vector<Msg> AllKeys() {
    std::vector<Msg> keys;
    for (int i = 0; i < static_cast<int>(Msg::Count); ++i) keys.push_back(static_cast<Msg>(i));
    return keys;
}

// Collects the digits of markers such as {1}. Repeats collapse and order is lost, so "{2} / {1}"
// and "{1} of {2}" both give 1 and 2. A two-digit marker such as {10} is not recognised.
std::set<int> Placeholders(std::string_view text) {
    std::set<int> found;
    for (size_t i = 0; i + 2 < text.size(); ++i)
        if (text[i] == '{' && text[i + 1] >= '0' && text[i + 1] <= '9' && text[i + 2] == '}')
            found.insert(text[i + 1] - '0');
    return found;
}

// The text in code page 949, as the Windows build's literals hold it; nothing
// when a character has no place in that code page (the Windows build would
// not compile).
std::optional<std::string> ToCp949(const std::string& utf8) {
    iconv_t convert = iconv_open("CP949", "UTF-8");
    if (convert == reinterpret_cast<iconv_t>(-1)) return std::nullopt;
    std::string in = utf8;
    // Roomy enough that the output can't run out: a Hangul syllable takes three bytes in UTF-8 and
    // two in code page 949.
    std::string out(in.size() * 2 + 4, '\0');
    char* inPtr = in.data();
    char* outPtr = out.data();
    size_t inLeft = in.size();
    size_t outLeft = out.size();
    const size_t result = iconv(convert, &inPtr, &inLeft, &outPtr, &outLeft);
    // Closed before the result is looked at, so the converter is released on failure too.
    iconv_close(convert);
    if (result == static_cast<size_t>(-1)) return std::nullopt;
    // outLeft is the unused room at the end; cutting it off leaves just the converted bytes, whose
    // number the column test compares.
    out.resize(out.size() - outLeft);
    return out;
}

// Splits at each newline and keeps empty lines: an empty text gives one empty line, and a text
// ending in a newline gives an empty last one.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
        lines.push_back(text.substr(start, end - start));
    lines.push_back(text.substr(start));
    return lines;
}

// The key's text with the longest values its parameters take in a series.
std::string FilledLong(Lang lang, Msg key) {
    // The number of parameters picks the sample values, so a message that takes longer ones needs
    // its own case here for the width tests to mean anything.
    const int n = ParameterCount(key);
    switch (n) {
        case 0: return Text(lang, key);
        case 1: return Text(lang, key, {"ee000021"});
        // The lowest 32-bit number is also the widest in print, at 11 columns.
        case 2: return Text(lang, key, {"-2147483648", "-2147483648"});
        case 3: return Text(lang, key, {"9999", "9999", "9999"});
        default: return Text(lang, key, {"9999", "2b000002", "14:05:07", "final check (block 4)", "-"});
    }
}

TEST(StationTexts, EveryKeyHasBothLanguagesWithTheSameParameters) {
    for (Msg key : AllKeys()) {
        SCOPED_TRACE(static_cast<int>(key));
        const std::string_view en = RawText(Lang::En, key);
        const std::string_view ko = RawText(Lang::Ko, key);
        EXPECT_FALSE(en.empty());
        EXPECT_FALSE(ko.empty());
        // Compared as sets, because the two languages may place the same parameters in a different
        // order.
        const std::set<int> params = Placeholders(en);
        EXPECT_EQ(Placeholders(ko), params);
        // {1}..{n}, none skipped: a parameter the loop passes is never lost.
        std::set<int> expected;
        for (int i = 1; i <= ParameterCount(key); ++i) expected.insert(i);
        EXPECT_EQ(params, expected);
    }
}

TEST(StationTexts, ParametersAreFilledInTheirPlaces) {
    for (Lang lang : kLangs) {
        for (Msg key : AllKeys()) {
            SCOPED_TRACE(static_cast<int>(key));
            // Five values are passed whatever the key takes; those beyond its count must leave no
            // mark in the text.
            const std::string text = Text(lang, key, {"<a>", "<b>", "<c>", "<d>", "<e>"});
            EXPECT_TRUE(Placeholders(text).empty()) << text;
            const char* marks[] = {"<a>", "<b>", "<c>", "<d>", "<e>"};
            // Works in both directions: a mark within the parameter count must appear, and one
            // beyond it must not.
            for (int i = 0; i < 5; ++i)
                EXPECT_EQ(text.find(marks[i]) != std::string::npos, i < ParameterCount(key)) << text;
        }
    }
    // The Korean text puts the total first, though the caller passes the count first in both
    // languages.
    EXPECT_EQ(Text(Lang::Ko, Msg::TallyOf, {"12", "100"}), "100개 중 12개");
    EXPECT_EQ(Text(Lang::En, Msg::Summary, {"3", "1"}), "3 provisioned, 1 failed");
    // A missing parameter leaves a gap, never a brace.
    EXPECT_EQ(Text(Lang::En, Msg::TallyOf, {"12"}), "12 of ");
}

TEST(StationTexts, KoreanTextsHoldNoEnglishBeyondTheUniversalWords) {
    // The refusals name the options to give, as they are typed.
    const std::set<std::string> universal = {"OK",  "FAILED",  "UID", "User", "ID",  "Ctrl", "C",  "Enter", "yes",
                                             "Veltor", "UTF", "BOM", "raw", "protect", "ro"};
    // These keys must hold no byte above 127 in the Korean table, and every other key must hold at
    // least one; the last check of the loop enforces both.
    const std::set<Msg> notTranslated = {Msg::WordOk, Msg::WordFailed, Msg::FailedListLine, Msg::Verbatim};
    for (Msg key : AllKeys()) {
        const std::string ko(RawText(Lang::Ko, key));
        SCOPED_TRACE(ko);
        std::string word;
        bool hangul = false;
        // Runs one step past the end, where a space stands in, so that a word at the very end of
        // the text is checked too.
        for (size_t i = 0; i <= ko.size(); ++i) {
            const char c = i < ko.size() ? ko[i] : ' ';
            if (static_cast<unsigned char>(c) >= 0x80) hangul = true;
            // Letters gather into a word, and anything else, a Hangul byte included, ends it. So
            // "UID로" yields UID, which is then looked up among the universal words.
            if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) {
                word += c;
                continue;
            }
            if (!word.empty()) {
                EXPECT_TRUE(universal.count(word)) << word;
            }
            word.clear();
        }
        EXPECT_EQ(hangul, !notTranslated.count(key));
    }
}

// The Windows build holds these texts in code page 949: every character must
// have a place there, and a line's columns (bytes in that code page) must be
// what Columns counts on the UTF-8 texts of this build.
TEST(StationTexts, KoreanTextsAreCodePage949WithTheSameColumns) {
    // ToCp949 reads its input as UTF-8, so the comparison makes sense only in a build whose texts
    // are UTF-8.
    ASSERT_FALSE(TextsAreCp949());
    for (Msg key : AllKeys()) {
        // Goes line by line because a newline is no column, and with filled-in values because the
        // width that counts is that of the shown line.
        for (const std::string& line : Lines(FilledLong(Lang::Ko, key))) {
            const std::optional<std::string> cp949 = ToCp949(line);
            ASSERT_TRUE(cp949) << line;
            EXPECT_EQ(Columns(line), static_cast<int>(cp949->size())) << line;
        }
    }
    // Three columns for "OK " and two for each syllable: 3 + 2 * 2 = 7.
    EXPECT_EQ(Columns("OK 가나"), 7);
}

TEST(StationTexts, EveryLineFitsAConsole) {
    // A refusal names a path and the system's reason, of any length, on the
    // one line the console wraps.
    const auto refusal = [](Msg key) { return key >= Msg::Verbatim && key <= Msg::LibraryIncomplete; };
    // The widest sample values go in, so 78 columns must hold for the filled text and not just for
    // the bare message. The exemption above goes by enum order: a message placed between Verbatim
    // and LibraryIncomplete escapes the limit.
    for (Lang lang : kLangs)
        for (Msg key : AllKeys())
            for (const std::string& line : Lines(FilledLong(lang, key)))
                if (!refusal(key))
                EXPECT_LE(Columns(line), 78) << line;
}

// Each log name must lead back to its own step, and the set having as many names as there are
// steps shows that no two share one.
TEST(StationTexts, StepsKeepTheirLogNamesAndHavePlainWords) {
    const Step steps[] = {Step::Open,        Step::Write,  Step::ReadBack,      Step::GenerateUid,
                          Step::FileUserId,  Step::PullAndPlug, Step::Reopen, Step::ReadAfterPlug,
                          Step::WriteAfterPlug, Step::Protect};
    // A new step must be added to the list above by hand; nothing here walks the enum.
    std::set<std::string> names;
    for (Step step : steps) {
        names.insert(StepLogName(step));
        EXPECT_EQ(StepFromLogName(StepLogName(step)), step);
    }
    EXPECT_EQ(names.size(), std::size(steps));
    // A name that belongs to no step gives an empty result, not some default step.
    EXPECT_FALSE(StepFromLogName("unknown"));
    // Pinned as text because the log name says "replug" where the enumerator says Plug; renaming
    // the enumerator must not change it.
    EXPECT_STREQ(StepLogName(Step::ReadAfterPlug), "read-after-replug");
    EXPECT_EQ(StepWords(Lang::En, Step::Write, 2), "writing (block 2)");
    EXPECT_EQ(StepWords(Lang::Ko, Step::ReadBack, 0), "확인 (블록 0)");
    // The block is left out for a step that doesn't work on one, even when a number is passed; -1
    // leaves it out for a step that does.
    EXPECT_EQ(StepWords(Lang::En, Step::GenerateUid, 3), "making the UID");
    EXPECT_EQ(StepWords(Lang::En, Step::Write, -1), "writing");
}

TEST(StationChoices, LanguageColourAndAnswer) {
    // The low ten bits of a Windows language identifier hold the primary language, and 0x12 is
    // Korean: 0x0412, 0x0812 and 0x1012 all reduce to it, while 0x0411 reduces to 0x11.
    EXPECT_EQ(LangFromUiLanguage(0x0412), Lang::Ko);
    EXPECT_EQ(LangFromUiLanguage(0x0812), Lang::Ko);  // another Korean sub-language
    EXPECT_EQ(LangFromUiLanguage(0x0012), Lang::Ko);
    EXPECT_EQ(LangFromUiLanguage(0x0409), Lang::En);
    EXPECT_EQ(LangFromUiLanguage(0x0411), Lang::En);
    EXPECT_EQ(LangFromUiLanguage(0x1012), Lang::Ko);
    EXPECT_EQ(LangFromUiLanguage(0x0000), Lang::En);
    EXPECT_EQ(ParseLang("ko"), Lang::Ko);
    EXPECT_EQ(ParseLang("en"), Lang::En);
    // Language names are matched exactly, in lower case, and an empty one is refused.
    EXPECT_FALSE(ParseLang("KO"));
    EXPECT_FALSE(ParseLang(""));
    // Korean asks for 949 whatever the console had; English keeps the page it is given.
    EXPECT_EQ(ConsoleCodePageFor(Lang::Ko, 1252), 949u);
    EXPECT_EQ(ConsoleCodePageFor(Lang::En, 1252), 1252u);

    // Colour needs the first argument to be true and NO_COLOR to be unset or empty.
    EXPECT_TRUE(UseColour(true, std::nullopt));
    EXPECT_TRUE(UseColour(true, std::string_view("")));  // an empty NO_COLOR asks for nothing
    EXPECT_FALSE(UseColour(true, std::string_view("1")));
    EXPECT_FALSE(UseColour(false, std::nullopt));

    // Case and surrounding white space, the line ending included, don't matter, but the whole word
    // must be there: neither "y" nor "yes please" will do.
    for (const char* yes : {"yes", "YES", " Yes\r\n", "yes\n"}) EXPECT_TRUE(IsYes(yes)) << yes;
    for (const char* no : {"", "y", "yes please", "no", "예", "yess", "ye s"}) EXPECT_FALSE(IsYes(no)) << no;

    EXPECT_EQ(ClockText(9, 5, 7), "09:05:07");
}

// A provisioned dongle with fixed values. The tests below expect its id, UID, time and CRCs letter
// for letter, so a change here changes their expected lines.
DongleOutcome Good(int sequence) {
    DongleOutcome outcome;
    outcome.sequence = sequence;
    outcome.ok = true;
    outcome.hid = 0x2b000002;
    outcome.uid = -1918418220;
    outcome.localTime = "14:05:07";
    outcome.seconds = 1.3;
    outcome.crcs = {"4e254553", "11111111", "22222222", "33333333", "44444444"};
    return outcome;
}

// Starts from Good and so keeps the id and time that the list of failed dongles prints; the UID is
// cleared. A block of -1 means that the step had none.
DongleOutcome Bad(int sequence, Step step, int block, std::string reason) {
    DongleOutcome outcome = Good(sequence);
    outcome.ok = false;
    outcome.step = step;
    outcome.block = block;
    outcome.reason = std::move(reason);
    outcome.uid.reset();
    return outcome;
}

std::string Joined(const ResultLine& line) { return line.word + line.rest; }

TEST(StationResultLine, WordFirstThenSequenceTallyAndWhatToDo) {
    // The word is padded to eight columns, six spaces after OK and two after FAILED, so the
    // numbers line up under each other.
    EXPECT_EQ(Joined(FormatResult(Lang::En, Good(12), 12, 100)), "OK      #12  12 of 100  14:05:07");
    // The sequence counts failures too and the tally doesn't, hence #13 beside 12. The block and
    // the reason are left out of this line; they belong to the summary and the details.
    EXPECT_EQ(Joined(FormatResult(Lang::En, Bad(13, Step::Write, 2, "x"), 12, 100)),
              "FAILED  #13  12 of 100  writing, put it aside");
    EXPECT_EQ(Joined(FormatResult(Lang::Ko, Good(12), 12, 100)), "OK      #12  100개 중 12개  14:05:07");
    // A wanted count of 0 means that no total was set, so the line gives a plain count instead of
    // "12 of 100".
    EXPECT_EQ(Joined(FormatResult(Lang::Ko, Bad(13, Step::ReadAfterPlug, 4, "x"), 12, 0)),
              "FAILED  #13  12개 완료  최종 확인, 따로 두세요");
    EXPECT_EQ(Joined(FormatResult(Lang::En, Good(3), 3, 0)), "OK      #3  3 done  14:05:07");
    // No CRC and no hardware value on the line.
    const std::string line = Joined(FormatResult(Lang::En, Good(1), 1, 5));
    EXPECT_EQ(line.find("4e254553"), std::string::npos);
    EXPECT_EQ(line.find("2b000002"), std::string::npos);
}

TEST(StationResultLine, StaysUnderSixtyColumns) {
    const Step steps[] = {Step::Open,        Step::Write,  Step::ReadBack,      Step::GenerateUid,
                          Step::FileUserId,  Step::PullAndPlug, Step::Reopen, Step::ReadAfterPlug,
                          Step::WriteAfterPlug, Step::Protect};
    for (Lang lang : kLangs) {
        // Covers both forms of the tally, without a total and with the widest one, each with
        // four-digit numbers.
        for (int wanted : {0, 9999}) {
            EXPECT_LT(Columns(Joined(FormatResult(lang, Good(9999), 9999, wanted))), 60);
            for (Step step : steps) {
                const std::string line = Joined(FormatResult(lang, Bad(9999, step, 4, "reason"), 9998, wanted));
                EXPECT_LT(Columns(line), 60) << line;
            }
        }
    }
}


TEST(StationSeries, ResultsColourTheWordCountGoodDonglesAndBeepOnFailures) {
    RecordingScreen console;
    // The options start with the language and the use of colour and end with the wanted count. The
    // two between them are off here, which leaves the beeps on and the detail lines out.
    Station station(console, {Lang::En, true, false, false, 100});
    station.ShowTitle();
    // The title is there before the first result, with both counts at zero.
    EXPECT_EQ(console.titles.back(), "Veltor: 0 of 100 ok, 0 failed");

    station.Result(Good(1));
    station.Result(Bad(2, Step::Write, 1, "the library failed (code ee000021)"));
    station.Result(Good(3));
    ASSERT_EQ(console.lines.size(), 3u);
    EXPECT_EQ(console.lines[0].pieces[0].colour, Colour::Good);
    EXPECT_EQ(console.lines[0].pieces[0].text, "OK");
    EXPECT_EQ(console.lines[1].pieces[0].colour, Colour::Bad);
    EXPECT_EQ(console.lines[1].pieces[0].text, "FAILED");
    // Starts at the second piece: the colour belongs to the word, and the rest of the line stays
    // plain.
    for (const auto& line : console.lines)
        for (size_t i = 1; i < line.pieces.size(); ++i) EXPECT_EQ(line.pieces[i].colour, Colour::Plain);
    // The third dongle is only the second good one, so the sequence and the tally part ways after
    // the failure.
    EXPECT_EQ(console.lines[2].Text(), "OK      #3  2 of 100  14:05:07");
    EXPECT_EQ(console.titles.back(), "Veltor: 2 of 100 ok, 1 failed");
    // One failure among three results gives one beep; the good ones and the titles give none.
    EXPECT_EQ(console.beeps, 1);
    EXPECT_EQ(station.Provisioned(), 2);
    EXPECT_EQ(station.Failed(), 1);

    // Emptied so that the indexes below count from the summary's first line.
    console.lines.clear();
    station.Summary();
    ASSERT_EQ(console.lines.size(), 3u);
    EXPECT_EQ(console.lines[0].Text(), "2 provisioned, 1 failed");
    EXPECT_EQ(console.lines[1].Text(), "Failed dongles (put aside):");
    EXPECT_EQ(console.lines[2].Text(),
              "  #2  2b000002  14:05:07  writing (block 1): the library failed (code ee000021)");
}

TEST(StationSeries, QuietPlainAndVerbose) {
    RecordingScreen console;
    // Colour is off and both middle options are on: no beeps, and a detail line after each result.
    Station station(console, {Lang::Ko, false, true, true, 0});
    station.Result(Good(1));
    station.Result(Bad(2, Step::Reopen, -1, "새 UID로 응답하지 않음"));
    EXPECT_EQ(console.beeps, 0);
    ASSERT_EQ(console.lines.size(), 4u);  // each result with its details
    EXPECT_EQ(console.lines[0].pieces[0].colour, Colour::Plain);
    EXPECT_EQ(console.lines[2].pieces[0].colour, Colour::Plain);
    EXPECT_EQ(console.lines[1].Text(),
              "    hid 2b000002  uid -1918418220  rw  crc32 4e254553 11111111 22222222 33333333 44444444  1.3 s");
    EXPECT_NE(console.lines[3].Text().find("새 UID로 응답하지 않음"), std::string::npos);
    // Without a wanted count the title drops the total as well.
    EXPECT_EQ(console.titles.back(), "Veltor: 1개 완료, 1개 실패");

    console.lines.clear();
    station.Summary();
    ASSERT_EQ(console.lines.size(), 3u);
    EXPECT_EQ(console.lines[0].Text(), "1개 완료, 1개 실패");
    // No block is named after the step, because the failure was recorded with -1.
    EXPECT_EQ(console.lines[2].Text(), "  #2  2b000002  14:05:07  다시 찾기: 새 UID로 응답하지 않음");
}

TEST(StationSeries, CtrlCIsExplainedOnceAndQuestionsSplitIntoLines) {
    RecordingScreen console;
    Station station(console, {Lang::En, true, false, false, 0});
    station.StopPressed();
    // The second press must add nothing: the line shown at the first already says what another
    // Ctrl+C does.
    station.StopPressed();
    ASSERT_EQ(console.lines.size(), 1u);
    EXPECT_EQ(console.lines[0].Text(), "Stopping after the dongle in hand. Ctrl+C again abandons it.");

    console.lines.clear();
    // The message holds a newline, and Tell must pass the screen two separate lines, not one with
    // a break inside.
    station.Tell(Msg::ConfirmReadOnly);
    ASSERT_EQ(console.lines.size(), 2u);
    EXPECT_EQ(console.lines[1].Text(), "Type yes and press Enter to go on:");

    // A fresh screen and station, so the counts are zero and nothing from the checks above is left
    // over.
    RecordingScreen clean;
    Station empty(clean, {Lang::En, true, false, false, 0});
    empty.Summary();
    ASSERT_EQ(clean.lines.size(), 1u);  // no heading over an empty list
    EXPECT_EQ(clean.lines[0].Text(), "0 provisioned, 0 failed");
}

}  // namespace
