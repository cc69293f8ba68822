// Reading an object outline into stacks, cards and controls, and listing what it built.
#include "apps/common/object_outline.h"

#include <new>
#include <vector>

#include "engine/controls/button.h"
#include "engine/controls/group.h"
#include "engine/objects/card.h"
#include "engine/objects/dispatcher.h"
#include "engine/objects/message_path.h"
#include "engine/objects/object_pointer.h"
#include "engine/stacks/stack.h"
#include "engine/text/field.h"
#include "foundation/auto_ref.h"
#include "foundation/error.h"
#include "foundation/name.h"
#include "foundation/string.h"

namespace {

// One declaration line taken apart. The attributes keep the order they were written in, and a
// quoted one keeps its quotes, so that Declare can tell a behaviour's name from an attribute word.
struct Declaration {
    int depth = 0;
    std::u16string kind;
    std::u16string name;
    std::vector<std::u16string> attributes;
};

// Serves the error texts only. Each UTF-16 unit outside ASCII becomes one question mark, so a
// character made of a surrogate pair gives two.
std::string Narrow(const std::u16string& text) {
    std::string out;
    for (char16_t unit : text)
        out += unit < 0x80 ? char(unit) : '?';
    return out;
}

// Whether the line declares an object; false with an error for a malformed declaration.
bool ParseDeclaration(const std::u16string& line, Declaration& r_declaration,
                      std::string& r_error) {
    // For %%card "One" the count stops at 2, which is the depth; the blank is found at 6, so the
    // kind is the four units from 2, "card".
    size_t at = 0;
    while (at < line.size() && line[at] == u'%')
        at += 1;
    r_declaration.depth = int(at);
    size_t blank = line.find(u' ', at);
    // A blank directly after the percent signs would leave an empty kind, so it is refused along
    // with a line that has no blank at all.
    if (blank == std::u16string::npos || blank == at) {
        r_error = "a declaration is a kind, a blank and a name in double quotes";
        return false;
    }
    r_declaration.kind = line.substr(at, blank - at);
    // Exactly one blank separates kind and name: a second one stands where the opening quote must
    // be and is refused.
    at = blank + 1;
    if (at >= line.size() || line[at] != u'"') {
        r_error = "the name of a " + Narrow(r_declaration.kind) + " is in double quotes";
        return false;
    }
    // The name runs to the very next double quote. There is no escape, so a name cannot hold one;
    // an empty name passes.
    size_t closing = line.find(u'"', at + 1);
    if (closing == std::u16string::npos) {
        r_error = "the name has no closing double quote";
        return false;
    }
    r_declaration.name = line.substr(at + 1, closing - at - 1);
    for (at = closing + 1; at < line.size();) {
        if (line[at] == u' ') {
            at += 1;
            continue;
        }
        // A quoted argument (the name of a behaviour) may hold blanks.
        size_t end = line[at] == u'"' ? line.find(u'"', at + 1) : line.find(u' ', at);
        // Steps past the closing quote, so the piece keeps both of its quotes. A quote that is
        // never closed takes the rest of the line instead, and Declare then refuses it as a
        // behaviour's name.
        if (end != std::u16string::npos && line[at] == u'"') end += 1;
        if (end == std::u16string::npos) end = line.size();
        // Catches an attribute glued to the name, as in "Main"library, by looking at the unit
        // right after the closing quote.
        if (end == closing + 1 || line[closing + 1] != u' ') {
            r_error = "attributes follow the name after a blank";
            return false;
        }
        r_declaration.attributes.push_back(line.substr(at, end - at));
        at = end;
    }
    return true;
}

// What the attribute words of a declaration ask for.
struct Attributes {
    // Accepted for a group only; it clears the flag that denies the group background behaviour.
    bool background = false;
    bool hc_addressing = false;
    bool library = false;
    bool disabled = false;
    bool front = false;
    bool back = false;
    // Kept apart from the name, so that an empty quoted name still counts as a request for a
    // behaviour.
    bool has_behavior = false;
    std::u16string behavior;
};

// One object of the outline and the depth it was declared at.
struct Level {
    // Equals the number of percent signs, so a main stack is at 1 and its cards are at 2.
    int depth;
    QVObject* object;
};

// Builds the objects line by line. A declaration makes its object at once, the lines after it
// gather as that object's script, and the next declaration or Finish sets the script and places a
// waiting control. Whatever needs other objects to exist is noted by Remember and done in Finish,
// which must be called once, after the last line. Stacks and cards are handed over as soon as they
// are made; only a control not yet placed belongs to the builder.
class Builder {
public:
    Builder() = default;
    // A copy would hold the same unplaced control, and both destructors would delete it.
    Builder(const Builder&) = delete;
    Builder& operator=(const Builder&) = delete;
    // A control of a build that failed before it was placed belongs to nothing.
    ~Builder() { delete unplaced_; }

