// The message commands.

#include "app/MsgCommands.h"

#include <QItemSelectionModel>
#include <memory>

#include "app/ChainDialog.h"
#include "app/CharsetOffer.h"
#include "app/ChildSplitter.h"
#include "app/CommandIds.h"
#include "app/EchoList.h"
#include "app/EchoSelDialog.h"
#include "app/EditFrame.h"
#include "app/GotoDialog.h"
#include "app/MsgList.h"
#include "compose/ComposeSettings.h"
#include "compose/MessageFactory.h"
#include "config/AreaGroups.h"
#include "config/MessageStrings.h"
#include "config/Settings.h"
#include "config/TextFormat.h"
#include "framework/MessageBox.h"
#include "framework/WidgetText.h"
#include "model/EchoArea.h"
#include "model/EchoMessage.h"

QWidget* CMsgCommands::Window() const { return m_splitter.window(); }

TEchoArea* CMsgCommands::CurrentArea() const { return m_splitter.MsgList()->Area(); }

std::vector<int> CMsgCommands::Rows() const { return m_splitter.MsgList()->SelectedRows(); }

int CMsgCommands::SelectionSize() const
{
    // Counted over the selection's ranges, not its rows: the tool bar asks on every idle tick, and
    // a whole area of 100,000 messages may be selected.
    const QItemSelectionModel* model = m_splitter.MsgList()->selectionModel();
    int rows = 0;
    for (const QItemSelectionRange& range : model->selection())
        rows += range.height();
    return rows;
}

bool CMsgCommands::OnCommand(unsigned id)
{
    switch (id) {
    case cmd::kReplyOther: ReplyOther(); return true;
    case cmd::kReplyChain: ReplyChain(); return true;
    case cmd::kGoTo: GoTo(); return true;
    case cmd::kDelete: Delete(); return true;
    case cmd::kCopy: Copy(); return true;
    case cmd::kMove: Move(); return true;
    case cmd::kForward: Forward(); return true;
    case cmd::kMarkRead: MarkRead(); return true;
    default: return false;
    }
}

bool CMsgCommands::OnUpdateCommand(framework::TCmdUI& ui)
{
    const bool current = CurrentArea() != nullptr;
    // An area whose base may only be read (its title says so) offers nothing that changes it.
    const bool writable = current && !CurrentArea()->ReadOnly();
    switch (ui.id) {
    case cmd::kGoTo: ui.enabled = current; return true;
    case cmd::kReplyChain: ui.enabled = current && SelectionSize() == 1; return true;
    case cmd::kReplyOther: ui.enabled = m_editorOwner && current && SelectionSize() == 1; return true;
    case cmd::kDelete:
    case cmd::kMove: ui.enabled = writable && SelectionSize() > 0; return true;
    case cmd::kCopy: ui.enabled = current && SelectionSize() > 0; return true;
    case cmd::kForward: ui.enabled = m_editorOwner && current && SelectionSize() > 0; return true;
    case cmd::kMarkRead: {
        ui.enabled = writable && SelectionSize() > 0;
        int read = 0, unread = 0;
        if (ui.enabled)
            CountRead(read, unread);
        ui.SetCheck(ui.enabled && read >= unread);
        return true;
    }
    default: return false;
    }
}

