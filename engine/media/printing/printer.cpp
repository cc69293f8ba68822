// Print settings, job nesting, page selection and the card layout.
#include "engine/media/printing/printer.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>

#include "engine/exec/dialogs.h"
#include "engine/exec/engine_settings.h"
#include "engine/exec/watch_cursor.h"
#include "engine/media/media.h"
#include "engine/media/printing/custom_printer.h"
#include "engine/media/printing/windows_printer.h"
#include "engine/objects/card.h"
#include "engine/objects/globals.h"
#include "engine/objects/register_calls.h"
#include "engine/objects/text_helpers.h"
#include "engine/platform/display.h"
#include "engine/platform/platform_clients.h"
#include "engine/script/exec_context.h"
#include "engine/script/object_kinds.h"
#include "engine/script/printing_host.h"
#include "engine/script/property_ids.h"
#include "engine/script/security.h"
#include "engine/script/variable.h"
#include "engine/stacks/mode_answers.h"
#include "engine/stacks/stack.h"
#include "foundation/assert.h"
#include "foundation/data.h"
#include "foundation/name.h"
#include "foundation/string_convert.h"

// RestoreSystemPrinter falls back to this printer and never deletes it.
QVPrinter* gQVSystemPrinter = nullptr;
// The commands below act on this printer. It differs from gQVSystemPrinter only while a custom
// printer is in use, and it may be null, so the commands test it first.
QVPrinter* gQVPrinter = nullptr;

namespace {

const char kPrintingFailed[] = "printing failed";
// Left in the result both when a job is cancelled and when a print dialog is dismissed.
const char kCancelled[] = "Cancel";
constexpr uint32_t kQVExecErrorNoCustomPrinter = 709;
constexpr uint32_t kQVExecErrorStackNotOpen = 411;

// Null clears the result. If the string can't be made, the old result stays as it was.
void SetResult(const char* text) {
    if (gQVResultVariable == nullptr) return;
    if (text == nullptr) {
        gQVResultVariable->ClearValue();
        return;
    }
    QVAutoStringRef value;
    if (QVStringCreateWithCString(text, value.Out())) (void)gQVResultVariable->SetValue(value);
}

// Layout rectangles are 16-bit: a position beyond them is clamped, never wrapped.
int16_t Clamp16(int64_t value) {
    // 40000 becomes 32767, where a bare cast would wrap it to -25536.
    return int16_t(std::clamp<int64_t>(value, INT16_MIN, INT16_MAX));
}

// A negative extent becomes 0, where a bare cast would turn -5 into 65531. 70000 becomes 65535.
uint16_t ClampExtent(int64_t value) {
    return uint16_t(std::clamp<int64_t>(value, 0, UINT16_MAX));
}

// Turns position and extent into two corners: x 10 with width 200 gives a right edge of 210. The
// sums are made in double, so they can't overflow 16 bits.
QVPrintArea AreaOf(const QVRectangle& rectangle) {
    return {double(rectangle.x), double(rectangle.y), double(rectangle.x) + rectangle.width,
            double(rectangle.y) + rectangle.height};
}

// Holds "lockmessages" set while cards are made current, and puts it back.
class MessageLock {
public:
    MessageLock() : saved_(gQVLockMessages) { gQVLockMessages = true; }
    // Puts back the saved value and not plain false, so locks can nest: the lock taken in
    // DrawCardArea during a PrintRun leaves messages locked for the rest of the run.
    ~MessageLock() { gQVLockMessages = saved_; }
    MessageLock(const MessageLock&) = delete;
    MessageLock& operator=(const MessageLock&) = delete;

private:
    bool saved_;
};

// PrintRun relies on the cards forming a ring: its search for a marked card ends when it comes
// back to the card it left.
QVCard* NextCard(QVCard* card) {
    return static_cast<QVCard*>(card->next);
}

}  // namespace

QVPrintingDevice::~QVPrintingDevice() = default;

// The copy is made before the old text is let go, so a failed allocation leaves the old text in
// place, and the argument may even point into the text now held. Null means no text.
bool QVPrintText::Set(const char* text) {
    if (text == nullptr) {
        text_.reset();
        return true;
    }
    size_t length = std::strlen(text);
    std::unique_ptr<char[]> copy(new (std::nothrow) char[length + 1]);
    if (copy == nullptr) return false;
    std::memcpy(copy.get(), text, length + 1);
    text_ = std::move(copy);
    return true;
}

QVPrinter::~QVPrinter() = default;

// Puts every setting and all job state back to the defaults. DeviceInitialize comes last, so a
// device that changes settings there works on the fresh defaults and isn't overwritten by them.
void QVPrinter::Initialize() {
    settings_ = Settings{};
    output_file_.Clear();
    print_command_.Clear();
    font_table_.Clear();
    job_title_.Clear();
    error_text_.Clear();
    range_count_ = 0;
    ranges_.reset();
    job_depth_ = 0;
    layout_x_ = layout_y_ = layout_extent_ = 0;
    job_status_ = 0;
    page_number_ = 0;
    // The pointer is dropped without finishing the document, so an open document must be ended
    // first, as ResetJob does.
    device_ = nullptr;
    DeviceInitialize();
}

void QVPrinter::Finalize() {
    // The device goes first, while the texts and page ranges are still there for it to read.
    DeviceFinalize();
    output_file_.Clear();
    print_command_.Clear();
    font_table_.Clear();
    job_title_.Clear();
    error_text_.Clear();
    ranges_.reset();
    range_count_ = 0;
}

// Only a real change sets settings_changed. The flag marks device_rect and device_features as out
// of date, and their getters then ask the device again. The other setters for paper, copies,
// collation and duplex follow the same rule.
void QVPrinter::SetPaperSize(int32_t width, int32_t height) {
    if (width != settings_.paper_width || height != settings_.paper_height)
        settings_.settings_changed = true;
    settings_.paper_width = width;
    settings_.paper_height = height;
}

void QVPrinter::SetOrientation(int32_t orientation) {
    if (orientation != settings_.orientation) settings_.settings_changed = true;
    settings_.orientation = orientation;
}

void QVPrinter::SetPaperScale(double scale) {
    if (scale != settings_.paper_scale) settings_.settings_changed = true;
    settings_.paper_scale = scale;
}

void QVPrinter::SetCopies(int32_t copies) {
    if (copies != settings_.copies) settings_.settings_changed = true;
    settings_.copies = copies;
}

void QVPrinter::SetCollate(bool collate) {
    if (collate != settings_.collate) settings_.settings_changed = true;
    settings_.collate = collate;
}

void QVPrinter::SetDuplex(int32_t duplex) {
    if (duplex != settings_.duplex) settings_.settings_changed = true;
    settings_.duplex = duplex;
}

// Margins and gutters only steer the card layout, so they don't mark the device's values as out of
// date. A margin changed in the middle of a page takes part in the next card's position, but the
// layout position itself moves only at ResetLayout.
void QVPrinter::SetMargins(int32_t left, int32_t top, int32_t right, int32_t bottom) {
    settings_.margin_left = left;
    settings_.margin_top = top;
    settings_.margin_right = right;
    settings_.margin_bottom = bottom;
}

