// Naming an area from outside the program: a configured area by its tag, or a base given
// directly as "jam:PATH", "squish:PATH" or "msg:DIR", optionally followed by ",echo", ",net" or
// ",local". The command-line tool resolves its AREA arguments here; a base named directly is
// opened as it is and never created.
#pragma once

#include <string>
#include <string_view>

#include "config/Settings.h"
#include "msgbase/MsgBase.h"

/// What an AREA text names, before anything is opened.
struct TAreaRef {
    enum class Kind { Tag, Jam, Squish, MsgDir };
    Kind kind = Kind::Tag;
    std::string tag;   ///< for Kind::Tag
    std::string path;  ///< for a direct base: the base name without extension, or the folder
    int typeCode = 1;  ///< 0 netmail, 1 echomail, 2 local (TEchoArea's type codes)
};

enum class TAreaRefStatus {
    Ok,
    EmptyPath,    ///< "jam:" with nothing after it
    BadType,      ///< the text after the comma is none of echo, net, local
};

const char* ToString(TAreaRefStatus status);

/// Parses an AREA text. A text without one of the three prefixes (compared ignoring case) is a
/// tag. The default type is echomail for JAM and Squish, netmail for *.msg.
TAreaRefStatus ParseAreaRef(std::string_view text, TAreaRef& ref);

/// The configured area whose tag equals `tag` ignoring ASCII case; null when there is none.
TEchoArea* FindAreaByTag(const TSettings& settings, std::string_view tag);

/// Opens a base named directly as an area object kept under `address`. The base must exist:
/// it is opened with kMbModeOpen and never created. Null with MbLastError set when it cannot be
/// opened.
TEchoAreaPtr OpenDirectArea(const TAreaRef& ref, const TFidoAddr& address);
