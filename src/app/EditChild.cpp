// The inside of an editor window.

#include "app/EditChild.h"

#include <QApplication>
#include <QPushButton>
#include <QResizeEvent>
#include <vector>

#include "app/EchoSelDialog.h"
#include "app/EditFrame.h"
#include "app/EditorOwner.h"
#include "app/KeyEdit.h"
#include "app/MsgHeaderBar.h"
#include "app/Spelling.h"
#include "charset/Charsets.h"
#include "charset/CodePages.h"
#include "charset/Recode.h"
#include "compose/ComposeSettings.h"
#include "compose/OutgoingCharset.h"
#include "compose/TemplateEngine.h"
#include "config/AreaGroups.h"
#include "config/Settings.h"
#include "config/TextFormat.h"
#include "framework/MessageBox.h"
#include "model/EchoArea.h"
#include "model/EchoMessage.h"
#include "textview/EditWnd.h"
#include "textview/SearchDialogs.h"  // EditWnd.h keeps QPointers to these dialogs

namespace {

constexpr int kEditorId = 10;

// The lines of a buffer, each without its line end.
std::vector<std::string> BufferLines(const CTextBuffer& buffer)
{
    std::vector<std::string> lines;
    lines.reserve(size_t(buffer.GetLineCount()));
    for (int i = 0; i < buffer.GetLineCount(); ++i)
        lines.emplace_back(buffer.LineText(i), size_t(buffer.GetLineLength(i)));
    return lines;
}

}  // namespace

std::string BodyFromBuffer(const CTextBuffer& buffer, bool useDos, int set, size_t* unmapped)
{
    std::string text;
    const int count = buffer.GetLineCount();
    for (int i = 0; i < count; ++i) {
        const int length = buffer.GetLineLength(i);
        if (i == count - 1 && length == 0)
            break;
        text.append(buffer.LineText(i), size_t(length));
        text += '\r';
    }
    const int from = buffer.IsUtf8() ? charset::kUtf8 : useDos ? charset::kCp866 : charset::kCp1251;
    if (set == charset::kCp866 && from != charset::kUtf8)
        text = charset::ReplaceCyrillicEn(std::move(text), useDos);
    text = charset::ConvertText(text, from, set, unmapped);
    // The letter may also come from UTF-8 text, which holds it as itself.
    return set == charset::kCp866 && from == charset::kUtf8 ? charset::ReplaceCyrillicEn(std::move(text), true) : text;
}

CEditChild::CEditChild(IEditorOwner* owner, std::unique_ptr<TEchoMessage> message, TEchoArea* area,
                       int templateIndex, std::unique_ptr<TEchoMessage> source, QWidget* parent)
    : QWidget(parent),
      m_templatePending(templateIndex >= 0 && message->number == 0),
      m_number(message->number),
      m_templateIndex(templateIndex),
      m_area(area),
      m_message(std::move(message)),
      m_source(std::move(source)),
      m_owner(owner)
{
    setObjectName(QStringLiteral("id59648"));
    // The editor keeps the message for as long as the user writes; an open handle would hold the
    // base's message the whole time, so it is let go here and taken again at saving.
    for (TEchoMessage* m : {m_message.get(), m_source.get()}) {
        if (m && m->handle) {
            MbCloseMessage(m->handle);
            m->handle = nullptr;
        }
    }
    if (m_number != 0 && m_area && m_area->Base())
        m_messageId = MbNumberToId(m_area->Base(), m_number);
    const TSettings& settings = GlobalSettings();
    setFont(QApplication::font());

    m_header = new CMsgHeaderBar(this);
    m_header->SetAutoAka(settings.editor.autoAka);
    m_header->Fill(m_message.get(), m_area && m_area->IsNetmail(), settings.names, settings.addresses);

    m_editor = new CEditWnd(settings.editor, settings.editColors, this);
    m_editor->setObjectName(QStringLiteral("id%1").arg(kEditorId));
    m_editor->setFocusPolicy(Qt::StrongFocus);
    m_editor->AttachBuffer(&m_buffer);
    AttachSpelling(*m_editor, m_area);
    m_header->SetTabTarget(m_editor);
    setTabOrder(m_header->Subject(), m_editor);
    connect(m_editor, &CEditWnd::focusGained, this, [this] {
        if (m_templatePending)
            RerunTemplate();
    });

    m_ok = new QPushButton(QStringLiteral("OK"), this);
    m_ok->setObjectName(QStringLiteral("id1"));
    m_cancel = new QPushButton(QStringLiteral("Отмена"), this);
    m_cancel->setObjectName(QStringLiteral("id2"));
    m_ok->setAutoDefault(false);
    m_cancel->setAutoDefault(false);
    connect(m_ok, &QPushButton::clicked, this, [this] { emit command(editcmd::kSave); });
    connect(m_cancel, &QPushButton::clicked, this, [this] { emit command(editcmd::kExit); });

    FillText();
}

