// The header of a message being written: sender name and address (drop-downs of the user's names
// and addresses that also take typed text), recipient name and address, subject, and the
// attributes with the button that opens their dialog. It edits the fields of the message it is
// given; the message stays its caller's.
//
// Texts are shown as Unicode and kept in the message in the stored code page (CP866). Each field
// takes only characters that code page has and no more bytes than the header keeps, so nothing
// typed is lost or replaced on the way into the base.
#pragma once

#include <QWidget>
#include <string>
#include <vector>

#include "app/KeyTableHost.h"
#include "msgbase/MsgBase.h"

class CKeyEdit;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class TEchoMessage;

/// Parses an address as typed: "zone:net/node" or "zone:net/node.point" (point 0 when left out),
/// each part a number 0..65535; blanks around it are allowed, anything else is not. At most 63
/// characters are looked at.
bool ParseTypedAddress(std::string_view text, TFidoAddr& address);

class CMsgHeaderBar : public QWidget, public IKeyTableHost {
    Q_OBJECT
public:
    explicit CMsgHeaderBar(QWidget* parent = nullptr);

    /// Fills the drop-downs with the user's names (CP866) and addresses, then the fields from
    /// `message`; in a netmail area the recipient address is shown and enabled. Clears the
    /// modified flag. `message` must outlive the bar.
    void Fill(TEchoMessage* message, bool netmail, const std::vector<std::string>& names,
              const std::vector<TFidoAddr>& addresses);

    enum class StoreResult { Stored, BadAddress };
    enum class AddressCheck {
        Require,       ///< an address that does not parse stops the store
        KeepUnparsed,  ///< an address that does not parse leaves the message's one as it is
    };
    /// Puts the fields into the message: sender address, in a netmail area the recipient address,
    /// then names and subject in the stored code page. With `Require` and an address that does
    /// not parse nothing is changed and BadAddress is returned.
    StoreResult Store(AddressCheck check);

    bool IsModified() const { return m_modified; }
    void SetModified(bool modified) { m_modified = modified; }
    /// The first empty field in the order the user fills them (sender name, sender address,
    /// recipient name, the recipient address in netmail, subject), or null when all are filled.
    QWidget* FirstEmptyField() const;
    /// Tab in the subject goes to `target` (the message text).
    void SetTabTarget(QWidget* target);
    /// Refreshes the attribute names and the subject's label ("Файл:" with a file attached).
    void ShowAttributes();
    /// Opens the attributes dialog on the message's attribute word.
    void EditAttributes();
    /// In a netmail area, for a new message with the automatic choice on: the sender address that
    /// suits the typed recipient address, put into the message and its field.
    void ChooseSenderAddress();
    void SetAutoAka(bool on) { m_autoAka = on; }

    QComboBox* FromName() const { return m_fromName; }
    QComboBox* FromAddress() const { return m_fromAddr; }
    QLineEdit* ToName() const { return m_toName; }
    QLineEdit* ToAddress() const { return m_toAddr; }
    CKeyEdit* Subject() const { return m_subject; }
    QLabel* AttributeNames() const { return m_attrNames; }
    QLabel* SubjectLabel() const { return m_subjectLabel; }

    std::optional<uint16_t> TranslateKey(uint16_t vk, uint16_t mods, const QWidget* focus) const override;

    /// The set the fields are stored in: the message's (CP866, or UTF-8 for a UTF-8 message, whose
    /// fields take any character and are cut at a character boundary).
    int TextSet() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void SetUpField(QLineEdit* edit, int maxBytes);

    TEchoMessage* m_message = nullptr;
    bool m_netmail = false;
    bool m_modified = false;
    bool m_autoAka = false;
    std::vector<TFidoAddr> m_addresses;
    QComboBox* m_fromName;
    QComboBox* m_fromAddr;
    QLineEdit* m_toName;
    QLineEdit* m_toAddr;
    CKeyEdit* m_subject;
    QPushButton* m_attrButton;
    QLabel* m_attrNames;
    QLabel* m_subjectLabel;
};

/// The editor bindings (14) of the settings record.
std::optional<uint16_t> MatchEditorKeys(uint16_t vk, uint16_t mods);
