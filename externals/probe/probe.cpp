// zqprobe: the conformance external that exercises the support layer through a real host, and
// the reference every later external is checked against.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "externals/sdk/xj.h"
#include "externals/sdk/xj_stub.h"
#if !XJ_WINDOWS_FORM
#include "externals/sdk/platform/objects.h"
#endif

namespace {

// The workers started by zqprobePost; joined at shutdown.
std::mutex gWorkersLock;
// A std::thread destroyed while still joinable ends the process, so finished workers too stay here
// until zqprobeShutdown joins them.
std::vector<std::thread> gWorkers;

// Copies into malloc memory, the same kind of text the interface hands out and this code frees
// with free(). Handlers can therefore return either an Answer or a text received from the
// interface. The copy stops at the first zero byte.
char* Answer(const std::string& text) {
    return strdup(text.c_str());
}

// The shared form of a failure inside an answer, so a script can tell it from a value by its first
// word.
std::string ErrorText(XJError code) {
    return "error " + std::to_string(code);
}

#if !XJ_WINDOWS_FORM
// Two digits per byte, high half first: "Az" is 0x41 0x7A and gives "417A". The loop variable is
// unsigned because a negative char would index before the table.
std::string Hex(const std::string& bytes) {
    static const char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char byte : bytes) {
        out += kHex[byte >> 4];
        out += kHex[byte & 15];
    }
    return out;
}
#endif

// UTF-8 or UTF-16 back to native text for the answer; characters beyond Latin-1 show as "?".
std::string NativeFromCodes(const std::vector<uint32_t>& codes) {
    std::string out;
    for (uint32_t code : codes)
        out += code < 0x100 ? static_cast<char>(code) : '?';
    return out;
}

