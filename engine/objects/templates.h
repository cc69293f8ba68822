// The template objects: one per kind, which the creating commands copy to make new objects of
// that kind. Engine open makes them and engine close deletes them; a kind whose class does not
// exist yet, or whose template could not be made, has none.
#pragma once

#include <cstdint>

class QVObject;

enum QVTemplateKind : uint32_t {
    kQVTemplateStack,
    kQVTemplateAudioClip,
    kQVTemplateVideoClip,
    kQVTemplateGroup,
    kQVTemplateCard,
    kQVTemplateButton,
    kQVTemplateGraphic,
    kQVTemplateEPS,
    kQVTemplateScrollbar,
    kQVTemplatePlayer,
    kQVTemplateImage,
    kQVTemplateField,
    kQVTemplateCount,
};

extern "C" {

extern QVObject* gQVTemplates[kQVTemplateCount];
// Replaces the template of a kind by a freshly made one (none when memory runs out); engine open
// installs it, since only the engine knows every class. Null until then.
extern void (*gQVTemplateRemake)(QVTemplateKind kind);

}  // extern "C"

inline QVObject* QVTemplateGet(QVTemplateKind kind) {
    return gQVTemplates[kind];
}
