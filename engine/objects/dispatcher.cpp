// The root dispatcher's rings of stacks.
#include "engine/objects/dispatcher.h"

#include <cstring>
#include <iterator>
#include <new>

#include "engine/objects/card.h"
#include "engine/objects/font.h"
#include "engine/objects/globals.h"
#include "engine/objects/image_base.h"
#include "engine/objects/input_state.h"
#include "engine/objects/message_path.h"
#include "engine/objects/property_access.h"
#include "engine/objects/property_types.h"
#include "engine/objects/stack_base.h"
#include "engine/objects/visitor.h"
#include "engine/platform/cursors.h"
#include "engine/platform/display.h"
#include "engine/platform/fonts.h"
#include "engine/script/exec_context.h"
#include "engine/script/layer_calls.h"
#include "engine/script/object_handle.h"
#include "engine/script/property_ids.h"
#include "engine/script/property_value.h"
#include "engine/script/variable.h"
#include "engine/vm/externals.h"
#include "foundation/array.h"
#include "foundation/assert.h"
#include "foundation/auto_ref.h"
#include "foundation/data.h"
#include "foundation/name.h"
#include "foundation/string.h"

namespace {

// Keeps three rings of stacks (main, menu and internal) and answers searches by walking them in
// order until one gives an object. Only the main stacks are owned and deleted here; the other two
// rings are merely unlinked when the dispatcher goes. The property table supplies fixed defaults
// through getters that ignore the object they are called for. An image search that misses in the
// main stacks can go on to a file-wide url cache, which fetches, converts and wraps the bytes
// through the installed image maker. Library mappings, native fonts, externals and the menu
// owner's handle are kept beside the rings, several of them made on first use.
void UnlinkAll(QVObject*& x_head) {
    while (x_head != nullptr)
        QVRingListRemove(x_head, x_head);
}

// The images made from url names, each named by its url.
QVObject* gUrlImages = nullptr;

// The url's value as bytes: data as it is, text as its characters (native ones a byte each,
// UTF-16 units two bytes each).
bool UrlBytes(QVExecContext& context, QVValueRef value, QVDataRef& r_data) {
    // Data skips the string conversion, so binary image bytes arrive unchanged. The extra retain
    // gives the caller a reference of its own beside the one the value holds.
    if (value != nullptr && QVValueGetTypeCode(value) == kQVValueTypeCodeData) {
        r_data = QVValueRetain(static_cast<QVDataRef>(value));
        return true;
    }
    QVAutoStringRef text;
    if (!context.ConvertToString(value, text.Out())) return false;
    uint32_t length = QVStringGetLength(text);
    // The native form is tried first because it needs no conversion: a 3-character native string
    // gives 3 bytes, the same text held as UTF-16 gives 6.
    if (const char* native = QVStringGetNativeCharPtr(text))
        return QVDataCreateWithBytes(native, length, r_data);
    // Receives a buffer only if the call had to make one. It is freed after the copy on both
    // outcomes, so the units must not be used past that point.
    char16_t* owned = nullptr;
    const char16_t* units = QVStringGetCharPtr(text, owned);
    bool made = units != nullptr && QVDataCreateWithBytes(units, length * 2, r_data);
    QVMemoryDeallocate(owned);
    return made;
}

// ---- The property table ----

enum : uint32_t {
    // Named ids are anchors; the table reaches the ids between them by offset, such as kForePixel
    // + 2 for 233. Id 247, between the colours and the patterns, has no row.
    kForePixel = 231,
    kBackPixel = 232,
    kTopPixel = 235,
    kFocusPixel = 238,
    kForeColor = 239,
    kBackColor = 240,
    kHiliteColor = 241,
    kBorderColor = 242,
    kFocusColor = 246,
    kForePattern = 248,
    kFocusPattern = 255,
};

constexpr uint16_t kDefaultTextSize = 14;
constexpr uint16_t kDefaultTextHeight = 18;
constexpr uint16_t kPlainTextStyle = 0x55;

// A display colour as a pixel: the high bytes of its channels.
uint32_t PixelOf(uint32_t index) {
    // Without a display the pixel is 0, so property reads still work in a run that has no screen.
    if (gQVDisplay == nullptr) return 0;
    const QVColor& color = gQVDisplay->GetStandardColor(index);
    // Each channel is cut to its top 8 bits and packed red, green, blue from the high end: red
    // 0xFFFF, green 0x8000 and blue 0 give 0xFF8000.
    return uint32_t(color.red >> 8) << 16 | uint32_t(color.green >> 8) << 8 | (color.blue >> 8);
}

void GetTextFont(QVExecContext& context, void*, QVStringRef& r_value) {
    // The caller gets a new string that it owns. On failure the value is set to null and the error
    // goes into the context, since the getter has no return value to report it.
    if (!QVStringCreateWithCString("Helvetica", r_value)) {
        r_value = nullptr;
        context.SetStatus(kQVExecStatusError);
    }
}

// The value is a template argument so that each constant gets a plain function whose address can
// stand in the constant table.
template <uint16_t kValue>
void GetUInt16(QVExecContext&, void*, uint16_t& r_value) {
    r_value = kValue;
}

void GetTextAlign(QVExecContext&, void*, uint32_t& r_value) {
    r_value = 0;
}

// A custom row hands over untyped storage, so the width written here has to agree with what the
// row's descriptor, kQVTextStyleType, expects.
void GetTextStyle(QVExecContext&, void*, void* r_storage) {
    *static_cast<uint16_t*>(r_storage) = kPlainTextStyle;
}

// The white, black and background colours are the display's first, second and fourth.
template <uint32_t kIndex>
void GetPixel(QVExecContext&, void*, uint32_t& r_value) {
    r_value = PixelOf(kIndex);
}

// Goes through the exported name function, so the table and the base object's getters cannot give
// different defaults.
template <uint32_t kId>
void GetColorName(QVExecContext& context, void*, QVStringRef& r_value) {
    if (!QVStringCreateWithCString(QVDispatcherDefaultColorName(kId), r_value)) {
        r_value = nullptr;
        context.SetStatus(kQVExecStatusError);
    }
}

void GetNoPattern(QVExecContext&, void*, uint32_t& r_value) {
    r_value = 0;
}

template <QVPropertyType kType>
constexpr QVPropertyEntry Row(uint32_t id, QVPropertyGetterOf<kType> getter,
                              QVPropertyDescriptorOf<kType> descriptor = nullptr) {
    // The null in the setter's place is what makes a row read-only; every row of the table is
    // built through here.
    return QVPropertyRow<kType>(id, getter, nullptr, descriptor);
}

constexpr QVPropertyEntry Pixel(uint32_t id, QVPropertyGetterOf<kQVPropertyTypeUInt32> getter) {
    return Row<kQVPropertyTypeUInt32>(id, getter);
}

constexpr QVPropertyEntry Color(uint32_t id, QVPropertyGetterOf<kQVPropertyTypeString> getter) {
    return Row<kQVPropertyTypeString>(id, getter);
}

constexpr QVPropertyEntry Pattern(uint32_t id) {
    return Row<kQVPropertyTypeUInt32>(id, GetNoPattern);
}

// The pixel, colour and pattern groups each run over eight consecutive ids, in ascending order.
// Keep that order when adding a row.
const QVPropertyEntry kDispatcherEntries[] = {
    Row<kQVPropertyTypeString>(kQVPropertyTextFont, GetTextFont),
    Row<kQVPropertyTypeUInt16>(kQVPropertyTextSize, GetUInt16<kDefaultTextSize>),
    Row<kQVPropertyTypeEnum>(kQVPropertyTextAlign, GetTextAlign, &kQVTextAlignType),
    Row<kQVPropertyTypeCustom>(kQVPropertyTextStyle, GetTextStyle, &kQVTextStyleType),
    Row<kQVPropertyTypeUInt16>(kQVPropertyTextHeight, GetUInt16<kDefaultTextHeight>),
    Pixel(kForePixel, GetPixel<1>),
    Pixel(kBackPixel, GetPixel<3>),
    Pixel(kForePixel + 2, GetPixel<1>),
    Pixel(kForePixel + 3, GetPixel<1>),
    Pixel(kTopPixel, GetPixel<0>),
    Pixel(kTopPixel + 1, GetPixel<1>),
    Pixel(kTopPixel + 2, GetPixel<1>),
    Pixel(kFocusPixel, GetPixel<1>),
    Color(kForeColor, GetColorName<kForeColor>),
    Color(kBackColor, GetColorName<kBackColor>),
    Color(kHiliteColor, GetColorName<kHiliteColor>),
    Color(kBorderColor, GetColorName<kBorderColor>),
    Color(kBorderColor + 1, GetColorName<kBorderColor + 1>),
    Color(kBorderColor + 2, GetColorName<kBorderColor + 2>),
    Color(kBorderColor + 3, GetColorName<kBorderColor + 3>),
    Color(kFocusColor, GetColorName<kFocusColor>),
    Pattern(kForePattern),
    Pattern(kForePattern + 1),
    Pattern(kForePattern + 2),
    Pattern(kForePattern + 3),
    Pattern(kForePattern + 4),
    Pattern(kForePattern + 5),
    Pattern(kForePattern + 6),
    Pattern(kFocusPattern),
};
// 5 text rows, 8 pixels, 8 colours and 8 patterns. A row added or dropped by accident stops the
// build here.
static_assert(std::size(kDispatcherEntries) == 29);

const QVPropertyTable kDispatcherPropertyTable = {nullptr, uint32_t(std::size(kDispatcherEntries)),
                                                  kDispatcherEntries};

// The card an object's menu belongs to: its own card up the owners, or its stack's current one.
QVObject* CardOf(QVObject* object) {
    // The walk starts at the object itself, so a card answers itself and a stack answers its
    // current card. An object with neither on its owner chain gives null.
    for (QVObject* at = object; at != nullptr; at = at->GetOwner()) {
        if (at->GetType() == kQVObjectKindCard) return at;
        if (at->GetType() == kQVObjectKindStack) return QVStackCurrentCard(at);
    }
    return nullptr;
}

// Null comes back both for null text and for lack of memory, so a caller that must tell them apart
// has to look at its own argument again, as SetFolders does. The copy is freed with delete[].
char* CopyCString(const char* text) {
    if (text == nullptr) return nullptr;
    size_t length = std::strlen(text);
    auto copy = new (std::nothrow) char[length + 1];
    if (copy != nullptr) std::memcpy(copy, text, length + 1);
    return copy;
}

bool IsDispatcherColorName(uint32_t id) {
    // The second test covers 242 to 246, so together they accept 239 to 246 without a gap.
    return id == kForeColor || id == kBackColor || id == kHiliteColor ||
           (id >= kBorderColor && id <= kFocusColor);
}

}  // namespace

