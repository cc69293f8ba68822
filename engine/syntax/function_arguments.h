// The trailing arguments of the functions that evaluate their own parameters: values passed on
// as they are, or containers the function stores into.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/script/container.h"
#include "foundation/auto_ref.h"

class QVExecContext;
class QVParameter;

// The values of the parameters from the first on, held until the list goes; the usual few
// stay on the stack.
class QVArgumentValues {
public:
    QVArgumentValues() = default;
    QVArgumentValues(const QVArgumentValues&) = delete;
    QVArgumentValues& operator=(const QVArgumentValues&) = delete;
    ~QVArgumentValues();
    // False, with the code raised, when one does not evaluate (out of memory for their list).
    [[nodiscard]] bool Eval(QVExecContext& context, QVParameter* first, uint32_t code);
    QVValueRef* Get() { return values_; }
    uint32_t GetCount() const { return evaluated_; }

private:
    QVValueRef few_[8];
    QVValueRef* values_ = few_;
    uint32_t evaluated_ = 0;
};

// The containers the parameters from the first on name; false, with the code raised, when one
// names none.
[[nodiscard]] bool QVEvalArgumentContainers(
    QVExecContext& context, QVParameter* first, uint32_t code,
    std::vector<std::unique_ptr<QVContainer>>& r_containers);
