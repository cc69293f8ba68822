// tokenize FILE: prints the tokens of a script file, one per line, for checking the tokenizer
// by hand. Each line is "LINE:COLUMN CLASS TEXT", then the command-table and factor-table rows
// the token finds; line ends print as "eol", the end as "end", failed reads as "error", and
// the parse errors follow at the end. The file is UTF-8 (a byte-order mark is skipped), or
// UTF-16 little-endian when it starts with that byte-order mark.
#include <cstdio>
#include <string>
#include <vector>

#include "apps/common/script_file.h"
#include "engine/script/error_list.h"
#include "engine/script/script_host.h"
#include "engine/script/tokenizer.h"
#include "foundation/foundation.h"

namespace {

// UTF-8 for the terminal; control characters as \xHH so every token stays on its line.
std::string Printable(const char16_t* units, size_t count) {
    std::string out;
    for (size_t i = 0; i < count; ++i) {
        if (units[i] < 0x20 || units[i] == 0x7F) {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\x%02X", unsigned(units[i]));
            out += escape;
            continue;
        }
        size_t run = i;
        while (run < count && units[run] >= 0x20 && units[run] != 0x7F)
            ++run;
        std::string bytes((run - i) * 3, '\0');
        bytes.resize(QVUTF16UnitsToUTF8(units + i, run - i, bytes.data(), bytes.size()));
        out += bytes;
        i = run - 1;
    }
    return out;
}

void PrintKeyword(QVTokenizer& tokenizer, uint16_t table, const char* label) {
    const QVKeywordEntry* entry;
    if (tokenizer.LookupKeyword(table, entry) == kQVTokenStatusToken)
        std::printf(" %s %u/%u", label, unsigned(entry->keyword_class), unsigned(entry->id));
}

// The line and column of the current token's first character.
void PrintPosition(const QVTokenizer& tokenizer, uint32_t start) {
    std::printf("%u:%d ", unsigned(tokenizer.GetLine()),
                int(tokenizer.GetColumn()) - int(tokenizer.GetPosition() - start));
}

int Tokenize(const std::u16string& text) {
    QVStringRef script;
    QVTokenizer tokenizer;
    if (!QVStringCreateWithChars(text.data(), text.size(), script) ||
        !tokenizer.InitWithObjectAndString(nullptr, nullptr, script)) {
        std::fputs("tokenize: out of memory\n", stderr);
        return 1;
    }
    QVValueRelease(script);
    for (bool more = true; more;) {
        uint32_t token_class;
        switch (tokenizer.NextToken(token_class)) {
            case kQVTokenStatusToken: {
                PrintPosition(tokenizer, tokenizer.GetTokenStart());
                std::string text = Printable(tokenizer.GetTokenChars(), tokenizer.GetTokenLength());
                if (token_class == kQVTokenClassLiteral) text = "\"" + text + "\"";
                std::printf("%u %s", unsigned(token_class), text.c_str());
                PrintKeyword(tokenizer, kQVKeywordTableCommand, "command");
                PrintKeyword(tokenizer, kQVKeywordTableFactor, "factor");
                std::printf("\n");
                break;
            }
            case kQVTokenStatusLineEnd:
                PrintPosition(tokenizer, tokenizer.GetPosition());
                std::printf("eol\n");
                more = tokenizer.SkipLineEnd() != kQVTokenStatusEndOfScript;
                if (!more) std::printf("end\n");
                break;
            case kQVTokenStatusEndOfScript:
                PrintPosition(tokenizer, tokenizer.GetPosition());
                std::printf("end\n");
                more = false;
                break;
            default:
                // Go on after the rest of the line, as a parser that reports and moves on.
                PrintPosition(tokenizer, tokenizer.GetPosition());
                std::printf("error\n");
                more = tokenizer.SkipLineEnd() != kQVTokenStatusEndOfScript;
                if (!more) std::printf("end\n");
                break;
        }
    }
    QVStringRef errors;
    if (gQVParseErrors->GetCount() != 0 && gQVParseErrors->CopyText(errors)) {
        std::vector<char16_t> units(QVStringGetLength(errors));
        for (uint32_t i = 0; i < units.size(); ++i)
            units[i] = QVStringGetCharAtIndex(errors, i);
        std::printf("parse errors:\n");
        size_t start = 0;
        for (size_t i = 0; i <= units.size(); ++i) {
            if (i == units.size() || units[i] == u'\n') {
                std::printf("%s\n", Printable(units.data() + start, i - start).c_str());
                start = i + 1;
            }
        }
        QVValueRelease(errors);
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fputs("usage: tokenize FILE\n", stderr);
        return 2;
    }
    std::u16string script;
    if (!ReadScriptFile(argv[1], script)) {
        std::fprintf(stderr, "tokenize: cannot read %s\n", argv[1]);
        return 1;
    }
    if (!QVInitialize() || !QVScriptErrorListsCreate()) {
        std::fputs("tokenize: the foundation did not start\n", stderr);
        return 1;
    }
    // Only the tokenizer runs: no layer above the script core is linked.
    QVScriptHostDeclareAbsent();
    int status = Tokenize(script);
    QVScriptErrorListsDestroy();
    QVFinalize();
    return status;
}
