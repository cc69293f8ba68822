// Image values over raw pixels and data, effect values and their settings, and font values.
#include "engine/objects/font.h"
#include "foundation/array.h"
#include "tests/engine/canvas/canvas_fixture.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Reports a failure with EXPECT, because the fatal ASSERT forms of GoogleTest contain a plain
// return and cannot stand in a function that returns a value.
QVAutoDataRef Data(const Bytes& bytes) {
    QVAutoDataRef data;
    EXPECT_TRUE(QVDataCreateWithBytes(bytes.data(), uint32_t(bytes.size()), data.Out()));
    return data;
}

// Copies the bytes out, because the data reference is dropped on return. An image that gives no
// pixels yields an empty vector, which fails the caller's comparison instead of reading through
// null.
Bytes Pixels(QVValueRef image) {
    QVAutoDataRef data;
    QVCanvasImageGetPixels(image, &data.Out());
    if (!data) return {};
    const uint8_t* bytes = QVDataGetBytePtr(data);
    return Bytes(bytes, bytes + QVDataGetLength(data));
}

TEST_F(CanvasTest, PixelFormatsReadBackAsAlphaRedGreenBlue) {
    struct Case {
        int32_t format;
        Bytes read;
    } cases[] = {
        {0, {40, 30, 20, 10}}, {1, {40, 10, 20, 30}}, {2, {10, 40, 30, 20}},
        {3, {10, 20, 30, 40}}, {4, {0, 0, 0, 0}},     {-1, {0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        QVAutoRef<QVValueRef> image;
        // The temporary data reference ends with this statement, so the image must keep hold of
        // whatever it needs for the pixels to be read below.
        QVCanvasImageMakeWithPixelsInFormat(1, 1, Data({10, 20, 30, 40}), c.format, &image.Out());
        ASSERT_NE(image.Get(), nullptr) << PendingMessage();
        EXPECT_EQ(Pixels(image), c.read) << c.format;
    }
}

// Sizes from a list are rounded to whole pixels, 2.5 becoming 3. Zero, negative and missing or
// extra numbers all raise the list error.
TEST_F(CanvasTest, ImageSizesAndWhatTheImageTells) {
    struct Case {
        std::initializer_list<double> size;
        uint32_t width;  // 0: the size list error
    } cases[] = {
        {{2.5, 3}, 3}, {{1, 1}, 1}, {{0, 10}, 0}, {{4}, 0}, {{-2, 2}, 0}, {{1, 2, 3}, 0},
    };
    for (const Case& c : cases) {
        QVValueRef image = nullptr;
        // 64 bytes are enough for the largest accepted size, 3 * 3 * 4 = 36, so only the size list
        // can decide the outcome.
        QVCanvasImageMakeWithPixelsWithSizeAsList(Numbers(c.size), Data(Bytes(64, 255)), &image);
        EXPECT_EQ(image != nullptr, c.width != 0);
        // A refused image has no width to read, so the round ends once the error is checked.
        if (image == nullptr) {
            EXPECT_EQ(PendingType(), "com.tessaly.canvas.ImageSizeListFormatError");
            continue;
        }
        uint32_t width = 0;
        QVCanvasImageGetWidth(image, &width);
        EXPECT_EQ(width, c.width);
        QVValueRelease(image);
    }
    QVAutoRef<QVValueRef> image;
    // Two by three pixels of four bytes each need exactly these 24 bytes.
    QVCanvasImageMakeWithPixels(2, 3, Data(Bytes(24, 255)), &image.Out());
    double density = 0;
    // Raw pixels carry no density or metadata of their own, so the image answers with 72 and with
    // an empty array, not a null one.
    QVCanvasImageGetDensity(image, &density);
    EXPECT_EQ(density, 72);
    QVAutoRef<QVArrayRef> metadata;
    QVCanvasImageGetMetadata(image, &metadata.Out());
    ASSERT_NE(metadata.Get(), nullptr);
    EXPECT_EQ(QVArrayGetCount(metadata), 0u);
    EXPECT_EQ(Describe(image), "<image 2x3>");
    // The same representation makes the same value.
    QVAutoRef<QVValueRef> again;
    ASSERT_TRUE(QVCanvasImageCreateWithImageRep(QVCanvasImageGetImageRep(image), again.Out()));
    EXPECT_EQ(again.Get(), image.Get());
}

// Both sides must be checked singly and the byte count must not wrap. For -1 by -1 the product is
// 1 pixel, which the four bytes given would satisfy. For 65536 by 65536 the product is 2^32, which
// wraps to 0 in 32 bits and would seem to need no data.
TEST_F(CanvasTest, ImagesThatCannotBeMade) {
    struct Case {
        int32_t width, height;
    } cases[] = {{0, 1}, {1, 0}, {-1, -1}, {65536, 65536}};
    for (const Case& c : cases) {
        QVValueRef image = nullptr;
        QVCanvasImageMakeWithPixelsInFormat(c.width, c.height, Data({1, 2, 3, 4}), 3, &image);
        EXPECT_EQ(image, nullptr);
        EXPECT_EQ(PendingType(), "com.tessaly.canvas.ImageRepPixelsError");
    }
    // Data that decodes to nothing makes an image whose geometry cannot be read.
    QVAutoRef<QVValueRef> image;
    QVCanvasImageMakeWithData(Data({'n', 'o', 't', ' ', 'a', 'n', ' ', 'i', 'm', 'a', 'g', 'e'}),
                              &image.Out());
    // Two outcomes are accepted: the bad data is found either when the geometry is first read or
    // already when the image is made. Each has its own error type.
    if (image) {
        // The 7 shows that a failed read leaves the caller's variable alone. The description then
        // leaves the size out instead of failing.
        uint32_t width = 7;
        QVCanvasImageGetWidth(image, &width);
        EXPECT_EQ(PendingType(), "com.tessaly.canvas.ImageRepGetGeometryError");
        EXPECT_EQ(width, 7u);
        EXPECT_EQ(Describe(image), "<image>");
    } else {
        EXPECT_EQ(PendingType(), "com.tessaly.canvas.ImageRepDataError");
    }
}

class CanvasEffectTest : public CanvasTest {
public:
    // Takes the getter as a pointer so that one helper serves all the string settings. A getter
    // that gives no string yields "(none)", which cannot be mistaken for an empty string.
    static std::string Named(void (*get)(QVValueRef, QVStringRef*), QVValueRef effect) {
        QVAutoStringRef text;
        get(effect, &text.Out());
        return text ? Text(text) : "(none)";
    }
    // Takes over one reference to each value: the array is given the value and then the caller's
    // reference is released. Callers must pass references they own, such as the result of Take,
    // and must not use them afterwards.
    static QVAutoRef<QVArrayRef> Properties(std::vector<std::pair<const char*, QVValueRef>> pairs) {
        QVAutoRef<QVArrayRef> array;
        EXPECT_TRUE(QVArrayCreateMutable(array.Out()));
        for (auto& [key, value] : pairs) {
            EXPECT_TRUE(QVArrayStoreValue(array, true, QVNAME(key), value));
            QVValueRelease(value);
        }
        return array;
    }
    // Returns a reference the caller owns, as does String below, ready to be handed to Properties.
    static QVValueRef Number(double n) {
        QVNumberRef number = nullptr;
        EXPECT_TRUE(QVNumberCreateWithReal(n, number));
        return number;
    }
    static QVValueRef String(const char* s) {
        QVStringRef string = nullptr;
        EXPECT_TRUE(QVStringCreateWithCString(s, string));
        return string;
    }
    // Catching the error also clears it, so each call reports on what happened since the last one.
    // When nothing is pending the message is left as it was, so a caller that compares it must
    // start from an empty string.
    static std::string PendingInfo(std::string& r_message) {
        QVAutoErrorRef error;
        if (!QVErrorCatch(error.Out())) return "";
        r_message = Text(QVErrorGetMessage(error));
        return Text(QVNameGetString(QVNamedTypeInfoGetName(QVValueGetTypeInfo(error))));
    }
};

TEST_F(CanvasEffectTest, AnOuterShadowStartsFromItsDefaults) {
    QVAutoRef<QVValueRef> effect;
    QVCanvasEffectMake(2, &effect.Out());
    // Every starting number differs from the default expected below, and so does the flag, so a
    // getter that writes nothing is caught.
    float size = 0, spread = -1, distance = 0, angle = 0;
    bool knockout = false;
    QVCanvasEffectGetSize(effect, &size);
    QVCanvasEffectGetSpread(effect, &spread);
    QVCanvasEffectGetDistance(effect, &distance);
    QVCanvasEffectGetAngle(effect, &angle);
    QVCanvasEffectGetKnockOut(effect, &knockout);
    EXPECT_EQ((std::vector<float>{size, spread, distance, angle}),
              (std::vector<float>{5, 0, 5, 60}));
    EXPECT_TRUE(knockout);
    EXPECT_EQ(Named(QVCanvasEffectGetBlendModeAsString, effect), "source over");
    EXPECT_EQ(Named(QVCanvasEffectGetTypeAsString, effect), "outer shadow");
    QVAutoRef<QVValueRef> color;
    QVCanvasEffectGetColor(effect, &color.Out());
    // Equal colours are one object, so comparing pointers compares the colours.
    EXPECT_EQ(color.Get(), Color(0, 0, 0, 1).Get());
}

TEST_F(CanvasEffectTest, PropertyArrays) {
    // The properties hold owned references that are used up when the row is run, so a row can
    // serve only once.
    struct Case {
        int32_t type;
        std::vector<std::pair<const char*, QVValueRef>> properties;
        const char* error;    // none: made
        const char* message;  // of the error
    };
    // Names match without regard to case, as "COLOR" shows. The failures are of three kinds: a
    // known property that the type does not have, a name no type has, and a value that does not
    // convert. A number is no substitute for a flag, and the message prints it as 1.000000.
    Case cases[] = {
        {3, {{"Size", Number(10)}, {"COLOR", Color(0, 0, 1).Take()}}, nullptr, ""},
        {3,
         {{"distance", Number(1)}},
         "com.tessaly.canvas.EffectPropertyNotAvailableError",
         "Property \"distance\" not valid for effect type inner glow"},
        {1,
         {{"size", String("big")}},
         "com.tessaly.canvas.EffectPropertyInvalidValueError",
         "Invalid value for effect property \"size\" - big"},
        {1,
         {{"shadow", Number(1)}},
         "com.tessaly.canvas.EffectInvalidPropertyError",
         "Unrecognised effect property \"shadow\"."},
        {3,
         {{"source", String("middle")}},
         "com.tessaly.canvas.EffectPropertyInvalidValueError",
         "Invalid value for effect property \"source\" - middle"},
        {0, {{"blend mode", String("Multiply")}}, nullptr, ""},
        {2,
         {{"knockout", Number(1)}},
         "com.tessaly.canvas.EffectPropertyInvalidValueError",
         "Invalid value for effect property \"knockout\" - 1.000000"},
    };
    // Not const, because the properties are moved out of the row.
    for (Case& c : cases) {
        QVAutoRef<QVArrayRef> properties = Properties(std::move(c.properties));
        QVValueRef effect = nullptr;
        QVCanvasEffectMakeWithPropertyArray(c.type, properties, &effect);
        // Declared anew in each round, since PendingInfo does not touch it when no error is
        // pending.
        std::string message;
        EXPECT_EQ(PendingInfo(message), c.error != nullptr ? c.error : "");
        EXPECT_EQ(message, c.message);
        EXPECT_EQ(effect != nullptr, c.error == nullptr);
        if (effect != nullptr) QVValueRelease(effect);
    }
    QVAutoRef<QVValueRef> glow;
    // The loop shows only that such an effect is made. This one is read back to show that the
    // given size and colour replaced the defaults. The values are built again because the first
    // set was consumed.
    QVCanvasEffectMakeWithPropertyArray(
        3, Properties({{"Size", Number(10)}, {"COLOR", Color(0, 0, 1).Take()}}), &glow.Out());
    float size = 0;
    QVCanvasEffectGetSize(glow, &size);
    EXPECT_EQ(size, 10);
    QVAutoRef<QVValueRef> color;
    QVCanvasEffectGetColor(glow, &color.Out());
    EXPECT_EQ(color.Get(), Color(0, 0, 1).Get());
}

TEST_F(CanvasEffectTest, SettersCheckTheTypeFirst) {
    QVAutoRef<QVValueRef> shadow;
    QVCanvasEffectMake(1, &shadow.Out());
    QVValueRef kept = shadow.Get();
    // Knockout belongs to the outer shadow, type 2, and not to the inner shadow, type 1. The
    // refused setter leaves the same effect in place.
    QVCanvasEffectSetKnockOut(false, &shadow.InOut());
    std::string message;
    EXPECT_EQ(PendingInfo(message), "com.tessaly.canvas.EffectPropertyNotAvailableError");
    EXPECT_EQ(message, "Property \"knockout\" not valid for effect type inner shadow");
    EXPECT_EQ(shadow.Get(), kept);
    // This call is wrong twice: an inner shadow has no source, and the text names none. The error
    // about the type wins, so the property is checked before its value.
    QVCanvasEffectSetSourceAsString(QVSTR("nonsense"), &shadow.InOut());
    EXPECT_EQ(PendingInfo(message), "com.tessaly.canvas.EffectPropertyNotAvailableError");

    QVAutoRef<QVValueRef> glow;
    QVCanvasEffectMake(3, &glow.Out());
    // Input matches in any case, but reading back gives the spelling of the name table.
    QVCanvasEffectSetSourceAsString(QVSTR("Center"), &glow.InOut());
    EXPECT_EQ(Named(QVCanvasEffectGetSourceAsString, glow), "center");
    QVCanvasEffectSetSourceAsString(QVSTR("middle"), &glow.InOut());
    EXPECT_EQ(PendingInfo(message), "com.tessaly.canvas.EffectPropertyInvalidValueError");
    QVCanvasEffectSetBlendModeAsString(QVSTR("sourceover"), &glow.InOut());
    EXPECT_EQ(PendingInfo(message), "com.tessaly.canvas.EffectPropertyInvalidValueError");
    EXPECT_EQ(message, "Invalid value for effect property \"blend mode\" - sourceover");

    // Settings a type does not use take no part in equality: two colour overlays made alike
    // are one value.
    QVAutoRef<QVValueRef> a, b;
    QVCanvasEffectMake(0, &a.Out());
    QVCanvasEffectMake(0, &b.Out());
    EXPECT_EQ(a.Get(), b.Get());
    // Size does count for an inner shadow, so the changed effect differs from a new one.
    QVCanvasEffectSetSize(2, &shadow.InOut());
    QVAutoRef<QVValueRef> other;
    QVCanvasEffectMake(1, &other.Out());
    EXPECT_FALSE(QVValueIsEqualTo(shadow, other));
}

// Fonts are the exception to equal values being one object: two made alike are separate and
// unequal, yet both refer to the same font record. Changing one must therefore switch it to
// another record and not alter the shared one.
TEST_F(CanvasTest, FontsShareRecordsButNotValues) {
    QVAutoRef<QVValueRef> a, b;
    QVCanvasFontMakeWithStyle(QVSTR("Courier"), true, true, &a.Out());
    QVCanvasFontMakeWithStyle(QVSTR("Courier"), true, true, &b.Out());
    ASSERT_NE(a.Get(), nullptr);
    EXPECT_NE(a.Get(), b.Get());
    EXPECT_FALSE(QVValueIsEqualTo(a, b));
    EXPECT_EQ(QVCanvasFontGetFont(a), QVCanvasFontGetFont(b));
    // The style is a set of bits, bold 1 and italic 2. Both together give 3, and clearing bold
    // leaves 2 further down.
    EXPECT_EQ(QVFontGetStyle(QVCanvasFontGetFont(a)), 3u);
    QVCanvasFontSetBold(false, &a.InOut());
    bool bold = true, italic = false;
    QVCanvasFontGetBold(a, &bold);
    QVCanvasFontGetItalic(a, &italic);
    EXPECT_FALSE(bold);
    EXPECT_TRUE(italic);
    // Changing the size must carry over the name and the style set before, which is checked below.
    QVCanvasFontSetSize(24, &a.InOut());
    int32_t size = 0;
    QVCanvasFontGetSize(a, &size);
    EXPECT_EQ(size, 24);
    QVAutoStringRef name;
    QVCanvasFontGetName(a, &name.Out());
    EXPECT_EQ(Text(name), "Courier");
    EXPECT_EQ(QVFontGetStyle(QVCanvasFontGetFont(a)), 2u);

    QVAutoRef<QVValueRef> plain, bounds;
    QVCanvasFontMake(QVSTR("Courier"), &plain.Out());
    QVCanvasFontGetSize(plain, &size);
    EXPECT_EQ(size, 12);
    // Empty text has no width but keeps the height of a line. The baseline is at y 0, so the box
    // starts at -ascent: an ascent of 9 and a descent of 3 would give 0, -9, 0, 12.
    QVCanvasFontMeasureTextTypographicBounds(kQVEmptyString, plain, &bounds.Out());
    float ascent = QVFontGetAscent(QVCanvasFontGetFont(plain));
    float descent = QVFontGetDescent(QVCanvasFontGetFont(plain));
    EXPECT_EQ(Edges(bounds), (std::vector<float>{0, -ascent, 0, ascent + descent}));
}

}  // namespace
