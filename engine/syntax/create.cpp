/*
 * Parses and runs the commands that make objects, folders and aliases, open applications,
 * documents and URLs, and rename files. In each class Parse reads the words after the command into
 * owned expressions, chunks and flags, and Exec later evaluates them and passes the results to the
 * script host or to a QVExec function. Exec relies on Parse having succeeded, because it uses the
 * required operands without checking them for null. An operand that fails to evaluate ends Exec
 * before anything is created, launched or renamed.
 */
#include "engine/syntax/create.h"

#include <new>

#include "engine/exec/folders.h"
#include "engine/script/chunk.h"
#include "engine/script/error_list.h"
#include "engine/script/exec_context.h"
#include "engine/script/expression.h"
#include "engine/script/interface_calls.h"
#include "engine/script/keywords.h"
#include "engine/script/layer_calls.h"
#include "engine/script/object_kinds.h"
#include "engine/script/script_host.h"
#include "engine/script/tokenizer.h"
#include "engine/syntax/parse_words.h"
#include "foundation/auto_ref.h"
#include "foundation/name.h"

namespace {

// Three sorts of number share this enum: error codes given to the evaluators and to Throw, keyword
// ids that Parse compares with the looked-up entry, and two object kinds used in IsCreatableKind.
enum : uint32_t {
    kErrorCreateName = 132,
    kErrorCreateAlias = 133,
    kErrorLaunch = 280,
    kErrorLaunchNotWidget = 880,
    kErrorRenameFrom = 486,
    kErrorRenameTo = 487,
    kAliasWord = 32,
    kScriptProperty = 319,
    kFolderProperty = 43,
    kBackgroundKind = 45,
    kMenuKind = 51,
};

// Limits which chunk words "create" accepts. Parse stores the id directly as the object kind, so a
// kind added here reaches the default branch of Exec's switch, CreateControl, unless it gets a
// case of its own.
bool IsCreatableKind(uint16_t id) {
    switch (id) {
        case kQVObjectKindStack:
        case kBackgroundKind:
        case kQVObjectKindCard:
        case kQVObjectKindGroup:
        case kQVObjectKindButton:
        case kMenuKind:
        case kQVObjectKindScrollbar:
        case kQVObjectKindPlayer:
        case kQVObjectKindImage:
        case kQVObjectKindGraphic:
        case kQVObjectKindEPS:
        case kQVObjectKindWidget:
        case kQVObjectKindField:
            return true;
        default:
            return false;
    }
}

}  // namespace

// ---- create ---------------------------------------------------------------------------------

QVCreate::~QVCreate() {
    // The statement owns its operands. Those of clauses that were not given are null, which delete
    // accepts.
    delete name_;
    delete target_;
    delete widget_kind_;
    delete container_;
}

// The word after "create" sets either a flag or kind_, and that choice decides which clauses may
// follow. The order read is: "invisible", the word, the name, then "to" for an alias, or "as" for
// a widget and finally the container.
uint32_t QVCreate::Parse(QVTokenizer& tokenizer) {
    SetPosition(tokenizer);
    // Visible is the default, so this word clears a bit instead of setting one. The cast is needed
    // because ~ and & work on int.
    if (QVSyntaxSkipWord(tokenizer, "invisible")) flags_ = uint8_t(flags_ & ~kVisible);
    uint32_t token_class;
    if (tokenizer.NextToken(token_class) != kQVTokenStatusToken)
        return QVSyntaxFail(tokenizer, kQVParseErrorCreateNothing);
    const QVKeywordEntry* entry;
    if (tokenizer.LookupKeyword(kQVKeywordTableFactor, entry) != kQVTokenStatusToken)
        return QVSyntaxFail(tokenizer, kQVParseErrorCreateNotFactor);
    if (entry->keyword_class == kQVKeywordClassChunk) {
        // The alias word is in the chunk class too, so it is tested before the kinds; otherwise
        // IsCreatableKind would reject it.
        if (entry->id == kAliasWord)
            flags_ |= kAlias;
        else if (IsCreatableKind(entry->id))
            kind_ = entry->id;
        else
            return QVSyntaxFail(tokenizer, kQVParseErrorCreateWord);
    } else if (entry->keyword_class == kQVKeywordClassProperty && entry->id == kScriptProperty) {
        // "script" starts only the form "script only stack", so both further words are required.
        // kind_ stays 0 here, and Exec recognises the form by its flag.
        if (!QVSyntaxSkipWord(tokenizer, "only") || !QVSyntaxSkipWord(tokenizer, "stack"))
            return QVSyntaxFail(tokenizer, kQVParseErrorCreateWord);
        flags_ |= kScriptOnlyStack;
    } else if (entry->keyword_class == kQVKeywordClassProperty && entry->id == kFolderProperty) {
        flags_ |= kFolder;
    }
    // The name is optional: a failed parse leaves it out, unless a path must follow.
    if (!QVSyntaxParseOptionalExpression(tokenizer, name_) && (flags_ & (kFolder | kAlias)) != 0)
        return QVSyntaxFail(tokenizer, kQVParseErrorCreatePath);
    // An alias returns from here and never reaches the container clause. In "create alias a to
    // file b", a goes to name_ and b to target_.
    if ((flags_ & kAlias) != 0) {
        if (!QVSyntaxSkipWord(tokenizer, "to"))
            return QVSyntaxFail(tokenizer, kQVParseErrorCreateTo);
        // One of the two words may stand before the target. Neither is recorded, so Exec treats
        // file and folder targets alike.
        if (!QVSyntaxSkipWord(tokenizer, "file")) QVSyntaxSkipWord(tokenizer, "folder");
        if (!QVSyntaxParseOperand(tokenizer, false, target_))
            return QVSyntaxFail(tokenizer, kQVParseErrorCreateTarget);
        return 1;
    }
    // A widget needs its kind: "create widget w" without "as" fails with code 67.
    if (kind_ == kQVObjectKindWidget) {
        if (!QVSyntaxSkipWord(tokenizer, "as") ||
            !QVSyntaxParseOperand(tokenizer, false, widget_kind_))
            return QVSyntaxFail(tokenizer, kQVParseErrorCreateWord);
    }
    bool in = QVSyntaxSkipWord(tokenizer, "in");
    // "with" is a second spelling of "in" for stacks only. For other kinds it is left unread by
    // this statement.
    if (!in && kind_ == kQVObjectKindStack) in = QVSyntaxSkipWord(tokenizer, "with");
    // A script only stack has kind_ 0, so the line above did not try "with" for it. It is caught
    // here, and "in" is caught just below, so neither spelling can give such a stack a container.
    if (!in && (flags_ & kScriptOnlyStack) != 0 && QVSyntaxSkipWord(tokenizer, "with"))
        return QVSyntaxFail(tokenizer, kQVParseErrorCreateWord);
    if (in) {
        if ((flags_ & kScriptOnlyStack) != 0)
            return QVSyntaxFail(tokenizer, kQVParseErrorCreateWord);
        if (!QVSyntaxParseChunk(tokenizer, container_))
            return QVSyntaxFail(tokenizer, kQVParseErrorCreateContainer);
    }
    return 1;
}

