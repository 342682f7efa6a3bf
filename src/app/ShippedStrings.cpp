// Strings-file texts with the shipped file as the fallback.

#include "app/ShippedStrings.h"

#include <QFile>

#include "config/Settings.h"

const std::string& StringsTextOrShipped(std::string_view key)
{
    const std::string& own = GlobalMessageStrings().Text(key);
    if (!own.empty())
        return own;
    static const TMessageStrings shipped = [] {
        TMessageStrings s;
        QFile file(QStringLiteral(":/shipped/lorvanta.str"));
        if (file.open(QIODevice::ReadOnly)) {
            const QByteArray bytes = file.readAll();
            s.Parse(std::string_view(bytes.constData(), size_t(bytes.size())));
        }
        return s;
    }();
    return shipped.Text(key);
}
