// Opening editors from the main window and saving what they wrote.

#include "app/MessageCommands.h"

#include <QMessageBox>
#include <algorithm>
#include <cstring>
#include <memory>

#include "app/CharsetOffer.h"
#include "app/ChildSplitter.h"
#include "app/ChildWnd.h"
#include "app/CommandIds.h"
#include "app/EchoList.h"
#include "app/EditFrame.h"
#include "app/MainFrame.h"
#include "app/MsgList.h"
#include "compose/ComposeSettings.h"
#include "compose/MessageFactory.h"
#include "charset/Recode.h"
#include "config/AreaGroups.h"
#include "config/Settings.h"
#include "config/TextFormat.h"
#include "framework/MessageBox.h"
#include "framework/WidgetText.h"
#include "model/EchoArea.h"
#include "model/EchoMessage.h"

namespace {

const std::string& Text(std::string_view key) { return GlobalMessageStrings().Text(key); }

int AreaIndex(const TEchoArea* area)
{
    const TSettings& settings = GlobalSettings();
    for (size_t i = 0; i < settings.areas.size(); ++i)
        if (settings.areas[i].get() == area)
            return int(i);
    return -1;
}

// The message box of a failed write: the program's text, then what the base said.
std::string WriteFailureText(std::string_view key, const TEchoArea& area, uint16_t error, int sysError)
{
    std::string text = Text(key);
    const std::string reason = BaseErrorText(error, sysError);
    if (!reason.empty()) {
        if (!text.empty())
            text += "\n\n";
        text += area.Tag() + ": " + framework::ToAnsi(QString::fromUtf8(reason));
    }
    return text;
}

std::string BaseErrorWords(uint16_t code)
{
    switch (code) {
    case MB_OK: return {};
    case MB_EBADHANDLE: return "база не открыта";
    case MB_EDAMAGED: return "файлы базы повреждены или не читаются";
    case MB_ENOMEM: return "не хватает памяти";
    case MB_EWRITE: return "ошибка записи в файлы базы (нет места или нет прав на запись)";
    case MB_ENOTFOUND: return "база или сообщение не найдены";
    case MB_EBADARG: return "неверные данные сообщения";
    case MB_EOPENMSGS: return "в базе открыты сообщения";
    case MB_ENOLOCK: return "база не заблокирована для записи";
    case MB_ELOCKED: return "база заблокирована другой программой (тоссером), попробуйте позже";
    case MB_EMODE: return "сообщение открыто не для записи";
    case MB_EDELETED: return "сообщение удалено";
    case MB_ETOOLONG: return "текст длиннее отведённого места";
    case MB_ENOTEXT: return "текст сообщения в базе утерян";
    case MB_EREADONLY: return "база открыта только для чтения: её файлы не даны на запись";
    default: return "ошибка базы " + std::to_string(code);
    }
}

}  // namespace

std::string BaseErrorText(uint16_t code, int sysError)
{
    std::string text = BaseErrorWords(code);
    if (code != MB_OK && sysError != 0)
        text += std::string(": ") + std::strerror(sysError);
    return text;
}

bool CMessageCommands::OnCommand(unsigned id)
{
    if (id == cmd::kNewMessage) {
        NewMessage(kTemplateNew);
        return true;
    }
    if (id > cmd::kTemplateFirst + kTemplateConfirm && id <= cmd::kTemplateLast) {
        const int index = int(id - cmd::kTemplateFirst);
        if (size_t(index) < GlobalSettings().templates.size())
            NewMessage(index);
        return true;
    }
    if (id == cmd::kReply) {
        Reply();
        return true;
    }
    return false;
}

bool CMessageCommands::OnUpdateCommand(framework::TCmdUI& ui)
{
    CMsgList* list = m_frame.ChildWnd()->Splitter()->MsgList();
    const bool current = list->Area() != nullptr;
    if (ui.id == cmd::kNewMessage || (ui.id > cmd::kTemplateFirst + kTemplateConfirm && ui.id <= cmd::kTemplateLast)) {
        ui.enabled = current;
        return true;
    }
    if (ui.id == cmd::kReply) {
        ui.enabled = current && list->SelectedRows().size() == 1;
        return true;
    }
    return false;
}

void CMessageCommands::NewMessage(int templateIndex)
{
    TEchoArea* area = m_frame.ChildWnd()->Splitter()->MsgList()->Area();
    if (!area)
        return;
    const TSettings& settings = GlobalSettings();
    const TComposeEnv env = ComposeEnvOf(settings, GlobalMessageStrings());
    std::unique_ptr<TEchoMessage> message = NewMessageFromTemplate(*area, GroupOf(*area, settings), templateIndex, env);
    if (!message) {
        framework::ShowMessageBox(&m_frame, Text("UNABLECREATEMSG"));
        return;
    }
    OpenEditor(this, std::move(message), area, templateIndex, nullptr, FormatText(Text("NEWMESSAGE"), {area->Tag()}));
}

