// What the message editor asks of the nodelist: "В нодлисте..." opens the nodelist dialog and
// copies the found sysop into the sender or recipient fields, and the recipient field of a
// netmail message offers the sysops whose names start with what is typed, filling the address
// of the one chosen.
#pragma once

#include <QObject>

class CMsgHeaderBar;
class QCompleter;
class QStandardItemModel;
class QWidget;

namespace nodelist {
class TNodelistLoader;
}

/// Runs the nodelist dialog for an editor whose header is `bar`: copying into From is always
/// offered, into To only when the message's area is not an echo area. The found name goes into
/// the chosen name field and its address ("%u:%u/%u.%u") into the address field next to it.
void LookUpInNodelist(CMsgHeaderBar& bar, bool echoArea, nodelist::TNodelistLoader& loader, QWidget* parent);

/// Offers sysop names in `bar`'s recipient field while its address field is in use (netmail):
/// from the third typed letter on, the names of the compiled nodelist that start with the text
/// (ignoring case; a blank matches the nodelists' underscore). Choosing one puts the name, with
/// blanks, into the field and the node's address into the address field. Nothing is offered
/// while the start-up load of the index runs.
class CSysopCompleter : public QObject {
    Q_OBJECT
public:
    /// Offers from the program's nodelist (taken at each offer, so a window may outlive a load).
    explicit CSysopCompleter(CMsgHeaderBar& bar);

    QCompleter* Completer() const { return m_completer; }
    /// Fills the offer for `text` (what the user typed); empty below three letters.
    void Offer(const QString& text);

    static constexpr int kMinLetters = 3;
    static constexpr size_t kMaxOffered = 20;

private:
    CMsgHeaderBar& m_bar;
    QCompleter* m_completer;
    QStandardItemModel* m_model;
};
