#pragma once
// A text from a log shown as text, whoever wrote the log: no control
// character, escape sequence or direction mark reaches a terminal, a page or a
// spreadsheet as anything but visible characters. A line break in a station's
// name cannot start a line of its own ("warning: ..." forged), an escape
// sequence cannot recolour or clear a console.

#include <string>
#include <string_view>

// For the console and the CSV: \n, \r, \t, \xNN for the other control bytes
// and DEL, \uNNNN for the C1 controls and the invisible marks that reorder or
// hide text (U+200B-U+200F, U+2028-U+202E, U+2060-U+2069, U+FEFF); bytes that
// are no UTF-8 as \xNN. Everything else as it is.
std::string ShownText(std::string_view utf8);

// A number with this many decimals, as the report shows figures ("12.5").
std::string Fixed(double value, int decimals);

// For the page: HTML character data that is safe in attributes too (& < > " '
// escaped); the control characters as their pictures (U+2400-U+2421: a line
// break shows as "␊"); the invisible marks and bytes that are no UTF-8 as
// \uNNNN and \xNN, as ShownText writes them.
std::string HtmlText(std::string_view utf8);
