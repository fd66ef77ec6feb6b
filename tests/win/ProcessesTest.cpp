// The console runner and the path converter of the tests' common support.

#include <gtest/gtest.h>

#include <string>

#include "TestSupport.h"

TEST(RunConsole, GivesTheExitCodeAndBothOutputsFromTheWorkingDirectory) {
    TempDir dir;
    std::string output;
    EXPECT_EQ(RunConsole("cmd /c \"cd&echo to error>&2&exit 3\"", &output, dir.Path()), 3);
    EXPECT_EQ(output, dir.Path() + "\r\nto error\r\n");
}

TEST(RunConsole, ProgramThatCannotStartIsMinusOneWithTheReason) {
    std::string output;
    EXPECT_EQ(RunConsole("\"C:\\no such folder\\tool.exe\" init", &output), -1);
    EXPECT_NE(output.find("cannot start \"C:\\no such folder\\tool.exe\" init (error "), std::string::npos) << output;
}

// Both a silent program and one that writes all the time are ended once their
// time is up (the loops would run for minutes).
TEST(RunConsole, ProgramThatOutlivesItsTimeIsEndedWithWhatItWrote) {
    for (const char* loop : {"@rem", "@echo busy"}) {
        const std::string command = std::string("cmd /c \"echo waiting&for /l %i in (1,1,100000000) do ") + loop + "\"";
        std::string output;
        EXPECT_EQ(RunConsole(command, &output, {}, 500), -1) << loop;
        EXPECT_EQ(output.rfind(command + " did not end within 500 ms; its output:\nwaiting\r\n", 0), 0u) << output;
    }
}

TEST(DosPath, UnixPathsBecomeDosPathsAndOthersStay) {
    EXPECT_EQ(DosPath("/tmp/a b/Rockey2.dll"), "Z:\\tmp\\a b\\Rockey2.dll");
    EXPECT_EQ(DosPath("C:\\windows"), "C:\\windows");
    EXPECT_EQ(DosPath(""), "");
}
