// The map and location frameworks against outside references: map points against cs2cs's Web
// Mercator, distances against GeodSolve, the JSON writer against Python's json module; regions
// read back from their spans, the scenario's new lines, entries and exits of regions, and the
// directions the scenario's routes answer.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "externals/sdk/platform/location.h"
#include "externals/sdk/platform/maps.h"
#include "externals/sdk/platform/runloop.h"
#include "externals/sdk/platform/simulator.h"
#include "tests/externals_platform/simulator_fixtures.h"

namespace {

using simulator_fixtures::ManualTime;

// The standard output of a command given `input` on its standard input.
std::string RunTool(const std::string& command, const std::string& input) {
    // A writable array, because mkstemp replaces the X's in place and the finished name is used
    // below.
    char path[] = "/tmp/zq-maps-XXXXXX";
    int fd = mkstemp(path);
    EXPECT_GE(fd, 0);
    // The stream takes over the descriptor, so fclose both flushes the input and closes the file.
    // That has to happen before the command starts reading it.
    FILE* file = fdopen(fd, "w");
    fputs(input.c_str(), file);
    fclose(file);
    std::string out;
    // The shell attaches the file to the end of the command, so a command must be a single program
    // with its arguments. Only standard output comes back; error output goes wherever the test's
    // own goes.
    FILE* pipe = popen((command + " < " + path).c_str(), "r");
    EXPECT_NE(pipe, nullptr) << command;
    if (pipe != nullptr) {
        char buffer[4096];
        size_t got = 0;
        while ((got = fread(buffer, 1, sizeof buffer, pipe)) > 0)
            out.append(buffer, got);
        // pclose waits for the command and gives its exit status. A tool that is not installed
        // makes the shell exit with 127, so it fails here with the command's name instead of
        // passing as empty output.
        EXPECT_EQ(pclose(pipe), 0) << command;
    }
    // Removed only after pclose has waited, when the command can no longer need its input.
    remove(path);
    return out;
}

// Latitudes stay within 85 degrees because the Web Mercator square ends near 85.05. Both 180 and
// -180 are here to hold the east and west edges, and the tiny and negative values check signs and
// small offsets from the centre.
const std::vector<ZPCoordinate> kCoordinates = {
    {0, 0},        {51.5, -0.12},       {-33.8688, 151.2093}, {85, 180},
    {-85, -180},   {40.7128, -74.006},  {64.1466, -21.9426},  {-54.8019, -68.303},
    {0.000001, 0}, {35.6762, 139.6503}, {-0.5, 179.999},      {78.2232, 15.6267},
};

// All coordinates go through one run of the tool, one line each, and the answers are read back in
// the same order.
TEST(MapGeometryTest, MapPointsAreCs2csWebMercatorScaledToTheSquare) {
    std::string input;
    for (const ZPCoordinate& c : kCoordinates) {
        char line[96];
        // Latitude goes first, as EPSG:4326 orders its axes. Nine decimals are ample for the
        // smallest value in the list, 0.000001.
        snprintf(line, sizeof line, "%.9f %.9f\n", c.latitude, c.longitude);
        input += line;
    }
    std::istringstream out(RunTool("cs2cs -f %.6f EPSG:4326 EPSG:3857", input));
    // Half the equator's length: the projection's metres run from -half to half on each axis, so
    // adding half and dividing by twice half gives a share of the square from 0 to 1.
    const double half = M_PI * zp_map::kEarthRadius;
    for (const ZPCoordinate& c : kCoordinates) {
        double x = 0, y = 0, z = 0;
        // The tool prints a height as a third column; it is read only to reach the next line. A
        // short output stops the test here.
        ASSERT_TRUE(out >> x >> y >> z) << c.latitude << "," << c.longitude;
        ZPMapPoint point = zp_map::PointForCoordinate(c);
        // A millionth of a metre in cs2cs's metres is far below a map point (about 0.15 m).
        EXPECT_NEAR(point.x, (x + half) / (2 * half) * zp_map::kWorldPoints, 1e-3) << c.longitude;
        // The axis is turned over, since metres grow northwards and map points southwards. The
        // equator, y = 0, lands at half of kWorldPoints, and latitude 85 close to 0.
        EXPECT_NEAR(point.y, (half - y) / (2 * half) * zp_map::kWorldPoints, 1e-3) << c.latitude;
        // The way back must also keep the edge it came from: 180 has to return as 180, not as the
        // equivalent -180.
        ZPCoordinate back = zp_map::CoordinateForPoint(point);
        EXPECT_NEAR(back.latitude, c.latitude, 1e-9);
        EXPECT_NEAR(back.longitude, c.longitude, 1e-9);
    }
}

TEST(MapGeometryTest, RegionsReadBackTheirSpans) {
    for (double latitude : {0.0, 20.0, 45.0, 60.0, 80.0})
        for (double metres : {100.0, 1000.0, 10000.0, 100000.0}) {
            // The east-west distance is twice the north-south one, so exchanged axes would fail
            // the checks below.
            ZPCoordinateRegion region =
                zp_map::RegionWithDistance({latitude, 10}, metres, 2 * metres);
            ZPMapRect rect = zp_map::RectForRegion(region);
            // Measured along the rectangle's middle line, from its left edge to its right; the
            // next measurement runs from top to bottom through the middle column.
            double east_west =
                zp_map::MetersBetweenPoints({rect.x, rect.y + rect.height / 2},
                                            {rect.x + rect.width, rect.y + rect.height / 2});
            double north_south = zp_map::MetersBetweenPoints(
                {rect.x + rect.width / 2, rect.y}, {rect.x + rect.width / 2, rect.y + rect.height});
            // The meridian's arc is the span itself. Across, the great circle between the
            // parallel's ends is shorter than the parallel's arc the span was made from, and the
            // rectangle's middle line lies a little north of the centre on the Mercator square.
            double across = 2 * metres / (zp_map::kEarthRadius * std::cos(latitude * M_PI / 180));
            // Haversine for two points on one parallel: the sine of half the distance's angle is
            // cos(latitude) times the sine of half the longitude difference. On the equator this
            // gives the arc itself; at latitude 80 with 200 km across it comes out about 260 m
            // shorter.
            double chord = 2 * zp_map::kEarthRadius *
                           std::asin(std::cos(latitude * M_PI / 180) * std::sin(across / 2));
            EXPECT_NEAR(north_south, metres, metres * 1e-9) << latitude << " " << metres;
            // A great circle is never longer than the parallel's arc, so this is an upper bound,
            // with a billionth allowed for rounding on the equator, where the two are equal.
            EXPECT_LE(east_west, 2 * metres * (1 + 1e-9)) << latitude << " " << metres;
            // The looser two thousandths leave room for the middle line lying off the centre's
            // parallel, which matters most for large regions at high latitudes.
            EXPECT_NEAR(east_west, chord, chord * 2e-3) << latitude << " " << metres;
        }
}

TEST(MapGeometryTest, GreatCircleDistancesOnTheSphere) {
    // One degree along the equator is a 360th of the full circle, which is pi times the radius
    // over 180.
    EXPECT_NEAR(zp_map::MetersBetween({0, 0}, {0, 1}), M_PI * zp_map::kEarthRadius / 180, 1e-6);
    // This pair and the next are opposite points, half a circle apart. In a haversine the term
    // under the root reaches 1 there, and rounding just past it would give NaN, which EXPECT_NEAR
    // rejects.
    EXPECT_NEAR(zp_map::MetersBetween({90, 0}, {-90, 0}), M_PI * zp_map::kEarthRadius, 1e-6);
    EXPECT_NEAR(zp_map::MetersBetween({10, 20}, {-10, -160}), M_PI * zp_map::kEarthRadius, 1e-6);
    // Compared exactly: a point is at distance zero from itself, with no rounding residue.
    EXPECT_EQ(zp_map::MetersBetween({51.5, -0.12}, {51.5, -0.12}), 0);
}

TEST(LocationTest, DistancesAreGeodSolves) {
    // Beyond ordinary pairs, the list takes in the cases that are hard on an ellipsoid: opposite
    // points, where many directions compete, the nearly opposite last pair, where simple
    // iterations are known to converge badly, a path across the pole, and a point paired with
    // itself.
    const std::vector<std::pair<ZPCoordinate, ZPCoordinate>> pairs = {
        {{0, 0}, {0, 1}},
        {{90, 0}, {-90, 0}},
        {{0, 0}, {0, 180}},
        {{0.5, 179.7}, {-0.5, -0.3}},
        {{51.5, -0.12}, {51.5001, -0.1201}},
        {{40.7128, -74.006}, {51.5074, -0.1278}},
        {{-33.8688, 151.2093}, {35.6762, 139.6503}},
        {{89.9, 0}, {89.9, 180}},
        {{10, 10}, {10, 10}},
        {{0, 0}, {0.5, 179.5}},
    };
    std::string input;
    for (const auto& [a, b] : pairs) {
        char line[160];
        snprintf(line, sizeof line, "%.9f %.9f %.9f %.9f\n", a.latitude, a.longitude, b.latitude,
                 b.longitude);
        input += line;
    }
    // The inverse problem: two points in, and out come the azimuth at each end and the distance
    // between them. Six decimals of a metre keep the printed value finer than the tolerance of
    // 5e-6.
    std::istringstream out(RunTool("GeodSolve -i -p 6", input));
    for (const auto& [a, b] : pairs) {
        // The azimuths are read only to get to the distance in the third column.
        double azimuth1 = 0, azimuth2 = 0, metres = 0;
        ASSERT_TRUE(out >> azimuth1 >> azimuth2 >> metres);
        EXPECT_NEAR(zp_location::Distance(a, b), metres, 5e-6)
            << a.latitude << "," << a.longitude << " " << b.latitude << "," << b.longitude;
    }
}

TEST(LocationTest, CirclesHoldWhatIsWithinTheirRadius) {
    // The two points are 13.114984 m apart on the ellipsoid.
    ZPRegion* region = ZPRegion::MakeCircular({51.5, -0.12}, 13.115, "test");
    EXPECT_TRUE(region->ContainsCoordinate({51.5, -0.12}));
    EXPECT_TRUE(region->ContainsCoordinate({51.5001, -0.1201}));
    // The radius is a plain field, and a change must count at the next question. 13.115 was just
    // above the distance of 13.114984 and 13.1149 is just below it, so the two answers pin the
    // comparison to under a tenth of a millimetre.
    region->radius = 13.1149;
    EXPECT_FALSE(region->ContainsCoordinate({51.5001, -0.1201}));
    // With no radius at all the centre is still inside, so the boundary counts as part of the
    // circle.
    region->radius = 0;
    EXPECT_TRUE(region->ContainsCoordinate({51.5, -0.12}));
    region->Release();
}

TEST(LocationTest, UuidsAreReadInTheirOneForm) {
    std::string bytes;
    // Lower case is accepted on reading, while the text written from the bytes is upper case.
    ASSERT_TRUE(zp_location::ParseUuid("e2c56db5-dffb-48d2-b060-d0f5a71096e0", bytes));
    EXPECT_EQ(zp_location::UuidString(bytes), "E2C56DB5-DFFB-48D2-B060-D0F5A71096E0");
    // The wrong ones include a digit too few, a digit too many, a letter that is not hexadecimal
    // and a brace in a digit's place. The one with its first dash moved to the end has the right
    // length and the right number of digits, so the dashes' positions must be checked too.
    for (const char* bad :
         {"", "E2C56DB5", "E2C56DB5-DFFB-48D2-B060-D0F5A71096E",
          "E2C56DB5-DFFB-48D2-B060-D0F5A71096E00", "E2C56DB5DFFB-48D2-B060-D0F5A71096E0-",
          "G2C56DB5-DFFB-48D2-B060-D0F5A71096E0", "{2C56DB5-DFFB-48D2-B060-D0F5A71096E0}"})
        EXPECT_FALSE(zp_location::ParseUuid(bad, bytes)) << bad;
}

// The caller holds a reference to the new string and must release it or hand it to one of the two
// helpers below, which release what they are given.
ZPString* Text(const std::string& text) {
    return ZPString::MakeUtf8(text.data(), text.size());
}

// A dictionary of the pairs, each key and value given up to it.
ZPDictionary* Dictionary(std::vector<std::pair<std::string, ZPObject*>> entries) {
    std::vector<ZPObject*> keys, values;
    for (auto& [key, value] : entries) {
        keys.push_back(Text(key));
        values.push_back(value);
    }
    // The dictionary is made while the caller's references are still held; they are dropped only
    // afterwards, leaving it to keep its contents alive. A value passed in must therefore not be
    // released again by the caller.
    ZPDictionary* dictionary = ZPDictionary::Make(keys.data(), values.data(), keys.size());
    for (size_t i = 0; i < keys.size(); ++i) {
        keys[i]->Release();
        values[i]->Release();
    }
    return dictionary;
}

// Gives up its elements as Dictionary does, so nested calls can build a whole tree that goes away
// with one Release of the outermost object.
ZPArray* Array(std::vector<ZPObject*> elements) {
    ZPArray* array = ZPArray::Make(elements.data(), elements.size());
    for (ZPObject* element : elements)
        element->Release();
    return array;
}

TEST(LocationTest, JsonIsPythonsPrettyPrintingInInsertionOrder) {
    // Empty containers stand both alone and nested, since their layout differs from filled ones.
    // "zeta" comes before "address" to show that keys are not sorted, and the strings hold quotes,
    // a backslash, a slash, control characters and a letter outside ASCII.
    std::vector<ZPObject*> values = {
        Array({}),
        Dictionary({}),
        Array({Dictionary({{"zeta", Text("last key first")},
                           {"address", Dictionary({{"Street", Text("1 \"Quoted\" Rd")},
                                                   {"City", Text("Zürich")}})},
                           {"empty", Dictionary({})},
                           {"list", Array({})}})}),
        Dictionary({{"tab\tnew\nline", Text("back\\slash/ \x01 control \x1f")},
                    {"numbers", Array({ZPNumber::MakeInteger(-42), ZPNumber::MakeReal(0.1),
                                       ZPNumber::MakeReal(1e21), ZPNumber::MakeReal(2),
                                       ZPNumber::MakeReal(-0.000123)})},
                    {"truths", Array({ZPNumber::True(), ZPNumber::False(), ZPNull::Get()})}}),
    };
    for (ZPObject* value : values) {
        std::string text;
        ASSERT_TRUE(zp_location::JsonPretty(value, text));
        // Python parses the writer's own text and prints it again, so the text must be valid JSON
        // already in Python's layout. Numbers must be in Python's shortest form as well: 0.1
        // written with seventeen digits would come back as 0.1 and differ. The program uses only
        // double quotes because the shell holds it in single ones.
        std::string python = RunTool(
            "python3 -c 'import json,sys; sys.stdout.write(json.dumps(json.loads("
            "sys.stdin.read()), indent=2, separators=(\",\", \" : \"), ensure_ascii=False))'",
            text);
        EXPECT_EQ(text, python);
        value->Release();
    }
    // JSON has no NaN. It sits inside an array, so the refusal comes from within the tree, and the
    // caller's text must still be left untouched.
    ZPObject* bad = Array({ZPNumber::MakeReal(NAN)});
    std::string text = "kept";
    EXPECT_FALSE(zp_location::JsonPretty(bad, text));
    EXPECT_EQ(text, "kept");
    bad->Release();
}

TEST(LocationTest, ScenarioLinesOfMapsAndLocations) {
    struct Case {
        const char* line;
        const char* error;
    };
    // Each line breaks one form in one way: a longitude of 400, a travel type not in the list, a
    // latitude of 91, a major number of 70000, which does not fit in 16 bits, a semicolon with no
    // beacon after it, a drag with no place to go. The message names the expected form, not the
    // field at fault.
    const Case cases[] = {
        {"set route 1,2|3,4|name", "line 1: set route: FROM|TO|NAME|DISTANCE|SECONDS|TYPE|NOTICES"},
        {"set route 1,2|3,4|far|one mile|60|walking|",
         "line 1: set route: FROM|TO|NAME|DISTANCE|SECONDS|TYPE|NOTICES"},
        {"set route 1,2|3,400|far|1|60|walking|",
         "line 1: set route: FROM|TO|NAME|DISTANCE|SECONDS|TYPE|NOTICES"},
        {"set route 1,2|3,4|far|1|60|cycling|",
         "line 1: set route: FROM|TO|NAME|DISTANCE|SECONDS|TYPE|NOTICES"},
        {"set step a|b|1|walking", "line 1: set step: no route before it"},
        {"set place Nowhere", "line 1: set place: NAME|LAT,LON|KEY=VALUE|..."},
        {"set place Pole|91,0|City=North", "line 1: set place: NAME|LAT,LON|KEY=VALUE|..."},
        {"set location.authorization maybe",
         "line 1: set location.authorization: always, inuse, denied, restricted or notdetermined"},
        {"set location.maxregion -1", "line 1: set location.maxregion: metres"},
        {"set bluetooth.state on",
         "line 1: set bluetooth.state: unknown, resetting, unsupported, unauthorized, poweredoff "
         "or poweredon"},
        {"at 5 location 91,0", "line 1: at location: LAT,LON"},
        {"at 5 visit 1,2 now -", "line 1: at visit: LAT,LON ARRIVAL|- DEPARTURE|-"},
        {"at 5 fail", "line 1: at fail: a text"},
        {"at 5 beacons E2C56DB5-DFFB-48D2-B060-D0F5A71096E0 70000 1 near -60 1.5",
         "line 1: at beacons: UUID MAJOR MINOR immediate|near|far|unknown RSSI ACCURACY[; ...]"},
        {"at 5 beacons E2C56DB5-DFFB-48D2-B060-D0F5A71096E0 1 1 near -60 1.5;",
         "line 1: at beacons: UUID MAJOR MINOR immediate|near|far|unknown RSSI ACCURACY[; ...]"},
        {"at 5 beacons E2C56DB5 1 1 close -60 1.5",
         "line 1: at beacons: UUID MAJOR MINOR immediate|near|far|unknown RSSI ACCURACY[; ...]"},
        {"at 5 map select 0",
         "line 1: at map: loaded, userlocation LAT,LON, select N, deselect N, callout N or drag N "
         "LAT,LON"},
        {"at 5 map drag 1",
         "line 1: at map: loaded, userlocation LAT,LON, select N, deselect N, callout N or drag N "
         "LAT,LON"},
    };
    for (const Case& c : cases) {
        ZPScenario scenario = ZPScenario::Parse(c.line);
        // Exactly one error each, so a refused line is not reported twice, and the first element
        // exists when it is read below.
        ASSERT_EQ(scenario.errors.size(), 1u) << c.line;
        EXPECT_EQ(scenario.errors[0], c.error) << c.line;
    }
    // Steps follow their route in order, kept with it.
    ZPScenario scenario = ZPScenario::Parse(
        "set route 1,2|3,4|A|10|20|walking|\nset step s1|n|4|walking\nset route "
        "5,6|7,8|B|1|2|any|x\n"
        "set step s2||1|any\n");
    EXPECT_TRUE(scenario.errors.empty());
    // Routes and steps share one fact, a line for each in the order they came. The word "step" in
    // front tells a step from a route, so a step belongs to the nearest route above it.
    EXPECT_EQ(scenario.Fact("route"),
              "1,2|3,4|A|10|20|walking|\nstep s1|n|4|walking\n5,6|7,8|B|1|2|any|x\nstep s2||1|any");
    // The steps of a refused route are not given to the route before it.
    scenario = ZPScenario::Parse(
        "set route 1,2|3,4|A|10|20|walking|\nset route 1,2|3,4|B|-1|2|any|\n"
        "set step s1|n|4|walking\nset step s2|n|-4|walking\n");
    // The first step is well formed and is refused for its route's sake. The second, with a
    // distance of -4, gets the message about its own form, so the form is judged before the route.
    // Reading goes on after each error.
    EXPECT_EQ(scenario.errors, (std::vector<std::string>{
                                   "line 2: set route: FROM|TO|NAME|DISTANCE|SECONDS|TYPE|NOTICES",
                                   "line 3: set step: its route was refused",
                                   "line 4: set step: INSTRUCTIONS|NOTICE|DISTANCE|TYPE"}));
    // Route A stays as it was, without the steps meant for B.
    EXPECT_EQ(scenario.Fact("route"), "1,2|3,4|A|10|20|walking|");
}

// Keeps recorded lines in order and drops complaints, so the simulator can run in a test without
// printing.
class Captured final : public ZPSimulatorOutput {
public:
    void Record(const std::string& line) override { records.push_back(line); }
    void Complain(const std::string&) override {}
    std::vector<std::string> records;
};

// The delegate's calls as lines.
class Heard final : public ZPLocationManagerDelegate {
public:
    void DidEnterRegion(ZPLocationManager&, ZPRegion* region) override {
        lines.push_back("enter " + region->identifier);
    }
    void DidExitRegion(ZPLocationManager&, ZPRegion* region) override {
        lines.push_back("exit " + region->identifier);
    }
    // Only the fact of an update is noted, not its coordinates, so that its order among entries
    // and exits can be compared.
    void DidUpdateLocation(ZPLocationManager&, ZPCoordinate, bool, ZPCoordinate) override {
        lines.push_back("update");
    }
    // The state is kept as its number: the test below hears 0 before there is a location and 1
    // inside the region.
    void DidDetermineState(ZPLocationManager&, int32_t state, ZPRegion* region) override {
        lines.push_back("state " + region->identifier + " " + std::to_string(state));
    }
    std::vector<std::string> lines;
};

// Builds the event directly, without the scenario's parser, so none of the parser's checks apply.
// Latitude comes first in the numbers.
ZPEvent At(const char* verb, double latitude, double longitude) {
    ZPEvent event;
    event.verb = verb;
    event.numbers = {latitude, longitude};
    return event;
}

TEST(LocationTest, EntriesAndExitsComeInTheOrderRegionsStarted) {
    ManualTime time;
    Captured output;
    // The limit is raised to 200000 metres to match the radius of the wide region below.
    ZPSimulator simulator(ZPScenario::Parse("set location.maxregion 200000"), time, output);
    // The simulator in use is global and this one lives on the test's stack, so it is taken out
    // again at the end, before it is destroyed.
    ZPSimulatorUse(&simulator);
    ZPLocationManager* manager = ZPLocationManager::Make();
    Heard heard;
    manager->delegate = &heard;
    ZPRegion* wide = ZPRegion::MakeCircular({0, 0}, 200000, "wide");
    ZPRegion* narrow = ZPRegion::MakeCircular({0, 0.5}, 1000, "narrow");
    // The narrow region is started first although it was made second, so the expected order can
    // only come from the starts. The location at 0.5 degrees east is narrow's centre and about 56
    // km from wide's, inside both.
    manager->StartMonitoring(narrow);
    manager->StartMonitoring(wide);
    manager->RequestState(wide);
    // Without significant changes running, a location moves the regions only.
    ZPLocationEvent(At("location", 0, 0.5));
    manager->RequestState(wide);
    // About 278 km from wide's centre and 223 km from narrow's, so both are left, again in the
    // order they started.
    ZPLocationEvent(At("location", 0, 2.5));
    manager->StartMonitoringSignificantLocationChanges();
    ZPLocationEvent(At("location", 0, 2.6));
    ZPLocationEvent(At("location", 0, 0.5));
    // The clock is never advanced, so all of these calls arrive while the events are being
    // handled. No update appears before significant changes are started, and the two that follow
    // come ahead of the second entries.
    EXPECT_EQ(heard.lines,
              (std::vector<std::string>{"state wide 0", "enter narrow", "enter wide",
                                        "state wide 1", "exit narrow", "exit wide", "update",
                                        "update", "enter narrow", "enter wide"}));
    wide->Release();
    narrow->Release();
    // The delegate is a local of this test, so the manager is detached from it before being
    // released.
    manager->delegate = nullptr;
    manager->Release();
    ZPSimulatorUse(nullptr);
}

// The smallest annotation that can be dragged: its coordinate shows whether a drag has moved it.
class Pin final : public ZPMapAnnotation {
public:
    explicit Pin(ZPCoordinate at) : at_(at) {}
    ZPCoordinate Coordinate() const override { return at_; }
    void SetCoordinate(ZPCoordinate to) override { at_ = to; }

private:
    ZPCoordinate at_;
};

// Draggable pins, and the drag states they go through.
class Dragging final : public ZPMapViewDelegate {
public:
    // Draggable is set here because the test drives the pin with a drag event, and the view is
    // what carries that permission.
    ZPAnnotationView* ViewForAnnotation(ZPMapView&, ZPMapAnnotation*) override {
        auto* view = new ZPPinAnnotationView("pin");
        view->draggable = true;
        return view;
    }
    void DidChangeDragState(ZPMapView&, ZPAnnotationView*, int32_t state, int32_t) override {
        states.push_back(state);
    }
    std::vector<int32_t> states;
};

TEST(MapViewTest, AFingerStillDownOutlivesItsMapAndAnnotation) {
    ManualTime time;
    Captured output;
    ZPSimulator simulator(ZPScenario::Parse(""), time, output);
    ZPSimulatorUse(&simulator);
    ZPEvent drag;
    drag.verb = "map";
    drag.words = {"drag"};
    // The pin's number, then the latitude and longitude to drop it at. Pins count from 1, and a
    // completed drag would leave the pin at 1, 1.
    drag.numbers = {1, 1, 1};
    // The map deleted, or the annotation removed, while the finger is down: the drag ends
    // without moving or reporting anything that has gone.
    for (bool remove_map : {false, true}) {
        ZPMapView* map = ZPMapView::Make({0, 0, 320, 480});
        Dragging heard;
        map->delegate = &heard;
        // The test keeps its own reference until the end of the round, so the pin can still be
        // read after the map is gone or has let go of it.
        auto* pin = new Pin({0, 0});
        map->AddAnnotation(pin);
        // The drag's first half happens at once and reports the starting state; the rest waits for
        // kUserDelay on the manual clock. What follows takes place between the two.
        ZPMapEvent(drag);
        if (remove_map) {
            map->delegate = nullptr;
            map->Release();
        } else {
            map->RemoveAnnotation(pin);
        }
        // The waiting half comes due here, after the map or the annotation has gone.
        time.Advance(ZPSimulator::kUserDelay);
        // Still only the starting state: no later one may reach the delegate, and the pin must
        // stay at latitude 0 instead of moving to 1.
        EXPECT_EQ(heard.states, std::vector<int32_t>{kZPDragStateStarting}) << remove_map;
        EXPECT_EQ(pin->Coordinate().latitude, 0) << remove_map;
        pin->Release();
        // Only the round that removed the annotation still holds a map; the other released it
        // while the finger was down.
        if (!remove_map) map->Release();
    }
    ZPSimulatorUse(nullptr);
}

TEST(MapDirectionsTest, RequestsNearARoutesEndsGetIt) {
    ManualTime time;
    Captured output;
    // The steps' distances, 500 and 1032, add up to the route's 1532, which lets the ends of the
    // steps be placed along it by their share.
    ZPSimulator simulator(
        ZPScenario::Parse("set route 51.5,-0.12|51.51,-0.1|Main|1532|420|automobile|\n"
                          "set step Go|n|500|automobile\nset step Turn||1032|walking\n"),
        time, output);
    ZPSimulatorUse(&simulator);
    struct Case {
        ZPCoordinate from, to;
        bool found;
    };
    // 0.0009 degrees of latitude are about 100.1 m.
    const Case cases[] = {
        {{51.5, -0.12}, {51.51, -0.1}, true},
        {{51.5008, -0.12}, {51.5092, -0.1}, true},
        {{51.5009, -0.12}, {51.51, -0.1}, false},
        {{51.51, -0.1}, {51.5, -0.12}, false},
    };
    // The second case is about 89 m off at both ends and is found. The third is about 100.1 m off
    // at the start alone and is not, so the limit lies between those and applies to each end. The
    // fourth shows that a route does not answer for the way back.
    for (const Case& c : cases) {
        std::string error = "none";
        size_t routes = 0;
        // The callback writes to this round's locals, so it has to run before the round ends; the
        // Advance below sees to that.
        ZPCalculateDirections(
            c.from, c.to, [&](ZPDirectionsResponse* response, const std::string& text) {
                error = text;
                // A failure comes with a null response and only the text, so the route count stays
                // 0.
                if (response == nullptr) return;
                routes = response->Routes().size();
                // The whole route runs through its steps' ends.
                const std::vector<ZPCoordinate>& points = response->Polyline(0, 0)->Points();
                // The start and one point for each of the two steps. A failed ASSERT leaves only
                // the callback, not the test.
                ASSERT_EQ(points.size(), 3u);
                // The first step ends 500/1532 of the way along, at latitude 51.5 + 0.00326 =
                // 51.50326. This holds for the second case too, so the line starts at the route's
                // own end and not at the point asked for.
                EXPECT_NEAR(points[1].latitude, 51.5 + 0.01 * 500 / 1532, 1e-12);
                EXPECT_NEAR(points[2].longitude, -0.1, 1e-12);
            });
        // Still untouched right after the call: the answer must not arrive before the user delay
        // has passed.
        EXPECT_EQ(error, "none");
        time.Advance(ZPSimulator::kUserDelay);
        // Success is reported as an empty text, which also differs from the starting "none" and so
        // proves that the callback ran.
        EXPECT_EQ(error, c.found ? "" : "Directions Not Available") << c.from.latitude;
        EXPECT_EQ(routes, c.found ? 1u : 0u);
    }
    ZPSimulatorUse(nullptr);
}

}  // namespace
