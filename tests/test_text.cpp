// SPDX-FileCopyrightText: 2026 The Klangfeld developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/base/text.h"

#include <QTest>
#include <QTextLayout>

using platform::Variant;
using namespace Qt::StringLiterals;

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
    void outsideTextIsIsolated_data();
    void outsideTextIsIsolated();
    void isolatedTextKeepsTheWordsBesideItInOrder_data();
    void isolatedTextKeepsTheWordsBesideItInOrder();
};

void TestText::equalityIgnoresLetterCase_data()
{
    QTest::addColumn<QString>("a");
    QTest::addColumn<QString>("b");
    QTest::addColumn<bool>("equal");
    // textEquals ignores letter case, umlauts included, but not a trailing blank. An empty string
    // equals a null one.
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
    // stringVal reads the number at the start and ignores what follows, e.g. "1.2.3" gives 1.2 and
    // "3e" gives 3. With no number, or one out of range, it gives 0.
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
    // Truncation goes toward zero and clamps to the qint32 range.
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
    // An integer or decimal text is the colour itself. Text after &h is read as hex digits, e.g.
    // &h00996633 gives 0x996633. Anything else, empty or unreadable, gives the default lettering
    // colour.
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
    // Black, white, one primary and one mix each survive the round trip.
    for (platform::Color color : { 0x000000u, 0xFF0000u, 0x7F007Fu, 0xFFFFFFu }) {
        const QString text = platform::colorToText(color);
        QVERIFY(text.startsWith(QStringLiteral("&h")));
        // A string starting with "&" holds no leading number, so stringVal gives 0.
        QCOMPARE(platform::variantToColor(Variant(text)), color);
        // The text form never reads as a decimal integer colour.
        QCOMPARE(platform::stringVal(text), 0.0);
    }
}

namespace {

// The Unicode bidirectional controls: first strong isolate, pop directional isolate, right-to-left
// override and right-to-left isolate.
const QString fsi(u'\u2068');
const QString pdi(u'\u2069');
const QString rlo(u'\u202E');
const QString rli(u'\u2067');

} // namespace

void TestText::outsideTextIsIsolated_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("shown");
    // isolatedForLabel leaves left-to-right text as it is.
    QTest::newRow("plain") << u"Bob"_s << u"Bob"_s;
    QTest::newRow("empty") << QString() << QString();
    QTest::newRow("emoji outside the BMP") << u"🎧 Bob"_s << u"🎧 Bob"_s;
    // Each break character becomes a space, so \r\n becomes two.
    QTest::newRow("line breaks") << u"one\ntwo\r\nthree"_s << u"one two  three"_s;
    QTest::newRow("tab, NEL, line and paragraph separators")
        << u"a\tb\u0085c\u2028d\u2029e\u0000f"_s << u"a b c d e f"_s;
    // Right-to-left letters, digits or controls wrap the text in FSI and PDI.
    QTest::newRow("right-to-left override") << rlo + u"evil"_s << fsi + rlo + u"evil"_s + pdi;
    QTest::newRow("Hebrew") << u"שלום"_s << fsi + u"שלום"_s + pdi;
    QTest::newRow("Arabic digits") << u"\u0661\u0662"_s << fsi + u"\u0661\u0662"_s + pdi;
    // A leading PDI is dropped, so it cannot close an isolate the label opened.
    QTest::newRow("closing isolate without an opening") << pdi + rlo + u"evil"_s << fsi + rlo + u"evil"_s + pdi;
    // An isolate the text leaves open gets its PDI, before the closing one of the wrapper.
    QTest::newRow("isolate left open") << rli + u"abc"_s << fsi + rli + u"abc"_s + pdi + pdi;
    QTest::newRow("isolate closed") << rli + u"abc"_s + pdi + pdi << fsi + rli + u"abc"_s + pdi + pdi;
    QTest::newRow("override and a line break") << rlo + u"a\nb"_s << fsi + rlo + u"a b"_s + pdi;
    // Combining marks: at most two on one character, the rest dropped.
    const QString acute(u'\u0301');
    const QString dotBelow(u'\u0323');
    QTest::newRow("Vietnamese, two marks") << u"e"_s + dotBelow + u"\u0302"_s << u"e"_s + dotBelow + u"\u0302"_s;
    // Forty marks on one letter are cut to two; the b after them is kept.
    QTest::newRow("stack of 40 marks") << u"a"_s + acute.repeated(40) + u"b"_s << u"a"_s + acute.repeated(2) + u"b"_s;
    QTest::newRow("stacks on every character")
        << (u"x"_s + dotBelow.repeated(5)).repeated(3) << (u"x"_s + dotBelow.repeated(2)).repeated(3);
    QTest::newRow("marks with no character before them") << acute.repeated(9) << acute.repeated(2);
    // The joiners are kept; they do not reset the count, so only two marks remain.
    QTest::newRow("joiners between the marks")
        << u"a"_s + (acute + u"\u200D"_s).repeated(4) << u"a"_s + (acute + u"\u200D"_s).repeated(2) + u"\u200D\u200D"_s;
    // An enclosing mark counts toward the two, so the spacing mark and the acute after it are
    // dropped.
    QTest::newRow("enclosing and spacing marks")
        << u"1\u20E3\u20DD\u0903\u0301"_s << u"1\u20E3\u20DD"_s;
    // The point and the dagesh are two marks and are kept; the Hebrew letter still brings the
    // wrapper.
    QTest::newRow("Hebrew with point and dagesh") << u"\u05D1\u05BC\u05B8"_s << fsi + u"\u05D1\u05BC\u05B8"_s + pdi;
}

void TestText::outsideTextIsIsolated()
{
    QFETCH(QString, text);
    QFETCH(QString, shown);
    QCOMPARE(platform::isolatedForLabel(text), shown);
}

void TestText::isolatedTextKeepsTheWordsBesideItInOrder_data()
{
    QTest::addColumn<QString>("nick");
    QTest::newRow("right-to-left override") << rlo + u"evil"_s;
    QTest::newRow("override after a closing isolate") << pdi + rlo + u"evil"_s;
    QTest::newRow("override in an isolate left open") << rli + rlo + u"evil"_s;
}

// Laid out as a label lays it out: "lauscht" still stands left of "gerade".
void TestText::isolatedTextKeepsTheWordsBesideItInOrder()
{
    // cursorToX gives the x position where each word starts in one laid-out line. Without the
    // isolate, the nick's override would reverse the words after it as well.
    QFETCH(QString, nick);
    const QString label = platform::isolatedForLabel(nick) + u" lauscht gerade:"_s;
    QTextLayout layout(label, QFont());
    layout.setTextOption(QTextOption(Qt::AlignLeft));
    layout.beginLayout();
    layout.createLine();
    layout.endLayout();
    const QTextLine line = layout.lineAt(0);
    const auto x = [&](const QString &word) { return line.cursorToX(label.indexOf(word)); };
    QVERIFY2(x(u"lauscht"_s) < x(u"gerade"_s), qPrintable(label));
    QVERIFY2(x(u"gerade"_s) < x(u":"_s), qPrintable(label));
}

QTEST_MAIN(TestText)
#include "test_text.moc"