// Compares addresses only and reads nothing from the object asked about. The ring has no null end:
// the walk stops on coming back to the head, which the do loop tests first.
bool QVRingContains(const QVObject* head, const QVObject* object) {
    if (head == nullptr || object == nullptr) return false;
    const QVRingListNode* node = head;
    do {
        if (node == object) return true;
        node = node->next;
    } while (node != head);
    return false;
}

QVDispatcher* QVDispatcherGet() {
    return static_cast<QVDispatcher*>(gQVDispatcher);
}

QVDispatcher::QVDispatcher() {
    // A constructor cannot fail: without memory the root stays unnamed.
    (void)SetNameCString("dispatch");
    flags_ = 0;
    // The root lives from engine open to engine close, never through a deletion pool.
    UnbindFromDeletionPool();
}

QVDispatcher::~QVDispatcher() {
    // Each stack is unlinked before it is deleted, so the head has already moved on and no freed
    // stack is left in the ring while its destructor runs.
    while (main_stacks_ != nullptr)
        delete QVRingListRemove(main_stacks_, main_stacks_);
    QVDispatcherDeleteUrlImages();
    UnlinkAll(menu_stacks_);
    UnlinkAll(internal_stacks_);
    // Comes after the stacks and url images are deleted, so none of them is torn down with its
    // native fonts already gone.
    FlushFonts();
    delete[] current_folder_;
    delete[] program_folder_;
    delete externals_;
    if (library_mapping_ != nullptr) QVValueRelease(library_mapping_);
    if (project_stack_ != nullptr) project_stack_->Release();
}

