// The twit list's commands and its dialog.

#include "app/TwitCommands.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QStatusBar>
#include <QVBoxLayout>
#include <cstring>

#include "app/ChildSplitter.h"
#include "app/ChildWnd.h"
#include "app/CommandIds.h"
#include "app/MainFrame.h"
#include "app/MsgList.h"
#include "app/ShippedStrings.h"
#include "app/TwitFilter.h"
#include "charset/Recode.h"
#include "config/Settings.h"
#include "config/TextFormat.h"
#include "framework/MessageBox.h"
#include "framework/WidgetText.h"
#include "model/EchoArea.h"

std::string TwitBadPatternText(const std::vector<std::string>& entries)
{
    std::string list;
    for (const std::string& e : entries)
        list += (list.empty() ? "\"" : ", \"") + e + "\"";
    return FormatText(StringsTextOrShipped("TWITBADPATTERN"), {list});
}

CTwitCommands::CTwitCommands(CMainFrame& frame) : m_frame(frame) {}

CMsgList* CTwitCommands::MsgList() const
{
    return m_frame.ChildWnd() ? m_frame.ChildWnd()->Splitter()->MsgList() : nullptr;
}

void CTwitCommands::ReportInvalidEntries()
{
    const auto& invalid = GlobalSettings().twits.Invalid();
    if (!invalid.empty())
        framework::ShowMessageBox(&m_frame, TwitBadPatternText(invalid), QMessageBox::Ok, QMessageBox::Warning);
}

void CTwitCommands::Reapply()
{
    CMsgList* list = MsgList();
    if (!list)
        return;
    if (auto* filter = list->findChild<CTwitFilter*>())
        filter->Restart();
    list->viewport()->update();
}

void CTwitCommands::AddSelectedAuthor()
{
    CMsgList* list = MsgList();
    TEchoArea* area = list ? list->Area() : nullptr;
    const int row = list ? list->FirstSelectedRow() : -1;
    if (!area || row < 0)
        return;
    const MbHeader header = area->ReadHeader(uint32_t(row) + 1);
    // The settings file holds names in the Windows code page; the base has them in CP866.
    const std::string name = charset::OemToChar(std::string(header.fromName, strnlen(header.fromName, sizeof header.fromName)));
    if (name.empty())
        return;
    TTwitList& twits = GlobalSettings().twits;
    const bool added = twits.Add(name);
    m_frame.statusBar()->showMessage(
        (added ? QStringLiteral("«%1» добавлен в список игнорируемых") : QStringLiteral("«%1» уже в списке игнорируемых"))
            .arg(framework::FromAnsi(name)),
        5000);
    Reapply();
}

void CTwitCommands::EditList()
{
    TTwitList& twits = GlobalSettings().twits;
    QDialog dialog(&m_frame);
    dialog.setObjectName(QStringLiteral("twitDialog"));
    dialog.setWindowTitle(QStringLiteral("Список игнорируемых"));
    auto* layout = new QVBoxLayout(&dialog);
    layout->addWidget(new QLabel(QStringLiteral("Имена и адреса авторов, по одному в строке; * — любые знаки, ? — один знак.\n"
                                                "Например: Vasya Pupkin, *Troll*, 2:5020/100, 2:5020/100.*, 2:5030/*"),
                                 &dialog));
    auto* edit = new QPlainTextEdit(&dialog);
    edit->setObjectName(QStringLiteral("twitEntries"));
    QStringList lines;
    for (const std::string& e : twits.Entries())
        lines << framework::FromAnsi(e);
    edit->setPlainText(lines.join(QLatin1Char('\n')));
    layout->addWidget(edit);
    auto* hide = new QRadioButton(QStringLiteral("Скрывать их сообщения"), &dialog);
    hide->setObjectName(QStringLiteral("twitHide"));
    auto* dim = new QRadioButton(QStringLiteral("Показывать их сообщения бледными"), &dialog);
    dim->setObjectName(QStringLiteral("twitDim"));
    (twits.hide ? hide : dim)->setChecked(true);
    layout->addWidget(hide);
    layout->addWidget(dim);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    layout->addWidget(buttons);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, [&] {
        std::vector<std::string> entries;
        for (const QString& line : edit->toPlainText().split(QLatin1Char('\n'))) {
            const QString entry = line.trimmed();
            if (!entry.isEmpty())
                entries.push_back(framework::ToAnsi(entry));
        }
        TTwitList check;
        const std::vector<std::string> bad = check.SetEntries(entries);
        if (!bad.empty()) {
            // Nothing is taken over until every line is a pattern: the user's text stays for mending.
            framework::ShowMessageBox(&dialog, TwitBadPatternText(bad), QMessageBox::Ok, QMessageBox::Warning);
            return;
        }
        twits.SetEntries(std::move(entries));
        twits.hide = hide->isChecked();
        dialog.accept();
    });
    dialog.resize(520, 360);
    if (dialog.exec() == QDialog::Accepted)
        Reapply();
}

bool CTwitCommands::OnCommand(unsigned id)
{
    switch (id) {
    case cmd::kAddToTwitList: AddSelectedAuthor(); return true;
    case cmd::kTwitsHidden:
        GlobalSettings().twits.hide = !GlobalSettings().twits.hide;
        Reapply();
        return true;
    case cmd::kTwitList: EditList(); return true;
    default: return false;
    }
}

bool CTwitCommands::OnUpdateCommand(framework::TCmdUI& ui)
{
    switch (ui.id) {
    case cmd::kAddToTwitList: {
        CMsgList* list = MsgList();
        ui.enabled = list && list->Area() && list->FirstSelectedRow() >= 0;
        return true;
    }
    case cmd::kTwitsHidden:
        ui.enabled = true;
        ui.SetCheck(GlobalSettings().twits.hide);
        return true;
    case cmd::kTwitList: ui.enabled = true; return true;
    default: return false;
    }
}
