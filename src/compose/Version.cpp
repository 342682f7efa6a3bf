// Product name and version of this build; the version comes from the build system.

#include "compose/Version.h"

#ifndef LORVANTA_VERSION
#error "LORVANTA_VERSION must be defined by the build"
#endif

const char* ProductName() { return "Lorvanta"; }

const char* ProductVersion() { return LORVANTA_VERSION; }