    bool Line(const std::u16string& line, std::string& r_error) {
        // Only a percent sign in the first column makes a declaration, so an indented one stays
        // script text.
        if (line.empty() || line[0] != u'%') {
            if (last_ == nullptr) {
                // Blank lines may stand before the first declaration; there is no object yet that
                // could take any other text.
                if (line.find_first_not_of(u" \t") == std::u16string::npos) return true;
                r_error = "text before the first declaration";
                return false;
            }
            // The line feed goes between lines, not after the last. The flag covers a script that
            // opens with an empty line: script_ is still empty then, but the second line must not
            // take the first one's place.
            if (!script_.empty() || has_script_) script_ += u'\n';
            script_ += line;
            has_script_ = true;
            return true;
        }
        Declaration declaration;
        // The flush comes before anything of the new declaration is made: it still needs last_ to
        // be the previous object, and it places a group before the group's first child is
        // declared.
        if (!ParseDeclaration(line, declaration, r_error) || !FlushScript(r_error)) return false;
        // Closes everything as deep as the new object or deeper. With a stack at 1, a card at 2
        // and a button at 3 open, a new card at 2 drops the button and the old card and finds the
        // stack on top.
        while (!levels_.empty() && levels_.back().depth >= declaration.depth)
            levels_.pop_back();
        QVObject* parent = nullptr;
        // Only an object exactly one level up is a parent. A declaration that skips a level gets
        // none, and the check for its kind then reports it.
        if (!levels_.empty() && levels_.back().depth == declaration.depth - 1)
            parent = levels_.back().object;
        QVObject* made = nullptr;
        if (!Declare(declaration, parent, made, r_error)) return false;
        // A place makes no object, so it opens no level and leaves last_ at the object before it.
        if (made != nullptr) {
            levels_.push_back({declaration.depth, made});
            last_ = made;
        }
        return true;
    }

    // Does what has to wait for the whole outline, in a fixed order: current cards, behaviours,
    // front and back scripts, libraries. Behaviours are thus resolved before any front or back
    // script is compiled or a library started. The first failure ends it and leaves the earlier
    // steps done.
    bool Finish(std::string& r_error) {
        // The last object has no declaration after it that would set its script and place it.
        if (!FlushScript(r_error)) return false;
        // The first card of each stack is its current card.
        for (QVStack* stack : stacks_)
            if (stack->GetCards() != nullptr)
                // A stack that is not open only records the card.
                (void)stack->SetCurrentCard(stack->GetCards(), false, false);
        // Behaviours are set and resolved once everything exists, as a loaded stack's are.
        for (const Pending& pending : behaviors_) {
            QVObject* target = FindButtonOrStack(pending.name);
            if (target == nullptr) {
                r_error = "no button or stack \"" + Narrow(pending.name) + "\" for a behavior";
                return false;
            }
            QVStack* stack = StackOf(target);
            bool is_stack = target->GetType() == kQVObjectKindStack;
            // A behaviour is referred to by an id and a stack's name; id 0 means the stack itself.
            // A button's id can be relied on here because the flush above has placed the last
            // control.
            if (!pending.object->SetBehaviorReference(is_stack ? 0 : target->GetId(),
                                                      stack->GetName()) ||
                !pending.object->ResolveBehavior())
                return OutOfMemory(r_error);
        }
        for (const Pending& pending : inserted_)
            if (!QVMessagePathInsertScript(pending.object, pending.front)) {
                r_error = "the script of a front or back object does not compile";
                return false;
            }
        // Libraries start last and in the order they were declared, with the front and back
        // scripts already in the message path.
        for (QVStack* library : libraries_)
            if (!QVLibraryStacksStart(library)) {
                r_error = "a library stack did not start";
                return false;
            }
        return true;
    }

private:
    // The script of the object declared last; a control is placed once it has its script, so
    // that its "new" messages reach it.
    bool FlushScript(std::string& r_error) {
        // An object without any line after its declaration is never given a script, while one
        // empty line is enough to give it an empty one.
        if (last_ != nullptr && has_script_) {
            QVAutoStringRef script;
            if (!QVStringCreateWithChars(script_.data(), script_.size(), script.Out()))
                return OutOfMemory(r_error);
            last_->SetScriptString(script);
            script_.clear();
            has_script_ = false;
        }
        // Runs whether or not there was a script, since a control without one has to be placed
        // too.
        return PlaceDeclaredControl(r_error);
    }

