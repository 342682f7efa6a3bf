// The editor settings and the colour table of the text views: the part of the settings record
// that a text view is given, in a header of its own so that the views do not see the whole record.
#pragma once

#include <cstdint>
#include <string>

/// A colour as the settings file keeps it: 0x00BBGGRR.
using TColorRef = uint32_t;

/// Editor and viewer behaviour.
struct TEditorSettings {
    int tabSize = 0;
    bool showTabs = false;
    bool wordWrap = false;
    bool replaceTabs = false;
    bool autoIndent = false;
    bool useDos = false;       ///< show and edit text in CP866 instead of CP1251
    bool equalTabs = false;
    bool autoAka = false;
    bool useStdKeys = false;
    int lineLen = 0;           ///< right margin in characters
    std::string fontFace;
    int fontSize = 0;          ///< points
};

/// The colour classes of the text views ("Edit1" ... "Edit21" in the settings file).
constexpr int kEditColorCount = 21;
