// The editor page.

#include "app/options/EditorPage.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QSpinBox>

#include "app/CommandIds.h"
#include "charset/Charsets.h"
#include "charset/CodePages.h"
#include "config/Settings.h"
#include "framework/WidgetText.h"

namespace {

QCheckBox* Box(const QString& text, int id, QWidget* parent)
{
    auto* b = new QCheckBox(text, parent);
    b->setObjectName(QStringLiteral("id%1").arg(id));
    return b;
}

QSpinBox* Spin(int id, int low, int high, QWidget* parent)
{
    auto* s = new QSpinBox(parent);
    s->setObjectName(QStringLiteral("id%1").arg(id));
    s->setRange(low, high);
    return s;
}

}  // namespace

CEditorOptsPage::CEditorOptsPage(QWidget* parent) : COptionsPage(QStringLiteral("Редактор"), 106, parent)
{
    auto* grid = new QGridLayout(this);
    auto* sizes = new QFormLayout;
    m_lineLen = Spin(1136, 0, 999, this);
    m_lineLen->setSpecialValueText(QStringLiteral("нет"));
    m_tabSize = Spin(1122, 1, 32, this);
    sizes->addRow(QStringLiteral("Правая граница:"), m_lineLen);
    sizes->addRow(QStringLiteral("Размер табуляции:"), m_tabSize);
    m_outCharset = new QComboBox(this);
    m_outCharset->setObjectName(QStringLiteral("outCharset"));
    m_outCharset->addItem(QStringLiteral("CP866"), charset::kCp866);
    m_outCharset->addItem(QStringLiteral("UTF-8"), charset::kUtf8);
    sizes->addRow(QStringLiteral("Кодировка новых писем:"), m_outCharset);
    grid->addLayout(sizes, 0, 0);

    auto* checks = new QGridLayout;
    m_autoIndent = Box(QStringLiteral("Автоотступ"), 1123, this);
    m_wordWrap = Box(QStringLiteral("Переносить слова"), 1127, this);
    m_useDos = Box(QStringLiteral("Использовать псевдографику"), 1168, this);
    m_equalTabs = Box(QStringLiteral("Равные табуляции"), 1128, this);
    m_autoAka = Box(QStringLiteral("Автоподбор ака"), 1146, this);
    m_replaceTabs = Box(QStringLiteral("Заменять табуляции на пробелы"), 1124, this);
    m_stdKeys = Box(QStringLiteral("Использовать стандартные клавиши"), 1193, this);
    QCheckBox* order[] = {m_autoIndent, m_wordWrap, m_useDos, m_equalTabs, m_autoAka, m_replaceTabs, m_stdKeys};
    int i = 0;
    for (QCheckBox* b : order) {
        checks->addWidget(b, i % 4, i / 4);
        ++i;
    }
    grid->addLayout(checks, 1, 0);

    auto* fontBox = new QGroupBox(QStringLiteral("Шрифт"), this);
    auto* fontLayout = new QHBoxLayout(fontBox);
    m_font = new QComboBox(fontBox);
    m_font->setObjectName(QStringLiteral("id1171"));
    m_font->setMinimumWidth(240);
    m_fontSize = Spin(1172, 6, 200, fontBox);
    fontLayout->addWidget(m_font, 1);
    fontLayout->addWidget(new QLabel(QStringLiteral("Размер:"), fontBox));
    fontLayout->addWidget(m_fontSize);
    grid->addWidget(fontBox, 2, 0);
    grid->setRowStretch(3, 1);

    connect(m_useDos, &QCheckBox::toggled, this, [this] { FillFonts(m_font->currentText()); });
}

QStringList CEditorOptsPage::FixedFontFamilies(bool pseudographics)
{
    QStringList out;
    for (const QString& family : QFontDatabase::families(QFontDatabase::Cyrillic)) {
        if (!QFontDatabase::isFixedPitch(family) || QFontDatabase::isPrivateFamily(family) || out.contains(family))
            continue;
        if (pseudographics) {
            // The double frame corner and the half block: what DOS pseudographics needs most.
            const QFontMetrics metrics{QFont(family)};
            if (!metrics.inFontUcs4(0x2554) || !metrics.inFontUcs4(0x2580))
                continue;
        }
        out.push_back(family);
    }
    return out;
}

void CEditorOptsPage::FillFonts(const QString& current)
{
    m_font->clear();
    QStringList families = FixedFontFamilies(m_useDos->isChecked());
    // A face the list does not hold (not installed, or without the box characters) stays choosable,
    // so that the setting is never changed behind the user's back.
    if (!current.isEmpty() && !families.contains(current))
        families.prepend(current);
    m_font->addItems(families);
    m_font->setCurrentIndex(std::max(0, int(families.indexOf(current))));
}

void CEditorOptsPage::Fill(const TSettings& settings)
{
    m_copy = settings.editor;
    m_lineLen->setValue(std::clamp(m_copy.lineLen, 0, 999));
    m_tabSize->setValue(std::clamp(m_copy.tabSize, 1, 32));
    m_autoIndent->setChecked(m_copy.autoIndent);
    m_wordWrap->setChecked(m_copy.wordWrap);
    m_equalTabs->setChecked(m_copy.equalTabs);
    m_autoAka->setChecked(m_copy.autoAka);
    m_replaceTabs->setChecked(m_copy.replaceTabs);
    m_stdKeys->setChecked(m_copy.useStdKeys);
    m_useDos->blockSignals(true);
    m_useDos->setChecked(m_copy.useDos);
    m_useDos->blockSignals(false);
    FillFonts(framework::FromAnsi(m_copy.fontFace));
    m_fontSize->setValue(std::clamp(m_copy.fontSize, 6, 200));
    m_outCharset->setCurrentIndex(std::max(0, m_outCharset->findData(settings.outCharset)));
}

TSettingsChange CEditorOptsPage::Store(TSettings& settings)
{
    TEditorSettings& e = settings.editor;
    e.lineLen = m_lineLen->value();
    e.tabSize = m_tabSize->value();
    e.autoIndent = m_autoIndent->isChecked();
    e.wordWrap = m_wordWrap->isChecked();
    e.useDos = m_useDos->isChecked();
    e.equalTabs = m_equalTabs->isChecked();
    e.autoAka = m_autoAka->isChecked();
    e.replaceTabs = m_replaceTabs->isChecked();
    e.useStdKeys = m_stdKeys->isChecked();
    e.fontFace = framework::ToAnsi(m_font->currentText());
    e.fontSize = m_fontSize->value();
    settings.outCharset = m_outCharset->currentData().toInt();
    return {settings_kind::kEditor, 0};
}
