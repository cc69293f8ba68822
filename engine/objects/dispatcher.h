// The root dispatcher: the one root object, which owns the main stacks and stands at the end of
// every message path. Stacks are object-model objects to it; the stacks layer knows them as
// stacks.
#pragma once

#include "engine/objects/object.h"
#include "engine/platform/font_list.h"
#include "engine/platform/geometry.h"
#include "engine/script/object_handle.h"

class QVExecContext;
class QVExternalRegistry;
class QVImageBase;
class QVImageMaker;
class QVStackService;
struct QVWindow;

// A stack of the dispatcher's visit; false stops it.
typedef bool (*QVDispatcherStackCallback)(QVObject* stack, void* context);

class QVDispatcher : public QVObject {
public:
    // Named "dispatch", with no flag set.
    QVDispatcher();
    // Deletes every main stack; the internal and menu stacks only leave their rings.
    ~QVDispatcher() override;

    // 29 read-only rows: what an inherited text or colour property comes to when no object on
    // the owner chain sets it.
    const QVPropertyTable* GetPropertyTable() const override;
    bool VisitSelf(QVObjectVisitor& visitor) override;
    // Its own fonts without an inherited one, then every main stack's from its font.
    bool RecomputeFonts(QVFont* parent_font, bool force) override;
    // The end of every path: library stacks, back scripts, the engine's externals and the
    // builder extensions.
    uint32_t HandleMessage(uint32_t kind, QVNameRef name, QVParameter* parameters,
                           QVObject* passing) override;

    // ---- Externals loaded for the whole engine ----
    // Loads the external (making the registry on the first load); a registry left without
    // handlers goes again.
    [[nodiscard]] bool LoadExternal(QVStringRef name);
    QVExternalRegistry* GetExternals() const { return externals_; }
    // Takes over a registry (a host's own answerer); none drops it.
    void SetExternals(QVExternalRegistry* externals);

    // What is asked of the stacks as a whole; none until the stacks layer gives it at engine
    // open. The dispatcher does not own it.
    QVStackService* GetStackService() const { return stack_service_; }
    void SetStackService(QVStackService* service) { stack_service_ = service; }

    // ---- The main stacks, in order ----
    void AppendStack(QVObject* stack);
    // Unlinks the stack (the head moves on when it was the head); answers it.
    QVObject* RemoveStack(QVObject* stack);
    // The first main stack, or none.
    QVObject* GetStacks() const { return main_stacks_; }
    bool IsMainStack(const QVObject* object) const;
    // The open stacks in main-stack order, each main stack with its family; id 0 finds no
    // stack.
    QVObject* FindStackById(uint32_t id) const;
    QVObject* FindObjectById(uint32_t kind, uint32_t id) const;
    // Images (kind 54) named by a url (a name with ":") come from the url image cache, fetched
    // and made when it has none of that url; the cache drops the images no longer open.
    QVObject* FindObjectByName(uint32_t kind, QVStringRef name) const;

    // The main stack (already one) becomes the first.
    void MakeFirstStack(QVObject* stack);
    // The main stack the program's embedded project brought, which a save may not overwrite;
    // the stacks a developer tool makes are none of it.
    void SetProjectStack(QVObject* stack) { QVObjectHandleAssign(project_stack_, stack); }
    [[nodiscard]] bool IsProjectStack(const QVObject* stack) const {
        return stack != nullptr && project_stack_ != nullptr && project_stack_->Get() == stack;
    }
    // The short names of the main stacks in order, one a line; false when one cannot be had.
    [[nodiscard]] bool ListMainStackNames(QVStringRef& r_list);
    // Each main stack in order until the callback answers false; true when none did.
    bool VisitStacks(QVDispatcherStackCallback callback, void* context);
    // Each main stack's whole walk with the options, until one answers false.
    bool VisitStacksDeep(uint32_t options, QVObjectVisitor& visitor);
    // Deletes the stack while messages are locked; with substacks the stack goes through its
    // deletion step first. The default stacks and the clip's waiting object forget it.
    void DestroyStack(QVObject* stack, bool with_substacks);
    // The stack of that name: the open stacks and their families, the stackFiles lists, then the
    // disk search path.
    QVObject* FindStackByName(QVNameRef name);
    // The main, menu or internal stack (or a substack) with the native window; none for none.
    QVObject* FindStackByNativeWindow(void* handle);
    QVObject* FindStackByWindow(QVWindow* window);
    // Reads the stack file found along the search path: 0 with the stack, else 2.
    [[nodiscard]] uint32_t LoadStackFile(QVStringRef path, QVObject*& r_stack);
    // The main stacks' cursors go and come again as the display recreates the built-in ones.
    void ResetCursors();
    // Resolves again the behaviours of the main stacks marked while they loaded, once every
    // stack of a standalone is loaded (the stacks layer defines it).
    void ResolveLoadedBehaviors();

