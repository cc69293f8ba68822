// EPS files through the import: the DOS binary header, the preview, the bounding box and the
// pages. What is kept must lie inside the input with a 0 after it, the box must be one the
// scales can divide by, and every page must start inside the text.
#include <cstdlib>
#include <cstring>

#include "engine/controls/eps.h"
#include "engine/platform/io_handle.h"
#include "fuzz/fuzz_script.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzStartEngine();
    if (size > (1u << 20)) return 0;
    QVIOHandle* in = QVIOCreateMemoryReader(data, size);
    if (in == nullptr) return 0;
    {
        QVEPS eps;
        if (eps.Import(QVSTR("/fuzz/in.eps"), in)) {
            if (eps.GetSize() > size || eps.GetPostScript()[eps.GetSize()] != 0) std::abort();
            if (eps.GetBoxWidth() == 0 || eps.GetBoxHeight() == 0) std::abort();
            for (uint32_t i = 0; i < eps.GetPageCount(); ++i)
                if (eps.GetPageOffset(i) >= eps.GetSize() ||
                    eps.GetPostScript()[eps.GetPageOffset(i)] != '%')
                    std::abort();
            QVEPS copy(eps);
            if (copy.GetSize() != eps.GetSize()) std::abort();
        }
    }
    QVIOClose(in);
    return 0;
}
