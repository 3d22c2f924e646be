// SPDX-FileCopyrightText: 2026 The Klangfeld developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QString>

#include <memory>

namespace platform {

// The system's voice. Speaking never blocks and never fails loudly: without an
// engine or audio the program says so once on standard error and stays silent.
class Speech
{
public:
    virtual ~Speech() = default;
    virtual void say(const QString &text) = 0;
};

Speech &speech();
// Puts another voice in place (tests record what is spoken); returns the old one.
std::unique_ptr<Speech> replaceSpeech(std::unique_ptr<Speech> voice);

} // namespace platform
