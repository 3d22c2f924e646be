// SPDX-FileCopyrightText: 2026 The Klangfeld developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "platform/base/seam.h"

#include <QString>

#include <functional>
#include <memory>

class QTextToSpeech;

namespace platform {

// The system's voice. Speaking never blocks and never fails loudly: without an
// engine or audio the program says so once on standard error and stays silent
// for that request; the next request tries again.
class Speech
{
public:
    virtual ~Speech() = default;
    virtual void say(const QString &text) = 0;
};

// Someone else's voice in place of the system's: tests record what is said.
inline Seam<Speech> voice;

// The installed voice, or the system's.
Speech &speech();
// The system's voice on the engine that openEngine gives (null: none), opened
// at the first request and again at the next one after it failed. By default
// speech-dispatcher when it runs, otherwise flite, which needs no daemon.
std::unique_ptr<Speech> systemSpeech(std::function<QTextToSpeech *()> openEngine = {});

} // namespace platform
