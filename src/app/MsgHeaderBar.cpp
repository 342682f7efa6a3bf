// The editor's header.

#include "app/MsgHeaderBar.h"

#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QValidator>
#include <algorithm>
#include <span>

#include "app/AttrsDialog.h"
#include "app/KeyEdit.h"
#include "charset/Charsets.h"
#include "charset/CodePages.h"
#include "compose/TemplateEngine.h"
#include "config/KeyBindingTables.h"
#include "config/Settings.h"
#include "framework/WidgetText.h"
#include "model/EchoMessage.h"
#include "msgbase/Control.h"
#include "platform/Ascii.h"

namespace {

constexpr int kAddressChars = 63;

// Accepts only characters the stored code page has, and not more of them than the header keeps.
class CStoredTextValidator : public QValidator {
public:
    CStoredTextValidator(int maxBytes, const CMsgHeaderBar* bar, QObject* parent)
        : QValidator(parent), m_maxBytes(maxBytes), m_bar(bar)
    {
    }

    State validate(QString& input, int&) const override
    {
        const QList<uint> chars = input.toUcs4();
        if (m_bar->TextSet() == charset::kUtf8) {
            // Any character, as long as its bytes fit the field.
            for (uint ch : chars)
                if (ch < 32)
                    return Invalid;
            return input.toUtf8().size() > m_maxBytes ? Invalid : Acceptable;
        }
        if (chars.size() > m_maxBytes)
            return Invalid;
        for (uint ch : chars)
            if (ch < 32 || !charset::UnicodeToByte(char32_t(ch), charset::kCp866))
                return Invalid;
        return Acceptable;
    }

private:
    int m_maxBytes;
    const CMsgHeaderBar* m_bar;
};

// The fields are CP866 or, in a UTF-8 message, UTF-8 (TextSet).
QString Shown(const std::string& stored, int set = charset::kCp866) { return framework::FromCodePage(stored, set); }

std::string Stored(const QString& text, int set) { return framework::ToCodePage(text, set); }

QString AddressText(const TFidoAddr& a) { return QString::fromStdString(FormatAddress(a)); }

// One number of an address: digits only, at most 65535.
bool TakeNumber(std::string_view& text, uint16_t& value)
{
    size_t i = 0;
    unsigned long v = 0;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
        v = v * 10 + unsigned(text[i] - '0');
        if (v > 65535)
            return false;
        ++i;
    }
    if (i == 0)
        return false;
    value = uint16_t(v);
    text.remove_prefix(i);
    return true;
}

bool TakeChar(std::string_view& text, char c)
{
    if (text.empty() || text.front() != c)
        return false;
    text.remove_prefix(1);
    return true;
}

}  // namespace

