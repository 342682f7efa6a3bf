// A message text written outside the editor (a file, a pipe) made ready for a base: recoded from
// UTF-8 to the stored code page with the editor's own fix for the byte 0x8D, and the signature
// lines a template would have added after it.
#pragma once

#include <string>
#include <string_view>

#include "compose/ComposeEnv.h"
#include "config/AreaGroup.h"

class TEchoMessage;

/// UTF-8 text -> stored body: CP866 (a character CP866 lacks becomes '?'), CR LF and LF line ends
/// turned into CR, the capital Cyrillic EN replaced by the Latin H as before every save, and a
/// last line given its CR.
std::string StoredBodyFromUtf8(std::string_view utf8);

/// The lines that end a message of `message`'s area when its template leaves them in: a tagline,
/// the tearline and the origin line, each as the group's switches allow. "" for a message that
/// belongs to no area.
std::string SignatureLines(const TEchoMessage& message, const TAreaGroup& group, const TComposeEnv& env);
