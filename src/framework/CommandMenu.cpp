// Command actions and their states.

#include "framework/CommandMenu.h"

#include <QVariant>

namespace framework {

namespace {

const char kCommandProperty[] = "lvCommandId";

}  // namespace

QString PlainMenuText(const QString& text)
{
    QString shown = text.section(QLatin1Char('\t'), 0, 0);
    QString out;
    out.reserve(shown.size());
    for (qsizetype i = 0; i < shown.size(); ++i) {
        if (shown[i] == QLatin1Char('&')) {
            if (i + 1 < shown.size() && shown[i + 1] == QLatin1Char('&'))
                out += QLatin1Char('&');
            else
                continue;
            ++i;
            continue;
        }
        out += shown[i];
    }
    return out;
}

void AddCommands(QMenu* menu, std::initializer_list<TMenuItem> items)
{
    for (const TMenuItem& item : items) {
        if (item.id == 0)
            menu->addSeparator();
        else
            AddCommand(menu, item.id, QString::fromUtf16(item.text), QString::fromUtf16(item.prompt));
    }
}

QAction* MakeCommandAction(QObject* parent, unsigned id, const QString& text, const QString& prompt)
{
    auto* action = new QAction(text, parent);
    action->setProperty(kCommandProperty, QVariant::fromValue(id));
    action->setToolTip(PlainMenuText(text));
    action->setStatusTip(prompt.isEmpty() ? PlainMenuText(text) : prompt);
    action->setObjectName(QStringLiteral("cmd%1").arg(id));
    return action;
}

QAction* AddCommand(QMenu* menu, unsigned id, const QString& text, const QString& prompt)
{
    QAction* action = MakeCommandAction(menu, id, text, prompt);
    menu->addAction(action);
    return action;
}

unsigned CommandIdOf(const QAction* action)
{
    if (!action)
        return 0;
    const QVariant v = action->property(kCommandProperty);
    return v.isValid() ? v.toUInt() : 0;
}

QList<QAction*> CommandActions(const QMenu* menu)
{
    QList<QAction*> out;
    if (!menu)
        return out;
    for (QAction* action : menu->actions()) {
        if (action->menu())
            out += CommandActions(action->menu());
        else if (CommandIdOf(action) != 0)
            out += action;
    }
    return out;
}

void ApplyCommandStates(const QList<QAction*>& actions, const std::function<void(TCmdUI&)>& update)
{
    for (QAction* action : actions) {
        const unsigned id = CommandIdOf(action);
        if (id == 0)
            continue;
        TCmdUI ui;
        ui.id = id;
        update(ui);
        action->setEnabled(ui.enabled);
        action->setCheckable(ui.checkable);
        if (ui.checkable)
            action->setChecked(ui.checked);
    }
}

}  // namespace framework
