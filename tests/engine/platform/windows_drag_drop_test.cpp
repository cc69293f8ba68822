// Drag and drop through OLE under Wine with a screen: the drop target of a stack window fed
// directly and by drags the test starts, the move of its registration when the window is made
// again, and the engine's own drags onto a target of the test. Skipped without a screen.
#ifdef _WIN32

#include "engine/platform/platform_clients.h"
#include "engine/platform/windows/ole_drag_drop.h"

#include <gtest/gtest.h>
#include <shlobj.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "engine/platform/clipboard.h"
#include "engine/platform/drag_drop.h"
#include "engine/platform/windows/clipboard.h"
#include "engine/platform/windows/display.h"
#include "engine/platform/windows/stack_window.h"
#include "foundation/auto_ref.h"
#include "foundation/string.h"
#include "tests/engine/platform/fake_window_input.h"
#include "tests/engine/platform/system_fixture.h"

namespace {

// What the windows ask of the engine, as each test answers it.
FakeWindowInput sInput;

// These are bits, so a case can allow two actions at once: kMove | kCopy is 3. Move and copy are
// numbered the other way round from OLE, where DROPEFFECT_COPY is 1 and DROPEFFECT_MOVE is 2, so
// an action must be translated before it is compared with an effect. Link is 4 in both.
constexpr uint32_t kNone = 0, kMove = 1, kCopy = 2, kLink = 4;

// What the drop target asked of the dispatcher, one line a call, with the modifiers then.
std::vector<std::string> sCalls;
// The answer that the drag_move and drag_drop callbacks return. It has to be set before a drag
// starts, because DoDragDrop calls back before it returns.
uint32_t sAction = 0;
// The drag board's text as the drop read it.
std::string sDropped;

// Reads the global at the moment of the call. It has to run inside a callback, since the drop
// target changes the modifiers just for the length of that callback.
std::string Mods() {
    return " mods " + std::to_string(gQVModifierState);
}

// "(none)" means there was no board or no text on it, while sDropped starts as "(no drop)", so a
// failed check shows whether the drop never came or came without text.
std::string BoardText() {
    QVAutoStringRef text;
    if (gQVDragboard == nullptr || !gQVDragboard->CopyAsText(text.Out())) return "(none)";
    return Utf8Of(text);
}

// The plain text of a data object's CF_UNICODETEXT, "(none)" without it.
std::string TextOf(IDataObject* object) {
    FORMATETC format = {CF_UNICODETEXT, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
    STGMEDIUM medium = {};
    if (object == nullptr || FAILED(object->GetData(&format, &medium))) return "(none)";
    std::string text;
    if (auto* units = static_cast<const wchar_t*>(GlobalLock(medium.hGlobal))) {
        // Copies up to the terminating zero and keeps one char for each UTF-16 unit, which is
        // exact for the ASCII texts used here.
        for (size_t i = 0; units[i] != 0; ++i)
            text += char(units[i]);
        GlobalUnlock(medium.hGlobal);
    }
    // GetData hands the medium to the caller, who has to free it. This comes after the unlock,
    // since the memory may be gone afterwards.
    ReleaseStgMedium(&medium);
    return text;
}

// Empties the message queue, then sleeps 5 ms so that further messages can arrive before the next
// turn. The default of 20 turns therefore waits at least about 100 ms, and Pump(2) about 10 ms.
void Pump(int turns = 20) {
    MSG message;
    for (int turn = 0; turn < turns; ++turn) {
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
        Sleep(5);
    }
}

// The centre of a window on the screen.
POINT Centre(HWND window) {
    RECT rect = {};
    GetWindowRect(window, &rect);
    return {(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2};
}

// A drop source of the test: moves the pointer to its goal at its first turns, then drops
// there (or cancels).
class TestSource final : public IDropSource {
public:
    // The goal is in screen coordinates, as SetCursorPos takes them.
    TestSource(POINT goal, bool cancel) : goal_(goal), cancel_(cancel) {}
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** r_object) override {
        if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IDropSource)) {
            *r_object = this;
            return S_OK;
        }
        *r_object = nullptr;
        return E_NOINTERFACE;
    }
    // The counts are fixed because the source lives on the test's stack and outlives the
    // DoDragDrop call. Nothing is deleted on Release, and QueryInterface has no count to raise.
    ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }
    // Both arguments, the Escape state and the key state, are ignored: the number of calls alone
    // ends the drag, so no mouse button has to be held. Calls 1 to 5 set the pointer and continue,
    // and the sixth drops or cancels.
    HRESULT STDMETHODCALLTYPE QueryContinueDrag(BOOL, DWORD) override {
        // Over the goal for a few turns, so the target hears of moves before the end.
        if (++turns_ < 6) {
            SetCursorPos(goal_.x, goal_.y);
            return S_OK;
        }
        return cancel_ ? DRAGDROP_S_CANCEL : DRAGDROP_S_DROP;
    }
    HRESULT STDMETHODCALLTYPE GiveFeedback(DWORD) override { return DRAGDROP_S_USEDEFAULTCURSORS; }

