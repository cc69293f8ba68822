// Writes compiled modules byte by byte, independently of the foundation's pickle writer, so
// that a fault of the reader is not mirrored by the writer. Handler code is written through
// QVTestCode, with labels resolved in two passes; knobs break the output in chosen ways.
#pragma once

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

using QVTestBytes = std::vector<uint8_t>;

// Unsigned varint: 7-bit groups, least significant first; `width` pads it with redundant
// groups to at least that many bytes.
inline void QVTestPutUInt(QVTestBytes& out, uint32_t value, uint32_t width = 1) {
    uint32_t written = 0;
    for (;;) {
        uint8_t group = value & 0x7F;
        value >>= 7;
        written += 1;
        // The high bit says another group follows. The loop runs on while bits are left or the
        // width is not yet reached: 300 gives 0xAC 0x02, and 5 with width 2 gives 0x85 0x00. Zero
        // still writes one byte.
        bool more = value != 0 || written < width;
        out.push_back(uint8_t(group | (more ? 0x80 : 0)));
        if (!more) return;
    }
}

inline void QVTestPutText(QVTestBytes& out, const std::string& text, uint32_t width = 1) {
    QVTestPutUInt(out, uint32_t(text.size()), width);
    out.insert(out.end(), text.begin(), text.end());
}

// The width in bytes of a varint of the value.
inline uint32_t QVTestUIntWidth(uint32_t value) {
    uint32_t width = 1;
    // Each byte carries seven bits, so 127 takes one byte and 128 takes two. This is the shortest
    // form; padding is added by callers that ask for more.
    while (value >= 0x80) {
        value >>= 7;
        width += 1;
    }
    return width;
}

// One tagged value of the value pickle.
struct QVTestValue {
    QVTestBytes bytes;

    // The inner braces fill the byte vector from a list, so this is one byte of value 0 and not a
    // vector of some size. The other one-byte tags are made the same way.
    static QVTestValue Null() { return {{0}}; }
    static QVTestValue True() { return {{1}}; }
    static QVTestValue False() { return {{2}}; }
    // 0, 1 and -1 have tags of their own and no payload. Other numbers are a tag for the sign and
    // then the magnitude as a varint: -300 becomes 7, 0xAC, 0x02.
    static QVTestValue Integer(int32_t n) {
        QVTestValue v;
        if (n == 0) return {{3}};
        if (n == 1) return {{4}};
        if (n == -1) return {{5}};
        v.bytes.push_back(n > 0 ? 6 : 7);
        // The negation is done in 64 bits because the magnitude of the smallest int32_t,
        // 2147483648, does not fit in an int32_t.
        QVTestPutUInt(v.bytes, n > 0 ? uint32_t(n) : uint32_t(-int64_t(n)));
        return v;
    }
    static QVTestValue Real(double d) {
        QVTestValue v{{11}};
        uint64_t bits;
        std::memcpy(&bits, &d, sizeof bits);
        // The eight bytes go out most significant first whatever the machine's byte order, so 1.0
        // is tag 11, then 0x3F, 0xF0 and six zero bytes.
        for (int shift = 56; shift >= 0; shift -= 8)
            v.bytes.push_back(uint8_t(bits >> shift));
        return v;
    }
    static QVTestValue String(const std::string& text) {
        QVTestValue v{{13}};
        QVTestPutText(v.bytes, text);
        return v;
    }
    static QVTestValue Name(const std::string& text) {
        QVTestValue v{{12}};
        QVTestPutText(v.bytes, text);
        return v;
    }
};

// The code of one handler. Operands are plain numbers or labels; a label operand is a jump
// offset, zig-zag coded from the instruction's lead byte and written with at least two bytes.
class QVTestCode {
public:
    struct Label {
        uint32_t id;
    };
    // For a label, value is the label's id until Layout turns it into an offset; otherwise it is
    // the number to write.
    struct Operand {
        uint32_t value;
        bool is_label;
    };

