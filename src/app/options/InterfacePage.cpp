// The interface page.

#include "app/options/InterfacePage.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

#include "app/CommandIds.h"
#include "framework/ColorWell.h"

namespace {

// The colour classes in the order of the settings keys Edit1..Edit21 and MsgList1..MsgList7.
constexpr const char16_t* kEditClassNames[kEditColorCount] = {
    u"Пустота",         u"Фон",            u"Текст",           u"Выделенный фон",  u"Выделенный текст",
    u"Цитата1",         u"Цитата2",        u"Тирлайн",         u"Таглайн",         u"Ориджин",
    u"Отметка * *",     u"Отметка # #",    u"Отметка _ _",     u"Отметка /* */",   u"Отметка #_ _#",
    u"Отметка #* *#",   u"Отметка / /",    u"Отметка *_ _*",   u"Отметка /_ _/",   u"Отметка #/ /#",
    u"Клуджи"};
constexpr const char16_t* kListClassNames[kMsgListColorCount] = {
    u"Не отправленное", u"Написанное нами", u"Не прочитанное", u"Фон", u"Текст", u"Выделенный текст",
    u"Выделенный фон"};
constexpr const char16_t* kSortKeys[7] = {u"Без сортировки", u"Имени",  u"Ака",  u"Описанию",
                                          u"Числу сообщений", u"Пути", u"Стилю"};

QComboBox* Combo(int id, QWidget* parent)
{
    auto* c = new QComboBox(parent);
    c->setObjectName(QStringLiteral("id%1").arg(id));
    return c;
}

framework::CColorWell* Well(int id, QWidget* parent)
{
    auto* w = new framework::CColorWell(parent);
    w->setObjectName(QStringLiteral("id%1").arg(id));
    return w;
}

}  // namespace

CIfacePage::CIfacePage(QWidget* parent) : COptionsPage(QStringLiteral("Интерфейс"), 284, parent)
{
    auto* grid = new QGridLayout(this);

    auto* colours = new QGroupBox(QStringLiteral("Настройка цветов"), this);
    auto* cl = new QGridLayout(colours);
    m_editClass = Combo(1103, colours);
    MarkSelector(m_editClass);
    for (const char16_t* name : kEditClassNames)
        m_editClass->addItem(QString::fromUtf16(name));
    m_editWell = Well(1104, colours);
    m_listClass = Combo(1097, colours);
    MarkSelector(m_listClass);
    for (const char16_t* name : kListClassNames)
        m_listClass->addItem(QString::fromUtf16(name));
    m_listWell = Well(1098, colours);
    cl->addWidget(new QLabel(QStringLiteral("Редактор:"), colours), 0, 0);
    cl->addWidget(m_editClass, 0, 1);
    cl->addWidget(m_editWell, 0, 2);
    cl->addWidget(new QLabel(QStringLiteral("Список сообщений:"), colours), 1, 0);
    cl->addWidget(m_listClass, 1, 1);
    cl->addWidget(m_listWell, 1, 2);
    cl->setColumnStretch(1, 1);
    grid->addWidget(colours, 0, 0);

    auto* sorting = new QGroupBox(QStringLiteral("Сортировка областей"), this);
    auto* sl = new QGridLayout(sorting);
    m_ruleList = Combo(1119, sorting);
    MarkSelector(m_ruleList);
    m_ruleKey = Combo(1115, sorting);
    for (const char16_t* name : kSortKeys)
        m_ruleKey->addItem(QString::fromUtf16(name));
    m_reverse = new QCheckBox(QStringLiteral("В обратном порядке"), sorting);
    m_reverse->setObjectName(QStringLiteral("id1116"));
    m_newRule = MakeButton(QStringLiteral("Новое"), 1120, sorting);
    m_removeRule = MakeButton(QStringLiteral("Удалить"), 1121, sorting);
    sl->addWidget(new QLabel(QStringLiteral("Правило:"), sorting), 0, 0);
    sl->addWidget(m_ruleList, 0, 1);
    sl->addWidget(m_newRule, 0, 2);
    sl->addWidget(m_removeRule, 0, 3);
    sl->addWidget(new QLabel(QStringLiteral("Сортировать по:"), sorting), 1, 0);
    sl->addWidget(m_ruleKey, 1, 1);
    sl->addWidget(m_reverse, 1, 2, 1, 2);
    sl->setColumnStretch(1, 1);
    grid->addWidget(sorting, 1, 0);

    m_cool = new QCheckBox(QStringLiteral("\"Кульные\" меню и тулбары"), this);
    m_cool->setObjectName(QStringLiteral("id1102"));
    grid->addWidget(m_cool, 2, 0);
    grid->setRowStretch(3, 1);

    connect(m_editClass, &QComboBox::currentIndexChanged, this,
            [this](int i) { m_editWell->SetColor(m_editColors[size_t(std::max(0, i))]); });
    connect(m_editWell, &framework::CColorWell::colorChanged, this, [this](uint32_t c) {
        m_editColors[size_t(std::max(0, m_editClass->currentIndex()))] = c;
    });
    connect(m_listClass, &QComboBox::currentIndexChanged, this,
            [this](int i) { m_listWell->SetColor(m_listColors[size_t(std::max(0, i))]); });
    connect(m_listWell, &framework::CColorWell::colorChanged, this, [this](uint32_t c) {
        m_listColors[size_t(std::max(0, m_listClass->currentIndex()))] = c;
    });
    connect(m_ruleList, &QComboBox::activated, this, [this](int i) { ShowRule(i); });
    connect(m_ruleKey, &QComboBox::activated, this, [this] { StoreRule(); });
    connect(m_reverse, &QCheckBox::toggled, this, [this] { StoreRule(); });
    connect(m_newRule, &QPushButton::clicked, this, [this] {
        StoreRule();
        m_rules.push_back(0);
        m_ruleList->addItem(QString::number(m_rules.size()));
        m_rule = -1;
        ShowRule(int(m_rules.size()) - 1);
    });
    connect(m_removeRule, &QPushButton::clicked, this, [this] {
        if (m_rules.size() < 2 || m_rule < 0)
            return;
        const int index = m_rule;
        m_rules.erase(m_rules.begin() + index);
        m_ruleList->removeItem(m_ruleList->count() - 1);  // the numbers stay 1..n
        m_rule = -1;
        ShowRule(std::min(index, int(m_rules.size()) - 1));
    });
}

