// Conversions between code-page bytes and QString.

#include "framework/WidgetText.h"

#include <QList>
#include <QStringView>

#include "charset/Charsets.h"
#include "charset/CodePages.h"

namespace framework {

QString FromCodePage(std::string_view bytes, int codePage)
{
    if (codePage == charset::kUtf8) {
        // Malformed sequences of a hostile message become U+FFFD here, not in Qt's own way.
        const std::string valid = charset::ConvertText(bytes, charset::kUtf8, charset::kUtf8);
        return QString::fromUtf8(valid.data(), qsizetype(valid.size()));
    }
    const std::u32string wide = charset::ToUnicode(bytes, codePage);
    return QString::fromUcs4(wide.data(), qsizetype(wide.size()));
}

std::string ToCodePage(const QString& text, int codePage)
{
    if (codePage == charset::kUtf8) {
        const QByteArray utf8 = text.toUtf8();
        return std::string(utf8.constData(), size_t(utf8.size()));
    }
    const QList<uint> ucs4 = text.toUcs4();
    std::u32string wide;
    wide.reserve(size_t(ucs4.size()));
    for (uint ch : ucs4)
        wide.push_back(char32_t(ch));
    return charset::FromUnicode(wide, codePage);
}

QString FromAnsi(std::string_view bytes) { return FromCodePage(bytes, charset::kCp1251); }

std::string ToAnsi(const QString& text) { return ToCodePage(text, charset::kCp1251); }

}  // namespace framework