const QVPropertyTable* QVDispatcher::GetPropertyTable() const {
    return &kDispatcherPropertyTable;
}

// The given parent font is ignored, as nothing stands above the root. Its own font has to be
// settled first because the stacks then inherit it through GetFont.
bool QVDispatcher::RecomputeFonts(QVFont*, bool force) {
    QVObject::RecomputeFonts(nullptr, force);
    QVRingListEach(main_stacks_, [&](QVObject* stack) {
        stack->RecomputeFonts(GetFont(), force);
        return true;
    });
    return true;
}

// Only the head pointer moves, so the circular order stays: A B C with C made first reads C A B.
// The membership test matters, since a stack of another ring would otherwise turn that ring into
// the main one.
void QVDispatcher::MakeFirstStack(QVObject* stack) {
    if (IsMainStack(stack)) main_stacks_ = stack;
}

bool QVDispatcher::ListMainStackNames(QVStringRef& r_list) {
    QVAutoStringRef list;
    if (!QVStringMutableCopy(kQVEmptyString, list.Out())) return false;
    bool first = true;
    QVExecContext context;
    bool listed = QVRingListEach(main_stacks_, [&](QVObject* stack) {
        QVAutoStringRef name;
        if (!stack->GetPropertyString(context, 0, kQVPropertyShortName, false, name.Out()))
            return false;
        // The separator goes before every name but the first, so two stacks give "A\nB" with no
        // line end after the last.
        if (!first && !QVStringAppendNativeChars(list, "\n", 1)) return false;
        first = false;
        return QVStringAppend(list, name);
    });
    // Take runs only when every name was added; on a failure the list stays with its holder, which
    // releases it, and r_list is not written.
    return listed && QVStringCopyAndRelease(list.Take(), r_list);
}

