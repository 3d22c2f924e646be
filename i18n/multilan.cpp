#include "i18n/multilan.h"

#include "app/mdlglobal.h"
#include "display/frmmain.h"
#include "platform/controls.h"
#include "platform/drawcontrol.h"
#include "platform/text.h"
#include "settings_ui/frmsettings.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>

#include <functional>

using namespace Qt::Literals::StringLiterals;

namespace {

struct Row
{
    std::function<void(const QString &)> write;
    QString deutsch;
    QString english;
    bool onlyWhileModeOn = false;
};

void setCaption(QGroupBox *box, const QString &text)
{
    box->setTitle(text);
}

void setCaption(QLabel *label, const QString &text)
{
    label->setText(text);
}

void setCaption(QAbstractButton *button, const QString &text)
{
    button->setText(text);
}

// The control is looked up when the row is applied: the window may have been
// closed and made anew since the last time.
template<typename Control> std::function<void(const QString &)> settingsControl(Control *FrmSettings::*control)
{
    return [control](const QString &text) { setCaption(frmSettings()->*control, text); };
}

std::function<void(const QString &)> mainWindowLabel(QLabel *FrmMain::*label)
{
    return [label](const QString &text) { (frmMain()->*label)->setText(text); };
}

const std::vector<Row> &rows()
{
    static const std::vector<Row> table = {
        { [](const QString &text) { frmSettings()->setWindowTitle(text); }, u"Klangfeld - Einstellungen"_s,
            u"Klangfeld - Settings"_s },
        { mainWindowLabel(&FrmMain::lblSeeModeLabelVon), u"von"_s, u"by"_s, true },
        { mainWindowLabel(&FrmMain::lblSeeModeLabelBenutzernformationen), u"Benutzerinformationen:"_s,
            u"Userinformation:"_s, true },
        { settingsControl(&FrmSettings::grpAnzeige), u"Einstellungen für die Anzeige"_s, u"Display settings"_s },
        { settingsControl(&FrmSettings::grpSeeMode), u"Zeige mir was du hörst und ich zeige dir, was ich höre..."_s,
            u"Show others what you're listening to..."_s },
        { settingsControl(&FrmSettings::grpBenutzerinfo), u"zu deiner Person"_s, u"Personal information"_s },
        { settingsControl(&FrmSettings::grpSprache), u"Sprache / Language"_s, u"Language / Sprache"_s },
        { settingsControl(&FrmSettings::lblSchriftartUeberschrift), u"Schriftart:"_s, u"Font:"_s },
        { settingsControl(&FrmSettings::lblSchriftgroesseUeberschrift), u"Schriftgröße:"_s, u"Font size:"_s },
        { settingsControl(&FrmSettings::chkAllowSeeMode), u"Modus aktivieren"_s, u"activate interactive mode"_s },
        { settingsControl(&FrmSettings::lblSeeModeNickUeberschrift),
            u"Folgender Name / Nick wird bei anderen angezeigt:"_s, u"Display name:"_s },
        { settingsControl(&FrmSettings::lblPflichtfeldhinweis), u"(Pflichtfeld)"_s, u"(required)"_s },
        { settingsControl(&FrmSettings::lblLocationUeberschrift),
            u"Wenn man weiß, wo die Leute sind, ist es interessanter:"_s, u"Some more information:"_s },
        { settingsControl(&FrmSettings::lblOrtUeberschrift), u"Ort:"_s, u"City:"_s },
        { settingsControl(&FrmSettings::lblLandUeberschrift), u"Land:"_s, u"Country:"_s },
        { settingsControl(&FrmSettings::lblMessengerUeberschrift),
            u"Du kannst anderen die Möglichkeit geben, dich direkt per AIM anzuschreiben und vielleicht lernt man "
            u"neue Leute kennen :o)"_s,
            u"Make your AIM screen name available to other users, and meet new people"_s },
        { settingsControl(&FrmSettings::lblAIMUeberschrift), u"iChat:"_s, u"iChat:"_s },
        { settingsControl(&FrmSettings::cmdCancel), u"Verwerfen"_s, u"Cancel"_s },
        { settingsControl(&FrmSettings::cmdSave), u"Annehmen"_s, u"OK"_s },
    };
    return table;
}

void applyColumn(QString Row::*column)
{
    for (const Row &row : rows()) {
        if (row.onlyWhileModeOn && mdlGlobal.SeeModeStatus != 1)
            continue;
        row.write(row.*column);
    }
}

} // namespace

void MultiLanSet()
{
    if (platform::textEquals(mdlGlobal.Sprache, u"Deutsch"_s))
        MultiLanDeutsch();
    else if (platform::textEquals(mdlGlobal.Sprache, u"English"_s))
        MultiLanEnglisch();
}

void MultiLanDeutsch()
{
    applyColumn(&Row::deutsch);
}

void MultiLanEnglisch()
{
    applyColumn(&Row::english);
}
