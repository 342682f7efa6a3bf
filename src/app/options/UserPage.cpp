// The user page.

#include "app/options/UserPage.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "config/Settings.h"
#include "framework/MessageBox.h"
#include "framework/WidgetText.h"
#include "msgbase/Control.h"

namespace {

QString AddressText(const TFidoAddr& a)
{
    return QStringLiteral("%1:%2/%3.%4").arg(a.zone).arg(a.net).arg(a.node).arg(a.point);
}

QString BadAddressText(const QString& text)
{
    return QStringLiteral("«%1» — не адрес FidoNet. Введите адрес в виде зона:сеть/узел или "
                          "зона:сеть/узел.пойнт, например 2:5020/1234.5.")
        .arg(text);
}

}  // namespace

CUserOptions::CUserOptions(QWidget* parent) : COptionsPage(QStringLiteral("Пользователь"), 309, parent)
{
    auto* grid = new QGridLayout(this);
    Build(m_names, QStringLiteral("Имена"), 1068, 1204, 1208, 1209, 1210, grid, 0);
    Build(m_addrs, QStringLiteral("Адреса"), 1070, 1207, 1211, 1212, 1213, grid, 1);
    auto* note = new QLabel(QStringLiteral("Первое имя — то, под которым хранятся отметки прочитанного; "
                                           "первый адрес — основной."),
                            this);
    note->setWordWrap(true);
    grid->addWidget(note, 1, 0, 1, 2);
}

void CUserOptions::Build(TList& l, const QString& title, int listId, int editId, int addId, int removeId,
                         int replaceId, QGridLayout* grid, int column)
{
    auto* box = new QGroupBox(title, this);
    auto* v = new QVBoxLayout(box);
    l.list = new QListWidget(box);
    l.list->setObjectName(QStringLiteral("id%1").arg(listId));
    MarkSelector(l.list);
    l.edit = new QLineEdit(box);
    l.edit->setObjectName(QStringLiteral("id%1").arg(editId));
    MarkSelector(l.edit);
    l.add = MakeButton(QStringLiteral("Добавить"), addId, box);
    l.replace = MakeButton(QStringLiteral("Заменить"), replaceId, box);
    l.remove = MakeButton(QStringLiteral("Удалить"), removeId, box);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(l.add);
    buttons->addWidget(l.replace);
    buttons->addWidget(l.remove);
    v->addWidget(l.list, 1);
    v->addWidget(l.edit);
    v->addLayout(buttons);
    grid->addWidget(box, 0, column);

    TList* lp = &l;
    connect(l.list, &QListWidget::currentRowChanged, this, [this, lp](int row) {
        if (row >= 0)
            lp->edit->setText(lp->list->item(row)->text());
        UpdateButtons(*lp);
    });
    connect(l.add, &QPushButton::clicked, this, [this, lp] {
        const std::optional<QString> entry = EntryFromEdit(*lp);
        if (!entry)
            return;
        lp->list->addItem(*entry);
        lp->list->setCurrentRow(lp->list->count() - 1);
        UpdateButtons(*lp);
    });
    connect(l.replace, &QPushButton::clicked, this, [this, lp] {
        const int row = lp->list->currentRow();
        if (row < 0)
            return;
        const std::optional<QString> entry = EntryFromEdit(*lp);
        if (!entry)
            return;
        lp->list->item(row)->setText(*entry);
        UpdateButtons(*lp);
    });
    connect(l.remove, &QPushButton::clicked, this, [this, lp] {
        const int row = lp->list->currentRow();
        if (row < 0 || lp->list->count() < 2)
            return;
        delete lp->list->takeItem(row);
        lp->list->setCurrentRow(std::min(row, lp->list->count() - 1));
        UpdateButtons(*lp);
    });
}

std::optional<QString> CUserOptions::EntryFromEdit(TList& l)
{
    const QString text = l.edit->text();
    if (&l == &m_names) {
        if (text.trimmed().isEmpty()) {
            framework::ShowMessageBox(this, framework::ToAnsi(QStringLiteral("Введите имя.")), QMessageBox::Ok,
                                      QMessageBox::Warning);
            l.edit->setFocus();
            return std::nullopt;
        }
        return text;
    }
    const std::optional<TFidoAddr> a = ParseTypedAddress(framework::ToAnsi(text));
    if (!a) {
        framework::ShowMessageBox(this, framework::ToAnsi(BadAddressText(text)), QMessageBox::Ok, QMessageBox::Warning);
        l.edit->setFocus();
        l.edit->selectAll();
        return std::nullopt;
    }
    return AddressText(*a);
}

void CUserOptions::UpdateButtons(TList& l)
{
    const bool selected = l.list->currentRow() >= 0;
    l.remove->setEnabled(selected && l.list->count() >= 2);
    l.replace->setEnabled(selected);
}

void CUserOptions::Fill(const TSettings& settings)
{
    m_names.list->clear();
    for (const std::string& name : settings.names)
        m_names.list->addItem(framework::FromAnsi(name));
    m_addrs.list->clear();
    for (const TFidoAddr& a : settings.addresses)
        m_addrs.list->addItem(AddressText(a));
    for (TList* l : {&m_names, &m_addrs}) {
        if (l->list->count() > 0)
            l->list->setCurrentRow(0);
        UpdateButtons(*l);
    }
}

std::optional<TPageFault> CUserOptions::Validate()
{
    for (int i = 0; i < m_names.list->count(); ++i) {
        if (m_names.list->item(i)->text().trimmed().isEmpty()) {
            m_names.list->setCurrentRow(i);
            return TPageFault{m_names.edit, QStringLiteral("Имя пользователя не может быть пустым.")};
        }
    }
    if (m_names.list->count() == 0)
        return TPageFault{m_names.edit, QStringLiteral("Введите хотя бы одно имя.")};
    if (m_addrs.list->count() == 0)
        return TPageFault{m_addrs.edit, QStringLiteral("Введите хотя бы один адрес.")};
    // A typed address that was neither added nor is the entry shown would be lost silently.
    const QString typed = m_addrs.edit->text().trimmed();
    if (!typed.isEmpty() && !ParseTypedAddress(framework::ToAnsi(typed)))
        return TPageFault{m_addrs.edit, BadAddressText(typed)};
    return std::nullopt;
}

TSettingsChange CUserOptions::Store(TSettings& settings)
{
    settings.names.clear();
    for (int i = 0; i < m_names.list->count(); ++i)
        settings.names.push_back(framework::ToAnsi(m_names.list->item(i)->text()));
    settings.addresses.clear();
    for (int i = 0; i < m_addrs.list->count(); ++i)
        if (std::optional<TFidoAddr> a = ParseTypedAddress(framework::ToAnsi(m_addrs.list->item(i)->text())))
            settings.addresses.push_back(*a);
    return {};
}
