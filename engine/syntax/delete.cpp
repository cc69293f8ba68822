// The delete statement.
#include "engine/syntax/delete.h"

#include <memory>
#include <new>

#include "engine/exec/folders.h"
#include "engine/exec/network.h"
#include "engine/script/chunk.h"
#include "engine/script/chunk_variables.h"
#include "engine/script/container.h"
#include "engine/script/edit_calls.h"
#include "engine/script/error_list.h"
#include "engine/script/exec_context.h"
#include "engine/script/expression.h"
#include "engine/script/script_host.h"
#include "engine/script/tokenizer.h"

namespace {

// Reads the next token when it is the word; otherwise leaves the tokenizer where it was.
bool SkipWord(QVTokenizer& tokenizer, const char* word) {
    // The copy is restored on every failure, including when no token could be read. Parse relies
    // on this to try several words in a row from the same place.
    QVTokenizer before;
    before.Assign(tokenizer);
    uint32_t token_class;
    if (tokenizer.NextToken(token_class) == kQVTokenStatusToken &&
        token_class == kQVTokenClassWord && tokenizer.TokenIs(word))
        return true;
    tokenizer.Assign(before);
    return false;
}

}  // namespace

QVDelete::~QVDelete() {
    delete path_;
    // Unlike the other two, this member heads a list linked through next, so the whole list has to
    // go.
    QVChunkListDelete(chunks_);
    delete variable_;
}

// Tries the keyword forms first and treats anything else as a list of chunks. Each form leaves a
// different member set, and Exec picks its branch from those.
uint32_t QVDelete::Parse(QVTokenizer& tokenizer) {
    SetPosition(tokenizer);
    auto fail = [&](uint32_t code) {
        gQVParseErrors->AddAtToken(code, tokenizer);
        return 0u;
    };
    // The four words are interchangeable: which one was used is not stored, and the variable is
    // found by name alone.
    if (SkipWord(tokenizer, "variable") || SkipWord(tokenizer, "local") ||
        SkipWord(tokenizer, "global") || SkipWord(tokenizer, "constant")) {
        uint32_t token_class;
        if (tokenizer.NextToken(token_class) != kQVTokenStatusToken ||
            token_class != kQVTokenClassWord ||
            tokenizer.FindVariableReference(tokenizer.GetTokenName(), variable_) !=
                kQVTokenStatusToken) {
            // Cleared so that the destructor has nothing to delete after a failed lookup.
            variable_ = nullptr;
            return fail(kQVParseErrorDeleteVariable);
        }
        // Reads any element keys after the name, and its result becomes the result of the
        // statement.
        return variable_->ParseKeys(tokenizer);
    }
    if (SkipWord(tokenizer, "session")) {
        // Accepted here so that the script compiles; running it throws.
        session_ = 1;
        return 1;
    }
    bool file = SkipWord(tokenizer, "file");
    // Once one of the three words is taken the others are not tried, so a second one stays in
    // place as the start of the path. "file" needs no member, because files and folders are
    // deleted through the same call.
    if (!file && SkipWord(tokenizer, "folder")) folder_ = 1;
    if (!file && folder_ == 0 && SkipWord(tokenizer, "url")) url_ = 1;
    if (file || folder_ != 0 || url_ != 0) {
        if (tokenizer.ParseExpression(false, false, path_) != 1) {
            delete path_;
            path_ = nullptr;
            return fail(kQVParseErrorDeletePath);
        }
        return 1;
    }
    return ParseChunkList(tokenizer, chunks_, true);
}

// The order of the tests matters: variables and paths come first, then text held in variables,
// then the selection or session, and last the chunks that refer to objects.
void QVDelete::Exec(QVExecContext& context) {
    if (variable_ != nullptr) {
        QVEngineExecDeleteVariable(context, variable_);
        return;
    }
    if (path_ != nullptr) {
        QVStringRef path;
        if (!context.EvalExprAsStringRef(path_, kQVExecErrorDeletePath, path)) return;
        if (url_ == 0)
            QVExecDeleteFileOrFolder(context, path);
        else
            QVNetworkExecDeleteUrl(context, path);
        QVValueRelease(path);
        return;
    }
    // Only the head of the list is tested, yet the whole list is handed over.
    if (chunks_ != nullptr && chunks_->IsVariableTextChunk()) {
        QVEngineExecDeleteVariableChunks(context, chunks_);
        return;
    }
    // With no operand of any kind the statement acts on the current selection.
    if (chunks_ == nullptr) {
        if (session_ != 0) {
            context.Throw(kQVExecErrorDeleteSession);
            return;
        }
        QVHost().DeleteSelection(context);
        return;
    }
    QVObjectRef first;
    // Resolved only to see whether the first target exists. If it doesn't and no error was raised,
    // the statement quietly does nothing.
    if (!chunks_->Resolve(context, first, true) || first.object == nullptr) {
        if (!context.HasError()) context.SetStatus(kQVExecStatusNormal);
        return;
    }
    // The first chunk sets the kind for the list. Mixing text and whole objects throws here,
    // before anything has been deleted.
    bool text = chunks_->DesignatesText();
    uint32_t count = 0;
    for (QVChunk* chunk = chunks_; chunk != nullptr; chunk = chunk->next) {
        if (chunk->DesignatesText() != text) {
            context.Throw(kQVExecErrorDeleteMixedChunks);
            return;
        }
        count += 1;
    }
    if (text) {
        // All ranges are collected before the single call below, so every offset refers to the
        // text as it was before any deletion. If one chunk can't be marked, nothing is deleted.
        std::unique_ptr<QVEditTextRange[]> ranges(new (std::nothrow) QVEditTextRange[count]);
        if (ranges == nullptr) {
            context.Throw(kQVExecErrorNoMemory);
            return;
        }
        uint32_t i = 0;
        for (QVChunk* chunk = chunks_; chunk != nullptr; chunk = chunk->next, ++i) {
            QVObjectChunk marked;
            if (!chunk->MarkObjectText(context, true, false, marked)) return;
            ranges[i] = {marked.object, marked.part_id, marked.mark.start, marked.mark.finish};
        }
        QVHost().DeleteText(context, ranges.get(), count);
        return;
    }
    // Same pattern for whole objects: three chunks give a count of 3 and one call with three
    // references, and a chunk that fails to resolve stops the statement before any object goes.
    std::unique_ptr<QVObjectRef[]> objects(new (std::nothrow) QVObjectRef[count]);
    if (objects == nullptr) {
        context.Throw(kQVExecErrorNoMemory);
        return;
    }
    uint32_t i = 0;
    for (QVChunk* chunk = chunks_; chunk != nullptr; chunk = chunk->next, ++i)
        if (!chunk->GetObjectRef(context, objects[i], true)) return;
    QVHost().DeleteObjects(context, objects.get(), count);
}
