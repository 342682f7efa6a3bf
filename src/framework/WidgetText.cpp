// Conversions between code-page bytes and QString.

#include "framework/WidgetText.h"

#include <QList>
#include <QStringView>

#include "charset/CodePages.h"

namespace framework {

QString FromCodePage(std::string_view bytes, int codePage)
{
    const std::u32string wide = charset::ToUnicode(bytes, codePage);
    return QString::fromUcs4(wide.data(), qsizetype(wide.size()));
}

std::string ToCodePage(const QString& text, int codePage)
{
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
