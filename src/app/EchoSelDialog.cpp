// The area chooser.

#include "app/EchoSelDialog.h"

#include <QDialogButtonBox>
#include <QVBoxLayout>

#include "config/Settings.h"
#include "framework/DialogButtons.h"
#include "framework/MessageBox.h"

CEchoSelDialog::CEchoSelDialog(bool checkBoxes, QWidget* parent, const TAreaTicks& ticks, int row)
    : QDialog(parent), m_checkBoxes(checkBoxes), m_row(row), m_ticks(ticks)
{
    setObjectName(QStringLiteral("id269"));
    setWindowTitle(QStringLiteral("Выбор области"));
    m_list = new CEchoList(checkBoxes, this);
    m_list->setObjectName(QStringLiteral("id1017"));
    m_list->Model().SetTicks(ticks);
    QDialogButtonBox* buttons = framework::OkCancelButtons(this);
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