void CIfacePage::ShowRule(int index)
{
    StoreRule();
    m_rule = -1;  // showing does not store
    m_ruleList->setCurrentIndex(index);
    const int rule = index >= 0 ? m_rules[size_t(index)] : 0;
    m_ruleKey->setCurrentIndex(std::abs(rule) <= 6 ? std::abs(rule) : 0);
    m_reverse->blockSignals(true);
    m_reverse->setChecked(rule < 0);
    m_reverse->blockSignals(false);
    m_rule = index;
    UpdateRuleButtons();
}

void CIfacePage::StoreRule()
{
    if (m_rule < 0 || size_t(m_rule) >= m_rules.size())
        return;
    const int key = m_ruleKey->currentIndex();
    m_rules[size_t(m_rule)] = m_reverse->isChecked() ? -key : key;
}

void CIfacePage::UpdateRuleButtons() { m_removeRule->setEnabled(m_rules.size() > 1); }

void CIfacePage::Fill(const TSettings& settings)
{
    m_editColors = settings.editColors;
    m_listColors = settings.msgListColors;
    m_rules = settings.areaSortRules.empty() ? std::vector<int>{1} : settings.areaSortRules;
    m_editClass->setCurrentIndex(0);
    m_editWell->SetColor(m_editColors[0]);
    m_listClass->setCurrentIndex(0);
    m_listWell->SetColor(m_listColors[0]);
    m_ruleList->clear();
    for (size_t i = 0; i < m_rules.size(); ++i)
        m_ruleList->addItem(QString::number(i + 1));
    m_rule = -1;
    ShowRule(0);
    m_cool->setChecked(settings.coolSetting);
}

TSettingsChange CIfacePage::Store(TSettings& settings)
{
    StoreRule();
    unsigned flags = 0;
    if (m_rules != settings.areaSortRules)
        flags |= 1;
    if (m_cool->isChecked() != settings.coolSetting)
        flags |= 2;
    if (m_editColors != settings.editColors)
        flags |= 4;
    if (m_listColors != settings.msgListColors)
        flags |= 8;
    settings.editColors = m_editColors;
    settings.msgListColors = m_listColors;
    settings.areaSortRules = m_rules;
    settings.coolSetting = m_cool->isChecked();
    return {settings_kind::kInterface, flags};
}
