// The templates page.

#include "app/options/TemplatesPage.h"

#include <QComboBox>
#include <QCursor>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextCursor>

#include "app/CommandIds.h"
#include "app/InputDialog.h"
#include "config/Settings.h"
#include "config/Templates.h"
#include "framework/WidgetText.h"

namespace {

struct TMacroItem {
    int id;
    const char16_t* text;
    const char* macro;
};

// Menu 279; the second group stands in the submenu "Исходное письмо".
constexpr TMacroItem kMacros[] = {
    {32836, u"Отправитель", "@fromname@"},      {129, u"Получатель", "@toname@"},
    {32826, u"Адрес отправителя", "@fromaddr@"}, {32827, u"Адрес получателя", "@toaddr@"},
    {32828, u"Тема письма", "@subj@"},          {32830, u"Область", "@area@"},
    {32831, u"Дата", "@date@"},                 {32832, u"Время", "@time@"},
    {32825, u"Текст", "@body@"},                {32829, u"Цитированный текст", "@qbody@"},
};
constexpr TMacroItem kOrigMacros[] = {
    {11, u"Отправитель", "@origfromname@"},       {102, u"Получатель", "@origtoname@"},
    {32809, u"Адрес отправителя", "@origfromaddr@"}, {32810, u"Адрес получателя", "@origtoaddr@"},
    {32811, u"Тема письма", "@origsubj@"},        {32812, u"Область", "@origarea@"},
    {32822, u"Дата", "@origdate@"},               {32823, u"Время", "@origtime@"},
};

// Templates are kept in the DOS code page with CR LF line ends.
constexpr int kStoredCodePage = 25;

QString Shown(const std::string& stored)
{
    QString text = framework::FromCodePage(stored, kStoredCodePage);
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return text;
}

std::string Stored(QString shown)
{
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    shown.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    return framework::ToCodePage(shown, kStoredCodePage);
}

}  // namespace

CTemplsPage::CTemplsPage(const QFont& textFont, QWidget* parent) : COptionsPage(QStringLiteral("Шаблоны"), 280, parent)
{
    auto* grid = new QGridLayout(this);
    m_names = new QComboBox(this);
    m_names->setObjectName(QStringLiteral("id1066"));
    MarkSelector(m_names);
    m_text = new QPlainTextEdit(this);
    m_text->setObjectName(QStringLiteral("id1067"));
    m_text->setFont(textFont);
    m_text->setLineWrapMode(QPlainTextEdit::NoWrap);
    m_new = MakeButton(QStringLiteral("Новый"), 1129, this);
    m_rename = MakeButton(QStringLiteral("Переименовать"), 1131, this);
    m_remove = MakeButton(QStringLiteral("Удалить"), 1130, this);
    m_more = MakeButton(QStringLiteral("Дополнительно"), 1086, this);
    MarkSelector(m_more);
    auto* top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("Шаблон:"), this));
    top->addWidget(m_names, 1);
    top->addWidget(m_new);
    top->addWidget(m_rename);
    top->addWidget(m_remove);
    grid->addLayout(top, 0, 0);
    grid->addWidget(m_text, 1, 0);
    auto* bottom = new QHBoxLayout;
    bottom->addStretch(1);
    bottom->addWidget(m_more);
    grid->addLayout(bottom, 2, 0);

    m_macros = new QMenu(this);
    m_macros->setObjectName(QStringLiteral("id279"));
    const auto add = [this](QMenu* menu, const TMacroItem& item) {
        QAction* a = menu->addAction(QString::fromUtf16(item.text));
        a->setObjectName(QStringLiteral("cmd%1").arg(item.id));
        const QString macro = QLatin1String(item.macro);
        connect(a, &QAction::triggered, this, [this, macro] { InsertMacro(macro); });
    };
    for (const TMacroItem& item : kMacros)
        add(m_macros, item);
    QMenu* orig = m_macros->addMenu(QStringLiteral("Исходное письмо"));
    orig->setObjectName(QStringLiteral("menuOriginal"));
    for (const TMacroItem& item : kOrigMacros)
        add(orig, item);

    connect(m_names, &QComboBox::activated, this, [this](int index) { Show(index); });
    connect(m_new, &QPushButton::clicked, this, &CTemplsPage::New);
    connect(m_rename, &QPushButton::clicked, this, &CTemplsPage::Rename);
    connect(m_remove, &QPushButton::clicked, this, &CTemplsPage::Remove);
    connect(m_more, &QPushButton::clicked, this, [this] { m_macros->popup(QCursor::pos()); });
}

