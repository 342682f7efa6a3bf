// The input dialog.

#include "app/InputDialog.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

CInputDialog::CInputDialog(const QString& caption, const QString& prompt, const QString& value, QWidget* parent)
    : QDialog(parent), m_value(value)
{
    setObjectName(QStringLiteral("id282"));
    setWindowTitle(caption);
    auto* label = new QLabel(prompt, this);
    label->setObjectName(QStringLiteral("id1088"));
    m_edit = new QLineEdit(value, this);
    m_edit->setObjectName(QStringLiteral("id1025"));
    m_edit->setMinimumWidth(280);
    label->setBuddy(m_edit);
    auto* buttons = new QDialogButtonBox(this);
    QPushButton* ok = buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
    ok->setObjectName(QStringLiteral("id1"));
    ok->setDefault(true);
    QPushButton* cancel = buttons->addButton(QStringLiteral("Отмена"), QDialogButtonBox::RejectRole);
    cancel->setObjectName(QStringLiteral("id2"));
    connect(buttons, &QDialogButtonBox::accepted, this, &CInputDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &CInputDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(label);
    layout->addWidget(m_edit);
    layout->addWidget(buttons);
    m_edit->selectAll();
    m_edit->setFocus();
}

void CInputDialog::accept()
{
    if (m_edit->text().isEmpty())
        return;
    m_value = m_edit->text();
    QDialog::accept();
}