void QVPrinter::SetGutters(int32_t rows, int32_t columns) {
    settings_.row_spacing = rows;
    settings_.column_spacing = columns;
}

void QVPrinter::SetCardScale(double scale) {
    // A negative scale is ignored, and so is a NaN, which fails the comparison. The old scale then
    // stays.
    if (scale >= 0) settings_.card_scale = scale;
}

// The paper as seen in unscaled units, rounded up so that no part of it is lost. Paper of 595 by
// 842 at scale 1.5 gives 397 by 562, and 562 by 397 when rotated.
QVRectangle QVPrinter::GetPaperRect() const {
    double scale = settings_.paper_scale;
    int64_t width = int64_t(std::ceil(settings_.paper_width / scale));
    int64_t height = int64_t(std::ceil(settings_.paper_height / scale));
    if (IsRotated()) std::swap(width, height);
    return {0, 0, ClampExtent(width), ClampExtent(height)};
}

// Not const, since it may have to sync with the device before the rectangle is right.
QVRectangle QVPrinter::GetDeviceRect() {
    if (settings_.settings_changed) SyncFromDevice();
    return settings_.device_rect;
}

int32_t QVPrinter::GetDeviceFeatures() {
    if (settings_.settings_changed) SyncFromDevice();
    return settings_.device_features;
}

// The path is kept for kind 2 only and cleared for the others. It is stored before the kind
// changes, so a failure leaves the old kind together with the old path.
bool QVPrinter::SetOutput(int32_t kind, const char* file) {
    if (!output_file_.Set(kind == 2 ? file : nullptr)) return false;
    settings_.output_kind = kind;
    return true;
}

bool QVPrinter::SetPrintCommand(const char* command) {
    // An empty command counts as none, so GetPrintCommand has a single form for "not set".
    return print_command_.Set(command != nullptr && *command != '\0' ? command : nullptr);
}

// Copies the list, which stays the caller's to free. A count of 0 or below has no list: 0 is all
// pages, -1 the current page and -2 the selection, as ParseRanges gives them. A failed allocation
// leaves the old ranges untouched.
bool QVPrinter::SetRanges(int32_t count, const QVPageRange* ranges) {
    std::unique_ptr<QVPageRange[]> copy;
    if (count > 0) {
        copy.reset(new (std::nothrow) QVPageRange[size_t(count)]);
        if (copy == nullptr) return false;
        std::copy(ranges, ranges + count, copy.get());
    }
    ranges_ = std::move(copy);
    range_count_ = count;
    return true;
}

// The result is written only on failure, so a successful choice leaves an earlier result standing.
void QVPrinter::SetDeviceByName(const char* name) {
    if (!ChooseDevice(name)) SetResult("unknown printer");
}

// Empty settings are what QVNeutralPrinter saves, so they can be given back here without an error.
// They choose the device by an empty name.
void QVPrinter::SetDeviceBySettings(const uint8_t* data, uint32_t length) {
    if (length == 0) {
        (void)ChooseDevice("");
        return;
    }
    if (!LoadDeviceSettings(data, length)) SetResult("unknown printer");
}

// Any count below 1 lets every page through at this level, the -1 and -2 of "current" and
// "selection" included.
bool QVPrinter::IsPageSelected() const {
    return range_count_ < 1 ||
           QVRangeListContains(ranges_.get(), uint32_t(range_count_), page_number_);
}

void QVPrinter::ResetLayout() {
    layout_x_ = settings_.margin_left;
    layout_y_ = settings_.margin_top;
    layout_extent_ = 0;
}

// Every answer from the device passes through here. Success changes nothing. A cancel or a failure
// sets the job's status, which stops further output, and closes the document at once, while
// job_depth_ stays so that the open BeginJob calls still pair with their EndJob calls.
void QVPrinter::ApplyCode(int32_t code) {
    if (code == kQVPrintSuccess) return;
    if (code == kQVPrintCancelled) {
        job_status_ = 1;
        error_text_.Clear();
    } else if (code == kQVPrintFailed) {
        job_status_ = 2;
        if (!error_text_.Set(kPrintingFailed)) error_text_.Clear();
    }
    // The member is cleared before the document is finished, so nothing can reach the device
    // afterwards or finish it twice. The answer of FinishDocument is dropped because the first
    // cancel or failure is the one to report.
    if (device_ != nullptr) {
        QVPrintingDevice* device = device_;
        device_ = nullptr;
        (void)FinishDocument(device);
    }
}

// Writes the job's status to the result: empty for success, "Cancel" for a cancel, else the error
// text. The job methods end with it, so a script sees the state after each command.
void QVPrinter::ReportStatus() {
    switch (job_status_) {
        case 0:
            SetResult(nullptr);
            break;
        case 1:
            SetResult(kCancelled);
            break;
        default:
            // Out of memory for the text still reports the failure.
            SetResult(error_text_.IsNone() ? kPrintingFailed : error_text_.Get());
            break;
    }
}

// Jobs nest. Only the outermost call starts a document and resets the layout and page number,
// while inner calls just raise the depth. The depth rises even when the document fails to start,
// so each BeginJob needs its EndJob whatever the outcome.
void QVPrinter::BeginJob() {
    if (job_depth_ == 0) {
        if (job_status_ == 0) {
            const char* title = job_title_.Get();
            char* stack_title = nullptr;
            // Without a job title the default stack's title is used, then its name if the title is
            // empty, and an empty text if there is no such stack.
            if (title == nullptr) {
                QVObject* object = gQVDefaultStack != nullptr ? gQVDefaultStack->Get() : nullptr;
                if (object != nullptr && object->GetType() == kQVObjectKindStack) {
                    auto stack = static_cast<QVStack*>(object);
                    QVStringRef text = stack->GetTitle();
                    if (text == nullptr || QVStringGetLength(text) == 0)
                        text = QVNameGetString(stack->GetName());
                    if (text != nullptr && QVStringConvertToCString(text, stack_title))
                        title = stack_title;
                }
            }
            QVPrintingDevice* device = nullptr;
            int32_t code = StartDocument(title != nullptr ? title : "", device);
            // The converted title is only lent to StartDocument and is freed as soon as that
            // returns.
            QVMemoryDeallocate(stack_title);
            // The device is stored before the code is applied, so that a start that fails but
            // still hands back a device gets it finished in ApplyCode.
            device_ = device;
            ApplyCode(code);
        }
        ResetLayout();
        // Pages count from 1 inside a job and the number goes back to 0 in EndJob.
        page_number_ = 1;
    }
    ++job_depth_;
    ReportStatus();
}

void QVPrinter::EndJob() {
    // An EndJob without a matching BeginJob does nothing and leaves the result alone.
    if (job_depth_ == 0) return;
    if (--job_depth_ > 0) {
        ReportStatus();
        return;
    }
    // After a cancel or a failure ApplyCode has already finished the document, so only a job still
    // in good order is finished here.
    if (job_status_ == 0) {
        QVPrintingDevice* device = device_;
        // Cleared first, so that a failure reported by FinishDocument doesn't make ApplyCode
        // finish the same device again.
        device_ = nullptr;
        ApplyCode(FinishDocument(device));
    }
    // The report must come before the reset, or a failed job would end with an empty result. The
    // reset lets the next job start with a clean status.
    ReportStatus();
    job_status_ = 0;
    error_text_.Clear();
    page_number_ = 0;
}

