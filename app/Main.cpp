#include "app/VeltorApp.h"

// The one application object, constructed when the program is loaded.
CVeltorApp theApp;
