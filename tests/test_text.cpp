// SPDX-FileCopyrightText: 2026 The Klangfeld developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/text.h"

#include <QtTest>

using platform::Variant;

class TestText : public QObject
{
    Q_OBJECT
private slots:
    void equalityIgnoresLetterCase_data();
    void equalityIgnoresLetterCase();
    void stringVal_data();
    void stringVal();
    void truncation_data();
    void truncation();
    void variantToColor_data();
    void variantToColor();
    void colorTextReadsBack();
};

void TestText::equalityIgnoresLetterCase_data()
{
    QTest::addColumn<QString>("a");
    QTest::addColumn<QString>("b");
    QTest::addColumn<bool>("equal");
    QTest::newRow("same") << "English"
                          << "English" << true;
    QTest::newRow("case") << "#a"
                          << "#A" << true;
    QTest::newRow("umlaut case") << "ÄRGER"
                                 << "ärger" << true;
    QTest::newRow("different") << "Deutsch"
                               << "English" << false;
    QTest::newRow("trailing blank") << "f "
                                    << "f" << false;
    QTest::newRow("empty") << "" << QString() << true;
}

void TestText::equalityIgnoresLetterCase()
{
    QFETCH(QString, a);
    QFETCH(QString, b);
    QFETCH(bool, equal);
    QCOMPARE(platform::textEquals(a, b), equal);
}

void TestText::stringVal_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("value");
    QTest::newRow("integer") << "17345" << 17345.0;
    QTest::newRow("fraction") << "12.9" << 12.9;
    QTest::newRow("negative") << "-3.7" << -3.7;
    QTest::newRow("leading blanks") << "  55" << 55.0;
    QTest::newRow("trailing text") << "60 points" << 60.0;
    QTest::newRow("not a number") << "x" << 0.0;
    QTest::newRow("empty") << "" << 0.0;
    QTest::newRow("leading dot") << ".5" << 0.5;
    QTest::newRow("trailing dot") << "7." << 7.0;
    QTest::newRow("lone dot") << "." << 0.0;
    QTest::newRow("exponent") << "1e+17" << 1e17;
    QTest::newRow("exponent without digits") << "3e" << 3.0;
    QTest::newRow("overflow") << "1e999" << 0.0;
    QTest::newRow("version") << "1.2.3" << 1.2;
}

void TestText::stringVal()
{
    QFETCH(QString, text);
    QFETCH(double, value);
    QCOMPARE(platform::stringVal(text), value);
}

void TestText::truncation_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<qint32>("integer");
    QTest::newRow("down") << 12.9 << 12;
    QTest::newRow("toward zero") << -3.7 << -3;
    QTest::newRow("too large") << 1e12 << std::numeric_limits<qint32>::max();
    QTest::newRow("too small") << -1e12 << std::numeric_limits<qint32>::min();
}

void TestText::truncation()
{
    QFETCH(double, value);
    QFETCH(qint32, integer);
    QCOMPARE(platform::truncateToInt32(value), integer);
}

void TestText::variantToColor_data()
{
    QTest::addColumn<Variant>("value");
    QTest::addColumn<platform::Color>("color");
    QTest::newRow("integer") << Variant(qint32(16711680)) << platform::Color(0xFF0000);
    QTest::newRow("decimal text") << Variant(QStringLiteral("65280")) << platform::Color(0x00FF00);
    QTest::newRow("colour text") << Variant(QStringLiteral("&h000000FF")) << platform::Color(0x0000FF);
    QTest::newRow("colour text lower case") << Variant(QStringLiteral("&h00996633")) << platform::Color(0x996633);
    QTest::newRow("nothing") << Variant() << platform::defaultLetteringColor;
    QTest::newRow("empty text") << Variant(QString()) << platform::defaultLetteringColor;
    QTest::newRow("garbage") << Variant(QStringLiteral("blue")) << platform::defaultLetteringColor;
    QTest::newRow("bad hex") << Variant(QStringLiteral("&hXYZ")) << platform::defaultLetteringColor;
}

void TestText::variantToColor()
{
    QFETCH(Variant, value);
    QFETCH(platform::Color, color);
    QCOMPARE(platform::variantToColor(value), color);
}

void TestText::colorTextReadsBack()
{
    for (platform::Color color : { 0x000000u, 0xFF0000u, 0x7F007Fu, 0xFFFFFFu }) {
        const QString text = platform::colorToText(color);
        QVERIFY(text.startsWith(QStringLiteral("&h")));
        QCOMPARE(platform::variantToColor(Variant(text)), color);
        // The text form never reads as a decimal integer colour.
        QCOMPARE(platform::stringVal(text), 0.0);
    }
}

QTEST_GUILESS_MAIN(TestText)
#include "test_text.moc"
