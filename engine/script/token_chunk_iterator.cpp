// Token chunks over the script tokenizer.
#include "engine/script/token_chunk_iterator.h"

#include <new>

#include "engine/script/error_list.h"
#include "foundation/string.h"

namespace {

// The part of the string the range selects, or the string itself; retained.
QVStringRef PartOf(QVStringRef string, const QVRange* range) {
    // Left unset here and read only when the copy reports success.
    QVStringRef part;
    if (range != nullptr && QVStringCopySubstring(string, *range, part)) return part;
    return static_cast<QVStringRef>(QVValueRetain(string));
}

}  // namespace

// The base class is given the whole string and no range; a range is applied in the body, by
// putting the cut-out part in the place of m_string.
QVTokenChunkIterator::QVTokenChunkIterator(QVStringRef string, const QVRange* range,
                                           QVStringCompareOption option)
    : QVTextChunkIterator(string, nullptr, option, kQVTextChunkToken), valid_(false) {
    if (range != nullptr) {
        QVStringRef part = PartOf(string, range);
        QVValueRelease(m_string);
        m_string = part;
        // The end follows the new string: a range of 5 characters gives an m_end of 5, wherever
        // the range began.
        m_end = QVStringGetLength(part);
    }
    valid_ = tokenizer_.InitWithString(m_string);
}

QVTokenChunkIterator::~QVTokenChunkIterator() = default;

bool QVTokenChunkIterator::Next() {
    if (!valid_) return false;
    // A counter and not a flag, so that suppression set by a caller further out is still in force
    // after the decrement.
    gQVSuppressErrors += 1;
    uint32_t token_class;
    uint32_t status = tokenizer_.NextTokenSkippingLineEnds(token_class);
    gQVSuppressErrors -= 1;
    // The end of the text and a tokenizer error both end the iteration here.
    if (status != kQVTokenStatusToken) return false;
    m_chunk_start = tokenizer_.GetTokenOffset();
    m_chunk_length = tokenizer_.GetTokenLength();
    return true;
}

extern "C" {

QVTextChunkIterator* QVTokenChunkIteratorCreate(QVStringRef string, const QVRange* range,
                                                QVStringCompareOption option) {
    auto iterator = new (std::nothrow) QVTokenChunkIterator(string, range, option);
    // A constructor cannot return a failure, so a text the tokenizer could not take shows up only
    // in IsValid.
    if (iterator != nullptr && !iterator->IsValid()) {
        delete iterator;
        return nullptr;
    }
    return iterator;
}

}  // extern "C"
