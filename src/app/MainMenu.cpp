// The menu tables.

#include "app/MainMenu.h"

#include <QMenu>
#include <QMenuBar>

#include "app/CommandIds.h"
#include "charset/Charsets.h"
#include "charset/CodePages.h"
#include "config/KeyBindingTables.h"
#include "config/Settings.h"
#include "framework/CommandMenu.h"
#include "framework/WidgetText.h"

namespace {

QMenu* AddMenu(QMenuBar* bar, const char16_t* title, const char* name)
{
    QMenu* menu = bar->addMenu(QString::fromUtf16(title));
    menu->setObjectName(QString::fromLatin1(name));
    return menu;
}

}  // namespace

void BuildMainMenu(QMenuBar* bar)
{
    QMenu* message = AddMenu(bar, u"&Сообщение", "menuMessage");
    framework::AddCommands(message, {{cmd::kNewMessage, u"&Новое", u"Написать новое сообщение в текущую область"}});
    QMenu* templates = message->addMenu(QStringLiteral("Новое по шаблону"));
    templates->setObjectName(QStringLiteral("menuTemplates"));
    framework::AddCommands(message, {
        {cmd::kReply, u"&Ответ", u"Ответить на выбранное сообщение"},
        {cmd::kReplyOther, u"От&вет в другую область", u"Ответить на сообщение в другой области"},
        {cmd::kMarkRead, u"Прочитаное", u"Отметить выбранные сообщения как прочитанные"},
        {cmd::kAddToTwitList, u"&Игнорировать автора", u"Добавить автора выбранного сообщения в список игнорируемых"},
        {},
        {cmd::kExit, u"Вы&ход\tAlt+F4", u"Закрыть программу"},
    });

    QMenu* commands = AddMenu(bar, u"&Команды", "menuCommands");
    framework::AddCommands(commands, {
        {cmd::kDelete, u"&Удалить", u"Удалить выбранные сообщения"},
        {cmd::kCopy, u"&Копировать", u"Копировать выбранные сообщения в другую область"},
        {cmd::kForward, u"&Переслать", u"Переслать сообщение в другую область"},
        {cmd::kMove, u"П&ереместить", u"Переместить выбранные сообщения в другую область"},
        {},
        {cmd::kGoTo, u"Перейти к сообщению...", u"Перейти к сообщению по номеру"},
        {cmd::kNextUnread, u"Следующее непрочитанное\tПробел",
         u"Следующее непрочитанное сообщение, затем следующая область с новыми"},
    });

    QMenu* view = AddMenu(bar, u"&Вид", "menuView");
    framework::AddCommands(view, {
        {cmd::kToolBar, u"&Инструменты", u"Показать или скрыть панель инструментов"},
        {cmd::kStatusBar, u"&Состояние", u"Показать или скрыть строку состояния"},
        {},
        {cmd::kKludges, u"&Клуджи", u"Показывать служебные строки сообщения"},
        {cmd::kHiddenLines, u"Ск&рытые строки", u"Показывать SEEN-BY и PATH"},
        {cmd::kHideAreasWithoutNew, u"Только области с &новыми", u"Скрыть области без новых сообщений"},
    });
    QMenu* codePages = view->addMenu(QStringLiteral("К&одировка"));
    codePages->setObjectName(QStringLiteral("menuCodePages"));
    for (int cp = 0; cp < charset::kCharsetCount; ++cp) {
        if (cp == charset::kUtf8)
            codePages->addSeparator();
        const QString name = QString::fromLatin1(charset::CharsetName(cp));
        framework::AddCommand(codePages, charset::CharsetCommand(cp), name,
                              QStringLiteral("Читать сообщения в кодировке %1").arg(name));
    }
    framework::AddCommands(view, {
        {cmd::kShowTabs, u"Табуляции и пробелы", u"Показывать табуляции и пробелы"},
        {cmd::kTwitsHidden, u"Скрывать игнорируемых", u"Скрывать сообщения авторов из списка игнорируемых, а не показывать их бледными"},
        {},
        {cmd::kNodelist, u"Нод&лист...", u"Поиск в нодлисте"},
        {cmd::kReplyChain, u"&Цепочка ответов...", u"Показать цепочку ответов"},
        {},
        {cmd::kSettings, u"&Настройки...", u"Изменить настройки программы"},
    });

    QMenu* service = AddMenu(bar, u"С&ервис", "menuService");
    framework::AddCommands(service, {{cmd::kSearch, u"&Поиск...", u"Искать сообщения в текущей области"}});
    framework::AddCommands(service, {{cmd::kPersonalMail, u"&Личная почта", u"Сообщения на ваши имена во всех областях"}});
    framework::AddCommands(service, {{cmd::kTwitList, u"Список &игнорируемых...", u"Изменить список авторов, чьи сообщения скрыты или бледны"}});
    QMenu* exportMenu = service->addMenu(QStringLiteral("&Экспорт"));
    exportMenu->setObjectName(QStringLiteral("menuExport"));
    framework::AddCommands(exportMenu, {
        {cmd::kExportFile, u"В &файл...", u"Записать выбранные сообщения в текстовый файл"},
        {cmd::kExportDb, u"В &базу данных...", u"Записать выбранные сообщения в базу данных"},
    });
    framework::AddCommands(service, {
        {},
        {cmd::kRescan, u"Пе&ресканировать области", u"Прочитать конфигурацию тоссера заново"},
    });

    QMenu* help = AddMenu(bar, u"&?", "menuHelp");
    framework::AddCommands(help, {
        {cmd::kHelpContents, u"&Содержание", u"Открыть руководство"},
        {},
        {cmd::kAbout, u"&О программе...", u"Сведения о программе и её версии"},
    });
    // F1 opens the manual from anywhere in the main window, as on every desktop.
    for (QAction* action : framework::CommandActions(help))
        if (framework::CommandIdOf(action) == cmd::kHelpContents) {
            action->setShortcut(QKeySequence(Qt::Key_F1));
            action->setShortcutContext(Qt::WindowShortcut);
        }
}