    // Hands the waiting control over to its card or group; true at once when the object declared
    // last was a stack or card, or its control has been placed already.
    bool PlaceDeclaredControl(std::string& r_error) {
        QVControl* control = unplaced_;
        if (control == nullptr) return true;
        // Cleared before the placing, because from there on the control belongs to its owner and
        // the destructor must not delete it as well.
        unplaced_ = nullptr;
        QVObject* owner = control->GetOwner();
        // PlaceNew reports nothing that is used here. For a card, success shows in the card now
        // having a pointer to the control; a control in a group is taken as placed.
        control->PlaceNew(0, false);
        if (owner->GetType() != kQVObjectKindCard ||
            static_cast<QVCard*>(owner)->FindObjectPointer(control) != nullptr)
            return true;
        // The card got no pointer, so the control is taken out of its stack and deleted. last_ and
        // levels_ may still hold it and are emptied with it; the build ends here.
        StackOf(owner)->RemoveControl(control);
        delete control;
        last_ = nullptr;
        levels_.clear();
        return OutOfMemory(r_error);
    }

    // Climbs the owners to the nearest stack: a stack gives itself, and an object in a substack
    // gives the substack, not its main stack. Null when the chain ends without one.
    static QVStack* StackOf(QVObject* object) {
        while (object != nullptr && object->GetType() != kQVObjectKindStack)
            object = object->GetOwner();
        return static_cast<QVStack*>(object);
    }

    // Checks the attributes against the kind before anything is made, so a wrong word leaves no
    // half-built object. Then it makes the object and remembers what Finish has to do with it.
    // r_made stays null for a place.
    bool Declare(const Declaration& declaration, QVObject* parent, QVObject*& r_made,
                 std::string& r_error) {
        // Both forms are needed: the name goes into the new object, while the string is what a
        // place looks its group up with.
        QVAutoStringRef name_text;
        QVAutoNameRef name;
        if (!QVStringCreateWithChars(declaration.name.data(), declaration.name.size(),
                                     name_text.Out()) ||
            !QVNameCreate(name_text, name.Out())) {
            r_error = "out of memory";
            return false;
        }
        const std::u16string& kind = declaration.kind;
        bool is_control = kind == u"group" || kind == u"button" || kind == u"field";
        Attributes attributes;
        for (size_t i = 0; i < declaration.attributes.size(); ++i) {
            const std::u16string& attribute = declaration.attributes[i];
            // The chain below pairs each word with the kinds that may take it; a word with the
            // wrong kind falls through to the same error as an unknown one. Front and back may
            // both be given.
            bool known = true;
            if (attribute == u"background" && kind == u"group")
                attributes.background = true;
            else if (attribute == u"hcaddressing" && kind == u"stack")
                attributes.hc_addressing = true;
            else if (attribute == u"library" && kind == u"stack" && declaration.depth == 1)
                attributes.library = true;
            else if (attribute == u"disabled" && is_control)
                attributes.disabled = true;
            else if ((attribute == u"front" || attribute == u"back") && kind != u"place")
                (attribute == u"front" ? attributes.front : attributes.back) = true;
            else if (attribute == u"behavior" && kind != u"place") {
                // The behaviour's name is the next entry of the list, which the loop then skips;
                // met by itself, a quoted entry is an unknown attribute.
                const std::u16string* quoted = i + 1 < declaration.attributes.size()
                                                   ? &declaration.attributes[i + 1]
                                                   : nullptr;
                // The length test comes first because a lone quote is both the front and the back
                // of its entry and would pass the other two tests.
                if (quoted == nullptr || quoted->size() < 2 || quoted->front() != u'"' ||
                    quoted->back() != u'"') {
                    r_error = "behavior is followed by a name in double quotes";
                    return false;
                }
                // "Base" with its quotes is 6 units long, so the 4 units from 1 are the name.
                attributes.behavior = quoted->substr(1, quoted->size() - 2);
                attributes.has_behavior = true;
                ++i;
            } else
                known = false;
            if (!known) {
                r_error = "a " + Narrow(kind) + " takes no attribute \"" + Narrow(attribute) + "\"";
                return false;
            }
        }
        if (!DeclareObject(declaration, parent, name, name_text, attributes, r_made, r_error))
            return false;
        if (r_made != nullptr) Remember(r_made, attributes);
        return true;
    }

