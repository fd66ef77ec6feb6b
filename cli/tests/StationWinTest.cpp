// The station's Windows console: colours, the title and the texts' code page,
// read back from a console of the test's own. This file is compiled without
// the programs' code page, so its literals are UTF-8.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli/Station_win.h"
#include "cli/series/SeriesPlatform_win.h"

namespace {

std::wstring Wide(UINT codePage, std::string_view text) {
    const int length = ::MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, text.data(),
                                             static_cast<int>(text.size()), nullptr, 0);
    std::wstring wide(static_cast<size_t>(length), L'\0');
    ::MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, text.data(), static_cast<int>(text.size()), wide.data(),
                          length);
    return wide;
}

TEST(StationWin, KoreanTextsAreCodePage949Bytes) {
    ASSERT_TRUE(TextsAreCp949());
    const struct {
        Msg key;
        const char* utf8;
    } cases[] = {
        {Msg::WaitNext, "새 동글을 하나만 꽂으세요."},
        {Msg::PullAndPlug, "동글을 뺐다가 다시 꽂으세요."},
        {Msg::RemoveFailed, "동글을 빼서 따로 두세요."},
        {Msg::TallyOf, "{2}개 중 {1}개"},
    };
    for (const auto& c : cases) {
        const std::string_view text = RawText(Lang::Ko, c.key);
        EXPECT_EQ(Wide(949, text), Wide(CP_UTF8, c.utf8)) << c.utf8;
        EXPECT_EQ(Columns(text), static_cast<int>(text.size()));
    }
}

