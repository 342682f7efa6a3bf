// Page "Области": the tosser whose configuration gives the area list — its type and the
// configuration file. The page also lists the configurations found in the usual places of a Linux
// point, each with the number of areas it gives; choosing one fills in its type and path.
#pragma once

#include <vector>

#include "app/options/OptionsPage.h"
#include "config/TosserDiscovery.h"

class QButtonGroup;
class QLabel;
class QPushButton;
class QTreeWidget;
namespace framework {
class CBrowseEdit;
}

/// The flags of SettingsChanged kind 8: the configuration (its path or type) changed and the areas
/// are to be read again.
constexpr unsigned kAreasReread = 1;

class CAreasOptions : public COptionsPage {
    Q_OBJECT
public:
    explicit CAreasOptions(QWidget* parent = nullptr);

    void Fill(const TSettings& settings) override;
    std::optional<TPageFault> Validate() override;
    TSettingsChange Store(TSettings& settings) override;

    /// Looks for tosser configurations at `places` and lists them.
    void FindConfigs(const TTosserSearchPlaces& places);
    const std::vector<TTosserCandidate>& Found() const { return m_found; }
    /// Takes the type and path of found configuration `index`.
    void Choose(int index);
    QTreeWidget* FoundList() const { return m_list; }
    QLabel* FoundNote() const { return m_note; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    int Type() const;

    TTosserReadContext m_context;
    std::vector<TTosserCandidate> m_found;
    bool m_searched = false;
    QButtonGroup* m_types;
    framework::CBrowseEdit* m_path;
    QTreeWidget* m_list;
    QLabel* m_note;
    QPushButton* m_take;
};
