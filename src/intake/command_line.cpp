/*
 * Cuts a command line into paths in two steps: the program's own path is skipped, then the rest is
 * split at spaces or, for a token that opens with a quote, at the closing quote. For k.exe "a
 * b.001" c the result is a b.001 and then c, of which only c is marked alone.
 */
#include "intake/command_line.h"

std::vector<CommandLineToken> tokenizeCommandLine(std::u16string_view line) {
    std::vector<CommandLineToken> tokens;
    if (line.size() <= 1)
        return tokens;
    // The program's path ends at a quote when it starts with one, else at a space.
    const char16_t programEnd = line[0] == u'"' ? u'"' : u' ';
    // The search starts at 1 so that an opening quote is not found as its own end.
    size_t at = line.find(programEnd, 1);
    if (at == std::u16string_view::npos)
        return tokens;
    ++at;
    while (at < line.size() && line[at] == u' ')
        ++at;
    std::u16string_view rest = line.substr(at);

    size_t pos = 0;
    while (pos < rest.size()) {
        const bool quoted = rest[pos] == u'"';
        if (quoted)
            ++pos;
        const size_t start = pos;
        const size_t end = rest.find(quoted ? u'"' : u' ', start);
        CommandLineToken token;
        if (end == std::u16string_view::npos) {
            if (quoted)
                break; // an unclosed quote: the token is dropped and cutting stops
            token.path = std::u16string(rest.substr(start));
            token.alone = true;
            pos = rest.size();
        } else {
            token.path = std::u16string(rest.substr(start, end - start));
            pos = end + 1;
            if (pos < rest.size() && rest[pos] == u' ')
                ++pos;
            // One space after the token has been skipped by now, so a single trailing space still
            // leaves it alone.
            token.alone = pos >= rest.size();
        }
        if (!token.path.empty())
            tokens.push_back(std::move(token));
    }
    return tokens;
}
