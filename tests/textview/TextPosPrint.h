// How the view tests print a text position when a comparison fails.
#pragma once

#include <QByteArray>
#include <QTest>

#include "textedit/TextBuffer.h"

namespace QTest {
template <>
inline char* toString(const TextPos& pos)
{
    return qstrdup(QByteArray("(" + QByteArray::number(pos.x) + ", " + QByteArray::number(pos.y) + ")").constData());
}
}  // namespace QTest
