// SPDX-FileCopyrightText: 2026 The Klangfeld developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "app/commandline.h"
#include "app/startup.h"

#include <QApplication>

int main(int argc, char **argv)
{
    // --help and --version are answered before any window system is touched.
    if (const std::optional<int> status = answerCommandLine(argc, argv))
        return *status;
    QApplication application(argc, argv);
    // What Qt and the window system did not take is nobody's option.
    if (const std::optional<int> status = refuseUnknownOptions())
        return *status;
    const Klangfeld klangfeld;
    return QApplication::exec();
}
