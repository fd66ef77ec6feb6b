#pragma once
// The application framework: a small layer over Win32 with the classes and
// operations the program is written against (application object, windows with
// message maps, modal dialogs, data exchange, GDI owners, message boxes).

#include <windows.h>

#include <string>

using CString = std::string;  // 8-bit text in the ANSI code page

class CWnd;
class CWinApp;

CWinApp* AfxGetApp();
HINSTANCE AfxGetInstanceHandle();
HINSTANCE AfxGetResourceHandle();
// The module the program's resources are loaded from: the program itself unless
// another module is set (null sets the program again).
void AfxSetResourceHandle(HINSTANCE module);
CWnd* AfxGetMainWnd();

// A modal message box owned by the active modal window (or the visible main
// window when no dialog runs) and captioned with the
// application's name. Without an icon in the type, OK boxes get the exclamation
// icon and Yes/No boxes the question icon. Returns the button pressed.
int AfxMessageBox(const char* text, UINT type = MB_OK, UINT helpId = 0);
int AfxMessageBox(const CString& text, UINT type = MB_OK, UINT helpId = 0);

// The program hosts no ActiveX controls; this exists so that start-up reads as
// the steps it takes.
void AfxEnableControlContainer(void* siteFactory = nullptr);

// Text of a string resource in the ANSI code page; empty when it is missing.
CString AfxLoadString(UINT id);

// sprintf into a CString.
CString FormatText(const char* format, ...);
