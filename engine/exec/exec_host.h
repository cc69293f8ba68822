// The execution layer's part of the script host: handler calls and the global property table.
// The object model's host derives from it and answers the rest.
#pragma once

#include "engine/script/script_host.h"

class QVExecScriptHost : public QVScriptHost {
public:
    QVHandler* FindHandler(QVExecContext& context, QVNameRef name, bool is_function) final;
    void SendMessage(QVExecContext& context, QVHandler* handler, QVParameter* parameters,
                     QVNameRef name, uint16_t line, uint16_t column, bool use_providers,
                     bool is_function) final;
    [[nodiscard]] bool ProviderAnswers(QVNameRef name) final;
    const QVPropertyEntry* LookupGlobalProperty(uint32_t property_id, bool effective,
                                                bool indexed) final;
    [[nodiscard]] bool EvalModifiedFunction(QVExecContext& context, uint16_t function_id,
                                            uint32_t code, QVExecValue& r_value) final;

protected:
    ~QVExecScriptHost() = default;
};
