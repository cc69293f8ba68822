// A stack in an open engine and helpers that put cards, groups, buttons and fields into it the
// way the object outline of scriptrun does.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/controls/button.h"
#include "engine/controls/group.h"
#include "engine/objects/card.h"
#include "engine/objects/dispatcher.h"
#include "engine/objects/globals.h"
#include "engine/objects/object_pointer.h"
#include "engine/platform/theme.h"
#include "engine/script/error_list.h"
#include "engine/script/exec_context.h"
#include "engine/script/handler.h"
#include "engine/script/variable.h"
#include "engine/stacks/stack.h"
#include "engine/startup/engine.h"
#include "engine/text/field.h"
#include "foundation/auto_ref.h"
#include "foundation/string.h"
#include "tests/foundation/foundation_fixture.h"
#include "tests/support/native_theme_aside.h"

// A card that records the messages it is sent and answers each with a status of its choice.
class RecordingCard : public QVCard {
public:
    uint32_t HandleMessage(uint32_t, QVNameRef name, QVParameter*, QVObject*) override {
        std::string text;
        QVStringRef string = QVNameGetString(name);
        for (uint32_t i = 0; i < QVStringGetLength(string); ++i)
            text += char(QVStringGetCharAtIndex(string, i));
        messages.push_back(text);
        return text == failing ? kQVExecStatusError : kQVExecStatusNotHandled;
    }

    std::vector<std::string> messages;
    std::string failing;
};

// A group whose script claims the group messages, recording them into a shared log.
class RecordingGroup : public QVGroup {
public:
    uint32_t HandleMessage(uint32_t, QVNameRef name, QVParameter*, QVObject*) override {
        std::string text;
        QVStringRef string = QVNameGetString(name);
        for (uint32_t i = 0; i < QVStringGetLength(string); ++i)
            text += char(QVStringGetCharAtIndex(string, i));
        if (log != nullptr) log->push_back(text + " " + std::to_string(GetId()));
        return text == failing ? kQVExecStatusError : kQVExecStatusNormal;
    }
    // A script with the handlers whose presence bits the card asks for.
    void HandleGroupMessages() {
        SetScriptString(
            QVSTR("on preOpenControl\nend preOpenControl\non openControl\n"
                  "end openControl\non closeControl\nend closeControl\n"));
    }

    std::vector<std::string>* log = nullptr;
    std::string failing;
};

// A string as 8-bit text, "" for none.
inline std::string PlainText(QVStringRef string) {
    std::string text;
    for (uint32_t i = 0; string != nullptr && i < QVStringGetLength(string); ++i)
        text += char(QVStringGetCharAtIndex(string, i));
    return text;
}

// Runs the script text in the object: "" or the codes of the execution errors, each followed
// by a space, without the 241 a failing run of text adds; "failed" for a failure without a
// code. The error list is left empty.
inline std::string RunForErrorCodes(QVObject* object, const std::string& script) {
    QVAutoStringRef text;
    EXPECT_TRUE(QVStringCreateWithNativeChars(script.c_str(), script.size(), text.Out()));
    gQVExecErrors->Clear();
    uint32_t status = object->DoScript(text, nullptr, false);
    QVAutoStringRef errors;
    EXPECT_TRUE(gQVExecErrors->CopyText(errors.Out()));
    gQVExecErrors->Clear();
    std::string all = PlainText(errors), codes;
    for (size_t at = 0; at < all.size();) {
        codes += all.substr(at, all.find(',', at) - at) + " ";
        size_t end = all.find('\n', at);
        if (end == std::string::npos) break;
        at = end + 1;
    }
    if (codes.size() >= 4 && codes.compare(codes.size() - 4, 4, "241 ") == 0)
        codes.erase(codes.size() - 4);
    if (status == kQVExecStatusError && codes.empty()) return "failed";
    return codes;
}

// The text of a global variable, "" when it has none.
inline std::string GlobalText(const char* name) {
    QVVariable* variable = QVVariableFindGlobalByCString(name);
    QVExecContext context;
    QVAutoStringRef value;
    if (variable == nullptr || !context.ConvertToString(variable->GetValueRef(), value.Out()))
        return "";
    return PlainText(value);
}