    bool DeclareObject(const Declaration& declaration, QVObject* parent, QVNameRef name,
                       QVStringRef name_text, const Attributes& attributes, QVObject*& r_made,
                       std::string& r_error) {
        const std::u16string& kind = declaration.kind;
        // With 0 standing for no parent, the checks below compare kinds without testing the
        // pointer each time.
        uint32_t parent_kind = parent != nullptr ? parent->GetType() : 0;
        if (kind == u"stack")
            return DeclareStack(declaration, parent, name, attributes, r_made, r_error);
        if (kind == u"card") {
            if (parent_kind != kQVObjectKindStack) {
                r_error = "a card is one level below its stack";
                return false;
            }
            auto stack = static_cast<QVStack*>(parent);
            auto card = new (std::nothrow) QVCard;
            if (card == nullptr) return OutOfMemory(r_error);
            card->SetName(name);
            card->SetId(stack->AllocateObjectId());
            // From here the stack holds the card, so a later error has nothing to clean up.
            stack->AppendCard(card);
            r_made = card;
            return true;
        }
        if (kind == u"place") {
            if (parent_kind != kQVObjectKindCard) {
                r_error = "a place is one level below a card";
                return false;
            }
            auto card = static_cast<QVCard*>(parent);
            // Even a group declared on the line just before is found, since the flush in Line has
            // already placed it in the stack.
            QVControl* group = StackOf(card)->FindControlByName(kQVObjectKindGroup, name_text);
            if (group == nullptr || group->GetType() != kQVObjectKindGroup) {
                r_error =
                    "no group \"" + Narrow(declaration.name) + "\" declared earlier in this stack";
                return false;
            }
            // The group keeps its owner: it is shown on one more card.
            QVObject* owner = group->GetOwner();
            // The owner is read before the append and written back after it, whatever the append
            // does to it.
            if (card->AppendControl(group) == nullptr) return OutOfMemory(r_error);
            group->SetOwner(owner);
            return true;
        }
        QVControl* control = nullptr;
        if (kind == u"group")
            control = new (std::nothrow) QVGroup;
        else if (kind == u"button")
            control = new (std::nothrow) QVButton;
        else if (kind == u"field")
            control = new (std::nothrow) QVField;
        else {
            r_error = "no kind \"" + Narrow(kind) + "\"";
            return false;
        }
        if (control == nullptr) return OutOfMemory(r_error);
        if (parent_kind != kQVObjectKindCard && parent_kind != kQVObjectKindGroup) {
            // The control is not in unplaced_ yet, so nobody else would delete it.
            delete control;
            r_error = "a " + Narrow(kind) + " is one level below a card or a group";
            return false;
        }
        control->SetName(name);
        if (attributes.background) control->SetFlags(false, kQVObjectFlagNoBackgroundBehavior);
        if (attributes.disabled) control->SetFlags(true, kQVObjectFlagDisabled);
        // Placed on the card or in the group, with its id, once its script is read.
        control->SetOwner(parent);
        // Makes the builder its owner until the next flush. Line flushes before it declares, so no
        // other control is waiting here and none is overwritten.
        unplaced_ = control;
        r_made = control;
        return true;
    }

    bool DeclareStack(const Declaration& declaration, QVObject* parent, QVNameRef name,
                      const Attributes& attributes, QVObject*& r_made, std::string& r_error) {
        QVDispatcher* dispatcher = QVDispatcherGet();
        // Depth 1 always makes a main stack. Any deeper stack needs a main stack as its parent, so
        // a substack cannot hold substacks of its own.
        bool main = declaration.depth == 1;
        if (!main && (parent == nullptr || parent->GetType() != kQVObjectKindStack ||
                      !dispatcher->IsMainStack(parent))) {
            r_error = "a stack is a main stack or one level below a main stack";
            return false;
        }
        QVStack* stack;
        if (!QVStackCreate(stack)) return OutOfMemory(r_error);
        stack->SetName(name);
        if (attributes.hc_addressing) stack->SetFlags(true, kQVStackFlagHCAddressing);
        if (main) {
            // Asked before the new stack joins the ring: the first main stack is owned by the
            // dispatcher, each later one by the first stack.
            QVObject* first = dispatcher->GetStacks();
            stack->SetOwner(first != nullptr ? first : dispatcher);
            dispatcher->AppendStack(stack);
        } else {
            static_cast<QVStack*>(parent)->AppendSubstack(stack);
        }
        stacks_.push_back(stack);
        r_made = stack;
        return true;
    }

