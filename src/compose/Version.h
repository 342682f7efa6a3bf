// The program's product name and version, as the tearline and the about box show them.
#pragma once

/// "Lorvanta".
const char* ProductName();
/// The version of this build ("0.1.0").
const char* ProductVersion();