    // ---- The object whose menu is open, which gets all window input first ----
    // Answers the object's card, whose pressed state is cleared.
    QVObject* SetMenuOwner(QVObject* object);
    void ClearMenuOwner();
    QVObject* GetMenuOwner() const;
    // The owner closes its menu.
    void CloseMenu();

    // ---- Window input (dispatcher_input.cpp) ----
    // The object's own forms stay callable beside the window forms below.
    using QVObject::CloseMenu;
    using QVObject::DoubleDown;
    using QVObject::DoubleUp;
    using QVObject::KeyDown;
    using QVObject::KeyUp;
    using QVObject::MouseDown;
    using QVObject::MouseMove;
    using QVObject::MouseUp;
    using QVObject::Paste;
    // Each finds the stack that owns the window and hands it the event, unless an object with
    // an open menu takes every event first; events of windows no stack owns are dropped.
    void Configure(QVWindow* window);
    // "closeStackRequest" to the current card; passed or not handled closes the stack.
    void CloseRequest(QVWindow* window);
    void FocusIn(QVWindow* window);
    void FocusOut(QVWindow* window);
    // Whether the key was used.
    bool KeyDown(QVWindow* window, QVStringRef text, uint32_t key);
    void KeyUp(QVWindow* window, QVStringRef text, uint32_t key);
    // The point in window coordinates.
    void MouseMove(QVWindow* window, int16_t x, int16_t y);
    void MouseDown(QVWindow* window, uint16_t button);
    void MouseUp(QVWindow* window, uint16_t button);
    void DoubleDown(QVWindow* window, uint16_t button);
    void DoubleUp(QVWindow* window, uint16_t button);
    // The same with the stack given (none: only a menu owner takes it), the point in stack
    // coordinates.
    void MouseMoveInStack(QVObject* stack, int16_t x, int16_t y);
    void MouseDownInStack(QVObject* stack, uint16_t button);
    void MouseUpInStack(QVObject* stack, uint16_t button);
    // Starts a drag from the stack under the pointer.
    void DoDragDrop(QVWindow* window, uint16_t button);
    // A drag over a stack window: the drag action is answered.
    void DragEnter(QVWindow* window);
    uint32_t DragMove(QVWindow* window, int16_t x, int16_t y);
    void DragLeave(QVWindow* window);
    uint32_t DragDrop(QVWindow* window);
    bool IsDragging() const { return dragging_ != 0; }
    bool IsDropTargetActive() const { return drop_target_active_ != 0; }
    // The end of a drop, from the source's side or the target's.
    void FinishDrop(bool source_side);
    // The clipboard into the focused field, the edited image or, in the pointer tool (or
    // forced), new objects on the default stack's current card; the last pasted object goes out.
    [[nodiscard]] bool Paste(QVObject*& r_object, bool force);

    // ---- Library mapping: names to the paths that "./" paths of libraries map to ----
    // "name:value", split at the first ":"; text without ":" stores nothing. False when memory
    // runs out.
    [[nodiscard]] bool AddLibraryMapping(QVStringRef text);
    // A non-empty value stored under the name (caselessly), retained.
    [[nodiscard]] bool FetchLibraryMapping(QVStringRef name, QVStringRef& r_value);
    bool HasLibraryMapping(QVStringRef name);

    // ---- Native fonts, shared by every font record ----
    // The first native font of the name (caseless) and printer flag, and unless the size is 0
    // of the size and style; else a new one. None when memory runs out.
    QVPlatformFont* FindFont(QVNameRef name, uint16_t size, uint16_t style, bool printer);
    // The theme's default control font, the first of the list (made on first use).
    QVPlatformFont* GetDefaultFont();
    // Every native font goes, the records keeping none; they are made again on request.
    void FlushFonts();
    // Native fonts made for printing go.
    void RemovePrinterFonts();
    uint32_t GetFontCount() const;
    const QVFontList& GetFonts() const { return fonts_; }

