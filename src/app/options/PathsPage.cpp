// The paths page.

#include "app/options/PathsPage.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "app/CommandIds.h"
#include "app/InputDialog.h"
#include "config/Settings.h"
#include "framework/BrowseEdit.h"
#include "framework/WidgetText.h"

CPathsPage::CPathsPage(QWidget* parent) : COptionsPage(QStringLiteral("Пути"), 291, parent)
{
    auto* grid = new QGridLayout(this);
    auto* form = new QFormLayout;
    m_nodelists = new framework::CBrowseEdit(framework::CBrowseEdit::Kind::Folder, {}, this);
    m_nodelists->Edit()->setObjectName(QStringLiteral("id1074"));
    m_echolist = new framework::CBrowseEdit(framework::CBrowseEdit::Kind::File, QStringLiteral("Все файлы (*)"), this);
    m_echolist->Edit()->setObjectName(QStringLiteral("id1142"));
    form->addRow(QStringLiteral("Путь к нодлистам:"), m_nodelists);
    form->addRow(QStringLiteral("Путь к эхолисту:"), m_echolist);
    grid->addLayout(form, 0, 0);

    auto* box = new QGroupBox(QStringLiteral("Подстановка путей к областям"), this);
    auto* bl = new QGridLayout(box);
    m_from = new QComboBox(box);
    m_from->setObjectName(QStringLiteral("id1137"));
    m_from->setEditable(true);
    m_from->setInsertPolicy(QComboBox::NoInsert);
    m_to = new QLineEdit(box);
    m_to->setObjectName(QStringLiteral("id1141"));
    m_new = MakeButton(QStringLiteral("Новый"), 1129, box);
    m_remove = MakeButton(QStringLiteral("Удалить"), 1130, box);
    bl->addWidget(new QLabel(QStringLiteral("Менять:"), box), 0, 0);
    bl->addWidget(m_from, 0, 1);
    bl->addWidget(m_new, 0, 2);
    bl->addWidget(new QLabel(QStringLiteral("На:"), box), 1, 0);
    bl->addWidget(m_to, 1, 1);
    bl->addWidget(m_remove, 1, 2);
    bl->setColumnStretch(1, 1);
    grid->addWidget(box, 1, 0);

    m_replSlash = new QCheckBox(QStringLiteral("Заменять '/' на '\\'"), this);
    m_replSlash->setObjectName(QStringLiteral("id1150"));
    m_replSlash->setToolTip(QStringLiteral("Здесь наоборот: обратные косые черты путей тоссера становятся '/'"));
    grid->addWidget(m_replSlash, 2, 0);
    grid->setRowStretch(3, 1);

    connect(m_from, &QComboBox::activated, this, [this](int i) { Show(i); });
    // The edited text is the entry's own at once, so the drop-down always lists what is typed.
    connect(m_from->lineEdit(), &QLineEdit::textEdited, this, [this](const QString& text) {
        if (m_current >= 0) {
            m_substs[size_t(m_current)].first = text;
            m_from->setItemText(m_current, text);
        }
    });
    connect(m_to, &QLineEdit::textEdited, this, [this](const QString& text) {
        if (m_current >= 0)
            m_substs[size_t(m_current)].second = text;
    });
    connect(m_new, &QPushButton::clicked, this, &CPathsPage::New);
    connect(m_remove, &QPushButton::clicked, this, &CPathsPage::Remove);
}

void CPathsPage::StorePair()
{
    if (m_current >= 0 && size_t(m_current) < m_substs.size())
        m_substs[size_t(m_current)] = {m_from->currentText(), m_to->text()};
}

void CPathsPage::Show(int index)
{
    StorePair();
    m_current = index;
    m_from->setCurrentIndex(index);
    if (index < 0) {
        m_from->setEditText(QString());
        m_to->clear();
    } else {
        m_from->setEditText(m_substs[size_t(index)].first);
        m_to->setText(m_substs[size_t(index)].second);
    }
    m_from->setEnabled(index >= 0);
    m_to->setEnabled(index >= 0);
    m_remove->setEnabled(!m_substs.empty());
}

void CPathsPage::New()
{
    CInputDialog dialog(QStringLiteral("Новая подстановка"), QStringLiteral("Введите путь для замены"), QString(), this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    StorePair();
    m_substs.emplace_back(dialog.Value(), QString());
    m_from->addItem(dialog.Value());
    m_current = -1;
    Show(int(m_substs.size()) - 1);
    m_to->setFocus();
}

void CPathsPage::Remove()
{
    if (m_current < 0)
        return;
    const int index = m_current;
    m_substs.erase(m_substs.begin() + index);
    m_from->removeItem(index);
    m_current = -1;
    Show(std::min(index, int(m_substs.size()) - 1));
}

void CPathsPage::Fill(const TSettings& settings)
{
    m_nodelists->SetText(PathShown(settings.nodelist.nodelistPath));
    m_echolist->SetText(PathShown(settings.areaDescrsPath));
    m_substs.clear();
    m_from->clear();
    for (const auto& [from, to] : settings.pathSubsts) {
        m_substs.emplace_back(PathShown(from), PathShown(to));
        m_from->addItem(PathShown(from));
    }
    m_current = -1;
    Show(m_substs.empty() ? -1 : 0);
    m_replSlash->setChecked(settings.replSlash);
}

std::optional<TPageFault> CPathsPage::Validate()
{
    const QString nodelists = m_nodelists->Text().trimmed();
    if (!nodelists.isEmpty() && !QFileInfo(nodelists).isDir())
        return TPageFault{m_nodelists->Edit(), QStringLiteral("Папки нодлистов «%1» нет.").arg(nodelists)};
    const QString echolist = m_echolist->Text().trimmed();
    if (!echolist.isEmpty()) {
        const QFileInfo info(echolist);
        if (!info.isFile() || !info.isReadable())
            return TPageFault{m_echolist->Edit(), QStringLiteral("Эхолист «%1» не удаётся прочитать.").arg(echolist)};
    }
    return std::nullopt;
}

TSettingsChange CPathsPage::Store(TSettings& settings)
{
    StorePair();
    unsigned flags = 0;
    std::string nodelists = PathStored(m_nodelists->Text().trimmed());
    if (!nodelists.empty() && nodelists.back() != '/')
        nodelists += '/';
    settings.nodelist.nodelistPath = nodelists;
    const std::string echolist = PathStored(m_echolist->Text().trimmed());
    if (echolist != settings.areaDescrsPath)
        flags |= 1;
    settings.areaDescrsPath = echolist;
    std::vector<std::pair<std::string, std::string>> substs;
    for (const auto& [from, to] : m_substs)
        substs.emplace_back(PathStored(from), PathStored(to));
    // The slash rule changes the area paths as much as a substitution does.
    if (substs != settings.pathSubsts || m_replSlash->isChecked() != settings.replSlash)
        flags |= 2;
    settings.pathSubsts = std::move(substs);
    settings.replSlash = m_replSlash->isChecked();
    return {settings_kind::kPaths, flags};
}
