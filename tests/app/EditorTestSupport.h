// What the editor window tests share: starting the main window over an editor setup, finding the
// editor windows, typing into a widget as the keyboard does, and answering message boxes.
#pragma once

#include <QApplication>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <functional>
#include <memory>
#include <string>

#include "EditorFixture.h"
#include "app/EditFrame.h"
#include "app/MainFrame.h"

class TEchoArea;

namespace edittest {

/// Sends `text` to `widget` one character at a time as key presses that carry the character, as
/// a keyboard with the right layout would (Qt Test's own keyClicks only knows Latin-1).
void Type(QWidget* widget, const QString& text);
/// A key press and release of `key` with `modifiers`, to the widget that has the focus in `window`.
void Press(QWidget* window, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier);

/// Answers every message box that shows while it lives with the next of the given buttons (the
/// last one again when they run out) and keeps the texts the boxes showed.
class CBoxAnswerer : public QObject {
public:
    explicit CBoxAnswerer(std::initializer_list<QMessageBox::StandardButton> answers);
    const QStringList& Texts() const { return m_texts; }

private:
    void Poll();

    std::vector<QMessageBox::StandardButton> m_answers;
    QStringList m_texts;
    QTimer m_timer;
};

/// Runs `act` once the next modal dialog other than a message box shows, then leaves it to `act`.
void WhenDialogShows(std::function<void(QWidget*)> act);

/// The area of the settings record with `tag`, or null.
TEchoArea* AreaByTag(const char* tag);
/// Its index in the area list, -1 when there is none.
int AreaRow(const char* tag);

/// The newest editor window, null when none is open.
CEditFrame* NewestEditor();
/// Makes the editor the active window and waits until it is.
bool Activate(CEditFrame* editor);

/// The main window over the settings of `fixture`, shown.
CMainFrame* StartMainWindow(const TEditorFixture& fixture);
/// Closes every editor and the main window, and lets the areas go.
void CloseMainWindow(QPointer<CMainFrame>& frame);
/// In the main window: replies to the first message of area `tag`, types `text` at the start
/// of the text and saves with the save key. True when the editor saved and closed.
bool TypeAndSaveReply(CMainFrame* frame, const char* tag, const QString& text);

/// A text of the stored code page (CP866) as Unicode, and the other way.
QString FromOem(const std::string& bytes);
std::string ToOem(const QString& text);

}  // namespace edittest
