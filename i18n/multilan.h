// SPDX-FileCopyrightText: 2026 The Klangfeld developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QString>

// The interface languages. MultiLanSet applies the table of the language in
// Sprache ("Deutsch" or "English"); any other value leaves every text as it is.
// The tables write the settings window's title and captions and, while the
// listening mode is on, two labels of the main window; then the names a screen
// reader says for the settings window's colour swatches.
void MultiLanSet();
void MultiLanDeutsch();
void MultiLanEnglisch();

// Where the tables write: a caption of a control of one of the two windows,
// named as the windows name their controls. The windows install it.
class CaptionView
{
public:
    enum class Window { Main, Settings };
    virtual ~CaptionView() = default;
    // An empty control name means the window's own title.
    virtual void setCaption(Window window, const QString &control, const QString &text) = 0;
    // The name a screen reader says for a control that shows no caption.
    virtual void setSpokenName(Window window, const QString &control, const QString &text) = 0;
};

void installCaptionView(CaptionView *view);
