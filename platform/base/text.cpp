// SPDX-FileCopyrightText: 2026 The Klangfeld developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/base/text.h"

#include <QList>

#include <cmath>
#include <limits>
#include <optional>

namespace platform {

bool textEquals(const QString &a, const QString &b)
{
    // Equal regardless of letter case, so "Abc" and "aBC" match.
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

namespace {

// Returns the first position at or after pos that is not an ASCII digit 0 to 9, or the text's
// size.
qsizetype skipDigits(const QString &text, qsizetype pos)
{
    while (pos < text.size() && text.at(pos) >= u'0' && text.at(pos) <= u'9')
        ++pos;
    return pos;
}

bool isSign(QChar c)
{
    return c == u'+' || c == u'-';
}

} // namespace

namespace {

bool isBlank(QChar c)
{
    return c == u' ' || c == u'\t';
}

// A half-open range [start, end) of positions in the text.
struct NumberSpan
{
    qsizetype start = 0;
    qsizetype end = 0;
};

// Where the number at the start of a text lies (after leading blanks: optional
// sign, digits, a decimal point, an exponent); nothing when it starts with none.
std::optional<NumberSpan> leadingNumber(const QString &text)
{
    // Only spaces and tabs count as leading blanks.
    qsizetype start = 0;
    while (start < text.size() && isBlank(text.at(start)))
        ++start;

    qsizetype pos = start;
    if (pos < text.size() && isSign(text.at(pos)))
        ++pos;
    const qsizetype intStart = pos;
    pos = skipDigits(text, pos);
    bool anyDigits = pos > intStart;
    // A point counts when digits stand on either side, so "5." and ".5" are numbers but "." alone
    // is not.
    if (pos < text.size() && text.at(pos) == u'.') {
        const qsizetype fracStart = pos + 1;
        const qsizetype fracEnd = skipDigits(text, fracStart);
        if (fracEnd > fracStart || anyDigits) {
            anyDigits = true;
            pos = fracEnd;
        }
    }
    if (!anyDigits)
        return std::nullopt;

    if (pos < text.size() && (text.at(pos) == u'e' || text.at(pos) == u'E')) {
        qsizetype expPos = pos + 1;
        if (expPos < text.size() && isSign(text.at(expPos)))
            ++expPos;
        const qsizetype expEnd = skipDigits(text, expPos);
        // An exponent without digits is left outside the span: for "2e" the span ends after the 2.
        if (expEnd > expPos)
            pos = expEnd;
    }
    // For "  -3.5e2x" the span is {2, 8}: the blanks and the trailing x stay outside.
    return NumberSpan { start, pos };
}

std::optional<double> finiteValue(const QString &text, NumberSpan span)
{
    bool ok = false;
    // A value out of double range, such as "1e999", fails the ok or isfinite test and gives
    // nothing.
    const double value = text.mid(span.start, span.end - span.start).toDouble(&ok);
    if (ok && std::isfinite(value))
        return value;
    return std::nullopt;
}

} // namespace

double stringVal(const QString &text)
{
    const auto span = leadingNumber(text);
    // Text after the number is ignored, so "12abc" gives 12; no number or an out-of-range one
    // gives 0.
    return span ? finiteValue(text, *span).value_or(0.0) : 0.0;
}

bool isNumeric(const QString &text)
{
    const auto span = leadingNumber(text);
    if (!span || !finiteValue(text, *span))
        return false;
    // Only blanks may follow the number: "12 " is numeric, "12a" and the empty text are not.
    for (qsizetype pos = span->end; pos < text.size(); ++pos) {
        if (!isBlank(text.at(pos)))
            return false;
    }
    return true;
}

namespace {

bool breaksTheLine(char32_t codePoint)
{
    // Control characters, such as tab and newline, and the Unicode line and paragraph separators.
    return QChar::category(codePoint) == QChar::Other_Control || codePoint == U'\u2028' || codePoint == U'\u2029';
}

bool turnsTheDirection(QChar::Direction direction)
{
    // Right-to-left and Arabic-number characters and every explicit embedding, override or isolate
    // control.
    switch (direction) {
    case QChar::DirR:
    case QChar::DirAL:
    case QChar::DirAN:
    case QChar::DirLRE:
    case QChar::DirLRO:
    case QChar::DirRLE:
    case QChar::DirRLO:
    case QChar::DirPDF:
    case QChar::DirLRI:
    case QChar::DirRLI:
    case QChar::DirFSI:
    case QChar::DirPDI:
        return true;
    default:
        return false;
    }
}

bool isCombiningMark(char32_t codePoint)
{
    switch (QChar::category(codePoint)) {
    case QChar::Mark_NonSpacing:
    case QChar::Mark_SpacingCombining:
    case QChar::Mark_Enclosing:
        return true;
    default:
        return false;
    }
}

} // namespace

qsizetype codePointCount(const QString &text)
{
    qsizetype pairs = 0;
    // Each high surrogate followed by a low one is one code point; a lone surrogate counts as one,
    // so a letter plus a surrogate pair (size 3) counts 2.
    for (qsizetype i = 1; i < text.size(); ++i) {
        if (text[i].isLowSurrogate() && text[i - 1].isHighSurrogate()) {
            ++pairs;
            ++i;
        }
    }
    return text.size() - pairs;
}

QString isolatedForLabel(const QString &text)
{
    QString shown;
    shown.reserve(text.size());
    // isolate is set once any code point can turn the direction; openIsolates counts isolate
    // openers not yet closed.
    bool isolate = false;
    qsizetype openIsolates = 0;
    int marksOnCharacter = 0;
    for (const char32_t codePoint : text.toUcs4()) {
        if (breaksTheLine(codePoint)) {
            shown += u' ';
            marksOnCharacter = 0;
            continue;
        }
        // A joiner or another format character between them still stacks
        // the marks on the same character.
        if (isCombiningMark(codePoint)) {
            // Marks past maximumMarksPerCharacter on one character are dropped.
            if (++marksOnCharacter > maximumMarksPerCharacter)
                continue;
        } else if (QChar::category(codePoint) != QChar::Other_Format) {
            marksOnCharacter = 0;
        }
        const QChar::Direction direction = QChar::direction(codePoint);
        isolate = isolate || turnsTheDirection(direction);
        if (direction == QChar::DirLRI || direction == QChar::DirRLI || direction == QChar::DirFSI) {
            ++openIsolates;
        } else if (direction == QChar::DirPDI) {
            // One without its own opening would close the isolate around the text.
            if (openIsolates == 0)
                continue;
            --openIsolates;
        }
        shown += QChar::fromUcs4(codePoint);
    }
    // Text with no direction-turning code point is returned without an isolate; otherwise it is
    // wrapped in FSI and PDI, with one extra PDI for each isolate it left open.
    if (!isolate)
        return shown;
    // Embeddings and overrides left open end with the isolate that holds them.
    return QChar(u'\u2068') + shown + QString(openIsolates, u'\u2069') + u'\u2069';
}

// NaN and infinities give 0; other values drop their fraction and clamp to the qint32 range, so
// -2.7 gives -2 and 3e10 gives 2147483647.
qint32 truncateToInt32(double value)
{
    if (!std::isfinite(value))
        return 0;
    const double truncated = std::trunc(value);
    if (truncated <= std::numeric_limits<qint32>::min())
        return std::numeric_limits<qint32>::min();
    if (truncated >= std::numeric_limits<qint32>::max())
        return std::numeric_limits<qint32>::max();
    return static_cast<qint32>(truncated);
}

qint32 Variant::integer() const
{
    // 0 for any value that is not an integer.
    return isInteger() ? std::get<qint32>(m_value) : 0;
}

// An integer becomes its decimal text, a string is returned as is, and anything else gives the
// empty text.
QString Variant::toText() const
{
    if (isInteger())
        return QString::number(std::get<qint32>(m_value));
    if (const auto *text = std::get_if<QString>(&m_value))
        return *text;
    return {};
}

QString colorToText(Color color)
{
    // Only the low 24 bits, as six upper-case hex digits, so 0xFF8000 becomes "&h00FF8000".
    const QString hex = QStringLiteral("%1").arg(color & 0xFFFFFF, 6, 16, QLatin1Char('0')).toUpper();
    return QStringLiteral("&h00") + hex;
}

namespace {

std::optional<Color> colorFromText(const QString &text)
{
    bool ok = false;
    // "&h" in either case starts one to eight hex digits, masked to 24 bits: "&h00FF8000" gives
    // 0xFF8000.
    if (text.startsWith(QStringLiteral("&h"), Qt::CaseInsensitive)) {
        const QString hex = text.mid(2);
        const uint value = hex.toUInt(&ok, 16);
        if (ok && !hex.isEmpty() && hex.size() <= 8)
            return value & 0xFFFFFF;
        return std::nullopt;
    }
    // Any other text must be a whole decimal number, also masked to 24 bits.
    const qlonglong value = text.toLongLong(&ok, 10);
    if (ok)
        return static_cast<Color>(value) & 0xFFFFFF;
    return std::nullopt;
}

} // namespace

Color variantToColor(const Variant &value, Color fallback)
{
    // An integer is masked to 24 bits, so -1 gives 0xFFFFFF.
    if (value.isInteger())
        return static_cast<Color>(value.integer()) & 0xFFFFFF;
    // Text that is neither form gives the fallback.
    return colorFromText(value.toText()).value_or(fallback);
}

} // namespace platform
