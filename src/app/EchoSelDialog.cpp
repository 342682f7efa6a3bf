// The area chooser.

#include "app/EchoSelDialog.h"

#include <QDialogButtonBox>
#include <QPushButton>
#include <QVBoxLayout>

#include "config/Settings.h"
#include "framework/MessageBox.h"

CEchoSelDialog::CEchoSelDialog(bool checkBoxes, QWidget* parent, const TAreaTicks& ticks, int row)
    : QDialog(parent), m_checkBoxes(checkBoxes), m_row(row), m_ticks(ticks)
{
    setObjectName(QStringLiteral("id269"));
    setWindowTitle(QStringLiteral("Выбор области"));
    m_list = new CEchoList(checkBoxes, this);
    m_list->setObjectName(QStringLiteral("id1017"));
    m_list->Model().SetTicks(ticks);
    auto* buttons = new QDialogButtonBox(this);
    QPushButton* ok = buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
    ok->setObjectName(QStringLiteral("id1"));
    ok->setDefault(true);
    QPushButton* cancel = buttons->addButton(QStringLiteral("Отмена"), QDialogButtonBox::RejectRole);
    cancel->setObjectName(QStringLiteral("id2"));
    connect(buttons, &QDialogButtonBox::accepted, this, &CEchoSelDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &CEchoSelDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_list);
    layout->addWidget(buttons);
    resize(420, 360);
    m_list->SelectOnly(row);
    m_list->setFocus();
}

void CEchoSelDialog::accept()
{
    const int row = m_list->SelectedRow();
    if (row < 0 && !m_checkBoxes) {
        framework::ShowMessageBox(this, GlobalMessageStrings().Text("NOAREASEL"));
        return;
    }
    m_area = m_list->Model().AreaAt(row);
    m_row = row;
    m_ticks = m_list->Model().Ticks();
    QDialog::accept();
}
