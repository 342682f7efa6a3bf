// The strings page.

#include "app/options/StringsPage.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QPlainTextEdit>

#include "app/CommandIds.h"
#include "config/Settings.h"
#include "framework/BrowseEdit.h"
#include "framework/WidgetText.h"

namespace {

// The lines are kept in the DOS code page, as they go into messages.
constexpr int kStoredCodePage = 25;

TLineList TSettings::*const kLists[3] = {&TSettings::origins, &TSettings::tearlines, &TSettings::taglines};

}  // namespace

CStringsPage::CStringsPage(const QFont& textFont, QWidget* parent) : COptionsPage(QStringLiteral("Строки"), 295, parent)
{
    auto* grid = new QGridLayout(this);
    m_list = new QComboBox(this);
    m_list->setObjectName(QStringLiteral("id1065"));
    MarkSelector(m_list);
    m_list->addItems({QStringLiteral("Ориджины"), QStringLiteral("Тирлайны"), QStringLiteral("Таглайны")});
    m_lines = new QPlainTextEdit(this);
    m_lines->setObjectName(QStringLiteral("id1058"));
    m_lines->setFont(textFont);
    m_lines->setLineWrapMode(QPlainTextEdit::NoWrap);
    m_echo = new QCheckBox(QStringLiteral("Использовать в эхах"), this);
    m_echo->setObjectName(QStringLiteral("id1063"));
    m_net = new QCheckBox(QStringLiteral("Использовать в нетмейле"), this);
    m_net->setObjectName(QStringLiteral("id1064"));
    m_path = new framework::CBrowseEdit(framework::CBrowseEdit::Kind::File, QStringLiteral("Все файлы (*)"), this);
    m_path->Edit()->setObjectName(QStringLiteral("id1057"));
    grid->addWidget(m_list, 0, 0, 1, 2);
    grid->addWidget(m_lines, 1, 0, 1, 2);
    grid->addWidget(m_echo, 2, 0);
    grid->addWidget(m_net, 2, 1);
    grid->addWidget(new QLabel(QStringLiteral("Путь к файлу:"), this), 3, 0, 1, 2);
    grid->addWidget(m_path, 4, 0, 1, 2);
    connect(m_list, &QComboBox::activated, this, [this](int i) { Show(i); });
}

void CStringsPage::StoreSet()
{
    if (m_current < 0)
        return;
    TSet& set = m_sets[size_t(m_current)];
    set.lines = m_lines->toPlainText();
    set.path = m_path->Text();
    set.use = (m_echo->isChecked() ? kUseInEchomail : 0) | (m_net->isChecked() ? kUseInNetmail : 0);
}

void CStringsPage::Show(int index)
{
    StoreSet();
    m_current = index;
    m_list->setCurrentIndex(index);
    const TSet& set = m_sets[size_t(index)];
    m_lines->blockSignals(true);
    m_lines->setPlainText(set.lines);
    m_lines->blockSignals(false);
    m_path->SetText(set.path);
    m_echo->setChecked(set.use & kUseInEchomail);
    m_net->setChecked(set.use & kUseInNetmail);
}

void CStringsPage::Fill(const TSettings& settings)
{
    for (size_t i = 0; i < 3; ++i) {
        const TLineList& list = settings.*kLists[i];
        QStringList lines;
        for (const std::string& line : list.lines)
            lines.push_back(framework::FromCodePage(line, kStoredCodePage));
        m_sets[i] = {lines.join(QLatin1Char('\n')), PathShown(list.path), list.use};
    }
    m_current = -1;
    Show(0);
}

std::optional<TPageFault> CStringsPage::Validate()
{
    StoreSet();
    for (size_t i = 0; i < 3; ++i) {
        const QString path = m_sets[i].path.trimmed();
        if (path.isEmpty())
            continue;
        const QFileInfo info(path);
        if (!info.isFile() || !info.isReadable()) {
            Show(int(i));
            return TPageFault{m_path->Edit(), QStringLiteral("Файл «%1» не удаётся прочитать.").arg(path)};
        }
    }
    return std::nullopt;
}

TSettingsChange CStringsPage::Store(TSettings& settings)
{
    StoreSet();
    for (size_t i = 0; i < 3; ++i) {
        TLineList& list = settings.*kLists[i];
        list.lines.clear();
        // One entry a line; empty lines are no entries (the settings file would drop them anyway).
        for (const QString& line : m_sets[i].lines.split(QLatin1Char('\n')))
            if (!line.trimmed().isEmpty())
                list.lines.push_back(framework::ToCodePage(line, kStoredCodePage));
        list.path = PathStored(m_sets[i].path.trimmed());
        list.use = m_sets[i].use;
    }
    return {settings_kind::kStrings, 0};
}
