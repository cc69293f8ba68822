// The rules between the engine's drag actions and the system's drop effects.
#include "engine/platform/drag_drop.h"

#include <gtest/gtest.h>

namespace {

enum : uint32_t { kNone = 0, kMove = 1, kCopy = 2, kLink = 4 };
constexpr uint32_t kAllowMove = 0x1, kAllowCopy = 0x2, kAllowLink = 0x4;

TEST(DragDropRulesTest, AllowedActionsAndPerformedEffects) {
    const struct {
        uint32_t allowed;
        uint32_t effects;
    } allowed[] = {
        {0, kQVDropEffectNone},
        {kAllowMove, kQVDropEffectMove},
        {kAllowCopy, kQVDropEffectCopy},
        {kAllowLink, kQVDropEffectLink},
        {kAllowMove | kAllowCopy, kQVDropEffectMove | kQVDropEffectCopy},
        {kAllowMove | kAllowCopy | kAllowLink,
         kQVDropEffectMove | kQVDropEffectCopy | kQVDropEffectLink},
    };
    for (const auto& c : allowed)
        EXPECT_EQ(QVDragActionsToEffects(c.allowed), c.effects) << c.allowed;

    // What the target performed: move, else copy, else link, else none.
    const struct {
        uint32_t effect;
        uint32_t action;
    } performed[] = {
        {kQVDropEffectNone, kNone},
        {kQVDropEffectCopy, kCopy},
        {kQVDropEffectMove, kMove},
        {kQVDropEffectLink, kLink},
        {kQVDropEffectMove | kQVDropEffectCopy, kMove},
        {kQVDropEffectCopy | kQVDropEffectLink, kCopy},
        {0x80000000, kNone},
    };
    for (const auto& c : performed)
        EXPECT_EQ(QVDragEffectToAction(c.effect), c.action) << c.effect;
}

TEST(DragDropRulesTest, TheEffectsAnEngineWindowAnswers) {
    const uint32_t all = kQVDropEffectMove | kQVDropEffectCopy | kQVDropEffectLink;
    const struct {
        uint32_t action;
        uint32_t allowed;
        uint32_t over;
        uint32_t drop;
    } cases[] = {
        {kNone, all, kQVDropEffectNone, kQVDropEffectNone},
        {kMove, all, kQVDropEffectMove, kQVDropEffectMove},
        // A script asks for a move the source does not allow: the cursor shows a copy.
        {kMove, kQVDropEffectCopy, kQVDropEffectCopy, kQVDropEffectMove},
        {kCopy, kQVDropEffectMove, kQVDropEffectCopy, kQVDropEffectCopy},
        {kLink, all, kQVDropEffectLink, kQVDropEffectLink},
        {kLink, kQVDropEffectCopy, kQVDropEffectCopy, kQVDropEffectLink},
        // An action the engine does not know leaves the effect as it came.
        {3, all, 0x77, 0x77},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(QVDragOverEffect(c.action, c.allowed, 0x77), c.over) << c.action;
        EXPECT_EQ(QVDragDropEffect(c.action, 0x77), c.drop) << c.action;
    }
}

TEST(DragDropRulesTest, KeyStatesGiveTheModifiers) {
    const struct {
        uint32_t key_state;
        uint32_t modifiers;
    } cases[] = {
        {0, 0},
        {kQVDragKeyShift, 1},
        {kQVDragKeyControl, 2},
        {kQVDragKeyAlt, 4},
        {kQVDragKeyShift | kQVDragKeyControl | kQVDragKeyAlt, 7},
        // The mouse buttons count for nothing.
        {0x1 | 0x2 | 0x10, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(QVDragKeyStateToModifiers(c.key_state), c.modifiers) << c.key_state;
}

}  // namespace
