// Command ids of the main window. They are stored with the key bindings in the settings file
// ("Key%u"); never renumber.
#pragma once

namespace cmd {

// Message menu.
constexpr unsigned kNewMessage = 32774;
constexpr unsigned kReply = 32775;
constexpr unsigned kReplyOther = 32776;
constexpr unsigned kMarkRead = 32895;
constexpr unsigned kExit = 57665;
constexpr unsigned kTemplateFirst = 5000;  ///< 5000 + template index; extra templates from 5006
constexpr unsigned kTemplateLast = 5100;
// Commands menu.
constexpr unsigned kDelete = 32777;
constexpr unsigned kCopy = 32778;
constexpr unsigned kForward = 32782;
constexpr unsigned kMove = 32780;
constexpr unsigned kGoTo = 32900;
// View menu.
constexpr unsigned kToolBar = 59392;
constexpr unsigned kStatusBar = 59393;
constexpr unsigned kKludges = 32771;
constexpr unsigned kHiddenLines = 32772;
constexpr unsigned kShowTabs = 32892;
constexpr unsigned kNodelist = 32807;
constexpr unsigned kReplyChain = 32835;
constexpr unsigned kSettings = 32808;
// Service menu.
constexpr unsigned kSearch = 32817;
constexpr unsigned kExportFile = 32815;
constexpr unsigned kExportDb = 32839;
constexpr unsigned kRescan = 32893;
// Help menu and the framework's help commands.
constexpr unsigned kHelpContents = 32813;
constexpr unsigned kAbout = 57664;
constexpr unsigned kHelpIndex = 57667;
constexpr unsigned kHelpUsing = 57669;
constexpr unsigned kContextHelp = 57670;
constexpr unsigned kHelp = 57671;
// Reading commands of our own, beyond the menu of the original layout.
constexpr unsigned kNextUnread = 33101;          ///< the next unread message, then the next area with new mail
constexpr unsigned kHideAreasWithoutNew = 33102;  ///< the area list shows only areas with new mail
// Tool-bar button: show the message chosen in the reply-chain box.
constexpr unsigned kGoChain = 101;

// Navigation, sent by key bindings.
constexpr unsigned kPrevInChain = 130;
constexpr unsigned kNextInChain = 131;
constexpr unsigned kPrevMessage = 32896;
constexpr unsigned kNextMessage = 32897;
constexpr unsigned kMessagePageUp = 118;
constexpr unsigned kMessagePageDown = 119;
constexpr unsigned kFirstMessage = 124;
constexpr unsigned kLastMessage = 125;
constexpr unsigned kTextLineUp = 32898;
constexpr unsigned kTextLineDown = 32899;
constexpr unsigned kTextPageUp = 120;
constexpr unsigned kTextPageDown = 121;
constexpr unsigned kTextStart = 126;
constexpr unsigned kTextEnd = 127;
constexpr unsigned kPrevArea = 32901;
constexpr unsigned kNextArea = 32902;
constexpr unsigned kAreaPageUp = 122;
constexpr unsigned kAreaPageDown = 123;
constexpr unsigned kFirstArea = 128;
constexpr unsigned kLastArea = 129;

// Personal mail and the twit list.
constexpr unsigned kPersonalMail = 33300;
constexpr unsigned kAddToTwitList = 33301;
constexpr unsigned kTwitsHidden = 33302;
constexpr unsigned kTwitList = 33303;

}  // namespace cmd

/// Kinds of SettingsChanged, by the settings page that sends them.
namespace settings_kind {
constexpr int kEditor = 2;
constexpr int kTemplates = 3;
constexpr int kInterface = 4;
constexpr int kPaths = 5;
constexpr int kStrings = 6;
constexpr int kKeyboard = 7;
constexpr int kAreas = 8;
}  // namespace settings_kind