    // Behaviours, front and back scripts and libraries are taken up after the whole outline.
    void Remember(QVObject* object, const Attributes& attributes) {
        uint32_t type = object->GetType();
        // Only these two kinds can serve as a behaviour, so only they are kept for the search by
        // name.
        if (type == kQVObjectKindButton || type == kQVObjectKindStack) named_.push_back(object);
        if (attributes.has_behavior) behaviors_.push_back({object, attributes.behavior, false});
        if (attributes.front) inserted_.push_back({object, u"", true});
        if (attributes.back) inserted_.push_back({object, u"", false});
        // The cast holds because Declare accepts the library attribute on a stack only.
        if (attributes.library) libraries_.push_back(static_cast<QVStack*>(object));
    }

    // Searches in the order of declaration, so of several buttons and stacks with the same name
    // the first one wins.
    QVObject* FindButtonOrStack(const std::u16string& name) const {
        for (QVObject* object : named_) {
            QVAutoStringRef text;
            QVAutoNameRef key;
            if (QVStringCreateWithChars(name.data(), name.size(), text.Out()) &&
                QVNameCreate(text, key.Out()) && object->HasName(key))
                return object;
        }
        return nullptr;
    }

    // Always false, so that a caller can set the error and return in one statement.
    static bool OutOfMemory(std::string& r_error) {
        r_error = "out of memory";
        return false;
    }

    // Serves two lists: behaviors_ uses the name and leaves front unset, inserted_ uses front and
    // leaves the name empty.
    struct Pending {
        QVObject* object;
        std::u16string name;
        bool front;
    };

    // The open objects from the outermost in, each strictly deeper than the one before; the back
    // is the candidate parent.
    std::vector<Level> levels_;
    std::vector<QVStack*> stacks_;
    std::vector<QVObject*> named_;
    std::vector<Pending> behaviors_;
    std::vector<Pending> inserted_;
    std::vector<QVStack*> libraries_;
    // The object that script lines go to; null before the first declaration.
    QVObject* last_ = nullptr;
    QVControl* unplaced_ = nullptr;
    std::u16string script_;
    // Tells a script that is one empty line from no script at all, which script_ alone cannot.
    bool has_script_ = false;
};

bool PrintLongId(QVObject* object, void (*print)(QVStringRef line)) {
    QVAutoStringRef text;
    if (!object->FormatNameOrId(kQVNameFormLongId, text.Out())) return false;
    print(text);
    return true;
}

// A control, then a group's children depth first.
bool PrintControl(QVControl* control, void (*print)(QVStringRef line)) {
    if (!PrintLongId(control, print)) return false;
    if (control->GetType() != kQVObjectKindGroup) return true;
    QVControl* head = static_cast<QVGroup*>(control)->GetControls();
    // The loop below tests its end only after a step, so an empty ring has to be caught first. The
    // same holds for each ring walked here.
    if (head == nullptr) return true;
    QVControl* child = head;
    do {
        if (!PrintControl(child, print)) return false;
        child = static_cast<QVControl*>(child->next);
    } while (child != head);
    return true;
}

// Recurses into the substacks last, so a substack's cards and controls follow its own line. The
// first long id that cannot be made ends the whole listing.
bool PrintStack(QVStack* stack, void (*print)(QVStringRef line)) {
    if (!PrintLongId(stack, print)) return false;
    if (QVCard* head = stack->GetCards()) {
        QVCard* card = head;
        do {
            if (!PrintLongId(card, print)) return false;
            card = static_cast<QVCard*>(card->next);
        } while (card != head);
    }
    if (QVControl* head = stack->GetControls()) {
        QVControl* control = head;
        do {
            if (!PrintControl(control, print)) return false;
            control = static_cast<QVControl*>(control->next);
        } while (control != head);
    }
    if (QVStack* head = stack->GetSubstacks()) {
        QVStack* substack = head;
        do {
            if (!PrintStack(substack, print)) return false;
            substack = static_cast<QVStack*>(substack->next);
        } while (substack != head);
    }
    return true;
}

// Each object of a ring (none for an empty one) until the visit answers false.
template <typename Node, typename Visit>
Node* FindInRing(Node* head, Visit visit) {
    if (head == nullptr) return nullptr;
    Node* node = head;
    do {
        // A true answer ends the walk and gives that node; after a full round without one the
        // result is null.
        if (visit(node)) return node;
        node = static_cast<Node*>(node->next);
    } while (node != head);
    return nullptr;
}

QVObject* FindMainStack(QVDispatcher* dispatcher, QVNameRef name) {
    if (dispatcher == nullptr) return nullptr;
    return FindInRing(dispatcher->GetStacks(),
                      [&](QVObject* stack) { return stack->HasName(name); });
}

// A stack's substack or card, a card's control, a group's child, by name.
QVObject* FindChild(QVObject* parent, QVNameRef name) {
    auto named = [&](QVObject* object) { return object->HasName(name); };
    switch (parent->GetType()) {
        case kQVObjectKindStack: {
            auto stack = static_cast<QVStack*>(parent);
            // Substacks are searched before cards, so a substack hides a card of the same name.
            if (QVObject* substack = FindInRing(stack->GetSubstacks(), named)) return substack;
            return FindInRing(stack->GetCards(), named);
        }
        case kQVObjectKindCard: {
            // A card holds pointers to its controls rather than the controls, so a group placed on
            // several cards is found through each of them. A pointer without a control is passed
            // over.
            QVObjectPointer* pointer = FindInRing(
                static_cast<QVCard*>(parent)->GetObjectPointers(), [&](QVObjectPointer* at) {
                    QVControl* control = at->Get();
                    return control != nullptr && control->HasName(name);
                });
            return pointer != nullptr ? pointer->Get() : nullptr;
        }
        case kQVObjectKindGroup:
            return FindInRing(static_cast<QVGroup*>(parent)->GetControls(), named);
        // Buttons and fields have no children, so a path that goes on below one finds nothing.
        default:
            return nullptr;
    }
}

}  // namespace

