// "Цепочка ответов": the reply chain of a message as a tree, from the root of the chain down
// through every reply; unread messages are bold. OK (or a double click) picks a message.
#pragma once

#include <QDialog>
#include <memory>

#include "model/ReplyChain.h"

class QTreeWidget;
class QTreeWidgetItem;
class TEchoArea;
class TEchoMessage;

class CChainDialog : public QDialog {
    Q_OBJECT
public:
    /// The chain of `start` (owned) in `area`. When no root of the chain can be read the tree
    /// stays empty and UNABLEOPENMSG is shown once the dialog is up.
    CChainDialog(TEchoArea* area, std::unique_ptr<TEchoMessage> start, QWidget* parent);
    ~CChainDialog() override;

    /// The row (message number - 1) of the chosen message; -1 until OK.
    int Result() const { return m_result; }
    QTreeWidget* Tree() const { return m_tree; }
    const TReplyChain& Chain() const { return m_chain; }

    void accept() override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    TEchoArea* m_area;
    std::unique_ptr<TEchoMessage> m_start;
    TReplyChain m_chain;
    QTreeWidget* m_tree;
    QTreeWidgetItem* m_first = nullptr;  // selected when the dialog opens
    int m_result = -1;
    bool m_shown = false;
};
