#include "framework/WinApp.h"

// The program's entry point: the one application object does the whole run in
// InitInstance; when that returns FALSE the program ends without a message loop.
int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
    CWinApp* app = AfxGetApp();
    if (!app) return 1;
    app->Initialize(instance);
    if (!app->InitInstance()) return app->ExitInstance();
    return app->Run();
}
