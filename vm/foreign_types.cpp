// The C string types of "com.tessaly.foreign". Their buffers are handed to C code, which
// expects the C library's allocator, so every buffer a value owns comes from malloc and goes
// back with free, those the conversions make included.
#include "vm/foreign_types.h"

#include <cstdlib>
#include <cstring>
#include <type_traits>

#include "foundation/error.h"
#include "foundation/name.h"
#include "foundation/string.h"
#include "foundation/string_convert.h"
#include "vm/machine_state.h"

namespace {

// Builds three foreign types whose values each hold one pointer to a NUL-terminated buffer, and
// connects them to the foundation's strings. The constants choose both the instantiation of the
// template and the slot in the machine state's cstring_types where the type is kept. MakeType
// gathers one instantiation's functions into a descriptor, through which the foundation and the
// interpreter then work on values. Import turns a buffer into a string and Export makes a new
// buffer from one. QVForeignModuleInitialize has to run before the type accessors have anything to
// return.
enum Kind { kNative = 0, kWide = 1, kUTF8 = 2 };

// The contents pointer passed to these functions addresses the place where the buffer pointer is
// stored, not the buffer itself. The kind affects only the unit size and which string conversions
// are called.
template <Kind kind>
struct Text {
    using Unit = std::conditional_t<kind == kWide, char16_t, char>;

    // Returns a reference, so callers can replace the stored pointer as well as read it.
    static void*& Buffer(void* contents) { return *static_cast<void**>(contents); }

    // Counts units, not bytes, and leaves out the terminator. The buffer must not be null, so
    // callers test for that first.
    static size_t Length(const void* buffer) {
        auto units = static_cast<const Unit*>(buffer);
        size_t length = 0;
        while (units[length] != 0)
            length += 1;
        return length;
    }

    // A malloc copy of the units and the terminator.
    static bool Duplicate(const void* buffer, void*& r_copy) {
        // The added one is the terminator: two char16_t units need (2 + 1) * 2 = 6 bytes.
        size_t bytes = (Length(buffer) + 1) * sizeof(Unit);
        void* copy = malloc(bytes);
        if (copy == nullptr) return QVErrorThrowOutOfMemory();
        memcpy(copy, buffer, bytes);
        // Set only on success, so a failed allocation leaves the target as it was.
        r_copy = copy;
        return true;
    }

