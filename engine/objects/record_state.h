// What one read or one write of stack-file records keeps while it runs. Each stack file, pickle
// or template read or written has its own, passed down the record calls, so a read nested in
// another (a pickle inside a stack) leaves the outer one's untouched.
#pragma once

#include <cstdint>

#include "engine/objects/font_table.h"

class QVObject;

struct QVStackReadState {
    QVStackReadState() = default;
    QVStackReadState(const QVStackReadState&) = delete;
    QVStackReadState& operator=(const QVStackReadState&) = delete;

    // The file's character-set byte said its native text is in the Mac set.
    bool translate_from_mac = false;
    // A behaviour reference was read and is not resolved yet.
    bool behaviors_need_resolving = false;
    // A stack record's font-table index, left for the stack reader, which applies it after the
    // stack's font table.
    uint16_t stack_font_index = 0;
    // How deep the group being read lies; outside data nests no deeper than the readers allow.
    uint32_t group_depth = 0;
    // The groups the last stack body read holds among its controls: with none, no walk of its
    // controls looks for groups to mark shared.
    uint32_t groups_read = 0;
    QVFontTable fonts;
};

struct QVStackWriteState {
    QVStackWriteState() = default;
    QVStackWriteState(const QVStackWriteState&) = delete;
    QVStackWriteState& operator=(const QVStackWriteState&) = delete;

    // What a group adds to its controls' left and top while it writes them.
    int16_t offset_x = 0;
    int16_t offset_y = 0;
    // The stack whose table the fonts already hold, built in the walk that found the file's
    // version; its record uses it instead of building it again. None otherwise.
    const QVObject* fonts_built_for = nullptr;
    QVFontTable fonts;
};
