// SPDX-FileCopyrightText: 2026 The Klangfeld developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "platform/base/text.h"

#include <QByteArray>
#include <QMap>
#include <QRect>
#include <QString>

#include <optional>
#include <variant>

// Design property lists: the record in which every window, control, timer and
// menu item receives its initial values. Each entry is a 16-bit big-endian
// property number followed by its value: a text is a 32-bit big-endian length
// and that many bytes of UTF-8, an integer is 32-bit big-endian signed, a flag
// is the single byte 1 (present only when set), a colour is three bytes R, G, B.
namespace platform::design {

enum class DesignClass {
    Window,
    MenuItem,
    Timer,
    StaticText,
    MoviePlayer,
    Canvas,
    ChasingArrows,
    GroupBox,
    Listbox,
    ComboBox,
    PopupMenu,
    EditField,
    CheckBox,
    Rectangle,
    DrawControl,
};

enum class ValueKind { Text, Integer, Flag, Colour };

// Property numbers mean different things in different classes; this tells
// which kind of value a number carries in a class, or nothing when the class
// has no such property.
std::optional<ValueKind> valueKind(DesignClass designClass, quint16 number);

class PropertyList
{
public:
    PropertyList &text(quint16 number, const QString &value);
    PropertyList &integer(quint16 number, qint32 value);
    PropertyList &flag(quint16 number);
    PropertyList &colour(quint16 number, Color value);

    const QByteArray &bytes() const { return m_bytes; }

private:
    void appendNumber(quint16 number);
    void appendInt32(qint32 value);

    QByteArray m_bytes;
};

// The entries every control's list begins with: name, array index, visible,
// geometry in window coordinates, enabled, auto-deactivate and the name of the
// enclosing control (none for a control placed on the window).
PropertyList controlList(const QString &name, QRect geometry, bool visible, bool enabled, bool autoDeactivate,
    const QString &parentName = QString());

using Value = std::variant<QString, qint32, bool, Color>;

class Properties
{
public:
    bool has(quint16 number) const { return m_values.contains(number); }
    QString text(quint16 number) const;
    qint32 integer(quint16 number, qint32 absent = 0) const;
    bool flag(quint16 number) const;
    Color colour(quint16 number) const;

    void set(quint16 number, const Value &value) { m_values.insert(number, value); }

private:
    QMap<quint16, Value> m_values;
};

// Reads a list of the given class. Nothing when the bytes end inside an entry
// or name a property the class does not have.
std::optional<Properties> decode(const QByteArray &bytes, DesignClass designClass);

// Property numbers common to every control.
namespace control {
inline constexpr quint16 name = 0x00;
inline constexpr quint16 arrayIndex = 0x01;
inline constexpr quint16 visible = 0x0B;
inline constexpr quint16 left = 0x0C;
inline constexpr quint16 top = 0x0D;
inline constexpr quint16 width = 0x0E;
inline constexpr quint16 height = 0x0F;
inline constexpr quint16 enabled = 0x10;
inline constexpr quint16 autoDeactivate = 0x12;
inline constexpr quint16 parentName = 0x18;
inline constexpr qint32 notInArray = -2147483647 - 1;
} // namespace control

namespace staticText {
inline constexpr quint16 text = 0x19;
inline constexpr quint16 alignment = 0x1B;
inline constexpr quint16 textColour = 0x1C;
inline constexpr quint16 fontName = 0x1D;
inline constexpr quint16 fontSize = 0x1E;
inline constexpr quint16 bold = 0x1F;
inline constexpr quint16 multiLine = 0x22;
inline constexpr qint32 centred = 1;
} // namespace staticText

namespace groupBox {
inline constexpr quint16 caption = 0x19;
inline constexpr quint16 fontName = 0x1A;
inline constexpr quint16 fontSize = 0x1B;
} // namespace groupBox

namespace listbox {
inline constexpr quint16 fontName = 0x19;
inline constexpr quint16 fontSize = 0x1A;
inline constexpr quint16 columnCount = 0x21;
inline constexpr quint16 flag2B = 0x2B;
inline constexpr quint16 integer2C = 0x2C;
inline constexpr quint16 flag30 = 0x30;
inline constexpr quint16 integer35 = 0x35;
} // namespace listbox

// Combo boxes and pop-up menus share their font entries.
namespace comboBox {
inline constexpr quint16 fontName = 0x19;
inline constexpr quint16 fontSize = 0x1A;
inline constexpr quint16 initialEntries = 0x21; // entries separated by carriage returns
} // namespace comboBox

namespace checkBox {
inline constexpr quint16 caption = 0x19;
inline constexpr quint16 fontName = 0x1C;
inline constexpr quint16 fontSize = 0x1D;
} // namespace checkBox

namespace editField {
inline constexpr quint16 text = 0x19;
inline constexpr quint16 flag1B = 0x1B;
inline constexpr quint16 background = 0x22;
inline constexpr quint16 flag24 = 0x24;
inline constexpr quint16 flag25 = 0x25;
inline constexpr quint16 fontName = 0x26;
inline constexpr quint16 fontSize = 0x27;
inline constexpr quint16 maximumLength = 0x2E;
inline constexpr quint16 flag3B = 0x3B;
} // namespace editField

namespace rectangle {
inline constexpr quint16 fill = 0x19;
inline constexpr quint16 borderWidth = 0x1A;
} // namespace rectangle

namespace window {
inline constexpr quint16 visible = 0x00;
inline constexpr quint16 width = 0x03;
inline constexpr quint16 height = 0x04;
inline constexpr quint16 title = 0x06;
inline constexpr quint16 flag09 = 0x09;
inline constexpr quint16 flag0B = 0x0B;
inline constexpr quint16 frameKind = 0x0C;
inline constexpr quint16 flag0E = 0x0E;
inline constexpr quint16 backgroundInUse = 0x11;
inline constexpr quint16 background = 0x12;
inline constexpr quint16 minWidth = 0x14;
inline constexpr quint16 minHeight = 0x15;
inline constexpr quint16 maxWidth = 0x16;
inline constexpr quint16 maxHeight = 0x17;
inline constexpr qint32 sheetFrame = 8;
} // namespace window

namespace timer {
inline constexpr quint16 mode = 0x00;
inline constexpr quint16 period = 0x01;
} // namespace timer

namespace menuItem {
inline constexpr quint16 name = 0x00;
inline constexpr quint16 arrayIndex = 0x01;
inline constexpr quint16 text = 0x05;
inline constexpr quint16 shortcut = 0x09;
inline constexpr quint16 commandKey = 0x0D;
} // namespace menuItem

} // namespace platform::design
