// The message viewer below the lists: a header with the sender, the addressee and the subject, and
// a read-only text view over the viewer's own text buffer. What it shows is built by the message
// model and the code-page layer; the viewer only puts it on screen.
#pragma once

#include <QWidget>
#include <memory>

#include "app/KeyTableHost.h"
#include "framework/CommandTarget.h"
#include "textedit/TextBuffer.h"

class QLineEdit;
class CTextWnd;
class TEchoMessage;

/// The viewer's header: read-only fields "От:" (1002), "Кому:" (1005), "Тема:" (1104), and beside
/// the first two the date the message was written and its attributes.
class CMsgViewDialog : public QWidget, public IKeyTableHost {
    Q_OBJECT
public:
    explicit CMsgViewDialog(QWidget* parent);
    void SetFields(const QString& from, const QString& to, const QString& subject);
    void SetDetails(const QString& written, const QString& attributes);
    QLineEdit* From() const { return m_from; }
    QLineEdit* To() const { return m_to; }
    QLineEdit* Subject() const { return m_subject; }
    QLineEdit* Written() const { return m_written; }
    QLineEdit* Attributes() const { return m_attributes; }
    std::optional<uint16_t> TranslateKey(uint16_t vk, uint16_t mods, const QWidget* focus) const override;

private:
    QLineEdit* m_from;
    QLineEdit* m_to;
    QLineEdit* m_subject;
    QLineEdit* m_written;
    QLineEdit* m_attributes;
};

class CMsgViewer : public QWidget, public framework::CCommandTarget {
    Q_OBJECT
public:
    explicit CMsgViewer(QWidget* parent);
    ~CMsgViewer() override;

    /// Shows `message` (its kludge lines with `showKludges`, its hidden lines with `showHidden`)
    /// in the set its CHRS kludge names (unless CharsetKludges is off), else in the viewer code
    /// page; a set chosen in the menu while it is shown holds for it until another message is
    /// shown. Text the display code page cannot hold is shown as UTF-8. Empties the viewer for null.
    void ShowMessage(const TEchoMessage* message, bool showKludges, bool showHidden);

    CMsgViewDialog* Header() const { return m_header; }
    CTextWnd* TextWnd() const { return m_text; }
    const CTextBuffer& Buffer() const { return m_buffer; }
    /// The buffer's text, lines joined with "\r\n" (display code page bytes).
    std::string Text() const;

    /// Applies the editor settings (font, tabs, wrapping) to the text view.
    void ApplyEditorSettings();

    /// The set the shown message is read in (a code page number or 26, UTF-8).
    int ShownCharset() const { return m_shownSet; }

    /// The code-page commands.
    bool OnCommand(unsigned id) override;
    bool OnUpdateCommand(framework::TCmdUI& ui) override;

signals:
    /// A code-page command changed the viewer code page: the owner shows the message again.
    void codePageChanged();

private:
    CMsgViewDialog* m_header;
    CTextBuffer m_buffer;
    CTextWnd* m_text;
    // The message shown (its area and number) and the set chosen by hand while it is, -1: none.
    const void* m_shownArea = nullptr;
    uint32_t m_shownNumber = 0;
    int m_chosenSet = -1;
    int m_shownSet = 25;
};
