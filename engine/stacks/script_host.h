// The stacks' part of the engine's script host: what needs a stack's own class.
#pragma once

#include "engine/objects/script_host.h"

class QVStackScriptHost : public QVModelScriptHost {
public:
    [[nodiscard]] bool RunModal(QVObject* stack, QVObject* parent, bool as_sheet) override;
};
