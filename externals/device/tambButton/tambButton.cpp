// tambButton: native buttons over the application's view, created and named by scripts, set
// and read through twenty properties, reporting touches as messages to their creator.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "externals/sdk/platform/controls.h"
#include "externals/sdk/xj.h"
#include "externals/sdk/xj_interface.h"
#include "externals/sdk/xj_stub.h"

namespace {

// Keeps a table from button names to their managers and lets scripts act on it through five
// handlers. Startup makes the table and must run before a handler does, since look-ups dereference
// it unchecked; shutdown deletes the managers and then the table. A script call enters through a
// handler__ stub, whose do_handler__ function reads the arguments by a declaration table, calls
// the plain tambButton function and hands back the result. Touches travel the other way: the
// platform button runs an action in its manager, which posts a message to the script object. The
// property numbers tie the script's words to the two switches that set and read them.
enum Property : int32_t {
    kReversesTitleShadow,
    kAdjustsImageWhenHighlighted,
    kAdjustsImageWhenDisabled,
    kShowsTouchWhenHighlighted,
    kTintColor,
    kContentEdgeInsets,
    kTitleEdgeInsets,
    kImageEdgeInsets,
    kVisible,
    kRect,
    kTitle,
    kFont,
    kTitleColor,
    kImage,
    kBackgroundImage,
    kBorderColor,
    kBorderWidth,
    kCornerRadius,
    kBackgroundColor,
    kEnabled,
};

// The script object that made the button hears of its touches, by the button's name.
class com_tamb_button_manager {
public:
    // Must run inside the creating script's handler call, because XJContextMe gives the object
    // that is current at that moment. If that fails, _me stays null and Post drops the touches.
    explicit com_tamb_button_manager(const std::string& name) {
        if (XJContextMe(&_me) != kXJErrorNone) _me = nullptr;
        _name = ZPString::MakeNative(name.data(), name.size());
    }
    // The actions come off first: they hold this manager's bare pointer, and the platform button
    // may outlive the Release here if something else still refers to it. After that the manager
    // gives back its own references to the button, the name and the script object.
    ~com_tamb_button_manager() {
        if (_button != nullptr) {
            _button->RemoveActions();
            _button->RemoveFromSuperview();
            _button->Release();
        }
        if (_name != nullptr) _name->Release();
        if (_me != nullptr) (void)XJObjectRelease(_me);
    }
    // A copy would release the same three references a second time, and the button's actions would
    // still point at the first manager.
    com_tamb_button_manager(const com_tamb_button_manager&) = delete;
    com_tamb_button_manager& operator=(const com_tamb_button_manager&) = delete;

    // Takes over the caller's reference to the button, which the destructor releases. Call it once
    // per manager: a second call would overwrite _button without releasing the earlier one.
    void setButton(ZPButton* button) {
        _button = button;
        // The actions capture this, so the manager has to stay at one address while they are
        // attached. The table stores managers by pointer, so changes to the map do not move them.
        _button->AddAction(kZPControlEventTouchDown, [this](uint32_t) { touchDown(); });
        _button->AddAction(kZPControlEventTouchDownRepeat, [this](uint32_t) { touchDownRepeat(); });
        _button->AddAction(kZPControlEventTouchUpInside, [this](uint32_t) { touchUpInside(); });
        _button->AddAction(kZPControlEventTouchUpOutside, [this](uint32_t) { touchUpOutside(); });
        _button->AddAction(kZPControlEventTouchCancel, [this](uint32_t) { touchCancel(); });
    }
    ZPButton* button() const { return _button; }

private:
    void touchDown() { Post("tambButtonTouchDown"); }
    void touchDownRepeat() { Post("tambButtonTouchDownRepeat"); }
    void touchUpInside() { Post("tambButtonTouchUpInside"); }
    void touchUpOutside() { Post("tambButtonTouchUpOutside"); }
    void touchCancel() { Post("tambButtonTouchCancel"); }
    // The signature "S" announces one string object, the button's name, by which a script with
    // several buttons tells them apart. The result is dropped, as a touch has no caller to report
    // a failure to.
    void Post(const char* message) {
        if (_me != nullptr) (void)XJObjectPost(_me, message, "S", _name);
    }

