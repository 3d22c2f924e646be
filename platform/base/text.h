// SPDX-FileCopyrightText: 2026 The Klangfeld developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QMetaType>
#include <QString>
#include <QtGlobal>

#include <variant>

// Text, number, variant and colour conversions shared by the whole program.
namespace platform {

// The one text equality of the program. It ignores letter case, so "#a" is the
// key "#A", Ctrl+Shift+F counts as Ctrl+F, "english" is "English" and a reserved
// nick is refused in any mix of cases.
bool textEquals(const QString &a, const QString &b);

// The number at the start of a text (leading blanks skipped, optional sign,
// digits, a decimal point, an exponent); 0 for a text that does not start with
// a number. Never infinite or NaN: a number too large for a double gives 0.
double stringVal(const QString &text);

// Whether the whole text, blanks around it aside, is one number of the form
// stringVal reads: "12.5" and " 70 " are, "abc", "12abc" and "" are not.
bool isNumeric(const QString &text);

// An outside text (another listener's nick, a title) as a label shows it beside
// the program's own words: on one line, every line break and other control
// character a blank; and, when it holds right-to-left or direction-control
// characters, wrapped in an isolate (U+2068 ... U+2069) with its own isolates
// balanced, so that it cannot turn the words around it; and with at most
// maximumMarksPerCharacter combining marks on one character, the rest
// dropped, so that a stack of marks stays inside the label's line. A plain
// left-to-right text comes back as it is.
QString isolatedForLabel(const QString &text);
// Enough for every script's usual marks (a Vietnamese vowel with its tone, a
// Hebrew letter with its point and dagesh).
inline constexpr int maximumMarksPerCharacter = 2;

// Characters as the database counts them: code points, a surrogate pair one.
qsizetype codePointCount(const QString &text);

// Drops the fractional part toward zero and clamps into the 32-bit range.
qint32 truncateToInt32(double value);

// A value that holds nothing, an integer or a text.
class Variant
{
public:
    Variant() = default;
    Variant(qint32 integer)
        : m_value(integer)
    { }
    Variant(const QString &text)
        : m_value(text)
    { }

    bool isNull() const { return std::holds_alternative<std::monostate>(m_value); }
    bool isInteger() const { return std::holds_alternative<qint32>(m_value); }
    qint32 integer() const;
    // Integers as decimal text, nothing as the empty text.
    QString toText() const;

    bool operator==(const Variant &) const = default;

private:
    std::variant<std::monostate, qint32, QString> m_value;
};

// 24-bit RGB, red in the high byte: 0xRRGGBB.
using Color = quint32;

inline constexpr Color defaultLetteringColor = 0xFF0000;

// The text form in which the program stores a colour: "&h00RRGGBB". The "&h"
// prefix keeps it apart from the decimal integers that also denote colours.
QString colorToText(Color color);

// An integer, or a text that is a decimal integer, means 0xRRGGBB; the text
// form of colorToText means its colour. Anything else (nothing, an empty or
// unreadable text) gives the fallback.
Color variantToColor(const Variant &value, Color fallback = defaultLetteringColor);

} // namespace platform

Q_DECLARE_METATYPE(platform::Variant)
