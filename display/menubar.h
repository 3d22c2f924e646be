#pragma once

class QMenuBar;

// The program's one menu bar: "&File" with "Einstellungen" (Ctrl+,) and
// "Quit" (Ctrl+Q). Built on first use; the main window shows it.
QMenuBar *MenuBar1();