    ZPButton* _button = nullptr;
    XJObjectRef _me = nullptr;
    ZPString* _name = nullptr;
};

// Owns the managers it points to. It is null before tambButtonStartup and again after
// tambButtonShutdown.
std::map<std::string, com_tamb_button_manager*>* s_buttons = nullptr;

// Gives null for an unknown name and leaves it to the caller whether to raise. It uses find, since
// operator[] would insert a null manager for each name asked about. Names are compared byte by
// byte, so case matters.
com_tamb_button_manager* Find(const char* name) {
    auto found = s_buttons->find(name);
    return found != s_buttons->end() ? found->second : nullptr;
}

// Values cross as binary strings: the bytes as they are.
std::string Bytes(__QVVariable* variable, bool& r_ok) {
    QVExternalChars chars = {nullptr, 0};
    r_ok = XJValueFetch(variable, kXJTypeNativeChars, &chars) == kXJErrorNone;
    // An empty string is a valid value too, so the failure is told through r_ok, and
    // do_handler__tambButtonSet then leaves the button as it was.
    if (!r_ok) {
        error__format("parameter 'pValue' is not a binary string");
        return "";
    }
    // The copy goes by length and not by a terminator, so image data with zero bytes inside stays
    // whole. The fetched buffer is this function's to free once it is copied.
    std::string bytes(chars.buffer, chars.length);
    free(const_cast<char*>(chars.buffer));
    return bytes;
}

// Reads components on a scale of 0 to 255: "255,0,0" becomes 1, 0, 0 with alpha 1, and
// "255,0,0,51" the same red with alpha 0.2. Four numbers are tried first, because the three-number
// pattern would match that text too and lose the alpha. Values are not clamped here. Text that
// fits neither pattern gives null, which the callers pass on to the setter. The result is
// autoreleased, so callers do not release it.
ZPColor* ColorFrom(const std::string& text) {
    float r = 0, g = 0, b = 0, a = 0;
    if (sscanf(text.c_str(), "%f,%f,%f,%f", &r, &g, &b, &a) == 4)
        return static_cast<ZPColor*>(
            ZPColor::MakeRgb(r / 255.0f, g / 255.0f, b / 255.0f, a / 255.0f)->Autorelease());
    if (sscanf(text.c_str(), "%f,%f,%f", &r, &g, &b) == 3)
        return static_cast<ZPColor*>(
            ZPColor::MakeRgb(r / 255.0f, g / 255.0f, b / 255.0f, 1.0f)->Autorelease());
    return nullptr;
}

// Writes the form that ColorFrom reads. Components are cut, not rounded: 0.5 * 255 = 127.5 becomes
// 127. Alpha is left out when it comes to 255, so an opaque colour has three numbers. A null
// colour gives the empty string.
std::string ColorText(const ZPColor* color) {
    if (color == nullptr) return "";
    auto part = [](double c) { return static_cast<int>(c * 255); };
    char text[64];
    if (part(color->alpha) == 255)
        snprintf(text, sizeof text, "%d,%d,%d", part(color->red), part(color->green),
                 part(color->blue));
    else
        snprintf(text, sizeof text, "%d,%d,%d,%d", part(color->red), part(color->green),
                 part(color->blue), part(color->alpha));
    return text;
}

// The text runs left, top, right, bottom, while the struct is filled top, left, bottom, right:
// "1,2,3,4" is stored as {2, 1, 4, 3}. With fewer than four numbers the old insets stay and no
// error is raised.
void SetInsets(ZPEdgeInsets& insets, const std::string& text) {
    float left = 0, top = 0, right = 0, bottom = 0;
    if (sscanf(text.c_str(), " %f , %f , %f , %f ", &left, &top, &right, &bottom) != 4) return;
    insets = {top, left, bottom, right};
}

// Undoes the reordering of SetInsets, so the text read can be set again.
std::string InsetsText(const ZPEdgeInsets& insets) {
    char text[160];
    snprintf(text, sizeof text, "%f,%f,%f,%f", insets.left, insets.top, insets.right,
             insets.bottom);
    return text;
}

std::string RealText(double value) {
    char text[64];
    snprintf(text, sizeof text, "%f", value);
    return text;
}

// Pixels per view unit, used by kRect in both directions. A failed query or a scale that is not
// positive becomes 1, so tambButtonSet cannot divide by zero.
double Scale() {
    double scale = 1.0;
    if (XJInterfaceQueryViewScale(&scale) != kXJErrorNone || scale <= 0) scale = 1.0;
    return scale;
}

void tambButtonCreate(const char* pName, int32_t pType) {
    // Checked before anything is allocated: storing under a taken name would replace the pointer
    // in the table and leave the old manager, with its button, out of reach.
    if (Find(pName) != nullptr) {
        XJExceptionRaise("button with that name already exists");
        return;
    }
    auto* manager = new com_tamb_button_manager(pName);
    // Rounded rect and custom are both the custom type.
    manager->setButton(ZPButton::Make(pType == 6 ? 0 : pType));
    (*s_buttons)[pName] = manager;
}

// An unknown name is passed over in silence, unlike in tambButtonSet and tambButtonGet, which
// raise.
void tambButtonDelete(const char* pName) {
    auto found = s_buttons->find(pName);
    if (found == s_buttons->end()) return;
    // The manager is deleted while the iterator still leads to it; erase only drops the pointer
    // from the map.
    delete found->second;
    s_buttons->erase(found);
}

void tambButtonSet(const char* pName, int32_t pProperty, const std::string& pValue,
                   uint32_t pState) {
    com_tamb_button_manager* manager = Find(pName);
    if (manager == nullptr) {
        XJExceptionRaise("button with that name does not exist");
        return;
    }
    ZPButton* button = manager->button();
    // Just the exact text "true" counts. "TRUE", "1" and the empty string switch a flag off, and
    // for kVisible they take the button off the view.
    bool truth = pValue == "true";
    switch (pProperty) {
        case kReversesTitleShadow:
            button->reverses_title_shadow_when_highlighted = truth;
            break;
        case kAdjustsImageWhenHighlighted:
            button->adjusts_image_when_highlighted = truth;
            break;
        case kAdjustsImageWhenDisabled:
            button->adjusts_image_when_disabled = truth;
            break;
        case kShowsTouchWhenHighlighted:
            button->shows_touch_when_highlighted = truth;
            break;
        case kTintColor:
            button->SetTintColor(ColorFrom(pValue));
            break;
        case kContentEdgeInsets:
            SetInsets(button->content_edge_insets, pValue);
            break;
        case kTitleEdgeInsets:
            SetInsets(button->title_edge_insets, pValue);
            break;
        case kImageEdgeInsets:
            SetInsets(button->image_edge_insets, pValue);
            break;
        case kVisible: {
            // Being visible means having a superview, which is also how tambButtonGet reads it. If
            // the view cannot be had, a request to show changes nothing; the else branch repeats
            // the test of truth so that this case does not hide the button.
            ZPView* view = nullptr;
            if (truth && XJInterfaceQueryView(&view) == kXJErrorNone && view != nullptr)
                view->AddSubview(button);
            else if (!truth)
                button->RemoveFromSuperview();
            break;
        }
        case kRect: {
            // Script rectangles are edges in pixels, while frames are origin and size in view
            // units. At scale 2, "20,40,220,100" becomes x 10, y 20, width 100, height 30.
            // Fractions are accepted, as the numbers are read as floats.
            float left = 0, top = 0, right = 0, bottom = 0;
            if (sscanf(pValue.c_str(), " %f , %f , %f , %f ", &left, &top, &right, &bottom) != 4) {
                XJExceptionRaise("rect must be integers in the form left, top, right, bottom");
                return;
            }
            double scale = Scale();
            button->SetFrame(
                {left / scale, top / scale, (right - left) / scale, (bottom - top) / scale});
            break;
        }
        case kTitle:
            button->SetTitle(pState, &pValue);
            break;
        case kFont: {
            // Without a comma the name keeps the font's size.
            size_t comma = pValue.find(',');
            double size = comma != std::string::npos
                              ? atof(pValue.c_str() + comma + 1)
                              : (button->Font() != nullptr ? button->Font()->PointSize() : 15);
            // With "Helvetica,12" the name is cut at the comma and the size is 12. Without a
            // comma, substr(0, npos) takes the whole text as the name, and the size falls back to
            // 15 if the button has no font yet. A font that cannot be made leaves the old one in
            // place.
            ZPFont* font = ZPFont::Make(pValue.substr(0, comma), size);
            if (font != nullptr) {
                button->SetFont(font);
                font->Release();
            }
            break;
        }
        case kTitleColor:
            button->SetTitleColor(pState, ColorFrom(pValue));
            break;
        case kImage:
        case kBackgroundImage: {
            // The image can be null here, and the setter is still called with it. The reference
            // that came from MakeWithData is given up after the setter has run.
            ZPImage* image = ZPImage::MakeWithData(pValue.data(), pValue.size());
            if (pProperty == kImage)
                button->SetImage(pState, image);
            else
                button->SetBackgroundImage(pState, image);
            if (image != nullptr) image->Release();
            break;
        }
        case kBorderColor:
            // ColorFrom gives an autoreleased colour, so a plain pointer assignment would leave
            // the layer without a reference of its own.
            ZPAssign(button->Layer().border_color, ColorFrom(pValue));
            break;
        case kBorderWidth:
            // atof gives 0 for text that does not start with a number, so such a value sets the
            // width to 0 and raises nothing.
            button->Layer().border_width = atof(pValue.c_str());
            break;
        case kCornerRadius:
            button->Layer().corner_radius = atof(pValue.c_str());
            break;
        case kBackgroundColor:
            button->SetBackgroundColor(ColorFrom(pValue));
            break;
        case kEnabled:
            button->enabled = truth;
            break;
        default:
            break;
    }
}

// Values come back as text or, for images, as bytes. r_ok tells an unknown name from a property
// that is merely empty, since both return "". pState matters for the title, the title colour, the
// font and the two images; the other properties ignore it.
std::string tambButtonGet(const char* pName, int32_t pProperty, uint32_t pState, bool& r_ok) {
    com_tamb_button_manager* manager = Find(pName);
    r_ok = manager != nullptr;
    if (manager == nullptr) {
        XJExceptionRaise("button with that name does not exist");
        return "";
    }
    ZPButton* button = manager->button();
    auto truth = [](bool value) { return std::string(value ? "true" : "false"); };
    switch (pProperty) {
        case kReversesTitleShadow:
            return truth(button->reverses_title_shadow_when_highlighted);
        case kAdjustsImageWhenHighlighted:
            return truth(button->adjusts_image_when_highlighted);
        case kAdjustsImageWhenDisabled:
            return truth(button->adjusts_image_when_disabled);
        case kShowsTouchWhenHighlighted:
            return truth(button->shows_touch_when_highlighted);
        case kEnabled:
            return truth(button->enabled);
        case kTintColor:
            return ColorText(button->TintColor());
        case kBackgroundColor:
            return ColorText(button->BackgroundColor());
        case kTitleColor:
            return ColorText(button->TitleColor(pState));
        case kBorderColor:
            return ColorText(button->Layer().border_color);
        case kContentEdgeInsets:
            return InsetsText(button->content_edge_insets);
        case kTitleEdgeInsets:
            return InsetsText(button->title_edge_insets);
        case kImageEdgeInsets:
            return InsetsText(button->image_edge_insets);
        case kVisible:
            return truth(button->Superview() != nullptr);
        case kRect: {
            // The frame in the form it is set in: left, top, right, bottom in pixels.
            double scale = Scale();
            // The reverse of the conversion in tambButtonSet: at scale 2 a frame at 10, 20 of size
            // 100 by 30 reads "20,40,220,100". "%1.0f" rounds to whole pixels, so a fractional
            // edge does not come back exactly.
            ZPRect frame = button->Frame();
            char text[160];
            snprintf(text, sizeof text, "%1.0f,%1.0f,%1.0f,%1.0f", frame.x * scale, frame.y * scale,
                     frame.Right() * scale, frame.Bottom() * scale);
            return text;
        }
        case kTitle: {
            const std::string* title = button->Title(pState);
            return title != nullptr ? *title : "";
        }
        case kFont: {
            const std::string* title = button->Title(pState);
            if (title == nullptr || title->empty() || button->Font() == nullptr) return "";
            char size[64];
            // The size follows a comma, as in "Helvetica,12.000000", which is the form the kFont
            // case of tambButtonSet takes apart.
            snprintf(size, sizeof size, ",%f", button->Font()->PointSize());
            return button->Font()->Name() + size;
        }
        case kImage:
        case kBackgroundImage: {
            // The image is written as PNG whatever format it was set from, so the bytes read need
            // not equal the bytes given.
            ZPImage* image =
                pProperty == kImage ? button->Image(pState) : button->BackgroundImage(pState);
            return image != nullptr ? image->PngRepresentation() : "";
        }
        case kBorderWidth:
            return RealText(button->Layer().border_width);
        case kCornerRadius:
            return RealText(button->Layer().corner_radius);
        default:
            return "";
    }
}

// One name per line, sorted by byte value across the families and not grouped by them. The text is
// a malloc'ed copy, because the joined string ends with this function.
char* tambButtonFontNames() {
    std::vector<std::string> names;
    for (const std::string& family : ZPFont::FamilyNames())
        for (const std::string& name : ZPFont::FontNamesForFamily(family))
            names.push_back(name);
    std::sort(names.begin(), names.end());
    std::string joined;
    for (size_t i = 0; i < names.size(); ++i)
        joined += (i > 0 ? "\n" : "") + names[i];
    return strdup(joined.c_str());
}

// ---- The stubs ----

const XJEnumWord kTypeWords[] = {{"custom", 0},      {"system", 1},    {"detail disclosure", 2},
                                 {"info light", 3},  {"info dark", 4}, {"contact add", 5},
                                 {"rounded rect", 6}};
// The count is kept by hand and must equal the number of rows in the word table, here and in the
// two enums below.
const XJEnum kTypes = {kTypeWords, 7};
const XJEnumWord kPropertyWords[] = {
    {"reverses title shadow when highlighted", kReversesTitleShadow},
    {"adjusts image when highlighted", kAdjustsImageWhenHighlighted},
    {"adjusts image when disabled", kAdjustsImageWhenDisabled},
    {"shows touch when highlighted", kShowsTouchWhenHighlighted},
    {"tint color", kTintColor},
    {"content edge insets", kContentEdgeInsets},
    {"title edge insets", kTitleEdgeInsets},
    {"image edge insets", kImageEdgeInsets},
    {"visible", kVisible},
    {"rect", kRect},
    {"title", kTitle},
    {"font", kFont},
    {"title color", kTitleColor},
    {"image", kImage},
    {"background image", kBackgroundImage},
    {"border color", kBorderColor},
    {"border width", kBorderWidth},
    {"corner radius", kCornerRadius},
    {"background color", kBackgroundColor},
    {"enabled", kEnabled},
};
// A new property needs an enum value, a row in this table, a higher count here, and a case in both
// tambButtonSet and tambButtonGet; without a case it is ignored on set and reads as empty.
const XJEnum kProperties = {kPropertyWords, 20};
const XJEnumWord kStateWords[] = {{"normal", kZPControlStateNormal},
                                  {"highlighted", kZPControlStateHighlighted},
                                  {"disabled", kZPControlStateDisabled},
                                  {"selected", kZPControlStateSelected}};
const XJEnum kStates = {kStateWords, 4};

#define NAME_PARAM \
    { "pName", XJParamType::kCString, false, 0, nullptr, nullptr }
#define PROPERTY_PARAM \
    { "pProperty", XJParamType::kEnum, false, 0, nullptr, &kProperties }
// The state may be left out of a call, and normal is then used.
#define STATE_PARAM \
    { "pState", XJParamType::kEnum, true, kZPControlStateNormal, nullptr, &kStates }

const XJParam kCreateParams[] = {NAME_PARAM,
                                 {"pType", XJParamType::kEnum, false, 0, nullptr, &kTypes}};
const XJParam kDeleteParams[] = {NAME_PARAM};
const XJParam kSetParams[] = {NAME_PARAM,
                              PROPERTY_PARAM,
                              {"pValue", XJParamType::kVariable, false, 0, nullptr, nullptr},
                              STATE_PARAM};
const XJParam kGetParams[] = {NAME_PARAM, PROPERTY_PARAM, STATE_PARAM};

// The parameter counts must match the tables above, and the order of those tables fixes which args
// index each do_handler__ function reads.
const XJHandlerDecl kCreate = {kCreateParams, 2, XJResultType::kNone, nullptr};
const XJHandlerDecl kDelete = {kDeleteParams, 1, XJResultType::kNone, nullptr};
const XJHandlerDecl kSet = {kSetParams, 4, XJResultType::kNone, nullptr};
// Declared without a result although the handler has one: its value may be binary, so StoreBytes
// writes it instead of XJStubEnd.
const XJHandlerDecl kGet = {kGetParams, 3, XJResultType::kNone, nullptr};
const XJHandlerDecl kFontNames = {nullptr, 0, XJResultType::kCString, nullptr};

// A binary result: stored as the bytes, once the handler has not failed.
void StoreBytes(XJStubCall* call, const std::string& bytes) {
    if (!call->ok) return;
    // The bytes are passed with their length, so zero bytes inside a PNG do not end the value.
    QVExternalChars chars = {bytes.data(), static_cast<uint32_t>(bytes.size())};
    if (s_interface->variable_store(call->result, kQVExternalTypeNativeChars, &chars) !=
        kQVExternalOk)
        call->ok = false;
}

void do_handler__tambButtonCreate(XJStubCall* call) {
    // One slot more than the declaration has parameters, as in the other handlers here; for the
    // handler without parameters this avoids an array of length zero.
    XJArg args[3];
    if (!XJStubBegin(*call, kCreate, args)) return;
    tambButtonCreate(args[0].text, args[1].integer);
    XJStubEnd(*call, kCreate, args, nullptr);
}

void do_handler__tambButtonDelete(XJStubCall* call) {
    XJArg args[2];
    if (!XJStubBegin(*call, kDelete, args)) return;
    tambButtonDelete(args[0].text);
    XJStubEnd(*call, kDelete, args, nullptr);
}

void do_handler__tambButtonSet(XJStubCall* call) {
    XJArg args[5];
    if (!XJStubBegin(*call, kSet, args)) return;
    bool fetched = false;
    std::string value = Bytes(args[2].variable, fetched);
    // When the value could not be fetched only the set is skipped. XJStubEnd still runs, so each
    // successful XJStubBegin has its matching end.
    if (fetched)
        tambButtonSet(args[0].text, args[1].integer, value, static_cast<uint32_t>(args[3].integer));
    XJStubEnd(*call, kSet, args, nullptr);
}

void do_handler__tambButtonGet(XJStubCall* call) {
    XJArg args[4];
    if (!XJStubBegin(*call, kGet, args)) return;
    bool found = false;
    std::string value =
        tambButtonGet(args[0].text, args[1].integer, static_cast<uint32_t>(args[2].integer), found);
    // The call is ended before the value is stored, so StoreBytes sees call->ok as XJStubEnd
    // leaves it.
    XJStubEnd(*call, kGet, args, nullptr);
    StoreBytes(call, value);
}

void do_handler__tambButtonFontNames(XJStubCall* call) {
    XJArg args[1];
    if (!XJStubBegin(*call, kFontNames, args)) return;
    XJArg value;
    // The text member is the one to fill because kFontNames declares a C string result.
    value.text = tambButtonFontNames();
    XJStubEnd(*call, kFontNames, args, &value);
}

// Makes the function with the signature that the handler table needs. It pastes the name into
// do_handler__NAME, which must therefore be defined above.
#define STUB(NAME)                                                                   \
    bool handler__##NAME(__QVVariable** argv, uint32_t argc, __QVVariable* result) { \
        return XJStubOuter(argv, argc, result, do_handler__##NAME, true);            \
    }
STUB(tambButtonCreate)
STUB(tambButtonDelete)
STUB(tambButtonSet)
STUB(tambButtonGet)
STUB(tambButtonFontNames)

const QVExternalHandler kQVExternalHandlers[] = {
    {kQVExternalHandlerCommand, "tambButtonCreate", handler__tambButtonCreate},
    {kQVExternalHandlerCommand, "tambButtonDelete", handler__tambButtonDelete},
    {kQVExternalHandlerCommand, "tambButtonSet", handler__tambButtonSet},
    {kQVExternalHandlerFunction, "tambButtonGet", handler__tambButtonGet},
    {kQVExternalHandlerFunction, "tambButtonFontNames", handler__tambButtonFontNames},
    {kQVExternalHandlerEnd, nullptr, nullptr},
};

}  // namespace

bool tambButtonStartup(void) {
    s_buttons = new std::map<std::string, com_tamb_button_manager*>;
    return true;
}

void tambButtonShutdown(void) {
    // Does nothing if startup has not run or shutdown has already been done.
    if (s_buttons == nullptr) return;
    // Deleting the managers detaches their actions and takes the buttons off the view. Deleting
    // the map alone would free just the pointers.
    for (auto& [name, manager] : *s_buttons)
        delete manager;
    delete s_buttons;
    s_buttons = nullptr;
}

XJ_DEFINE_EXTERNAL(tambButton, kQVExternalHandlers)