private:
    POINT goal_;
    bool cancel_;
    int turns_ = 0;
};

// A drop target of the test: takes what its effect allows, and keeps the text dropped.
class TestTarget final : public IDropTarget {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** r_object) override {
        if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IDropTarget)) {
            *r_object = this;
            AddRef();
            return S_OK;
        }
        *r_object = nullptr;
        return E_NOINTERFACE;
    }
    // A real count, but without a delete at zero, since the target lives on the stack. The count
    // lets a test check that OLE gave back what it took.
    ULONG STDMETHODCALLTYPE AddRef() override { return ++references; }
    ULONG STDMETHODCALLTYPE Release() override { return --references; }
    HRESULT STDMETHODCALLTYPE DragEnter(IDataObject*, DWORD, POINTL, DWORD* x_effect) override {
        // The effect is an in and out value: on entry it holds what the source allows, so it has
        // to be saved before the answer overwrites it.
        allowed = *x_effect;
        *x_effect = answer;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE DragOver(DWORD, POINTL, DWORD* x_effect) override {
        *x_effect = answer;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE DragLeave() override {
        left += 1;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Drop(IDataObject* object, DWORD, POINTL, DWORD* x_effect) override {
        // The text is read here because the data object is lent for the length of the call. A
        // refused or cancelled drag never gets here and leaves "(no drop)" in place.
        dropped = TextOf(object);
        *x_effect = answer;
        return S_OK;
    }

    // Starts at 1 for the test's own hold, so 1 is also the value expected once the registration
    // is revoked.
    ULONG references = 1;
    DWORD answer = DROPEFFECT_NONE;
    DWORD allowed = 0;
    int left = 0;
    std::string dropped = "(no drop)";
};

// Puts a fake input client and a fake display client in the engine's global table for the length
// of a test, and owns the display, the windows and the boards the test makes.
class WindowsDragDropTest : public SystemTest {
protected:
    void SetUp() override {
        SystemTest::SetUp();
        // A fatal failure in the base SetUp returns from that function alone, so it has to be
        // asked for here before going on.
        if (HasFatalFailure()) return;
        // The old clients are saved before the first assertion or skip below, because TearDown
        // also runs after those and puts the saved pointers back.
        saved_calls_ = gQVPlatformClients.window_input;
        sInput = FakeWindowInput{};
        gQVPlatformClients.window_input = &sInput;
        saved_display_ = gQVPlatformClients.display;
        drag_images_.copy = nullptr;
        gQVPlatformClients.display = &drag_images_;
        ASSERT_TRUE(display_.Open());
        if (display_.GetHiddenWindow() == nullptr) {
            // With ZQ_EXPECT_SCREEN set to anything, a missing window is a failure and not a skip,
            // so a run that ought to have a screen can't pass by skipping these tests.
            ASSERT_EQ(std::getenv("ZQ_EXPECT_SCREEN"), nullptr) << "no window could be made";
            GTEST_SKIP() << "no screen: Wine makes no windows without one";
        }
        gQVDragboard = QVClipboard::CreateDragboard();
        ASSERT_NE(gQVDragboard, nullptr);
        sCalls.clear();
        sAction = kNone;
        sDropped = "(no drop)";
        FakeWindowInput& calls = sInput;
        calls.drag_enter = [](QVWindow*) { sCalls.push_back("enter" + Mods()); };
        calls.drag_move = [](QVWindow*, int16_t x, int16_t y) {
            sCalls.push_back("move " + std::to_string(x) + "," + std::to_string(y) + Mods());
            return sAction;
        };
        calls.drag_leave = [](QVWindow*) { sCalls.push_back("leave" + Mods()); };
        // The board is read during the callback, so sDropped keeps what the engine could read at
        // the drop, whatever happens to the board later.
        calls.drag_drop = [](QVWindow*) {
            sCalls.push_back("drop" + Mods());
            sDropped = BoardText();
            return sAction;
        };
    }
    void TearDown() override {
        // The windows go first, while the fake clients and the drag board are still in place for
        // any call made during their closing.
        for (QVWindow*& window : windows_)
            display_.DeleteWindow(window);
        // Null in a test that never called Carrying, which makes this board on first use.
        if (source_board_ != nullptr) source_board_->Release();
        if (gQVDragboard != nullptr) gQVDragboard->Release();
        gQVDragboard = nullptr;
        gQVPlatformClients.window_input = saved_calls_;
        gQVPlatformClients.display = saved_display_;
        SystemTest::TearDown();
    }

    // A shown stack window at 100, 100 of 200 by 150.
    QVWindowsStackWindow* Make() {
        QVStackWindowRequest request = {};
        request.rect = {100, 100, 200, 150};
        request.mode = 1;
        request.opacity = 100;
        QVWindow* window = display_.CreateStackWindow(request);
        // ASSERT can't be used in a function that returns a value, so the failure is recorded,
        // null is returned, and the caller has to assert on the result.
        EXPECT_NE(window, nullptr);
        if (window == nullptr) return nullptr;
        // Noted before the window is opened, so TearDown deletes it even if the test stops early.
        windows_.push_back(window);
        display_.OpenWindow(window, false);
        Pump();
        return QVWindowsStackWindowOf(window);
    }

    // A data object from elsewhere holding the text (the board of another program's drag).
    IDataObject* Carrying(const char* text) {
        // One board serves the whole test and is cleared on each call, so a new call replaces the
        // text of the one before. The callers don't release the object they get.
        if (source_board_ == nullptr) source_board_ = QVClipboard::CreateSelectionClipboard();
        (void)source_board_->Clear();
        QVAutoStringRef string(Str(text));
        EXPECT_TRUE(source_board_->AddText(string));
        return static_cast<QVWinPlatformClipboard*>(source_board_->GetPlatformClipboard())
            ->GetOwnDataObject();
    }

    // The screen point of a point in the window's content.
    static POINTL Screen(QVWindowsStackWindow* record, LONG x, LONG y) {
        // OLE passes drag points in screen coordinates while the dispatcher gets content
        // coordinates. A test point of 30, 40 goes out through here and is expected back as "move
        // 30,40".
        POINT at = {x, y};
        ClientToScreen(static_cast<HWND>(record->native), &at);
        return {at.x, at.y};
    }

    // Swapping empties the log, so the next Take returns just the calls made after this one.
    std::vector<std::string> Take() {
        std::vector<std::string> calls;
        calls.swap(sCalls);
        return calls;
    }

    QVWindowsDisplay display_;
    QVWindowInputClient* saved_calls_ = nullptr;
    // The drag images are what a test makes them.
    class DragImages final : public QVDisplayClient {
    public:
        // A plain function pointer, so a lambda assigned to it can't capture anything. While it is
        // null the base class answers.
        bool (*copy)(QVObject*, uint32_t, QVDataRef&) = nullptr;
        bool CopyDragImage(QVObject* image, uint32_t version, QVDataRef& r_dib) override {
            if (copy == nullptr) return QVDisplayClient::CopyDragImage(image, version, r_dib);
            return copy(image, version, r_dib);
        }
    } drag_images_;
    QVDisplayClient* saved_display_ = nullptr;
    std::vector<QVWindow*> windows_;
    QVClipboard* source_board_ = nullptr;
};

using Lines = std::vector<std::string>;

TEST_F(WindowsDragDropTest, TheDropTargetPutsTheDragOnTheBoardAndAnswersTheEffects) {
    QVWindowsStackWindow* record = Make();
    ASSERT_NE(record, nullptr);
    // The target is called directly, without DoDragDrop, so the points, keys and allowed effects
    // are exactly those the test passes.
    IDropTarget* target = record->drop_target;
    ASSERT_NE(target, nullptr);
    EXPECT_EQ(gQVWinDropTargetCount, 1u);
    IUnknown* unknown = nullptr;
    ASSERT_EQ(target->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&unknown)), S_OK);
    // Balances the reference that a successful QueryInterface adds. Without it the target could
    // outlive its window and the last check of the count would fail.
    unknown->Release();
    // Starts as a non-null value, so that finding null afterwards proves the refusing
    // QueryInterface wrote the pointer.
    IDataObject* wrong = reinterpret_cast<IDataObject*>(1);
    EXPECT_EQ(target->QueryInterface(IID_IDataObject, reinterpret_cast<void**>(&wrong)),
              E_NOINTERFACE);
    EXPECT_EQ(wrong, nullptr);

    // Entering: the data goes on the drag board, the modifiers are the drag's for the call.
    gQVModifierState = 128;
    IDataObject* object = Carrying("dropped");
    DWORD effect = DROPEFFECT_COPY | DROPEFFECT_MOVE;
    // MK_SHIFT arrives as modifier 1 and MK_LBUTTON adds nothing to it. The global was set to 128
    // beforehand, a value none of the drag's keys give, so a missing switch or a missing restore
    // would show.
    ASSERT_EQ(target->DragEnter(object, MK_LBUTTON | MK_SHIFT, Screen(record, 10, 20), &effect),
              S_OK);
    EXPECT_EQ(effect, DWORD(DROPEFFECT_NONE)) << "the first move gives the real effect";
    EXPECT_EQ(Take(), Lines{"enter mods 1"});
    EXPECT_EQ(gQVModifierState, 128u) << "the keyboard's modifiers again";
    EXPECT_EQ(BoardText(), "dropped");

    // Moving: the action the dispatcher answers as the effect the source allows.
    const struct Move {
        uint32_t action;
        // The answer follows the action where the source allows it and otherwise falls back: a
        // move over copy alone becomes a copy, and a link over copy and move becomes a copy. A
        // copy over link alone still answers copy, so the effect is not always among those
        // allowed. The unknown action 9 over move answers move.
        DWORD allowed;
        DWORD keys;
        DWORD effect;
        // Shift counts 1, Control 2 and Alt 4, so the three together read "7".
        const char* mods;
    } moves[] = {
        {kNone, DROPEFFECT_MOVE | DROPEFFECT_COPY, 0, DROPEFFECT_NONE, "0"},
        {kMove, DROPEFFECT_MOVE | DROPEFFECT_COPY, MK_CONTROL, DROPEFFECT_MOVE, "2"},
        {kMove, DROPEFFECT_COPY, MK_ALT, DROPEFFECT_COPY, "4"},
        {kCopy, DROPEFFECT_LINK, 0, DROPEFFECT_COPY, "0"},
        {kLink, DROPEFFECT_LINK, MK_SHIFT | MK_CONTROL | MK_ALT, DROPEFFECT_LINK, "7"},
        {kLink, DROPEFFECT_COPY | DROPEFFECT_MOVE, 0, DROPEFFECT_COPY, "0"},
        {9, DROPEFFECT_MOVE, 0, DROPEFFECT_MOVE, "0"},
    };
    for (const Move& m : moves) {
        sAction = m.action;
        // Loaded again on every turn, because DragOver replaces the allowed effects with its
        // answer.
        effect = m.allowed;
        ASSERT_EQ(target->DragOver(MK_LBUTTON | m.keys, Screen(record, 30, 40), &effect), S_OK);
        EXPECT_EQ(effect, m.effect) << m.action << " over " << m.allowed;
        EXPECT_EQ(Take(), Lines{std::string("move 30,40 mods ") + m.mods}) << m.action;
    }

    // Dropping: the last move, then the drop, which reads the board.
    sAction = kCopy;
    effect = DROPEFFECT_COPY | DROPEFFECT_MOVE;
    // A single call to Drop makes two callbacks: a move to the final point, then the drop. The
    // dispatcher thus knows the last position, 5,6, before it is told to drop.
    ASSERT_EQ(target->Drop(object, MK_SHIFT, Screen(record, 5, 6), &effect), S_OK);
    EXPECT_EQ(effect, DWORD(DROPEFFECT_COPY));
    EXPECT_EQ(Take(), (Lines{"move 5,6 mods 1", "drop mods 1"}));
    EXPECT_EQ(sDropped, "dropped");
    EXPECT_EQ(gQVModifierState, 128u);

    // Leaving empties the board of data from elsewhere.
    effect = DROPEFFECT_COPY;
    target->DragEnter(object, 0, Screen(record, 1, 1), &effect);
    ASSERT_EQ(target->DragLeave(), S_OK);
    // DragLeave is given no key state, so the leave callback sees the keyboard's own 128, while
    // the enter callback sees the drag's 0.
    EXPECT_EQ(Take(), (Lines{"enter mods 0", "leave mods 128"}));
    EXPECT_TRUE(gQVDragboard->IsEmpty());
    // TearDown doesn't restore this global, so the test sets it back for those that follow.
    gQVModifierState = 0;

    // Deleted here and not in TearDown so the count can be checked. The list is cleared next so
    // that TearDown doesn't delete the window a second time.
    display_.DeleteWindow(windows_[0]);
    windows_.clear();
    EXPECT_EQ(gQVWinDropTargetCount, 0u) << "the target goes with its window";
}

