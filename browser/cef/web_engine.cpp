/*
 * Builds tagged process message values: each function starts from a default kNull value, then sets
 * the type and the one field belonging to it, leaving the others at their defaults, so readers
 * must check the type first.
 */
#include "browser/cef/web_engine.h"

QVWebEngineValue QVWebEngineValue::Bool(bool value) {
    QVWebEngineValue made;
    made.type = Type::kBool;
    made.bool_value = value;
    return made;
}

QVWebEngineValue QVWebEngineValue::Int(int32_t value) {
    QVWebEngineValue made;
    made.type = Type::kInt;
    made.int_value = value;
    return made;
}

QVWebEngineValue QVWebEngineValue::Double(double value) {
    QVWebEngineValue made;
    made.type = Type::kDouble;
    made.double_value = value;
    return made;
}

QVWebEngineValue QVWebEngineValue::String(std::string value) {
    QVWebEngineValue made;
    made.type = Type::kString;
    made.string_value = std::move(value);
    return made;
}

QVWebEngineValue QVWebEngineValue::List(std::vector<QVWebEngineValue> items) {
    QVWebEngineValue made;
    made.type = Type::kList;
    // The list arrives by value and is moved in, so a caller's temporary is not copied.
    made.list = std::move(items);
    return made;
}
