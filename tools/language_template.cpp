// Writes lang/English.lng.template from the catalogue at build time: UTF-16 LE with its
// byte-order mark, the encoding every version of Windows reads language files in.
#include "i18n/language_template.h"

#include <cstdio>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUTPUT\n", argv[0]);
        return 2;
    }
    std::FILE* out = std::fopen(argv[1], "wb");
    if (!out) {
        std::perror(argv[1]);
        return 1;
    }
    std::u16string text = u"\xFEFF" + languageTemplate();
    for (char16_t c : text) {
        const unsigned char bytes[2] = {static_cast<unsigned char>(c & 0xFF),
                                        static_cast<unsigned char>(c >> 8)};
        std::fwrite(bytes, 1, 2, out);
    }
    const bool written = std::ferror(out) == 0;
    if (std::fclose(out) != 0 || !written) {
        std::perror(argv[1]);
        std::remove(argv[1]);
        return 1;
    }
    return 0;
}
