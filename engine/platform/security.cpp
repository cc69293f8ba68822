/*
 * Binds OpenSSL entry points at run time from a library beside the program, and builds a cipher
 * listing, symmetric encryption and RSA on them. Each of these operations calls QVSecurityLoad
 * first, because the pointers in gBindings are null until it has succeeded once. Keys, passwords
 * and data are turned into native bytes that are wiped when they leave scope, then passed to
 * OpenSSL, and the result becomes a string again. Failures come back as a text, often with the
 * reason from OpenSSL's error queue, or as an out-of-memory flag. A separate optional binding
 * passes window messages to the random pool.
 */
#include "engine/platform/security.h"

#include <cstdio>
#include <cstring>

#include "foundation/auto_ref.h"
#include "foundation/error.h"
#include "foundation/string_convert.h"
#include "foundation/system/system.h"

namespace {

#ifdef _WIN32
constexpr char kLibraryName[] = "zrqsecurity.dll";
#else
constexpr char kLibraryName[] = "zrqsecurity.so";
#endif

// The OpenSSL types the bridge passes on without looking inside.
struct ObjectName {
    // These fields follow OpenSSL's OBJ_NAME in order and type, because the listing callback is
    // handed OpenSSL's own structure.
    int type;
    int alias;
    const char* name;
    const char* data;
};
constexpr int kCipherNames = 2;   // OBJ_NAME_TYPE_CIPHER_METH
constexpr int kPkcs1Padding = 1;  // RSA_PKCS1_PADDING
using PasswordCallback = int (*)(char*, int, int, void*);
// OpenSSL's error codes are C's unsigned long on every platform.
using ErrorCode = unsigned long;

// The entry points, bound by name; the first group is required, load_providers is optional.
struct Bindings {
    int (*OPENSSL_init_ssl)(uint64_t, const void*);
    void (*RAND_seed)(const void*, int);
    int (*RAND_bytes)(unsigned char*, int);
    void (*OBJ_NAME_do_all_sorted)(int, void (*)(const ObjectName*, void*), void*);
    ErrorCode (*ERR_get_error)(void);
    const char* (*ERR_reason_error_string)(ErrorCode);
    const void* (*EVP_get_cipherbyname)(const char*);
    int (*EVP_CIPHER_key_length)(const void*);
    void* (*EVP_CIPHER_CTX_new)(void);
    int (*EVP_CIPHER_CTX_reset)(void*);
    void (*EVP_CIPHER_CTX_free)(void*);
    int (*EVP_CipherInit)(void*, const void*, const unsigned char*, const unsigned char*, int);
    int (*EVP_CIPHER_CTX_set_key_length)(void*, int);
    int (*EVP_CIPHER_CTX_key_length)(const void*);
    int (*EVP_CIPHER_CTX_block_size)(const void*);
    int (*EVP_BytesToKey)(const void*, const void*, const unsigned char*, const unsigned char*, int,
                          int, unsigned char*, unsigned char*);
    const void* (*EVP_md5)(void);
    int (*EVP_CipherUpdate)(void*, unsigned char*, int*, const unsigned char*, int);
    int (*EVP_CipherFinal)(void*, unsigned char*, int*);
    void* (*BIO_new_mem_buf)(const void*, int);
    int (*BIO_free)(void*);
    void* (*PEM_read_bio_PUBKEY)(void*, void**, PasswordCallback, void*);
    void* (*PEM_read_bio_RSAPublicKey)(void*, void**, PasswordCallback, void*);
    void* (*PEM_read_bio_PrivateKey)(void*, void**, PasswordCallback, void*);
    void* (*PEM_read_bio_X509)(void*, void**, PasswordCallback, void*);
    void* (*X509_get_pubkey)(void*);
    void (*X509_free)(void*);
    void* (*EVP_PKEY_get1_RSA)(void*);
    void (*EVP_PKEY_free)(void*);
    int (*RSA_size)(const void*);
    int (*RSA_public_encrypt)(int, const unsigned char*, unsigned char*, void*, int);
    int (*RSA_private_encrypt)(int, const unsigned char*, unsigned char*, void*, int);
    int (*RSA_public_decrypt)(int, const unsigned char*, unsigned char*, void*, int);
    int (*RSA_private_decrypt)(int, const unsigned char*, unsigned char*, void*, int);
    void (*RSA_free)(void*);
    int (*zrqsecurity_load_providers)(void);
};

// The member name is also the exported symbol name, so a member must be spelled exactly as the
// library exports it.
#define QV_BINDING(name) \
    { #name, offsetof(Bindings, name) }
// Each row pairs a symbol with the place of its pointer in Bindings, so the order of rows need not
// follow the struct. A member added to the struct without a row here stays null unless it is
// looked up separately, as the provider loader is.
const struct {
    const char* name;
    size_t offset;
} kRequired[] = {
    QV_BINDING(OPENSSL_init_ssl),
    QV_BINDING(RAND_seed),
    QV_BINDING(RAND_bytes),
    QV_BINDING(OBJ_NAME_do_all_sorted),
    QV_BINDING(ERR_get_error),
    QV_BINDING(ERR_reason_error_string),
    QV_BINDING(EVP_get_cipherbyname),
    QV_BINDING(EVP_CIPHER_key_length),
    QV_BINDING(EVP_CIPHER_CTX_new),
    QV_BINDING(EVP_CIPHER_CTX_reset),
    QV_BINDING(EVP_CIPHER_CTX_free),
    QV_BINDING(EVP_CipherInit),
    QV_BINDING(EVP_CIPHER_CTX_set_key_length),
    QV_BINDING(EVP_CIPHER_CTX_key_length),
    QV_BINDING(EVP_CIPHER_CTX_block_size),
    QV_BINDING(EVP_BytesToKey),
    QV_BINDING(EVP_md5),
    QV_BINDING(EVP_CipherUpdate),
    QV_BINDING(EVP_CipherFinal),
    QV_BINDING(BIO_new_mem_buf),
    QV_BINDING(BIO_free),
    QV_BINDING(PEM_read_bio_PUBKEY),
    QV_BINDING(PEM_read_bio_RSAPublicKey),
    QV_BINDING(PEM_read_bio_PrivateKey),
    QV_BINDING(PEM_read_bio_X509),
    QV_BINDING(X509_get_pubkey),
    QV_BINDING(X509_free),
    QV_BINDING(EVP_PKEY_get1_RSA),
    QV_BINDING(EVP_PKEY_free),
    QV_BINDING(RSA_size),
    QV_BINDING(RSA_public_encrypt),
    QV_BINDING(RSA_private_encrypt),
    QV_BINDING(RSA_public_decrypt),
    QV_BINDING(RSA_private_decrypt),
    QV_BINDING(RSA_free),
};
#undef QV_BINDING

// Assigned as a whole once all required symbols are found, so it is either entirely null or
// complete apart from the optional member.
Bindings gBindings;
// Whether the bridge counts as loaded. Unloading clears only this flag; the bindings and the
// library stay.
bool gLoaded = false;
// Goes up with each change from unloaded to loaded, so a holder of an older number can tell that
// an unload or reset came between. It is 0 before the first load.
uint32_t gLoadSerial = 0;
// The library stays loaded once bound: OpenSSL keeps state that unloading would strand.
QVSLibraryRef gLibrary = nullptr;

// The random pool's feed from window messages, taken from the same library: bound on the first
// message, or known to be missing for the rest of the run.
enum class RandEvent { kUnbound, kBound, kUnavailable };
// Kept apart from gLoaded: an unload does not undo it, and gRandEvent stays valid because the
// library is not closed.
RandEvent gRandEventState = RandEvent::kUnbound;
int (*gRandEvent)(unsigned int, uintptr_t, intptr_t) = nullptr;

bool SetText(const char* text, QVStringRef& r_text) {
    return QVStringCreateWithNativeChars(text, std::strlen(text), r_text);
}

// The library in the program's own folder, by its full path: never a search of the current
// folder or the system path, where another library could be planted.
bool OpenLibrary(QVAutoRef<QVSLibraryRef>& r_library) {
    QVAutoRef<QVSLibraryRef> program;
    QVAutoStringRef path;
    // The address of a function in this module identifies the file whose folder is searched.
    if (!QVSLibraryCreateWithAddress(reinterpret_cast<const void*>(&QVSecurityLoad),
                                     program.Out()) ||
        !QVSLibraryCopyPath(program, path.Out()))
        return false;
    uint32_t length = QVStringGetLength(path);
    // Walks back to just after the last "/", so the folder keeps its separator: "/opt/app/engine"
    // stops at 9, leaving "/opt/app/" for the library name to follow.
    uint32_t slash = length;
    while (slash > 0 && QVStringGetCharAtIndex(path, slash - 1) != u'/')
        --slash;
    QVAutoStringRef folder, library_path;
    if (!QVStringMutableCopySubstring(path, QVRange{0, slash}, library_path.Out()) ||
        !QVStringAppendNativeChars(library_path.Get(), kLibraryName, std::strlen(kLibraryName)))
        return false;
    return QVSLibraryCreateWithPath(library_path, r_library.Out());
}

// The library, opened once for the process.
bool OpenLibraryOnce() {
    if (gLibrary != nullptr) return true;
    QVAutoRef<QVSLibraryRef> library;
    if (!OpenLibrary(library)) {
        // A library that cannot be opened is reported by the return value alone, with no engine
        // error left pending. gLibrary stays null, so a later call tries again.
        QVErrorReset();
        return false;
    }
    gLibrary = library.Take();
    return true;
}

void* Lookup(QVSLibraryRef library, const char* name) {
    QVAutoStringRef symbol;
    if (!QVStringCreateWithNativeChars(name, std::strlen(name), symbol.Out())) return nullptr;
    return QVSLibraryLookupSymbol(library, symbol);
}

// The reason of the first queued OpenSSL error, or none; the queue is emptied.
const char* TakeReason() {
    // ERR_get_error removes the oldest entry and returns 0 for an empty queue. The oldest is kept
    // and the loop discards the others, so they cannot be taken for the reason of a later failure.
    ErrorCode first = gBindings.ERR_get_error();
    for (ErrorCode more = first; more != 0;)
        more = gBindings.ERR_get_error();
    return first != 0 ? gBindings.ERR_reason_error_string(first) : nullptr;
}

// Errors queued by earlier calls (or by a key form tried and given up) are no reason for what
// fails next.
void ClearErrors() {
    while (gBindings.ERR_get_error() != 0) {
    }
}

// The text followed by " (SSL error: %s)" when OpenSSL queued a reason.
bool SetTextWithReason(const char* text, QVStringRef& r_error) {
    // Taken before any other OpenSSL call could add to the queue. The text is cut to 511
    // characters if the reason is long.
    const char* reason = TakeReason();
    if (reason == nullptr) return SetText(text, r_error);
    char buffer[512];
    std::snprintf(buffer, sizeof buffer, "%s (SSL error: %s)", text, reason);
    return SetText(buffer, r_error);
}

// Native bytes of a text, wiped when they go: keys and passwords pass through here.
class SecretBytes {
public:
    SecretBytes() = default;
    // Copying is forbidden because two owners would wipe and free the same bytes.
    SecretBytes(const SecretBytes&) = delete;
    SecretBytes& operator=(const SecretBytes&) = delete;
    ~SecretBytes() {
        if (chars_ != nullptr) QVMemoryClearSecure(chars_, count_);
        QVMemoryDeallocate(chars_);
    }
    bool Load(QVStringRef text) {
        // An absent text succeeds and leaves the pointer null, which is how Present tells an
        // optional salt or vector that was not given. False therefore means that a conversion
        // failed.
        return text == nullptr || QVStringConvertToNative(text, chars_, count_);
    }
    const unsigned char* Bytes() const { return reinterpret_cast<const unsigned char*>(chars_); }
    // Zero-terminated for OpenSSL's passphrase; null for an absent text.
    const char* CString() const { return chars_; }
    uint32_t Count() const { return count_; }
    bool Present() const { return chars_ != nullptr; }

private:
    char* chars_ = nullptr;
    uint32_t count_ = 0;
};

// A zeroed block that is wiped and freed when it goes.
class SecretBlock {
public:
    explicit SecretBlock(size_t size) : size_(size) {
        void* block;
        // A constructor cannot return a failure, so callers must test Get for null before using
        // the block.
        if (!QVMemoryAllocate(size, block)) return;
        bytes_ = static_cast<unsigned char*>(block);
        std::memset(bytes_, 0, size);
    }
    SecretBlock(const SecretBlock&) = delete;
    SecretBlock& operator=(const SecretBlock&) = delete;
    ~SecretBlock() {
        if (bytes_ != nullptr) QVMemoryClearSecure(bytes_, size_);
        QVMemoryDeallocate(bytes_);
    }
    unsigned char* Get() const { return bytes_; }

private:
    unsigned char* bytes_ = nullptr;
    size_t size_;
};

// Called by OpenSSL for each cipher name in sorted order; the argument is the list being built. A
// reset list marks an earlier failure, and since the walk cannot be broken off, the remaining
// calls return at once.
void AppendCipherName(const ObjectName* name, void* argument) {
    auto* list = static_cast<QVAutoStringRef*>(argument);
    if (list->Get() == nullptr || name->name == nullptr) return;
    // Keeps only names that start with a lower-case letter: "aes-256-cbc" is listed and
    // "AES-256-CBC" is not.
    if (name->name[0] < 'a' || name->name[0] > 'z') return;
    char line[256];
    const void* cipher = gBindings.EVP_get_cipherbyname(name->name);
    if (cipher != nullptr)
        std::snprintf(line, sizeof line, "%s,%d", name->name,
                      gBindings.EVP_CIPHER_key_length(cipher) * 8);
    else
        std::snprintf(line, sizeof line, "%s", name->name);
    // The line break goes before every entry but the first, so the list has no trailing one.
    bool ok = (QVStringIsEmpty(list->Get()) || QVStringAppendNativeChar(list->Get(), '\n')) &&
              QVStringAppendNativeChars(list->Get(), line, std::strlen(line));
    // A failing append stops the listing.
    if (!ok) list->Reset();
}

}  // namespace

extern "C" {

// Binding happens once in the process; after an unload only the flag and the serial change. A
// missing required symbol returns false with gBindings untouched, and the next call looks the
// symbols up again in the library already opened.
bool QVSecurityLoad(void) {
    if (gLoaded) return true;
    // This pointer stands for the whole table, which is valid only because the table is never
    // assigned half filled.
    if (gBindings.OPENSSL_init_ssl == nullptr) {
        if (!OpenLibraryOnce()) return false;
        Bindings bindings = {};
        for (const auto& entry : kRequired) {
            void* address = Lookup(gLibrary, entry.name);
            if (address == nullptr) return false;
            // The address is copied as bytes because the members have different function types and
            // the row knows only an offset.
            std::memcpy(reinterpret_cast<char*>(&bindings) + entry.offset, &address,
                        sizeof address);
        }
        // Looked up outside the table because its absence is allowed; the pointer is then null and
        // the call below is skipped.
        void* providers = Lookup(gLibrary, "zrqsecurity_load_providers");
        std::memcpy(&bindings.zrqsecurity_load_providers, &providers, sizeof providers);
        gBindings = bindings;
        // Initialisation comes before the other OpenSSL calls, which rely on it.
        gBindings.OPENSSL_init_ssl(0, nullptr);
        if (gBindings.zrqsecurity_load_providers != nullptr) gBindings.zrqsecurity_load_providers();
        static const unsigned char kSeed[16] = {};
        gBindings.RAND_seed(kSeed, sizeof kSeed);
    }
    gLoaded = true;
    ++gLoadSerial;
    return true;
}

void* QVSecurityLookupEntry(const char* name) {
    // Loads the library on demand. Null means either that it could not be loaded or that it has no
    // such symbol.
    return QVSecurityLoad() ? Lookup(gLibrary, name) : nullptr;
}

uint32_t QVSecurityLoadSerial(void) {
    return gLoadSerial;
}

void QVSecurityFeedWindowMessage(uint32_t message, uintptr_t first, intptr_t second) {
    // Only a library the bridge has set up is fed: opening it from inside a window's creation
    // message made that creation fail, and a pool nobody draws from needs no feeding.
    if (gRandEventState == RandEvent::kUnavailable || !gLoaded) return;
    if (gRandEventState == RandEvent::kUnbound) {
        // Messages arrive while a statement waits: an error it left pending stays.
        void* address = nullptr;
        QVErrorWithoutNewError([&] {
            address = Lookup(gLibrary, "RAND_event");
            return address != nullptr;
        });
        // The missing symbol is remembered, so later messages return at the first test instead of
        // repeating the lookup.
        if (address == nullptr) {
            gRandEventState = RandEvent::kUnavailable;
            return;
        }
        std::memcpy(&gRandEvent, &address, sizeof address);
        gRandEventState = RandEvent::kBound;
    }
    gRandEvent(message, first, second);
}

// Closes nothing: pointers already handed out by QVSecurityLookupEntry stay valid, and the next
// operation loads again without binding.
void QVSecurityUnload(void) {
    gLoaded = false;
}

void QVSecurityReset(void) {
    gLoaded = false;
}

// A library that cannot be loaded is still an answer: true, with an empty list and the error text
// set. False means that a string could not be made.
bool QVSecurityListCiphers(QVStringRef& r_list, QVStringRef& r_error) {
    r_error = nullptr;
    if (!QVSecurityLoad()) {
        if (!SetText(kQVSecurityNotFound, r_error)) return false;
        r_list = QVValueRetain(kQVEmptyString);
        return true;
    }
    QVAutoStringRef list;
    if (!QVStringCreateMutable(0, list.Out())) return false;
    gBindings.OBJ_NAME_do_all_sorted(kCipherNames, AppendCipherName, &list);
    // The callback resets the list when an append fails, so null here means the listing is
    // incomplete.
    if (list.Get() == nullptr) return false;
    return list.HandTo(QVStringCopyAndRelease, r_list);
}

// Encrypts or decrypts data in one pass. The key is either used as it stands or, with password
// set, derived from the text and a salt. On false, r_out_of_memory separates a lack of memory from
// the failures described in r_error. The context is set up twice: first to learn the key length,
// then with the finished key and vector.
bool QVSecurityCipher(bool decrypt, QVStringRef cipher_name, QVStringRef data, QVStringRef key,
                      bool password, QVStringRef salt, QVStringRef iv, uint32_t key_bits,
                      QVStringRef& r_output, QVStringRef& r_error, bool& r_out_of_memory) {
    r_error = nullptr;
    r_out_of_memory = false;
    if (!QVSecurityLoad()) return SetText(kQVSecurityNotFound, r_error), false;
    // The library takes no longer keys; say so rather than fail without a word.
    if (key_bits > 2048) return SetText(kQVSecurityInvalidKey, r_error), false;
    ClearErrors();
    SecretBytes name, input, secret, salt_bytes, iv_bytes;
    if (!name.Load(cipher_name) || !input.Load(data) || !secret.Load(key) ||
        !salt_bytes.Load(salt) || !iv_bytes.Load(iv)) {
        r_out_of_memory = true;
        return false;
    }
    // OpenSSL reads the name up to its first zero character. Comparing the lengths refuses a name
    // with a zero inside it, which could otherwise match by its beginning alone.
    const void* cipher = std::strlen(name.CString()) == name.Count()
                             ? gBindings.EVP_get_cipherbyname(name.CString())
                             : nullptr;
    if (cipher == nullptr) return SetText(kQVSecurityInvalidCipher, r_error), false;
    void* context = gBindings.EVP_CIPHER_CTX_new();
    if (context == nullptr) {
        r_out_of_memory = true;
        return false;
    }
    // Frees the context on each of the many returns below.
    QVScopeExit free_context([&] { gBindings.EVP_CIPHER_CTX_free(context); });
    int encrypt = decrypt ? 0 : 1;
    // OpenSSL's reason, or when it queued none a plain failure: never an empty answer.
    auto fail = [&] {
        const char* reason = TakeReason();
        char buffer[320];
        if (reason != nullptr) std::snprintf(buffer, sizeof buffer, " (SSL error: %s)", reason);
        SetText(reason != nullptr ? buffer : "error: SSL operation failed", r_error);
        return false;
    };
    // No key is given yet: the cipher alone is enough to ask for its key length or change it.
    if (!gBindings.EVP_CipherInit(context, cipher, nullptr, nullptr, encrypt)) return fail();
    // The caller counts in bits and OpenSSL in bytes, so 256 becomes 32. Zero keeps the cipher's
    // own length. A length the cipher does not accept ends here.
    if (key_bits != 0 && !gBindings.EVP_CIPHER_CTX_set_key_length(context, int(key_bits / 8)))
        return fail();
    // Asked of the context, not the cipher, because the line above may have changed it. A longer
    // key than 64 bytes would overrun key_buffer.
    int key_length = gBindings.EVP_CIPHER_CTX_key_length(context);
    if (key_length < 0 || key_length > 64) return fail();

    // The sizes are OpenSSL's largest key and vector lengths, so the derivation below can write
    // any cipher's key and vector into them.
    SecretBlock key_buffer(64), iv_buffer(16);
    if (key_buffer.Get() == nullptr || iv_buffer.Get() == nullptr) {
        r_out_of_memory = true;
        return false;
    }
    const unsigned char* in = input.Bytes();
    uint32_t in_count = input.Count();
    unsigned char salt_value[8] = {};
    if (password) {
        // A given salt is cut to eight bytes, or filled up with zeros: three bytes leave five
        // zeros. Encrypting without one draws a random salt, so the same password and data give
        // different output each time.
        if (salt_bytes.Present()) {
            std::memcpy(salt_value, salt_bytes.Bytes(),
                        salt_bytes.Count() < 8 ? salt_bytes.Count() : 8);
        } else if (!decrypt && gBindings.RAND_bytes(salt_value, 8) != 1) {
            return fail();
        }
        // Password encryption puts "Salted__" and the salt before the data. The 16 bytes are
        // skipped even when the caller gave a salt, since they are not cipher text: of 48 bytes,
        // 32 remain.
        if (decrypt && in_count >= 16 && std::memcmp(in, "Salted__", 8) == 0) {
            // The caller's salt wins over the stored one. The copy must come before the pointer
            // moves on.
            if (!salt_bytes.Present()) std::memcpy(salt_value, in + 8, 8);
            in += 16;
            in_count -= 16;
        }
        // Fills both the key and the vector. The digest and the count of 1 are part of the data
        // format: decryption repeats this derivation, so changing either makes data encrypted
        // earlier unreadable.
        if (gBindings.EVP_BytesToKey(cipher, gBindings.EVP_md5(), salt_value, secret.Bytes(),
                                     int(secret.Count()), 1, key_buffer.Get(),
                                     iv_buffer.Get()) <= 0)
            return fail();
    } else {
        // A raw key is neither padded nor cut. A cipher with a 32-byte key refuses 31 or 33 bytes.
        if (secret.Count() != uint32_t(key_length))
            return SetText(kQVSecurityInvalidKey, r_error), false;
        std::memcpy(key_buffer.Get(), secret.Bytes(), secret.Count());
    }
    // A given vector replaces the derived one completely; clearing first keeps derived bytes from
    // showing behind a short one. Only the first 16 bytes of a longer vector count.
    if (iv_bytes.Present()) {
        std::memset(iv_buffer.Get(), 0, 16);
        std::memcpy(iv_buffer.Get(), iv_bytes.Bytes(),
                    iv_bytes.Count() < 16 ? iv_bytes.Count() : 16);
    }
    // The order matters. The cipher is chosen anew, then the key length is set, and only then are
    // key and vector loaded. The last call passes a null cipher so that the length just set is
    // kept.
    if (!gBindings.EVP_CIPHER_CTX_reset(context) ||
        !gBindings.EVP_CipherInit(context, cipher, nullptr, nullptr, encrypt) ||
        (key_bits != 0 && !gBindings.EVP_CIPHER_CTX_set_key_length(context, int(key_bits / 8))) ||
        !gBindings.EVP_CipherInit(context, nullptr, key_buffer.Get(), iv_buffer.Get(), encrypt))
        return fail();

    // Room for the salt header, the data and one block of padding, added in 64 bits so that the
    // sum cannot wrap. For 20 bytes and a 16-byte block this is 54, while the output takes at most
    // 16 + 32 = 48.
    uint64_t size =
        uint64_t(in_count) + uint64_t(gBindings.EVP_CIPHER_CTX_block_size(context)) + 18;
    // OpenSSL takes and returns lengths as int, so this limit is also what makes the cast of
    // in_count below valid.
    if (size > 0x7FFFFFFE) {
        r_out_of_memory = true;
        return false;
    }
    void* block;
    if (!QVMemoryAllocate(size_t(size), block)) {
        QVErrorReset();
        r_out_of_memory = true;
        return false;
    }
    unsigned char* out = static_cast<unsigned char*>(block);
    QVScopeExit free_out([&] { QVMemoryDeallocate(out); });
    int written = 0;
    // The header carries the salt to the decrypting side. Output made with a raw key has no
    // header, as there is no salt to pass on.
    if (password && !decrypt) {
        std::memcpy(out, "Salted__", 8);
        std::memcpy(out + 8, salt_value, 8);
        written = 16;
    }
    int part = 0;
    // Empty input skips the update but not the final step, so a padded block cipher still encrypts
    // it to one block of padding.
    if (in_count > 0 &&
        !gBindings.EVP_CipherUpdate(context, out + written, &part, in, int(in_count)))
        return fail();
    written += part;
    // Encrypting writes the last, padded block here; decrypting checks and removes the padding, so
    // a wrong key often shows only at this point. The call overwrites part, which is why the
    // update's count was added before it.
    if (!gBindings.EVP_CipherFinal(context, out + written, &part)) return fail();
    written += part;
    // The length is passed on, so zero bytes in the output are kept.
    if (!QVStringCreateWithNativeChars(reinterpret_cast<const char*>(out), size_t(written),
                                       r_output)) {
        QVErrorReset();
        r_out_of_memory = true;
        return false;
    }
    return true;
}

// Works on one RSA block with PKCS #1 padding. What one half of a key pair encrypts, the other
// half decrypts, so public_key must be opposite on the two sides. On false, r_out_of_memory or
// r_error tells why, as in QVSecurityCipher.
bool QVSecurityRSA(bool encrypt, bool public_key, QVStringRef data, QVStringRef key,
                   QVStringRef passphrase, QVStringRef& r_output, QVStringRef& r_error,
                   bool& r_out_of_memory) {
    r_error = nullptr;
    r_out_of_memory = false;
    if (!QVSecurityLoad())
        return SetText("error: ssl library initialization failed", r_error), false;
    SecretBytes input, pem, phrase;
    if (!input.Load(data) || !pem.Load(key) ||
        !phrase.Load(passphrase ? passphrase : kQVEmptyString)) {
        r_out_of_memory = true;
        return false;
    }
    ClearErrors();
    // With no callback, OpenSSL takes this argument as the zero-terminated passphrase. It must not
    // be null, because OpenSSL would then ask for one on the terminal.
    void* phrase_argument = const_cast<char*>(phrase.CString() != nullptr ? phrase.CString() : "");
    // Each attempt gets a fresh buffer, since a reader uses up the one it is given. The buffer
    // refers to the bytes in pem without copying them, so pem must outlive it.
    auto read = [&](auto reader) -> void* {
        void* bio = gBindings.BIO_new_mem_buf(pem.Bytes(), int(pem.Count()));
        if (bio == nullptr) return nullptr;
        void* made = reader(bio);
        gBindings.BIO_free(bio);
        return made;
    };
    void* rsa = nullptr;
    // A public key is accepted in three forms, tried in turn: a general public key, a certificate
    // holding one, and a bare RSA public key.
    if (public_key) {
        void* pkey = read([&](void* bio) {
            return gBindings.PEM_read_bio_PUBKEY(bio, nullptr, nullptr, phrase_argument);
        });
        if (pkey == nullptr) {
            void* certificate = read([&](void* bio) {
                return gBindings.PEM_read_bio_X509(bio, nullptr, nullptr, phrase_argument);
            });
            if (certificate != nullptr) {
                pkey = gBindings.X509_get_pubkey(certificate);
                // X509_get_pubkey gives a reference of its own, so the certificate can go while
                // the key stays.
                gBindings.X509_free(certificate);
            }
        }
        if (pkey != nullptr) {
            // The RSA key is likewise a new reference, so pkey is freed at once. It is null when
            // the key is of another kind, which is then reported as an invalid key.
            rsa = gBindings.EVP_PKEY_get1_RSA(pkey);
            gBindings.EVP_PKEY_free(pkey);
        } else {
            rsa = read([&](void* bio) {
                return gBindings.PEM_read_bio_RSAPublicKey(bio, nullptr, nullptr, phrase_argument);
            });
        }
    } else {
        void* pkey = read([&](void* bio) {
            return gBindings.PEM_read_bio_PrivateKey(bio, nullptr, nullptr, phrase_argument);
        });
        if (pkey != nullptr) {
            rsa = gBindings.EVP_PKEY_get1_RSA(pkey);
            gBindings.EVP_PKEY_free(pkey);
        }
    }
    if (rsa == nullptr) return SetTextWithReason("error: invalid key", r_error), false;
    ClearErrors();
    QVScopeExit free_rsa([&] { gBindings.RSA_free(rsa); });
    int size = gBindings.RSA_size(rsa);
    // RSA_size is the length of the modulus in bytes, 256 for a 2048-bit key, and no result is
    // longer. At least one byte is requested, so the block is never empty.
    SecretBlock out(size_t(size > 0 ? size : 1));
    if (out.Get() == nullptr) {
        QVErrorReset();
        r_out_of_memory = true;
        return false;
    }
    int count = int(input.Count());
    int result;
    if (encrypt) {
        // The padding needs 11 bytes of the block. With a 256-byte key the bound is 245, so 244
        // bytes pass and 245 are refused.
        if (uint64_t(input.Count()) >= uint64_t(size - 11))
            return SetTextWithReason("error: message too large", r_error), false;
        result = public_key ? gBindings.RSA_public_encrypt(count, input.Bytes(), out.Get(), rsa,
                                                           kPkcs1Padding)
                            : gBindings.RSA_private_encrypt(count, input.Bytes(), out.Get(), rsa,
                                                            kPkcs1Padding);
    } else {
        // An encrypted message is always exactly as long as the modulus, so anything else is
        // refused before OpenSSL sees it.
        if (input.Count() != uint32_t(size))
            return SetTextWithReason("error: invalid message size", r_error), false;
        result = public_key ? gBindings.RSA_public_decrypt(count, input.Bytes(), out.Get(), rsa,
                                                           kPkcs1Padding)
                            : gBindings.RSA_private_decrypt(count, input.Bytes(), out.Get(), rsa,
                                                            kPkcs1Padding);
    }
    // Only a negative result is a failure; 0 is a message that decrypted to nothing.
    if (result < 0) return SetTextWithReason("error: SSL operation failed", r_error), false;
    // When decrypting, result is the length of the message without its padding, so the rest of the
    // block is left out.
    if (!QVStringCreateWithNativeChars(reinterpret_cast<const char*>(out.Get()), size_t(result),
                                       r_output)) {
        QVErrorReset();
        r_out_of_memory = true;
        return false;
    }
    return true;
}

}  // extern "C"