bool QVDispatcher::VisitStacks(QVDispatcherStackCallback callback, void* context) {
    return QVRingListEach(main_stacks_, [&](QVObject* stack) { return callback(stack, context); });
}

bool QVDispatcher::VisitStacksDeep(uint32_t options, QVObjectVisitor& visitor) {
    return QVRingListEach(main_stacks_,
                          [&](QVObject* stack) { return stack->Visit(options, 0, visitor); });
}

void QVDispatcher::DestroyStack(QVObject* stack, bool with_substacks) {
    if (stack == nullptr) return;
    // The earlier value is restored at the end rather than false, so destroying a stack inside an
    // already locked stretch leaves the outer lock in place.
    bool locked = gQVLockMessages;
    gQVLockMessages = true;
    auto names = [stack](QVObjectHandle* handle) {
        return handle != nullptr && handle->Get() == stack;
    };
    // Noted first: the deletion step clears the handles that name the stack.
    bool was_fallback = names(gQVPersistentDefaultStack);
    bool was_default = names(gQVDefaultStack);
    bool was_waiting = names(gQVPlayStoppedObject);
    // The stack's deletion step deletes its substacks too.
    // A stack that refuses its deletion step is still taken out of the main stacks below.
    if (with_substacks) (void)stack->Delete();
    if (was_fallback) {
        // Picks the first main stack that is not the one going. With S going, the ring A S B gives
        // A, S A B also gives A through S's next link, and S alone gives none. It must be read
        // before the delete.
        QVObject* first = main_stacks_ != stack  ? main_stacks_
                          : stack->next != stack ? static_cast<QVObject*>(stack->next)
                                                 : nullptr;
        QVObjectHandleClear(gQVPersistentDefaultStack);
        if (first != nullptr) QVObjectHandleAssignObject(gQVPersistentDefaultStack, first);
    }
    // Done after the fallback has been settled, because the new default is taken from it; the
    // other way round it could be handed the stack that is about to go.
    if (was_default) {
        QVObjectHandleClear(gQVDefaultStack);
        if (gQVPersistentDefaultStack != nullptr)
            QVObjectHandleAssignObject(gQVDefaultStack, gQVPersistentDefaultStack->Get());
    }
    if (was_waiting) QVObjectHandleClear(gQVPlayStoppedObject);
    delete stack;
    gQVLockMessages = locked;
}

