// The find and replace dialogs of the editor: modeless, owned by the editor's top-level window,
// open with the last options of the settings and run their searches in the editor view. Both stay
// open after a search or a single replacement; "replace all" closes the replace dialog.
#pragma once

#include <QDialog>
#include <QPointer>

class QCheckBox;
class QLineEdit;
class QPushButton;
class CTextWnd;
class CEditWnd;

/// True once a search was started from the find dialog in this run; find next asks for a text
/// until then.
bool TextSearchWasUsed();
void SetTextSearchUsed(bool used);

/// "Поиск текста": the text, the pattern and case options; "Поиск" searches on from the caret.
class CSearchDialog : public QDialog {
    Q_OBJECT
public:
    CSearchDialog(CTextWnd* view, QWidget* parent);

    /// Copies the fields into the search options of the settings and finds the next match.
    void OnSearch();

private:
    QPointer<CTextWnd> m_view;
    QLineEdit* m_text = nullptr;
    QCheckBox* m_regexp = nullptr;
    QCheckBox* m_case = nullptr;
};

/// "Замена текста": the text, the replacement, the pattern and case options; "Заменить" replaces
/// the next match, "Заменить все" every match from the caret on and closes the dialog.
class CReplaceDialog : public QDialog {
    Q_OBJECT
public:
    CReplaceDialog(CEditWnd* view, QWidget* parent);

    void OnReplace();
    void OnReplaceAll();

private:
    /// The fields into the replace options of the settings.
    void StoreOptions();

    QPointer<CEditWnd> m_view;
    QLineEdit* m_text = nullptr;
    QLineEdit* m_replacement = nullptr;
    QCheckBox* m_regexp = nullptr;
    QCheckBox* m_case = nullptr;
};