    static bool Initialize(void* contents) {
        Buffer(contents) = nullptr;
        return true;
    }
    static void Finalize(void* contents) {
        free(Buffer(contents));
        // Clearing the pointer makes a second call harmless, since free does nothing with null.
        Buffer(contents) = nullptr;
    }
    static bool Defined(void* contents) { return Buffer(contents) != nullptr; }
    static bool Move(const QVForeignTypeDescriptor*, void* source, void* target) {
        // Ownership passes with the pointer, but the source still holds it. Only one of the two
        // may be finalized afterwards, or the buffer is freed twice.
        Buffer(target) = Buffer(source);
        return true;
    }
    static bool Copy(const QVForeignTypeDescriptor*, void* source, void* target) {
        // A null buffer stays null in the copy; Duplicate would read through it to find the
        // length.
        if (Buffer(source) == nullptr) {
            Buffer(target) = nullptr;
            return true;
        }
        return Duplicate(Buffer(source), Buffer(target));
    }
    static bool Equal(const QVForeignTypeDescriptor*, void* left, void* right, bool& r_equal) {
        const void* a = Buffer(left);
        const void* b = Buffer(right);
        if (a == nullptr || b == nullptr) {
            // Two null buffers are equal, while null and an empty string are not.
            r_equal = a == b;
            return true;
        }
        size_t length = Length(a);
        // Comparing the lengths first keeps memcmp within both buffers.
        r_equal = length == Length(b) && memcmp(a, b, length * sizeof(Unit)) == 0;
        return true;
    }
    static bool Hash(const QVForeignTypeDescriptor*, void* contents, uint32_t& r_hash) {
        const void* buffer = Buffer(contents);
        // Covers the same bytes that Equal compares, without the terminator, so equal values hash
        // alike.
        r_hash = buffer == nullptr ? 0 : QVHashBytes(buffer, Length(buffer) * sizeof(Unit));
        return true;
    }
    static bool Import(const QVForeignTypeDescriptor*, void* contents, bool release,
                       QVValueRef& r_value) {
        const void* buffer = Buffer(contents);
        QVStringRef string = nullptr;
        bool made;
        if constexpr (kind == kNative)
            made = QVStringCreateWithCString(static_cast<const char*>(buffer), string);
        else if constexpr (kind == kWide)
            made = QVStringCreateWithWString(static_cast<const char16_t*>(buffer), string);
        else
            made = QVStringCreateWithBytes(buffer, buffer == nullptr ? 0 : Length(buffer),
                                           kQVStringEncodingUTF8, false, string);
        // A failed conversion leaves the buffer with its owner, even when release was asked for.
        if (!made) return false;
        // The buffer is malloc's, not the foundation's: it is freed here rather than handed over.
        if (release) Finalize(contents);
        r_value = string;
        return true;
    }
    static bool Export(const QVForeignTypeDescriptor*, QVValueRef value, bool release,
                       void* contents) {
        auto string = static_cast<QVStringRef>(value);
        uint32_t at;
        // C code takes the first zero unit as the end, so a string of a, U+0000, b would arrive as
        // just a. Such a string is refused before anything is allocated.
        if (QVStringFirstIndexOfChar(string, 0, 0, kQVStringCompareExact, at))
            return QVErrorCreateAndThrow(QVScriptMachine().null_in_zstring_error, nullptr);
        void* converted = nullptr;
        bool made;
        if constexpr (kind == kNative) {
            char* text = nullptr;
            made = QVStringConvertToCString(string, text);
            converted = text;
        } else if constexpr (kind == kWide) {
            char16_t* text = nullptr;
            made = QVStringConvertToWString(string, text);
            converted = text;
        } else {
            char* text = nullptr;
            made = QVStringConvertToUTF8String(string, text);
            converted = text;
        }
        if (!made) return false;
        // The converted text is in the foundation's memory, while Finalize calls free, so the
        // value gets a malloc copy.
        bool copied = Duplicate(converted, Buffer(contents));
        // Done before the result is tested, so the temporary text goes away on both paths.
        QVMemoryDeallocate(converted);
        if (!copied) return false;
        // Comes last, so the caller still owns the string after any failure.
        if (release) QVValueRelease(value);
        return true;
    }
};

const QVForeignPrimitiveType kPointerLayout[] = {kQVForeignPrimitiveTypePointer};

template <Kind kind>
bool MakeType(const char* name, QVTypeInfoRef& r_type) {
    using T = Text<kind>;
    // Zeroed first, so that any field not set below is null or zero.
    QVForeignTypeDescriptor descriptor = {};
    descriptor.size = sizeof(void*);
    descriptor.basetype = kQVNullTypeInfo;
    // Together with doimport this makes the interpreter's ImportValue yield a string; without
    // either one it would keep the foreign value as it is.
    descriptor.bridgetype = kQVStringTypeInfo;
    descriptor.layout = kPointerLayout;
    descriptor.layout_size = 1;
    descriptor.initialize = T::Initialize;
    descriptor.finalize = T::Finalize;
    descriptor.defined = T::Defined;
    descriptor.move = T::Move;
    descriptor.copy = T::Copy;
    descriptor.equal = T::Equal;
    descriptor.hash = T::Hash;
    descriptor.doimport = T::Import;
    descriptor.doexport = T::Export;
    descriptor.promotedtype = kQVNullTypeInfo;
    return QVNamedForeignTypeInfoCreate(QVNAME(name), &descriptor, r_type);
}

}  // namespace

extern "C" {

bool QVForeignModuleInitialize(void) {
    QVScriptMachineState& machine = QVScriptMachine();
    // Evaluation stops at the first failure, with the types made before it still stored in the
    // machine state.
    return MakeType<kNative>("com.tessaly.foreign.NativeCString", machine.cstring_types[kNative]) &&
           MakeType<kWide>("com.tessaly.foreign.WString", machine.cstring_types[kWide]) &&
           MakeType<kUTF8>("com.tessaly.foreign.UTF8String", machine.cstring_types[kUTF8]) &&
           QVNamedErrorTypeInfoCreate(
               QVNAME("com.tessaly.foreign.NullInZStringError"), QVNAME("foreign"),
               QVSTR("cannot export char U+0000 in nul-terminated string buffer"),
               machine.null_in_zstring_error);
}

void QVForeignModuleFinalize(void) {
    QVScriptMachineState& machine = QVScriptMachine();
    for (QVTypeInfoRef& type : machine.cstring_types) {
        QVValueRelease(type);
        // Cleared so that the accessors return null after the stop rather than a released type.
        type = nullptr;
    }
    QVValueRelease(machine.null_in_zstring_error);
    machine.null_in_zstring_error = nullptr;
}

QVTypeInfoRef QVNativeCStringTypeInfo(void) {
    return QVScriptMachine().cstring_types[kNative];
}

QVTypeInfoRef QVWStringTypeInfo(void) {
    return QVScriptMachine().cstring_types[kWide];
}

QVTypeInfoRef QVUTF8StringTypeInfo(void) {
    return QVScriptMachine().cstring_types[kUTF8];
}

}  // extern "C"
