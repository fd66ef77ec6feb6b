#pragma once
// Files and folders for the Windows and end-to-end tests. The temporary folder
// and the whole-file reads and writes are the emulator's test helpers: one
// implementation for every test of the tree.

#include <string>

#include "emulator/tests/TempDir.h"

using rk2emu::testing::ReadText;
using rk2emu::testing::TempDir;
using rk2emu::testing::WriteText;

// Changes the working directory for the object's lifetime.
class WorkingDirectory {
public:
    explicit WorkingDirectory(const std::string& dir);
    ~WorkingDirectory();
    WorkingDirectory(const WorkingDirectory&) = delete;
    WorkingDirectory& operator=(const WorkingDirectory&) = delete;

private:
    std::string previous;
};

bool CopyFileTo(const std::string& from, const std::string& to);
