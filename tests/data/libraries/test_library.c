/* A native library the library-loading tests load by name. */
#if defined(_WIN32)
#define ZQ_EXPORT __declspec(dllexport)
#else
#define ZQ_EXPORT __attribute__((visibility("default")))
#endif

ZQ_EXPORT int zq_test_library_answer(void) {
    return 42;
}
