// The template engine: macros between at-signs in the text of a template, the two macro sets (one
// over the message being built and the message it answers, one for the tearline), the commands a
// template can give, the date, time, name and address texts, and the application of a template to
// a new message together with its signature lines.
//
// Syntax. "@name@" is replaced by the macro's result; "@@" stands for one at-sign, outside a macro
// and inside one. A macro also ends at a line break, which it swallows, so a line holding only
// "@noorigin" leaves no empty line behind. A macro whose text contains an at-sign (written doubled
// in the template) is expanded first, so "@set subj=Re: @@origsubj@@@" sets the subject to "Re: "
// and the answered message's subject.
#pragma once

#include <array>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "compose/ComposeEnv.h"
#include "config/AreaGroup.h"
#include "msgbase/MsgBase.h"

class TEchoMessage;

// Flags of TMacroContext, changed by the template's commands.
constexpr int TF_TAGLINE_PLACED = 1;  ///< a tagline is already in the text (@random@)
constexpr int TF_NO_ORIGIN = 2;
constexpr int TF_NO_TAGLINE = 4;
constexpr int TF_NO_TEARLINE = 8;

/// What the message macros see: the message being built, the message it answers, forwards or
/// exports (or none), and the flags of this one application of a template.
struct TMacroContext {
    TMacroContext(const TComposeEnv& env, TEchoMessage& message, const TEchoMessage* source = nullptr,
                  int flags = 0)
        : env(env), message(message), source(source), flags(flags)
    {
    }

    const TComposeEnv& env;
    TEchoMessage& message;
    const TEchoMessage* source;
    int flags;
};

/// A macro evaluator: macro text (without its at-signs) -> its result.
using TMacroEvaluator = std::function<std::string(const std::string& macro)>;

/// Expands the macros of `text` in one pass, calling `evaluate` once per macro in text order. An
/// at-sign at the very end of the text stays; a macro still open when the text ends is dropped.
std::string ExpandTemplate(std::string_view text, const TMacroEvaluator& evaluate);
/// ExpandTemplate with MessageMacro over `context`.
std::string ExpandTemplate(std::string_view text, TMacroContext& context);

/// The message macros: fields of the new message and of the source message, the signature
/// switches ("noorigin", "notagline", "notearline"), "random" (a tagline in the text) and the
/// commands "set field=value" and "kludge NAME=value". An unknown name gives "".
std::string MessageMacro(const std::string& macro, TMacroContext& context);
/// The tearline macros: "pid" and "version" (product name and version), "winamp" (the current
/// song); any other name gives itself. Converted to the DOS code page when `env.useDos` is on.
std::string SignatureMacro(const std::string& macro, const TComposeEnv& env);

/// "%2.2d %s %4.4d" of day, month name (the strings file's MS_JAN ... MS_DEC; "" for a month
/// outside 1..12) and year; converted to the DOS code page when `env.useDos` is on.
std::string DateText(DosStamp stamp, const TComposeEnv& env);
/// "%2.2d:%2.2d" of hours and minutes.
std::string TimeText(DosStamp stamp);
/// The first word of a name (blanks are space, tab, CR and LF).
std::string FirstName(std::string_view name);
/// Everything after the first word and the blanks that follow it.
std::string RestOfName(std::string_view name);
/// The current song of `env.player`: the WINAMP text with the title in place of its "%s", then
/// WINAMPSTOP or WINAMPPAUSE for a stopped or paused player; the NOWINAMP text when no player
/// runs. At most 255 characters, in the Windows code page.
std::string WinampSongText(const TComposeEnv& env);

/// The sender address for a netmail destination: the first of `addresses` from the second on with
/// the destination's zone, net and node; else the first (from the first on) with its zone and net;
/// else the first with its zone; else `current`.
TFidoAddr BestAka(const std::vector<TFidoAddr>& addresses, const TFidoAddr& destination,
                  const TFidoAddr& current);

/// Replaces the body of `message` by template `templateIndex` expanded over the message and
/// `source`. A standard kind (0..5) is looked up through the group's own choice of template; an
/// index of 6 or more is an extra template; an index with no template gives an empty text. When
/// the message belongs to an area, the tagline, the tearline and the origin line follow, each as
/// the group's switches and the template's commands allow. `set` and `kludge` commands change the
/// message's header and kludges on the way. Returns the flags the template left.
int ApplyTemplate(TEchoMessage& message, const TAreaGroup& group, int templateIndex,
                  const TEchoMessage* source, const TComposeEnv& env);

/// The text export of a message: the export template (index 4) expanded with the message as both
/// the new and the source message, converted from the DOS to the Windows code page, without
/// signature lines. `message` itself is not changed by the template's commands.
std::string RenderExport(const TEchoMessage& message, const TComposeEnv& env);

/// One entry of the template editor's insertion menu: an item of the top level (submenu null) or
/// of the named submenu; choosing it inserts `macro` at the caret. Texts are CP1251 bytes.
struct TTemplateMenuItem {
    const char* submenu;
    const char* text;
    const char* macro;
};
extern const std::array<TTemplateMenuItem, 18> kTemplateMenu;
