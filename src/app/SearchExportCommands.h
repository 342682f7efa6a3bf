// The commands of the "Сервис" menu that work on the current area as a whole or on its selected
// messages: the message search window, and the export of the selected messages into a text file
// or a database table. The inner splitter offers them on its routing chain and owns them; the
// one search window is remembered here and forgotten when it closes.
#pragma once

#include <QPointer>
#include <QString>
#include <functional>
#include <string>

#include "app/SearchFrame.h"
#include "framework/CommandTarget.h"

class CChildSplitter;
class QWidget;

class CSearchExportCommands : public framework::CCommandTarget {
public:
    explicit CSearchExportCommands(CChildSplitter& splitter);
    /// Closes the search window.
    ~CSearchExportCommands() override;

    bool OnCommand(unsigned id) override;
    bool OnUpdateCommand(framework::TCmdUI& ui) override;

    /// Brings the search window forward, or opens one over the current area.
    void Search();
    /// Exports the selected messages into a text file the user chooses.
    void ExportToFile();
    /// Exports the selected messages into a table of a database the user chooses.
    void ExportToDatabase();
    /// Closes the search window (its area is about to go away).
    void CloseSearch();

    CSearchFrame* SearchWindow() const { return m_search; }

    /// Where the file and database choices come from; the defaults show the dialogs. An empty
    /// result means the user cancelled.
    void SetFileChooser(std::function<QString(QWidget*)> choose) { m_chooseFile = std::move(choose); }
    void SetConnectionChooser(std::function<std::string(QWidget*)> choose) { m_chooseConnection = std::move(choose); }

private:
    QWidget* Window() const;
    void ShowFound(class TEchoArea* area, uint32_t number);

    CChildSplitter& m_splitter;
    QPointer<CSearchFrame> m_search;
    std::function<QString(QWidget*)> m_chooseFile;
    std::function<std::string(QWidget*)> m_chooseConnection;
};