    Label NewLabel() {
        // The entry reserves an id and its content is not read: Layout keeps the positions in a
        // vector of its own, of this size. An id therefore means something only to the QVTestCode
        // that made it, and a label needs a Bind before Bytes(), as its position otherwise stays
        // 0.
        m_labels.push_back(UINT32_MAX);
        return {uint32_t(m_labels.size() - 1)};
    }
    // The label stands at the next instruction (or at the end of the code).
    QVTestCode& Bind(Label label) {
        // The instruction's index is kept, not its byte position, which is unknown until the jump
        // widths settle. Binding after the last instruction stores an index equal to the count,
        // for which Layout has an extra start.
        m_bound.push_back({label.id, uint32_t(m_instructions.size())});
        return *this;
    }
    // The opcode shares its byte with the operand count, so it has to fit in the low four bits.
    // UINT32_MAX is taken as the mark of raw bytes.
    QVTestCode& Op(uint32_t opcode, std::vector<Operand> operands) {
        m_instructions.push_back({opcode, std::move(operands), {}});
        return *this;
    }
    QVTestCode& Op(uint32_t opcode, std::initializer_list<uint32_t> operands) {
        std::vector<Operand> list;
        for (uint32_t o : operands)
            list.push_back({o, false});
        return Op(opcode, std::move(list));
    }
    // Raw bytes as an instruction of their own (a label may stand before them).
    QVTestCode& Raw(QVTestBytes bytes) {
        m_instructions.push_back({UINT32_MAX, {}, std::move(bytes)});
        return *this;
    }
    QVTestCode& Jump(Label target) { return Op(0, {{target.id, true}}); }
    QVTestCode& JumpIfFalse(uint32_t reg, Label target) {
        return Op(1, {{reg, false}, {target.id, true}});
    }
    QVTestCode& JumpIfTrue(uint32_t reg, Label target) {
        return Op(2, {{reg, false}, {target.id, true}});
    }
    QVTestCode& AssignConstant(uint32_t reg, uint32_t value) { return Op(3, {reg, value}); }
    QVTestCode& Assign(uint32_t to, uint32_t from) { return Op(4, {to, from}); }
    // The typed empty list selects the overload for plain numbers. With no operand the instruction
    // is the single byte 0x05, while Return(3) is 0x15 0x03.
    QVTestCode& Return() { return Op(5, std::initializer_list<uint32_t>{}); }
    QVTestCode& Return(uint32_t reg) { return Op(5, {reg}); }

    // Lays the code out with every label resolved.
    QVTestBytes Bytes() const {
        // A jump's width depends on its distance, which depends on the widths of the jumps
        // between. Widths start at two bytes and only grow, to five at most for 32 bits, so the
        // loop ends.
        std::vector<uint32_t> widths(m_instructions.size(), 2);
        for (;;) {
            std::vector<uint32_t> starts;
            std::vector<uint32_t> labels(m_labels.size(), 0);
            // This pass writes zeros padded to the current widths in place of the offsets, just to
            // learn where each label falls, since a forward jump is met before its target.
            QVTestBytes out = Layout(widths, starts, labels, false);
            std::vector<uint32_t> wanted = widths;
            Layout(widths, starts, labels, true, &wanted);
            // When no jump needs more room, the placeholders had the same sizes as the real
            // offsets, so the label positions are exact. Otherwise wider jumps shift the code
            // after them and everything is measured again.
            if (wanted == widths) return Layout(widths, starts, labels, true);
            widths = wanted;
        }
    }

private:
    struct Instruction {
        uint32_t opcode;
        std::vector<Operand> operands;
        QVTestBytes raw;
    };

    static uint32_t ZigZag(int64_t delta) {
        // The sign goes into the lowest bit: 5 becomes 10 and -3 becomes 7. Two varint bytes hold
        // values up to 16383, so a jump of 8191 either way fits and one of 8192 needs a third
        // byte.
        return delta >= 0 ? uint32_t(delta * 2) : uint32_t(-delta * 2 + 1);
    }

