#include "station/StationApp_win.h"

// The one application object, constructed when the program is loaded.
CStationApp theApp;
