// The map external's frame against the engine's view scale, through its handler table on the
// tests' small host: the rectangle is given and read back in script coordinates while the map
// view's frame is in points.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "externals/sdk/platform/maps.h"
#include "externals/sdk/xj.h"
#include "externals/sdk/xj_interface.h"
#include "tests/externals/mini_host.h"

extern "C" const QVExternalInfo* QVExternalDescribe(void);
extern "C" bool QVExternalInitialize(const QVExternalInterface* interface);
extern "C" void QVExternalFinalize(void);

namespace {

class MapRectTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(QVExternalInitialize(host_.Table())); }
    void TearDown() override {
        Call("tambMKDelete", {});
        QVExternalFinalize();
    }

    // The handler's result text; empty with `r_ok` false when it failed.
    std::string Call(const char* name, std::initializer_list<const char*> texts,
                     bool* r_ok = nullptr) {
        const QVExternalHandler* row = QVExternalDescribe()->handlers;
        while (row->name != nullptr && strcmp(row->name, name) != 0)
            ++row;
        EXPECT_NE(row->name, nullptr) << name;
        std::vector<__QVVariable*> argv;
        for (const char* text : texts)
            argv.push_back(host_.MakeValue(HostValue::Text(text)));
        __QVVariable* result = host_.MakeValue({});
        bool ok = row->handler(argv.data(), static_cast<uint32_t>(argv.size()), result);
        if (r_ok != nullptr) *r_ok = ok;
        return ok ? result->cell->text : "";
    }

    // The map view the external put in the main view.
    ZPMapView* Map() {
        ZPView* main = XJInterfaceMainView();
        if (main == nullptr) return nullptr;
        for (ZPView* view : main->Subviews())
            if (auto* map = dynamic_cast<ZPMapView*>(view)) return map;
        return nullptr;
    }

    MiniHost host_;
};

TEST_F(MapRectTest, FramesAreInPointsAndRectsInScriptCoordinates) {
    struct Case {
        double scale;
        const char* given;
        ZPRect frame;
        const char* read;
    };
    const Case cases[] = {
        {1, "10,20,110,220", {10, 20, 100, 200}, "10,20,110,220"},
        {2, "10 , 20 ,110, 220", {5, 10, 50, 100}, "10,20,110,220"},
        {2, " 11,21,111,221 ", {5.5, 10.5, 50, 100}, "11,21,111,221"},
        {0.5, "10,20,110,220", {20, 40, 200, 400}, "10,20,110,220"},
    };
    Call("tambMKCreate", {});
    Call("tambMKSet", {"visible", "true"});
    ASSERT_NE(Map(), nullptr);
    for (const Case& c : cases) {
        host_.view_scale = c.scale;
        Call("tambMKSet", {"rect", c.given});
        ZPRect frame = Map()->Frame();
        EXPECT_EQ(frame.x, c.frame.x) << c.given;
        EXPECT_EQ(frame.y, c.frame.y) << c.given;
        EXPECT_EQ(frame.width, c.frame.width) << c.given;
        EXPECT_EQ(frame.height, c.frame.height) << c.given;
        EXPECT_EQ(Call("tambMKGet", {"rect"}), c.read) << c.given;
    }
    // A value without four numbers changes nothing and is no error.
    bool ok = false;
    Call("tambMKSet", {"rect", "1,2,3"}, &ok);
    EXPECT_TRUE(ok);
    EXPECT_EQ(Call("tambMKGet", {"rect"}), "10,20,110,220");
}

TEST_F(MapRectTest, ANewMapHasNoSizeAndStaysHiddenUntilShown) {
    Call("tambMKCreate", {});
    host_.view_scale = 2;
    EXPECT_EQ(Call("tambMKGet", {"rect"}), "0,0,0,0");
    EXPECT_EQ(Map(), nullptr);
    EXPECT_EQ(Call("tambMKGet", {"visible"}), "false");
}

}  // namespace
