// SPDX-FileCopyrightText: 2026 The Klangfeld developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/base/propertylist.h"

#include <QTest>

using namespace platform::design;

// Checks PropertyList's encoding byte for byte, a round trip through decode, and that decode
// refuses malformed input for a given design class.
class TestPropertyList : public QObject
{
    Q_OBJECT
private slots:
    void encodesBigEndianEntries();
    void decodesWhatItEncodes();
    void refusesBrokenLists_data();
    void refusesBrokenLists();
};

// The expected bytes trace the format. A text entry is a two-byte id, a four-byte length and the
// UTF-8 bytes (Ä is c3 84, so the length is 2). An integer is the id and four bytes of two's
// complement (-2 is fffffffe). A flag is the id and a 01 byte. A colour is the id and three bytes,
// most significant first.
void TestPropertyList::encodesBigEndianEntries()
{
    PropertyList list;
    // Each setter returns the list, so the calls chain, and the entries appear in bytes() in the
    // order they were added.
    list.text(0x00, QStringLiteral("Ä")).integer(0x0C, -2).flag(0x0B).colour(0x1C, 0x7F0080);
    const QByteArray expected = QByteArray::fromHex("0000"
                                                    "00000002"
                                                    "c384"
                                                    "000c"
                                                    "fffffffe"
                                                    "000b"
                                                    "01"
                                                    "001c"
                                                    "7f0080");
    QCOMPARE(list.bytes(), expected);
}

void TestPropertyList::decodesWhatItEncodes()
{
    PropertyList list;
    list.text(staticText::text, QStringLiteral("Benutzerinformationen:"))
        .integer(control::arrayIndex, control::notInArray)
        .flag(staticText::bold)
        .colour(staticText::textColour, 0xFFFFFF);
    // The design class decides which property ids decode accepts, and the result is tested for
    // truth before use.
    const auto decoded = decode(list.bytes(), DesignClass::StaticText);
    QVERIFY(decoded);
    QCOMPARE(decoded->text(staticText::text), QStringLiteral("Benutzerinformationen:"));
    QCOMPARE(decoded->integer(control::arrayIndex), control::notInArray);
    QVERIFY(decoded->flag(staticText::bold));
    // A flag that was never added reads back as false.
    QVERIFY(!decoded->flag(staticText::multiLine));
    QCOMPARE(decoded->colour(staticText::textColour), platform::Color(0xFFFFFF));
}

// Each row breaks the format in one way: a two-byte id cut to one byte; an integer with two of its
// four bytes; a text length of 10 with one byte behind it; a length of ffffffff; id 0x77 under
// StaticText; and id 0x19 under Canvas.
void TestPropertyList::refusesBrokenLists_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("designClass");
    QTest::newRow("half a number") << QByteArray::fromHex("00") << int(DesignClass::StaticText);
    QTest::newRow("integer cut short") << QByteArray::fromHex("000c0000") << int(DesignClass::StaticText);
    QTest::newRow("text longer than the list") << QByteArray::fromHex("00000000000a41") << int(DesignClass::StaticText);
    QTest::newRow("negative text length") << QByteArray::fromHex("0000ffffffff") << int(DesignClass::StaticText);
    QTest::newRow("unknown property") << QByteArray::fromHex("00770000000a") << int(DesignClass::StaticText);
    QTest::newRow("text property of another class") << QByteArray::fromHex("001901") << int(DesignClass::Canvas);
}

void TestPropertyList::refusesBrokenLists()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, designClass);
    // Every row must give a result that tests false, never a partly decoded list.
    QVERIFY(!decode(bytes, DesignClass(designClass)));
}

QTEST_GUILESS_MAIN(TestPropertyList)
#include "test_propertylist.moc"
