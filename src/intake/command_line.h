// Splitting the process's command line into the paths of parts.
#pragma once

#include <string>
#include <vector>

struct CommandLineToken {
    std::u16string path;
    // Nothing follows the token on the command line: a lone first part may load its series.
    bool alone = false;
};

// The tokens after the program's own path, in order. Empty tokens (from runs of spaces or an
// empty pair of quotes) are dropped; a quoted token without its closing quote ends the line.
std::vector<CommandLineToken> tokenizeCommandLine(std::u16string_view commandLine);