QVObject* QVDispatcher::FindStackByName(QVNameRef name) {
    // An empty name stops here, so it can neither match an unnamed stack nor set off the later,
    // costlier steps of the search.
    if (name == nullptr || QVNameIsEmpty(name)) return nullptr;
    return QVStackFindByNameFrom(nullptr, name);
}

QVObject* QVDispatcher::FindStackByNativeWindow(void* handle) {
    if (handle == nullptr) return nullptr;
    QVObject* found = nullptr;
    for (QVObject* ring : {main_stacks_, menu_stacks_, internal_stacks_}) {
        QVRingListEach(ring, [&](QVObject* stack) {
            // Ring members are plain objects to the dispatcher, so each is asked for its stack
            // form, and one that has none is passed over. Answering true goes on to the next
            // member.
            QVStackBase* as_stack = QVAsStack(stack);
            found = as_stack != nullptr ? as_stack->FindStackByNativeWindow(handle) : nullptr;
            return found == nullptr;
        });
        if (found != nullptr) return found;
    }
    return nullptr;
}

// Tries the platform handle first and falls back to comparing the window record itself. Both
// passes take the rings in the same order: main, menu, internal.
QVObject* QVDispatcher::FindStackByWindow(QVWindow* window) {
    if (window == nullptr || gQVDisplay == nullptr) return nullptr;
    if (QVObject* found = FindStackByNativeWindow(gQVDisplay->GetNativeWindowHandle(window)))
        return found;
    // A window without a platform handle (the neutral display's records) is its own key.
    QVObject* found = nullptr;
    for (QVObject* ring : {main_stacks_, menu_stacks_, internal_stacks_}) {
        QVRingListEach(ring, [&](QVObject* stack) {
            QVStackBase* as_stack = QVAsStack(stack);
            found = as_stack != nullptr ? as_stack->FindFamilyStackByWindow(window) : nullptr;
            return found == nullptr;
        });
        if (found != nullptr) return found;
    }
    return nullptr;
}

uint32_t QVDispatcher::LoadStackFile(QVStringRef path, QVObject*& r_stack) {
    if (QVStackService* service = GetStackService()) return service->LoadStackFile(path, r_stack);
    // Without a stack service the caller gets the same code as for a file that could not be
    // loaded, with the result cleared.
    r_stack = nullptr;
    return 2;
}

void QVDispatcher::ResetCursors() {
    // The display is making its built-in cursors again: none of the old ones may stay in use.
    if (gQVDisplay != nullptr) {
        // Only cursors the display made itself are dropped; one from elsewhere stays in use, as it
        // is not being recreated.
        if (gQVDisplay->IsStandardCursor(gQVScriptCursor)) gQVScriptCursor = nullptr;
        if (gQVDisplay->IsStandardCursor(gQVDefaultCursor)) {
            gQVDefaultCursor = nullptr;
            // The flag goes with the cursor, or the default would still count as set while
            // pointing at nothing.
            gQVDefaultCursorSet = false;
        }
    }
    QVRingListEach(main_stacks_, [](QVObject* stack) {
        QVStackResetCursor(stack, true);
        return true;
    });
}

QVObject* QVDispatcher::SetMenuOwner(QVObject* object) {
    QVObjectHandleAssignObject(gQVPopupMenuOwner, object);
    QVObject* card = CardOf(object);
    // The menu owner gets window input first, so the card cannot count on seeing the button
    // release that would otherwise end its pressed state.
    if (card != nullptr) static_cast<QVCard*>(card)->SetPressed(false);
    return card;
}

void QVDispatcher::ClearMenuOwner() {
    QVObjectHandleClear(gQVPopupMenuOwner);
}

QVObject* QVDispatcher::GetMenuOwner() const {
    // Two cases give null: no handle has been made yet, or the handle no longer names a living
    // object.
    return gQVPopupMenuOwner != nullptr ? gQVPopupMenuOwner->Get() : nullptr;
}

void QVDispatcher::CloseMenu() {
    QVObject* owner = GetMenuOwner();
    if (owner == nullptr) return;
    owner->CloseMenu(true, true);
    // Checked after the owner has closed its menu, and cleared only if it still names that owner,
    // so an entry for another object is kept. The popup owner's handle is left to ClearMenuOwner.
    if (gQVOpenMenuObject != nullptr && gQVOpenMenuObject->Get() == owner)
        QVObjectHandleClear(gQVOpenMenuObject);
}