void CMsgCommands::ReplyOther()
{
    TEchoArea* area = CurrentArea();
    const std::vector<int> rows = Rows();
    if (!area || rows.size() != 1 || !m_editorOwner)
        return;
    std::unique_ptr<TEchoMessage> parent = area->OpenMessage(uint32_t(rows.front()) + 1);
    if (!parent) {
        framework::ShowMessageBox(Window(), GlobalMessageStrings().Text("UNABLEOPENORIG"));
        return;
    }
    // The area the message came from, when it says so; else the first row.
    const std::string origin = parent->Kludge("AREA");
    const TSettings& settings = GlobalSettings();
    int preselect = 0;
    for (size_t i = 0; i < settings.areas.size(); ++i) {
        if (settings.areas[i]->Tag() == origin) {
            preselect = int(i);
            break;
        }
    }
    int chosenRow = 0;
    TEchoArea* target = ChooseArea(preselect, chosenRow);
    if (!target)
        return;
    const TComposeEnv env = ComposeEnvOf(settings, GlobalMessageStrings());
    std::unique_ptr<TEchoMessage> reply =
        ComposeOfferingUtf8(Window(), GroupOf(*target, settings), [&](const TAreaGroup& group, size_t* unmapped) {
            return ReplyFromTemplate(*target, group, *parent, false, kTemplateReplyOther, env, unmapped);
        });
    parent.reset();
    if (!reply) {
        framework::ShowMessageBox(Window(), GlobalMessageStrings().Text("UNABLECREATEMSG"));
        return;
    }
    OpenEditor(m_editorOwner, std::move(reply), target, -1, nullptr,
               FormatText(GlobalMessageStrings().Text("ANSWMESSAGE"), {origin, area->Tag()}));
}

void CMsgCommands::ReplyChain()
{
    TEchoArea* area = CurrentArea();
    const std::vector<int> rows = Rows();
    if (!area || rows.size() != 1)
        return;
    std::unique_ptr<TEchoMessage> message = area->OpenMessage(uint32_t(rows.front()) + 1);
    if (!message) {
        framework::ShowMessageBox(Window(), GlobalMessageStrings().Text("UNABLEOPENMSG"));
        return;
    }
    CChainDialog dialog(area, std::move(message), Window());
    if (dialog.exec() == QDialog::Accepted && dialog.Result() >= 0)
        m_splitter.ShowMessage(dialog.Result(), true);
}

void CMsgCommands::GoTo()
{
    CMsgList* list = m_splitter.MsgList();
    if (!list->Area())
        return;
    const int current = list->FirstSelectedRow();
    CGotoDialog dialog(list->RowCount(), current, Window());
    if (dialog.exec() != QDialog::Accepted || dialog.ChosenRow() == current)
        return;
    list->SelectOnly(dialog.ChosenRow());
}

void CMsgCommands::Delete()
{
    TEchoArea* area = CurrentArea();
    const std::vector<int> rows = Rows();
    if (!area || rows.empty())
        return;
    // The rows as the user chose them: their messages' ids, before the question gives another
    // program time to change the base.
    std::vector<uint32_t> ids;
    ids.reserve(rows.size());
    for (int r : rows)
        ids.push_back(area->UniqueId(uint32_t(r) + 1));
    if (framework::ShowMessageBox(Window(), GlobalMessageStrings().Text("CFRMKILLMSG"),
                                  QMessageBox::Yes | QMessageBox::No, QMessageBox::Question) != QMessageBox::Yes)
        return;
    int failed = 0, selected = 0;
    for (uint32_t id : ids) {
        ++selected;
        if (id == 0 || !area->DeleteById(id))
            ++failed;
    }
    if (failed > 0)
        framework::ShowMessageBox(Window(), FormatText(GlobalMessageStrings().Text("NOTALLKILLED"), {failed, selected}),
                                  QMessageBox::Ok, QMessageBox::Warning, "Lorvanta");
    CMsgList* list = m_splitter.MsgList();
    const int count = int(area->MessageCount());
    list->Model().SetItemCount(count);
    int row = rows.front();
    if (row >= count)
        row = count - 1;
    // Shown as well as selected: the row may be the one selected before, whose message is gone.
    if (row >= 0)
        m_splitter.ShowMessage(row, true);
    else
        list->selectionModel()->clear();
}

TEchoArea* CMsgCommands::ChooseArea(int row, int& chosenRow) const
{
    CEchoSelDialog dialog(false, Window(), {}, row);
    if (dialog.exec() != QDialog::Accepted)
        return nullptr;
    chosenRow = dialog.ChosenRow();
    return dialog.ChosenArea();
}

void CMsgCommands::ShowLastOf(int row)
{
    m_splitter.EchoList()->SelectOnly(row);
    const int last = m_splitter.MsgList()->RowCount() - 1;
    if (last >= 0)
        m_splitter.ShowMessage(last, true);
}