QMenu* BuildMsgListPopup(QWidget* parent)
{
    auto* menu = new QMenu(parent);
    menu->setObjectName(QStringLiteral("menu304"));
    framework::AddCommands(menu, {
        {cmd::kNewMessage, u"&Новое", u"Написать новое сообщение в текущую область"},
        {cmd::kReply, u"&Ответ", u"Ответить на выбранное сообщение"},
        {cmd::kDelete, u"&Удалить", u"Удалить выбранные сообщения"},
        {},
        {cmd::kMarkRead, u"Прочитаное", u"Отметить выбранные сообщения как прочитанные"},
        {cmd::kAddToTwitList, u"&Игнорировать автора", u"Добавить автора выбранного сообщения в список игнорируемых"},
    });
    ApplyKeyTexts(menu);
    QObject::connect(menu, &QMenu::aboutToShow, menu, [menu] { ApplyKeyTexts(menu); });
    return menu;
}

void ApplyKeyTexts(QMenu* menu)
{
    const auto& keys = GlobalSettings().keys;
    for (QAction* action : framework::CommandActions(menu)) {
        const unsigned id = framework::CommandIdOf(action);
        for (int i = kMainKeysFirst; i < kEditorKeysFirst; ++i) {
            if (keys[size_t(i)].command != id)
                continue;
            const std::string text = framework::ToAnsi(action->text());
            action->setText(framework::FromAnsi(MenuTextWithKey(text, keys[size_t(i)])));
            break;
        }
    }
}

QMenu* TemplateSubmenu(QMenuBar* bar)
{
    return bar ? bar->findChild<QMenu*>(QStringLiteral("menuTemplates")) : nullptr;
}
