// Instances of usable modules, their properties, handlers called by name and handler values.
#include <string>
#include <vector>

#include "foundation/handler.h"
#include "tests/vm/module_kit.h"

namespace {

using InstanceTest = RunTest;

// Two requests on the library give the same pointer, while two on the widget give different ones.
// The property part then shows that a widget's variable belongs to its instance: 7 is stored
// through one, and two still has nothing to read.
TEST_F(InstanceTest, ALibraryHasOneSharedInstanceAndAWidgetOnePerRequest) {
    QVTestKit lib("Lib", kQVScriptModuleKindLibrary);
    QVScriptModule* library = Load(lib);
    QVScriptInstance* first = InstanceOf(library);
    QVScriptInstance* second = InstanceOf(library);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first, second);

    QVTestKit widget("Widget", kQVScriptModuleKindWidget);
    uint32_t size = widget.b.Variable(widget.any, "size");
    // Property takes a definition index plus one for the getter and for the setter, because 0
    // stands for an accessor that is absent. Both point straight at the variable here, so neither
    // access needs a handler.
    widget.b.Export("Size", widget.b.Property(size + 1, size + 1, "Size"));
    QVScriptModule* module = Load(widget);
    QVScriptInstance* one = InstanceOf(module);
    QVScriptInstance* two = InstanceOf(module);
    ASSERT_NE(one, nullptr);
    ASSERT_NE(two, nullptr);
    EXPECT_NE(one, two);
    QVAutoValueRef seven(Number(7));
    // The export is spelled "Size", yet it is set as "size" and read as "SIZE", so the lookup has
    // to ignore case.
    ASSERT_TRUE(QVScriptSetPropertyOfInstance(one, Name("size"), seven));
    QVAutoValueRef read;
    ASSERT_TRUE(QVScriptGetPropertyOfInstance(one, Name("SIZE"), read.Out()));
    EXPECT_EQ(Show(read), "7");
    // An any variable holds no value until something is stored, so reading it in the untouched
    // instance is an error, not a null.
    EXPECT_FALSE(QVScriptGetPropertyOfInstance(two, Name("Size"), read.Out()));
    EXPECT_EQ(PendingMessage(), "Properties must be set before begin used - property Widget.Size");
}

TEST_F(InstanceTest, AnUnusableModuleHasNoInstanceAndNoErrorOfItsOwn) {
    QVTestKit k("Unusable");
    k.b.Dependency("NoSuchModule");
    std::string message;
    // Reading succeeds with the dependency unresolved, so the failure under test belongs to the
    // creation below. That returns false with no error pending, so a caller that wants a message
    // has to raise one itself.
    QVScriptModule* module = Read(k.b.Bytes(), &message);
    ASSERT_NE(module, nullptr) << message;
    QVScriptInstance* instance = nullptr;
    EXPECT_FALSE(QVScriptCreateInstanceOfModule(module, instance));
    EXPECT_FALSE(QVErrorIsPending());
}

// A module with properties of each accessor kind:
//   Count   get and set the number variable count (default 0)
//   Thing   get and set the any variable thing (no default... any defaults to null)
//   Fixed   get only the number variable
//   Twice   get through the handler GetTwice, set through the handler SetTwice
//   Blind   set only (getter index 0)
class PropertyTest : public RunTest {
protected:
    // The variables and accessor handlers come first because the exports need their definition
    // indexes. The variable kept backs both Twice and Blind, so setting Blind also changes what
    // Twice reads.
    QVScriptInstance* Make() {
        QVTestKit k("Props");
        uint32_t count = k.b.Variable(k.number, "count");
        uint32_t fixed = k.b.Variable(k.number, "fixed");
        uint32_t kept = k.b.Variable(k.any, "kept");
        // Fetches kept into r0, builds a list in r1 from r0 taken twice, and returns r1. With "x"
        // stored, the property reads as ["x", "x"], which proves that the handler ran and the
        // variable was not read directly.
        uint32_t get =
            k.Handler("GetTwice", {}, k.any,
                      QVTestCode().Op(8, {0, kept}).Op(10, {1, 0, 0}).Return(1), {}, false);
        // The parameter is a string although kept is any. A number is therefore refused at the
        // handler's parameter, before the store into kept could accept it.
        uint32_t set = k.Handler("SetTwice", {{kIn, k.string, "v"}}, k.undefined,
                                 QVTestCode().Op(9, {0, kept}).Return(), {}, false);
        k.b.Export("Count", k.b.Property(count + 1, count + 1, "Count"));
        k.b.Export("Fixed", k.b.Property(fixed + 1, 0, "Fixed"));
        k.b.Export("Twice", k.b.Property(get + 1, set + 1, "Twice"));
        k.b.Export("Blind", k.b.Property(0, kept + 1, "Blind"));
        return InstanceOf(Load(k));
    }

