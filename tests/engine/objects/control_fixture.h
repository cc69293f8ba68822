// Controls on an open card that record the messages they are sent ("name" or "name a,b"), into
// one log shared by the test, and still run their scripts.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "engine/controls/eps.h"
#include "engine/controls/graphic.h"
#include "engine/controls/scrollbar.h"
#include "engine/objects/control.h"
#include "engine/objects/group_base.h"
#include "engine/objects/visitor.h"
#include "engine/platform/system.h"
#include "engine/script/parameter.h"
#include "foundation/number.h"
#include "tests/engine/objects/card_fixture.h"

inline std::string ParameterText(const QVParameter* parameter) {
    const QVExecValue& value = parameter->GetValue();
    if (value.kind == kQVExecValueKindDouble) {
        char buffer[32];
        std::snprintf(buffer, sizeof buffer, "%g", value.double_value);
        return buffer;
    }
    if (value.kind == kQVExecValueKindValueRef &&
        QVValueGetTypeCode(value.valueref_value) == kQVValueTypeCodeNumber) {
        char buffer[32];
        std::snprintf(buffer, sizeof buffer, "%g",
                      QVNumberFetchAsReal(static_cast<QVNumberRef>(value.valueref_value)));
        return buffer;
    }
    if ((value.kind == kQVExecValueKindValueRef &&
         QVValueGetTypeCode(value.valueref_value) == kQVValueTypeCodeString) ||
        value.kind == kQVExecValueKindStringRef) {
        std::string text;
        QVStringRef string = static_cast<QVStringRef>(value.valueref_value);
        for (uint32_t i = 0; i < QVStringGetLength(string); ++i)
            text += char(QVStringGetCharAtIndex(string, i));
        return text;
    }
    return "?";
}

template <typename Base>
class Recorded : public Base {
public:
    using Base::Base;
    uint32_t HandleMessage(uint32_t kind, QVNameRef name, QVParameter* parameters,
                           QVObject* passing) override {
        std::string text = ObjectName(this) + ":";
        QVStringRef string = QVNameGetString(name);
        for (uint32_t i = 0; i < QVStringGetLength(string); ++i)
            text += char(QVStringGetCharAtIndex(string, i));
        for (QVParameter* at = parameters; at != nullptr; at = at->next)
            text += (at == parameters ? " " : ",") + ParameterText(at);
        if (log != nullptr) log->push_back(text);
        std::string message = text.substr(text.find(':') + 1);
        if (on_message) on_message(message.substr(0, message.find(' ')));
        if (message == failing) return kQVExecStatusError;
        return Base::HandleMessage(kind, name, parameters, passing);
    }

    std::vector<std::string>* log = nullptr;
    std::string failing;
    // Runs before the message is handled, with its name.
    std::function<void(const std::string&)> on_message;
};

// A card that records the messages sent to it, not those passing through from its controls.
class OwnMessagesCard : public Recorded<QVCard> {
public:
    uint32_t HandleMessage(uint32_t kind, QVNameRef name, QVParameter* parameters,
                           QVObject* passing) override {
        if (passing != this) return QVCard::HandleMessage(kind, name, parameters, passing);
        return Recorded<QVCard>::HandleMessage(kind, name, parameters, passing);
    }
};

// A control of any kind, for the kinds no class exists for yet.
class KindControl : public QVControl {
public:
    explicit KindControl(uint32_t kind) : kind_(kind) {}
    uint32_t GetType() const override { return kind_; }
    bool VisitSelf(QVObjectVisitor& visitor) override { return visitor.OnControl(this); }

private:
    uint32_t kind_;
};

// A group without children, for tests that need only a group's kind and its own behaviour.
class ChildlessGroup : public QVGroupBase {
public:
    uint32_t GetType() const override { return kQVObjectKindGroup; }
    bool VisitSelf(QVObjectVisitor& visitor) override { return visitor.OnControl(this); }
    QVControl* GetControls() const override { return nullptr; }
    void SetControls(QVControl*) override {}
    void AdoptControls(QVControl*, QVObject*) override {}
    void InsertControl(QVControl*, QVControl*) override {}
    void RemoveControl(QVControl*, bool) override {}
    void ComputeMinRect(bool) override {}
    bool OpenNestedGroups(bool) override { return true; }
    bool CloseNestedGroups() override { return true; }
    QVControl* FindChild(uint32_t, uint32_t, QVStringRef) override { return nullptr; }
    QVControl* GetFocusedChild() override { return nullptr; }
    QVControl* GetMouseChild() override { return nullptr; }
    bool HitChildHandles(int16_t, int16_t) override { return false; }
    void MouseLeft() override {}
};

class ControlTest : public CardTest {
protected:
    void SetUp() override {
        CardTest::SetUp();
        if (HasFatalFailure()) return;
        card = AddCard(stack, "one");
        card->SetSize(400, 300);
    }
    void TearDown() override {
        gQVCurrentTool = 1;
        gQVSystemFixedTime = 0;
        CardTest::TearDown();
    }

    // A recording control of the class on top of the card at the rectangle.
    template <typename Base = QVButton>
    Recorded<Base>* Add(const char* name, QVRectangle rectangle = {10, 10, 100, 20}) {
        auto control = Place(card, new Recorded<Base>, name);
        // A new button takes the focus by default; these controls only when a test says so.
        control->SetFlags(false, kQVObjectFlagTraversalOn);
        control->log = &log;
        control->ApplyRect(rectangle);
        return control;
    }

    // The stack open as an editable window, so the tool chosen is in effect.
    void UseTool(uint32_t tool) {
        if (stack->GetOpenCount() == 0) stack->Open();
        stack->SetMode(1);
        gQVCurrentTool = tool;
    }

    std::vector<std::string> Take() {
        std::vector<std::string> taken;
        taken.swap(log);
        return taken;
    }

    // The fixture's card becomes one that records its own messages into the log.
    void RecordTheCard() {
        auto recorded = AddCard<OwnMessagesCard>(stack, "c");
        recorded->log = &log;
        recorded->SetSize(400, 300);
        stack->RemoveCard(card);
        delete card;
        card = recorded;
    }

    QVCard* card = nullptr;
    std::vector<std::string> log;
};
