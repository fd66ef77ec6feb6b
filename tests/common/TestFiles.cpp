#include "TestFiles.h"

#include <windows.h>

WorkingDirectory::WorkingDirectory(const std::string& dir) {
    char buffer[MAX_PATH * 4];
    ::GetCurrentDirectoryA(sizeof buffer, buffer);
    previous = buffer;
    ::SetCurrentDirectoryA(dir.c_str());
}

WorkingDirectory::~WorkingDirectory() { ::SetCurrentDirectoryA(previous.c_str()); }

bool CopyFileTo(const std::string& from, const std::string& to) {
    return ::CopyFileA(from.c_str(), to.c_str(), FALSE) != 0;
}