    std::string Get(QVScriptInstance* instance, const char* property) {
        QVAutoValueRef value;
        if (!QVScriptGetPropertyOfInstance(instance, Name(property), value.Out()))
            return "! " + PendingMessage();
        return "= " + Show(value);
    }

    // The caller gives up its reference: held releases the value on both return paths, so a fresh
    // Number(5) can be passed inline.
    std::string Set(QVScriptInstance* instance, const char* property, QVValueRef value) {
        QVAutoValueRef held(value);
        if (!QVScriptSetPropertyOfInstance(instance, Name(property), value))
            return "! " + PendingMessage();
        return "ok";
    }
};

// The steps share one instance and depend on their order. Twice has to fail while kept is
// unassigned, then "x" is stored and read back doubled, and last Blind overwrites kept.
TEST_F(PropertyTest, GettersAndSettersOfEachKind) {
    QVScriptInstance* instance = Make();
    ASSERT_NE(instance, nullptr);
    EXPECT_EQ(Get(instance, "count"), "= 0");
    EXPECT_EQ(Set(instance, "Count", Number(5)), "ok");
    EXPECT_EQ(Get(instance, "Count"), "= 5");
    EXPECT_EQ(Set(instance, "Count", String("five")),
              "! Value is not of correct type for setting property - expected type <type: "
              "tessaly.lang.number> for "
              "setting property Props.Count");
    EXPECT_EQ(Set(instance, "Fixed", Number(1)), "! Cannot set read-only property Props.Fixed");
    EXPECT_EQ(Get(instance, "Twice"),
              "! Variables must be assigned before being used - variable kept in Props.");
    EXPECT_EQ(Set(instance, "Twice", Number(1)),
              "! Value is not of correct type for setting property - expected type <type: "
              "tessaly.lang.string> for "
              "setting property Props.Twice");
    EXPECT_EQ(Set(instance, "Twice", String("x")), "ok");
    EXPECT_EQ(Get(instance, "Twice"), "= <[\"x\", \"x\"]>");
    // A variable setter keeps the value itself.
    EXPECT_EQ(Set(instance, "Blind", Number(3)), "ok");
    // A property without a getter is reported as if it did not exist, whereas setting one without
    // a setter gets its own read-only message.
    EXPECT_EQ(Get(instance, "Blind"), "! No property Blind in module Props");
    EXPECT_EQ(Get(instance, "Missing"), "! No property Missing in module Props");
    EXPECT_EQ(Set(instance, "Missing", Number(3)), "! No property Missing in module Props");
}

TEST_F(InstanceTest, HandlersAreCalledByExportedName) {
    QVTestKit k("Names");
    k.Handler("Hidden", {}, k.opt, QVTestCode().Return(), {}, false);
    k.Handler("Shown", {}, k.opt, QVTestCode().Return());
    QVScriptInstance* instance = InstanceOf(Load(k));
    ASSERT_NE(instance, nullptr);
    EXPECT_TRUE(Call(instance, "shown").ok);
    EXPECT_EQ(Call(instance, "Hidden").error, "No handler Hidden in module Names");
    QVValueRef result = nullptr;
    // This variant treats a handler that is not exported as simply absent: it succeeds and fills
    // in null. Since result starts as nullptr, comparing it with kQVNull also proves that it was
    // written.
    ASSERT_TRUE(
        QVScriptCallHandlerOfInstanceIfFound(instance, Name("Hidden"), nullptr, 0, &result));
    EXPECT_EQ(result, kQVNull);
    QVValueRelease(result);
}