void CTemplsPage::Fill(const TSettings& settings)
{
    m_copy.clear();
    for (const TTemplate& t : settings.templates)
        m_copy.push_back({framework::FromAnsi(t.name), Shown(t.text)});
    m_names->clear();
    for (const TEntry& e : m_copy)
        m_names->addItem(e.name);
    m_current = -1;
    Show(m_copy.empty() ? -1 : 0);
    m_text->setFocus();
}

QStringList CTemplsPage::Names() const
{
    QStringList names;
    for (const TEntry& e : m_copy)
        names.push_back(e.name);
    return names;
}

void CTemplsPage::StoreText()
{
    if (m_current >= 0 && size_t(m_current) < m_copy.size())
        m_copy[size_t(m_current)].text = m_text->toPlainText();
}

void CTemplsPage::Show(int index)
{
    StoreText();
    m_current = index;
    m_names->setCurrentIndex(index);
    m_text->blockSignals(true);
    m_text->setPlainText(index >= 0 ? m_copy[size_t(index)].text : QString());
    m_text->blockSignals(false);
    UpdateButtons();
}

void CTemplsPage::UpdateButtons()
{
    m_new->setEnabled(int(m_copy.size()) < kMaxTemplates);
    const bool extra = m_current >= kStandardTemplateCount;
    m_rename->setEnabled(extra);
    m_remove->setEnabled(extra);
}

void CTemplsPage::New()
{
    if (int(m_copy.size()) >= kMaxTemplates)
        return;
    CInputDialog dialog(QStringLiteral("Новый шаблон"), QStringLiteral("Введите имя шаблона:"), QString(), this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    StoreText();
    m_copy.push_back({dialog.Value(), QString()});
    m_names->addItem(dialog.Value());
    m_current = -1;
    Show(int(m_copy.size()) - 1);
    m_text->setFocus();
}

void CTemplsPage::Rename()
{
    if (m_current < kStandardTemplateCount)
        return;
    CInputDialog dialog(QStringLiteral("Изменение имени шаблона"), QStringLiteral("Введите имя шаблона:"),
                        m_copy[size_t(m_current)].name, this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    m_copy[size_t(m_current)].name = dialog.Value();
    m_names->setItemText(m_current, dialog.Value());
}

void CTemplsPage::Remove()
{
    if (m_current < kStandardTemplateCount)
        return;
    const int index = m_current;
    m_copy.erase(m_copy.begin() + index);
    m_names->removeItem(index);
    m_current = -1;
    Show(std::min(index, int(m_copy.size()) - 1));
}

void CTemplsPage::InsertMacro(const QString& macro)
{
    QTextCursor cursor = m_text->textCursor();
    cursor.insertText(macro);
    m_text->setTextCursor(cursor);
    m_text->setFocus();
    SetModified(true);
}

TSettingsChange CTemplsPage::Store(TSettings& settings)
{
    StoreText();
    std::vector<TTemplate> list;
    for (size_t i = 0; i < m_copy.size(); ++i) {
        // The standard kinds keep their names as the program knows them.
        const std::string name = i < size_t(kStandardTemplateCount) && i < settings.templates.size()
                                     ? settings.templates[i].name
                                     : framework::ToAnsi(m_copy[i].name);
        list.push_back({name, Stored(m_copy[i].text)});
    }
    settings.templates = std::move(list);
    return {settings_kind::kTemplates, 0};
}