// A console of the test's own: the process's own (a file under CTest) is let
// go. Wine gives a working console buffer only where it can open the
// console's window: without a display AllocConsole succeeds but the buffer
// refuses every call, so these tests need the display the test command starts.
class StationConsoleTest : public ::testing::Test {
protected:
    void SetUp() override {
        ::FreeConsole();
        ASSERT_TRUE(::AllocConsole());
        buffer = ::CreateFileA("CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                               OPEN_EXISTING, 0, nullptr);
        ASSERT_NE(buffer, INVALID_HANDLE_VALUE);
        ASSERT_TRUE(::GetConsoleScreenBufferInfo(buffer, &start)) << "no console buffer: is DISPLAY set?";
    }
    void TearDown() override {
        if (buffer != INVALID_HANDLE_VALUE) ::CloseHandle(buffer);
        ::FreeConsole();
    }

    std::vector<WORD> Attributes(COORD at, DWORD count) {
        std::vector<WORD> attributes(count);
        DWORD read = 0;
        EXPECT_TRUE(::ReadConsoleOutputAttribute(buffer, attributes.data(), count, at, &read));
        attributes.resize(read);
        return attributes;
    }
    std::string Characters(COORD at, DWORD count) {
        std::string text(count, '\0');
        DWORD read = 0;
        EXPECT_TRUE(::ReadConsoleOutputCharacterA(buffer, text.data(), count, at, &read));
        text.resize(read);
        return text;
    }

    HANDLE buffer = INVALID_HANDLE_VALUE;
    CONSOLE_SCREEN_BUFFER_INFO start{};
};

TEST_F(StationConsoleTest, OnlyTheWordIsColouredAndTheAttributesComeBack) {
    WinStationConsole console(buffer);
    ASSERT_TRUE(console.IsConsole());
    // A background of the console's own stays under the coloured word.
    const WORD plain = BACKGROUND_BLUE | FOREGROUND_RED | FOREGROUND_GREEN | FOREGROUND_BLUE;
    ASSERT_TRUE(::SetConsoleTextAttribute(buffer, plain));
    const COORD at = start.dwCursorPosition;

    const Piece good[] = {{Colour::Good, "OK"}, {Colour::Plain, "  #1"}};
    console.Line(good);
    const Piece bad[] = {{Colour::Bad, "FAILED"}, {Colour::Plain, "  #2"}};
    console.Line(bad);

    EXPECT_EQ(Characters(at, 6), "OK  #1");
    const std::vector<WORD> first = Attributes(at, 6);
    ASSERT_EQ(first.size(), 6u);
    EXPECT_EQ(first[0], BACKGROUND_BLUE | FOREGROUND_GREEN | FOREGROUND_INTENSITY);
    EXPECT_EQ(first[1], first[0]);
    for (size_t i = 2; i < 6; ++i) EXPECT_EQ(first[i], plain) << i;

    const COORD next{at.X, static_cast<SHORT>(at.Y + 1)};
    EXPECT_EQ(Characters(next, 10), "FAILED  #2");
    const std::vector<WORD> second = Attributes(next, 10);
    ASSERT_EQ(second.size(), 10u);
    for (size_t i = 0; i < 6; ++i) EXPECT_EQ(second[i], BACKGROUND_BLUE | FOREGROUND_RED | FOREGROUND_INTENSITY) << i;
    for (size_t i = 6; i < 10; ++i) EXPECT_EQ(second[i], plain) << i;

    CONSOLE_SCREEN_BUFFER_INFO after{};
    ASSERT_TRUE(::GetConsoleScreenBufferInfo(buffer, &after));
    EXPECT_EQ(after.wAttributes, plain);
    EXPECT_EQ(after.dwCursorPosition.Y, at.Y + 2);
}

TEST_F(StationConsoleTest, TheTitleShowsTheTallyInEitherLanguage) {
    WinStationConsole console(buffer);
    for (Lang lang : {Lang::En, Lang::Ko}) {
        const std::string title = FormatTitle(lang, 12, 100, 1);
        console.Title(title);
        char read[256] = {};
        ASSERT_GT(::GetConsoleTitleA(read, sizeof read), 0u);
        EXPECT_EQ(std::string(read), title);
    }
    EXPECT_EQ(FormatTitle(Lang::En, 12, 100, 1), "Veltor: 12 of 100 ok, 1 failed");
    EXPECT_EQ(Wide(949, FormatTitle(Lang::Ko, 12, 100, 1)), Wide(CP_UTF8, "Veltor: 100개 중 12개 완료, 1개 실패"));
}

TEST_F(StationConsoleTest, ColourOnlyOnAConsoleAndWithoutNoColor) {
    WinStationConsole console(buffer);
    ::SetEnvironmentVariableA("NO_COLOR", nullptr);
    EXPECT_TRUE(ColourWanted(console));
    ::SetEnvironmentVariableA("NO_COLOR", "1");
    EXPECT_FALSE(ColourWanted(console));
    ::SetEnvironmentVariableA("NO_COLOR", nullptr);

    // A pipe is no console: the line arrives as plain text.
    HANDLE readEnd = nullptr;
    HANDLE writeEnd = nullptr;
    ASSERT_TRUE(::CreatePipe(&readEnd, &writeEnd, nullptr, 4096));
    WinStationConsole piped(writeEnd);
    EXPECT_FALSE(piped.IsConsole());
    EXPECT_FALSE(ColourWanted(piped));
    const Piece line[] = {{Colour::Bad, "FAILED"}, {Colour::Plain, "  #2"}};
    piped.Line(line);
    ::CloseHandle(writeEnd);
    char bytes[64] = {};
    DWORD read = 0;
    ASSERT_TRUE(::ReadFile(readEnd, bytes, sizeof bytes, &read, nullptr));
    ::CloseHandle(readEnd);
    EXPECT_EQ(std::string(bytes, read), "FAILED  #2\n");
}

TEST(StationWinSystem, LanguageOfTheKoreanTestPrefix) {
    // The Windows tests run under the Korean locale (wine-exec.sh).
    EXPECT_EQ(::GetUserDefaultUILanguage() & 0x3ff, 0x12);
    EXPECT_EQ(SystemLang(), Lang::Ko);
    const std::string clock = LocalClock();
    ASSERT_EQ(clock.size(), 8u);
    EXPECT_EQ(clock[2], ':');
    EXPECT_EQ(clock[5], ':');
}

}  // namespace