TEST_F(InstanceTest, HandlerValuesAreCachedPerInstance) {
    QVTestKit k("Values");
    uint32_t first = k.Handler("First", {}, k.opt, QVTestCode().Return());
    uint32_t second = k.Handler("Second", {}, k.opt, QVTestCode().Return());
    uint32_t foreign =
        k.b.ForeignHandler(k.b.ForeignHandlerType({{kIn, k.string, "reason"}}, k.bool_),
                           "QVScriptBuiltinThrow", "Native");
    QVScriptModule* module = Load(k);
    QVScriptInstance* instance = InstanceOf(module);
    ASSERT_NE(instance, nullptr);
    // The order differs from that of definition, so values[0] is Second, values[1] is First and
    // values[2] is Native. The checks after the loop rely on these positions.
    QVScriptDefinition* definitions[] = {module->record.definitions[second],
                                         module->record.definitions[first],
                                         module->record.definitions[foreign]};
    QVHandlerRef values[3];
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(QVScriptEvaluateHandlerOfInstance(instance, definitions[i], values[i]));
    for (int i = 0; i < 3; ++i) {
        QVHandlerRef again;
        ASSERT_TRUE(QVScriptEvaluateHandlerOfInstance(instance, definitions[i], again));
        // Evaluating the same definition again must give the identical pointer, not just an equal
        // handler.
        EXPECT_EQ(again, values[i]);
        EXPECT_TRUE(QVScriptIsInternalHandler(values[i]));
        QVScriptInstance* owner;
        QVScriptDefinition* definition;
        QVScriptGetInfoOfInternalHandler(values[i], owner, definition);
        EXPECT_EQ(owner, instance);
        EXPECT_EQ(definition, definitions[i]);
    }
    QVAutoStringRef description;
    ASSERT_TRUE(QVValueCopyDescription(values[1], description.Out()));
    EXPECT_EQ(Text(description), "Values.First()");
    QVValueRef result = nullptr;
    // A foreign handler's value calls it out of any frame; what it throws fails the call.
    EXPECT_FALSE(QVHandlerInvoke(values[2], nullptr, 0, result));
    EXPECT_EQ(PendingMessage(), "Wrong number of arguments passed to handler Values.Native");
    QVValueRef reason = String("thrown from C");
    // The test still owns reason after the failed call and releases it itself. The message that
    // comes out is the string that was passed in.
    EXPECT_FALSE(QVHandlerInvoke(values[2], &reason, 1, result));
    QVValueRelease(reason);
    EXPECT_EQ(PendingMessage(), "thrown from C");
    ASSERT_TRUE(QVHandlerInvoke(values[1], nullptr, 0, result));
    EXPECT_EQ(result, kQVNull);
    QVValueRelease(result);
}

TEST_F(InstanceTest, AHandlerValueForgetsItsDestroyedInstance) {
    QVTestKit k("Gone");
    uint32_t handler = k.Handler("Run", {}, k.any, QVTestCode().Return());
    QVScriptModule* module = Load(k);
    QVScriptInstance* instance = nullptr;
    // The instance is created directly, so that the release further down is matched to this
    // creation.
    ASSERT_TRUE(QVScriptCreateInstanceOfModule(module, instance));
    QVHandlerRef value;
    ASSERT_TRUE(
        QVScriptEvaluateHandlerOfInstance(instance, module->record.definitions[handler], value));
    // An extra reference keeps the handler value alive once its instance is gone. Invoking it must
    // then fail with an error instead of reaching into the destroyed instance.
    QVAutoRef<QVHandlerRef> kept(static_cast<QVHandlerRef>(QVValueRetain(value)));
    QVScriptReleaseInstance(instance);
    QVValueRef result = nullptr;
    EXPECT_FALSE(QVHandlerInvoke(kept.Get(), nullptr, 0, result));
    EXPECT_EQ(PendingMessage(), "handler instance no longer exists");
    // The next request makes a fresh shared instance.
    EXPECT_NE(InstanceOf(module), nullptr);
}

}  // namespace
