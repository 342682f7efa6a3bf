// The message commands of the main window that work on the selected rows of the message list:
// reply in another area, the reply chain, go to, delete, copy, move, forward and the read mark. The inner splitter
// offers them on its routing chain (after its own navigation commands).
//
// Commands that act on several messages take the unique ids of the selected rows first and map
// each id to its number right before acting on it, so a tosser adding or purging messages in
// the same base meanwhile cannot make them act on the wrong message.
#pragma once

#include <cstdint>
#include <vector>

#include "framework/CommandTarget.h"

class CChildSplitter;
class IEditorOwner;
class TEchoArea;
class QWidget;

class CMsgCommands : public framework::CCommandTarget {
public:
    explicit CMsgCommands(CChildSplitter& splitter) : m_splitter(splitter) {}
    /// Who saves the messages written in the editors these commands open (reply in another
    /// area, a forward into netmail). Without one those commands stay disabled.
    void SetEditorOwner(IEditorOwner* owner) { m_editorOwner = owner; }

    bool OnCommand(unsigned id) override;
    bool OnUpdateCommand(framework::TCmdUI& ui) override;

    void ReplyOther();
    void ReplyChain();
    void GoTo();
    void Delete();
    void Copy();
    void Move();
    void Forward();
    void MarkRead();

private:
    QWidget* Window() const;
    TEchoArea* CurrentArea() const;
    std::vector<int> Rows() const;
    /// How many rows are selected.
    int SelectionSize() const;
    /// The area chooser with `row` preselected; null when cancelled. `chosenRow` gets its row.
    TEchoArea* ChooseArea(int row, int& chosenRow) const;
    /// Makes the area in `row` of the area list current and shows its last message.
    void ShowLastOf(int row);
    /// The read and unread counts of the selected messages.
    void CountRead(int& read, int& unread) const;

    CChildSplitter& m_splitter;
    IEditorOwner* m_editorOwner = nullptr;
};
