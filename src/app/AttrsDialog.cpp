// The attributes dialog.

#include "app/AttrsDialog.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QVBoxLayout>

#include "framework/DialogButtons.h"
#include "msgbase/MsgBase.h"

const std::array<TAttrBox, 17> kAttrBoxes = {{
    {1013, "Локальное", kAttrLoc},
    {1017, "Личное", kAttrPvt},
    {1018, "Полученное", kAttrRcd},
    {1019, "Отправленное", kAttrSnt},
    {1020, "Удалить по отправке", kAttrKs},
    {1029, "Немедленное", kAttrCra},
    {1027, "Приложен файл", kAttrAtt},
    {1033, "До востребования", kAttrHold},
    {1024, "Уведомление", kAttrCreq},
    {1025, "Напрямую", kAttrDir},
    {1026, "Файловый запрос", kAttrFrq},
    {1030, "Запрос уведомл. об отправке", kAttrArq},
    {1032, "Запрос уведомл. о доставке", kAttrRrq},
    {1031, "Запрос на обновление файла", kAttrUrq},
    {1028, "Сканированное", kAttrScn},
    {1034, "Одинокое", kAttrOrph},
    {1035, "Intransit", kAttrIntr},
}};

CAttrsDialog::CAttrsDialog(uint32_t attributes, QWidget* parent) : QDialog(parent), m_attributes(attributes)
{
    setObjectName(QStringLiteral("id256"));
    setWindowTitle(QStringLiteral("Атрибуты"));
    auto* grid = new QGridLayout;
    const int rows = int(kAttrBoxes.size() + 1) / 2;
    for (size_t i = 0; i < kAttrBoxes.size(); ++i) {
        const TAttrBox& box = kAttrBoxes[i];
        auto* check = new QCheckBox(QString::fromUtf8(box.caption), this);
        check->setObjectName(QStringLiteral("id%1").arg(box.id));
        check->setChecked((attributes & box.bit) != 0);
        grid->addWidget(check, int(i) % rows, int(i) / rows);
        m_boxes[i] = check;
    }
    QDialogButtonBox* buttons = framework::OkCancelButtons(this);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addWidget(buttons);
}

uint32_t CAttrsDialog::Attributes() const
{
    uint32_t word = m_attributes;
    for (size_t i = 0; i < kAttrBoxes.size(); ++i) {
        if (m_boxes[i]->isChecked())
            word |= kAttrBoxes[i].bit;
        else
            word &= ~kAttrBoxes[i].bit;
    }
    return word;
}

QCheckBox* CAttrsDialog::Box(int id) const
{
    for (size_t i = 0; i < kAttrBoxes.size(); ++i)
        if (kAttrBoxes[i].id == id)
            return m_boxes[i];
    return nullptr;
}