void CMessageCommands::Reply()
{
    CMsgList* list = m_frame.ChildWnd()->Splitter()->MsgList();
    TEchoArea* area = list->Area();
    const int row = list->FirstSelectedRow();
    if (!area || row < 0)
        return;
    std::unique_ptr<TEchoMessage> parent = area->OpenMessage(uint32_t(row) + 1);
    if (!parent) {
        framework::ShowMessageBox(&m_frame, Text("UNABLEOPENORIG"));
        return;
    }
    const TSettings& settings = GlobalSettings();
    const TComposeEnv env = ComposeEnvOf(settings, GlobalMessageStrings());
    std::unique_ptr<TEchoMessage> reply =
        ComposeOfferingUtf8(&m_frame, GroupOf(*area, settings), [&](const TAreaGroup& group, size_t* unmapped) {
            return ReplyFromTemplate(*area, group, *parent, true, kTemplateReply, env, unmapped);
        });
    parent.reset();
    if (!reply) {
        framework::ShowMessageBox(&m_frame, Text("UNABLECREATEMSG"));
        return;
    }
    OpenEditor(this, std::move(reply), area, -1, nullptr, FormatText(Text("ANSWMESSAGE"), {area->Tag()}));
}

void CMessageCommands::OpenInEditor(int row)
{
    TEchoArea* area = m_frame.ChildWnd()->Splitter()->MsgList()->Area();
    if (!area || row < 0)
        return;
    const uint32_t number = uint32_t(row) + 1;
    if (auto* open = static_cast<CEditFrame*>(area->FindWindow(int(number)))) {
        if (open->isMinimized())
            open->showNormal();
        open->raise();
        open->activateWindow();
        return;
    }
    std::unique_ptr<TEchoMessage> message = area->OpenMessage(number);
    if (!message) {
        framework::ShowMessageBox(&m_frame, Text("UNABLEOPENMSG"));
        return;
    }
    const std::vector<std::string>& names = GlobalSettings().names;
    const std::string from = HeaderFieldText(message->header.fromName);
    if (std::find(names.begin(), names.end(), from) == names.end() &&
        framework::ShowMessageBox(&m_frame, Text("NOTOURMSG"), QMessageBox::Yes | QMessageBox::No,
                                  QMessageBox::Question) != QMessageBox::Yes)
        return;
    OpenEditor(this, std::move(message), area, -1, nullptr, FormatText(Text("EDITMESSAGE"), {area->Tag()}));
}

bool CMessageCommands::SaveEditedMessage(TEchoMessage& m, TEchoArea* a, const TAreaTicks& sendAlso, QWidget* editor)
{
    const TSettings& settings = GlobalSettings();
    const int row = AreaIndex(a);
    if (!a || row < 0) {
        framework::ShowMessageBox(editor, Text("UNABLECHMSG"));
        return false;
    }
    std::vector<TEchoArea*> others;
    for (const auto& [ticked, b] : sendAlso)
        if (ticked && b && b != a && AreaIndex(b) >= 0)
            others.push_back(b);
    if (!others.empty()) {
        std::string note = FormatText(Text("ORIGCROSSPOST"), {a->Tag()});
        for (TEchoArea* b : others)
            note += FormatText(Text("CROSSPOST"), {b->Tag()});
        m.body = charset::CharToOem(note) + m.body;
    }
    if (!m.Save(a, true, settings.kludgeDefaults)) {
        framework::ShowMessageBox(editor, WriteFailureText("UNABLECHMSG", *a, MbLastError, MbLastSysError), QMessageBox::Ok,
                                  QMessageBox::Warning);
        return false;
    }

    CChildSplitter* splitter = m_frame.ChildWnd()->Splitter();
    if (splitter->EchoList()->SelectedRow() != row)
        splitter->EchoList()->SelectOnly(row);
    splitter->MsgList()->Model().SetItemCount(int(a->MessageCount()));
    const uint32_t number = m.number ? m.number : a->MessageCount();
    splitter->ShowMessage(int(number) - 1, true);

    std::string failed;
    for (TEchoArea* b : others) {
        // A copy is a message of its own in its area: its own number, address and MSGID. The
        // links to the original's parent and replies name messages of the first area only.
        m.number = 0;
        m.header.origAddr = b->Address();
        m.SetKludge("MSGID", MsgIdValue(b->Address()));
        m.UpdateOriginAddress();
        m.header.replyTo = 0;
        std::fill(std::begin(m.header.replies), std::end(m.header.replies), 0u);
        if (b->IsEchoBase()) {
            if (!m.Save(b, true, settings.kludgeDefaults))
                failed += (failed.empty() ? "" : ", ") + b->Tag();
        } else if (!b->Base()) {
            framework::ShowMessageBox(editor, Text("UNABLECREATEMSG"));
        } else {
            auto copy = std::make_unique<TEchoMessage>(m);
            copy->area = b;
            OpenEditor(this, std::move(copy), b, -1, nullptr, FormatText(Text("NEWMESSAGE"), {b->Tag()}));
        }
    }
    if (!failed.empty())
        framework::ShowMessageBox(&m_frame, FormatText(Text("BADSENDALSO"), {failed}));
    return true;
}