    // ---- Folders the standalone start-up sets ----
    [[nodiscard]] bool SetFolders(const char* current, const char* program);
    const char* GetCurrentFolder() const {
        return current_folder_ != nullptr ? current_folder_ : "";
    }
    const char* GetProgramFolder() const {
        return program_folder_ != nullptr ? program_folder_ : "";
    }

    // ---- Stacks the engine owns outside the main stacks ----
    void AppendInternalStack(QVObject* stack);
    QVObject* RemoveInternalStack(QVObject* stack);
    QVObject* GetInternalStacks() const { return internal_stacks_; }
    bool IsInternalStack(const QVObject* object) const;

    // ---- Stacks that serve as menus ----
    void AppendMenuStack(QVObject* stack);
    QVObject* RemoveMenuStack(QVObject* stack);
    QVObject* GetMenuStacks() const { return menu_stacks_; }
    bool IsMenuStack(const QVObject* object) const;

    // The maker of the image objects a paste or a url makes (the controls' own, installed at
    // engine open); none makes no image.
    QVImageMaker* GetImageMaker() const { return image_maker_; }
    void SetImageMaker(QVImageMaker* maker) { image_maker_ = maker; }
    // For a model that runs without the image objects: their absence is then no missed
    // installation.
    void DeclareImageMakerAbsent() { image_maker_absent_ = true; }
    // A new image object from the bytes (taken) through the maker; none without a maker, which
    // stops the debug builds unless the maker was declared absent.
    QVImageBase* NewImage(QVDataRef data, QVStringRef name);

private:
    // The first answer of a main stack, in ring order.
    template <typename Find>
    QVObject* FindInMainStacks(Find find) const;
    // The cached image of the url, else one fetched and made.
    static QVObject* FindUrlImage(QVStringRef url);

    QVObject* main_stacks_ = nullptr;
    QVFontList fonts_;
    uint8_t alt_down_ = 0;
    QVObject* menu_stacks_ = nullptr;
    QVObject* internal_stacks_ = nullptr;
    QVExternalRegistry* externals_ = nullptr;
    char* current_folder_ = nullptr;
    char* program_folder_ = nullptr;
    uint8_t dragging_ = 0;
    uint8_t drop_target_active_ = 0;
    uint8_t drag_ended_ = 0;
    // The last point and modifiers a drag over a window moved with.
    QVPoint drag_point_ = {0, 0};
    uint32_t drag_modifiers_ = 0;
    // Cleared when a drag enters, so that its first move always reaches the stack.
    uint8_t drag_point_set_ = 0;
    QVArrayRef library_mapping_ = nullptr;
    QVImageMaker* image_maker_ = nullptr;
    bool image_maker_absent_ = false;
    QVStackService* stack_service_ = nullptr;
    QVObjectHandle* project_stack_ = nullptr;
};

// Fetches a url's value for the url image cache: false, or the result set, when it cannot.
typedef bool (*QVDispatcherUrlFetcher)(QVExecContext& context, QVStringRef url,
                                       QVValueRef& r_value);

extern "C" {

// Set at engine open to the url read of scripts (so the secure-mode checks hold).
extern QVDispatcherUrlFetcher gQVDispatcherUrlFetcher;
// Deletes every image of the url image cache.
void QVDispatcherDeleteUrlImages(void);

// The defaults the base object's colour, pattern and text-style getters give: "black" for the
// fore colour and the border to focus colours, "white" for the back and hilite colours, empty
// for any other id; no pattern; plain.
const char* QVDispatcherDefaultColorName(uint32_t property_id);
uint32_t QVDispatcherDefaultPattern(uint32_t property_id);
uint16_t QVDispatcherDefaultTextStyle(void);

}  // extern "C"

// The engine's dispatcher, or none before engine open and after engine close.
QVDispatcher* QVDispatcherGet();
// A drag is over one of the engine's windows: the mouse messages are the drag messages.
inline bool QVDispatcherDropTargetActive() {
    QVDispatcher* dispatcher = QVDispatcherGet();
    return dispatcher != nullptr && dispatcher->IsDropTargetActive();
}
// Whether the object is one of the nodes of the ring whose head is given.
bool QVRingContains(const QVObject* head, const QVObject* object);