    // One pass: with `resolved` the label operands take their offsets, and `r_wanted` collects
    // the jump widths they need.
    QVTestBytes Layout(const std::vector<uint32_t>& widths, std::vector<uint32_t>& starts,
                       std::vector<uint32_t>& labels, bool resolved,
                       std::vector<uint32_t>* r_wanted = nullptr) const {
        QVTestBytes out;
        // One entry more than there are instructions, so that a label bound at the end of the code
        // has a position too.
        starts.assign(m_instructions.size() + 1, 0);
        for (size_t i = 0; i < m_instructions.size(); ++i) {
            starts[i] = uint32_t(out.size());
            const Instruction& in = m_instructions[i];
            if (in.opcode == UINT32_MAX) {
                out.insert(out.end(), in.raw.begin(), in.raw.end());
                continue;
            }
            uint32_t count = uint32_t(in.operands.size());
            // The count sits in the high four bits of the lead byte. 15 there means that a further
            // byte holds the count less 15: opcode 3 with 17 operands starts 0xF3 0x02.
            if (count < 15) {
                out.push_back(uint8_t(in.opcode | (count << 4)));
            } else {
                out.push_back(uint8_t(in.opcode | 0xF0));
                out.push_back(uint8_t(count - 15));
            }
            for (const Operand& o : in.operands) {
                if (!o.is_label) {
                    QVTestPutUInt(out, o.value);
                    continue;
                }
                // The distance runs from the instruction's lead byte, not from the operand. A jump
                // at byte 10 to a label at byte 4 is -6, coded 13 and written 0x8D 0x00 at width
                // 2.
                uint32_t value =
                    resolved ? ZigZag(int64_t(labels[o.value]) - int64_t(starts[i])) : 0;
                // The width is kept per instruction, so its label operands share the widest one
                // needed. A wider value is still written whole here, but the layout is then
                // repeated by Bytes().
                if (r_wanted != nullptr && QVTestUIntWidth(value) > (*r_wanted)[i])
                    (*r_wanted)[i] = QVTestUIntWidth(value);
                QVTestPutUInt(out, value, widths[i]);
            }
        }
        starts[m_instructions.size()] = uint32_t(out.size());
        // Positions are stored after the loop, once every start is known. A label bound twice ends
        // up at the later binding.
        for (const auto& [label, at] : m_bound)
            labels[label] = starts[at];
        return out;
    }

    std::vector<Instruction> m_instructions;
    std::vector<uint32_t> m_labels;
    std::vector<std::pair<uint32_t, uint32_t>> m_bound;
};

// Definition kinds and type kinds as the file states them.
enum : uint32_t {
    kQVTestDefExternal = 1,
    kQVTestDefType = 2,
    kQVTestDefConstant = 3,
    kQVTestDefVariable = 4,
    kQVTestDefHandler = 5,
    kQVTestDefForeignHandler = 6,
    kQVTestDefProperty = 7,
    kQVTestDefEvent = 8,
    kQVTestDefSyntax = 9,
    kQVTestDefGroup = 10,
};

struct QVTestParameter {
    uint32_t mode;
    uint32_t type;
    std::string name;
};

// Collects the tables of a module and writes them in the fixed order of Bytes(), whatever the
// order of the calls. Adding an entry to a table returns its zero-based index there, which later
// calls take as a reference. Indices are not checked, so tests can also build modules with
// references that lead nowhere.
class QVTestModuleBuilder {
public:
    // The ways to break what Bytes() gives.
    struct Knobs {
        bool bad_magic = false;
        bool version_3 = false;
        // Every uint of the record with one redundant group more.
        bool padded_varints = false;
        // Cut the output to this many bytes (0: keep it whole).
        size_t truncate_to = 0;
        // Write no definition names.
        bool no_names = false;
    };

