// Writing a message in its outgoing character set (the group's: CP866 or UTF-8): the message
// answered or forwarded seen in that set, the composer's own texts recoded into it, and text from
// outside (a file, a pipe) stored in it. The windows and the command-line tool compose through
// these, so a message comes out the same whichever of them wrote it.
//
// The composer's texts are kept in the program's code pages: template files in CP866, line sets,
// month names, area descriptions and the song in the editor's code page (CP866 with `UseDos`,
// else CP1251), user and group names as stored header fields (CP866). A CP866 message gets them
// as before; a UTF-8 message gets them converted.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "compose/ComposeEnv.h"
#include "config/AreaGroup.h"
#include "model/EchoMessage.h"

/// The set a message answered, forwarded or quoted is read in when composing: its declared set
/// when `env.charsetKludges`, else CP866 (the stored code page).
int SourceCharset(const TEchoMessage& source, const TComposeEnv& env);

/// A copy of `source` in set `to`: header fields (cut at a character boundary), body, tail and
/// kludge values recoded from its reading set, `textSet` = `to`; its number is kept so that a
/// reply still links to it. Characters `to` cannot hold take their plain form or '?', and each
/// '?' is added to `*unmapped` when given.
std::unique_ptr<TEchoMessage> SourceInCharset(const TEchoMessage& source, const TComposeEnv& env, int to,
                                              size_t* unmapped = nullptr);

/// The group with its sender and addressee names recoded from CP866 into `set`.
TAreaGroup GroupInCharset(const TAreaGroup& group, int set);

/// A text of the editor's code page (`env.useDos`: CP866, else CP1251) in `set`; unchanged for
/// a CP866 message, as the composer has always put such texts in.
std::string ComposerTextIn(std::string_view text, const TComposeEnv& env, int set);

/// Text from outside the editor (UTF-8, a byte-order mark dropped) as the body of a message in
/// `set`: CR LF and LF line ends turned into CR, a last line given its CR; in CP866 the capital
/// Cyrillic EN replaced by the Latin H as before every save and characters CP866 lacks in their
/// plain form or '?', each '?' counted in `*unmapped`. UTF-8 is kept as it is.
std::string StoredBodyIn(std::string_view utf8, int set, size_t* unmapped = nullptr);
