#pragma once
// Texts of the editor's message boxes. The sources are UTF-8; the Windows build
// compiles them into code page 949 bytes (-fexec-charset=CP949), which is what the
// ANSI message box shows. Native builds keep the UTF-8 bytes, so tests compare
// against these constants, never against a literal of their own.

// Shown when typing or pasting passes the byte limit of the seed or user ID edit
// (64 Latin letters or digits, 32 Hangul) and of the data edit (512, 256).
inline constexpr char kSeedMaxMessage[] = "최대 입력을 넘습니다.\n(영문/숫자:64자, 한글:32자)";
inline constexpr char kDataMaxMessage[] = "최대 입력을 넘습니다.\n(영문/숫자:512자, 한글:256자)";

// Configuration file could not be read as one / could not be written.
inline constexpr char kConfigInvalidMessage[] = "설정 파일이 올바르지 않습니다.";
inline constexpr char kConfigWriteFailedMessage[] = "설정 파일을 저장할 수 없습니다.";
// The file dialog of Open or Save could not be shown; the platform's error code.
inline constexpr char kFileDialogFailedFormat[] = "파일 선택 창을 열 수 없습니다.\n(ERROR: %08x)";
