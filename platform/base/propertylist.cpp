// SPDX-FileCopyrightText: 2026 The Klangfeld developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/base/propertylist.h"

#include <QtEndian>

namespace platform::design {

namespace {

// Gives the kinds of the entries common to every control. The class lookups fall back to it, so a
// number that neither the class nor this list knows yields nothing, and decode then rejects the
// whole list.
std::optional<ValueKind> commonControlKind(quint16 number)
{
    switch (number) {
    case control::name:
    case control::parentName:
        return ValueKind::Text;
    case control::arrayIndex:
    case control::left:
    case control::top:
    case control::width:
    case control::height:
        return ValueKind::Integer;
    case control::visible:
    case control::enabled:
    case control::autoDeactivate:
        return ValueKind::Flag;
    default:
        return std::nullopt;
    }
}

// Static text checks its own numbers before the common ones, so if a number were in both, the
// static-text kind would win.
std::optional<ValueKind> staticTextKind(quint16 number)
{
    switch (number) {
    case staticText::text:
    case staticText::fontName:
        return ValueKind::Text;
    case staticText::alignment:
    case staticText::fontSize:
        return ValueKind::Integer;
    case staticText::textColour:
        return ValueKind::Colour;
    case staticText::bold:
    case staticText::multiLine:
        return ValueKind::Flag;
    default:
        return commonControlKind(number);
    }
}

// Pairs a property number with the kind of value it carries in one class.
struct Entry
{
    quint16 number;
    ValueKind kind;
};

// A class given as its own entries on top of the entries common to every control.
std::optional<ValueKind> entriesOr(quint16 number, std::initializer_list<Entry> entries)
{
    // A linear search where the first match wins, so the class's own entries take precedence over
    // the common ones.
    for (const Entry &entry : entries) {
        if (entry.number == number)
            return entry.kind;
    }
    return commonControlKind(number);
}

// Pop-up menus reuse the combo-box font numbers but not initialEntries, so 0x21 in a pop-up menu
// list finds no kind. Chasing arrows and draw controls reach the default case and know only the
// common entries.
std::optional<ValueKind> controlKind(DesignClass designClass, quint16 number)
{
    using enum ValueKind;
    switch (designClass) {
    case DesignClass::GroupBox:
        return entriesOr(
            number, { { groupBox::caption, Text }, { groupBox::fontName, Text }, { groupBox::fontSize, Integer } });
    case DesignClass::Listbox:
        return entriesOr(number,
            { { listbox::fontName, Text }, { listbox::fontSize, Integer }, { listbox::columnCount, Integer },
                { listbox::flag2B, Flag }, { listbox::integer2C, Integer }, { listbox::flag30, Flag },
                { listbox::integer35, Integer } });
    case DesignClass::ComboBox:
        return entriesOr(number,
            { { comboBox::fontName, Text }, { comboBox::fontSize, Integer }, { comboBox::initialEntries, Text } });
    case DesignClass::PopupMenu:
        return entriesOr(number, { { comboBox::fontName, Text }, { comboBox::fontSize, Integer } });
    case DesignClass::CheckBox:
        return entriesOr(
            number, { { checkBox::caption, Text }, { checkBox::fontName, Text }, { checkBox::fontSize, Integer } });
    case DesignClass::EditField:
        return entriesOr(number,
            { { editField::text, Text }, { editField::flag1B, Flag }, { editField::background, Colour },
                { editField::flag24, Flag }, { editField::flag25, Flag }, { editField::fontName, Text },
                { editField::fontSize, Integer }, { editField::maximumLength, Integer }, { editField::flag3B, Flag } });
    case DesignClass::Rectangle:
        return entriesOr(number, { { rectangle::fill, Colour }, { rectangle::borderWidth, Integer } });
    default:
        return commonControlKind(number);
    }
}

// Windows do not fall back to the common control numbers. Their 0x00 is visibility, whereas for a
// control it is the name, and any unknown number yields nothing.
std::optional<ValueKind> windowKind(quint16 number)
{
    switch (number) {
    case window::title:
        return ValueKind::Text;
    case window::width:
    case window::height:
    case window::frameKind:
    case window::minWidth:
    case window::minHeight:
    case window::maxWidth:
    case window::maxHeight:
        return ValueKind::Integer;
    case window::visible:
    case window::flag09:
    case window::flag0B:
    case window::flag0E:
    case window::backgroundInUse:
        return ValueKind::Flag;
    case window::background:
        return ValueKind::Colour;
    default:
        return std::nullopt;
    }
}

// Menu items likewise have no fallback to the control entries.
std::optional<ValueKind> menuItemKind(quint16 number)
{
    switch (number) {
    case menuItem::name:
    case menuItem::text:
    case menuItem::shortcut:
        return ValueKind::Text;
    case menuItem::arrayIndex:
        return ValueKind::Integer;
    case menuItem::commandKey:
        return ValueKind::Flag;
    default:
        return std::nullopt;
    }
}

// The movie player's and the canvas's extra entries are presentation flags.
std::optional<ValueKind> flagsOr(quint16 number, std::initializer_list<quint16> flags)
{
    // Each number listed for the class is a flag; anything else is looked up among the common
    // entries.
    for (quint16 flag : flags) {
        if (number == flag)
            return ValueKind::Flag;
    }
    return commonControlKind(number);
}

} // namespace

// Timers know only mode and period, both integers; every other number fails.
std::optional<ValueKind> valueKind(DesignClass designClass, quint16 number)
{
    switch (designClass) {
    case DesignClass::Window:
        return windowKind(number);
    case DesignClass::MenuItem:
        return menuItemKind(number);
    case DesignClass::Timer:
        if (number == timer::mode || number == timer::period)
            return ValueKind::Integer;
        return std::nullopt;
    case DesignClass::StaticText:
        return staticTextKind(number);
    case DesignClass::MoviePlayer:
        return flagsOr(number, { 0x1A, 0x1C, 0x1D, 0x1E, 0x1F });
    case DesignClass::Canvas:
        return flagsOr(number, { 0x1D });
    case DesignClass::ChasingArrows:
    case DesignClass::GroupBox:
    case DesignClass::Listbox:
    case DesignClass::ComboBox:
    case DesignClass::PopupMenu:
    case DesignClass::EditField:
    case DesignClass::CheckBox:
    case DesignClass::Rectangle:
    case DesignClass::DrawControl:
        return controlKind(designClass, number);
    }
    // Reached only when designClass holds a value outside the enumerators, since every enumerator
    // has a case that returns.
    return std::nullopt;
}

void PropertyList::appendNumber(quint16 number)
{
    // Written high byte first regardless of host byte order, so number 0x0102 becomes the bytes 01
    // 02; Reader::number undoes this.
    const quint16 bigEndian = qToBigEndian(number);
    m_bytes.append(reinterpret_cast<const char *>(&bigEndian), sizeof bigEndian);
}

void PropertyList::appendInt32(qint32 value)
{
    const qint32 bigEndian = qToBigEndian(value);
    m_bytes.append(reinterpret_cast<const char *>(&bigEndian), sizeof bigEndian);
}

PropertyList &PropertyList::text(quint16 number, const QString &value)
{
    // The length counts UTF-8 bytes, not QChars: "é" is one QChar but two bytes, so it is written
    // as length 2 followed by C3 A9.
    const QByteArray utf8 = value.toUtf8();
    appendNumber(number);
    appendInt32(static_cast<qint32>(utf8.size()));
    m_bytes.append(utf8);
    return *this;
}

PropertyList &PropertyList::integer(quint16 number, qint32 value)
{
    appendNumber(number);
    appendInt32(value);
    return *this;
}

PropertyList &PropertyList::flag(quint16 number)
{
    appendNumber(number);
    // Only a set flag is written; a clear flag is expressed by leaving the entry out, which
    // Properties::flag reads as false.
    m_bytes.append(char(1));
    return *this;
}

PropertyList &PropertyList::colour(quint16 number, Color value)
{
    appendNumber(number);
    // Keeps only the low 24 bits of the Color, high byte first, so 0xFF8000 gives FF 80 00 and any
    // bits above are dropped.
    m_bytes.append(char((value >> 16) & 0xFF));
    m_bytes.append(char((value >> 8) & 0xFF));
    m_bytes.append(char(value & 0xFF));
    return *this;
}

PropertyList controlList(
    const QString &name, QRect geometry, bool visible, bool enabled, bool autoDeactivate, const QString &parentName)
{
    PropertyList list;
    // A control built here is never part of an array, so its index is always notInArray, the
    // smallest qint32.
    list.text(control::name, name).integer(control::arrayIndex, control::notInArray);
    if (visible)
        list.flag(control::visible);
    list.integer(control::left, geometry.left())
        .integer(control::top, geometry.top())
        .integer(control::width, geometry.width())
        .integer(control::height, geometry.height());
    if (enabled)
        list.flag(control::enabled);
    if (autoDeactivate)
        list.flag(control::autoDeactivate);
    // An empty parent name writes no entry, which marks the control as placed on the window
    // itself.
    if (!parentName.isEmpty())
        list.text(control::parentName, parentName);
    return list;
}

QString Properties::text(quint16 number) const
{
    // An absent number, or one holding a value of another kind, gives the empty text.
    const auto it = m_values.find(number);
    if (it == m_values.end())
        return {};
    const auto *value = std::get_if<QString>(&*it);
    return value ? *value : QString();
}

qint32 Properties::integer(quint16 number, qint32 absent) const
{
    // The caller picks what an absent or non-integer entry reads as; 0 by default.
    const auto it = m_values.find(number);
    if (it == m_values.end())
        return absent;
    const auto *value = std::get_if<qint32>(&*it);
    return value ? *value : absent;
}

bool Properties::flag(quint16 number) const
{
    const auto it = m_values.find(number);
    // False unless the entry exists, holds a bool, and that bool is true.
    return it != m_values.end() && std::holds_alternative<bool>(*it) && std::get<bool>(*it);
}

Color Properties::colour(quint16 number) const
{
    const auto it = m_values.find(number);
    // Black when the entry is absent or holds another kind.
    if (it == m_values.end())
        return 0x000000;
    const auto *value = std::get_if<Color>(&*it);
    return value ? *value : 0x000000;
}

namespace {

// A cursor over bytes held by reference, so the array must outlive the reader. number, int32 and
// take read without checking the length, so each read is preceded by a has() check.
class Reader
{
public:
    explicit Reader(const QByteArray &bytes)
        : m_bytes(bytes)
    { }

