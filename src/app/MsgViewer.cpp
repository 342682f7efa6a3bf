// The viewer's header and text.

#include "app/MsgViewer.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>
#include <cstdio>

#include "charset/Charsets.h"
#include "charset/CodePages.h"
#include "charset/Recode.h"
#include "config/Settings.h"
#include "framework/WidgetText.h"
#include "model/EchoArea.h"
#include "model/EchoMessage.h"
#include "app/MsgListCells.h"
#include "textview/TextWnd.h"

namespace {

std::string WithAddress(const std::string& name, const TFidoAddr& a)
{
    char text[64];
    std::snprintf(text, sizeof text, " (%d:%d/%d.%d)", a.zone, a.net, a.node, a.point);
    return name + text;
}

QString Shown(const std::string& stored, int set) { return framework::FromCodePage(stored, set); }

// Shown in place of a text the base could not give.
constexpr const char* kTextMissing =
    "[Текста этого сообщения нет в базе: файл текстов отсутствует или обрезан.]\r";

QLineEdit* AddField(QGridLayout* grid, int row, int column, const QString& label, const QString& name,
                    QWidget* parent, int span = 1)
{
    auto* edit = new QLineEdit(parent);
    edit->setReadOnly(true);
    edit->setObjectName(name);
    auto* caption = new QLabel(label, parent);
    caption->setBuddy(edit);
    grid->addWidget(caption, row, column);
    grid->addWidget(edit, row, column + 1, 1, span);
    return edit;
}

QString IdName(int id) { return QStringLiteral("id%1").arg(id); }

}  // namespace

CMsgViewDialog::CMsgViewDialog(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("id294"));
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(4, 4, 4, 4);
    grid->setVerticalSpacing(2);
    m_from = AddField(grid, 0, 0, QStringLiteral("От:"), IdName(1002), this);
    m_written = AddField(grid, 0, 2, QStringLiteral("Написано:"), QStringLiteral("viewerWritten"), this);
    m_to = AddField(grid, 1, 0, QStringLiteral("Кому:"), IdName(1005), this);
    m_attributes = AddField(grid, 1, 2, QStringLiteral("Атрибуты:"), QStringLiteral("viewerAttributes"), this);
    m_subject = AddField(grid, 2, 0, QStringLiteral("Тема:"), IdName(1104), this, 3);
    grid->setColumnStretch(1, 3);
    grid->setColumnStretch(3, 1);
    m_written->setMinimumWidth(m_written->fontMetrics().horizontalAdvance(QStringLiteral("00.00.0000 00:00:00")) + 12);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void CMsgViewDialog::SetDetails(const QString& written, const QString& attributes)
{
    m_written->setText(written);
    m_attributes->setText(attributes);
    m_written->setCursorPosition(0);
    m_attributes->setCursorPosition(0);
}

void CMsgViewDialog::SetFields(const QString& from, const QString& to, const QString& subject)
{
    m_from->setText(from);
    m_to->setText(to);
    m_subject->setText(subject);
    for (QLineEdit* edit : {m_from, m_to, m_subject})
        edit->setCursorPosition(0);
}

std::optional<uint16_t> CMsgViewDialog::TranslateKey(uint16_t vk, uint16_t mods, const QWidget*) const
{
    return MatchNavigationKeys(vk, mods);
}

CMsgViewer::CMsgViewer(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("msgViewer"));
    m_header = new CMsgViewDialog(this);
    m_buffer.ResetToEmpty();
    m_buffer.SetReadOnly(true);
    const TSettings& settings = GlobalSettings();
    m_text = new CTextWnd(settings.editor, settings.editColors, this);
    m_text->setObjectName(QStringLiteral("viewerText"));
    m_text->AttachBuffer(&m_buffer);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_header);
    layout->addWidget(m_text, 1);
}

CMsgViewer::~CMsgViewer()
{
    m_text->DetachBuffer();
}

