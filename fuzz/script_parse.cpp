// Script parsing: the first byte chooses a whole script, the body of one handler, or one
// expression at script level; the rest is the text as UTF-8.
#include <string>

#include "engine/script/error_list.h"
#include "engine/script/expression.h"
#include "engine/script/handler.h"
#include "engine/script/tokenizer.h"
#include "engine/startup/engine.h"
#include "foundation/auto_ref.h"
#include "fuzz/fuzz_input.h"

namespace {

QVStringRef CreateText(const std::u16string& units) {
    QVStringRef string = nullptr;
    if (!QVStringCreateWithChars(units.data(), units.size(), string)) return nullptr;
    return string;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzStartFoundation();
    if (size == 0) return 0;
    static const bool started = (QVEngineRegisterLayers(), QVScriptErrorListsCreate());
    if (!started) std::abort();
    gQVParseErrors->Clear();
    gQVSuppressErrors = 0;
    std::u16string units = FuzzUtf8Units(data + 1, size - 1);
    switch (data[0] % 3) {
        case 0:
        case 1: {
            if (data[0] % 3 == 1) units = u"on fuzz\n" + units + u"\nend fuzz\n";
            QVAutoStringRef script(CreateText(units));
            auto handlers = new QVHandlerList;
            // Only the run matters here, not what it answers.
            if (script) (void)handlers->ParseString(nullptr, script);
            handlers->Release();
            break;
        }
        default: {
            QVAutoStringRef text(CreateText(units));
            QVHandlerList handlers;
            QVTokenizer tokenizer;
            if (!text || !tokenizer.InitWithObjectAndString(nullptr, &handlers, text)) break;
            QVExpression* root = nullptr;
            (void)tokenizer.ParseExpression(false, data[0] % 2 == 0, root);
            delete root;
            break;
        }
    }
    QVErrorReset();
    return 0;
}