// Decodes to code points and lets NativeFromCodes narrow them. The bytes C3 A9 have one extra
// byte: C3 & 1F is 3, then 3 << 6 | 29 (hex) gives E9, which fits in one character. E2 82 AC
// becomes 20AC and shows as "?".
std::string NativeFromUtf8(const char* text, size_t length) {
    std::vector<uint32_t> codes;
    for (size_t i = 0; i < length;) {
        auto byte = static_cast<unsigned char>(text[i]);
        size_t extra = byte < 0x80 ? 0 : byte < 0xE0 ? 1 : byte < 0xF0 ? 2 : 3;
        // The shift narrows the mask as the sequence grows: 1F for one extra byte, 0F for two, 07
        // for three.
        uint32_t code = extra == 0 ? byte : byte & (0x3F >> extra);
        // The second condition keeps a sequence cut off by the end of the text from reading past
        // it.
        for (size_t k = 1; k <= extra && i + k < length; ++k)
            code = (code << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
        codes.push_back(code);
        i += extra + 1;
    }
    return NativeFromCodes(codes);
}

// Empty parts are kept: "a//b" gives "a", "" and "b", and an empty text gives one empty part. The
// number of parts is thus one more than the number of separators.
std::vector<std::string> Split(const char* text, char separator) {
    std::vector<std::string> parts;
    std::string part;
    for (const char* c = text; *c != '\0'; ++c) {
        if (*c == separator) {
            parts.push_back(part);
            part.clear();
        } else {
            part += *c;
        }
    }
    // The last part has no separator after it, so it is added here.
    parts.push_back(part);
    return parts;
}

// The separator goes before every part but the first, so an empty list gives an empty text and a
// single part stands alone.
std::string Join(const std::vector<std::string>& parts, const char* separator) {
    std::string out;
    for (size_t i = 0; i < parts.size(); ++i)
        out += (i > 0 ? separator : "") + parts[i];
    return out;
}

// Takes over the caller's handle: it is released here whether or not the name could be read, so
// callers must not use or release it again.
std::string ShortName(XJObjectRef object) {
    char* name = nullptr;
    XJError code = XJObjectGet(object, kXJTypeNativeCString, "short name", nullptr, &name);
    (void)XJObjectRelease(object);
    if (code != kXJErrorNone) return ErrorText(code);
    // Copies the name before freeing it, since the interface gives the text to the caller.
    std::string text = name;
    free(name);
    return text;
}

// Fetches a value in the form the option asks for and turns it into text that a script can
// compare. The low byte of the option is the type, which picks the union member to read; the whole
// option, with its higher bits, goes to the fetch.
std::string FetchShown(__QVVariable* variable, int32_t option) {
    uint32_t type = static_cast<uint32_t>(option) & 0xFF;
    union {
        bool boolean;
        int32_t integer;
        double real;
        char character;
        char* text;
        uint16_t* units;
        QVExternalChars chars;
        QVExternalUniChars uni;
        __QVVariable* array;
        void* object;
    } out;
    // Zeroes the widest member as well, so no member holds stray bytes before the fetch fills the
    // one it needs.
    memset(&out, 0, sizeof out);
    XJError code = XJValueFetch(variable, static_cast<uint32_t>(option), &out);
    if (code != kXJErrorNone) return ErrorText(code);
    char number[64];
    switch (type) {
        case kXJTypeBoolean:
            return out.boolean ? "true" : "false";
        case kXJTypeInteger:
            snprintf(number, sizeof number, "%d", out.integer);
            return number;
        case kXJTypeReal:
            // Seventeen significant digits identify a double exactly, so rounding in the fetch
            // would show. The cost is that 0.1 reads as 0.10000000000000001.
            snprintf(number, sizeof number, "%.17g", out.real);
            return number;
        case kXJTypeNativeChars:
        case kXJTypeUtf8Chars: {
            // Uses the length and not a terminator, so a zero byte inside the value is copied too.
            std::string bytes(out.chars.buffer, out.chars.length);
            free(const_cast<char*>(out.chars.buffer));
            // Native bytes are passed on unchanged; UTF-8 is decoded first, so both forms of the
            // same text give the same answer within Latin-1.
            return type == kXJTypeNativeChars ? bytes : NativeFromUtf8(bytes.data(), bytes.size());
        }
        case kXJTypeNativeCString:
        case kXJTypeUtf8CString: {
            std::string text = out.text;
            free(out.text);
            return type == kXJTypeNativeCString ? text : NativeFromUtf8(text.data(), text.size());
        }
        case kXJTypeUtf16Chars:
        case kXJTypeUtf16CString: {
            // The counted form and the terminated form keep their pointer in different members;
            // from here on one pointer serves both.
            const uint16_t* units = type == kXJTypeUtf16Chars ? out.uni.buffer : out.units;
            std::vector<uint32_t> codes;
            if (type == kXJTypeUtf16Chars)
                codes.assign(units, units + out.uni.length);
            else
                for (const uint16_t* unit = units; *unit != 0; ++unit)
                    codes.push_back(*unit);
            // The units were copied above, so the buffer can go. Each unit counts as one code, so
            // a character made of a surrogate pair shows as two question marks, where the UTF-8
            // forms show one.
            free(const_cast<uint16_t*>(units));
            return NativeFromCodes(codes);
        }
        case kXJTypeArray: {
            uint32_t count = 0;
            // Counts before releasing the array, and tests the count's status afterwards, so the
            // array is released on failure too.
            XJError counted = XJArrayCountKeys(out.array, 0, &count);
            (void)XJArrayRelease(out.array);
            return counted != kXJErrorNone ? ErrorText(counted) : std::to_string(count);
        }
        case kXJTypeChar:
            return std::string(1, out.character);
#if !XJ_WINDOWS_FORM
        case kXJTypeObjcNumber:
            snprintf(number, sizeof number, "%.17g", static_cast<ZPNumber*>(out.object)->Real());
            return number;
        // Shown as hex so that the exact bytes, including those that do not print, can be
        // compared.
        case kXJTypeObjcString:
            return Hex(static_cast<ZPString*>(out.object)->Utf8());
        case kXJTypeObjcData:
            return Hex(static_cast<ZPData*>(out.object)->Bytes());
        case kXJTypeObjcArray: {
            auto* array = static_cast<ZPArray*>(out.object);
            std::vector<std::string> parts;
            for (size_t i = 0; i < array->Count(); ++i)
                parts.push_back(array->At(i)->Description());
            return Join(parts, ",");
        }
        case kXJTypeObjcDictionary: {
            auto* dictionary = static_cast<ZPDictionary*>(out.object);
            std::vector<std::string> parts;
            for (size_t i = 0; i < dictionary->Count(); ++i)
                parts.push_back(dictionary->KeyAt(i)->Description() + "=" +
                                dictionary->ValueAt(i)->Description());
            // Sorting makes the answer independent of the order in which the dictionary lists its
            // keys.
            std::sort(parts.begin(), parts.end());
            return Join(parts, ",");
        }
#endif
        // A type outside the cases above that still fetched without error gives an empty answer.
        default:
            return "";
    }
}

// ---- The implementations ----

char* zqprobeEcho(const char* pText, int32_t pCount, bool pFlag, int32_t pColour) {
    std::string text;
    for (int32_t i = 0; i < pCount; ++i)
        text += pText;
    return Answer(text + "|" + (pFlag ? "true" : "false") + "|" + std::to_string(pColour));
}

void zqprobeRaise(const char* pText) {
    // The text goes in as an argument, not as the format, so a percent sign in it is printed as it
    // stands.
    XJExceptionRaise("%s", pText);
}

char* zqprobeFetch(int32_t pOption, __QVVariable* pValue) {
    return Answer(FetchShown(pValue, pOption));
}

// The path "a/b" stores under key "b" of the array at key "a". An empty path is not the root here:
// Split returns one empty part, so the value goes under an empty key.
void zqprobeStore(__QVVariable* pArray, const char* pPath, const char* pValue) {
    std::vector<std::string> keys = Split(pPath, '/');
    // Holds pointers into the strings of keys, so keys must stay unchanged and alive until the
    // store has returned.
    std::vector<const char*> path;
    for (const std::string& key : keys)
        path.push_back(key.c_str());
    // The value is passed by address, here a pointer to the char pointer, because the type
    // argument decides what lies behind it.
    XJError code = XJArrayStoreKeyWithPath(pArray, kXJTypeNativeCString, path.data(),
                                           static_cast<uint32_t>(path.size()), &pValue);
    if (code != kXJErrorNone) XJExceptionRaise("error %u", code);
}

char* zqprobeKeys(__QVVariable* pArray, const char* pPath) {
    // An empty path means the array itself, so it must give no keys at all; Split would give one
    // empty key.
    std::vector<std::string> keys = *pPath == '\0' ? std::vector<std::string>() : Split(pPath, '/');
    std::vector<const char*> path;
    for (const std::string& key : keys)
        path.push_back(key.c_str());
    uint32_t count = 0;
    XJError code =
        XJArrayCountKeysOnPath(pArray, 0, path.data(), static_cast<uint32_t>(path.size()), &count);
    // If counting failed, count is still its initial zero unless the call wrote one, and the
    // status keeps the listing from running. The list is sized from the count, so the array must
    // not change between the two calls.
    std::vector<char*> listed(count, nullptr);
    if (code == kXJErrorNone)
        code = XJArrayListKeysOnPath(pArray, 0, path.data(), static_cast<uint32_t>(path.size()),
                                     listed.data(), count);
    if (code != kXJErrorNone) return Answer(ErrorText(code));
    std::vector<std::string> names;
    for (char* name : listed) {
        // Each listed name belongs to this function: it is copied into a string and freed at once.
        names.push_back(name);
        free(name);
    }
    // The answer must not depend on the array's own order. Keys "b" and "a" give "2:a,b", and an
    // empty array gives "0:".
    std::sort(names.begin(), names.end());
    return Answer(std::to_string(count) + ":" + Join(names, ","));
}

// The numbers are those of kWhatWords, grouped by the kind of value they yield: texts, objects and
// flags. Each group shares one way of turning its value into an answer.
char* zqprobeContext(int32_t pWhat) {
    XJObjectRef object = nullptr;
    char* text = nullptr;
    bool flag = false;
    XJError code = kXJErrorNone;
    switch (pWhat) {
        case 1:
        case 2:
        case 5:
        case 6:
            code = pWhat == 1   ? XJContextIt(kXJTypeNativeCString, &text)
                   : pWhat == 2 ? XJContextResult(kXJTypeNativeCString, &text)
                   : pWhat == 5 ? XJContextItemDelimiter(kXJTypeNativeCString, &text)
                                : XJContextLineDelimiter(kXJTypeNativeCString, &text);
            if (code != kXJErrorNone) return Answer(ErrorText(code));
            // The text is already the caller's to free, so it is returned without another copy.
            return text;
        case 3:
        case 4:
        case 10:
        case 11:
            code = pWhat == 3    ? XJContextMe(&object)
                   : pWhat == 4  ? XJContextTarget(&object)
                   : pWhat == 10 ? XJContextDefaultStack(&object)
                                 : XJContextDefaultCard(&object);
            // ShortName releases the handle, so nothing is left to release here.
            return Answer(code != kXJErrorNone ? ErrorText(code) : ShortName(object));
        default:
            // Takes 7, 8 and 9 from the word table. A number outside the table would also end up
            // here and be answered like 9.
            code = pWhat == 7   ? XJContextCaseSensitive(&flag)
                   : pWhat == 8 ? XJContextConvertOctals(&flag)
                                : XJContextWholeMatches(&flag);
            return Answer(code != kXJErrorNone ? ErrorText(code) : flag ? "true" : "false");
    }
}

char* zqprobeEval(const char* pExpression) {
    char* text = nullptr;
    XJError code = XJContextEvaluate(pExpression, kXJTypeNativeCString, &text);
    // Success hands on the text the engine allocated; failure builds a new one. Both are freed in
    // the same way.
    return code != kXJErrorNone ? Answer(ErrorText(code)) : text;
}

void zqprobeDo(const char* pStatements) {
    XJError code = XJContextExecute(pStatements);
    // A command has no answer to carry the error text, so the failure is raised as an exception.
    if (code != kXJErrorNone) XJExceptionRaise("error %u", code);
}

// With a value it sets the property and then reads it back, so the answer is what the object now
// holds, not what was sent. Without one it just reads.
char* zqprobeProperty(const char* pObject, const char* pName, const char* pKey,
                      const char* pValue) {
    XJObjectRef object = nullptr;
    XJError code = XJObjectResolve(pObject, &object);
    if (code != kXJErrorNone) return Answer(ErrorText(code));
    // An empty key stands for the property as a whole; a null key is how the interface is told so.
    const char* key = *pKey == '\0' ? nullptr : pKey;
    // A null value means the argument was not given. An empty text is a real value and is stored.
    if (pValue != nullptr) code = XJObjectSet(object, kXJTypeNativeCString, pName, key, &pValue);
    char* text = nullptr;
    // A failed set skips the read, so its error is the one reported, and the object is released
    // either way.
    if (code == kXJErrorNone) code = XJObjectGet(object, kXJTypeNativeCString, pName, key, &text);
    (void)XJObjectRelease(object);
    return code != kXJErrorNone ? Answer(ErrorText(code)) : text;
}

// The arguments of a send in the forms their letters take, kept alive for the call.
struct SendArguments {
    XJObjectRef object;
    const char* message;
    const char* signature;
    // The lists run in parallel: entry n of each one stands for argument n. The entries of chars
    // point into texts and those of uni into wide, so neither of these may change once the
    // pointers are taken.
    std::vector<std::string> texts;
    std::vector<QVExternalChars> chars;
    std::vector<std::u16string> wide;
    std::vector<QVExternalUniChars> uni;
#if !XJ_WINDOWS_FORM
    std::vector<ZPObject*> objects;
#endif
};

// Appends the argument of letter `index` in its promoted type, then the next, then sends.
template <typename... Taken>
XJError SendFrom(SendArguments& send, size_t index, size_t used, Taken... taken) {
    // Stops at the end of the signature or when the texts run out, whichever comes first. Until
    // then each step adds one value to the argument pack, because a call with variable arguments
    // needs its types fixed when the program is built.
    if (send.signature[index] == '\0' || used == send.texts.size())
        return XJObjectSend(send.object, send.message, send.signature, taken...);
    const std::string& text = send.texts[used];
    switch (send.signature[index]) {
        case 'i':
        case 'b':
        case 'c': {
            char letter = send.signature[index];
            // bool and char are promoted to int when passed as variable arguments, so the three
            // letters share one type. For 'b' exactly "true" gives 1 and anything else 0; for 'c'
            // an empty text gives 0.
            int value = letter == 'i'   ? atoi(text.c_str())
                        : letter == 'b' ? text == "true"
                                        : (text.empty() ? 0 : text[0]);
            return SendFrom(send, index + 1, used + 1, taken..., value);
        }
        case 'r':
            return SendFrom(send, index + 1, used + 1, taken..., strtod(text.c_str(), nullptr));
        case 't':
        case 'y':
            // Pointers are passed as const void* whatever they point to. The pack is then made of
            // three types, int, double and const void*, so four arguments come to 3^4 = 81
            // combinations and not many more.
            return SendFrom(send, index + 1, used + 1, taken...,
                            static_cast<const void*>(&send.chars[used]));
        case 'v':
            return SendFrom(send, index + 1, used + 1, taken...,
                            static_cast<const void*>(&send.uni[used]));
        case 'w':
            return SendFrom(send, index + 1, used + 1, taken...,
                            static_cast<const void*>(send.wide[used].c_str()));
        case 'u':
        case 'z':
            return SendFrom(send, index + 1, used + 1, taken...,
                            static_cast<const void*>(text.c_str()));
#if !XJ_WINDOWS_FORM
        case 'A':
        case 'D':
        case 'M':
        case 'N':
        case 'S':
            return SendFrom(send, index + 1, used + 1, taken...,
                            static_cast<const void*>(send.objects[used]));
#endif
        default:
            // A letter outside the table takes no argument.
            return SendFrom(send, index + 1, used, taken...);
    }
}

// Four arguments at most: the recursion stops there.
template <typename A, typename B, typename C, typename D, typename E>
XJError SendFrom(SendArguments& send, size_t, size_t, A a, B b, C c, D d, E) {
    // Being more specialised, this overload wins once the pack holds five values, and it ends the
    // growth of the templates. The fifth value is dropped. zqprobeSend gets at most four texts
    // from its stub, so the test against texts.size() stops the run first.
    return XJObjectSend(send.object, send.message, send.signature, a, b, c, d);
}

// Answers with the bare number of the status, without the "error" word the other handlers use, so
// success has a number too.
char* zqprobeSend(const char* pObject, const char* pMessage, const char* pSignature,
                  const std::vector<std::string>& pArguments) {
    XJObjectRef object = nullptr;
    XJError code = XJObjectResolve(pObject, &object);
    if (code != kXJErrorNone) return Answer(std::to_string(code));
    SendArguments send;
    send.object = object;
    send.message = pMessage;
    send.signature = pSignature;
    // The texts are copied in full before any pointer into them is taken.
    send.texts = pArguments;
    for (const std::string& text : send.texts) {
        send.chars.push_back({text.data(), static_cast<uint32_t>(text.size())});
        send.wide.emplace_back(text.begin(), text.end());
    }
    // A second pass is needed: while wide is still growing, its strings may move, and a short
    // string keeps its characters inside itself, so a pointer taken earlier would go stale.
    for (const std::u16string& wide : send.wide)
        send.uni.push_back(
            {reinterpret_cast<const uint16_t*>(wide.data()), static_cast<uint32_t>(wide.size())});
#if !XJ_WINDOWS_FORM
    for (size_t i = 0; i < send.texts.size(); ++i) {
        const std::string& text = send.texts[i];
        char letter = i < strlen(pSignature) ? pSignature[i] : 'z';
        ZPObject* made = letter == 'N' ? ZPNumber::MakeReal(strtod(text.c_str(), nullptr))
                         : letter == 'D'
                             ? static_cast<ZPObject*>(ZPData::Make(text.data(), text.size()))
                             : ZPString::MakeNative(text.data(), text.size());
        // A null entry keeps its place, so the positions in objects still match those in texts.
        send.objects.push_back(made != nullptr ? made->Autorelease() : nullptr);
    }
#endif
    // Starts with an empty pack at the first letter and the first text. The arguments live in
    // send, which outlasts the call.
    code = SendFrom(send, 0, 0);
    (void)XJObjectRelease(object);
    return Answer(std::to_string(code));
}

// Has the form XJPostOnMainThread calls back with; the context is the object handle to drop.
void ReleaseLater(void* context, uint32_t) {
    (void)XJObjectRelease(static_cast<XJObjectRef>(context));
}

// Returns at once and leaves the posting to a worker, which sleeps for the delay and then posts
// the message pCount times, numbered from 1. This exercises posting from a thread that is not the
// engine's.
void zqprobePost(const char* pMessage, int32_t pCount, int32_t pDelay) {
    XJObjectRef me = nullptr;
    XJError code = XJContextMe(&me);
    if (code != kXJErrorNone) {
        XJExceptionRaise("error %u", code);
        // The raise comes back to this function, so without the return a worker would start with
        // no object.
        return;
    }
    // The worker runs on after the handler has ended, so it needs its own copy of the text and not
    // the argument's pointer.
    std::string message = pMessage;
    std::lock_guard<std::mutex> lock(gWorkersLock);
    // Everything is captured by value, since this function's locals are gone by the time the
    // worker uses them. The lock covers the change to the list, not the worker's run.
    gWorkers.emplace_back([me, message, pCount, pDelay] {
        std::this_thread::sleep_for(std::chrono::milliseconds(pDelay));
        for (int32_t i = 1; i <= pCount; ++i)
            (void)XJObjectPost(me, message.c_str(), "zi", "tick", static_cast<int>(i));
        // The handle is the engine thread's to drop.
        (void)XJPostOnMainThread(0, ReleaseLater, me);
    });
}

// Creates a wait, lets a worker post pCount messages and break the wait after pDelay milliseconds,
// and runs the wait meanwhile. A pDelay of 0 tests the other order, in which the break comes
// before the run.
char* zqprobeWait(int32_t pDelay, int32_t pCount) {
    XJObjectRef me = nullptr;
    XJError code = XJContextMe(&me);
    XJWaitRef wait = nullptr;
    if (code == kXJErrorNone) code = XJWaitCreate(kQVExternalWaitDispatchPending, &wait);
    // The second reference is the worker's. Each side releases its own, so the wait stays valid
    // whichever of them finishes last.
    if (code == kXJErrorNone) code = XJWaitRetain(wait);
    if (code != kXJErrorNone) {
        // The handle is still null if the very first call failed.
        if (me != nullptr) (void)XJObjectRelease(me);
        return Answer(ErrorText(code));
    }
    // Shared by the two threads, hence atomic. The worker holds it by reference, which is valid
    // because the thread is joined before this function returns.
    std::atomic<bool> done{false};
    std::thread worker([me, wait, pCount, pDelay, &done] {
        for (int32_t i = 1; i <= pCount; ++i)
            (void)XJObjectPost(me, "zqprobeTick", "i", static_cast<int>(i));
        std::this_thread::sleep_for(std::chrono::milliseconds(pDelay));
        (void)XJWaitBreak(wait);
        (void)XJWaitRelease(wait);
        // Set before the engine's wait is broken, so the loop below finds it true when it wakes
        // and does not go round again.
        done = true;
        // Ends the engine's wait below, which no event ends.
        if (pDelay == 0) (void)s_interface->wait_break(nullptr);
    });
    // With no delay the break comes before the run. The worker's posts are read on this
    // thread, so the engine's loop is served until the worker is done.
    while (pDelay == 0 && !done)
        (void)s_interface->wait_run(nullptr, 0);
    // With a delay this stays in the wait until the worker breaks it. Without one the break has
    // already been made, and the run has to notice that and return.
    code = XJWaitRun(wait);
    // Joined before anything is released, since the worker uses both me and the wait.
    worker.join();
    (void)XJWaitRelease(wait);
    (void)XJObjectRelease(me);
    return Answer(code == kXJErrorNone ? "broken" : ErrorText(code));
}

// ---- The stubs ----

const XJEnumWord kColourWords[] = {{"red", 1}, {"green", 2}, {"blue", 3}};
// The count has to match the word table above; nothing checks it.
const XJEnum kColour = {kColourWords, 3};
const XJEnumWord kWhatWords[] = {{"it", 1},    {"result", 2}, {"me", 3},   {"target", 4},
                                 {"item", 5},  {"line", 6},   {"case", 7}, {"octals", 8},
                                 {"whole", 9}, {"stack", 10}, {"card", 11}};
// The numbers in this table are the ones zqprobeContext switches on, so a new word needs a case
// there and a higher count here.
const XJEnum kWhat = {kWhatWords, 11};

// The fields are the name, the type, whether the argument may be left out, the number and the text
// that stand in for it then, and the word table of an enum.
#define TEXT(name) \
    { name, XJParamType::kCString, false, 0, nullptr, nullptr }
// May be left out, with an empty text as the default. An empty text can also be passed on purpose,
// so zqprobeProperty and zqprobeSend look at argc to tell the two apart.
#define OPTIONAL_TEXT(name) \
    { name, XJParamType::kCString, true, 0, "", nullptr }
#define INTEGER(name) \
    { name, XJParamType::kInt, false, 0, nullptr, nullptr }
#define VARIABLE(name) \
    { name, XJParamType::kVariable, false, 0, nullptr, nullptr }

// By these defaults a call with just "ab" means once, false and colour 1, which answers
// "ab|false|1".
const XJParam kEchoParams[] = {TEXT("pText"),
                               {"pCount", XJParamType::kInt, true, 1, nullptr, nullptr},
                               {"pFlag", XJParamType::kBool, true, 0, nullptr, nullptr},
                               {"pColour", XJParamType::kEnum, true, 1, nullptr, &kColour}};
const XJParam kTextParams[] = {TEXT("pText")};
const XJParam kFetchParams[] = {INTEGER("pOption"), VARIABLE("pValue")};
const XJParam kStoreParams[] = {VARIABLE("pArray"), TEXT("pPath"), TEXT("pValue")};
const XJParam kKeysParams[] = {VARIABLE("pArray"), TEXT("pPath")};
const XJParam kContextParams[] = {{"pWhat", XJParamType::kEnum, false, 0, nullptr, &kWhat}};
const XJParam kEvalParams[] = {TEXT("pExpression")};
const XJParam kDoParams[] = {TEXT("pStatements")};
const XJParam kPropertyParams[] = {TEXT("pObject"), TEXT("pName"), TEXT("pKey"),
                                   OPTIONAL_TEXT("pValue")};
// Three required texts and up to four arguments, the same four at which SendFrom stops. Raising
// the number means changing both.
const XJParam kSendParams[] = {
    TEXT("pObject"),        TEXT("pMessage"),       TEXT("pSignature"),    OPTIONAL_TEXT("pArg1"),
    OPTIONAL_TEXT("pArg2"), OPTIONAL_TEXT("pArg3"), OPTIONAL_TEXT("pArg4")};
const XJParam kPostParams[] = {TEXT("pMessage"), INTEGER("pCount"), INTEGER("pDelay")};
const XJParam kWaitParams[] = {INTEGER("pDelay"), INTEGER("pCount")};

// The number is the length of the parameter table and must agree with the count given to BODY,
// which sizes the argument array from it.
const XJHandlerDecl kEcho = {kEchoParams, 4, XJResultType::kCString, nullptr};
const XJHandlerDecl kRaise = {kTextParams, 1, XJResultType::kNone, nullptr};
const XJHandlerDecl kFetch = {kFetchParams, 2, XJResultType::kCString, nullptr};
const XJHandlerDecl kStore = {kStoreParams, 3, XJResultType::kNone, nullptr};
const XJHandlerDecl kKeys = {kKeysParams, 2, XJResultType::kCString, nullptr};
const XJHandlerDecl kContext = {kContextParams, 1, XJResultType::kCString, nullptr};
const XJHandlerDecl kEval = {kEvalParams, 1, XJResultType::kCString, nullptr};
const XJHandlerDecl kDo = {kDoParams, 1, XJResultType::kNone, nullptr};
const XJHandlerDecl kProperty = {kPropertyParams, 4, XJResultType::kCString, nullptr};
const XJHandlerDecl kSend = {kSendParams, 7, XJResultType::kCString, nullptr};
const XJHandlerDecl kPost = {kPostParams, 3, XJResultType::kNone, nullptr};
const XJHandlerDecl kWait = {kWaitParams, 2, XJResultType::kCString, nullptr};

// One body per handler: the fetch phase, the implementation, the result phase.
#define BODY(NAME, DECL, COUNT, CALL)                \
    void do_handler__##NAME(XJStubCall* call) {      \
        XJArg args[COUNT + 1];                       \
        if (!XJStubBegin(*call, DECL, args)) return; \
        XJArg value;                                 \
        value.text = nullptr;                        \
        CALL;                                        \
        XJStubEnd(*call, DECL, args, &value);        \
    }
