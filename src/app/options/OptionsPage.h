// The pages of the settings sheet share one small interface: a page is filled from the settings
// record (it keeps its own copy of its part), checks what the user entered, and writes its copy
// back, saying what the main window has to apply. The sheet checks every page before it lets any
// of them write.
#pragma once

#include <QString>
#include <QWidget>
#include <optional>
#include <string>

struct TSettings;

/// What a page changed, for the main window's SettingsChanged; kind 0 sends nothing.
struct TSettingsChange {
    int kind = 0;
    unsigned flags = 0;
};

/// Why a page cannot be stored: the field at fault and what is wrong with it.
struct TPageFault {
    QWidget* field = nullptr;
    QString message;
};

class COptionsPage : public QWidget {
    Q_OBJECT
public:
    /// `templateId` names the page's dialog template; it becomes the page's object name "id<n>".
    COptionsPage(const QString& caption, int templateId, QWidget* parent = nullptr);

    QString Caption() const { return m_caption; }

    /// Takes the page's copy from `settings` and shows it.
    virtual void Fill(const TSettings& settings) = 0;
    /// Nothing when the page's values can be stored; else the field at fault and why.
    virtual std::optional<TPageFault> Validate() { return std::nullopt; }
    /// Writes the page's copy into `settings` and tells what changed.
    virtual TSettingsChange Store(TSettings& settings) = 0;

    /// The apply state: true after a control edited a value.
    bool IsModified() const { return m_modified; }
    void SetModified(bool modified);
    /// Connects every value-editing control under the page to the apply state (the sheet calls
    /// it once, after Fill). Controls with the property "lvSelector" set only choose what the page
    /// shows.
    void WatchEdits();

signals:
    void modifiedChanged(bool modified);

private:
    QString m_caption;
    bool m_modified = false;
};

/// Paths stay bytes of the file system's encoding; settings texts are CP1251.
QString PathShown(const std::string& path);
std::string PathStored(const QString& text);
/// Marks a control as one that only chooses what the page shows.
void MarkSelector(QWidget* widget);
/// A push button with the object name "id<n>".
class QPushButton* MakeButton(const QString& text, int id, QWidget* parent);
