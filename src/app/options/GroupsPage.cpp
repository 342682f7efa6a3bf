// The groups page.

#include "app/options/GroupsPage.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "app/AttrsDialog.h"
#include "app/InputDialog.h"
#include "charset/Charsets.h"
#include "charset/CodePages.h"
#include "config/AreaGroups.h"
#include "config/Settings.h"
#include "framework/WidgetText.h"
#include "msgbase/MsgBase.h"

namespace {

constexpr const char16_t* kKinds[6] = {u"Новое сообщение",        u"Ответ на сообщение",  u"Пересылка сообщения",
                                       u"Ответ в другую область", u"Экспорт сообщения", u"Подтвержедние прочтения"};

}  // namespace

CGroupsPage::CGroupsPage(QWidget* parent) : COptionsPage(QStringLiteral("Группы"), 302, parent)
{
    auto* grid = new QGridLayout(this);
    auto* top = new QHBoxLayout;
    m_group = new QComboBox(this);
    m_group->setObjectName(QStringLiteral("id1175"));
    MarkSelector(m_group);
    m_new = MakeButton(QStringLiteral("Новая"), 1129, this);
    m_remove = MakeButton(QStringLiteral("Удалить"), 1130, this);
    m_up = MakeButton(QStringLiteral("Вверх"), 1185, this);
    m_down = MakeButton(QStringLiteral("Вниз"), 1186, this);
    m_rename = MakeButton(QStringLiteral("Переименовать"), 1131, this);
    top->addWidget(m_group, 1);
    for (QPushButton* b : {m_new, m_rename, m_remove, m_up, m_down})
        top->addWidget(b);
    grid->addLayout(top, 0, 0, 1, 4);

    m_members = new QLineEdit(this);
    m_members->setObjectName(QStringLiteral("id1178"));
    m_members->setPlaceholderText(QStringLiteral("теги областей через пробел"));
    m_whoTo = new QLineEdit(this);
    m_whoTo->setObjectName(QStringLiteral("id1187"));
    m_whoTo->setMaxLength(35);
    m_sysop = new QComboBox(this);
    m_sysop->setObjectName(QStringLiteral("id1188"));
    m_sysop->setEditable(true);
    m_sysop->lineEdit()->setMaxLength(35);
    m_attrText = new QLabel(this);
    m_attrText->setObjectName(QStringLiteral("id1010"));
    m_attrText->setFrameShape(QFrame::StyledPanel);
    m_attrButton = MakeButton(QStringLiteral("···"), 1109, this);
    m_useOrigin = new QCheckBox(QStringLiteral("Использовать ориджин"), this);
    m_useOrigin->setObjectName(QStringLiteral("id1180"));
    m_useTagline = new QCheckBox(QStringLiteral("Использовать таглайн"), this);
    m_useTagline->setObjectName(QStringLiteral("id1181"));
    m_useTearline = new QCheckBox(QStringLiteral("Использовать тирлайн"), this);
    m_useTearline->setObjectName(QStringLiteral("id1182"));
    m_kindCombo = new QComboBox(this);
    m_kindCombo->setObjectName(QStringLiteral("id1066"));
    MarkSelector(m_kindCombo);
    for (const char16_t* k : kKinds)
        m_kindCombo->addItem(QString::fromUtf16(k));
    m_templ = new QComboBox(this);
    m_templ->setObjectName(QStringLiteral("id1184"));
    m_outCharset = new QComboBox(this);
    m_outCharset->setObjectName(QStringLiteral("groupOutCharset"));
    m_outCharset->addItem(QStringLiteral("как на странице «Редактор»"), -1);
    m_outCharset->addItem(QStringLiteral("CP866"), charset::kCp866);
    m_outCharset->addItem(QStringLiteral("UTF-8"), charset::kUtf8);

    int row = 1;
    const auto field = [&](const QString& label, QWidget* w, QWidget* extra = nullptr) {
        auto* l = new QLabel(label, this);
        grid->addWidget(l, row, 0);
        grid->addWidget(w, row, 1, 1, extra ? 2 : 3);
        if (extra)
            grid->addWidget(extra, row, 3);
        m_fields.push_back(l);
        ++row;
    };
    field(QStringLiteral("Содержит:"), m_members);
    field(QStringLiteral("По умолчанию к:"), m_whoTo);
    field(QStringLiteral("Имя сисопа:"), m_sysop);
    field(QStringLiteral("Атрибуты:"), m_attrText, m_attrButton);
    field(QStringLiteral("Кодировка новых писем:"), m_outCharset);
    auto* switches = new QHBoxLayout;
    switches->addWidget(m_useOrigin);
    switches->addWidget(m_useTagline);
    switches->addWidget(m_useTearline);
    grid->addLayout(switches, row++, 0, 1, 4);
    auto* tl = new QHBoxLayout;
    auto* asLabel = new QLabel(QStringLiteral("В качестве шаблона"), this);
    auto* useLabel = new QLabel(QStringLiteral("использовать:"), this);
    tl->addWidget(asLabel);
    tl->addWidget(m_kindCombo, 1);
    tl->addWidget(useLabel);
    tl->addWidget(m_templ, 1);
    grid->addLayout(tl, row++, 0, 1, 4);
    grid->setRowStretch(row, 1);
    grid->setColumnStretch(1, 1);
    for (QWidget* w : std::initializer_list<QWidget*>{m_members, m_whoTo, m_sysop, m_attrText, m_attrButton, m_useOrigin,
                                                       m_useTagline, m_useTearline, m_kindCombo, m_templ, m_outCharset, asLabel,
                                                       useLabel})
        m_fields.push_back(w);

    connect(m_group, &QComboBox::activated, this, [this](int i) { Show(i); });
    connect(m_kindCombo, &QComboBox::activated, this, [this](int k) {
        StoreKind();
        ShowKind(k);
    });
    connect(m_new, &QPushButton::clicked, this, &CGroupsPage::New);
    connect(m_rename, &QPushButton::clicked, this, &CGroupsPage::Rename);
    connect(m_remove, &QPushButton::clicked, this, &CGroupsPage::Remove);
    connect(m_up, &QPushButton::clicked, this, [this] { Move(-1); });
    connect(m_down, &QPushButton::clicked, this, [this] { Move(1); });
    connect(m_attrButton, &QPushButton::clicked, this, &CGroupsPage::EditAttributes);
}

