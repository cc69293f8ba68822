// The object model's engine globals. Objects held across events are held through handles.
#pragma once

#include <cstdint>

#include "engine/platform/display.h"
#include "engine/script/object_handle.h"

class QVDisplay;
class QVObject;

extern "C" {

// The root dispatcher from engine open to engine close (which deletes it).
extern QVObject* gQVDispatcher;
// The display: the platform-neutral one unless a windowing display is installed.
extern QVDisplay* gQVDisplay;
// The stack objects without a live owner belong to, the one it falls back to, and the
// frontmost open stack.
extern QVObjectHandle* gQVDefaultStack;
extern QVObjectHandle* gQVPersistentDefaultStack;
extern QVObjectHandle* gQVTopStack;
// The object that the last error happened in.
extern QVObjectHandle* gQVErrorObject;
// The image whose pixels the paint tools edit, none when none is.
extern QVObjectHandle* gQVEditedImage;
// The control under the pointer.
extern QVObjectHandle* gQVHoverControl;
// The field holding the text the last find found.
extern QVObjectHandle* gQVFoundField;
// The object a drag started from and the one it is over.
extern QVObjectHandle* gQVDragSource;
extern QVObjectHandle* gQVDropTarget;
// The object whose pop-up menu is open, and the owner the dispatcher recorded for it.
extern QVObjectHandle* gQVOpenMenuObject;
extern QVObjectHandle* gQVPopupMenuOwner;
// The groups the menubar and defaultMenubar properties name.
extern QVObjectHandle* gQVMenubar;
extern QVObjectHandle* gQVDefaultMenubar;
extern bool gQVLockMessages;
// The audio clip now playing, and the object to be told "playStopped" when it ends.
extern QVObjectHandle* gQVCurrentAudioClip;
extern QVObjectHandle* gQVPlayStoppedObject;
// Setting a control's layer may move it into or out of a group.
extern bool gQVRelayerGroupedControls;
// The look and feel: 1 "Appearance Manager", 2 "Motif", 4 "Macintosh", 5 "Windows 95".
extern uint32_t gQVLookAndFeel;
// Whether stacks that leave it to the engine show invisible objects.
extern bool gQVShowInvisibles;
// The tool chosen (1 browse, 10 help, 16 pointer, ...).
extern uint32_t gQVCurrentTool;
// Some object that tracks changes was changed since the flag was cleared.
extern bool gQVEngineChanged;

// The integer primitives swap between the host's order and the streams' big-endian order; off
// after the defaults reset, on from engine open. Readers of little-endian data invert it around
// their reads.
extern bool gQVSwapBytes;

// Every global back to its default, releasing the handles a previous run left.
void QVObjectGlobalsReset(void);

// The current card of the default stack; none without one.
QVObject* QVDefaultStackCurrentCard(void);

}  // extern "C"

// The message target: an object and the card meant.
extern QVObjectPartRef gQVTarget;

// Releases the handle the variable holds and clears it.
void QVObjectHandleClear(QVObjectHandle*& x_handle);
// Clears the variable when it holds the object's handle, or a handle whose object is gone.
void QVObjectHandleClearIfGoneOrObject(QVObjectHandle*& x_handle, QVObject* object);