void CMsgCommands::Copy()
{
    TEchoArea* area = CurrentArea();
    const std::vector<int> rows = Rows();
    int targetRow = 0;
    TEchoArea* target = area && !rows.empty() ? ChooseArea(0, targetRow) : nullptr;
    if (!target)
        return;
    const TKludgeDefaults& defaults = GlobalSettings().kludgeDefaults;
    for (int r : rows) {
        std::unique_ptr<TEchoMessage> message = area->OpenMessage(uint32_t(r) + 1);
        if (!message)
            continue;
        // The copy carries header, kludges, body and tail, but neither handle nor number: it is
        // written as a new message of the target, unchanged.
        TEchoMessage copy(*message);
        copy.Save(target, false, defaults);
    }
    ShowLastOf(targetRow);
}

void CMsgCommands::Move()
{
    TEchoArea* area = CurrentArea();
    const std::vector<int> rows = Rows();
    if (!area || rows.empty())
        return;
    std::vector<uint32_t> ids;
    for (int r : rows)
        ids.push_back(area->UniqueId(uint32_t(r) + 1));
    int targetRow = 0;
    TEchoArea* target = ChooseArea(0, targetRow);
    if (!target)
        return;
    const TKludgeDefaults& defaults = GlobalSettings().kludgeDefaults;
    for (uint32_t id : ids) {
        const uint32_t number = area->NumberOfId(id);
        std::unique_ptr<TEchoMessage> message = number ? area->OpenMessage(number) : nullptr;
        if (!message)
            continue;
        TEchoMessage copy(*message);
        message.reset();
        if (copy.Save(target, false, defaults))
            area->DeleteById(id);
    }
    ShowLastOf(targetRow);
}

void CMsgCommands::Forward()
{
    TEchoArea* area = CurrentArea();
    const std::vector<int> rows = Rows();
    int targetRow = 0;
    TEchoArea* target = area && !rows.empty() && m_editorOwner ? ChooseArea(0, targetRow) : nullptr;
    if (!target)
        return;
    const TSettings& settings = GlobalSettings();
    const TComposeEnv env = ComposeEnvOf(settings, GlobalMessageStrings());
    const TAreaGroup group = GroupOf(*target, settings);
    for (int r : rows) {
        std::unique_ptr<TEchoMessage> source = area->OpenMessage(uint32_t(r) + 1);
        if (!source)
            continue;
        std::unique_ptr<TEchoMessage> forward = ForwardFromTemplate(*target, group, *source, env);
        if (!forward)
            continue;
        if (!target->IsEchoBase()) {
            // Netmail goes to one addressee, whom the user has yet to name: the first message
            // opens in an editor and the command ends there.
            CEditFrame* editor = OpenEditor(m_editorOwner, std::move(forward), target, kTemplateForward,
                                            std::move(source), framework::ToAnsi(QStringLiteral("Пересылка сообщение")));
            if (editor) {
                if (editor->isMinimized())
                    editor->showNormal();
                editor->raise();
                editor->activateWindow();
            }
            return;
        }
        forward->Save(target, true, settings.kludgeDefaults);
    }
    ShowLastOf(targetRow);
}

void CMsgCommands::CountRead(int& read, int& unread) const
{
    read = unread = 0;
    TEchoArea* area = CurrentArea();
    if (!area)
        return;
    for (int r : Rows()) {
        if (area->ReadMark(area->ReadHeader(uint32_t(r) + 1)))
            ++read;
        else
            ++unread;
    }
}

void CMsgCommands::MarkRead()
{
    TEchoArea* area = CurrentArea();
    const std::vector<int> rows = Rows();
    if (!area || rows.empty())
        return;
    int read = 0, unread = 0;
    CountRead(read, unread);
    const bool mark = read < unread;
    std::vector<uint32_t> ids;
    for (int r : rows)
        ids.push_back(area->UniqueId(uint32_t(r) + 1));
    for (uint32_t id : ids)
        if (id != 0)
            area->SetReadMarkById(id, mark);
    CMsgList* list = m_splitter.MsgList();
    for (int r : rows)
        list->Model().InvalidateRow(r);
}