void CGroupsPage::SetTemplateNames(const QStringList& names)
{
    StoreKind();
    m_templateNames = names;
    m_templ->clear();
    m_templ->addItems(names);
    ShowKind(m_kind);
}

void CGroupsPage::ShowKind(int kind)
{
    m_kind = kind;
    m_kindCombo->setCurrentIndex(kind);
    if (m_current < 0) {
        m_templ->setCurrentIndex(-1);
        return;
    }
    const int t = m_groups[size_t(m_current)].templ[size_t(kind)];
    m_templ->setCurrentIndex(t >= 0 && t < m_templ->count() ? t : kind);
}

void CGroupsPage::StoreKind()
{
    if (m_current >= 0 && m_templ->currentIndex() >= 0)
        m_groups[size_t(m_current)].templ[size_t(m_kind)] = m_templ->currentIndex();
}

void CGroupsPage::StoreGroup()
{
    if (m_current < 0 || size_t(m_current) >= m_groups.size())
        return;
    TAreaGroup& g = m_groups[size_t(m_current)];
    g.members = ParseMembers(framework::ToAnsi(m_members->text().trimmed()));
    if (g.members.size() == 1 && g.members[0].empty())
        g.members.clear();
    g.whoTo = framework::ToAnsi(m_whoTo->text());
    g.sysop = framework::ToAnsi(m_sysop->currentText());
    g.attr = int(m_attr);
    g.useOrigin = m_useOrigin->isChecked();
    g.useTagline = m_useTagline->isChecked();
    g.useTearline = m_useTearline->isChecked();
    g.outCharset = m_outCharset->currentData().toInt();
    StoreKind();
}

