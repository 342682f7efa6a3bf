// The areas page.

#include "app/options/AreasPage.h"

#include <QButtonGroup>
#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "app/CommandIds.h"
#include "config/Settings.h"
#include "config/TosserConfig.h"
#include "framework/BrowseEdit.h"

namespace {

constexpr const char16_t* kTypeNames[4] = {u"Fastecho.cfg", u"Squish.cfg", u"HPT", u"Areas.bbs"};
constexpr int kTypeIds[4] = {1071, 1072, 1077, 1078};

QString HowToPointText()
{
    return QStringLiteral(
        "Конфигурация тоссера не найдена ни в $FIDOCONFIG, ни в /etc/husky/config, ~/.husky/config, "
        "~/fido/config, ни в ~/squish.cfg или ~/areas.bbs.\n"
        "Выберите тип тоссера выше и укажите файл его конфигурации кнопкой «...» рядом с полем "
        "«Путь к конфигу тоссера». Для crashmail опишите области в файле areas.bbs (строки «путь тег») "
        "и выберите тип Areas.bbs.");
}

}  // namespace

CAreasOptions::CAreasOptions(QWidget* parent) : COptionsPage(QStringLiteral("Области"), 310, parent)
{
    auto* v = new QVBoxLayout(this);
    auto* typeBox = new QGroupBox(QStringLiteral("Тоссер"), this);
    auto* tl = new QHBoxLayout(typeBox);
    m_types = new QButtonGroup(this);
    for (int t = 0; t < 4; ++t) {
        auto* r = new QRadioButton(QString::fromUtf16(kTypeNames[t]), typeBox);
        r->setObjectName(QStringLiteral("id%1").arg(kTypeIds[t]));
        m_types->addButton(r, t);
        tl->addWidget(r);
    }
    v->addWidget(typeBox);
    v->addWidget(new QLabel(QStringLiteral("Путь к конфигу тоссера:"), this));
    m_path = new framework::CBrowseEdit(
        framework::CBrowseEdit::Kind::File,
        QStringLiteral("fastecho.cfg (fastecho.cfg);;squish.cfg (squish.cfg SQUISH.CFG);;hpt (config *areas*);;"
                       "areas.bbs (areas.bbs);;Все файлы (*)"),
        this);
    m_path->Edit()->setObjectName(QStringLiteral("id1073"));
    v->addWidget(m_path);

    auto* foundBox = new QGroupBox(QStringLiteral("Найденные конфигурации"), this);
    auto* fl = new QVBoxLayout(foundBox);
    m_list = new QTreeWidget(foundBox);
    m_list->setObjectName(QStringLiteral("foundConfigs"));
    MarkSelector(m_list);
    m_list->setRootIsDecorated(false);
    m_list->setHeaderLabels({QStringLiteral("Тоссер"), QStringLiteral("Файл"), QStringLiteral("Областей")});
    m_list->header()->setStretchLastSection(false);
    m_list->header()->setSectionResizeMode(1, QHeaderView::Stretch);
    m_list->header()->setSectionResizeMode(2, QHeaderView::ResizeToContents);
    m_note = new QLabel(foundBox);
    m_note->setObjectName(QStringLiteral("foundNote"));
    m_note->setWordWrap(true);
    m_take = MakeButton(QStringLiteral("Использовать"), 0, foundBox);
    m_take->setObjectName(QStringLiteral("takeConfig"));
    auto* bl = new QHBoxLayout;
    bl->addWidget(m_note, 1);
    bl->addWidget(m_take, 0, Qt::AlignTop);
    fl->addWidget(m_list, 1);
    fl->addLayout(bl);
    v->addWidget(foundBox, 1);

    connect(m_list, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* item) {
        Choose(m_list->indexOfTopLevelItem(item));
    });
    connect(m_list, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* item) {
        const int i = item ? m_list->indexOfTopLevelItem(item) : -1;
        m_take->setEnabled(i >= 0 && m_found[size_t(i)].type >= 0);
    });
    connect(m_take, &QPushButton::clicked, this, [this] {
        if (QTreeWidgetItem* item = m_list->currentItem())
            Choose(m_list->indexOfTopLevelItem(item));
    });
    m_take->setEnabled(false);
}