// An object's name as plain text, "(none)" for no object.
inline std::string ObjectName(const QVObject* object) {
    if (object == nullptr) return "(none)";
    std::string text;
    QVStringRef string = QVNameGetString(object->GetName());
    for (uint32_t i = 0; i < QVStringGetLength(string); ++i)
        text += char(QVStringGetCharAtIndex(string, i));
    return text;
}

// The colour the native theme gives the object's colour property (hilited or not), or the
// fallback where the platform has no theme colours.
inline QVColor ThemeColorOr(const QVObject* object, uint32_t property, bool hilited,
                            QVColor fallback) {
    QVThemePropertyInfo info;
    QVColor color = fallback;
    if (!object->GetThemePropertyInfo(property, info)) return fallback;
    if (hilited) info.state |= kQVThemeStateHilited;
    if (!QVWindowsGetThemeColor(info.control_type, info.part, info.state, info.property_index,
                                color))
        return fallback;
    return color;
}

// The same as a script sees an effective colour: "red,green,blue" in 8 bits, or the fallback's
// name.
inline std::string ThemeColorTextOr(const QVObject* object, uint32_t property,
                                    const char* fallback) {
    QVColor none{1, 2, 3};
    QVColor color = ThemeColorOr(object, property, false, none);
    if (color.red == none.red && color.green == none.green && color.blue == none.blue)
        return fallback;
    return std::to_string(color.red >> 8) + "," + std::to_string(color.green >> 8) + "," +
           std::to_string(color.blue >> 8);
}

class CardTest : public FoundationTest {
protected:
    void SetUp() override {
        FoundationTest::SetUp();
        if (HasFatalFailure()) return;
        ASSERT_TRUE(QVEngineOpen(0, nullptr, nullptr));
        SetNativeThemeAside();
        stack = NewMainStack("Main");
    }
    void TearDown() override {
        QVEngineClose();
        FoundationTest::TearDown();
    }

    // The class of the fixture's stacks.
    virtual bool CreateStack(QVStack*& r_stack) { return QVStackCreate(r_stack); }
    // A main stack of the dispatcher: the first is owned by the dispatcher, later ones by the
    // first.
    QVStack* NewMainStack(const char* name) {
        QVStack* made = nullptr;
        Made(CreateStack(made));
        EXPECT_TRUE(made->SetNameCString(name));
        QVDispatcher* dispatcher = QVDispatcherGet();
        made->SetOwner(dispatcher->GetStacks() != nullptr ? dispatcher->GetStacks() : dispatcher);
        dispatcher->AppendStack(made);
        return made;
    }

    template <typename Card = QVCard>
    Card* AddCard(QVStack* to, const char* name = nullptr) {
        auto card = new Card;
        if (name != nullptr) {
            EXPECT_TRUE(card->SetNameCString(name));
        }
        card->SetId(to->AllocateObjectId());
        to->AddCard(card);
        return card;
    }

    // A control on top of the card and in its stack's control ring.
    template <typename Control>
    Control* Place(QVCard* card, Control* control, const char* name) {
        EXPECT_TRUE(control->SetNameCString(name));
        auto owner = static_cast<QVStack*>(card->GetOwner());
        control->SetId(owner->AllocateObjectId());
        owner->AppendControl(control);
        card->AppendControl(control);
        return control;
    }

    // A control appended to the group.
    template <typename Control>
    Control* PlaceIn(QVGroup* group, Control* control, const char* name, QVStack* in) {
        EXPECT_TRUE(control->SetNameCString(name));
        control->SetId(in->AllocateObjectId());
        group->AppendControl(control);
        return control;
    }

    static QVGroup* Background(QVGroup* group) {
        group->SetFlags(false, kQVObjectFlagNoBackgroundBehavior);
        return group;
    }

    static std::string Name(const QVObject* object) { return ObjectName(object); }

