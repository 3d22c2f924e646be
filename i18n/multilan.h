#pragma once

// The interface languages. MultiLanSet applies the table of the language in
// Sprache ("Deutsch" or "English"); any other value leaves every text as it is.
// The tables write the settings window's title and captions and, while the
// listening mode is on, two labels of the main window.
void MultiLanSet();
void MultiLanDeutsch();
void MultiLanEnglisch();