CEditChild::~CEditChild()
{
    m_editor->DetachBuffer();
}

void CEditChild::FillText()
{
    charset::TViewerSource source;
    source.body = m_message->body;
    // The body in its own set: in the editor's code page when that holds it, else as UTF-8 (a
    // UTF-8 message always), so that the editor shows and keeps every character.
    charset::TViewerDisplay shown = charset::ViewerDisplay(source, m_message->textSet, GlobalSettings().editor.useDos, true);
    m_buffer.SetUtf8(shown.set == charset::kUtf8);
    std::string text = std::move(shown.text);
    // The buffer takes terminated text; a NUL inside a damaged message would cut it short.
    for (char& c : text)
        if (c == '\0')
            c = ' ';
    m_editor->SetText(text);
    m_editor->viewport()->update();
}

void CEditChild::FocusFirstEmpty()
{
    if (QWidget* empty = m_header->FirstEmptyField())
        empty->setFocus(Qt::OtherFocusReason);
    else
        m_editor->setFocus(Qt::OtherFocusReason);
}

void CEditChild::RerunTemplate()
{
    m_templatePending = false;
    if (!m_area)
        return;
    const TSettings& settings = GlobalSettings();
    m_header->Store(CMsgHeaderBar::AddressCheck::KeepUnparsed);
    const TComposeEnv env = ComposeEnvOf(settings, GlobalMessageStrings());
    // The template runs in the message's set, over the source seen in it.
    const int set = m_message->textSet;
    const std::unique_ptr<TEchoMessage> source = m_source ? SourceInCharset(*m_source, env, set) : nullptr;
    ApplyTemplate(*m_message, GroupInCharset(GroupOf(*m_area, settings), set), m_templateIndex, source.get(), env);
    // The template's commands may have changed the header; show what will be saved.
    const bool headerModified = m_header->IsModified();
    m_header->Fill(m_message.get(), m_area->IsNetmail(), settings.names, settings.addresses);
    m_header->SetModified(headerModified);
    FillText();
}

bool CEditChild::IsModified() const { return m_buffer.IsModified() || m_header->IsModified(); }

void CEditChild::SetArea(TEchoArea* area)
{
    m_area = area;
    m_message->area = area;
}