bool ParseTypedAddress(std::string_view text, TFidoAddr& address)
{
    text = text.substr(0, kAddressChars);
    while (!text.empty() && platform::IsSpaceOrTab(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && platform::IsSpaceOrTab(text.back()))
        text.remove_suffix(1);
    TFidoAddr a;
    if (!TakeNumber(text, a.zone) || !TakeChar(text, ':') || !TakeNumber(text, a.net) || !TakeChar(text, '/') ||
        !TakeNumber(text, a.node))
        return false;
    if (TakeChar(text, '.') && !TakeNumber(text, a.point))
        return false;
    if (!text.empty())
        return false;
    address = a;
    return true;
}

std::optional<uint16_t> MatchEditorKeys(uint16_t vk, uint16_t mods)
{
    const auto& keys = GlobalSettings().keys;
    return DispatchKey(vk, mods, std::span<const TKeyBinding>(keys.data() + kEditorKeysFirst, kEditorKeyCount));
}

CMsgHeaderBar::CMsgHeaderBar(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("id103"));
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(6, 6, 6, 4);
    grid->setVerticalSpacing(3);

    m_fromName = new QComboBox(this);
    m_fromName->setObjectName(QStringLiteral("id1002"));
    m_fromName->setEditable(true);
    m_fromName->setInsertPolicy(QComboBox::NoInsert);
    m_fromAddr = new QComboBox(this);
    m_fromAddr->setObjectName(QStringLiteral("id1003"));
    m_fromAddr->setEditable(true);
    m_fromAddr->setInsertPolicy(QComboBox::NoInsert);
    m_toName = new QLineEdit(this);
    m_toName->setObjectName(QStringLiteral("id1005"));
    m_toAddr = new QLineEdit(this);
    m_toAddr->setObjectName(QStringLiteral("id1008"));
    m_subject = new CKeyEdit(this);
    m_subject->setObjectName(QStringLiteral("id1104"));
    m_attrButton = new QPushButton(QStringLiteral("···"), this);
    m_attrButton->setObjectName(QStringLiteral("id1109"));
    m_attrButton->setFocusPolicy(Qt::TabFocus);
    m_attrNames = new QLabel(this);
    m_attrNames->setObjectName(QStringLiteral("id1010"));
    m_subjectLabel = new QLabel(QStringLiteral("Тема:"), this);
    m_subjectLabel->setObjectName(QStringLiteral("id1194"));
    m_subjectLabel->setBuddy(m_subject);

    SetUpField(m_fromName->lineEdit(), int(sizeof(MbHeader::fromName)) - 1);
    SetUpField(m_fromAddr->lineEdit(), kAddressChars);
    SetUpField(m_toName, int(sizeof(MbHeader::toName)) - 1);
    SetUpField(m_toAddr, kAddressChars);
    SetUpField(m_subject, int(sizeof(MbHeader::subject)) - 1);

    auto* fromLabel = new QLabel(QStringLiteral("От:"), this);
    fromLabel->setBuddy(m_fromName);
    auto* toLabel = new QLabel(QStringLiteral("Кому:"), this);
    toLabel->setBuddy(m_toName);
    grid->addWidget(fromLabel, 0, 0);
    grid->addWidget(m_fromName, 0, 1);
    grid->addWidget(m_fromAddr, 0, 2);
    grid->addWidget(toLabel, 1, 0);
    grid->addWidget(m_toName, 1, 1);
    grid->addWidget(m_toAddr, 1, 2);
    grid->addWidget(m_subjectLabel, 2, 0);
    grid->addWidget(m_subject, 2, 1, 1, 2);
    auto* attrRow = new QHBoxLayout;
    attrRow->addWidget(m_attrNames, 1);
    attrRow->addWidget(m_attrButton);
    m_attrButton->setFixedWidth(m_attrButton->fontMetrics().horizontalAdvance(QStringLiteral("····")) + 16);
    grid->addLayout(attrRow, 3, 1, 1, 2);
    grid->setColumnStretch(1, 3);
    grid->setColumnStretch(2, 2);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);

    // Only the user's own changes count; filling the fields does not.
    auto changed = [this] { m_modified = true; };
    connect(m_fromName->lineEdit(), &QLineEdit::textEdited, this, changed);
    connect(m_fromName, &QComboBox::activated, this, changed);
    connect(m_fromAddr->lineEdit(), &QLineEdit::textEdited, this, changed);
    connect(m_fromAddr, &QComboBox::activated, this, changed);
    connect(m_toName, &QLineEdit::textEdited, this, changed);
    connect(m_toAddr, &QLineEdit::textEdited, this, changed);
    connect(m_subject, &QLineEdit::textEdited, this, changed);
    connect(m_attrButton, &QPushButton::clicked, this, &CMsgHeaderBar::EditAttributes);
    for (QWidget* field : {static_cast<QWidget*>(m_fromName->lineEdit()), static_cast<QWidget*>(m_fromAddr->lineEdit()),
                           static_cast<QWidget*>(m_toName), static_cast<QWidget*>(m_toAddr),
                           static_cast<QWidget*>(m_subject)})
        field->installEventFilter(this);
}

void CMsgHeaderBar::SetUpField(QLineEdit* edit, int maxChars)
{
    edit->setMaxLength(maxChars);
    edit->setValidator(new CStoredTextValidator(maxChars, this, edit));
}

void CMsgHeaderBar::Fill(TEchoMessage* message, bool netmail, const std::vector<std::string>& names,
                         const std::vector<TFidoAddr>& addresses)
{
    m_message = message;
    m_netmail = netmail;
    m_addresses = addresses;
    m_fromName->clear();
    for (const std::string& name : names)
        m_fromName->addItem(Shown(name));
    m_fromAddr->clear();
    for (const TFidoAddr& a : addresses)
        m_fromAddr->addItem(AddressText(a));

    const MbHeader& h = message->header;
    const int set = TextSet();
    m_fromName->setEditText(Shown(HeaderFieldText(h.fromName), set));
    m_fromAddr->setEditText(AddressText(h.origAddr));
    m_toName->setText(Shown(HeaderFieldText(h.toName), set));
    m_toAddr->setText(netmail && !(h.destAddr == TFidoAddr{}) ? AddressText(h.destAddr) : QString());
    m_toAddr->setEnabled(netmail);
    m_subject->setText(Shown(HeaderFieldText(h.subject), set));
    for (QLineEdit* edit : {m_fromName->lineEdit(), m_fromAddr->lineEdit(), m_toName, m_toAddr,
                            static_cast<QLineEdit*>(m_subject)})
        edit->setCursorPosition(0);
    ShowAttributes();
    m_modified = false;
}

