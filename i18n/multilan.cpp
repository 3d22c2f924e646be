// SPDX-FileCopyrightText: 2026 The Klangfeld developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "i18n/multilan.h"

#include "app/mdlglobal.h"
#include "i18n/captionview.h"
#include "platform/base/text.h"

#include <array>

using namespace Qt::Literals::StringLiterals;

namespace {

using Window = CaptionView::Window;

// One interface text in both languages, addressed by window and control name; applyColumn picks
// the deutsch or english member through a member pointer, so both languages share one loop.
struct Row
{
    Window window;
    QString control; // empty: the window's title
    QString deutsch;
    QString english;
    // When true, the row is written only while mdlGlobal.SeeModeStatus equals 1; otherwise its
    // control keeps whatever text it had, so a language switch made with the mode off leaves those
    // two labels in the earlier language.
    bool onlyWhileModeOn = false;
};

// The array length must equal the number of initialisers: with more the table does not compile,
// and with fewer the remaining Rows are value-initialised with empty texts and an empty control
// and are still passed to setCaption.
const std::array<Row, 19> &rows()
{
    // A function-local static is built once, on the first call, and reused by every later language
    // switch.
    static const std::array<Row, 19> table = { {
        { Window::Settings, {}, u"Klangfeld - Einstellungen"_s, u"Klangfeld - Settings"_s },
        { Window::Main, u"lblSeeModeLabelVon"_s, u"von"_s, u"by"_s, true },
        { Window::Main, u"lblSeeModeLabelBenutzernformationen"_s, u"Benutzerinformationen:"_s, u"Userinformation:"_s,
            true },
        { Window::Settings, u"grpAnzeige"_s, u"Einstellungen für die Anzeige"_s, u"Display settings"_s },
        { Window::Settings, u"grpSeeMode"_s, u"Zeige mir was du hörst und ich zeige dir, was ich höre..."_s,
            u"Show others what you're listening to..."_s },
        { Window::Settings, u"grpBenutzerinfo"_s, u"zu deiner Person"_s, u"Personal information"_s },
        { Window::Settings, u"grpSprache"_s, u"Sprache / Language"_s, u"Language / Sprache"_s },
        { Window::Settings, u"lblSchriftartUeberschrift"_s, u"Schriftart:"_s, u"Font:"_s },
        { Window::Settings, u"lblSchriftgroesseUeberschrift"_s, u"Schriftgröße:"_s, u"Font size:"_s },
        { Window::Settings, u"chkAllowSeeMode"_s, u"Modus aktivieren"_s, u"activate interactive mode"_s },
        { Window::Settings, u"lblSeeModeNickUeberschrift"_s, u"Folgender Name / Nick wird bei anderen angezeigt:"_s,
            u"Display name:"_s },
        { Window::Settings, u"lblPflichtfeldhinweis"_s, u"(Pflichtfeld)"_s, u"(required)"_s },
        { Window::Settings, u"lblLocationUeberschrift"_s, u"Wenn man weiß, wo die Leute sind, ist es interessanter:"_s,
            u"Some more information:"_s },
        { Window::Settings, u"lblOrtUeberschrift"_s, u"Ort:"_s, u"City:"_s },
        { Window::Settings, u"lblLandUeberschrift"_s, u"Land:"_s, u"Country:"_s },
        { Window::Settings, u"lblMessengerUeberschrift"_s,
            u"Du kannst anderen die Möglichkeit geben, dich direkt per AIM anzuschreiben und vielleicht lernt man "
            u"neue Leute kennen :o)"_s,
            u"Make your AIM screen name available to other users, and meet new people"_s },
        { Window::Settings, u"lblAIMUeberschrift"_s, u"iChat:"_s, u"iChat:"_s },
        { Window::Settings, u"cmdCancel"_s, u"Verwerfen"_s, u"Cancel"_s },
        { Window::Settings, u"cmdSave"_s, u"Annehmen"_s, u"OK"_s },
    } };
    return table;
}

// The swatches show only their colour; the windows create them with the
// German names.
const std::array<Row, 8> &spokenNames()
{
    // The same rules as rows() hold for this length of 8; these rows are never limited by the mode
    // flag.
    static const std::array<Row, 8> table = { {
        { Window::Settings, u"colorRed"_s, u"Rot"_s, u"Red"_s },
        { Window::Settings, u"colorBlue"_s, u"Blau"_s, u"Blue"_s },
        { Window::Settings, u"colorGreen"_s, u"Grün"_s, u"Green"_s },
        { Window::Settings, u"colorYellow"_s, u"Gelb"_s, u"Yellow"_s },
        { Window::Settings, u"colorWhite"_s, u"Weiß"_s, u"White"_s },
        { Window::Settings, u"colorCyan"_s, u"Cyan"_s, u"Cyan"_s },
        { Window::Settings, u"Rectangle2"_s, u"Braun"_s, u"Brown"_s },
        { Window::Settings, u"Rectangle1"_s, u"Lila"_s, u"Purple"_s },
    } };
    return table;
}

// row.*column reads the chosen member of each row: with &Row::english, the cmdCancel row yields
// "Cancel".
void applyColumn(QString Row::*column)
{
    CaptionView *view = captionView.provider();
    // Without a view nothing is written and nothing is remembered, so the language takes effect
    // only through a later call.
    if (!view)
        return;
    for (const Row &row : rows()) {
        // The flag is read at each call, so the gated labels follow the mode as it stands when the
        // language is applied, not when the mode later changes.
        if (row.onlyWhileModeOn && mdlGlobal.SeeModeStatus != 1)
            continue;
        view->setCaption(row.window, row.control, row.*column);
    }
    // Spoken names are set after all captions.
    for (const Row &row : spokenNames())
        view->setSpokenName(row.window, row.control, row.*column);
}

} // namespace

void MultiLanSet()
{
    if (platform::textEquals(mdlGlobal.Sprache, u"Deutsch"_s))
        MultiLanDeutsch();
    else if (platform::textEquals(mdlGlobal.Sprache, u"English"_s))
        MultiLanEnglisch();
}

// Applies the German column whatever mdlGlobal.Sprache holds, and leaves Sprache unchanged.
void MultiLanDeutsch()
{
    applyColumn(&Row::deutsch);
}

// Applies the English column whatever mdlGlobal.Sprache holds, and leaves Sprache unchanged.
void MultiLanEnglisch()
{
    applyColumn(&Row::english);
}