    // Exact equality suffices because every advance was first checked with has(), so the position
    // never passes the end.
    bool atEnd() const { return m_pos == m_bytes.size(); }
    bool has(qsizetype count) const { return m_bytes.size() - m_pos >= count; }

    quint16 number()
    {
        const auto value = qFromBigEndian<quint16>(m_bytes.constData() + m_pos);
        m_pos += 2;
        return value;
    }
    qint32 int32()
    {
        const auto value = qFromBigEndian<qint32>(m_bytes.constData() + m_pos);
        m_pos += 4;
        return value;
    }
    QByteArray take(qsizetype count)
    {
        const QByteArray part = m_bytes.mid(m_pos, count);
        m_pos += count;
        return part;
    }

private:
    const QByteArray &m_bytes;
    qsizetype m_pos = 0;
};

std::optional<Value> readValue(Reader &reader, ValueKind kind)
{
    // Each kind confirms that enough bytes remain before reading. A text whose length is negative,
    // or longer than what remains, fails instead of being cut short.
    switch (kind) {
    case ValueKind::Text: {
        if (!reader.has(4))
            return std::nullopt;
        const qint32 length = reader.int32();
        if (length < 0 || !reader.has(length))
            return std::nullopt;
        return QString::fromUtf8(reader.take(length));
    }
    case ValueKind::Integer:
        if (!reader.has(4))
            return std::nullopt;
        return reader.int32();
    case ValueKind::Flag:
        if (!reader.has(1))
            return std::nullopt;
        // Any non-zero byte reads as true, and a 0 byte reads as false rather than being rejected.
        return reader.take(1).at(0) != 0;
    case ValueKind::Colour: {
        if (!reader.has(3))
            return std::nullopt;
        const QByteArray rgb = reader.take(3);
        // Each byte is cast to quint8 before shifting, so a byte such as 0x80 is not sign-extended
        // into the higher bits.
        return Color((quint8(rgb[0]) << 16) | (quint8(rgb[1]) << 8) | quint8(rgb[2]));
    }
    }
    // Reached only for a kind outside the enumerators.
    return std::nullopt;
}

} // namespace

std::optional<Properties> decode(const QByteArray &bytes, DesignClass designClass)
{
    Properties properties;
    Reader reader(bytes);
    // Empty bytes give an empty Properties, not nothing. Any failure discards everything read so
    // far.
    while (!reader.atEnd()) {
        if (!reader.has(2))
            return std::nullopt;
        const quint16 number = reader.number();
        const auto kind = valueKind(designClass, number);
        if (!kind)
            return std::nullopt;
        const auto value = readValue(reader, *kind);
        if (!value)
            return std::nullopt;
        // If a number repeats, QMap::insert lets the later value replace the earlier one.
        properties.set(number, *value);
    }
    return properties;
}

} // namespace platform::design