TEST_F(WindowsDragDropTest, DragsOfTheTestDropOnTheWindowAndItsRemakeAlike) {
    QVWindowsStackWindow* record = Make();
    ASSERT_NE(record, nullptr);
    ASSERT_NE(record->drop_target, nullptr);
    struct Case {
        const char* what;
        // The remade window stays for the rest of the test, so this case stands last and the
        // earlier ones run on the first window.
        bool remake;
        bool cancel;
        uint32_t action;
        HRESULT result;
        DWORD effect;
        const char* dropped;
    } cases[] = {
        {"dropped as a copy", false, false, kCopy, DRAGDROP_S_DROP, DROPEFFECT_COPY, "one"},
        {"dropped as a move", false, false, kMove, DRAGDROP_S_DROP, DROPEFFECT_MOVE, "one"},
        {"cancelled", false, true, kCopy, DRAGDROP_S_CANCEL, DROPEFFECT_NONE, "(no drop)"},
        {"on the window made again", true, false, kCopy, DRAGDROP_S_DROP, DROPEFFECT_COPY, "one"},
    };
    for (const Case& c : cases) {
        if (c.remake) {
            // Kept because remaking changes record->native in place: the record stays the same and
            // its handle becomes a new one.
            HWND old_window = static_cast<HWND>(record->native);
            // Made layered while shown: a new window behind the old one.
            display_.SetWindowAlpha(record, 127);
            Pump();
            ASSERT_NE(record->native, old_window) << "the window was made again";
            ASSERT_FALSE(IsWindow(old_window));
            EXPECT_EQ(gQVWinDropTargetCount, 1u) << "the same target moved";
            // Registered for the new handle: a second registration is refused.
            TestTarget other;
            EXPECT_EQ(RegisterDragDrop(static_cast<HWND>(record->native), &other),
                      DRAGDROP_E_ALREADYREGISTERED);
        }
        sCalls.clear();
        sDropped = "(no drop)";
        sAction = c.action;
        // Parks the pointer below the window, which spans 100 to 300 across and 100 to 250 down,
        // so the drag has to enter it from outside.
        SetCursorPos(10, 700);
        Pump();
        TestSource source(Centre(static_cast<HWND>(record->native)), c.cancel);
        // A value that none of the cases expects, so an effect left unwritten fails the check.
        DWORD effect = 0xFF;
        HRESULT result =
            DoDragDrop(Carrying("one"), &source, DROPEFFECT_COPY | DROPEFFECT_MOVE, &effect);
        EXPECT_EQ(result, c.result) << c.what;
        EXPECT_EQ(effect, c.effect) << c.what;
        EXPECT_EQ(sDropped, c.dropped) << c.what;
        // Fatal, because front and back below are undefined on an empty log.
        ASSERT_FALSE(sCalls.empty()) << c.what;
        // The number of moves in between depends on timing, so just the first and the last call
        // are compared.
        EXPECT_EQ(sCalls.front(), "enter mods 0") << c.what;
        EXPECT_EQ(sCalls.back(), c.cancel ? "leave mods 0" : "drop mods 0") << c.what;
        // An empty board is demanded of a cancelled drag alone. After a drop either state passes.
        EXPECT_TRUE(gQVDragboard->IsEmpty() || !c.cancel) << c.what;
    }
}