// Wraps a body in the signature the host calls. XJStubOuter gets the body as a function pointer,
// along with the flag for the system thread, so it decides where the body runs.
#define STUB(NAME, SYSTEM_THREAD)                                                    \
    bool handler__##NAME(__QVVariable** argv, uint32_t argc, __QVVariable* result) { \
        return XJStubOuter(argv, argc, result, do_handler__##NAME, SYSTEM_THREAD);   \
    }

// The indexes into args follow the order of the parameter table. Handlers without a result leave
// value.text at the null that BODY sets. A comma in the call has to stand inside parentheses, or
// the preprocessor would split it into another macro argument.
BODY(zqprobeEcho, kEcho, 4,
     value.text = zqprobeEcho(args[0].text, args[1].integer, args[2].boolean, args[3].integer))
BODY(zqprobeRaise, kRaise, 1, zqprobeRaise(args[0].text))
BODY(zqprobeFetch, kFetch, 2, value.text = zqprobeFetch(args[0].integer, args[1].variable))
BODY(zqprobeStore, kStore, 3, zqprobeStore(args[0].variable, args[1].text, args[2].text))
BODY(zqprobeKeys, kKeys, 2, value.text = zqprobeKeys(args[0].variable, args[1].text))
BODY(zqprobeContext, kContext, 1, value.text = zqprobeContext(args[0].integer))
BODY(zqprobeEval, kEval, 1, value.text = zqprobeEval(args[0].text))
BODY(zqprobeDo, kDo, 1, zqprobeDo(args[0].text))
BODY(zqprobeProperty, kProperty, 4,
     value.text = zqprobeProperty(args[0].text, args[1].text, args[2].text,
                                  call->argc > 3 ? args[3].text : nullptr))
