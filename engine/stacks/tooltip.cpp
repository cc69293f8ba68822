// The tool-tip stack, so far holding its text only.
#include "engine/stacks/tooltip.h"

#include <new>

#include "engine/objects/card.h"
#include "engine/objects/dispatcher.h"
#include "engine/script/object_handle.h"
#include "foundation/string.h"
#include "foundation/value.h"

namespace {

QVObjectHandle* gTooltip = nullptr;

}  // namespace

QVTooltip::QVTooltip() : text_(QVValueRetain(kQVEmptyString)) {
    SetNameCString("Tool Tip");
    SetReceivesMessages(false);
    // It lives from engine open to engine close, never through a deletion pool.
    UnbindFromDeletionPool();
    if (auto card = new (std::nothrow) QVCard) {
        card->SetReceivesMessages(false);
        card->UnbindFromDeletionPool();
        card->SetOwner(this);
        AppendCard(card);
    }
}

QVTooltip::~QVTooltip() {
    QVValueRelease(text_);
}

void QVTooltip::SetText(QVStringRef text) {
    if (text == nullptr) text = kQVEmptyString;
    QVStringRef copy;
    if (!QVStringCopy(text, copy)) return;
    QVValueRelease(text_);
    text_ = copy;
}

QVTooltip* QVTooltipGet() {
    return gTooltip != nullptr ? static_cast<QVTooltip*>(gTooltip->Get()) : nullptr;
}

bool QVTooltipCreate() {
    if (gTooltip != nullptr) return true;
    auto tooltip = new (std::nothrow) QVTooltip;
    if (tooltip == nullptr) return false;
    gTooltip = tooltip->GetHandle();
    if (gTooltip == nullptr) {
        delete tooltip;
        return false;
    }
    gTooltip->Retain();
    return true;
}

void QVTooltipDestroy() {
    if (gTooltip == nullptr) return;
    QVObject* tooltip = gTooltip->Get();
    gTooltip->Release();
    gTooltip = nullptr;
    if (tooltip == nullptr) return;
    if (QVDispatcher* dispatcher = QVDispatcherGet()) dispatcher->RemoveInternalStack(tooltip);
    delete tooltip;
}
