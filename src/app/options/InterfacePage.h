// Page "Интерфейс": the colours of the text views and of the message list, the area sort rules and
// the flat look.
#pragma once

#include <array>
#include <vector>

#include "app/options/OptionsPage.h"
#include "config/EditorSettings.h"
#include "config/Settings.h"

class QCheckBox;
class QComboBox;
class QPushButton;
namespace framework {
class CColorWell;
}

class CIfacePage : public COptionsPage {
    Q_OBJECT
public:
    explicit CIfacePage(QWidget* parent = nullptr);

    void Fill(const TSettings& settings) override;
    TSettingsChange Store(TSettings& settings) override;

private:
    void ShowRule(int index);
    void StoreRule();
    void UpdateRuleButtons();

    std::array<TColorRef, kEditColorCount> m_editColors{};
    std::array<TColorRef, kMsgListColorCount> m_listColors{};
    std::vector<int> m_rules;
    int m_rule = -1;
    QComboBox* m_editClass;
    framework::CColorWell* m_editWell;
    QComboBox* m_listClass;
    framework::CColorWell* m_listWell;
    QComboBox* m_ruleList;
    QComboBox* m_ruleKey;
    QCheckBox* m_reverse;
    QPushButton* m_newRule;
    QPushButton* m_removeRule;
    QCheckBox* m_cool;
};
