// The container modules' routines, called by builder code through their foreign handlers:
// element access and edits at the edges of a list, searches, caseless arrays and the sorts
// with their kind checks.
#include "foundation/handler.h"
#include "tests/vm/routine_kit.h"
#include "vm/modules/lists.h"

namespace {

// Fixture for the table-driven tests: each test hands Run a module name and rows of routine,
// arguments and expected text. CallRoutine turns the outcome into one string, either the changed
// or returned values by parameter name or "error: " and the message, so success and failure rows
// share one comparison.
class ListTables : public RoutineTest {
public:
    // Rows are checked with EXPECT, so one failing row doesn't hide the ones after it. The case
    // number is the zero-based position in the table, found by pointer difference; this needs c to
    // stay a reference into cases, as a copy would have an unrelated address.
    void Run(const char* module, const std::vector<QVRoutineCase>& cases) {
        for (const QVRoutineCase& c : cases)
            EXPECT_EQ(CallRoutine(module, c.routine, c.arguments), c.expected)
                << c.routine << " case " << (&c - cases.data());
    }
};

// Expected text for an index outside the list, and also for reading, storing or deleting the first
// or last element of an empty list.
const std::string kOut = "error: chunk index out of range";

QVTestArgument Ints(std::vector<int32_t> values) {
    std::vector<QVTestArgument> elements;
    for (int32_t v : values)
        elements.push_back(I(v));
    return L(elements);
}

// The flag for push and pop picks the end: true works at the front, false at the back. Popping a
// null element still shortens the list but shows no "result=" part, and popping an empty list has
// its own error rather than kOut.
TEST_F(ListTables, HeadTailPushAndPop) {
    Run("com.tessaly.list",
        {
            {"QVListEvalHeadOf", {Ints({1, 2})}, "Value=1"},
            {"QVListEvalTailOf", {Ints({1, 2})}, "Value=2"},
            {"QVListEvalHeadOf", {L({})}, kOut},
            {"QVListEvalTailOf", {L({})}, kOut},
            {"QVListExecPushSingleElementOnto", {I(3), B(false), Ints({1, 2})}, "Target=[1,2,3]"},
            {"QVListExecPushSingleElementOnto", {I(3), B(true), Ints({1, 2})}, "Target=[3,1,2]"},
            // Nothing pushed is the null value.
            {"QVListExecPushSingleElementOnto", {Nothing(), B(false), L({})}, "Target=[null]"},
            {"QVListExecPopElement", {B(true), Ints({1, 2, 3})}, "Source=[2,3] result=1"},
            {"QVListExecPopElement", {B(false), Ints({1, 2, 3})}, "Source=[1,2] result=3"},
            {"QVListExecPopElement", {B(false), L({Nothing()})}, "Source=[]"},
            {"QVListExecPopElement", {B(false), L({})}, "error: pop from empty list"},
            {"QVListEvalNumberOfElementsIn", {Ints({4, 5, 6})}, "Count=3"},
            {"QVListEvalEmpty", {}, "Value=[]"},
            {"QVListEvalConcatenate", {Ints({1}), Ints({2, 3})}, "Result=[1,2,3]"},
            {"QVListEvalConcatenate", {L({}), L({})}, "Result=[]"},
            {"QVListExecReverseElementsOf", {Ints({1, 2, 3})}, "Target=[3,2,1]"},
        });
}

// Indexes start at 1 and negative ones count back from the end, so -3 in a list of three is the
// first element, while 0 and -4 are errors for a fetch. Ranges include both ends: 2 to -1 of
// [1,2,3] gives [2,3].
TEST_F(ListTables, AccessAndEditsAtTheEdges) {
    // Insertion points reach one step past the elements. "Before" takes 4 in a list of three,
    // meaning append, but not 0 or 5; "after" takes 0, meaning prepend, but not 4. After -4 also
    // prepends, since -4 + 3 + 1 is 0. Store puts in its value as one element, whereas splice puts
    // in the elements of a list, so splicing an empty list over an element removes it.
    Run("com.tessaly.list",
        {
            {"QVListFetchElementOf", {I(-3), Ints({1, 2, 3})}, "Value=1"},
            {"QVListFetchElementOf", {I(0), Ints({1, 2, 3})}, kOut},
            {"QVListFetchElementOf", {I(4), Ints({1, 2, 3})}, kOut},
            {"QVListFetchElementOf", {I(-4), Ints({1, 2, 3})}, kOut},
            {"QVListFetchIndexOf", {Ints({1, 2, 3}), I(2)}, "Value=2"},
            {"QVListFetchElementRangeOf", {I(2), I(-1), Ints({1, 2, 3})}, "Value=[2,3]"},
            {"QVListFetchElementRangeOf", {I(2), I(4), Ints({1, 2, 3})}, kOut},
            {"QVListFetchFirstElementOf", {L({})}, kOut},
            {"QVListFetchLastElementOf", {Ints({1, 2, 3})}, "Value=3"},
            {"QVListStoreElementOf", {S("x"), I(4), Ints({1, 2, 3})}, kOut},
            {"QVListStoreElementOf", {S("x"), I(-1), Ints({1, 2, 3})}, "Target=[1,2,\"x\"]"},
            {"QVListStoreIndexOf", {S("x"), Ints({1, 2, 3}), I(1)}, "Target=[\"x\",2,3]"},
            {"QVListStoreFirstElementOf", {S("x"), L({})}, kOut},
            {"QVListStoreLastElementOf", {S("x"), Ints({1})}, "Target=[\"x\"]"},
            // One element in place of the whole range.
            {"QVListStoreElementRangeOf",
             {S("x"), I(2), I(3), Ints({1, 2, 3, 4})},
             "Target=[1,\"x\",4]"},
            {"QVListStoreElementRangeOf", {Nothing(), I(1), I(-1), Ints({1, 2})}, "Target=[null]"},
            {"QVListStoreBeforeElementOf", {S("x"), I(4), Ints({1, 2, 3})}, "Target=[1,2,3,\"x\"]"},
            {"QVListStoreBeforeElementOf", {S("x"), I(1), Ints({1, 2, 3})}, "Target=[\"x\",1,2,3]"},
            {"QVListStoreBeforeElementOf", {S("x"), I(0), Ints({1, 2, 3})}, kOut},
            {"QVListStoreBeforeElementOf", {S("x"), I(5), Ints({1, 2, 3})}, kOut},
            {"QVListStoreAfterElementOf", {S("x"), I(0), Ints({1, 2, 3})}, "Target=[\"x\",1,2,3]"},
            {"QVListStoreAfterElementOf", {S("x"), I(3), Ints({1, 2, 3})}, "Target=[1,2,3,\"x\"]"},
            {"QVListStoreAfterElementOf", {S("x"), I(-1), Ints({1, 2, 3})}, "Target=[1,2,3,\"x\"]"},
            {"QVListStoreAfterElementOf", {S("x"), I(-4), Ints({1, 2, 3})}, "Target=[\"x\",1,2,3]"},
            {"QVListStoreAfterElementOf", {S("x"), I(4), Ints({1, 2, 3})}, kOut},
            {"QVListStoreAfterElementOf", {S("x"), I(0), L({})}, "Target=[\"x\"]"},
            {"QVListSpliceIntoElementRangeOf",
             {Ints({7, 8}), I(2), I(3), Ints({1, 2, 3, 4})},
             "Target=[1,7,8,4]"},
            {"QVListSpliceIntoElementOf", {L({}), I(2), Ints({1, 2, 3})}, "Target=[1,3]"},
            {"QVListSpliceIntoElementOf", {Ints({7}), I(4), Ints({1, 2, 3})}, kOut},
            {"QVListSpliceBeforeElementOf",
             {Ints({7, 8}), I(4), Ints({1, 2, 3})},
             "Target=[1,2,3,7,8]"},
            {"QVListSpliceAfterElementOf",
             {Ints({7, 8}), I(0), Ints({1, 2, 3})},
             "Target=[7,8,1,2,3]"},
            {"QVListSpliceAfterElementOf",
             {Ints({7, 8}), I(1), Ints({1, 2, 3})},
             "Target=[1,7,8,2,3]"},
            {"QVListSpliceBefore", {Ints({7, 8}), L({})}, "Target=[7,8]"},
            {"QVListSpliceBefore", {Ints({7}), Ints({1, 2})}, "Target=[7,1,2]"},
            {"QVListSpliceAfter", {Ints({7}), Ints({1, 2})}, "Target=[1,2,7]"},
            {"QVListExecDeleteElementOf", {I(2), Ints({1, 2, 3})}, "Target=[1,3]"},
            {"QVListExecDeleteElementOf", {I(4), Ints({1, 2, 3})}, kOut},
            {"QVListExecDeleteElementRangeOf", {I(1), I(-1), Ints({1, 2, 3})}, "Target=[]"},
            {"QVListExecDeleteFirstElementOf", {Ints({1, 2, 3})}, "Target=[2,3]"},
            {"QVListExecDeleteLastElementOf", {Ints({1, 2, 3})}, "Target=[1,2]"},
            {"QVListExecDeleteLastElementOf", {L({})}, kOut},
        });
}

// Results are positions in the whole list, with 0 for no match, even when the search starts
// partway: after index 2 in [1,2,3,2] the value 2 is found at 4. The index itself is excluded from
// the search on either side.
TEST_F(ListTables, SearchesAndComparisons) {
    // The flag asks for the far match. Going forward, true gives the last one; for "before" the
    // search runs back from the index, so in [2,2,3,2] before 4, false gives 2 and true gives 1.
    // Before 0 and before 5 both cover all four elements, and 6 is an error. Contains needs an
    // unbroken run: [1,2,3] contains [2,3] but not [1,3], and an empty list is never contained.
    Run("com.tessaly.list",
        {
            {"QVListEvalIndexOfElement", {B(false), I(2), Ints({1, 2, 3, 2})}, "Index=2"},
            {"QVListEvalIndexOfElement", {B(true), I(2), Ints({1, 2, 3, 2})}, "Index=4"},
            {"QVListEvalIndexOfElement", {B(false), I(9), Ints({1, 2})}, "Index=0"},
            {"QVListEvalIndexOfElement", {B(false), I(1), L({})}, "Index=0"},
            // Numbers are equal by value, strings caselessly as the foundation compares.
            {"QVListEvalIndexOfElement", {B(false), R(2.0), Ints({1, 2})}, "Index=2"},
            {"QVListEvalIndexOfElementAfter",
             {B(false), I(2), I(2), Ints({1, 2, 3, 2})},
             "Index=4"},
            {"QVListEvalIndexOfElementAfter",
             {B(false), I(2), I(0), Ints({1, 2, 3, 2})},
             "Index=2"},
            {"QVListEvalIndexOfElementAfter",
             {B(false), I(2), I(4), Ints({1, 2, 3, 2})},
             "Index=0"},
            {"QVListEvalIndexOfElementAfter", {B(false), I(2), I(5), Ints({1, 2, 3, 2})}, kOut},
            // An empty haystack gives 0 before the index is looked at.
            {"QVListEvalIndexOfElementAfter", {B(false), I(2), I(5), L({})}, "Index=0"},
            {"QVListEvalIndexOfElementBefore",
             {B(false), I(2), I(4), Ints({2, 2, 3, 2})},
             "Index=2"},
            {"QVListEvalIndexOfElementBefore",
             {B(true), I(2), I(4), Ints({2, 2, 3, 2})},
             "Index=1"},
            {"QVListEvalIndexOfElementBefore",
             {B(false), I(2), I(0), Ints({2, 2, 3, 2})},
             "Index=4"},
            {"QVListEvalIndexOfElementBefore",
             {B(false), I(2), I(5), Ints({2, 2, 3, 2})},
             "Index=4"},
            {"QVListEvalIndexOfElementBefore", {B(false), I(2), I(6), Ints({2, 2, 3, 2})}, kOut},
            {"QVListEvalOffsetOfList", {B(false), Ints({2, 3}), Ints({1, 2, 3, 2, 3})}, "Index=2"},
            {"QVListEvalOffsetOfList", {B(true), Ints({2, 3}), Ints({1, 2, 3, 2, 3})}, "Index=4"},
            {"QVListEvalOffsetOfList", {B(false), L({}), Ints({1, 2})}, "Index=0"},
            {"QVListEvalOffsetOfList", {B(false), Ints({1}), L({})}, "Index=0"},
            {"QVListEvalOffsetOfListAfter",
             {B(false), Ints({2, 3}), I(2), Ints({1, 2, 3, 2, 3})},
             "Index=4"},
            {"QVListEvalOffsetOfListBefore",
             {B(false), Ints({2, 3}), I(5), Ints({1, 2, 3, 2, 3})},
             "Index=2"},
            {"QVListEvalIsAmongTheElementsOf", {Nothing(), L({I(1), Nothing()})}, "Result=true"},
            {"QVListEvalIsAmongTheElementsOf", {I(3), Ints({1, 2})}, "Result=false"},
            {"QVListEvalContainsElements", {Ints({1, 2, 3}), Ints({2, 3})}, "Result=true"},
            {"QVListEvalContainsElements", {Ints({1, 2, 3}), Ints({1, 3})}, "Result=false"},
            {"QVListEvalContainsElements", {Ints({1, 2, 3}), L({})}, "Result=false"},
            {"QVListEvalBeginsWith", {Ints({1, 2, 3}), Ints({1, 2})}, "Result=true"},
            {"QVListEvalEndsWith", {Ints({1, 2, 3}), Ints({1, 2})}, "Result=false"},
            {"QVListEvalIsEqualTo", {Ints({1, 2}), L({R(1.0), I(2)})}, "Result=true"},
            {"QVListEvalIsNotEqualTo", {Ints({1, 2}), Ints({2, 1})}, "Result=true"},
        });
}

// A caseless store that finds a key replaces its value and keeps the key's existing spelling, so
// "BETA" updates "beta". Deleting an absent key leaves the array as it was, while fetching one is
// an error. The flag in the membership rows negates the answer.
TEST_F(ListTables, CaselessArrays) {
    // A takes keys and values alternately. Rows that store or delete must not affect later ones:
    // each expected text starts again from Alpha:1 and beta:2.
    QVTestArgument abc = A({S("Alpha"), I(1), S("beta"), I(2)});
    Run("com.tessaly.array",
        {
            {"QVArrayFetchElementOfCaseless", {abc, S("ALPHA")}, "Value=1"},
            {"QVArrayFetchElementOfCaseless", {abc, S("gamma")}, "error: array key does not exist"},
            {"QVArrayStoreElementOfCaseless", {I(9), abc, S("BETA")}, "Target={Alpha:1,beta:9}"},
            {"QVArrayStoreElementOfCaseless", {Nothing(), A({}), S("k")}, "Target={k:null}"},
            {"QVArrayDeleteElementOfCaseless", {abc, S("alpha")}, "Target={beta:2}"},
            {"QVArrayDeleteElementOfCaseless", {abc, S("gamma")}, "Target={Alpha:1,beta:2}"},
            {"QVArrayEvalIsAmongTheKeysOfCaseless", {S("aLpHa"), B(false), abc}, "Result=true"},
            {"QVArrayEvalIsAmongTheKeysOfCaseless", {S("aLpHa"), B(true), abc}, "Result=false"},
            {"QVArrayEvalIsAmongTheKeysOfCaseless", {S("z"), B(true), abc}, "Result=true"},
            {"QVArrayEvalIsAmongTheElementsOf", {I(2), B(false), abc}, "Result=true"},
            {"QVArrayEvalIsAmongTheElementsOf", {I(3), B(true), abc}, "Result=true"},
            {"QVArrayEvalNumberOfElementsIn", {abc}, "Count=2"},
            {"QVArrayEvalNumberOfElementsIn", {A({})}, "Count=0"},
            {"QVArrayEvalEmpty", {}, "Value={}"},
        });
}

// Keys and elements come in the array's own order, the same for both lists and the loops.
TEST_F(ListTables, KeysElementsAndLoopsShareTheArraysOrder) {
    QVTestArgument many;
    {
        std::vector<QVTestArgument> pairs;
        // Each key can be worked out from its element, which lets the test pair the two lists
        // without knowing the array's order. Integer elements also print without commas or
        // brackets, so their text can be split on those characters.
        for (int i = 0; i < 20; ++i) {
            pairs.push_back(S("k" + std::to_string(i)));
            pairs.push_back(I(i));
        }
        many = A(pairs);
    }
    std::string keys = CallRoutine("com.tessaly.array", "QVArrayEvalKeysOf", {many});
    std::string elements = CallRoutine("com.tessaly.array", "QVArrayEvalElementsOf", {many});
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    // It is an ASSERT because the comparisons below mean nothing if the routine returned an error
    // text.
    ASSERT_EQ(keys.rfind("Value=[", 0), 0u) << keys;
    // Each key is "k" and its element's number.
    std::string rebuilt = "Value=[";
    // The length of "Value=[", so the scan starts at the first element.
    size_t at = 7;
    bool first = true;
    while (at < elements.size() && elements[at] != ']') {
        // For "Value=[0,1]" the first pass takes "0" from 7 up to the comma at 8 and adds "k0";
        // the second takes "1" from 9 up to the bracket at 10.
        size_t end = elements.find_first_of(",]", at);
        rebuilt += (first ? "\"k" : ",\"k") + elements.substr(at, end - at) + "\"";
        first = false;
        // A comma is stepped over, but the closing bracket is left in place for the loop condition
        // to find.
        at = end + (elements[end] == ',' ? 1 : 0);
    }
    EXPECT_EQ(keys, rebuilt + "]");

    QVValueRef made = many.Make();
    // The same object under its array type, not a second reference; the one release at the end
    // goes through made.
    auto array = static_cast<QVArrayRef>(made);
    std::string walked = "Value=[";
    // A null iterator starts a walk from the beginning, which is why it is set back to null before
    // the keys are walked.
    void* iterator = nullptr;
    QVValueRef element = nullptr;
    while (QVArrayRepeatForEachElement(&iterator, &element, array)) {
        // A length of 7 means only the opening text is there, so the first element gets no comma.
        walked += (walked.size() == 7 ? "" : ",") + Plain(element);
        // Each element handed out is a reference this loop has to release. The variable is cleared
        // as well, since its address goes into the next call and must not carry a released value.
        QVValueRelease(element);
        element = nullptr;
    }
    EXPECT_EQ(walked + "]", elements);
    std::string named = "Value=[";
    iterator = nullptr;
    QVStringRef key = nullptr;
    while (QVArrayRepeatForEachKey(&iterator, &key, array)) {
        named += (named.size() == 7 ? "" : ",") + Plain(key);
        QVValueRelease(key);
        key = nullptr;
    }
    // With this the chain is complete: both walks match their lists, and the key list matches the
    // one rebuilt from the elements.
    EXPECT_EQ(named + "]", keys);
    QVValueRelease(made);
}

// The null in the middle shows that the end of the walk is told by the return value and not by the
// element.
TEST_F(ListTables, RepeatForEachElementWalksTheList) {
    QVValueRef made = L({I(1), Nothing(), S("x")}).Make();
    auto list = static_cast<QVProperListRef>(made);
    void* iterator = nullptr;
    QVValueRef element = nullptr;
    std::string walked;
    while (QVListRepeatForEachElement(&iterator, &element, list)) {
        walked += Plain(element) + ";";
        QVValueRelease(element);
        element = nullptr;
    }
    EXPECT_EQ(walked, "1;null;\"x\";");
    // The list walk keeps a plain number in the iterator pointer: after three elements it reads 3.
    // The pointer must not be dereferenced or freed.
    EXPECT_EQ(reinterpret_cast<uintptr_t>(iterator), 3u);
    iterator = nullptr;
    // An empty list ends on the first call, so there is no element to release here.
    EXPECT_FALSE(QVListRepeatForEachElement(&iterator, &element, kQVEmptyProperList));
    QVValueRelease(made);
}

// The sorts without a kind in their name choose the comparison from the elements, which must share
// a type that has an order: integers and reals mix, a number and a string don't, and booleans are
// refused. The named kinds check each list against their own type and report their own message.
TEST_F(ListTables, SortsAndTheirKindChecks) {
    // Descending is not ascending read backwards, because ties stay put: [1.0,0,1] becomes
    // [0,1.0,1] one way and [1.0,1,0] the other. Data compares byte by byte, with a prefix first,
    // so <01> comes before <01 05>. The flag of the general forms means descending when true. The
    // date and time rows pass integers and expect the same list back, with no error.
    Run("com.tessaly.sort",
        {
            {"QVSortExecSortListAscending", {Ints({3, 1, 2})}, "Target=[1,2,3]"},
            {"QVSortExecSortListDescending", {Ints({3, 1, 2})}, "Target=[3,2,1]"},
            {"QVSortExecSortListAscending", {L({})}, "Target=[]"},
            // Equal numbers keep their order in both directions.
            {"QVSortExecSortListAscending", {L({R(1.0), I(0), I(1)})}, "Target=[0,1.0,1]"},
            {"QVSortExecSortListDescending", {L({R(1.0), I(0), I(1)})}, "Target=[1.0,1,0]"},
            {"QVSortExecSortListAscendingNumeric", {L({I(1), R(1.0), I(-1)})}, "Target=[-1,1,1.0]"},
            // Exact comparison: upper case first.
            {"QVSortExecSortListAscending", {L({S("a"), S("B")})}, "Target=[\"B\",\"a\"]"},
            {"QVSortExecSortListAscendingText",
             {L({S("b"), S("a"), S("B")})},
             "Target=[\"B\",\"a\",\"b\"]"},
            {"QVSortExecSortListDescendingText",
             {L({S("b"), S("a"), S("B")})},
             "Target=[\"b\",\"a\",\"B\"]"},
            {"QVSortExecSortListAscendingBinary",
             {L({D("\x02"), D("\x01\x05"), D("\x01")})},
             "Target=[<01>,<01 05>,<02>]"},
            {"QVSortExecSortListDescending", {L({D("\x01"), D("\x02")})}, "Target=[<02>,<01>]"},
            {"QVSortExecSortList", {Ints({1, 3, 2}), B(true)}, "Target=[3,2,1]"},
            {"QVSortExecSortListText", {L({S("b"), S("a")}), B(false)}, "Target=[\"a\",\"b\"]"},
            {"QVSortExecSortListAscending",
             {L({I(1), S("a")})},
             "error: list elements are not all of the same type"},
            {"QVSortExecSortListAscending",
             {L({B(true), B(false)})},
             "error: list type does not have default comparison operator"},
            {"QVSortExecSortListAscendingText",
             {L({S("a"), I(1)})},
             "error: list contains non-string element"},
            {"QVSortExecSortListAscendingBinary",
             {L({D("a"), S("a")})},
             "error: list contains non-data element"},
            {"QVSortExecSortListDescendingNumeric",
             {L({I(1), S("1")})},
             "error: list contains non-numeric element"},
            // No order is defined for dates and times.
            {"QVSortExecSortListAscendingDateTime", {Ints({3, 1, 2})}, "Target=[3,1,2]"},
            {"QVSortExecSortListDescendingDateTime", {Ints({1, 3, 2})}, "Target=[1,3,2]"},
        });
}

// The handler sort, with a comparison written here: its answers are rounded half away from
// zero, and the first failed call ends the sort with the target as it was.
struct Comparison {
    // Counts every call, the failing one included, and before it is raised serves as the
    // zero-based number of the current call.
    int calls = 0;
    // Since calls starts at 0, the default of -1 matches none and the comparison never fails.
    int fail_at = -1;  // the call that fails
    double scale = 1;  // the answer is (left - right) * scale
};

bool Compare(void* context, QVValueRef* arguments, uint32_t count, QVValueRef& r_result) {
    // The context argument points at the handler's stored bytes, which hold a Comparison pointer,
    // hence the two levels.
    Comparison* comparison = *static_cast<Comparison**>(context);
    if (count != 2) return false;
    // The old count is tested before it goes up, so fail_at 1 breaks the second call and leaves
    // calls at 2.
    if (comparison->calls++ == comparison->fail_at)
        return QVErrorThrowGeneric(QVSTR("comparison broke"));
    double left = QVNumberFetchAsReal(static_cast<QVNumberRef>(arguments[0]));
    double right = QVNumberFetchAsReal(static_cast<QVNumberRef>(arguments[1]));
    QVNumberRef answer;
    if (!QVNumberCreateWithReal((left - right) * comparison->scale, answer)) return false;
    // The new number is handed to the caller along with its reference, so it isn't released here.
    r_result = answer;
    return true;
}

// The context size is that of the pointer, not of the struct. The handler therefore works on the
// test's own Comparison, which lets the test read calls afterwards; that object must outlive the
// handler.
const QVHandlerCallbacks kCompareCallbacks = {sizeof(Comparison*), nullptr, Compare, nullptr};

// Calls the sort directly with a handler built around the given Comparison, and returns the
// resulting list as text, marked if the list object is the same one and followed by the message of
// any pending error.
class HandlerSortTest : public RoutineTest {
protected:
    std::string Sort(std::vector<QVTestArgument> elements, Comparison& comparison) {
        QVTypeInfoRef signature = nullptr;
        // Two inputs of any type and a number as the answer, matching the argument count that
        // Compare checks and the value it creates.
        QVHandlerTypeFieldInfo fields[2] = {{kQVAnyTypeInfo, kQVHandlerTypeFieldModeIn},
                                            {kQVAnyTypeInfo, kQVHandlerTypeFieldModeIn}};
        EXPECT_TRUE(QVHandlerTypeInfoCreate(fields, 2, kQVNumberTypeInfo, signature));
        QVHandlerRef handler = nullptr;
        Comparison* context = &comparison;
        EXPECT_TRUE(QVHandlerCreate(signature, &kCompareCallbacks, &context, handler));
        // The handler stays usable after this, so the local reference to the signature is no
        // longer needed.
        QVValueRelease(signature);
        QVValueRef made = L(elements).Make();
        auto target = static_cast<QVProperListRef>(made);
        // Kept only to compare addresses after the sort; it holds no reference of its own and must
        // not be used to reach the list.
        QVProperListRef before = target;
        // The sort gets the address of target and can put another list there. From here on target
        // is the reference to show and release, and made may be out of date.
        QVSortExecSortListUsingHandler(&target, handler);
        QVValueRelease(handler);
        std::string shown = Plain(target);
        // This tests identity, not order. A sort that succeeds without moving anything still
        // yields a different list, so the tie case below expects "[2,1]" without the mark.
        if (target == before) shown += " (unchanged)";
        if (QVErrorIsPending()) shown += " error: " + PendingMessage();
        QVValueRelease(target);
        return shown;
    }
};

TEST_F(HandlerSortTest, AnswersAreRoundedAndFailuresStopTheSort) {
    // With scale 1 a positive answer puts the left value later: 3 and 1 give 2, so 3 goes after 1.
    Comparison ascending;
    EXPECT_EQ(Sort({I(3), I(1), I(2)}, ascending), "[1,2,3]");
    Comparison descending{0, -1, -1};
    // A scale of -1 flips the sign: 3 and 1 give -2, so 3 goes first.
    EXPECT_EQ(Sort({I(3), I(1), I(4), I(2)}, descending), "[4,3,2,1]");
    // 0.4 of a difference of 1 rounds to 0: a tie, so the order stays.
    Comparison tiny{0, -1, 0.4};
    EXPECT_EQ(Sort({I(2), I(1)}, tiny), "[2,1]");
    // 0.5 rounds away from zero.
    Comparison half{0, -1, 0.5};
    // Comparing 2 with 1 gives 0.5, which becomes 1, and the other way round -0.5 becomes -1.
    // Either order of arguments therefore swaps the pair; rounding towards zero would have made it
    // a tie.
    EXPECT_EQ(Sort({I(2), I(1)}, half), "[1,2]");
    Comparison broken{0, 1, 1};
    // The first comparison succeeds and the second fails, so this also shows that work already
    // done on the order doesn't reach the target.
    EXPECT_EQ(Sort({I(4), I(3), I(2), I(1)}, broken),
              "[4,3,2,1] (unchanged) error: comparison broke");
    EXPECT_EQ(broken.calls, 2) << "no call after the failed one";
}

}  // namespace
