// A stack's answers to what the object model asks of it through the stack base.
#include "engine/objects/card.h"
#include "engine/objects/globals.h"
#include "engine/script/number_scan.h"
#include "engine/stacks/stack.h"
#include "engine/stacks/stack_list.h"
#include "foundation/auto_ref.h"

namespace {

// Answers the object model's questions about a stack, mostly by passing them to the stack's own
// searches with the arguments filled in. Filtered searches and counts put a SearchFilters object
// on the stack for the length of one call, since the filters are state of the stack and not
// arguments. The menu choices at the end run the full key and release handling and drop the text
// and number it yields.
constexpr uint32_t kChunkById = 27;
constexpr uint32_t kChunkByName = 28;

// The card filters of one search; those set before come back afterwards.
class SearchFilters {
public:
    // The old filters are read in the initialisers, before the body changes them. Passing marked
    // as false does not lift a marked-cards filter already set.
    SearchFilters(QVStack* stack, bool marked, QVObject* background)
        : stack_(stack),
          marked_((stack->GetState() & kQVStackStateMarkedCardsOnly) != 0),
          background_(stack->GetBackgroundFilter()) {
        if (marked) stack->SetMarkedCardsOnly();
        stack->SetBackgroundFilter(background);
    }
    ~SearchFilters() {
        // The constructor can only turn this filter on, so nothing needs doing if it was on
        // before.
        if (!marked_) stack_->ClearMarkedCardsOnly();
        stack_->SetBackgroundFilterId(background_);
    }
    // A copy would put the filters back a second time, perhaps in the middle of another search.
    SearchFilters(const SearchFilters&) = delete;
    SearchFilters& operator=(const SearchFilters&) = delete;

private:
    QVStack* stack_;
    bool marked_;
    // Kept as an id, so no pointer to a group is held during the search.
    uint32_t background_;
};

}  // namespace

bool QVStack::CopyFileName(QVStringRef& r_name) const {
    // On false r_name is left as it was; on true the caller owns a reference.
    if (QVStringIsEmpty(GetFileName())) return false;
    r_name = QVValueRetain(GetFileName());
    return true;
}

bool QVStack::ClaimObjectId(uint32_t id) {
    // The stack's own id serves as the highest handed out. With 1010, a claim for 1015 raises it
    // and needs no search, while a claim for 1003 succeeds only if no control and no card has that
    // id.
    if (GetId() < id) {
        SetId(id);
        return true;
    }
    return FindControlById(kQVObjectKindAnyControl, id, false) == nullptr &&
           LookupCardId(id) == nullptr;
}

QVCard* QVStack::FindCardFiltered(uint32_t type, QVStringRef text, bool marked,
                                  QVObject* background) {
    // The filters last until the function returns, so they still hold while FindCard runs.
    SearchFilters filters(this, marked, background);
    return FindCard(type, text, kQVObjectKindCard);
}

QVControl* QVStack::FindBackgroundGroup(uint32_t type, QVStringRef text) {
    return FindBackground(type, text, kQVObjectKindGroup);
}

QVObject* QVStack::FindClipAnywhere(uint32_t kind, uint32_t type, QVStringRef text) {
    // The stack's own search goes first; the wider ones below are only for clips it does not find.
    if (QVObject* clip = FindClip(type, text, kind)) return clip;
    int32_t id;
    // Text that is not a number skips this search, and the tests below then answer null for an id.
    if (type == kChunkById && text != nullptr && QVStringToInt32(text, id))
        return FindObjectById(kind, uint32_t(id));
    // By name, the audio clip playing (one read from a file has no stack). Video clips play in
    // clip players, so no video clip is kept outside the stacks.
    if (kind != kQVObjectKindAudioClip || type != kChunkByName || text == nullptr ||
        gQVCurrentAudioClip == nullptr)
        return nullptr;
    QVObject* playing = gQVCurrentAudioClip->Get();
    if (playing == nullptr ||
        !QVStringIsEqualTo(QVNameGetString(playing->GetName()), text, kQVStringCompareCaseless))
        return nullptr;
    return playing;
}

uint32_t QVStack::CountObjectsFiltered(uint32_t kind, uint32_t layer, bool marked,
                                       QVObject* background) {
    SearchFilters filters(this, marked, background);
    uint32_t count;
    CountObjects(kind, layer, nullptr, count);
    return count;
}

void QVStack::NoteBehaviorHolder() {
    // Marked on both the stack and its main stack, so that looking at the main stack alone tells
    // whether the family holds one. For a main stack the two may be the same object.
    SetFlags2Bit(kQVStackFlags2RegistersBehavior, true);
    GetMainStack()->SetFlags2Bit(kQVStackFlags2RegistersBehavior, true);
}

void QVStack::ApplyToolCursor(bool forget_built_in) {
    // The built-in cursor has to be forgotten before the reset, which picks the cursor anew.
    if (forget_built_in) ForgetStandardCursor();
    ResetCursor(forget_built_in);
}

uint32_t QVStack::GetCardNumber(QVObject* card) {
    // The answer is 0 for null or for an object that is not a card.
    if (card == nullptr || card->GetType() != kQVObjectKindCard) return 0;
    uint32_t count = 0;
    CountObjects(kQVObjectKindCard, 0, card, count);
    return count;
}

QVStack* QVStack::FindFamilyStackByWindow(QVWindow* window) {
    if (window == nullptr) return nullptr;
    struct Search {
        QVWindow* window;
        QVStack* found;
    } search = {window, nullptr};
    ForEachFamilyStack(
        [](QVStack* member, void* data) {
            auto& search = *static_cast<Search*>(data);
            // A closed stack keeps its hidden window for the next open but takes no events.
            if (!member->HasWindow() || member->GetOpenCount() == 0 ||
                member->GetWindowRecord() != search.window)
                return true;
            search.found = member;
            return false;
        },
        &search);
    return search.found;
}

void QVStack::QueueDestroyIfClosed() {
    // The queueing walks up to the main stack, so for a substack it is the main stack that may be
    // queued.
    QVStackQueueDestroyIfClosed(this);
}

QVPoint QVStack::MapPointToStack(QVStackBase* other, QVPoint point) const {
    auto target = dynamic_cast<QVStack*>(other);
    // The inner call changes its own copy of the point by reference. A target that is null, this
    // stack or no QVStack leaves the point unchanged.
    if (target != nullptr && target != this) MapPointToStack(target, point.x, point.y);
    return point;
}

void QVStack::CancelQueuedDestroy() {
    if (gQVStacksToDestroy != nullptr) gQVStacksToDestroy->Remove(this);
}

void QVStack::NotifyToolChanged() {
    NotifyAttachments(kQVStackEventToolChanged);
}

void QVStack::ChooseMenuItemByKey(QVStringRef text, uint32_t key) {
    QVAutoStringRef item;
    uint16_t number = 0;
    // Without memory the choice is dropped, as a key no item takes would be.
    (void)MenuKeyDown(text, key, item.Out(), number);
}

void QVStack::ChooseMenuItemByRelease(uint16_t button) {
    QVAutoStringRef item;
    uint16_t number = 0;
    // Likewise a release.
    (void)MenuMouseUp(button, item.Out(), number);
}