// Cancels the document but keeps the depth, so the script's closing commands still match. With no
// job open, or one already stopped, it only reports the status.
void QVPrinter::CancelJob() {
    if (job_depth_ > 0 && job_status_ == 0 && device_ != nullptr) ApplyCode(device_->Cancel());
    ReportStatus();
}

// The order matters: the cancel stops the document, the loop brings the depth down to 0, and only
// then are the device and settings torn down and set up afresh. The final report leaves an empty
// result.
void QVPrinter::ResetJob() {
    CancelJob();
    while (job_depth_ > 0)
        EndJob();
    Finalize();
    Initialize();
    ReportStatus();
}

// The page number rises even for pages outside the chosen ranges, since the ranges are tested
// against it. With the range 2-3, ending page 1 shows nothing and just moves on to page 2.
void QVPrinter::TurnPage() {
    if (IsPageSelected() && device_ != nullptr) ApplyCode(device_->ShowPage());
    ++page_number_;
}

void QVPrinter::PageBreak() {
    if (CanPrint()) {
        TurnPage();
        // If showing the page stopped the job, the layout position no longer matters and is left
        // alone.
        if (job_status_ == 0) ResetLayout();
    }
    ReportStatus();
}

// Places one card of the given source size and moves the layout position past it. With rows first,
// cards run left to right and then down; otherwise top to bottom and then right. It only tells the
// caller that a new page is needed: the caller must turn the page before drawing, and must not
// call ResetLayout, since the position already counts this card.
void QVPrinter::NextCardPosition(const QVRectangle& source, QVRectangle& r_destination,
                                 bool& r_new_page) {
    const Settings& s = settings_;
    // Rounded up so that a scaled card never overlaps its neighbour: 101 units at scale 0.5 take
    // 51.
    int64_t w = int64_t(std::ceil(source.width * s.card_scale));
    int64_t h = int64_t(std::ceil(source.height * s.card_scale));
    // Sums are made in 64 bits, so large margins and gutters can't overflow before the results are
    // clamped.
    int64_t right = int64_t(s.paper_width) - s.margin_right;
    int64_t bottom = int64_t(s.paper_height) - s.margin_bottom;
    int64_t x = layout_x_, y = layout_y_, extent = layout_extent_;
    r_new_page = false;
    // The first card on a page is placed without any fit test. A card larger than the paper thus
    // still prints, and doesn't ask for a new page again and again.
    if (x != s.margin_left || y != s.margin_top) {
        if (s.rows_first) {
            // Say the paper is 612 by 792, the margins and both gutters are 72 and 36, and cards
            // are 200 by 150, so right is 540 and bottom 720. Cards go at x 72 and 308; the third
            // would start at 544 and wraps to x 72, y 72 + 36 + 150 = 258. Later rows start at 444
            // and 630, and since 630 + 150 passes 720, that row opens a new page.
            if (x + w > right) {
                // The step down uses the tallest card of the row just ended, after which the new
                // row starts with this card's height.
                y += s.row_spacing + extent;
                x = s.margin_left;
                extent = h;
                if (h + y > bottom) r_new_page = true;
            }
        } else if (y + h > bottom) {
            y = s.margin_top;
            x += s.column_spacing + extent;
            extent = w;
            if (x + w > right) r_new_page = true;
        }
        // On a new page the card goes to the top left corner, and the extent of the old page's
        // last row or column must not count any more.
        if (r_new_page) {
            x = s.margin_left;
            y = s.margin_top;
            extent = 0;
        }
    }
    r_destination = {Clamp16(x), Clamp16(y), ClampExtent(w), ClampExtent(h)};
    // The extent keeps the largest card across the direction of flow, so a row of heights 100, 150
    // and 120 moves the next row down by 150 plus the gutter.
    if (s.rows_first) {
        extent = std::max(extent, h);
        x += s.column_spacing + w;
    } else {
        extent = std::max(extent, w);
        y += s.row_spacing + h;
    }
    layout_x_ = int32_t(std::clamp<int64_t>(x, INT32_MIN, INT32_MAX));
    layout_y_ = int32_t(std::clamp<int64_t>(y, INT32_MIN, INT32_MAX));
    layout_extent_ = int32_t(std::clamp<int64_t>(extent, INT32_MIN, INT32_MAX));
}

// Prints into the place the caller gives. The layout position isn't read or moved, so cards placed
// automatically go on as if this one weren't there.
void QVPrinter::PrintCardArea(QVCard* card, const QVRectangle& source,
                              const QVRectangle& destination) {
    DrawCardArea(card, source, destination);
    ReportStatus();
}

// Draws one card to the current page without writing the result, so PrintRun can call it many
// times and leave one report to its caller. On a page outside the ranges nothing is drawn.
void QVPrinter::DrawCardArea(QVCard* card, const QVRectangle& source,
                             const QVRectangle& destination) {
    if (!CanPrint() || !IsPageSelected() || device_ == nullptr) return;
    QVStack* stack = card != nullptr ? static_cast<QVStack*>(card->GetOwner()) : nullptr;
    QVCard* previous = nullptr;
    // A card is drawn as its stack's current card, so another card is switched in with messages
    // locked and the earlier one put back at the end. In a PrintRun the card is already current
    // and nothing is switched.
    if (stack != nullptr && stack->GetCurrentCard() != card) {
        previous = stack->GetCurrentCard();
        MessageLock lock;
        (void)stack->SetCurrentCard(card, false, false);
    }
    QVContext* context = nullptr;
    // The device is tested again, because making the card current may have ended the job since the
    // first test.
    ApplyCode(device_ != nullptr ? device_->Begin(AreaOf(source), AreaOf(destination), context)
                                 : kQVPrintFailed);
    if (stack != nullptr) QVPlayerListSyncVisibility(stack, context);
    (void)QVWaitFor(0, false);
    // A failed Begin, or a cancel handled during the wait, has cleared device_ by now. Drawing and
    // End are then skipped, but the card switched away from is still put back below.
    if (job_status_ == 0 && device_ != nullptr) {
        if (card != nullptr && context != nullptr) {
            card->Draw(*context, source);
            // The border goes around the whole card rectangle, even when only a part of the card
            // is printed, and after the drawing so that the card doesn't cover it.
            if (settings_.card_borders)
                static_cast<QVObject*>(card)->DrawBorder(*context, card->GetRect(), 1);
        }
        ApplyCode(device_->End(context));
    }
    if (previous != nullptr) {
        MessageLock lock;
        (void)stack->SetCurrentCard(previous, false, false);
    }
}

