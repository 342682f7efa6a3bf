// Page "Группы": the area groups — which areas belong to each, the sender and addressee of new
// messages there, the default attributes, the signature switches and the template used for each
// kind of message.
#pragma once

#include <QStringList>
#include <vector>

#include "app/options/OptionsPage.h"
#include "config/AreaGroup.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

class CGroupsPage : public COptionsPage {
    Q_OBJECT
public:
    explicit CGroupsPage(QWidget* parent = nullptr);

    void Fill(const TSettings& settings) override;
    TSettingsChange Store(TSettings& settings) override;

    /// The template names the template choice offers (the templates page's, when it changed them).
    void SetTemplateNames(const QStringList& names);
    /// Opens the attributes dialog for the chosen group.
    void EditAttributes();

private:
    void Show(int index);
    void StoreGroup();
    void ShowKind(int kind);
    void StoreKind();
    void UpdateButtons();
    void New();
    void Rename();
    void Remove();
    void Move(int by);

    std::vector<TAreaGroup> m_groups;
    QStringList m_templateNames;
    std::string m_firstName;  ///< sysop of a new group
    int m_current = -1;
    int m_kind = 0;
    uint32_t m_attr = 0;
    QComboBox* m_group;
    QPushButton* m_new;
    QPushButton* m_remove;
    QPushButton* m_up;
    QPushButton* m_down;
    QPushButton* m_rename;
    QLineEdit* m_members;
    QLineEdit* m_whoTo;
    QComboBox* m_sysop;
    QLabel* m_attrText;
    QPushButton* m_attrButton;
    QCheckBox* m_useOrigin;
    QCheckBox* m_useTagline;
    QCheckBox* m_useTearline;
    QComboBox* m_kindCombo;
    QComboBox* m_templ;
    QComboBox* m_outCharset;  ///< the group's set of new messages, or the common one
    std::vector<QWidget*> m_fields;
};
