// A scriptable platform player that records every call as a line of text ("set 10 6 500",
// "get 5 9", "start 1", ...), answers the properties a test gives it and leaves the others
// untouched; and a factory installing it for the player controls a test opens.
#pragma once

#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "engine/platform/pixel_bitmap.h"
#include "engine/platform/platform_player.h"
#include "foundation/value.h"

// The maps work both ways: a test can fill them before the player is used, or read from them what
// SetProperty stored. GetProperty answers from the same maps, so a value set is also the value
// read back under a matching type.
class FakePlatformPlayer : public QVPlatformPlayer {
public:
    // The calls in order, shared with the test (it outlives the player).
    explicit FakePlatformPlayer(std::vector<std::string>& log) : log_(log) {}
    // Writes to the log directly and not through Log, so the hook does not run during destruction.
    ~FakePlatformPlayer() override { log_.push_back("destroyed"); }

    // What the fake answers: numbers by property id (times, 16-bit, 32-bit and booleans), the
    // rectangle of property 5, whether it lends frames.
    std::map<uint32_t, uint64_t> numbers;
    // Doubles are kept apart from numbers: a property stored as a double is not found when asked
    // for as an integer, nor the other way round.
    std::map<uint32_t, double> reals;
    QVRectangle movie_rect{0, 0, 0, 0};
    bool attach_answer = true;
    bool playing = false;
    bool lends_frames = false;
    std::vector<uint64_t> markers;
    // The colour of the frames lent when lends_frames is set.
    uint32_t frame_color = 0xFF00FF00u;
    // The pixels behind lent. Each successful lock refills them, so a bitmap from an earlier lock
    // does not keep its contents.
    std::vector<uint32_t> frame;
    QVImageBitmap lent{};
    // Run inside a call, after it is logged (a script deleting the player, say).
    std::function<void(const std::string&)> during;

