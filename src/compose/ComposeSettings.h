// Filling the composition record from the process-wide settings record.
#pragma once

#include "compose/ComposeEnv.h"

struct TSettings;

/// The pieces of `settings` that composing needs, with the strings file and the media player the
/// program uses (`player` may be null: the song macro then gives the NOWINAMP text). `strings`
/// must outlive the result.
TComposeEnv ComposeEnvOf(const TSettings& settings, const TMessageStrings& strings,
                         TMediaPlayerInfo* player = nullptr);
