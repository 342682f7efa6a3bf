// Page "Клавиатура": the keys of the main window's commands, of the editor's and of the
// navigation, one action at a time with a control that records the key pressed.
#pragma once

#include <array>

#include "app/options/OptionsPage.h"
#include "config/KeyBindings.h"

class CHotKeyEdit;
class QComboBox;

class CKbdOptsPage : public COptionsPage {
    Q_OBJECT
public:
    explicit CKbdOptsPage(QWidget* parent = nullptr);

    void Fill(const TSettings& settings) override;
    std::optional<TPageFault> Validate() override;
    TSettingsChange Store(TSettings& settings) override;

    enum Table { kMain = 0, kEditor = 1, kNavigation = 2 };
    QComboBox* Actions(Table t) const { return m_groups[t].actions; }
    CHotKeyEdit* HotKey(Table t) const { return m_groups[t].hotKey; }

private:
    struct TGroup {
        int first = 0;  ///< index of the table's first entry in the keys
        int count = 0;
        QComboBox* actions = nullptr;
        CHotKeyEdit* hotKey = nullptr;
        int current = -1;
    };
    void Show(TGroup& g, int index);
    void StoreKey(TGroup& g);

    std::array<TKeyBinding, kKeyBindingCount> m_keys{};
    std::array<TKeyBinding, kKeyBindingCount> m_stored{};  ///< as the page was filled
    std::array<TGroup, 3> m_groups{};
};
