#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "FileDialogDriver.h"
#include "TestSupport.h"
#include "framework/FileDialog.h"

namespace {

// The entries of a NUL-separated platform list, up to its empty entry.
std::vector<std::string> Entries(const std::vector<char>& list) {
    std::vector<std::string> entries;
    for (size_t i = 0; i < list.size() && list[i] != '\0'; i += entries.back().size() + 1)
        entries.emplace_back(&list[i]);
    return entries;
}

std::string CurrentDirectory() {
    char buffer[MAX_PATH * 4] = {};
    ::GetCurrentDirectoryA(sizeof buffer, buffer);
    return buffer;
}

}  // namespace

TEST(FileDialog, FilterTextBecomesTheListOfDescriptionsAndPatterns) {
    struct Case {
        const char* filter;
        std::vector<std::string> entries;
    };
    const Case cases[] = {
        {"Rockey2 Files (*.RK2)|*.RK2|All Files (*.*)|*.*||",
         {"Rockey2 Files (*.RK2)", "*.RK2", "All Files (*.*)", "*.*"}},
        {"Text|*.txt", {"Text", "*.txt"}},  // no closing "||"
        {"설정 파일 (*.RK2)|*.RK2||", {"설정 파일 (*.RK2)", "*.RK2"}},
        {"", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.filter);
        const std::vector<char> list = CFileDialog::MakeFilterList(c.filter);
        EXPECT_EQ(Entries(list), c.entries);
        // The platform reads up to two NULs in a row.
        ASSERT_GE(list.size(), 2u);
        EXPECT_EQ(list[list.size() - 1], '\0');
        EXPECT_EQ(list[list.size() - 2], '\0');
    }
    EXPECT_TRUE(CFileDialog::MakeFilterList(nullptr).empty());
}

TEST(FileDialog, OpenReturnsTheChosenPathAndKeepsTheWorkingDirectory) {
    TempDir elsewhere;
    WriteText(elsewhere.File("chosen.RK2"), "x");
    const std::string before = CurrentDirectory();

    FileDialogDriver driver;
    driver.Choose(elsewhere.File("chosen.RK2"));
    CFileDialog open(TRUE, "RK2", "*.RK2", OFN_FILEMUSTEXIST | OFN_HIDEREADONLY, "All|*.*||");
    ASSERT_EQ(open.DoModal(), IDOK);
    EXPECT_EQ(open.GetPathName(), elsewhere.File("chosen.RK2"));
    // The platform's open dialog moves the working directory to the chosen folder.
    EXPECT_EQ(CurrentDirectory(), before);

    driver.Cancel();
    CFileDialog cancelled(TRUE, "RK2", "*.RK2", OFN_FILEMUSTEXIST, "All|*.*||");
    EXPECT_EQ(cancelled.DoModal(), IDCANCEL);
    EXPECT_EQ(cancelled.GetExtendedError(), 0u);
    EXPECT_EQ(cancelled.GetPathName(), "*.RK2");
}

// The path buffer is counted in ANSI characters (bytes): a Hangul name takes two
// per syllable, so a path of fewer than MAX_PATH characters can pass MAX_PATH
// bytes, and the dialog must still hand it back whole. The save dialog takes a
// name for a file that does not exist yet, which is all this needs.
TEST(FileDialog, HangulPathLongerThanMaxPathInBytesComesBackWhole) {
    TempDir folder;
    std::string name;
    for (int i = 0; i < 120; ++i) name += "가";
    const std::string path = folder.File(name + ".RK2");
    ASSERT_GT(path.size(), size_t{MAX_PATH});

    FileDialogDriver driver;
    driver.Choose(path);
    CFileDialog save(FALSE, "RK2", "Veltor.RK2", OFN_HIDEREADONLY, "All|*.*||");
    ASSERT_EQ(save.DoModal(), IDOK) << save.GetExtendedError();
    EXPECT_EQ(save.GetPathName(), path);
}
