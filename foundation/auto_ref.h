// Owning references for C++ callers: a move-only holder of one reference to a foundation value,
// released when the holder goes. Code that creates a value into a holder cannot leak it on an
// early return; handing the reference on is an explicit Take().
#pragma once

#include <utility>

#include "foundation/value.h"

template <typename T>
class QVAutoRef {
public:
    QVAutoRef() = default;
    // Adopts one reference the caller owns.
    explicit QVAutoRef(T value) : m_value(value) {}
    QVAutoRef(const QVAutoRef&) = delete;
    QVAutoRef& operator=(const QVAutoRef&) = delete;
    QVAutoRef(QVAutoRef&& other) noexcept : m_value(other.Take()) {}
    QVAutoRef& operator=(QVAutoRef&& other) noexcept {
        if (this != &other) Reset(other.Take());
        return *this;
    }
    ~QVAutoRef() { Reset(); }

    // A new holder with a reference of its own to a value it does not own yet.
    static QVAutoRef Retained(T value) {
        return QVAutoRef(value == nullptr ? nullptr : QVValueRetain(value));
    }

    T Get() const { return m_value; }
    operator T() const { return m_value; }
    explicit operator bool() const { return m_value != nullptr; }

    // Releases what is held and adopts value.
    void Reset(T value = nullptr) {
        T old = m_value;
        m_value = value;
        if (old != nullptr) QVValueRelease(static_cast<QVValueRef>(old));
    }
    // Hands the reference to the caller; the holder is empty afterwards.
    [[nodiscard]] T Take() { return std::exchange(m_value, nullptr); }
    // Calls an "AndRelease" function with the value first: such a function takes the reference
    // over only when it succeeds, so the holder is empty afterwards only then, and otherwise
    // still releases the value in the end.
    template <typename F, typename... Args>
    [[nodiscard]] bool HandTo(F consume, Args&&... args) {
        if (!consume(m_value, std::forward<Args>(args)...)) return false;
        m_value = nullptr;
        return true;
    }
    // The slot for a creating function's out-parameter: whatever was held is released first.
    T& Out() {
        Reset();
        return m_value;
    }
    // The slot for an in-out parameter that may replace the value it is given (the list
    // appends): what is held stays.
    T& InOut() { return m_value; }

private:
    T m_value = nullptr;
};

using QVAutoValueRef = QVAutoRef<QVValueRef>;
using QVAutoStringRef = QVAutoRef<QVStringRef>;
using QVAutoNameRef = QVAutoRef<QVNameRef>;
using QVAutoNumberRef = QVAutoRef<QVNumberRef>;
using QVAutoDataRef = QVAutoRef<QVDataRef>;
using QVAutoArrayRef = QVAutoRef<QVArrayRef>;
using QVAutoListRef = QVAutoRef<QVListRef>;
using QVAutoProperListRef = QVAutoRef<QVProperListRef>;
using QVAutoSetRef = QVAutoRef<QVSetRef>;
using QVAutoErrorRef = QVAutoRef<QVErrorRef>;

// Runs a callable when the scope ends, unless dismissed: for state saved and restored by hand.
template <typename F>
class QVScopeExit {
public:
    explicit QVScopeExit(F action) : m_action(std::move(action)) {}
    QVScopeExit(const QVScopeExit&) = delete;
    QVScopeExit& operator=(const QVScopeExit&) = delete;
    ~QVScopeExit() {
        if (m_active) m_action();
    }
    void Dismiss() { m_active = false; }

private:
    F m_action;
    bool m_active = true;
};
