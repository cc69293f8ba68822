// tambMarkdown: Markdown text to XHTML through sundown, a classic external. Debian carries
// sundown only inside the Perl binding's shared object, which exports its calls: they are bound
// by name once, with the Perl run-time it needs loaded first.
#include <dlfcn.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "externals/sdk/classic/xj_classic.h"

namespace {

// The head of sundown's buffer; only its bytes and their count are read.
struct SundownBuffer {
    uint8_t* data;
    size_t size;
    size_t asize;
    size_t unit;
};

// sundown's callback table and renderer options, filled by sdhtml_renderer and only handed on:
// room enough for both, aligned as pointers.
struct SundownCallbacks {
    void* slots[64];
};
struct SundownOptions {
    void* slots[32];
};

struct Sundown {
    SundownBuffer* (*bufnew)(size_t unit);
    void (*bufrelease)(SundownBuffer* buffer);
    void (*sdhtml_renderer)(SundownCallbacks* callbacks, SundownOptions* options,
                            unsigned int render_flags);
    void* (*sd_markdown_new)(unsigned int extensions, size_t max_nesting,
                             const SundownCallbacks* callbacks, void* opaque);
    void (*sd_markdown_render)(SundownBuffer* output, const uint8_t* document, size_t size,
                               void* markdown);
    void (*sd_markdown_free)(void* markdown);
};

Sundown s_sundown;

constexpr unsigned kRenderXHTML = 256;
constexpr size_t kMaxNesting = 16;
constexpr size_t kBufferUnit = 64;
// Beyond this a text is treated as one that cannot be rendered in memory: an empty answer.
constexpr size_t kMaxTextLength = size_t(256) << 20;

// Arguments 2 to 9 and the extension each switches on; 0x20 is never set.
constexpr unsigned kSwitches[] = {0x1, 0x2, 0x4, 0x8, 0x10, 0x40, 0x80, 0x100};

template <typename Function>
bool Bind(void* object, const char* name, Function& r_function) {
    void* symbol = dlsym(object, name);
    if (symbol == nullptr) return false;
    r_function = reinterpret_cast<Function>(symbol);
    return true;
}

int Prepare() {
    // The binding's object refers to the Perl run-time's symbols without naming its library.
    void* perl = dlopen(ZQ_PERL_LIBRARY, RTLD_NOW | RTLD_GLOBAL);
    void* object = perl != nullptr ? dlopen(ZQ_SUNDOWN_OBJECT, RTLD_NOW | RTLD_LOCAL) : nullptr;
    if (object == nullptr || !Bind(object, "bufnew", s_sundown.bufnew) ||
        !Bind(object, "bufrelease", s_sundown.bufrelease) ||
        !Bind(object, "sdhtml_renderer", s_sundown.sdhtml_renderer) ||
        !Bind(object, "sd_markdown_new", s_sundown.sd_markdown_new) ||
        !Bind(object, "sd_markdown_render", s_sundown.sd_markdown_render) ||
        !Bind(object, "sd_markdown_free", s_sundown.sd_markdown_free)) {
        const char* why = dlerror();
        std::fprintf(stderr, "tambMarkdown: cannot load sundown (%s): %s\n", ZQ_SUNDOWN_OBJECT,
                     why != nullptr ? why : "a call is missing");
        return 0;
    }
    return 1;
}

char* Render(const char* text, unsigned extensions) {
    size_t length = std::strlen(text);
    if (length > kMaxTextLength) return nullptr;
    SundownBuffer* output = s_sundown.bufnew(kBufferUnit);
    if (output == nullptr) return nullptr;
    SundownCallbacks callbacks = {};
    SundownOptions options = {};
    s_sundown.sdhtml_renderer(&callbacks, &options, kRenderXHTML);
    void* markdown = s_sundown.sd_markdown_new(extensions, kMaxNesting, &callbacks, &options);
    if (markdown == nullptr) {
        s_sundown.bufrelease(output);
        return nullptr;
    }
    s_sundown.sd_markdown_render(output, reinterpret_cast<const uint8_t*>(text), length, markdown);
    s_sundown.sd_markdown_free(markdown);
    auto copy = static_cast<char*>(std::malloc(output->size + 1));
    if (copy != nullptr) {
        if (output->size != 0) std::memcpy(copy, output->data, output->size);
        copy[output->size] = '\0';
    }
    s_sundown.bufrelease(output);
    return copy;
}

void tambMarkdownToXHTML(char** arguments, int32_t count, char** r_result, int32_t* r_pass,
                         int32_t* r_error) {
    *r_pass = 0;
    if (count <= 0) {
        *r_error = 1;
        *r_result = XJClassicCopy("Incorrect number of arguments");
        return;
    }
    unsigned extensions = 0;
    for (int32_t i = 1; i < count && i <= 8; ++i)
        if (std::strcmp(arguments[i], "true") == 0) extensions |= kSwitches[i - 1];
    char* rendered = Render(arguments[0], extensions);
    *r_error = 0;
    *r_result = rendered != nullptr ? rendered : XJClassicCopy("");
}

const XJClassicHandlerRow kRows[] = {
    {"tambMarkdownToXHTML", "F", nullptr, tambMarkdownToXHTML, nullptr},
    {"", "", nullptr, nullptr, nullptr},
};

}  // namespace

extern "C" const XJClassicExternal kXJClassicExternal = {"tambMarkdown", kRows, Prepare};
