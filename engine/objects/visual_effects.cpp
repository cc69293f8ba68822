#include "engine/objects/visual_effects.h"

#include <new>

#include "engine/script/navigation_calls.h"
#include "foundation/string.h"

QVVisualEffect::~QVVisualEffect() {
    QVValueRelease(name);
    QVValueRelease(sound);
    while (params != nullptr) {
        Param* following = params->next;
        QVValueRelease(params->key);
        QVValueRelease(params->value);
        delete params;
        params = following;
    }
}

extern "C" {

QVVisualEffect* gQVVisualEffects = nullptr;
QVRectangle gQVVisualEffectRect = {0, 0, 0, 0};
bool (*gQVVisualEffectsPlayer)(QVObject* stack, QVRectangle area) = nullptr;

bool QVVisualEffectsQueue(const QVVisualEffectArgs& args) {
    auto effect = new (std::nothrow) QVVisualEffect;
    if (effect == nullptr) return false;
    effect->name = static_cast<QVStringRef>(QVValueRetain(args.name));
    if (args.sound != nullptr && QVStringGetLength(args.sound) != 0)
        effect->sound = static_cast<QVStringRef>(QVValueRetain(args.sound));
    for (uint32_t i = 0; i < args.param_count; ++i) {
        auto param = new (std::nothrow) QVVisualEffect::Param{effect->params, nullptr, nullptr};
        if (param == nullptr) {
            delete effect;
            return false;
        }
        param->key = static_cast<QVStringRef>(QVValueRetain(args.params[i].key));
        param->value = static_cast<QVStringRef>(QVValueRetain(args.params[i].value));
        effect->params = param;
    }
    effect->effect = args.effect;
    effect->direction = args.direction;
    effect->speed = args.speed;
    effect->image = args.image;
    QVVisualEffect** tail = &gQVVisualEffects;
    while (*tail != nullptr)
        tail = &(*tail)->next;
    *tail = effect;
    return true;
}

bool QVVisualEffectsPending(void) {
    return gQVVisualEffects != nullptr;
}

uint32_t QVVisualEffectsCount(void) {
    uint32_t count = 0;
    for (QVVisualEffect* effect = gQVVisualEffects; effect != nullptr; effect = effect->next)
        count += 1;
    return count;
}

void QVVisualEffectsClear(void) {
    while (gQVVisualEffects != nullptr) {
        QVVisualEffect* next = gQVVisualEffects->next;
        delete gQVVisualEffects;
        gQVVisualEffects = next;
    }
}

bool QVVisualEffectsPlay(QVObject* stack, QVRectangle area) {
    bool played = true;
    if (stack != nullptr && gQVVisualEffectsPlayer != nullptr && gQVVisualEffects != nullptr)
        played = gQVVisualEffectsPlayer(stack, area);
    QVVisualEffectsClear();
    return played;
}

}  // extern "C"
