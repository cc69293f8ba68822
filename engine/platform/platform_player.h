// The platform player: what plays a movie or a sound for a player control. The control owns one
// through a reference and drives it by seventeen operations and numbered properties, each
// passed with a value type code and a pointer to the value. No operation raises an error:
// failures show as false results, outputs left untouched or, after an open, property 2.
#pragma once

#include <cstdint>

#include "engine/platform/geometry.h"

struct QVImageBitmap;

// The layouts the value pointer of a property access addresses.
enum QVPlatformPropertyType : uint32_t {
    kQVPlatformPropertyTypeBool = 1,          // one byte
    kQVPlatformPropertyTypeUInt16 = 2,        //
    kQVPlatformPropertyTypeUInt32 = 4,        //
    kQVPlatformPropertyTypeTime = 6,          // unsigned 64-bit, in the movie's units
    kQVPlatformPropertyTypeDouble = 8,        //
    kQVPlatformPropertyTypeRectangle = 9,     // QVRectangle
    kQVPlatformPropertyTypeStringOut = 11,    // a QVStringRef handed back retained
    kQVPlatformPropertyTypeStringIn = 12,     // a QVStringRef the implementation retains to keep
    kQVPlatformPropertyTypeMediaTypes = 20,   // unsigned 32-bit set of kQVPlatformMedia bits
    kQVPlatformPropertyTypeConstraints = 21,  // QVPlatformPlayerConstraints
    kQVPlatformPropertyTypeMarkers = 24,      // QVPlatformPlayerMarkers, copied by the callee
};

enum QVPlatformPlayerProperty : uint32_t {
    kQVPlatformPlayerPropertyURL = 0,
    kQVPlatformPlayerPropertyFilename = 1,
    kQVPlatformPlayerPropertyLoadError = 2,
    kQVPlatformPlayerPropertyOffscreen = 3,
    kQVPlatformPlayerPropertyMovieRect = 5,
    kQVPlatformPlayerPropertyMediaTypes = 7,
    kQVPlatformPlayerPropertyDuration = 8,
    kQVPlatformPlayerPropertyTimeScale = 9,
    kQVPlatformPlayerPropertyCurrentTime = 10,
    kQVPlatformPlayerPropertyStartTime = 11,
    kQVPlatformPlayerPropertyFinishTime = 12,
    kQVPlatformPlayerPropertyPlayRate = 13,
    kQVPlatformPlayerPropertyVolume = 14,
    kQVPlatformPlayerPropertyMarkers = 15,
    kQVPlatformPlayerPropertyLoadedTime = 16,
    kQVPlatformPlayerPropertyLeftBalance = 17,
    kQVPlatformPlayerPropertyRightBalance = 18,
    kQVPlatformPlayerPropertyPan = 19,
    kQVPlatformPlayerPropertyShowSelection = 20,
    kQVPlatformPlayerPropertyPlaySelection = 21,
    kQVPlatformPlayerPropertyLoop = 22,
    kQVPlatformPlayerPropertyMirrored = 23,
    kQVPlatformPlayerPropertyQTVRNode = 25,
    kQVPlatformPlayerPropertyQTVRPan = 26,
    kQVPlatformPlayerPropertyQTVRTilt = 27,
    kQVPlatformPlayerPropertyQTVRZoom = 28,
    kQVPlatformPlayerPropertyQTVRConstraints = 29,
};

enum QVPlatformPlayerTrackProperty : uint32_t {
    kQVPlatformPlayerTrackPropertyId = 0,        // code 4
    kQVPlatformPlayerTrackPropertyName = 1,      // code 11
    kQVPlatformPlayerTrackPropertyOffset = 2,    // code 4
    kQVPlatformPlayerTrackPropertyDuration = 3,  // code 4
    kQVPlatformPlayerTrackPropertyEnabled = 4,   // code 1
};

// The media-type bits of property 7; sprite and flash share bit 4.
enum : uint32_t {
    kQVPlatformMediaVideo = 1u << 0,
    kQVPlatformMediaAudio = 1u << 1,
    kQVPlatformMediaText = 1u << 2,
    kQVPlatformMediaQTVR = 1u << 3,
    kQVPlatformMediaSprite = 1u << 4,
    kQVPlatformMediaFlash = 1u << 4,
};

// Three (minimum, maximum) pairs: pan, tilt and zoom.
struct QVPlatformPlayerConstraints {
    float x_min, x_max;
    float y_min, y_max;
    float z_min, z_max;
};

struct QVPlatformPlayerMarkers {
    uint64_t* times;
    uint32_t count;
};

// A frame's size in device pixels, for the lock-bitmap operation.
struct QVPlatformPlayerSize {
    int32_t width;
    int32_t height;
};

