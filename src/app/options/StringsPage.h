// Page "Строки": the origin lines, tearlines and taglines — the lines kept in the settings file,
// the file of further lines, and whether each set is used in echomail and in netmail.
#pragma once

#include <QFont>
#include <array>

#include "app/options/OptionsPage.h"

class QCheckBox;
class QComboBox;
class QPlainTextEdit;
namespace framework {
class CBrowseEdit;
}

class CStringsPage : public COptionsPage {
    Q_OBJECT
public:
    CStringsPage(const QFont& textFont, QWidget* parent = nullptr);

    void Fill(const TSettings& settings) override;
    std::optional<TPageFault> Validate() override;
    TSettingsChange Store(TSettings& settings) override;

private:
    struct TSet {
        QString lines;  ///< as shown, one entry a line
        QString path;
        int use = 0;
    };
    void Show(int index);
    void StoreSet();

    std::array<TSet, 3> m_sets{};  // origins, tearlines, taglines
    int m_current = -1;
    QComboBox* m_list;
    QPlainTextEdit* m_lines;
    QCheckBox* m_echo;
    QCheckBox* m_net;
    framework::CBrowseEdit* m_path;
};
