// Menu text as stack files carry it: the first byte chooses the menu mode, the rest is the text
// (UTF-8). The whole text is parsed, and each line alone; what an item says must lie inside its
// line.
#include <cstdlib>
#include <iterator>

#include "engine/controls/menu_text.h"
#include "foundation/auto_ref.h"
#include "foundation/string.h"
#include "fuzz/fuzz_input.h"

namespace {

const uint8_t kModes[] = {kQVMenuModeNone,    kQVMenuModeTabbed, kQVMenuModePulldown,
                          kQVMenuModePopup,   kQVMenuModeOption, kQVMenuModeCascade,
                          kQVMenuModeComboBox};

class Checker : public QVMenuBuilder {
public:
    bool AddItem(const QVMenuItem& item) override {
        uint32_t label = QVStringGetLength(item.GetLabel());
        // A mnemonic names a character of the label, or the place just after it.
        if (item.mnemonic > label + 1) std::abort();
        if (item.accelerator_key > 0xFFFF) std::abort();
        if (QVStringIsEmpty(item.GetTag()) && !QVStringIsEmpty(item.GetLabel())) std::abort();
        return true;
    }
    void End(bool) override {}
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzStartFoundation();
    if (size == 0) return 0;
    uint8_t mode = kModes[data[0] % std::size(kModes)];
    std::u16string units = FuzzUtf8Units(data + 1, size - 1);
    QVAutoStringRef text;
    if (!QVStringCreateWithChars(units.data(), units.size(), text.Out())) return 0;
    Checker checker;
    // Only the run and the checks matter here, not what it answers.
    (void)QVMenuParse(text, checker, mode);
    QVMenuItem item(mode);
    if (QVMenuParseLine(text, item)) (void)checker.AddItem(item);
    for (uint32_t index = 0; index < QVStringGetLength(text) && index < 64; ++index)
        (void)QVMenuIsEscapedAt(text, index, mode);
    QVErrorReset();
    return 0;
}
