// The English language file that translators start from: every section and key of the
// catalogue with its built-in text, written as the language-file reader reads it back.
#pragma once

#include <string>

// The file's text with CRLF line ends, without a byte-order mark.
std::u16string languageTemplate();