// Folder, alias and script only stack are settled by their flags and return early; only the
// remaining forms use kind_ and the container.
void QVCreate::Exec(QVExecContext& context) {
    context.SetStatus(kQVExecStatusNormal);
    if ((flags_ & kFolder) != 0) {
        QVAutoStringRef path;
        if (!context.EvalExprAsStringRef(name_, kErrorCreateName, path.Out())) return;
        QVExecCreateFolder(context, path);
        return;
    }
    if ((flags_ & kAlias) != 0) {
        // The alias path is evaluated before the target, though the call below takes the target
        // first. Keep the two orders apart when editing.
        QVAutoStringRef alias, target;
        if (!context.EvalExprAsStringRef(name_, kErrorCreateAlias, alias.Out()) ||
            !context.EvalExprAsStringRef(target_, kErrorCreateName, target.Out()))
            return;
        QVExecCreateAlias(context, target, alias);
        return;
    }
    QVAutoStringRef name;
    // Without a name expression the string stays null, which lets the host calls tell "no name"
    // from a name that was given.
    if (!context.EvalOptionalExprAsNullableStringRef(name_, kErrorCreateName, name.Out())) return;
    bool invisible = (flags_ & kVisible) == 0;
    if ((flags_ & kScriptOnlyStack) != 0) {
        QVHost().CreateScriptOnlyStack(context, name);
        return;
    }
    // The kind of a widget is a name, made before the container is looked at.
    QVAutoNameRef widget_kind;
    if (kind_ == kQVObjectKindWidget &&
        !context.EvalExprAsNameRef(widget_kind_, kErrorCreateName, widget_kind.Out()))
        return;
    // A container must resolve to an object of a kind the new one can go into.
    QVObjectRef container;
    if (container_ != nullptr) {
        // A failed lookup leaves the kind at 0 and goes through the same test as an object of the
        // wrong kind, so both end in one error. For example, a button fits a group or a card but
        // not a stack, while a card fits only a stack.
        uint32_t container_kind = 0;
        if (container_->GetObjectRef(context, container, true))
            container_kind = QVHost().GetKind(container.object);
        bool fits;
        if (kind_ == kQVObjectKindStack)
            fits = container_kind == kQVObjectKindGroup || container_kind == kQVObjectKindStack;
        else if (kind_ == kQVObjectKindCard)
            fits = container_kind == kQVObjectKindStack;
        else
            fits = container_kind == kQVObjectKindGroup || container_kind == kQVObjectKindCard;
        if (!fits) {
            // Clears any status the lookup set, so that the container error is the one raised.
            context.SetStatus(kQVExecStatusNormal);
            context.Throw(kQVExecErrorCreateContainer);
            return;
        }
    }
    // Stacks, cards and widgets have their own host calls; the other kinds share CreateControl,
    // which is told the kind.
    switch (kind_) {
        case kQVObjectKindStack:
            QVHost().CreateStack(context, container.object, name, invisible);
            break;
        case kQVObjectKindCard:
            QVHost().CreateCard(context, name, container.object);
            break;
        case kQVObjectKindWidget:
            QVHost().CreateWidget(context, name, widget_kind, container.object, invisible);
            break;
        default:
            QVHost().CreateControl(context, name, kind_, container.object, invisible);
            break;
    }
}

