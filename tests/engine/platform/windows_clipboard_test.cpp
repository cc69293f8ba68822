// The OLE clipboard under Wine: the engine's data object and its format enumerator, what the
// plain clipboard calls of other programs read, data those programs leave read back, and the X
// clipboard that Wine shares with the programs of the screen (tests/scripts/clipboard-xclip-test).
#ifdef _WIN32

#include "engine/platform/windows/clipboard.h"

#include <gtest/gtest.h>
#include <shellapi.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

#include "engine/platform/clipboard.h"
#include "tests/engine/platform/clipboard_bytes.h"
#include "tests/engine/platform/system_fixture.h"

namespace {

FORMATETC Format(CLIPFORMAT format, LONG lindex = -1, DWORD tymed = TYMED_HGLOBAL) {
    return FORMATETC{format, nullptr, DVASPECT_CONTENT, lindex, tymed};
}

// The clipboard is opened by other programs too (other tests of the same Wine prefix): an open
// is tried again for a while.
bool OpenClipboardWhenFree() {
    for (int attempt = 0; attempt < 200; ++attempt) {
        if (OpenClipboard(nullptr)) return true;
        Sleep(10);
    }
    return false;
}

// What another program puts on the clipboard with the plain calls.
bool PutWithPlainCalls(UINT format, const std::string& bytes) {
    if (!OpenClipboardWhenFree()) return false;
    EmptyClipboard();
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, bytes.size());
    if (block != nullptr) {
        std::memcpy(GlobalLock(block), bytes.data(), bytes.size());
        GlobalUnlock(block);
        if (SetClipboardData(format, block) == nullptr) GlobalFree(block);
    }
    CloseClipboard();
    return block != nullptr;
}

// What another program reads with the plain calls; "(none)" without the format.
std::string ReadWithPlainCalls(UINT format) {
    if (!OpenClipboardWhenFree()) return "(closed)";
    std::string bytes = "(none)";
    if (HANDLE block = GetClipboardData(format)) {
        const char* data = static_cast<const char*>(GlobalLock(block));
        if (data != nullptr) bytes.assign(data, GlobalSize(block));
        GlobalUnlock(block);
    }
    CloseClipboard();
    return bytes;
}

// Runs `copy`, then `read` with the clipboard open while it still holds this process's data. When
// another program replaced it in between, the copy is made again; false when that happened every
// time or the copy failed.
template <typename Copy, typename Read>
bool WhileOwnDataIsOnTheClipboard(Copy copy, Read read) {
    for (int attempt = 0; attempt < 20; ++attempt) {
        if (!copy() || !OpenClipboardWhenFree()) continue;
        DWORD process = 0;
        HWND owner = GetClipboardOwner();
        bool own = owner != nullptr && GetWindowThreadProcessId(owner, &process) != 0 &&
                   process == GetCurrentProcessId();
        if (own) read();
        CloseClipboard();
        if (own) return true;
        Sleep(20);
    }
    return false;
}

// What another program reads of the format with the plain calls right after `copy`: "(none)"
// without the format, "(taken)" when the engine's data could not be read.
template <typename Copy>
std::string ReadAfterCopy(Copy copy, UINT format) {
    std::string bytes = "(none)";
    bool read = WhileOwnDataIsOnTheClipboard(copy, [&] {
        if (HANDLE block = GetClipboardData(format)) {
            const char* data = static_cast<const char*>(GlobalLock(block));
            if (data != nullptr) bytes.assign(data, GlobalSize(block));
            GlobalUnlock(block);
        }
    });
    return read ? bytes : "(taken)";
}

class WindowsClipboardTest : public SystemTest {
protected:
    void SetUp() override {
        SystemTest::SetUp();
        if (HasFatalFailure()) return;
        // The tests run as processes of one Wine prefix, which share its clipboard: one at a
        // time.
        serial_ = CreateMutexW(nullptr, FALSE, L"Local\\ZorquineClipboardTests");
        ASSERT_NE(serial_, nullptr);
        ASSERT_NE(WaitForSingleObject(serial_, 120000), DWORD(WAIT_TIMEOUT));
        OleInitialize(nullptr);
        clipboard_ = QVClipboard::CreateSystemClipboard();
        ASSERT_NE(clipboard_, nullptr);
        system_ = static_cast<QVWinSystemClipboard*>(clipboard_->GetPlatformClipboard());
    }
    void TearDown() override {
        if (clipboard_ != nullptr) clipboard_->Release();
        OleSetClipboard(nullptr);
        OleUninitialize();
        if (serial_ != nullptr) {
            ReleaseMutex(serial_);
            CloseHandle(serial_);
        }
        SystemTest::TearDown();
    }

