// Page "Пользователь": the user's names and addresses. The first name is the one last-read marks
// are kept under, the first address the main one; one of each always remains.
#pragma once

#include "app/options/OptionsPage.h"

class QLineEdit;
class QListWidget;
class QPushButton;

class CUserOptions : public COptionsPage {
    Q_OBJECT
public:
    explicit CUserOptions(QWidget* parent = nullptr);

    void Fill(const TSettings& settings) override;
    std::optional<TPageFault> Validate() override;
    TSettingsChange Store(TSettings& settings) override;

private:
    struct TList {
        QListWidget* list;
        QLineEdit* edit;
        QPushButton* add;
        QPushButton* replace;
        QPushButton* remove;
    };
    void Build(TList& l, const QString& title, int listId, int editId, int addId, int removeId, int replaceId,
               class QGridLayout* grid, int column);
    void UpdateButtons(TList& l);
    /// The edit's text as an entry of the list: the name as typed, the address normalised; an
    /// address that does not parse is reported and gives nothing.
    std::optional<QString> EntryFromEdit(TList& l);

    TList m_names{};
    TList m_addrs{};
};
