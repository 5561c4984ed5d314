/*
 * Fills catalogue templates with numbers and texts, and keeps out a translation whose placeholders
 * differ from what the caller passes. Templates and arguments are both reduced to a string of
 * kinds, such as "ds", and values are substituted only when the two strings are equal.
 * formatCatalogue looks up the text in force and the built-in one, and formatText chooses between
 * them before substitute does the work.
 */
#include "i18n/format.h"

namespace {

// The placeholder kinds of a template in order: 'd', 's', or '?' for anything else.
std::string placeholderSignature(std::u16string_view text) {
    std::string kinds;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != u'%')
            continue;
        if (i + 1 < text.size() && text[i + 1] == u'%') {
            ++i;
            continue;
        }
        // A % at the very end reads as a zero unit and counts as '?', a kind no argument has, so
        // such a template is never substituted.
        char16_t next = i + 1 < text.size() ? text[i + 1] : u'\0';
        kinds += next == u'd' ? 'd' : next == u's' ? 's' : '?';
        ++i;
    }
    return kinds;
}

} // namespace

bool placeholdersMatch(std::u16string_view candidate, std::u16string_view builtIn) {
    return placeholderSignature(candidate) == placeholderSignature(builtIn);
}

namespace {

std::string argumentSignature(std::initializer_list<FormatArg> args) {
    std::string kinds;
    for (const FormatArg& a : args)
        kinds += static_cast<char>(a.kind);
    return kinds;
}

void appendNumber(std::u16string& out, int32_t n) {
    int64_t v = n;
    if (v < 0) {
        out += u'-';
        // The 64-bit copy lets -2147483648 be negated without overflow.
        v = -v;
    }
    char16_t digits[12];
    int count = 0;
    do {
        digits[count++] = static_cast<char16_t>(u'0' + v % 10);
        v /= 10;
    } while (v);
    while (count)
        out += digits[--count];
}

std::u16string substitute(std::u16string_view text, std::initializer_list<FormatArg> args) {
    std::u16string out;
    out.reserve(text.size() + 32);
    const FormatArg* arg = args.begin();
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != u'%' || i + 1 >= text.size()) {
            out += text[i];
            continue;
        }
        char16_t next = text[++i];
        if (next == u'%') {
            out += u'%';
        } else if (arg != args.end()) {
            // formatText has already matched the signatures, so the argument here has the kind its
            // placeholder asks for.
            if (arg->kind == FormatArg::Int)
                appendNumber(out, arg->number);
            else
                out += arg->text;
            ++arg;
        }
    }
    return out;
}

} // namespace

std::u16string formatText(std::u16string_view text, std::u16string_view builtIn,
                          std::initializer_list<FormatArg> args) {
    const std::string wanted = argumentSignature(args);
    if (placeholderSignature(text) == wanted)
        return substitute(text, args);
    if (placeholderSignature(builtIn) == wanted)
        return substitute(builtIn, args);
    // Neither template fits the arguments, so the built-in text goes out with its placeholders
    // unfilled.
    return std::u16string(builtIn);
}

std::u16string formatCatalogue(Section section, unsigned key,
                               std::initializer_list<FormatArg> args) {
    return formatText(catalogueText(section, key), catalogueBuiltIn(section, key), args);
}
