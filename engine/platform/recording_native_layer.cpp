/*
 * Carries out each operation by copying its argument into the public fields, where it has one to
 * keep, and then appending an entry to the shared log through Note.
 */
#include "engine/platform/recording_native_layer.h"

namespace {

// A blank parts the word from its numbers, so splitting the log at blanks gives a rectangle
// operation two pieces.
std::string Describe(const char* word, const QVRectangle& rectangle) {
    return std::string(word) + " " + std::to_string(rectangle.x) + "," +
           std::to_string(rectangle.y) + "," + std::to_string(rectangle.width) + "," +
           std::to_string(rectangle.height);
}

}  // namespace

void QVRecordingNativeLayer::Note(const std::string& word) {
    if (!log.empty()) log += ' ';
    log += word;
}

void QVRecordingNativeLayer::DoAttach() {
    attached = true;
    Note("attach");
}

void QVRecordingNativeLayer::DoDetach() {
    attached = false;
    Note("detach");
}

// The context is ignored.
void QVRecordingNativeLayer::DoPaint(QVGContext*) {
    Note("paint");
}

void QVRecordingNativeLayer::DoSetVisible(bool show) {
    shown = show;
    Note(show ? "show" : "hide");
}

void QVRecordingNativeLayer::DoSetGeometry(const QVRectangle& rectangle) {
    geometry = rectangle;
    Note(Describe("geometry", rectangle));
}

void QVRecordingNativeLayer::DoSetViewportGeometry(const QVRectangle& rectangle) {
    viewport = rectangle;
    Note(Describe("viewport", rectangle));
}

void QVRecordingNativeLayer::DoRelayer() {
    Note("relayer");
}
