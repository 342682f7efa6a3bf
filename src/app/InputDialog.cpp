// The input dialog.

#include "app/InputDialog.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "framework/DialogButtons.h"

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
    QDialogButtonBox* buttons = framework::OkCancelButtons(this);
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
