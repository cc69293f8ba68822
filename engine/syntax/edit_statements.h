// The commands that edit objects: "clone", "copy", "cut", "paste", "group", "ungroup",
// "place", "disable", "enable", "hilite" and "unhilite" (one class), "grab", "undo", "redo",
// "revert", "define" and "undefine" (one class), "save" and "compact"; "select", and "beep"
// and "type" (simulated input).
#pragma once

#include <cstdint>

#include "engine/script/statement.h"

// Declares one statement class per editing command, or one for a pair that differs by a flag.
// Parse fills the private members from the tokenizer and Exec reads them later, so the members are
// all that passes between the two. The statements own the chunks and expressions they point to and
// free them in their destructors. The pointers start as null, which lets a statement be destroyed
// after a Parse that stopped halfway.
class QVChunk;
class QVExpression;

// The codes that the Parse methods hand to QVSyntaxFail. Errors raised while a statement runs have
// their own constants beside the Exec methods.
enum : uint32_t {
    kQVParseErrorClone = 48,
    kQVParseErrorCloneName = 49,
    kQVParseErrorCompact = 53,
    kQVParseErrorCopyTarget = 63,
    kQVParseErrorDefineObject = 75,
    kQVParseErrorDefineWord = 76,
    kQVParseErrorSetFlag = 79,
    kQVParseErrorSelect = 364,
    kQVParseErrorSelectChunk = 366,
    kQVParseErrorType = 429,
    kQVParseErrorGrab = 162,
    kQVParseErrorPlaceGroup = 272,
    kQVParseErrorPlaceCard = 273,
    kQVParseErrorSave = 355,
    kQVParseErrorSaveFile = 356,
    kQVParseErrorSaveFormat = 569,
    kQVParseErrorRevert = 571,
};

class QVClone final : public QVStatement {
public:
    ~QVClone() override;
    uint32_t Parse(QVTokenizer& tokenizer) override;
    void Exec(QVExecContext& context) override;

private:
    QVChunk* object_ = nullptr;
    QVExpression* name_ = nullptr;
    // Cleared by the word "invisible"; 1 means the clone is shown as usual.
    uint8_t visible_ = 1;
};

// "copy" and, through IsCut, "cut".
class QVCopy : public QVStatement {
public:
    ~QVCopy() override;
    uint32_t Parse(QVTokenizer& tokenizer) override;
    void Exec(QVExecContext& context) override;
    [[nodiscard]] virtual bool IsCut() const { return false; }

private:
    QVChunk* chunks_ = nullptr;
    // Null unless "to" was written; Exec then copies without a destination object.
    QVChunk* target_ = nullptr;
};

// Inherits parsing, execution and ownership whole, so a change to QVCopy changes cut as well.
class QVCut final : public QVCopy {
public:
    [[nodiscard]] bool IsCut() const override { return true; }
};

// Takes no operands, so Parse is not overridden and the one of QVStatement serves.
class QVPaste final : public QVStatement {
public:
    void Exec(QVExecContext& context) override;
};

class QVGroupStatement final : public QVStatement {
public:
    ~QVGroupStatement() override;
    uint32_t Parse(QVTokenizer& tokenizer) override;
    void Exec(QVExecContext& context) override;

private:
    // Null stands for the selected objects, not for an error.
    QVChunk* chunks_ = nullptr;
};

class QVUngroup final : public QVStatement {
public:
    ~QVUngroup() override;
    uint32_t Parse(QVTokenizer& tokenizer) override;
    void Exec(QVExecContext& context) override;

private:
    // Null makes Exec ungroup the selection.
    QVChunk* group_ = nullptr;
};

class QVPlace final : public QVStatement {
public:
    ~QVPlace() override;
    uint32_t Parse(QVTokenizer& tokenizer) override;
    void Exec(QVExecContext& context) override;

private:
    // Both are required by Parse, so Exec uses them without a null test.
    QVChunk* group_ = nullptr;
    QVChunk* card_ = nullptr;
};