    bool AddText(const std::string& text) {
        QVAutoStringRef string(Str(text));
        return clipboard_->AddText(string);
    }

    std::string Text() {
        QVAutoStringRef text;
        return clipboard_->CopyAsText(text.Out()) ? Utf8(text) : "(fails)";
    }

    QVClipboard* clipboard_ = nullptr;
    QVWinSystemClipboard* system_ = nullptr;
    HANDLE serial_ = nullptr;
};

TEST_F(WindowsClipboardTest, TheDataObjectRendersEachRepresentationIntoGlobalMemory) {
    ASSERT_TRUE(AddText("abc"));
    IDataObject* object = system_->GetOwnDataObject();
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(OleIsCurrentClipboard(object), S_OK);
    EXPECT_TRUE(clipboard_->IsOwned());

    // The formats in the order they were added.
    IEnumFORMATETC* formats = nullptr;
    ASSERT_EQ(object->EnumFormatEtc(DATADIR_GET, &formats), S_OK);
    FORMATETC got[4] = {};
    ULONG fetched = 0;
    EXPECT_EQ(formats->Next(4, got, &fetched), S_FALSE);
    ASSERT_EQ(fetched, 3u);
    EXPECT_EQ(got[0].cfFormat, CF_UNICODETEXT);
    EXPECT_EQ(got[1].cfFormat, CF_TEXT);
    EXPECT_EQ(got[2].cfFormat, CF_LOCALE);
    for (const FORMATETC& format : {got[0], got[1], got[2]}) {
        EXPECT_EQ(format.ptd, nullptr);
        EXPECT_EQ(format.dwAspect, DWORD(DVASPECT_CONTENT));
        EXPECT_EQ(format.lindex, -1);
        EXPECT_EQ(format.tymed, DWORD(TYMED_HGLOBAL));
    }
    EXPECT_EQ(formats->Next(1, got, nullptr), S_FALSE) << "nothing left";
    EXPECT_EQ(formats->Reset(), S_OK);
    EXPECT_EQ(formats->Next(2, got, nullptr), S_FALSE) << "two need a count pointer";
    EXPECT_EQ(formats->Skip(4), S_FALSE);
    EXPECT_EQ(formats->Skip(2), S_OK);
    IEnumFORMATETC* clone = nullptr;
    EXPECT_EQ(formats->Clone(nullptr), E_INVALIDARG);
    ASSERT_EQ(formats->Clone(&clone), S_OK);
    EXPECT_EQ(clone->Next(1, got, nullptr), S_OK) << "the clone starts where its original was";
    EXPECT_EQ(got[0].cfFormat, CF_LOCALE);
    clone->Release();
    formats->Release();
    EXPECT_EQ(object->EnumFormatEtc(DATADIR_SET, &formats), E_NOTIMPL);
    EXPECT_EQ(formats, nullptr);

    // Text with its terminator, the locale as it was added.
    STGMEDIUM medium = {};
    FORMATETC unicode = Format(CF_UNICODETEXT);
    ASSERT_EQ(object->GetData(&unicode, &medium), S_OK);
    EXPECT_EQ(medium.tymed, DWORD(TYMED_HGLOBAL));
    ASSERT_GE(GlobalSize(medium.hGlobal), 8u);
    EXPECT_EQ(std::string(static_cast<const char*>(GlobalLock(medium.hGlobal)), 8),
              Utf16(u"abc") + std::string(2, '\0'));
    GlobalUnlock(medium.hGlobal);
    ReleaseStgMedium(&medium);
    FORMATETC locale = Format(CF_LOCALE);
    ASSERT_EQ(object->GetData(&locale, &medium), S_OK);
    EXPECT_EQ(std::string(static_cast<const char*>(GlobalLock(medium.hGlobal)), 4), Le32(1033));
    GlobalUnlock(medium.hGlobal);
    ReleaseStgMedium(&medium);

    // Requests it refuses.
    const struct Refusal {
        FORMATETC format;
        HRESULT result;
    } refusals[] = {
        {Format(CF_UNICODETEXT, 0), DV_E_LINDEX},
        {Format(CF_UNICODETEXT, -1, TYMED_ISTREAM), DV_E_TYMED},
        {Format(CF_DIB), DV_E_FORMATETC},
    };
    for (const Refusal& r : refusals) {
        FORMATETC format = r.format;
        EXPECT_EQ(object->GetData(&format, &medium), r.result) << format.cfFormat;
        EXPECT_EQ(object->QueryGetData(&format), r.result) << format.cfFormat;
    }
    EXPECT_EQ(object->QueryGetData(nullptr), E_INVALIDARG);
    EXPECT_EQ(object->GetDataHere(&unicode, &medium), DV_E_TYMED);
    EXPECT_EQ(object->SetData(&unicode, &medium, FALSE), E_NOTIMPL);
    FORMATETC canonical = {};
    unicode.dwAspect = DVASPECT_ICON;
    EXPECT_EQ(object->GetCanonicalFormatEtc(&unicode, &canonical), DATA_S_SAMEFORMATETC);
    EXPECT_EQ(canonical.cfFormat, CF_UNICODETEXT);
    EXPECT_EQ(canonical.dwAspect, DWORD(DVASPECT_ICON));
    DWORD connection = 0;
    EXPECT_EQ(object->DAdvise(&unicode, 0, nullptr, &connection), OLE_E_ADVISENOTSUPPORTED);
    IUnknown* unknown = nullptr;
    EXPECT_EQ(object->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&unknown)), S_OK);
    unknown->Release();
    IDropTarget* wrong = reinterpret_cast<IDropTarget*>(1);
    EXPECT_EQ(object->QueryInterface(IID_IDropTarget, reinterpret_cast<void**>(&wrong)),
              E_NOINTERFACE);
    EXPECT_EQ(wrong, nullptr);
}

