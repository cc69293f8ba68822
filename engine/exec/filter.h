// The matchers of the "filter" command (wildcards, regular expressions, where-expressions) and
// the filtering of the lines and items of a text and of the keys and elements of an array.
#pragma once

#include <cstdint>
#include <memory>

#include "foundation/string.h"

class QVExecContext;
class QVExpression;
class QVRegexMatch;

enum : uint32_t {
    kQVExecErrorFilterSource = 206,
    kQVExecErrorFilterPattern = 207,
    kQVExecErrorFilterStore = 208,
};

// Decides for each line, item, key or element whether it matches. A text matcher is made over
// its source text (borrowed), an array matcher without one.
class QVFilterMatcher {
public:
    QVFilterMatcher(QVExecContext& context, QVStringRef source);
    virtual ~QVFilterMatcher() = default;
    QVFilterMatcher(const QVFilterMatcher&) = delete;
    QVFilterMatcher& operator=(const QVFilterMatcher&) = delete;

    // False with the context failed (301 for a pattern that does not compile).
    [[nodiscard]] virtual bool Prepare() { return true; }
    // The key's text (keys) or the element as text, whole.
    [[nodiscard]] virtual bool MatchElement(QVNameRef key, QVValueRef element, bool keys) = 0;
    // A run of the source text.
    [[nodiscard]] virtual bool MatchRange(QVRange range) = 0;

protected:
    [[nodiscard]] bool FormInsensitive() const {
        return (uint32_t(options_) & kQVStringCompareNormalized) != 0;
    }
    [[nodiscard]] bool Caseless() const {
        return (uint32_t(options_) & kQVStringCompareCaseless) != 0;
    }
    // The key's text or the element converted; false when the element has no text.
    [[nodiscard]] bool ElementText(QVNameRef key, QVValueRef element, bool keys,
                                   QVStringRef& r_text);

    QVExecContext& context_;
    QVStringRef source_;
    QVStringCompareOption options_;
};

class QVWildcardMatcher final : public QVFilterMatcher {
public:
    QVWildcardMatcher(QVExecContext& context, QVStringRef source, QVStringRef pattern);
    [[nodiscard]] bool MatchElement(QVNameRef key, QVValueRef element, bool keys) override;
    [[nodiscard]] bool MatchRange(QVRange range) override;

private:
    QVStringRef pattern_;
    // Both the pattern and the source native: matched byte by byte.
    const char* native_source_ = nullptr;
    const char* native_pattern_ = nullptr;
};

class QVRegexMatcher final : public QVFilterMatcher {
public:
    QVRegexMatcher(QVExecContext& context, QVStringRef source, QVStringRef pattern);
    ~QVRegexMatcher() override;
    [[nodiscard]] bool Prepare() override;
    [[nodiscard]] bool MatchElement(QVNameRef key, QVValueRef element, bool keys) override;
    [[nodiscard]] bool MatchRange(QVRange range) override;

private:
    [[nodiscard]] bool MatchNormalized(const char16_t* units, uint32_t count);

    QVStringRef pattern_;               // borrowed
    QVStringRef normalized_ = nullptr;  // owned, when NFC changed the pattern
    std::unique_ptr<QVRegexMatch> match_;
    const char16_t* units_ = nullptr;  // the source's code units, fetched once
    char16_t* owned_units_ = nullptr;
};

class QVExpressionMatcher final : public QVFilterMatcher {
public:
    QVExpressionMatcher(QVExecContext& context, QVStringRef source, QVExpression* where)
        : QVFilterMatcher(context, source), where_(where) {}
    [[nodiscard]] bool MatchElement(QVNameRef key, QVValueRef element, bool keys) override;
    [[nodiscard]] bool MatchRange(QVRange range) override;

private:
    [[nodiscard]] bool MatchValue(QVValueRef each);

    QVExpression* where_;
};

extern "C" {

// The wildcard language byte by byte on native text: outside sets letters compare with ASCII
// folding when caseless, members of sets always exactly. The pattern matches the whole text.
[[nodiscard]] bool QVWildcardMatchNative(const char* text, uint32_t text_length,
                                         const char* pattern, uint32_t pattern_length,
                                         bool caseless);

// The lines (or items) of the source whose match differs from `without`, joined by the
// delimiter; 1 when the result cannot be made (the statement then leaves its target as it
// was).
[[nodiscard]] bool QVStringsFilterChunks(QVExecContext& context, QVStringRef source,
                                         QVFilterMatcher& matcher, bool without, bool lines,
                                         QVStringRef& r_result);
[[nodiscard]] bool QVStringsExecFilterWildcard(QVExecContext& context, QVStringRef source,
                                               QVStringRef pattern, bool without, bool lines,
                                               QVStringRef& r_result);
// 301 when the pattern does not compile.
[[nodiscard]] bool QVStringsExecFilterRegex(QVExecContext& context, QVStringRef source,
                                            QVStringRef pattern, bool without, bool lines,
                                            QVStringRef& r_result);
[[nodiscard]] bool QVStringsExecFilterWhere(QVExecContext& context, QVStringRef source,
                                            QVExpression* where, bool without, bool lines,
                                            QVStringRef& r_result);

// A copy of the array without the elements whose key (keys) or element does not match (or,
// with `without`, does).
[[nodiscard]] bool QVExecFilterArrayWildcard(QVExecContext& context, QVArrayRef array,
                                             QVStringRef pattern, bool without, bool keys,
                                             QVArrayRef& r_result);
[[nodiscard]] bool QVExecFilterArrayRegex(QVExecContext& context, QVArrayRef array,
                                          QVStringRef pattern, bool without, bool keys,
                                          QVArrayRef& r_result);
[[nodiscard]] bool QVExecFilterArrayWhere(QVExecContext& context, QVArrayRef array,
                                          QVExpression* where, bool without, bool keys,
                                          QVArrayRef& r_result);

}  // extern "C"