TEST_F(WindowsDragDropTest, TheEnginesDragEndsOnATargetOfTheTest) {
    // A class of its own: a static control lets the pointer through to what lies below.
    WNDCLASSW type = {};
    type.lpfnWndProc = DefWindowProcW;
    type.hInstance = GetModuleHandleW(nullptr);
    type.lpszClassName = L"ZQDropTestTarget";
    RegisterClassW(&type);
    HWND window =
        CreateWindowExW(WS_EX_TOPMOST, type.lpszClassName, L"target", WS_POPUP | WS_VISIBLE, 300,
                        300, 200, 200, nullptr, nullptr, type.hInstance, nullptr);
    ASSERT_NE(window, nullptr);
    TestTarget target;
    ASSERT_EQ(RegisterDragDrop(window, &target), S_OK);
    Pump();
    POINT centre = Centre(window);
    // The drag image of an image object, as the controls make it.
    static int sImages = 0;
    static uint32_t sVersion = 0;
    drag_images_.copy = [](QVObject*, uint32_t version, QVDataRef& r_dib) {
        sImages += 1;
        sVersion = version;
        // A 108-byte header followed by 2 × 2 pixels of 4 bytes, 124 bytes in all.
        uint8_t dib[108 + 16] = {};
        dib[0] = 108;
        dib[4] = 2;
        std::memcpy(dib + 8, "\xFE\xFF\xFF\xFF", 4);  // two rows, top-down
        dib[12] = 1;
        dib[14] = 32;
        dib[16] = 3;
        std::memset(dib + 108, 0x80, 16);
        return QVDataCreateWithBytes(dib, sizeof dib, r_dib);
    };
    // Its address alone serves, as a non-null image to pass along. The test's copy function
    // ignores the object and builds its own picture.
    int image_object = 0;
    struct Case {
        const char* what;
        uint32_t allowed;
        // The cases mix two numberings: allowed and action are the engine's bits, while this is an
        // OLE effect. In "a move not allowed" the target answers move though copy alone was
        // offered, and the drag must end as kNone without a drop.
        DWORD answer;
        bool image;
        bool escape;
        uint32_t action;
        const char* dropped;
    } cases[] = {
        {"taken as a copy", kMove | kCopy, DROPEFFECT_COPY, false, false, kCopy, "engine's"},
        {"taken as a move", kMove | kCopy, DROPEFFECT_MOVE, false, false, kMove, "engine's"},
        {"linked", kLink, DROPEFFECT_LINK, false, false, kLink, "engine's"},
        {"refused", kMove | kCopy, DROPEFFECT_NONE, false, false, kNone, "(no drop)"},
        {"a move not allowed", kCopy, DROPEFFECT_MOVE, false, false, kNone, "(no drop)"},
        {"with a drag image", kCopy, DROPEFFECT_COPY, true, false, kCopy, "engine's"},
        {"escape pressed", kCopy, DROPEFFECT_COPY, false, true, kNone, "(no drop)"},
    };
    for (const Case& c : cases) {
        // One target serves the whole table, so its answer and its last text are set anew for each
        // case.
        target.answer = c.answer;
        target.dropped = "(no drop)";
        (void)gQVDragboard->Clear();
        QVAutoStringRef text(Str("engine's"));
        ASSERT_TRUE(gQVDragboard->AddText(text));
        SetCursorPos(centre.x, centre.y);
        Pump();
        // Posted before the drag starts, since RunDragDrop doesn't return until the drag is over.
        // The key waits in this thread's queue for the drag's loop to find it.
        if (c.escape) PostMessageW(window, WM_KEYDOWN, VK_ESCAPE, 0);
        sImages = 0;
        // The press that started the drag, whose release only the drag's loop sees.
        QVWindowsButtonsDown() = 1;
        uint32_t action = display_.RunDragDrop(
            nullptr, c.allowed, c.image ? reinterpret_cast<QVObject*>(&image_object) : nullptr,
            {3, 4});
        EXPECT_EQ(action, c.action) << c.what;
        EXPECT_EQ(target.dropped, c.dropped) << c.what;
        EXPECT_EQ(sImages, c.image ? 1 : 0) << c.what;
        EXPECT_EQ(QVWindowsButtonsDown(), 0) << "the press ended with the drag: " << c.what;
        // An escaped drag may end before the target is entered, and allowed would then still hold
        // the previous case's value.
        if (!c.escape) {
            EXPECT_EQ(target.allowed, QVDragActionsToEffects(c.allowed)) << c.what;
        }
        Pump();
    }
    // Set by the one case with an image and kept since, as the cases without an image never call
    // the copy function.
    EXPECT_EQ(sVersion, QVWindowsSystemVersion());
    // Nothing to drag without the board's own data.
    (void)gQVDragboard->Clear();
    EXPECT_EQ(display_.RunDragDrop(nullptr, kCopy, nullptr, {0, 0}), kNone);
    // Revoked while the window still exists, because OLE finds the registration by its handle.
    // This also gives back OLE's reference before the target leaves the stack.
    RevokeDragDrop(window);
    DestroyWindow(window);
    EXPECT_EQ(target.references, 1u) << "every reference OLE took was given back";
}

