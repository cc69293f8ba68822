// The readers of stored records fed every vector of stream_vectors.txt cut short and mutated at
// random from a fixed seed: each answers a status without a crash or a leak (the sanitizer
// build checks both) and sizes no block from a length the input cannot hold.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "engine/objects/array_encoding.h"
#include "engine/objects/card.h"
#include "engine/objects/io_primitives.h"
#include "engine/objects/record_state.h"
#include "foundation/auto_ref.h"
#include "foundation/memory_testing.h"
#include "tests/engine/objects/object_fixture.h"
#include "tests/engine/objects/stream_vectors.h"

namespace {

class PlainObject : public QVTestObject {
public:
    QVIOStatus LoadExtendedData(QVObjectInputStream& stream, uint32_t version,
                                uint32_t length) override {
        return LoadExtendedDataNoClassBlock(stream, version, length);
    }
};

using RecordMutationTest = ObjectModelTest;

uint32_t VersionOf(const std::string& name) {
    size_t dash = name.find_last_of('-');
    return uint32_t(std::stoul(name.substr(dash + 1)));
}

// Runs the reader the vector's name says; the status does not matter.
void Read(const std::string& name, const std::string& bytes) {
    MemoryReader in(bytes);
    QVStackReadState state;
    if (name.rfind("record-", 0) == 0) {
        PlainObject object;
        (void)object.Load(in.Get(), VersionOf(name), state);
    } else if (name.rfind("card-", 0) == 0) {
        QVCard card;
        (void)card.Load(in.Get(), VersionOf(name), state);
    } else if (name.rfind("value-", 0) == 0) {
        QVAutoValueRef value;
        (void)QVIOReadValue(value.Out(), in.Get());
    } else if (name.rfind("legacy-", 0) == 0 || name.rfind("typed-", 0) == 0) {
        QVAutoArrayRef array;
        ASSERT_TRUE(QVArrayCreateMutable(array.Out()));
        if (name[0] == 'l') {
            (void)QVArrayLoadLegacy(in.Get(), array, false);
        } else {
            QVObjectInputStream stream(in.Get(), uint32_t(bytes.size()), true);
            (void)QVArrayLoad(stream, array);
        }
    }
}

std::string Mutated(const std::string& bytes, std::mt19937& random) {
    std::string out = bytes;
    int edits = 1 + int(random() % 4);
    for (int i = 0; i < edits && !out.empty(); ++i) {
        size_t at = random() % out.size();
        switch (random() % 4) {
            case 0:
                out[at] = char(out[at] ^ (1 << (random() % 8)));
                break;
            case 1:
                out[at] = char(random());
                break;
            case 2:
                out.resize(at);
                break;
            default:
                out.insert(at, 1 + random() % 4, char(random() % 2 == 0 ? 0xFF : 0x7F));
                break;
        }
    }
    return out;
}

TEST_F(RecordMutationTest, ReadersRefuseCutAndMutatedInputCleanly) {
    std::mt19937 random(20261227);
    for (const auto& [name, bytes] : StreamVectors()) {
        if (name.find("-table") != std::string::npos) continue;
        // The card vectors start with their tag byte, which the card's reader never sees.
        std::string input = name.rfind("card-", 0) == 0 ? bytes.substr(1) : bytes;
        int rounds = input.size() > 4096 ? 8 : 150;
        for (int round = 0; round < rounds; ++round) {
            std::string changed = Mutated(input, random);
            QVMemoryResetLargestRequest();
            Read(name, changed);
            EXPECT_LE(QVMemoryLargestRequest(), 4 * changed.size() + 65536) << name;
        }
    }
}

}  // namespace