TEST_F(WindowsClipboardTest, OtherProgramsReadWhatTheEngineCopied) {
    const auto text = [&] { return AddText("caf\xC3\xA9"); };
    EXPECT_EQ(ReadAfterCopy(text, CF_UNICODETEXT).substr(0, 10),
              Utf16(u"caf\u00E9") + std::string(2, '\0'));
    EXPECT_EQ(ReadAfterCopy(text, CF_TEXT).substr(0, 5), std::string("caf\xE9\0", 5));

    QVAutoStringRef list(Str("C:/one.txt\nC:/two.txt"));
    std::wstring name;
    uint32_t count = 0;
    ASSERT_TRUE(WhileOwnDataIsOnTheClipboard(
        [&] {
            (void)clipboard_->Clear();
            return clipboard_->AddFileList(list);
        },
        [&] {
            HDROP drop = static_cast<HDROP>(GetClipboardData(CF_HDROP));
            if (drop == nullptr) return;
            count = DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0);
            wchar_t second[MAX_PATH];
            if (DragQueryFileW(drop, 1, second, MAX_PATH) > 0) name = second;
        }));
    EXPECT_EQ(count, 2u);
    EXPECT_EQ(name, L"C:\\two.txt") << "native paths";

    QVAutoStringRef html(Str("<b>x</b>"));
    std::string block = ReadAfterCopy(
        [&] {
            (void)clipboard_->Clear();
            return clipboard_->AddHTML(html);
        },
        RegisterClipboardFormatW(L"HTML Format"));
    EXPECT_EQ(block.substr(0, 13), "Version:0.9\r\n");
    EXPECT_NE(block.find("<!--StartFragment --><b>x</b><!--EndFragment -->"), std::string::npos);

    // What was copied last stays once flushed.
    const auto kept = [&] {
        (void)clipboard_->Clear();
        if (!AddText("kept")) return false;
        clipboard_->Persist();
        return true;
    };
    EXPECT_EQ(ReadAfterCopy(kept, CF_UNICODETEXT).substr(0, 8), Utf16(u"kept"));
}

TEST_F(WindowsClipboardTest, DataOtherProgramsLeaveIsReadBack) {
    ASSERT_TRUE(PutWithPlainCalls(CF_UNICODETEXT, Utf16(u"a\r\nb\u2028c") + std::string(2, '\0')));
    EXPECT_EQ(Text(), "a\nb\vc");
    EXPECT_TRUE(system_->HoldsForeignData());
    EXPECT_FALSE(clipboard_->IsOwned());

    ASSERT_TRUE(PutWithPlainCalls(CF_UNICODETEXT, Utf16(u"abc") + std::string(4, '\0')));
    QVAutoDataRef raw;
    ASSERT_TRUE(clipboard_->CopyRepresentation(kQVClipboardTypeUTF16Text, raw.Out()));
    EXPECT_EQ(Bytes(raw), Utf16(u"abc")) << "the terminator goes";

    // Adding after another program copied first empties what was pulled.
    QVAutoDataRef rtf(MakeData("{\\rtf1}"));
    ASSERT_TRUE(clipboard_->AddRTF(rtf));
    EXPECT_FALSE(clipboard_->HasText());
    EXPECT_EQ(ReadWithPlainCalls(CF_UNICODETEXT), "(none)");
    EXPECT_EQ(ReadWithPlainCalls(RegisterClipboardFormatW(L"Rich Text Format")).substr(0, 7),
              "{\\rtf1}");
}

