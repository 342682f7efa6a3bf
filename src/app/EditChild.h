// The inside of an editor window: the header of the message above, the message text below, and
// the OK and "Отмена" buttons at the bottom. It owns the message being written (and the message
// it answers or forwards), fills the fields and the text from it, and puts them back into it when
// the user saves.
//
// A new message made from a template is built once more when the user first enters the text, so
// that the template's macros see the recipient and subject the user has just typed.
#pragma once

#include <QWidget>
#include <memory>

#include "app/EchoList.h"
#include "textedit/TextBuffer.h"

class CMsgHeaderBar;
class CEditWnd;
class IEditorOwner;
class QPushButton;
class TEchoArea;
class TEchoMessage;

class CEditChild : public QWidget {
    Q_OBJECT
public:
    /// The editor of `message`, to be saved into `area`. `templateIndex` >= 0 for a new message
    /// made from that template (run again at the first focus on the text); `source` is the
    /// message the template quotes or forwards, or null.
    CEditChild(IEditorOwner* owner, std::unique_ptr<TEchoMessage> message, TEchoArea* area, int templateIndex,
               std::unique_ptr<TEchoMessage> source, QWidget* parent);
    ~CEditChild() override;

    /// Saves: the header fields and the text go into the message, then the owner writes it and
    /// its copies. False, with the user told why and everything left in the window, when it was
    /// not saved.
    bool Save();
    /// Lets the user tick the areas that get a copy at saving. The ticks are kept however the
    /// chooser is closed.
    void ChooseSendAlso();
    /// The text or the header was changed since the window was filled.
    bool IsModified() const;
    /// Focus on the first empty header field, or on the text when all are filled.
    void FocusFirstEmpty();
    /// Applies the editor settings of the settings record to the text view; the text is recoded
    /// when the display code page changed.
    void ApplyEditorSettings();

    TEchoArea* Area() const { return m_area; }
    void SetArea(TEchoArea* area);
    TEchoMessage* Message() const { return m_message.get(); }
    TEchoMessage* Source() const { return m_source.get(); }
    uint32_t Number() const { return m_number; }
    int TemplateIndex() const { return m_templateIndex; }
    bool TemplatePending() const { return m_templatePending; }
    TAreaTicks& SendAlso() { return m_sendAlso; }
    CMsgHeaderBar* HeaderBar() const { return m_header; }
    CEditWnd* Editor() const { return m_editor; }
    CTextBuffer& Buffer() { return m_buffer; }
    QPushButton* OkButton() const { return m_ok; }
    QPushButton* CancelButton() const { return m_cancel; }

signals:
    /// OK (save) or "Отмена" (exit) was pressed: the frame carries out the command.
    void command(unsigned id);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void FillText();
    void RerunTemplate();

    bool m_templatePending;
    TAreaTicks m_sendAlso;
    CMsgHeaderBar* m_header = nullptr;
    uint32_t m_number;
    uint32_t m_messageId = 0;  // the base's id of the message being changed, 0 for a new one
    int m_templateIndex;
    TEchoArea* m_area;
    std::unique_ptr<TEchoMessage> m_message;
    std::unique_ptr<TEchoMessage> m_source;
    IEditorOwner* m_owner;
    CEditWnd* m_editor = nullptr;
    CTextBuffer m_buffer;
    QPushButton* m_ok = nullptr;
    QPushButton* m_cancel = nullptr;
};

/// The text of `buffer` as a message body in `set` (the message's: CP866, UTF-8, or the code page
/// of a message being edited): each line ends with CR (an empty last line adds nothing); the text
/// (UTF-8 in a UTF-8 buffer, else CP866 with `useDos`, CP1251 without) is converted into `set`,
/// characters it lacks in their plain form or as '?', each '?' counted in `*unmapped`; in CP866
/// the Cyrillic capital EN becomes a Latin H.
std::string BodyFromBuffer(const CTextBuffer& buffer, bool useDos, int set = 25, size_t* unmapped = nullptr);