// "disable" and "enable" set "disabled", "hilite" and "unhilite" set "hilite".
class QVSetFlag final : public QVStatement {
public:
    // Whoever creates the statement picks the command through these two values; for "disable" and
    // "enable" the property is the same and only the value differs.
    QVSetFlag(uint32_t property, bool value) : property_(property), value_(value ? 1 : 0) {}
    ~QVSetFlag() override;
    uint32_t Parse(QVTokenizer& tokenizer) override;
    void Exec(QVExecContext& context) override;

private:
    QVChunk* chunks_ = nullptr;
    uint32_t property_;
    uint8_t value_;
};

// "select": nothing ("empty"), text, a text chunk or the place before or after it, objects.
class QVSelect final : public QVStatement {
public:
    ~QVSelect() override;
    uint32_t Parse(QVTokenizer& tokenizer) override;
    void Exec(QVExecContext& context) override;

private:
    // Must stay equal to kSelectDefault, since Exec compares against it to tell that no
    // preposition was written. Otherwise it holds the keyword id of the preposition.
    uint32_t preposition_ = 3;
    uint8_t text_ = 0;
    // Null only after "select empty"; in the other forms Parse fails without a chunk.
    QVChunk* chunks_ = nullptr;
};

// "type": the text typed into the default stack as key presses, with modifier keys.
// "beep", as many times as the count says (once without one).
class QVBeep final : public QVStatement {
public:
    ~QVBeep() override;
    uint32_t Parse(QVTokenizer& tokenizer) override;
    void Exec(QVExecContext& context) override;

private:
    // Null when no count was written, which counts as 1.
    QVExpression* count_ = nullptr;
};

class QVType final : public QVStatement {
public:
    ~QVType() override;
    uint32_t Parse(QVTokenizer& tokenizer) override;
    void Exec(QVExecContext& context) override;

private:
    QVExpression* text_ = nullptr;
    // Filled by ParseModifierKeys after "with"; 0 when no keys were named.
    uint16_t modifiers_ = 0;
};

class QVGrab final : public QVStatement {
public:
    ~QVGrab() override;
    uint32_t Parse(QVTokenizer& tokenizer) override;
    void Exec(QVExecContext& context) override;

private:
    QVChunk* chunks_ = nullptr;
};

class QVUndo final : public QVStatement {
public:
    void Exec(QVExecContext& context) override;
};

// Exists so that the command is recognised; running it has no effect beyond normal status.
class QVRedo final : public QVStatement {
public:
    void Exec(QVExecContext& context) override;
};

class QVRevert final : public QVStatement {
public:
    ~QVRevert() override;
    uint32_t Parse(QVTokenizer& tokenizer) override;
    void Exec(QVExecContext& context) override;

private:
    // Optional: null when "revert" stands alone.
    QVChunk* stack_ = nullptr;
};

// Parsed and otherwise ignored.
class QVDefine final : public QVStatement {
public:
    // Remembers which of the two words was written; both are parsed in the same way.
    explicit QVDefine(bool define) : define_(define ? 1 : 0) {}
    ~QVDefine() override;
    uint32_t Parse(QVTokenizer& tokenizer) override;
    void Exec(QVExecContext& context) override;

private:
    QVChunk* object_ = nullptr;
    uint8_t define_;
};

class QVSave final : public QVStatement {
public:
    ~QVSave() override;
    uint32_t Parse(QVTokenizer& tokenizer) override;
    void Exec(QVExecContext& context) override;

private:
    QVChunk* stack_ = nullptr;
    QVExpression* file_ = nullptr;
    // Set only by "with format" and an operand, and so null whenever newest_ is true.
    QVExpression* format_ = nullptr;
    bool newest_ = false;
};

class QVCompactStatement final : public QVStatement {
public:
    ~QVCompactStatement() override;
    uint32_t Parse(QVTokenizer& tokenizer) override;
    void Exec(QVExecContext& context) override;

private:
    // May name an object of any kind after Parse; Exec insists on a stack.
    QVChunk* object_ = nullptr;
};
