// "Нодлисты": looks a sysop up by name or a node by address in the compiled nodelist, shows what
// the raw list says of it, and edits and compiles the list of nodelists. Opened from an editor it
// can hand the found name and address to the editor's From or To fields (results 1047, 1048).
//
// The index is loaded on a worker thread at start-up; until that load has ended the dialog says
// so in its result field and offers nothing that touches the index, then fills itself.
#pragma once

#include <QDialog>
#include <vector>

#include "nodelist/NodelistIndex.h"

class QCheckBox;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QTimer;

namespace nodelist {
class TNodelistLoader;
}

class CNLDialog : public QDialog {
    Q_OBJECT
public:
    /// Results besides Accepted and Rejected: copy into From, copy into To.
    enum : int { kCopyToFrom = 1047, kCopyToTo = 1048 };

    CNLDialog(nodelist::TNodelistLoader& loader, bool allowFrom, bool allowTo, QWidget* parent);

    /// The last record found (all zero before the first hit).
    const nodelist::TNodeRecord& FoundRecord() const { return m_found; }
    /// "%u:%u/%u.%u" of an address, as the editor's address fields take it.
    static QString AddressText(const TFidoAddr& addr);
    /// Whether the working list matches the compiled index.
    bool Compiled() const { return m_compiled; }
    const std::vector<nodelist::TNodelistSource>& WorkingSources() const { return m_sources; }

    void Search();
    void AddSource();
    void DeleteSource();
    /// Compiles the working list through the wait dialog; true when it ran to its end.
    bool Compile();

    void accept() override;

private:
    void OnIndexReady();
    void FillSources(const QString& select);
    void OnSourceSelected();
    void UpdateControls();
    void SetResult(const std::string& ansi);

    nodelist::TNodelistLoader& m_loader;
    nodelist::TNodelistIndex* m_index = nullptr;  // null while the start-up load runs
    bool m_allowFrom;
    bool m_allowTo;
    bool m_compiled = true;
    std::vector<nodelist::TNodelistSource> m_sources;
    nodelist::TNodeRecord m_found;

    QLineEdit* m_searchText;
    QPlainTextEdit* m_result;
    QRadioButton* m_byName;
    QRadioButton* m_byAddress;
    QCheckBox* m_caseSensitive;
    QCheckBox* m_prefix;
    QPushButton* m_search;
    QPushButton* m_toFrom;
    QPushButton* m_toTo;
    QListWidget* m_list;
    QLineEdit* m_mainAddr;
    QLineEdit* m_newName;
    QPushButton* m_add;
    QPushButton* m_delete;
    QPushButton* m_compile;
    QPushButton* m_ok;
    QTimer* m_waitForLoad = nullptr;
};