    explicit QVTestModuleBuilder(std::string name, uint32_t kind = 0)
        : m_name(std::move(name)), m_kind(kind) {}

    // Set padded_varints before adding types and definitions: their payloads are encoded during
    // those calls, while the other knobs are read in Bytes(). Values, handler code and raw
    // payloads come as finished bytes and are never padded.
    Knobs knobs;

    uint32_t Dependency(const std::string& name, uint32_t version = 0) {
        m_dependencies.push_back({name, version});
        return uint32_t(m_dependencies.size() - 1);
    }
    uint32_t Value(const QVTestValue& value) {
        m_values.push_back(value.bytes);
        return uint32_t(m_values.size() - 1);
    }

    // ---- Types ----
    uint32_t DefinedType(uint32_t definition) { return Type(0, Index(definition)); }
    uint32_t ForeignType(const std::string& binding) {
        QVTestBytes b;
        Text(b, binding);
        return Type(1, b);
    }
    uint32_t OptionalType(uint32_t type) { return Type(2, Index(type)); }
    uint32_t HandlerType(const std::vector<QVTestParameter>& parameters, uint32_t result) {
        return Type(3, Signature(parameters, result));
    }
    uint32_t ForeignHandlerType(const std::vector<QVTestParameter>& parameters, uint32_t result) {
        return Type(5, Signature(parameters, result));
    }
    uint32_t RecordType(const std::vector<std::pair<std::string, uint32_t>>& fields) {
        QVTestBytes b;
        UInt(b, uint32_t(fields.size()));
        for (const auto& [name, type] : fields) {
            Text(b, name);
            UInt(b, type);
        }
        return Type(4, b);
    }
    // Any kind code with any payload.
    uint32_t RawType(uint32_t kind, QVTestBytes payload) { return Type(kind, std::move(payload)); }

    void Export(const std::string& name, uint32_t definition) {
        m_exports.push_back({name, definition});
    }
    // The result indexes the import table, not the definitions. To refer to the import as a
    // definition, pass it to External and use the index that returns.
    uint32_t Import(uint32_t dependency, uint32_t kind, const std::string& name) {
        m_imports.push_back({dependency, kind, name});
        return uint32_t(m_imports.size() - 1);
    }

