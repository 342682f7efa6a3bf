// The composition record from the settings record. This file sees only the configuration layer,
// not the message model.

#include "compose/ComposeSettings.h"

#include "config/Settings.h"

TComposeEnv ComposeEnvOf(const TSettings& settings, const TMessageStrings& strings, TMediaPlayerInfo* player)
{
    TComposeEnv env;
    env.templates = settings.templates;
    env.origins = settings.origins;
    env.tearlines = settings.tearlines;
    env.taglines = settings.taglines;
    env.names = settings.names;
    env.addresses = settings.addresses;
    env.useDos = settings.editor.useDos;
    env.charsetKludges = settings.charsetKludges;
    env.strings = &strings;
    env.player = player;
    return env;
}
