// The script key through which the stream primitives and the record streams of a
// password-protected stack scramble what they write; empty (no key) outside such stacks.
#pragma once

#include <cstdint>

#include "engine/objects/object_stream.h"
#include "engine/platform/io_handle.h"
#include "foundation/data.h"

// A record stream that unscrambles its whole section with the key: the rest of the section is
// read at the first refill (all of it when terminated, else all but its last byte, which was
// written plainly).
class QVKeyedInputStream : public QVObjectInputStream {
public:
    QVKeyedInputStream(QVIOHandle* handle, uint32_t length, bool terminated, QVDataRef key);
    ~QVKeyedInputStream() override;
    [[nodiscard]] QVIOStatus Refill() override;

private:
    QVDataRef key_;
    uint32_t size_ = 0;
};

// A record stream whose bytes, however they are flushed, are the keyed scramble of the section
// as a whole: the section is kept until the final flush, which scrambles and writes it.
class QVKeyedOutputStream : public QVObjectOutputStream {
public:
    QVKeyedOutputStream(QVIOHandle* handle, QVDataRef key);
    ~QVKeyedOutputStream() override;
    [[nodiscard]] QVIOStatus Flush(bool final) override;

private:
    QVDataRef key_;
    uint8_t* section_ = nullptr;
    uint32_t position_ = 0;
    uint32_t capacity_ = 0;
};

extern "C" {

// The current key (lent; none or empty data when no key is set).
QVDataRef QVScriptKeyGet(void);
// Replaces the key; none or empty data clears it.
void QVScriptKeySet(QVDataRef key);
// Whether a script key is set.
bool QVScriptKeyIsSet(void);
// Whether reads under a set key unscramble (on unless a reader of unkeyed data turned it off).
bool QVScriptUnscrambleIsOn(void);
void QVScriptUnscrambleSetOn(bool on);
// Streams over a section of the handle made with the current key; false when memory runs out.
// The caller deletes them.
[[nodiscard]] bool QVScriptKeyCreateInputStream(QVIOHandle* handle, uint32_t length,
                                                bool terminated, QVObjectInputStream*& r_stream);
[[nodiscard]] bool QVScriptKeyCreateOutputStream(QVIOHandle* handle,
                                                 QVObjectOutputStream*& r_stream);

}  // extern "C"

// Sets the key for a scope and puts the previous one back when it ends.
class QVScriptKeyScope {
public:
    explicit QVScriptKeyScope(QVDataRef key);
    ~QVScriptKeyScope();
    QVScriptKeyScope(const QVScriptKeyScope&) = delete;
    QVScriptKeyScope& operator=(const QVScriptKeyScope&) = delete;

private:
    QVDataRef previous_;
};
