// The options page of the search window (dialog 270): the text, the three switches and the
// button that starts a search and, while one runs, stops it. It starts from the options kept in
// the settings and writes them back when it goes.
#pragma once

#include <QWidget>

#include "textedit/MessageMatch.h"

class QCheckBox;
class QLineEdit;
class QPushButton;

class CSearchBar : public QWidget {
    Q_OBJECT
public:
    explicit CSearchBar(const TMsgSearchOpts& options, QWidget* parent = nullptr);
    /// Stores the options into the settings record.
    ~CSearchBar() override;

    /// The options as the page shows them; the text in the Windows code page.
    TMsgSearchOpts Options() const;
    /// "Стоп" while a search runs, "Поиск" after it.
    void SetSearching(bool searching);

    QLineEdit* TextEdit() const { return m_text; }
    QPushButton* Button() const { return m_button; }

signals:
    /// The button was pressed (or Enter in the text).
    void searchClicked();

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    QLineEdit* m_text;
    QCheckBox* m_regexp;
    QCheckBox* m_inBody;
    QCheckBox* m_caseSense;
    QPushButton* m_button;
};