// A 16 × 16 top-down 32-bit DIB of one colour (0x00RRGGBB), as the controls make drag images.
bool SolidDIB(uint32_t colour, QVDataRef& r_dib) {
    // 40 bytes of header and 16 × 16 pixels of 4 bytes: 40 + 1024 = 1064.
    std::vector<uint8_t> dib(40 + 16 * 16 * 4);
    BITMAPINFOHEADER header = {};
    header.biSize = 40;
    header.biWidth = 16;
    // A negative height marks the rows as stored from the top down.
    header.biHeight = -16;
    header.biPlanes = 1;
    header.biBitCount = 32;
    std::memcpy(dib.data(), &header, sizeof header);
    for (size_t i = 40; i < dib.size(); i += 4)
        std::memcpy(&dib[i], &colour, 4);
    return QVDataCreateWithBytes(dib.data(), uint32_t(dib.size()), r_dib);
}

// The screen's pixel (0x00RRGGBB), read during a drag.
uint32_t ScreenPixel(POINT at) {
    HDC screen = GetDC(nullptr);
    COLORREF pixel = GetPixel(screen, at.x, at.y);
    ReleaseDC(nullptr, screen);
    // A COLORREF has red in its lowest byte, the reverse of the colours here: a pixel of
    // 0x00C08040 is read as 0x004080C0 and turned round.
    return uint32_t(GetRValue(pixel)) << 16 | uint32_t(GetGValue(pixel)) << 8 | GetBValue(pixel);
}