bool QVDispatcher::AddLibraryMapping(QVStringRef text) {
    uint32_t colon;
    // Text that is null or has no colon counts as success, so that false keeps its one meaning of
    // a failure to store.
    if (text == nullptr || !QVStringFirstIndexOfChar(text, ':', 0, kQVStringCompareExact, colon))
        return true;
    uint32_t length = QVStringGetLength(text);
    QVAutoStringRef key, value;
    QVAutoNameRef name;
    // For "lib:./a:b" the colon is at 3 and the length is 9, so the key is the 3 characters "lib"
    // and the value the 5 from index 4, "./a:b". Later colons stay in the value.
    if (!QVStringCopySubstring(text, QVRange{0, colon}, key.Out()) ||
        !QVStringCopySubstring(text, QVRange{colon + 1, length - colon - 1}, value.Out()) ||
        !QVNameCreate(key, name.Out()))
        return false;
    if (library_mapping_ == nullptr && !QVArrayCreateMutable(library_mapping_)) return false;
    return QVArrayStoreValue(library_mapping_, false, name, value);
}

bool QVDispatcher::FetchLibraryMapping(QVStringRef name, QVStringRef& r_value) {
    QVAutoNameRef key;
    QVValueRef value = nullptr;
    // The mapping array does not exist until something is stored, so its absence is an ordinary
    // miss.
    if (library_mapping_ == nullptr || name == nullptr || !QVNameCreate(name, key.Out()) ||
        !QVArrayFetchValue(library_mapping_, false, key, value) || value == nullptr)
        return false;
    auto string = static_cast<QVStringRef>(value);
    // An empty value counts as no mapping, so storing "lib:" makes lib read as unmapped. The cast
    // above relies on AddLibraryMapping storing nothing but strings.
    if (QVStringIsEmpty(string)) return false;
    r_value = QVValueRetain(string);
    return true;
}

bool QVDispatcher::HasLibraryMapping(QVStringRef name) {
    // The fetch hands over a retained string; this holder releases it on return.
    QVAutoStringRef value;
    return FetchLibraryMapping(name, value.Out());
}

QVPlatformFont* QVDispatcher::FindFont(QVNameRef name, uint16_t size, uint16_t style,
                                       bool printer) {
    return QVFontListFind(fonts_, name, size, style, printer);
}

QVPlatformFont* QVDispatcher::GetDefaultFont() {
    // The theme is asked only while the list is empty. Adding its font through FindFont makes it
    // the head, and the answer is then read from the list, which is still empty if the font could
    // not be made.
    if (fonts_.first == nullptr) {
        QVAutoStringRef face;
        uint16_t size = 0;
        QVAutoNameRef name;
        if (!QVWindowsGetThemeFont(0, 0, 0, 0, face.Out(), size) || !QVNameCreate(face, name.Out()))
            return nullptr;
        FindFont(name, size, kPlainTextStyle, false);
    }
    return fonts_.first != nullptr ? &fonts_.first->font : nullptr;
}

void QVDispatcher::FlushFonts() {
    // The font records must let go of their native fonts before the list frees them, or they would
    // keep pointers to freed ones.
    QVFontForgetPlatformFonts();
    QVFontListClear(fonts_);
}

void QVDispatcher::RemovePrinterFonts() {
    QVFontListRemovePrinterFonts(fonts_);
    QVFontRecreateAll();
}

uint32_t QVDispatcher::GetFontCount() const {
    uint32_t count = 0;
    if (const QVFontListEntry* at = fonts_.first) {
        // The entries form a ring, so the count ends on meeting the first again; an empty list
        // skips the loop and gives 0.
        do {
            ++count;
            at = at->next;
        } while (at != fonts_.first);
    }
    return count;
}

bool QVDispatcher::SetFolders(const char* current, const char* program) {
    // Both copies are made before anything old is freed. A failure therefore changes neither
    // folder, and a caller may pass the strings the getters returned. Null clears a folder, which
    // its getter then reports as "".
    char* current_copy = CopyCString(current);
    char* program_copy = CopyCString(program);
    if ((current != nullptr && current_copy == nullptr) ||
        (program != nullptr && program_copy == nullptr)) {
        delete[] current_copy;
        delete[] program_copy;
        return false;
    }
    delete[] current_folder_;
    delete[] program_folder_;
    current_folder_ = current_copy;
    program_folder_ = program_copy;
    return true;
}

