// The entry of a HyperCard import: read, build, report into hcImportStat, show the report.
#include "engine/import/hc_stack_import.h"

#include <string>
#include <vector>

#include "engine/exec/global_properties.h"
#include "engine/objects/globals.h"
#include "engine/objects/message_path.h"
#include "engine/script/object_handle.h"
#include "engine/stacks/stack.h"
#include "foundation/auto_ref.h"
#include "foundation/string_convert.h"
#include "foundation/value.h"

namespace {

// Larger files are not stacks of that format (its card count and sizes keep it far smaller).
constexpr uint64_t kLargestFile = 512u * 1024 * 1024;

bool ReadAll(QVIOHandle* handle, std::vector<uint8_t>& r_bytes) {
    if (QVIOSeekSet(0, handle) != kQVIOStatusOk) return false;
    uint64_t length = QVIOGetLength(handle);
    if (length == 0 || length > kLargestFile) return false;
    r_bytes.resize(size_t(length));
    return QVIOReadExact(r_bytes.data(), uint32_t(length), handle) == kQVIOStatusOk;
}

bool PublishReport(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) {
        if (!text.empty()) text += '\n';
        text += line;
    }
    QVAutoStringRef report;
    return QVStringCreateWithNativeChars(text.data(), text.size(), report.Out()) &&
           QVEngineSetHCImportStat(report.Get());
}

// With lines beyond the loading line, the new stack and the status stack open when the
// status stack is there and error dialogs are not locked.
void ShowReport(QVStack* stack, size_t lines) {
    if (gQVLockErrorDialogs || lines <= 1 || stack == nullptr) return;
    QVObject* object = gQVDefaultStack != nullptr ? gQVDefaultStack->Get() : nullptr;
    auto default_stack = dynamic_cast<QVStack*>(object);
    if (default_stack == nullptr) return;
    QVAutoNameRef name;
    if (!QVNameCreateWithNativeChars("HyperCard Import Status", 23, name.Out())) return;
    QVStack* status = default_stack->FindStackByName(name.Get());
    if (status == nullptr) return;
    constexpr uint32_t kModeless = 3;
    (void)stack->OpenInMode(stack->GetRect(), kQVStackModeOwn, nullptr, 0, 0);
    (void)status->OpenInMode(default_stack->GetRect(), kModeless, nullptr, 0, 0);
}

}  // namespace

QVIOStatus QVHcStackImporter::Import(QVStringRef path, QVIOHandle* handle, QVStack*& r_stack) {
    r_stack = nullptr;
    (void)QVEngineSetHCImportStat(nullptr);
    char* native = nullptr;
    uint32_t count = 0;
    if (path == nullptr || !QVStringConvertToNative(path, native, count)) return kQVIOStatusError;
    QVHcImport import;
    import.stack_name.assign(native, count);
    QVMemoryDeallocate(native);
    import.Report("Loading stack %s...", import.stack_name.c_str());
    std::vector<uint8_t> bytes;
    bool parsed = false;
    if (!ReadAll(handle, bytes))
        import.Report("Error: the file cannot be read");
    else
        parsed = import.ParseFile(bytes.data(), bytes.size());
    bytes = {};
    QVStack* stack = parsed ? QVHcBuildStack(import, bitmap_state_) : nullptr;
    (void)PublishReport(import.report);
    if (stack == nullptr) return kQVIOStatusError;
    ShowReport(stack, import.report.size());
    r_stack = stack;
    return kQVIOStatusOk;
}