int CAreasOptions::Type() const { return m_types->checkedId(); }

void CAreasOptions::Fill(const TSettings& settings)
{
    m_context = ReadContextOf(settings);
    const int type = settings.tosserType >= 0 && settings.tosserType <= 3 ? settings.tosserType : 0;
    m_types->button(type)->setChecked(true);
    m_path->SetText(PathShown(settings.tosserPath));
}

void CAreasOptions::showEvent(QShowEvent* event)
{
    COptionsPage::showEvent(event);
    if (!m_searched)
        FindConfigs(CurrentTosserSearchPlaces());
}

void CAreasOptions::FindConfigs(const TTosserSearchPlaces& places)
{
    m_searched = true;
    m_found = FindTosserConfigs(places, m_context);
    m_list->clear();
    for (const TTosserCandidate& c : m_found) {
        auto* item = new QTreeWidgetItem(m_list);
        item->setText(0, c.type >= 0 ? QString::fromUtf16(kTypeNames[c.type]) : QStringLiteral("crashmail"));
        item->setText(1, PathShown(c.path));
        if (c.type < 0) {
            item->setText(2, QStringLiteral("не читается"));
            item->setToolTip(1, QStringLiteral("Файл crashmail.prefs программа не читает: опишите области в areas.bbs"));
        } else if (c.status == TosserReadStatus::CannotOpen) {
            item->setText(2, QStringLiteral("не открывается"));
        } else {
            item->setText(2, QString::number(c.areaCount));
        }
        item->setTextAlignment(2, Qt::AlignRight | Qt::AlignVCenter);
        item->setToolTip(0, PathShown(c.place));
    }
    m_list->resizeColumnToContents(0);
    if (m_found.empty()) {
        m_list->hide();
        m_take->hide();
        m_note->setText(HowToPointText());
    } else {
        m_list->show();
        m_take->show();
        m_note->setText(QStringLiteral("Выберите конфигурацию и нажмите «Использовать» (или дважды щёлкните её): "
                                       "тип и путь заполнятся сами."));
        for (size_t i = 0; i < m_found.size(); ++i)
            if (m_found[i].type >= 0) {
                m_list->setCurrentItem(m_list->topLevelItem(int(i)));
                break;
            }
    }
}

void CAreasOptions::Choose(int index)
{
    if (index < 0 || size_t(index) >= m_found.size() || m_found[size_t(index)].type < 0)
        return;
    const TTosserCandidate& c = m_found[size_t(index)];
    m_types->button(c.type)->setChecked(true);
    m_path->SetText(PathShown(c.path));
    SetModified(true);
}

std::optional<TPageFault> CAreasOptions::Validate()
{
    const QString path = m_path->Text().trimmed();
    if (path.isEmpty())
        return std::nullopt;
    const QFileInfo info(path);
    QFile file(path);
    if (!info.exists())
        return TPageFault{m_path->Edit(), QStringLiteral("Файла «%1» нет.").arg(path)};
    if (!info.isFile() || !file.open(QIODevice::ReadOnly))
        return TPageFault{m_path->Edit(),
                          QStringLiteral("Конфигурацию тоссера «%1» не удаётся прочитать.").arg(path)};
    return std::nullopt;
}

TSettingsChange CAreasOptions::Store(TSettings& settings)
{
    const std::string path = PathStored(m_path->Text().trimmed());
    const int type = Type();
    unsigned flags = 0;
    if (path != settings.tosserPath || type != settings.tosserType)
        flags |= kAreasReread;
    settings.tosserPath = path;
    settings.tosserType = type;
    return {settings_kind::kAreas, flags};
}