extern "C" {

// While this is null, url images can be found only in the cache.
QVDispatcherUrlFetcher gQVDispatcherUrlFetcher = nullptr;

const char* QVDispatcherDefaultColorName(uint32_t property_id) {
    if (!IsDispatcherColorName(property_id)) return "";
    return property_id == kBackColor || property_id == kHiliteColor ? "white" : "black";
}

uint32_t QVDispatcherDefaultPattern(uint32_t) {
    return 0;
}

uint16_t QVDispatcherDefaultTextStyle(void) {
    return kPlainTextStyle;
}

}  // extern "C"

uint32_t QVDispatcher::HandleMessage(uint32_t kind, QVNameRef name, QVParameter* parameters,
                                     QVObject*) {
    // The registry and the main stacks are passed along as they stand, and either may be null. The
    // object that passed the message on plays no part here.
    return QVMessageSendAtPathEnd(externals_, kind, name, parameters, main_stacks_);
}

bool QVDispatcher::LoadExternal(QVStringRef name) {
    if (externals_ == nullptr && (externals_ = new (std::nothrow) QVExternalRegistry) == nullptr)
        return false;
    bool loaded = externals_->Load(name);
    // Also covers a first load that failed: the registry made just above is deleted again, so
    // externals_ stays null unless it has handlers. The load's own answer is kept from before.
    if (externals_->IsEmpty()) SetExternals(nullptr);
    return loaded;
}

void QVDispatcher::SetExternals(QVExternalRegistry* externals) {
    // Without this test, handing back the current registry would delete it and then keep the
    // pointer.
    if (externals == externals_) return;
    delete externals_;
    externals_ = externals;
}

bool QVDispatcher::VisitSelf(QVObjectVisitor& visitor) {
    return visitor.OnObject(this);
}

// A stack is linked through its own ring links, so it can be in only one ring at a time and must
// be removed from the one it is in before it is added to another.
void QVDispatcher::AppendStack(QVObject* stack) {
    QVRingListAppend(stack, main_stacks_);
}

QVObject* QVDispatcher::RemoveStack(QVObject* stack) {
    return QVRingListRemove(stack, main_stacks_);
}

bool QVDispatcher::IsMainStack(const QVObject* object) const {
    return QVRingContains(main_stacks_, object);
}

// Turns the ring walk, which goes on while it is told true, into a search that stops at the first
// non-null answer. Null means that no main stack had one.
template <typename Find>
QVObject* QVDispatcher::FindInMainStacks(Find find) const {
    QVObject* found = nullptr;
    QVRingListEach(main_stacks_, [&](QVObject* stack) {
        found = find(stack);
        return found == nullptr;
    });
    return found;
}

QVObject* QVDispatcher::FindStackById(uint32_t id) const {
    // Answered before the walk, so that a stack whose id is still 0 cannot be matched by accident.
    if (id == 0) return nullptr;
    return FindInMainStacks([&](QVObject* stack) -> QVObject* {
        QVStackBase* as_stack = QVAsStack(stack);
        return as_stack != nullptr ? as_stack->FindSubstackById(id) : nullptr;
    });
}

QVObject* QVDispatcher::FindObjectById(uint32_t kind, uint32_t id) const {
    return FindInMainStacks([&](QVObject* stack) -> QVObject* {
        QVStackBase* as_stack = QVAsStack(stack);
        return as_stack != nullptr ? as_stack->FindObjectByIdInFamily(kind, id) : nullptr;
    });
}

QVObject* QVDispatcher::FindObjectByName(uint32_t kind, QVStringRef name) const {
    QVObject* found = FindInMainStacks([&](QVObject* stack) -> QVObject* {
        QVStackBase* as_stack = QVAsStack(stack);
        return as_stack != nullptr ? as_stack->FindObjectByNameInFamily(kind, name) : nullptr;
    });
    // Only an image that no open stack has goes on to the url cache. A name without a colon ends
    // as a plain miss, so an ordinary image name does not start a fetch.
    if (found != nullptr || kind != kQVObjectKindImage || name == nullptr) return found;
    uint32_t colon;
    if (!QVStringFirstIndexOfChar(name, ':', 0, kQVStringCompareExact, colon)) return nullptr;
    return FindUrlImage(name);
}