// Prints up to count cards, following the ring from the first one. Each is made current, placed by
// NextCardPosition and drawn, with a page turned where the layout asks for it. The loop ends early
// when the job is cancelled or fails, and the stack's card is put back in either case.
void QVPrinter::PrintRun(QVStack* stack, QVCard* first, uint32_t count, const QVRectangle* area,
                         bool marked_only) {
    if (!CanPrint() || stack == nullptr || first == nullptr) return;
    QVCard* remembered = stack->GetCurrentCard();
    // Held for the whole run, so that making card after card current sends no messages to scripts.
    MessageLock lock;
    QVCard* card = first;
    for (uint32_t i = 0; i < count && job_status_ == 0 && card != nullptr; ++i) {
        (void)stack->SetCurrentCard(card, false, false);
        QVRectangle source = area != nullptr ? *area : card->GetRect();
        QVRectangle destination;
        bool new_page = false;
        NextCardPosition(source, destination, new_page);
        // TurnPage and not PageBreak: NextCardPosition has already moved the layout to the new
        // page, and a reset here would put the next card on top of this one.
        if (new_page && CanPrint()) TurnPage();
        DrawCardArea(card, source, destination);
        QVCard* next = NextCard(card);
        // Skips unmarked cards. The test against the starting card ends the search when no other
        // card is marked.
        while (marked_only && next != card && !next->GetMark())
            next = NextCard(next);
        card = next;
    }
    if (remembered != nullptr) (void)stack->SetCurrentCard(remembered, false, false);
}

namespace {

// The card's rectangle less the menu bar that scrolls the default stack.
QVRectangle ScrolledArea(QVCard* card) {
    QVRectangle area = card->GetRect();
    QVObject* object = gQVDefaultStack != nullptr ? gQVDefaultStack->Get() : nullptr;
    if (object != nullptr && object->GetType() == kQVObjectKindStack) {
        int32_t scroll = static_cast<QVStack*>(object)->GetScroll();
        // A scroll of 20 turns a card area at y 0 with height 300 into y 20 and height 280, so the
        // bottom edge stays where it was.
        area.y = Clamp16(int64_t(area.y) + scroll);
        area.height = ClampExtent(int64_t(area.height) - scroll);
    }
    return area;
}

}  // namespace

void QVPrinter::PrintCards(QVStack* stack, bool marked_only, const QVRectangle* area) {
    if (CanPrint() && stack != nullptr && stack->GetCurrentCard() != nullptr) {
        uint32_t count = 0;
        // The filter is set only around the count, so that count holds marked cards alone and the
        // stack isn't left filtered while its cards are printed.
        if (marked_only) stack->SetMarkedCardsOnly();
        (void)stack->CountObjects(kQVObjectKindCard, 0, nullptr, count);
        if (marked_only) stack->ClearMarkedCardsOnly();
        count = uint16_t(count);
        QVCard* first = stack->GetCurrentCard();
        // This search has no other end than a marked card, which is why the count must be tested
        // first.
        if (marked_only && count != 0)
            while (!first->GetMark())
                first = NextCard(first);
        // The first card's rectangle serves for every card of the run, so all cards take the same
        // space in the layout.
        QVRectangle source = area != nullptr ? *area : first->GetRect();
        PrintRun(stack, first, count, &source, marked_only);
    }
    ReportStatus();
}

// Like PrintCards but with a count given by the caller and no mark test. The default area leaves
// out the scrolled part, and it is worked out once from the current card for the whole run.
void QVPrinter::PrintCardsFromCurrent(QVStack* stack, uint32_t count, const QVRectangle* area) {
    if (CanPrint() && stack != nullptr && stack->GetCurrentCard() != nullptr) {
        QVCard* first = stack->GetCurrentCard();
        QVRectangle source = area != nullptr ? *area : ScrolledArea(first);
        PrintRun(stack, first, count, &source, false);
    }
    ReportStatus();
}

// A run of one card, so it takes the next place in the layout and may turn the page, unlike
// PrintCardArea.
void QVPrinter::PrintCard(QVCard* card, const QVRectangle* area) {
    if (CanPrint() && card != nullptr) {
        QVRectangle source = area != nullptr ? *area : ScrolledArea(card);
        PrintRun(static_cast<QVStack*>(card->GetOwner()), card, 1, &source, false);
    }
    ReportStatus();
}

// Anchors, links and bookmarks take their coordinates as given, apart from the card layout, and
// are left out on pages that aren't selected. The result is reported even when nothing was placed.
void QVPrinter::PlaceAnchor(const char* name, int16_t x, int16_t y) {
    if (CanPrint() && IsPageSelected() && device_ != nullptr)
        ApplyCode(device_->Anchor(name, x, y));
    ReportStatus();
}

void QVPrinter::PlaceLink(const char* target, const QVRectangle& area, int32_t kind) {
    if (CanPrint() && IsPageSelected() && device_ != nullptr)
        ApplyCode(device_->Link(target, AreaOf(area), kind));
    ReportStatus();
}

void QVPrinter::PlaceBookmark(const char* title, int16_t x, int16_t y, uint32_t depth,
                              bool closed) {
    if (CanPrint() && IsPageSelected() && device_ != nullptr)
        ApplyCode(device_->Bookmark(title, x, y, depth, closed));
    ReportStatus();
}

// True means that r_result holds the answer: null when the dialog was accepted, else a text saying
// why not. False is kept for other failures, which the commands turn into an execution error. The
// texts are constants and must not be freed.
bool QVPrinter::RunDialog(bool page_setup, bool sheet, const char*& r_result) {
    if (!gQVSystemFileSelector || gQVDisplay == nullptr || !gQVDisplay->HasPlatformFeature(3)) {
        r_result = "non-system page setup dialogs not supported";
        return true;
    }
    // The dialog belongs to the default stack's window.
    void* owner = QVDialogGetParentWindow();
    int32_t code = page_setup ? RunPageSetupDialog(sheet, owner) : RunPrintDialog(sheet, owner);
    switch (code) {
        case 0:
            r_result = nullptr;
            return true;
        case 1:
            r_result = "cancel";
            return true;
        case 2:
            r_result = "unable to open dialog";
            return true;
        default:
            return false;
    }
}

bool QVPrinter::ShowPrintDialog(bool sheet, const char*& r_result) {
    return RunDialog(false, sheet, r_result);
}

bool QVPrinter::ShowPageSetupDialog(bool sheet, const char*& r_result) {
    return RunDialog(true, sheet, r_result);
}

// The caller frees the name with delete[], so even the empty name is allocated.
char* QVNeutralPrinter::DeviceName() {
    return new (std::nothrow) char[1]{};
}

void QVNeutralPrinter::SaveDeviceSettings(uint8_t*& r_bytes, uint32_t& r_length) {
    r_bytes = nullptr;
    r_length = 0;
}

// The neutral printer has no device, so each job on it fails at the start and BeginJob leaves
// "printing failed" in the result. Settings can still be stored and read.
int32_t QVNeutralPrinter::StartDocument(const char*, QVPrintingDevice*& r_device) {
    r_device = nullptr;
    return kQVPrintFailed;
}

int32_t QVNeutralPrinter::FinishDocument(QVPrintingDevice* device) {
    delete device;
    return kQVPrintFailed;
}

