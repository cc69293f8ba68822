// The instruction encoding of compiled handlers: a lead byte (opcode in the low four bits, the
// operand count in the high four, 15 meaning a count byte follows holding the count less 15),
// then each operand as an unsigned varint. Jump offsets are zig-zag coded from the jump's own
// lead byte.
#pragma once

#include <cstdint>

enum : uint32_t {
    kQVScriptBytecodeOpJump = 0,
    kQVScriptBytecodeOpJumpIfFalse = 1,
    kQVScriptBytecodeOpJumpIfTrue = 2,
    kQVScriptBytecodeOpAssignConstant = 3,
    kQVScriptBytecodeOpAssign = 4,
    kQVScriptBytecodeOpReturn = 5,
    kQVScriptBytecodeOpInvoke = 6,
    kQVScriptBytecodeOpInvokeIndirect = 7,
    kQVScriptBytecodeOpFetch = 8,
    kQVScriptBytecodeOpStore = 9,
    kQVScriptBytecodeOpAssignList = 10,
    kQVScriptBytecodeOpAssignArray = 11,
    kQVScriptBytecodeOpReset = 12,
    kQVScriptOpcodeCount = 13,
};

// The interpreter's operand buffer; the count byte could state up to 270.
constexpr uint32_t kQVScriptMaxOperands = 256;

struct QVScriptInstruction {
    uint32_t address;
    uint32_t opcode;
    uint32_t count;
    uint32_t operands[kQVScriptMaxOperands];
};

inline int64_t QVScriptDecodeJumpOffset(uint32_t operand) {
    return (operand & 1) == 0 ? int64_t(operand / 2) : -int64_t((operand - 1) / 2);
}

// Decodes instructions one after another within [start, finish), refusing any read past
// finish, an opcode above 12, more operands than the buffer holds and an operand wider than
// 32 bits.
class QVScriptInstructionReader {
public:
    QVScriptInstructionReader(const uint8_t* code, uint32_t start, uint32_t finish)
        : m_code(code), m_offset(start), m_finish(finish) {}

    bool AtEnd() const { return m_offset >= m_finish; }
    uint32_t Offset() const { return m_offset; }

    [[nodiscard]] bool Next(QVScriptInstruction& r_instruction) {
        r_instruction.address = m_offset;
        uint8_t lead;
        if (!Byte(lead)) return false;
        r_instruction.opcode = lead & 0x0F;
        uint32_t count = lead >> 4;
        if (count == 15) {
            uint8_t more;
            if (!Byte(more)) return false;
            count = 15 + uint32_t(more);
        }
        if (r_instruction.opcode >= kQVScriptOpcodeCount || count > kQVScriptMaxOperands)
            return false;
        r_instruction.count = count;
        for (uint32_t i = 0; i < count; ++i)
            if (!Operand(r_instruction.operands[i])) return false;
        return true;
    }

private:
    bool Byte(uint8_t& r_byte) {
        if (m_offset >= m_finish) return false;
        r_byte = m_code[m_offset++];
        return true;
    }

    // Redundant groups are allowed (jumps are written with at least two bytes); bits beyond
    // 32 are not.
    bool Operand(uint32_t& r_value) {
        uint64_t value = 0;
        uint32_t shift = 0;
        for (;;) {
            uint8_t byte;
            if (!Byte(byte)) return false;
            uint64_t group = byte & 0x7F;
            if (group != 0) {
                if (shift >= 32 || (group << shift) > UINT32_MAX) return false;
                value |= group << shift;
            }
            if ((byte & 0x80) == 0) break;
            if (shift < 64) shift += 7;
        }
        r_value = uint32_t(value);
        return true;
    }

    const uint8_t* m_code;
    uint32_t m_offset;
    uint32_t m_finish;
};