bool CEditChild::Save()
{
    const TSettings& settings = GlobalSettings();
    QWidget* frame = window();
    if (m_header->Store(CMsgHeaderBar::AddressCheck::Require) == CMsgHeaderBar::StoreResult::BadAddress) {
        framework::ShowMessageBox(frame, GlobalMessageStrings().Text("BADADDRS"));
        return false;
    }
    if (m_message->number != 0 && m_area && m_area->Base() && m_messageId != 0) {
        // The tosser may have purged or renumbered the area while the user wrote: the message is
        // found again by its id, and one that is gone is saved as a new one instead of over
        // whatever message now has its old number.
        m_message->number = MbIdToNumber(m_area->Base(), m_messageId, kIdExact);
    }
    if (m_message->number != 0 && m_area) {
        const MbHeader stored = m_area->ReadHeader(m_message->number);
        if (stored.attributes & kAttrSnt) {
            if (framework::ShowMessageBox(frame, GlobalMessageStrings().Text("CFRMRPTSEND"),
                                          QMessageBox::Yes | QMessageBox::No,
                                          QMessageBox::Question) != QMessageBox::Yes)
                return false;
            m_message->header.attributes &= ~(kAttrSnt | kAttrScn);
        }
    }
    size_t unmapped = 0;
    std::string body = BodyFromBuffer(m_buffer, settings.editor.useDos, m_message->textSet, &unmapped);
    if (unmapped > 0 && m_message->textSet == charset::kCp866) {
        // Characters CP866 cannot hold are never dropped unasked: the message may go as UTF-8.
        const std::string text = FormatText(GlobalMessageStrings().Text("CHARSLOST"), {unmapped});
        const int answer = framework::ShowMessageBox(frame, text, QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel,
                                                     QMessageBox::Question);
        if (answer == QMessageBox::Cancel)
            return false;
        if (answer == QMessageBox::Yes) {
            m_message->textSet = charset::kUtf8;
            m_message->SetKludge("CHRS", charset::ChrsKludgeValue(charset::kUtf8));
            m_header->Store(CMsgHeaderBar::AddressCheck::Require);
            body = BodyFromBuffer(m_buffer, settings.editor.useDos, charset::kUtf8);
        }
    }
    m_message->body = std::move(body);
    m_message->UpdateOriginAddress();
    const bool saved = m_owner->SaveEditedMessage(*m_message, m_area, m_sendAlso, frame);
    // The window is about to go; its message holds nothing open in a base meanwhile.
    if (m_message->handle) {
        MbCloseMessage(m_message->handle);
        m_message->handle = nullptr;
    }
    return saved;
}

void CEditChild::ChooseSendAlso()
{
    // The chooser ticks rows; the areas may have been sorted anew since the last time, so the
    // ticks are laid out in today's row order first.
    const TSettings& settings = GlobalSettings();
    TAreaTicks rows;
    int row = 0;
    for (size_t i = 0; i < settings.areas.size(); ++i) {
        TEchoArea* area = settings.areas[i].get();
        bool ticked = false;
        for (const auto& [tick, a] : m_sendAlso)
            ticked = ticked || (tick && a == area);
        rows.emplace_back(ticked, area);
        if (area == m_area)
            row = int(i);
    }
    CEchoSelDialog chooser(true, window(), rows, row);
    chooser.exec();
    m_sendAlso = chooser.List()->Model().Ticks();
}

void CEditChild::ApplyEditorSettings()
{
    const TEditorSettings& editor = GlobalSettings().editor;
    const bool wasDos = m_editor->UseDos();
    // New settings start the view afresh; the writer keeps their place in the text.
    const TextPos caret = m_editor->CaretPosition();
    const int top = m_editor->TopLine();
    // UTF-8 text is the same whichever code page the editor shows single-byte text in.
    if (wasDos != editor.useDos && !m_buffer.IsUtf8()) {
        // The text is in the code page it was shown in; carry it over into the new one.
        const bool modified = m_buffer.IsModified();
        const std::string text =
            charset::RecodeEditorText(BufferLines(m_buffer), wasDos ? charset::kCp866 : charset::kCp1251, editor.useDos);
        m_editor->ApplyEditorSettings(editor);
        m_editor->SetText(text);
        m_buffer.SetModified(modified);
    } else {
        m_editor->ApplyEditorSettings(editor);
    }
    m_editor->ScrollTopToLine(top);
    m_editor->MoveCaretTo(caret);
    m_editor->SetColours(GlobalSettings().editColors);
    m_header->SetAutoAka(editor.autoAka);
    m_editor->viewport()->update();
}

void CEditChild::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    const int w = width();
    const int h = height();
    const int headerHeight = m_header->sizeHint().height();
    m_header->setGeometry(0, 0, w, headerHeight);
    m_editor->setGeometry(0, headerHeight, w, std::max(0, h - 30 - headerHeight));
    const int x = (w - 160) / 2;
    m_ok->setGeometry(x, h - 27, 75, 25);
    m_cancel->setGeometry(x + 85, h - 27, 75, 25);
}