void CGroupsPage::Show(int index)
{
    StoreGroup();
    m_current = index;
    m_group->setCurrentIndex(index);
    const bool any = index >= 0;
    for (QWidget* w : m_fields)
        w->setEnabled(any);
    if (any) {
        const TAreaGroup& g = m_groups[size_t(index)];
        m_members->setText(framework::FromAnsi(JoinMembers(g.members)));
        m_whoTo->setText(framework::FromAnsi(g.whoTo));
        m_sysop->setEditText(framework::FromAnsi(g.sysop));
        m_attr = uint32_t(g.attr);
        m_useOrigin->setChecked(g.useOrigin);
        m_useTagline->setChecked(g.useTagline);
        m_useTearline->setChecked(g.useTearline);
        m_outCharset->setCurrentIndex(std::max(0, m_outCharset->findData(g.outCharset)));
    } else {
        m_members->clear();
        m_whoTo->clear();
        m_sysop->setEditText(QString());
        m_outCharset->setCurrentIndex(0);
        m_attr = 0;
    }
    m_attrText->setText(QString::fromLatin1(MbAttributeText(m_attr)).trimmed());
    ShowKind(m_kind);
    UpdateButtons();
}

void CGroupsPage::UpdateButtons()
{
    const int n = int(m_groups.size());
    m_remove->setEnabled(m_current >= 0);
    m_rename->setEnabled(m_current >= 0);
    m_up->setEnabled(m_current > 0);
    m_down->setEnabled(m_current >= 0 && m_current < n - 1);
}

void CGroupsPage::EditAttributes()
{
    if (m_current < 0)
        return;
    CAttrsDialog dialog(m_attr, this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    m_attr = dialog.Attributes();
    m_attrText->setText(QString::fromLatin1(MbAttributeText(m_attr)).trimmed());
    SetModified(true);
}

void CGroupsPage::New()
{
    CInputDialog dialog(QStringLiteral("Новая группа"), QStringLiteral("Введите имя группы:"), QString(), this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    StoreGroup();
    TAreaGroup g;
    g.name = framework::ToAnsi(dialog.Value());
    g.whoTo = "All";
    g.attr = 256;
    g.sysop = m_firstName;
    m_groups.push_back(g);
    m_group->addItem(dialog.Value());
    m_current = -1;
    Show(int(m_groups.size()) - 1);
}

void CGroupsPage::Rename()
{
    if (m_current < 0)
        return;
    CInputDialog dialog(QStringLiteral("Изменение имени группы"), QStringLiteral("Введите имя группы:"),
                        framework::FromAnsi(m_groups[size_t(m_current)].name), this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    m_groups[size_t(m_current)].name = framework::ToAnsi(dialog.Value());
    m_group->setItemText(m_current, dialog.Value());
}

void CGroupsPage::Remove()
{
    if (m_current < 0)
        return;
    const int index = m_current;
    m_groups.erase(m_groups.begin() + index);
    m_group->removeItem(index);
    m_current = -1;
    Show(std::min(index, int(m_groups.size()) - 1));
}

void CGroupsPage::Move(int by)
{
    const int to = m_current + by;
    if (m_current < 0 || to < 0 || to >= int(m_groups.size()))
        return;
    StoreGroup();
    std::swap(m_groups[size_t(m_current)], m_groups[size_t(to)]);
    m_group->setItemText(m_current, framework::FromAnsi(m_groups[size_t(m_current)].name));
    m_group->setItemText(to, framework::FromAnsi(m_groups[size_t(to)].name));
    m_current = -1;
    Show(to);
}

void CGroupsPage::Fill(const TSettings& settings)
{
    m_groups = settings.groups;
    m_firstName = settings.names.empty() ? std::string() : settings.names.front();
    m_sysop->clear();
    for (const std::string& name : settings.names)
        m_sysop->addItem(framework::FromAnsi(name));
    m_group->clear();
    for (const TAreaGroup& g : m_groups)
        m_group->addItem(framework::FromAnsi(g.name));
    QStringList names;
    for (const TTemplate& t : settings.templates)
        names.push_back(framework::FromAnsi(t.name));
    m_current = -1;
    m_templateNames = names;
    m_templ->clear();
    m_templ->addItems(names);
    m_kind = 0;
    Show(m_groups.empty() ? -1 : 0);
}

TSettingsChange CGroupsPage::Store(TSettings& settings)
{
    StoreGroup();
    settings.groups = m_groups;
    return {};
}