namespace {

class NeutralPrinterMaker : public QVPrinterClient {
public:
    QVPrinter* CreateNeutralPrinter() override { return new (std::nothrow) QVNeutralPrinter; }
    QVPrinter* CreateSpoolerPrinter(QVPrintSpooler* spooler) override {
        // The spooler is owned from here on, so it is freed even if the printer can't be
        // allocated. Without a spooler the neutral printer is made.
        std::unique_ptr<QVPrintSpooler> owned(spooler);
        if (owned == nullptr) return CreateNeutralPrinter();
        return new (std::nothrow) QVWindowsPrinter(std::move(owned));
    }
};

// QVPrintingRegisterCalls hands out its address, so it must live as long as the program.
NeutralPrinterMaker sPrinterMaker;

// Secure mode may forbid printing: execution error 684.
bool PrintingAllowed(QVExecContext& context) {
    // The bit being set means that printing is forbidden. The error is thrown here, so callers
    // just return on false.
    if ((gQVSecureModeMask & kQVSecurityPrinting) == 0) return true;
    context.Throw(kQVExecErrorPrintingForbidden);
    return false;
}

// After a job to another printer is closed, or at once when it is cancelled, the system printer
// is current again.
void RestoreSystemPrinter(bool cancelled = false) {
    if (gQVPrinter == gQVSystemPrinter || gQVPrinter == nullptr) return;
    // With nested jobs the custom printer stays until the last one is closed. A cancel doesn't
    // wait for that: the printer goes with its depth still above 0.
    if (gQVPrinter->IsJobOpen() && !cancelled) return;
    // Finalize must run before the delete so that the device part is shut down first. The pointer
    // is reset at once, because gQVPrinter would otherwise name a deleted printer.
    gQVPrinter->Finalize();
    delete gQVPrinter;
    gQVPrinter = gQVSystemPrinter;
}

// Case-blind comparison of native texts.
bool SameWord(const char* a, const char* b) {
    // The casts to unsigned char are needed because tolower is undefined for negative values other
    // than EOF, which plain char gives for native bytes above 127.
    for (; *a != '\0' && *b != '\0'; ++a, ++b)
        if (std::tolower(static_cast<unsigned char>(*a)) !=
            std::tolower(static_cast<unsigned char>(*b)))
            return false;
    // Equal only if both ended together, so "port" doesn't match "portrait".
    return *a == *b;
}

// The index of a word is the orientation number stored in the settings, so the order must not
// change. The same holds for kDuplexes.
const char* const kOrientations[] = {"portrait", "reverse portrait", "landscape",
                                     "reverse landscape"};
const char* const kDuplexes[] = {"none", "short edge", "long edge"};

// Gives the index of the word, ignoring case, or -1 when it isn't in the list. The array size
// comes from the argument, so the table can't be read past its end.
template <size_t kCount>
int32_t WordIndex(const char* const (&words)[kCount], const char* text) {
    for (size_t i = 0; i < kCount; ++i)
        if (SameWord(words[i], text)) return int32_t(i);
    return -1;
}

// Parses "all", "current", "selection" or items "n" or "n-m" joined by commas; false for a bad
// item. The list is a QVMemoryAllocate block.
bool ParseRanges(const char* text, int32_t& r_count, QVPageRange*& r_list) {
    r_list = nullptr;
    r_count = 0;
    if (*text == '\0' || SameWord(text, "all")) return true;
    if (SameWord(text, "current")) {
        // Negative counts stand for the two named choices, with no list. GetPrintText turns them
        // back into the same words.
        r_count = -1;
        return true;
    }
    if (SameWord(text, "selection")) {
        r_count = -2;
        return true;
    }
    uint32_t count = 0;
    const char* cursor = text;
    for (;;) {
        char* end = nullptr;
        // strtol skips spaces before a number and the loops below skip those after it, so "1-3, 5"
        // and "2 - 4" are accepted. A page below 1 is refused, as is an item with no digits, such
        // as the one after the comma in "1,".
        long first = std::strtol(cursor, &end, 10);
        if (end == cursor || first < 1 || first > INT32_MAX) break;
        long last = first;
        cursor = end;
        while (*cursor == ' ')
            ++cursor;
        if (*cursor == '-') {
            ++cursor;
            // A range must not run backwards, so "7-3" makes the whole text invalid.
            last = std::strtol(cursor, &end, 10);
            if (end == cursor || last < first || last > INT32_MAX) break;
            cursor = end;
            while (*cursor == ' ')
                ++cursor;
        }
        // A failed insert ends the loop like a bad item, so the caller gets false in both cases.
        if (!QVRangeListInsert(r_list, count, int32_t(first), int32_t(last))) break;
        if (*cursor == '\0') {
            // The count is handed out only once the whole text is read, so on a bad item r_count
            // is still 0.
            r_count = int32_t(count);
            return true;
        }
        if (*cursor != ',') break;
        ++cursor;
    }
    // One bad item throws away the ranges already read, and the caller has nothing to free.
    QVMemoryDeallocate(r_list);
    r_list = nullptr;
    return false;
}

// Adds one item to a comma-separated text, building a new block each time: null becomes "1-3",
// then "1-3,5". The old text is freed only after the joined one exists. A format with a single
// "%d" simply ignores b.
void AppendFormat(char*& x_text, const char* format, int32_t a, int32_t b) {
    char* item = nullptr;
    if (!QVCStringFormat(item, format, a, b)) return;
    char* joined = nullptr;
    if (QVCStringFormat(joined, "%s%s%s", x_text != nullptr ? x_text : "",
                        x_text != nullptr ? "," : "", item)) {
        QVMemoryDeallocate(x_text);
        x_text = joined;
    }
    QVMemoryDeallocate(item);
}

bool MakeString(const char* text, QVStringRef& r_value) {
    return QVStringCreateWithCString(text != nullptr ? text : "", r_value);
}

// Null when there is no default stack or when the default object isn't a stack.
QVStack* DefaultStack() {
    QVObject* object = gQVDefaultStack != nullptr ? gQVDefaultStack->Get() : nullptr;
    return object != nullptr && object->GetType() == kQVObjectKindStack
               ? static_cast<QVStack*>(object)
               : nullptr;
}

// The stack printing draws from must be open (execution error 411), and printing allowed.
QVStack* OpenStackToPrint(QVExecContext& context, QVStack* stack) {
    // Null means the command must stop. An error has then been thrown, except when there is no
    // printer at all, which passes silently.
    if (!PrintingAllowed(context) || gQVPrinter == nullptr) return nullptr;
    if (stack == nullptr || !stack->HasWindow()) {
        context.Throw(kQVExecErrorStackNotOpen);
        return nullptr;
    }
    return stack;
}

// A card or stack prints with the stack open, the result cleared and the watch cursor shown,
// inside a job of its own when none is open.
template <typename Print>
void PrintFrom(QVExecContext& context, QVStack* stack, Print print) {
    stack = OpenStackToPrint(context, stack);
    if (stack == nullptr) return;
    // Cleared before the job starts, so that BeginJob and the print call can write their own
    // status after it.
    SetResult(nullptr);
    QVShowWatchCursor(stack);
    // Inside an open job the cards join its pages and layout. Otherwise the command makes a whole
    // document of its own, and EndJob must run here to finish it.
    bool own_job = !gQVPrinter->IsJobOpen();
    if (own_job) gQVPrinter->BeginJob();
    // Called even if the job failed to start, since the print methods test for that themselves and
    // draw nothing.
    print();
    if (own_job) gQVPrinter->EndJob();
    QVHideWatchCursor(stack);
}

// The card named, else the default stack's current card.
QVCard* CardToPrint(QVObject* object) {
    if (object != nullptr) {
        QV_ASSERT(object->GetType() == kQVObjectKindCard);
        return static_cast<QVCard*>(object);
    }
    QVStack* stack = DefaultStack();
    return stack != nullptr ? stack->GetCurrentCard() : nullptr;
}

// An anchor, link or bookmark is a job of one level of its own; its text goes as UTF-8.
template <typename Place>
void PlaceMark(QVExecContext& context, QVStringRef text, Place place) {
    // With a job already open, BeginJob and EndJob only raise and lower the depth, so the mark
    // lands on the current page. With none open, the pair makes a document that holds just the
    // mark.
    if (!PrintingAllowed(context) || gQVPrinter == nullptr) return;
    char* converted = nullptr;
    if (!QVStringConvertToUTF8String(text, converted)) {
        context.SetStatus(kQVExecStatusError);
        return;
    }
    gQVPrinter->BeginJob();
    place(converted);
    gQVPrinter->EndJob();
    // Freed last, because the place call reads the text.
    QVMemoryDeallocate(converted);
}

class PrintingCommands : public QVPrintingHost {
public:
    void OpenPrinting(QVExecContext& context) override {
        if (!PrintingAllowed(context) || gQVPrinter == nullptr) return;
        gQVPrinter->BeginJob();
    }
    void OpenPrintingWithDialog(QVExecContext& context, bool sheet) override {
        if (gQVPrinter == nullptr) return;
        const char* reply = nullptr;
        if (!gQVPrinter->ShowPrintDialog(sheet, reply)) {
            context.SetStatus(kQVExecStatusError);
            return;
        }
        // Any non-empty reply, whether the user cancelled or no dialog could be shown, leaves
        // "Cancel" in the result and opens no job.
        if (reply != nullptr && *reply != '\0') {
            SetResult(kCancelled);
            return;
        }
        SetResult(nullptr);
        if (PrintingAllowed(context)) gQVPrinter->BeginJob();
    }
    void OpenPrintingToCustomPrinter(QVExecContext& context, QVStringRef kind, QVStringRef path,
                                     QVArrayRef options) override {
        if (!PrintingAllowed(context) || gQVPrinter == nullptr) return;
        // One job at a time goes to a printer of its own.
        QVCustomPrinter* printer = nullptr;
        // The first test comes before the creation, so no second printer is made while a custom
        // one is in use.
        if (gQVPrinter != gQVSystemPrinter ||
            !QVCustomPrinterFindAndCreate(library_, kind, path, options, printer)) {
            context.Throw(kQVExecErrorNoCustomPrinter);
            return;
        }
        // From here the custom printer takes every print command until RestoreSystemPrinter
        // deletes it. If its document fails to start it still stays current until the job is
        // closed, cancelled or reset.
        gQVPrinter = printer;
        gQVPrinter->BeginJob();
    }
    void SetCustomPrinterLibrary(QVCustomPrinterLibrary* library) { library_ = library; }
    void PrintBreak(QVExecContext& context) override {
        QVStack* stack = OpenStackToPrint(context, DefaultStack());
        if (stack == nullptr) return;
        gQVPrinter->PageBreak();
    }
    void PrintStack(QVExecContext& context, QVObject* object, bool marked_only,
                    const QVRectangle* area) override {
        QVStack* stack = DefaultStack();
        if (object != nullptr) {
            QV_ASSERT(object->GetType() == kQVObjectKindStack);
            stack = static_cast<QVStack*>(object);
        }
        PrintFrom(context, stack, [&] { gQVPrinter->PrintCards(stack, marked_only, area); });
    }
    void PrintCard(QVExecContext& context, QVObject* object, const QVRectangle* area) override {
        QVCard* card = CardToPrint(object);
        // The stack is the card's own and not the default one, so the test for an open stack
        // applies to what is really printed.
        QVStack* stack = card != nullptr ? static_cast<QVStack*>(card->GetOwner()) : DefaultStack();
        PrintFrom(context, stack, [&] {
            // A default stack without a current card gets this far, and then nothing is printed.
            if (card != nullptr) gQVPrinter->PrintCard(card, area);
        });
    }
    void PrintCards(QVExecContext& context, uint32_t count, const QVRectangle* area) override {
        QVStack* stack = DefaultStack();
        PrintFrom(context, stack, [&] { gQVPrinter->PrintCardsFromCurrent(stack, count, area); });
    }
    void PrintCardIntoRect(QVExecContext& context, QVObject* object, const QVRectangle* area,
                           const QVRectangle& destination) override {
        QVCard* card = CardToPrint(object);
        QVStack* stack = card != nullptr ? static_cast<QVStack*>(card->GetOwner()) : DefaultStack();
        PrintFrom(context, stack, [&] {
            if (card != nullptr)
                gQVPrinter->PrintCardArea(card, area != nullptr ? *area : card->GetRect(),
                                          destination);
        });
    }
    void PrintAnchor(QVExecContext& context, QVStringRef name, QVPoint point) override {
        PlaceMark(context, name,
                  [&](const char* text) { gQVPrinter->PlaceAnchor(text, point.x, point.y); });
    }
    void PrintLink(QVExecContext& context, int32_t kind, QVStringRef target,
                   const QVRectangle& area) override {
        PlaceMark(context, target,
                  [&](const char* text) { gQVPrinter->PlaceLink(text, area, kind); });
    }
    void PrintBookmark(QVExecContext& context, QVStringRef title, uint32_t level, QVPoint point,
                       bool closed) override {
        PlaceMark(context, title, [&](const char* text) {
            gQVPrinter->PlaceBookmark(text, point.x, point.y, level, closed);
        });
    }
    void AnswerPrintDialog(QVExecContext& context, bool page_setup, bool sheet) override {
        if (!PrintingAllowed(context) || gQVPrinter == nullptr) return;
        QVAutoStringRef reply;
        // The system's dialog is used when chosen and supported, else a dialog stack written in
        // script. Both end with a reply text that is empty when the user accepted.
        if (gQVSystemPrintSelector && gQVDisplay != nullptr && gQVDisplay->HasPlatformFeature(3)) {
            const char* text = nullptr;
            bool shown = page_setup ? gQVPrinter->ShowPageSetupDialog(sheet, text)
                                    : gQVPrinter->ShowPrintDialog(sheet, text);
            if (!shown || !MakeString(text, reply.Out())) {
                context.SetStatus(kQVExecStatusError);
                return;
            }
        } else if (!QVExecRunAnswerDialogStack(
                       context, page_setup ? "Page Setup Dialog" : "Print Dialog",
                       page_setup ? "pagesetup" : "printer", sheet, nullptr, 0, reply.Out())) {
            context.SetStatus(kQVExecStatusError);
            return;
        }
        (void)context.SetItToValue(reply);
        SetResult(reply != nullptr && QVStringGetLength(reply) != 0 ? kCancelled : nullptr);
    }
    void ClosePrinting(QVExecContext&) override {
        if (gQVPrinter == nullptr) return;
        gQVPrinter->EndJob();
        // Restores nothing while an outer job is still open, since the custom printer is needed
        // until the depth reaches 0.
        RestoreSystemPrinter();
    }
    void CancelPrinting(QVExecContext&) override {
        if (gQVPrinter == nullptr) return;
        gQVPrinter->CancelJob();
        // After a cancel the system printer is current at once, and a later close of the same job
        // finds no open job there and does nothing.
        RestoreSystemPrinter(true);
    }
    void ResetPrinting(QVExecContext&) override {
        if (gQVPrinter == nullptr) return;
        gQVPrinter->ResetJob();
        // ResetJob has ended all jobs, so a custom printer is always let go here.
        RestoreSystemPrinter();
    }
    // False means the property isn't a number or that there is no printer. The flag, integer,
    // rectangle, text and data getters answer the same way for their own kinds.
    bool GetPrintNumber(uint32_t property, double& r_value) override {
        if (gQVPrinter == nullptr) return false;
        const QVPrinter::Settings& s = gQVPrinter->GetSettings();
        switch (property) {
            case kQVPropertyPrintCopies:
                r_value = s.copies;
                return true;
            case kQVPropertyPrintScale:
                r_value = s.card_scale;
                return true;
            case kQVPropertyPrintPaperScale:
                r_value = s.paper_scale;
                return true;
            default:
                return false;
        }
    }
    void SetPrintNumber(QVExecContext&, uint32_t property, double value) override {
        if (gQVPrinter == nullptr) return;
        // The copies arrive as a double and lose their fraction: 2.7 gives 2.
        if (property == kQVPropertyPrintCopies) gQVPrinter->SetCopies(int32_t(value));
        if (property == kQVPropertyPrintScale) gQVPrinter->SetCardScale(value);
        if (property == kQVPropertyPrintPaperScale) gQVPrinter->SetPaperScale(value);
    }
    bool GetPrintFlag(uint32_t property, bool& r_value) override {
        if (gQVPrinter == nullptr) return false;
        const QVPrinter::Settings& s = gQVPrinter->GetSettings();
        switch (property) {
            case kQVPropertyPrintRotated:
                r_value = gQVPrinter->IsRotated();
                return true;
            case kQVPropertyPrintCollate:
                r_value = s.collate;
                return true;
            case kQVPropertyPrintColors:
                r_value = s.colors;
                return true;
            case kQVPropertyPrintCardBorders:
                r_value = s.card_borders;
                return true;
            case kQVPropertyPrintRowsFirst:
                r_value = s.rows_first;
                return true;
            default:
                return false;
        }
    }
    void SetPrintFlag(QVExecContext&, uint32_t property, bool value) override {
        if (gQVPrinter == nullptr) return;
        if (property == kQVPropertyPrintRotated) gQVPrinter->SetRotated(value);
        if (property == kQVPropertyPrintCollate) gQVPrinter->SetCollate(value);
        if (property == kQVPropertyPrintColors) gQVPrinter->SetColors(value);
        if (property == kQVPropertyPrintCardBorders) gQVPrinter->SetCardBorders(value);
        if (property == kQVPropertyPrintRowsFirst) gQVPrinter->SetRowsFirst(value);
    }
    bool GetPrintIntegers(uint32_t property, int32_t (&r_values)[4], uint32_t& r_count) override {
        if (gQVPrinter == nullptr) return false;
        const QVPrinter::Settings& s = gQVPrinter->GetSettings();
        switch (property) {
            case kQVPropertyPrintMargins:
                r_values[0] = s.margin_left;
                r_values[1] = s.margin_top;
                r_values[2] = s.margin_right;
                r_values[3] = s.margin_bottom;
                r_count = 4;
                return true;
            case kQVPropertyPrintPaperSize:
                r_values[0] = s.paper_width;
                r_values[1] = s.paper_height;
                r_count = 2;
                return true;
            case kQVPropertyPrintGutters:
                r_values[0] = s.row_spacing;
                r_values[1] = s.column_spacing;
                r_count = 2;
                return true;
            default:
                return false;
        }
    }
    void SetPrintIntegers(QVExecContext&, uint32_t property, const int32_t* values,
                          uint32_t count) override {
        if (gQVPrinter == nullptr) return;
        // A list of the wrong length is ignored, so a missing value is never read past the end.
        if (property == kQVPropertyPrintMargins && count == 4)
            gQVPrinter->SetMargins(values[0], values[1], values[2], values[3]);
        if (property == kQVPropertyPrintPaperSize && count == 2)
            gQVPrinter->SetPaperSize(values[0], values[1]);
        if (property == kQVPropertyPrintGutters && count == 2)
            gQVPrinter->SetGutters(values[0], values[1]);
    }
    bool GetPrintRectangle(uint32_t property, QVRectangle& r_value) override {
        if (gQVPrinter == nullptr) return false;
        // The printable rectangle may have to ask the device first, while the paper rectangle is
        // worked out from the settings alone.
        if (property == kQVPropertyPrintRect)
            r_value = gQVPrinter->GetDeviceRect();
        else if (property == kQVPropertyPrintPaperRect)
            r_value = gQVPrinter->GetPaperRect();
        else
            return false;
        return true;
    }
    bool GetPrintText(QVExecContext& context, uint32_t property, QVStringRef& r_value) override {
        // Answered before the test for a printer, since the list comes from the display and needs
        // no current printer.
        if (property == kQVPropertyAvailablePrinters) {
            if (!PrintingAllowed(context)) return false;
            // The caller gets a reference of its own to release, so the display's list is retained
            // before it is handed over.
            r_value = gQVDisplay != nullptr
                          ? static_cast<QVStringRef>(QVValueRetain(gQVDisplay->ListPrinters()))
                          : nullptr;
            return r_value != nullptr;
        }
        if (gQVPrinter == nullptr) return false;
        QVPrinter& printer = *gQVPrinter;
        const QVPrinter::Settings& s = printer.GetSettings();
        char* text = nullptr;
        // Cases with a fixed or stored text return at once. The others build text, leave the
        // switch, and share the conversion and the freeing at the end.
        bool made = true;
        switch (property) {
            case kQVPropertyPrintTitle:
                return MakeString(printer.GetJobTitle(), r_value);
            case kQVPropertyPrintCommand:
                return MakeString(printer.GetPrintCommand(), r_value);
            case kQVPropertyPrintFontTable:
                return MakeString(printer.GetFontTable(), r_value);
            case kQVPropertyPrinterName: {
                // DeviceName hands over an array made with new[], which is freed here once the
                // string is made.
                std::unique_ptr<char[]> name(printer.DeviceName());
                return MakeString(name.get(), r_value);
            }
            case kQVPropertyPrintPaperOrientation:
                // The stored number is clamped to the table, so an unexpected value can't read
                // past its end. Duplex is treated the same way.
                return MakeString(kOrientations[std::clamp(s.orientation, 0, 3)], r_value);
            case kQVPropertyPrintDuplex:
                return MakeString(kDuplexes[std::clamp(s.duplex, 0, 2)], r_value);
            case kQVPropertyPrintPageNumber:
                // Outside a job there is no page, so the text is empty and not "0".
                if (!printer.IsJobOpen()) return MakeString("", r_value);
                made = QVCStringFormat(text, "%d", printer.GetPageNumber());
                break;
            case kQVPropertyPrinterFeatures: {
                int32_t features = printer.GetDeviceFeatures();
                const char* const names[] = {"collate", "copies", "color", "duplex"};
                // Bit n of the features matches names[n], so 5 (bits 0 and 2) gives
                // "collate,color". With no bits set, text stays null and becomes an empty string.
                for (int bit = 0; bit < 4; ++bit) {
                    if ((features & (1 << bit)) == 0) continue;
                    char* joined = nullptr;
                    if (QVCStringFormat(joined, "%s%s%s", text != nullptr ? text : "",
                                        text != nullptr ? "," : "", names[bit])) {
                        QVMemoryDeallocate(text);
                        text = joined;
                    }
                }
                break;
            }
            case kQVPropertyPrinterOutput:
                switch (s.output_kind) {
                    case 0:
                        return MakeString("preview", r_value);
                    case 2:
                        made = QVCStringFormat(
                            text, "file:%s",
                            printer.GetOutputFile() != nullptr ? printer.GetOutputFile() : "");
                        break;
                    case 4:
                        return MakeString("system", r_value);
                    default:
                        return MakeString("device", r_value);
                }
                break;
            case kQVPropertyPrintRanges: {
                int32_t count = printer.GetRangeCount();
                // The negative counts must be handled first: they have no list, and the loop below
                // would give an empty text for them.
                if (count == -1) return MakeString("current", r_value);
                if (count == -2) return MakeString("selection", r_value);
                if (count == 0) return MakeString("all", r_value);
                for (int32_t i = 0; i < count; ++i) {
                    const QVPageRange& range = printer.GetRanges()[i];
                    // A range of one page is written as a single number, so the text can be read
                    // back by ParseRanges: "1-3,5".
                    AppendFormat(text, range.first == range.last ? "%d" : "%d-%d", range.first,
                                 range.last);
                }
                break;
            }
            default:
                return false;
        }
        bool done = made && MakeString(text, r_value);
        QVMemoryDeallocate(text);
        return done;
    }
    bool GetPrintData(uint32_t property, QVDataRef& r_value) override {
        if (gQVPrinter == nullptr || property != kQVPropertyPrinterSettings) return false;
        uint8_t* bytes = nullptr;
        uint32_t length = 0;
        gQVPrinter->SaveDeviceSettings(bytes, length);
        bool made = QVDataCreateWithBytes(bytes, length, r_value);
        // The data object is made from the bytes, and the array belongs to this caller, so it is
        // freed here whether or not that worked.
        delete[] bytes;
        return made;
    }
    void SetPrintData(QVExecContext&, uint32_t property, QVDataRef value) override {
        if (gQVPrinter == nullptr || property != kQVPropertyPrinterSettings) return;
        gQVPrinter->SetDeviceBySettings(QVDataGetBytePtr(value), QVDataGetLength(value));
    }
    void SetPrintText(QVExecContext& context, uint32_t property, QVStringRef value) override {
        if (gQVPrinter == nullptr) return;
        QVPrinter& printer = *gQVPrinter;
        char* text = nullptr;
        if (!QVStringConvertToCString(value, text)) {
            context.SetStatus(kQVExecStatusError);
            return;
        }
        // Stays true for a bad value, which throws its own error. It turns false only when storing
        // failed, and that sets the error status at the end.
        bool stored = true;
        switch (property) {
            case kQVPropertyPrintTitle:
                stored = printer.SetJobTitle(text);
                break;
            case kQVPropertyPrintCommand:
                stored = printer.SetPrintCommand(text);
                break;
            case kQVPropertyPrintFontTable:
                stored = printer.SetFontTable(text);
                break;
            case kQVPropertyPrinterName:
                printer.SetDeviceByName(text);
                break;
            case kQVPropertyPrintPaperOrientation: {
                int32_t index = WordIndex(kOrientations, text);
                if (index < 0)
                    context.Throw(kQVExecErrorBadEnumValue, value);
                else
                    printer.SetOrientation(index);
                break;
            }
            case kQVPropertyPrintDuplex: {
                int32_t index = WordIndex(kDuplexes, text);
                if (index < 0)
                    context.Throw(kQVExecErrorBadEnumValue, value);
                else
                    printer.SetDuplex(index);
                break;
            }
            case kQVPropertyPrintRanges: {
                int32_t count = 0;
                QVPageRange* list = nullptr;
                if (!ParseRanges(text, count, list)) {
                    // ParseRanges has freed its list by now, so this break skips nothing that
                    // needs freeing, and the old ranges stay.
                    context.Throw(kQVExecErrorBadPrintSetting, value);
                    break;
                }
                // SetRanges has its own copy, so the parsed list is freed whatever the outcome.
                stored = printer.SetRanges(count, list);
                QVMemoryDeallocate(list);
                break;
            }
            case kQVPropertyPrinterOutput: {
                // The word before the colon is caseless; the path after it is kept as given.
                const char* colon = std::strchr(text, ':');
                // Only a first colon right after four letters can mean a file. "FILE:C:/out.ps"
                // passes and stores "C:/out.ps", since later colons belong to the path.
                bool file = colon != nullptr && colon - text == 4;
                for (int i = 0; file && i < 4; ++i)
                    file = std::tolower(static_cast<unsigned char>(text[i])) == "file"[i];
                if (SameWord(text, "preview")) {
                    stored = printer.SetOutput(0, nullptr);
                } else if (SameWord(text, "device")) {
                    stored = printer.SetOutput(1, nullptr);
                } else if (file) {
                    // The path points into text, and SetOutput copies it before text is freed
                    // below.
                    stored = printer.SetOutput(2, colon + 1);
                } else {
                    context.Throw(kQVExecErrorBadPrintSetting, value);
                }
                break;
            }
            default:
                break;
        }
        QVMemoryDeallocate(text);
        if (!stored) context.SetStatus(kQVExecStatusError);
    }

private:
    // The PDF printer library's bridge, or the one a test puts in its place.
    QVCustomPrinterLibrary* library_ = nullptr;
};

PrintingCommands sPrintingCommands;

}  // namespace

// To take effect it must come after QVPrintingRegisterCalls, which puts the PDF library back. It
// changes only printers made later, not one already in use.
void QVPrintingSetCustomPrinterLibrary(QVCustomPrinterLibrary* library) {
    sPrintingCommands.SetCustomPrinterLibrary(library);
}

// Must run before a script prints or a platform asks for a printer, because it installs both the
// printer maker and the command host.
void QVPrintingRegisterCalls() {
    gQVPlatformClients.printer = &sPrinterMaker;
    sPrintingCommands.SetCustomPrinterLibrary(&QVCustomPrinterPdfLibrary());
    QVPrintingHostInstall(&sPrintingCommands);
}
