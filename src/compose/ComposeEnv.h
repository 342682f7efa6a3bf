// The pieces of the user's settings that composing a message needs, gathered into one record so
// that this layer never reaches for the process-wide settings. The windows and the command-line
// tool fill it (ComposeSettings.h does so from the settings record) and pass it down.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "config/MessageStrings.h"
#include "config/SettingsSections.h"
#include "config/Templates.h"
#include "msgbase/MsgBase.h"

class TMediaPlayerInfo;

/// Chooses one of `count` candidates (count > 0) and returns its index, below `count`.
using TLineChooser = std::function<size_t(size_t count)>;

struct TComposeEnv {
    std::vector<TTemplate> templates;  ///< 0..5 the standard kinds, then the extra templates
    TLineList origins;
    TLineList tearlines;
    TLineList taglines;
    std::vector<std::string> names;       ///< the user's names; the first is the main one
    std::vector<TFidoAddr> addresses;     ///< the user's addresses; the first is the main one
    /// The editor and the viewer work in the DOS code page: texts made from the Windows code page
    /// (descriptions, month names, the song title) are converted before they enter a message.
    bool useDos = false;
    /// A message answered or quoted is read in the set its CHRS kludge names ([Common]
    /// CharsetKludges); off, in the stored code page.
    bool charsetKludges = true;
    /// Texts of the strings file (month names, the song texts); null gives every text empty.
    const TMessageStrings* strings = nullptr;
    /// The media player asked by the "winamp" macro; null when the program has none.
    TMediaPlayerInfo* player = nullptr;
    /// Chooses among the candidates of a line set; empty for a uniform pseudo-random choice.
    TLineChooser choose;

    /// The text of a strings-file key, "" without strings.
    const std::string& Text(std::string_view key) const;
};