    // ---- Definitions ----
    uint32_t External(uint32_t import, const std::string& name) {
        return Definition(kQVTestDefExternal, Index(import), name);
    }
    uint32_t TypeDefinition(uint32_t type, const std::string& name) {
        return Definition(kQVTestDefType, Index(type), name);
    }
    uint32_t Constant(uint32_t value, const std::string& name) {
        return Definition(kQVTestDefConstant, Index(value), name);
    }
    uint32_t Variable(uint32_t type, const std::string& name) {
        return Definition(kQVTestDefVariable, Index(type), name);
    }
    // The code goes at the end of the bytecode; start and finish may be forced.
    uint32_t Handler(uint32_t type, const QVTestBytes& code, const std::string& name,
                     std::vector<std::pair<uint32_t, std::string>> locals = {},
                     uint32_t attributes = 0) {
        // The range is half open and counts from the start of the shared bytecode: after a first
        // handler of 10 bytes, one of 4 bytes runs from 10 to 14.
        uint32_t start = uint32_t(m_bytecode.size());
        m_bytecode.insert(m_bytecode.end(), code.begin(), code.end());
        return HandlerAt(type, start, uint32_t(m_bytecode.size()), name, locals, attributes);
    }
    // Adds no code and writes the range as given, so handlers can share bytes or state a range
    // that does not match the bytecode.
    uint32_t HandlerAt(uint32_t type, uint32_t start, uint32_t finish, const std::string& name,
                       const std::vector<std::pair<uint32_t, std::string>>& locals = {},
                       uint32_t attributes = 0) {
        QVTestBytes b;
        UInt(b, type);
        UInt(b, uint32_t(locals.size()));
        for (const auto& local : locals)
            UInt(b, local.first);
        // The count appears twice because the types and the names of the locals are separate
        // lists, each with its own length.
        UInt(b, uint32_t(locals.size()));
        for (const auto& local : locals)
            Text(b, local.second);
        UInt(b, start);
        UInt(b, finish);
        UInt(b, attributes);
        return Definition(kQVTestDefHandler, b, name);
    }
    uint32_t ForeignHandler(uint32_t type, const std::string& binding, const std::string& name) {
        QVTestBytes b;
        UInt(b, type);
        Text(b, binding);
        return Definition(kQVTestDefForeignHandler, b, name);
    }
    uint32_t Property(uint32_t getter, uint32_t setter, const std::string& name) {
        QVTestBytes b;
        UInt(b, getter);
        UInt(b, setter);
        return Definition(kQVTestDefProperty, b, name);
    }
    uint32_t Event(uint32_t type, const std::string& name) {
        return Definition(kQVTestDefEvent, Index(type), name);
    }
    uint32_t Syntax(uint32_t variables,
                    const std::vector<std::pair<uint32_t, std::vector<uint32_t>>>& methods,
                    const std::string& name) {
        QVTestBytes b;
        UInt(b, variables);
        UInt(b, uint32_t(methods.size()));
        for (const auto& [handler, arguments] : methods) {
            UInt(b, handler);
            UInt(b, uint32_t(arguments.size()));
            for (uint32_t a : arguments)
                UInt(b, a);
        }
        return Definition(kQVTestDefSyntax, b, name);
    }
    uint32_t Group(const std::vector<uint32_t>& handlers, const std::string& name) {
        QVTestBytes b;
        UInt(b, uint32_t(handlers.size()));
        for (uint32_t h : handlers)
            UInt(b, h);
        return Definition(kQVTestDefGroup, b, name);
    }
    // Any kind code with any payload, kind 0 included.
    uint32_t RawDefinition(uint32_t kind, QVTestBytes payload, const std::string& name) {
        return Definition(kind, std::move(payload), name);
    }

    // Bytes appended to the bytecode outside any handler.
    uint32_t AppendBytecode(const QVTestBytes& code) {
        // The returned address is the start for a later HandlerAt, with the finish at that address
        // plus the code's size.
        uint32_t start = uint32_t(m_bytecode.size());
        m_bytecode.insert(m_bytecode.end(), code.begin(), code.end());
        return start;
    }
    uint32_t SourceFile(const std::string& name) {
        m_files.push_back(name);
        return uint32_t(m_files.size() - 1);
    }
    void Position(uint32_t address, uint32_t file, uint32_t line) {
        m_positions.push_back({address, file, line});
    }

    QVTestBytes Bytes() const {
        QVTestBytes out = {uint8_t(knobs.bad_magic ? 'Y' : 'X'), 'J',
                           uint8_t(knobs.version_3 ? 3 : 2), 0};
        QVTestBytes& o = out;
        UInt(o, m_kind);
        Text(o, m_name);
        UInt(o, uint32_t(m_dependencies.size()));
        for (const auto& [name, version] : m_dependencies) {
            Text(o, name);
            UInt(o, version);
        }
        UInt(o, uint32_t(m_values.size()));
        // Values follow each other without lengths; the tag of each one tells where it ends.
        for (const QVTestBytes& v : m_values)
            o.insert(o.end(), v.begin(), v.end());
        Variants(o, m_types);
        UInt(o, uint32_t(m_exports.size()));
        for (const auto& [name, index] : m_exports) {
            Text(o, name);
            UInt(o, index);
        }
        UInt(o, uint32_t(m_imports.size()));
        for (const Import_& i : m_imports) {
            UInt(o, i.dependency);
            UInt(o, i.kind);
            Text(o, i.name);
        }
        Variants(o, m_definitions);
        UInt(o, uint32_t(m_bytecode.size()));
        o.insert(o.end(), m_bytecode.begin(), m_bytecode.end());
        // Without names the section is still there with a count of 0, so the source files and
        // positions after it keep their place.
        UInt(o, knobs.no_names ? 0 : uint32_t(m_names.size()));
        if (!knobs.no_names)
            for (const std::string& n : m_names)
                Text(o, n);
        UInt(o, uint32_t(m_files.size()));
        for (const std::string& f : m_files)
            Text(o, f);
        UInt(o, uint32_t(m_positions.size()));
        for (const Position_& p : m_positions) {
            UInt(o, p.address);
            UInt(o, p.file);
            UInt(o, p.line);
        }
        // The cut comes last, so the counts before it still promise the whole content. A limit at
        // or above the full size changes nothing.
        if (knobs.truncate_to != 0 && knobs.truncate_to < out.size()) out.resize(knobs.truncate_to);
        return out;
    }

private:
    struct Variant {
        uint32_t kind;
        QVTestBytes payload;
    };
    struct Import_ {
        uint32_t dependency;
        uint32_t kind;
        std::string name;
    };
    struct Position_ {
        uint32_t address;
        uint32_t file;
        uint32_t line;
    };