    // The code of the first execution error, "" for none; the list is cleared.
    static std::string FirstErrorCode() {
        QVAutoStringRef text;
        EXPECT_TRUE(gQVExecErrors->CopyText(text.Out()));
        std::string all;
        for (uint32_t i = 0; i < QVStringGetLength(text); ++i)
            all += char(QVStringGetCharAtIndex(text, i));
        gQVExecErrors->Clear();
        return all.substr(0, all.find(','));
    }

    // A property as text, or "error" and the code.
    static std::string Get(QVObject* object, uint32_t property, uint32_t part_id = 0,
                           bool effective = false) {
        QVExecContext context;
        QVExecValue value;
        if (!object->GetProperty(context, part_id, property, nullptr, effective, value) ||
            context.HasError())
            return "error " + FirstErrorCode();
        QVStringRef string = nullptr;
        EXPECT_TRUE(context.ConvertExecValue(value, kQVExecValueKindStringRef, &string));
        std::string out;
        for (uint32_t i = 0; i < QVStringGetLength(string); ++i)
            out += char(QVStringGetCharAtIndex(string, i));
        QVValueRelease(string);
        return out;
    }

    // Sets a property from text: empty, or "error" and the code.
    static std::string Set(QVObject* object, uint32_t property, const char* text,
                           uint32_t part_id = 0) {
        QVExecContext context;
        QVExecValue value = QVExecValueEmpty();
        value.valueref_value = QVValueRetain(QVSTR(text));
        value.kind = kQVExecValueKindValueRef;
        if (object->SetProperty(context, part_id, property, nullptr, false, value) &&
            !context.HasError())
            return "";
        return "error " + FirstErrorCode();
    }

    static QVStringRef Text(const char* text) { return QVSTR(text); }

    // The parse error codes of a handler holding the statement, each followed by a space; ""
    // when it parses.
    static std::string ParseErrors(const std::string& statement) {
        std::string script = "on t\n" + statement + "\nend t\n";
        QVAutoStringRef text;
        EXPECT_TRUE(QVStringCreateWithNativeChars(script.c_str(), script.size(), text.Out()));
        QVHandlerList list;
        gQVParseErrors->Clear();
        bool parsed = list.ParseString(nullptr, text);
        QVAutoStringRef errors;
        EXPECT_TRUE(gQVParseErrors->CopyText(errors.Out()));
        gQVParseErrors->Clear();
        std::string all, codes;
        for (uint32_t i = 0; i < QVStringGetLength(errors); ++i)
            all += char(QVStringGetCharAtIndex(errors, i));
        for (size_t at = 0; at < all.size(); at = all.find('\n', at) + 1) {
            codes += all.substr(at, all.find(',', at) - at) + " ";
            if (all.find('\n', at) == std::string::npos) break;
        }
        return parsed ? "" : codes;
    }

    // The names of the card's controls in layer order, groups followed by their children.
    static std::string Layers(QVCard* card) {
        std::string order;
        uint32_t count;
        card->CountObjects(kQVObjectKindAnyControl, 0, nullptr, count, false);
        for (uint32_t layer = 1; layer <= count; ++layer) {
            if (!order.empty()) order += " ";
            order += Name(card->GetControlByLayer(layer));
        }
        return order;
    }

    QVStack* stack = nullptr;
};

// Main with the cards One and Two. The backgrounds made with AddSharedBackground stand on One
// and show on Two too; StartOnOne makes One current and Main the default stack.
class TwoCardTest : public CardTest {
protected:
    void SetUp() override {
        CardTest::SetUp();
        if (HasFatalFailure()) return;
        one = AddCard(stack, "One");
        two = AddCard(stack, "Two");
    }

    QVGroup* AddSharedBackground(const char* name) {
        QVGroup* group = Background(Place(one, new QVGroup, name));
        two->AppendControl(group);
        return group;
    }

    void StartOnOne() {
        EXPECT_TRUE(stack->SetCurrentCard(one, false, false));
        QVObjectHandleAssign(gQVDefaultStack, stack);
        gQVExecErrors->Clear();
    }

    QVCard* one = nullptr;
    QVCard* two = nullptr;
};
