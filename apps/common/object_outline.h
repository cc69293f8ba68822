// The object outline: a text that builds stacks, cards and controls for the developer programs.
// Each declaration line begins with "%" once per level of depth, then a kind word (stack,
// card, group, button, field) or "place", a blank, a name in double quotes and attribute words;
// every other line belongs to the script of the object declared last.
#pragma once

#include <string>

#include "foundation/value.h"

class QVObject;

// Builds the objects of the outline text into the engine's dispatcher. Each control is placed
// (on its card or in its group, with a new id) once its script is read, and is sent its "new"
// messages then. False with the number of the offending line and what is wrong with it.
bool BuildObjectOutline(const std::u16string& text, int& r_line, std::string& r_error);

// The object of a path of names from a main stack down, joined by "/" ("Main/One/Plain/Go"):
// a stack's substack or card, a card's control, a group's child. None when a name is missing.
QVObject* FindOutlineObject(const std::string& path);

// Calls the function with the long id of every object of the dispatcher's stacks in outline
// order: each main stack, its cards, its controls (a group followed by its children), then its
// substacks the same way. False when a long id cannot be made.
bool ForEachOutlineLongId(void (*print)(QVStringRef line));