    // Payloads are written unpadded and padded as the whole record is written, so only the
    // uints written through these two helpers see the knob.
    void UInt(QVTestBytes& out, uint32_t value) const {
        // One group above the shortest form leaves the value unchanged: 5 becomes 0x85 0x00 and
        // 300 becomes 0xAC 0x82 0x00.
        QVTestPutUInt(out, value, knobs.padded_varints ? QVTestUIntWidth(value) + 1 : 1);
    }
    void Text(QVTestBytes& out, const std::string& text) const {
        UInt(out, uint32_t(text.size()));
        out.insert(out.end(), text.begin(), text.end());
    }
    QVTestBytes Index(uint32_t value) const {
        QVTestBytes b;
        UInt(b, value);
        return b;
    }
    QVTestBytes Signature(const std::vector<QVTestParameter>& parameters, uint32_t result) const {
        QVTestBytes b;
        UInt(b, uint32_t(parameters.size()));
        for (const QVTestParameter& p : parameters) {
            UInt(b, p.mode);
            UInt(b, p.type);
        }
        UInt(b, result);
        // Names come after the result as a second counted list, apart from the modes and types, so
        // two parameters give 2, two mode and type pairs, the result, 2 and two names.
        UInt(b, uint32_t(parameters.size()));
        for (const QVTestParameter& p : parameters)
            Text(b, p.name);
        return b;
    }
    uint32_t Type(uint32_t kind, QVTestBytes payload) {
        m_types.push_back({kind, std::move(payload)});
        return uint32_t(m_types.size() - 1);
    }
    uint32_t Definition(uint32_t kind, QVTestBytes payload, const std::string& name) {
        m_definitions.push_back({kind, std::move(payload)});
        // Each definition adds exactly one name, even an empty one, so a name's index equals its
        // definition's index.
        m_names.push_back(name);
        return uint32_t(m_definitions.size() - 1);
    }
    void Variants(QVTestBytes& out, const std::vector<Variant>& variants) const {
        UInt(out, uint32_t(variants.size()));
        for (const Variant& v : variants) {
            UInt(out, v.kind);
            // No payload length is written, so a reader finds the next entry only by parsing this
            // one according to its kind. A raw payload of the wrong shape shifts all that follows.
            out.insert(out.end(), v.payload.begin(), v.payload.end());
        }
    }

    std::string m_name;
    uint32_t m_kind;
    std::vector<std::pair<std::string, uint32_t>> m_dependencies;
    std::vector<QVTestBytes> m_values;
    std::vector<Variant> m_types;
    std::vector<std::pair<std::string, uint32_t>> m_exports;
    std::vector<Import_> m_imports;
    std::vector<Variant> m_definitions;
    QVTestBytes m_bytecode;
    std::vector<std::string> m_names;
    std::vector<std::string> m_files;
    std::vector<Position_> m_positions;
};
