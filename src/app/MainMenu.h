// Menu 128 of the main window and the message list's popup menu 304, built from their tables of
// command ids and texts, and the key texts of the bindings written into their items.
#pragma once

class QMenu;
class QMenuBar;
class QObject;
class QWidget;

/// Fills `bar` with the five menus: "&Сообщение", "&Команды", "&Вид", "С&ервис", "&?".
void BuildMainMenu(QMenuBar* bar);
/// The popup menu of the message list: "&Новое", "&Ответ", "&Удалить", a separator, "Прочитаное".
QMenu* BuildMsgListPopup(QWidget* parent);
/// Writes the key texts of the main and the navigation bindings of the settings record into the
/// items of `menu` and of its submenus (an item whose command has no key loses its key text).
void ApplyKeyTexts(QMenu* menu);
/// The "Новое по шаблону" submenu (item 1 of the first menu), or null.
QMenu* TemplateSubmenu(QMenuBar* bar);