    // There is no native view to offer, so the caller has to manage with the false result.
    bool GetNativeView(void*& r_view) override {
        Log("view");
        r_view = nullptr;
        return false;
    }
    bool AttachToWindow(void*) override {
        Log("attach");
        return attach_answer;
    }
    bool IsPlaying() override {
        Log("playing?");
        return playing;
    }
    // A rate of 0 counts as not playing. The state changes before the call is logged, so the hook
    // already sees the new one.
    void Start(double rate) override {
        playing = rate != 0.0;
        Log("start " + Number(rate));
    }
    void Stop() override {
        playing = false;
        Log("stop");
    }
    bool Step(int32_t frames) override {
        Log("step " + std::to_string(frames));
        return true;
    }
    bool LockBitmap(const QVPlatformPlayerSize& size, QVImageBitmap*& r_bitmap) override {
        Log("lock " + std::to_string(size.width) + "x" + std::to_string(size.height));
        // Cleared before the refusals below, so a failed lock never leaves an old pointer with the
        // caller.
        r_bitmap = nullptr;
        // Must come before the casts to size_t, which would turn a negative side into a huge
        // count.
        if (!lends_frames || size.width <= 0 || size.height <= 0) return false;
        // A frame of one colour at the size asked for.
        frame.assign(size_t(size.width) * size_t(size.height), frame_color);
        // The row length is in bytes, four to a pixel: a frame 3 wide has rows of 12. The bitmap
        // only points into frame, so the player owns both.
        lent = QVImageBitmap{uint32_t(size.width),
                             uint32_t(size.height),
                             uint32_t(size.width) * 4,
                             frame.data(),
                             false,
                             false,
                             false};
        r_bitmap = &lent;
        return true;
    }
    // Nothing is freed here; the frame stays until the next lock or the end of the player.
    void UnlockBitmap(QVImageBitmap*) override { Log("unlock"); }
    // The type decides how value is read, so it must match what the pointer refers to. The value
    // is stored before the line is logged, so the hook can look it up.
    void SetProperty(uint32_t property, uint32_t type, void* value) override {
        std::string text = "set " + std::to_string(property) + " " + std::to_string(type);
        switch (type) {
            case kQVPlatformPropertyTypeBool:
                numbers[property] = *static_cast<bool*>(value);
                text += " " + std::to_string(numbers[property]);
                break;
            case kQVPlatformPropertyTypeUInt16:
                numbers[property] = *static_cast<uint16_t*>(value);
                text += " " + std::to_string(numbers[property]);
                break;
            case kQVPlatformPropertyTypeTime:
                numbers[property] = *static_cast<uint64_t*>(value);
                text += " " + std::to_string(numbers[property]);
                break;
            case kQVPlatformPropertyTypeDouble:
                reals[property] = *static_cast<double*>(value);
                text += " " + Number(reals[property]);
                break;
            case kQVPlatformPropertyTypeMarkers: {
                auto list = static_cast<QVPlatformPlayerMarkers*>(value);
                // The times are copied, so a test can read them after the call. An empty list
                // clears the earlier markers and adds nothing to the line.
                markers.assign(list->times, list->times + list->count);
                for (uint64_t time : markers)
                    text += " " + std::to_string(time);
                break;
            }
            // Other types are logged by property and type alone, and nothing is stored.
            default:
                break;
        }
        Log(text);
    }
    // Without an answer r_value stays as the caller set it, so the caller's own default shows
    // through. The request is logged either way.
    void GetProperty(uint32_t property, uint32_t type, void* r_value) override {
        Log("get " + std::to_string(property) + " " + std::to_string(type));
        if (type == kQVPlatformPropertyTypeRectangle && property == 5) {
            *static_cast<QVRectangle*>(r_value) = movie_rect;
            return;
        }
        if (type == kQVPlatformPropertyTypeDouble) {
            auto found = reals.find(property);
            if (found != reals.end()) *static_cast<double*>(r_value) = found->second;
            return;
        }
        // Looks up with find, since operator[] would add a zero entry and turn an unanswered
        // property into one answered with 0.
        auto found = numbers.find(property);
        if (found == numbers.end()) return;
        switch (type) {
            case kQVPlatformPropertyTypeBool:
                *static_cast<bool*>(r_value) = found->second != 0;
                break;
            // Keeps the low 16 bits: 70000 is answered as 4464.
            case kQVPlatformPropertyTypeUInt16:
                *static_cast<uint16_t*>(r_value) = uint16_t(found->second);
                break;
            case kQVPlatformPropertyTypeUInt32:
            case kQVPlatformPropertyTypeMediaTypes:
                *static_cast<uint32_t*>(r_value) = uint32_t(found->second);
                break;
            case kQVPlatformPropertyTypeTime:
                *static_cast<uint64_t*>(r_value) = found->second;
                break;
            default:
                break;
        }
    }
    // Agrees with FindTrackWithId, which finds no track for any id.
    void CountTracks(uint32_t& r_count) override {
        Log("tracks");
        r_count = 0;
    }
    bool FindTrackWithId(uint32_t id, uint32_t&) override {
        Log("find track " + std::to_string(id));
        return false;
    }
    void SetTrackProperty(uint32_t index, uint32_t property, uint32_t, void*) override {
        Log("set track " + std::to_string(index) + " " + std::to_string(property));
    }
    // Leaves the value untouched, and unlike GetProperty logs no type.
    void GetTrackProperty(uint32_t index, uint32_t property, uint32_t, void*) override {
        Log("get track " + std::to_string(index) + " " + std::to_string(property));
    }

private:
    // Cuts the six decimals std::to_string writes: 1.5 goes from "1.500000" to "1.5", and 1 from
    // "1.000000" through "1." to "1". The point stops the loop, so 100 keeps its zeros.
    static std::string Number(double value) {
        std::string text = std::to_string(value);
        while (!text.empty() && text.back() == '0')
            text.pop_back();
        if (!text.empty() && text.back() == '.') text.pop_back();
        return text;
    }
    void Log(const std::string& text) {
        log_.push_back(text);
        // A hook that calls the player again is logged and run again in turn, so it must end that
        // recursion itself.
        if (during) during(text);
    }

    std::vector<std::string>& log_;
};

// Installed for its lifetime: each player made is a FakePlatformPlayer shaped by the set-up
// function, kept in made (not retained); failing makes none.
class FakePlatformPlayerFactory : public QVPlatformPlayerFactory {
public:
    FakePlatformPlayerFactory() { QVPlatformPlayerSetFactory(this); }
    // Clears the setting instead of restoring an earlier factory, so the lifetimes of two
    // factories must not overlap.
    ~FakePlatformPlayerFactory() override { QVPlatformPlayerSetFactory(nullptr); }

    QVPlatformPlayer* Create(bool dont_use_qt) override {
        // Logged before failing is looked at, so a refused request is seen as well.
        log.push_back(std::string("create ") + (dont_use_qt ? "1" : "0"));
        if (failing) return nullptr;
        auto player = new FakePlatformPlayer(log);
        // Runs before the player is handed out, so its answers are in place for the first call.
        if (setup) setup(*player);
        made.push_back(player);
        return player;
    }

    // Players keep a reference to this log and write to it even when destroyed, so the factory
    // must outlive them.
    std::vector<std::string> log;
    std::vector<FakePlatformPlayer*> made;
    std::function<void(FakePlatformPlayer&)> setup;
    bool failing = false;
};
