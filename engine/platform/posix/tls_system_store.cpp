// The system's certificate authorities: OpenSSL's default verification paths, where the
// distribution keeps its certificates.
#include "engine/platform/tls_library.h"

namespace QVTLSInternal {

bool LoadSystemAuthorities(const Entries& entries, void* context) {
    return entries.SSL_CTX_set_default_verify_paths(context) == 1;
}

}  // namespace QVTLSInternal