// The drag image shows beside the pointer where the system's drag-image object takes bitmaps;
// where it takes none the drag goes on without one and the test says why.
TEST_F(WindowsDragDropTest, TheDragImageShowsBesideThePointer) {
    // Its three channels differ, so an image with red and blue swapped would not pass for this
    // colour.
    constexpr uint32_t kColour = 0x00C08040;
    IDragSourceHelper* helper = nullptr;
    HRESULT made = CoCreateInstance(CLSID_DragDropHelper, nullptr, CLSCTX_INPROC_SERVER,
                                    IID_IDragSourceHelper, reinterpret_cast<void**>(&helper));
    if (FAILED(made)) GTEST_SKIP() << "no drag-image object: " << std::hex << made;
    // Asked as the engine asks it: does the object take a bitmap at all?
    QVAutoDataRef probe;
    ASSERT_TRUE(SolidDIB(kColour, probe.Out()));
    HDC context = GetDC(display_.GetHiddenWindow());
    // Points into the probe's data, which has to stay alive until the bitmap below is made from
    // it.
    const uint8_t* bytes = QVDataGetBytePtr(probe);
    HBITMAP bitmap =
        CreateDIBitmap(context, reinterpret_cast<const BITMAPINFOHEADER*>(bytes), CBM_INIT,
                       bytes + 40, reinterpret_cast<const BITMAPINFO*>(bytes), DIB_RGB_COLORS);
    ReleaseDC(display_.GetHiddenWindow(), context);
    ASSERT_NE(bitmap, nullptr);
    // The last value is the colour key. It differs from kColour, so no pixel of the probe matches
    // it.
    SHDRAGIMAGE image = {{16, 16}, {0, 0}, bitmap, 0x010101};
    HRESULT taken = helper->InitializeFromBitmap(&image, Carrying("probe"));
    // The helper takes over the bitmap when it succeeds, so it is deleted here on failure alone.
    // This and the Release come before the skip, which returns from the test.
    if (FAILED(taken)) DeleteObject(bitmap);
    helper->Release();
    if (FAILED(taken))
        GTEST_SKIP() << "the system's drag-image object takes no bitmap (" << std::hex << taken
                     << "): drags go without an image";

    // The engine's drag with an image offset by (-20, -20): the image's middle lies 28 pixels
    // right of and below the pointer, over the test's target.
    WNDCLASSW type = {};
    type.lpfnWndProc = DefWindowProcW;
    type.hInstance = GetModuleHandleW(nullptr);
    type.lpszClassName = L"ZQDragImageTarget";
    RegisterClassW(&type);
    HWND window =
        CreateWindowExW(WS_EX_TOPMOST, type.lpszClassName, L"target", WS_POPUP | WS_VISIBLE, 300,
                        300, 200, 200, nullptr, nullptr, type.hInstance, nullptr);
    ASSERT_NE(window, nullptr);
    class SamplingTarget final : public IDropTarget {
    public:
        HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** r_object) override {
            *r_object =
                IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IDropTarget) ? this : nullptr;
            return *r_object != nullptr ? S_OK : E_NOINTERFACE;
        }
        ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
        ULONG STDMETHODCALLTYPE Release() override { return 1; }
        HRESULT STDMETHODCALLTYPE DragEnter(IDataObject*, DWORD, POINTL point,
                                            DWORD* x_effect) override {
            Sample(point);
            *x_effect = DROPEFFECT_COPY;
            return S_OK;
        }
        HRESULT STDMETHODCALLTYPE DragOver(DWORD, POINTL point, DWORD* x_effect) override {
            Sample(point);
            *x_effect = DROPEFFECT_COPY;
            return S_OK;
        }
        HRESULT STDMETHODCALLTYPE DragLeave() override { return S_OK; }
        HRESULT STDMETHODCALLTYPE Drop(IDataObject*, DWORD, POINTL point,
                                       DWORD* x_effect) override {
            Sample(point);
            *x_effect = DROPEFFECT_COPY;
            return S_OK;
        }
        void Sample(POINTL point) {
            // Gives the drag image's window time to move and paint before the pixel is read. This
            // runs inside a callback, nested in the drag's own loop.
            Pump(2);
            // One match at any call is enough, since the image may not be painted yet at the
            // first. The image covers 20 to 36 pixels from the pointer, so reading at 28 leaves 8
            // pixels of room on either side. Once it is found, no more pixels are read.
            shown = shown || ScreenPixel({point.x + 28, point.y + 28}) == kColour;
        }
        bool shown = false;
    } target;
    ASSERT_EQ(RegisterDragDrop(window, &target), S_OK);
    Pump();
    POINT centre = Centre(window);
    // Without this check, a screen that already had the colour at that point would let the test
    // pass with no image shown.
    EXPECT_NE(ScreenPixel({centre.x + 28, centre.y + 28}), kColour) << "not there before";
    drag_images_.copy = [](QVObject*, uint32_t, QVDataRef& r_dib) {
        return SolidDIB(kColour, r_dib);
    };
    (void)gQVDragboard->Clear();
    QVAutoStringRef text(Str("with an image"));
    ASSERT_TRUE(gQVDragboard->AddText(text));
    SetCursorPos(centre.x, centre.y);
    Pump();
    int image_object = 0;
    EXPECT_EQ(display_.RunDragDrop(nullptr, kCopy, reinterpret_cast<QVObject*>(&image_object),
                                   {-20, -20}),
              kCopy);
    EXPECT_TRUE(target.shown) << "the image's colour beside the pointer during the drag";
    RevokeDragDrop(window);
    DestroyWindow(window);
}

}  // namespace

#endif  // _WIN32
