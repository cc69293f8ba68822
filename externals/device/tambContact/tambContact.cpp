// tambContact: the picture of an address-book person, as a thumbnail or at its original size.
#include <string>

#include "externals/sdk/platform/contacts.h"
#include "externals/sdk/xj.h"
#include "externals/sdk/xj_stub.h"

namespace {

std::string tambContactImage(int32_t pContactID, int32_t pImageType) {
    ZPAddressBook* book = ZPAddressBook::Create();
    std::string bytes;
    if (book->HasPerson(pContactID) && book->PersonHasImageData(pContactID)) {
        ZPData* data = book->CopyImageData(pContactID, pImageType);
        if (data != nullptr) {
            bytes = data->Bytes();
            data->Release();
        }
    }
    book->Release();
    return bytes;
}

const XJEnumWord kTypeWords[] = {{"thumbnail", kZPPersonImageFormatThumbnail},
                                 {"original", kZPPersonImageFormatOriginalSize}};
const XJEnum kTypes = {kTypeWords, 2};

const XJParam kImageParams[] = {
    {"pContactID", XJParamType::kInt, false, 0, nullptr, nullptr},
    {"pImageType", XJParamType::kEnum, true, kZPPersonImageFormatThumbnail, nullptr, &kTypes}};
const XJHandlerDecl kImage = {kImageParams, 2, XJResultType::kNone, nullptr};

// A binary result: the bytes stored once the handler has not failed (none: empty).
void do_handler__tambContactImage(XJStubCall* call) {
    XJArg args[3];
    if (!XJStubBegin(*call, kImage, args)) return;
    std::string bytes = tambContactImage(args[0].integer, args[1].integer);
    XJStubEnd(*call, kImage, args, nullptr);
    if (!call->ok) return;
    QVExternalChars chars = {bytes.data(), static_cast<uint32_t>(bytes.size())};
    if (s_interface->variable_store(call->result, kQVExternalTypeNativeChars, &chars) !=
        kQVExternalOk)
        call->ok = false;
}

// Runs on the engine thread.
bool handler__tambContactImage(__QVVariable** argv, uint32_t argc, __QVVariable* result) {
    return XJStubOuter(argv, argc, result, do_handler__tambContactImage, false);
}

const QVExternalHandler kQVExternalHandlers[] = {
    {kQVExternalHandlerFunction, "tambContactImage", handler__tambContactImage},
    {kQVExternalHandlerEnd, nullptr, nullptr},
};

}  // namespace

bool tambContactStartup(void) {
    return true;
}

void tambContactShutdown(void) {}

XJ_DEFINE_EXTERNAL(tambContact, kQVExternalHandlers)