bool BuildObjectOutline(const std::u16string& text, int& r_line, std::string& r_error) {
    r_line = 0;
    // The builder keeps its own lists in standard containers. Running out of memory there ends
    // the build as it does in the engine; what was made already belongs to its stacks.
    try {
        // Declared inside the try, so an exception destroys it and with it a control still waiting
        // to be placed.
        Builder builder;
        for (size_t start = 0; start <= text.size();) {
            size_t end = text.find(u'\n', start);
            if (end == std::u16string::npos) end = text.size();
            std::u16string line = text.substr(start, end - start);
            // Lines ending in carriage return and line feed read like those ending in a line feed
            // alone.
            if (!line.empty() && line.back() == u'\r') line.pop_back();
            r_line += 1;
            // A final line feed ends the last line; it starts no empty one.
            if (end == text.size() && line.empty() && start == text.size() && start != 0) break;
            if (!builder.Line(line, r_error)) return false;
            // For the last line, end is the text's size, so start goes one past it and the loop
            // stops.
            start = end + 1;
        }
        return builder.Finish(r_error);
    } catch (const std::bad_alloc&) {
        QVErrorThrowOutOfMemory();
        QVErrorReset();
        r_error = "out of memory";
        return false;
    }
}

QVObject* FindOutlineObject(const std::string& path) {
    QVDispatcher* dispatcher = QVDispatcherGet();
    QVObject* current = nullptr;
    // In "Main/One" the first round takes "Main" and moves start to 5, the second takes "One" and
    // moves it to 9, past the size of 8. Only the first name is looked up among the main stacks.
    for (size_t start = 0; start <= path.size();) {
        size_t end = path.find('/', start);
        if (end == std::string::npos) end = path.size();
        QVAutoStringRef text;
        QVAutoNameRef name;
        if (!QVStringCreateWithBytes(path.data() + start, end - start, kQVStringEncodingUTF8, false,
                                     text.Out()) ||
            !QVNameCreate(text, name.Out()))
            return nullptr;
        current = current == nullptr ? FindMainStack(dispatcher, name) : FindChild(current, name);
        if (current == nullptr) return nullptr;
        start = end + 1;
    }
    return current;
}

bool ForEachOutlineLongId(void (*print)(QVStringRef line)) {
    QVDispatcher* dispatcher = QVDispatcherGet();
    // Without a dispatcher or without stacks there is nothing to list, which counts as success.
    auto head = static_cast<QVStack*>(dispatcher != nullptr ? dispatcher->GetStacks() : nullptr);
    if (head == nullptr) return true;
    QVStack* stack = head;
    do {
        if (!PrintStack(stack, print)) return false;
        stack = static_cast<QVStack*>(stack->next);
    } while (stack != head);
    return true;
}
