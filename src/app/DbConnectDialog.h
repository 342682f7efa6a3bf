// The choice of the database for the export: the data sources the ODBC driver manager knows, or
// any connection string. It offers by default an SQLite database file in the program directory
// through the SQLite 3 ODBC driver, so the export works without any database set up.
#pragma once

#include <QDialog>
#include <string>

class QLineEdit;
class QListWidget;

class CDbConnectDialog : public QDialog {
    Q_OBJECT
public:
    explicit CDbConnectDialog(QWidget* parent);

    /// The connection string as entered (UTF-8).
    std::string ConnectionString() const;
    /// The default: the SQLite 3 driver with lorvanta.db in `programDir` (the working directory
    /// when "").
    static std::string DefaultConnectionString(const std::string& programDir);

    QListWidget* Sources() const { return m_sources; }
    QLineEdit* Connection() const { return m_connection; }

private:
    QListWidget* m_sources;
    QLineEdit* m_connection;
};