QVObject* QVDispatcher::FindUrlImage(QVStringRef url) {
    // On the way every image no longer open goes.
    QVObject* found = nullptr;
    QVRingListEach(gUrlImages, [&](QVObject* image) {
        if (found == nullptr &&
            QVStringIsEqualTo(QVNameGetString(image->GetName()), url, kQVStringCompareCaseless)) {
            // A match is kept even when it is not open, and the walk goes on past it so that
            // closed images later in the ring are still dropped.
            found = image;
        } else if (image->GetOpenCount() == 0) {
            delete QVRingListRemove(image, gUrlImages);
        }
        return true;
    });
    if (found != nullptr || gQVDispatcherUrlFetcher == nullptr) return found;
    // The fetch runs in the running context, or in one of the default stack.
    QVExecContext own;
    QVExecContext* context = gQVCurrentExecContext;
    if (context == nullptr) {
        context = &own;
        QVObject* stack = gQVDefaultStack != nullptr ? gQVDefaultStack->Get() : nullptr;
        if (stack != nullptr) own.SetObject(stack);
    }
    // Emptied first because the test after the fetch reads it: text found there then must come
    // from this fetch and means it failed, even if the fetcher answered true.
    gQVResultVariable->ClearValue();
    QVAutoRef<QVValueRef> value;
    if (!gQVDispatcherUrlFetcher(*context, url, value.Out()) ||
        !(gQVResultVariable->HasNoValue() || gQVResultVariable->IsEmpty()))
        return nullptr;
    QVDataRef bytes = nullptr;
    if (!UrlBytes(*context, value, bytes)) return nullptr;
    QVDispatcher* dispatcher = QVDispatcherGet();
    QVObject* image = nullptr;
    // NewImage takes over the bytes whatever comes of it; with no dispatcher to take them they are
    // released here.
    if (dispatcher != nullptr)
        image = dispatcher->NewImage(bytes, url);
    else if (bytes != nullptr)
        QVValueRelease(bytes);
    // Only an image that was made enters the cache, so a url that failed is fetched again the next
    // time it is asked for.
    if (image != nullptr) QVRingListAppend(image, gUrlImages);
    return image;
}

QVImageBase* QVDispatcher::NewImage(QVDataRef data, QVStringRef name) {
    if (image_maker_ != nullptr) return image_maker_->NewWithData(data, name);
    QV_ASSERT(image_maker_absent_);
    // The data belongs to this call from the start, so without a maker it has to be released here
    // for the caller not to leak it.
    if (data != nullptr) QVValueRelease(data);
    return nullptr;
}

// Deletes the images whether open or not, unlike the sweep in FindUrlImage. The dispatcher's
// destructor calls it too, and a second call finds an empty ring and does nothing.
extern "C" void QVDispatcherDeleteUrlImages(void) {
    while (gUrlImages != nullptr)
        delete QVRingListRemove(gUrlImages, gUrlImages);
}

// Adding a stack here gives the dispatcher no ownership: whoever added it must delete it, and
// should remove it first. The menu stacks follow the same rule.
void QVDispatcher::AppendInternalStack(QVObject* stack) {
    QVRingListAppend(stack, internal_stacks_);
}

QVObject* QVDispatcher::RemoveInternalStack(QVObject* stack) {
    return QVRingListRemove(stack, internal_stacks_);
}

bool QVDispatcher::IsInternalStack(const QVObject* object) const {
    return QVRingContains(internal_stacks_, object);
}

void QVDispatcher::AppendMenuStack(QVObject* stack) {
    QVRingListAppend(stack, menu_stacks_);
}

QVObject* QVDispatcher::RemoveMenuStack(QVObject* stack) {
    return QVRingListRemove(stack, menu_stacks_);
}

bool QVDispatcher::IsMenuStack(const QVObject* object) const {
    return QVRingContains(menu_stacks_, object);
}
