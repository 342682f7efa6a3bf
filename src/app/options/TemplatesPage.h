// Page "Шаблоны": the message templates — the six standard kinds (their texts can be edited, their
// names and places are fixed) and up to 94 extra ones, with a menu of the macros a template can
// hold.
#pragma once

#include <QFont>
#include <QString>
#include <QStringList>
#include <vector>

#include "app/options/OptionsPage.h"

class QComboBox;
class QMenu;
class QPlainTextEdit;
class QPushButton;

class CTemplsPage : public COptionsPage {
    Q_OBJECT
public:
    /// Templates the page allows at most.
    static constexpr int kMaxTemplates = 100;

    CTemplsPage(const QFont& textFont, QWidget* parent = nullptr);

    void Fill(const TSettings& settings) override;
    TSettingsChange Store(TSettings& settings) override;

    /// The template names as the page has them now.
    QStringList Names() const;
    /// Menu 279: each item puts its macro in place of the selection of the text.
    QMenu* MacroMenu() const { return m_macros; }
    /// Puts `macro` in place of the selection, the caret after it, the focus in the text.
    void InsertMacro(const QString& macro);

private:
    struct TEntry {
        QString name;
        QString text;  ///< as shown: line ends "\n"
    };
    void Show(int index);
    void StoreText();
    void UpdateButtons();
    void New();
    void Rename();
    void Remove();

    std::vector<TEntry> m_copy;
    int m_current = -1;
    QComboBox* m_names;
    QPlainTextEdit* m_text;
    QPushButton* m_new;
    QPushButton* m_rename;
    QPushButton* m_remove;
    QPushButton* m_more;
    QMenu* m_macros;
};
