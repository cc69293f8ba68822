/* The C library's loader applies packed relocations only to a program that needs the version
   saying it can: this reference to the version's symbol makes the program need it. */
extern const char GLIBC_ABI_DT_RELR[];
__attribute__((used)) const void* const zq_packed_relocations_version = GLIBC_ABI_DT_RELR;