class QVPlatformPlayer {
public:
    QVPlatformPlayer() = default;
    QVPlatformPlayer(const QVPlatformPlayer&) = delete;
    QVPlatformPlayer& operator=(const QVPlatformPlayer&) = delete;

    void Retain() { references_ += 1; }
    // The release that reaches exactly 0 destroys the player.
    void Release() {
        if (--references_ == 0) delete this;
    }
    int32_t GetRetainCount() const { return references_; }
    // The view the player shows its video in; none whenever the operation answers false,
    // whatever it left in its slot.
    void* GetNativeView() {
        void* view = nullptr;
        return GetNativeView(view) ? view : nullptr;
    }

    // The operations in their slot order; slot 0 is the destructor.
    virtual ~QVPlatformPlayer() = default;
    [[nodiscard]] virtual bool GetNativeView(void*& r_view) = 0;
    // Makes the picture a child of the stack window with that native handle; false ends the
    // opening.
    [[nodiscard]] virtual bool AttachToWindow(void* window) = 0;
    [[nodiscard]] virtual bool IsPlaying() = 0;
    virtual void Start(double rate) = 0;
    // Pauses, keeping the position.
    virtual void Stop() = 0;
    [[nodiscard]] virtual bool Step(int32_t frames) = 0;
    // The current frame at the size; false when the player has none to lend.
    [[nodiscard]] virtual bool LockBitmap(const QVPlatformPlayerSize& size,
                                          QVImageBitmap*& r_bitmap) = 0;
    virtual void UnlockBitmap(QVImageBitmap* bitmap) = 0;
    virtual void SetProperty(uint32_t property, uint32_t type, void* value) = 0;
    // The caller clears the output first: what is not answered reads as 0 or false.
    virtual void GetProperty(uint32_t property, uint32_t type, void* r_value) = 0;
    // Always writes the count.
    virtual void CountTracks(uint32_t& r_count) = 0;
    [[nodiscard]] virtual bool FindTrackWithId(uint32_t id, uint32_t& r_index) = 0;
    virtual void SetTrackProperty(uint32_t index, uint32_t property, uint32_t type,
                                  void* value) = 0;
    virtual void GetTrackProperty(uint32_t index, uint32_t property, uint32_t type,
                                  void* r_value) = 0;
    // Never called by the player control.
    virtual void Reserved1() {}
    virtual void Reserved2() {}

private:
    int32_t references_ = 1;
};

// What makes platform players: the platform's own, or one a test installs.
class QVPlatformPlayerFactory {
public:
    virtual ~QVPlatformPlayerFactory() = default;
    // A new player holding one reference, none when the platform cannot make one.
    virtual QVPlatformPlayer* Create(bool dont_use_qt) = 0;
};

// The factory in use; none restores the platform's own. The caller keeps ownership.
void QVPlatformPlayerSetFactory(QVPlatformPlayerFactory* factory);

// What platform players report to the engine, on the engine thread: the media layer installs
// the client that finds the player control of a platform player. The base answers as a
// platform without an engine.
class QVPlayerClient {
public:
    constexpr QVPlayerClient() = default;
    virtual ~QVPlayerClient() = default;
    virtual void MarkerChanged(QVPlatformPlayer* player, uint64_t time);
    virtual void CurrentTimeChanged(QVPlatformPlayer* player);
    virtual void Finished(QVPlatformPlayer* player);
    virtual void FrameChanged(QVPlatformPlayer* player);
    virtual void RateChanged(QVPlatformPlayer* player);
    virtual void DesktopChanged();
    virtual void SystemAppearanceChanged();
};

extern "C" {

// The reports of platform players, passed to the installed client.
void QVPlatformCallbackSendPlayerMarkerChanged(QVPlatformPlayer* player, uint64_t time);
void QVPlatformCallbackSendPlayerCurrentTimeChanged(QVPlatformPlayer* player);
void QVPlatformCallbackSendPlayerFinished(QVPlatformPlayer* player);
void QVPlatformCallbackSendPlayerFrameChanged(QVPlatformPlayer* player);
void QVPlatformCallbackSendPlayerRateChanged(QVPlatformPlayer* player);
void QVPlatformCallbackSendDesktopChanged(void);
void QVPlatformCallbackSendSystemAppearanceChanged(void);

// A new platform player holding one reference in r_player, none when it cannot be made (as
// where the platform has no player); the flag is the control's dontUseQT setting.
void QVPlatformCreatePlayer(bool dont_use_qt, QVPlatformPlayer*& r_player);
QVPlatformPlayer* QVPlatformPlayerCreate(bool dont_use_qt, QVPlatformPlayer*& r_player);

}  // extern "C"