TEST_F(WindowsClipboardTest, PrivateDataLastsUntilAnotherProgramSetsTheClipboard) {
    QVAutoDataRef value(MakeData("secret"));
    ASSERT_TRUE(clipboard_->AddPrivateData(value));
    EXPECT_TRUE(clipboard_->IsOwned()) << "the engine's empty data object is on the clipboard";
    (void)clipboard_->Lock();
    (void)clipboard_->Unlock();
    EXPECT_TRUE(clipboard_->HasPrivateData());
    ASSERT_TRUE(PutWithPlainCalls(CF_UNICODETEXT, Utf16(u"theirs") + std::string(2, '\0')));
    (void)clipboard_->Lock();
    (void)clipboard_->Unlock();
    EXPECT_FALSE(clipboard_->HasPrivateData());
    EXPECT_EQ(Text(), "theirs");
}

TEST_F(WindowsClipboardTest, FormatIdsAndNames) {
    EXPECT_EQ(QVWinClipboardFormatFromName(QVSTR("cf_unicodetext")), UINT(CF_UNICODETEXT));
    EXPECT_EQ(QVWinClipboardFormatFromName(QVSTR("CF_HDROP")), UINT(CF_HDROP));
    EXPECT_EQ(QVWinClipboardFormatFromName(QVSTR("")), 0u);
    UINT png = QVWinClipboardFormatFromName(QVSTR("PNG"));
    EXPECT_EQ(png, RegisterClipboardFormatW(L"PNG"));
    UINT theirs = RegisterClipboardFormatW(L"Their Own Format");
    EXPECT_EQ(QVWinClipboardFormatFromName(QVSTR("Their Own Format")), theirs);
    const struct Case {
        UINT id;
        const char* name;
    } cases[] = {
        {CF_TEXT, "CF_TEXT"}, {CF_LOCALE, "CF_LOCALE"},     {CF_WAVE, "CF_WAVE"},
        {png, "PNG"},         {theirs, "Their Own Format"}, {0x200, "512"},
    };
    for (const Case& c : cases) {
        QVAutoStringRef name;
        ASSERT_TRUE(QVWinClipboardFormatName(c.id, name.Out())) << c.id;
        EXPECT_EQ(Utf8(name), c.name);
    }
    QVAutoStringRef none;
    EXPECT_FALSE(QVWinClipboardFormatName(0, none.Out()));
}

// Handles this thread's messages for a moment: the clipboard asks the data object's window to
// render what a reader wants, and tells it when another program takes the clipboard over.
void HandleMessagesAWhile() {
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE))
        DispatchMessageW(&message);
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
}

// Waits for the file to appear, handling messages meanwhile; its contents, or none once the
// wait is over.
bool WaitForFile(const std::string& path, std::string& r_contents) {
    for (int turn = 0; turn < 6000; ++turn) {
        std::ifstream file(path, std::ios::binary);
        if (file.is_open()) {
            r_contents.assign(std::istreambuf_iterator<char>(file), {});
            return true;
        }
        HandleMessagesAWhile();
    }
    return false;
}

// Run by tests/scripts/clipboard-xclip-test, which names a folder both write into: the engine
// copies, the script's xclip reads the X clipboard while this program runs and then owns it
// with a text of its own, which the engine reads.
TEST_F(WindowsClipboardTest, XclipReadsAndOwnsTheSharedClipboard) {
    const char* folder = std::getenv("ZQ_CLIPBOARD_EXCHANGE");
    if (folder == nullptr) GTEST_SKIP() << "run by tests/scripts/clipboard-xclip-test";
    const std::string copied = "copied by the engine: caf\xC3\xA9";
    ASSERT_TRUE(AddText(copied));
    {
        std::ofstream mark(std::string(folder) + "/copied", std::ios::binary);
        mark << copied;
    }
    // The script writes what xclip owns once its xclip read the engine's text.
    std::string owned;
    ASSERT_TRUE(WaitForFile(std::string(folder) + "/owned", owned)) << "xclip read nothing";
    ASSERT_NE(owned, "") << "xclip did not read the engine's text";
    // A lock pulls what the system's clipboard holds now.
    std::string read;
    for (int turn = 0; turn < 3000; ++turn) {
        (void)clipboard_->Lock();
        read = Text();
        (void)clipboard_->Unlock();
        if (read == owned) break;
        HandleMessagesAWhile();
    }
    EXPECT_EQ(read, owned);
    EXPECT_FALSE(clipboard_->IsOwned());
}

}  // namespace

#endif  // _WIN32