BODY(zqprobeSend, kSend, 7, {
    std::vector<std::string> texts;
    for (uint32_t i = 3; i < call->argc; ++i)
        texts.push_back(args[i].text);
    value.text = zqprobeSend(args[0].text, args[1].text, args[2].text, texts);
})
BODY(zqprobePost, kPost, 3, zqprobePost(args[0].text, args[1].integer, args[2].integer))
BODY(zqprobeWait, kWait, 2, value.text = zqprobeWait(args[0].integer, args[1].integer))

STUB(zqprobeEcho, true)
STUB(zqprobeRaise, true)
STUB(zqprobeFetch, true)
STUB(zqprobeStore, true)
STUB(zqprobeKeys, true)
STUB(zqprobeContext, true)
STUB(zqprobeEval, true)
STUB(zqprobeDo, true)
STUB(zqprobeProperty, true)
STUB(zqprobeSend, true)
STUB(zqprobePost, true)
// It runs the engine's loop while it waits.
STUB(zqprobeWait, false)

const QVExternalHandler kQVExternalHandlers[] = {
    {kQVExternalHandlerFunction, "zqprobeEcho", handler__zqprobeEcho},
    {kQVExternalHandlerCommand, "zqprobeRaise", handler__zqprobeRaise},
    {kQVExternalHandlerFunction, "zqprobeFetch", handler__zqprobeFetch},
    {kQVExternalHandlerCommand, "zqprobeStore", handler__zqprobeStore},
    {kQVExternalHandlerFunction, "zqprobeKeys", handler__zqprobeKeys},
    {kQVExternalHandlerFunction, "zqprobeContext", handler__zqprobeContext},
    {kQVExternalHandlerFunction, "zqprobeEval", handler__zqprobeEval},
    {kQVExternalHandlerCommand, "zqprobeDo", handler__zqprobeDo},
    {kQVExternalHandlerFunction, "zqprobeProperty", handler__zqprobeProperty},
    {kQVExternalHandlerFunction, "zqprobeSend", handler__zqprobeSend},
    {kQVExternalHandlerCommand, "zqprobePost", handler__zqprobePost},
    {kQVExternalHandlerFunction, "zqprobeWait", handler__zqprobeWait},
    {kQVExternalHandlerEnd, nullptr, nullptr},
};

}  // namespace

// There is nothing to prepare: the list of workers starts empty and fills as zqprobePost is
// called.
bool zqprobeStartup(void) {
    return true;
}

// Waits for the posting workers, so none is still running this code after shutdown. It can take as
// long as the longest delay still pending.
void zqprobeShutdown(void) {
    std::vector<std::thread> workers;
    {
        std::lock_guard<std::mutex> lock(gWorkersLock);
        // Moves the threads out under the lock and joins them after it is released, so the lock is
        // not held through a long wait.
        workers.swap(gWorkers);
    }
    for (std::thread& worker : workers)
        worker.join();
}

XJ_DEFINE_EXTERNAL(zqprobe, kQVExternalHandlers)