void CMsgViewer::ShowMessage(const TEchoMessage* message, bool showKludges, bool showHidden)
{
    std::string text;
    bool utf8 = false;
    const void* area = message ? static_cast<const void*>(message->area) : nullptr;
    const uint32_t number = message ? message->number : 0;
    if (area != m_shownArea || number != m_shownNumber || !message)
        m_chosenSet = -1;
    m_shownArea = area;
    m_shownNumber = number;
    if (!message) {
        m_header->SetFields({}, {}, {});
        m_header->SetDetails({}, {});
    } else {
        const TSettings& settings = GlobalSettings();
        const int set = m_chosenSet >= 0 ? m_chosenSet
                                         : message->ReadingCharset(settings.charsetKludges,
                                                                   charset::NormalizeCharset(settings.charset));
        m_shownSet = set;
        // The header fields are stored text: CP866 unless the message says otherwise or its set
        // was chosen by hand.
        const int headerSet = m_chosenSet >= 0 ? m_chosenSet
                                               : message->ReadingCharset(settings.charsetKludges, charset::kCp866);
        const MbHeader& h = message->header;
        const std::string from = WithAddress(HeaderFieldText(h.fromName), h.origAddr);
        const bool echo = message->area && message->area->IsEchoBase();
        const std::string to = echo ? HeaderFieldText(h.toName) : WithAddress(HeaderFieldText(h.toName), h.destAddr);
        m_header->SetFields(Shown(from, headerSet), Shown(to, headerSet), Shown(HeaderFieldText(h.subject), headerSet));
        std::string attributes = MbAttributeText(h.attributes);
        while (!attributes.empty() && attributes.back() == ' ')
            attributes.pop_back();
        m_header->SetDetails(QString::fromLatin1(StampCellText(h.written)), QString::fromLatin1(attributes));

        const std::string kludges = message->KludgeText();
        charset::TViewerSource source;
        source.kludges = kludges;
        source.body = message->body;
        source.tail = message->tail;
        source.showKludges = showKludges;
        source.showHidden = showHidden;
        const bool useDos = settings.editor.useDos;
        charset::TViewerDisplay shown = charset::ViewerDisplay(source, set, useDos, settings.charsetKludges);
        if (message->textMissing) {
            // The base kept the header but not the text: say so where the text would stand,
            // between the kludge lines and the hidden ones.
            source.showHidden = false;
            shown = charset::ViewerDisplay(source, set, useDos, settings.charsetKludges);
            charset::TViewerSource rest;
            rest.tail = message->tail;
            rest.showHidden = showHidden;
            const charset::TViewerDisplay after = charset::ViewerDisplay(rest, set, useDos, settings.charsetKludges);
            const bool anyUtf8 = shown.set == charset::kUtf8 || after.set == charset::kUtf8;
            auto in = [anyUtf8](const charset::TViewerDisplay& d) {
                return anyUtf8 ? charset::ConvertText(d.text, d.set, charset::kUtf8) : d.text;
            };
            const int display = useDos ? charset::kCp866 : charset::kCp1251;
            shown.text = in(shown) + (anyUtf8 ? std::string(kTextMissing) : charset::FromUtf8(kTextMissing, display)) + in(after);
            shown.set = anyUtf8 ? charset::kUtf8 : display;
        }
        text = std::move(shown.text);
        utf8 = shown.set == charset::kUtf8;
        // The buffer takes terminated text; a NUL inside a damaged message would cut it short.
        // A kludge line's ^A has no glyph: it shows as "@", the way FidoNet readers show it
        // (the message itself keeps its bytes).
        for (char& c : text) {
            if (c == '\0')
                c = ' ';
            else if (c == '\x01')
                c = '@';
        }
    }
    m_buffer.SetUtf8(utf8);
    m_buffer.SetReadOnly(false);
    m_buffer.ResetToEmpty();
    if (!text.empty()) {
        int endLine = 0;
        int endChar = 0;
        m_buffer.InsertText(nullptr, 0, 0, text.c_str(), endLine, endChar);
    }
    m_buffer.ClearUndo();
    m_buffer.SetModified(false);
    m_buffer.SetReadOnly(true);
    m_text->RecalcLayout();
    m_text->MoveCaretTo(TextPos(0, 0));
    m_text->ScrollTopToRow(0);
    m_text->viewport()->update();
}

std::string CMsgViewer::Text() const
{
    std::string out;
    const int last = m_buffer.GetLineCount() - 1;
    if (last >= 0)
        m_buffer.GetText(0, 0, last, m_buffer.GetLineLength(last), out, "\r\n");
    return out;
}

void CMsgViewer::ApplyEditorSettings()
{
    const TSettings& settings = GlobalSettings();
    m_text->ApplyEditorSettings(settings.editor);
    m_text->SetColours(settings.editColors);
    m_text->viewport()->update();
}

bool CMsgViewer::OnCommand(unsigned id)
{
    const int codePage = charset::CharsetOfCommand(id);
    if (codePage < 0)
        return false;
    GlobalSettings().charset = codePage;
    // Chosen by hand, the set holds for the message shown even over its kludge.
    m_chosenSet = codePage;
    emit codePageChanged();
    m_text->RecalcLayout();
    m_text->viewport()->update();
    return true;
}

bool CMsgViewer::OnUpdateCommand(framework::TCmdUI& ui)
{
    const int codePage = charset::CharsetOfCommand(ui.id);
    if (codePage < 0)
        return false;
    ui.enabled = true;
    // The radio mark shows the set the shown message is read in.
    ui.SetRadio((m_shownArea ? m_shownSet : charset::NormalizeCharset(GlobalSettings().charset)) == codePage);
    return true;
}
