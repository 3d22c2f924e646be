// SPDX-FileCopyrightText: 2026 The Klangfeld developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "platform/base/seam.h"

#include <QString>
#include <QStringList>

#include <chrono>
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

// Makes the engine of that name, on the speech thread; null when there is none.
using EngineMaker = std::function<QTextToSpeech *(const QString &name)>;

struct SpeechEngines
{
    // Tried in this order; the first that constructs without an error and
    // has a voice is used until it reports an error.
    QStringList names;
    EngineMaker make;
    // A speech thread that has not answered a request for this long is left
    // for good, and the next request goes to a fresh one. Making an engine
    // can take speech-dispatcher ten seconds on a busy machine.
    std::chrono::milliseconds hangDeadline;
};

// speech-dispatcher, then (from Qt 6.5 on) flite, made by Qt.
SpeechEngines systemEngines();

// The voice on those engines. Engines are made and spoken through on a thread
// of their own, so that a daemon or sound server that hangs holds that thread
// and never the window.
std::unique_ptr<Speech> systemSpeech(SpeechEngines engines = systemEngines());

} // namespace platform
