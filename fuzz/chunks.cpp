// Chunk expressions over fuzzed texts and delimiters. The input (UTF-8) is three lines: the
// item and line delimiters, then the chunk expression over the variable t (as "word 2 to 4 of
// t"), then the text t to the end. The chunk is read, counted and written into.
#include "fuzz/fuzz_script.h"

namespace {

std::u16string Line(std::u16string& x_rest) {
    size_t end = x_rest.find(u'\n');
    std::u16string line = x_rest.substr(0, end);
    x_rest.erase(0, end == std::u16string::npos ? x_rest.size() : end + 1);
    return line;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzStartEngine();
    std::u16string rest = FuzzUtf8Units(data, size);
    std::u16string delimiters = Line(rest);
    std::u16string chunk = Line(rest);
    std::u16string item = delimiters.empty() ? u"," : delimiters.substr(0, 1);
    std::u16string line = delimiters.size() < 2 ? u"\n" : delimiters.substr(1);
    std::u16string script =
        u"on fuzz t, d1, d2\n"
        u"set the itemDelimiter to d1\n"
        u"set the lineDelimiter to d2\n"
        u"get " +
        chunk +
        u"\n"
        u"get the length of (" +
        chunk +
        u")\n"
        u"put \"x\" into " +
        chunk +
        u"\n"
        u"put \"y\" after " +
        chunk +
        u"\n"
        u"delete " +
        chunk +
        u"\n"
        u"end fuzz\n";
    FuzzRunScript(script, u"fuzz", {rest, item, line});
    return 0;
}
