// Every foundation test runs between QVInitialize and QVFinalize.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <new>
#include <utility>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

#include "foundation/auto_ref.h"
#include "foundation/foundation.h"
#include "foundation/memory_testing.h"

// With ZQ_TEST_FAIL_ALLOCATION=N in the environment the Nth allocation of every test after
// start-up fails ("N+": that one and every later one), for scripts/check-out-of-memory: the
// test's own checks may fail then, but nothing may crash, leak or trip a sanitizer. A test that
// reached the failing allocation says so on the standard error.
class FoundationTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(QVInitialize());
        ArmAllocationFailure();
    }
    void TearDown() override {
        bool armed = DisarmAllocationFailure();
        QVErrorReset();
        QVFinalize();
        if (armed) CheckForLeaks();
    }

    // Whether an armed failing allocation has happened: the rest of a long table then runs as
    // the plain test runs it, so a table of thousands of cases may stop there.
    bool FailingAllocationPassed() const {
        return failing_allocation_ != 0 && QVMemoryAllocationCount() >= failing_allocation_;
    }

private:
    void ArmAllocationFailure() {
        const char* setting = std::getenv("ZQ_TEST_FAIL_ALLOCATION");
        if (setting == nullptr) return;
        char* end = nullptr;
        failing_allocation_ = std::strtoull(setting, &end, 10);
        QVMemoryFailAllocation(failing_allocation_, *end == '+');
    }
    bool DisarmAllocationFailure() {
        if (failing_allocation_ == 0) return false;
        if (QVMemoryAllocationCount() >= failing_allocation_)
            std::fputs("zq: the failing allocation was reached\n", stderr);
        QVMemoryFailAllocation(0, false);
        failing_allocation_ = 0;
        return true;
    }
    // Once the foundation has shut down, whatever this test leaked is unreachable: a leak ends
    // the program here, so that it is laid at this test's door.
    static void CheckForLeaks() {
#if defined(__SANITIZE_ADDRESS__)
        if (__lsan_do_recoverable_leak_check() != 0) std::_Exit(99);
#endif
    }

    uint64_t failing_allocation_ = 0;
};

// What a fixture could not make because memory ran out ends the test as failed, with its
// tear-down, instead of letting it go on with nothing.
template <typename T>
T* Made(T* made) {
    if (made == nullptr) throw std::bad_alloc();
    return made;
}
inline void Made(bool made) {
    if (!made) throw std::bad_alloc();
}

// A helper that reads a value fails the test softly when it was given none, because memory ran
// out making it.
inline bool Missing(const void* value) {
    if (value != nullptr) return false;
    ADD_FAILURE() << "no value: memory ran out making it";
    return true;
}

// QVNAME and QVSTR of a literal, for a test that cannot go on without them.
inline QVNameRef MadeName(const char* literal) {
    return Made(QVNAME(literal));
}
inline QVStringRef MadeString(const char* literal) {
    return Made(QVSTR(literal));
}

// QVNAME of the literal; when memory runs out the test fails and goes on with the empty name.
inline QVNameRef Name(const char* literal) {
    QVNameRef name = QVNAME(literal);
    if (name != nullptr) return name;
    ADD_FAILURE() << "no memory for the name " << literal;
    return kQVEmptyName;
}

// Releases a value when the scope ends.
template <typename T>
class Owned {
public:
    Owned() = default;
    explicit Owned(T value) : value_(value) {}
    ~Owned() { QVValueRelease(value_); }
    Owned(const Owned&) = delete;
    Owned& operator=(const Owned&) = delete;
    T& out() { return value_; }
    T get() const { return value_; }
    // Calls an "AndRelease" function with the value: it takes the value over only when it
    // succeeds, so the holder lets go of it only then.
    template <typename F, typename... Args>
    bool HandTo(F consume, Args&&... args) {
        if (!consume(value_, std::forward<Args>(args)...)) return false;
        value_ = nullptr;
        return true;
    }
    operator T() const { return value_; }
    // Hands the value to the caller.
    T take() { return std::exchange(value_, nullptr); }

private:
    T value_ = nullptr;
};

// Frees a memory block when the scope ends, unless a function that takes it over got it.
class OwnedBlock {
public:
    OwnedBlock() = default;
    ~OwnedBlock() { QVMemoryDeallocate(block_); }
    OwnedBlock(const OwnedBlock&) = delete;
    OwnedBlock& operator=(const OwnedBlock&) = delete;
    void*& out() { return block_; }
    void* get() const { return block_; }
    // Calls consume(block): a function that takes the block over only when it succeeds.
    template <typename F>
    bool HandTo(F consume) {
        if (!consume(block_)) return false;
        block_ = nullptr;
        return true;
    }

private:
    void* block_ = nullptr;
};
