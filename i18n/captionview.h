// SPDX-FileCopyrightText: 2026 The Klangfeld developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "platform/base/seam.h"

#include <QString>

// Where the language tables (MultiLanSet) write: a caption of a control of one of the two windows,
// named as the windows name their controls.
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

// The two windows while the program runs; a table applied without them
// writes nothing.
inline platform::Seam<CaptionView> captionView;
