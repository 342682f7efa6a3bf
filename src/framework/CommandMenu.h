// Menus and tool bars built from command ids. An action carries its command id as its data; the
// owner of the menu connects the menu's triggered signal to its command routing and refreshes the
// state of the actions from the update handlers before the menu shows.
#pragma once

#include <QAction>
#include <QList>
#include <QMenu>
#include <QString>
#include <functional>
#include <initializer_list>

#include "framework/CommandTarget.h"

namespace framework {

/// A new action for command `id` with the menu text `text` (a key text may follow a tab). Its
/// status-bar prompt is `prompt`, its tool tip the text before the tab without '&'.
QAction* MakeCommandAction(QObject* parent, unsigned id, const QString& text, const QString& prompt = {});
/// Appends a command action to `menu` and returns it.
QAction* AddCommand(QMenu* menu, unsigned id, const QString& text, const QString& prompt = {});
/// One item of a menu table: command id (0 for a separator), menu text, status-bar prompt.
struct TMenuItem {
    unsigned id;
    const char16_t* text;
    const char16_t* prompt;
};
/// Appends the items of a menu table to `menu`, in order.
void AddCommands(QMenu* menu, std::initializer_list<TMenuItem> items);
/// The command id of an action made above; 0 for any other action.
unsigned CommandIdOf(const QAction* action);
/// The actions of `menu` and of all its submenus that carry a command id.
QList<QAction*> CommandActions(const QMenu* menu);
/// The menu text without its key text and without the '&' of its mnemonic ("&&" stays "&").
QString PlainMenuText(const QString& text);

/// Asks `update` for the state of each command action in `actions` and applies it: enabled,
/// checkable and checked. Actions without a command id are left alone.
void ApplyCommandStates(const QList<QAction*>& actions, const std::function<void(TCmdUI&)>& update);

}  // namespace framework
