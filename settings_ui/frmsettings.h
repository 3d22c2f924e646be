// SPDX-FileCopyrightText: 2026 The Klangfeld developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "platform/base/async.h"

#include <QDialog>

#include <array>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;

namespace platform {
class DrawControl;
class Rectangle;
class StaticText;
} // namespace platform

// No one may take this nick while the listening mode is on; compared with the
// nick in lower case.
inline const QString reservedNick = QStringLiteral("klangfeld");

// The settings window: typeface, size and colour of the lettering, the
// listening-mode details and the language. Edits stay in the controls until
// accept writes them back, applies them and saves; discard writes nothing.
class FrmSettings : public QDialog
{
    Q_OBJECT
public:
    // Builds the window and its controls; the accessor then runs Open.
    FrmSettings();

    // Controls in creation order.
    QGroupBox *grpAnzeige = nullptr;
    platform::StaticText *lblSchriftartUeberschrift = nullptr;
    platform::StaticText *lblSchriftbeispiel = nullptr;
    QListWidget *lstSchriftartenliste = nullptr;
    platform::DrawControl *cmdSave = nullptr;
    platform::DrawControl *cmdCancel = nullptr;
    platform::StaticText *lblSchriftgroesseUeberschrift = nullptr;
    QComboBox *cboFontSize = nullptr;
    platform::Rectangle *colorRed = nullptr;
    platform::Rectangle *colorBlue = nullptr;
    platform::Rectangle *colorYellow = nullptr;
    platform::Rectangle *colorGreen = nullptr;
    platform::Rectangle *colorWhite = nullptr;
    platform::Rectangle *colorCyan = nullptr;
    platform::Rectangle *Rectangle1 = nullptr;
    platform::Rectangle *Rectangle2 = nullptr;
    QGroupBox *grpSeeMode = nullptr;
    QCheckBox *chkAllowSeeMode = nullptr;
    QGroupBox *grpBenutzerinfo = nullptr;
    platform::StaticText *lblSeeModeNickUeberschrift = nullptr;
    QLineEdit *txtNick = nullptr;
    platform::StaticText *lblPflichtfeldhinweis = nullptr;
    platform::StaticText *lblLocationUeberschrift = nullptr;
    platform::StaticText *lblOrtUeberschrift = nullptr;
    QLineEdit *txtOrt = nullptr;
    platform::StaticText *lblLandUeberschrift = nullptr;
    QLineEdit *txtLand = nullptr;
    platform::StaticText *lblMessengerUeberschrift = nullptr;
    QLineEdit *txtAIM = nullptr;
    platform::StaticText *lblAIMUeberschrift = nullptr;
    platform::StaticText *lblAIMUrl = nullptr;
    platform::StaticText *lblID = nullptr;
    QGroupBox *grpSprache = nullptr;
    QComboBox *cboSprache = nullptr;

    // Shows the window modally within the given window and awaits its
    // closing; waits first until Open has filled it. A second command while
    // one is pending or shown does nothing.
    platform::Task<> ShowModalWithin(QWidget *parent);

    // Fills the controls from the settings; run once per instance, by the
    // accessor. The window reports `filled` when it is done.
    platform::Task<> Open();
    // Awaits the end of Open; at once when it is done already.
    platform::Task<> untilFilled();

    bool lstSchriftartenliste_CellClick(int row, int column, int x, int y);
    platform::Task<> cmdSave_Action();
    void cmdCancel_Action();
    void cboFontSize_LostFocus();
    bool colorRed_MouseDown(int x, int y);
    bool colorBlue_MouseDown(int x, int y);
    bool colorYellow_MouseDown(int x, int y);
    bool colorGreen_MouseDown(int x, int y);
    bool colorWhite_MouseDown(int x, int y);
    bool colorCyan_MouseDown(int x, int y);
    bool Rectangle1_MouseDown(int x, int y);
    bool Rectangle2_MouseDown(int x, int y);
    void txtAIM_TextChange();

    void reject() override;

protected:
    void showEvent(QShowEvent *event) override;

signals:
    void filled();

private:
    void createControls();
    void nameControls();
    void orderControls();
    void bindEvents();
    std::array<platform::Rectangle *, 8> swatchesOnScreen() const;
    QString typefaceOfRow(int row) const;
    void selectTypefaceInUse();
    void announceCurrentTypeface();
    void announceLanguage(int index);
    void showSelectedFont();
    platform::Task<bool> fillFontList();
    platform::Task<> selectLanguage();
    bool takeSwatchColour(const platform::Rectangle *swatch);
    void showSampleColour(QColor colour);
    bool stepFontSize(int key);
    bool nickRuleHolds() const;
    // Ends this instance: the accessor makes a new one on its next use.
    void closeWindow();

    bool m_filled = false;
    bool m_showPending = false;
};

// The one settings window: the current instance, or a new one (built and
// opened) when there is none.
FrmSettings *frmSettings();
