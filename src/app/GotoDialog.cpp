// The go-to dialog.

#include "app/GotoDialog.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include "framework/DialogButtons.h"

CGotoDialog::CGotoDialog(int rows, int current, QWidget* parent) : QDialog(parent), m_row(current)
{
    setObjectName(QStringLiteral("id305"));
    setWindowTitle(QStringLiteral("Перейти к сообщению"));
    auto* label = new QLabel(QStringLiteral("Сообщение №"), this);
    // The edit and its up-down control are one spin box here; it carries the edit's id.
    m_number = new QSpinBox(this);
    m_number->setObjectName(QStringLiteral("id1189"));
    m_number->setRange(1, std::max(1, rows));
    m_number->setValue(current + 1);
    m_number->setEnabled(rows > 0);
    m_number->selectAll();
    label->setBuddy(m_number);
    QDialogButtonBox* buttons = framework::OkCancelButtons(this);
    framework::OkButton(buttons)->setEnabled(rows > 0);
    auto* row = new QHBoxLayout;
    row->addWidget(label);
    row->addWidget(m_number, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(row);
    layout->addWidget(buttons);
    m_number->setFocus();
}

void CGotoDialog::accept()
{
    if (!m_number->isEnabled())
        return;
    m_number->interpretText();
    m_row = m_number->value() - 1;
    QDialog::accept();
}
