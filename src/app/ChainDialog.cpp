// The reply-chain dialog.

#include "app/ChainDialog.h"

#include <QDialogButtonBox>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "framework/DialogButtons.h"
#include <vector>

#include "charset/CodePages.h"
#include "config/MessageStrings.h"
#include "config/Settings.h"
#include "framework/MessageBox.h"
#include "framework/WidgetText.h"
#include "model/EchoArea.h"
#include "model/EchoMessage.h"

CChainDialog::CChainDialog(TEchoArea* area, std::unique_ptr<TEchoMessage> start, QWidget* parent)
    : QDialog(parent), m_area(area), m_start(std::move(start))
{
    setObjectName(QStringLiteral("id293"));
    setWindowTitle(QStringLiteral("Цепочка ответов"));
    m_tree = new QTreeWidget(this);
    m_tree->setObjectName(QStringLiteral("id1149"));
    m_tree->setHeaderHidden(true);
    m_tree->setSelectionMode(QAbstractItemView::SingleSelection);
    QDialogButtonBox* buttons = framework::OkCancelButtons(this);
    connect(m_tree, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem*, int) { accept(); });
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_tree);
    layout->addWidget(buttons);
    resize(360, 420);

    if (m_area && m_start)
        m_chain = BuildReplyChain(*m_area, *m_start);
    std::vector<QTreeWidgetItem*> items;
    items.reserve(m_chain.nodes.size());
    for (const TChainNode& node : m_chain.nodes) {
        const QString text = QStringLiteral("%1 %2").arg(node.number).arg(
            framework::FromCodePage(node.fromName, charset::kCp866));
        QTreeWidgetItem* item = node.parent < 0 ? new QTreeWidgetItem(m_tree, {text})
                                                : new QTreeWidgetItem(items[size_t(node.parent)], {text});
        item->setData(0, Qt::UserRole, int(node.number) - 1);
        if (!node.read) {
            QFont f = item->font(0);
            f.setBold(true);
            item->setFont(0, f);
        }
        items.push_back(item);
    }
    m_tree->expandAll();
    if (!items.empty())
        m_first = m_chain.startNode >= 0 ? items[size_t(m_chain.startNode)] : items.front();
}

CChainDialog::~CChainDialog() = default;

void CChainDialog::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (m_shown)
        return;
    m_shown = true;
    m_tree->setFocus();
    if (m_first) {
        m_tree->clearSelection();
        m_tree->setCurrentItem(m_first);
        m_first->setSelected(true);
        m_tree->scrollToItem(m_first);
    } else {
        // After the window is up, so the box stands over it.
        QTimer::singleShot(0, this, [this] {
            framework::ShowMessageBox(this, GlobalMessageStrings().Text("UNABLEOPENMSG"));
        });
    }
}

void CChainDialog::accept()
{
    const QList<QTreeWidgetItem*> selected = m_tree->selectedItems();
    if (selected.isEmpty()) {
        framework::ShowMessageBox(this, GlobalMessageStrings().Text("NOSELCHAIN"));
        return;
    }
    m_result = selected.front()->data(0, Qt::UserRole).toInt();
    QDialog::accept();
}
