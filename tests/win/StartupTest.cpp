#include <gtest/gtest.h>

#include "TestSupport.h"
#include "app/VeltorApp.h"

TEST(IsDongleLibraryPresent, LooksInTheWorkingDirectoryOnly) {
    TempDir dir, other;
    WorkingDirectory cwd(dir.Path());
    EXPECT_FALSE(IsDongleLibraryPresent());
    WriteText(other.File("Rockey2.dll"), "x");
    EXPECT_FALSE(IsDongleLibraryPresent());
    WriteText(dir.File("Rockey2.dll"), "any file of that name will do");
    EXPECT_TRUE(IsDongleLibraryPresent());
    // Checking closes the file again: sole access is still possible afterwards.
    HANDLE h = ::CreateFileA(dir.File("Rockey2.dll").c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                             FILE_ATTRIBUTE_NORMAL, nullptr);
    EXPECT_NE(h, INVALID_HANDLE_VALUE);
    // Held without sharing, it counts as missing.
    EXPECT_FALSE(IsDongleLibraryPresent());
    ::CloseHandle(h);
}
