// Page "Редактор": the editor and viewer settings — margin, tabs, wrapping, the DOS code page and
// the fixed-pitch font.
#pragma once

#include <QStringList>

#include "app/options/OptionsPage.h"
#include "config/EditorSettings.h"

class QCheckBox;
class QComboBox;
class QSpinBox;

class CEditorOptsPage : public COptionsPage {
    Q_OBJECT
public:
    explicit CEditorOptsPage(QWidget* parent = nullptr);

    void Fill(const TSettings& settings) override;
    TSettingsChange Store(TSettings& settings) override;

    /// The fixed-pitch font families of the system, each once; with `pseudographics` only those
    /// that draw the DOS code page's box characters.
    static QStringList FixedFontFamilies(bool pseudographics);

private:
    void FillFonts(const QString& current);

    TEditorSettings m_copy;
    QSpinBox* m_lineLen;
    QSpinBox* m_tabSize;
    QCheckBox* m_autoIndent;
    QCheckBox* m_wordWrap;
    QCheckBox* m_useDos;
    QCheckBox* m_equalTabs;
    QCheckBox* m_autoAka;
    QCheckBox* m_replaceTabs;
    QCheckBox* m_stdKeys;
    QComboBox* m_font;
    QSpinBox* m_fontSize;
    QComboBox* m_outCharset;  ///< the set new messages are written in, where a group names none
};
