// Qt keys to Windows virtual-key codes: the codes the stored bindings were made with.

#include <QTest>

#include "framework/VirtualKeyMap.h"

using namespace framework;

class VirtualKeyMapTest : public QObject {
    Q_OBJECT
private slots:
    void mapsKeysToCodes_data();
    void mapsKeysToCodes();
    void modifierBits();
    void extendedKeysAreTheCursorBlock();
    void codesMapBackToKeys();
};

void VirtualKeyMapTest::mapsKeysToCodes_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<int>("vk");
    QTest::newRow("letter Q") << int(Qt::Key_Q) << 0 << 0x51;
    QTest::newRow("digit 3") << int(Qt::Key_3) << 0 << 0x33;
    QTest::newRow("F7") << int(Qt::Key_F7) << 0 << 0x76;
    QTest::newRow("Insert") << int(Qt::Key_Insert) << 0 << 0x2D;
    QTest::newRow("Delete") << int(Qt::Key_Delete) << 0 << 0x2E;
    QTest::newRow("Page Up") << int(Qt::Key_PageUp) << 0 << 0x21;
    QTest::newRow("Home") << int(Qt::Key_Home) << 0 << 0x24;
    QTest::newRow("Left") << int(Qt::Key_Left) << 0 << 0x25;
    QTest::newRow("Down") << int(Qt::Key_Down) << 0 << 0x28;
    QTest::newRow("Escape") << int(Qt::Key_Escape) << 0 << 0x1B;
    QTest::newRow("Return and Enter are one key") << int(Qt::Key_Enter) << 0 << 0x0D;
    QTest::newRow("keypad 5") << int(Qt::Key_5) << int(Qt::KeypadModifier) << 0x65;
    QTest::newRow("keypad star") << int(Qt::Key_Asterisk) << int(Qt::KeypadModifier) << 0x6A;
    QTest::newRow("shifted 8 is the 8 key") << int(Qt::Key_Asterisk) << int(Qt::ShiftModifier) << 0x38;
    QTest::newRow("semicolon") << int(Qt::Key_Semicolon) << 0 << 0xBA;
    QTest::newRow("colon is the semicolon key") << int(Qt::Key_Colon) << int(Qt::ShiftModifier) << 0xBA;
    QTest::newRow("Cyrillic Й is the Q key") << 0x0419 << 0 << 0x51;
    QTest::newRow("Cyrillic small й too") << 0x0439 << 0 << 0x51;
    QTest::newRow("Cyrillic Ф is the A key") << 0x0424 << 0 << 0x41;
    QTest::newRow("Cyrillic Ж is the semicolon key") << 0x0416 << 0 << 0xBA;
    QTest::newRow("Cyrillic Я is the Z key") << 0x042F << 0 << 0x5A;
    QTest::newRow("Cyrillic Ё is the grave key") << 0x0401 << 0 << 0xC0;
    QTest::newRow("unknown key") << int(Qt::Key_LaunchMail) << 0 << 0;
}

void VirtualKeyMapTest::mapsKeysToCodes()
{
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(int, vk);
    QCOMPARE(int(VirtualKeyOf(key, Qt::KeyboardModifiers(modifiers))), vk);
}

void VirtualKeyMapTest::modifierBits()
{
    QCOMPARE(ModifierBitsOf(Qt::NoModifier), uint16_t(0));
    QCOMPARE(ModifierBitsOf(Qt::ShiftModifier), kModShift);
    QCOMPARE(ModifierBitsOf(Qt::ControlModifier | Qt::AltModifier), uint16_t(kModCtrl | kModAlt));
    // The keypad flag is not a modifier of a binding.
    QCOMPARE(ModifierBitsOf(Qt::KeypadModifier | Qt::ShiftModifier), kModShift);
}

void VirtualKeyMapTest::extendedKeysAreTheCursorBlock()
{
    for (uint16_t vk : {0x21, 0x22, 0x23, 0x24, 0x25, 0x26, 0x27, 0x28, 0x2D, 0x2E})
        QVERIFY2(IsExtendedKey(vk), qPrintable(QString::number(vk, 16)));
    for (uint16_t vk : {0x0D, 0x20, 0x41, 0x70, 0x60})
        QVERIFY2(!IsExtendedKey(vk), qPrintable(QString::number(vk, 16)));
}

void VirtualKeyMapTest::codesMapBackToKeys()
{
    for (int key : {int(Qt::Key_A), int(Qt::Key_Z), int(Qt::Key_0), int(Qt::Key_F12), int(Qt::Key_PageDown),
                    int(Qt::Key_Insert), int(Qt::Key_Escape)}) {
        const uint16_t vk = VirtualKeyOf(key, Qt::NoModifier);
        QCOMPARE(VirtualKeyOf(QtKeyOf(vk), Qt::NoModifier), vk);
    }
    QCOMPARE(QtKeyOf(0xFF), int(Qt::Key_unknown));
}

QTEST_MAIN(VirtualKeyMapTest)
#include "VirtualKeyMapTest.moc"
