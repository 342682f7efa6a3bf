// The personal-mail window.

#include "app/PersonalMailWnd.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <cstring>

#include "app/MsgListCells.h"
#include "app/PersonalMail.h"
#include "charset/CodePages.h"
#include "compose/MessageSearch.h"
#include "config/Settings.h"
#include "framework/WidgetText.h"
#include "model/EchoArea.h"

namespace {

template <size_t N>
QString Stored(const char (&field)[N], int set)
{
    return framework::FromCodePage(std::string_view(field, strnlen(field, N)), set);
}

}  // namespace

CPersonalMailWnd::CPersonalMailWnd(CPersonalMail& mail, QWidget* parent)
    : QWidget(parent, Qt::Window), m_mail(mail), m_list(new QTreeWidget(this)), m_status(new QLabel(this))
{
    setObjectName(QStringLiteral("personalMail"));
    setWindowTitle(QStringLiteral("Личная почта"));
    m_list->setObjectName(QStringLiteral("personalList"));
    m_list->setRootIsDecorated(false);
    m_list->setUniformRowHeights(true);
    m_list->setAllColumnsShowFocus(true);
    m_list->setHeaderLabels({QStringLiteral("Область"), QStringLiteral("От"), QStringLiteral("Кому"),
                             QStringLiteral("Тема"), QStringLiteral("Написано")});
    m_list->header()->setStretchLastSection(false);
    m_list->header()->setSectionResizeMode(3, QHeaderView::Stretch);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addWidget(m_list);
    layout->addWidget(m_status);
    connect(m_list, &QTreeWidget::itemActivated, this,
            [this](QTreeWidgetItem* item) { OpenRow(m_list->indexOfTopLevelItem(item)); });
    connect(&m_mail, &CPersonalMail::changed, this, &CPersonalMailWnd::Refill);
    resize(760, 360);
}

void CPersonalMailWnd::Refill()
{
    const int selected = m_list->currentItem() ? m_list->indexOfTopLevelItem(m_list->currentItem()) : -1;
    const auto& messages = m_mail.Messages();
    m_list->setUpdatesEnabled(false);
    m_list->clear();
    QList<QTreeWidgetItem*> items;
    int unread = 0;
    std::string ctrl;
    for (const TPersonalMessage& m : messages) {
        TEchoArea* area = m_mail.AreaOf(m);
        // The fields in the set the message's control information names, as the message list shows them.
        int set = charset::kCp866;
        if (area) {
            MbHeader listed;
            if (!area->ReadListedHeader(m.number, listed, ctrl))
                ctrl.clear();
            set = ListedSet(*area, m.number, m.header, ctrl, GlobalSettings().charsetKludges);
        }
        auto* item = new QTreeWidgetItem(QStringList{
            area ? framework::FromAnsi(area->Tag()) : QString(), Stored(m.header.fromName, set),
            Stored(m.header.toName, set), Stored(m.header.subject, set),
            framework::FromAnsi(StampCellText(m.header.written))});
        if (!m.read) {
            ++unread;
            for (int c = 0; c < item->columnCount(); ++c) {
                QFont font = item->font(c);
                font.setBold(true);
                item->setFont(c, font);
            }
        }
        items.push_back(item);
    }
    m_list->addTopLevelItems(items);
    if (selected >= 0 && selected < m_list->topLevelItemCount())
        m_list->setCurrentItem(m_list->topLevelItem(selected));
    else if (m_list->topLevelItemCount() > 0)
        m_list->setCurrentItem(m_list->topLevelItem(0));
    for (int c : {0, 1, 2, 4})
        m_list->resizeColumnToContents(c);
    m_list->setUpdatesEnabled(true);
    if (m_mail.Scanning())
        m_status->setText(QStringLiteral("Поиск личной почты: просмотрено областей %1 из %2, найдено сообщений: %3")
                              .arg(m_mail.AreasDone())
                              .arg(m_mail.AreaCount())
                              .arg(messages.size()));
    else
        m_status->setText(QStringLiteral("Сообщений: %1, непрочитанных: %2").arg(messages.size()).arg(unread));
}

void CPersonalMailWnd::OpenRow(int row)
{
    if (row >= 0)
        m_mail.Open(size_t(row));
}

void CPersonalMailWnd::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}