CMsgHeaderBar::StoreResult CMsgHeaderBar::Store(AddressCheck check)
{
    MbHeader& h = m_message->header;
    TFidoAddr orig = h.origAddr;
    TFidoAddr dest = h.destAddr;
    const bool origOk = ParseTypedAddress(m_fromAddr->currentText().toStdString(), orig);
    const bool destOk = !m_netmail || ParseTypedAddress(m_toAddr->text().toStdString(), dest);
    if (check == AddressCheck::Require && !(origOk && destOk))
        return StoreResult::BadAddress;
    if (origOk)
        h.origAddr = orig;
    if (m_netmail && destOk)
        h.destAddr = dest;
    const int set = TextSet();
    CopyHeaderField(h.fromName, sizeof h.fromName, Stored(m_fromName->currentText(), set), set);
    CopyHeaderField(h.toName, sizeof h.toName, Stored(m_toName->text(), set), set);
    CopyHeaderField(h.subject, sizeof h.subject, Stored(m_subject->text(), set), set);
    return StoreResult::Stored;
}

QWidget* CMsgHeaderBar::FirstEmptyField() const
{
    if (m_fromName->currentText().isEmpty())
        return m_fromName;
    TFidoAddr orig;
    if (m_fromAddr->currentText().isEmpty() ||
        (ParseTypedAddress(m_fromAddr->currentText().toStdString(), orig) && orig == TFidoAddr{}))
        return m_fromAddr;
    if (m_toName->text().isEmpty())
        return m_toName;
    if (m_netmail && m_toAddr->text().isEmpty())
        return m_toAddr;
    if (m_subject->text().isEmpty())
        return m_subject;
    return nullptr;
}

int CMsgHeaderBar::TextSet() const
{
    return m_message && m_message->textSet == charset::kUtf8 ? charset::kUtf8 : charset::kCp866;
}

void CMsgHeaderBar::SetTabTarget(QWidget* target) { m_subject->SetTabTarget(target); }

void CMsgHeaderBar::ShowAttributes()
{
    const uint32_t attributes = m_message ? m_message->header.attributes : 0;
    m_attrNames->setText(QString::fromLatin1(MbAttributeText(attributes)).trimmed());
    m_subjectLabel->setText((attributes & kAttrAtt) ? QStringLiteral("Файл:") : QStringLiteral("Тема:"));
}

void CMsgHeaderBar::EditAttributes()
{
    if (!m_message)
        return;
    CAttrsDialog dialog(m_message->header.attributes, this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    const uint32_t word = dialog.Attributes();
    if (word != m_message->header.attributes)
        m_modified = true;
    m_message->header.attributes = word;
    ShowAttributes();
}

void CMsgHeaderBar::ChooseSenderAddress()
{
    if (!m_message || !m_netmail || m_message->number != 0 || !m_autoAka || m_toAddr->text().isEmpty())
        return;
    TFidoAddr dest;
    if (!ParseTypedAddress(m_toAddr->text().toStdString(), dest))
        return;
    TFidoAddr current = m_message->header.origAddr;
    ParseTypedAddress(m_fromAddr->currentText().toStdString(), current);
    const TFidoAddr chosen = BestAka(m_addresses, dest, current);
    m_message->header.origAddr = chosen;
    const QString text = AddressText(chosen);
    if (m_fromAddr->currentText() != text)
        m_fromAddr->setEditText(text);
}

bool CMsgHeaderBar::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::FocusOut)
        ChooseSenderAddress();
    return QWidget::eventFilter(watched, event);
}

std::optional<uint16_t> CMsgHeaderBar::TranslateKey(uint16_t vk, uint16_t mods, const QWidget*) const
{
    return MatchEditorKeys(vk, mods);
}