// ---- launch ---------------------------------------------------------------------------------

QVLaunch::~QVLaunch() {
    delete document_;
    delete application_;
    delete widget_;
}

// Four forms are told apart: "url x", optionally with "in" and a widget, "document x", "x with y"
// and plain "x". The keyworded forms are tried first, since the last two begin with any
// expression.
uint32_t QVLaunch::Parse(QVTokenizer& tokenizer) {
    SetPosition(tokenizer);
    if (QVSyntaxSkipWord(tokenizer, "url")) {
        url_ = 1;
        if (!QVSyntaxParseOperand(tokenizer, false, document_))
            return QVSyntaxFail(tokenizer, kQVParseErrorLaunch);
        if (QVSyntaxSkipWord(tokenizer, "in") && !QVSyntaxParseChunk(tokenizer, widget_))
            return QVSyntaxFail(tokenizer, kQVParseErrorLaunchWidget);
        return 1;
    }
    if (QVSyntaxSkipWord(tokenizer, "document")) {
        if (!QVSyntaxParseOperand(tokenizer, false, document_))
            return QVSyntaxFail(tokenizer, kQVParseErrorLaunch);
        return 1;
    }
    // The role of this operand is unknown until the next word is seen. With "with" it is the
    // document, and alone it is the application.
    QVExpression* first = nullptr;
    if (!QVSyntaxParseOperand(tokenizer, false, first))
        return QVSyntaxFail(tokenizer, kQVParseErrorLaunch);
    if (QVSyntaxSkipWord(tokenizer, "with")) {
        // Stored before the next operand is parsed, so the destructor frees it if that parse
        // fails.
        document_ = first;
        if (!QVSyntaxParseOperand(tokenizer, false, application_))
            return QVSyntaxFail(tokenizer, kQVParseErrorLaunch);
        return 1;
    }
    application_ = first;
    return 1;
}

void QVLaunch::Exec(QVExecContext& context) {
    context.SetStatus(kQVExecStatusNormal);
    QVAutoStringRef application, document;
    if (!context.EvalOptionalExprAsNullableStringRef(application_, kErrorLaunch,
                                                     application.Out()) ||
        !context.EvalOptionalExprAsNullableStringRef(document_, kErrorLaunch, document.Out()))
        return;
    // An application decides the branch whether or not there is a document; for plain "launch x"
    // the document passed is null. The url forms never set an application, so they reach the
    // branches below.
    if (application != nullptr) {
        QVExecLaunchApp(context, document, application);
    } else if (url_ != 0 && widget_ != nullptr) {
        QVObjectRef widget;
        if (!widget_->GetObjectRef(context, widget, true) || widget.object == nullptr ||
            QVHost().GetKind(widget.object) != kQVObjectKindWidget) {
            // A missing object and one that is no widget give the same error, whatever status the
            // lookup left.
            context.SetStatus(kQVExecStatusNormal);
            context.Throw(kErrorLaunchNotWidget);
            return;
        }
        QVHost().CallWidgetHandler(context, widget.object, QVNAME("OnLaunchUrl"), document);
    } else if (url_ != 0) {
        QVExecLaunchUrl(context, document);
    } else {
        QVExecLaunchDocument(context, document);
    }
}

// ---- rename ---------------------------------------------------------------------------------

QVRename::~QVRename() {
    delete from_;
    delete to_;
}

uint32_t QVRename::Parse(QVTokenizer& tokenizer) {
    SetPosition(tokenizer);
    // Both words are optional and not recorded, so the rename call is the same for files and
    // folders.
    QVSyntaxSkipWord(tokenizer, "file");
    QVSyntaxSkipWord(tokenizer, "folder");
    // The checks stop at the first part that fails, and one code, 318, covers all three.
    if (!QVSyntaxParseOperand(tokenizer, false, from_) || !QVSyntaxSkipWord(tokenizer, "to") ||
        !QVSyntaxParseOperand(tokenizer, false, to_))
        return QVSyntaxFail(tokenizer, kQVParseErrorRename);
    return 1;
}

// Both paths are evaluated before the call, so an error in the second leaves the file system
// untouched.
void QVRename::Exec(QVExecContext& context) {
    context.SetStatus(kQVExecStatusNormal);
    QVAutoStringRef from, to;
    if (!context.EvalExprAsStringRef(from_, kErrorRenameFrom, from.Out()) ||
        !context.EvalExprAsStringRef(to_, kErrorRenameTo, to.Out()))
        return;
    QVExecRenameFile(context, from, to);
}
