// Page "Пути": the nodelist folder, the echolist with the area descriptions, the substitutions
// applied to the base paths of the tosser's configuration, and the slash rule.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "app/options/OptionsPage.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
namespace framework {
class CBrowseEdit;
}

class CPathsPage : public COptionsPage {
    Q_OBJECT
public:
    explicit CPathsPage(QWidget* parent = nullptr);

    void Fill(const TSettings& settings) override;
    std::optional<TPageFault> Validate() override;
    TSettingsChange Store(TSettings& settings) override;

private:
    void Show(int index);
    void StorePair();
    void New();
    void Remove();

    std::vector<std::pair<QString, QString>> m_substs;
    int m_current = -1;
    framework::CBrowseEdit* m_nodelists;
    framework::CBrowseEdit* m_echolist;
    QComboBox* m_from;
    QLineEdit* m_to;
    QPushButton* m_new;
    QPushButton* m_remove;
    QCheckBox* m_replSlash;
};
